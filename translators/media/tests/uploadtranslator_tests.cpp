// The four upload requests as the file store receives them, and the file
// store's answers read back into the waiting request. Names, descriptions
// and addresses come from outside: whatever characters they hold, each
// request stays well-formed, keeps its structure, and carries them back
// unchanged (less the characters XML cannot carry at all).
#include "../../roster_presence/tests/stanzatesting.h"

#include "command_library/filestorecommands.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "media_translators/filestoretranslators.h"
#include "media_translators/uploadtranslators.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatorbase.h"
#include "translator/translatormanager.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;

namespace {

// The stream id that every request here carries; the expected XML substitutes it for @SID@, so
// each comparison checks this exact text.
const QString SID = QStringLiteral("{5d6f1c1e-8a54-4b7f-9f00-3c2b1a0d9e77}");
// Text that would end the attribute and its element and open a second address element if it were
// written unescaped; the tests expect it back as part of a single attribute value.
const QString INJECTION = QStringLiteral("'/><address type='to' jid='x@y");
// Both quotes, the ampersand, angle brackets and every placeholder.
const QString HOSTILE_ALL = HOSTILE + QStringLiteral("%2%3%4");

// Builds one shared JabberId per text, in input order; no texts gives an empty list, which the
// no-recipient cases rely on.
JabberIdList jids(const QStringList& texts)
{
    JabberIdList list;
    for (const QString& text : texts)
        list.append(std::make_shared<JabberId>(text));
    return list;
}

// Each recipient as its full address, however it was typed.
QStringList fullForms(const QStringList& texts)
{
    // Going through JabberId means the expected text is whatever toString writes, so a resource or
    // case change made by JabberId does not fail the comparison.
    QStringList forms;
    for (const auto& jid : jids(texts))
        forms.append(jid->toString());
    return forms;
}

// The offer as the file store expects it, with the values in their places.
QString expectedOffer(const QString& id, const QString& name, int size, const QString& description,
                      const QStringList& recipients, bool isMessage)
{
    // Each recipient becomes one address element, escaped with the same escapeString the
    // translators use; with no recipients @ADDRESSES@ becomes empty and the <addresses> element
    // stays empty.
    QString addresses;
    for (const QString& recipient : recipients)
        addresses += QStringLiteral("<address type='to' jid='@JID@'/>")
                         .replace(QLatin1String("@JID@"), translator::TranslatorBase::escapeString(recipient));
    const QString tags = isMessage ? QStringLiteral("<x xmlns='jabber:x:data' type='result'><field var='tags'>"
                                                    "<value>message</value></field></x>")
                                   : QString();
    QString xml = QStringLiteral(
        "<iq xmlns='jabber:client' type='set' to='saf.velmora.test' from='alice@velmora.test/desk' id='@ID@'>"
        "<si xmlns='http://jabber.org/protocol/si' id='@SID@' "
        "profile='http://jabber.org/protocol/si/profile/file-transfer'>"
        "<addresses xmlns='http://jabber.org/protocol/address'>@ADDRESSES@</addresses>"
        "<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='@NAME@' size='@SIZE@'>"
        "<desc>@DESC@</desc>@TAGS@</file>"
        "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='form'>"
        "<field var='stream-method' type='list-single'><option><value>http://jabber.org/protocol/ibb</value>"
        "</option></field></x></feature></si></iq>");
    // Structure first, outside values last, so that no value is read as a
    // marker.
    xml.replace(QLatin1String("@ID@"), id)
        .replace(QLatin1String("@SID@"), SID)
        .replace(QLatin1String("@SIZE@"), QString::number(size))
        .replace(QLatin1String("@TAGS@"), tags)
        .replace(QLatin1String("@ADDRESSES@"), addresses);
    const int namePosition = xml.indexOf(QLatin1String("@NAME@"));
    // 6 is the length of "@NAME@", so exactly the marker is replaced; the name goes in before the
    // description is looked for.
    xml.replace(namePosition, 6, translator::TranslatorBase::escapeString(name));
    const int descPosition = xml.indexOf(QLatin1String("@DESC@"));
    xml.replace(descPosition, 6, translator::TranslatorBase::escapeString(description));
    return xml;
}

// One parameter set for the offer tests; name also becomes the gtest case name through the
// instantiation lambda, so it may only hold letters, digits and underscores.
struct OfferCase {
    const char* name;
    QString fileName;
    int size;
    QString description;
    QStringList recipients;
    bool isMessage;
};

// gtest finds PrintTo by argument lookup; printing only the name keeps failure output readable
// instead of dumping the struct's bytes.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

// Combines the signed-in setup with an OfferCase parameter; the fixed to and from addresses in
// expectedOffer depend on that setup.
class Offer : public SignedInTest, public ::testing::WithParamInterface<OfferCase>
{
};

// 5242880 is 5 × 1024 × 1024, so a size in the megabytes is written as plain decimal; the hostile
// cases put quotes, ampersand, brackets and %-placeholders in every field that comes from outside.
const OfferCase offerCases[] = {
    {"PlainFileToTwoRecipients", "report.pdf", 1234, "Quarterly figures",
     {"bob@velmora.test/desk", "carol@velmora.test"}, false},
    {"TextMessageCarriesTheTagAfterTheDescription", "message.txt", 12, "See you at eight",
     {"bob@velmora.test"}, true},
    {"NoRecipientsGiveAnEmptyAddressList", "a.txt", 1, "", {}, false},
    {"EmptyDescriptionGivesAnEmptyDesc", "a.txt", 5242880, "", {"bob@velmora.test"}, false},
    {"HostileNameAndDescription", "n" + HOSTILE_ALL + ".txt", 77, "d" + HOSTILE_ALL + "\nsecond line",
     {"bob@velmora.test"}, false},
    {"HostileMessage", HOSTILE_ALL, 3, HOSTILE_ALL, {"bob@velmora.test"}, true},
    {"RecipientResourceTryingToAddAnAddress", "a.txt", 9, "x", {"bob@velmora.test/" + INJECTION}, false},
    {"HostileRecipientsKeepTheirOrder", "a.txt", 9, "x",
     {"c" + HOSTILE_ALL + "@velmora.test/r" + HOSTILE_ALL, "bob@velmora.test", "d%4@velmora.test/%1"}, false},
};

TEST_P(Offer, IsWrittenAsTheFileStoreReadsIt)
{
    const OfferCase& c = GetParam();
    // The command picks its own transaction id when it is constructed, so the expected offer reads
    // it back through getTransactionId instead of fixing it.
    auto start = std::make_shared<StartUploadSession>(c.fileName, c.size, c.description, jids(c.recipients),
                                                      c.isMessage, SID);
    const auto stanza = translator::StartUploadTranslator().translateCommand(start);
    EXPECT_TRUE(producesXml(stanza, expectedOffer(start->getTransactionId(), c.fileName, c.size, c.description,
                                                  fullForms(c.recipients), c.isMessage)));
}

// Parsing the stanza and comparing each value with its input catches escaping that produces valid
// but altered text, which a plain text comparison could only report as a difference.
TEST_P(Offer, ValuesReadBackUnchanged)
{
    const OfferCase& c = GetParam();
    auto start = std::make_shared<StartUploadSession>(c.fileName, c.size, c.description, jids(c.recipients),
                                                      c.isMessage, SID);
    const QDomDocument document = readBack(translator::StartUploadTranslator().translateCommand(start));
    ASSERT_FALSE(document.isNull());
    const QDomElement si = document.documentElement().firstChildElement(QStringLiteral("si"));
    EXPECT_EQ(si.attribute(QStringLiteral("id")), SID);
    const QDomElement file = si.firstChildElement(QStringLiteral("file"));
    EXPECT_EQ(file.attribute(QStringLiteral("name")), c.fileName);
    EXPECT_EQ(file.attribute(QStringLiteral("size")), QString::number(c.size));
    EXPECT_EQ(file.firstChildElement(QStringLiteral("desc")).text(), c.description);
    QStringList recipients;
    const QDomElement addresses = si.firstChildElement(QStringLiteral("addresses"));
    for (QDomElement address = addresses.firstChildElement(); !address.isNull();
         address = address.nextSiblingElement())
        recipients.append(address.attribute(QStringLiteral("jid")));
    EXPECT_EQ(recipients, fullForms(c.recipients));
    // Counting address elements anywhere in the document, not only under <addresses>, catches a
    // recipient whose text got out of its attribute and added an element, as the INJECTION
    // resource tries to.
    EXPECT_EQ(document.documentElement().elementsByTagName(QStringLiteral("address")).count(), c.recipients.size());
}

// The lambda turns each case's name into the test name, giving for example
// UploadRequests/Offer.IsWrittenAsTheFileStoreReadsIt/HostileMessage.
INSTANTIATE_TEST_SUITE_P(UploadRequests, Offer, ::testing::ValuesIn(offerCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// The requests of the stream itself: open, data and close.
struct StreamCase {
    const char* name;
    // Command and translator are factories so each test gets fresh objects;
    // HostileStreamIdStaysOneValue changes the command with setSid.
    std::function<std::shared_ptr<UploadTransaction>()> command;
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    QString payload;  // the expected child of the iq, @SID@ for the stream id
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamRequest : public SignedInTest, public ::testing::WithParamInterface<StreamCase>
{
};

// The block data are passed as already-encoded text and expected verbatim inside <data>; seq 0
// checks that the first block is numbered from zero, not from one.
const StreamCase streamCases[] = {
    {"OpenOffersBlocksOf4096",
     [] { return std::make_shared<OpenUpload>(SID); },
     [] { return std::make_shared<translator::OpenUploadTranslator>(); },
     "<open xmlns='http://jabber.org/protocol/ibb' sid='@SID@' block-size='4096'/>"},
    {"DataCarriesTheBlockAndItsNumber",
     [] { return std::make_shared<SendData>(SID, 1279, QByteArray("aGVsbG8=")); },
     [] { return std::make_shared<translator::SendDataTranslator>(); },
     "<data xmlns='http://jabber.org/protocol/ibb' sid='@SID@' seq='1279'>aGVsbG8=</data>"},
    {"FirstBlockIsNumberedZero",
     [] { return std::make_shared<SendData>(SID, 0, QByteArray("AA==")); },
     [] { return std::make_shared<translator::SendDataTranslator>(); },
     "<data xmlns='http://jabber.org/protocol/ibb' sid='@SID@' seq='0'>AA==</data>"},
    {"CloseNamesTheStream",
     [] { return std::make_shared<CloseUpload>(SID); },
     [] { return std::make_shared<translator::CloseUploadTranslator>(); },
     "<close xmlns='http://jabber.org/protocol/ibb' sid='@SID@'/>"},
};

TEST_P(StreamRequest, IsWrittenAsTheFileStoreReadsIt)
{
    const StreamCase& c = GetParam();
    const auto command = c.command();
    // The placeholder is filled on a copy of the payload so the shared case is left unchanged; the
    // two-argument arg fills %1 and %2 in one pass, so a % inside the payload is not read as
    // another placeholder.
    const QString expected =
        QStringLiteral("<iq xmlns='jabber:client' type='set' to='saf.velmora.test' from='alice@velmora.test/desk' "
                       "id='%1'>%2</iq>")
            .arg(command->getTransactionId(), QString(c.payload).replace(QLatin1String("@SID@"), SID));
    EXPECT_TRUE(producesXml(c.translator()->translateCommand(command), expected));
    // The stream's requests carry the command bus's own ids.
    EXPECT_TRUE(command->getTransactionId().startsWith(Transaction::transactionIdPrefix));
}

TEST_P(StreamRequest, HostileStreamIdStaysOneValue)
{
    const StreamCase& c = GetParam();
    const auto command = c.command();
    // The sid is overwritten after construction, so the translator must escape whatever the
    // command holds at translation time.
    command->setSid(HOSTILE_ALL + INJECTION);
    const QDomDocument document = readBack(c.translator()->translateCommand(command));
    const QDomElement payload = document.documentElement().firstChildElement();
    EXPECT_EQ(payload.attribute(QStringLiteral("sid")), HOSTILE_ALL + INJECTION);
    // A single child under iq shows the injected text did not add a sibling element after the
    // payload.
    EXPECT_EQ(document.documentElement().childNodes().count(), 1);
}

TEST_P(StreamRequest, OtherCommandsGiveNoStanza)
{
    // A file-store listing is a command of another kind; every stream translator must return
    // nullptr for it rather than a stanza.
    const auto other = std::make_shared<FilestoreList>(QStringLiteral("saf.velmora.test"));
    EXPECT_EQ(GetParam().translator()->translateCommand(other), nullptr);
}

INSTANTIATE_TEST_SUITE_P(UploadRequests, StreamRequest, ::testing::ValuesIn(streamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

class UploadRequest : public SignedInTest
{
};

TEST_F(UploadRequest, CharactersXmlCannotCarryAreDropped)
{
    const QString name = QStringLiteral("a") + QChar(0x1) + QStringLiteral("b") + QChar(0xFFFE) + QStringLiteral("c");
    auto start = std::make_shared<StartUploadSession>(name, 3, name, jids({QStringLiteral("bob@velmora.test/r") + QChar(0x8)}),
                                                      false, SID);
    const auto stanza = translator::StartUploadTranslator().translateCommand(start);
    EXPECT_TRUE(producesXml(stanza, expectedOffer(start->getTransactionId(), QStringLiteral("abc"), 3,
                                                  QStringLiteral("abc"), {QStringLiteral("bob@velmora.test/r")},
                                                  false)));
}

TEST_F(UploadRequest, OfferTakesTheReceiptIdWhenTheChatSessionsGiveOne)
{
    // The lambda increments before formatting, so the first id is built from 42 and zero-padded to
    // 12 digits: "desktop-000000000042".
    int counter = 41;
    StartUploadSession::setReceiptIdSource(
        [&counter] { return QStringLiteral("desktop-%1").arg(++counter, 12, 10, QLatin1Char('0')); });
    auto start = std::make_shared<StartUploadSession>(QStringLiteral("a.txt"), 1, QString(), JabberIdList(), false,
                                                      SID);
    // The hook is cleared straight after construction so it cannot affect other tests; the stanza
    // still carries the receipt id, which shows the id was taken when the command was built.
    StartUploadSession::setReceiptIdSource(nullptr);
    const QDomDocument document = readBack(translator::StartUploadTranslator().translateCommand(start));
    const QString id = document.documentElement().attribute(QStringLiteral("id"));
    EXPECT_EQ(id, QStringLiteral("desktop-000000000042"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^desktop-\\d{12}$")).match(id).hasMatch());
}

TEST_F(UploadRequest, NoServerDomainGivesNoStanza)
{
    // Signing in with an empty server domain leaves the file-store request with no address, so no
    // stanza is built.
    signIn(QString());
    EXPECT_EQ(translator::OpenUploadTranslator().translateCommand(std::make_shared<OpenUpload>(SID)), nullptr);
}

TEST_F(UploadRequest, OfferOfAnotherCommandGivesNoStanza)
{
    EXPECT_EQ(translator::StartUploadTranslator().translateCommand(std::make_shared<OpenUpload>(SID)), nullptr);
}

// The file store's answers.
enum RequestKind { START, OPEN, DATA, CLOSE };

// One reply and what reading it must leave on the request; condition is checked only when
// errorAttached is true.
struct UploadAnswerCase {
    const char* name;
    RequestKind kind;
    QString reply;  // @ID@ for the request's id
    Transaction::TransactionResult result;
    bool errorAttached;
    ErrorCondition condition;  // when an error is attached
};

void PrintTo(const UploadAnswerCase& c, std::ostream* os) { *os << c.name; }

class Answer : public SignedInTest, public ::testing::WithParamInterface<UploadAnswerCase>
{
};

// %1 is replaced by the condition element's name; each reply built from it carries the text "too
// big", which IsReadIntoTheRequest checks.
const QString ERROR_REPLY = QStringLiteral(
    "<iq type='error' from='saf.velmora.test' id='@ID@'><error type='modify'>"
    "<%1 xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>too big</text>"
    "</error></iq>");

// The cases pin down the reading rules: a result to the offer is accepted whatever its si id, a
// reply with no type counts as success, an error with no error child attaches nothing, and any
// reply to the close counts as success without an error.
const UploadAnswerCase answerCases[] = {
    {"OfferTakenWhateverTheAnswerHolds", START,
     "<iq type='result' from='saf.velmora.test' id='@ID@'><si xmlns='http://jabber.org/protocol/si' id='other'/></iq>",
     Transaction::TRANSACTION_SUCCESS, false, BAD_REQUEST},
    {"OfferAnswerWithoutTypeTaken", START, "<iq from='saf.velmora.test' id='@ID@'/>",
     Transaction::TRANSACTION_SUCCESS, false, BAD_REQUEST},
    {"OfferRefusedAsBadRequest", START, ERROR_REPLY.arg(QStringLiteral("bad-request")),
     Transaction::TRANSACTION_ERROR, true, BAD_REQUEST},
    {"OfferRefusedAsForbidden", START, ERROR_REPLY.arg(QStringLiteral("forbidden")), Transaction::TRANSACTION_ERROR,
     true, FORBIDDEN},
    {"OfferErrorWithoutErrorChild", START, "<iq type='error' from='saf.velmora.test' id='@ID@'/>",
     Transaction::TRANSACTION_ERROR, false, BAD_REQUEST},
    {"OpenTaken", OPEN, "<iq type='result' from='saf.velmora.test' id='@ID@'/>", Transaction::TRANSACTION_SUCCESS,
     false, BAD_REQUEST},
    {"OpenRefused", OPEN, ERROR_REPLY.arg(QStringLiteral("not-acceptable")), Transaction::TRANSACTION_ERROR, true,
     NOT_ACCEPTABLE},
    {"BlockTaken", DATA, "<iq type='result' from='saf.velmora.test' id='@ID@'/>", Transaction::TRANSACTION_SUCCESS,
     false, BAD_REQUEST},
    {"BlockRefused", DATA, ERROR_REPLY.arg(QStringLiteral("unexpected-request")), Transaction::TRANSACTION_ERROR,
     true, UNEXPECTED_REQUEST},
    {"BlockErrorWithoutErrorChild", DATA, "<iq type='error' from='saf.velmora.test' id='@ID@'/>",
     Transaction::TRANSACTION_ERROR, false, BAD_REQUEST},
    {"CloseTaken", CLOSE, "<iq type='result' from='saf.velmora.test' id='@ID@'/>", Transaction::TRANSACTION_SUCCESS,
     false, BAD_REQUEST},
    {"ErrorToTheCloseStillEndsTheUpload", CLOSE, ERROR_REPLY.arg(QStringLiteral("bad-request")),
     Transaction::TRANSACTION_SUCCESS, false, BAD_REQUEST},
    {"ErrorWithoutChildToTheClose", CLOSE, "<iq type='error' from='saf.velmora.test' id='@ID@'/>",
     Transaction::TRANSACTION_SUCCESS, false, BAD_REQUEST},
};

// The return after the switch covers CLOSE and any value not listed, so every kind gives a
// request.
std::shared_ptr<UploadTransaction> requestOf(RequestKind kind)
{
    switch (kind) {
    case START:
        return std::make_shared<StartUploadSession>(QStringLiteral("a.txt"), 1, QString(), JabberIdList(), false, SID);
    case OPEN:
        return std::make_shared<OpenUpload>(SID);
    case DATA:
        return std::make_shared<SendData>(SID, 0, QByteArray("AA=="));
    case CLOSE:
        break;
    }
    return std::make_shared<CloseUpload>(SID);
}

// Same shape as requestOf, so both give the matching pair for each kind; CLOSE and unlisted values
// give the close translator.
std::shared_ptr<translator::TranslatorBase> translatorOf(RequestKind kind)
{
    switch (kind) {
    case START:
        return std::make_shared<translator::StartUploadTranslator>();
    case OPEN:
        return std::make_shared<translator::OpenUploadTranslator>();
    case DATA:
        return std::make_shared<translator::SendDataTranslator>();
    case CLOSE:
        break;
    }
    return std::make_shared<translator::CloseUploadTranslator>();
}

TEST_P(Answer, IsReadIntoTheRequest)
{
    const UploadAnswerCase& c = GetParam();
    const auto request = requestOf(c.kind);
    // The reply's id is the request's own transaction id, as a real answer would carry.
    const auto reply = stanzaFrom(QString(c.reply).replace(QLatin1String("@ID@"), request->getTransactionId()));
    EXPECT_EQ(translatorOf(c.kind)->translateResult(request, reply), c.result);
    // ASSERT stops the test here, so getError is dereferenced below only when an error is expected
    // and present.
    ASSERT_EQ(request->getError() != nullptr, c.errorAttached);
    if (c.errorAttached) {
        EXPECT_EQ(request->getError()->getCondition(), ErrorConditionEnum(c.condition));
        EXPECT_EQ(request->getError()->getText(), QStringLiteral("too big"));
    }
}

INSTANTIATE_TEST_SUITE_P(UploadAnswers, Answer, ::testing::ValuesIn(answerCases),
                         [](const ::testing::TestParamInfo<UploadAnswerCase>& info) { return info.param.name; });

TEST(UploadAnswer, AnswerToAnotherCommandIsAnError)
{
    const auto other = std::make_shared<FilestoreList>(QStringLiteral("saf.velmora.test"));
    // A reply read against a command of another kind is an error, not success.
    EXPECT_EQ(translator::SendDataTranslator().translateResult(
                  other, stanzaFrom(QStringLiteral("<iq type='result' id='x'/>"))),
              Transaction::TRANSACTION_ERROR);
}

// On the bus: every upload kind has its translator, sent with priority 2,
// and a request that cannot be written is answered at once with an error.
class UploadOnTheBus : public SignedInTest
{
protected:
    // Translators are registered and the channel set before startup, so the first addCommand finds
    // both; TearDown undoes this in reverse so the shared processor instance keeps no channel from
    // a finished test.
    void SetUp() override
    {
        SignedInTest::SetUp();
        translator::registerFilestoreTranslators();
        command_processor::CommandProcessor::getInstance()->setChannel(channel);
        command_processor::CommandProcessor::getInstance()->startup();
    }
    void TearDown() override
    {
        command_processor::CommandProcessor::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->setChannel(nullptr);
        SignedInTest::TearDown();
    }
    // The fake channel collects sent stanzas in sent and feeds replies in through deliver.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

TEST_F(UploadOnTheBus, EveryUploadKindIsSentWithPriorityTwo)
{
    // sent is cleared on each pass, so a size of 1 means exactly this kind's stanza; the kind is
    // streamed into the failure message to show which one failed.
    for (RequestKind kind : {START, OPEN, DATA, CLOSE}) {
        channel->sent.clear();
        command_processor::CommandProcessor::getInstance()->addCommand(requestOf(kind));
        ASSERT_EQ(channel->sent.size(), 1) << kind;
        EXPECT_EQ(channel->sent.first()->getPriority(), shared::STANZA_PRIORITY_HIGH) << kind;
    }
}

TEST_F(UploadOnTheBus, ReplyFromTheFileStoreAnswersTheBlock)
{
    const auto block = requestOf(DATA);
    // Counts the notifyResponseReady emissions, each carrying the result as its first argument.
    QSignalSpy answered(block.get(), &Transaction::notifyResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(block);
    // Only the file store may answer its request.
    channel->deliver(QStringLiteral("<iq type='result' from='mallory@velmora.test/x' id='%1'/>")
                         .arg(block->getTransactionId()));
    // A reply with the right id from a sender other than the file store must not answer the block.
    EXPECT_EQ(answered.count(), 0);
    channel->deliver(QStringLiteral("<iq type='result' from='saf.velmora.test' id='%1'/>")
                         .arg(block->getTransactionId()));
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
    // The request's timer is stopped so it does not keep running after the test ends.
    block->stopTimer();
}

} // namespace
