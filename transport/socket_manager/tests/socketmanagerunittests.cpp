/*
 * Unit tests for the socket-manager transport layer: reading authority bundles, filtering bytes
 * XML forbids, splitting host and port, parsing and building BOSH bodies, the handshake answer and
 * its keys, proxy choice, and opening and closing connections through the SocketManager singleton.
 * The tests share process-wide state: the user settings store, proxy environment variables, the
 * global transport timeouts and the singleton. Fixtures therefore reset that state in SetUp and
 * TearDown, and a test that changes it must leave it as the fixture expects. Parameterised suites
 * keep their cases in plain structs whose name field is printed by PrintTo and becomes the test
 * name. Connection tests use real loopback QTcpServer listeners and count signals with QSignalSpy
 * while test_support helpers run the event loop.
 */
#include "socket_manager/bodyhelper.h"
#include "socket_manager/handshake.h"
#include "socket_manager/httpsocket.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/sslsocket.h"
#include "socket_manager/transportsettings.h"

#include <QCryptographicHash>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSettings>
#include <QSet>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QSignalSpy>

#include "settings/settingsmanager.h"
#include "testhome.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using socket_manager::BodyHelper;
using socket_manager::Handshake;
using socket_manager::SocketManager;

namespace {

// ---- the system's authorities -----------------------------------------------

QSet<QByteArray> digestsOf(const QList<QSslCertificate>& certificates)
{
    // Collects SHA-256 digests into a set, so comparing two results ignores order and duplicates;
    // a list holding one certificate twice yields a single digest.
    QSet<QByteArray> digests;
    for (const QSslCertificate& certificate : certificates)
        digests.insert(certificate.digest(QCryptographicHash::Sha256));
    return digests;
}

const QList<QSslCertificate>& qtsOwnSystemAuthorities()
{
    // A function-local static is built on the first call and reused by every later test, so the
    // system store is read only once per test program.
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    return system;
}

struct BundleCase {
    const char* name;
    QStringList files;   // the bundles looked for, in order: "missing", "empty", "garbage", "first3", "last2"
    const char* expect;  // "first3", "last2" or "qt" (Qt's own reading of the folders)
};

// GoogleTest prints a parameter with this overload in test listings and failure messages, so only
// the case name appears instead of the raw struct.
void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.name; }

class SystemAuthorityBundles : public ::testing::TestWithParam<BundleCase>
{
};

TEST_P(SystemAuthorityBundles, TheFirstThatHoldsAnyIsRead)
{
    // Five authorities of our own, so that the cases do not depend on this
    // machine's store.
    const QList<QSslCertificate> five = QSslCertificate::fromPath(
        test_support::sourcePath(QStringLiteral("transport/socket_manager/tests/data/five-authorities.pem")), QSsl::Pem);
    // ASSERT stops here if the data file is missing or holds another count, because five.at(3) and
    // five.at(4) below would otherwise read past the list.
    ASSERT_EQ(five.size(), 5);
    // The temporary folder and every bundle written into it are removed when the test returns.
    QTemporaryDir folder;
    // The lambda uses EXPECT because an ASSERT cannot appear in a function that returns a value;
    // the path is returned even when opening fails, so the case still runs and fails on its
    // result.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    QByteArray first3;
    for (int i = 0; i < 3; ++i)
        first3 += five.at(i).toPem();
    const QByteArray last2 = five.at(3).toPem() + five.at(4).toPem();
    // "missing" names a file that is never written; "garbage" has PEM armour around text that is
    // not base64, so no certificate can be parsed from it.
    const QMap<QString, QString> paths{{QStringLiteral("missing"), folder.filePath(QStringLiteral("none.pem"))},
                                       {QStringLiteral("empty"), write(QStringLiteral("empty.pem"), QByteArray())},
                                       {QStringLiteral("garbage"), write(QStringLiteral("garbage.pem"), "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n")},
                                       {QStringLiteral("first3"), write(QStringLiteral("first3.pem"), first3)},
                                       {QStringLiteral("last2"), write(QStringLiteral("last2.pem"), last2)}};
    QStringList bundles;
    // The case's names are turned into paths in the order the case lists them, and that order is
    // what readSystemAuthorities searches.
    for (const QString& file : GetParam().files)
        bundles << paths.value(file);
    // The named bundles must be returned exactly and in file order, while the "qt" fallback is
    // compared by digest set because the system store's order is not fixed.
    const QList<QSslCertificate> read = socket_manager::transport_settings::readSystemAuthorities(bundles);
    const QString expect = QString::fromLatin1(GetParam().expect);
    if (expect == QLatin1String("first3"))
        EXPECT_EQ(read, five.mid(0, 3));
    else if (expect == QLatin1String("last2"))
        EXPECT_EQ(read, five.mid(3));
    else
        EXPECT_EQ(digestsOf(read), digestsOf(qtsOwnSystemAuthorities()));
}

// The lambda turns each case's name into the test name, so names must stay unique and be valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    TransportSettings, SystemAuthorityBundles,
    ::testing::Values(BundleCase{"TheFirstBundle", {"first3", "last2"}, "first3"},
                      BundleCase{"AMissingOneIsPassedOver", {"missing", "last2", "first3"}, "last2"},
                      BundleCase{"AnEmptyOneIsPassedOver", {"empty", "first3"}, "first3"},
                      BundleCase{"OneWithoutAReadableCertificateIsPassedOver", {"garbage", "last2"}, "last2"},
                      BundleCase{"WithoutAnyTheSystemsFoldersAreRead", {"missing", "empty"}, "qt"},
                      BundleCase{"WithoutAnyListedTheSystemsFoldersAreRead", {}, "qt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransportSettings, TheSystemsBundleHoldsEveryAuthorityOfItsFolders)
{
    // The store read by default trusts exactly what Qt's reading of the
    // system's folders trusts, read once each.
    const QList<QSslCertificate> read =
        socket_manager::transport_settings::readSystemAuthorities(socket_manager::transport_settings::systemAuthorityBundles());
    // The default bundles must trust the same set of authorities that Qt reads from the system's
    // folders.
    EXPECT_EQ(digestsOf(read), digestsOf(qtsOwnSystemAuthorities()));
    const QStringList bundles = socket_manager::transport_settings::systemAuthorityBundles();
    // The duplicate check runs only when at least one listed bundle exists on this machine; equal
    // sizes of the list and its digest set mean no authority was read twice.
    if (std::any_of(bundles.begin(), bundles.end(), [](const QString& path) { return QFile::exists(path); }))
        EXPECT_EQ(read.size(), digestsOf(read).size());
}

TEST(ControlCharacterFilter, RemovesWhatXmlForbidsAndKeepsTheRest)
{
    // The first piece is given an explicit length of 5, and the literal is split so that "\x1b" is
    // not read together with "c" as one hex escape. The NUL is added on its own because a literal
    // would end there.
    const QByteArray input = QByteArray("a\tb\x1b" "c", 5) + QByteArray(1, '\0') + QByteArray("d\x7f" "e\r\n\x0b\x0c\x1f")
        + QByteArray("\xc3\xa9");
    const QByteArray output = SocketManager::removeControlCharacters(input);
    // Worked through: tab, CR, LF, DEL and the two-byte é stay; ESC, NUL, VT, FF and US are
    // dropped, so "a\tb" ESC "c" NUL "d" DEL "e\r\n" VT FF US é becomes "a\tbcd" DEL "e\r\n" é.
    EXPECT_EQ(output, QByteArray("a\tbcd\x7f" "e\r\n\xc3\xa9"));
}

TEST(ControlCharacterFilter, RemovesTheTwoNonCharactersXmlForbids)
{
    // Text a contact chose (a name, a status) can carry U+FFFE or U+FFFF;
    // sent on, either one makes the server close the stream.
    QDomDocument document;
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("name"), QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b"));
    // U+FFFD and U+FFFC are legal in XML and must survive; only U+FFFE and U+FFFF are expected to
    // go.
    item.appendChild(document.createTextNode(QStringLiteral("c") + QChar(0xFFFF) + QStringLiteral("d\uFFFD\uFFFC")));
    document.appendChild(item);
    // An indent of -1 gives serialised text with no added newlines or indentation, so the expected
    // bytes can be written out exactly. In UTF-8, U+FFFE is EF BF BE and U+FFFF is EF BF BF.
    const QByteArray output = SocketManager::removeControlCharacters(document.toString(-1).toUtf8());
    // After filtering, the attribute reads "ab" and the text "cd" is followed by the untouched
    // encodings of U+FFFD and U+FFFC.
    EXPECT_EQ(output, QByteArray("<item name=\"ab\">cd\xef\xbf\xbd\xef\xbf\xbc</item>"));
    // A sequence cut short at the end is kept as it is.
    EXPECT_EQ(SocketManager::removeControlCharacters("x\xef\xbf"), QByteArray("x\xef\xbf"));
}

TEST(ControlCharacterFilter, TextWithNothingToRemoveIsPassedOnUncopied)
{
    const QByteArray clean("<message to='bob@velmora.test'><body>caf\xc3\xa9\t\xef\xbf\xbd</body></message>\r\n");
    const QByteArray output = SocketManager::removeControlCharacters(clean);
    EXPECT_EQ(output, clean);
    // Comparing data pointers shows that the result shares the input's buffer, which relies on
    // QByteArray's implicit sharing when nothing is removed.
    EXPECT_EQ(output.constData(), clean.constData());
    // Whatever comes first or last is still found.
    EXPECT_EQ(SocketManager::removeControlCharacters(QByteArray("\x01<a/>")), QByteArray("<a/>"));
    // A forbidden byte in the last position, or a forbidden three-byte sequence ending the text,
    // is still removed, so the scan must reach the final bytes.
    EXPECT_EQ(SocketManager::removeControlCharacters(QByteArray("<a/>\x01")), QByteArray("<a/>"));
    EXPECT_EQ(SocketManager::removeControlCharacters(QByteArray("<a/>\xef\xbf\xbf")), QByteArray("<a/>"));
    // Empty input gives empty output.
    EXPECT_EQ(SocketManager::removeControlCharacters(QByteArray()), QByteArray());
}

TEST(ControlCharacterFilter, FilteredTextIsWellFormedXml)
{
    QByteArray text = "<message><body>";
    // Every ASCII value from 0 to 0x7F is included, NUL and the other control bytes among them.
    // Only '<' and '&' are left out, because raw they would be markup rather than text.
    for (int c = 0; c < 0x80; ++c)
        if (c != '<' && c != '&')
            text.append(static_cast<char>(c));
    text += "</body></message>";
    QDomDocument document;
    // Success means everything that would make the parser reject the document has been filtered
    // out.
    EXPECT_TRUE(document.setContent(SocketManager::removeControlCharacters(text)));
}

struct HostPortCase {
    const char* name;
    const char* input;
    const char* host;
    int port;
};
void PrintTo(const HostPortCase& c, std::ostream* os) { *os << c.name; }
class HostPort : public ::testing::TestWithParam<HostPortCase>
{
};
TEST_P(HostPort, SplitsAnOptionalPort)
{
    // The 5222 passed here is the port used whenever the input carries no usable port.
    const auto [host, port] = socket_manager::SslSocket::splitHostPort(QString::fromLatin1(GetParam().input), 5222);
    EXPECT_EQ(host, QString::fromLatin1(GetParam().host));
    EXPECT_EQ(port, GetParam().port);
}
// A bare "::1" has colons but no brackets, so it is taken as a host; 99999 is above 65535, so the
// whole string stays the host name and the default port is used.
const HostPortCase hostPortCases[] = {
    {"NameOnly", "o.velmora.test", "o.velmora.test", 5222},
    {"NameAndPort", "127.0.0.1:15222", "127.0.0.1", 15222},
    {"BracketedIpv6AndPort", "[::1]:5223", "::1", 5223},
    {"BareIpv6", "::1", "::1", 5222},
    {"BadPortIsKeptInTheName", "host:99999", "host:99999", 5222},
};
INSTANTIATE_TEST_SUITE_P(SslSocket, HostPort, ::testing::ValuesIn(hostPortCases),
                         [](const ::testing::TestParamInfo<HostPortCase>& info) { return info.param.name; });

TEST(BodyHelper, PayloadComesFromTheParsedBodyWhateverFollowsIt)
{
    const QByteArray response = "<?xml version='1.0'?><body xmlns='http://jabber.org/protocol/httpbind' sid='s'>"
                                "<message xmlns='jabber:client'><body>hi</body></message><presence/></body>\r\n";
    // getBody parses the response into its root element and getBodyData writes its children back
    // out; the trailing CRLF after the root does not stop parsing.
    const QByteArray payload = BodyHelper::getBodyData(BodyHelper::getBody(response));
    // Single-quoted attributes come back double-quoted, which shows that the payload is serialised
    // from the parsed tree rather than cut from the input bytes.
    EXPECT_EQ(payload, QByteArray("<message xmlns=\"jabber:client\"><body>hi</body></message><presence/>"));
    // An empty body gives an empty payload, and text that does not parse gives a null element.
    EXPECT_TRUE(BodyHelper::getBodyData(BodyHelper::getBody("<body/>")).isEmpty());
    EXPECT_TRUE(BodyHelper::getBody("not xml").isNull());
}

struct RestrictedBodyCase {
    const char* name;
    QByteArray bytes;
};
void PrintTo(const RestrictedBodyCase& c, std::ostream* os) { *os << c.name; }

class RestrictedBody : public ::testing::TestWithParam<RestrictedBodyCase>
{
};

// The stream refuses these; a body carrying them is no body at all, so
// nothing declared in it is expanded into the stream.
TEST_P(RestrictedBody, IsRefused)
{
    EXPECT_TRUE(BodyHelper::getBody(GetParam().bytes).isNull());
    // Passing a null element to getBodyData must give an empty payload rather than any content.
    EXPECT_TRUE(BodyHelper::getBodyData(BodyHelper::getBody(GetParam().bytes)).isEmpty());
}

// Each case holds one construct the parser must refuse: a DOCTYPE with or without an internal
// subset, an undeclared entity, a processing instruction, a comment, a body that is not the root,
// or nesting one level past maxStanzaDepth.
const RestrictedBodyCase restrictedBodyCases[] = {
    {"DeclaredEntity", "<!DOCTYPE body [<!ENTITY a 'AAAA'>]><body><message><body>&a;</body></message></body>"},
    {"DocumentType", "<!DOCTYPE body><body><message/></body>"},
    {"UndeclaredEntity", "<body><message><body>&nbsp;</body></message></body>"},
    {"ProcessingInstruction", "<body><?pi x?><message/></body>"},
    {"Comment", "<body><message><!-- c --><body>x</body></message></body>"},
    {"BodyInsideAnotherRoot", "<wrapper><body xmlns='http://jabber.org/protocol/httpbind'><message/></body></wrapper>"},
    {"NestedTooDeep", "<body>" + QByteArray("<a>").repeated(BodyHelper::maxStanzaDepth + 1)
                          + QByteArray("</a>").repeated(BodyHelper::maxStanzaDepth + 1) + "</body>"},
};
INSTANTIATE_TEST_SUITE_P(BodyHelper, RestrictedBody, ::testing::ValuesIn(restrictedBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BodyHelper, StanzaAsDeepAsTheStreamAllowsIsKept)
{
    // This sits exactly at the limit: maxStanzaDepth nested elements inside body are kept, while
    // the NestedTooDeep case has one level more and is refused.
    const QByteArray bytes = "<body>" + QByteArray("<a>").repeated(BodyHelper::maxStanzaDepth)
                             + QByteArray("</a>").repeated(BodyHelper::maxStanzaDepth) + "</body>";
    EXPECT_FALSE(BodyHelper::getBody(bytes).isNull());
}

TEST(BodyHelper, PredefinedEntitiesAndTheXmlDeclarationAreKept)
{
    // The XML declaration is accepted even though processing instructions are refused, and the
    // five predefined entities and the numeric reference &#65; are expanded.
    const QDomElement body = BodyHelper::getBody(
        "<?xml version='1.0' encoding='utf-8'?><body sid='s'><message><body>&lt;&amp;&gt;&quot;&apos;&#65;</body>"
        "</message></body>");
    ASSERT_FALSE(body.isNull());
    // The expanded text is the five characters the predefined entities stand for, followed by 'A'
    // from &#65;.
    EXPECT_EQ(body.firstChildElement().text(), QStringLiteral("<&>\"'A"));
}

TEST(BodyHelper, WrapsDataInDataAndTerminateBodies)
{
    // The arguments come as payload, then rid, then sid, while the output writes sid first, rid
    // second and xmlns last.
    const QByteArray data = BodyHelper::setBodyData("<presence/>", QStringLiteral("12"), QStringLiteral("abc"));
    EXPECT_EQ(data, QByteArray("<body sid='abc' rid='12' xmlns='http://jabber.org/protocol/httpbind'><presence/></body>"));
    const QByteArray end = BodyHelper::setTerminateBodyData("<presence/>", QStringLiteral("13"), QStringLiteral("abc"));
    // A terminate body is told apart by its type attribute, and getRequestId reads back the rid it
    // was built with.
    EXPECT_EQ(BodyHelper::getBody(end).attribute(QStringLiteral("type")), QStringLiteral("terminate"));
    EXPECT_EQ(BodyHelper::getRequestId(end), QStringLiteral("13"));
}

// Session ids come from the server and domains from settings: whatever they
// hold, every body built around them stays one well-formed element whose
// attribute carries the value back unchanged (less what XML forbids).
struct HostileValueCase {
    const char* name;
    QString value;
    QString expected;
};
void PrintTo(const HostileValueCase& c, std::ostream* os) { *os << c.name; }

class HostileValue : public ::testing::TestWithParam<HostileValueCase>
{
protected:
    // Parsing with namespace processing off keeps xmlns as an ordinary attribute, so it is part of
    // attributeCount. An ASSERT failure here returns from this helper only, and the calling test
    // goes on.
    static void expectCarried(const QByteArray& bytes, const QString& attribute, const QString& expected,
                              int attributeCount)
    {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(bytes, false)) << bytes.constData();
        const QDomElement body = document.documentElement();
        EXPECT_EQ(body.tagName(), QStringLiteral("body"));
        EXPECT_EQ(body.attribute(attribute), expected);
        // The exact attribute count catches a value that escaped its quotes and added an attribute
        // of its own.
        EXPECT_EQ(body.attributes().count(), attributeCount) << bytes.constData();
        // The check for a missing type attribute catches the InjectedAttribute case turning a data
        // body into a terminate body.
        EXPECT_FALSE(body.hasAttribute(QStringLiteral("type"))) << bytes.constData();
    }
};

TEST_P(HostileValue, SessionIdStaysInsideItsAttribute)
{
    const HostileValueCase& c = GetParam();
    // Each builder has its own fixed attribute count: three for a data body and for both handshake
    // bodies, and seven for a restart body.
    expectCarried(BodyHelper::setBodyData("<presence/>", QStringLiteral("7"), c.value), QStringLiteral("sid"),
                  c.expected, 3);
    expectCarried(BodyHelper::restartBody(QStringLiteral("7"), c.value, QStringLiteral("example.org")),
                  QStringLiteral("sid"), c.expected, 7);
    expectCarried(Handshake::handshakeStartBody(7, c.value), QStringLiteral("sid"), c.expected, 3);
    expectCarried(Handshake::handshakeResponseBody(7, c.value, "abc"), QStringLiteral("sid"), c.expected, 3);
}

TEST_P(HostileValue, DomainStaysInsideItsAttribute)
{
    const HostileValueCase& c = GetParam();
    // A session request takes rid, domain and wait and carries eleven attributes; its wait of 30
    // must come back as the text "30".
    const QByteArray start = Handshake::sessionRequestBody(7, c.value, 30);
    expectCarried(start, QStringLiteral("to"), c.expected, 11);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(start, false));
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("wait")), QStringLiteral("30"));
    expectCarried(BodyHelper::restartBody(QStringLiteral("7"), QStringLiteral("s"), c.value), QStringLiteral("to"),
                  c.expected, 7);
}

// The %1 to %5 case catches a value that a later QString::arg call on the template would fill. The
// last case expects U+0001 and U+FFFE removed, so "a", U+0001, "b", U+FFFE comes back as "ab".
const HostileValueCase hostileValueCases[] = {
    {"SingleQuote", QStringLiteral("ab'cd"), QStringLiteral("ab'cd")},
    {"DoubleQuote", QStringLiteral("ab\"cd"), QStringLiteral("ab\"cd")},
    {"InjectedAttribute", QStringLiteral("x' type='terminate"), QStringLiteral("x' type='terminate")},
    {"MarkupCharacters", QStringLiteral("<a&b>"), QStringLiteral("<a&b>")},
    {"ArgumentMarkers", QStringLiteral("%1%2%3%4%5"), QStringLiteral("%1%2%3%4%5")},
    {"ForbiddenCharacters", QStringLiteral("a") + QChar(0x1) + QStringLiteral("b") + QChar(0xFFFE),
     QStringLiteral("ab")},
};
INSTANTIATE_TEST_SUITE_P(BodyTemplates, HostileValue, ::testing::ValuesIn(hostileValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BodyHelper, LogTextHidesSessionIdCredentialsAndHandshakeAnswers)
{
    const QByteArray body = "<body sid='SESSIONID' rid='1' xmlns='http://jabber.org/protocol/httpbind'>"
                            "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>U0VDUkVU</auth>"
                            "<hskresponse xmlns='velmora:handshake'>abcdef</hskresponse>"
                            "<message><body>visible</body></message></body>";
    // The log text must hide the sid value, the SASL mechanism's payload and the handshake
    // response text, but still show the message content.
    const QString text = BodyHelper::logText(body);
    EXPECT_FALSE(text.contains(QStringLiteral("SESSIONID")));
    EXPECT_FALSE(text.contains(QStringLiteral("U0VDUkVU")));
    EXPECT_FALSE(text.contains(QStringLiteral("abcdef")));
    EXPECT_TRUE(text.contains(QStringLiteral("visible")));
}

QByteArray md5Hex(const QByteArray& bytes)
{
    // toHex gives lowercase hex, so each MD5 here becomes 32 lowercase characters.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

TEST(Handshake, AnswerFollowsTheChallengeRules)
{
    const QByteArray key1 = "aaaaaa", key2 = "bbbbbb", key3 = "0123456789abcdef0123456789abcdef";
    const QByteArray nonceA = "client-nonce", nonceB = "server-nonce";
    // The challenge is the hex of two comma-separated pieces. The first is "client-" + key1 +
    // "nonce"; the second is the hex of nonceB followed by key2.
    const QByteArray challenge = (QByteArray("client-") + key1 + "nonce," + (nonceB + key2).toHex()).toHex();
    // The spaces and newline around the challenge test that surrounding whitespace does not change
    // the answer.
    const QByteArray answer = Handshake::computeResponse("  " + challenge + "\n", key1, key2, key3);
    // The expected answer shows key1 gone from the first piece, which leaves nonceA. The second
    // piece, decoded with key2 gone, leaves nonceB. The answer is the hex of nonceA followed by
    // MD5-hex of MD5-hex of nonceB + key3 + nonceA.
    EXPECT_EQ(answer, (nonceA + md5Hex(md5Hex(nonceB + key3 + nonceA))).toHex());
    // nonceA has 12 bytes and the MD5 hex adds 32, so the hex-encoded answer is 2 * 44 = 88
    // characters.
    EXPECT_EQ(answer.size(), 2 * (nonceA.size() + 32));
    EXPECT_EQ(answer, answer.toLower());
}

class HandshakeKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        // Clearing the three keys before and after each test makes handshakeKey fall back to its
        // built-in values, whatever an earlier test stored.
        clear();
    }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (settings::BehaviorSettings key : {settings::HandshakeKey1, settings::HandshakeKey2, settings::HandshakeKey3})
            settings::SettingsManager::userSettings().remove(settings::BehaviorSettingsEnum(key).getDescription());
    }
};

TEST_F(HandshakeKeys, AreTheBuiltInConstantsUntilTheStoreHoldsOthers)
{
    using socket_manager::transport_settings::handshakeKey;
    EXPECT_EQ(handshakeKey(1), QByteArray("5b3e91"));
    EXPECT_EQ(handshakeKey(2), QByteArray("c07a4d"));
    EXPECT_EQ(handshakeKey(3), QByteArray("9f2c6e18a4d07b35e1c89f406ab2d753"));
    // Indexes outside 1 to 3 give an empty key.
    EXPECT_TRUE(handshakeKey(0).isEmpty());
    EXPECT_TRUE(handshakeKey(4).isEmpty());
    // A stored value replaces only its own key; key 1 keeps its built-in value.
    settings::SettingsManager::setBehaviorSetting(settings::HandshakeKey2, QStringLiteral("0a0b0c"));
    EXPECT_EQ(handshakeKey(1), QByteArray("5b3e91"));
    EXPECT_EQ(handshakeKey(2), QByteArray("0a0b0c"));
}

TEST(Handshake, ChallengeWithoutCommaUsesOnePieceForBoth)
{
    // piece is "616263", the hex of "abc", so it can be decoded once more.
    const QByteArray piece = QByteArray("abc").toHex();  // decodes as hex again to bytes
    const QByteArray answer = Handshake::computeResponse(piece.toHex(), "x", "y", "k");
    const QByteArray a = piece;
    const QByteArray b = QByteArray::fromHex(piece);
    // With no comma, the single piece serves as both parts: a is the piece decoded once ("616263")
    // and b is the piece decoded twice ("abc"). Neither "x" nor "y" occurs in them, so the answer
    // is the hex of "616263" + MD5-hex of MD5-hex of "abc" + "k" + "616263".
    EXPECT_EQ(answer, (a + md5Hex(md5Hex(b + "k" + a))).toHex());
}

class ProxyLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        socket_manager::transport_settings::setUseProxy(true);
        // Unsetting the proxy variables makes each test start from only the variables it sets
        // itself.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
    }
    void TearDown() override
    {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            qunsetenv(name);
        // Proxy use is switched back on after every test, because several tests here switch it
        // off.
        socket_manager::transport_settings::setUseProxy(true);
    }
};

TEST_F(ProxyLookup, OffMeansDirectWhateverTheSystemSays)
{
    // The environment names a SOCKS proxy for all traffic, yet the switched-off setting must still
    // give a direct connection.
    qputenv("all_proxy", "socks5://127.0.0.1:1080");
    socket_manager::transport_settings::setUseProxy(false);
    EXPECT_EQ(SocketManager::getInstance()->getConnectionProxy(QStringLiteral("o.velmora.test"), 5222).type(),
              QNetworkProxy::NoProxy);
}

// The proxy a connection given this one really goes through: Qt resolves a
// default-constructed proxy through the system's settings and environment.
QNetworkProxy effectiveProxy(const QNetworkProxy& given, const QNetworkProxyQuery& query)
{
    // A proxy of any other type is used as given. A default-constructed one is resolved by asking
    // Qt's proxy factory for the query and taking the first answer, with NoProxy when the answer
    // list is empty.
    if (given.type() != QNetworkProxy::DefaultProxy)
        return given;
    return QNetworkProxyFactory::proxyForQuery(query).value(0, QNetworkProxy(QNetworkProxy::NoProxy));
}

struct ProxyTransportCase {
    const char* name;
    const char* variable;  // the environment's proxy setting
    const char* value;
    QNetworkProxy::ProxyType typeWhenOn;
    // Selects which transport is asked for its proxy: the HTTP access path when true, the TLS
    // stream socket when false.
    bool boshTransport;
};

class TransportProxy : public ProxyLookup, public ::testing::WithParamInterface<ProxyTransportCase>
{
protected:
    // What the transport gives its socket or access manager for a name that
    // is not loopback, resolved as Qt would; nothing is connected.
    QNetworkProxy proxyOfTransport() const
    {
        // The host is not a loopback name, as the comment above requires.
        const QString host = QStringLiteral("o.velmora.example");
        if (GetParam().boshTransport) {
            // The BOSH transport is resolved with a URL query, while the stream transport below
            // uses a TCP socket query for host and port.
            return effectiveProxy(socket_manager::HttpSocket::connectionProxy(host),
                                  QNetworkProxyQuery(QUrl(QStringLiteral("https://bosh.velmora.example/http-bind/"))));
        }
        return effectiveProxy(socket_manager::SslSocket::connectionProxy(host + QStringLiteral(":5222")),
                              QNetworkProxyQuery(host, 5222, QStringLiteral("socks"), QNetworkProxyQuery::TcpSocket));
    }
};

TEST_P(TransportProxy, OffGoesDirectWhateverTheEnvironmentNames)
{
    qputenv(GetParam().variable, GetParam().value);
    socket_manager::transport_settings::setUseProxy(false);
    EXPECT_EQ(proxyOfTransport().type(), QNetworkProxy::NoProxy);
}

TEST_P(TransportProxy, OnGoesThroughTheProxyTheEnvironmentNames)
{
    qputenv(GetParam().variable, GetParam().value);
    socket_manager::transport_settings::setUseProxy(true);
    const QNetworkProxy proxy = proxyOfTransport();
    EXPECT_EQ(proxy.type(), GetParam().typeWhenOn);
    EXPECT_EQ(proxy.port(), QUrl(QString::fromLatin1(GetParam().value)).port());
}

// The second case puts a socks5 URL in http_proxy and expects the stream to get a SOCKS5 proxy.
const ProxyTransportCase proxyTransportCases[] = {
    {"StreamWithHttpProxy", "http_proxy", "http://127.0.0.1:3128", QNetworkProxy::HttpProxy, false},
    {"StreamWithSocksProxy", "http_proxy", "socks5://127.0.0.1:1080", QNetworkProxy::Socks5Proxy, false},
    {"BoshWithHttpProxy", "http_proxy", "http://127.0.0.1:3128", QNetworkProxy::HttpProxy, true},
};
INSTANTIATE_TEST_SUITE_P(Transports, TransportProxy, ::testing::ValuesIn(proxyTransportCases),
                         [](const ::testing::TestParamInfo<ProxyTransportCase>& info) { return info.param.name; });

TEST_P(TransportProxy, OffStaysDirectForEveryEnvironmentVariableAtOnce)
{
    // All three variables are set to the same value at once, so no single one can bring a proxy
    // back when proxy use is off.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        qputenv(name, GetParam().value);
    socket_manager::transport_settings::setUseProxy(false);
    EXPECT_EQ(proxyOfTransport().type(), QNetworkProxy::NoProxy);
}

TEST_F(ProxyLookup, HttpProxyStaysAnHttpProxyForTheStream)
{
    qputenv("http_proxy", "http://127.0.0.1:3128");
    const QNetworkProxy proxy = SocketManager::getInstance()->getConnectionProxy(QStringLiteral("o.velmora.test"), 5222);
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    // The host and port come from the http_proxy URL unchanged.
    EXPECT_EQ(proxy.hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(proxy.port(), 3128);
}

TEST_F(ProxyLookup, SocksProxyForTheStream)
{
    qputenv("http_proxy", "socks5://127.0.0.1:1080");
    const QNetworkProxy proxy = SocketManager::getInstance()->getConnectionProxy(QStringLiteral("o.velmora.test"), 5222);
    EXPECT_EQ(proxy.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(proxy.port(), 1080);
}

TEST_F(ProxyLookup, NoProxyConfiguredMeansDirect)
{
    // With none of the proxy variables set, even this odd host name resolves to a direct
    // connection.
    EXPECT_EQ(SocketManager::getInstance()->getConnectionProxy(QStringLiteral("https:"), 80).type(),
              QNetworkProxy::NoProxy);
}

} // namespace

namespace {

class Opening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        // Proxy use is off so the connections to loopback servers below go direct.
        socket_manager::transport_settings::setUseProxy(false);
        // Timeouts are restored to a default-constructed TransportTimeouts at both ends, because
        // tests shorten slowConnectionMs.
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
    }
    void TearDown() override
    {
        // The BOSH flags and the stored BOSH server are cleared so the next test starts with plain
        // TCP.
        SocketManager::getInstance()->setBosh(false);
        SocketManager::getInstance()->setActivateBosh(false);
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::BoshServer).getDescription());
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
    }
};

TEST_F(Opening, RefusedTcpWithoutFallbackIsReportedAndCloses)
{
    QTcpServer probe;
    // Listening on port 0 makes the system choose a free port; closing the probe leaves that port
    // refusing connections.
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 port = probe.serverPort();
    probe.close();
    SocketManager* manager = SocketManager::getInstance();
    // With BOSH fallback off, a refused TCP connection has nowhere else to go.
    manager->setActivateBosh(false);
    QSignalSpy errors(manager, &SocketManager::error);
    QSignalSpy bosh(manager, &SocketManager::notifyBoshConnection);
    manager->openConnection(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("velmora.test"));
    // The refusal must give exactly one error and no BOSH announcement, and leave the manager
    // CLOSED.
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(bosh.count(), 0);
    EXPECT_EQ(manager->state(), SocketManager::CLOSED);
}

TEST_F(Opening, BoshAttemptIsAnnouncedAndASlowOneWarnedAboutOnce)
{
    // A server that accepts and never answers: the BOSH session start waits.
    QTcpServer silent;
    silent.listen(QHostAddress(QHostAddress::LocalHost), 0);
    settings::SettingsManager::setBehaviorSetting(settings::BoshServer,
                                                  QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    // A 100 ms threshold lets the slow-connection warning fire quickly in the test.
    socket_manager::timeouts().slowConnectionMs = 100;
    SocketManager* manager = SocketManager::getInstance();
    manager->setBosh(true);
    QSignalSpy bosh(manager, &SocketManager::notifyBoshConnection);
    QSignalSpy slow(manager, &SocketManager::notifySlowConnection);
    manager->openConnection(QStringLiteral("127.0.0.1"), QStringLiteral("velmora.test"));
    // The BOSH announcement is counted right after openConnection returns, so it is made within
    // the call; the slow warning has not come yet.
    EXPECT_EQ(bosh.count(), 1);
    EXPECT_EQ(slow.count(), 0);
    ASSERT_TRUE(test_support::waitUntil([&] { return slow.count() == 1; }, 3000));
    // Waiting 250 ms more, over twice the threshold, shows the slow warning does not repeat.
    test_support::waitPeriod(250);
    EXPECT_EQ(slow.count(), 1);
    // The silent server never answers, so the manager is still OPENING.
    EXPECT_EQ(manager->state(), SocketManager::OPENING);
    manager->closeConnection(false);
    manager->clearSocket();
    // The abandoned BOSH transport goes now, while its network thread and
    // the application object still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The short event loop run lets any signals queued by the teardown be handled before the next
    // test.
    test_support::processEventsFor(50);
}

TEST_F(Opening, ClosingWithoutATransportReportsTheDisconnectionAtOnce)
{
    SocketManager* manager = SocketManager::getInstance();
    manager->clearSocket();
    QSignalSpy disconnected(manager, &SocketManager::disconnected);
    manager->closeConnection(false);
    EXPECT_EQ(disconnected.count(), 1);
    // With no transport, the disconnection is reported within the call and the manager does not
    // stay disconnecting.
    EXPECT_FALSE(manager->isDisconnecting());
}

// How far the opening has come when the close is asked for.
enum class CloseStage { TcpPendingThatWouldFail, TcpPendingThatWouldConnect, BoshPending, Open, Closed };

struct CloseCase {
    const char* name;
    CloseStage stage;
    // Passed to closeConnection, to close as if after an error.
    bool afterError;
    // The isDisconnecting value expected once the close has been handled.
    bool disconnectingAfterwards;
};

class CloseInAnyState : public Opening, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseInAnyState, EndsTheAttemptAndReportsOneDisconnection)
{
    const CloseCase& c = GetParam();
    QTcpServer listening;
    // listening accepts connections and never answers; probe is closed at once so its port refuses
    // connections.
    listening.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 closedPort = probe.serverPort();
    probe.close();
    // A BOSH attempt, first or as the fallback, meets a server that never answers.
    settings::SettingsManager::setBehaviorSetting(settings::BoshServer,
                                                  QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()));
    socket_manager::timeouts().slowConnectionMs = 100;

    SocketManager* manager = SocketManager::getInstance();
    manager->clearSocket();
    // BOSH fallback is on, so a failing TCP attempt could move to BOSH; the test checks that
    // closing stops this.
    manager->setActivateBosh(true);
    // Only the BoshPending case starts with BOSH directly.
    manager->setBosh(c.stage == CloseStage::BoshPending);
    QSignalSpy connected(manager, &SocketManager::connected);
    QSignalSpy disconnected(manager, &SocketManager::disconnected);
    QSignalSpy errors(manager, &SocketManager::error);
    QSignalSpy bosh(manager, &SocketManager::notifyBoshConnection);
    QSignalSpy slow(manager, &SocketManager::notifySlowConnection);

    // Only the TcpPendingThatWouldFail case connects to the refusing port; the others use the
    // accepting listener.
    const quint16 port = c.stage == CloseStage::TcpPendingThatWouldFail ? closedPort : listening.serverPort();
    // The Closed case never opens, so the close meets an idle manager.
    if (c.stage != CloseStage::Closed)
        manager->openConnection(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("velmora.test"));
    if (c.stage == CloseStage::Open)
        ASSERT_TRUE(test_support::waitUntil([&] { return connected.count() == 1; }));
    // BoshPending announces BOSH during openConnection, so the count is taken before the close and
    // must not rise afterwards.
    const int boshAnnounced = bosh.count();

    manager->closeConnection(c.afterError);
    // Every stage except Open reports the disconnection within the call; an open connection may
    // report it later from the event loop, which the next wait allows for.
    if (c.stage != CloseStage::Open)
        EXPECT_EQ(disconnected.count(), 1);  // reported inside the call
    EXPECT_TRUE(test_support::waitUntil([&] { return disconnected.count() >= 1; }));
    // Whatever the attempt would have done next never happens.
    test_support::waitPeriod(300);
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(connected.count(), c.stage == CloseStage::Open ? 1 : 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(bosh.count(), boshAnnounced);
    EXPECT_EQ(slow.count(), 0);
    // According to the case table, only a close after an error and a close with nothing opened
    // leave isDisconnecting false.
    EXPECT_EQ(manager->isDisconnecting(), c.disconnectingAfterwards);
    manager->clearSocket();
    // After clearSocket the manager must be CLOSED whatever stage the case reached.
    EXPECT_EQ(manager->state(), SocketManager::CLOSED);
    // An abandoned BOSH transport goes now, while its network thread and the
    // application object still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The short event loop run lets any signals queued by the deletion be handled before the next
    // case.
    test_support::processEventsFor(50);
}

// TcpPendingClosedAfterAnError uses the failing TCP stage with afterError set, and differs from
// TcpPendingThatWouldFail only in the expected disconnecting state.
const CloseCase closeCases[] = {
    {"TcpPendingThatWouldFail", CloseStage::TcpPendingThatWouldFail, false, true},
    {"TcpPendingThatWouldConnect", CloseStage::TcpPendingThatWouldConnect, false, true},
    {"TcpPendingClosedAfterAnError", CloseStage::TcpPendingThatWouldFail, true, false},
    {"BoshPending", CloseStage::BoshPending, false, true},
    {"Open", CloseStage::Open, false, true},
    {"Closed", CloseStage::Closed, false, false},
};
INSTANTIATE_TEST_SUITE_P(SocketManager, CloseInAnyState, ::testing::ValuesIn(closeCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

} // namespace
