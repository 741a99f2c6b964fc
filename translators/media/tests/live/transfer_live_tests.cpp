// Alice's story against the fixture's Prosody: the avatar service (a
// scripted component) answers her request for Bob's picture with its MD5 and
// a stream id and pushes the picture in-band, which arrives intact; her own
// picture goes into her vCard and comes back; peers that break the stream
// rules, from the component and from Bob's client, get their errors and
// leave nothing in her transfers folder.
#include "command_library/avatarcommands.h"
#include "command_processor/commandprocessor.h"
#include "ibb/transfermanager.h"
#include "ibb/transfersession.h"
#include "media_translators/transfertranslators.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace command_library;
using command_processor::CommandProcessor;
using ibb::TransferManager;
using ibb::TransferSession;
using session_manager::SessionManager;

namespace {

// Namespace for the in-band stream elements: open, data and close.
const char* const NS_IBB = "http://jabber.org/protocol/ibb";

// Fresh random bytes on every run, so a matching hash shows the content really travelled.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Hex SHA-256, so unequal contents show up as two short strings in a failure message.
QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A stream-initiation offer using the file-transfer profile, with in-band streaming as its only
// stream method. The name goes through toHtmlEscaped, so a hostile name stays inside one
// attribute. "{sid}" is left in the text, and the job carries the sid beside the steps.
QString offer(const QString& name, qint64 size)
{
    return QStringLiteral("<si xmlns='http://jabber.org/protocol/si' id='{sid}' mime-type='image/png' "
                          "profile='http://jabber.org/protocol/si/profile/file-transfer'>"
                          "<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='%1' size='%2'/>"
                          "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
                          "type='form'><field var='stream-method' type='list-single'><option><value>%3</value>"
                          "</option></field></x></feature></si>")
        .arg(name.toHtmlEscaped())
        .arg(size)
        .arg(QLatin1String(NS_IBB));
}

// The block size is taken as text, so zero or oversized values can be sent unchanged.
QString open(const QString& blockSize)
{
    return QStringLiteral("<open xmlns='%1' sid='{sid}' block-size='%2' stanza='iq'/>").arg(NS_IBB, blockSize);
}

// Takes raw base64 text, so malformed base64 can be sent. The overload below encodes real bytes.
QString data(int seq, const QString& base64)
{
    return QStringLiteral("<data xmlns='%1' sid='{sid}' seq='%2'>%3</data>").arg(NS_IBB).arg(seq).arg(base64);
}

QString data(int seq, const QByteArray& bytes)
{
    return data(seq, QString::fromLatin1(bytes.toBase64()));
}

QString close()
{
    return QStringLiteral("<close xmlns='%1' sid='{sid}'/>").arg(NS_IBB);
}

// Runs jobs (see tests/peers/components/ibbsteps.py) in a peer that reads
// them from standard input and prints the replies.
class JobRunner
{
public:
    // Holds the process by reference, so the process must outlive the runner. `lines` returns the
    // peer's output lines not yet handed over.
    explicit JobRunner(QProcess& process, std::function<QList<QByteArray>()> lines)
        : m_process(process)
        , m_lines(std::move(lines))
    {
    }

    // Sends the steps to `to` on `sid`; gives each reply ("result" or the
    // error condition) once the peer reports the job done.
    QStringList run(const QString& to, const QString& sid, const QStringList& steps, QJsonObject job = {})
    {
        // Job ids count up per runner from "job1", so the done record of this job can be told from
        // earlier ones.
        const QString id = QStringLiteral("job%1").arg(++m_jobs);
        job.insert("to", to);
        job.insert("sid", sid);
        job.insert("id", id);
        QJsonArray array;
        for (const QString& step : steps)
            array.append(QJsonObject{{"xml", step}});
        job.insert("steps", array);
        // One compact JSON object per line, ended by a newline.
        m_process.write(QJsonDocument(job).toJson(QJsonDocument::Compact) + '\n');
        QStringList replies;
        bool done = false;
        test_support::waitUntil(
            [&] {
                // Every record is kept in m_records. Each record carrying "step" adds one reply:
                // "result" for a result, otherwise its error condition.
                for (const QByteArray& line : m_lines()) {
                    const QJsonObject record = QJsonDocument::fromJson(line).object();
                    m_records.append(record);
                    if (record.contains("step"))
                        replies << (record.value("type").toString() == "result" ? QStringLiteral("result")
                                                                                 : record.value("condition").toString());
                    // Only the done record naming this job's id ends the wait.
                    if (record.value("done").toString() == id)
                        done = true;
                }
                return done;
            },
            30000);
        // After 30 seconds without a done record, this marker makes the reply comparison fail with
        // a readable reason.
        if (!done)
            replies << QStringLiteral("job not done");
        return replies;
    }

    QList<QJsonObject> records() const { return m_records; }

private:
    QProcess& m_process;
    std::function<QList<QByteArray>()> m_lines;
    QList<QJsonObject> m_records;
    int m_jobs = 0;
};

class TransferLive : public ::testing::Test
{
protected:
    // Requires the test home and a valid Prosody fixture. Empties the transfers folder, so
    // listing() sees only this test's files. Writes a random picture and starts the avatar
    // component with its path. Registers translators and the login step before signing in.
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(env.valid) << "the prosody fixture did not run";
        peers::pointClientAtProsody();

        folder = settings::SettingsManager::getTransfersDirectory();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(pictureDir.isValid());
        picture = randomBytes(20000);
        QFile file(pictureDir.filePath("picture.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
        file.close();
        ASSERT_TRUE(service.start("avatar_service.py", "avatar", {"--picture", file.fileName()}));

        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        ibb::TransferManager::registerTranslators();
        // Step managers are cleared before the login step is registered, so steps registered by an
        // earlier test are not kept.
        session_manager::LoginSequenceController::clearStepManagers();
        TransferManager::registerLoginStep();

        session = SessionManager::getInstance();
        QSignalSpy established(session, &SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &SessionManager::notifySignInError);
        // The resource gets a hash of the test name appended, so each test signs in as a different
        // full JID.
        aliceJid = env.jid("alice") + QStringLiteral("/velmoramac")
                   + QString::number(qHash(QString::fromUtf8(
                       ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        ASSERT_TRUE(session->signIn(std::make_shared<object_library::JabberId>(aliceJid),
                                    env.passwords.value("alice")));
        // Waits for either success or an error, for at most 20 seconds, so a failed sign-in ends
        // the wait early.
        ASSERT_TRUE(test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 20000));
        ASSERT_EQ(established.count(), 1) << "sign-in errors: " << errors.count();
        // The runner reads the component's output, and it is built only after Alice is online.
        runner = std::make_unique<JobRunner>(service.peer().process(), [this] { return service.lines(); });
    }

    // Signs out and waits, clears the login steps so they don't leak into the next test, then
    // stops the component.
    void TearDown() override
    {
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        service.stop();
    }

    static Transaction::TransactionResult ask(const std::shared_ptr<Transaction>& request)
    {
        // The spy is attached before the command is queued, so an answer arriving at once is not
        // missed. With no answer within 15 seconds the result is TRANSACTION_TIMEOUT; otherwise it
        // is the first argument of the first signal.
        QSignalSpy answered(request.get(), &Transaction::notifyResponseReady);
        CommandProcessor::getInstance()->addCommand(request);
        if (!test_support::waitUntil([&] { return answered.count() > 0; }, 15000))
            return Transaction::TRANSACTION_TIMEOUT;
        return answered.at(0).at(0).value<Transaction::TransactionResult>();
    }

    // A stream registered in advance, as the avatar component does with the
    // stream id the service answered.
    std::shared_ptr<TransferSession> expect(const QString& sid)
    {
        // Registers a receive stream for `sid` with the other two arguments empty.
        return TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    }

    // Hidden and system files are counted too, so a dot-file or part-file left behind would also
    // fail the checks.
    QStringList listing() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QString folder;
    QTemporaryDir pictureDir;
    QByteArray picture;
    peers::Component service;
    std::unique_ptr<JobRunner> runner;
    SessionManager* session = nullptr;
    QString aliceJid;
};

TEST_F(TransferLive, PushedPictureArrivesIntact)
{
    const auto request =
        std::make_shared<GetVelmoraAvatar>(std::make_shared<object_library::JabberId>("bob@velmora.test"), QString());
    std::shared_ptr<TransferSession> session;
    std::unique_ptr<QSignalSpy> ended;
    // As the avatar component will: register the stream when the answer
    // names it.
    QObject::connect(request.get(), &Transaction::notifyResponseReady, [&](Transaction::TransactionResult) {
        session = TransferManager::getInstance()->startReceiveStream(QString(), request->getSid(), QString());
        ended = std::make_unique<QSignalSpy>(session.get(), &TransferSession::notifySessionEnded);
    });
    ASSERT_EQ(ask(request), Transaction::TRANSACTION_SUCCESS);
    // The service answers with the hex MD5 of the picture it will push.
    EXPECT_EQ(request->getServerMD5(), QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex());
    ASSERT_FALSE(request->getSid().isEmpty());
    ASSERT_TRUE(session);
    ASSERT_TRUE(test_support::waitUntil([&] { return ended->count() > 0; }, 20000))
        << service.lines().join('\n').constData() << service.peer().process().readAllStandardError().constData();
    ASSERT_EQ(ended->count(), 1);
    // The second argument of notifySessionEnded is true here, and false in the hostile cases
    // below.
    EXPECT_TRUE(ended->at(0).at(1).toBool());
    EXPECT_EQ(session->getState(), TransferSession::CLOSED);
    EXPECT_EQ(session->getOfferedFileName(), "picture.png");
    EXPECT_EQ(session->getMimeType(), "image/png");
    // The received file is found at the session's file path joined with its file name.
    const QString path = session->getFilePath() + QLatin1Char('/') + session->getFileName();
    EXPECT_EQ(sha256(test_support::readFile(path)), sha256(picture));
    EXPECT_EQ(listing(), QStringList{session->getFileName()});
    // The component's own report that it finished the push.
    EXPECT_TRUE(service.waitForLine("\"ok\": true").size() > 0);
}

TEST_F(TransferLive, OwnAvatarRoundTripsThroughTheVCard)
{
    const QByteArray bytes = randomBytes(3000);
    auto avatar = std::make_shared<object_library::AvatarData>(bytes, "image/jpeg", 128, 128, QString());
    // Stores a random picture in Alice's own vCard, then fetches it back by her bare JID. Bytes
    // and MIME type must match.
    ASSERT_EQ(ask(std::make_shared<SetAvatar>(avatar, session->getJabberId())), Transaction::TRANSACTION_SUCCESS);
    const auto fetch =
        std::make_shared<GetAvatar>(std::make_shared<object_library::JabberId>(peers::prosody().jid("alice")), false);
    ASSERT_EQ(ask(fetch), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(sha256(fetch->getAvatarData()->getData()), sha256(bytes));
    EXPECT_EQ(fetch->getAvatarData()->getMime(), "image/jpeg");
}

// One hostile stream from the avatar service: its requests after a valid
// offer, the replies they get, and the end.
struct HostileCase {
    // `steps` follow a valid offer. `replies` are those expected after the offer's own "result".
    const char* name;
    QStringList steps;
    QStringList replies;
};

void PrintTo(const HostileCase& row, std::ostream* os)
{
    *os << row.name;
}

class HostileService : public TransferLive, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileService, GetsItsErrorAndLeavesNothing)
{
    // A fresh stream id, registered before the job runs, so the offer meets an expected stream.
    // The session must end exactly once, unsuccessfully, with the folder empty.
    const QString sid = TransferManager::getInstance()->generateSID();
    const auto session = expect(sid);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    EXPECT_EQ(runner->run(aliceJid, sid, QStringList{offer("picture.png", 10)} + GetParam().steps),
              QStringList{"result"} + GetParam().replies);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(1).toBool());
    EXPECT_EQ(listing(), QStringList());
}

// Block size 4 and sequence numbers starting at 0. Starting at 1, repeating 0 or jumping to 2 is
// an unexpected request. Five bytes in a block of four is not acceptable. Malformed base64 is a
// bad request. Block size 0 is a bad request and 65536 a resource constraint. Data before open is
// unexpected, and data after close finds no stream. "ClosedHalfWay" sends 4 of the 10 offered
// bytes: every step is answered with a result, yet the session still ends unsuccessfully.
INSTANTIATE_TEST_SUITE_P(
    Peers, HostileService,
    ::testing::Values(
        HostileCase{"OutOfOrder", {open("4"), data(1, QByteArray("abcd"))}, {"result", "unexpected-request"}},
        HostileCase{"Repeated",
                    {open("4"), data(0, QByteArray("abcd")), data(0, QByteArray("abcd"))},
                    {"result", "result", "unexpected-request"}},
        HostileCase{"Skipped",
                    {open("4"), data(0, QByteArray("abcd")), data(2, QByteArray("abcd"))},
                    {"result", "result", "unexpected-request"}},
        HostileCase{"OneByteOverBlockSize", {open("4"), data(0, QByteArray("abcde"))}, {"result", "not-acceptable"}},
        HostileCase{"BadBase64", {open("4"), data(0, QStringLiteral("YW!j"))}, {"result", "bad-request"}},
        HostileCase{"BlockSizeZero", {open("0")}, {"bad-request"}},
        HostileCase{"BlockSize65536", {open("65536")}, {"resource-constraint"}},
        HostileCase{"DataBeforeOpen", {data(0, QByteArray("abcd"))}, {"unexpected-request"}},
        HostileCase{"DataAfterClose",
                    {open("4"), data(0, QByteArray("abcd")), close(), data(1, QByteArray("abcd"))},
                    {"result", "result", "result", "item-not-found"}},
        HostileCase{"ClosedHalfWay", {open("4"), data(0, QByteArray("abcd")), close()}, {"result", "result", "result"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

class OfferedNameLive : public TransferLive, public ::testing::WithParamInterface<const char*>
{
};

// Each hostile offered name is accepted, but the file is stored under 32 hex characters, as the
// only file in the folder. Nothing named "x" or "abs" may appear in the parent directory.
TEST_P(OfferedNameLive, LandsOnlyUnderTheClientsOwnName)
{
    const QString sid = TransferManager::getInstance()->generateSID();
    const auto session = expect(sid);
    EXPECT_EQ(runner->run(aliceJid, sid,
                          {offer(QString::fromUtf8(GetParam()), 4), open("4"), data(0, QByteArray("good")), close()}),
              (QStringList{"result", "result", "result", "result"}));
    EXPECT_EQ(session->getState(), TransferSession::CLOSED);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(session->getFileName()).hasMatch());
    EXPECT_EQ(listing(), QStringList{session->getFileName()});
    EXPECT_EQ(test_support::readFile(folder + "/" + session->getFileName()), "good");
    EXPECT_TRUE(QDir(folder + "/..").entryList({"x", "abs"}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Peers, OfferedNameLive, ::testing::Values("../x", "/abs", ".", "..", "", "x.part"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The names hold characters gtest rejects in test names, so cases are
                             // named by index: Name0, Name1, and so on.
                             return "Name" + std::to_string(info.index);
                         });

// Bob's slixmpp client as the foreign peer.
class BobLive : public TransferLive
{
protected:
    // Runs the base set-up first and stops if it failed, then starts Bob's client and waits up to
    // 120 seconds for it to print READY.
    void SetUp() override
    {
        TransferLive::SetUp();
        if (HasFatalFailure())
            return;
        const peers::ProsodyEnvironment& env = peers::prosody();
        // Standard error is kept apart, so only the client's standard output is parsed for
        // records.
        bob.process().setProcessChannelMode(QProcess::SeparateChannels);
        bob.process().start("/usr/bin/python3",
                            {peers::scriptsDir() + "/ibb-client.py", "--jid", env.jid("bob") + "/phone", "--password",
                             env.passwords.value("bob"), "--host", env.host, "--port", QString::number(env.c2sPort),
                             "--ca", env.caFile});
        ASSERT_TRUE(test_support::waitUntil([&] { return bobOutput().contains("READY"); }, 120000))
            << bob.process().readAllStandardError().constData();
        // Hands over only the lines that start with "{", then clears the buffer so the same
        // records are not read twice.
        bobRunner = std::make_unique<JobRunner>(bob.process(), [this] {
            QList<QByteArray> lines;
            for (const QByteArray& line : bobOutput().split('\n'))
                if (line.startsWith('{'))
                    lines << line;
            pendingBob.clear();
            return lines;
        });
    }
    // Appends newly printed standard output to the buffer and returns everything buffered so far.
    QByteArray bobOutput()
    {
        pendingBob += bob.process().readAllStandardOutput();
        return pendingBob;
    }
    peers::ScriptedPeer bob;
    QByteArray pendingBob;
    std::unique_ptr<JobRunner> bobRunner;
};

TEST_F(BobLive, UnsolicitedOfferIsForbiddenAndLeavesNothing)
{
    const QString sid = TransferManager::getInstance()->generateSID();
    // No stream was registered for this sid: the offer is forbidden, and every later step finds no
    // stream. No session may exist for the sid, and nothing may be written.
    EXPECT_EQ(bobRunner->run(aliceJid, sid, {offer("gift.exe", 4), open("4"), data(0, QByteArray("evil")), close()}),
              (QStringList{"forbidden", "item-not-found", "item-not-found", "item-not-found"}));
    EXPECT_FALSE(TransferManager::getInstance()->getTransferSession(sid));
    EXPECT_EQ(listing(), QStringList());
}

TEST_F(BobLive, ForeignWritesIntoALiveStreamWhileTheRealTransferCompletes)
{
    const QString sid = TransferManager::getInstance()->generateSID();
    const auto session = expect(sid);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // The service opens a stream for 8 bytes and sends the first 4.
    EXPECT_EQ(runner->run(aliceJid, sid, {offer("picture.png", 8), open("4"), data(0, QByteArray("good"))}),
              (QStringList{"result", "result", "result"}));
    // Bob's data and close on the same sid are refused because the stream is not his.
    EXPECT_EQ(bobRunner->run(aliceJid, sid, {data(1, QByteArray("evil")), close()}),
              (QStringList{"item-not-found", "item-not-found"}));
    // The service then sends sequence 1 and closes, completing the transfer.
    EXPECT_EQ(runner->run(aliceJid, sid, {data(1, QByteArray("data")), close()}), (QStringList{"result", "result"}));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
    // The content "gooddata" shows that none of Bob's bytes were written.
    EXPECT_EQ(test_support::readFile(folder + "/" + session->getFileName()), "gooddata");
}

} // namespace
