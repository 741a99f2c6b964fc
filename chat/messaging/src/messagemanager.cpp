/*
 * Carries normal messages and headlines between the command bus and the user interface, and passes
 * gateway connection errors on, each as a signal. registerLoginStep makes the singleton a login
 * step. startup registers two receiver functors with the command processor, one for normal
 * messages from four address kinds and one for headlines, and connects to the gateway manager;
 * shutdown undoes the same registrations. The stateless functors call back into the singleton,
 * which tells announcement senders from others. An outgoing message becomes a NormalMessageData
 * record, announced by notifyMessageSent and queued as a NormalMessage command.
 */
#include "messagemanager.h"

#include "chat_translators/normalmessagetranslator.h"
#include "command_library/chatcommands.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "session_manager/loginsequencecontroller.h"
#include "translator/sessionidentity.h"
#include "shared_holders/contactbase.h"

#include <QMutexLocker>

namespace messaging {

using command_library::NormalMessage;
using object_library::JabberId;
using object_library::NormalMessageData;

namespace {

// The position under which the manager joins the login sequence.
const int LOGIN_STEP = 11;

} // namespace

MessageManager* MessageManager::getInstance()
{
    static MessageManager instance;
    return &instance;
}

void MessageManager::registerLoginStep()
{
    translator::registerNormalMessageTranslators();
    session_manager::LoginSequenceController::registerStepManager(LOGIN_STEP, [] { return getInstance(); });
}

MessageManager::MessageManager()
{
    // Registered so these pointer types can be carried by queued signal connections.
    qRegisterMetaType<MessagePtr>("std::shared_ptr<object_library::NormalMessageData>");
    qRegisterMetaType<JabberIdPtr>("std::shared_ptr<object_library::JabberId>");
}

MessageManager::~MessageManager() = default;

QList<QPair<command_library::CommandType, int>> MessageManager::messageKeys() const
{
    // Normal messages are accepted from users with and without a resource, from widgets and from
    // announcement senders. startup and shutdown both walk this list, so a kind added here is
    // registered and unregistered alike.
    return {{command_library::NORMAL_MESSAGE, JabberId::JID_USER_WITH_RESOURCE},
            {command_library::NORMAL_MESSAGE, JabberId::JID_BARE_USER},
            {command_library::NORMAL_MESSAGE, JabberId::JID_WIDGET},
            {command_library::NORMAL_MESSAGE, JabberId::JID_ANNOUNCEMENT}};
}

void MessageManager::startup()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    // New functors are made at each startup, and shutdown unregisters these same objects, so they
    // must not be replaced in between.
    m_messageReceiver = std::make_shared<MessageReceived>();
    for (const auto& key : messageKeys())
        processor->registerFunctor(m_messageReceiver, key.first, key.second);
    m_headlineReceiver = std::make_shared<HeadlineReceived>();
    // -1 as the address kind: headlines are taken whatever kind of address sent them.
    processor->registerFunctor(m_headlineReceiver, command_library::HEADLINE_MESSAGE, -1);
    // Dropping any earlier connection first means a second startup does not deliver each gateway
    // error twice; disconnecting an unset connection does nothing.
    disconnect(m_gatewayErrors);
    m_gatewayErrors = connect(gateway_manager::GatewayManager::getInstance(),
                              &gateway_manager::GatewayManager::notifyGatewayConnectionError, this,
                              &MessageManager::errorReceived);
    // Success is reported synchronously, before startup returns.
    Q_EMIT notifyStartupSuccess();
}

void MessageManager::shutdown()
{
    auto* processor = command_processor::CommandProcessor::getInstance();
    auto unregister = [processor](const command_processor::FunctorPtr& functor, command_library::CommandType type,
                                  int jidType) {
        // A functor that was never created, as after shutdown without startup, or one the
        // processor does not give up is only logged; the other registrations are still undone.
        if (!functor || !processor->unregisterFunctor(functor, type, jidType))
            LOG_ENTRY(DEBUG) << "unregisterFromCommandProcessor" << ":  can't unregister functor!!";
    };
    for (const auto& key : messageKeys())
        unregister(m_messageReceiver, key.first, key.second);
    unregister(m_headlineReceiver, command_library::HEADLINE_MESSAGE, -1);
    disconnect(m_gatewayErrors);
}

bool MessageManager::isAnnouncementSender(const JabberIdPtr& sender)
{
    // True only for an announcement address whose domain equals AnnouncementDomain + "." + the
    // signed-in server domain, compared without case. With server domain "velmora.test", a sender
    // under AnnouncementDomain + ".velmora.test.other" is rejected. Without a server domain, no
    // sender qualifies.
    if (!sender || !sender->isAnnouncement())
        return false;
    const QString serverDomain = translator::SessionIdentity::serverDomain();
    return !serverDomain.isEmpty()
           && sender->getDomain().compare(JabberId::AnnouncementDomain + QLatin1Char('.') + serverDomain,
                                          Qt::CaseInsensitive)
                  == 0;
}

void MessageManager::sendMessage(JabberIdPtr to, QString subject, QString body)
{
    // Without an addressee the server would deliver the message to the
    // user's own account.
    if (!to || to->getDomain().isEmpty()) {
        LOG_ENTRY(ERROR) << "MessageManager::sendMessage: no recipient, nothing sent";
        return;
    }
    // The lock covers the record, the signal and the queueing, so two concurrent sends emit
    // notifyMessageSent in the same order in which their commands reach the processor.
    QMutexLocker locker(&m_mutex);
    const auto record = std::make_shared<NormalMessageData>(
        subject, body, translator::SessionIdentity::currentUser(), to,
        QDateTime::currentDateTime(), false, true, -1);
    const auto command = std::make_shared<NormalMessage>(record);
    // Listeners see the outgoing record before its command is queued.
    Q_EMIT notifyMessageSent(record);
    command_processor::CommandProcessor::getInstance()->addCommand(command);
}

void MessageManager::sendMultiMessage(QList<std::shared_ptr<shared::ContactBase>> contacts, QString subject,
                                      QString body)
{
    // Each contact goes through sendMessage on its own, locking once per message, so contacts
    // without an address are skipped there too.
    for (const auto& contact : contacts) {
        if (contact)
            sendMessage(contact->getJabberId(), subject, body);
    }
}

int MessageManager::messageReceived(MessagePtr message)
{
    if (!message) {
        LOG_ENTRY(DEBUG) << "MessageManager::messageReceived:  NULL message data or wrong state!!";
        return -1;
    }
    LOG_ENTRY(DEBUG) << "MessageManager::messageReceived:" << message->toString();
    // Only the announcement component of the signed-in server speaks for
    // the service; a look-alike domain is an ordinary sender.
    if (isAnnouncementSender(message->getFrom()))
        Q_EMIT notifyAnnouncementMessageReceived(message);
    else
        Q_EMIT notifyMessageReceived(message);
    // The id lets the functor tell a handled message from a missing record, which gives -1.
    return message->getId();
}

void MessageManager::headlineReceived(MessagePtr message)
{
    if (!message) {
        LOG_ENTRY(DEBUG) << "MessageManager::headlineReceived:  NULL message data!!";
        return;
    }
    LOG_ENTRY(DEBUG) << "MessageManager::headlineReceived:" << message->toString();
    Q_EMIT notifyHeadlineReceived(message);
}

void MessageManager::errorReceived(std::shared_ptr<JabberId> from, const QString& message, int code)
{
    if (!from) {
        LOG_ENTRY(DEBUG) << "MessageManager::errorReceived:  NULL from!!";
        return;
    }
    LOG_ENTRY(DEBUG) << "MessageManager::errorReceived:" << message << ", code=" << code;
    Q_EMIT notifyErrorReceived(from, message, code);
}

MessageManager::MessagePtr MessageManager::getMessage(int id)
{
    LOG_ENTRY(WARNING) << "MessageManager::getMessage: should not be used!" << id;
    return nullptr;
}

QList<MessageManager::MessagePtr> MessageManager::getMessages(QList<int>)
{
    LOG_ENTRY(WARNING) << "MessageManager::getMessages: should not be used!";
    return {};
}

QList<MessageManager::MessagePtr> MessageManager::getMessages(QDateTime, QDateTime)
{
    LOG_ENTRY(WARNING) << "MessageManager::getMessages: should not be used!";
    return {};
}

void MessageManager::deleteMessage(int)
{
    LOG_ENTRY(WARNING) << "MessageManager::deleteMessage: should not be used!";
}

void MessageManager::deleteMessages(QList<int>)
{
    LOG_ENTRY(WARNING) << "MessageManager::deleteMessages: should not be used!";
}

void MessageManager::markAsRead(int)
{
    LOG_ENTRY(WARNING) << "MessageManager::markAsRead: should not be used!";
}

void MessageManager::markAsRead(QList<int>)
{
    LOG_ENTRY(WARNING) << "MessageManager::markAsRead: should not be used!";
}

QList<MessageManager::MessagePtr> MessageManager::filtered(const QList<MessagePtr>& messages, bool received) const
{
    QList<MessagePtr> kept;
    // Null records are skipped; received selects incoming (true) or outgoing (false) messages.
    for (const auto& message : messages) {
        if (message && message->isReceived() == received)
            kept.append(message);
    }
    return kept;
}

QList<MessageManager::MessagePtr> MessageManager::getReceivedMessages(QDateTime from, QDateTime to)
{
    const QList<MessagePtr> messages = getMessages(from, to);
    LOG_ENTRY(DEBUG) << QStringLiteral("MessageManager::getReceivedMessages(from=%1,to=%2):")
                            .arg(from.toString(Qt::TextDate), to.toString(Qt::TextDate));
    return filtered(messages, true);
}

QList<MessageManager::MessagePtr> MessageManager::getSentMessages(QDateTime from, QDateTime to)
{
    const QList<MessagePtr> messages = getMessages(from, to);
    LOG_ENTRY(DEBUG) << QStringLiteral("MessageManager::getSentMessages(from=%1,to=%2):")
                            .arg(from.toString(Qt::TextDate), to.toString(Qt::TextDate));
    return filtered(messages, false);
}

void MessageManager::MessageReceived::operator()(std::shared_ptr<command_library::Command> command)
{
    // The processor hands over the base command; anything that is not a NormalMessage is logged
    // and dropped.
    const auto message = std::dynamic_pointer_cast<NormalMessage>(command);
    if (!message) {
        LOG_ENTRY(ERROR) << "MessageManager::MessageReceived::operator(): wrong command";
        return;
    }
    LOG_ENTRY(DEBUG) << "MessageManager::MessageReceived::operator(): Message Received";
    if (MessageManager::getInstance()->messageReceived(message->getMessage()) == -1)
        LOG_ENTRY(DEBUG) << "MessageManager::MessageReceived::operator(): Message Received without id";
}

void MessageManager::HeadlineReceived::operator()(std::shared_ptr<command_library::Command> command)
{
    // Headlines arrive as NormalMessage commands too, only registered under the headline command
    // type.
    const auto message = std::dynamic_pointer_cast<NormalMessage>(command);
    if (!message) {
        LOG_ENTRY(ERROR) << "MessageManager::HeadlineReceived::operator(): wrong command";
        return;
    }
    LOG_ENTRY(DEBUG) << "MessageManager::HeadlineReceived::operator(): Headline Received";
    MessageManager::getInstance()->headlineReceived(message->getMessage());
}

} // namespace messaging
