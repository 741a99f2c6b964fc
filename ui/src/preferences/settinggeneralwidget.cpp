/*
 * Builds the General page in code. A QFrame fills the page and holds one grid of sections for
 * startup, status, notifications and file transfers. Each section has a right-aligned caption in
 * column 0, and one-pixel rules separate the sections. Three small helpers create the rules,
 * captions and check boxes with their object names. retranslateUi sets the texts once at the end
 * of setupUi; this file installs no language-change handler. The constructor adds the layout
 * direction and a capitalized font for the folder box.
 */
#include "ui/preferences/settinggeneralwidget.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// An empty label fixed at one pixel high, used as a horizontal rule between sections.
QLabel* generalRule(QWidget* parent, const char* name)
{
    auto* rule = new QLabel(parent);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setFixedHeight(1);
    return rule;
}

// Captions are right-aligned so they line up against the options in the next columns.
QLabel* generalCaption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QCheckBox* generalCheck(QWidget* parent, const char* name, int minimumHeight)
{
    auto* check = new QCheckBox(parent);
    check->setObjectName(QString::fromLatin1(name));
    // A minimumHeight of 0 or less leaves the check box's default height.
    if (minimumHeight > 0)
        check->setMinimumHeight(minimumHeight);
    return check;
}

} // namespace

void Ui_SettingGeneralWidgetClass::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("SettingGeneralWidgetClass"));
    page->resize(600, 270);
    // The page cannot shrink below its initial 600 by 270.
    page->setMinimumSize(600, 270);
    auto* outer = new QVBoxLayout(page);
    // Zero margins let the frame fill the whole page.
    outer->setContentsMargins(0, 0, 0, 0);
    frmCentral = new QFrame(page);
    frmCentral->setObjectName(QStringLiteral("frmCentral"));
    frmCentral->setFrameShape(QFrame::StyledPanel);
    frmCentral->setFrameShadow(QFrame::Raised);
    outer->addWidget(frmCentral);
    // Column 0 holds the captions and column 1 stays empty. The options fill columns 2 to 5, and
    // the rules span all six columns.
    gridLayout = new QGridLayout(frmCentral);
    gridLayout->setHorizontalSpacing(5);
    gridLayout->setVerticalSpacing(10);

    lblStartup = generalCaption(frmCentral, "lblStartup");
    gridLayout->addWidget(lblStartup, 0, 0);
    chkStartVelmora = generalCheck(frmCentral, "chkStartVelmora", 24);
    // The check box spans four columns so its long text is not cut by the narrow cells below.
    gridLayout->addWidget(chkStartVelmora, 0, 2, 1, 4);
    chkRemember = generalCheck(frmCentral, "chkRemember", 0);
    gridLayout->addWidget(chkRemember, 1, 2, 1, 4);
    generalLine = generalRule(frmCentral, "generalLine");
    gridLayout->addWidget(generalLine, 2, 0, 1, 6);

    lblStatus = generalCaption(frmCentral, "lblStatus");
    lblStatus->setMinimumHeight(30);
    gridLayout->addWidget(lblStatus, 3, 0);
    chkAfter = generalCheck(frmCentral, "chkAfter", 25);
    // The Away check box, spin box and minutes label sit in columns 2, 3 and 4 and read as one
    // sentence.
    gridLayout->addWidget(chkAfter, 3, 2);
    cmbMinutes = new QSpinBox(frmCentral);
    cmbMinutes->setObjectName(QStringLiteral("cmbMinutes"));
    // A fixed 48-pixel width keeps the spin box small between the two texts.
    cmbMinutes->setFixedWidth(48);
    gridLayout->addWidget(cmbMinutes, 3, 3);
    lblMinutes = new QLabel(frmCentral);
    lblMinutes->setObjectName(QStringLiteral("lblMinutes"));
    lblMinutes->setWordWrap(false);
    gridLayout->addWidget(lblMinutes, 3, 4);
    generalLine1 = generalRule(frmCentral, "generalLine1");
    // This rule spans rows 4 and 5, and the notification section starts at row 6.
    gridLayout->addWidget(generalLine1, 4, 0, 2, 6);

    lblNotification = generalCaption(frmCentral, "lblNotification");
    lblNotification->setMinimumWidth(100);
    gridLayout->addWidget(lblNotification, 6, 0);
    chkPlaySound = generalCheck(frmCentral, "chkPlaySound", 24);
    gridLayout->addWidget(chkPlaySound, 6, 2, 1, 4);
    generalLine2 = generalRule(frmCentral, "generalLine2");
    gridLayout->addWidget(generalLine2, 8, 0, 1, 6);

    lblFile = generalCaption(frmCentral, "lblFile");
    gridLayout->addWidget(lblFile, 9, 0);
    // The spacer keeps row 10 at least 26 pixels high in column 0, level with the combo box.
    gridLayout->addItem(new QSpacerItem(20, 26, QSizePolicy::Minimum, QSizePolicy::Fixed), 10, 0);
    lblDownload = new QLabel(frmCentral);
    lblDownload->setObjectName(QStringLiteral("lblDownload"));
    lblDownload->setMinimumSize(300, 17);
    lblDownload->setMaximumHeight(20);
    gridLayout->addWidget(lblDownload, 9, 2, 1, 4);
    cmbFileLocation = new QComboBox(frmCentral);
    cmbFileLocation->setObjectName(QStringLiteral("cmbFileLocation"));
    cmbFileLocation->setFixedWidth(300);
    cmbFileLocation->setMinimumHeight(26);
    // AlignLeft keeps the fixed-width combo box at the left edge of its four-column span.
    gridLayout->addWidget(cmbFileLocation, 10, 2, 1, 4, Qt::AlignLeft);
    // Column 5 takes all extra width, so the content stays next to the captions.
    gridLayout->setColumnStretch(5, 1);

    retranslateUi(page);
}

void Ui_SettingGeneralWidgetClass::retranslateUi(QWidget* page)
{
    const auto text = [](const char* source) {
        return QCoreApplication::translate("SettingGeneralWidgetClass", source);
    };
    // The window title is set literally and is not translated.
    page->setWindowTitle(QStringLiteral("SettingGeneralWidget"));
    lblStartup->setText(text("Startup:"));
    chkStartVelmora->setText(text("Automatically start Velmora when I start my computer"));
    chkRemember->setText(text("Remember my username and password on this computer"));
    lblStatus->setText(text("Status:"));
    chkAfter->setText(text("Set my status to \"Away\" after "));
    lblMinutes->setText(text("minutes of inactivity"));
    lblNotification->setText(text("Notifications:"));
    chkPlaySound->setText(text("Play a sound when receiving a new chat message"));
    lblFile->setText(text("File Transfers:"));
    lblDownload->setText(text("Save received file from other users to:"));
}

SettingGeneralWidget::SettingGeneralWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    Platform::getInstance()->setLayoutDirection(this);
    QFont font = cmbFileLocation->font();
    // Capitalize shows the first letter of each word in upper case in the folder box.
    font.setCapitalization(QFont::Capitalize);
    cmbFileLocation->setFont(font);
}

} // namespace desktop_ui
