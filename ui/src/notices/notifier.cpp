/*
 * Chooses the platform back end: each call returns a new freedesktop notifier, which the caller
 * must delete.
 */
#include "ui/notices/notifier.h"

#include "ui/notices/freedesktopnotifier.h"

namespace desktop_ui {

Notifier::~Notifier() = default;

Notifier* Notifier::newNotifier()
{
    return new FreedesktopNotifier();
}

} // namespace desktop_ui
