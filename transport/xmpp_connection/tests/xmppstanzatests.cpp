/*
 * Checks XMPPStanza built from XML text, from a parsed QDomDocument or from written text.
 * Table-driven cases compare its accessors (kind, id, type, payload namespaces, priority) with
 * expected strings. Further tests cover null and invalid input, the pre-order namespace search,
 * document sharing between copies, and text round trips. The secret cases check that toLogString
 * hides credentials found in the content or marked by the caller while toString keeps them. The
 * last test checks that invalid text is reported without being echoed.
 */
#include "xmpp_connection/xmppstanza.h"

#include "logging/logmanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include "testsupport.h"

using xmpp_connection::XMPPStanza;

namespace {

// One row of the accessor table: name labels the generated test, xml is parsed, and the other five
// fields are the expected accessor results, with "" where the accessor must return an empty
// string.
struct AccessorCase {
    const char* name;
    const char* xml;
    const char* stanzaType;
    const char* id;
    const char* type;
    const char* ns;
    const char* nsX;
};

// gtest calls PrintTo to show a parameter, so a failure names the row instead of printing the raw
// struct.
void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.name; }

class StanzaAccessors : public ::testing::TestWithParam<AccessorCase>
{
};

TEST_P(StanzaAccessors, ReadKindIdTypeAndPayloadNamespaces)
{
    const AccessorCase& c = GetParam();
    // Brace initialisation with a QString selects the text constructor.
    XMPPStanza stanza{QString::fromUtf8(c.xml)};
    EXPECT_EQ(stanza.getStanzaType(), QString::fromUtf8(c.stanzaType));
    EXPECT_EQ(stanza.getStanzaId(), QString::fromUtf8(c.id));
    EXPECT_EQ(stanza.getType(), QString::fromUtf8(c.type));
    EXPECT_EQ(stanza.getNamespace(), QString::fromUtf8(c.ns));
    EXPECT_EQ(stanza.getNamespaceX(), QString::fromUtf8(c.nsX));
    // Every row expects STANZA_PRIORITY_LOW, the priority a freshly built stanza has.
    EXPECT_EQ(stanza.getPriority(), shared::STANZA_PRIORITY_LOW);
}

// In these rows, getNamespace reports a payload child's xmlns but not the root's own, and not a
// prefixed declaration. getNamespaceX reports only an x child that carries a namespace, skipping a
// bare x. Invalid text, two roots or empty text leave every accessor empty.
const AccessorCase accessorCases[] = {
    {"EmptyPresence", "<presence/>", "presence", "", "", "", ""},
    {"RosterResult", "<iq type='result' id='a1'><query xmlns='jabber:iq:roster'/></iq>", "iq", "a1", "result",
     "jabber:iq:roster", ""},
    {"RootNamespaceIsNotPayload", "<iq xmlns='jabber:client' id='x'><ping/></iq>", "iq", "x", "", "", ""},
    {"PrefixedDeclarationIsNoNamespace", "<iq><q:query xmlns:q='jabber:iq:roster'/></iq>", "iq", "", "", "", ""},
    {"InvitationInXAfterBody",
     "<message><body>hi</body><x xmlns='jabber:x:conference' jid='r@conference.example'/></message>", "message", "",
     "", "jabber:x:conference", "jabber:x:conference"},
    {"XWithoutNamespaceIsPassedOver",
     "<presence><x/><c xmlns='http://jabber.org/protocol/caps'/><x xmlns='vcard-temp:x:update'/></presence>",
     "presence", "", "", "http://jabber.org/protocol/caps", "vcard-temp:x:update"},
    {"QualifiedStreamName",
     "<stream:features xmlns:stream='http://etherx.jabber.org/streams'><starttls "
     "xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>",
     "stream:features", "", "", "urn:ietf:params:xml:ns:xmpp-tls", ""},
    {"InvalidXml", "<message><body>hi</message>", "", "", "", "", ""},
    {"TwoRoots", "<a/><b/>", "", "", "", "", ""},
    {"EmptyText", "", "", "", "", "", ""},
};

// The name generator turns each row's name into the test's suffix, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Stanza, StanzaAccessors, ::testing::ValuesIn(accessorCases),
                         [](const ::testing::TestParamInfo<AccessorCase>& info) { return info.param.name; });

TEST(Stanza, InvalidXmlLeavesNoDocumentAndEmptyText)
{
    // Text cut off after the body start cannot be parsed, so no document exists and each text
    // accessor falls back to empty.
    XMPPStanza stanza(QStringLiteral("<message><body>"));
    EXPECT_FALSE(stanza.getStanza());
    EXPECT_TRUE(stanza.toString().isEmpty());
    EXPECT_TRUE(stanza.getTagNameContainingNamespace(QStringLiteral("x")).isEmpty());
}

TEST(Stanza, EmptyDocumentPointerGivesEmptyAccessors)
{
    // A null shared_ptr, not an empty document.
    XMPPStanza stanza{std::shared_ptr<QDomDocument>()};
    EXPECT_TRUE(stanza.getStanzaType().isEmpty());
    EXPECT_TRUE(stanza.toString().isEmpty());
    // With no document, nothing can be detected as secret.
    EXPECT_FALSE(stanza.isSecret());
}

TEST(Stanza, NamespaceSearchIsPreOrderFromTheRoot)
{
    XMPPStanza stanza(QStringLiteral("<iq xmlns='urn:a'><first><deep xmlns='urn:b'/></first>"
                                     "<second xmlns='urn:b'/></iq>"));
    // In pre-order, deep, nested under first, is reached before the later sibling second, though
    // both carry urn:b.
    EXPECT_EQ(stanza.getTagNameContainingNamespace(QStringLiteral("urn:b")), QStringLiteral("deep"));
    // The root itself is tested first, so its own namespace matches it.
    EXPECT_EQ(stanza.getTagNameContainingNamespace(QStringLiteral("urn:a")), QStringLiteral("iq"));
    // Namespace comparison is case-sensitive.
    EXPECT_TRUE(stanza.getTagNameContainingNamespace(QStringLiteral("URN:B")).isEmpty());
    // A null element gives a null result.
    EXPECT_TRUE(XMPPStanza::findElementContainingNamespace(QDomElement(), QStringLiteral("urn:a")).isNull());
}

TEST(Stanza, CopiesShareTheDocumentButNotThePriority)
{
    auto document = std::make_shared<QDomDocument>();
    document->setContent(QStringLiteral("<message/>"));
    XMPPStanza original(document);
    // The copy shares the pointer to the document but has its own priority field.
    XMPPStanza copy = original;
    copy.setPriority(shared::STANZA_PRIORITY_HIGH);
    // An edit made through the copy's document shows in the original, because both point at the
    // same QDomDocument.
    copy.getStanza()->documentElement().setAttribute(QStringLiteral("id"), QStringLiteral("m1"));
    EXPECT_EQ(original.getPriority(), shared::STANZA_PRIORITY_LOW);
    EXPECT_EQ(original.getStanzaId(), QStringLiteral("m1"));
    EXPECT_EQ(original.getStanza().get(), document.get());
}

// A stanza written as text goes out as written; its document is read from
// the text the first time it is asked for, with the same accessors.
TEST(Stanza, WrittenTextIsSentAsItStandsAndReadOnDemand)
{
    const QString text = QStringLiteral("<message to=\"bob@velmora.test\" type=\"chat\" id=\"w1\">"
                                        "<body>a &amp; b</body><request xmlns=\"urn:xmpp:receipts\"/></message>");
    const auto stanza = xmpp_connection::XMPPStanza::fromWrittenText(text);
    // The exact text, double quotes and the &amp; escape included, is returned before any accessor
    // parses it.
    EXPECT_EQ(stanza->toString(), text);
    EXPECT_EQ(stanza->getStanzaType(), QStringLiteral("message"));
    EXPECT_EQ(stanza->getStanzaId(), QStringLiteral("w1"));
    EXPECT_EQ(stanza->getNamespace(), QStringLiteral("urn:xmpp:receipts"));
    // The document is built from the text on this first request, and the &amp; in the text becomes
    // & in the parsed body.
    ASSERT_TRUE(stanza->getStanza());
    EXPECT_EQ(stanza->getStanza()->documentElement().firstChildElement(QStringLiteral("body")).text(),
              QStringLiteral("a & b"));
    // Parsing leaves the text untouched: the log text and a second toString still return it as
    // written, since nothing in it is secret.
    EXPECT_EQ(stanza->toLogString(), text);
    EXPECT_EQ(stanza->toString(), text);
}

TEST(Stanza, SerialisedTextParsesBackToTheSameStanza)
{
    // &amp; is an escaped ampersand, so serialising must escape it again for the text to parse
    // back.
    XMPPStanza stanza(QStringLiteral("<message to='a@b'><body>x &amp; y</body></message>"));
    EXPECT_TRUE(stanza.toString().contains(QStringLiteral("<body>x &amp; y</body>")));
    XMPPStanza again(stanza.toString());
    EXPECT_EQ(again.getStanza()->documentElement().attribute(QStringLiteral("to")), QStringLiteral("a@b"));
    EXPECT_EQ(again.getStanza()->documentElement().firstChildElement().text(), QStringLiteral("x & y"));
}

// marked says whether the test itself calls setSecret(true); when it is false, the content alone
// must make isSecret true.
struct SecretCase {
    const char* name;
    const char* xml;
    bool marked;
    const char* hidden;   // must not appear in the log text
    const char* visible;  // must still appear
};

// Names the row in failure output, as for the accessor table.
void PrintTo(const SecretCase& c, std::ostream* os) { *os << c.name; }

class StanzaSecrets : public ::testing::TestWithParam<SecretCase>
{
};

TEST_P(StanzaSecrets, LogTextHidesCredentials)
{
    const SecretCase& c = GetParam();
    XMPPStanza stanza{QString::fromUtf8(c.xml)};
    // setSecret(false) does not clear what the content shows: rows with marked false still expect
    // isSecret to be true.
    stanza.setSecret(c.marked);
    EXPECT_TRUE(stanza.isSecret());
    const QString text = stanza.toLogString();
    EXPECT_FALSE(text.contains(QString::fromUtf8(c.hidden))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.visible))) << text.toStdString();
    // Only the log text hides the value; the text that is sent still carries it.
    EXPECT_TRUE(stanza.toString().contains(QString::fromUtf8(c.hidden)));
}

// Row by row, the hidden value is the text of a SASL auth or challenge element, a password
// element's text, a room-secret field's value, a text-private field's value, an attribute in a
// caller-marked stanza, the pwd attribute of an ICE-UDP transport, and a key inside a connect
// address; visible checks that the rest of the stanza is still logged.
const SecretCase secretCases[] = {
    {"SaslAuth", "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AGFsaWNlAHNlY3JldA==</auth>", false,
     "AGFsaWNlAHNlY3JldA==", "mechanism"},
    {"SaslChallenge", "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cj1meWtvK2Q=</challenge>", false,
     "cj1meWtvK2Q=", "challenge"},
    {"PasswordElement",
     "<iq type='set' id='r1'><query xmlns='jabber:iq:register'><username>al</username><password>hunter2</password>"
     "</query></iq>",
     false, "hunter2", "id=\"r1\""},
    {"RoomSecretField",
     "<iq type='set' id='c1'><query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' "
     "type='submit'><field var='muc#roomconfig_roomsecret'><value>s3cret</value></field></x></query></iq>",
     false, "s3cret", "muc#owner"},
    {"PrivateTextField",
     "<iq type='result' id='c2'><query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' "
     "type='form'><field var='x-pin' type='text-private'><value>4711</value></field>"
     "<field var='muc#roomconfig_roomname'><value>lobby</value></field></x></query></iq>",
     false, "4711", "lobby"},
    {"MarkedByCaller", "<iq type='set' id='k'><key xmlns='velmora:token' value='sessionkey'/></iq>", true,
     "sessionkey", "velmora:token"},
    // A call's ICE password; its candidates and user fragment stay readable.
    {"IcePassword",
     "<iq type='set' id='j1'><jingle xmlns='urn:xmpp:tmp:jingle' action='session-accept' sid='s1'>"
     "<content name='audio'><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' pwd='Xy7pWd0123456789abcdef' "
     "ufrag='abcd'><candidate ip='192.0.2.20' port='9000'/></transport></content></jingle></iq>",
     false, "Xy7pWd0123456789abcdef", "192.0.2.20"},
    {"IcePasswordOfRemoteCandidate",
     "<iq type='set' id='j2'><jingle xmlns='urn:xmpp:tmp:jingle' action='transport-info' sid='s1'>"
     "<content><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' ufrag='abcd' pwd='Qq7pWd0123456789abcdef'>"
     "<remote-candidate component='1' ip='192.0.2.20' port='9000'/></transport></content></jingle></iq>",
     false, "Qq7pWd0123456789abcdef", "ufrag=\"abcd\""},
    // The Facebook gateway's connect address holds the user's key.
    {"FacebookConnectAddress",
     "<iq type='result' id='f1' from='fb.velmora.test'><query xmlns='velmora:facebook:connect'>"
     "https://fbconnect.velmora.test/connect?key=SECRET#frag</query></iq>",
     false, "SECRET", "velmora:facebook:connect"},
};

INSTANTIATE_TEST_SUITE_P(Stanza, StanzaSecrets, ::testing::ValuesIn(secretCases),
                         [](const ::testing::TestParamInfo<SecretCase>& info) { return info.param.name; });

TEST(Stanza, IcePasswordIsTheOnlyHiddenValue)
{
    XMPPStanza stanza(QStringLiteral("<iq type='set' id='j1'><jingle xmlns='urn:xmpp:tmp:jingle' sid='s1'>"
                                     "<content><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' "
                                     "pwd='Xy7pWd0123456789abcdef' ufrag='abcd'/></content></jingle></iq>"));
    QDomDocument logged;
    // The log text must still parse as XML, so the value is replaced inside the markup rather than
    // cut out.
    ASSERT_TRUE(logged.setContent(stanza.toLogString()));
    const QDomElement transport = logged.elementsByTagName(QStringLiteral("transport")).at(0).toElement();
    // Only pwd becomes "***", while ufrag and the jingle sid keep their values.
    EXPECT_EQ(transport.attribute(QStringLiteral("pwd")), QStringLiteral("***"));
    EXPECT_EQ(transport.attribute(QStringLiteral("ufrag")), QStringLiteral("abcd"));
    EXPECT_EQ(logged.elementsByTagName(QStringLiteral("jingle")).at(0).toElement().attribute(QStringLiteral("sid")),
              QStringLiteral("s1"));
    // A raw-UDP transport carries no password and nothing is hidden.
    XMPPStanza raw(QStringLiteral("<iq type='set'><transport xmlns='urn:xmpp:tmp:jingle:transports:raw-udp' "
                                  "pwd='x'/></iq>"));
    // The same pwd attribute under the raw-udp namespace does not make the stanza secret, so
    // detection depends on the transport's namespace.
    EXPECT_FALSE(raw.isSecret());
}

TEST(Stanza, OrdinaryStanzaLogsItsText)
{
    XMPPStanza stanza(QStringLiteral("<message><body>hello</body></message>"));
    EXPECT_FALSE(stanza.isSecret());
    // When nothing is secret, the log text and the sent text are identical.
    EXPECT_EQ(stanza.toLogString(), stanza.toString());
}

TEST(Stanza, InvalidTextIsNotWrittenToTheLog)
{
    auto sink = logging::LogManager::getInstance()->getXMPPLogger();
    // All levels are enabled so any log line would be produced, and the level is set back to ERROR
    // straight after construction, before any check can end the test.
    logging::LogManager::getInstance()->setCurrentLevel(logging::ENABLE_ALL);
    QStringList lines;
    std::unique_ptr<QObject> receiver(new QObject);
    // The XMPP logger may be absent; without it, only standard output is checked.
    if (sink)
        QObject::connect(sink.get(), &logging::XMPPLogger::printMessage, receiver.get(),
                         [&](const QString& text) { lines << text; });
    // gtest's internal capture collects the standard output written while the stanza is built.
    testing::internal::CaptureStdout();
    // The auth element is never closed, so parsing fails and its content must stay out of the log.
    XMPPStanza stanza(QStringLiteral("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>c2VjcmV0"));
    const std::string out = testing::internal::GetCapturedStdout();
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    EXPECT_EQ(out.find("c2VjcmV0"), std::string::npos);
    // The failure itself is still reported, only without the text.
    EXPECT_NE(out.find("Unable to create a stanza"), std::string::npos);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("c2VjcmV0")));
}

} // namespace
