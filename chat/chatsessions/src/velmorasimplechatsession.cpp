/*
 * Extends the plain session with delivery receipts. sendTracked gives each text a fresh id,
 * records it in m_sent, stores it with that id, sends it and starts its wait in m_cache. Incoming
 * acknowledgements go to applyAcknowledgement, which finds the message in m_sent or else in this
 * contact's stored rows, ends the wait and moves the state on only when advances allows. m_cache's
 * notifyTimeout reaches onNotificationTimeout, which marks a still-waiting message as timed out.
 * Incoming receipt requests are answered under the same id. Each state change is written to memory
 * and history and reported through notifyMessageDelivery.
 */
#include "velmorasimplechatsession.h"

#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/notificationidgenerator.h"
#include "command_library/chatsessioncommandfactory.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace chatsessions {

using object_library::ChatMessageData;
using object_library::NotificationState;

namespace {

int rank(NotificationState state)
{
    // advances compares states by their numeric enum values, so the enum's declaration order is
    // the progression.
    return static_cast<int>(state);
}

// States only advance: waiting, accepted by the server, received by the
// peer. A message that timed out may still be accepted or received.
bool advances(NotificationState current, NotificationState next)
{
    // A timed-out message may move only to one of the two confirmations, never back to waiting.
    if (current == object_library::NOTIFICATION_STATE_TIMED_OUT)
        return next == object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE
               || next == object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT;
    // Only a waiting message can time out; a confirmed one keeps its state.
    if (next == object_library::NOTIFICATION_STATE_TIMED_OUT)
        return current == object_library::NOTIFICATION_STATE_WAITING;
    // Equal states do not advance, so a repeated acknowledgement changes nothing.
    return rank(next) > rank(current);
}

} // namespace

VelmoraSimpleChatSession::VelmoraSimpleChatSession(std::shared_ptr<ChatRoomMember> partner, QString resource)
    : SimpleChatSession(std::move(partner), std::move(resource))
{
    // m_cache is a member, so the connection lasts as long as the session.
    connect(&m_cache, &NotificationTimeoutCache::notifyTimeout, this,
            &VelmoraSimpleChatSession::onNotificationTimeout);
}

VelmoraSimpleChatSession::~VelmoraSimpleChatSession() = default;

std::shared_ptr<ChatMessageData> VelmoraSimpleChatSession::sendTracked(const QString& text)
{
    const auto own = getOwnParticipant();
    QString threadId;
    getThreadId(threadId);
    // Each call takes a new id, so a resent text never shares an id with its first sending.
    const QString id = NotificationIdGenerator::getInstance()->getNewIdString();
    auto message = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, text, own->getJabberId(),
                                                     getDestinationJabberId(), threadId);
    message->setNotificationId(id);
    message->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
    message->setNotificationState(object_library::NOTIFICATION_STATE_WAITING);
    addMessage(message);
    // The text is recorded in memory and history before it is sent, and its deadline starts only
    // after sending.
    m_sent.insert(id, message);
    ChatHistoryManager::getInstance()->saveChatMessage(text, message->getTimestamp(), destinationBareJid(), true, id,
                                                       object_library::NOTIFICATION_STATE_WAITING);
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message));
    m_cache.addNotification(id);
    return message;
}

QString VelmoraSimpleChatSession::sendMessage(const QString& text)
{
    // sendTracked calls getJabberId on the own participant without checking it, so the check comes
    // first.
    if (!getOwnParticipant()) {
        LOG_ENTRY(ERROR) << "sendMessage" << " currentContact is null.";
        return QString();
    }
    const auto message = sendTracked(text);
    // Every text passes here: the entries' texts are made only when written.
    if (logging::LogManager::getInstance()->isWritten(logging::INFO))
        LOG_ENTRY(INFO) << "VelmoraSimpleChatSession::sendMessage";
    if (ChatSessionBase::debugLogged())
        LOG_ENTRY(DEBUG) << "\tMessage: " << message->toString();
    return message->getNotificationId();
}

std::shared_ptr<ChatMessageData> VelmoraSimpleChatSession::findOwnMessage(const QString& notificationId)
{
    // An empty id never matches.
    if (notificationId.isEmpty())
        return nullptr;
    // QHash::value returns a null pointer for an id not held.
    return m_sent.value(notificationId);
}

std::shared_ptr<ChatMessageData> VelmoraSimpleChatSession::findFollowedMessage(const QString& notificationId)
{
    // Base-class lookups get the same m_sent result.
    return findOwnMessage(notificationId);
}

namespace {

// A stored row of a message the user sent to this contact.
std::shared_ptr<object_library::ChatHistoryData> ownRow(const QString& notificationId, const QString& contact)
{
    if (notificationId.isEmpty())
        return nullptr;
    auto row = ChatHistoryManager::getInstance()->getChatMessage(notificationId);
    // The row must exist, be outgoing, be a chat message entry, and belong to a contact with the
    // same sessionKey as this session; otherwise null.
    if (!row || !row->getDirection() || row->getMessageType() != object_library::ChatHistoryData::CHAT_MESSAGE_ENTRY
        || ChatSessionManager::sessionKey(row->getContact()) != ChatSessionManager::sessionKey(contact))
        return nullptr;
    return row;
}

} // namespace

bool VelmoraSimpleChatSession::applyAcknowledgement(const std::shared_ptr<ChatMessageData>& ack)
{
    const QString id = ack->getNotificationId();
    const auto message = findOwnMessage(id);
    // History is consulted only when m_sent has no entry, such as a receipt for a text already
    // confirmed and removed.
    const auto row = message ? nullptr : ownRow(id, getId());
    if (!message && !row) {
        LOG_ENTRY(WARNING) << "VelmoraSimpleChatSession::receivedMessage: acknowledgement for a message this "
                              "session did not send: "
                           << id;
        return false;
    }
    // ON_SENDER_SERVER means the server accepted the text; RECEIVED, the only other type routed
    // here, means the peer confirmed it.
    const NotificationState next = ack->getNotificationType() == object_library::NOTIFICATION_TYPE_ON_SENDER_SERVER
                                       ? object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE
                                       : object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT;
    // Either acknowledgement ends the wait for the server.
    m_cache.removeNotification(id);
    // The in-memory state is preferred over the stored one.
    const NotificationState current = message ? message->getNotificationState() : row->getNotificationState();
    // Still true: the id was known, but a stale or repeated acknowledgement emits nothing.
    if (!advances(current, next))
        return true;
    if (message)
        message->setNotificationState(next);
    ChatHistoryManager::getInstance()->updateChatMessageNotificationState(id, next);
    // The acknowledgement itself becomes the report, carrying the new state.
    ack->setNotificationState(next);
    Q_EMIT notifyMessageDelivery(ack);
    // Confirmed by the peer: nothing moves it any more.
    if (next == object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT)
        m_sent.remove(id);
    return true;
}

void VelmoraSimpleChatSession::answerRequest(const std::shared_ptr<ChatMessageData>& message, const QString& threadId)
{
    const auto own = getOwnParticipant();
    // No answer without an own participant or a receipt id to echo.
    if (!own || message->getNotificationId().isEmpty())
        return;
    // The answer has no body and the NONE chat state; it only echoes the id with the RECEIVED
    // type.
    auto answer = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, own->getJabberId(),
                                                    getDestinationJabberId(), object_library::CHAT_STATE_NONE);
    answer->setThreadId(threadId);
    answer->setNotificationType(object_library::NOTIFICATION_TYPE_RECEIVED);
    answer->setNotificationState(object_library::NOTIFICATION_STATE_WAITING);
    answer->setNotificationId(message->getNotificationId());
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(answer));
}

void VelmoraSimpleChatSession::receivedMessage(std::shared_ptr<ChatMessageData> message)
{
    if (!message)
        return;
    QString threadId = message->getThreadId();
    followSender(message);
    const auto type = message->getNotificationType();
    if (!message->getBody().isEmpty()) {
        // A text is shown whatever else it carries; the state follows.
        showReceived(message, threadId);
        // Reread because showReceived may have set the session's thread on the message; the answer
        // uses it.
        threadId = message->getThreadId();
        applyChatState(message);
    } else if (type == object_library::NOTIFICATION_TYPE_ON_SENDER_SERVER
               || type == object_library::NOTIFICATION_TYPE_RECEIVED) {
        // Acknowledgements are never answered, so the function returns here.
        applyAcknowledgement(message);
        return;
    } else {
        applyChatState(message);
    }
    // Requests are answered whether or not they carried a body.
    if (type == object_library::NOTIFICATION_TYPE_REQUEST)
        answerRequest(message, threadId);
}

std::shared_ptr<ChatMessageData> VelmoraSimpleChatSession::resendMessage(const QString& notificationId)
{
    if (!getOwnParticipant())
        return nullptr;
    QString text;
    // The stored row takes precedence over the in-memory message. The text goes out again under a
    // new id through sendTracked, and the old id's entries are left unchanged.
    if (const auto row = ownRow(notificationId, getId()))
        text = row->getMessage();
    else if (const auto message = findOwnMessage(notificationId))
        text = message->getBody();
    else {
        LOG_ENTRY(ERROR) << "VelmoraSimpleChatSession::resendMessage: no message " << notificationId;
        return nullptr;
    }
    return sendTracked(text);
}

void VelmoraSimpleChatSession::onNotificationTimeout(const QString& notificationId)
{
    const auto own = getOwnParticipant();
    const auto message = findOwnMessage(notificationId);
    // The row is looked up even when the message is in memory, because only a row gets its history
    // state updated.
    const auto row = ownRow(notificationId, getId());
    if (!row && !message) {
        LOG_ENTRY(ERROR) << "onNotificationTimeout" << " MDN Timeout but notificationId is not in memory "
                         << notificationId;
        return;
    }
    const NotificationState current = message ? message->getNotificationState() : row->getNotificationState();
    // Only waiting messages time out, so a message already timed out or confirmed emits no second
    // report.
    if (!advances(current, object_library::NOTIFICATION_STATE_TIMED_OUT))
        return;
    std::shared_ptr<ChatMessageData> report = message;
    if (message) {
        message->setNotificationState(object_library::NOTIFICATION_STATE_TIMED_OUT);
    } else {
        // With only the stored row known, a report is built from its text; the sender is null when
        // there is no own participant.
        report = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, row->getMessage(),
                                                   own ? own->getJabberId() : nullptr, getDestinationJabberId());
        report->setNotificationId(notificationId);
        report->setNotificationState(object_library::NOTIFICATION_STATE_TIMED_OUT);
    }
    Q_EMIT notifyMessageDelivery(report);
    // A message held only in memory has no row, so no history update happens.
    if (row)
        ChatHistoryManager::getInstance()->updateChatMessageNotificationState(
            notificationId, object_library::NOTIFICATION_STATE_TIMED_OUT);
}

} // namespace chatsessions
