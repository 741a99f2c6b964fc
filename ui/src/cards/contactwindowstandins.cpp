/*
 * Keeps one process-wide profile window controller that opens a placeholder profile window on
 * demand and records a text describing the last request. ShowNewProfileWindow and both
 * ShowProfileWindow overloads turn their arguments into a prefixed string and go through show, so
 * the window is created once and brought to the front on every call.
 */
#include "ui/cards/contactwindowstandins.h"

#include "object_library/jabberid.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace desktop_ui {

ProfileWindowController* ProfileWindowController::getInstance()
{
    static ProfileWindowController instance;
    return &instance;
}

void ProfileWindowController::show(const QString& what)
{
    // m_lastShown is overwritten on each call, and the window, which has no parent, is created
    // only while m_window is null.
    m_lastShown = what;
    if (!m_window)
        m_window = new StandInWindow(QStringLiteral("Profile"), nullptr);
    Platform::getInstance()->Focus(m_window);
}

void ProfileWindowController::ShowNewProfileWindow(const QString& number)
{
    show(QStringLiteral("new:") + number);
}

void ProfileWindowController::ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid)
{
    // A null JID records the prefix alone.
    show(QStringLiteral("jid:") + (jid ? jid->getBareJabberId() : QString()));
}

void ProfileWindowController::ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry>, bool editable)
{
    show(editable ? QStringLiteral("entry:editable") : QStringLiteral("entry:read-only"));
}

} // namespace desktop_ui
