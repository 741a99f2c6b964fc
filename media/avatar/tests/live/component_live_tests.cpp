// The avatars that need the avatar component, through the fixture's Prosody
// signed in as alice: in-band pictures pushed by the scripted component
// "avatar.velmora.test" land in the cache (a stream cut short keeps the old
// picture, a picture the component does not know is removed, a big picture
// leaves the cache alone), and the own picture is uploaded to, or removed
// from, the address the component names, on the scripted HTTPS web host
// (an address that never comes fails the operation once). A photo found
// only in the vCard moves to the service and leaves the vCard without it.
#include "avatar/avatarmanager.h"
#include "avatar/httpavatar.h"
#include "avatar/ibbavatar.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "command_library/avatarcommands.h"
#include "roster_presence/translatorgroups.h"
#include "ibb/transfermanager.h"
#include "media_translators/transfertranslators.h"
#include "object_library/avatardata.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "socket_manager/socketmanager.h"
#include "stream_manager/streammanager.h"
#include "translator/sessionidentity.h"
#include "testhome.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>

#include "avatarweb.h"
#include "testsupport.h"

using avatar::HttpAvatar;
using avatar::IbbAvatar;
using avatar_testing::jid;
using session_manager::SessionManager;

namespace {

// Lower-case hex MD5 as bytes. Callers compare it with toLatin1() of an MD5 string.
QByteArray md5Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Fixture for cases that need a real sign-in through Prosody with the scripted avatar component
// running. SetUp prepares settings and the test picture; each case then calls begin(), after any
// per-case changes to account or componentScript, to start the stub and the component and sign in.
// TearDown signs out and stops everything.
class ComponentAvatarLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(env.valid) << "the prosody fixture did not run";
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, false);
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors, env.caFile);
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/BoshServer"));
        // Clears the proxy variables of the environment as well as the proxy setting, so requests
        // to the stub and the server go out directly.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        socket_manager::timeouts().connectMs = test_support::scaled(5000);
        // The eight-byte PNG signature followed by 3000 filler bytes, giving a 3008-byte picture.
        // The explicit length takes exactly the eight signature bytes. The picture is also written
        // to picture.png, which the component and vCard peer read.
        picture = QByteArray("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; i < 3000; ++i)
            picture.append(char(i * 7));
        QFile file(dir.filePath(QStringLiteral("picture.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
        file.close();
    }

    // The order matters: the stub starts first so its address can become the web-host override,
    // and the component gets the picture file and the upload address it will hand out.
    // clearStepManagers() runs before the login steps are registered, so steps from an earlier
    // case are not run again at this sign-in.
    void begin(const QStringList& componentArguments, const QString& certificate = QStringLiteral("server"))
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(web.start(certificate)) << "the avatar web stub did not start";
        settings::SettingsManager::setBehaviorSetting(settings::WebHostOverride, web.address());
        QStringList arguments = {QStringLiteral("--picture"), dir.filePath(QStringLiteral("picture.png")),
                                 QStringLiteral("--upload-url"), QStringLiteral("https://avatar.velmora.test/upload")};
        ASSERT_TRUE(service.start(componentScript, QStringLiteral("avatar"), arguments + componentArguments));
        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        ibb::TransferManager::registerTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        ibb::TransferManager::registerLoginStep();
        avatar::AvatarManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
        // The providers are put back from the session manager, because an earlier case in this
        // program may have left other providers or none.
        session = SessionManager::getInstance();
        // Who is signed in comes from the session manager, as at its
        // construction: a case of the web-host suite in this program put
        // providers of its own in place and then none.
        translator::SessionIdentity::setProviders([s = session] { return s->getServerDomain(); },
                                                  [s = session] { return s->getJabberId(); });
        QSignalSpy established(session, &SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &SessionManager::notifySignInError);
        // The resource ends in a hash of the running test's name, giving each case its own
        // resource on the shared account.
        const QString alice = env.jid(account) + QStringLiteral("/avatars") +
                              QString::number(qHash(QString::fromUtf8(
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        ASSERT_TRUE(session->signIn(jid(alice), env.passwords.value(account)));
        // Waits for either outcome so a sign-in error ends the wait early. The next assertion then
        // requires exactly one established session.
        ASSERT_TRUE(test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 20000));
        ASSERT_EQ(established.count(), 1) << "sign-in errors: " << errors.count();
        aliceJid = alice;
        // The HTTP queue starts only after sign-in, and the account's cache directory is emptied
        // so each case begins with nothing cached.
        httpqueue::HttpQueueManager::getInstance()->startup();
        QDir(avatar::CachedAvatar::accountDirFor(env.jid(account))).removeRecursively();
    }

    void TearDown() override
    {
        // A case that started the account manager leaves it as the sign-out
        // would: the next case's start makes a current user of its own.
        account_manager::AccountManager::getInstance()->shutdown();
        httpqueue::HttpQueueManager::getInstance()->shutdown();
        // Signs out only a session that has not already ended. The wait for XMPP_DISCONNECTED is
        // bounded at 10 s, and its result is not checked.
        if (session && session->getState() != SessionManager::ENDED)
            session->signOut();
        test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState() ==
                       xmpp_connection::XMPP_DISCONNECTED;
            },
            10000);
        session_manager::LoginSequenceController::clearStepManagers();
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::WebHostOverride).getDescription());
        // The cache is cleared under the account the case actually used, which may be carol,
        // before the component is stopped.
        QDir(avatar::CachedAvatar::accountDirFor(peers::prosody().jid(account))).removeRecursively();
        service.stop();
    }

    // Same as AvatarWebTest::seed, except the MD5 is passed as a QString.
    static void seed(avatar::CachedAvatar& avatar, const QByteArray& bytes, const QString& md5)
    {
        QDir().mkpath(avatar.getFileDir());
        QFile file(avatar.getFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        avatar.setServerMD5(md5);
    }

    // The component that also gives the answers the ordinary one never gives.
    void useComponentModes()
    {
        // Must be called before begin(), which starts whatever componentScript names at that
        // moment.
        componentScript = peers::scriptsDir() + QStringLiteral("/avatar/avatar-component-modes.py");
    }
    // Parses each line the component printed. A non-JSON line becomes an empty object.
    QList<QJsonObject> serviceLines()
    {
        QList<QJsonObject> result;
        for (const QByteArray& line : service.lines())
            result.append(QJsonDocument::fromJson(line).object());
        return result;
    }

    QTemporaryDir dir;
    QByteArray picture;
    QString componentScript = QStringLiteral("avatar_service.py");
    // The account signed in; alice unless a case needs an account of its own.
    QString account = QStringLiteral("alice");
    peers::Component service;
    avatar_testing::AvatarWeb web;
    SessionManager* session = nullptr;
    // The full JID with resource that begin() signed in as. Notices sent by bob and the component
    // are addressed to it.
    QString aliceJid;
};

TEST_F(ComponentAvatarLive, AnInBandPictureLandsInTheCache)
{
    begin({});
    IbbAvatar avatar(jid(QStringLiteral("carol@gateway.test")), 180, false);
    // The spy is created before refresh() so a change signalled during the load is counted.
    QSignalSpy changed(&avatar, &shared::AvatarBase::notifyAvatarChanged);
    avatar.refresh();
    // On timeout the component's output is printed to show how far the exchange got.
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.getState() == shared::LOADED_STATE; }, 30000))
        << service.lines().join('\n').constData();
    EXPECT_EQ(test_support::readFile(avatar.getFilePath()), picture);
    EXPECT_EQ(avatar.getServerMD5().toLatin1(), md5Of(picture));
    EXPECT_EQ(avatar.getData(), picture);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(ComponentAvatarLive, AStreamCutShortKeepsTheOldPictureAndMd5)
{
    // --cut makes the component end the in-band stream early. The seeded picture and MD5 are
    // expected to survive the failure unchanged.
    begin({QStringLiteral("--cut")});
    IbbAvatar avatar(jid(QStringLiteral("dave@gateway.test")), 180, false);
    seed(avatar, QByteArray("old picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.getState() == shared::FAILED_STATE; }, 30000))
        << service.lines().join('\n').constData();
    EXPECT_EQ(test_support::readFile(avatar.getFilePath()), QByteArray("old picture"));
    EXPECT_EQ(avatar.getServerMD5(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(avatar.getData(), QByteArray("old picture"));
}

TEST_F(ComponentAvatarLive, AnInBandPictureTheServiceDoesNotKnowIsRemoved)
{
    useComponentModes();
    // The modes component answers the request with item-not-found.
    begin({QStringLiteral("--refuse"), QStringLiteral("item-not-found")});
    IbbAvatar avatar(jid(QStringLiteral("erin@gateway.test")), 180, false);
    seed(avatar, QByteArray("old picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QSignalSpy removed(&avatar, &shared::AvatarBase::notifyAvatarRemoved);
    QSignalSpy states(&avatar, &shared::DataContainer::notifyStateChanged);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.getState() == shared::NOT_FOUND_STATE; }, 30000))
        << service.lines().join('\n').constData();
    ASSERT_EQ(removed.count(), 1);
    // The first argument of notifyAvatarRemoved is expected to be true here.
    EXPECT_TRUE(removed.first().first().toBool());
    QList<int> reached;
    for (const auto& change : states)
        reached.append(change.at(1).value<shared::DataContainerStates>());
    ASSERT_GE(reached.size(), 2);
    EXPECT_EQ(reached.mid(reached.size() - 2), (QList<int>{shared::REMOVED_STATE, shared::NOT_FOUND_STATE}));
    EXPECT_FALSE(QFile::exists(avatar.getFilePath()));
    EXPECT_FALSE(avatar.md5FileExists());
    EXPECT_TRUE(avatar.isDefaultAvatar());
    // The request named the picture the client held.
    bool askedWithMd5 = false;
    // The component logs each request's md5 field. Any line carrying the seeded MD5 shows that the
    // client named what it held.
    for (const QJsonObject& line : serviceLines())
        askedWithMd5 |= line.value(QStringLiteral("md5")).toString() == QLatin1String("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(askedWithMd5);
}

TEST_F(ComponentAvatarLive, ABigInBandPictureIsShownWithoutTouchingTheCache)
{
    useComponentModes();
    begin({});
    const auto contact = jid(QStringLiteral("frank@gateway.test"));
    // A snapshot of the transfers directory, so the check after the load can show that the
    // transfer file was removed.
    const QStringList transfersBefore =
        QDir(settings::SettingsManager::getTransfersDirectory()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    {
        // A cached small picture of the same contact stays as it is.
        IbbAvatar small(contact, 180, false);
        seed(small, QByteArray("small picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    IbbAvatar big(contact, 180, true);
    QSignalSpy changed(&big, &shared::AvatarBase::notifyAvatarChanged);
    big.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return big.getState() == shared::LOADED_STATE; }, 30000))
        << service.lines().join('\n').constData();
    EXPECT_EQ(big.getData(), picture);
    EXPECT_GE(changed.count(), 1);
    const QList<QJsonObject> lines = serviceLines();
    ASSERT_FALSE(lines.isEmpty());
    // The first request the component logged must ask for width and height equal to
    // bigAvatarSize() for this contact.
    const int size = command_library::AvatarRequest::bigAvatarSize(contact);
    EXPECT_EQ(lines.first().value(QStringLiteral("width")).toString(), QString::number(size));
    EXPECT_EQ(lines.first().value(QStringLiteral("height")).toString(), QString::number(size));
    EXPECT_EQ(lines.first().value(QStringLiteral("md5")).toString(), QString()) << "a big request names no MD5";
    // The transfer file is gone and the small picture's cache is untouched.
    EXPECT_EQ(QDir(settings::SettingsManager::getTransfersDirectory()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              transfersBefore);
    // A fresh small avatar reads the cache from disk, so these checks see what the big load left
    // on disk, not state held in memory.
    IbbAvatar small(contact, 180, false);
    EXPECT_EQ(test_support::readFile(small.getFilePath()), QByteArray("small picture"));
    EXPECT_EQ(small.getServerMD5(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(QDir(small.getFileDir()).entryList(QDir::Files).size(), 2);
}

TEST_F(ComponentAvatarLive, TheOwnPictureIsUploadedAsOneWellFormedMultipartBody)
{
    begin({});
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128, QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 30000));
    // After the first save signal, the case waits a little longer so that a second signal or a
    // second POST would be counted.
    test_support::waitPeriod(200);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.first().first().toBool());
    const QList<QJsonObject> posts = web.posts();
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = posts.first();
    EXPECT_EQ(post.value(QStringLiteral("path")).toString(), QStringLiteral("/upload"));
    // Equal declared and received lengths show the stub got the whole body.
    EXPECT_EQ(post.value(QStringLiteral("length")).toInt(), post.value(QStringLiteral("received")).toInt());
    const QJsonObject multipart = post.value(QStringLiteral("multipart")).toObject();
    EXPECT_EQ(multipart.value(QStringLiteral("field")).toString(), QStringLiteral("upfile"));
    EXPECT_EQ(multipart.value(QStringLiteral("filename")).toString(), avatar->getFileStem() + QStringLiteral(".png"));
    EXPECT_EQ(multipart.value(QStringLiteral("md5")).toString().toLatin1(), md5Of(picture));
    // The boundary the stub parsed must be exactly BOUNDARY_LENGTH characters.
    EXPECT_EQ(multipart.value(QStringLiteral("boundary")).toString().size(), HttpAvatar::BOUNDARY_LENGTH);
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), picture);
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

TEST_F(ComponentAvatarLive, AnUploadRightAfterADownloadOfTheSameAvatarGoesOut)
{
    begin({});
    // Both within one second of the data containers' clock.
    shared::DataContainer::setClock([] { return qint64(5000000); });
    const auto realClock = qScopeGuard([] { shared::DataContainer::setClock(nullptr); });
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    avatar->refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar->isRequestPending(); }, 20000));
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128, QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 30000));
    EXPECT_TRUE(saved.first().first().toBool());
    // The save is expected to reach the host even though it falls in the same second as the
    // download of the same avatar.
    EXPECT_EQ(web.posts().size(), 1);
}

TEST_F(ComponentAvatarLive, AnUntrustedCertificateFailsTheUploadBeforeAnyBody)
{
    // The stub serves the self-signed certificate, which the trust anchors set in SetUp do not
    // cover.
    begin({}, QStringLiteral("selfsigned"));
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128, QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 30000));
    test_support::waitPeriod(300);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.first().first().toBool());
    // The save must fail before any POST reaches the stub, and no cache file may be written.
    EXPECT_TRUE(web.posts().isEmpty());
    EXPECT_FALSE(QFile::exists(avatar->getFilePath()));
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

TEST_F(ComponentAvatarLive, ANewMd5NoticedByTheComponentFetchesTheOwnPictureOnce)
{
    begin({});
    const QString own = QStringLiteral("alice@velmora.test");
    // The stub answers GETs for alice's own picture with mode 200, and the count key "get:" plus
    // the bare JID tracks how many arrived.
    ASSERT_TRUE(web.setMode(own, QStringLiteral("200")));
    // The current user comes from the account manager, its avatar from the
    // manager's hook: the first GET.
    account_manager::AccountManager::getInstance()->startup();
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    ASSERT_TRUE(user);
    const auto avatar = std::dynamic_pointer_cast<HttpAvatar>(user->getAvatar());
    ASSERT_TRUE(avatar);
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar->getState() == shared::LOADED_STATE; }, 20000));
    ASSERT_EQ(web.count(QStringLiteral("get:") + own), 1);
    // The MD5 from the first load. The component's notice below repeats it.
    const QString cached = avatar->getServerMD5();
    ASSERT_FALSE(cached.isEmpty());

    // The same notice from bob changes nothing.
    const peers::ProsodyEnvironment& env = peers::prosody();
    peers::ScriptedPeer bob;
    bob.start(QStringLiteral("/usr/bin/python3"),
              {peers::scriptsDir() + QStringLiteral("/avatar/send-notice.py"), QStringLiteral("--jid"),
               env.jid(QStringLiteral("bob")), QStringLiteral("--password"), env.passwords.value(QStringLiteral("bob")),
               QStringLiteral("--host"), env.host, QStringLiteral("--port"), QString::number(env.c2sPort),
               QStringLiteral("--ca"), env.caFile, QStringLiteral("--to"), aliceJid, QStringLiteral("--md5"),
               QStringLiteral("ffffffffffffffffffffffffffffffff")});
    // Waits for bob's script to end, then gives the client a second to react before counting GETs.
    ASSERT_TRUE(bob.process().waitForFinished(test_support::scaled(20000)));
    test_support::waitPeriod(1000);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 1);

    // The component's notice of the cached MD5 changes nothing either.
    service.peer().process().write(
        QJsonDocument(QJsonObject{{"to", aliceJid}, {"notice", cached}, {"id", "same"}}).toJson(QJsonDocument::Compact) +
        "\n");
    ASSERT_FALSE(service.waitForLine("\"done\": \"same\"", 10000).isEmpty());
    test_support::waitPeriod(1000);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 1);

    // A new MD5 from the component: one GET.
    service.peer().process().write(QJsonDocument(QJsonObject{{"to", aliceJid},
                                                             {"notice", "00000000000000000000000000000001"},
                                                             {"id", "new"}})
                                       .toJson(QJsonDocument::Compact) +
                                   "\n");
    ASSERT_FALSE(service.waitForLine("\"done\": \"new\"", 10000).isEmpty());
    ASSERT_TRUE(test_support::waitUntil([&] { return web.count(QStringLiteral("get:") + own) == 2; }, 10000));
    // The extra wait makes sure a second GET for the same notice would also have been counted.
    test_support::waitPeriod(500);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 2);
}

// An account's own vCard, written or read by a second client of the account.
QJsonObject vcardPeer(const QString& account, const QStringList& command)
{
    // Runs vcard-peer.py as a second client of account with resource "vcardpeer" and returns its
    // last output line as JSON. If the process does not end within 40 s, an object with an "error"
    // key is returned. Empty output gives an empty object, because splitting it leaves one empty
    // line.
    const peers::ProsodyEnvironment& env = peers::prosody();
    peers::ScriptedPeer peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               QStringList{peers::scriptsDir() + QStringLiteral("/avatar/vcard-peer.py"), QStringLiteral("--jid"),
                           env.jid(account) + QStringLiteral("/vcardpeer"), QStringLiteral("--password"),
                           env.passwords.value(account), QStringLiteral("--host"), env.host,
                           QStringLiteral("--port"), QString::number(env.c2sPort), QStringLiteral("--ca"), env.caFile}
                   + command);
    // The client keeps running meanwhile: what it sends goes out from its
    // event loop.
    if (!test_support::waitUntil([&] { return peer.process().state() == QProcess::NotRunning; }, 40000))
        return QJsonObject{{"error", "vcard-peer.py did not end"}};
    const QList<QByteArray> lines = peer.output().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST_F(ComponentAvatarLive, APhotoOnlyInTheVCardMovesToTheServiceAndLeavesTheVCardWithoutIt)
{
    // carol: no other story touches her vCard.
    account = QStringLiteral("carol");
    // account must be set before begin(), which signs in with it and clears its cache.
    const QString own = peers::prosody().jid(account);
    const QJsonObject stored =
        vcardPeer(account, {QStringLiteral("set"), QStringLiteral("--fn"), QStringLiteral("Carol Ann"),
                            QStringLiteral("--nickname"), QStringLiteral("Caz"), QStringLiteral("--photo"),
                            dir.filePath(QStringLiteral("picture.png"))});
    ASSERT_TRUE(stored.value(QStringLiteral("stored")).toBool()) << QJsonDocument(stored).toJson().constData();
    begin({});
    // Step two of the account manager ends on the phone number as well.
    peers::Component phone;
    // A second component for the phone number, which the account manager's step two waits on
    // before it ends.
    ASSERT_TRUE(phone.start(peers::scriptsDir() + QStringLiteral("/avatar/phone-component.py"),
                            QStringLiteral("validate")));
    translator::registerRosterPresenceTranslators();
    // The service has no picture of carol's until one is uploaded.
    ASSERT_TRUE(web.setMode(own, QStringLiteral("404-until-upload")));
    auto* accounts = account_manager::AccountManager::getInstance();
    accounts->startup();
    const auto user = accounts->getCurrentUser();
    ASSERT_TRUE(user);
    const auto avatar = std::dynamic_pointer_cast<HttpAvatar>(user->getAvatar());
    ASSERT_TRUE(avatar);
    // The first startup() only provides the user and its avatar. The case waits for the avatar's
    // first request to end, then calls startup() again with the spies in place.
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar->isRequestPending(); }, 20000));
    QSignalSpy moved(user.get(), &account_manager::CurrentUser::notifyAvatarSaveCompleted);
    QSignalSpy steps(accounts, &account_manager::AccountManager::notifyStartupSuccess);
    accounts->startup();
    ASSERT_TRUE(test_support::waitUntil([&] { return moved.count() > 0; }, 30000))
        << service.lines().join('\n').constData();
    EXPECT_TRUE(moved.first().first().toBool());
    // Two startup successes are expected, showing step two also finished.
    EXPECT_TRUE(test_support::waitUntil([&] { return steps.count() == 2; }, 10000))
        << "step two ends once the number is in and the vCard has answered";
    const QList<QJsonObject> posts = web.posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(QStringLiteral("multipart")).toObject().value(QStringLiteral("md5")).toString().toLatin1(),
              md5Of(picture));

    // Polls carol's vCard with --until-no-photo 20 until the photo is gone. The name and nickname
    // set before sign-in must still be there.
    const QJsonObject after =
        vcardPeer(account, {QStringLiteral("get"), QStringLiteral("--until-no-photo"), QStringLiteral("20")});
    ASSERT_FALSE(after.contains(QStringLiteral("error"))) << QJsonDocument(after).toJson().constData();
    EXPECT_EQ(after.value(QStringLiteral("photo_bytes")).toInt(), 0);
    EXPECT_EQ(after.value(QStringLiteral("fn")).toString(), QStringLiteral("Carol Ann"));
    EXPECT_EQ(after.value(QStringLiteral("nickname")).toString(), QStringLiteral("Caz"));
    accounts->shutdown();
}

// One removal case: name labels the test and the printed parameter, mode is the stub's answer to
// the upload path, and removed is the expected result of the operation.
struct RemovalCase {
    const char* name;
    const char* mode;
    bool removed;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class Removal : public ComponentAvatarLive, public ::testing::WithParamInterface<RemovalCase>
{
};

// The removal is an empty POST. The stub's answer decides whether the cached file is deleted: it
// stays when the host refuses.
TEST_P(Removal, AnEmptyPostRemovesTheOwnPictureOnlyWhenTheHostAgrees)
{
    begin({});
    ASSERT_TRUE(web.setMode(QStringLiteral("upload"), QString::fromLatin1(GetParam().mode)));
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    seed(*avatar, QByteArray("old picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QSignalSpy removed(avatar.get(), &shared::AvatarBase::notifyAvatarRemoved);
    avatar->removeFromServer();
    ASSERT_TRUE(test_support::waitUntil([&] { return removed.count() > 0; }, 30000));
    test_support::waitPeriod(200);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().first().toBool(), GetParam().removed);
    const QList<QJsonObject> posts = web.posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(QStringLiteral("length")).toInt(), 0);
    EXPECT_EQ(QFile::exists(avatar->getFilePath()), !GetParam().removed);
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

// The component never names an upload address: after the wait the
// operation fails once, and the next one may start.
struct SilentCase {
    // The case name, and whether the first operation is a removal or a save.
    const char* name;
    bool removal;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

// These cases drive the same avatar twice, so each must see its own clock second. SetUp injects
// clockMs; TearDown restores the upload-address timeout and the real clock before the base
// TearDown runs.
class UnansweredUploadAddress : public ComponentAvatarLive, public ::testing::WithParamInterface<SilentCase>
{
protected:
    void SetUp() override
    {
        ComponentAvatarLive::SetUp();
        // The data containers' clock: a new request of the same object
        // must start in a later second than the one before.
        shared::DataContainer::setClock([this] { return clockMs; });
    }
    void TearDown() override
    {
        HttpAvatar::setUploadUrlTimeout(HttpAvatar::UPLOAD_URL_TIMEOUT);
        shared::DataContainer::setClock(nullptr);
        ComponentAvatarLive::TearDown();
    }
    qint64 clockMs = 1000000;
};

TEST_P(UnansweredUploadAddress, FailsTheOperationOnceAndFreesTheAvatar)
{
    useComponentModes();
    begin({QStringLiteral("--silent-upload-url")});
    // With the address wait cut to 300 ms, the failure arrives well within the 10 s wait below.
    HttpAvatar::setUploadUrlTimeout(300);
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    seed(*avatar, QByteArray("old picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    QSignalSpy removed(avatar.get(), &shared::AvatarBase::notifyAvatarRemoved);
    QSignalSpy& answered = GetParam().removal ? removed : saved;
    if (GetParam().removal)
        avatar->removeFromServer();
    else
        avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128,
                                                                  QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return answered.count() > 0; }, 10000))
        << service.lines().join('\n').constData();
    test_support::waitPeriod(300);
    ASSERT_EQ(answered.count(), 1);
    EXPECT_FALSE(answered.first().first().toBool());
    // Exactly one of the two signals fired, so the failed operation did not also report through
    // the other.
    EXPECT_EQ(saved.count() + removed.count(), 1);
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
    EXPECT_TRUE(web.posts().isEmpty());
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), QByteArray("old picture"));
    EXPECT_EQ(avatar->getServerMD5(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    // A removal is taken again: it asks the component once more.
    clockMs += 1000;
    avatar->removeFromServer();
    // The removal is taken at once and waits for the address, showing the first failure left the
    // avatar free.
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::REMOVE_REQUESTED_URL);
    // In the upload case the removal is the first removal signal, so the expected count is 1 there
    // and 2 in the removal case.
    ASSERT_TRUE(test_support::waitUntil([&] { return removed.count() == (GetParam().removal ? 2 : 1); }, 10000));
    // The time-out may come before the component has even noted the request.
    // (Each read takes the lines printed since the last.)
    int asked = 0;
    // asked adds up across calls because each serviceLines() read only returns lines printed since
    // the last read. Two "unanswered" lines mean the component was asked once per operation.
    const auto countAsked = [&] {
        for (const QJsonObject& line : serviceLines())
            asked += line.contains(QStringLiteral("unanswered"));
        return asked;
    };
    // The result of this wait is not checked. The equality after a further 100 ms is the real
    // assertion.
    test_support::waitUntil([&] { return countAsked() >= 2; });
    test_support::waitPeriod(100);
    EXPECT_EQ(countAsked(), 2);
}

// The name field becomes the suffix of each test's name, for example Upload or Removal.
INSTANTIATE_TEST_SUITE_P(Avatar, UnansweredUploadAddress,
                         ::testing::Values(SilentCase{"Upload", false}, SilentCase{"Removal", true}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

// "200" makes the stub accept the removal, and "500" makes it refuse.
const RemovalCase removalCases[] = {
    {"HostAgrees", "200", true},
    {"HostRefuses", "500", false},
};
INSTANTIATE_TEST_SUITE_P(Avatar, Removal, ::testing::ValuesIn(removalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

} // namespace
