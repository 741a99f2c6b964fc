/*
 * Keeps one process-wide profile window registry in a function-local static. New windows are
 * cascaded: a window is moved 18 pixels right and 44 down from the most recently opened window
 * that is still alive. The move happens only when the whole moved rectangle fits the screen's
 * available area; otherwise the window keeps its own position.
 */
#include "ui/profiles/linux/profilewindowcontroller.h"

#include "logging/logmanager.h"
#include "ui/profiles/profilemainwindow.h"

#include <QRect>
#include <QScreen>

namespace desktop_ui {

ProfileWindowController* ProfileWindowController::getInstance()
{
    static ProfileWindowController instance;
    return &instance;
}

ProfileWindowController::~ProfileWindowController()
{
    LOG_ENTRY(MEMORY) << "~ProfileWindowController";
}

void ProfileWindowController::setInitialWinPosition(ProfileMainWindow* window)
{
    if (!window)
        return;
    QPointer<ProfileMainWindow> last;
    const auto order = openingOrder();
    // The loop walks from the newest entry and skips entries whose pointer has gone null because
    // the window was closed.
    for (auto it = order.crbegin(); it != order.crend() && !last; ++it)
        last = *it;
    if (last && window->screen()) {
        const QRect available = window->screen()->availableGeometry();
        const QRect placed(last->x() + 18, last->y() + 44, window->width(), window->height());
        if (available.contains(placed, false))
            window->setGeometry(placed);
    }
    // The window is recorded only after placement, so it never serves as its own reference.
    rememberOpening(window);
}

} // namespace desktop_ui
