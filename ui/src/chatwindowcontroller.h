// The registry of chat windows, as far as the contact tree uses it: a
// request to show the one-to-one chat of an address. The chat windows come
// later; until then the registry only remembers the requests.
#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace object_library {
class JabberId;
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

    // The addresses asked for, oldest first.
    QStringList requestedChats() const { return m_requested; }

Q_SIGNALS:
    void notifyChatRequested(QString jid);

private:
    ChatWindowController() = default;
    QStringList m_requested;
};

} // namespace desktop_ui
