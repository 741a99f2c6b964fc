// The avatars that need the avatar component, through the fixture's Prosody
// signed in as alice: in-band pictures pushed by the scripted component
// "avatar.velmora.test" land in the cache (and a stream cut short keeps the
// old picture), and the own picture is uploaded to, or removed from, the
// address the component names, on the scripted HTTPS web host.
#include "avatar/avatarmanager.h"
#include "avatar/httpavatar.h"
#include "avatar/ibbavatar.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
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
#include <QSettings>
#include <QSignalSpy>

#include "avatarweb.h"

using avatar::HttpAvatar;
using avatar::IbbAvatar;
using avatar_testing::jid;
using session_manager::SessionManager;

namespace {

QByteArray md5Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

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
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        socket_manager::timeouts().connectMs = 5000;
        picture = QByteArray("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; i < 3000; ++i)
            picture.append(char(i * 7));
        QFile file(dir.filePath(QStringLiteral("picture.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
        file.close();
    }

    void begin(const QStringList& componentArguments, const QString& certificate = QStringLiteral("server"))
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(web.start(certificate)) << "the avatar web stub did not start";
        settings::SettingsManager::setBehaviorSetting(settings::WebHostOverride, web.address());
        QStringList arguments = {QStringLiteral("--picture"), dir.filePath(QStringLiteral("picture.png")),
                                 QStringLiteral("--upload-url"), QStringLiteral("https://avatar.velmora.test/upload")};
        ASSERT_TRUE(service.start(QStringLiteral("avatar_service.py"), QStringLiteral("avatar"),
                                  arguments + componentArguments));
        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        ibb::TransferManager::registerTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        ibb::TransferManager::registerLoginStep();
        avatar::AvatarManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
        session = SessionManager::getInstance();
        // Who is signed in comes from the session manager, as at its
        // construction: a case of the web-host suite in this program put
        // providers of its own in place and then none.
        translator::SessionIdentity::setProviders([s = session] { return s->getServerDomain(); },
                                                  [s = session] { return s->getJabberId(); });
        QSignalSpy established(session, &SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &SessionManager::notifySignInError);
        const QString alice = env.jid(QStringLiteral("alice")) + QStringLiteral("/avatars") +
                              QString::number(qHash(QString::fromUtf8(
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        ASSERT_TRUE(session->signIn(jid(alice), env.passwords.value(QStringLiteral("alice"))));
        ASSERT_TRUE(test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 20000));
        ASSERT_EQ(established.count(), 1) << "sign-in errors: " << errors.count();
        aliceJid = alice;
        httpqueue::HttpQueueManager::getInstance()->startup();
        QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
    }

    void TearDown() override
    {
        httpqueue::HttpQueueManager::getInstance()->shutdown();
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
        QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
        service.stop();
    }

    static void seed(avatar::CachedAvatar& avatar, const QByteArray& bytes, const QString& md5)
    {
        QDir().mkpath(avatar.getFileDir());
        QFile file(avatar.getFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        avatar.setServerMD5(md5);
    }

    QTemporaryDir dir;
    QByteArray picture;
    peers::Component service;
    avatar_testing::AvatarWeb web;
    SessionManager* session = nullptr;
    QString aliceJid;
};

TEST_F(ComponentAvatarLive, AnInBandPictureLandsInTheCache)
{
    begin({});
    IbbAvatar avatar(jid(QStringLiteral("carol@gateway.test")), 180, false);
    QSignalSpy changed(&avatar, &shared::AvatarBase::notifyAvatarChanged);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.getState() == shared::LOADED_STATE; }, 30000))
        << service.lines().join('\n').constData();
    EXPECT_EQ(test_support::readFile(avatar.getFilePath()), picture);
    EXPECT_EQ(avatar.getServerMD5().toLatin1(), md5Of(picture));
    EXPECT_EQ(avatar.getData(), picture);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(ComponentAvatarLive, AStreamCutShortKeepsTheOldPictureAndMd5)
{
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

TEST_F(ComponentAvatarLive, TheOwnPictureIsUploadedAsOneWellFormedMultipartBody)
{
    begin({});
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128, QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 30000));
    test_support::processEventsFor(200);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.first().first().toBool());
    const QList<QJsonObject> posts = web.posts();
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = posts.first();
    EXPECT_EQ(post.value(QStringLiteral("path")).toString(), QStringLiteral("/upload"));
    EXPECT_EQ(post.value(QStringLiteral("length")).toInt(), post.value(QStringLiteral("received")).toInt());
    const QJsonObject multipart = post.value(QStringLiteral("multipart")).toObject();
    EXPECT_EQ(multipart.value(QStringLiteral("field")).toString(), QStringLiteral("upfile"));
    EXPECT_EQ(multipart.value(QStringLiteral("filename")).toString(), avatar->getFileStem() + QStringLiteral(".png"));
    EXPECT_EQ(multipart.value(QStringLiteral("md5")).toString().toLatin1(), md5Of(picture));
    EXPECT_EQ(multipart.value(QStringLiteral("boundary")).toString().size(), HttpAvatar::BOUNDARY_LENGTH);
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), picture);
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

TEST_F(ComponentAvatarLive, AnUntrustedCertificateFailsTheUploadBeforeAnyBody)
{
    begin({}, QStringLiteral("selfsigned"));
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    QSignalSpy saved(avatar.get(), &shared::AvatarBase::notifyAvatarSaved);
    avatar->save(std::make_shared<object_library::AvatarData>(picture, QStringLiteral("image/png"), 128, 128, QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 30000));
    test_support::processEventsFor(300);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_TRUE(web.posts().isEmpty());
    EXPECT_FALSE(QFile::exists(avatar->getFilePath()));
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

TEST_F(ComponentAvatarLive, ANewMd5NoticedByTheComponentFetchesTheOwnPictureOnce)
{
    begin({});
    const QString own = QStringLiteral("alice@velmora.test");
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
    ASSERT_TRUE(bob.process().waitForFinished(20000));
    test_support::processEventsFor(1000);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 1);

    // The component's notice of the cached MD5 changes nothing either.
    service.peer().process().write(
        QJsonDocument(QJsonObject{{"to", aliceJid}, {"notice", cached}, {"id", "same"}}).toJson(QJsonDocument::Compact) +
        "\n");
    ASSERT_FALSE(service.waitForLine("\"done\": \"same\"", 10000).isEmpty());
    test_support::processEventsFor(1000);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 1);

    // A new MD5 from the component: one GET.
    service.peer().process().write(QJsonDocument(QJsonObject{{"to", aliceJid},
                                                             {"notice", "00000000000000000000000000000001"},
                                                             {"id", "new"}})
                                       .toJson(QJsonDocument::Compact) +
                                   "\n");
    ASSERT_FALSE(service.waitForLine("\"done\": \"new\"", 10000).isEmpty());
    ASSERT_TRUE(test_support::waitUntil([&] { return web.count(QStringLiteral("get:") + own) == 2; }, 10000));
    test_support::processEventsFor(500);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 2);
}

struct RemovalCase {
    const char* name;
    const char* mode;
    bool removed;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class Removal : public ComponentAvatarLive, public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P(Removal, AnEmptyPostRemovesTheOwnPictureOnlyWhenTheHostAgrees)
{
    begin({});
    ASSERT_TRUE(web.setMode(QStringLiteral("upload"), QString::fromLatin1(GetParam().mode)));
    auto avatar = std::make_shared<HttpAvatar>(jid(QStringLiteral("alice@velmora.test")), 180, false);
    seed(*avatar, QByteArray("old picture"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QSignalSpy removed(avatar.get(), &shared::AvatarBase::notifyAvatarRemoved);
    avatar->removeFromServer();
    ASSERT_TRUE(test_support::waitUntil([&] { return removed.count() > 0; }, 30000));
    test_support::processEventsFor(200);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().first().toBool(), GetParam().removed);
    const QList<QJsonObject> posts = web.posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(QStringLiteral("length")).toInt(), 0);
    EXPECT_EQ(QFile::exists(avatar->getFilePath()), !GetParam().removed);
    EXPECT_EQ(avatar->getUploadRequestState(), HttpAvatar::IDLE);
}

const RemovalCase removalCases[] = {
    {"HostAgrees", "200", true},
    {"HostRefuses", "500", false},
};
INSTANTIATE_TEST_SUITE_P(Avatar, Removal, ::testing::ValuesIn(removalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

} // namespace
