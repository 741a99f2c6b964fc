// Everything that arrives or leaves as a message but is no chat: normal
// messages (told apart from the service's announcements), headlines and the
// IM gateways' connection errors reach the user interface as one signal
// each; normal messages go out to one contact or to several. The manager
// keeps no messages: the store operations answer nothing.
//
// Started in login step 11. Its receivers take normal messages only from
// users, widgets and announcement senders, headlines from anyone.
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
class NormalMessageData;
}

namespace shared {
class ContactBase;
}

namespace messaging {

class MessageManager : public shared::Manager
{
    Q_OBJECT
public:
    using MessagePtr = std::shared_ptr<object_library::NormalMessageData>;
    using JabberIdPtr = std::shared_ptr<object_library::JabberId>;

    static MessageManager* getInstance();
    // Registers the normal-message translators and the manager's login step.
    static void registerLoginStep();

    void startup() override;
    void shutdown() override;

    // Nothing is sent without an addressee.
    void sendMessage(JabberIdPtr to, QString subject, QString body);
    // sendMessage to each contact in list order; missing contacts are passed
    // over.
    void sendMultiMessage(QList<std::shared_ptr<shared::ContactBase>> contacts, QString subject, QString body);

    // The record's id, -1 without record.
    int messageReceived(MessagePtr message);
    void headlineReceived(MessagePtr message);

    // Whether the sender is the service's announcement component of the
    // signed-in server: "<node>@announcements.<server domain>".
    static bool isAnnouncementSender(const JabberIdPtr& sender);

    // No message is kept: each of these writes a warning and answers nothing.
    MessagePtr getMessage(int id);
    QList<MessagePtr> getMessages(QList<int> ids);
    QList<MessagePtr> getMessages(QDateTime from, QDateTime to);
    void deleteMessage(int id);
    void deleteMessages(QList<int> ids);
    void markAsRead(int id);
    void markAsRead(QList<int> ids);
    QList<MessagePtr> getReceivedMessages(QDateTime from, QDateTime to);
    QList<MessagePtr> getSentMessages(QDateTime from, QDateTime to);

    class MessageReceived : public command_processor::ProcessCommandFunctor
    {
    public:
        void operator()(std::shared_ptr<command_library::Command> command) override;
    };

    class HeadlineReceived : public command_processor::ProcessCommandFunctor
    {
    public:
        void operator()(std::shared_ptr<command_library::Command> command) override;
    };

Q_SIGNALS:
    void notifyMessageReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void notifyMessageSent(std::shared_ptr<object_library::NormalMessageData> message);
    void notifyHeadlineReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void notifyErrorReceived(std::shared_ptr<object_library::JabberId> from, QString message, int code);
    void notifyAnnouncementMessageReceived(std::shared_ptr<object_library::NormalMessageData> message);

public Q_SLOTS:
    void errorReceived(std::shared_ptr<object_library::JabberId> from, const QString& message, int code);

private:
    MessageManager();
    ~MessageManager() override;

    // The registrations in the order they are made and undone.
    QList<QPair<command_library::CommandType, int>> messageKeys() const;
    QList<MessagePtr> filtered(const QList<MessagePtr>& messages, bool received) const;

    std::shared_ptr<MessageReceived> m_messageReceiver;
    std::shared_ptr<HeadlineReceived> m_headlineReceiver;
    QMetaObject::Connection m_gatewayErrors;
};

} // namespace messaging
