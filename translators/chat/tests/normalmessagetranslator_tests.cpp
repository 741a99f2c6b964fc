// The normal-message translator: which normal, headline and error messages
// become a NormalMessage and with what record; how headline bodies are
// cleaned; the stanza written for a normal message (compared as a parsed
// tree, outside text escaped); and the reading of an answer.
#include "../../roster_presence/tests/stanzatesting.h"

#include "chat_translators/normalmessagetranslator.h"
#include "command_library/chatcommands.h"
#include "command_library/rostercommands.h"
#include "object_library/messagedata.h"

using namespace translator_testing;
using command_library::NormalMessage;
using object_library::JabberId;
using object_library::NormalMessageData;
using translator::NormalMessageTranslator;

namespace {

// kind is passed to the translator and must come back as the command's type. recordKind, body and
// subject are what the record must hold. They are ignored when accepted is false.
struct IncomingCase {
    const char* name;
    command_library::CommandType kind;
    QString xml;
    bool accepted;
    object_library::MessageType recordKind;
    QString body;
    QString subject;
};

void PrintTo(const IncomingCase& c, std::ostream* os) { *os << c.name; }

class IncomingMessages : public SignedInTest, public ::testing::WithParamInterface<IncomingCase>
{
};

// Beyond the text, each accepted record must be received, unread and have id 0. The stanza's from
// must be both the record's and the command's sender.
TEST_P(IncomingMessages, GiveTheirRecordOrNothing)
{
    NormalMessageTranslator translator;
    const auto command = std::dynamic_pointer_cast<NormalMessage>(
        translator.translateXmppStanza(GetParam().kind, stanzaFrom(GetParam().xml)));
    ASSERT_EQ(static_cast<bool>(command), GetParam().accepted);
    // accepted was already asserted equal, so a refused stanza ends the test here.
    if (!command)
        return;
    EXPECT_EQ(command->getType(), GetParam().kind);
    const auto record = command->getMessage();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getType(), object_library::MessageTypeEnum(GetParam().recordKind));
    EXPECT_EQ(record->getBody(), GetParam().body);
    EXPECT_EQ(record->getSubject(), GetParam().subject);
    EXPECT_TRUE(record->isReceived());
    EXPECT_FALSE(record->isMarkedAsRead());
    EXPECT_EQ(record->getId(), 0);
    EXPECT_EQ(record->getFrom()->toString(), QStringLiteral("bob@velmora.test/home"));
    EXPECT_EQ(command->getFromJid()->toString(), QStringLiteral("bob@velmora.test/home"));
}

// attributes go inside the start tag, so an empty string leaves the message with no type attribute
// at all.
QString fromBob(const QString& attributes, const QString& inner)
{
    return QStringLiteral("<message from='bob@velmora.test/home' to='alice@velmora.test/desk' %1>%2</message>")
        .arg(attributes, inner);
}

using command_library::ERROR_MESSAGE;
using command_library::HEADLINE_MESSAGE;
using command_library::NORMAL_MESSAGE;
using object_library::MESSAGE_ERROR;
using object_library::MESSAGE_HEADLINE;
using object_library::MESSAGE_NORMAL;

// Traces of the cases. Subject and body are trimmed and entity-decoded, so "\n  At noon &amp;
// &lt;here&gt;" becomes "At noon & <here>". An unknown type such as shout is read as normal. A
// normal message needs a body and a sender. A balance element that is not a valid push falls back
// to an ordinary message only when a body exists. A headline may have no body. In
// HeadlineRewritten, parsing turns &amp;lt; into &lt;, and headlineBody then turns it into <. It
// also drops "=ticker=", leaving two spaces.
const IncomingCase incomingCases[] = {
    {"WithoutTypeBodyAndSubject", NORMAL_MESSAGE,
     fromBob("", "<subject>  Lunch?\n</subject><body>\n  At noon &amp; &lt;here&gt; 'ok' \"yes\"  </body>"), true,
     MESSAGE_NORMAL, "At noon & <here> 'ok' \"yes\"", "Lunch?"},
    {"OfTypeNormal", NORMAL_MESSAGE, fromBob("type='normal'", "<body>hi</body>"), true, MESSAGE_NORMAL, "hi", ""},
    {"OfAnUnknownType", NORMAL_MESSAGE, fromBob("type='shout'", "<body>hi</body>"), true, MESSAGE_NORMAL, "hi", ""},
    {"NormalWithoutBody", NORMAL_MESSAGE, fromBob("", "<subject>only</subject>"), false, MESSAGE_NORMAL, "", ""},
    {"NormalWithoutSender", NORMAL_MESSAGE,
     QStringLiteral("<message to='alice@velmora.test'><body>hi</body></message>"), false, MESSAGE_NORMAL, "", ""},
    {"AnInvalidPushWithBodyIsAMessage", NORMAL_MESSAGE,
     fromBob("", "<body>not a push</body><voutbalance cur='EUR' bal='5'/>"), true, MESSAGE_NORMAL, "not a push", ""},
    {"AnInvalidPushWithoutBodyIsNothing", NORMAL_MESSAGE, fromBob("", "<voutbalance cur='EUR' bal='5'/>"), false,
     MESSAGE_NORMAL, "", ""},
    {"HeadlineWithoutBody", HEADLINE_MESSAGE, fromBob("type='headline'", ""), true, MESSAGE_HEADLINE, "", ""},
    {"HeadlineRewritten", HEADLINE_MESSAGE,
     fromBob("type='headline'", "<body>News =ticker= &amp;lt;news@x.test&gt; read on</body><subject>S</subject>"),
     true, MESSAGE_HEADLINE, "News  <news@x.test> read on", "S"},
    {"ErrorMessage", ERROR_MESSAGE,
     fromBob("type='error'", "<body>bounced</body><error type='cancel'><service-unavailable "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
     true, MESSAGE_ERROR, "bounced", ""},
    {"WrongKind", command_library::CHAT_MESSAGE, fromBob("", "<body>hi</body>"), false, MESSAGE_NORMAL, "", ""},
    {"NotAMessage", NORMAL_MESSAGE, QStringLiteral("<iq from='bob@velmora.test/home' type='get'/>"), false,
     MESSAGE_NORMAL, "", ""},
};

INSTANTIATE_TEST_SUITE_P(NormalMessages, IncomingMessages, ::testing::ValuesIn(incomingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- headline bodies ------------------------------------------------------

struct HeadlineCase {
    const char* name;
    QString body;
    QString shown;
};

// gtest calls this to print a parameter in failure output, so only the case's name is shown.
void PrintTo(const HeadlineCase& c, std::ostream* os) { *os << c.name; }

class HeadlineBodies : public ::testing::TestWithParam<HeadlineCase>
{
};

// headlineBody is static and needs no session, so this suite uses a plain parameterised test
// without the signed-in fixture.
TEST_P(HeadlineBodies, AreCleanedForDisplay)
{
    EXPECT_EQ(NormalMessageTranslator::headlineBody(GetParam().body), GetParam().shown);
}

// Only &lt; is unescaped, and &gt; stays. The first span from one = to the next is removed along
// with its signs, while the spaces around it stay, so "N =X= <A>" becomes "N  <A>". The span may
// cross newlines. Text without = and markup-like text come back unchanged.
const HeadlineCase headlineCases[] = {
    {"OnlyTheLessThanIsUnescaped", "N =X= &lt;A&gt;", "N =X= <A&gt;"},
    {"ThePartBetweenEqualsSignsGoes", "N =X= <A>", "N  <A>"},
    {"TheTailStays", "N =X= <A>T", "N  <A>T"},
    {"WithoutEqualsSignsUnchanged", "N <A>", "N <A>"},
    {"AcrossLines", "News\nline =a\nb= <c\nd> e", "News\nline  <c\nd> e"},
    {"MarkupStaysText", "<b>bold</b> & 'q' \"d\"", "<b>bold</b> & 'q' \"d\""},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Headlines, HeadlineBodies, ::testing::ValuesIn(headlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- outgoing -------------------------------------------------------------

struct OutgoingCase {
    const char* name;
    QString subject;
    QString body;
    QString expected;
};

void PrintTo(const OutgoingCase& c, std::ostream* os) { *os << c.name; }

class OutgoingMessages : public SignedInTest, public ::testing::WithParamInterface<OutgoingCase>
{
};

// The record goes from alice's desk resource to bob's bare address. The expected stanza always has
// type normal and puts body before subject.
TEST_P(OutgoingMessages, AreWrittenWithBodyThenSubject)
{
    const auto record = std::make_shared<NormalMessageData>(
        GetParam().subject, GetParam().body, std::make_shared<JabberId>(QStringLiteral("alice@velmora.test/desk")),
        std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")), QDateTime::currentDateTime(), false, true, -1);
    NormalMessageTranslator translator;
    EXPECT_TRUE(producesXml(translator.translateCommand(std::make_shared<NormalMessage>(record)), GetParam().expected));
}

// The cases show & < > escaped while quotes stay as they are. An empty subject is left out, and
// with both texts empty the message has no children.
const OutgoingCase outgoingCases[] = {
    {"BodyAndSubject", "Plans & <ideas>", "Come 'round \"now\" & bring <cake>",
     "<message from='alice@velmora.test/desk' to='bob@velmora.test' type='normal'>"
     "<body>Come 'round \"now\" &amp; bring &lt;cake&gt;</body><subject>Plans &amp; &lt;ideas&gt;</subject>"
     "</message>"},
    {"BodyOnly", "", "hi",
     "<message from='alice@velmora.test/desk' to='bob@velmora.test' type='normal'><body>hi</body></message>"},
    {"Nothing", "", "", "<message from='alice@velmora.test/desk' to='bob@velmora.test' type='normal'/>"},
};

INSTANTIATE_TEST_SUITE_P(NormalMessages, OutgoingMessages, ::testing::ValuesIn(outgoingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes a message and reads its string form back with the same translator. Subject and body must
// survive, so the escaping on write and the decoding on read must undo each other.
TEST_F(SignedInTest, AWrittenMessageReadsBackUnchanged)
{
    const auto record = std::make_shared<NormalMessageData>(
        HOSTILE, HOSTILE + QStringLiteral(" body"), std::make_shared<JabberId>(QStringLiteral("bob@velmora.test/home")),
        std::make_shared<JabberId>(QStringLiteral("alice@velmora.test")), QDateTime::currentDateTime(), false, true,
        -1);
    NormalMessageTranslator translator;
    const auto stanza = translator.translateCommand(std::make_shared<NormalMessage>(record));
    ASSERT_TRUE(stanza);
    const auto read = std::dynamic_pointer_cast<NormalMessage>(
        translator.translateXmppStanza(NORMAL_MESSAGE, stanzaFrom(stanza->toString())));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getMessage()->getSubject(), HOSTILE);
    EXPECT_EQ(read->getMessage()->getBody(), HOSTILE + QStringLiteral(" body"));
}

// A NormalMessage without a record, and a command of another class, both give no stanza.
TEST_F(SignedInTest, OutgoingCommandsWithoutRecordOrOfAnotherClassGiveNoStanza)
{
    NormalMessageTranslator translator;
    EXPECT_FALSE(translator.translateCommand(std::make_shared<NormalMessage>()));
    EXPECT_FALSE(translator.translateCommand(std::make_shared<command_library::GetRoster>()));
}

// The command may be null. A message from bob with type normal succeeds, while the same message
// without a type, or an iq without a sender, is an error.
TEST_F(SignedInTest, AnAnswerNeedsASenderAndAKind)
{
    NormalMessageTranslator translator;
    using command_library::Transaction;
    EXPECT_EQ(translator.translateResult(nullptr, stanzaFrom(fromBob("type='normal'", "<body>b</body>"))),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(translator.translateResult(nullptr, stanzaFrom(fromBob("", "<body>b</body>"))),
              Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(translator.translateResult(nullptr, stanzaFrom(QStringLiteral("<iq type='result'/>"))),
              Transaction::TRANSACTION_ERROR);
}

} // namespace
