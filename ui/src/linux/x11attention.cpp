/*
 * Turns the window manager's demands-attention state of an X window on or off. It sends a
 * _NET_WM_STATE client message to the root window, where the window manager picks it up. One X
 * connection is opened on first use and kept for the life of the process.
 */
#include "ui/linux/x11attention.h"

#include <X11/Xlib.h>

namespace desktop_ui::x11 {

namespace {
Display* display()
{
    // The open runs once, on the first call. When it fails, the null connection is kept, so every
    // later call returns false.
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}
} // namespace

bool setDemandsAttention(unsigned long window, bool demands)
{
    Display* x = display();
    if (!x || window == 0)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = demands ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
    // The second property slot stays 0, since only one state changes.
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // from an application
    // The substructure masks on the root window are what route the message to the window manager
    // rather than to the target window.
    const Status sent = XSendEvent(x, DefaultRootWindow(x), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // The flush sends the request at once instead of waiting for the next buffered X call.
    XFlush(x);
    return sent != 0;
}

} // namespace desktop_ui::x11
