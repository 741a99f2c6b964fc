/*
 * Drives the creation of rooms by name and hands out instant rooms. createNewChatroom checks the
 * name and builds a persistent Chatroom. startNewChatroom then stores a NewChatrooms record under
 * the room's lower-case bare address, registers the record's participant and error receivers with
 * the command processor, and sends a join presence. The user's first own presence back decides the
 * outcome: an owner presence with status 201 lets the room configure itself, and anything else
 * ends with notifyChatroomUnsuccess. Once the room reports ready, a leave is sent. The user's own
 * departure moves the room from m_newChatrooms into m_chatrooms and emits notifyChatroomCreated.
 */
#include "chatroommanager.h"

#include "chat_translators/chatmessagetranslator.h"
#include "chat_translators/chatroomtranslators.h"
#include "chatsessions/chatroom.h"
#include "chatsessions/messagereceived.h"
#include "command_library/chatcommands.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/errorcommand.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/roomparticipantdata.h"
#include "service_domains/serviceenums.h"
#include "session_manager/loginsequencecontroller.h"
#include "translator/sessionidentity.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace chatsessions {

using command_library::CommandType;
using object_library::JabberId;

namespace {

// The position this manager takes in the login sequence; registerLoginStep passes it to
// LoginSequenceController.
constexpr int ROOMS_LOGIN_STEP = 11;

QString keyOf(const QString& jid)
{
    return JabberId(jid).getBareJabberId().toLower();
}

// Same key from a JabberId; a null address yields an empty string instead of being dereferenced.
QString keyOf(const std::shared_ptr<JabberId>& jid)
{
    return jid ? jid->getBareJabberId().toLower() : QString();
}

} // namespace

// getChatroomName fills the placeholders in order: the user's node, the random part, the server
// domain.
const QString ChatroomManager::groupChatName = QStringLiteral("_groupchat_%1_%2_@conference.%3");

// Each receiver is bound to the MessageReceived handler for one kind of incoming command; the
// manager registers and unregisters them itself as the creation moves on.
ChatroomManager::NewChatrooms::NewChatrooms(std::shared_ptr<Chatroom> room)
    : chatroom(std::move(room))
    , participantReceiver(std::make_shared<MessageReceived>(&MessageReceived::commandParticipantInformation))
    , leaveReceiver(std::make_shared<MessageReceived>(&MessageReceived::commandLeaveChatroom))
    , errorReceiver(std::make_shared<MessageReceived>(&MessageReceived::commandErrorMessage))
{
}

// Function-local static: built on the first call, one instance for the whole process.
ChatroomManager* ChatroomManager::getInstance()
{
    static ChatroomManager instance;
    return &instance;
}

// The factory lambda returns the singleton, so the login sequence always drives the same manager.
void ChatroomManager::registerLoginStep()
{
    translator::addChatSessionTranslators(QStringLiteral("chatrooms"), &translator::subscribeChatroomTranslators);
    session_manager::LoginSequenceController::registerStepManager(ROOMS_LOGIN_STEP, [] { return getInstance(); });
}

ChatroomManager::ChatroomManager()
{
    // Registering the error type lets notifyChatroomUnsuccess carry it over queued connections.
    qRegisterMetaType<error_codes::ChatRoomError>("error_codes::ChatRoomError");
}

ChatroomManager::~ChatroomManager() = default;

void ChatroomManager::startup()
{
    // Nothing to prepare, so the login step succeeds at once.
    Q_EMIT notifyStartupSuccess();
}

void ChatroomManager::shutdown()
{
    // The records are copied under the lock and handled from the copy, because removeNewChatrooms
    // takes the lock itself and changes the map.
    QList<std::shared_ptr<NewChatrooms>> records;
    {
        QMutexLocker locker(&m_mutex);
        records = m_newChatrooms.values();
    }
    for (const auto& record : std::as_const(records)) {
        removeNewChatrooms(record);
        auto* processor = command_processor::CommandProcessor::getInstance();
        // unregisterReceivers leaves the leave receiver alone, so it is unregistered here for
        // records that had reached the leave stage.
        processor->unregisterFunctor(record->leaveReceiver, command_library::LEAVE_CHATROOM,
                                     JabberId::JID_ROOM_PARTICIPANT);
        record->leaveReceiver->disconnect(this);
        if (record->chatroom)
            record->chatroom->disconnect(this);
    }
}

QString ChatroomManager::getChatroomName()
{
    const auto user = translator::SessionIdentity::currentUser();
    // A random part, not a counter: names must not recur after a restart,
    // and nobody should guess the next room of a user.
    const QString unique = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    // The random part is a 64-bit value written as exactly 16 hex digits with leading zeros, e.g.
    // 0x2a gives "000000000000002a"; without a current user the node part stays empty, giving
    // "_groupchat__000000000000002a_@conference.<domain>".
    return groupChatName.arg(user ? user->getNode() : QString(), unique, translator::SessionIdentity::serverDomain());
}

// Neither overload records the room in the manager's maps; only rooms created by name are
// followed.
std::shared_ptr<Chatroom> ChatroomManager::createInstantChatroom()
{
    return std::make_shared<Chatroom>(std::make_shared<JabberId>(getChatroomName()), false);
}

std::shared_ptr<Chatroom> ChatroomManager::createInstantChatroom(std::shared_ptr<JabberId> jid)
{
    return std::make_shared<Chatroom>(std::move(jid), false);
}

std::shared_ptr<JabberId> ChatroomManager::getChatroomUserJabberId(const QString& chatroomJid)
{
    const auto user = translator::SessionIdentity::currentUser();
    return std::make_shared<JabberId>(chatroomJid + QLatin1Char('/') + (user ? user->getNode() : QString()));
}

bool ChatroomManager::isValidRoomName(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters, so a name of 600 "é" (1200 bytes) is rejected.
    if (name.isEmpty() || name.toUtf8().size() > 1023)
        return false;
    static const QString forbidden = QStringLiteral("\"&'/:<>@");
    for (const QChar c : name) {
        // Any one forbidden character, white space or control character rejects the whole name.
        if (forbidden.contains(c) || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool ChatroomManager::isOwnRoomService(const std::shared_ptr<JabberId>& room)
{
    // An address without a node is no room.
    if (!room || room->getNode().isEmpty())
        return false;
    // Without a signed-in server no service is the own one (the label
    // patterns alone decide only for display).
    const shared::ServiceEnums* services = shared::ServiceEnums::getInstance();
    return !services->getServerDomain().isEmpty()
           && services->getServiceFromDomain(room->getDomain()) == shared::ServiceEnums::CONFERENCE_SERVICE;
}

std::shared_ptr<Chatroom> ChatroomManager::createNewChatroom(QString name, bool passwordProtected, QString password)
{
    // On an invalid name nothing is stored or sent.
    if (!isValidRoomName(name)) {
        LOG_ENTRY(ERROR) << "ChatroomManager::createNewChatroom: not a room name: " << name;
        Q_EMIT notifyChatroomUnsuccess(error_codes::ROOM_UNIDENTIFIED_ERROR);
        return nullptr;
    }
    const auto jid = std::make_shared<JabberId>(name + QStringLiteral("@conference.")
                                                + translator::SessionIdentity::serverDomain());
    auto room = std::make_shared<Chatroom>(jid, true);
    // The password is handed to the Chatroom, and the join presence below gets an empty one; the
    // room is returned at once while the creation goes on asynchronously.
    room->setPersistentChatroom();
    if (passwordProtected)
        room->setPassword(password);
    startNewChatroom(std::make_shared<NewChatrooms>(room), jid, QString());
    return room;
}

QList<QString> ChatroomManager::getCreatedChatrooms()
{
    QMutexLocker locker(&m_mutex);
    // Only the keys are copied out, under the lock.
    return m_chatrooms.keys();
}

QList<QString> ChatroomManager::getNewChatrooms()
{
    QMutexLocker locker(&m_mutex);
    return m_newChatrooms.keys();
}

void ChatroomManager::startNewChatroom(std::shared_ptr<NewChatrooms> record, std::shared_ptr<JabberId> jid,
                                       QString password)
{
    const QString key = keyOf(jid);
    std::shared_ptr<NewChatrooms> replaced;
    {
        QMutexLocker locker(&m_mutex);
        replaced = m_newChatrooms.value(key);
        // The record is stored before the join is sent, so that the answer to the join can find
        // it.
        m_newChatrooms.insert(key, record);
    }
    // A second creation of the same name takes the place of the first.
    if (replaced && replaced != record) {
        // The replaced record's receivers are unregistered and its room disconnected, so answers
        // reach only the new record.
        unregisterReceivers(replaced);
        if (replaced->chatroom)
            replaced->chatroom->disconnect(this);
    }
    auto* processor = command_processor::CommandProcessor::getInstance();
    // Both participant signals lead to onRoomPresence, which keeps only the user's own presence.
    processor->registerFunctor(record->participantReceiver, command_library::PARTICIPANT_INFORMATION,
                               JabberId::JID_ROOM_PARTICIPANT);
    connect(record->participantReceiver.get(), &MessageReceived::notifyUserInformation, this,
            &ChatroomManager::onRoomPresence);
    connect(record->participantReceiver.get(), &MessageReceived::notifyParticipantInformation, this,
            &ChatroomManager::onRoomPresence);
    // One error receiver serves both error messages and error commands coming from room
    // participants.
    processor->registerFunctor(record->errorReceiver, command_library::ERROR_MESSAGE, JabberId::JID_ROOM_PARTICIPANT);
    processor->registerFunctor(record->errorReceiver, command_library::ERROR_COMMAND, JabberId::JID_ROOM_PARTICIPANT);
    connect(record->errorReceiver.get(), &MessageReceived::notifyErrorReceived, this,
            &ChatroomManager::onErrorReceived);
    // The key is already lower case, so the join goes to the lower-case occupant address.
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createMultiUserChatPresence(
        getChatroomUserJabberId(key), translator::SessionIdentity::currentUser(), password));
}

std::shared_ptr<ChatroomManager::NewChatrooms> ChatroomManager::recordOf(const std::shared_ptr<JabberId>& jid)
{
    QMutexLocker locker(&m_mutex);
    // Null when no creation of that room is pending.
    return m_newChatrooms.value(keyOf(jid));
}

void ChatroomManager::onRoomPresence(std::shared_ptr<command_library::ParticipantInformation> information)
{
    // Presences of other occupants are ignored; only the user's own presence drives the creation.
    if (information && Chatroom::isOwnPresence(*information, translator::SessionIdentity::currentUser()))
        onUserInformation(information);
}

void ChatroomManager::onUserInformation(std::shared_ptr<command_library::ParticipantInformation> information)
{
    if (!information)
        return;
    QMutexLocker locker(&m_mutex);
    const auto record = recordOf(information->getFromJid());
    if (!record)
        return;
    // Only the first answer counts.
    command_processor::CommandProcessor::getInstance()->unregisterFunctor(
        record->participantReceiver, command_library::PARTICIPANT_INFORMATION, JabberId::JID_ROOM_PARTICIPANT);
    record->participantReceiver->disconnect(this);
    const auto room = record->chatroom;
    // A room that has already left NEW has had its answer; the record is dropped and a failure
    // reported.
    if (!room || room->getState() != Chatroom::NEW) {
        LOG_ENTRY(ERROR) << "ChatroomManager::onUserInformation the chatroom had unexpected status. Chatroom status "
                         << (room ? static_cast<int>(room->getState()) : -1);
        Q_EMIT notifyChatroomUnsuccess(error_codes::ROOM_UNIDENTIFIED_ERROR);
        removeNewChatrooms(record);
        return;
    }
    const auto data = information->getParticipantData();
    // Missing participant data counts as affiliation none.
    const int affiliation = data ? static_cast<int>(data->getAffiliation().getValue()) : object_library::AFFILIATION_NONE;
    const int code = information->getStatus();
    // Owner plus status 201 means the server has just created the room for this user; the room's
    // ready and error signals take over, and the record stays in place until one of them fires.
    if (affiliation == object_library::AFFILIATION_OWNER && information->hasStatusCode(201)) {
        connect(room.get(), &Chatroom::notifyChatroomReady, this, &ChatroomManager::onChatroomReady);
        connect(room.get(), &Chatroom::notifyChatroomError, this, &ChatroomManager::onChatroomError);
        room->create();
        return;
    }
    // Owner without 201 is reported as ROOM_ALREADY_CREATED_ERROR, none as
    // ROOM_RESERVED_NICKNAME_ERROR, and any other affiliation, e.g. member, as
    // ROOM_UNIDENTIFIED_ERROR.
    if (affiliation == object_library::AFFILIATION_OWNER || affiliation == object_library::AFFILIATION_NONE) {
        LOG_ENTRY(ERROR) << "ChatroomManager::onUserInformation the chatroom already exists. Received code " << code;
        Q_EMIT notifyChatroomUnsuccess(affiliation == object_library::AFFILIATION_OWNER
                                           ? error_codes::ROOM_ALREADY_CREATED_ERROR
                                           : error_codes::ROOM_RESERVED_NICKNAME_ERROR);
    } else {
        LOG_ENTRY(ERROR) << "ChatroomManager::onUserInformation Some problem occurss when try to create chatroom. "
                            "Received code "
                         << code;
        Q_EMIT notifyChatroomUnsuccess(error_codes::ROOM_UNIDENTIFIED_ERROR);
    }
    // Each failing path ends here, dropping the record and its participant and error receivers.
    removeNewChatrooms(record);
}

void ChatroomManager::onChatroomReady(QString chatroomJid)
{
    const auto record = recordOf(std::make_shared<JabberId>(chatroomJid));
    // A ready signal from a room with no pending record is only logged.
    if (!record) {
        LOG_ENTRY(DEBUG) << "ChatroomManager::onChatroomReady isn't new chatroom " << chatroomJid;
        return;
    }
    LOG_ENTRY(INFO) << "ChatroomManager::onChatroomReady " << chatroomJid;
    // The manager stops listening to the room before it leaves; the record stays until the own
    // departure comes back.
    record->chatroom->disconnect(this);
    leaveNewChatroom(record, chatroomJid);
}

// The room's own configuration failed: the creation ends with its error.
void ChatroomManager::onChatroomError(QString chatroomJid, error_codes::ChatRoomError error)
{
    const auto record = recordOf(std::make_shared<JabberId>(chatroomJid));
    if (!record)
        return;
    // The error is logged as its numeric value.
    LOG_ENTRY(ERROR) << "ChatroomManager::onChatroomError " << chatroomJid << " " << static_cast<int>(error);
    record->chatroom->disconnect(this);
    Q_EMIT notifyChatroomUnsuccess(error);
    removeNewChatrooms(record);
    // Nobody stays in a room whose creation failed.
    sendCommand(command_library::ChatSessionCommandFactory::getInstance()->createLeaveChatroomCommand(
        getChatroomUserJabberId(keyOf(chatroomJid))));
}

void ChatroomManager::leaveNewChatroom(std::shared_ptr<NewChatrooms> record, QString& chatroomJid)
{
    // The leave receiver is registered and connected before the leave is sent, so the server's
    // answer cannot arrive unheard.
    const auto leave = command_library::ChatSessionCommandFactory::getInstance()->createLeaveChatroomCommand(
        getChatroomUserJabberId(keyOf(chatroomJid)));
    command_processor::CommandProcessor::getInstance()->registerFunctor(
        record->leaveReceiver, command_library::LEAVE_CHATROOM, JabberId::JID_ROOM_PARTICIPANT);
    connect(record->leaveReceiver.get(), &MessageReceived::notifyUserLeaveChatroom, this,
            &ChatroomManager::onRoomDeparture);
    connect(record->leaveReceiver.get(), &MessageReceived::notifyLeaveChatroom, this,
            &ChatroomManager::onRoomDeparture);
    sendCommand(leave);
}

void ChatroomManager::onRoomDeparture(std::shared_ptr<command_library::LeaveChatroom> leave)
{
    // Only the user's own departure completes a creation; other occupants leaving are ignored.
    if (leave && Chatroom::isOwnDeparture(*leave))
        onUserLeaveChatroom(leave);
}

void ChatroomManager::onUserLeaveChatroom(std::shared_ptr<command_library::LeaveChatroom> leave)
{
    if (!leave || !leave->getFromJid())
        return;
    QMutexLocker locker(&m_mutex);
    const QString key = keyOf(leave->getFromJid());
    const auto record = m_newChatrooms.value(key);
    if (!record) {
        LOG_ENTRY(DEBUG) << "ChatroomManager::onUserLeaveChatroom can not remove " << leave->getFromJid()->toString();
        return;
    }
    LOG_ENTRY(INFO) << "ChatroomManager::onUserLeaveChatroom chat session " << leave->getFromJid()->toString()
                    << " was remove success";
    // The record leaves the pending map and its participant and error receivers are unregistered;
    // the leave receiver is dropped right after.
    removeNewChatrooms(record);
    command_processor::CommandProcessor::getInstance()->unregisterFunctor(
        record->leaveReceiver, command_library::LEAVE_CHATROOM, JabberId::JID_ROOM_PARTICIPANT);
    record->leaveReceiver->disconnect(this);
    m_chatrooms.insert(key, record->chatroom);
    Q_EMIT notifyChatroomCreated(key);
}

void ChatroomManager::onErrorReceived(std::shared_ptr<command_library::ErrorCommand> error)
{
    if (!error)
        return;
    QMutexLocker locker(&m_mutex);
    const auto record = recordOf(error->getFromJid());
    if (!record)
        return;
    const auto description = error->getErrorDescription();
    LOG_ENTRY(ERROR) << "ChatroomManager::onErrorReceived" << (description ? description->getText() : QString());
    // The error is reported only when it carries a description, which Chatroom::errorOf turns into
    // a ChatRoomError; the record is dropped either way.
    if (description)
        Q_EMIT notifyChatroomUnsuccess(Chatroom::errorOf(description.get()));
    if (record->chatroom)
        record->chatroom->disconnect(this);
    removeNewChatrooms(record);
}

void ChatroomManager::removeNewChatrooms(std::shared_ptr<NewChatrooms> record)
{
    if (!record)
        return;
    {
        QMutexLocker locker(&m_mutex);
        // A record without a room yields the empty key.
        const QString key = record->chatroom ? keyOf(record->chatroom->getJabberId()) : QString();
        // The entry is removed only if the map still holds this very record, so dropping a record
        // replaced by a later creation of the same name leaves the newer one in place.
        if (m_newChatrooms.value(key) == record)
            m_newChatrooms.remove(key);
    }
    unregisterReceivers(record);
}

// Covers the participant and error receivers only; the leave receiver is handled by shutdown and
// onUserLeaveChatroom.
void ChatroomManager::unregisterReceivers(const std::shared_ptr<NewChatrooms>& record)
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    processor->unregisterFunctor(record->participantReceiver, command_library::PARTICIPANT_INFORMATION,
                                 JabberId::JID_ROOM_PARTICIPANT);
    record->participantReceiver->disconnect(this);
    processor->unregisterFunctor(record->errorReceiver, command_library::ERROR_MESSAGE, JabberId::JID_ROOM_PARTICIPANT);
    processor->unregisterFunctor(record->errorReceiver, command_library::ERROR_COMMAND, JabberId::JID_ROOM_PARTICIPANT);
    record->errorReceiver->disconnect(this);
}

void ChatroomManager::sendCommand(std::shared_ptr<command_library::Command> command)
{
    if (!command)
        return;
    LOG_ENTRY(INFO) << command->toString();
    // Commands are queued with the processor after logging their text; null commands were dropped
    // above.
    command_processor::CommandProcessor::getInstance()->addCommand(std::move(command));
}

} // namespace chatsessions
