/*
 * Drives the Calls page of the preferences window: it fills the form from the current user and
 * settings, lists the SIP gateway's providers, and redraws the SIP part from the gateway's state
 * whenever the gateway reports a change. The constructor runs initializeCallPage and then
 * connectSignals. Toggles of the two radio buttons go through onVelmoraOutActivated, which unhooks
 * them while it sets both buttons. Connecting checks the form, builds a "user@domain/server" login
 * id and passes it with the password to registerGateway, and the gateway's later states decide
 * what the page shows. When applyAtOnce is false, the paid-call choice is stored once saveCallPage
 * runs.
 */
#include "ui/preferences/settingcallwidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/velmoraaccount.h"
#include "gateway_manager/gatewaymanager.h"
#include "gateway_manager/sipgateway.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/preferences/settingcallwidget.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/validator.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMovie>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace desktop_ui {

namespace {

// The provider number whose domain and proxy come from the form instead of the gateway's data.
constexpr int otherSipProvider = gateway_manager::SipGateway::OTHER;
// Minimum page heights: changeHeight uses the taller one while the Other domain and proxy rows are
// visible.
constexpr int callPageHeight = 384;
constexpr int callPageHeightWithOther = 452;

// Looks texts up under the SettingWidgetClass translation context, not under this class's own.
QString callPageText(const char* text)
{
    return QCoreApplication::translate("SettingWidgetClass", text);
}

// Only the Other entry's name goes through translation. setAccountData compares this result with
// the combo's text, so the combo is filled through the same function.
QString sipProviderName(int number, const gateway_manager::SipGateway::SipGatewayData& data)
{
    if (number == otherSipProvider)
        return QCoreApplication::translate("PhoneTypeDescriptionHelper", data.name.toUtf8().constData());
    return data.name;
}

// A host name: dot-separated labels of letters, digits and inner hyphens.
// Anything else ("@", "/", blanks) would change the parts of the login id.
const QString& sipHostPattern()
{
    // Each label is 1 to 63 characters long and starts and ends with a letter or digit. For
    // example, "sip.example.net" fits, while "-a.com" and "a..b" do not. The pattern is not
    // anchored here; the two expressions below anchor it.
    static const QString pattern = QStringLiteral(
        "[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*");
    return pattern;
}

const QRegularExpression& sipDomainExpression()
{
    // Anchoring makes the whole text be one host. Empty text does not match, because the first
    // label needs at least one character.
    static const QRegularExpression expression(QRegularExpression::anchoredPattern(sipHostPattern()));
    return expression;
}

const QRegularExpression& sipProxyExpression()
{
    // The whole group is optional, so an empty proxy fits. Otherwise the text is a host with an
    // optional colon and 1 to 5 digits; for example, "proxy.example.net:5060" fits and "host:"
    // does not.
    static const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:%1(?::[0-9]{1,5})?)?").arg(sipHostPattern())));
    return expression;
}

bool fitsWhole(const QRegularExpression& expression, const QString& text)
{
    // hasMatch tests the whole text only because both expressions are built anchored.
    return expression.match(text).hasMatch();
}

} // namespace

// With a null view, nothing is set up and no signals are connected, and m_view stays null.
SettingCallWidgetController::SettingCallWidgetController(SettingCallWidget* view, bool applyAtOnce)
    : m_applyAtOnce(applyAtOnce)
{
    LOG_ENTRY(MEMORY) << "SettingCallWidgetController()";
    if (!view)
        return;
    m_view = view;
    // As a child of the view, the controller is deleted by Qt together with the page.
    setParent(view);
    initializeCallPage();
    connectSignals();
}

SettingCallWidgetController::~SettingCallWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingCallWidgetController()";
    // The gateway is shared and can outlive this object, so its signals to this receiver are cut
    // here.
    if (m_sipGateway)
        m_sipGateway->disconnect(this);
}

void SettingCallWidgetController::initializeCallPage()
{
    // The username label is filled only when a current user with an account exists.
    auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (user && user->getVelmoraAccount())
        m_view->txtUsername->setText(user->getVelmoraAccount()->getUsername());
    // The credit is shown right away; later changes arrive through velmoraOutChanged, which
    // connectSignals hooks up.
    onUpdateCredit();

    // The movie is parented to the view, and showProgress starts and stops it.
    m_progress = new QMovie(QStringLiteral(":/controls/progress-indicator-16.mng"), QByteArray(), m_view);
    m_view->lblStatusIcon->setMovie(m_progress);

    // The form's validators keep "Other"'s domain and proxy to host names;
    // the connect step checks them again (pasted text bypasses nothing).
    m_view->txtSipDomain->setValidator(new QRegularExpressionValidator(sipDomainExpression(), m_view->txtSipDomain));
    m_view->txtSipProxy->setValidator(new QRegularExpressionValidator(sipProxyExpression(), m_view->txtSipProxy));

    // A missing setting counts as paid calls. The radio buttons are set here before connectSignals
    // runs, so these changes do not reach onVelmoraOutActivated. The unchosen side is disabled:
    // the SIP stack for paid calls, or the paid-call group for SIP.
    const QVariant useVelmoraOut = settings::SettingsManager::getBehaviorSetting(settings::UseVelmoraOut);
    if (!useVelmoraOut.isValid() || useVelmoraOut.toBool()) {
        m_view->radVOut->setChecked(true);
        m_view->radSIP->setChecked(false);
        m_view->sipStackedWidget->setEnabled(false);
    } else {
        m_view->radVOut->setChecked(false);
        m_view->radSIP->setChecked(true);
        enableVelmoraOutGroup(false);
    }
    // The form starts empty with Connect disabled, and then the gateway's current state redraws
    // it.
    clearSipGateway();
    initializeSipGateway();
}

void SettingCallWidgetController::connectSignals()
{
    // This also fires when setAccountData selects a provider by index, which clears the typed
    // fields through onSipProviderComboChanged.
    connect(m_view->cmbSipProvider, &QComboBox::currentTextChanged, this,
            &SettingCallWidgetController::onSipProviderComboChanged);
    connect(m_view->btnSipConnect, &QPushButton::clicked, this, &SettingCallWidgetController::onSipConnectButtonClicked);
    // Pressing Enter in the password or proxy field works like Connect.
    connect(m_view->txtSipPassword, &QLineEdit::returnPressed, this,
            &SettingCallWidgetController::onSipConnectButtonClicked);
    connect(m_view->txtSipProxy, &QLineEdit::returnPressed, this,
            &SettingCallWidgetController::onSipConnectButtonClicked);
    connect(m_view->btnSipDisconnect, &QPushButton::clicked, this,
            &SettingCallWidgetController::onSipDisconnectButtonClicked);
    connect(m_view->btnCheckRate, &QPushButton::clicked, this, &SettingCallWidgetController::onCheckRateClicked);
    connect(m_view->btnBuyCredit, &QPushButton::clicked, this, &SettingCallWidgetController::onBuyCreditClicked);
    // The choice signals go through connectChoice so that onVelmoraOutActivated can unhook them
    // and hook them up again.
    connectChoice(true);
    connect(VelmoraOutHelper::getInstance(), &VelmoraOutHelper::velmoraOutChanged, this,
            &SettingCallWidgetController::onUpdateCredit);
}

void SettingCallWidgetController::connectChoice(bool on)
{
    if (on) {
        connect(m_view->radSIP, &QRadioButton::toggled, this, &SettingCallWidgetController::onSipActivated);
        connect(m_view->radVOut, &QRadioButton::toggled, this, &SettingCallWidgetController::onVelmoraOutActivated);
    } else {
        disconnect(m_view->radSIP, &QRadioButton::toggled, this, &SettingCallWidgetController::onSipActivated);
        disconnect(m_view->radVOut, &QRadioButton::toggled, this, &SettingCallWidgetController::onVelmoraOutActivated);
    }
}

void SettingCallWidgetController::initializeSipGateway()
{
    // The cast yields null when there is no such gateway or it is not a SipGateway. In that case
    // the inputs are disabled, nothing is listed and no gateway signals are connected.
    m_sipGateway = std::dynamic_pointer_cast<gateway_manager::SipGateway>(
        gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY));
    if (!m_sipGateway) {
        m_view->cmbSipProvider->setEnabled(false);
        m_view->txtSipUsername->setEnabled(false);
        m_view->txtSipPassword->setEnabled(false);
        m_view->btnSipConnect->setEnabled(false);
        m_view->lblError->hide();
        return;
    }
    // The placeholder row carries no data, so its currentData is invalid; the slots below treat
    // that as "no provider".
    m_view->cmbSipProvider->addItem(callPageText("Select a provider..."));
    // Providers without gateway data are skipped. Each item stores its number as an int, which
    // findData in setAccountData looks up. The icon path is built from the data id, so id "x"
    // gives ":/sip_providers/x_logo_32.png".
    for (const auto number : m_sipGateway->getAvailableSipGateways()) {
        const auto data = m_sipGateway->getGatewayData(number);
        if (!data)
            continue;
        const QIcon icon(QStringLiteral(":/sip_providers/") + data->id + QStringLiteral("_logo_32.png"));
        m_view->cmbSipProvider->addItem(icon, sipProviderName(number, *data), static_cast<int>(number));
    }
    // The page is drawn from the gateway's present state before it subscribes to later changes.
    initGatewayState();
    connect(m_sipGateway.get(), &gateway_manager::Gateway::notifyUpdateState, this,
            &SettingCallWidgetController::onSipGatewayUpdateState);
    connect(m_sipGateway.get(), &gateway_manager::Gateway::notifyGatewayRegistrationSettingsArrived, this,
            &SettingCallWidgetController::onGatewayRegistrationSettingsArrived);
}

void SettingCallWidgetController::onSipProviderComboChanged(const QString&)
{
    if (!m_view)
        return;
    m_view->lblError->hide();
    const QVariant number = m_view->cmbSipProvider->currentData(Qt::UserRole);
    if (!number.isValid() || !m_sipGateway) {
        clearSipGateway();
        return;
    }
    const auto data =
        m_sipGateway->getGatewayData(static_cast<gateway_manager::SipGateway::SipGatewayEnum>(number.toInt()));
    // Switching provider drops the typed credentials, shows the domain and proxy rows only for
    // Other, and resizes the page to match.
    m_view->txtSipUsername->clear();
    m_view->txtSipPassword->clear();
    m_view->txtSipDomain->clear();
    m_view->txtSipProxy->clear();
    const bool other = number.toInt() == otherSipProvider;
    m_view->txtSipDomain->setVisible(other);
    m_view->lblDomain->setVisible(other);
    m_view->txtSipProxy->setVisible(other);
    m_view->lblProxy->setVisible(other);
    changeHeight(other);
    // For example, domain "sip.example.net" gives "(without @sip.example.net)"; an empty domain
    // falls back to example.com.
    const QString domain = data ? data->domain : QString();
    m_view->lblDescription->setText(
        callPageText("(without @%1)").arg(domain.isEmpty() ? callPageText("example.com") : domain));
    m_view->btnSipConnect->setEnabled(true);
}

void SettingCallWidgetController::clearSipGateway()
{
    // Resets the form to the no-provider look, with Connect disabled. It runs at start-up and
    // whenever the placeholder is selected.
    m_view->txtSipUsername->clear();
    m_view->txtSipPassword->clear();
    m_view->txtSipDomain->clear();
    m_view->txtSipProxy->clear();
    m_view->txtSipDomain->hide();
    m_view->lblDomain->hide();
    m_view->txtSipProxy->hide();
    m_view->lblProxy->hide();
    m_view->btnSipConnect->setText(callPageText("Connect"));
    m_view->lblError->hide();
    showProgress(false);
    m_view->lblDescription->clear();
    m_view->btnSipConnect->setEnabled(false);
}

QString SettingCallWidgetController::otherProviderError() const
{
    // The domain is checked first, so when both fields are wrong, the domain message is the one
    // shown. An empty proxy passes, but an empty domain fails.
    if (!fitsWhole(sipDomainExpression(), m_view->txtSipDomain->text()))
        return callPageText("The domain is not valid, please type a host name such as sip.example.net.");
    if (!fitsWhole(sipProxyExpression(), m_view->txtSipProxy->text()))
        return callPageText("The proxy is not valid, please leave it empty or type a host name with an optional port.");
    return QString();
}

void SettingCallWidgetController::onSipConnectButtonClicked()
{
    if (!m_view)
        return;
    if (!m_sipGateway) {
        LOG_ENTRY(ERROR) << "onSipConnectButtonClicked" << " Sip gw is null ";
        return;
    }
    // A call through the provider being replaced ends first.
    if (CallWindowManager::getInstance()->isCurrentCallSipCall())
        CallWindowManager::getInstance()->closeCallWindow();
    // Each failed check below shows its text through refuse and returns without touching the
    // gateway.
    m_view->lblError->hide();
    const Validator validator;
    const QString username = m_view->txtSipUsername->text();
    const QString password = m_view->txtSipPassword->text();
    auto refuse = [this](const QString& text) {
        m_view->lblError->setText(text);
        m_view->lblError->show();
    };
    if (!validator.validateUsername(username)) {
        refuse(callPageText("The username is not valid, please type a valid username."));
        return;
    }
    // The password must pass the character-set check and the length check with bounds 2 and 32.
    if (!validator.validateCharacterSet(password) || !validator.validateLength(password, 2, 32)) {
        refuse(callPageText("The password is not valid, please type a valid password."));
        return;
    }
    // The placeholder row yields an invalid value, which is logged and ignored.
    const QVariant number = m_view->cmbSipProvider->currentData(Qt::UserRole);
    if (!number.isValid()) {
        LOG_ENTRY(ERROR) << "onSipConnectButtonClicked" << " invalid index ";
        return;
    }
    QString loginId;
    if (number.toInt() == otherSipProvider) {
        const QString error = otherProviderError();
        if (!error.isEmpty()) {
            refuse(error);
            return;
        }
        loginId = username + QLatin1Char('@') + m_view->txtSipDomain->text() + QLatin1Char('/') +
                  m_view->txtSipProxy->text();
    } else {
        const auto data =
            m_sipGateway->getGatewayData(static_cast<gateway_manager::SipGateway::SipGatewayEnum>(number.toInt()));
        if (!data) {
            LOG_ENTRY(ERROR) << "onSipConnectButtonClicked" << " invalid index ";
            return;
        }
        // Named providers take the domain and server from the gateway's data instead of from the
        // form.
        loginId = username + QLatin1Char('@') + data->domain + QLatin1Char('/') + data->server;
    }
    // The outcome is not returned here; it arrives later as a state change through
    // onSipGatewayUpdateState.
    m_sipGateway->registerGateway(loginId, password);
}

// This touches no widgets, so it needs no view check. setDisconnectedState also calls it after a
// login error.
void SettingCallWidgetController::onSipDisconnectButtonClicked()
{
    if (!m_sipGateway)
        return;
    if (CallWindowManager::getInstance()->isCurrentCallSipCall())
        CallWindowManager::getInstance()->closeCallWindow();
    m_sipGateway->unregisterGateway();
}

void SettingCallWidgetController::onSipGatewayUpdateState(gateway_manager::GatewayState oldState,
                                                          gateway_manager::GatewayState newState, QString message)
{
    // The arguments are only logged; the page is redrawn from the gateway's current state.
    LOG_ENTRY(DEBUG) << "onSipGatewayUpdateState" << " oldState = " << int(oldState) << " newState= " << int(newState)
                     << " message = " << message;
    initGatewayState();
}

void SettingCallWidgetController::initGatewayState()
{
    if (!m_view)
        return;
    if (!m_sipGateway) {
        LOG_ENTRY(ERROR) << "initGatewayState" << "Sip Gateway is null";
        return;
    }
    const int state = m_sipGateway->getState();
    LOG_ENTRY(DEBUG) << "initGatewayState" << " state = " << state;
    // An unknown state is logged and leaves the page as it is.
    switch (state) {
    case gateway_manager::GATEWAY_AVAILABLE:
        setAvailableState();
        break;
    case gateway_manager::GATEWAY_REGISTERING:
        setRegisteringState();
        break;
    case gateway_manager::GATEWAY_CONNECTED:
        setConnectedState();
        break;
    case gateway_manager::GATEWAY_UNREGISTERING:
        setUnregisteringState();
        break;
    case gateway_manager::GATEWAY_DISCONNECTED:
        setDisconnectedState();
        break;
    default:
        LOG_ENTRY(DEBUG) << "initGatewayState" << " DEFAULT!!!";
        break;
    }
}

// The fields are locked while a request is in progress, so the form cannot change until the
// gateway settles.
void SettingCallWidgetController::enableSipFields(bool enabled)
{
    m_view->cmbSipProvider->setEnabled(enabled);
    m_view->txtSipUsername->setEnabled(enabled);
    m_view->txtSipPassword->setEnabled(enabled);
    m_view->txtSipDomain->setEnabled(enabled);
    m_view->txtSipProxy->setEnabled(enabled);
}

void SettingCallWidgetController::setAvailableState()
{
    // Available: the form page with its fields open, Connect visible and no progress shown.
    m_view->sipStackedWidget->setCurrentIndex(0);
    showProgress(false);
    enableSipFields(true);
    m_view->btnSipConnect->show();
}

void SettingCallWidgetController::setRegisteringState()
{
    // Registering: the form page with its fields locked and Connect hidden; the progress movie and
    // its text take Connect's place.
    m_view->sipStackedWidget->setCurrentIndex(0);
    m_view->lblStatusDescription->setText(callPageText("Connecting to VoIP Gateway."));
    showProgress(true);
    enableSipFields(false);
    m_view->btnSipConnect->hide();
}

void SettingCallWidgetController::setUnregisteringState()
{
    m_view->sipStackedWidget->setCurrentIndex(0);
    m_view->lblStatusDescription->setText(callPageText("Disconnecting from VoIP Gateway."));
    showProgress(true);
    enableSipFields(false);
    m_view->btnSipConnect->hide();
}

void SettingCallWidgetController::setConnectedState()
{
    // Connected: the summary page with the success icon.
    m_view->sipStackedWidget->setCurrentIndex(1);
    showProgress(false);
    setRegisteredSipAccount(callPageText("Connected"), QStringLiteral(":/settings/success-connected.png"), true);
}

void SettingCallWidgetController::setDisconnectedState()
{
    // A disconnected gateway has three outcomes. A login error shows its text on lblError and
    // unregisters the account. Another gateway error is shown in the summary with the warning
    // icon. No error shows "Pending registration" with the success icon.
    m_view->sipStackedWidget->setCurrentIndex(1);
    showProgress(false);
    // m_sipGateway is used without a null check here; the only caller, initGatewayState, has
    // already returned when it is null.
    const QString error = CommunityHelper::getInstance()->getGatewayError(m_sipGateway);
    if (m_sipGateway->hasLoginError()) {
        m_view->lblError->setText(error.isEmpty() ? callPageText("Unable to connect to VoIP gateway, please try again")
                                                  : error);
        m_view->lblError->show();
        // Asks the gateway to unregister the account whose login failed; the state that follows
        // redraws the page.
        onSipDisconnectButtonClicked();
    } else if (!error.isEmpty()) {
        setRegisteredSipAccount(error, QStringLiteral(":/settings/warning-connected.png"), false);
    } else {
        setRegisteredSipAccount(callPageText("Pending registration"), QStringLiteral(":/settings/success-connected.png"),
                                true);
    }
}

void SettingCallWidgetController::setRegisteredSipAccount(const QString& status, const QString& picture,
                                                          bool connected)
{
    // The provider and username are filled in before the status text and icon.
    setAccountData();
    m_view->lblConnectedStatusDescription->setText(status);
    // "connected" is a dynamic property that style sheets can match on. Setting the style again
    // makes Qt apply the rules anew after the property changes.
    m_view->lblConnectedStatusDescription->setProperty("connected", connected);
    m_view->lblConnectedStatusDescription->setStyle(QApplication::style());
    m_view->lblConnectedStatusIcon->setPixmap(QPixmap(picture));
}

void SettingCallWidgetController::onGatewayRegistrationSettingsArrived()
{
    // These settings can arrive after the state change, so only the provider and username are
    // refreshed.
    setAccountData();
}

void SettingCallWidgetController::setAccountData()
{
    if (!m_view || !m_sipGateway)
        return;
    const auto number = m_sipGateway->getCurrentType();
    const auto data = m_sipGateway->getGatewayData(number);
    if (!data) {
        LOG_ENTRY(ERROR) << "setAccountData" << " Data is null ";
        return;
    }
    const QString name = sipProviderName(number, *data);
    m_view->lblConnectedProvider->setText(name);
    // The combo is compared by its shown name. Selecting the index runs onSipProviderComboChanged,
    // which clears the typed fields, so the username and the Other fields are filled in only after
    // this step. Connect stays disabled when the provider is not listed.
    if (m_view->cmbSipProvider->currentText() != name) {
        const int index = m_view->cmbSipProvider->findData(static_cast<int>(number));
        if (index >= 0) {
            m_view->cmbSipProvider->setCurrentIndex(index);
            m_view->btnSipConnect->setEnabled(true);
        } else {
            m_view->btnSipConnect->setEnabled(false);
        }
    }
    const QString login = m_sipGateway->getUsername();
    // An empty login means no account: the summary labels and the Other fields are cleared, and
    // the height is left as it is.
    if (login.isEmpty()) {
        m_view->lblConnectedProvider->clear();
        m_view->lblConnectedUsername->clear();
        m_view->txtSipDomain->clear();
        m_view->txtSipProxy->clear();
        return;
    }
    const object_library::JabberId id(login);
    m_view->lblConnectedUsername->setText(id.getNode());
    m_view->txtSipUsername->setText(id.getNode());
    const bool other = number == otherSipProvider;
    if (other) {
        m_view->txtSipDomain->setText(id.getDomain());
        m_view->txtSipProxy->setText(id.getResource());
        m_view->txtSipDomain->show();
        m_view->lblDomain->show();
        m_view->txtSipProxy->show();
        m_view->lblProxy->show();
    }
    changeHeight(other);
}

// The labels are shown or hidden even when there is no movie. The movie is started or stopped only
// when its running state must change, so repeated calls do not restart it.
void SettingCallWidgetController::showProgress(bool show)
{
    m_view->lblStatusIcon->setVisible(show);
    m_view->lblStatusDescription->setVisible(show);
    if (!m_progress)
        return;
    if (show && m_progress->state() != QMovie::Running)
        m_progress->start();
    else if (!show && m_progress->state() == QMovie::Running)
        m_progress->stop();
}

void SettingCallWidgetController::changeHeight(const bool& otherShown)
{
    // For example, showing Other raises the minimum height from 384 to 452. An unchanged height
    // returns before the signal, so the window is not fitted again for nothing.
    const int target = otherShown ? callPageHeightWithOther : callPageHeight;
    if (m_view->minimumHeight() == target)
        return;
    m_view->setMinimumHeight(target);
    Q_EMIT notifyWindowSizeChanged();
}

void SettingCallWidgetController::onVelmoraOutActivated(bool activated)
{
    if (!m_view)
        return;
    // The choice signals are unhooked while both buttons are set; otherwise each setChecked would
    // call back into this slot through the toggled signals. The setting is written right away only
    // when m_applyAtOnce is set.
    connectChoice(false);
    m_view->radSIP->setChecked(!activated);
    m_view->sipStackedWidget->setEnabled(!activated);
    enableVelmoraOutGroup(activated);
    m_view->radVOut->setChecked(activated);
    m_view->btnBuyCredit->setEnabled(activated);
    m_view->btnCheckRate->setEnabled(activated);
    if (m_applyAtOnce)
        VelmoraOutHelper::getInstance()->setVelmoraOut(activated);
    connectChoice(true);
}

void SettingCallWidgetController::onSipActivated(bool activated)
{
    // SIP switched on means paid calls switched off, and the reverse.
    onVelmoraOutActivated(!activated);
}

void SettingCallWidgetController::enableVelmoraOutGroup(bool enabled)
{
    // Enables or greys out the paid-call group; the caller handles the SIP stack.
    m_view->lblvelmoraUsername->setEnabled(enabled);
    m_view->txtUsername->setEnabled(enabled);
    m_view->lblCerdit->setEnabled(enabled);
    m_view->txtCredit->setEnabled(enabled);
    m_view->btnBuyCredit->setEnabled(enabled);
    m_view->btnCheckRate->setEnabled(enabled);
    m_view->lblVelmoraOutDescription->setEnabled(enabled);
}

void SettingCallWidgetController::saveCallPage()
{
    if (!m_view)
        return;
    // Forces one immediate write of the currently checked choice, then restores the flag so that
    // later toggles keep the page's own mode.
    const bool applyAtOnce = m_applyAtOnce;
    m_applyAtOnce = true;
    onVelmoraOutActivated(m_view->radVOut->isChecked());
    m_applyAtOnce = applyAtOnce;
}

void SettingCallWidgetController::onBuyCreditClicked()
{
    // The button acts only while paid calls are chosen, whatever its enabled state.
    if (m_view && m_view->radVOut->isChecked())
        VelmoraOutHelper::getInstance()->openBuyCredit();
}

void SettingCallWidgetController::onCheckRateClicked()
{
    if (m_view && m_view->radVOut->isChecked())
        VelmoraOutHelper::getInstance()->openRates();
}

void SettingCallWidgetController::onUpdateCredit()
{
    // The helper's credit text is shown as it is, both at start-up and on every velmoraOutChanged.
    if (m_view)
        m_view->txtCredit->setText(VelmoraOutHelper::getInstance()->getVelmoraOutCredit());
}

} // namespace desktop_ui
