/*
 * Drives the Twitter account settings page from the state of the Twitter gateway. The constructor
 * looks the gateway up and sets validators on the form fields; the page is then redrawn on every
 * gateway state change and whenever the gateway's user settings change state. One button both
 * connects and disconnects, and m_connect chooses which; the redraws set m_connect from the state.
 * The post-tweets box is usable only while the gateway is connected and its settings are loaded,
 * and a change to the box is saved at once. A file-wide flag, shared by all instances, records
 * whether the gateway has been seen connected.
 */
#include "ui/preferences/linux/settingtwitterwidgetcontroller.h"

#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "ui/preferences/settingtwitterwidget.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/validator.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace desktop_ui {

namespace {

// Latched true by isActive once the gateway is seen connected; only setTwitterDisabled sets it
// back to false.
bool twitterGatewayAvailable = false;

QString twitterPageText(const char* text)
{
    return QCoreApplication::translate("SettingTwitterWidgetClass", text);
}

QString registrationText(const char* text)
{
    return QCoreApplication::translate("CommunityRegistration", text);
}

} // namespace

SettingTwitterWidgetController::SettingTwitterWidgetController(SettingTwitterWidget* view)
{
    LOG_ENTRY(MEMORY) << "SettingTwitterWidgetController()";
    // Without a view nothing is set up and no signal is connected.
    if (!view)
        return;
    m_view = view;
    setParent(view);
    initializeTwitterPage();
}

SettingTwitterWidgetController::~SettingTwitterWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingTwitterWidgetController()";
    if (m_gateway)
        disconnect(m_gateway.get(), &gateway_manager::Gateway::notifyUpdateState, this, nullptr);
    m_gateway.reset();
}

void SettingTwitterWidgetController::initializeTwitterPage()
{
    m_gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::TWITTER_GATEWAY);
    // With no Twitter gateway the page keeps its designed look: no validators and no signals, and
    // every later handler returns at once because m_gateway is empty.
    if (!m_gateway)
        return;
    static const QString userCharacters = QStringLiteral("[a-zA-Z0-9-_.!~*'()&=+$,]");
    addValidator(m_view->txtUsername,
                 QStringLiteral("(") + userCharacters +
                     QStringLiteral("{3,64}|[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,4})"));
    addValidator(m_view->txtPassword, QStringLiteral(".{2,32}"));
    // Order matters: clear resets the form, updateGwInterface then draws the current state, and
    // the post-tweets tick is loaded from the stored settings on this first pass.
    clear();
    updateGwInterface();
    updatePostTweetsInterface(true);
    connectSignals();
}

void SettingTwitterWidgetController::addValidator(QLineEdit* edit, const QString& pattern)
{
    // anchoredPattern makes the expression match the whole text rather than a part of it; the
    // validator is owned by its line edit.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QRegularExpression::anchoredPattern(pattern)), edit));
}

void SettingTwitterWidgetController::connectSignals()
{
    connect(m_view->btnConnect, &QPushButton::clicked, this, &SettingTwitterWidgetController::onConnect);
    connect(m_view->txtUsername, &QLineEdit::returnPressed, this, &SettingTwitterWidgetController::onConnect);
    connect(m_view->chkPostTweets, &QCheckBox::stateChanged, this,
            &SettingTwitterWidgetController::onChkPostTweetsStateChanged);
    connect(m_gateway.get(), &gateway_manager::Gateway::notifyUpdateState, this,
            &SettingTwitterWidgetController::onGatewayStateUpdated);
    if (auto settings = m_gateway->getUserSettings())
        connect(settings.get(), &gateway_manager::UserSettings::notifyStateChanged, this,
                &SettingTwitterWidgetController::onUserSettingsStateChanged);
}

QString SettingTwitterWidgetController::gatewayName() const
{
    // The kind's own name: a component's disco name may be empty.
    return CommunityHelper::getInstance()->getGatewayName(m_gateway);
}

bool SettingTwitterWidgetController::isActive()
{
    if (!m_gateway)
        return false;
    // Once this is true, the answer no longer depends on the gateway's current state until
    // setTwitterDisabled; a false answer asks the gateway again on the next call.
    if (twitterGatewayAvailable)
        return true;
    twitterGatewayAvailable = m_gateway->getState() == gateway_manager::GATEWAY_CONNECTED;
    return twitterGatewayAvailable;
}

void SettingTwitterWidgetController::setTwitterDisabled()
{
    twitterGatewayAvailable = false;
}

bool SettingTwitterWidgetController::isTwitterEnabled()
{
    return twitterGatewayAvailable;
}

void SettingTwitterWidgetController::clear()
{
    m_view->txtUsername->clear();
    m_view->txtUsername->clearFocus();
    m_view->txtPassword->clearFocus();
    m_view->lblStatus->hide();
    m_view->lblStatusCheck->hide();
    m_view->progress->hide();
    m_view->lblError->clear();
    m_view->lblError->hide();
    m_view->btnConnect->setText(twitterPageText("Connect"));
    m_connect = true;
    {
        // Blocked so the uncheck doesn't reach onChkPostTweetsStateChanged, which, while connected
        // with loaded settings, would save false over the stored choice.
        const QSignalBlocker quiet(m_view->chkPostTweets);
        m_view->chkPostTweets->setChecked(false);
    }
    m_view->chkPostTweets->setEnabled(false);
    if (m_gateway) {
        const auto state = m_gateway->getState();
        // A connected or registering gateway refills the name and password it holds; in other
        // states the name stays empty.
        if (state == gateway_manager::GATEWAY_CONNECTED || state == gateway_manager::GATEWAY_REGISTERING) {
            m_view->txtUsername->setText(m_gateway->getUsername());
            m_view->txtPassword->setText(m_gateway->getPassword());
        }
    }
}

void SettingTwitterWidgetController::setReadOnly(bool on)
{
    m_view->txtUsername->setReadOnly(on);
    m_view->txtPassword->setReadOnly(on);
    m_view->txtUsername->setEnabled(!on);
    m_view->txtPassword->setEnabled(!on);
}

bool SettingTwitterWidgetController::validate()
{
    if (!m_gateway)
        return false;
    const Validator validator;
    const QString username = m_view->txtUsername->text();
    QString message;
    // The name passes if Validator accepts it as either an e-mail address or a user name; only
    // then is the password checked against the line edit's own pattern, so a 1-character password
    // fails here.
    if (!validator.validateEmail(username) && !validator.validateUsername(username)) {
        message = registrationText("Please enter a valid %1 username.").arg(gatewayName());
    } else {
        QString password = m_view->txtPassword->text();
        int position = 0;
        const auto* check = m_view->txtPassword->validator();
        if (check && check->validate(password, position) != QValidator::Acceptable)
            message = registrationText("Pasword must have between 2 and 32 characters.");
    }
    if (!message.isEmpty()) {
        m_view->lblError->setText(message);
        m_view->lblError->show();
        return false;
    }
    m_view->lblError->clear();
    m_view->lblError->hide();
    return true;
}

void SettingTwitterWidgetController::onConnect()
{
    if (!m_view || !m_gateway)
        return;
    // When the button is in its disconnect role, a press unregisters without checking the form.
    if (!m_connect) {
        m_gateway->unregisterGateway();
        return;
    }
    if (!validate())
        return;
    m_view->lblError->clear();
    m_view->lblError->hide();
    // Re-enabled by updateGwInterface once the state is neither registering nor unregistering.
    m_view->btnConnect->setEnabled(false);
    m_gateway->registerGateway(m_view->txtUsername->text(), m_view->txtPassword->text());
}

void SettingTwitterWidgetController::onGatewayStateUpdated(gateway_manager::GatewayState oldState,
                                                           gateway_manager::GatewayState newState, QString)
{
    if (!m_view)
        return;
    // Only this transition keeps the page in a waiting look instead of redrawing it.
    if (oldState == gateway_manager::GATEWAY_REGISTERING && newState == gateway_manager::GATEWAY_DISCONNECTED) {
        m_view->lblStatus->setText(twitterPageText("Validating your connection data..."));
        m_view->lblStatus->show();
        m_view->progress->show();
        m_view->lblStatusCheck->hide();
        return;
    }
    updateGwInterface();
}

void SettingTwitterWidgetController::updateGwInterface()
{
    if (!m_view || !m_gateway)
        return;
    const int state = m_gateway->getState();
    // Each state sets the look; m_connect becomes true in the available state and false while
    // registering or connected, and the unregistering and disconnected states keep its last value.
    switch (state) {
    case gateway_manager::GATEWAY_AVAILABLE:
        m_view->txtUsername->setText(m_gateway->getUsername());
        m_view->txtPassword->setText(m_gateway->getPassword());
        {
            const QSignalBlocker quiet(m_view->chkPostTweets);
            m_view->chkPostTweets->setChecked(false);
        }
        m_view->lblStatus->hide();
        m_view->lblStatusCheck->hide();
        m_view->progress->hide();
        setReadOnly(false);
        m_view->txtUsername->setFocus();
        m_view->btnConnect->setText(twitterPageText("Connect"));
        m_connect = true;
        break;
    case gateway_manager::GATEWAY_REGISTERING:
        // clear sets m_connect back to true, so each case that needs the disconnect role sets it
        // after clearing.
        clear();
        setReadOnly(true);
        m_view->lblStatus->setText(twitterPageText("Connecting to %1...").arg(gatewayName()));
        m_view->lblStatus->show();
        m_view->progress->show();
        m_connect = false;
        break;
    case gateway_manager::GATEWAY_CONNECTED:
        clear();
        LOG_ENTRY(DEBUG) << "SettingTwitterWidgetController: gateway state changed CONNECTED";
        m_view->btnConnect->setText(twitterPageText("Disconnect"));
        setReadOnly(true);
        m_view->lblStatus->setText(twitterPageText("Connected to %1...").arg(gatewayName()));
        m_view->lblStatus->show();
        m_view->lblStatusCheck->setPixmap(QPixmap(QStringLiteral(":/first_run/success-13.png")));
        m_view->lblStatusCheck->show();
        m_view->btnConnect->setEnabled(true);
        m_view->btnConnect->setFocus();
        m_connect = false;
        break;
    case gateway_manager::GATEWAY_UNREGISTERING:
        m_view->lblStatus->setText(twitterPageText("Disconnecting from %1...").arg(gatewayName()));
        m_view->lblStatus->show();
        m_view->progress->show();
        m_view->lblStatusCheck->hide();
        break;
    case gateway_manager::GATEWAY_DISCONNECTED:
        LOG_ENTRY(DEBUG) << "SettingTwitterWidgetController: gateway state changed DISCONNECTED";
        m_view->progress->hide();
        // A login error shows the gateway's own message, or a generic one naming the gateway when
        // that message is empty, and then unregisters the gateway.
        if (m_gateway->hasLoginError()) {
            QString error = CommunityHelper::getInstance()->getGatewayError(m_gateway);
            if (error.isEmpty())
                error = twitterPageText("Unable to connect to %1, please try again")
                            .arg(CommunityHelper::getInstance()->getGatewayName(m_gateway));
            m_view->lblError->setText(error);
            m_view->lblError->show();
            m_gateway->unregisterGateway();
        } else {
            // A disconnect without an error shows a status line with a warning mark instead of an
            // error.
            m_view->lblStatus->setText(twitterPageText("Disconnected from %1...").arg(gatewayName()));
            m_view->lblStatus->show();
            m_view->lblStatusCheck->setPixmap(QPixmap(QStringLiteral(":/first_run/warning-13.png")));
            m_view->lblStatusCheck->show();
        }
        break;
    default:
        LOG_ENTRY(ERROR) << "Gateway in ivalid state";
        break;
    }
    // The unregistration above may already have moved the gateway on.
    const int now = m_gateway->getState();
    m_view->btnConnect->setEnabled(now != gateway_manager::GATEWAY_REGISTERING &&
                                   now != gateway_manager::GATEWAY_UNREGISTERING);
    // Only enables or disables the box; its tick is loaded on the first pass and when the settings
    // finish loading.
    updatePostTweetsInterface(false);
}

void SettingTwitterWidgetController::updatePostTweetsInterface(bool load)
{
    if (!m_view || !m_gateway)
        return;
    const auto settings = m_gateway->getUserSettings();
    if (!settings)
        return;
    // Example: connected with settings still loading leaves the box greyed out; once they are
    // loaded it is enabled, and with load set its tick comes from the stored post-personal-message
    // value.
    if (m_gateway->getState() == gateway_manager::GATEWAY_CONNECTED &&
        settings->getState() == gateway_manager::UserSettings::LOADED) {
        m_view->chkPostTweets->setEnabled(true);
        if (load) {
            // Blocked so that loading the stored value doesn't save it straight back.
            const QSignalBlocker quiet(m_view->chkPostTweets);
            m_view->chkPostTweets->setChecked(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
        }
    } else {
        m_view->chkPostTweets->setEnabled(false);
    }
}

void SettingTwitterWidgetController::onUserSettingsStateChanged(gateway_manager::UserSettings::UserSettingsState from,
                                                                gateway_manager::UserSettings::UserSettingsState to)
{
    // Reloads the tick only on the step from LOADING to LOADED; other steps just update whether
    // the box is usable.
    updatePostTweetsInterface(from == gateway_manager::UserSettings::LOADING &&
                              to == gateway_manager::UserSettings::LOADED);
}

void SettingTwitterWidgetController::onChkPostTweetsStateChanged(int)
{
    if (!m_view || !m_gateway)
        return;
    const auto settings = m_gateway->getUserSettings();
    // A change made while the box could not be enabled is not saved; otherwise the value is set
    // and the settings are saved in one go.
    if (!settings || m_gateway->getState() != gateway_manager::GATEWAY_CONNECTED ||
        settings->getState() != gateway_manager::UserSettings::LOADED)
        return;
    settings->setValue(gateway_manager::POST_PERSONAL_MESSAGE, m_view->chkPostTweets->isChecked());
    settings->saveSettings();
}

} // namespace desktop_ui
