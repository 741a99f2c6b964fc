/*
 * Sets up the headless phone around a real signed-in session and tears it down again. start
 * prepares the client for Prosody, registers the translators, clears the login step managers and
 * installs a call-server hook that appends each report. It then signs in, builds the phone from
 * the harness's listener, sender and ICE partner, and hooks a receiver onto the command bus for
 * Jingle requests and errors. stop undoes each step only if it was done, roughly in reverse order,
 * so it can follow a failed start or run twice. logXmppTo saves the log level that stop puts back.
 */
#include "phoneharness.h"

#include "calling/callingtranslators.h"
#include "command_processor/commandprocessor.h"
#include "liveclient.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "socket_manager/socketmanager.h"

namespace phone_harness {

PhoneHarness::PhoneHarness() = default;

PhoneHarness::~PhoneHarness()
{
    // Stopping here means a story that ends early still unhooks the receiver and signs out.
    stop();
}

void PhoneHarness::logXmppTo(const QString& file)
{
    logging::LogManager* logs = logging::LogManager::getInstance();
    // Saved before the level changes, so stop can restore it.
    m_previousLevel = logs->getCurrentLevel().getValue();
    logs->addDestination(logging::FILE_DESTINATION, file);
    logs->setCurrentLevel(logging::XMPP);
    m_logFile = file;
}

::testing::AssertionResult PhoneHarness::start(const QString& user, const QString& resource)
{
    const auto prepared = peers::prepareClientForProsody();
    // A failed step's AssertionResult goes back to the caller with its message unchanged.
    if (!prepared)
        return prepared;
    translator::registerSessionTranslators();
    translator::registerCallingTranslators();
    // Cleared before sign-in, so a story's login does not start with step managers left from a
    // previous one.
    session_manager::LoginSequenceController::clearStepManagers();
    // Reports kept from an earlier start are dropped, so callServers covers this start only.
    m_callServers.clear();
    calling::CallServerHook::setHook([this](calling::CallServerHook::CallServer server) { m_callServers << server; });

    auto* session = session_manager::SessionManager::getInstance();
    const auto signedIn = peers::signInAndWait(session, user, resource, 30000);
    if (!signedIn)
        return signedIn;
    m_signedIn = true;
    m_userJid = session->getJabberId() ? session->getJabberId()->toString() : QString();
    QString localAddress = socket_manager::SocketManager::getInstance()->getLocalAddress().toString();
    // When the socket manager reports no local address, the phone is given loopback.
    if (localAddress.isEmpty())
        localAddress = QStringLiteral("127.0.0.1");

    m_phone = std::make_shared<CJingleP2PPhone>(m_listener, m_sender, m_ice);
    m_phone->Initialize(&m_engine, session->getServerDomain(), m_userJid, localAddress, -1);
    m_phone->AddCodec(0, QStringLiteral("PCMU"), 8000);
    m_phone->AddCodec(97, QStringLiteral("ILBC"), 8000);
    m_phone->AddCodec(103, QStringLiteral("ISAC"), 16000);
    m_phone->AddCodec(101, QStringLiteral("telephone-event"), 8000);
    // The sender gets the phone only once it exists; stop detaches it again before the phone is
    // released.
    m_sender.setPhone(m_phone);
    m_receiver = std::make_shared<calling::JingleXMPPReceiver>(m_phone);
    auto* processor = command_processor::CommandProcessor::getInstance();
    // The receiver is registered with the same arguments that stop uses to unregister it.
    processor->registerFunctor(m_receiver, command_library::JINGLE_ERROR, -1);
    processor->registerFunctor(m_receiver, command_library::JINGLE_REQUEST, -1);
    return ::testing::AssertionSuccess();
}

void PhoneHarness::stop()
{
    // Commands are unhooked first, so no Jingle request or error reaches the phone while it is
    // being uninitialised below.
    if (m_receiver) {
        auto* processor = command_processor::CommandProcessor::getInstance();
        processor->unregisterFunctor(m_receiver, command_library::JINGLE_ERROR, -1);
        processor->unregisterFunctor(m_receiver, command_library::JINGLE_REQUEST, -1);
        m_receiver.reset();
    }
    m_sender.setPhone(nullptr);
    if (m_phone) {
        m_phone->Uninitialize();
        m_phone.reset();
    }
    // Signing out happens only if start got as far as signing in.
    if (m_signedIn) {
        peers::signOutAndWait(session_manager::SessionManager::getInstance());
        m_signedIn = false;
    }
    calling::CallServerHook::setHook(nullptr);
    if (!m_logFile.isEmpty()) {
        logging::LogManager* logs = logging::LogManager::getInstance();
        logs->removeDestination(logging::FILE_DESTINATION, m_logFile);
        // The level is restored only when logXmppTo saved one.
        if (m_previousLevel >= 0)
            logs->setCurrentLevel(static_cast<logging::LogLevel>(m_previousLevel));
        m_logFile.clear();
    }
}

} // namespace phone_harness
