// The sign-in controller of this platform: the screen shows "Remember my
// password" as its only check box, and remembering the password is what
// signs the user in when the application starts.
#pragma once

#include "ui/shell/signinstackcontrollerbase.h"

namespace desktop_ui {

class SignInStackController : public SignInStackControllerBase
{
    Q_OBJECT
public:
    SignInStackController(SignInStack* view, const QString& domain);
    ~SignInStackController() override;

public Q_SLOTS:
    void onCheckRememberPasswordStateChanged(int state) override;
};

} // namespace desktop_ui
