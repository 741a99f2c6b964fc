/*
 * Implements a one-to-one session on top of ChatSessionBase. Outgoing texts and chat-state notices
 * are built as ChatMessageData addressed to getDestinationJabberId and handed to sendCommand
 * through the command factory; outgoing texts are also stored in the chat history as waiting.
 * Incoming messages pass through followSender, which may rebind m_chatJid to the sender's
 * resource, then showReceived when there is a body, then applyChatState. m_chatJid is shared by
 * sending and receiving, so the resource that wrote last gets the replies. Every history call keys
 * on destinationBareJid, and paging uses m_cursor with historyBound as its upper limit.
 */
#include "simplechatsession.h"

#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/errorcommand.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "shared_holders/contactbase.h"

namespace chatsessions {

using object_library::ChatMessageData;

// m_cursor starts at INVALID_ID and is handed to the history calls as the paging position; nothing
// in this file changes it.
SimpleChatSession::SimpleChatSession(std::shared_ptr<ChatRoomMember> partner, QString resource)
    : ChatSessionBase(OPEN_STATE)
    , m_partner(std::move(partner))
    , m_cursor(object_library::ChatHistoryData::INVALID_ID)
{
    // An empty resource leaves m_chatJid null, so getDestinationJabberId falls back to the
    // partner's own address. updateChatJabberId reads getId, so m_partner has to be set first,
    // which the initializer list does.
    if (!resource.isEmpty())
        updateChatJabberId(resource);
}

SimpleChatSession::~SimpleChatSession() = default;

QString SimpleChatSession::getId() const
{
    // Yields an empty text when there is no partner or the partner has no address; the bare form
    // drops any resource.
    const auto jid = m_partner ? m_partner->getJabberId() : nullptr;
    return jid ? jid->getBareJabberId() : QString();
}

std::shared_ptr<object_library::JabberId> SimpleChatSession::getDestinationJabberId() const
{
    // Once updateChatJabberId has set m_chatJid it takes precedence over the partner's address;
    // nothing in this file clears it again.
    if (m_chatJid)
        return m_chatJid;
    return m_partner ? m_partner->getJabberId() : nullptr;
}

QString SimpleChatSession::destinationBareJid() const
{
    const auto jid = getDestinationJabberId();
    return jid ? jid->getBareJabberId() : QString();
}

void SimpleChatSession::updateChatJabberId(QString resource)
{
    m_chatJid = std::make_shared<object_library::JabberId>(getId() + QLatin1Char('/') + resource);
}

void SimpleChatSession::addContact(std::shared_ptr<roster::Contact> contact)
{
    const auto partnerContact = m_partner ? m_partner->getContact() : nullptr;
    // Compares raw pointers seen as ContactBase, so adding the partner again does nothing. Any
    // other contact, including a null one, asks the manager for a group session holding both
    // contacts.
    if (contact && partnerContact.get() == static_cast<shared::ContactBase*>(contact.get()))
        return;
    LOG_ENTRY(INFO) << "SimpleChatSession::addContact call startChatSession to create a new GroupChatSession";
    ChatSessionManager::getInstance()->startChatroomChatSession(
        QList<std::shared_ptr<shared::ContactBase>>{partnerContact, contact});
}

QString SimpleChatSession::sendMessage(const QString& text)
{
    const auto own = getOwnParticipant();
    // Without an own participant nothing is added, stored or sent.
    if (!own) {
        LOG_ENTRY(ERROR) << "sendMessage" << " currentContact is null.";
        return QString();
    }
    QString threadId;
    // getThreadId fills threadId through its reference; its bool result is ignored here.
    getThreadId(threadId);
    auto message = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, text, own->getJabberId(),
                                                     getDestinationJabberId(), threadId);
    // The message is added to the session first, then stored as outgoing (true) with an empty
    // receipt id in the waiting state, and only then sent.
    addMessage(message);
    ChatHistoryManager::getInstance()->saveChatMessage(text, message->getTimestamp(), destinationBareJid(), true,
                                                       QString(), object_library::NOTIFICATION_STATE_WAITING);
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message));
    LOG_ENTRY(INFO) << "SimpleChatSession::sendMessage";
    // The debugLogged check keeps toString from being built when DEBUG lines are not wanted.
    if (debugLogged())
        LOG_ENTRY(DEBUG) << "\tMessage: " << message->toString();
    // Plain sessions have no receipt id to hand back.
    return QString();
}

void SimpleChatSession::sendInactive()
{
    LOG_ENTRY(INFO) << "SimpleChatSession::sendInactive";
    sendStateMessageData(object_library::CHAT_STATE_INACTIVE);
}

void SimpleChatSession::sendComposing()
{
    LOG_ENTRY(INFO) << "SimpleChatSession::sendComposing";
    sendStateMessageData(object_library::CHAT_STATE_COMPOSING);
}

void SimpleChatSession::sendGone()
{
    LOG_ENTRY(INFO) << "SimpleChatSession::sendGone";
    // The session enters GONE_STATE before the notice goes out.
    setState(GONE_STATE);
    sendStateMessageData(object_library::CHAT_STATE_GONE);
}

void SimpleChatSession::sendPaused()
{
    LOG_ENTRY(INFO) << "SimpleChatSession::sendPaused";
    sendStateMessageData(object_library::CHAT_STATE_PAUSED);
}

void SimpleChatSession::sendStateMessageData(object_library::ChatState state)
{
    const auto own = getOwnParticipant();
    if (!own) {
        LOG_ENTRY(ERROR) << "sendStateMessageData" << " currentContact is null.";
        return;
    }
    // This constructor takes no body, so the message carries only the chat state.
    auto message =
        std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, own->getJabberId(), getDestinationJabberId(), state);
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message));
    LOG_ENTRY(INFO) << "SimpleChatSession::sendStateMessageData send the following message:"
                    << object_library::ChatStateEnum::GetDescriptionFromEnum(state);
}

void SimpleChatSession::followSender(const std::shared_ptr<ChatMessageData>& message)
{
    const auto sender = message->getFrom();
    if (sender && (!m_chatJid || !m_chatJid->compareTo(sender, true)))
        updateChatJabberId(sender->getResource());
}

void SimpleChatSession::showReceived(const std::shared_ptr<ChatMessageData>& message, QString threadId)
{
    // When getThreadId returns true, the message takes the thread id it left in threadId.
    if (getThreadId(threadId))
        message->setThreadId(threadId);
    // Stored as incoming (false), with an empty receipt id and the waiting state.
    ChatHistoryManager::getInstance()->saveChatMessage(message->getBody(), message->getTimestamp(),
                                                       destinationBareJid(), false, QString(),
                                                       object_library::NOTIFICATION_STATE_WAITING);
    addMessage(message);
    // The partner is always given as the sender.
    Q_EMIT notifyMessageReceived(message, m_partner);
}

bool SimpleChatSession::applyChatState(const std::shared_ptr<ChatMessageData>& message)
{
    switch (message->getState().getValue()) {
    case object_library::CHAT_STATE_ACTIVE:
        // An active notice that carries a body changes no state; only a bodiless one sets
        // PARTNER_ACTIVE_STATE.
        if (message->getBody().isEmpty())
            setState(PARTNER_ACTIVE_STATE);
        return true;
    case object_library::CHAT_STATE_COMPOSING:
        Q_EMIT notifyMessageComposing();
        return true;
    case object_library::CHAT_STATE_PAUSED:
        Q_EMIT notifyMessagePaused();
        return true;
    case object_library::CHAT_STATE_INACTIVE:
        setState(PARTNER_INACTIVE_STATE);
        Q_EMIT notifyMessageInactive();
        return true;
    case object_library::CHAT_STATE_GONE:
        setState(GONE_STATE);
        Q_EMIT notifyMessageGone();
        return true;
    // Every state value other than these five lands here.
    default:
        LOG_ENTRY(ERROR) << "SimpleChatSession::receivedMessage received unexpected Stated message"
                         << message->toString();
        return false;
    }
}

void SimpleChatSession::receivedMessage(std::shared_ptr<ChatMessageData> message)
{
    if (!message)
        return;
    // The thread id is read before showReceived, which can overwrite the message's thread.
    const QString threadId = message->getThreadId();
    followSender(message);
    // A text is shown whatever chat state came with it; the state follows.
    if (!message->getBody().isEmpty())
        showReceived(message, threadId);
    // The result is not used by the plain session.
    applyChatState(message);
}

void SimpleChatSession::receivedError(std::shared_ptr<command_library::ErrorCommand> error)
{
    const auto description = error ? error->getErrorDescription() : nullptr;
    // Without an error or a description, nothing is logged or emitted.
    if (!description)
        return;
    LOG_ENTRY(ERROR) << "ChatSessionBase::receivedError: An error received condicion: "
                     << description->getCondition().getDescription() << "\n Description: \n"
                     << description->getText();
    // Whatever the condition, the same ROOM_UNIDENTIFIED_ERROR code is emitted.
    Q_EMIT notifyAnErrorOccurs(error_codes::ROOM_UNIDENTIFIED_ERROR);
}

QDateTime SimpleChatSession::historyBound()
{
    const auto newest = getFisrtSessionMessage();
    // Falls back to the current time when getFisrtSessionMessage returns null.
    return newest ? newest->getTimestamp() : QDateTime::currentDateTime();
}

QList<std::shared_ptr<object_library::ChatHistoryData>> SimpleChatSession::getChatHistory(const int& count)
{
    // Asks for count rows of this contact from m_cursor, bounded by historyBound.
    return ChatHistoryManager::getInstance()->getChatHistory(destinationBareJid(), m_cursor, count, historyBound());
}

int SimpleChatSession::getRemainingChatHistoryCount()
{
    return ChatHistoryManager::getInstance()->getMessagesCount(destinationBareJid(), m_cursor, historyBound());
}

bool SimpleChatSession::hasChatHistory()
{
    // Counts with INVALID_ID in place of m_cursor, so the answer does not depend on how far paging
    // has gone.
    return ChatHistoryManager::getInstance()->getMessagesCount(destinationBareJid(),
                                                               object_library::ChatHistoryData::INVALID_ID,
                                                               historyBound())
           > 0;
}

void SimpleChatSession::clearChatHistory()
{
    ChatHistoryManager::getInstance()->deleteChatHistory(destinationBareJid());
    // Deletion comes first, so listeners of the signal see an empty history.
    fireChatHistoryDeleted();
}

void SimpleChatSession::browseChatHistory()
{
    const auto own = getOwnParticipant();
    const auto partnerContact = m_partner ? m_partner->getContact() : nullptr;
    // Export needs the own participant, its address and the partner's contact; if any is missing,
    // nothing is saved.
    if (!own || !own->getJabberId() || !partnerContact)
        return;
    ChatHistoryManager::getInstance()->saveHistory(own->getName(), own->getJabberId()->getBareJabberId(),
                                                   partnerContact->getName(), destinationBareJid());
}

bool SimpleChatSession::isOffTheRecord()
{
    // The switch is stored per destination bare address, the same key the messages use.
    return ChatHistoryManager::getInstance()->isOffTheRecord(destinationBareJid());
}

void SimpleChatSession::setOffTheRecord(const bool& offTheRecord)
{
    ChatHistoryManager::getInstance()->setOffTheRecord(destinationBareJid(), offTheRecord);
}

void SimpleChatSession::saveReceivedChatMessage(const QString& text, const QDateTime& time)
{
    // Stores like showReceived does, without adding the message to the session or emitting
    // anything.
    ChatHistoryManager::getInstance()->saveChatMessage(text, time, destinationBareJid(), false, QString(),
                                                       object_library::NOTIFICATION_STATE_WAITING);
}

void SimpleChatSession::saveStatusMessage(const object_library::ChatHistoryData::MessageType& type,
                                          const QDateTime& time)
{
    // A system entry with empty text, only its type and time.
    ChatHistoryManager::getInstance()->saveSystemMessage(QString(), time, destinationBareJid(), type);
}

QList<std::shared_ptr<ChatRoomMember>> SimpleChatSession::getParticipants()
{
    // The list always holds exactly the partner.
    return {m_partner};
}

QList<QString> SimpleChatSession::getParticipantListJid()
{
    const QString id = getId();
    // An empty id gives an empty list rather than a list holding an empty text.
    return id.isEmpty() ? QList<QString>() : QList<QString>{id};
}

std::shared_ptr<ChatMessageData> SimpleChatSession::resendMessage(const QString&)
{
    return nullptr;
}

void SimpleChatSession::fireChatHistoryDeleted()
{
    Q_EMIT notifyChatHistoryDeleted();
}

} // namespace chatsessions
