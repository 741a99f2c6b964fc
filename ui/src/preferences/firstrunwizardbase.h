// The first-run wizard: page 0 creates the account, page 1 the community
// accounts, page 2 a few preferences. Between pages 0 and 1 the sign-in
// screen signs in with the new account; the wizard moves on once that
// session is established and closes when the session ends or fails.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QPointer>
#include <QWizard>
#include <QWizardPage>

#include <memory>

class CreateAccountWidget;
class PreferencesWidget;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class CommunitiesWidget;
class CommunitiesWidgetController;
class CreateAccountWidgetController;
class PreferencesWidgetController;

class CreateAccountPage : public QWizardPage
{
    Q_OBJECT
public:
    CreateAccountPage(QWidget* parent, std::shared_ptr<object_library::JabberId> domain);
    ~CreateAccountPage() override;

    void initializePage() override;
    bool isComplete() const override;
    // 1 once the session is established, else 0; asking has no effect.
    int nextId() const override;
    // A valid form starts the sign-up; the wizard stays on this page.
    bool validatePage() override;

    QString getUsername() const;
    QString getPassword() const;
    void setSigninIn();
    void stopProgress();

    CreateAccountWidget* view() const { return m_view; }
    CreateAccountWidgetController* controller() const { return m_controller; }

Q_SIGNALS:
    void notifyRegistrationDone();
    void closeWizard();

public Q_SLOTS:
    void onNextId();

private:
    CreateAccountWidget* m_view;
    CreateAccountWidgetController* m_controller;
};

class CommunitiesPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CommunitiesPage(QWidget* parent);
    ~CommunitiesPage() override;

    void initializePage() override;
    int nextId() const override;

    CommunitiesWidget* view() const { return m_view; }

private:
    CommunitiesWidget* m_view;
    CommunitiesWidgetController* m_controller;
};

class PreferencesPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit PreferencesPage(QWidget* parent);
    ~PreferencesPage() override;

    void setAutomaticSignin(bool checked);

    PreferencesWidget* view() const { return m_view; }

private:
    PreferencesWidget* m_view;
    PreferencesWidgetController* m_controller;
};

// The wizard's window; it tells the wizard object whether it is the one
// being destroyed.
class FirstRunWizardWindow : public QWizard
{
    Q_OBJECT
public:
    FirstRunWizardWindow();
    ~FirstRunWizardWindow() override;
    bool isDying() const { return m_dying; }

private:
    bool m_dying = false;
};

class FirstRunWizardBase : public SessionManagerListener
{
    Q_OBJECT
public:
    explicit FirstRunWizardBase(std::shared_ptr<object_library::JabberId> domain);
    ~FirstRunWizardBase() override;

    enum PageId { PAGE_CREATE_ACCOUNT = 0, PAGE_COMMUNITIES = 1, PAGE_PREFERENCES = 2 };

    void show();
    bool isVisible() const;
    void signinStarted();
    QString getRegisteredUsername() const;
    QString getRegisteredPassword() const;
    QWizard* window() const { return m_window; }
    CreateAccountPage* createAccountPage() const { return m_createAccountPage; }
    CommunitiesPage* communitiesPage() const { return m_communitiesPage; }
    PreferencesPage* preferencesPage() const { return m_preferencesPage; }

Q_SIGNALS:
    void deleteWizard();
    void notifyRegistrationDone();

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;
    void onCloseWizardFired();
    void onPageChanged(int id);

protected:
    virtual void initPages() = 0;
    void addPages();
    void closeOnSessionLoss();

    std::shared_ptr<object_library::JabberId> m_domain;
    QPointer<FirstRunWizardWindow> m_window;
    QPointer<CreateAccountPage> m_createAccountPage;
    QPointer<CommunitiesPage> m_communitiesPage;
    QPointer<PreferencesPage> m_preferencesPage;
};

} // namespace desktop_ui
