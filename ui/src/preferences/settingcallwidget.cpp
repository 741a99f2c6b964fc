/*
 * Lays out the Call settings page in code. The page has a provider block showing a username, the
 * credit and two buttons, then a SIP block whose stacked widget holds an entry form at index 0 and
 * a connected summary at index 1, then a description at the bottom. Helpers in the anonymous
 * namespace create each child with an object name, translate texts under one context and make
 * every label plain text. The constructor sets only the widgets, their starting texts and sizes;
 * it connects no signals.
 */
#include "ui/preferences/settingcallwidget.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

QString callFormText(const char* text)
{
    // Every text on this page is translated under this one context, so translation entries must
    // use it too.
    return QCoreApplication::translate("SettingCallWidgetClass", text);
}

template <typename T>
T* callFormWidget(QWidget* parent, const char* name)
{
    // Passing the parent at construction makes the parent own and delete the widget. The object
    // name lets stylesheets and findChild reach it.
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* callFormLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = callFormWidget<QLabel>(parent, name);
    // Gateway and server texts land in some of these labels: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLineEdit* callFormEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = callFormWidget<QLineEdit>(parent, name);
    // Every edit is 200 pixels wide, and setMaxLength cuts longer typed or set text: 128
    // characters for the SIP username and 64 for the others.
    edit->setFixedWidth(200);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

SettingCallWidget::SettingCallWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SettingCallWidgetClass"));
    resize(620, 401);
    // SettingWindowController sizes the window from this page's minimum height, which is raised to
    // 384 at the end of the constructor.
    setMaximumHeight(477);

    auto* outer = new QVBoxLayout(this);
    lblInformation = callFormLabel(this, "lblInformation",
                                   callFormText("VoIP provider for making calls to cellular phones and landlines."));
    // The label keeps 30 pixels of height however its text wraps.
    lblInformation->setFixedHeight(30);
    lblInformation->setWordWrap(true);
    outer->addWidget(lblInformation);

    auto* voutRow = new QHBoxLayout;
    radVOut = callFormWidget<QRadioButton>(this, "radVOut");
    radVOut->setText(callFormText("VelmoraOut"));
    // Both radios have this widget as parent, so they are auto-exclusive and the SIP radio starts
    // unchecked.
    radVOut->setChecked(true);
    // An empty label framed as a horizontal line draws the separator; stretch 1 makes it fill the
    // rest of the row.
    line_VelmoraOut = callFormLabel(this, "line_VelmoraOut", QString());
    line_VelmoraOut->setFrameShape(QFrame::HLine);
    voutRow->addWidget(radVOut);
    voutRow->addWidget(line_VelmoraOut, 1);
    outer->addLayout(voutRow);

    grpVOut = callFormWidget<QFrame>(this, "grpVOut");
    auto* voutGrid = new QGridLayout(grpVOut);
    // The 20-pixel left margin indents the block under its radio button.
    voutGrid->setContentsMargins(20, 0, 0, 0);
    lblvelmoraUsername = callFormLabel(grpVOut, "lblvelmoraUsername", callFormText("Username:"));
    lblvelmoraUsername->setMinimumWidth(107);
    txtUsername = callFormLabel(grpVOut, "txtUsername", QString());
    lblCerdit = callFormLabel(grpVOut, "lblCerdit", callFormText("Credit:"));
    txtCredit = callFormLabel(grpVOut, "txtCredit", QString());
    // The font is copied before it is made bold, so only the credit value is bold.
    QFont bold = txtCredit->font();
    bold.setWeight(QFont::Bold);
    txtCredit->setFont(bold);
    btnBuyCredit = callFormWidget<QPushButton>(grpVOut, "btnBuyCredit");
    btnBuyCredit->setText(callFormText("Buy Credit..."));
    btnCheckRate = callFormWidget<QPushButton>(grpVOut, "btnCheckRate");
    btnCheckRate->setText(callFormText("Check Rates"));
    voutGrid->addWidget(lblvelmoraUsername, 0, 0);
    voutGrid->addWidget(txtUsername, 0, 1, 1, 2);
    voutGrid->addWidget(lblCerdit, 1, 0);
    voutGrid->addWidget(txtCredit, 1, 1, 1, 2);
    voutGrid->addWidget(btnBuyCredit, 2, 1);
    voutGrid->addWidget(btnCheckRate, 2, 2);
    // The stretch on the empty fourth column keeps the other columns packed to the left.
    voutGrid->setColumnStretch(3, 1);
    outer->addWidget(grpVOut);

    auto* sipRow = new QHBoxLayout;
    radSIP = callFormWidget<QRadioButton>(this, "radSIP");
    radSIP->setText(callFormText("SIP Provider"));
    line_Sip = callFormLabel(this, "line_Sip", QString());
    line_Sip->setFrameShape(QFrame::HLine);
    sipRow->addWidget(radSIP);
    sipRow->addWidget(line_Sip, 1);
    outer->addLayout(sipRow);

    sipStackedWidget = callFormWidget<QStackedWidget>(this, "sipStackedWidget");
    pageSipSettingsInput = callFormWidget<QWidget>(sipStackedWidget, "pageSipSettingsInput");
    auto* input = new QGridLayout(pageSipSettingsInput);
    input->setContentsMargins(20, 0, 0, 0);
    lblError = callFormLabel(pageSipSettingsInput, "lblError",
                             callFormText("Sorry, we cannot connect to your SIP Provider at the moment. Please try "
                                          "again later."));
    lblError->setMinimumWidth(310);
    lblError->setWordWrap(true);
    // A dynamic property that a stylesheet can match to style the error text.
    lblError->setProperty("style", QStringLiteral("errorMessage"));
    input->addWidget(lblError, 0, 1, 1, 4);
    lblSipProvider = callFormLabel(pageSipSettingsInput, "lblSipProvider", callFormText("Provider:"));
    cmbSipProvider = callFormWidget<QComboBox>(pageSipSettingsInput, "cmbSipProvider");
    cmbSipProvider->setFixedWidth(205);
    input->addWidget(lblSipProvider, 1, 0);
    input->addWidget(cmbSipProvider, 1, 1, 1, 2);
    lblUsername = callFormLabel(pageSipSettingsInput, "lblUsername", callFormText("Username:"));
    txtSipUsername = callFormEdit(pageSipSettingsInput, "txtSipUsername", 128);
    lblDescription = callFormLabel(pageSipSettingsInput, "lblDescription",
                                   callFormText("Example:") + QStringLiteral(" jane.doe@sip.example.net"));
    lblDescription->setFixedSize(240, 23);
    input->addWidget(lblUsername, 3, 0);
    input->addWidget(txtSipUsername, 3, 1, 1, 2);
    input->addWidget(lblDescription, 3, 3, 1, 2);
    lblPassword = callFormLabel(pageSipSettingsInput, "lblPassword", callFormText("Password:"));
    txtSipPassword = callFormEdit(pageSipSettingsInput, "txtSipPassword", 64);
    // Typed characters are hidden in the password field.
    txtSipPassword->setEchoMode(QLineEdit::Password);
    input->addWidget(lblPassword, 4, 0);
    input->addWidget(txtSipPassword, 4, 1, 1, 2);
    lblDomain = callFormLabel(pageSipSettingsInput, "lblDomain", callFormText("Domain:"));
    txtSipDomain = callFormEdit(pageSipSettingsInput, "txtSipDomain", 64);
    input->addWidget(lblDomain, 5, 0);
    input->addWidget(txtSipDomain, 5, 1, 1, 2);
    lblProxy = callFormLabel(pageSipSettingsInput, "lblProxy", callFormText("Proxy:"));
    txtSipProxy = callFormEdit(pageSipSettingsInput, "txtSipProxy", 64);
    input->addWidget(lblProxy, 6, 0);
    input->addWidget(txtSipProxy, 6, 1, 1, 2);
    lblStatusIcon = callFormLabel(pageSipSettingsInput, "lblStatusIcon", QString());
    lblStatusIcon->setFixedSize(20, 20);
    lblStatusDescription = callFormLabel(pageSipSettingsInput, "lblStatusDescription", QString());
    input->addWidget(lblStatusIcon, 7, 0, Qt::AlignRight);
    input->addWidget(lblStatusDescription, 7, 1, 1, 3);
    btnSipConnect = callFormWidget<QPushButton>(pageSipSettingsInput, "btnSipConnect");
    btnSipConnect->setText(callFormText("Connect"));
    input->addWidget(btnSipConnect, 8, 1);
    // Column 4 takes the spare width, so the form stays on the left.
    input->setColumnStretch(4, 1);
    sipStackedWidget->addWidget(pageSipSettingsInput);

    pageSipSettingsProgress = callFormWidget<QWidget>(sipStackedWidget, "pageSipSettingsProgress");
    auto* shown = new QGridLayout(pageSipSettingsProgress);
    shown->setContentsMargins(20, 0, 0, 0);
    lblSipProvider_2 = callFormLabel(pageSipSettingsProgress, "lblSipProvider_2", callFormText("Provider:"));
    lblConnectedProvider = callFormLabel(pageSipSettingsProgress, "lblConnectedProvider", QString());
    lblUsername_2 = callFormLabel(pageSipSettingsProgress, "lblUsername_2", callFormText("Username:"));
    lblConnectedUsername = callFormLabel(pageSipSettingsProgress, "lblConnectedUsername", QString());
    lblStatus = callFormLabel(pageSipSettingsProgress, "lblStatus", callFormText("Status:"));
    lblConnectedStatusIcon = callFormLabel(pageSipSettingsProgress, "lblConnectedStatusIcon", QString());
    lblConnectedStatusIcon->setFixedWidth(20);
    lblConnectedStatusIcon->setMaximumHeight(20);
    lblConnectedStatusIcon->setPixmap(QPixmap(QStringLiteral(":/settings/setting-16.png")));
    lblConnectedStatusDescription = callFormLabel(pageSipSettingsProgress, "lblConnectedStatusDescription", QString());
    // A dynamic property that a stylesheet can match for the connected state.
    lblConnectedStatusDescription->setProperty("connected", true);
    btnSipDisconnect = callFormWidget<QPushButton>(pageSipSettingsProgress, "btnSipDisconnect");
    btnSipDisconnect->setText(callFormText("Remove/Change Account"));
    btnSipDisconnect->setMinimumSize(130, 23);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(lblConnectedStatusIcon);
    statusRow->addWidget(lblConnectedStatusDescription, 1);
    shown->addWidget(lblSipProvider_2, 0, 0);
    shown->addWidget(lblConnectedProvider, 0, 1);
    shown->addWidget(lblUsername_2, 1, 0);
    shown->addWidget(lblConnectedUsername, 1, 1);
    shown->addWidget(lblStatus, 2, 0);
    shown->addLayout(statusRow, 2, 1);
    shown->addWidget(btnSipDisconnect, 3, 1, Qt::AlignLeft);
    shown->setColumnStretch(1, 1);
    // Stretching the empty row 4 keeps rows 0 to 3 at the top of the page.
    shown->setRowStretch(4, 1);
    sipStackedWidget->addWidget(pageSipSettingsProgress);
    // The entry form at index 0 is shown first; index 1 holds the connected summary.
    sipStackedWidget->setCurrentIndex(0);
    outer->addWidget(sipStackedWidget);

    lblVelmoraOutDescription = callFormLabel(
        this, "lblVelmoraOutDescription",
        callFormText("Use VelmoraOut or SIP to make inexpensive phone calls to cellular phones or fixed "
                     "lines.\nCalls to online IM contacts are free."));
    lblVelmoraOutDescription->setAlignment(Qt::AlignCenter);
    lblVelmoraOutDescription->setWordWrap(true);
    outer->addWidget(lblVelmoraOutDescription);
    outer->addStretch(1);

    Platform::getInstance()->setLayoutDirection(this);
    // This minimum height of 384 is the value the window controller adds to the tool-bar height
    // when it shows this page.
    setMinimumSize(620, 384);
}

} // namespace desktop_ui
