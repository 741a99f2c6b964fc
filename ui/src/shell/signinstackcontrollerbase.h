// The road by which every user enters: turns the sign-in screen into a
// sign-in through the session manager, remembers the user's choices, shows
// progress and failures, opens account creation and the password-reset
// page, and keeps the user signed in across sleep and network loss (signs
// out, then signs in again under a new resource, polling with a retry
// timer).
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class FirstRunWizard;
class SignInStack;

enum SignInStackState {
    SIGNIN_INITIAL = 0,
    SIGNIN_READY = 1,
    SIGNIN_IN_PROGRESS = 2,
    SIGNIN_ERROR = 3,
    SIGNIN_ESTABLISHED = 4,
    SIGNIN_REGISTERING = 7,
    SIGNIN_SUSPENDED = 8,
};

class SignInStackControllerBase : public SessionManagerListener
{
    Q_OBJECT
public:
    // What the retry timer uses; tests shorten and replace them before the
    // controller is built.
    struct RetryOptions {
        int intervalMs = 15000;
        int tickLimit = 10;
        // Whether a network is usable; the connection layer's answer unless
        // replaced.
        std::function<bool()> networkUp;
    };
    static void setRetryOptions(const RetryOptions& options);
    static RetryOptions retryOptions();

    // How the remembered password is asked for: the secret service without
    // waiting unless replaced (tests answer in an order of their own). The
    // answer is the stored text, or nothing.
    using PasswordReader = std::function<void(QObject* context, std::function<void(QVariant)> answer)>;
    static void setPasswordReader(PasswordReader reader);

    SignInStackControllerBase(SignInStack* view, const QString& domain);
    ~SignInStackControllerBase() override;

    bool signIn();
    bool automaticSignin();
    void loadSettings();
    void fillAvailabilityList();
    virtual void setState(SignInStackState newState, QString reason);
    void setSignInError(QString message);
    void setWidget(QWidget* page);
    void prepareToSuspend();
    void startResuming();

    SignInStackState getState() const { return m_state; }
    SignInStackState getPreviousState() const { return m_previousState; }
    bool isRetryTimerRunning() const { return m_retryTimer != 0; }
    int retryCount() const { return m_retryCount; }
    SignInStack* view() const { return m_view; }
    FirstRunWizard* wizard() const { return m_wizard; }
    // The user name and resource of the last sign-in.
    QString getUsername() const { return m_username; }
    QString getResource() const { return m_resource; }

    // The user name to sign in with: trimmed, lower-cased, a trailing
    // "@<service domain>" dropped; empty when the text cannot be a user
    // name of the service (another "@", "/", blanks, characters a JID's
    // local part may not hold, or fewer than two characters).
    static QString validUsername(const QString& typed, const QString& domain);

    // What the error page says when an established session ends for a
    // cause; empty for the user's own sign-out.
    static QString sessionEndedMessage(error_codes::SessionEndedCause cause);

Q_SIGNALS:
    void notifyStateChanged(SignInStackState oldstate, SignInStackState newstate, QString optionalreason);

public Q_SLOTS:
    void onSessionEstablished();
    void onNotifyLoginSequenceEnded();
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError errorCode) override;
    void onWizardDeleted();
    void onSignInButtonClicked();
    void onButtonCancelSigninClicked();
    void onSigninErrorButtonReturnClicked();
    void onCheckRememberUsernameStateChanged(int state);
    virtual void onCheckRememberPasswordStateChanged(int state);
    void onCheckRunStartupStateChanged(int state);
    void onComboShowStatusCurrentIndexChanged(int index);
    void onButtonForgotPasswordClicked();
    void onButtonNewAccountClicked();
    void onRegistrationDone();
    void onNetworkConnected();
    void onNetworkDisconnected();
    void onConnectionSlow();

protected:
    void timerEvent(QTimerEvent* event) override;
    // The sign-up wizard's window: Sign In is offered whenever it is not up.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectWidgetSignals();
    void connectSessionManagerSignals();

private:
    void stopRetryTimer();
    // setSignInError for a failure of the network, after which a wake or a
    // returning network may sign in again.
    void setNetworkSignInError(const QString& message);
    // Asks the secret service for the remembered password without waiting;
    // the answer fills the field and may start the automatic sign-in.
    void readRememberedPassword();
    void onRememberedPasswordRead(const QString& password, quint64 request);

    SignInStack* m_view;
    SignInStackState m_state = SIGNIN_INITIAL;
    SignInStackState m_previousState = SIGNIN_INITIAL;
    QString m_username;
    QString m_password;
    QString m_resource;
    QString m_domainText;
    std::shared_ptr<object_library::JabberId> m_domain;
    int m_retryCount = 0;
    int m_retryTimer = 0;
    FirstRunWizard* m_wizard = nullptr;
    quint64 m_passwordRequest = 0;
    // Until the first answer of the secret service: that answer may still
    // start the sign-in at start.
    bool m_automaticSigninPending = false;
    // Whether the error on screen came from the network.
    bool m_resumable = false;
};

} // namespace desktop_ui

Q_DECLARE_METATYPE(desktop_ui::SignInStackState)
