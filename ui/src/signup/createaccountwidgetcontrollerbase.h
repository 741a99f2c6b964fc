// The logic of the new-account form: input rules, validation with the
// messages beside the fields, the captcha picture, and the sign-up object
// whose state changes drive what the form shows.
#pragma once

#include "registration/registration.h"

#include <QObject>

#include <functional>
#include <memory>

class CreateAccountWidget;
class QLineEdit;
class QMovie;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class CreateAccountWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    CreateAccountWidgetControllerBase(CreateAccountWidget* view, std::shared_ptr<object_library::JabberId> domain);
    ~CreateAccountWidgetControllerBase() override;

    void init();
    // The account exists and the sign-in with it starts.
    void setSigningIn();
    void clearErrors();
    void showCaptcha(bool ready);

    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<registration::Registration> registration() const { return m_registration; }
    QMovie* movie() const { return m_movie; }

    // Where the form gets its sign-up object (the sign-up manager unless a
    // test gives another maker); an empty maker restores the manager.
    using RegistrationMaker =
        std::function<std::shared_ptr<registration::Registration>(const QString& domain, int width, int height)>;
    static void setRegistrationMaker(RegistrationMaker maker);

    // The width and height of the captcha picture asked for.
    static const int CAPTCHA_WIDTH = 120;
    static const int CAPTCHA_HEIGHT = 40;

public Q_SLOTS:
    virtual void stopProgress();
    virtual void showError(const QString& title, const QString& text);
    virtual void showProgress(const QString& text);
    virtual void setProgressText(const QString& text);

Q_SIGNALS:
    void completeChanged();
    void notifyRegistrationDone();
    void closeWizard();
    void notifyNextId();

public Q_SLOTS:
    void registerAccount();
    bool isValid();
    void onRegistrationStateChanged(registration::Registration::RegistrationState newState,
                                    registration::Registration::RegistrationState oldState);
    void onReloadCaptchaClicked();

protected:
    CreateAccountWidget* m_view;

private:
    void addValidator(QLineEdit* edit, const QString& pattern);
    void connectSignals();
    void startMovie();
    void stopMovie();
    QString errorText() const;

    std::shared_ptr<object_library::JabberId> m_domain;
    std::shared_ptr<registration::Registration> m_registration;
    QMovie* m_movie = nullptr;
    bool m_registrationFinished = false;
};

} // namespace desktop_ui
