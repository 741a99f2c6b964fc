// One multi-user chat room (XEP-0045) as the client sees it while it
// creates, configures or joins it: the room's address, whether it is a room
// opened by name or an instant group chat, its configuration form and the
// two owner requests that configure a room the server has just created for
// the user (the form request, then the submit). The outcome is one of two
// signals; every failure reports an error, none ends silently.
#pragma once

#include "chatsessions/chatroomconfiguration.h"
#include "command_library/transaction.h"
#include "error_codes/errorcodes.h"

#include <QObject>
#include <QString>

#include <memory>

namespace command_library {
class ConfigureChatroomRequest;
class ErrorDescription;
class LeaveChatroom;
class ParticipantInformation;
class SetChatroomConfiguration;
}

namespace object_library {
class JabberId;
}

namespace chatsessions {

class Chatroom : public QObject
{
    Q_OBJECT
public:
    enum State : int {
        NEW = 0,
        WAITING = 1,        // a request or the submit is with the command bus
        FORM_RECEIVED = 2,  // the form arrived; the submit is being built
        READY = 4,
        FAILED = 5,
    };

    Chatroom(std::shared_ptr<object_library::JabberId> jid, bool isChatroom);
    ~Chatroom() override;

    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    // True for a room opened or created by name, false for an instant group chat.
    bool isChatroom() const { return m_isChatroom; }
    State getState() const { return m_state; }
    std::shared_ptr<ChatroomConfiguration> getConfiguration() const { return m_configuration; }

    // Sends the owner's form request.
    void create();
    // Completes the form and sends the submit (called when the form arrives).
    void setConfiguration();
    // A persistent, public, open room for at most 25.
    void setPersistentChatroom();
    void setPassword(const QString& password);

    void emitChatroomReady();
    // FAILED, and notifyChatroomError with the code of the error's condition
    // (5 without description).
    void emitChatroomError(std::shared_ptr<command_library::ErrorDescription> error);
    // The error the room failed with (its condition and the server's text
    // tell more than the code), null while it has not failed.
    std::shared_ptr<command_library::ErrorDescription> getLastError() const { return m_lastError; }
    void processErrorResponse(command_library::Transaction::TransactionResult result,
                              std::shared_ptr<command_library::Transaction> transaction);

    // The room error of a stanza error condition.
    static error_codes::ChatRoomError errorOf(const command_library::ErrorDescription* error);

    // Whether a room presence is about the signed-in user: the room says so
    // (status 110), or it names the user's own bare address. A nickname
    // alone never tells (bob@a is not bob@b).
    static bool isOwnPresence(const command_library::ParticipantInformation& presence,
                              const std::shared_ptr<object_library::JabberId>& user);
    // Whether a departure is the user's own: the room says so (status 110).
    static bool isOwnDeparture(const command_library::LeaveChatroom& leave);

Q_SIGNALS:
    void notifyChatroomReady(QString chatroomJid);
    void notifyChatroomError(QString chatroomJid, error_codes::ChatRoomError error);

public Q_SLOTS:
    void onSetChatroomConfigurationReady(command_library::Transaction::TransactionResult result);
    void onConfigureChatroomRequestReady(command_library::Transaction::TransactionResult result);

private:
    QString bareJid() const;

    std::shared_ptr<command_library::ConfigureChatroomRequest> m_configureRequest;
    std::shared_ptr<command_library::SetChatroomConfiguration> m_configurationSubmit;
    std::shared_ptr<object_library::JabberId> m_jid;
    bool m_isChatroom;
    std::shared_ptr<ChatroomConfiguration> m_configuration;
    State m_state = NEW;
    std::shared_ptr<command_library::ErrorDescription> m_lastError;
};

} // namespace chatsessions
