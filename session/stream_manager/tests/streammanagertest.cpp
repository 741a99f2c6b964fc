/*
 * Drives XmppStreamManager through XMPP stream negotiation against a scripted channel, covering
 * STARTTLS, SASL PLAIN and DIGEST-MD5, and the causes it reports when a stream ends.
 * ScriptedChannel records every outgoing call in sent and stanzas, and its helpers emit the
 * channel signals the manager listens to, so the test plays the server. The StreamNegotiation
 * fixture builds the channel, the manager and two signal spies. Its start and startOverTls helpers
 * replay the server side step by step, and each test then checks what was sent and which signals
 * fired. Disconnection after a close arrives through the event loop, so endCauses must let that
 * loop run before it reads the spy.
 */
#include "stream_manager/streammanager.h"

#include "object_library/jabberid.h"

#include <QDomDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport.h"

using stream_manager::DigestAuthenticationHelper;
using stream_manager::StreamChannel;
using stream_manager::XmppStreamManager;
namespace sm = stream_manager;

namespace {

// The SASL namespace, used both to build server elements and to recognise the manager's auth
// requests.
const char* const sasl = "urn:ietf:params:xml:ns:xmpp-sasl";

// A connection played by the test: it writes down everything the stream
// manager sends and reports what the test tells it to, the disconnection
// after a close from the event loop, as the real connection does.
class ScriptedChannel : public StreamChannel
{
public:
    // Always succeeds and only records the host and domain the manager chose, moving to
    // connecting; the test must move it on with changeState.
    bool openConnection(const QString& host, const QString& domain) override
    {
        sent << QStringLiteral("open %1 %2").arg(host, domain);
        state = sm::CHANNEL_CONNECTING;
        return true;
    }
    void encryptConnection() override { sent << QStringLiteral("encrypt"); }
    // The close is always recorded, but when already disconnected no state change follows, so no
    // second disconnection is reported.
    void closeConnection() override
    {
        sent << QStringLiteral("close");
        if (state == sm::CHANNEL_DISCONNECTED)
            return;
        // Deferred with a zero timer so the disconnection reaches the manager after its current
        // handler returns, not in the middle of it; tests see it only after endCauses waits.
        QTimer::singleShot(0, this, [this] { changeState(sm::CHANNEL_DISCONNECTED); });
    }
    // Keeps the stanza object so tests can read its DOM and isSecret flag, and the trimmed text
    // for plain string comparison.
    void sendXmpp(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        stanzas << stanza;
        sent << stanza->toString().trimmed();
    }
    void sendStreamXml(const QString& xml) override { sent << xml; }
    bool isNetworkUp() const override { return true; }
    // Lets a case claim an already encrypted transport, which the encryption cases use to allow
    // credentials without STARTTLS.
    bool isTransportEncrypted() const override { return boshOverHttps; }

    // The old state is captured before overwriting it, so the signal carries the real transition,
    // e.g. CHANNEL_CONNECTING to CHANNEL_CONNECTED in start.
    void changeState(int to, const QString& description = QString())
    {
        const int from = state;
        state = to;
        Q_EMIT notifyStateChanged(from, to, description);
    }
    void serverHeader()
    {
        // A version 1.0 server header; after it the manager waits for the features element.
        Q_EMIT notifyIncomingStreamXml(QStringLiteral("<stream:stream from=\"example.org\" id=\"s1\" version=\"1.0\">"));
    }
    void serverSends(const QString& xml) { Q_EMIT notifyIncomingXMPP(std::make_shared<xmpp_connection::XMPPStanza>(xml)); }
    // The payload is base64 encoded as SASL carries it; an element of "challenge" gives <challenge
    // xmlns="...">base64</challenge>.
    void serverSendsSasl(const QString& element, const QByteArray& payload)
    {
        serverSends(QStringLiteral("<%1 xmlns=\"%2\">%3</%1>")
                        .arg(element, QLatin1String(sasl), QString::fromLatin1(payload.toBase64())));
    }
    // The decoded payload of the last SASL element sent.
    QByteArray lastSaslPayload() const
    {
        // Needs at least one recorded stanza; an element without text decodes to an empty array,
        // which the digest test relies on after the server proof.
        return QByteArray::fromBase64(stanzas.last()->getStanza()->documentElement().text().toLatin1());
    }
    // Empty when nothing was sent, so comparisons fail instead of reading past the list.
    QString lastSent() const { return sent.isEmpty() ? QString() : sent.last(); }
    // The mechanism of the last stanza sent when it is an authentication request.
    QString lastAuthMechanism() const
    {
        const QDomElement root = stanzas.last()->getStanza()->documentElement();
        // Any other last stanza gives an empty string, so a test cannot mistake a response or
        // abort for the request.
        if (root.tagName() != QLatin1String("auth") || root.attribute(QStringLiteral("xmlns")) != QLatin1String(sasl))
            return QString();
        return root.attribute(QStringLiteral("mechanism"));
    }

    // Every outgoing action in order: stanza texts, raw stream XML, and the open, encrypt and
    // close markers.
    QStringList sent;
    QList<std::shared_ptr<xmpp_connection::XMPPStanza>> stanzas;
    // Starts disconnected, like a channel that has never opened.
    int state = sm::CHANNEL_DISCONNECTED;
    bool boshOverHttps = false;
};

QString features(const QString& inner)
{
    return QStringLiteral("<stream:features>%1</stream:features>").arg(inner);
}

QString mechanisms(const QString& list)
{
    return QStringLiteral("<mechanisms xmlns=\"%1\">%2</mechanisms>").arg(QLatin1String(sasl), list);
}

// Offered with required, so a manager that refuses TLS cannot simply skip it.
const QString starttls = QStringLiteral("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"><required/></starttls>");
// The exact opening the manager must send, compared literally; quote style and attribute order
// matter.
const QString header = QStringLiteral(
    "<stream:stream to='example.org' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "version='1.0' xml:lang='en'>");

class StreamNegotiation : public testing::Test
{
protected:
    // The channel is created first because the manager takes it; both spies attach before any
    // step, so no signal is missed.
    StreamNegotiation()
        : channel(std::make_shared<ScriptedChannel>())
        , manager(channel)
        , ready(&manager, &sm::StreamManager::notifyStreamReady)
        , ended(&manager, &sm::StreamManager::notifyStreamEnded)
    {
    }

    void start(const QString& jid = QStringLiteral("alice@example.org/velmoramac1"),
               const QString& password = QStringLiteral("p\u00E4ss w\u00F6rd"))
    {
        manager.startStream(std::make_shared<object_library::JabberId>(jid), password);
        channel->changeState(sm::CHANNEL_CONNECTED, QStringLiteral("Connected to host"));
        channel->serverHeader();
    }

    // Up to the features after TLS.
    void startOverTls(const QString& mechanismList)
    {
        // Each assertion checks one step of STARTTLS: the request, the encrypt call after proceed,
        // and the restarted header once the channel reports encryption.
        start();
        channel->serverSends(features(starttls + mechanisms(mechanismList)));
        ASSERT_EQ(channel->lastSent(), QStringLiteral("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"));
        channel->serverSends(QStringLiteral("<proceed xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"));
        ASSERT_EQ(channel->lastSent(), QStringLiteral("encrypt"));
        channel->changeState(sm::CHANNEL_ENCRYPTED, QStringLiteral("Connection encrypted"));
        ASSERT_EQ(channel->lastSent(), header);
        channel->serverHeader();
        // The mechanisms are offered twice, before and after TLS; authentication is expected only
        // on the second offer.
        channel->serverSends(features(mechanisms(mechanismList)));
    }

    // After SASL success the manager must restart the stream with the same header; a bind feature
    // then completes negotiation.
    void finishAfterAuthentication()
    {
        ASSERT_EQ(channel->lastSent(), header);
        channel->serverHeader();
        channel->serverSends(features(QStringLiteral("<bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"/>")));
    }

    // The causes reported, once the event loop has delivered the close.
    QList<int> endCauses()
    {
        // Lets the event loop run so the deferred disconnection from closeConnection is delivered
        // and reported.
        test_support::waitPeriod(10);
        QList<int> causes;
        // The first argument of each notifyStreamEnded emission is the cause.
        for (const QList<QVariant>& report : ended)
            causes << report.at(0).value<sm::StreamErrors>();
        return causes;
    }

    bool sentAuth() const
    {
        for (const QString& text : channel->sent) {
            if (text.startsWith(QLatin1String("<auth")))
                return true;
        }
        return false;
    }

    std::shared_ptr<ScriptedChannel> channel;
    XmppStreamManager manager;
    QSignalSpy ready;
    QSignalSpy ended;
};

TEST_F(StreamNegotiation, SignsInWithPlainOverStartTlsAsUtf8)
{
    startOverTls(QStringLiteral("<mechanism>SCRAM-SHA-1</mechanism><mechanism>PLAIN</mechanism>"));
    EXPECT_EQ(channel->lastAuthMechanism(), QStringLiteral("PLAIN"));
    EXPECT_EQ(manager.getStep(), 8);
    EXPECT_FALSE(manager.isOpened());
    // The message goes with the request, and again for a challenge.
    const QByteArray expected = QByteArray("alice@example.org") + '\0' + "alice" + '\0' + "p\xC3\xA4ss w\xC3\xB6rd";
    EXPECT_EQ(channel->lastSaslPayload(), expected);
    EXPECT_TRUE(channel->stanzas.last()->isSecret());
    // An empty challenge is answered with the same PLAIN message again.
    channel->serverSends(QStringLiteral("<challenge xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    EXPECT_EQ(channel->lastSaslPayload(), expected);

    channel->serverSends(QStringLiteral("<success xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    finishAfterAuthentication();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(manager.isOpened());
    // The first recorded action is the open call with the host and the JID's domain.
    EXPECT_EQ(channel->sent.first(), QStringLiteral("open o.example.org example.org"));
    EXPECT_TRUE(endCauses().isEmpty());
}

TEST_F(StreamNegotiation, ThePlainMessageIsBareJidNodeAndPasswordWithoutResource)
{
    start(QStringLiteral("bob@chat.example/res"), QStringLiteral("pw"));
    // The length is given because of the embedded NULs: 16 + 1 + 3 + 1 + 2 = 23 bytes, with no
    // resource.
    EXPECT_EQ(manager.getPlainMessage(), QByteArray("bob@chat.example\0bob\0pw", 23));
}

TEST_F(StreamNegotiation, SignsInWithDigestAndChecksTheServerProof)
{
    // The mechanism name surrounded by a newline and spaces is still recognised, and DIGEST-MD5 is
    // chosen over PLAIN.
    startOverTls(QStringLiteral("<mechanism>PLAIN</mechanism><mechanism>\n  DIGEST-MD5 </mechanism>"));
    EXPECT_EQ(channel->lastAuthMechanism(), QStringLiteral("DIGEST-MD5"));
    channel->serverSendsSasl(QStringLiteral("challenge"),
                             "realm=\"example.org\", nonce=\"abc==\", qop=\"auth\", charset=utf-8, algorithm=md5-sess");
    QMap<QString, QString> answer;
    // The client's answer to the challenge is parsed back into its directives.
    ASSERT_TRUE(DigestAuthenticationHelper::parseDirectives(channel->lastSaslPayload(), answer));
    EXPECT_EQ(answer.value(QStringLiteral("username")), QStringLiteral("alice"));
    EXPECT_EQ(answer.value(QStringLiteral("digest-uri")), QStringLiteral("xmpp/example.org"));

    DigestAuthenticationHelper::DigestInput input;
    input.username = QStringLiteral("alice");
    input.realm = QStringLiteral("example.org");
    input.password = QStringLiteral("p\u00E4ss w\u00F6rd");
    input.nonce = QStringLiteral("abc==");
    // The cnonce comes from the answer because the manager generates it; the other inputs repeat
    // the challenge and account.
    input.cnonce = answer.value(QStringLiteral("cnonce"));
    input.digestUri = QStringLiteral("xmpp/example.org");
    EXPECT_EQ(answer.value(QStringLiteral("response")), DigestAuthenticationHelper::generateHashedResponse(input));

    // A correct server proof is answered with an empty response before success.
    channel->serverSendsSasl(QStringLiteral("challenge"),
                             "rspauth=" + DigestAuthenticationHelper::generateServerProof(input).toLatin1());
    EXPECT_TRUE(channel->lastSaslPayload().isEmpty());
    channel->serverSends(QStringLiteral("<success xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    finishAfterAuthentication();
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(StreamNegotiation, ATamperedServerProofAbortsWithAnAuthenticationError)
{
    startOverTls(QStringLiteral("<mechanism>DIGEST-MD5</mechanism>"));
    channel->serverSendsSasl(QStringLiteral("challenge"), "realm=\"example.org\",nonce=\"abc\",qop=\"auth\"");
    // A proof that does not match makes the manager send abort and then close.
    channel->serverSendsSasl(QStringLiteral("challenge"), "rspauth=0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(channel->sent.contains(QStringLiteral("<abort xmlns=\"%1\"/>").arg(QLatin1String(sasl))));
    EXPECT_EQ(channel->lastSent(), QStringLiteral("close"));
    EXPECT_EQ(endCauses(), QList<int>{sm::AUTHENTICATION_ERROR});
    EXPECT_EQ(ready.count(), 0);
}

TEST_F(StreamNegotiation, SuccessWithoutTheDigestProofIsNotTrusted)
{
    startOverTls(QStringLiteral("<mechanism>DIGEST-MD5</mechanism>"));
    channel->serverSendsSasl(QStringLiteral("challenge"), "nonce=\"abc\",qop=\"auth\"");
    channel->serverSends(QStringLiteral("<success xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    EXPECT_EQ(endCauses(), QList<int>{sm::AUTHENTICATION_ERROR});
    // The header is sent twice in a normal run, before and after TLS; a third copy would mean the
    // stream was restarted after an unproven success.
    EXPECT_FALSE(channel->sent.contains(header) && channel->sent.count(header) > 2);
}

TEST_F(StreamNegotiation, AnAuthIntOnlyOfferFails)
{
    startOverTls(QStringLiteral("<mechanism>DIGEST-MD5</mechanism>"));
    // With only auth-int offered, no quality of protection the manager accepts remains.
    channel->serverSendsSasl(QStringLiteral("challenge"), "nonce=\"abc\",qop=\"auth-int\"");
    EXPECT_EQ(endCauses(), QList<int>{sm::AUTHENTICATION_ERROR});
}

// One encryption setting and what the manager must do under it.
struct RefusalCase {
    const char* name;
    bool tlsEnabled;
    bool boshOverHttps;
    bool offerStartTls;
    bool expectAuth;
    // The single end cause expected, or -1 when the stream must not end.
    int expectedCause;  // -1: none
};

// Lets the test framework print a case by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class StreamEncryption : public StreamNegotiation, public testing::WithParamInterface<RefusalCase> {};

// In every case no STARTTLS request is sent: either it is not offered or TLS is disabled, and
// credentials go out only over HTTPS BOSH.
TEST_P(StreamEncryption, CredentialsOnlyCrossAnEncryptedStream)
{
    const RefusalCase& c = GetParam();
    manager.setTlsEnabled(c.tlsEnabled);
    channel->boshOverHttps = c.boshOverHttps;
    start();
    channel->serverSends(features((c.offerStartTls ? starttls : QString()) +
                                  mechanisms(QStringLiteral("<mechanism>PLAIN</mechanism>"))));
    EXPECT_EQ(sentAuth(), c.expectAuth);
    EXPECT_FALSE(channel->sent.contains(QStringLiteral("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>")));
    const QList<int> causes = endCauses();
    if (c.expectedCause < 0)
        EXPECT_TRUE(causes.isEmpty());
    else
        EXPECT_EQ(causes, QList<int>{c.expectedCause});
}

INSTANTIATE_TEST_SUITE_P(
    Tls, StreamEncryption,
    testing::Values(RefusalCase{"tls_required_but_not_offered", true, false, false, false, sm::TLS_ERROR},
                    RefusalCase{"tls_disabled_over_tcp", false, false, true, false, sm::TLS_ERROR},
                    RefusalCase{"bosh_over_https", true, true, false, true, -1},
                    RefusalCase{"tls_disabled_bosh_over_https", false, true, true, true, -1}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(StreamNegotiation, ARefusedStartTlsEndsWithTheTlsCause)
{
    start();
    channel->serverSends(features(starttls));
    // The failure is in the TLS namespace, so it is reported as a TLS error and not as an
    // authentication error.
    channel->serverSends(QStringLiteral("<failure xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"));
    EXPECT_EQ(endCauses(), QList<int>{sm::TLS_ERROR});
}

TEST_F(StreamNegotiation, ARefusedAuthenticationEndsWithTheSaslCause)
{
    startOverTls(QStringLiteral("<mechanism>PLAIN</mechanism>"));
    channel->serverSends(QStringLiteral("<failure xmlns=\"%1\"><not-authorized/></failure>").arg(QLatin1String(sasl)));
    const QList<int> causes = endCauses();
    EXPECT_EQ(causes, QList<int>{sm::AUTHENTICATION_ERROR});
    // The second signal argument is the description, which carries the server's condition name.
    EXPECT_TRUE(ended.at(0).at(1).toString().contains(QLatin1String("not-authorized")));
}

TEST_F(StreamNegotiation, AStreamErrorIsReportedAtTheClosingTagAndAgainAtDisconnection)
{
    startOverTls(QStringLiteral("<mechanism>PLAIN</mechanism>"));
    channel->serverSends(QStringLiteral("<success xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    finishAfterAuthentication();
    channel->serverSends(QStringLiteral(
        "<stream:error><conflict xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/></stream:error>"));
    // The closing tag is emitted directly; the close that follows yields the second STREAM_ERROR
    // at disconnection.
    Q_EMIT channel->notifyIncomingStreamXml(QStringLiteral("</stream:stream>"));
    EXPECT_EQ(endCauses(), (QList<int>{sm::STREAM_ERROR, sm::STREAM_ERROR}));
    EXPECT_TRUE(ended.at(0).at(1).toString().contains(QLatin1String("conflict")));
}

TEST_F(StreamNegotiation, ALostConnectionIsReportedOnce)
{
    startOverTls(QStringLiteral("<mechanism>PLAIN</mechanism>"));
    channel->serverSends(QStringLiteral("<success xmlns=\"%1\"/>").arg(QLatin1String(sasl)));
    finishAfterAuthentication();
    // The channel drops without a close; its description is passed through unchanged as the end
    // description.
    channel->changeState(sm::CHANNEL_DISCONNECTED, QStringLiteral("Disconnected from host reset"));
    EXPECT_EQ(endCauses(), QList<int>{sm::CONNECTION_LOST});
    EXPECT_EQ(ended.at(0).at(1).toString(), QStringLiteral("Disconnected from host reset"));
    EXPECT_FALSE(manager.isOpened());
}

TEST_F(StreamNegotiation, EndingTheStreamReportsANormalEndOnceDisconnected)
{
    startOverTls(QStringLiteral("<mechanism>PLAIN</mechanism>"));
    // Ending before authentication still writes the closing tag, then closes, and the end is
    // reported only on disconnection.
    manager.endStream();
    EXPECT_EQ(channel->sent.mid(channel->sent.size() - 2),
              (QStringList{QStringLiteral("</stream:stream>"), QStringLiteral("close")}));
    EXPECT_EQ(endCauses(), QList<int>{sm::STREAM_ENDED});
}

TEST_F(StreamNegotiation, ACustomServerKeepsTheDomainInTheHeader)
{
    // The custom server replaces only the host; the domain and the header's to attribute still
    // come from the JID.
    manager.setCustomServer(QStringLiteral("127.0.0.1:15222"));
    start();
    EXPECT_EQ(channel->sent.at(0), QStringLiteral("open 127.0.0.1:15222 example.org"));
    EXPECT_EQ(channel->sent.at(1), header);
}

TEST_F(StreamNegotiation, AnAttributeBreakingDomainIsEscapedInTheHeader)
{
    // A domain with a quote and angle brackets must leave the header well-formed, with the
    // attribute read back unchanged.
    start(QStringLiteral("alice@ex'<a>"), QStringLiteral("pw"));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(channel->sent.at(1) + QStringLiteral("</stream:stream>")));
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("to")), QStringLiteral("ex'<a>"));
}

TEST_F(StreamNegotiation, WithoutAJidTheDefaultServerCannotBeFound)
{
    // With no JID nothing is opened and the cause is reported directly.
    manager.startStream(nullptr, QStringLiteral("pw"));
    EXPECT_EQ(endCauses(), QList<int>{sm::DEFAULT_SERVER_UNREACHABLE});
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(StreamNegotiation, MechanismNamesAreCaseSensitive)
{
    // The lowercase name is not recognised as DIGEST-MD5, and the manager still sends PLAIN.
    startOverTls(QStringLiteral("<mechanism>digest-md5</mechanism>"));
    EXPECT_EQ(channel->lastAuthMechanism(), QStringLiteral("PLAIN"));
}

TEST_F(StreamNegotiation, AnAccountCreationStreamSkipsAuthentication)
{
    // A JID with only a domain and an empty password reaches ready after the features without any
    // auth request.
    manager.startStream(std::make_shared<object_library::JabberId>(QStringLiteral("example.org")), QString());
    channel->changeState(sm::CHANNEL_CONNECTED);
    channel->serverHeader();
    channel->serverSends(features(starttls));
    channel->serverSends(QStringLiteral("<proceed xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"));
    channel->changeState(sm::CHANNEL_ENCRYPTED);
    channel->serverHeader();
    channel->serverSends(features(mechanisms(QStringLiteral("<mechanism>PLAIN</mechanism>"))));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(sentAuth());
}

} // namespace
