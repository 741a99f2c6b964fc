#include "xmpp_connection/connectionxmlhandler.h"

#include <QDomDocument>

#include <gtest/gtest.h>
#include "testsupport.h"

using xmpp_connection::ConnectionXmlHandler;
using xmpp_connection::XMPPStanza;

namespace {

// Records what the handler hands over, as texts in order.
class Recorder : public ConnectionXmlHandler::Receiver
{
public:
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

const QByteArray header = QByteArrayLiteral(
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='s1' from='velmora.test' version='1.0'>");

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
    EXPECT_EQ(body.text(), QString::fromUtf8("h\xc3\xa9llo \xf0\x9f\x98\x80 & <you>"));
    EXPECT_EQ(recorder.stanzas.at(2)->getNamespace(), QStringLiteral("http://jabber.org/protocol/caps"));
    const QDomElement item = recorder.stanzas.at(3)->getStanza()->documentElement().firstChildElement().firstChildElement();
    EXPECT_EQ(item.attribute(QStringLiteral("name")), QStringLiteral("A & B"));
    EXPECT_EQ(item.firstChildElement().text(), QStringLiteral("Friends"));
}

TEST(StreamParser, WhitespaceOnlyTextOfALeafIsKeptMixedTextStaysInPlace)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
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
    handler.reset();
    handler.feed(header + "<presence/>");
    ASSERT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.stanzas.at(0)->getStanzaType(), QStringLiteral("presence"));
    EXPECT_EQ(recorder.events.count(QStringLiteral("stream:") + recorder.events.at(0).mid(7)), 2);
}

TEST(StreamParser, DeclarationInsideAChunkDoesNotResetAndFails)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.feed(header + "<presence/>");
    handler.feed("<?xml version='1.0'?><presence/>");
    EXPECT_EQ(recorder.stanzas.size(), 1);
    EXPECT_EQ(recorder.failures, QStringList{QStringLiteral("not-well-formed")});
}

TEST(StreamParser, EmptyChunkChangesNothing)
{
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    EXPECT_TRUE(handler.feed(QByteArray()));
    EXPECT_TRUE(recorder.events.isEmpty());
}

struct HostileCase {
    const char* name;
    QByteArray input;
    const char* condition;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileStream : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileStream, IsRefusedOnceAndStaysRefused)
{
    const HostileCase& c = GetParam();
    Recorder recorder;
    ConnectionXmlHandler handler(recorder);
    handler.setLimits(4096, 20);
    const bool accepted = handler.feed(c.input);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(recorder.failures, QStringList{QString::fromLatin1(c.condition)});
    EXPECT_FALSE(handler.feed("<presence/>"));
    EXPECT_EQ(recorder.failures.size(), 1);
    EXPECT_TRUE(recorder.stanzas.isEmpty());
}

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
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(handler.feed("<presence from='a@b/c'><status>here</status></presence>"));
    EXPECT_EQ(recorder.stanzas.size(), 2000);
}

} // namespace
