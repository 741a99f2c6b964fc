/*
 * Drives the sign-in screen through a state machine (ready, in progress, established, error,
 * suspended, registering) and switches the view's pages to match. The constructor fills the
 * availability list, loads the saved choices into the form, connects widget and session signals,
 * and tries an automatic sign-in; a remembered password read in the background can start that
 * sign-in later. signIn checks the typed name and password, shows the progress page and gives a
 * full address to the session manager; session, network and sign-in error notifications then move
 * the state. Network failures leave a resumable error, and startResuming then polls the network on
 * a timer and signs in again, giving up after a tick limit. Retry options and the password reader
 * are shared by every controller and can be replaced through setRetryOptions and
 * setPasswordReader.
 */
#include "ui/shell/signinstackcontrollerbase.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "stream_manager/streammanager.h"
#include "ui/preferences/linux/firstrunwizard.h"
#include "ui/linux/platform.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/shell/signinstack.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

using session_manager::SessionManager;

// One set of retry options for the whole process, built on first use; timerEvent and startResuming
// read intervalMs, networkUp and tickLimit from it on each call.
SignInStackControllerBase::RetryOptions& options()
{
    static SignInStackControllerBase::RetryOptions instance;
    return instance;
}

// Shared password reader; while it is empty, readRememberedPassword asks the settings manager
// directly.
SignInStackControllerBase::PasswordReader& passwordReader()
{
    static SignInStackControllerBase::PasswordReader reader;
    return reader;
}

// Looked up under the same translation context as the view's own texts.
QString signInText(const char* text)
{
    return QCoreApplication::translate("SignInStackClass", text);
}

// The account a remembered password belongs to: the bare address of the
// user name on the sign-in's domain.
QString passwordAccount(const QString& username, const QString& domain)
{
    return username.isEmpty() ? QString() : (username + QLatin1Char('@') + domain).toLower();
}

// The account whose password the settings remember.
QString rememberedAccount(const QString& domain)
{
    // Uses the stored user name, not the field's text, so " Ann " in settings names the account
    // "ann@<domain>".
    return passwordAccount(settings::SettingsManager::getApplicationSetting(settings::Username).toString().trimmed(),
                           domain);
}

bool sessionEnded()
{
    // Any other session-manager state gives false, including a session that is still starting.
    return SessionManager::getInstance()->getState() == SessionManager::ENDED;
}

// Characters a JID's local part may not hold (RFC 7622, 3.3.1), besides
// blanks and control characters.
bool forbiddenInLocalpart(QChar c)
{
    // The listed characters are checked first, then blanks and the control, format, unassigned,
    // private-use and surrogate categories.
    static const QString forbidden = QStringLiteral("\"&'/:<>@");
    return forbidden.contains(c) || c.isSpace() || c.category() == QChar::Other_Control
           || c.category() == QChar::Other_Format || c.category() == QChar::Other_NotAssigned
           || c.category() == QChar::Other_PrivateUse || c.category() == QChar::Other_Surrogate;
}

} // namespace

void SignInStackControllerBase::setRetryOptions(const RetryOptions& retry)
{
    options() = retry;
}

// Returns a copy, so changing it has no effect until it is passed back to setRetryOptions.
SignInStackControllerBase::RetryOptions SignInStackControllerBase::retryOptions()
{
    return options();
}

void SignInStackControllerBase::setPasswordReader(PasswordReader reader)
{
    passwordReader() = std::move(reader);
}

QString SignInStackControllerBase::validUsername(const QString& typed, const QString& domain)
{
    QString name = typed.trimmed().toLower();
    const QString suffix = QLatin1Char('@') + domain.toLower();
    if (!domain.isEmpty() && name.endsWith(suffix))
        name.chop(suffix.size());
    if (name.size() < 2 || name.toUtf8().size() > 1023)
        return QString();
    for (const QChar c : name) {
        if (forbiddenInLocalpart(c))
            return QString();
    }
    return name;
}

SignInStackControllerBase::SignInStackControllerBase(SignInStack* view, const QString& domain)
    : m_view(view)
    , m_domainText(domain)
    , m_domain(std::make_shared<object_library::JabberId>(domain))
{
    // Lets SignInStackState travel in a QVariant and through queued connections of
    // notifyStateChanged.
    qRegisterMetaType<SignInStackState>("SignInStackState");
    LOG_ENTRY(MEMORY) << "SignInStackControllerBase()";
    LOG_ENTRY(INFO) << "SignInStackControllerBase: Starting SignInStackControllerBase for domain " << domain;
    // Set before loadSettings, which may ask for the remembered password; the answer reads this
    // flag to decide whether it may still start the sign-in.
    m_automaticSigninPending = true;
    fillAvailabilityList();
    loadSettings();
    connectWidgetSignals();
    connectSessionManagerSignals();
    // The remembered password may still be on its way: its answer can start
    // the sign-in later.
    if (!automaticSignin()) {
        // Also reached when signIn refused the typed name or password: its error state and page
        // give way to the ready form. The pending flag stays set, so a late password answer can
        // still start the sign-in.
        setState(SIGNIN_READY, QStringLiteral("Constructor finished"));
        setWidget(m_view->pageSignIn);
    } else {
        // A sign-in was started, so a password answer arriving later only fills the field.
        m_automaticSigninPending = false;
    }
    // The username field gets focus every time; the view can move focus to the password field when
    // the form is shown.
    m_view->signinLineUsername->setFocus(Qt::OtherFocusReason);
}

SignInStackControllerBase::~SignInStackControllerBase()
{
    LOG_ENTRY(MEMORY) << "~SignInStackControllerBase()";
}

void SignInStackControllerBase::connectWidgetSignals()
{
    SignInStack* v = m_view;
    // Each widget signal goes through a lambda to one handler. The handlers check the state
    // themselves, so a signal in the wrong state does nothing.
    connect(v->signinButtonSignIn, &QPushButton::clicked, this, [this] { onSignInButtonClicked(); });
    connect(v->signinprogressButtonCancel, &QPushButton::clicked, this, [this] { onButtonCancelSigninClicked(); });
    connect(v->signinErrorButtonReturn, &QPushButton::clicked, this, [this] { onSigninErrorButtonReturnClicked(); });
    connect(v->signinCheckRememberUsername, &QCheckBox::stateChanged, this,
            [this](int state) { onCheckRememberUsernameStateChanged(state); });
    connect(v->signinCheckRememberPassword, &QCheckBox::stateChanged, this,
            [this](int state) { onCheckRememberPasswordStateChanged(state); });
    connect(v->signinCheckRunStartup, &QCheckBox::stateChanged, this,
            [this](int state) { onCheckRunStartupStateChanged(state); });
    connect(v->signinComboShowStatus, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onComboShowStatusCurrentIndexChanged(index); });
    connect(v->signinButtonForgotPassword, &QPushButton::clicked, this, [this] { onButtonForgotPasswordClicked(); });
    connect(v->signinButtonCreateAccount, &QPushButton::clicked, this, [this] { onButtonNewAccountClicked(); });
}

void SignInStackControllerBase::connectSessionManagerSignals()
{
    auto* session = SessionManager::getInstance();
    connect(session, &SessionManager::notifySessionEstablished, this, [this] { onSessionEstablished(); });
    connect(session, &SessionManager::notifyLoginSequenceEnded, this, [this] { onNotifyLoginSequenceEnded(); });
    auto* connection = xmpp_connection::XMPPConnection::getInstance();
    // qOverload<> picks the no-argument notifyNetworkDisconnected.
    connect(connection, qOverload<>(&xmpp_connection::XMPPConnection::notifyNetworkDisconnected), this,
            [this] { onNetworkDisconnected(); });
    connect(connection, &xmpp_connection::XMPPConnection::notifyNetworkConnected, this,
            [this] { onNetworkConnected(); });
    connect(stream_manager::StreamManager::getInstance(), &stream_manager::StreamManager::notifyConnectionSlow, this,
            [this] { onConnectionSlow(); });
}

void SignInStackControllerBase::fillAvailabilityList()
{
    QComboBox* list = m_view->signinComboShowStatus;
    list->clear();
    // Shown in this order, so index 0 (chat) is the default choice.
    const QList<object_library::PresenceStatus> shown{object_library::STATUS_CHAT, object_library::STATUS_AWAY,
                                                      object_library::STATUS_DND, object_library::STATUS_OFFLINE};
    for (const auto status : shown) {
        const QString text = object_library::PresenceStatusEnum(status).getDescription();
        QString label = QCoreApplication::translate("MyPresenceStatus", text.toLatin1().constData());
        // Only the first letter is raised. The check skips an empty translation.
        if (!label.isEmpty())
            label[0] = label[0].toUpper();
        // The item data keeps the untranslated description; that text is what InitialAvailability
        // stores and what loadSettings looks for, so a change of language does not break the
        // match.
        list->addItem(QIcon(), label, text);
    }
    list->setCurrentIndex(0);
}

void SignInStackControllerBase::loadSettings()
{
    using settings::SettingsManager;
    // Setting a check box here fires its stateChanged handler, and the handlers write settings
    // only in SIGNIN_READY. The user name is shown lowercased but kept in m_username as stored.
    const QVariant rememberUsername = SettingsManager::getApplicationSetting(settings::RememberUsername);
    if (rememberUsername.isValid() && rememberUsername.canConvert<bool>()) {
        m_view->signinCheckRememberUsername->setChecked(rememberUsername.toBool());
        const QString username = SettingsManager::getApplicationSetting(settings::Username).toString();
        if (rememberUsername.toBool() && !username.isEmpty()) {
            m_view->signinLineUsername->setText(username.toLower());
            m_username = username;
        }
    }
    const QVariant rememberPassword = SettingsManager::getApplicationSetting(settings::RememberPassword);
    if (rememberPassword.isValid() && rememberPassword.canConvert<bool>()) {
        m_view->signinCheckRememberPassword->setChecked(rememberPassword.toBool());
        // The answer may come back later, through onRememberedPasswordRead.
        if (rememberPassword.toBool())
            readRememberedPassword();
    }
    const QString availability = SettingsManager::getApplicationSetting(settings::InitialAvailability).toString();
    if (!availability.isEmpty()) {
        // Exact, case-sensitive match on the stored description; an unknown value leaves the
        // current choice as it was.
        const int index = m_view->signinComboShowStatus->findData(availability, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_view->signinComboShowStatus->setCurrentIndex(index);
    }
    const QVariant loginOnStartup = SettingsManager::getApplicationSetting(settings::LoginOnStartup);
    if (loginOnStartup.isValid() && loginOnStartup.canConvert<bool>())
        m_view->signinCheckRunStartup->setChecked(loginOnStartup.toBool());
    LOG_ENTRY(INFO) << "Application Language: "
                    << SettingsManager::getApplicationSetting(settings::Language).toString();
}

void SignInStackControllerBase::readRememberedPassword()
{
    // Each read gets a new number. Example: two reads take 1 and 2, and the answer carrying 1 is
    // dropped when it arrives.
    const quint64 request = ++m_passwordRequest;
    // If the controller is destroyed before the answer comes, the QPointer is null and the answer
    // does nothing.
    QPointer<SignInStackControllerBase> self(this);
    auto answer = [self, request](const QVariant& stored) {
        if (self)
            self->onRememberedPasswordRead(stored.toString(), request);
    };
    // A replaced reader takes precedence. Otherwise the password of the account named by the
    // stored user name is read, not the one in the field.
    if (passwordReader())
        passwordReader()(this, answer);
    else
        settings::SettingsManager::readAccountPassword(rememberedAccount(m_domainText), this, answer);
}

void SignInStackControllerBase::onRememberedPasswordRead(const QString& password, quint64 request)
{
    // Only the newest request counts, and only while the form waits and the
    // password is still wanted.
    if (request != m_passwordRequest)
        return;
    // Every current answer uses up the pending flag, even one that returns early below.
    const bool pending = m_automaticSigninPending;
    m_automaticSigninPending = false;
    // The form may also wait behind the error page that says why a session
    // ended: the field is filled, nothing is started from there.
    const bool formWaits = m_state == SIGNIN_READY;
    // Unless the form or the error page is waiting and the remember-password box is still checked,
    // the answer is dropped.
    if ((!formWaits && m_state != SIGNIN_ERROR) || !m_view->signinCheckRememberPassword->isChecked())
        return;
    // A password already in the field, typed by the user or filled earlier, is never replaced.
    if (!password.isEmpty() && m_view->signinLinePassword->text().isEmpty()) {
        m_view->signinLinePassword->setText(password);
        m_password = password;
    }
    if (!formWaits)
        return;
    // automaticSignin can fail inside signIn and move the state to SIGNIN_ERROR, so the state
    // check in the else branch sees that new state.
    if (pending && sessionEnded() && automaticSignin()) {
        LOG_ENTRY(INFO) << "SignInStackControllerBase: automatic sign-in with the remembered password";
    } else if (pending && m_state == SIGNIN_ERROR) {
        // As at construction: a sign-in at start that was refused at once
        // ends on the form.
        setState(SIGNIN_READY, QStringLiteral("Constructor finished"));
        setWidget(m_view->pageSignIn);
    }
}

void SignInStackControllerBase::setWidget(QWidget* page)
{
    // Each return to the form re-arms the view's one-time focus move.
    if (page == m_view->pageSignIn)
        m_view->setFirstTimeShowing();
    m_view->setCurrentWidget(page);
}

void SignInStackControllerBase::setState(SignInStackState newState, QString reason)
{
    const SignInStackState old = m_state;
    // onSignInError reads the state that was left, to tell a failed resume from a first sign-in
    // that failed.
    m_previousState = old;
    m_state = newState;
    LOG_ENTRY(INFO) << "UI - SignInStackControllerBase - State change : " << int(old) << " to " << int(newState)
                    << " " << reason;
    Q_EMIT notifyStateChanged(old, newState, reason);
}

void SignInStackControllerBase::setSignInError(QString message)
{
    // Every refusal is non-resumable by default.
    m_resumable = false;
    setState(SIGNIN_ERROR, message);
    m_view->labelSignInErrorMessage->setText(message);
    setWidget(m_view->pageSignInError);
}

void SignInStackControllerBase::setNetworkSignInError(const QString& message)
{
    setSignInError(message);
    // Set after setSignInError, which clears it, so only network failures can be retried by
    // startResuming.
    m_resumable = true;
}

bool SignInStackControllerBase::signIn()
{
    const QString typed = m_view->signinLineUsername->text();
    m_username = validUsername(typed, m_domainText);
    m_password = m_view->signinLinePassword->text();
    m_resource = SessionManager::createNewResouce();
    m_domainText = m_domain ? m_domain->toString() : m_domainText;
    // An empty name or password leads straight to the error page without showing the progress
    // page.
    if (m_username.isEmpty()) {
        setSignInError(signInText("The provided username is invalid, please change the username and try again"));
        return false;
    }
    if (m_password.isEmpty()) {
        setSignInError(signInText("The provided password is invalid, please insert a valid password and try again"));
        return false;
    }
    m_view->signinprogressLabel->setText(signInText("Signing in..."));
    setWidget(m_view->pageSignInProgress);
    // The progress page shows the name as typed (trimmed), not the normalised name.
    m_view->signinprogressLabelUsername->setText(typed.trimmed());
    setState(SIGNIN_IN_PROGRESS, QStringLiteral("Sign in button pressed"));
    auto jid = std::make_shared<object_library::JabberId>(
        QStringLiteral("%1@%2/%3").arg(m_username, m_domainText, m_resource));
    // A failure to start is treated as a network failure and marked resumable.
    if (!SessionManager::getInstance()->signIn(jid, m_view->signinLinePassword->text())) {
        setNetworkSignInError(signInText("The network connection can not be started, please wait few seconds and try again"));
        return false;
    }
    return true;
}

bool SignInStackControllerBase::automaticSignin()
{
    // All three must hold; otherwise nothing is attempted and the state is left alone.
    if (m_view->signinCheckRunStartup->isChecked() && !m_view->signinLinePassword->text().isEmpty()
        && !m_view->signinLineUsername->text().isEmpty())
        return signIn();
    return false;
}

void SignInStackControllerBase::onSignInButtonClicked()
{
    // Sign-in is accepted only once the previous session has fully ended.
    if (!sessionEnded()) {
        LOG_ENTRY(ERROR) << "onSignInButtonClicked"
                         << "SignInStackControllerBase::onSignInButtonClicked when SESSION is not ended";
        return;
    }
    // A click while suspended cancels any pending retry and resets the count, then goes on as from
    // the ready form.
    if (m_state == SIGNIN_SUSPENDED) {
        if (m_retryTimer != 0) {
            stopRetryTimer();
            m_retryCount = 0;
        }
        setState(SIGNIN_READY, QStringLiteral("Sign in button pressed in Suspended state"));
    }
    if (m_state != SIGNIN_READY) {
        LOG_ENTRY(WARNING) << "SignInStackControllerBase: Sign in clicked, bad state signin= " << int(m_state)
                           << " sessionManager=" << SessionManager::getInstance()->getState();
        return;
    }
    // A click answers the question of the remembered password for good.
    m_automaticSigninPending = false;
    // Raising the number drops any password answer still on its way.
    ++m_passwordRequest;
    if (m_wizard && m_wizard->isVisible())
        m_wizard->signinStarted();
    // On failure nothing is saved, and the fields keep what was typed.
    if (!signIn())
        return;
    using settings::SettingsManager;
    // Settings are written only after the sign-in was started. An unchecked box clears the stored
    // name and empties the field.
    if (m_view->signinCheckRememberUsername->isChecked()) {
        SettingsManager::setApplicationSetting(settings::Username, m_username);
    } else {
        SettingsManager::setApplicationSetting(settings::Username, QString());
        m_view->signinLineUsername->clear();
    }
    // This account's password only: another account's stays remembered.
    const QString account = passwordAccount(m_username, m_domainText);
    if (m_view->signinCheckRememberPassword->isChecked()) {
        SettingsManager::setAccountPassword(account, m_view->signinLinePassword->text());
    } else {
        SettingsManager::setAccountPassword(account, QString());
        m_view->signinLinePassword->clear();
    }
}

void SignInStackControllerBase::onButtonCancelSigninClicked()
{
    // Works from any state: any retry stops, the session is signed out, and the form comes back.
    stopRetryTimer();
    SessionManager::getInstance()->signOut();
    setState(SIGNIN_READY, QStringLiteral("Signin in progress cancelled"));
    setWidget(m_view->pageSignIn);
}

void SignInStackControllerBase::onSigninErrorButtonReturnClicked()
{
    setState(SIGNIN_READY, QStringLiteral("Returning from a signin error"));
    setWidget(m_view->pageSignIn);
}

// The three boxes depend on each other: run-at-startup needs remember-password, which needs
// remember-username. setChecked re-enters the other handlers, and that is how the chain spreads.
void SignInStackControllerBase::onCheckRememberUsernameStateChanged(int state)
{
    if (m_state != SIGNIN_READY)
        return;
    using settings::SettingsManager;
    const bool checked = state != Qt::Unchecked;
    SettingsManager::setApplicationSetting(settings::RememberUsername, checked);
    if (!checked) {
        SettingsManager::setApplicationSetting(settings::Username, QString());
        if (m_view->signinCheckRunStartup->isChecked())
            m_view->signinCheckRunStartup->setChecked(false);
    }
    // Reads the box rather than the state argument. Unchecking it unchecks remember-password,
    // whose handler then clears the password of the named account.
    if (!m_view->signinCheckRememberUsername->isChecked())
        m_view->signinCheckRememberPassword->setChecked(false);
}

void SignInStackControllerBase::onCheckRememberPasswordStateChanged(int state)
{
    if (m_state != SIGNIN_READY)
        return;
    using settings::SettingsManager;
    const bool checked = state != Qt::Unchecked;
    SettingsManager::setApplicationSetting(settings::RememberPassword, checked);
    if (!checked) {
        // The password of the account the form names is not to be kept;
        // another account's stays remembered.
        SettingsManager::setAccountPassword(
            passwordAccount(validUsername(m_view->signinLineUsername->text(), m_domainText), m_domainText), QString());
        if (m_view->signinCheckRunStartup->isChecked())
            m_view->signinCheckRunStartup->setChecked(false);
    } else {
        m_view->signinCheckRememberUsername->setChecked(true);
    }
}

void SignInStackControllerBase::onCheckRunStartupStateChanged(int state)
{
    if (m_state != SIGNIN_READY)
        return;
    const bool checked = state != Qt::Unchecked;
    settings::SettingsManager::setApplicationSetting(settings::LoginOnStartup, checked);
    if (checked) {
        m_view->signinCheckRememberPassword->setChecked(true);
        m_view->signinCheckRememberUsername->setChecked(true);
    }
}

void SignInStackControllerBase::onComboShowStatusCurrentIndexChanged(int index)
{
    // The choice is also saved while suspended, so the resumed sign-in uses it.
    if (m_state != SIGNIN_READY && m_state != SIGNIN_SUSPENDED)
        return;
    settings::SettingsManager::setApplicationSetting(
        settings::InitialAvailability, m_view->signinComboShowStatus->itemData(index, Qt::UserRole));
}

void SignInStackControllerBase::onButtonForgotPasswordClicked()
{
    OpenWindowsController::getInstance()->OpenURL(Platform::getInstance()->getPasswordResetURL());
}

void SignInStackControllerBase::onButtonNewAccountClicked()
{
    // Only one wizard at a time: a visible one makes the click do nothing. A hidden one is
    // disconnected and deleted, and m_wizard is already null while it is being destroyed.
    if (m_wizard) {
        if (m_wizard->isVisible())
            return;
        disconnect(m_wizard, &FirstRunWizardBase::notifyRegistrationDone, this, nullptr);
        FirstRunWizard* old = m_wizard;
        m_wizard = nullptr;
        delete old;
    }
    m_wizard = new FirstRunWizard(m_domain);
    connect(m_wizard, &FirstRunWizardBase::notifyRegistrationDone, this, [this] { onRegistrationDone(); });
    // Sign In stays disabled while the wizard is up; the event filter and onWizardDeleted turn it
    // back on.
    m_view->signinButtonSignIn->setEnabled(false);
    connect(m_wizard, &FirstRunWizardBase::deleteWizard, this, [this] { onWizardDeleted(); });
    // The wizard outlives its window being closed: Sign In follows the
    // window, not the wizard.
    if (QWidget* window = m_wizard->window())
        window->installEventFilter(this);
    m_wizard->show();
}

bool SignInStackControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    // Only Hide and Show of the wizard's window count. Every event still goes on to the base
    // filter, so nothing is swallowed here.
    if (m_wizard && watched == m_wizard->window()
        && (event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        // A minimised wizard is still up.
        m_view->signinButtonSignIn->setEnabled(!m_wizard->isVisible());
    }
    return SessionManagerListener::eventFilter(watched, event);
}

void SignInStackControllerBase::onWizardDeleted()
{
    // Clears the pointer without deleting; eventFilter and onButtonNewAccountClicked then see no
    // wizard.
    m_view->signinButtonSignIn->setEnabled(true);
    m_wizard = nullptr;
}

void SignInStackControllerBase::onRegistrationDone()
{
    // After a new wizard has replaced the old one, m_wizard is null only when no wizard is open,
    // and then there is nothing to read.
    if (!m_wizard)
        return;
    // Passes through SIGNIN_REGISTERING, then returns to SIGNIN_READY so that
    // onSignInButtonClicked accepts the new account's credentials.
    setState(SIGNIN_REGISTERING, QStringLiteral("Registration details validated, ready to register new account"));
    m_view->signinLineUsername->setText(m_wizard->getRegisteredUsername());
    m_view->signinLinePassword->setText(m_wizard->getRegisteredPassword());
    setState(SIGNIN_READY, QStringLiteral("Registration ready, signin in with the new account"));
    onSignInButtonClicked();
}

void SignInStackControllerBase::onSessionEstablished()
{
    LOG_ENTRY(INFO) << "Session establised";
    // The progress page stays until onNotifyLoginSequenceEnded switches back to the form.
    setState(SIGNIN_ESTABLISHED, QStringLiteral("Sign-in succesful"));
}

void SignInStackControllerBase::onNotifyLoginSequenceEnded()
{
    LOG_ENTRY(INFO) << "Session establised";
    setWidget(m_view->pageSignIn);
}

QString SignInStackControllerBase::sessionEndedMessage(error_codes::SessionEndedCause cause)
{
    switch (cause) {
    case error_codes::SIGNED_OUT:
        // The user's own sign-out gives an empty message, so onSessionEnded shows no error page.
        return QString();
    case error_codes::CONNECTION_LOST:
        return signInText("The connection with the server was lost. Please sign in again.");
    case error_codes::SERVER_STREAM_ERROR:
        return signInText("The server ended the session, for instance because this account signed in somewhere "
                          "else. Please sign in again.");
    default:
        return signInText("The session with the server ended. Please sign in again.");
    }
}

void SignInStackControllerBase::onSessionEnded(error_codes::SessionEndedCause cause)
{
    // A session that ends during sign-in is a refusal that is not retried. States other than in
    // progress and established are ignored.
    if (m_state == SIGNIN_IN_PROGRESS) {
        setSignInError(signInText("The connection with the server ended. Please try to signin again"));
    } else if (m_state == SIGNIN_ESTABLISHED) {
        // Loaded before the form is ready, so that the check boxes write
        // nothing back; the remembered password arrives once it is.
        loadSettings();
        setState(SIGNIN_READY, QStringLiteral("Session Ended"));
        if (!m_view->signinCheckRememberPassword->isChecked())
            m_view->signinLinePassword->clear();
        setWidget(m_view->pageSignIn);
        // A session the server or the network ended says why; the error
        // page leads back to the form. A lost connection is worth signing
        // in again when the network comes back; the server's own end is not.
        const QString message = sessionEndedMessage(cause);
        // A lost connection leaves a resumable error, which onNetworkConnected can retry; other
        // causes with a message only show the error page.
        if (cause == error_codes::CONNECTION_LOST)
            setNetworkSignInError(message);
        else if (!message.isEmpty())
            setSignInError(message);
    }
}

void SignInStackControllerBase::onSignInError(error_codes::SignInError errorCode)
{
    LOG_ENTRY(INFO) << "Sign in error : " << int(errorCode);
    switch (errorCode) {
    case error_codes::AUTHENTICATION_ERROR:
        // The wrong password is forgotten for this account, and a pending read is dropped so it
        // cannot refill the field.
        settings::SettingsManager::setAccountPassword(passwordAccount(m_username, m_domainText), QString());
        ++m_passwordRequest;
        m_view->signinLinePassword->clear();
        setSignInError(signInText("Unknown username/password combination. Please note that your password is case-sensitive"));
        break;
    case error_codes::TIMEOUT_ERROR:
    case error_codes::STREAM_ENDED_ERROR:
        // When the failed attempt was a resume from suspended, the state goes back to
        // SIGNIN_SUSPENDED and polling starts again. While still suspended the error is ignored;
        // otherwise it becomes a resumable error.
        if (m_previousState == SIGNIN_SUSPENDED) {
            LOG_ENTRY(INFO) << "Sign in after suspended returned connection error";
            setState(SIGNIN_SUSPENDED, QStringLiteral("Sign in after suspended returned connection error"));
            startResuming();
        } else if (m_state != SIGNIN_SUSPENDED) {
            setNetworkSignInError(signInText("A network error occurred while we tried to sign you in. Please try again later..."));
        }
        break;
    case error_codes::CERTIFICATE_ERROR:
        // Not retried: the server would show the same certificate again.
        setSignInError(signInText("The server's security certificate could not be verified, so you were not signed in. "
                                  "If you run this server yourself, add its certificate authority to the system's "
                                  "trusted certificates."));
        break;
    default:
        setSignInError(signInText("An error occured while we were trying to sign you in with your Velmora account. \n"
                          "Please try again later."));
        break;
    }
}

void SignInStackControllerBase::onConnectionSlow()
{
    // Only the progress page's text changes; nothing changes outside SIGNIN_IN_PROGRESS.
    if (m_state != SIGNIN_IN_PROGRESS)
        return;
    m_view->signinprogressLabel->setText(signInText("Still trying..."));
    LOG_ENTRY(INFO) << "SignInStackControllerBase::onConnectionSlow";
}

void SignInStackControllerBase::prepareToSuspend()
{
    // Only an established session is suspended. The current availability is saved so the resumed
    // sign-in starts with it.
    if (SessionManager::getInstance()->getState() != SessionManager::ESTABLISHED)
        return;
    if (auto user = account_manager::AccountManager::getInstance()->getCurrentUser())
        settings::SettingsManager::setApplicationSetting(settings::InitialAvailability,
                                                         user->getPresenceStatus().getDescription());
    // The state is SUSPENDED before the sign-out, so onSessionEnded takes neither of its branches
    // for this session.
    setState(SIGNIN_SUSPENDED, QStringLiteral("Prepare to suspend called"));
    SessionManager::getInstance()->signOut();
}

void SignInStackControllerBase::onNetworkDisconnected()
{
    LOG_ENTRY(INFO) << "UI - SignInStackControllerBase: No network available";
    prepareToSuspend();
}

void SignInStackControllerBase::startResuming()
{
    // Only a suspended state or a resumable error can resume.
    if (m_state != SIGNIN_SUSPENDED && m_state != SIGNIN_ERROR) {
        LOG_ENTRY(WARNING) << "SignInStackControllerBase: Start Resuming Not SUSPENDED state = " << int(m_state);
        return;
    }
    // Only a failure of the network is worth retrying: after a refusal a
    // renewed sign-in would repeat a wrong password or sign the previous
    // user in again.
    if (m_state == SIGNIN_ERROR && !m_resumable) {
        LOG_ENTRY(INFO) << "SignInStackControllerBase: Start Resuming after a refusal: nothing to resume";
        return;
    }
    LOG_ENTRY(INFO) << "UI - SignInStackControllerBase: No network available, waiting 15 seconds...";
    // Reloads the saved choices, which change nothing stored because the state is not
    // SIGNIN_READY.
    loadSettings();
    // A timer already running is kept, and its tick count is not reset.
    if (m_retryTimer == 0) {
        m_retryCount = 0;
        m_retryTimer = startTimer(options().intervalMs);
    }
}

void SignInStackControllerBase::onNetworkConnected()
{
    LOG_ENTRY(INFO) << "UI - SignInStackControllerBase: Network available";
    startResuming();
}

void SignInStackControllerBase::stopRetryTimer()
{
    // killTimer is called only for a live timer; the id is zeroed in every case, so a second call
    // does nothing.
    if (m_retryTimer != 0)
        killTimer(m_retryTimer);
    m_retryTimer = 0;
}

// On each tick the network is checked through the optional probe or the connection. If it is up,
// the timer stops and the session signs in again. If it is down, the tick is counted.
void SignInStackControllerBase::timerEvent(QTimerEvent*)
{
    if (m_state != SIGNIN_SUSPENDED && m_state != SIGNIN_ERROR) {
        LOG_ENTRY(INFO) << "Timer Event but state is not Suspended";
        stopRetryTimer();
        return;
    }
    const bool networkUp = options().networkUp ? options().networkUp()
                                               : xmpp_connection::XMPPConnection::getInstance()->isNetworkUp();
    if (networkUp) {
        LOG_ENTRY(INFO) << "UI - SignInStackControllerBase: Network available, signing in...";
        stopRetryTimer();
        m_retryCount = 0;
        // A resume from the error page also goes to the progress page; if the renewed sign-in
        // cannot start, a resumable error is shown.
        if (SessionManager::getInstance()->reSignIn()) {
            setState(SIGNIN_IN_PROGRESS, QStringLiteral("Resuming"));
            m_view->signinprogressLabel->setText(signInText("Signing in..."));
            setWidget(m_view->pageSignInProgress);
        } else {
            setNetworkSignInError(signInText("A network connection error occured while we were trying to reconnect"));
        }
        return;
    }
    LOG_ENTRY(INFO) << "UI - SignInStackControllerBase: No network available, waiting 5 seconds...";
    // Example: with tickLimit 3, the first two ticks with no network keep waiting and the third
    // gives up. A limit of 1 or less gives up on the first tick with no network.
    if (++m_retryCount >= options().tickLimit) {
        stopRetryTimer();
        m_retryCount = 0;
        setNetworkSignInError(signInText("A network connection error occured while we were trying to reconnect"));
    }
}

} // namespace desktop_ui
