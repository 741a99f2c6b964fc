/*
 * Passes commands from the XMPP side to the Jingle phone: an IQ error goes to the phone's error
 * handling, and an incoming Jingle request's stanza goes to its stanza processing. Other command
 * types and failed casts are only logged. The receiver holds the phone by shared pointer and works
 * as a callable.
 */
#include "calling/jinglexmppreceiver.h"

#include "command_library/jinglecommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace calling {

namespace {

logging::LoggerBase& receiverLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/jinglexmppreceiver"));
}

} // namespace

// The phone may be null; each branch then drops the command.
JingleXMPPReceiver::JingleXMPPReceiver(std::shared_ptr<CJingleP2PPhone> phone) : m_phone(std::move(phone)) {}

JingleXMPPReceiver::~JingleXMPPReceiver() = default;

void JingleXMPPReceiver::operator()(std::shared_ptr<command_library::Command> command)
{
    // A null command is ignored without a log entry.
    if (!command)
        return;
    if (command->getType() == command_library::JINGLE_ERROR) {
        receiverLog(logging::DEBUG, __LINE__) << "JingleXMPPReceiver::processIqError sending Iq Error To Jingle";
        // Without a phone the error is dropped silently, after the debug line.
        if (!m_phone)
            return;
        const auto error = std::dynamic_pointer_cast<command_library::JingleError>(command);
        if (!error) {
            logCastError();
            return;
        }
        // An error outside a pending request counts only from the peer of
        // the call it names.
        if (!m_phone->ProcessReceivedIqError(error->iqId, error->jid ? error->jid->toString() : QString(),
                                             error->errorCode))
            receiverLog(logging::WARNING, __LINE__) << "processIqError" << ": could not process iq error";
        return;
    }
    if (command->getType() == command_library::JINGLE_REQUEST) {
        receiverLog(logging::DEBUG, __LINE__)
            << "JingleXMPPReceiver::processIncomingJingleStanza sending incoming stanza to jingle";
        // Starting at -1 means a missing phone, request or stanza is logged as a failure, just as
        // a nonzero result from the phone is; only 0 counts as success.
        int outcome = -1;
        const auto request = std::dynamic_pointer_cast<command_library::JingleRequest>(command);
        if (!request)
            logCastError();
        if (m_phone && request && request->getJingleStanza())
            outcome = m_phone->ProcessIncomingJingleStanza(*request->getJingleStanza());
        if (outcome != 0)
            receiverLog(logging::ERROR, __LINE__) << "operator()" << ": process incomming jingle stanza error - error: "
                                          << outcome;
        return;
    }
    // Commands that are neither errors nor requests are logged and dropped.
    receiverLog(logging::ERROR, __LINE__) << "JingleXMPPReceiver::operator() unknown command type";
}

} // namespace calling
