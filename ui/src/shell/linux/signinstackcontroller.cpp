/*
 * Adapts the shared sign-in controller to this platform. It hides the run-at-startup and
 * remember-username boxes, and it writes the remember-password box's state as the login-on-startup
 * setting.
 */
#include "ui/shell/linux/signinstackcontroller.h"

#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/shell/signinstack.h"

namespace desktop_ui {

SignInStackController::SignInStackController(SignInStack* view, const QString& domain)
    : SignInStackControllerBase(view, domain)
{
    LOG_ENTRY(MEMORY) << "SignInStackController()";
    // Hidden, they keep their state and logic.
    view->signinCheckRunStartup->hide();
    view->signinCheckRememberUsername->hide();
}

SignInStackController::~SignInStackController()
{
    LOG_ENTRY(MEMORY) << "~SignInStackController()";
}

void SignInStackController::onCheckRememberPasswordStateChanged(int state)
{
    SignInStackControllerBase::onCheckRememberPasswordStateChanged(state);
    // The base handler always runs first. The setting is written only in the SIGNIN_READY state,
    // so a change made in any other state leaves LoginOnStartup as it was.
    if (getState() != SIGNIN_READY)
        return;
    settings::SettingsManager::setApplicationSetting(settings::LoginOnStartup,
                                                     view()->signinCheckRememberPassword->isChecked());
}

} // namespace desktop_ui
