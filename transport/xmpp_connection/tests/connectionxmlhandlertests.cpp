/*
 * Tests the streaming parser that turns received bytes into stream texts, stanzas and failures,
 * through a Recorder that logs each callback as text in order. They check that any splitting of
 * the input, down to one byte per feed, gives the same events, and that whitespace and text are
 * kept as the cases show. Malformed, restricted, oversized, too deep and invalid UTF-8 input must
 * be refused once, with one condition, and everything fed after it refused too. Reset must start a
 * fresh document. Most refusal cases lower the limits with setLimits; the large roster and
 * oversized-stanza tests run at the handler's defaults, and the latter also measure peak resident
 * memory.
 */
#include "xmpp_connection/connectionxmlhandler.h"

#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>
#include "testsupport.h"

using xmpp_connection::ConnectionXmlHandler;
using xmpp_connection::XMPPStanza;

namespace {

// Records what the handler hands over, as texts in order.
class Recorder : public ConnectionXmlHandler::Receiver
{
public:
    // Keeps the stanza itself for DOM checks and its text in events, so that stanzas, stream texts
    // and failures can be compared in order as one list.
    void incomingStanza(std::shared_ptr<XMPPStanza> stanza) override
    {
        stanzas << stanza;
        events << QStringLiteral("stanza:") + stanza->toString();
    }
    void incomingStreamXml(const QString& xml) override { events << QStringLiteral("stream:") + xml; }
    void streamFailed(const QString& condition, const QString& description) override
    {
        failures << condition;
        events << QStringLiteral("failed:") + condition;
    }
    QList<std::shared_ptr<XMPPStanza>> stanzas;
    QStringList events;
    QStringList failures;
};

// The stream header: the parser hands its opening tag over as stream text, not as a stanza, and
// most inputs below begin with it.
const QByteArray header = QByteArrayLiteral(
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='s1' from='velmora.test' version='1.0'>");

// Four stanzas of different shapes: a namespaced child, multibyte text with escaped entities, a
// caps element, and a quoted attribute holding an entity. The closing tag becomes the sixth event,
// a stream text.
const QByteArray stream = header
    + QByteArrayLiteral("<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
                        "</stream:features>\n"
                        "<message from='bob@velmora.test/x' to='alice@velmora.test' type='chat' id='m1'>\n"
                        "  <body>h\xc3\xa9llo \xf0\x9f\x98\x80 &amp; &lt;you&gt;</body>\n"
                        "  <x xmlns='jabber:x:event'><composing/></x>\n"
                        "</message> "
                        "<presence from='carol@velmora.test/r'><c xmlns='http://jabber.org/protocol/caps' "
                        "hash='sha-1' node='n' ver='v=='/></presence>"
                        "<iq type='result' id='r1'><query xmlns='jabber:iq:roster'><item jid='a@b' name=\"A &amp; B\">"
                        "<group>Friends</group></item></query></iq>"
                        "</stream:stream>");

// Feeds the bytes cut at each given offset, offsets rising, then the tail after the last; an empty
// list feeds everything in one call. Each call uses a fresh handler, so results compare across
// splittings.
QStringList parseInChunks(const QByteArray& bytes, const QList<int>& cuts)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    int start = 0;
    for (int cut : cuts) {
        handler.feed(bytes.mid(start, cut - start));
        start = cut;
    }
    handler.feed(bytes.mid(start));
    return recorder.events;
}

TEST(StreamParser, WholeStreamGivesHeaderStanzasAndEnd)
{
    const QStringList events = parseInChunks(stream, {});
    ASSERT_EQ(events.size(), 6) << events.join(QLatin1Char('\n')).toStdString();
    // The header comes back re-serialised, with double quotes and without the XML declaration, so
    // the test compares normalised text, not the received bytes.
    EXPECT_EQ(events.at(0), QStringLiteral("stream:<stream:stream xmlns=\"jabber:client\" "
                                           "xmlns:stream=\"http://etherx.jabber.org/streams\" id=\"s1\" "
                                           "from=\"velmora.test\" version=\"1.0\">"));
    EXPECT_TRUE(events.at(1).startsWith(QStringLiteral("stanza:<stream:features>")));
    EXPECT_TRUE(events.at(2).startsWith(QStringLiteral("stanza:<message")));
    EXPECT_TRUE(events.at(3).startsWith(QStringLiteral("stanza:<presence")));
    EXPECT_TRUE(events.at(4).startsWith(QStringLiteral("stanza:<iq")));
    EXPECT_EQ(events.at(5), QStringLiteral("stream:</stream:stream>"));
}

TEST(StreamParser, SplitAtEveryByteGivesTheSameResult)
{
    const QStringList whole = parseInChunks(stream, {});
    // One run per single cut. A cut inside a tag, an entity or a multibyte character must not
    // change the events.
    for (int cut = 1; cut < stream.size(); ++cut)
        ASSERT_EQ(parseInChunks(stream, {cut}), whole) << "cut at " << cut;
}

TEST(StreamParser, ByteByByteGivesTheSameResult)
{
    QList<int> cuts;
    for (int i = 1; i < stream.size(); ++i)
        cuts << i;
    EXPECT_EQ(parseInChunks(stream, cuts), parseInChunks(stream, {}));
}

TEST(StreamParser, StanzasKeepQualifiedNamesNamespacesAndTheirOwnText)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.feed(stream);
    ASSERT_EQ(recorder.stanzas.size(), 4);
    const auto& features = recorder.stanzas.at(0);
    EXPECT_EQ(features->getStanzaType(), QStringLiteral("stream:features"));
    EXPECT_EQ(features->getNamespace(), QStringLiteral("urn:ietf:params:xml:ns:xmpp-tls"));
    const auto& message = recorder.stanzas.at(1);
    EXPECT_EQ(message->getStanzaId(), QStringLiteral("m1"));
    EXPECT_EQ(message->getType(), QStringLiteral("chat"));
    EXPECT_EQ(message->getNamespaceX(), QStringLiteral("jabber:x:event"));
    const QDomElement body = message->getStanza()->documentElement().firstChildElement(QStringLiteral("body"));
    // The body text arrives decoded: UTF-8 to QString, and the escaped entities to &, < and >.
    EXPECT_EQ(body.text(), QString::fromUtf8("h\xc3\xa9llo \xf0\x9f\x98\x80 & <you>"));
    EXPECT_EQ(recorder.stanzas.at(2)->getNamespace(), QStringLiteral("http://jabber.org/protocol/caps"));
    // Two firstChildElement steps go from iq to query to item; the &amp; in the attribute arrives
    // as a plain &.
    const QDomElement item = recorder.stanzas.at(3)->getStanza()->documentElement().firstChildElement().firstChildElement();
    EXPECT_EQ(item.attribute(QStringLiteral("name")), QStringLiteral("A & B"));
    EXPECT_EQ(item.firstChildElement().text(), QStringLiteral("Friends"));
}

TEST(StreamParser, WhitespaceOnlyTextOfALeafIsKeptMixedTextStaysInPlace)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // The body holds only whitespace and no child elements, so its text is kept; html mixes text
    // and elements, so its text, element and text stay in order.
    handler.feed(header + "<message><body>   </body><html>a<b>bold</b>c</html></message>");
    ASSERT_EQ(recorder.stanzas.size(), 1);
    const QDomElement root = recorder.stanzas.at(0)->getStanza()->documentElement();
    EXPECT_EQ(root.firstChildElement(QStringLiteral("body")).text(), QStringLiteral("   "));
    const QDomElement html = root.firstChildElement(QStringLiteral("html"));
    ASSERT_EQ(html.childNodes().count(), 3);
    EXPECT_EQ(html.firstChild().nodeValue(), QStringLiteral("a"));
    EXPECT_EQ(html.lastChild().nodeValue(), QStringLiteral("c"));
}

TEST(StreamParser, ResetStartsANewDocumentAndDropsAHalfStanza)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.feed(header + "<message><body>half");
    // reset drops the half message; the header fed after it opens a second document.
    handler.reset();
    handler.feed(header + "<presence/>");
    ASSERT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.stanzas.at(0)->getStanzaType(), QStringLiteral("presence"));
    // mid(7) strips the "stream:" prefix from the first event, so this counts how often the
    // header's stream text was announced: once per document, twice in all.
    EXPECT_EQ(recorder.events.count(QStringLiteral("stream:") + recorder.events.at(0).mid(7)), 2);
}

TEST(StreamParser, DeclarationInsideAChunkDoesNotResetAndFails)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.feed(header + "<presence/>");
    // A second declaration in the middle of a stream does not start a new one; only reset() does.
    // The error ends the stream after the presence that came before it.
    handler.feed("<?xml version='1.0'?><presence/>");
    EXPECT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.failures, QStringList{QStringLiteral("not-well-formed")});
}

TEST(StreamParser, EmptyChunkChangesNothing)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // An empty feed returns true and announces nothing.
    EXPECT_TRUE(handler.feed(QByteArray()));
    EXPECT_TRUE(recorder.events.isEmpty());
}

// One input to refuse, and the condition its single streamFailed call must carry.
struct HostileCase {
    const char* name;
    QByteArray input;
    const char* condition;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileStream : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileStream, IsRefusedOnceAndStaysRefused)
{
    const HostileCase& c = GetParam();
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // Low enough for the cases below to exceed. 8000 bytes of text or of an open tag exceed 4096.
    // 30 nested elements exceed 20. 600 elements of 10 bytes, 6000 bytes, exceed 4096.
    handler.setLimits(4096, 20);
    const bool accepted = handler.feed(c.input);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(recorder.failures, QStringList{QString::fromLatin1(c.condition)});
    // A harmless presence after the refusal is refused too, with no second failure reported.
    EXPECT_FALSE(handler.feed("<presence/>"));
    EXPECT_EQ(recorder.failures.size(), 1);
    EXPECT_TRUE(recorder.stanzas.isEmpty());
}

// Comments, processing instructions and a DOCTYPE with entity declarations are all refused as
// restricted-xml; broken nesting or an undeclared entity is not-well-formed. The unfinished-tag
// case shows the size limit applies while an attribute value is still open.
const HostileCase hostileCases[] = {
    {"NotWellFormed", header + "<message><body>x</message>", "not-well-formed"},
    {"UndeclaredEntity", header + "<message><body>&foo;</body></message>", "not-well-formed"},
    {"EntityBomb",
     "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;'>"
     "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;'>]><stream:stream xmlns:stream='s'><message><body>&lol3;"
     "</body></message>",
     "restricted-xml"},
    {"ProcessingInstruction", header + "<?evil data?><presence/>", "restricted-xml"},
    {"Comment", header + "<!-- hi --><presence/>", "restricted-xml"},
    {"OversizedText", header + "<message><body>" + QByteArray(8000, 'a'), "policy-violation"},
    {"OversizedStanzaOfManyElements", header + "<message>" + QByteArray("<x a='1'/>").repeated(600), "policy-violation"},
    {"OversizedUnfinishedTag", header + "<message a='" + QByteArray(8000, 'a'), "policy-violation"},
    {"TooDeep", header + QByteArray("<a>").repeated(30), "policy-violation"},
};

INSTANTIATE_TEST_SUITE_P(StreamParser, HostileStream, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(StreamParser, StanzaJustUnderTheLimitPasses)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.setLimits(4096, 20);
    // 3032 bytes of stanza, under 4096: it passes. The second stanza is as large and passes too,
    // so the limit measures each stanza on its own, not the stream.
    EXPECT_TRUE(handler.feed(header + "<message><body>" + QByteArray(3000, 'a') + "</body></message>"));
    EXPECT_EQ(recorder.stanzas.size(), 1);
    EXPECT_TRUE(handler.feed("<message><body>" + QByteArray(3000, 'b') + "</body></message>"));
    EXPECT_EQ(recorder.stanzas.size(), 2);
}

TEST(StreamParser, LongStreamOfSmallStanzasNeverHitsTheLimit)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.setLimits(4096, 20);
    handler.feed(header);
    // Each presence is 55 bytes, so 2000 of them make 110,000 bytes of stream, far beyond 4096,
    // yet none is refused.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(handler.feed("<presence from='a@b/c'><status>here</status></presence>"));
    EXPECT_EQ(recorder.stanzas.size(), 2000);
}

// Feeds the bytes in chunks of the given size (0: all at once) and returns
// whether the last chunk was still accepted.
bool feedInChunksOf(ConnectionXmlHandler& handler, const QByteArray& bytes, int size)
{
    // A size of 0, or below, feeds the bytes in one call.
    if (size <= 0)
        return handler.feed(bytes);
    bool accepted = true;
    // Feeding goes on after a refusal; a refused handler keeps refusing, so the last chunk's
    // result still shows the failure.
    for (int at = 0; at < bytes.size(); at += size)
        accepted = handler.feed(bytes.mid(at, size));
    return accepted;
}

// Small sizes put chunk boundaries inside multibyte sequences and tags; 0 stands for a single
// call.
const int chunkSizes[] = {1, 2, 3, 4, 8, 0};

std::string chunkName(int size)
{
    // Test-name suffixes such as Chunks3 or Whole.
    return size == 0 ? std::string("Whole") : "Chunks" + std::to_string(size);
}

struct BadUtf8Case {
    const char* name;
    QByteArray bytes;
};

class InvalidUtf8 : public ::testing::TestWithParam<std::tuple<BadUtf8Case, int>>
{
};

// However the bytes are split, the first bad sequence ends the stream: what
// came before it is handed over, nothing after it.
TEST_P(InvalidUtf8, IsRefusedAsNotWellFormedWhateverTheSplitting)
{
    const BadUtf8Case& c = std::get<0>(GetParam());
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // The bad bytes sit in a body between two well-formed presences. In the truncated cases the
    // sequence is cut short by the "cd" that follows, not by the end of the input.
    const QByteArray bytes = header + "<presence id='before'/><message id='bad'><body>ab" + c.bytes
        + "cd</body></message><presence id='after'/>";
    EXPECT_FALSE(feedInChunksOf(handler, bytes, std::get<1>(GetParam())));
    EXPECT_TRUE(handler.hasFailed());
    EXPECT_EQ(recorder.failures, QStringList{QStringLiteral("not-well-formed")});
    ASSERT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.stanzas.at(0)->getStanzaId(), QStringLiteral("before"));
    // Still refusing after the fault, even a complete stanza.
    EXPECT_FALSE(handler.feed("<presence/>"));
    EXPECT_EQ(recorder.failures.size(), 1);
}

// Fifteen cases, each named for the fault of its bytes; combined with six chunk sizes they make 90
// runs.
const BadUtf8Case badUtf8Cases[] = {
    {"LoneFF", "\xff"},
    {"LoneFE", "\xfe"},
    {"LoneContinuation", "\x80"},
    {"TruncatedTwoByte", "\xc3"},
    {"TruncatedThreeByte", "\xe2\x82"},
    {"TruncatedFourByte", "\xf0\x9f\x98"},
    {"LeadAfterLead", "\xe2\xe2\x82\xac"},
    {"EncodedHighSurrogate", "\xed\xa0\x80"},
    {"EncodedLowSurrogate", "\xed\xbf\xbf"},
    {"OverlongSlash", "\xc0\xaf"},
    {"OverlongC1", "\xc1\xbf"},
    {"OverlongThreeByte", "\xe0\x80\xaf"},
    {"OverlongFourByte", "\xf0\x80\x80\xaf"},
    {"BeyondUnicode", "\xf4\x90\x80\x80"},
    {"FiveByteLead", "\xf8\x88\x80\x80\x80"},
};

INSTANTIATE_TEST_SUITE_P(StreamParser, InvalidUtf8,
                         ::testing::Combine(::testing::ValuesIn(badUtf8Cases), ::testing::ValuesIn(chunkSizes)),
                         [](const ::testing::TestParamInfo<std::tuple<BadUtf8Case, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + chunkName(std::get<1>(info.param));
                         });

class ValidUtf8 : public ::testing::TestWithParam<int>
{
};

// Two-, three- and four-byte characters, in text and in attribute values,
// at every offset against the chunk boundaries.
TEST_P(ValidUtf8, MultibyteTextParsesTheSameAtEverySplit)
{
    const QByteArray text = "\xc2\x80" "a\xdf\xbf" "ab\xe0\xa0\x80" "\xe2\x82\xac" "abc\xef\xbf\xbd"
                            "\xee\x80\x80" "\xf0\x90\x80\x80" "a\xf0\x9f\x98\x80" "ab\xf4\x8f\xbf\xbd" "\xc3\xa9";
    QByteArray bytes = header;
    // Each shift puts that many x before the text in the body, moving every sequence by one more
    // byte against the chunk boundaries. The copy in the name attribute is not shifted.
    for (int shift = 0; shift < 4; ++shift) {
        bytes += "<message id='m" + QByteArray::number(shift) + "' name='" + text + "'><body>"
            + QByteArray(shift, 'x') + text + "</body></message>";
    }
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    EXPECT_TRUE(feedInChunksOf(handler, bytes, GetParam()));
    EXPECT_TRUE(recorder.failures.isEmpty());
    ASSERT_EQ(recorder.stanzas.size(), 4);
    const QString expected = QString::fromUtf8(text);
    EXPECT_EQ(expected.size(), 22);
    for (int shift = 0; shift < 4; ++shift) {
        const QDomElement message = recorder.stanzas.at(shift)->getStanza()->documentElement();
        EXPECT_EQ(message.attribute(QStringLiteral("name")), expected);
        EXPECT_EQ(message.firstChildElement(QStringLiteral("body")).text(), QString(shift, QLatin1Char('x')) + expected);
    }
    // Whatever the chunk size, the events equal those of feeding everything at once.
    EXPECT_EQ(recorder.events, parseInChunks(bytes, {}));
}

INSTANTIATE_TEST_SUITE_P(StreamParser, ValidUtf8, ::testing::ValuesIn(chunkSizes),
                         [](const ::testing::TestParamInfo<int>& info) { return chunkName(info.param); });

// A sequence cut off by a reconnection is not carried into the next stream.
TEST(StreamParser, ResetForgetsAnUnfinishedUtf8Sequence)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // The lead byte at the end waits for a continuation. reset must drop it, or it would be joined
    // with the next header's first byte and the new stream refused.
    EXPECT_TRUE(handler.feed(header + "<message><body>caf\xc3"));
    handler.reset();
    EXPECT_TRUE(handler.feed(header + "<presence id='p1'/>"));
    EXPECT_TRUE(recorder.failures.isEmpty());
    ASSERT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.stanzas.at(0)->getStanzaId(), QStringLiteral("p1"));
}

// Writes an element tree back as text: every text node as it stands, so the
// whitespace the parser kept or dropped shows.
QString serialise(const QDomNode& node)
{
    // Text nodes in brackets make empty, blank and newline text visible. Attributes are not
    // written, so the cases compare structure and text only.
    if (node.isText())
        return QLatin1Char('[') + node.nodeValue() + QLatin1Char(']');
    QString out = QLatin1Char('<') + node.nodeName() + QLatin1Char('>');
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        out += serialise(child);
    return out + QLatin1String("</") + node.nodeName() + QLatin1Char('>');
}

struct WhitespaceCase {
    const char* name;
    const char* input;
    const char* expected;
};

void PrintTo(const WhitespaceCase& c, std::ostream* os) { *os << c.name; }

class MixedContentWhitespace : public ::testing::TestWithParam<std::tuple<WhitespaceCase, int>>
{
};

TEST_P(MixedContentWhitespace, IsKeptWhereTextIsAndDroppedBetweenElementsOnly)
{
    const WhitespaceCase& c = std::get<0>(GetParam());
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    EXPECT_TRUE(feedInChunksOf(handler, header + c.input, std::get<1>(GetParam())));
    ASSERT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(serialise(recorder.stanzas.at(0)->getStanza()->documentElement()), QString::fromUtf8(c.expected));
}

// In the expected texts each bracket pair is a kept text node. Whitespace between elements is
// dropped when the parent holds no other text and kept when the parent has non-blank text of its
// own. It is also kept in message bodies, in XHTML-IM at any depth and in a forwarded message's
// body.
const WhitespaceCase whitespaceCases[] = {
    {"TextBeforeTheGap", "<x><p>Hello <b>bold</b> <i>it</i></p></x>",
     "<x><p>[Hello ]<b>[bold]</b>[ ]<i>[it]</i></p></x>"},
    {"TextOnlyAfterTheGaps", "<x><p> <b>x</b>\n<i>y</i> tail</p></x>",
     "<x><p>[ ]<b>[x]</b>[\n]<i>[y]</i>[ tail]</p></x>"},
    {"TrailingGapOfTextHolder", "<x><p>a<b>x</b> </p></x>", "<x><p>[a]<b>[x]</b>[ ]</p></x>"},
    {"ElementsOnlyDropsGaps", "<iq>\n  <query>\n    <item/>\n    <item/>\n  </query>\n</iq>",
     "<iq><query><item></item><item></item></query></iq>"},
    {"LeafKeepsItsWhitespace", "<message><subject>  </subject></message>",
     "<message><subject>[  ]</subject></message>"},
    {"MessageBodyKeepsGaps", "<message><body><b>x</b> <i>y</i></body></message>",
     "<message><body><b>[x]</b>[ ]<i>[y]</i></body></message>"},
    {"XhtmlImKeepsGapsAtAnyDepth",
     "<message><html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
     "<p><strong>a</strong> <em>b</em></p> <p><em>c</em></p></body></html></message>",
     "<message><html><body><p><strong>[a]</strong>[ ]<em>[b]</em></p>[ ]<p><em>[c]</em></p></body></html></message>"},
    {"ForwardedBodyKeepsGaps",
     "<message><forwarded><message><body><b>x</b> <i>y</i></body></message></forwarded></message>",
     "<message><forwarded><message><body><b>[x]</b>[ ]<i>[y]</i></body></message></forwarded></message>"},
    {"StanzaFramingIsDropped", "<message>\n  <body>hi</body>\n  <thread>t</thread>\n</message>",
     "<message><body>[hi]</body><thread>[t]</thread></message>"},
    {"NestedTextHolderOnlyKeepsItsOwn", "<x> <p> <b>x</b> y</p> </x>",
     "<x><p>[ ]<b>[x]</b>[ y]</p></x>"},
};

// Chunk sizes 1, 3 and whole: whether a gap is kept must not depend on where the bytes were cut.
INSTANTIATE_TEST_SUITE_P(StreamParser, MixedContentWhitespace,
                         ::testing::Combine(::testing::ValuesIn(whitespaceCases), ::testing::Values(1, 3, 0)),
                         [](const ::testing::TestParamInfo<std::tuple<WhitespaceCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + chunkName(std::get<1>(info.param));
                         });

// A roster result of 10,000 contacts is well over 1 MiB.
TEST(StreamParser, LargeRosterResultPassesTheDefaultLimit)
{
    // Each item is about 130 bytes, so the roster is some 1.3 MB, which the assertion below checks
    // against 1 MiB.
    QByteArray roster = "<iq type='result' id='roster1'><query xmlns='jabber:iq:roster' ver='v1'>";
    for (int i = 0; i < 10000; ++i) {
        roster += "<item jid='contact" + QByteArray::number(i) + "@velmora.test' name='Contact number "
            + QByteArray::number(i) + "' subscription='both'><group>Friends</group><group>Work</group></item>";
    }
    roster += "</query></iq>";
    ASSERT_GT(roster.size(), 1024 * 1024);
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // Fed in 4096-byte pieces at the default limits. The roster must pass, and the presence after
    // it shows that parsing went on.
    EXPECT_TRUE(feedInChunksOf(handler, header + roster + "<presence id='next'/>", 4096));
    EXPECT_TRUE(recorder.failures.isEmpty());
    ASSERT_EQ(recorder.stanzas.size(), 2);
    // All 10,000 items arrive as children of query, with no text nodes between them.
    EXPECT_EQ(recorder.stanzas.at(0)->getStanza()->documentElement().firstChildElement().childNodes().count(), 10000);
    EXPECT_EQ(recorder.stanzas.at(1)->getStanzaId(), QStringLiteral("next"));
}

long peakResidentKilobytes()
{
    // Reads the peak resident set size from the VmHWM line of the Linux process status, in
    // kilobytes. It returns -1 when the file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// g++ and clang tell an AddressSanitizer build in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
// Defined as 0 otherwise, so the #if in the test always has a value.
#define UNDER_ADDRESS_SANITIZER 0
#endif

struct OversizedCase {
    const char* name;
    QByteArray piece;          // repeated without end inside a message body
    qint64 refusedAfter;       // bytes of pieces at which the refusal is due
    // Bound on the growth of peak resident memory, in kB, while the endless stanza is fed.
    long maxPeakGrowthKb;
};

void PrintTo(const OversizedCase& c, std::ostream* os) { *os << c.name; }

class OversizedStanza : public ::testing::TestWithParam<OversizedCase>
{
};

// A server streaming one endless stanza is refused once the stanza passes
// 8 MiB, or earlier when it is made of so many small elements that their
// document would outgrow what an 8 MiB roster takes. The handler drops what
// it held and reads nothing more, so memory stays bounded however long the
// server goes on.
TEST_P(OversizedStanza, IsRefusedAtTheDefaultLimitsWithBoundedMemory)
{
    const OversizedCase& c = GetParam();
    // The chunk is built from whole pieces, so it can exceed 64 KiB: 65 pieces of 1009 bytes make
    // 65,585.
    const int chunkSize = 64 * 1024;
    QByteArray chunk;
    while (chunk.size() < chunkSize)
        chunk += c.piece;
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // The stanza is opened before the baseline is taken, so the baseline already includes the
    // header and the open body.
    ASSERT_TRUE(handler.feed(header + "<message><body>"));
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");  // the peak starts again from the current size
    clear.close();
    const long before = peakResidentKilobytes();
    // Caps the loop at 64 MiB, eight times the 8 MiB limit, in case no refusal comes.
    const qint64 endless = 64 * 1024 * 1024;
    qint64 fed = 0;
    // fed counts accepted chunks only; the refused chunk is not added.
    while (fed < endless && handler.feed(chunk))
        fed += chunk.size();
    const long growth = peakResidentKilobytes() - before;
    EXPECT_EQ(recorder.failures, QStringList{QStringLiteral("policy-violation")});
    // The refusal can fall anywhere inside a chunk, hence one chunk of tolerance either side.
    EXPECT_GE(fed, c.refusedAfter - chunk.size());
    EXPECT_LE(fed, c.refusedAfter + chunk.size());
    // After the refusal the handler holds no half stanza, which keeps memory bounded.
    EXPECT_FALSE(handler.isInsideStanza());
    EXPECT_TRUE(recorder.stanzas.isEmpty());
#if UNDER_ADDRESS_SANITIZER
    // AddressSanitizer keeps freed blocks in quarantine and pads each with
    // red zones: the peak then measures the sanitizer, not the handler.
    (void)growth;
#else
    EXPECT_LT(growth, c.maxPeakGrowthKb) << "peak growth in kB";
#endif
}

const qint64 eightMiB = 8 * 1024 * 1024;

// The two byte-heavy cases are refused at the 8 MiB byte limit. ManySmallElements is refused at
// 1,250,000 bytes, where its element and attribute count is reached long before the byte limit.
const OversizedCase oversizedCases[] = {
    // 8 MiB of text are 16 MiB in the document.
    {"LongText", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", eightMiB, 64 * 1024},
    {"LongAttributeValues", "<x a='" + QByteArray(1000, 'v') + "'/>", eightMiB, 96 * 1024},
    // 250,000 elements and attributes: 125,000 of these, 1.25 MB.
    {"ManySmallElements", "<x a='1'/>", 125000 * 10, 400 * 1024},
};

INSTANTIATE_TEST_SUITE_P(StreamParser, OversizedStanza, ::testing::ValuesIn(oversizedCases),
                         [](const ::testing::TestParamInfo<OversizedCase>& info) { return info.param.name; });

TEST(StreamParser, TooManyElementsAndAttributesAreRefused)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    // The third limit caps elements plus attributes in one stanza, here at 10.
    handler.setLimits(4096, 20, 10);
    // 5 elements and 3 attributes, 8 in all: accepted.
    EXPECT_TRUE(handler.feed(header + "<iq a='1'><query><item b='2' c='3'/><item/><item/></query></iq>"));
    // 10 elements and 3 attributes, 13 in all: refused as policy-violation, while the first stanza
    // stays handed over.
    EXPECT_FALSE(handler.feed("<iq a='1'><query><item b='2' c='3'/><item/><item/><item/><item/><item/><item/></query></iq>"));
    EXPECT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.failures, QStringList{QStringLiteral("policy-violation")});
}

} // namespace
