// Alice's phone book against the fixture's Prosody, with the service's
// phone-book component played by a scripted slixmpp component that keeps
// what it stores: the check at sign-in, the fetch of a stored book, adds
// (two quick ones creating the book), updates and deletes by guid.
#include "media_translators/transfertranslators.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "peers.h"
#include "phonebook/phonebookmanager.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using phonebook::PhonebookManager;
using Entry = std::shared_ptr<object_library::PhonebookEntry>;

// Each test signs the test account in against the live XMPP fixture, with only the services and
// phone-book login steps registered, and TearDown signs out.
class PhonebookLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        // A plain TCP connection to the client port shows that the fixture is up before any
        // setting is changed; test_support scales the wait.
        QTcpSocket probe;
        probe.connectToHost(env.host, static_cast<quint16>(env.c2sPort));
        ASSERT_TRUE(env.valid && probe.waitForConnected(test_support::scaled(2000)))
            << "the prosody fixture is not running";
        // The fixture's CA file becomes the trust anchor, so the TLS handshake with the test
        // server can succeed.
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
        // Both BOSH switches are off, so the session connects directly to hostAndPort.
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        socket_manager::timeouts().connectMs = test_support::scaled(5000);
        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        // Steps are cleared first so that managers registered by other tests do not run. Services
        // are registered because the phone book's startup asks ServicesManager whether its service
        // is offered.
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        PhonebookManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
        session = session_manager::SessionManager::getInstance();
    }
    void TearDown() override
    {
        signOut();
        session_manager::LoginSequenceController::clearStepManagers();
    }
    void signOut()
    {
        // An ENDED session is not signed out again, but the wait for XMPP_DISCONNECTED runs either
        // way, so the next sign-in starts from a closed connection.
        if (session && session->getState() != session_manager::SessionManager::ENDED)
            session->signOut();
        test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000);
    }
    // Signs alice in; the phone book's start-up outcome is in the spies.
    bool signIn(const QString& resource)
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        // The spies are replaced before each sign-in, so their counts cover this sign-in only.
        success = std::make_unique<QSignalSpy>(manager(), &PhonebookManager::notifyStartupSuccess);
        failure = std::make_unique<QSignalSpy>(manager(), &PhonebookManager::notifyStartupFailure);
        QSignalSpy established(session, &session_manager::SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &session_manager::SessionManager::notifySignInError);
        // Returns false when the session refuses to start a sign-in.
        if (!session->signIn(std::make_shared<object_library::JabberId>(env.jid(QStringLiteral("alice")) + '/' + resource),
                             env.passwords.value(QStringLiteral("alice"))))
            return false;
        // Waits up to 30000 for the session and then up to 15000 for the phone book's start-up
        // outcome; true only when the session was established once and an outcome came.
        test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 30000);
        return established.count() == 1
               && test_support::waitUntil([&] { return success->count() + failure->count() > 0; }, 15000);
    }
    static PhonebookManager* manager() { return PhonebookManager::getInstance(); }
    static Entry entry(const QString& first, const QString& number)
    {
        auto e = std::make_shared<object_library::PhonebookEntry>(first, QStringLiteral("Doe"));
        // Each test entry carries a single number.
        e->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(1, number));
        return e;
    }
    // The entries the component holds for alice after its last change.
    static QJsonArray storedBook(peers::Component& component)
    {
        // Each component line is one JSON event; the last "stored" event wins, so the result is
        // the book after the newest store.
        QJsonArray entries;
        for (const QByteArray& line : component.lines()) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("stored"))
                entries = event.value(QStringLiteral("entries")).toArray();
        }
        return entries;
    }
    // Counts the lines whose event field equals the given name; a line that is not JSON counts as
    // nothing.
    static int count(const QList<QByteArray>& lines, const char* event)
    {
        int n = 0;
        for (const QByteArray& line : lines)
            n += QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString() == QLatin1String(event);
        return n;
    }

    session_manager::SessionManager* session = nullptr;
    std::unique_ptr<QSignalSpy> success;
    std::unique_ptr<QSignalSpy> failure;
};

// With no component running, the step reports PHONEBOOK_ERROR, the manager stays unstarted and an
// add fails at once.
TEST_F(PhonebookLive, WithoutTheComponentTheStepFailsAndEveryOperationFailsAtOnce)
{
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    ASSERT_EQ(failure->count(), 1);
    EXPECT_EQ(failure->at(0).at(0).value<error_codes::SignInError>(), error_codes::PHONEBOOK_ERROR);
    EXPECT_FALSE(manager()->isStarted());
    QSignalSpy addFailed(manager(), &PhonebookManager::notifyPhonebookEntryAddFailed);
    manager()->addPhonebookEntry(entry(QStringLiteral("Ann"), QStringLiteral("+15550001")));
    EXPECT_EQ(addFailed.count(), 1);
}

TEST_F(PhonebookLive, AStoredBookIsCheckedOnceFetchedOnceAndEditedByGuid)
{
    QTemporaryDir dir;
    const QString stored = dir.filePath(QStringLiteral("stored.json"));
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The last name holds XML-special characters, to show that they come through the round trip
    // with the component unchanged.
    file.write(R"([{"guid": "g100", "firstname": "Ann", "lastname": "<Doe & \"Co\">", "numbers": [["1", "+15550001"]]}])");
    file.close();
    peers::Component component;
    ASSERT_TRUE(component.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook"),
                                {QStringLiteral("--stored"), stored}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    ASSERT_EQ(success->count(), 1);
    const auto book = manager()->getPhonebook();
    ASSERT_TRUE(test_support::waitUntil([&] { return book->getState() == shared::LOADED_STATE; }, 10000));
    ASSERT_EQ(book->getEntries().size(), 1);
    const Entry ann = book->getEntries().first();
    EXPECT_EQ(ann->getGuid(), QStringLiteral("g100"));
    EXPECT_EQ(ann->getLastName(), QStringLiteral("<Doe & \"Co\">"));
    QList<QByteArray> lines = component.lines();
    // One availability check and one fetch for the whole sign-in.
    EXPECT_EQ(count(lines, "check"), 1);
    EXPECT_EQ(count(lines, "get"), 1);

    QSignalSpy updated(manager(), &PhonebookManager::notifyPhonebookEntryUpdated);
    ann->setFirstName(QStringLiteral("Anna"));
    // An update of an entry with a guid reaches the component as a merge, the same request an add
    // uses once a book is stored.
    manager()->updatePhonebookEntry(ann);
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() > 0; }, 10000));
    QSignalSpy removed(manager(), &PhonebookManager::notifyPhonebookEntryRemoved);
    manager()->removePhonebookEntry(ann);
    // The local list loses the entry because it is the very object that was fetched.
    ASSERT_TRUE(test_support::waitUntil([&] { return removed.count() > 0; }, 10000));
    EXPECT_TRUE(book->getEntries().isEmpty());
    lines = component.lines();
    EXPECT_EQ(count(lines, "merge"), 1);
    EXPECT_EQ(count(lines, "delete"), 1);

    // An entry the service never named is refused without traffic.
    QSignalSpy updateFailed(manager(), &PhonebookManager::notifyPhonebookEntryUpdateFailed);
    manager()->updatePhonebookEntry(entry(QStringLiteral("Zed"), QStringLiteral("+15550009")));
    EXPECT_EQ(updateFailed.count(), 1);
    // component.lines() yields only the lines since its previous read, which the counts above
    // consumed, so an empty list after a short wait means the refused update sent nothing.
    test_support::waitPeriod(300);
    EXPECT_TRUE(component.lines().isEmpty());
}

TEST_F(PhonebookLive, TwoQuickAddsWithoutAStoredBookAreBothStored)
{
    peers::Component component;
    // The component delays its answers to set requests, so the second add is made while the
    // creation is still unanswered and has to wait for it.
    ASSERT_TRUE(component.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook"),
                                {QStringLiteral("--delay"), QStringLiteral("set=0.5")}));
    ASSERT_TRUE(signIn(QStringLiteral("desk")));
    ASSERT_EQ(success->count(), 1);
    QSignalSpy added(manager(), &PhonebookManager::notifyPhonebookEntryAdded);
    const Entry ann = entry(QStringLiteral("Ann"), QStringLiteral("+15550001"));
    const Entry ben = entry(QStringLiteral("Ben"), QStringLiteral("+15550002"));
    manager()->addPhonebookEntry(ann);
    manager()->addPhonebookEntry(ben);
    ASSERT_TRUE(test_support::waitUntil([&] { return added.count() == 2; }, 10000));
    // Both luids come from one counter, so Ben's is one above Ann's.
    EXPECT_EQ(ben->getLuid().toInt(), ann->getLuid().toInt() + 1);
    // Both entries carry service guids once both adds are answered.
    EXPECT_FALSE(ann->getGuid().isEmpty());
    EXPECT_FALSE(ben->getGuid().isEmpty());
    const QJsonArray stored = storedBook(component);
    ASSERT_EQ(stored.size(), 2) << QJsonDocument(stored).toJson().toStdString();
    // Ann comes first because her entry created the book and Ben's was merged after it.
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("firstname")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(stored.at(1).toObject().value(QStringLiteral("firstname")).toString(), QStringLiteral("Ben"));

    // The next sign-in finds the stored book, and the numbers go on.
    signOut();
    // A new sign-in on a new resource fetches both stored entries, and the luid counter carries on
    // from the first sign-in.
    ASSERT_TRUE(signIn(QStringLiteral("desk2")));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return manager()->getPhonebook()->getState() == shared::LOADED_STATE; }, 10000));
    EXPECT_EQ(manager()->getPhonebook()->getEntries().size(), 2);
    const Entry cid = entry(QStringLiteral("Cid"), QStringLiteral("+15550003"));
    manager()->addPhonebookEntry(cid);
    // The luid is set during the add call itself, before any answer arrives.
    EXPECT_EQ(cid->getLuid().toInt(), ben->getLuid().toInt() + 1);
    ASSERT_TRUE(test_support::waitUntil([&] { return added.count() == 3; }, 10000));
    // storedBook sees only the lines since its previous read, and the newest store among them
    // holds all three entries.
    EXPECT_EQ(storedBook(component).size(), 3);
}

} // namespace
