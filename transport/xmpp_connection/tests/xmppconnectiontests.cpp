/*
 * Drives the shared XMPPConnection singleton against a LoopbackServer on the loopback interface.
 * The fixture resets settings before each test and closes any open connection after it. Each test
 * opens a connection, feeds or writes data, then polls with the test_support waits until an
 * expected state, announcement or received text appears. Announcements are watched through
 * QSignalSpy or through lambdas tied to a local receiver QObject, so those connections end when
 * the receiver goes out of scope. The tests cover announcement order, refused writes and
 * reopenings, sliced parsing of floods, rejection of entity declarations, keep-alive blanks, and
 * batching queued work into one posted event.
 */
#include "xmpp_connection/xmppconnection.h"

#include "settings/settingsmanager.h"
#include "testhome.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

#include <gtest/gtest.h>
#include "testsupport.h"

using xmpp_connection::XMPPConnection;
using xmpp_connection::XMPPStanza;

namespace {

// The XML declaration at the front of this header is exactly 21 characters long, which the
// hostile-stream test relies on when it splits the header with left(21) and mid(21).
const QByteArray serverHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                "xmlns:stream='http://etherx.jabber.org/streams' from='velmora.test' version='1.0'>";

// A loopback server standing in for the XMPP server: it records what the
// client writes and writes what the test tells it.
class LoopbackServer : public QObject
{
public:
    LoopbackServer()
    {
        // Port 0 lets the system pick a free port, which address() reads back through
        // serverPort(), so test programs running side by side don't collide.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Only the most recently accepted connection is kept, so socket stays null until the
            // client connects, and send() may only be called after open() has seen it.
            socket = m_server.nextPendingConnection();
            // Everything the client writes is appended in arrival order, so tests can search
            // received for ids and compare their positions.
            connect(socket, &QTcpSocket::readyRead, this, [this] { received += socket->readAll(); });
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    void send(const QByteArray& bytes)
    {
        socket->write(bytes);
        // flush starts writing at once rather than at the next pass of the event loop.
        socket->flush();
    }
    QTcpSocket* socket = nullptr;
    QByteArray received;

private:
    QTcpServer m_server;
};

class Connection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        // The proxy and BOSH settings live in singletons that outlive each test, so they are reset
        // to off before every test rather than inherited from an earlier one.
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, false);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        // The first interval is the keep-alive period that KeepAliveWritesABlankOnlyWhileConnected
        // shortens to 30; resetting it here keeps that short period from leaking into later tests.
        connection()->setIntervals(30000, 5000);
    }
    void TearDown() override
    {
        // Closing only when not already disconnected avoids an extra state change, and waiting for
        // XMPP_DISCONNECTED makes the singleton start the next test closed.
        if (connection()->getState() != xmpp_connection::XMPP_DISCONNECTED) {
            connection()->closeConnection();
            test_support::waitUntil([&] { return connection()->getState() == xmpp_connection::XMPP_DISCONNECTED; });
        }
        // Draining the event loop for 20 ms delivers this test's queued announcements before the
        // next test attaches its listeners.
        test_support::processEventsFor(20);
    }
    // getInstance returns the same object to every test, which is why SetUp and TearDown restore
    // its state.
    static XMPPConnection* connection() { return XMPPConnection::getInstance(); }
    // Succeeds only when openConnection accepts the request and, within the wait, the state
    // reaches XMPP_CONNECTED and the server has accepted the socket; both are needed because
    // LoopbackServer::send writes through that socket.
    bool open(LoopbackServer& server)
    {
        return connection()->openConnection(server.address(), QStringLiteral("velmora.test"))
            && test_support::waitUntil([&] {
                   return connection()->getState() == xmpp_connection::XMPP_CONNECTED && server.socket;
               });
    }
};

TEST_F(Connection, AnnouncesStreamTextsAndStanzasInOrderAfterTheRead)
{
    LoopbackServer server;
    // The spy is attached before open() so that the first state change, to XMPP_CONNECTING, is
    // recorded.
    QSignalSpy states(connection(), &XMPPConnection::notifyStateChanged);
    ASSERT_TRUE(open(server));
    // Argument 1 of notifyStateChanged is the new state, matching the lambdas elsewhere that take
    // (from, to, text).
    EXPECT_EQ(states.at(0).at(1).value<xmpp_connection::XMPPConnectionState>(), xmpp_connection::XMPP_CONNECTING);
    QStringList seen;
    QObject receiver;
    QObject::connect(connection(), &XMPPConnection::notifyIncomingStreamXml, &receiver,
            [&](const QString& xml) { seen << xml.left(14); });
    QObject::connect(connection(), &XMPPConnection::notifyIncomingXMPP, &receiver,
            [&](std::shared_ptr<XMPPStanza> stanza) { seen << stanza->getStanzaId(); });
    // The header and both stanzas arrive in one write, yet the header must be announced through
    // notifyIncomingStreamXml before either stanza comes through notifyIncomingXMPP.
    server.send(serverHeader + "<presence id='p1'/><message id='m2'><body>x</body></message>");
    ASSERT_TRUE(test_support::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("<stream:stream"), QStringLiteral("p1"), QStringLiteral("m2")}));
}

TEST_F(Connection, WritesOnlyWhileConnectedAndRefusesASecondOpening)
{
    LoopbackServer server;
    // An empty address is refused outright.
    EXPECT_FALSE(connection()->openConnection(QString(), QStringLiteral("velmora.test")));
    ASSERT_TRUE(connection()->openConnection(server.address(), QStringLiteral("velmora.test")));
    // A second opening is refused as well while the first is still in progress.
    EXPECT_FALSE(connection()->openConnection(server.address(), QStringLiteral("velmora.test")));
    // This stanza is sent before XMPP_CONNECTED; the final check shows it never reaches the
    // server, not even once the connection is up.
    connection()->sendXmpp(std::make_shared<XMPPStanza>(QStringLiteral("<presence id='early'/>")));
    ASSERT_TRUE(test_support::waitUntil([&] { return connection()->getState() == xmpp_connection::XMPP_CONNECTED; }));
    connection()->sendXmpp(std::make_shared<XMPPStanza>(QStringLiteral("<presence id='late'/>")));
    ASSERT_TRUE(test_support::waitUntil([&] { return server.received.contains("late"); }));
    EXPECT_FALSE(server.received.contains("early"));
}

// Stanzas sent faster than the socket takes them wait as their text, not
// as their documents: the connection keeps none of them, and each goes out
// as it was when it was sent.
TEST_F(Connection, SentStanzasWaitAsTextAndKeepNoDocument)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    // Each weak_ptr watches a document without keeping it alive, so its expiry shows that nothing
    // but the loop's own locals held that document.
    std::vector<std::weak_ptr<QDomDocument>> documents;
    for (int i = 0; i < 3; ++i) {
        auto document = std::make_shared<QDomDocument>();
        QDomElement message = document->createElement(QStringLiteral("message"));
        message.setAttribute(QStringLiteral("id"), QStringLiteral("bulk%1").arg(i));
        QDomElement body = document->createElement(QStringLiteral("body"));
        body.appendChild(document->createTextNode(QStringLiteral("text %1").arg(i)));
        message.appendChild(body);
        document->appendChild(message);
        documents.push_back(document);
        auto stanza = std::make_shared<XMPPStanza>(document);
        // The document and stanza locals go out of scope after this iteration; if sendXmpp kept
        // the stanza or its document, the matching weak_ptr would not expire.
        connection()->sendXmpp(stanza);
        // Changed after sending: what was sent stays as it was.
        body.firstChild().setNodeValue(QStringLiteral("changed"));
    }
    // This is checked before waiting for the server, while the stanzas may still be queued for
    // writing.
    for (const auto& document : documents)
        EXPECT_TRUE(document.expired());
    // "text 2" belongs to the last stanza, so once it is seen the first two should have arrived as
    // well.
    ASSERT_TRUE(test_support::waitUntil([&] { return server.received.contains("text 2"); }));
    EXPECT_TRUE(server.received.contains("<body>text 0</body>"));
    EXPECT_TRUE(server.received.contains("<body>text 1</body>"));
    EXPECT_FALSE(server.received.contains("changed"));
}

// A flood read in one pass is parsed a slice at a time: what a listener of
// the first stanza starts runs before the last stanzas are even parsed, and
// every stanza still arrives whole and in order, characters of several
// bytes included.
TEST_F(Connection, AFloodIsParsedASliceAtATimeAndArrivesWholeInOrder)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    // Each parse pass takes a slice of 300, far less than the flood, so the flood is handled in
    // many passes; the end of the test restores 256 * 1024 because the singleton keeps the value
    // for later tests.
    connection()->setReadSlice(300);
    QStringList bodies;
    // Holds -1 until the queued call runs, and then the number of bodies announced by that time.
    int announcedWhenTheFirstsWorkRan = -1;
    QObject receiver;
    QObject::connect(connection(), &XMPPConnection::notifyIncomingXMPP, &receiver,
                     [&](std::shared_ptr<XMPPStanza> stanza) {
                         bodies << stanza->getStanza()->documentElement().firstChildElement().text();
                         // On the first stanza only, a call is queued on the event loop. Values
                         // above 0 and below count / 2 = 100 show the loop ran between slices, not
                         // after all 200 stanzas.
                         if (bodies.size() == 1)
                             QMetaObject::invokeMethod(
                                 &receiver, [&] { announcedWhenTheFirstsWorkRan = bodies.size(); },
                                 Qt::QueuedConnection);
                     });
    const int count = 200;
    QByteArray flood = serverHeader;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // In UTF-8, é takes two bytes, € three and U+1F600 four, so a slice boundary can fall
        // inside a character, and the bodies must still match exactly.
        const QString body = QStringLiteral("caf\u00e9 \u20ac\U0001F600 %1").arg(i);
        expected << body;
        flood += QStringLiteral("<message id='f%1'><body>%2</body></message>").arg(i).arg(body).toUtf8();
    }
    server.send(flood);
    ASSERT_TRUE(test_support::waitUntil([&] { return bodies.size() == count; }));
    // Gives the queued call a chance to run if it has not run yet.
    test_support::processEventsFor(20);
    EXPECT_EQ(bodies, expected);
    EXPECT_GT(announcedWhenTheFirstsWorkRan, 0);
    EXPECT_LT(announcedWhenTheFirstsWorkRan, count / 2);
    connection()->setReadSlice(256 * 1024);
}

TEST_F(Connection, HostileStreamIsAnsweredWithAStreamErrorAndClosed)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    // qOverload selects the notifyNetworkDisconnected overload that carries a QString, whose text
    // is checked at the end.
    QSignalSpy lost(connection(), qOverload<QString>(&XMPPConnection::notifyNetworkDisconnected));
    QSignalSpy stanzas(connection(), &XMPPConnection::notifyIncomingXMPP);
    // The DOCTYPE with entity declarations sits between the 21-character XML declaration and the
    // stream element, and the body refers to b, which expands to six copies of a. Expected: no
    // stanza is announced, the client answers with a stream error naming restricted-xml,
    // disconnects and reports an invalid stream.
    server.send(serverHeader.left(21) + "<!DOCTYPE x [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;'>]>"
                + serverHeader.mid(21) + "<message><body>&b;</body></message>");
    ASSERT_TRUE(test_support::waitUntil([&] { return connection()->getState() == xmpp_connection::XMPP_DISCONNECTED; }));
    ASSERT_TRUE(test_support::waitUntil([&] { return server.received.contains("restricted-xml"); }));
    EXPECT_EQ(stanzas.count(), 0);
    ASSERT_GE(lost.count(), 1);
    EXPECT_TRUE(lost.first().first().toString().contains(QStringLiteral("invalid stream")));
}

TEST_F(Connection, ReceivedDataIsAnnouncedBeforeTheDisconnectionButNeverAfterTheNextOpening)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    // Delivers the opening's announcements before the listeners below are attached, so seen holds
    // only what this test causes.
    test_support::processEventsFor(20);
    QStringList seen;
    QObject receiver;
    QObject::connect(connection(), &XMPPConnection::notifyIncomingXMPP, &receiver,
            [&](std::shared_ptr<XMPPStanza> stanza) { seen << stanza->getStanzaId(); });
    QObject::connect(connection(), &XMPPConnection::notifyStateChanged, &receiver,
            [&](xmpp_connection::XMPPConnectionState, xmpp_connection::XMPPConnectionState to, QString) {
                if (to == xmpp_connection::XMPP_DISCONNECTED)
                    seen << QStringLiteral("disconnected");
            });

    // The stanza is delivered later from the event loop, so it is still waiting when the
    // connection closes on the next line.
    connection()->emitNotifyIncomingXMPP(std::make_shared<XMPPStanza>(QStringLiteral("<presence id='before-close'/>")));
    connection()->closeConnection();
    // closeConnection reaches XMPP_DISCONNECTED before returning, yet the expected order still
    // puts the stanza queued before the close ahead of the disconnection announcement.
    ASSERT_EQ(connection()->getState(), xmpp_connection::XMPP_DISCONNECTED);
    // The result is not asserted; the comparison below reports any shortfall.
    test_support::waitUntil([&] { return seen.size() >= 2; });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("before-close"), QStringLiteral("disconnected")}));

    // Received once the disconnection has been announced, and still
    // waiting when the next connection opens: never announced.
    connection()->emitNotifyIncomingXMPP(std::make_shared<XMPPStanza>(QStringLiteral("<presence id='stale'/>")));
    LoopbackServer second;
    ASSERT_TRUE(open(second));
    // Gives a queued stale announcement 50 ms to show up if it were going to.
    test_support::waitPeriod(50);
    EXPECT_FALSE(seen.contains(QStringLiteral("stale")));
}

// What the connection announces, in order: stanza kinds, stream texts and
// the disconnection.
class Announcements : public QObject
{
public:
    // The listeners are connected in the constructor, so only announcements made after
    // construction are recorded, all in one list that keeps their order across the three signals.
    Announcements()
    {
        connect(XMPPConnection::getInstance(), &XMPPConnection::notifyIncomingXMPP, this,
                [this](std::shared_ptr<XMPPStanza> stanza) { seen << stanza->getStanzaType(); });
        connect(XMPPConnection::getInstance(), &XMPPConnection::notifyIncomingStreamXml, this,
                [this](QString xml) { seen << xml.left(16); });
        connect(XMPPConnection::getInstance(), &XMPPConnection::notifyStateChanged, this,
                [this](xmpp_connection::XMPPConnectionState, xmpp_connection::XMPPConnectionState to, QString) {
                    // Only moves into XMPP_DISCONNECTED are recorded; all other state changes are
                    // ignored.
                    if (to == xmpp_connection::XMPP_DISCONNECTED)
                        seen << QStringLiteral("disconnected");
                });
    }
    QStringList seen;
};

TEST_F(Connection, AStreamErrorSentWithTheCloseIsAnnouncedBeforeTheDisconnection)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    // The header is sent and its announcement awaited before Announcements exists, so the stream
    // opening does not appear in seen.
    QSignalSpy header(connection(), &XMPPConnection::notifyIncomingStreamXml);
    server.send(serverHeader);
    ASSERT_TRUE(test_support::waitUntil([&] { return header.count() > 0; }));
    Announcements announcements;
    // The error, the closing tag and the close, sent together.
    server.send("<stream:error><system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"
                "</stream:stream>");
    // The server side closes right after the write, so the data and the close can reach the client
    // together.
    server.socket->disconnectFromHost();
    ASSERT_TRUE(test_support::waitUntil([&] { return announcements.seen.contains(QStringLiteral("disconnected")); }));
    test_support::processEventsFor(20);
    // (The socket's error and its disconnection each change the state.)
    EXPECT_EQ(announcements.seen.mid(0, 3), (QStringList{QStringLiteral("stream:error"),
                                                         QStringLiteral("</stream:stream>"),
                                                         QStringLiteral("disconnected")}));
}

TEST_F(Connection, KeepAliveWritesABlankOnlyWhileConnected)
{
    LoopbackServer server;
    // A 30 ms keep-alive period, set before open(); waiting for two blanks shows the keep-alive
    // repeats.
    connection()->setIntervals(30, 5000);
    ASSERT_TRUE(open(server));
    ASSERT_TRUE(test_support::waitUntil([&] { return server.received.count(' ') >= 2; }));
    // Trimmed, everything the server got is empty: during this test the client wrote blanks and
    // nothing else.
    EXPECT_EQ(server.received.trimmed(), QByteArray());
}

// Counts the events posted to the connection.
class PostedEvents : public QObject
{
public:
    // The filter is installed on the singleton and removed in the destructor, because the
    // connection outlives this object.
    PostedEvents() { XMPPConnection::getInstance()->installEventFilter(this); }
    ~PostedEvents() override { XMPPConnection::getInstance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only types from QEvent::User upward are counted, which excludes Qt's built-in event
        // types; returning false lets every event through unchanged.
        if (event->type() >= QEvent::User)
            ++count;
        return false;
    }
    int count = 0;
};

// A burst queued in one turn, sent and received stanzas mixed, wakes the
// event loop once, not once per stanza, and keeps its order both ways: what
// a listener sends goes out after what was sent before it.
TEST_F(Connection, ABurstWakesTheLoopOnceAndKeepsItsOrder)
{
    LoopbackServer server;
    ASSERT_TRUE(open(server));
    test_support::processEventsFor(20);
    QStringList seen;
    QObject receiver;
    QObject::connect(connection(), &XMPPConnection::notifyIncomingXMPP, &receiver,
                     [&](std::shared_ptr<XMPPStanza> stanza) {
                         seen << stanza->getStanzaId();
                         // Each received stanza is answered by a send from inside the listener,
                         // and the order check expects these answers after all 50 out- stanzas.
                         connection()->sendXmpp(std::make_shared<XMPPStanza>(
                             QStringLiteral("<message id='answer-%1'/>").arg(stanza->getStanzaId())));
                     });
    // Created after open() and the drain, so only events caused by the burst are counted.
    PostedEvents posted;
    const int count = 50;
    // 50 sends and 50 announcements are made in one turn, without returning to the event loop.
    for (int i = 0; i < count; ++i) {
        connection()->sendXmpp(std::make_shared<XMPPStanza>(QStringLiteral("<message id='out-%1'/>").arg(i)));
        connection()->emitNotifyIncomingXMPP(
            std::make_shared<XMPPStanza>(QStringLiteral("<message id='in-%1'/>").arg(i)));
    }
    const QByteArray last = "answer-in-" + QByteArray::number(count - 1);
    ASSERT_TRUE(test_support::waitUntil([&] { return server.received.contains(last); }));
    // The whole burst, answers included, was carried by a single posted event.
    EXPECT_EQ(posted.count, 1);
    ASSERT_EQ(seen.size(), count);
    QStringList expectedSeen;
    QList<QByteArray> expectedSent;
    for (int i = 0; i < count; ++i) {
        expectedSeen << QStringLiteral("in-%1").arg(i);
        expectedSent << "out-" + QByteArray::number(i);
    }
    // Answers come after every out- stanza because they are sent only while the queued
    // announcements are being delivered.
    for (int i = 0; i < count; ++i)
        expectedSent << "answer-in-" + QByteArray::number(i);
    EXPECT_EQ(seen, expectedSeen);
    qsizetype at = 0;
    for (const QByteArray& id : expectedSent) {
        // Quoting the id keeps "out-1" from matching inside "out-10", since serialised attributes
        // use double quotes. Searching from the previous hit means each id must appear no earlier
        // than the one before it.
        const qsizetype found = server.received.indexOf("\"" + id + "\"", at);
        ASSERT_GE(found, 0) << id.constData();
        at = found;
    }
}

TEST_F(Connection, ClosingWhenDisconnectedChangesNothing)
{
    QSignalSpy states(connection(), &XMPPConnection::notifyStateChanged);
    // With no connection open, closing must emit no state change; the short wait gives any queued
    // signal time to arrive.
    connection()->closeConnection();
    test_support::waitPeriod(10);
    EXPECT_EQ(states.count(), 0);
}

} // namespace
