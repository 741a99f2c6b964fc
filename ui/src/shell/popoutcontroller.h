// A controller whose widget the main window shows in its side popout, the
// frameless window beside it.
#pragma once

class QWidget;

namespace desktop_ui {

class PopoutController
{
public:
    virtual ~PopoutController() = default;
    // The widget to show; null means nothing to show.
    virtual QWidget* getWidget() const = 0;
    // Where the popout was placed: true left of the main window, false right.
    virtual void changeSide(bool left) = 0;
};

} // namespace desktop_ui
