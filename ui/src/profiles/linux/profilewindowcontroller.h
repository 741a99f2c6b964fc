// The desktop registry of profile windows: the process-wide instance and the
// cascade of new windows from the most recently opened one.
#pragma once

#include "ui/profiles/profilewindowcontrollerbase.h"

namespace desktop_ui {

class ProfileWindowController : public ProfileWindowControllerBase
{
    Q_OBJECT
public:
    static ProfileWindowController* getInstance();
    ~ProfileWindowController() override;

    void setInitialWinPosition(ProfileMainWindow* window) override;
};

} // namespace desktop_ui
