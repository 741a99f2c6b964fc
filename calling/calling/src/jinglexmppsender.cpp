/*
 * Turns the phone's outgoing stanzas, IQ results and IQ errors into Jingle commands queued on the
 * command processor, and returns 0 once each is queued. Only stanza requests are watched. Each
 * request's response signal comes back to onResponseReady, which uses the signal's sender to find
 * the transaction id and peer. It then reports an acknowledgement, an error code, or a time-out as
 * service-unavailable to the phone given by setPhone. Outcomes are dropped while no phone is set.
 */
#include "calling/jinglexmppsender.h"

#include "command_library/jinglecommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace calling {

namespace {

// Fetches the logger for the given level and source line, tagged with this component's name so
// every message from the file shares one tag.
logging::LoggerBase& senderLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/jinglexmppsender"));
}

} // namespace

JingleXMPPSender::JingleXMPPSender() : m_requestTimeout(command_library::JingleRequest::TIMEOUT)
{
    // The result enum travels in notifyResponseReady; registering it under this name lets Qt carry
    // it over queued connections as well.
    qRegisterMetaType<command_library::Transaction::TransactionResult>("Transaction::TransactionResult");
}

JingleXMPPSender::~JingleXMPPSender() = default;

void JingleXMPPSender::setPhone(const std::shared_ptr<CJingleP2PPhone>& phone)
{
    m_phone = phone;
}

int JingleXMPPSender::SendJingleStanza(CJingleStanza& stanza)
{
    senderLog(logging::DEBUG, __LINE__) << "JingleXMPPSender::SendJingleStanza sending Jingle Request";
    auto request = std::make_shared<command_library::JingleRequest>(stanza);
    request->setTimeout(m_requestTimeout);
    // Connected before the command is queued, so a response that comes back at once still reaches
    // onResponseReady.
    connect(request.get(), &command_library::Transaction::notifyResponseReady, this,
            &JingleXMPPSender::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
    // Returns 0 as soon as the command is queued; a failure shows up later through
    // onResponseReady, not through this value.
    return 0;
}

int JingleXMPPSender::SendIqResult(const QString& iqId, const QString& to)
{
    senderLog(logging::DEBUG, __LINE__) << "JingleXMPPSender: Sending Iq Result";
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::JingleResult>(iqId, to));
    return 0;
}

int JingleXMPPSender::SendIqError(const QString& iqId, const QString& to, TJingleXmppErrorCode code,
                                  TJingleErrorCondition condition)
{
    senderLog(logging::DEBUG, __LINE__) << "JingleXMPPSender: Sending IQ Error";
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::JingleError>(iqId, false, to, code, condition));
    return 0;
}

void JingleXMPPSender::onResponseReady(command_library::Transaction::TransactionResult result)
{
    if (!m_phone) {
        senderLog(logging::FATAL, __LINE__) << "JingleXMPPSender: the response is ready but the phone is NULL";
        return;
    }
    // sender() is the request whose signal fired; it carries the transaction id and the peer that
    // the outcome is reported with.
    auto* request = qobject_cast<command_library::JingleRequest*>(sender());
    if (!request) {
        senderLog(logging::ERROR, __LINE__) << "JingleXMPPSender::onResponseReady Error when trying to downcast a sender ";
        return;
    }
    // The phone may end the call, and with it drop the last reference to
    // itself through the call manager, while it handles the outcome.
    const std::shared_ptr<CJingleP2PPhone> phone = m_phone;
    const QString id = request->getTransactionId();
    const auto fromJid = request->getFromJid();
    // A request with no sender JID reports an empty address to the phone.
    const QString from = fromJid ? fromJid->toString() : QString();
    switch (result) {
    case command_library::Transaction::TRANSACTION_SUCCESS:
        senderLog(logging::DEBUG, __LINE__) << "JingleXMPPSender::onResponseReady ACK";
        phone->ProcessIqAck(id);
        break;
    case command_library::Transaction::TRANSACTION_ERROR:
        senderLog(logging::ERROR, __LINE__) << "JingleXMPPSender jingle request error";
        if (!phone->ProcessIqError(id, from, request->errorCode))
            senderLog(logging::ERROR, __LINE__) << "onResponseReady" << ": could not process iq error";
        break;
    case command_library::Transaction::TRANSACTION_TIMEOUT:
        senderLog(logging::ERROR, __LINE__) << "JingleXMPPSender jingle request timeout ";
        // A time-out reaches the phone as a service-unavailable error, with the same id and peer
        // that a real error answer would carry.
        if (!phone->ProcessIqError(id, from, EJingleXmppServiceUnavailable))
            senderLog(logging::ERROR, __LINE__) << "onResponseReady" << ": could not process iq timeout error";
        break;
    // Any other result is not passed to the phone at all.
    default:
        break;
    }
}

} // namespace calling
