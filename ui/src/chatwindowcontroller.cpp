/*
 * Keeps one process-wide registry, built on the first getInstance call. Each chat request with an
 * address appends its text and emits it; both flags are ignored.
 */
#include "ui/chatwindowcontroller.h"

#include "object_library/jabberid.h"

namespace desktop_ui {

ChatWindowController* ChatWindowController::getInstance()
{
    static ChatWindowController instance;
    return &instance;
}

void ChatWindowController::ShowSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid, bool const&,
                                                bool const&)
{
    if (!jid)
        return;
    m_requested << jid->toString();
    Q_EMIT notifyChatRequested(jid->toString());
}

} // namespace desktop_ui
