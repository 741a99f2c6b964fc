/*
 * Tests the translator library's shared helpers: the vocabulary enum tables, TranslatorBase's
 * escaping, child-text and sender reading, and its declining defaults. It also covers how error
 * elements become error descriptions, how ErrorCommandTranslator reads error presences and
 * messages, and TranslatorHelper's slash-separated path lookups. Stanzas come from XML literals
 * through the local stanza helper. The path tests parse the shared kDocument into a fresh
 * QDomDocument each time. Each table-driven suite pairs its case struct with a PrintTo, so
 * failures are reported by case name.
 */
#include "command_library/errorcommand.h"
#include "object_library/jabberid.h"
#include "translator/errorcommandtranslator.h"
#include "translator/translatorbase.h"
#include "translator/translatorhelper.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace translator;

namespace {

// Parses the UTF-8 literal into a new XMPPStanza on each call; callers share no document.
std::shared_ptr<xmpp_connection::XMPPStanza> stanza(const char* xml)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(QString::fromUtf8(xml));
}

// An empty description reads as available, exactly like 'available'. 'get' yields -1 from the iq
// type table. A namespace value without an entry, such as 14 here, yields the fallback text rather
// than an empty string.
TEST(Vocabulary, DefaultsAndGaps)
{
    EXPECT_EQ(PresenceTypeEnum::GetEnumFromDescription("").getValue(), PRESENCE_AVAILABLE);
    EXPECT_EQ(PresenceTypeEnum::GetEnumFromDescription("available").getValue(), PRESENCE_AVAILABLE);
    EXPECT_EQ(PresenceTypeEnum::GetEnumFromDescription("probe").getValue(), PRESENCE_PROBE);
    EXPECT_EQ(static_cast<int>(IQTypeEnum::GetEnumFromDescription("get").getValue()), -1);
    EXPECT_EQ(XMPPNamespacesEnum::GetDescriptionFromEnum(static_cast<XMPPNamespaces>(14)),
              QStringLiteral("Unknown XMPP Namespace"));
    EXPECT_EQ(XMPPNamespacesEnum::GetDescriptionFromEnum(NS_DISCO_INFO),
              QStringLiteral("http://jabber.org/protocol/disco#info"));
    // The nudge namespace is built on serviceNamespaceBase() rather than being a fixed literal, so
    // the expectation builds it the same way.
    EXPECT_EQ(XMPPNamespacesEnum::GetDescriptionFromEnum(NS_NUDGE), serviceNamespaceBase() + "/protocol/nudge");
    EXPECT_EQ(StanzaTypeEnum::GetDescriptionFromEnum(STANZA_MESSAGE), QStringLiteral("message"));
}

// input and expected are QStrings so a case can hold NUL, lone surrogates and non-characters that
// a UTF-8 C string could not carry.
struct EscapeCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Escaping : public ::testing::TestWithParam<EscapeCase>
{
};

// escapeString serves both element content and attribute values, so quotes and apostrophes are
// escaped as well as angle brackets and ampersands.
TEST_P(Escaping, MakesTextSafeForContentAndAttributes)
{
    EXPECT_EQ(TranslatorBase::escapeString(GetParam().input), GetParam().expected);
}

// Tab, newline and carriage return survive. Other C0 controls, including NUL, are dropped, as are
// U+FFFE, U+FFFF and any surrogate without its partner: in the lone-surrogate case both D800
// (followed by b) and the trailing DC00 go. A complete pair, a four-byte UTF-8 character, passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Escaping,
    ::testing::Values(
        EscapeCase{"AmpersandAndApostrophe", "Tom & Jerry's", "Tom &amp; Jerry&#39;s"},
        EscapeCase{"AngleBracketsAndQuote", "<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;"},
        EscapeCase{"WhitespaceKept", "a\tb\nc\rd", "a\tb\nc\rd"},
        EscapeCase{"ControlCharactersDropped", QString::fromUtf8("a\x01" "b\x1f" "c") + QChar(0) + "d", "abcd"},
        EscapeCase{"NonCharactersDropped", QString("a") + QChar(0xFFFE) + QChar(0xFFFF) + "b", "ab"},
        EscapeCase{"LoneSurrogateDropped", QString("a") + QChar(0xD800) + "b" + QChar(0xDC00), "ab"},
        EscapeCase{"SurrogatePairKept", QString::fromUtf8("smile \xF0\x9F\x98\x80"),
                   QString::fromUtf8("smile \xF0\x9F\x98\x80")}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// getElement trims the named child's text. A present but empty child gives an empty, non-null
// string, while a missing child gives a null string, so callers can tell absent from empty.
// getFrom gives no JID when from is missing or empty. A bare TranslatorBase declines everything:
// translateResult reports TRANSACTION_ERROR even with a null transaction, and both translate
// methods return null.
TEST(TranslatorBase, ChildTextSenderAndDefaults)
{
    const auto message = stanza("<message><body>  hi  </body><subject/></message>");
    const QDomElement root = message->getStanza()->documentElement();
    EXPECT_EQ(TranslatorBase::getElement("body", root), QStringLiteral("hi"));
    EXPECT_TRUE(TranslatorBase::getElement("subject", root).isEmpty());
    EXPECT_FALSE(TranslatorBase::getElement("subject", root).isNull());
    EXPECT_TRUE(TranslatorBase::getElement("thread", root).isNull());
    EXPECT_FALSE(TranslatorBase::getFrom(message));
    EXPECT_FALSE(TranslatorBase::getFrom(stanza("<message from=''/>")));
    EXPECT_EQ(TranslatorBase::getFrom(stanza("<message from='a@b.c/r'/>"))->toString(), QStringLiteral("a@b.c/r"));
    TranslatorBase base;
    EXPECT_EQ(base.translateResult(nullptr, message), command_library::Transaction::TRANSACTION_ERROR);
    EXPECT_FALSE(base.translateCommand(std::make_shared<command_library::Command>(command_library::GET_ROSTER)));
    EXPECT_FALSE(base.translateXmppStanza(command_library::GET_ROSTER, message));
}

// type and condition are the description's enum values held as ints. text and code are compared as
// UTF-8 strings and are not looked at when hasDescription is false.
struct ErrorStanzaCase {
    const char* name;
    const char* xml;
    bool hasDescription;
    int type;
    int condition;
    const char* text;
    const char* code;
};

void PrintTo(const ErrorStanzaCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorStanzas : public ::testing::TestWithParam<ErrorStanzaCase>
{
};

TEST_P(ErrorStanzas, GiveTheirDescription)
{
    const ErrorStanzaCase& c = GetParam();
    const auto description = TranslatorBase::createErrorDescription(stanza(c.xml));
    // ASSERT stops the case when a description exists or is missing against expectation; the early
    // return then skips the field checks when none was expected.
    ASSERT_EQ(static_cast<bool>(description), c.hasDescription);
    if (!description)
        return;
    EXPECT_EQ(static_cast<int>(description->getType().getValue()), c.type);
    EXPECT_EQ(static_cast<int>(description->getCondition().getValue()), c.condition);
    EXPECT_EQ(description->getText(), QString::fromUtf8(c.text));
    EXPECT_EQ(description->getCode(), QString::fromUtf8(c.code));
}

// Text is kept verbatim, surrounding spaces included. A missing code or text reads as empty, and a
// missing type attribute gives -1. Without a condition element the condition is 20, the same value
// a text-only error gets. A stanza that is not an error gives no description at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorStanzas,
    ::testing::Values(
        ErrorStanzaCase{"Full",
                        "<iq type='error'><error type='cancel' code='404'><item-not-found "
                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'> gone </text></error></iq>",
                        true, 0, 6, " gone ", "404"},
        ErrorStanzaCase{"NoConditionElement", "<presence type='error'><error type='auth' code='401'/></presence>",
                        true, 3, 20, "", "401"},
        ErrorStanzaCase{"OnlyTextInTheNamespace",
                        "<iq type='error'><error type='wait'><text "
                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>busy</text></error></iq>",
                        true, 4, 20, "busy", ""},
        ErrorStanzaCase{"MissingType", "<iq type='error'><error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
                        true, -1, 1, "", ""},
        ErrorStanzaCase{"NotAnError", "<iq type='result'/>", false, 0, 0, "", ""}),
    [](const ::testing::TestParamInfo<ErrorStanzaCase>& info) { return std::string(info.param.name); });

// One ErrorCommandTranslator serves both error kinds and keeps the kind it was asked for. A
// message's body becomes the description's text, even when an error element supplies the condition
// and code. The from attribute becomes the sender when present. An error message with no error
// element still gets a description, with empty text if it has no body. An error presence with no
// error element gets none. Any other kind is declined with null.
TEST(ErrorCommandTranslator, ReadsErrorPresencesAndErrorMessages)
{
    ErrorCommandTranslator translator;
    const auto presence = std::dynamic_pointer_cast<command_library::ErrorCommand>(translator.translateXmppStanza(
        command_library::ERROR_COMMAND,
        stanza("<presence from='room@conference.x.org/me' type='error'><error type='cancel'><conflict "
               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>")));
    ASSERT_TRUE(presence);
    EXPECT_EQ(presence->getType(), command_library::ERROR_COMMAND);
    EXPECT_EQ(presence->getStanzaType(), QStringLiteral("presence"));
    EXPECT_EQ(static_cast<int>(presence->getErrorDescription()->getCondition().getValue()), 1);
    EXPECT_EQ(presence->getFromJid()->toString(), QStringLiteral("room@conference.x.org/me"));

    const auto message = std::dynamic_pointer_cast<command_library::ErrorCommand>(translator.translateXmppStanza(
        command_library::ERROR_MESSAGE, stanza("<message type='error'><body>not delivered</body></message>")));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getType(), command_library::ERROR_MESSAGE);
    EXPECT_EQ(message->getErrorDescription()->getText(), QStringLiteral("not delivered"));
    EXPECT_FALSE(message->getFromJid());

    const auto bounce = std::dynamic_pointer_cast<command_library::ErrorCommand>(translator.translateXmppStanza(
        command_library::ERROR_MESSAGE,
        stanza("<message from='nobody@x.org' type='error'><body>lost</body><error type='cancel' code='503'>"
               "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")));
    ASSERT_TRUE(bounce);
    EXPECT_EQ(bounce->getType(), command_library::ERROR_MESSAGE);
    EXPECT_EQ(bounce->getErrorDescription()->getCondition().getValue(), command_library::SERVICE_UNAVAILABLE);
    EXPECT_EQ(bounce->getErrorDescription()->getText(), QStringLiteral("lost"));
    EXPECT_EQ(bounce->getErrorDescription()->getCode(), QStringLiteral("503"));
    EXPECT_EQ(bounce->getFromJid()->toString(), QStringLiteral("nobody@x.org"));

    const auto bodiless = std::dynamic_pointer_cast<command_library::ErrorCommand>(
        translator.translateXmppStanza(command_library::ERROR_MESSAGE, stanza("<message type='error'/>")));
    ASSERT_TRUE(bodiless);
    EXPECT_TRUE(bodiless->getErrorDescription()->getText().isEmpty());

    const auto noError = std::dynamic_pointer_cast<command_library::ErrorCommand>(
        translator.translateXmppStanza(command_library::ERROR_COMMAND, stanza("<presence type='error'/>")));
    ASSERT_TRUE(noError);
    EXPECT_FALSE(noError->getErrorDescription());

    EXPECT_FALSE(translator.translateXmppStanza(command_library::CHAT_MESSAGE, stanza("<message/>")));
}

// Shared document for the path tests. hash occurs twice under query at different depths and once
// under other. entry occurs twice, and only the second has luid. mixed starts with an element
// before its text.
const char* const kDocument =
    "<iq type='result'>"
    "<query xmlns='q'><hash>first</hash><item><hash>second</hash></item><count>12</count><word>abc</word></query>"
    "<other><hash>elsewhere</hash><entry guid='g1'/><entry guid='g2' luid='l2'/></other>"
    "<mixed><b>bold</b>tail</mixed>"
    "</iq>";

// selected is the count getNestedNodes must return. firstText is what getNestedText must write
// into the out-string.
struct PathCase {
    const char* name;
    const char* path;
    int selected;
    const char* firstText;  // null: getNestedText fails
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class Paths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(Paths, SelectElementsBelowTheWalk)
{
    const PathCase& c = GetParam();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString::fromLatin1(kDocument)));
    auto* helper = TranslatorHelper::getInstance();
    EXPECT_EQ(helper->getNestedNodes(document, c.path).size(), c.selected);
    // The sentinel shows that a failing getNestedText leaves its out-parameter untouched.
    QString text = "unchanged";
    const bool found = helper->getNestedText(document, c.path, text);
    EXPECT_EQ(found, c.firstText != nullptr);
    EXPECT_EQ(text, c.firstText ? QString::fromLatin1(c.firstText) : QStringLiteral("unchanged"));
}

// The path's first component must name the root, and middle components name successive children;
// an empty component takes the first child element. The last component is then matched at any
// depth, so iq/query/hash and iq//hash both find two hashes. A one-component path selects nothing.
// getNestedText reads only the first selection and fails when it does not start with text: mixed
// begins with <b>, and entry is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, Paths,
    ::testing::Values(PathCase{"AnyDepthBelowTheNamedChild", "iq/query/hash", 2, "first"},
                      PathCase{"OneComponentSelectsNothing", "hash", 0, nullptr},
                      PathCase{"EmptyComponentTakesTheFirstChild", "iq//hash", 2, "first"},
                      PathCase{"MissingStepSelectsNothing", "iq/none/hash", 0, nullptr},
                      PathCase{"WrongRootSelectsNothing", "message/query/hash", 0, nullptr},
                      PathCase{"FirstSelectedMustStartWithText", "iq/mixed", 1, nullptr},
                      PathCase{"OnlyTheFirstSelectedIsRead", "iq/other/entry", 2, nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Reading into an int parses the digits; non-numeric text still returns true but writes 0.
// getNestedAttribute looks past the first entry to one that has the attribute, and fails when none
// does. getElementTextChild and getAttribute search below the given element at any depth and take
// the first match in document order, e.g. hash gives first and entry's guid gives g1.
TEST(TranslatorHelper, NumbersAttributesAndNamespaces)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString::fromLatin1(kDocument)));
    auto* helper = TranslatorHelper::getInstance();
    int number = -1;
    EXPECT_TRUE(helper->getNestedText(document, "iq/query/count", number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(helper->getNestedText(document, "iq/query/word", number));
    EXPECT_EQ(number, 0);
    QString value;
    EXPECT_TRUE(helper->getNestedAttribute(document, "iq/other/entry", "luid", value));
    EXPECT_EQ(value, QStringLiteral("l2"));
    EXPECT_FALSE(helper->getNestedAttribute(document, "iq/other/entry", "none", value));
    const QDomElement root = document.documentElement();
    EXPECT_TRUE(helper->getElementTextChild(root, "hash", value));
    EXPECT_EQ(value, QStringLiteral("first"));
    EXPECT_TRUE(helper->getElementTextChild(root, "b", value));
    EXPECT_EQ(value, QStringLiteral("bold"));
    EXPECT_TRUE(helper->getAttribute(root, "entry", "guid", value));
    EXPECT_EQ(value, QStringLiteral("g1"));
    // A namespace narrows the candidates to those in its scope.
    EXPECT_TRUE(helper->getElementTextChild(root, "hash", value, "q"));
    EXPECT_FALSE(helper->getElementTextChild(root.firstChildElement("other"), "hash", value, "q"));
}

} // namespace
