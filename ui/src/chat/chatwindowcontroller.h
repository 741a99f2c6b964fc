// The registry of chat windows, as far as the contact tree uses it: a
// request to show the one-to-one chat of an address or a group chat with
// some contacts. The chat windows come later; until then the registry only
// remembers the requests.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}
namespace object_library {
class JabberId;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ChatWindowController : public QObject
{
    Q_OBJECT
public:
    static ChatWindowController* getInstance();

    // Does nothing for an empty address.
    void ShowSimpleChatDialog(std::shared_ptr<object_library::JabberId> jid, bool const& focus,
                              bool const& fromHistory);

    // A group chat with the contacts invited.
    void ShowGroupChatDialog(QList<std::shared_ptr<shared::ContactBase>> contacts);

    // Offers a file-store message to the sender's open chat window; true
    // when one showed it. No chat window exists yet, so none does.
    bool receivedFileMessage(std::shared_ptr<filestore_manager::FilestoreFile> file);

    // The addresses asked for, oldest first.
    QStringList requestedChats() const { return m_requested; }

Q_SIGNALS:
    void notifyChatRequested(QString jid);
    // The bare addresses of the invited contacts.
    void notifyGroupChatRequested(QStringList jids);

private:
    ChatWindowController() = default;
    QStringList m_requested;
};

} // namespace desktop_ui
