// In-band transfers on the command bus, with the peer's stanzas delivered
// as a server passes them on: the pushed file completes under the client's
// own name; hostile streams (sequence numbers, block sizes, Base64, state,
// foreign senders, unsolicited offers) get their one error reply each, end
// as failed and leave nothing in the transfers folder; offered names never
// reach the disk; the purge follows an injected monotonic clock; and the
// client's own outgoing stream walks offer, open, blocks and close.
#include "fakechannel.h"

#include "command_processor/commandprocessor.h"
#include "ibb/transfermanager.h"
#include "ibb/transfersession.h"
#include "media_translators/transfertranslators.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace command_library;
using command_processor::CommandProcessor;
using ibb::TransferManager;
using ibb::TransferSession;

namespace {

// The sender whose offers are taken, even for a stream id with no registered session. A session it
// opens then expects exactly this bare address, so the same domain with "/other" is refused.
const QString SERVICE = QStringLiteral("avatar.velmora.test");
// A foreign sender in the receive cases, and the recipient of the outgoing stream in the Outgoing
// cases.
const QString BOB = QStringLiteral("bob@velmora.test/phone");
// Error conditions are child elements in this namespace; request() reads the condition name from
// it.
const QString NS_STANZAS = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");

// The size is passed as text so that negative and non-numeric sizes can be offered. A method other
// than the default lets a case offer no usable stream method.
QString offer(const QString& sid, const QString& name, const QString& size,
              const QString& method = QStringLiteral("http://jabber.org/protocol/ibb"))
{
    // The name is HTML-escaped and its apostrophes become &#39; because every attribute is
    // single-quoted. The four-argument arg() fills %1 to %4 in one pass, so a name containing "%3"
    // is not substituted again.
    return QStringLiteral("<si xmlns='http://jabber.org/protocol/si' id='%1' mime-type='image/png' "
                          "profile='http://jabber.org/protocol/si/profile/file-transfer'>"
                          "<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='%2' size='%3'/>"
                          "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
                          "type='form'><field var='stream-method' type='list-single'><option><value>%4</value>"
                          "</option></field></x></feature></si>")
        .arg(sid, name.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")), size, method);
}

// The block size is text so that "0" and "65536" can reach the parser unchanged.
QString open(const QString& sid, const QString& blockSize)
{
    return QStringLiteral("<open xmlns='http://jabber.org/protocol/ibb' sid='%1' block-size='%2' stanza='iq'/>")
        .arg(sid, blockSize);
}

// Encodes the bytes as Base64, so every block built here is well formed; only its sequence number
// and length vary.
QString data(const QString& sid, int seq, const QByteArray& bytes)
{
    return QStringLiteral("<data xmlns='http://jabber.org/protocol/ibb' sid='%1' seq='%2'>%3</data>")
        .arg(sid)
        .arg(seq)
        .arg(QString::fromLatin1(bytes.toBase64()));
}

// Puts the text into the block unencoded, so that malformed Base64 can be sent.
QString rawData(const QString& sid, int seq, const QString& text)
{
    return QStringLiteral("<data xmlns='http://jabber.org/protocol/ibb' sid='%1' seq='%2'>%3</data>")
        .arg(sid)
        .arg(seq)
        .arg(text);
}

QString close(const QString& sid)
{
    return QStringLiteral("<close xmlns='http://jabber.org/protocol/ibb' sid='%1'/>").arg(sid);
}

// Wires the identity providers, translators, injected clock, fake channel, processor and transfer
// manager for every case. It also empties the transfers folder, so listing() sees only what the
// current case leaves.
class InBand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client's own address; every iq that request() builds is addressed to this resource.
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [user] { return user; });
        translator::registerTransferTranslators();
        ibb::TransferManager::registerTranslators();
        // The lambda captures this and returns the member now, so a case moves time by assigning
        // to now. TearDown resets the clock to nullptr because the lambda would dangle once the
        // fixture is destroyed.
        TransferSession::setClock([this] { return now; });
        // The channel is attached before startup and detached after shutdown, so both of the
        // processor's ends see it.
        processor()->setChannel(channel);
        processor()->startup();
        TransferManager::getInstance()->startup();
        folder = settings::SettingsManager::getTransfersDirectory();
        // removeRecursively deletes the folder itself, so whatever writes the next received file
        // has to create it again. The push case checks the permissions that folder gets.
        QDir(folder).removeRecursively();
    }
    // Undoes SetUp in reverse: the manager stops before the processor, then the channel, clock and
    // identity providers are cleared.
    void TearDown() override
    {
        TransferManager::getInstance()->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        TransferSession::setClock(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }

    // A fresh stream id for each use: the manager outlives the cases.
    static QString newSid() { return TransferManager::getInstance()->generateSID(); }

    // Delivers one iq set from `from` and gives its one reply: "result" or
    // the error condition.
    QString request(const QString& from, const QString& payload)
    {
        // The count taken before delivery lets the check demand exactly one reply to this one
        // request.
        const int before = channel->sent.size();
        // The pre-increment gives each iq a fresh id, "r1", "r2" and so on, which the reply must
        // echo.
        channel->deliver(QStringLiteral("<iq type='set' id='r%1' from='%2' to='alice@velmora.test/desk'>%3</iq>")
                             .arg(++counter)
                             .arg(from, payload));
        // No reply, or more than one, returns text such as "replies: 0". That text matches no
        // expected condition, so the calling comparison fails.
        if (channel->sent.size() != before + 1)
            return QStringLiteral("replies: %1").arg(channel->sent.size() - before);
        const auto reply = channel->sent.last();
        // The reply must carry the id of the request it answers, not that of an earlier one.
        EXPECT_EQ(reply->getStanzaId(), QStringLiteral("r%1").arg(counter));
        if (reply->getType() == QLatin1String("result"))
            return QStringLiteral("result");
        // For an error reply, only the condition name counts, for example "item-not-found".
        return reply->getTagNameContainingNamespace(NS_STANZAS);
    }

    // Hidden and system entries are listed as well, so a dot-named or hidden leftover would still
    // show.
    QStringList listing() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    QString folder;
    // The starting value of the injected clock in milliseconds. The purge case adds whole seconds
    // to it.
    qint64 now = 1000000;
    int counter = 0;
};

TEST_F(InBand, PushedFileCompletesUnderTheClientsOwnName)
{
    const QString sid = newSid();
    // Registers a READ session for the id before the offer arrives, as a component would.
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    ASSERT_TRUE(session);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // Ten bytes at block size 4 go as blocks of 4, 4 and 2 bytes with sequence numbers 0, 1 and 2.
    const QByteArray picture = "0123456789";

    // The offered size "10" equals the picture's length, so the close after the third block finds
    // every byte written.
    EXPECT_EQ(request(SERVICE, offer(sid, QStringLiteral("picture.png"), QStringLiteral("10"))), "result");
    // The answer to the offer names the method chosen.
    const auto accepted = channel->sent.last()->getStanza();
    // The acceptance goes back to the sender of the offer.
    EXPECT_EQ(accepted->documentElement().attribute("to"), SERVICE);
    // The chosen method sits in a data form of type submit, si/feature/x, which answers the
    // offer's form.
    const QDomElement x = accepted->documentElement().firstChildElement("si").firstChildElement("feature")
                              .firstChildElement("x");
    EXPECT_EQ(x.attribute("xmlns"), "jabber:x:data");
    EXPECT_EQ(x.attribute("type"), "submit");
    EXPECT_EQ(x.firstChildElement("field").attribute("var"), "stream-method");
    EXPECT_EQ(x.firstChildElement("field").firstChildElement("value").text(), "http://jabber.org/protocol/ibb");

    EXPECT_EQ(request(SERVICE, open(sid, "4")), "result");
    EXPECT_EQ(request(SERVICE, data(sid, 0, picture.mid(0, 4))), "result");
    EXPECT_EQ(request(SERVICE, data(sid, 1, picture.mid(4, 4))), "result");
    // mid(8) takes the last two bytes, under the block size, which is allowed for a final block.
    EXPECT_EQ(request(SERVICE, data(sid, 2, picture.mid(8))), "result");
    // Before the close only the partial file exists, under the session's own name plus ".part".
    EXPECT_EQ(listing(), QStringList{session->getFileName() + ".part"});
    EXPECT_EQ(request(SERVICE, close(sid)), "result");

    // Argument 1 of the end signal is its success flag.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
    EXPECT_EQ(session->getState(), TransferSession::CLOSED);
    // After the close the ".part" file has been renamed; nothing else is in the folder.
    EXPECT_EQ(listing(), QStringList{session->getFileName()});
    EXPECT_EQ(session->getFilePath(), folder);
    EXPECT_EQ(test_support::readFile(folder + "/" + session->getFileName()), picture);
    // The recreated folder must not be readable by group or others.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// One hostile stream: the requests the peer sends after the offer, the
// replies they must get, and whether the stream ends (always as failed).
struct HostileCase {
    const char* name;
    // A plain function pointer; the captureless lambdas in the table convert to it. It takes the
    // sid because each run draws a fresh one.
    QStringList (*steps)(const QString& sid);
    QStringList replies;
    // Every row in the table keeps the default, so each hostile stream ends failed.
    bool ends = true;
    // Ten bytes unless a row offers less, for example 3 in the case that sends a 4-byte block.
    qint64 offeredSize = 10;
};

// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const HostileCase& row, std::ostream* os)
{
    *os << row.name;
}

class HostileStream : public InBand, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileStream, GetsItsErrorAndLeavesNothing)
{
    const HostileCase& row = GetParam();
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // The offer itself is always accepted; only the later steps are hostile.
    ASSERT_EQ(request(SERVICE, offer(sid, "picture.png", QString::number(row.offeredSize))), "result");

    QStringList replies;
    // Collects every step's reply, so that a single comparison shows the whole exchange when it
    // differs.
    for (const QString& step : row.steps(sid))
        replies << request(SERVICE, step);
    EXPECT_EQ(replies, row.replies);
    ASSERT_EQ(ended.count(), row.ends ? 1 : 0);
    if (row.ends)
        EXPECT_FALSE(ended.at(0).at(1).toBool());
    // Neither a ".part" file nor a final file may remain after a failed end.
    EXPECT_EQ(listing(), QStringList());
}

// Exactly the block size 4 that the rows open with.
const QByteArray FOUR = "abcd";

// With block size 4 and 10 bytes offered unless noted: a 5-byte block or one past the offered size
// gets not-acceptable, and a block size of 65536 gets resource-constraint. A close after 4 of 10
// bytes is answered "result" yet still ends the stream failed.
INSTANTIATE_TEST_SUITE_P(
    Peers, HostileStream,
    ::testing::Values(
        HostileCase{"OutOfOrder",
                    [](const QString& sid) { return QStringList{open(sid, "4"), data(sid, 1, FOUR)}; },
                    {"result", "unexpected-request"}},
        HostileCase{"Repeated",
                    [](const QString& sid) {
                        // Sequence number 0 twice: the second copy is refused rather than written
                        // again.
                        return QStringList{open(sid, "4"), data(sid, 0, FOUR), data(sid, 0, FOUR)};
                    },
                    {"result", "result", "unexpected-request"}},
        HostileCase{"Skipped",
                    [](const QString& sid) {
                        // Sequence number 1 is skipped, so block 2 arrives out of order.
                        return QStringList{open(sid, "4"), data(sid, 0, FOUR), data(sid, 2, FOUR)};
                    },
                    {"result", "result", "unexpected-request"}},
        HostileCase{"OneByteOverBlockSize",
                    [](const QString& sid) { return QStringList{open(sid, "4"), data(sid, 0, "abcde")}; },
                    {"result", "not-acceptable"}},
        HostileCase{"PastTheOfferedSize",
                    [](const QString& sid) { return QStringList{open(sid, "4"), data(sid, 0, FOUR)}; },
                    {"result", "not-acceptable"}, true, 3},
        HostileCase{"BadBase64",
                    [](const QString& sid) { return QStringList{open(sid, "4"), rawData(sid, 0, "YWJj!!==")}; },
                    {"result", "bad-request"}},
        HostileCase{"Base64WithoutPadding",
                    [](const QString& sid) { return QStringList{open(sid, "4"), rawData(sid, 0, "YWJ")}; },
                    {"result", "bad-request"}},
        HostileCase{"SeqNotANumber",
                    [](const QString& sid) {
                        // Written by hand because data() takes an int; here the sequence number
                        // alone is malformed.
                        return QStringList{open(sid, "4"), QStringLiteral("<data xmlns='http://jabber.org/protocol/"
                                                                          "ibb' sid='%1' seq='x'>YWJj</data>")
                                                               .arg(sid)};
                    },
                    {"result", "bad-request"}},
        HostileCase{"BlockSizeZero", [](const QString& sid) { return QStringList{open(sid, "0")}; },
                    {"bad-request"}},
        HostileCase{"BlockSizeTooLarge", [](const QString& sid) { return QStringList{open(sid, "65536")}; },
                    {"resource-constraint"}},
        HostileCase{"DataBeforeOpen", [](const QString& sid) { return QStringList{data(sid, 0, FOUR)}; },
                    {"unexpected-request"}},
        HostileCase{"DataAfterClose",
                    [](const QString& sid) {
                        // The close, after 4 of 10 bytes, ends the session, so the later block
                        // finds no stream at all.
                        return QStringList{open(sid, "4"), data(sid, 0, FOUR), close(sid), data(sid, 1, FOUR)};
                    },
                    {"result", "result", "result", "item-not-found"}},
        HostileCase{"OpenedTwice", [](const QString& sid) { return QStringList{open(sid, "4"), open(sid, "4")}; },
                    {"result", "unexpected-request"}},
        HostileCase{"ClosedHalfWay",
                    [](const QString& sid) { return QStringList{open(sid, "4"), data(sid, 0, FOUR), close(sid)}; },
                    {"result", "result", "result"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(InBand, UnsolicitedOfferIsForbiddenAndCreatesNothing)
{
    const QString sid = newSid();
    // The count taken first shows the refused offer adds no session.
    const int sessions = TransferManager::getInstance()->sessionCount();
    EXPECT_EQ(request(BOB, offer(sid, "x.png", "4")), "forbidden");
    EXPECT_FALSE(TransferManager::getInstance()->getTransferSession(sid));
    EXPECT_EQ(TransferManager::getInstance()->sessionCount(), sessions);
    // Nor does any later step of that stream find anything.
    EXPECT_EQ(request(BOB, open(sid, "4")), "item-not-found");
    EXPECT_EQ(request(BOB, data(sid, 0, FOUR)), "item-not-found");
    EXPECT_EQ(request(BOB, close(sid)), "item-not-found");
    EXPECT_EQ(listing(), QStringList());
}

// An offer from SERVICE alone creates a session, in state INITIATED.
TEST_F(InBand, TheServiceMayOfferBeforeItsAnswerArrives)
{
    const QString sid = newSid();
    EXPECT_EQ(request(SERVICE, offer(sid, "p.png", "4")), "result");
    const auto session = TransferManager::getInstance()->getTransferSession(sid);
    ASSERT_TRUE(session);
    // The component registers it later all the same: one session.
    EXPECT_EQ(TransferManager::getInstance()->startReceiveStream(QString(), sid, QString()), session);
    EXPECT_EQ(session->getState(), TransferSession::INITIATED);
}

TEST_F(InBand, ForeignSenderCannotWriteIntoALiveStream)
{
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // The stream exists but this sender is not its peer, so it gets item-not-found, not forbidden,
    // and the state stays NIL.
    EXPECT_EQ(request(BOB, offer(sid, "p.png", "8")), "item-not-found");
    EXPECT_EQ(session->getState(), TransferSession::NIL);
    EXPECT_EQ(request(SERVICE, offer(sid, "p.png", "8")), "result");
    EXPECT_EQ(request(BOB, open(sid, "4")), "item-not-found");
    EXPECT_EQ(request(SERVICE, open(sid, "4")), "result");
    // Refused blocks consume no sequence number: the service's own block 0 is accepted next.
    EXPECT_EQ(request(BOB, data(sid, 0, "evil")), "item-not-found");
    EXPECT_EQ(request(SERVICE, data(sid, 0, "good")), "result");
    EXPECT_EQ(request(BOB, close(sid)), "item-not-found");
    // Even the service's own domain from another resource is not the peer
    // that offered the stream.
    EXPECT_EQ(request(SERVICE + "/other", data(sid, 1, "evil")), "item-not-found");
    EXPECT_EQ(request(SERVICE, data(sid, 1, "data")), "result");
    // 4 + 4 bytes equal the offered 8, so this close completes the file successfully.
    EXPECT_EQ(request(SERVICE, close(sid)), "result");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
    EXPECT_EQ(test_support::readFile(folder + "/" + session->getFileName()), "gooddata");
}

TEST_F(InBand, EveryRequestIsAnsweredOnce)
{
    // Requests that find no stream, or cannot be read at all.
    EXPECT_EQ(request(SERVICE, open("unknown", "4")), "item-not-found");
    EXPECT_EQ(request(SERVICE, close("unknown")), "item-not-found");
    EXPECT_EQ(request(SERVICE, "<open xmlns='http://jabber.org/protocol/ibb' block-size='4'/>"), "bad-request");
    EXPECT_EQ(request(SERVICE, "<si xmlns='http://jabber.org/protocol/si'/>"), "bad-request");
    // The service's offers that cannot be taken.
    EXPECT_EQ(request(SERVICE, offer(newSid(), "p.png", "-1")), "bad-request");
    EXPECT_EQ(request(SERVICE, offer(newSid(), "p.png", "ten")), "bad-request");
    // Offering only a method the client does not take is refused as bad-request.
    EXPECT_EQ(request(SERVICE, offer(newSid(), "p.png", "4", "http://jabber.org/protocol/bytestreams")),
              "bad-request");
    // The refusal also carries no-valid-streams in the si namespace.
    const auto refused = channel->sent.last()->getStanza()->documentElement().firstChildElement("error");
    EXPECT_EQ(refused.firstChildElement("no-valid-streams").attribute("xmlns"), "http://jabber.org/protocol/si");
    // Results and errors are never answered.
    const int sent = channel->sent.size();
    channel->deliver("<iq type='result' id='x1' from='avatar.velmora.test'><open "
                     "xmlns='http://jabber.org/protocol/ibb' sid='s' block-size='4'/></iq>");
    channel->deliver("<iq type='error' id='x2' from='avatar.velmora.test'><close "
                     "xmlns='http://jabber.org/protocol/ibb' sid='s'/></iq>");
    EXPECT_EQ(channel->sent.size(), sent);
    EXPECT_EQ(listing(), QStringList());
}

TEST_F(InBand, LargeSizesAreSixtyFourBit)
{
    const QString sid = newSid();
    // 5000000000 is more than twice the largest 32-bit signed value, 2147483647, so it must
    // survive parsing as a 64-bit size.
    EXPECT_EQ(request(SERVICE, offer(sid, "big.bin", "5000000000")), "result");
    EXPECT_EQ(TransferManager::getInstance()->getTransferSession(sid)->getFileSize(), Q_INT64_C(5000000000));
}

class OfferedName : public InBand, public ::testing::WithParamInterface<QString>
{
};

TEST_P(OfferedName, ChoosesNothingOnDisk)
{
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    // Two bytes offered and two sent in "ok", so every name reaches a completed file.
    ASSERT_EQ(request(SERVICE, offer(sid, GetParam(), "2")), "result");
    ASSERT_EQ(request(SERVICE, open(sid, "4")), "result");
    ASSERT_EQ(request(SERVICE, data(sid, 0, "ok")), "result");
    ASSERT_EQ(request(SERVICE, close(sid)), "result");
    // Kept for display as the XML attribute carried it (blanks normalised).
    EXPECT_EQ(session->getOfferedFileName(), QString(GetParam()).replace('\t', ' ').replace('\n', ' '));
    // The name on disk is 32 lowercase hex digits, whatever was offered.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(session->getFileName()).hasMatch());
    EXPECT_EQ(listing(), QStringList{session->getFileName()});
    // Nothing named after the offered names appears beside the transfers folder.
    EXPECT_TRUE(QDir(folder + "/..").entryList({"x", "abs"}).isEmpty());
}

// Covers parent-relative, absolute, dot and empty names, a ".part" suffix, a 300-character name,
// blanks, and backslash traversal.
INSTANTIATE_TEST_SUITE_P(Peers, OfferedName,
                         ::testing::Values(QString("../x"), QString("/abs"), QString("."), QString(".."), QString(),
                                           QString("x.part"), QString(300, QLatin1Char('n')),
                                           QString("a\tb\nc"), QString("..\\..\\x")),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // Test names are built from the index because gtest accepts only
                             // letters, digits and underscores, and these parameters contain other
                             // characters.
                             return "Name" + std::to_string(info.index);
                         });

// The purge, on the injected clock: a closed session goes 40 to 60 seconds
// after its last activity, an idle one is ended 300 to 320 seconds after.
struct PurgeCase {
    const char* name;
    // Whether the peer closes the stream right after the offer.
    bool close;
    int lastKeptSecond;   // still in the map at this purge
    int goneSecond;       // gone at this purge
    int endsAtPurge;      // end signals the purge itself adds
};

void PrintTo(const PurgeCase& row, std::ostream* os)
{
    *os << row.name;
}

class Purge : public InBand, public ::testing::WithParamInterface<PurgeCase>
{
};

TEST_P(Purge, FollowsTheMonotonicClock)
{
    const PurgeCase& row = GetParam();
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // With size "0", a close straight after the offer has every byte written, so the Closed row
    // ends successfully and keeps its file.
    ASSERT_EQ(request(SERVICE, offer(sid, "p.png", "0")), "result");
    if (row.close)
        ASSERT_EQ(request(SERVICE, close(sid)), "result");
    // The Closed row has already signalled its end at the close; only ends added by purges count
    // below.
    const int before = ended.count();
    const qint64 start = now;
    auto* manager = TransferManager::getInstance();
    // Advances the clock in steps of TIMER_INTERVAL seconds, with one purge per step, up to the
    // second where the session must be gone.
    for (int second = TransferManager::TIMER_INTERVAL; second <= row.goneSecond;
         second += TransferManager::TIMER_INTERVAL) {
        // Seconds become milliseconds: step 40 puts the clock at start plus 40000.
        now = start + second * 1000;
        manager->purge();
        if (second <= row.lastKeptSecond)
            EXPECT_EQ(manager->getTransferSession(sid), session) << "at " << second << " s";
    }
    EXPECT_FALSE(manager->getTransferSession(sid));
    EXPECT_EQ(ended.count() - before, row.endsAtPurge);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(1).toBool(), row.close);
    // Gone means gone: no further purge signals it again.
    now += 1000000;
    manager->purge();
    EXPECT_EQ(ended.count(), 1);
    // The Closed row keeps its completed file; the Idle row was never opened, so nothing is left.
    EXPECT_EQ(listing().size(), row.close ? 1 : 0);
}

// Closed is still held at 20 s and gone by 40 s; Idle is still held at 280 s and gone by 300 s,
// where the purge adds its one failed end.
INSTANTIATE_TEST_SUITE_P(Sessions, Purge,
                         ::testing::Values(PurgeCase{"Closed", true, 20, 40, 0},
                                           PurgeCase{"Idle", false, 280, 300, 1}),
                         [](const ::testing::TestParamInfo<PurgeCase>& info) { return std::string(info.param.name); });

TEST_F(InBand, SequenceNumbersWrapAfter65535)
{
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    // Block size 1 and 65538 bytes take 65538 blocks, two more than sequence numbers 0 to 65535.
    ASSERT_EQ(request(SERVICE, offer(sid, "p.bin", "65538")), "result");
    ASSERT_EQ(request(SERVICE, open(sid, "1")), "result");
    // Feeds 65536 one-byte blocks, sequence numbers 0 to 65535, straight into the session,
    // bypassing the bus.
    for (int block = 0; block <= TransferSession::MAX_SEQ; ++block)
        ASSERT_EQ(session->appendChunk("x", block), TransferSession::CHUNK_ACCEPTED) << block;
    // Sets the state explicitly before the next block goes over the bus.
    session->changeState(TransferSession::TRANSFERRING);
    // 65536 is above MAX_SEQ, so the number itself is malformed; it is not treated as a wrap to 0.
    EXPECT_EQ(request(SERVICE, data(sid, 65536, "x")), "bad-request");
}

TEST_F(InBand, SequenceNumberZeroFollows65535)
{
    const QString sid = newSid();
    const auto session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString());
    ASSERT_EQ(request(SERVICE, offer(sid, "p.bin", "65538")), "result");
    ASSERT_EQ(request(SERVICE, open(sid, "1")), "result");
    for (int block = 0; block <= TransferSession::MAX_SEQ; ++block)
        ASSERT_EQ(session->appendChunk("x", block), TransferSession::CHUNK_ACCEPTED) << block;
    // After 65535 the next number is 0, then 1; these two bytes make up the 65538 offered.
    EXPECT_EQ(request(SERVICE, data(sid, 0, "y")), "result");
    EXPECT_EQ(request(SERVICE, data(sid, 1, "z")), "result");
    EXPECT_EQ(request(SERVICE, close(sid)), "result");
    EXPECT_EQ(session->getState(), TransferSession::CLOSED);
}

// The client's own stream to bob: offer, open, blocks of the block size
// with consecutive sequence numbers, close; the answer to the close ends it.
class Outgoing : public InBand
{
protected:
    // Each byte is set to i * 7 truncated to a char, so blocks differ and a misplaced block would
    // show when compared.
    std::shared_ptr<TransferSession> start(int fileSize, int blockSize)
    {
        EXPECT_TRUE(directory.isValid());
        QFile file(directory.filePath("out.bin"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        payload = QByteArray(fileSize, 'q');
        for (int i = 0; i < fileSize; ++i)
            payload[i] = static_cast<char>(i * 7);
        file.write(payload);
        file.close();
        // Starting the stream sends the offer at once, as the first stanza on the channel.
        return TransferManager::getInstance()->startSendStream(
            QString(), directory.path(), "out.bin", std::make_shared<object_library::JabberId>(BOB),
            "application/octet-stream", blockSize);
    }
    // Answers the last request the client sent.
    void answer(const QString& type = QStringLiteral("result"))
    {
        // Answers by the id of the most recent stanza, so each call answers what the client just
        // sent.
        const auto last = channel->sent.last();
        channel->deliver(QStringLiteral("<iq type='%1' id='%2' from='%3'>%4</iq>")
                             .arg(type, last->getStanzaId(), BOB,
                                  type == "error" ? "<error type='cancel'><not-acceptable "
                                                    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
                                                  : ""));
    }
    QDomElement lastPayload() const
    {
        // The payload is the first child of the iq.
        return channel->sent.last()->getStanza()->documentElement().firstChildElement();
    }
    // The temporary directory and the file in it are removed when the fixture is destroyed.
    QTemporaryDir directory;
    QByteArray payload;
};

TEST_F(Outgoing, SendsTheFileBlockByBlock)
{
    // 10000 bytes at 4096 per block make three blocks: 4096, 4096 and 1808.
    const auto session = start(10000, 4096);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    ASSERT_EQ(channel->sent.size(), 1);
    EXPECT_EQ(lastPayload().tagName(), "si");
    EXPECT_EQ(lastPayload().attribute("id"), session->getSid());
    EXPECT_EQ(lastPayload().firstChildElement("file").attribute("size"), "10000");
    // The sid is in the braced 36-character form of hex digits and dashes.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f-]{36}\\}$").match(session->getSid()).hasMatch());
    // The answer to the offer makes the session send its open.
    answer();
    EXPECT_EQ(lastPayload().tagName(), "open");
    EXPECT_EQ(lastPayload().attribute("block-size"), "4096");
    QByteArray received;
    QStringList seqs;
    for (int block = 0; block < 3; ++block) {
        // Each answer makes the next request go out; the first one here answers the open.
        answer();
        ASSERT_EQ(lastPayload().tagName(), "data");
        seqs << lastPayload().attribute("seq");
        received += QByteArray::fromBase64(lastPayload().text().toLatin1());
    }
    EXPECT_EQ(seqs, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(received, payload);
    // The answer to the last block makes the session send its close.
    answer();
    EXPECT_EQ(lastPayload().tagName(), "close");
    // The session does not end until its close is answered.
    EXPECT_EQ(ended.count(), 0);
    answer();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
}

TEST_F(Outgoing, AnErrorAnswerEndsIt)
{
    const auto session = start(10, 4);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    answer();
    // An error answer to the open ends the stream failed, in state ENDED.
    answer("error");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(1).toBool());
    EXPECT_EQ(session->getState(), TransferSession::ENDED);
}

TEST_F(Outgoing, TheReceiversCloseEndsItAsFailed)
{
    const auto session = start(10, 4);
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    answer();
    answer();
    // A WRITE session takes no open or data from its recipient, and no close from any other
    // address.
    EXPECT_EQ(request(BOB, open(session->getSid(), "4")), "item-not-found");
    EXPECT_EQ(request(BOB, data(session->getSid(), 0, "abcd")), "item-not-found");
    EXPECT_EQ(request(QStringLiteral("carol@velmora.test/x"), close(session->getSid())), "item-not-found");
    EXPECT_EQ(ended.count(), 0);
    // The recipient's close comes after only the offer and open were answered, so the stream ends
    // failed.
    EXPECT_EQ(request(BOB, close(session->getSid())), "result");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(1).toBool());
    // Answers that arrive later change nothing.
    answer();
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(Outgoing, AFileThatDoesNotOpenFailsAtOnce)
{
    const auto session = TransferManager::getInstance()->startSendStream(
        QString(), "/nonexistent-folder", "missing.bin", std::make_shared<object_library::JabberId>(BOB), "a/b", 4096);
    // The spy is created after startSendStream returns and still catches the end, so that signal
    // is emitted later from the event loop.
    QSignalSpy ended(session.get(), &TransferSession::notifySessionEnded);
    // A file that cannot be opened stops the stream before any offer is sent.
    EXPECT_TRUE(channel->sent.isEmpty());
    EXPECT_EQ(session->getState(), TransferSession::ENDED);
    // Waits up to 2000 ms for that later signal.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() == 1; }, 2000));
    EXPECT_FALSE(ended.at(0).at(1).toBool());
}

} // namespace
