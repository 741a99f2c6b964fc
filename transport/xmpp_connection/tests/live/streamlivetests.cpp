/*
 * Live tests run the connection against the prosody fixture and local stub servers: STARTTLS, SASL
 * and binding over TCP, certificate checks, fallback to BOSH and BOSH failures, and HTTP and
 * SOCKS5 proxies. Each test starts from the settings LiveTest::SetUp writes and a new
 * StreamDriver. The tests drive the stream through the driver and afterwards check the states,
 * descriptions, stream texts and stanzas it recorded. openEncrypted is the common opening for the
 * TCP and proxy tests. The parameterised suites take their cases from tables whose name field
 * becomes part of the test name.
 */
#include "streamdriver.h"

#include "logging/logmanager.h"
#include "testsupport.h"

#include <QDomDocument>
#include <QSignalSpy>

namespace live {

using socket_manager::SocketManager;

const QString tlsNamespace = QStringLiteral("urn:ietf:params:xml:ns:xmpp-tls");

// Opens a TCP stream and runs STARTTLS; true once encrypted.
bool openEncrypted(StreamDriver& driver, const QString& host)
{
    // No header is sent here because the driver sends it on CONNECTED. On ENCRYPTED it sends the
    // next one, and the final wait consumes the features that answer it.
    const auto& env = peers::prosody();
    if (!XMPPConnection::getInstance()->openConnection(host, env.domain))
        return false;
    if (!driver.waitFor(QStringLiteral("stream:features")))
        return false;
    driver.send(QStringLiteral("<starttls xmlns='%1'/>").arg(tlsNamespace));
    if (!driver.waitFor(QStringLiteral("proceed")))
        return false;
    XMPPConnection::getInstance()->encryptConnection();
    return driver.waitForState(xmpp_connection::XMPP_ENCRYPTED) && driver.waitFor(QStringLiteral("stream:features"));
}

using TcpStream = LiveTest;

TEST_F(TcpStream, RestartsAfterTlsAndSaslAndBindsWithoutLoggingThePassword)
{
    const auto& env = peers::prosody();
    QTemporaryDir logDir;
    const QString logFile = logDir.filePath(QStringLiteral("velmora.log"));
    // Logging every level to a file means the checks below cover every sendXmpp entry, including
    // the one carrying the auth element.
    logging::LogManager::getInstance()->addDestination(logging::FILE_DESTINATION, logFile);
    logging::LogManager::getInstance()->setCurrentLevel(logging::ENABLE_ALL);

    ASSERT_TRUE(openEncrypted(*driver, env.hostAndPort()));
    const QString jid = driver->authenticateAndBind(QStringLiteral("alice"), env.passwords.value(QStringLiteral("alice")));
    EXPECT_TRUE(jid.startsWith(env.jid(QStringLiteral("alice")) + QStringLiteral("/") + driver->resource))
        << jid.toStdString();

    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, logFile);

    // A server header at the start, after TLS and after authentication.
    EXPECT_EQ(driver->streamTexts.filter(QStringLiteral("<stream:stream")).size(), 3);
    // The exact list shows that authentication and binding added no state change and that nothing
    // disconnected.
    EXPECT_EQ(driver->states,
              (QList<XMPPConnectionState>{xmpp_connection::XMPP_CONNECTING, xmpp_connection::XMPP_CONNECTED,
                                          xmpp_connection::XMPP_ENCRYPTED}));

    const QByteArray log = test_support::readFile(logFile);
    const QByteArray password = env.passwords.value(QStringLiteral("alice")).toUtf8();
    // This is the same encoding authenticateAndBind sends, so a logged auth element would contain
    // it.
    const QByteArray plain = (QByteArray(1, '\0') + "alice" + QByteArray(1, '\0') + password).toBase64();
    // Finding sendXmpp in the log proves stanzas were logged, which gives meaning to the two
    // absence checks.
    EXPECT_TRUE(log.contains("sendXmpp"));
    EXPECT_FALSE(log.contains(password));
    EXPECT_FALSE(log.contains(plain));
}

TEST_F(TcpStream, TextWithControlCharactersReachesASecondClient)
{
    const auto& env = peers::prosody();
    peers::SecondClient bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(openEncrypted(*driver, env.hostAndPort()));
    ASSERT_FALSE(driver->authenticateAndBind(QStringLiteral("alice"), env.passwords.value(QStringLiteral("alice")))
                     .isEmpty());

    auto document = std::make_shared<QDomDocument>();
    QDomElement message = document->createElement(QStringLiteral("message"));
    message.setAttribute(QStringLiteral("to"), env.jid(QStringLiteral("bob")));
    message.setAttribute(QStringLiteral("type"), QStringLiteral("chat"));
    QDomElement body = document->createElement(QStringLiteral("body"));
    // The body holds a tab, ESC, NUL and DEL. Bob is expected to receive it with ESC and NUL gone
    // and the tab and DEL kept, for example "esc\x1b nul" plus NUL arriving as "esc nul".
    body.appendChild(document->createTextNode(QStringLiteral("tab\there esc\x1b nul") + QChar(0) + QStringLiteral(" del\x7f end")));
    message.appendChild(body);
    document->appendChild(message);
    XMPPConnection::getInstance()->sendXmpp(std::make_shared<XMPPStanza>(document));

    ASSERT_TRUE(test_support::waitUntil([&] { return !bob.bodies().isEmpty(); }, 10000)) << bob.output().toStdString();
    EXPECT_EQ(bob.bodies().first(), QStringLiteral("tab\there esc nul del\x7f end"));

    // The stream is still alive: the server answers a ping.
    driver->send(QStringLiteral("<iq type='get' id='ping1' to='%1'><ping xmlns='urn:xmpp:ping'/></iq>").arg(env.domain));
    // A "result" answer together with the ENCRYPTED state shows that the control characters did
    // not break the stream.
    auto answer = driver->waitFor(QStringLiteral("iq"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->getType(), QStringLiteral("result"));
    EXPECT_EQ(XMPPConnection::getInstance()->getState(), xmpp_connection::XMPP_ENCRYPTED);
}

// certificate names what the stub serves, tls10Only limits the stub to TLS 1.0, and accepted is
// the expected outcome.
struct CertificateCase {
    const char* name;
    const char* certificate;
    bool tls10Only;
    bool accepted;
};
// PrintTo lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }

class Certificates : public LiveTest, public ::testing::WithParamInterface<CertificateCase>
{
};

TEST_P(Certificates, OnlyAValidChainForTheDomainOverModernTlsIsAccepted)
{
    const CertificateCase& c = GetParam();
    peers::StartTlsStub server;
    ASSERT_TRUE(server.start(QString::fromLatin1(c.certificate), c.tls10Only));
    ASSERT_TRUE(XMPPConnection::getInstance()->openConnection(QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                                              peers::prosody().domain));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("stream:features")));
    driver->send(QStringLiteral("<starttls xmlns='%1'/>").arg(tlsNamespace));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("proceed")));
    // The spy is attached before encrypting so a loss during the handshake is counted.
    QSignalSpy lost(XMPPConnection::getInstance(), qOverload<QString>(&XMPPConnection::notifyNetworkDisconnected));
    XMPPConnection::getInstance()->encryptConnection();
    // The recorded states are checked rather than the current one, so the case passes even if the
    // link ends after the handshake.
    if (c.accepted) {
        EXPECT_TRUE(test_support::waitUntil([&] { return driver->states.contains(xmpp_connection::XMPP_ENCRYPTED); },
                                            20000))
            << server.output().toStdString();
        return;
    }
    ASSERT_TRUE(driver->waitForState(xmpp_connection::XMPP_DISCONNECTED));
    EXPECT_FALSE(driver->states.contains(xmpp_connection::XMPP_ENCRYPTED));
    // The last description belongs to the DISCONNECTED state and has to name TLS as the cause.
    EXPECT_TRUE(driver->descriptions.last().contains(QStringLiteral("TLS"))) << driver->descriptions.last().toStdString();
    EXPECT_GE(lost.count(), 1);
    // A refused connection carries nothing more: the header the driver would
    // send after encryption never leaves.
    test_support::waitPeriod(200);
    // The 200 ms pause gives a late header time to reach the stub before its output is searched.
    EXPECT_FALSE(server.output().contains("AFTER:b'<"));
}

// Only the first case is accepted. Tls10Only serves the same valid certificate as
// ValidChainAndName, so there only the protocol version is refused.
const CertificateCase certificateCases[] = {
    {"ValidChainAndName", "server", false, true},
    {"SelfSigned", "selfsigned", false, false},
    {"WrongHost", "wronghost", false, false},
    {"Expired", "expired", false, false},
    {"Tls10Only", "server", true, false},
};
// Cases are named after their name field, for example
// TcpStream/Certificates.OnlyAValidChainForTheDomainOverModernTlsIsAccepted/SelfSigned.
INSTANTIATE_TEST_SUITE_P(TcpStream, Certificates, ::testing::ValuesIn(certificateCases),
                         [](const ::testing::TestParamInfo<CertificateCase>& info) { return info.param.name; });

using BoshStream = LiveTest;

TEST_F(BoshStream, RefusedTcpFallsBackToBoshThroughTheHandshake)
{
    const auto& env = peers::prosody();
    peers::HandshakeStub stub;
    ASSERT_TRUE(stub.start());
    setSetting(settings::BoshServer, stub.address());
    QSignalSpy bosh(SocketManager::getInstance(), &SocketManager::notifyBoshConnection);
    // TCP is attempted at a free port where nothing listens, so it is refused and the connection
    // falls back to the BOSH stub; the spy expects exactly one BOSH connection.
    ASSERT_TRUE(XMPPConnection::getInstance()->openConnection(QStringLiteral("127.0.0.1:%1").arg(peers::freePort()),
                                                              env.domain));
    // Over BOSH no STARTTLS step is taken: the first features after CONNECTED already offer SASL.
    ASSERT_TRUE(driver->waitForState(xmpp_connection::XMPP_CONNECTED));
    EXPECT_EQ(bosh.count(), 1);
    auto features = driver->waitFor(QStringLiteral("stream:features"));
    ASSERT_TRUE(features);
    EXPECT_FALSE(features->getTagNameContainingNamespace(QStringLiteral("urn:ietf:params:xml:ns:xmpp-sasl")).isEmpty());
    const QString jid = driver->authenticateAndBind(QStringLiteral("carol"), env.passwords.value(QStringLiteral("carol")));
    EXPECT_TRUE(jid.startsWith(env.jid(QStringLiteral("carol")))) << jid.toStdString();
    // Only two headers appear, the first and the post-SASL restart, because no TLS restart happens
    // over BOSH.
    EXPECT_EQ(driver->streamTexts.filter(QStringLiteral("<stream:stream")).size(), 2);

    driver->send(QStringLiteral("<iq type='get' id='ping2' to='%1'><ping xmlns='urn:xmpp:ping'/></iq>").arg(env.domain));
    auto answer = driver->waitFor(QStringLiteral("iq"));
    ASSERT_TRUE(answer);
    // The id is checked because waitFor simply takes the next iq to arrive.
    EXPECT_EQ(answer->getStanzaId(), QStringLiteral("ping2"));
}

struct BoshFailureCase {
    const char* name;
    const char* mode;
    const char* reason;
};
void PrintTo(const BoshFailureCase& c, std::ostream* os) { *os << c.name; }

class BoshFailures : public LiveTest, public ::testing::WithParamInterface<BoshFailureCase>
{
};

TEST_P(BoshFailures, EndTheConnectionWithAReason)
{
    const BoshFailureCase& c = GetParam();
    peers::HandshakeStub stub;
    // The mode chooses how the stub fails: hang, terminate or refuse.
    ASSERT_TRUE(stub.start(QString::fromLatin1(c.mode)));
    setSetting(settings::BoshServer, stub.address());
    // A 1 s BOSH wait and a short margin let the hang case time out well within the 10 s wait
    // below; SetUp restores the defaults.
    socket_manager::timeouts().boshWaitSeconds = 1;
    socket_manager::timeouts().boshMarginMs = test_support::scaled(500);
    // With BOSH switched on, the connection goes straight to the stub, so the host is given
    // without a port.
    SocketManager::getInstance()->setBosh(true);
    ASSERT_TRUE(XMPPConnection::getInstance()->openConnection(QStringLiteral("127.0.0.1"), peers::prosody().domain));
    // Requiring at least two recorded states ensures the connection got past its first state
    // before it ended disconnected.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return driver->states.size() >= 2 && driver->states.last() == xmpp_connection::XMPP_DISCONNECTED; },
        10000));
    EXPECT_TRUE(driver->descriptions.last().contains(QString::fromLatin1(c.reason)))
        << driver->descriptions.last().toStdString();
}

// Each mode is paired with text expected in the final description.
const BoshFailureCase boshFailureCases[] = {
    {"RequestThatNeverReturns", "hang", "timed out"},
    {"ServerTerminates", "terminate", "ended the BOSH session"},
    {"HandshakeRefused", "refuse", "auth"},
};
INSTANTIATE_TEST_SUITE_P(BoshStream, BoshFailures, ::testing::ValuesIn(boshFailureCases),
                         [](const ::testing::TestParamInfo<BoshFailureCase>& info) { return info.param.name; });

using ProxiedStream = LiveTest;

TEST_F(ProxiedStream, HttpConnectProxyCarriesTheStream)
{
    peers::HttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    // Proxy use is on from SetUp, so the http_proxy variable alone routes the stream.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8());
    ASSERT_TRUE(openEncrypted(*driver, peers::prosody().hostAndPort()));
    EXPECT_TRUE(SocketManager::getInstance()->isUsingProxy());
}

// The CONNECT requests a tinyproxy log records for the given target.
int connectsTo(const QByteArray& log, const QString& target)
{
    // This counts each "CONNECT " followed by the target in the log, so a log with two such lines
    // gives 2.
    return log.count(QByteArray("CONNECT ") + target.toLatin1());
}

struct ProxyUseCase {
    const char* name;
    bool useProxy;
};

class ProxyUse : public LiveTest, public ::testing::WithParamInterface<ProxyUseCase>
{
};

TEST_P(ProxyUse, TheStreamGoesThroughTheEnvironmentsProxyOnlyWhenProxyUseIsOn)
{
    peers::HttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    // All three variables are set so that any of them would route the stream; the setting alone
    // decides.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        qputenv(name, QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8());
    setSetting(settings::UseProxy, GetParam().useProxy);
    ASSERT_TRUE(openEncrypted(*driver, peers::prosody().hostAndPort()));
    EXPECT_EQ(SocketManager::getInstance()->isUsingProxy(), GetParam().useProxy);
    // With the proxy on, this waits for the CONNECT to appear in the log; with it off, a short
    // pause gives a stray CONNECT time to show before the count expects exactly one or none.
    if (GetParam().useProxy)
        test_support::waitUntil([&] { return connectsTo(proxy.log(), peers::prosody().hostAndPort()) > 0; });
    else
        test_support::waitPeriod(100);
    EXPECT_EQ(connectsTo(proxy.log(), peers::prosody().hostAndPort()), GetParam().useProxy ? 1 : 0)
        << proxy.log().toStdString();
    // Proxy use is set back to true, the value SetUp also writes.
    setSetting(settings::UseProxy, true);
}

const ProxyUseCase proxyUseCases[] = {{"On", true}, {"Off", false}};
INSTANTIATE_TEST_SUITE_P(ProxiedStream, ProxyUse, ::testing::ValuesIn(proxyUseCases),
                         [](const ::testing::TestParamInfo<ProxyUseCase>& info) { return info.param.name; });

TEST_F(ProxiedStream, Socks5ProxyCarriesTheStream)
{
    peers::SocksProxy proxy;
    ASSERT_TRUE(proxy.start());
    // A socks5 URL is placed in http_proxy, the same variable the HTTP proxy test uses.
    qputenv("http_proxy", QStringLiteral("socks5://127.0.0.1:%1").arg(proxy.port()).toUtf8());
    ASSERT_TRUE(openEncrypted(*driver, peers::prosody().hostAndPort()));
    EXPECT_TRUE(SocketManager::getInstance()->isUsingProxy());
}

TEST_F(ProxiedStream, ProxyAskingForCredentialsLeadsToADirectConnection)
{
    peers::HttpProxy proxy;
    // The proxy started with true asks for credentials. The connection retries directly, and
    // afterwards the stored proxy setting reads false.
    ASSERT_TRUE(proxy.start(true));
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8());
    ASSERT_TRUE(openEncrypted(*driver, peers::prosody().hostAndPort()));
    EXPECT_FALSE(SocketManager::getInstance()->isUsingProxy());
    EXPECT_FALSE(socket_manager::transport_settings::useProxy());
    // Only the first attempt asked the proxy; the retry went direct.
    EXPECT_EQ(connectsTo(proxy.log(), peers::prosody().hostAndPort()), 1) << proxy.log().toStdString();
}

} // namespace live
