// The HTTP avatar against a scripted HTTPS web host on loopback that holds
// the fixture's certificate for *.velmora.test: the picture, the MD5 and the
// cache follow each answer of the host (an answer cut short or never given
// keeps the cached picture), the interval gate keeps repeated refreshes off
// the network, and the user's own refused download is retried.
#include "avatar/httpavatar.h"

#include "httpqueue/httpqueuemanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "avatarweb.h"

using avatar::HttpAvatar;
using avatar_testing::jid;

namespace {

// The tests expect the cache file and getData to equal these bytes after a 200 answer: an 8-byte
// header followed by the 20-character text repeated 20 times, 8 + 400 = 408 bytes.
const QByteArray PICTURE = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("velmora-test-picture").repeated(20);

// Hex-encodes the digest in lowercase, the form getServerMD5 is compared with after toLatin1.
QByteArray downloadMd5Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Gives the live tests their own suite; the base supplies the web host handle, seed and
// advanceClock used below.
class HttpAvatarLive : public avatar_testing::AvatarWebTest
{
};

// One scripted answer of the host and what the avatar must show afterwards; name also becomes the
// generated test's name.
struct DownloadCase {
    const char* name;
    // The script handed to web.setMode for the contact, such as "200-cut" or "hang" in the table
    // below.
    const char* mode;
    // Puts an old picture and a 32-character MD5 in the cache before the refresh, so a case can
    // show whether the answer keeps, replaces or removes them.
    bool seedCache;
    // The state getState must report once no request is pending.
    shared::DataContainerStates state;
    bool pictureCached;   // the stub's picture is in the cache afterwards
    bool filesGone;       // neither cache file is left
};
// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class DownloadAnswers : public HttpAvatarLive, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(DownloadAnswers, PictureMd5AndStateFollowTheAnswer)
{
    const DownloadCase& c = GetParam();
    const QString contact = QStringLiteral("bob@velmora.test");
    ASSERT_TRUE(web.setMode(contact, QString::fromLatin1(c.mode)));
    // 180 is the interval of the gate: the interval test below needs the clock moved 181000 ms
    // before a second GET leaves.
    auto avatar = std::make_shared<HttpAvatar>(jid(contact), 180, false);
    if (c.seedCache)
        seed(*avatar, QByteArray("old picture"), QByteArray("0123456789abcdef0123456789abcdef"));
    // The spy is attached before refresh so that no state change of this request can be missed.
    QSignalSpy states(avatar.get(), &shared::DataContainer::notifyStateChanged);
    avatar->refresh();
    // Gives up after 20000 ms, failing the test instead of hanging it; the "hang" case thus needs
    // the avatar to end its own request before then.
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar->isRequestPending(); }, 20000));
    EXPECT_EQ(avatar->getState(), c.state);
    // Holders see one verdict per answer: no passing "failed" on the way to
    // another state.
    QList<int> seen;
    // Argument 1 of notifyStateChanged is read as the new state.
    for (const auto& change : states)
        seen.append(change.at(1).value<shared::DataContainerStates>());
    // FAILED may appear among the changes only when it is also the final state; a 304 that passed
    // through FAILED on its way to LOADED would fail here.
    EXPECT_EQ(seen.contains(shared::FAILED_STATE), c.state == shared::FAILED_STATE) << ::testing::PrintToString(seen);
    if (c.pictureCached) {
        EXPECT_EQ(test_support::readFile(avatar->getFilePath()), PICTURE);
        // Whatever the host's Content-MD5 said, the MD5 kept is the body's.
        EXPECT_EQ(avatar->getServerMD5().toLatin1(), downloadMd5Of(PICTURE));
        EXPECT_EQ(avatar->getData(), PICTURE);
    }
    // Only the 404 case sets filesGone: both the picture file and the MD5 file go, and the avatar
    // falls back to the default picture.
    if (c.filesGone) {
        EXPECT_FALSE(QFile::exists(avatar->getFilePath()));
        EXPECT_FALSE(avatar->md5FileExists());
        EXPECT_TRUE(avatar->isDefaultAvatar());
    }
    // Covers the seeded cases that neither take the new picture nor remove the files, that is 304,
    // 400, 500, huge, 200-cut and hang; each must leave both the old bytes and the old MD5.
    if (c.seedCache && !c.pictureCached && !c.filesGone) {
        EXPECT_EQ(avatar->getData(), QByteArray("old picture"));
        EXPECT_EQ(avatar->getServerMD5(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    // One GET per refresh whatever the answer; the host counts each GET under "get:" plus the
    // contact.
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 1);
}

// Columns follow DownloadCase. 200-badmd5 seeds the cache so that the replacement is visible, and
// 304 reaches LOADED while the seeded picture stays.
const DownloadCase downloadCases[] = {
    {"OkWithMd5", "200", false, shared::LOADED_STATE, true, false},
    {"OkWithoutMd5", "200-nomd5", false, shared::LOADED_STATE, true, false},
    {"OkWithAWrongMd5", "200-badmd5", true, shared::LOADED_STATE, true, false},
    {"NotModifiedKeepsTheCache", "304", true, shared::LOADED_STATE, false, false},
    {"NotFoundRemovesTheCache", "404", true, shared::REMOVED_STATE, false, true},
    {"BadRequestKeepsTheCache", "400", true, shared::FAILED_STATE, false, false},
    {"ServerErrorKeepsTheCache", "500", true, shared::FAILED_STATE, false, false},
    {"OversizedBodyIsAborted", "huge", true, shared::FAILED_STATE, false, false},
    {"OkCutShortKeepsTheCache", "200-cut", true, shared::FAILED_STATE, false, false},
    {"NeverAnsweredKeepsTheCache", "hang", true, shared::FAILED_STATE, false, false},
};
// Names each test after its case, e.g.
// Avatar/DownloadAnswers.PictureMd5AndStateFollowTheAnswer/OkWithMd5.
INSTANTIATE_TEST_SUITE_P(Avatar, DownloadAnswers, ::testing::ValuesIn(downloadCases),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

TEST_F(HttpAvatarLive, ACachedPictureShowsAtOnceAfterARestartAndGoesWithItsMd5)
{
    const QString contact = QStringLiteral("carol@velmora.test");
    ASSERT_TRUE(web.setMode(contact, QStringLiteral("304")));
    {
        // The inner scope ends the first object, so the second can only find the picture through
        // what the first left in the cache, as after a restart.
        HttpAvatar earlier(jid(contact), 180, false);
        seed(earlier, QByteArray("cached picture"), QByteArray("fedcba9876543210fedcba9876543210"));
    }
    HttpAvatar avatar(jid(contact), 180, false);
    avatar.refresh();
    // Shown before the host has answered.
    EXPECT_EQ(avatar.getData(), QByteArray("cached picture"));
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    // The host's record of the last GET: its m parameter must carry the cached MD5, and f and w
    // must be png and 128.
    const QJsonObject query = web.lastGet(contact);
    EXPECT_EQ(query.value(QStringLiteral("m")).toString(), QStringLiteral("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ(query.value(QStringLiteral("f")).toString(), QStringLiteral("png"));
    EXPECT_EQ(query.value(QStringLiteral("w")).toString(), QStringLiteral("128"));
    EXPECT_EQ(avatar.getData(), QByteArray("cached picture"));
}

TEST_F(HttpAvatarLive, AnAddressWithQuerySignsReachesTheHostIntact)
{
    // Each of +, #, %, & and = has a meaning in a URL query, so any of them left unencoded would
    // split or change the jid parameter the host reads back.
    const QString contact = QStringLiteral("a+b#c%d&e=f@velmora.test");
    HttpAvatar avatar(jid(contact), 180, false);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    EXPECT_EQ(web.lastGet(contact).value(QStringLiteral("jid")).toString(), contact);
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 1);
}

TEST_F(HttpAvatarLive, APictureLessContactCostsOneGetPerInterval)
{
    const QString contact = QStringLiteral("dave@velmora.test");
    ASSERT_TRUE(web.setMode(contact, QStringLiteral("404")));
    HttpAvatar avatar(jid(contact), 180, false);
    // The first refresh gets the 404; the next two fall inside the 180-second interval and send
    // nothing.
    for (int round = 0; round < 3; ++round) {
        avatar.refresh();
        ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    }
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 1);
    // 181 seconds later the next one goes out.
    advanceClock(181000);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 2);
    // A local removal lets the next refresh through at once.
    avatar.remove();
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 3);
}

// Refreshes that the request under way or the interval answers (the sign-in
// asks twice for the user's own picture) cost no request and are no error.
TEST_F(HttpAvatarLive, RefreshesAnsweredByTheRequestUnderWayAreNoError)
{
    const QString contact = QStringLiteral("erin@velmora.test");
    // "hold" keeps the first GET unanswered, so the second refresh arrives while it is still under
    // way.
    ASSERT_TRUE(web.setMode(contact, QStringLiteral("hold")));
    HttpAvatar avatar(jid(contact), 180, false);
    avatar.refresh();
    // Waiting for the host's count, not just for refresh to return, makes sure the request is
    // outstanding before the duplicate refresh.
    ASSERT_TRUE(test_support::waitUntil([&] { return web.count(QStringLiteral("get:") + contact) == 1; }, 20000));
    testing::internal::CaptureStdout();
    avatar.refresh();
    ASSERT_TRUE(web.setMode(contact, QStringLiteral("200")));
    const bool answered = test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000);
    avatar.refresh();
    // Capture ends before any ASSERT, since an early return would otherwise leave stdout captured
    // for the tests that follow.
    const std::string written = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    // Neither the duplicate nor the refresh after the answer sent anything: one GET in all.
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 1);
    EXPECT_EQ(written.find("[ERROR]"), std::string::npos) << written;
}

// The web host answers 404 for an address without a picture, at every
// sign-in for most contacts: that is no error; a refusal of the host is.
struct LoggedAnswerCase {
    // Each case pairs a host answer with the state it must leave and whether an [ERROR] line must
    // appear in the captured output.
    const char* name;
    const char* mode;
    shared::DataContainerStates state;
    bool loggedAsError;
};
void PrintTo(const LoggedAnswerCase& c, std::ostream* os) { *os << c.name; }

class LoggedAnswers : public HttpAvatarLive, public ::testing::WithParamInterface<LoggedAnswerCase>
{
};

TEST_P(LoggedAnswers, OnlyAFailureIsLoggedAsAnError)
{
    const LoggedAnswerCase& c = GetParam();
    // Each mode gets its own address, so the two cases never share host counts or cached files.
    const QString contact = QStringLiteral("fay-%1@velmora.test").arg(QString::fromLatin1(c.mode));
    ASSERT_TRUE(web.setMode(contact, QString::fromLatin1(c.mode)));
    HttpAvatar avatar(jid(contact), 180, false);
    // Capture begins before refresh, so a line it logs synchronously is caught too.
    testing::internal::CaptureStdout();
    avatar.refresh();
    const bool answered = test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000);
    const std::string written = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    EXPECT_EQ(avatar.getState(), c.state);
    EXPECT_EQ(written.find("[ERROR]") != std::string::npos, c.loggedAsError) << written;
}

// A 404 must end REMOVED with no error line, a 500 FAILED with one.
INSTANTIATE_TEST_SUITE_P(HttpAvatarLive, LoggedAnswers,
                         ::testing::Values(LoggedAnswerCase{"NoPicture", "404", shared::REMOVED_STATE, false},
                                           LoggedAnswerCase{"ServerError", "500", shared::FAILED_STATE, true}),
                         [](const ::testing::TestParamInfo<LoggedAnswerCase>& info) { return info.param.name; });

TEST_F(HttpAvatarLive, TheOwnAvatarRefusedWithAServerErrorIsRetriedExactlyTwice)
{
    const QString own = QStringLiteral("alice@velmora.test");
    ASSERT_TRUE(web.setMode(own, QStringLiteral("500")));
    // Long enough for each retry to find the previous answer handled.
    HttpAvatar::setRetryInterval(500);
    HttpAvatar avatar(jid(own), 180, false);
    avatar.refresh();
    // Waiting first for a retry to be under way keeps the second wait from passing before any
    // retry has been scheduled.
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.isRetrying(); }, 20000));
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRetrying() && !avatar.isRequestPending(); }, 20000));
    // A further 200 ms shows no late GET; 3 is the first GET plus two retries.
    test_support::waitPeriod(200);
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 3);
}

TEST_F(HttpAvatarLive, AnOkAnswerStopsTheRetriesOfTheOwnAvatar)
{
    const QString own = QStringLiteral("alice@velmora.test");
    ASSERT_TRUE(web.setMode(own, QStringLiteral("500")));
    HttpAvatar::setRetryInterval(400);
    HttpAvatar avatar(jid(own), 180, false);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return avatar.isRetrying(); }, 20000));
    ASSERT_TRUE(web.setMode(own, QStringLiteral("200")));
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRetrying() && !avatar.isRequestPending(); }, 20000));
    // 1000 ms is two and a half retry intervals, enough for any further retry to have reached the
    // host.
    test_support::waitPeriod(1000);
    // The refused GET and the one retry answered 200; no GET follows the OK.
    EXPECT_EQ(web.count(QStringLiteral("get:") + own), 2);
    EXPECT_EQ(avatar.getState(), shared::LOADED_STATE);
}

TEST_F(HttpAvatarLive, AContactRefusedWithAServerErrorIsNotRetried)
{
    const QString contact = QStringLiteral("erin@velmora.test");
    ASSERT_TRUE(web.setMode(contact, QStringLiteral("500")));
    HttpAvatar avatar(jid(contact), 180, false);
    avatar.refresh();
    ASSERT_TRUE(test_support::waitUntil([&] { return !avatar.isRequestPending(); }, 20000));
    // A server error for this contact leaves no retry scheduled, and 300 ms later the host has
    // still seen only the first GET.
    EXPECT_FALSE(avatar.isRetrying());
    test_support::waitPeriod(300);
    EXPECT_EQ(web.count(QStringLiteral("get:") + contact), 1);
}

} // namespace
