#include "ui/chat/chatwindowcontroller.h"

#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"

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

bool ChatWindowController::receivedFileMessage(std::shared_ptr<filestore_manager::FilestoreFile>)
{
    return false;
}

void ChatWindowController::ShowGroupChatDialog(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    QStringList jids;
    for (const auto& contact : contacts) {
        if (contact && contact->getJabberId())
            jids << contact->getJabberId()->getBareJabberId();
    }
    Q_EMIT notifyGroupChatRequested(jids);
}

} // namespace desktop_ui
