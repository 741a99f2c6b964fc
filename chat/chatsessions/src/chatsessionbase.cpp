/*
 * Keeps a session's state, its newest messages and its thread rule, and hands outgoing commands to
 * the command processor. Incoming messages come in through addMessage at the front of a bounded
 * deque guarded by m_mutex; getThreadId reads the newest of them and the clock to decide whether a
 * text continues the thread or starts a new one. The clock is one process-wide function pointer,
 * read by now() and replaceable through setClock.
 */
#include "chatsessionbase.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "chatsessions/chatroommember.h"
#include "command_library/errorcommand.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

#include <QMutexLocker>
#include <QUuid>

namespace chatsessions {

// 3600 seconds: a newest message one hour old or older ends its thread.
const int ChatSessionBase::INTERVAL_TIME = 3600;
const int ChatSessionBase::RECENT_MESSAGES = 50;

namespace {

// In UTC: the thread rule only measures an interval, and a local time asks
// the system's time zone on every reading.
QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// One function-local static, so setClock and now() read and write the same pointer for the whole
// process.
ChatSessionBase::Clock& clock()
{
    static ChatSessionBase::Clock value = &systemNow;
    return value;
}

QString newThreadId()
{
    return QUuid::createUuid().toString();
}

} // namespace

// DEBUG lines are written when the current level is at or below DEBUG, except at the XMPP level.
bool ChatSessionBase::debugLogged()
{
    const int threshold = logging::LogManager::getInstance()->getCurrentLevel().getValue();
    return threshold <= logging::DEBUG && threshold != logging::XMPP;
}

void ChatSessionBase::setClock(Clock value)
{
    // A null clock puts the system clock back.
    clock() = value ? value : &systemNow;
}

QDateTime ChatSessionBase::now()
{
    return clock()();
}

ChatSessionBase::ChatSessionBase(ChatSessionState state)
    : QObject(nullptr)
    , m_state(state)
    , m_ownParticipant(ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
          std::static_pointer_cast<shared::ContactBase>(account_manager::AccountManager::getInstance()->getCurrentUser()),
          ChatRoomMember::ACTIVE))
{
    // Registers the error type once per process so notifyAnErrorOccurs can cross a queued
    // connection.
    static const bool registered = [] {
        qRegisterMetaType<error_codes::ChatRoomError>("error_codes::ChatRoomError");
        return true;
    }();
    Q_UNUSED(registered);
}

ChatSessionBase::~ChatSessionBase() = default;

QList<std::shared_ptr<object_library::ChatHistoryData>> ChatSessionBase::getChatHistory(const int&)
{
    return {};
}

void ChatSessionBase::saveReceivedChatMessage(const QString&, const QDateTime&) {}

void ChatSessionBase::saveStatusMessage(const object_library::ChatHistoryData::MessageType&, const QDateTime&) {}

void ChatSessionBase::fireChatHistoryDeleted() {}

void ChatSessionBase::setOffTheRecord(const bool&) {}

void ChatSessionBase::setState(const ChatSessionState& state)
{
    // The state is stored before the signal, so slots of notifyEndChatSession already read
    // ENDED_STATE.
    m_state = state;
    if (state == ENDED_STATE)
        Q_EMIT notifyEndChatSession();
}

void ChatSessionBase::sendCommand(std::shared_ptr<command_library::Command> command)
{
    if (!command)
        return;
    // The command's text is built only when it will be written.
    if (debugLogged())
        LOG_ENTRY(DEBUG) << "ChatSessionBase::sendCommand send the following message:" << command->toString();
    command_processor::CommandProcessor::getInstance()->addCommand(command);
}

error_codes::ChatRoomError ChatSessionBase::chatRoomErrorOf(int condition)
{
    switch (condition) {
    case command_library::SERVICE_UNAVAILABLE:
        return error_codes::ROOM_FULL_ERROR;
    case command_library::NOT_AUTHORIZED:
        return error_codes::ROOM_PASSWORD_REQUIRED_ERROR;
    case command_library::ITEM_NOT_FOUND:
        return error_codes::ROOM_NOT_FOUND_ERROR;
    case command_library::NOT_ACCEPTABLE:
        return error_codes::ROOM_RESERVED_NICKNAME_ERROR;
    default:
        // Any other condition, and any condition this switch does not know, is reported as
        // unidentified.
        return error_codes::ROOM_UNIDENTIFIED_ERROR;
    }
}

void ChatSessionBase::receivedError(std::shared_ptr<command_library::ErrorCommand> error)
{
    const auto description = error ? error->getErrorDescription() : nullptr;
    if (!description)
        return;
    LOG_ENTRY(ERROR) << "ChatSessionBase::receivedError: An error received condicion: "
                     << description->getCondition().getDescription() << "\n Description: \n"
                     << description->getText();
    Q_EMIT notifyAnErrorOccurs(chatRoomErrorOf(description->getCondition().getValue()));
}

bool ChatSessionBase::containMessage(const QString& notificationId, const bool& ownMessage)
{
    if (!m_ownParticipant || !m_ownParticipant->getJabberId())
        return false;
    const QString own = m_ownParticipant->getJabberId()->getBareJabberId().toLower();
    // Senders are compared by bare id, ignoring case, so a message from another resource of the
    // user still counts as own.
    const auto isMine = [&own](const object_library::ChatMessageData& message) {
        return message.getFromBareJid().toLower() == own;
    };
    QMutexLocker locker(&m_mutex);
    for (const auto& message : std::as_const(m_messages)) {
        if (message->getNotificationId() == notificationId && isMine(*message) == ownMessage)
            return true;
    }
    // Only own texts with an id are looked for among the followed ones; the default
    // findFollowedMessage finds none.
    if (!ownMessage || notificationId.isEmpty())
        return false;
    const auto followed = findFollowedMessage(notificationId);
    return followed && isMine(*followed);
}

std::shared_ptr<object_library::ChatMessageData> ChatSessionBase::findFollowedMessage(const QString&)
{
    return nullptr;
}

bool ChatSessionBase::addMessage(std::shared_ptr<object_library::ChatMessageData> message)
{
    QMutexLocker locker(&m_mutex);
    // With 50 messages held, the 51st in pushes the oldest out at the back.
    m_messages.push_front(std::move(message));
    while (m_messages.size() > size_t(RECENT_MESSAGES))
        m_messages.pop_back();
    return true;
}

std::shared_ptr<object_library::ChatMessageData> ChatSessionBase::getFisrtSessionMessage()
{
    QMutexLocker locker(&m_mutex);
    return m_messages.empty() ? nullptr : m_messages.front();
}

QList<std::shared_ptr<object_library::ChatMessageData>> ChatSessionBase::getMessages()
{
    QMutexLocker locker(&m_mutex);
    // A copy taken under the lock, so callers can walk it while messages keep arriving.
    return QList<std::shared_ptr<object_library::ChatMessageData>>(m_messages.cbegin(), m_messages.cend());
}

qint64 ChatSessionBase::secondsSince(const QDateTime& stamp)
{
    const QDateTime current = now();
    if (!stamp.isValid() || !current.isValid())
        return 0;
    // The newest message's time is read again for every text; its value since
    // the epoch is worked out once (a local time costs a time-zone lookup).
    QMutexLocker locker(&m_mutex);
    // The epoch value is worked out again only when a different stamp comes in.
    if (!m_newestStamp.isValid() || !(m_newestStamp == stamp)) {
        m_newestStamp = stamp;
        m_newestStampMs = stamp.toMSecsSinceEpoch();
    }
    // Integer division truncates toward zero: 3599.9 s gives 3599 and the thread goes on; a stamp
    // 1.5 s in the future gives -1.
    return (current.toMSecsSinceEpoch() - m_newestStampMs) / 1000;
}

bool ChatSessionBase::getThreadId(QString& threadId)
{
    const auto newest = getFisrtSessionMessage();
    if (!newest) {
        // With no message yet, every text starts a thread.
        threadId = newThreadId();
        return true;
    }
    // An empty id adopts the newest message's thread before the rules below are applied.
    if (threadId.isEmpty())
        threadId = newest->getThreadId();
    if (m_state == GONE_STATE) {
        threadId = newThreadId();
        return true;
    }
    // Newest in thread "T" at 10:00 and now 11:00: 3600 >= 3600, so a new id replaces "T". A
    // caller's id other than the newest's is kept as it is.
    if (newest->getThreadId() == threadId && secondsSince(newest->getTimestamp()) >= INTERVAL_TIME) {
        threadId = newThreadId();
        return true;
    }
    return false;
}

} // namespace chatsessions
