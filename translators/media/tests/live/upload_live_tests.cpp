// Uploads to the file store through the fixture's Prosody, with the store
// played by a scripted component at "saf.<domain>" that reassembles the
// blocks and records every offer, block and close: files around the block
// size and of the largest size arrive byte for byte with their recipients,
// files out of bounds never reach the wire, and every refusal or silence of
// the store, and a cancel, ends the upload as it should.
#include "command_processor/commandprocessor.h"
#include "error_codes/errorcodes.h"
#include "filestore_manager/upload.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using filestore_manager::Upload;
using session_manager::SessionManager;

namespace {

const QString INJECTION = QStringLiteral("'/><address type='to' jid='x@y");

// Fixture shared by every upload test: SetUp signs alice in, a test may start the scripted store,
// files are written into a per-test temporary directory, and the store's recorded lines are read
// back as JSON events.
class UploadLive : public ::testing::Test
{
protected:
    // Runs once per suite and probes the Prosody client port, so that SetUp can fail each test
    // with a clear message instead of stalling in sign-in. running is true only when the peer
    // description is valid and the TCP connect succeeds within the scaled two seconds.
    static void SetUpTestSuite()
    {
        // A fatal assertion here only returns from this static function, so running keeps its
        // initial false and every SetUp then fails.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    void SetUp() override
    {
        // Under ctest the fixture runs first: a missing server is a failure.
        ASSERT_TRUE(running) << "the prosody fixture is not running";
        // The client is pointed at Prosody and the translators are registered before signing in.
        // The step managers are cleared here and again in TearDown, so one test's login sequence
        // does not carry over into the next.
        peers::pointClientAtProsody();

        translator::registerSessionTranslators();
        translator::registerFilestoreTranslators();
        session_manager::LoginSequenceController::clearStepManagers();

        session = SessionManager::getInstance();
        // Waits up to 20 seconds for sign-in; because this is a fatal assertion in SetUp, a failed
        // sign-in skips the test body.
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac7"), 20000));
    }

    void TearDown() override
    {
        // stop is called in every test, including those that never call startStore, and it runs
        // before sign-out.
        store.stop();
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }

    // Starts the component script under the subdomain "saf". The options choose the refusals and
    // silences listed in refusalCases.
    void startStore(const QStringList& options = {})
    {
        ASSERT_TRUE(store.start(QStringLiteral("filestore_service.py"), QStringLiteral("saf"), options));
    }

    // Writes size random bytes in 64 KiB chunks and cuts the last chunk to what remains. For
    // example, 4097 gives one write of min(65536, 4097) = 4097 bytes, and 0 leaves an empty file
    // because the loop never runs. Random content lets the sha256 comparison catch dropped or
    // reordered blocks.
    QString file(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        // EXPECT is used here rather than ASSERT because a fatal assertion needs a void function.
        // If the open fails, the path is still returned.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += chunk.size()) {
            // Fills chunk.size() / 4 = 16384 quint32 words, which is the whole 65536-byte buffer.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            out.write(chunk.constData(), qMin<qint64>(chunk.size(), size - written));
        }
        return path;
    }

    // Hex SHA-256 of the whole file, compared with the digest the store computes over the bytes it
    // reassembled. If the file cannot be opened, this returns an empty string.
    static QString sha256Of(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return QString();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&in);
        return QString::fromLatin1(hash.result().toHex());
    }

    // Runs the upload until it ends, fails or stays quiet for quietMs.
    struct Outcome {
        // Number of notifyUploadEnded signals; a correct upload gives exactly 1.
        int ended = 0;
        // Codes from every notifyUploadError, in the order they were emitted, kept as ints so
        // tests can compare them with QList<int>.
        QList<int> errors;
    };
    // The spies are attached before startUpload, so signals emitted during startUpload itself are
    // counted too. If neither signal arrives within quietMs, the outcome has ended 0 and no
    // errors.
    static Outcome run(Upload& upload, int quietMs = 60000)
    {
        QSignalSpy ended(&upload, &Upload::notifyUploadEnded);
        QSignalSpy failed(&upload, &Upload::notifyUploadError);
        upload.startUpload();
        test_support::waitUntil([&] { return ended.count() + failed.count() > 0; }, quietMs);
        // A second signal would come in the next turns.
        test_support::waitPeriod(100);
        Outcome outcome;
        outcome.ended = ended.count();
        // The first argument of each error signal is converted to UploadError and stored as an
        // int.
        for (const auto& arguments : failed)
            outcome.errors.append(arguments.at(0).value<error_codes::UploadError>());
        return outcome;
    }

    // Every event the store recorded so far, after waiting quietly for more.
    QList<QJsonObject> events(int settleMs = 300)
    {
        // Waiting first lets stanzas still in flight reach the store's log before it is read.
        test_support::waitPeriod(settleMs);
        QList<QJsonObject> list;
        // Each line the component wrote is parsed as one JSON object. A line that is not a JSON
        // object becomes an empty object, whose "event" is empty and matches no kind.
        for (const QByteArray& line : store.lines())
            list.append(QJsonDocument::fromJson(line).object());
        return list;
    }

    // Keeps the store's recording order, which the seq and event-sequence checks rely on.
    static QList<QJsonObject> ofKind(const QList<QJsonObject>& all, const QString& kind)
    {
        QList<QJsonObject> list;
        for (const QJsonObject& event : all)
            if (event.value(QStringLiteral("event")).toString() == kind)
                list.append(event);
        return list;
    }

    // Each text becomes a new JabberId, kept in the given order; the arrival test expects the same
    // order in the offer.
    static Upload::Recipients recipients(const QStringList& texts)
    {
        Upload::Recipients list;
        for (const QString& text : texts)
            list.append(std::make_shared<object_library::JabberId>(text));
        return list;
    }

    // Written only by SetUpTestSuite and read by each SetUp.
    static bool running;
    SessionManager* session = nullptr;
    peers::Component store;
    // Removed together with its files when the fixture is destroyed, so each test starts with an
    // empty directory.
    QTemporaryDir dir;
};

bool UploadLive::running = false;

struct SizeCase {
    const char* name;
    qint64 size;
};

// Lets gtest print a case by its name rather than as raw struct bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class UploadArrives : public UploadLive, public ::testing::WithParamInterface<SizeCase>
{
};

// The sizes sit around the 4096-byte block: 1 and 4096 each take one block, 4097 takes 4096 + 1,
// and 5242880 takes 1280 blocks. FilesOutOfBoundsNeverReachTheWire refuses 5242881, so 5242880 is
// the largest size tested as accepted.
const SizeCase sizeCases[] = {
    {"OneByte", 1},
    {"OneBlock", 4096},
    {"OneBlockAndOneByte", 4097},
    {"FiveMebibytes", 5242880},
};

TEST_P(UploadArrives, ByteForByteWithItsRecipients)
{
    const SizeCase& c = GetParam();
    startStore();
    // The space in the name checks that it reaches the store unchanged.
    const QString path = file(QStringLiteral("holiday photos.bin"), c.size);
    const QStringList to = {QStringLiteral("bob@velmora.test"), QStringLiteral("carol@velmora.test/desk"),
                            QStringLiteral("bob@velmora.test/") + INJECTION};
    // The third argument is empty, so the offered name comes from the file, as checked below. The
    // description mixes quotes, an ampersand, angle brackets and %1 to show it arrives
    // unescaped-back and unsubstituted. false means this is not a text message.
    Upload upload(path, recipients(to), QString(), QStringLiteral("for \"you\" & <them> %1"), false);
    const Outcome outcome = run(upload);
    EXPECT_EQ(outcome.ended, 1);
    EXPECT_TRUE(outcome.errors.isEmpty());

    const QList<QJsonObject> all = events();
    const QList<QJsonObject> starts = ofKind(all, QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    const QJsonObject start = starts.first();
    EXPECT_EQ(start.value(QStringLiteral("sid")).toString(), upload.getSid());
    EXPECT_EQ(start.value(QStringLiteral("id")).toString(), upload.getNotificationId());
    // The sender is alice's full jid including the resource she signed in with.
    EXPECT_EQ(start.value(QStringLiteral("from")).toString(), QStringLiteral("alice@velmora.test/velmoramac7"));
    EXPECT_EQ(start.value(QStringLiteral("name")).toString(), QStringLiteral("holiday photos.bin"));
    // The store records the size as text, so it is compared as a decimal string.
    EXPECT_EQ(start.value(QStringLiteral("size")).toString(), QString::number(c.size));
    EXPECT_EQ(start.value(QStringLiteral("desc")).toString(), QStringLiteral("for \"you\" & <them> %1"));
    EXPECT_FALSE(start.value(QStringLiteral("message")).toBool());
    EXPECT_EQ(start.value(QStringLiteral("methods")).toArray(), QJsonArray{QStringLiteral("http://jabber.org/protocol/ibb")});
    QStringList arrived;
    for (const QJsonValue& address : start.value(QStringLiteral("recipients")).toArray()) {
        EXPECT_EQ(address.toObject().value(QStringLiteral("type")).toString(), QStringLiteral("to"));
        arrived.append(address.toObject().value(QStringLiteral("jid")).toString());
    }
    // All three recipients arrive in order, and the INJECTION one arrives as a single jid.
    EXPECT_EQ(arrived, to);

    const QList<QJsonObject> opens = ofKind(all, QStringLiteral("open"));
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.first().value(QStringLiteral("block_size")).toString(), QStringLiteral("4096"));

    const QList<QJsonObject> blocks = ofKind(all, QStringLiteral("data"));
    // Ceiling division gives the expected block count: (1+4095)/4096 = 1, (4097+4095)/4096 = 2,
    // 5242880/4096 = 1280.
    const qint64 expectedBlocks = (c.size + 4095) / 4096;
    ASSERT_EQ(blocks.size(), expectedBlocks);
    for (int i = 0; i < blocks.size(); ++i) {
        // seq starts at 0 and rises by one per block in recorded order, so a gap or a reordering
        // stops the test here.
        ASSERT_EQ(blocks.at(i).value(QStringLiteral("seq")).toInt(), i);
        ASSERT_LE(blocks.at(i).value(QStringLiteral("bytes")).toInt(), 4096);
    }

    const QList<QJsonObject> closes = ofKind(all, QStringLiteral("close"));
    ASSERT_EQ(closes.size(), 1);
    const QJsonObject close = closes.first();
    EXPECT_EQ(close.value(QStringLiteral("sid")).toString(), upload.getSid());
    // The close records the byte count the store received; toInteger keeps it comparable with the
    // qint64 size.
    EXPECT_EQ(close.value(QStringLiteral("bytes")).toInteger(), c.size);
    EXPECT_EQ(close.value(QStringLiteral("sha256")).toString(), sha256Of(path));
    // seqs_ok, bad_base64 and max_block are the component's own checks made while reassembling the
    // blocks.
    EXPECT_TRUE(close.value(QStringLiteral("seqs_ok")).toBool());
    EXPECT_FALSE(close.value(QStringLiteral("bad_base64")).toBool());
    EXPECT_LE(close.value(QStringLiteral("max_block")).toInt(), 4096);
}

// Test names take the case name, for example
// UploadArrives.ByteForByteWithItsRecipients/OneBlockAndOneByte under the Upload prefix.
INSTANTIATE_TEST_SUITE_P(Upload, UploadArrives, ::testing::ValuesIn(sizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(UploadLive, TextMessageArrivesTaggedAsMessage)
{
    startStore();
    const QString path = dir.filePath(QStringLiteral("message.txt"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("See you at eight");
    }
    Upload upload(path, recipients({QStringLiteral("bob@velmora.test")}), QStringLiteral("message.txt"),
                  QStringLiteral("See you at eight"), true);
    EXPECT_EQ(run(upload).ended, 1);
    const QList<QJsonObject> starts = ofKind(events(), QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts.first().value(QStringLiteral("message")).toBool());
    EXPECT_EQ(starts.first().value(QStringLiteral("desc")).toString(), QStringLiteral("See you at eight"));
}

TEST_F(UploadLive, FilesOutOfBoundsNeverReachTheWire)
{
    startStore();
    // An empty file and one byte over the largest accepted size must each fail with
    // UPLOAD_FILE_SIZE alone, within five quiet seconds, and never end.
    for (qint64 size : {qint64(0), qint64(5242881)}) {
        Upload upload(file(QStringLiteral("f%1.bin").arg(size), size), recipients({QStringLiteral("bob@velmora.test")}),
                      QString(), QString(), false);
        const Outcome outcome = run(upload, 5000);
        EXPECT_EQ(outcome.ended, 0) << size;
        EXPECT_EQ(outcome.errors, QList<int>{error_codes::UPLOAD_FILE_SIZE}) << size;
    }
    // Half a second later the store has still recorded nothing, so neither refused upload sent
    // even an offer.
    EXPECT_TRUE(events(500).isEmpty());
}

// How the store's refusals and silences end the upload.
struct RefusalCase {
    const char* name;
    // Command-line options handed to the component script to make it refuse or stay silent.
    QStringList storeOptions;
    int requestTimeoutMs;  // 0: the standard one
    // The only error code the upload may report.
    int expectedError;
    QStringList expectedEvents;  // start, open, data..., refused, ignored (no close ever)
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UploadRefused : public UploadLive, public ::testing::WithParamInterface<RefusalCase>
{
};

// A bad-request reply to the offer maps to UPLOAD_FILE_SIZE; forbidden maps to
// UPLOAD_SERVICE_REFUSED. An unanswered offer also gives UPLOAD_SERVICE_REFUSED once the 1500 ms
// timeout runs out. Refusing seq 2, the third block, stops the upload with no further block and no
// close.
const RefusalCase refusalCases[] = {
    {"OfferBadRequest", {"--refuse-start", "bad-request"}, 0, error_codes::UPLOAD_FILE_SIZE, {"start", "refused"}},
    {"OfferForbidden", {"--refuse-start", "forbidden"}, 0, error_codes::UPLOAD_SERVICE_REFUSED, {"start", "refused"}},
    {"OfferUnanswered", {"--silent-start"}, 1500, error_codes::UPLOAD_SERVICE_REFUSED, {"start", "ignored"}},
    {"ThirdBlockRefused", {"--refuse-block", "2"}, 0, error_codes::UPLOAD_SERVICE_REFUSED,
     {"start", "open", "data", "data", "data", "refused"}},
};

TEST_P(UploadRefused, EndsWithItsCodeAndNothingMore)
{
    const RefusalCase& c = GetParam();
    startStore(c.storeOptions);
    // 10 * 4096 + 7 = 40967 bytes, which makes 11 blocks, so a refusal at the third block cuts the
    // upload well short of its end.
    Upload upload(file(QStringLiteral("f.bin"), 10 * 4096 + 7), recipients({QStringLiteral("bob@velmora.test")}),
                  QString(), QString(), false);
    // Only the silent case shortens the timeout, so the upload gives up after 1.5 s, well inside
    // run's 20-second quiet limit.
    if (c.requestTimeoutMs > 0)
        upload.setRequestTimeout(c.requestTimeoutMs);
    const Outcome outcome = run(upload, 20000);
    EXPECT_EQ(outcome.ended, 0);
    EXPECT_EQ(outcome.errors, QList<int>{c.expectedError});
    QStringList seen;
    for (const QJsonObject& event : events(500))
        seen.append(event.value(QStringLiteral("event")).toString());
    // The whole event sequence must match exactly, so any extra block, retry or close fails the
    // case.
    EXPECT_EQ(seen, c.expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(Upload, UploadRefused, ::testing::ValuesIn(refusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(UploadLive, ErrorToTheCloseStillEndsTheUpload)
{
    // With the close refused, the upload must still end once and report no error. The close it
    // sent must still carry the digest of the whole file.
    startStore({QStringLiteral("--refuse-close")});
    // Exactly three full blocks, with no short last block.
    const QString path = file(QStringLiteral("f.bin"), 3 * 4096);
    Upload upload(path, recipients({QStringLiteral("bob@velmora.test")}), QString(), QString(), false);
    const Outcome outcome = run(upload, 20000);
    EXPECT_EQ(outcome.ended, 1);
    EXPECT_TRUE(outcome.errors.isEmpty());
    const QList<QJsonObject> closes = ofKind(events(), QStringLiteral("close"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.first().value(QStringLiteral("sha256")).toString(), sha256Of(path));
}

TEST_F(UploadLive, CancelPartwaySendsNoFurtherBlockNoCloseAndNoSignal)
{
    startStore();
    // 200 blocks give the cancel room to land partway through.
    Upload upload(file(QStringLiteral("f.bin"), 200 * 4096), recipients({QStringLiteral("bob@velmora.test")}),
                  QString(), QString(), false);
    QSignalSpy ended(&upload, &Upload::notifyUploadEnded);
    QSignalSpy failed(&upload, &Upload::notifyUploadError);
    int cancelledAt = -1;
    // The cancelledAt guard makes cancel run only once, on the first progress value of 10 or more,
    // even if more progress signals follow.
    QObject::connect(&upload, &Upload::notifyProgress, [&](int progress) {
        if (progress >= 10 && cancelledAt < 0) {
            cancelledAt = progress;
            upload.cancel();
        }
    });
    upload.startUpload();
    // Waits only for the cancel itself, because a cancelled upload emits neither ended nor error.
    ASSERT_TRUE(test_support::waitUntil([&] { return cancelledAt >= 0; }, 30000));
    // 1.5 s lets any block still in flight be recorded before the counts are checked.
    const QList<QJsonObject> all = events(1500);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(ofKind(all, QStringLiteral("close")).isEmpty());
    const QList<QJsonObject> blocks = ofKind(all, QStringLiteral("data"));
    // The block under way when cancelled is the last one.
    ASSERT_FALSE(blocks.isEmpty());
    // Fewer than 200 blocks shows that sending stopped before the end.
    EXPECT_LT(blocks.size(), 200);
    // The last seq equals the count minus one, so the blocks up to the cancel arrived with no gap.
    EXPECT_EQ(blocks.last().value(QStringLiteral("seq")).toInt(), blocks.size() - 1);
    // A further half-second read must return nothing, so nothing reached the store after the first
    // read.
    EXPECT_TRUE(events(500).isEmpty());
}

} // namespace
