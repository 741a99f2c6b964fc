/*
 * Owns every chat session of the signed-in user, keyed by lowercased bare id, and routes incoming
 * commands to them. registerToCommandProcessor hooks four MessageReceived receivers into the
 * command processor, and their signals arrive at the on… slots. Those slots look up the session
 * under the sender's key, and a first text from someone without a session creates and announces a
 * one-to-one session. startup registers the receivers and shutdown unregisters them before ending
 * and dropping every session; m_mutex guards the session map and the offered invitations.
 */
#include "chatsessionmanager.h"

#include "chat_translators/chatmessagetranslator.h"
#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/messagereceived.h"
#include "chatsessions/notificationidgenerator.h"
#include "chatsessions/simplechatsession.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "command_library/chatcommands.h"
#include "command_library/errorcommand.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "service_domains/serviceenums.h"
#include "session_manager/loginsequencecontroller.h"
#include "shared_holders/contactbase.h"

#include <QMutexLocker>

namespace chatsessions {

using command_library::CommandType;
using object_library::JabberId;

namespace {

// The step number under which the manager is registered with the login sequence controller.
const int LOGIN_STEP = 8;

// A command type and address type pair under which one receiver is registered; the same constants
// serve registering and unregistering, so the two stay in step.
struct Registration {
    CommandType type;
    int jidType;
};

const QList<Registration>& chatKeys()
{
    // Chat messages are taken from full, widget and bare user addresses, group chat messages from
    // any address.
    static const QList<Registration> keys = {
        {command_library::CHAT_MESSAGE, JabberId::JID_USER_WITH_RESOURCE},
        {command_library::CHAT_MESSAGE, JabberId::JID_WIDGET},
        {command_library::CHAT_MESSAGE, JabberId::JID_BARE_USER},
        {command_library::GROUPCHAT_MESSAGE, command_library::ANY},
    };
    return keys;
}

const Registration ERROR_KEY = {command_library::ERROR_MESSAGE, command_library::ANY};
const Registration INVITATION_KEY = {command_library::GROUPCHAT_INVITATION, JabberId::JID_CHAT_ROOM};
const Registration LEAVE_KEY = {command_library::LEAVE_CHATROOM, JabberId::JID_ROOM_PARTICIPANT};

} // namespace

// A function-local static: built on first call, one per process.
ChatSessionManager* ChatSessionManager::getInstance()
{
    static ChatSessionManager instance;
    return &instance;
}

void ChatSessionManager::registerLoginStep()
{
    translator::registerChatTranslators();
    NotificationIdGenerator::registerAsUploadIdSource();
    ChatHistoryManager::registerLoginStep();
    // The controller gets a factory that returns the singleton rather than an object of its own.
    session_manager::LoginSequenceController::registerStepManager(LOGIN_STEP, [] { return getInstance(); });
}

ChatSessionManager::ChatSessionManager()
{
    // Registered so these pointers can travel through queued signal connections.
    qRegisterMetaType<std::shared_ptr<object_library::ChatMessageData>>();
    qRegisterMetaType<std::shared_ptr<object_library::JabberId>>();
}

ChatSessionManager::~ChatSessionManager() = default;

QString ChatSessionManager::sessionKey(const QString& id)
{
    // Node and domain are case-insensitive; a bare id has no resource.
    return id.toLower();
}

void ChatSessionManager::startup()
{
    // The generator is restarted at login, before any session can send.
    NotificationIdGenerator::getInstance()->restart(0);
    registerToCommandProcessor();
    // Each startup resets the tabbed-window setting to false and also stores that value.
    setOpenChatInTabbedWindow(false);
    Q_EMIT notifyStartupSuccess();
}

void ChatSessionManager::registerToCommandProcessor()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    // Clears earlier registrations first; the old receivers are replaced by new ones below.
    unregisterFromCommandProcessor();

    // Each receiver wraps the MessageReceived member that handles its command type; its signal
    // carries the result to the matching slot.
    m_chatReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandChatMessage);
    for (const Registration& key : chatKeys())
        processor->registerFunctor(m_chatReceiver, key.type, key.jidType);
    connect(m_chatReceiver.get(), &MessageReceived::notifyReceivedMessage, this,
            &ChatSessionManager::onReceivedMessage);

    m_errorReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandErrorMessage);
    processor->registerFunctor(m_errorReceiver, ERROR_KEY.type, ERROR_KEY.jidType);
    connect(m_errorReceiver.get(), &MessageReceived::notifyErrorReceived, this, &ChatSessionManager::onErrorReceived);

    m_invitationReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandGroupChatInvitation);
    processor->registerFunctor(m_invitationReceiver, INVITATION_KEY.type, INVITATION_KEY.jidType);
    connect(m_invitationReceiver.get(), &MessageReceived::notifyGroupChatInvitation, this,
            &ChatSessionManager::onGroupChatInvite);

    m_leaveReceiver = std::make_shared<MessageReceived>(&MessageReceived::commandLeaveChatroom);
    processor->registerFunctor(m_leaveReceiver, LEAVE_KEY.type, LEAVE_KEY.jidType);
    connect(m_leaveReceiver.get(), &MessageReceived::notifyUserLeaveChatroom, this,
            &ChatSessionManager::onUserLeaveChatroom);
}

// Also run before registering again, so a start without a stop in between
// never leaves a receiver registered twice.
void ChatSessionManager::unregisterFromCommandProcessor()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    if (m_chatReceiver) {
        for (const Registration& key : chatKeys())
            processor->unregisterFunctor(m_chatReceiver, key.type, key.jidType);
        // disconnect(this) drops only the receiver's connections to the manager; the receiver
        // object itself stays held until it is replaced.
        m_chatReceiver->disconnect(this);
    }
    if (m_errorReceiver) {
        processor->unregisterFunctor(m_errorReceiver, ERROR_KEY.type, ERROR_KEY.jidType);
        m_errorReceiver->disconnect(this);
    }
    if (m_invitationReceiver) {
        processor->unregisterFunctor(m_invitationReceiver, INVITATION_KEY.type, INVITATION_KEY.jidType);
        m_invitationReceiver->disconnect(this);
    }
    if (m_leaveReceiver) {
        processor->unregisterFunctor(m_leaveReceiver, LEAVE_KEY.type, LEAVE_KEY.jidType);
        m_leaveReceiver->disconnect(this);
    }
}

void ChatSessionManager::shutdown()
{
    // The account's file is still open: storage stops after the sessions.
    NotificationIdGenerator::getInstance()->storeLastId();
    // Receivers go before the sessions, so no command reaches a session that is being ended.
    unregisterFromCommandProcessor();
    QMap<QString, std::shared_ptr<ChatSessionBase>> ended;
    {
        QMutexLocker locker(&m_mutex);
        // The map is emptied under the lock, and the states are set after it is released, so slots
        // of notifyEndChatSession run without the lock held and already find no session in the
        // manager.
        ended.swap(m_sessions);
        m_offeredInvitations.clear();
    }
    for (const auto& session : std::as_const(ended))
        if (session)
            session->setState(ChatSessionBase::ENDED_STATE);
}

void ChatSessionManager::storeSession(std::shared_ptr<ChatSessionBase> session)
{
    if (!session)
        return;
    QMutexLocker locker(&m_mutex);
    // A session already stored under the same key is replaced.
    m_sessions.insert(sessionKey(session->getId()), std::move(session));
}

std::shared_ptr<ChatSessionBase> ChatSessionManager::getSession(const QString& id)
{
    QMutexLocker locker(&m_mutex);
    return m_sessions.value(sessionKey(id));
}

QList<std::shared_ptr<ChatSessionBase>> ChatSessionManager::getSessions()
{
    QMutexLocker locker(&m_mutex);
    return m_sessions.values();
}

std::shared_ptr<SimpleChatSession> ChatSessionManager::createSimpleChatSession(std::shared_ptr<ChatRoomMember> member,
                                                                               QString resource)
{
    if (!member || !member->getJabberId()) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::createSimpleChatSession: no member";
        return nullptr;
    }
    std::shared_ptr<SimpleChatSession> session;
    // The member's gateway picks the session class; every other gateway gets a plain
    // SimpleChatSession.
    if (member->getGateway() == shared::VELMORA_GATEWAY)
        session = std::make_shared<VelmoraSimpleChatSession>(member, resource);
    else
        session = std::make_shared<SimpleChatSession>(member, resource);
    storeSession(session);
    return session;
}

std::shared_ptr<SimpleChatSession> ChatSessionManager::startSimpleChatSession(std::shared_ptr<ChatRoomMember> member)
{
    if (!member || !member->getJabberId())
        return nullptr;
    QMutexLocker locker(&m_mutex);
    // Looked up by the member's bare id, so any resource of the partner finds the same
    // conversation.
    const auto existing = m_sessions.value(sessionKey(member->getJabberId()->getBareJabberId()));
    if (!existing)
        return createSimpleChatSession(member, QString());
    // Null when the session under that key is not a one-to-one session.
    return std::dynamic_pointer_cast<SimpleChatSession>(existing);
}

std::shared_ptr<SimpleChatSession> ChatSessionManager::startSimpleChatSession(
    std::shared_ptr<shared::ContactBase> contact)
{
    QMutexLocker locker(&m_mutex);
    // A contact without an address gives no member, and so no session.
    return startSimpleChatSession(
        ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(contact, ChatRoomMember::ACTIVE));
}

void ChatSessionManager::onReceivedMessage(std::shared_ptr<object_library::ChatMessageData> message)
{
    if (!message || !message->getFrom())
        return;
    QMutexLocker locker(&m_mutex);
    const QString key = sessionKey(message->getFromBareJid());
    if (const auto session = m_sessions.value(key)) {
        session->receivedMessage(message);
        return;
    }
    // Only a text opens a conversation: a stray receipt, acknowledgement or
    // chat state from someone without a session opens no window.
    if (message->getType() != object_library::MESSAGE_CHAT || message->getBody().isEmpty())
        return;
    const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(message->getFrom());
    if (!member) {
        LOG_ENTRY(ERROR) << "ChatSessionManager::onReceivedMessage: received a message from a invalid jabber Id";
        return;
    }
    // The new session keeps the resource the first text came from.
    const auto session = createSimpleChatSession(member, message->getFrom()->getResource());
    if (!session)
        return;
    // Announced before the text is handed over, so a listener that connects to the session in its
    // slot is already connected when the text arrives.
    Q_EMIT notifyNewSimpleChatSession(session);
    session->receivedMessage(message);
}

void ChatSessionManager::onErrorReceived(std::shared_ptr<command_library::ErrorCommand> error)
{
    const auto from = error ? error->getFromJid() : nullptr;
    // An error without a sender domain is dropped, and so is one for a sender without a session.
    if (!from || from->getDomain().isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    if (const auto session = m_sessions.value(sessionKey(from->getBareJabberId())))
        session->receivedError(error);
}

// Default does nothing.
void ChatSessionManager::onSessionInterrupted(QString) {}

void ChatSessionManager::onSessionRestored() {}

void ChatSessionManager::onChatroomError(std::shared_ptr<command_library::ErrorCommand>) {}

bool ChatSessionManager::removeGroupChatSession(QString const& id)
{
    QMutexLocker locker(&m_mutex);
    // take removes the session from the map before it is ended, so it is no longer found while it
    // ends; any kind of session can be removed this way.
    const auto session = m_sessions.take(sessionKey(id));
    if (!session) {
        LOG_ENTRY(INFO) << "ChatSessionManager::removeGroupChatSession that is not active " << id;
        return false;
    }
    session->setState(ChatSessionBase::ENDED_STATE);
    return true;
}

void ChatSessionManager::removeChatroomChatSession(QString id)
{
    QMutexLocker locker(&m_mutex);
    if (removeGroupChatSession(id))
        LOG_ENTRY(INFO) << "ChatSessionManager::removeChatroomChatSession chat session " << id
                        << " was remove success";
    else
        LOG_ENTRY(DEBUG) << "ChatSessionManager::removeChatroomChatSession can not remove " << id;
}

void ChatSessionManager::onUserLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave)
{
    // A missing leave command gives no room and ends here.
    const auto room = leave ? leave->getFromJid() : nullptr;
    // Only the room tells the user's own departure (status 110): a nickname
    // like the user's node may be somebody else's.
    if (!room || !leave->hasStatusCode(110))
        return;
    QMutexLocker locker(&m_mutex);
    // The session is looked up under the room's bare id.
    if (removeGroupChatSession(room->getBareJabberId()))
        LOG_ENTRY(INFO) << "ChatSessionManager::onUserLeaveChatroom chat session " << room->toString()
                        << " was remove success";
    else
        LOG_ENTRY(DEBUG) << "ChatSessionManager::onUserLeaveChatroom can not remove " << room->toString();
}

void ChatSessionManager::clearChatHistory()
{
    // The stored history is cleared before the sessions are told, so a window reloading on
    // notifyChatHistoryDeleted finds it empty.
    ChatHistoryManager::getInstance()->clearChatHistory();
    QMutexLocker locker(&m_mutex);
    for (const auto& session : std::as_const(m_sessions))
        if (session)
            session->fireChatHistoryDeleted();
}

void ChatSessionManager::setEnableChatHistory(bool const& enable)
{
    ChatHistoryManager::getInstance()->setEnableChatHistory(enable);
}

bool ChatSessionManager::isEnableChatHistory()
{
    return ChatHistoryManager::getInstance()->isEnableChatHistory();
}

void ChatSessionManager::setChatHistoryPageSize(int const& size)
{
    ChatHistoryManager::getInstance()->setChatHistoryPageSize(size);
}

int ChatSessionManager::getChatHistoryPageSize()
{
    return ChatHistoryManager::getInstance()->getChatHistoryPageSize();
}

void ChatSessionManager::setOpenChatInTabbedWindow(bool value)
{
    // Without a settings container the value is not stored, but the member below is still set.
    if (auto* settings = persistence::PersistenceManager::getInstance()->getUserSettingsContainer())
        settings->setValue(persistence::UserSettings(persistence::OPEN_TABBED_CHAT_WINDOW), value);
    m_openChatInTabbedWindow = value;
}

} // namespace chatsessions
