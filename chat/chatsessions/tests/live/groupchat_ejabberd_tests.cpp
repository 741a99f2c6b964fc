// One instant group chat against the throw-away ejabberd (mod_muc at
// conference.ejabberd.test): its own status codes in its own order for the
// new room, its configuration form and its answer to the submit.
#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using chatsessions::Chatroom;
using session_manager::SessionManager;

namespace {

// Directory the ejabberd fixture writes into, read from the VELMORA_EJABBERD_DIR variable; the
// fixture leaves alice's password, the client port and the CA certificate there.
const QString ejabberdDir = test_support::serverPath("VELMORA_EJABBERD_DIR");

TEST(GroupChatEjabberd, NewInstantRoomIsConfiguredAndReady)
{
    ASSERT_FALSE(settings_test::testHome().isEmpty());
    QFile passwordFile(ejabberdDir + QStringLiteral("/alice.password"));
    // The rest of the test needs the fixture's password file; when it cannot be opened, the macro
    // reports that the fixture did not run instead of failing on a later step.
    VELMORA_REQUIRE_PEER(passwordFile.open(QIODevice::ReadOnly), "the ejabberd fixture did not run");
    // Trimmed because the file's text may end in a line break, which would otherwise become part
    // of the password.
    const QString password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    const QString port =
        QString::fromLatin1(test_support::readFile(ejabberdDir + QStringLiteral("/c2s.port"))).trimmed();

    QSettings& settings = settings::SettingsManager::userSettings();
    // The fixture's own CA becomes the trust anchor, so the TLS handshake with the server on
    // loopback can validate its certificate.
    settings.setValue(QStringLiteral("Behavior/TrustAnchors"), ejabberdDir + QStringLiteral("/ca.pem"));
    // BOSH is removed and switched off, so the client connects straight to the c2s port read
    // above.
    settings.remove(QStringLiteral("Behavior/BoshServer"));
    socket_manager::SocketManager::getInstance()->setBosh(false);
    socket_manager::SocketManager::getInstance()->setActivateBosh(false);
    // Generous: a loaded test machine may answer slowly even on loopback.
    socket_manager::timeouts().connectMs = test_support::scaled(30000);
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    translator::registerPrivacyListTranslators();
    // Steps left by an earlier test in the same process are dropped before this test registers its
    // own, with storage as step 0.
    session_manager::LoginSequenceController::clearStepManagers();
    QTemporaryDir folder;
    auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
        persistence::PersistenceManager::getInstance());
    // The lambda holds the temporary folder by reference, so `folder` must outlive every use of
    // storage in this test.
    storage->setDataFolderProvider([&folder] { return folder.path(); });
    storage->setAccountJidProvider([] { return QStringLiteral("alice@ejabberd.test"); });
    session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
    account_manager::AccountManager::registerLoginSteps();
    // Reset to 0 at the end of the test, so no later test inherits this scaled timeout.
    account_manager::RequestTimeout::set(test_support::scaled(2000));
    chatsessions::ChatSessionManager::registerLoginStep();
    chatsessions::ChatroomManager::registerLoginStep();
    stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(QStringLiteral("127.0.0.1:") + port);
    const QString logPath = folder.filePath(QStringLiteral("client.log"));
    logging::LogManager* logs = logging::LogManager::getInstance();
    // The current level is kept so the end of the test can restore it after logging everything to
    // the file.
    const logging::LogLevelEnum threshold = logs->getCurrentLevel();
    logs->setCurrentLevel(logging::ENABLE_ALL);
    // Every level goes to a file in the temporary folder, because the checks on the status code
    // and the configuration translator read that file.
    logs->addDestination(logging::FILE_DESTINATION, logPath);
    auto* session = SessionManager::getInstance();
    // The spy exists before signIn, so an early emission of the established signal is still
    // counted.
    QSignalSpy established(session, &SessionManager::notifySessionEstablished);
    ASSERT_TRUE(session->signIn(std::make_shared<object_library::JabberId>(QStringLiteral("alice@ejabberd.test/desk")),
                                password));
    ASSERT_TRUE(test_support::waitUntil([&] { return established.count() > 0; }, 60000));

    const auto chat = chatsessions::ChatSessionManager::getInstance()->createChatroomChatSession(
        chatsessions::ChatroomManager::getInstance()->createInstantChatroom(), {}, QString());
    EXPECT_TRUE(chat->getId().endsWith(QStringLiteral("@conference.ejabberd.test"))) << chat->getId().toStdString();
    QSignalSpy ready(chat->getChatroom().get(), &Chatroom::notifyChatroomReady);
    QSignalSpy errors(chat->getChatroom().get(), &Chatroom::notifyChatroomError);
    // Waits for ready or error, so a refused room ends the wait at once; the next line prints the
    // first error's second argument, or -1 when none came.
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() + errors.count() > 0; }, 30000));
    EXPECT_EQ(ready.count(), 1) << "error " << (errors.isEmpty() ? -1 : errors.at(0).at(1).toInt());
    EXPECT_EQ(chat->getChatroom()->getState(), Chatroom::READY);

    // The room was made for alice (201, in ejabberd's order of codes) and
    // configured: the form was fetched and the submit accepted.
    const QByteArray log = test_support::readFile(logPath);
    // Status 201 in the log shows that the room was newly created for alice.
    EXPECT_TRUE(log.contains("[status]: 201")) << log.toStdString();
    // The configuration submit went through its translator, so the form step of the instant room
    // ran.
    EXPECT_TRUE(log.contains("SetChatroomConfigurationTranslator::translateCommand"));

    QSignalSpy ended(chat.get(), &chatsessions::ChatSessionBase::notifyEndChatSession);
    // Leaving the room ends the chat session, which the spy above counts.
    chat->sendGone();
    EXPECT_TRUE(test_support::waitUntil([&] { return ended.count() == 1; }, 30000));

    session->signOut();
    // The result is not asserted: this is cleanup, and a slow disconnect only shortens the wait.
    test_support::waitUntil(
        [] { return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED; },
        30000);
    // Global state set up above is undone so later tests start clean.
    session_manager::LoginSequenceController::clearStepManagers();
    account_manager::RequestTimeout::set(0);
    logs->removeDestination(logging::FILE_DESTINATION, logPath);
    logs->setCurrentLevel(threshold);
}

} // namespace
