// Drives the connection through a real negotiation in live tests: stream
// header, STARTTLS, SASL PLAIN, restart and resource binding, recording every
// state change, stream text and stanza on the way.
#pragma once

#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "xmpp_connection/xmppconnection.h"

#include "peers.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace live {

using xmpp_connection::XMPPConnection;
using xmpp_connection::XMPPConnectionState;
using xmpp_connection::XMPPStanza;

// StreamDriver connects to the connection singleton when it is built and appends every state,
// description, stream text and stanza to the public lists. The wait helpers read stanzas through
// one shared cursor, so across waitFor and waitForAny each stanza is matched at most once, in
// arrival order.
class StreamDriver : public QObject
{
public:
    explicit StreamDriver(const QString& domain)
        : m_domain(domain)
    {
        XMPPConnection* connection = XMPPConnection::getInstance();
        // A new stream header has to follow both the TCP connect and the TLS handshake, so the
        // header is sent from here. The restart after SASL is not driven by a state change: the
        // state list stays CONNECTING, CONNECTED, ENCRYPTED, so authenticateAndBind sends that
        // header itself.
        connect(connection, &XMPPConnection::notifyStateChanged, this,
                [this](XMPPConnectionState, XMPPConnectionState to, QString description) {
                    // states and descriptions grow together, so descriptions.last() always
                    // describes states.last(); the failure tests rely on this.
                    states << to;
                    descriptions << description;
                    if (to == xmpp_connection::XMPP_CONNECTED || (to == xmpp_connection::XMPP_ENCRYPTED))
                        sendHeader();
                });
        connect(connection, &XMPPConnection::notifyIncomingStreamXml, this,
                [this](QString xml) { streamTexts << xml; });
        connect(connection, &XMPPConnection::notifyIncomingXMPP, this,
                [this](std::shared_ptr<XMPPStanza> stanza) { stanzas << stanza; });
    }

    void sendHeader()
    {
        XMPPConnection::getInstance()->sendStreamXml(
            QStringLiteral("<stream:stream to='%1' xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' version='1.0' xml:lang='en'>")
                .arg(m_domain));
    }

    // secret is passed to the stanza through setSecret. authenticateAndBind sets it for the auth
    // element, and the first TCP test checks that neither the password nor its base64 form reaches
    // the log.
    void send(const QString& xml, bool secret = false)
    {
        auto stanza = std::make_shared<XMPPStanza>(xml);
        stanza->setSecret(secret);
        XMPPConnection::getInstance()->sendXmpp(stanza);
    }

    // Waits for the next stanza (from index on) whose kind is given.
    std::shared_ptr<XMPPStanza> waitFor(const QString& kind, int timeoutMs = 20000)
    {
        // found stays null on timeout; callers test the returned pointer as a bool.
        std::shared_ptr<XMPPStanza> found;
        test_support::waitUntil(
            [&] {
                // Stanzas of another kind that are passed over are used up as well, so a later
                // wait cannot find them. With stanzas [features, iq] and the cursor at 0,
                // waitFor("iq") leaves the cursor at 2, and a following waitFor("stream:features")
                // waits for a new one.
                while (m_next < stanzas.size()) {
                    auto stanza = stanzas.at(m_next++);
                    if (stanza->getStanzaType() == kind) {
                        found = stanza;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    bool waitForState(XMPPConnectionState state, int timeoutMs = 20000)
    {
        // This polls the connection's current state, not the recorded list, so a state entered and
        // left before the call is missed.
        return test_support::waitUntil([&] { return XMPPConnection::getInstance()->getState() == state; },
                                       timeoutMs);
    }

    // SASL PLAIN, the stream restart and binding a resource; returns the
    // bound JID, empty on failure. Each driver binds a resource of its own:
    // live tests of one account run side by side, and the server ends the
    // older of two sessions bound to the same resource.
    QString authenticateAndBind(const QString& user, const QString& password)
    {
        // The PLAIN message is NUL, user, NUL, password, with an empty authorization identity. For
        // user "alice" and password "pw" the bytes are \0alice\0pw, which are then base64-encoded
        // into the auth element.
        const QByteArray plain = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        send(QStringLiteral("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>%1</auth>")
                 .arg(QString::fromLatin1(plain.toBase64())),
             true);
        // Waiting for either outcome lets a failure return at once instead of running to the
        // timeout.
        auto outcome = waitForAny({QStringLiteral("success"), QStringLiteral("failure")});
        if (!outcome || outcome->getStanzaType() != QLatin1String("success"))
            return QString();
        // After success the stream restarts, so a fresh header and fresh features must come before
        // the bind request.
        sendHeader();
        if (!waitFor(QStringLiteral("stream:features")))
            return QString();
        send(QStringLiteral("<iq type='set' id='bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                            "<resource>%1</resource></bind></iq>")
                 .arg(resource));
        // The bind answer is taken to be the next iq; any other id makes the result empty.
        auto bound = waitFor(QStringLiteral("iq"));
        if (!bound || bound->getStanzaId() != QLatin1String("bind1"))
            return QString();
        // The JID is the text of the iq's first grandchild, the element inside bind; the tests
        // expect it to begin with the account JID, a slash and this driver's resource.
        return bound->getStanza()->documentElement().firstChildElement().firstChildElement().text();
    }

    // This is waitFor for several kinds at once, and it advances the same cursor.
    std::shared_ptr<XMPPStanza> waitForAny(const QStringList& kinds, int timeoutMs = 20000)
    {
        std::shared_ptr<XMPPStanza> found;
        test_support::waitUntil(
            [&] {
                while (m_next < stanzas.size()) {
                    auto stanza = stanzas.at(m_next++);
                    if (kinds.contains(stanza->getStanzaType())) {
                        found = stanza;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    QList<XMPPConnectionState> states;
    QStringList descriptions;
    QStringList streamTexts;
    QList<std::shared_ptr<XMPPStanza>> stanzas;
    // The resource is "live-" followed by a random 32-bit number as 8 zero-padded hex digits, so
    // 255 gives live-000000ff; each driver draws its own.
    const QString resource = QStringLiteral("live-%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                                          QLatin1Char('0'));

private:
    QString m_domain;
    // m_next is the index in stanzas of the next stanza not yet examined by a wait.
    int m_next = 0;
};

// Each live test gets its own settings store trusting the test CA, and
// leaves the connection closed.
class LiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(peers::prosody().valid, "the prosody fixture did not run");
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        // Trusting the fixture's CA file lets its server certificate validate.
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors, peers::prosody().caFile);
        // The stored BOSH server is removed so a value from an earlier test does not carry over;
        // the BOSH tests set their own.
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::BoshServer).getDescription());
        // Proxy use is on, but every proxy variable is cleared, so connections go direct unless a
        // test sets one. ProxyUse switches the setting and restores true at its end.
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, true);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
        // The socket manager's BOSH flags are reset; BoshFailures turns BOSH on for its own run.
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(true);
        // Timeouts return to their defaults because BoshFailures shortens the BOSH ones.
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
        socket_manager::timeouts().connectMs = test_support::scaled(5000);
        // The driver is built after the settings, so each test gets fresh recording lists.
        driver = std::make_unique<StreamDriver>(peers::prosody().domain);
    }

    void TearDown() override
    {
        XMPPConnection* connection = XMPPConnection::getInstance();
        // The connection is closed only when it is still open, with up to 5 s to reach
        // DISCONNECTED, so the next test begins disconnected.
        if (connection->getState() != xmpp_connection::XMPP_DISCONNECTED) {
            connection->closeConnection();
            test_support::waitUntil([&] { return connection->getState() == xmpp_connection::XMPP_DISCONNECTED; },
                                    5000);
        }
        // Destroying the driver drops its signal connections, so a later test's driver does not
        // share the singleton's signals with this one.
        driver.reset();
        // These are the variables the proxy tests set; no_proxy was cleared in SetUp and no test
        // sets it.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            qunsetenv(name);
    }

    void setSetting(settings::BehaviorSettings key, const QVariant& value)
    {
        settings::SettingsManager::setBehaviorSetting(key, value);
    }

    std::unique_ptr<StreamDriver> driver;
};

} // namespace live
