// Stand-in for the first-run wizard (account creation) until it is built:
// a plain window that can report a registered account.
#pragma once

#include "ui/toolkit/standinwindow.h"

#include <memory>

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class FirstRunWizardBase : public QObject
{
    Q_OBJECT
public:
    FirstRunWizardBase();
    ~FirstRunWizardBase() override;

    void show();
    bool isVisible() const;
    // Switches the create-account page to its signing-in look.
    void signinStarted();
    bool signingIn() const { return m_signingIn; }
    QString getRegisteredUsername() const { return m_username; }
    QString getRegisteredPassword() const { return m_password; }
    // What the create-account page does once the service took the account.
    void registrationDone(const QString& username, const QString& password);
    QWidget* window() const { return m_window; }

Q_SIGNALS:
    void notifyRegistrationDone();
    void deleteWizard();

private:
    QPointer<StandInWindow> m_window;
    QString m_username;
    QString m_password;
    bool m_signingIn = false;
};

class FirstRunWizard : public FirstRunWizardBase
{
    Q_OBJECT
public:
    explicit FirstRunWizard(std::shared_ptr<object_library::JabberId> domain);
};

} // namespace desktop_ui
