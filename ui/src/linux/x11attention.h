// The window manager's attention hint (_NET_WM_STATE_DEMANDS_ATTENTION) of
// an X window, set and taken back through the root window as the window
// manager expects. Kept apart so that no X header meets the Qt ones.
#pragma once

namespace desktop_ui::x11 {

// False without an X display.
bool setDemandsAttention(unsigned long window, bool demands);

} // namespace desktop_ui::x11
