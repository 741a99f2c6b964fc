// One upload driven through the command processor against a scripted file
// store on a fake channel: the order of the requests, the blocks with their
// numbers, sizes and progress, how each refusal or silence ends the upload
// and with which code, and what cancelling leaves on the wire.
#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "error_codes/errorcodes.h"
#include "fakechannel.h"
#include "filestore_manager/upload.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/jabberid.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace command_library;
using command_processor::CommandProcessor;
using filestore_manager::Upload;

namespace {

// What the scripted store does with one request: "" answers with a result,
// "silent" leaves it unanswered, anything else is the error condition it
// answers with ("nochild": an error without an error child).
using Policy = std::function<QString(const QDomElement& payload)>;

QString takeEverything(const QDomElement&)
{
    return QString();
}

struct Sent {
    QString kind;  // si, open, data, close
    QString id;
    int seq = -1;
    QByteArray block;  // decoded
};

class UploadOnFakeStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([user] { return user->getDomain(); }, [user] { return user; });
        translator::registerFilestoreTranslators();
        processor()->setChannel(channel);
        processor()->startup();
    }
    void TearDown() override
    {
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }

    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    // Answers each request the upload sends, as the policy says, until the
    // upload signals its end or a failure, or stays quiet for quietMs.
    void serve(Upload& upload, const Policy& policy, int quietMs = 1000)
    {
        QSignalSpy ended(&upload, &Upload::notifyUploadEnded);
        QSignalSpy failed(&upload, &Upload::notifyUploadError);
        serve(policy, [&] { return ended.count() + failed.count() > 0; }, quietMs);
        endedCount += ended.count();
        for (const auto& arguments : failed)
            errors.append(arguments.at(0).value<error_codes::UploadError>());
    }

    void serve(const Policy& policy, const std::function<bool()>& finished, int quietMs)
    {
        while (test_support::waitUntil([&] { return channel->sent.size() > handled || finished(); }, quietMs)) {
            if (channel->sent.size() <= handled)
                break;
            const auto stanza = channel->sent.at(handled++);
            const QDomElement iq = stanza->getStanza()->documentElement();
            const QDomElement payload = iq.firstChildElement();
            Sent record;
            record.kind = payload.tagName();
            record.id = iq.attribute(QStringLiteral("id"));
            if (record.kind == QLatin1String("data")) {
                record.seq = payload.attribute(QStringLiteral("seq")).toInt();
                record.block = QByteArray::fromBase64(payload.text().toLatin1());
            }
            sent.append(record);
            const QString answer = policy(payload);
            if (answer == QLatin1String("silent"))
                continue;
            QString reply;
            if (answer.isEmpty())
                reply = QStringLiteral("<iq type='result' from='saf.velmora.test' to='alice@velmora.test/desk' id='%1'/>");
            else if (answer == QLatin1String("nochild"))
                reply = QStringLiteral("<iq type='error' from='saf.velmora.test' id='%1'/>");
            else
                reply = QStringLiteral("<iq type='error' from='saf.velmora.test' id='%1'><error type='modify'><")
                        + answer
                        + QStringLiteral(" xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
            channel->deliver(reply.arg(record.id));
        }
        // Whatever still comes in the next turns (there must be nothing).
        test_support::waitPeriod(50);
        for (; handled < channel->sent.size(); ++handled) {
            Sent late;
            late.kind = channel->sent.at(handled)->getStanza()->documentElement().firstChildElement().tagName();
            sent.append(late);
        }
    }

    QStringList kinds() const
    {
        QStringList list;
        for (const Sent& s : sent)
            list.append(s.kind);
        return list;
    }

    QList<int> seqs() const
    {
        QList<int> list;
        for (const Sent& s : sent)
            if (s.kind == QLatin1String("data"))
                list.append(s.seq);
        return list;
    }

    QByteArray reassembled() const
    {
        QByteArray bytes;
        for (const Sent& s : sent)
            bytes += s.block;
        return bytes;
    }

    static Upload::Recipients bob()
    {
        return {std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/desk"))};
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    int handled = 0;
    QList<Sent> sent;
    int endedCount = 0;
    QList<error_codes::UploadError> errors;
};

QStringList expectedKinds(int blocks, bool close = true)
{
    QStringList list = {QStringLiteral("si"), QStringLiteral("open")};
    for (int i = 0; i < blocks; ++i)
        list.append(QStringLiteral("data"));
    if (close)
        list.append(QStringLiteral("close"));
    return list;
}

// Block numbers, sizes and progress for files around the block size.
struct BlocksCase {
    const char* name;
    int size;
    QList<int> blockSizes;
    QList<int> progress;
};

void PrintTo(const BlocksCase& c, std::ostream* os) { *os << c.name; }

class Blocks : public UploadOnFakeStore, public ::testing::WithParamInterface<BlocksCase>
{
};

const BlocksCase blocksCases[] = {
    {"OneByte", 1, {1}, {0}},
    {"ExactlyOneBlock", 4096, {4096}, {0}},
    {"OneByteOverOneBlock", 4097, {4096, 1}, {0, 100}},
    {"TwoWholeBlocks", 8192, {4096, 4096}, {0, 50}},
    {"ThreeAndABit", 3 * 4096 + 10, {4096, 4096, 4096, 10}, {0, 33, 66, 100}},
};

TEST_P(Blocks, GoOutNumberedInOrderAndArriveWhole)
{
    const BlocksCase& c = GetParam();
    const QByteArray content = randomBytes(c.size);
    Upload upload(file(QStringLiteral("f.bin"), content), bob(), QString(), QStringLiteral("d"), false);
    QSignalSpy progress(&upload, &Upload::notifyProgress);
    upload.startUpload();
    serve(upload, takeEverything);

    EXPECT_EQ(endedCount, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(upload.getState(), Upload::ENDED);
    EXPECT_EQ(kinds(), expectedKinds(c.blockSizes.size()));
    QList<int> sizes;
    QList<int> numbers;
    for (const Sent& s : sent) {
        if (s.kind == QLatin1String("data")) {
            sizes.append(s.block.size());
            numbers.append(numbers.size());
        }
    }
    EXPECT_EQ(sizes, c.blockSizes);
    EXPECT_EQ(seqs(), numbers);
    EXPECT_EQ(reassembled(), content);
    QList<int> reported;
    for (const auto& arguments : progress)
        reported.append(arguments.at(0).toInt());
    EXPECT_EQ(reported, c.progress);
}

INSTANTIATE_TEST_SUITE_P(Upload, Blocks, ::testing::ValuesIn(blocksCases),
                         [](const ::testing::TestParamInfo<BlocksCase>& info) { return info.param.name; });

// How each refusal or silence of the store ends the upload.
struct RefusalCase {
    const char* name;
    QString refusedKind;  // the request the store does not take
    int refusedSeq;       // for data: which block
    QString answer;       // condition, "nochild" or "silent"
    int blocks;           // file size in whole blocks plus one byte
    QStringList wire;     // what goes out, in order
    int expectedError;    // -1: the upload ends successfully
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public UploadOnFakeStore, public ::testing::WithParamInterface<RefusalCase>
{
};

const RefusalCase refusalCases[] = {
    {"OfferBadRequestMeansTooBig", "si", -1, "bad-request", 2, {"si"}, error_codes::UPLOAD_FILE_SIZE},
    {"OfferForbidden", "si", -1, "forbidden", 2, {"si"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"OfferErrorWithoutCondition", "si", -1, "nochild", 2, {"si"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"OfferUnanswered", "si", -1, "silent", 2, {"si"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"OpenBadRequestIsARefusal", "open", -1, "bad-request", 2, {"si", "open"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"OpenUnanswered", "open", -1, "silent", 2, {"si", "open"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"FirstBlockRefused", "data", 0, "not-acceptable", 2, {"si", "open", "data"},
     error_codes::UPLOAD_SERVICE_REFUSED},
    {"MiddleBlockRefusedStopsTheUploadWithoutClose", "data", 1, "unexpected-request", 3,
     {"si", "open", "data", "data"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"BlockUnanswered", "data", 1, "silent", 3, {"si", "open", "data", "data"}, error_codes::UPLOAD_SERVICE_REFUSED},
    {"CloseRefusedStillEnds", "close", -1, "bad-request", 1, {"si", "open", "data", "data", "close"}, -1},
    {"CloseUnansweredStillEnds", "close", -1, "silent", 1, {"si", "open", "data", "data", "close"}, -1},
};

TEST_P(Refusal, EndsTheUploadWithItsCode)
{
    const RefusalCase& c = GetParam();
    Upload upload(file(QStringLiteral("f.bin"), randomBytes(c.blocks * 4096 + 1)), bob(), QString(), QString(),
                  false);
    upload.setRequestTimeout(test_support::scaled(100));
    upload.startUpload();
    serve(upload, [&](const QDomElement& payload) {
        if (payload.tagName() != c.refusedKind)
            return QString();
        if (c.refusedSeq >= 0 && payload.attribute(QStringLiteral("seq")).toInt() != c.refusedSeq)
            return QString();
        return c.answer;
    });
    EXPECT_EQ(kinds(), c.wire);
    EXPECT_EQ(upload.getState(), Upload::ENDED);
    if (c.expectedError < 0) {
        EXPECT_EQ(endedCount, 1);
        EXPECT_TRUE(errors.isEmpty());
    } else {
        EXPECT_EQ(endedCount, 0);
        EXPECT_EQ(errors, QList<error_codes::UploadError>{static_cast<error_codes::UploadError>(c.expectedError)});
    }
}

INSTANTIATE_TEST_SUITE_P(Upload, Refusal, ::testing::ValuesIn(refusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(UploadOnFakeStore, MissingFileEndsAtOnceAndFailsInALaterTurn)
{
    Upload upload(dir.filePath(QStringLiteral("gone.txt")), bob(), QString(), QString(), false);
    QSignalSpy failed(&upload, &Upload::notifyUploadError);
    upload.startUpload();
    EXPECT_EQ(upload.getState(), Upload::ENDED);
    EXPECT_EQ(failed.count(), 0);
    ASSERT_TRUE(failed.wait(test_support::scaled(2000)));
    EXPECT_EQ(failed.at(0).at(0).value<error_codes::UploadError>(), error_codes::UPLOAD_FILE_NOT_FOUND);
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(UploadOnFakeStore, RequestThatCannotBeWrittenFailsInALaterTurn)
{
    // Nobody signed in: no server domain, so no offer can be addressed.
    translator::SessionIdentity::setProviders([] { return QString(); }, [] { return nullptr; });
    Upload upload(file(QStringLiteral("a.txt"), "abc"), bob(), QString(), QString(), false);
    QSignalSpy failed(&upload, &Upload::notifyUploadError);
    upload.startUpload();
    EXPECT_EQ(failed.count(), 0);
    ASSERT_TRUE(failed.wait(test_support::scaled(2000)));
    EXPECT_EQ(failed.at(0).at(0).value<error_codes::UploadError>(), error_codes::UPLOAD_SERVICE_REFUSED);
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(UploadOnFakeStore, CancelBeforeTheOfferIsAnsweredLetsOneBlockGoThenNothing)
{
    Upload upload(file(QStringLiteral("f.bin"), randomBytes(5 * 4096)), bob(), QString(), QString(), false);
    upload.startUpload();
    upload.cancel();
    serve(upload, takeEverything, 300);
    EXPECT_EQ(kinds(), expectedKinds(1, false));
    EXPECT_EQ(endedCount, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UploadOnFakeStore, CancelPartwaySendsNoFurtherBlockNoCloseAndNoSignal)
{
    Upload upload(file(QStringLiteral("f.bin"), randomBytes(10 * 4096)), bob(), QString(), QString(), false);
    upload.startUpload();
    serve(upload, [&](const QDomElement& payload) {
        if (payload.attribute(QStringLiteral("seq")) == QLatin1String("3"))
            upload.cancel();
        return QString();
    }, 300);
    EXPECT_EQ(kinds(), expectedKinds(4, false));
    EXPECT_EQ(endedCount, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UploadOnFakeStore, CancelAfterABlockIsRefusedSignalsNothing)
{
    Upload upload(file(QStringLiteral("f.bin"), randomBytes(3 * 4096)), bob(), QString(), QString(), false);
    upload.startUpload();
    serve(upload, [&](const QDomElement& payload) {
        if (payload.tagName() != QLatin1String("data"))
            return QString();
        upload.cancel();
        return QStringLiteral("not-acceptable");
    }, 300);
    EXPECT_EQ(kinds(), expectedKinds(1, false));
    EXPECT_EQ(endedCount, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UploadOnFakeStore, StartedTwiceSendsOneOffer)
{
    Upload upload(file(QStringLiteral("a.txt"), "abc"), bob(), QString(), QString(), false);
    upload.startUpload();
    upload.startUpload();
    serve(upload, takeEverything);
    EXPECT_EQ(kinds(), expectedKinds(1));
    EXPECT_EQ(endedCount, 1);
}

TEST_F(UploadOnFakeStore, NotificationIdIsTheOffersId)
{
    int counter = 0;
    StartUploadSession::setReceiptIdSource(
        [&counter] { return QStringLiteral("desktop-%1").arg(++counter, 12, 10, QLatin1Char('0')); });
    Upload upload(file(QStringLiteral("a.txt"), "abc"), bob(), QString(), QString(), false);
    EXPECT_TRUE(upload.getNotificationId().isEmpty());
    upload.startUpload();
    StartUploadSession::setReceiptIdSource(nullptr);
    serve(upload, takeEverything);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(upload.getNotificationId(), QStringLiteral("desktop-000000000001"));
    EXPECT_EQ(sent.first().id, upload.getNotificationId());
}

TEST_F(UploadOnFakeStore, OfferNamesTheFileAndItsRecipients)
{
    const QString path = file(QStringLiteral("holiday.jpg"), "12345");
    Upload unnamed(path, bob(), QString(), QStringLiteral("for you"), false);
    Upload named(path, bob(), QStringLiteral("message.txt"), QStringLiteral("Hi"), true);
    EXPECT_EQ(unnamed.getFileName(), QStringLiteral("holiday.jpg"));
    EXPECT_EQ(named.getFileName(), QStringLiteral("message.txt"));
    EXPECT_NE(unnamed.getSid(), named.getSid());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(named.getSid())
                    .hasMatch());
    named.startUpload();
    serve(named, takeEverything);
    const QDomElement si = channel->sent.first()->getStanza()->documentElement().firstChildElement();
    EXPECT_EQ(si.attribute(QStringLiteral("id")), named.getSid());
    const QDomElement file = si.firstChildElement(QStringLiteral("file"));
    EXPECT_EQ(file.attribute(QStringLiteral("name")), QStringLiteral("message.txt"));
    EXPECT_EQ(file.attribute(QStringLiteral("size")), QStringLiteral("5"));
    EXPECT_EQ(file.firstChildElement(QStringLiteral("desc")).text(), QStringLiteral("Hi"));
    EXPECT_FALSE(file.firstChildElement(QStringLiteral("x")).isNull());
    EXPECT_EQ(si.firstChildElement(QStringLiteral("addresses")).firstChildElement().attribute(QStringLiteral("jid")),
              QStringLiteral("bob@velmora.test/desk"));
    for (const auto& stanza : channel->sent) {
        const QDomElement payload = stanza->getStanza()->documentElement().firstChildElement();
        const QString sid = payload.hasAttribute(QStringLiteral("sid")) ? payload.attribute(QStringLiteral("sid"))
                                                                         : payload.attribute(QStringLiteral("id"));
        EXPECT_EQ(sid, named.getSid());
    }
}

TEST_F(UploadOnFakeStore, FileThatGrowsIsSentAtItsSizeWhenOpened)
{
    const QByteArray content = randomBytes(2 * 4096 + 5);
    const QString path = file(QStringLiteral("log.txt"), content);
    Upload upload(path, bob(), QString(), QString(), false);
    upload.startUpload();
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write(randomBytes(9000));
    grow.close();
    serve(upload, takeEverything);
    EXPECT_EQ(endedCount, 1);
    EXPECT_EQ(reassembled(), content);
    EXPECT_EQ(upload.getUploadFile()->getFileSize(), content.size());
    const QDomElement file =
        channel->sent.first()->getStanza()->documentElement().firstChildElement().firstChildElement(QStringLiteral("file"));
    EXPECT_EQ(file.attribute(QStringLiteral("size")), QString::number(content.size()));
}

TEST_F(UploadOnFakeStore, FileThatShrinksFailsTheUpload)
{
    const QString path = file(QStringLiteral("log.txt"), randomBytes(3 * 4096));
    Upload upload(path, bob(), QString(), QString(), false);
    upload.startUpload();
    ASSERT_TRUE(QFile::resize(path, 4096 + 100));
    serve(upload, takeEverything);
    EXPECT_EQ(kinds(), expectedKinds(1, false));
    EXPECT_EQ(endedCount, 0);
    EXPECT_EQ(errors, QList<error_codes::UploadError>{error_codes::UPLOAD_FILE_OPEN_FAILED});
}

} // namespace
