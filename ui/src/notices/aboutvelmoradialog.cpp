/*
 * Lays out the fixed-size About dialog by hand and fills in its texts. setupUi builds a centred
 * icon, a bold name line and three small plain-text lines, then runs retranslateUi for the
 * strings. The dialog class runs setupUi on itself and then replaces the version line with the
 * application version and the build revision. The dialog is a top-level window that is deleted
 * when it is closed.
 */
#include "ui/notices/aboutvelmoradialog.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QSpacerItem>

void Ui_AboutVelmoraDialogClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("AboutVelmoraDialogClass");
    // Equal minimum and maximum sizes fix the dialog at 284 by 192.
    dialog->resize(284, 192);
    dialog->setMinimumSize(284, 192);
    dialog->setMaximumSize(284, 192);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->setObjectName("verticalLayout");
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName("horizontalLayout");
    // An expanding spacer on each side of the label keeps the 64 by 64 icon centred in the row.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label = new QLabel(dialog);
    label->setObjectName("label");
    label->setFixedSize(64, 64);
    label->setPixmap(QPixmap(QStringLiteral(":/dockicons/online.png")));
    label->setScaledContents(true);
    horizontalLayout->addWidget(label);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    labelVelmora = new QLabel(dialog);
    labelVelmora->setObjectName("labelVelmora");
    QFont font = labelVelmora->font();
    font.setPointSize(14);
    font.setBold(true);
    labelVelmora->setFont(font);
    labelVelmora->setAlignment(Qt::AlignCenter);
    // A dynamic property that style sheet selectors can match on, so the name line's look comes
    // from the application style sheet.
    labelVelmora->setProperty("style", QStringLiteral("velmoraText"));
    verticalLayout->addWidget(labelVelmora);

    // Creates one centred plain-text label with the small-font style and appends it to the layout;
    // the calls below therefore set the order of the three lines.
    auto smallLine = [dialog, this](QLabel*& line, const char* name) {
        line = new QLabel(dialog);
        line->setObjectName(QString::fromLatin1(name));
        line->setAlignment(Qt::AlignCenter);
        line->setTextFormat(Qt::PlainText);
        line->setProperty("style", QStringLiteral("smallFont"));
        verticalLayout->addWidget(line);
    };
    smallLine(labelVersion, "labelVersion");
    smallLine(labelCopyright, "labelCopyright");
    smallLine(labellRights, "labellRights");
    // Must run after every label exists, because retranslateUi sets text on each of them.
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_AboutVelmoraDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutVelmoraDialogClass", "About Velmora"));
    labelVelmora->setText(QCoreApplication::translate("AboutVelmoraDialogClass", "Velmora"));
    // A placeholder only; the dialog's constructor overwrites this line with the real version.
    labelVersion->setText(QStringLiteral("Version %1 (%2)"));
    labelCopyright->setText(
        QCoreApplication::translate("AboutVelmoraDialogClass", "\u00a9 2008-2026 the Velmora developers"));
    labellRights->setText(QCoreApplication::translate("AboutVelmoraDialogClass", "All rights reserved."));
}

namespace desktop_ui {

const char* const AboutVelmoraDialog::buildRevision = "6167";

AboutVelmoraDialog::AboutVelmoraDialog(QWidget* parent)
    : QDialog(parent)
{
    // Adding Qt::Window makes the dialog its own top-level window even when it has a parent.
    setWindowFlags(windowFlags() | Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setupUi(this);
    // Keeps whatever follows the last colon, so "12:34" gives "34" and a value with no colon is
    // kept whole.
    const QString revision = QString::fromLatin1(buildRevision).split(QLatin1Char(':')).last();
    labelVersion->setText(QCoreApplication::translate("AboutVelmoraDialogClass", "Version %1 rev %2")
                              .arg(QCoreApplication::applicationVersion(), revision));
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);
}

} // namespace desktop_ui
