/*
 * Builds the Contact List page in code and keeps its texts translated. setupUi nests a grid in a
 * central widget. Row 0 holds the layout caption and the two radio buttons, row 1 a preview
 * picture, row 2 a fixed gap, and rows 3 and 4 the options caption and two check boxes.
 * retranslateUi fills every text, and changeEvent runs it again on a language change. A dynamic
 * property, which the page's controller switches, chooses the preview's image.
 */
#include "ui/preferences/settingcontactlistwidget.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSpacerItem>

namespace desktop_ui {

void Ui_SettingContactListWidget::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("SettingContactListWidget"));
    // The minimum height of 272 set next lifts the initial height of 264 to 272.
    page->resize(540, 264);
    page->setMinimumHeight(272);
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // The 23-pixel top margin is the only space above the grid; layout spacing is zero.
    verticalLayout->setContentsMargins(0, 23, 0, 3);
    wdgCentral = new QWidget(page);
    wdgCentral->setObjectName(QStringLiteral("wdgCentral"));
    gridLayout = new QGridLayout(wdgCentral);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(9);
    gridLayout->setVerticalSpacing(8);
    gridLayout->setContentsMargins(12, 0, 12, 0);

    lblLayout = new QLabel(wdgCentral);
    lblLayout->setObjectName(QStringLiteral("lblLayout"));
    lblLayout->setMinimumWidth(90);
    gridLayout->addWidget(lblLayout, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Both radio buttons have wdgCentral as parent, so Qt's auto-exclusivity lets only one be
    // checked.
    checkDoubleLayout = new QRadioButton(wdgCentral);
    checkDoubleLayout->setObjectName(QStringLiteral("checkDoubleLayout"));
    checkDoubleLayout->setMinimumHeight(21);
    horizontalLayout->addWidget(checkDoubleLayout);
    checkSingleLayout = new QRadioButton(wdgCentral);
    checkSingleLayout->setObjectName(QStringLiteral("checkSingleLayout"));
    checkSingleLayout->setMinimumHeight(21);
    horizontalLayout->addWidget(checkSingleLayout);
    // The expanding spacer keeps the two radio buttons packed to the left of column 1.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(horizontalLayout, 0, 1);

    labelDoubleLayout = new QLabel(wdgCentral);
    labelDoubleLayout->setObjectName(QStringLiteral("labelDoubleLayout"));
    labelDoubleLayout->setFixedHeight(144);
    labelDoubleLayout->setMaximumWidth(290);
    // The style sheet picks the preview image from the dynamic property "normal", which starts
    // true. A later change to the property takes effect only after the label is re-polished.
    labelDoubleLayout->setProperty("normal", true);
    labelDoubleLayout->setStyleSheet(
        QStringLiteral("QLabel[normal=\"true\"] { image: url(:/settings/preference-default.png); }"
                       "QLabel[normal=\"false\"] { image: url(:/settings/preference-compact.png); }"));
    gridLayout->addWidget(labelDoubleLayout, 1, 1);
    // Fixed 8-pixel spacer row that separates the preview from the options.
    gridLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 1);

    lblOption = new QLabel(wdgCentral);
    lblOption->setObjectName(QStringLiteral("lblOption"));
    gridLayout->addWidget(lblOption, 3, 0);
    chkContactListPopout = new QCheckBox(wdgCentral);
    chkContactListPopout->setObjectName(QStringLiteral("chkContactListPopout"));
    chkContactListPopout->setMinimumHeight(24);
    // Each option check box spans one row and two columns, starting at column 1.
    gridLayout->addWidget(chkContactListPopout, 3, 1, 1, 2);
    chkShowOffline = new QCheckBox(wdgCentral);
    chkShowOffline->setObjectName(QStringLiteral("chkShowOffline"));
    chkShowOffline->setMinimumHeight(24);
    gridLayout->addWidget(chkShowOffline, 4, 1, 1, 2);
    verticalLayout->addWidget(wdgCentral);

    retranslateUi(page);
}

void Ui_SettingContactListWidget::retranslateUi(QWidget* page)
{
    const auto text = [](const char* source) {
        return QCoreApplication::translate("SettingContactListWidget", source);
    };
    page->setWindowTitle(text("Form"));
    lblLayout->setText(text("Layout:"));
    checkDoubleLayout->setText(text("Normal:"));
    checkSingleLayout->setText(text("Compact:"));
    // The label shows no text; its picture comes only from the style sheet.
    labelDoubleLayout->setText(QString());
    lblOption->setText(text("Options:"));
    chkContactListPopout->setText(text("Show contact info panel on mouse hover"));
    chkShowOffline->setText(text("Show offline contacts"));
}

SettingContactListWidget::SettingContactListWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    Platform::getInstance()->setLayoutDirection(this);
}

void SettingContactListWidget::changeEvent(QEvent* event)
{
    // A LanguageChange re-runs retranslateUi so the texts follow a language switch; the base class
    // still handles every event.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
    QWidget::changeEvent(event);
}

} // namespace desktop_ui
