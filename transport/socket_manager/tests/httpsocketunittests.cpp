// The BOSH transport on its own, against a scripted HTTPS endpoint on
// loopback (tests/peers/bosh-script-stub.py) with a test CA made for the
// program: batching, restarts, request ids, terminate bodies, cookies, and
// what it refuses.
#include "socket_manager/bodyhelper.h"
#include "socket_manager/httpsocket.h"
#include "socket_manager/transportsettings.h"

#include "peers.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using socket_manager::HttpSocket;

namespace {

// The header the connection writes first. The tests expect it to be handed back ahead of the
// session's features and never posted to the endpoint.
const QByteArray streamHeader = "<stream:stream to='velmora.test' xmlns='jabber:client' "
                                "xmlns:stream='http://etherx.jabber.org/streams' version='1.0' xml:lang='en'>";

class BoshSocket : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates are made once for the whole suite. An empty path means making them
        // failed, and SetUp then stops every test.
        certificates = test_support::testCertificates(QStringLiteral("velmora.test"));
    }

    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
        ASSERT_FALSE(certificates.isEmpty())
            << "the test certificates could not be made (openssl)";
        // Each test trusts only the test CA on top of the system's authorities, and turns the
        // proxy off so that no system lookup happens.
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors,
                                                      certificates + QStringLiteral("/ca.crt"));
        socket_manager::transport_settings::setUseProxy(false);
        // timeouts() is shared by the whole process. Resetting it undoes any value an earlier test
        // shortened.
        socket_manager::timeouts() = socket_manager::TransportTimeouts();
    }

    void TearDown() override
    {
        // The transport is destroyed before the endpoint stops.
        socket.reset();
        stub.stop();
        // UseProxy is not removed, since SetUp sets it again. These two keys are removed so that
        // no later test inherits them.
        for (settings::BehaviorSettings key : {settings::BoshServer, settings::TrustAnchors})
            settings::SettingsManager::userSettings().remove(settings::BehaviorSettingsEnum(key).getDescription());
    }

    // Starts the endpoint in a mode, serving the named certificate, and
    // points the transport at it.
    void startStub(const QString& mode, const QString& certificate = QStringLiteral("server"))
    {
        // The stub writes the port it chose into this file. A port of 0 or below means it did not
        // start, and its output explains why.
        const QString portFile = stubDir.filePath(QStringLiteral("port"));
        const int port = stub.start(QStringLiteral("/usr/bin/python3"),
                                    {test_support::sourceDir() + QStringLiteral("/tests/peers/bosh-script-stub.py"),
                                     QStringLiteral("--certs"), certificates, QStringLiteral("--cert"),
                                     certificate, QStringLiteral("--port-file"), portFile, QStringLiteral("--mode"),
                                     mode},
                                    portFile);
        ASSERT_GT(port, 0) << stub.output().toStdString();
        // The override sends the transport to loopback, while the domain given to connectToHost
        // remains the name the certificate must carry.
        settings::SettingsManager::setBehaviorSetting(settings::BoshServer, QStringLiteral("127.0.0.1:%1").arg(port));
    }

    void open()
    {
        // The spies exist before connectToHost, so no signal the attempt raises can be missed.
        socket = std::make_unique<HttpSocket>();
        connected = std::make_unique<QSignalSpy>(socket.get(), &socket_manager::SocketBase::connected);
        disconnected = std::make_unique<QSignalSpy>(socket.get(), &socket_manager::SocketBase::disconnected);
        errors = std::make_unique<QSignalSpy>(socket.get(), &socket_manager::SocketBase::error);
        readyRead = std::make_unique<QSignalSpy>(socket.get(), &socket_manager::SocketBase::readyRead);
        // Read at once, as the connection does: a channel holding an unread
        // answer takes no new request.
        QObject::connect(socket.get(), &socket_manager::SocketBase::readyRead, socket.get(),
                         [this] { received += socket->readAll(); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), QStringLiteral("velmora.test"));
    }

    // Opens and waits for the session; true once connected.
    bool openConnected()
    {
        open();
        // The wait ends on either signal. The result is true only if the connection came first,
        // exactly once.
        return test_support::waitUntil([&] { return connected->count() > 0 || errors->count() > 0; }, 10000)
            && connected->count() == 1;
    }

    // Connects and writes the stream header, as the connection does first.
    bool openStream()
    {
        if (!openConnected())
            return false;
        socket->write(streamHeader, shared::STANZA_PRIORITY_STREAM);
        return true;
    }

    // The first argument of the latest error signal, or an empty text before any error.
    QString lastError() const { return errors->isEmpty() ? QString() : errors->last().at(0).toString(); }

    // Every request the endpoint received so far.
    QList<QJsonObject> requests()
    {
        // The whole output collected so far is parsed again, one JSON object per line. Lines that
        // are not a JSON object give an empty object and are skipped.
        m_output += stub.output();
        QList<QJsonObject> result;
        for (const QByteArray& line : m_output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                result << object;
        }
        return result;
    }
    QList<QJsonObject> requestsContaining(const QString& piece)
    {
        QList<QJsonObject> result;
        // A plain substring match against the request's body field.
        for (const QJsonObject& request : requests()) {
            if (request.value(QStringLiteral("body")).toString().contains(piece))
                result << request;
        }
        return result;
    }
    bool waitForRequestContaining(const QString& piece, int timeoutMs = 5000)
    {
        return test_support::waitUntil([&] { return !requestsContaining(piece).isEmpty(); }, timeoutMs);
    }

    static QString certificates;
    QTemporaryDir stubDir;
    peers::ScriptedPeer stub;
    std::unique_ptr<HttpSocket> socket;
    std::unique_ptr<QSignalSpy> connected;
    std::unique_ptr<QSignalSpy> disconnected;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> readyRead;
    QByteArray received;  // everything handed up, in order

private:
    QByteArray m_output;
};

QString BoshSocket::certificates;

TEST_F(BoshSocket, TheFirstWriteHandsUpTheSessionFeaturesAfterTheStreamHeader)
{
    startStub(QStringLiteral("normal"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    // A single readyRead carries both the echoed header and the session's features.
    EXPECT_EQ(readyRead->count(), 1);
    EXPECT_TRUE(received.startsWith(streamHeader + " <stream:features")) << received.toStdString();
    EXPECT_FALSE(socket->isUsingProxy());
    // The header itself never travels: the session answer stands for it.
    test_support::waitPeriod(100);
    // The short wait gives a stray header post time to reach the endpoint's log before this check.
    EXPECT_TRUE(requestsContaining(QStringLiteral("stream:stream")).isEmpty());
}

TEST_F(BoshSocket, WritesWhileTheChannelsAreBusyTravelTogetherInOrder)
{
    startStub(QStringLiteral("normal"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    // The first channel is held at the endpoint; the second takes "a", and
    // "b" and "c" wait for it.
    socket->write("<presence id='a'/>", shared::STANZA_PRIORITY_HIGH);
    socket->write("<presence id='b'/>", shared::STANZA_PRIORITY_HIGH);
    socket->write("<presence id='c'/>", shared::STANZA_PRIORITY_HIGH);
    // Checked at once, before any answer: "a" is already on the second channel and only "b" and
    // "c" wait.
    EXPECT_EQ(socket->queuedCount(), 2);
    ASSERT_TRUE(waitForRequestContaining(QStringLiteral("id='c'")));
    const QString batch = requestsContaining(QStringLiteral("id='c'")).first().value(QStringLiteral("body")).toString();
    EXPECT_TRUE(batch.contains(QStringLiteral("<presence id='b'/><presence id='c'/>"))) << batch.toStdString();
    EXPECT_FALSE(batch.contains(QStringLiteral("id='a'")));
    // "a" travels once, alone. Only the queued pair is batched together.
    EXPECT_EQ(requestsContaining(QStringLiteral("id='a'")).size(), 1);
}

TEST_F(BoshSocket, ARestartIsTheRestartBodyAndItsFeaturesFollowTheStreamHeader)
{
    startStub(QStringLiteral("normal"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    received.clear();
    // The leading blanks still mark this as a restart of the stream rather than as an ordinary
    // stanza.
    socket->write("  " + streamHeader, shared::STANZA_PRIORITY_STREAM);
    // "<bind" shows that the features after the restart have arrived, so the request log is
    // complete for the check below.
    ASSERT_TRUE(test_support::waitUntil([&] { return received.contains("<bind"); }));
    EXPECT_TRUE(received.startsWith(streamHeader + " <stream:features")) << received.toStdString();
    QList<QJsonObject> restarts;
    for (const QJsonObject& request : requests()) {
        if (request.value(QStringLiteral("restart")).toString() == QLatin1String("true"))
            restarts << request;
    }
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_FALSE(restarts.first().value(QStringLiteral("body")).toString().contains(QStringLiteral("stream:stream")));
    EXPECT_TRUE(restarts.first().value(QStringLiteral("body")).toString().contains(QStringLiteral("to='velmora.test'")));
}

TEST_F(BoshSocket, RequestIdsRiseByOneWithEveryPost)
{
    startStub(QStringLiteral("normal"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    for (int i = 0; i < 4; ++i)
        socket->write(QStringLiteral("<presence id='r%1'/>").arg(i).toUtf8(), shared::STANZA_PRIORITY_HIGH);
    ASSERT_TRUE(waitForRequestContaining(QStringLiteral("id='r3'")));
    QList<qint64> ids;
    for (const QJsonObject& request : requests())
        ids << request.value(QStringLiteral("rid")).toString().toLongLong();
    std::sort(ids.begin(), ids.end());
    // Four writes plus the session's own requests give at least five ids. They are sorted because
    // concurrent channels can log requests out of id order.
    ASSERT_GE(ids.size(), 5);
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids.at(i), ids.at(i - 1) + 1) << "request ids " << i - 1 << " and " << i;
}

TEST_F(BoshSocket, ATerminateEntryEndsTheBatchAndWhatFollowsItStaysQueued)
{
    startStub(QStringLiteral("normal"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    socket->write("<presence id='busy'/>", shared::STANZA_PRIORITY_HIGH);
    socket->write("<presence id='x'/>", shared::STANZA_PRIORITY_MEDIUM);
    // This terminate entry closes the batch that "x" joined. "z", written after it, must stay
    // behind.
    socket->write("<presence id='y' type='unavailable'/>", shared::STANZA_PRIORITY_TERMINATE);
    socket->write("<presence id='z'/>", shared::STANZA_PRIORITY_HIGH);
    ASSERT_TRUE(test_support::waitUntil([&] { return disconnected->count() == 1; }));
    const QList<QJsonObject> terminates = requestsContaining(QStringLiteral("id='y'"));
    ASSERT_EQ(terminates.size(), 1);
    EXPECT_EQ(terminates.first().value(QStringLiteral("type")).toString(), QStringLiteral("terminate"));
    const QString body = terminates.first().value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("<presence id='x'/><presence id='y'"))) << body.toStdString();
    EXPECT_TRUE(requestsContaining(QStringLiteral("id='z'")).isEmpty());
    // "z" is the single entry left queued after the session ended.
    EXPECT_EQ(socket->queuedCount(), 1);
    // The server's terminate answer is a disconnection, not an error.
    EXPECT_EQ(errors->count(), 0);
}

TEST_F(BoshSocket, TheCookiesOfTheLatestReplyThatSetsAnyReplaceTheJar)
{
    startStub(QStringLiteral("cookies"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    const QList<QJsonObject> handshake = requestsContaining(QStringLiteral("hskstart"));
    ASSERT_EQ(handshake.size(), 1);
    // The handshake request carries the cookie set by the session's answer.
    EXPECT_EQ(handshake.first().value(QStringLiteral("cookie")).toString(), QStringLiteral("first=1"));
    // The held first channel is answered with the second cookie; the body
    // posted after that answer carries it alone.
    QString cookie;
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            for (const QJsonObject& request : requests()) {
                if (request.value(QStringLiteral("cookie")).toString().contains(QStringLiteral("second")))
                    cookie = request.value(QStringLiteral("cookie")).toString();
            }
            return !cookie.isEmpty();
        },
        5000));
    // The second reply's cookie replaces the jar, so "first" is no longer sent alongside it.
    EXPECT_EQ(cookie, QStringLiteral("second=2"));
}

TEST_F(BoshSocket, ABodyNestedInsideAnotherRootIsRefused)
{
    startStub(QStringLiteral("nested"));
    ASSERT_TRUE(openStream()) << lastError().toStdString();
    ASSERT_TRUE(test_support::waitUntil([&] { return errors->count() == 1; }));
    EXPECT_TRUE(lastError().contains(QStringLiteral("invalid BOSH body"))) << lastError().toStdString();
    // Nothing from the refused body reaches the reader.
    EXPECT_FALSE(received.contains("m1")) << received.toStdString();
}

// name becomes the test's name suffix. connects says whether the session opens before the demand
// for credentials arrives.
struct AuthenticationCase {
    const char* name;
    const char* mode;
    bool connects;
};

class BoshAuthentication : public BoshSocket, public ::testing::WithParamInterface<AuthenticationCase>
{
};

TEST_P(BoshAuthentication, ADemandForCredentialsIsReportedAsSuch)
{
    startStub(QString::fromLatin1(GetParam().mode));
    open();
    ASSERT_TRUE(test_support::waitUntil([&] { return errors->count() > 0 || connected->count() > 0; }, 10000));
    if (GetParam().connects) {
        // The first body after the handshake meets the demand.
        socket->write(streamHeader, shared::STANZA_PRIORITY_STREAM);
        // In the "auth" mode the demand comes only in answer to the first body after the
        // handshake.
        ASSERT_TRUE(test_support::waitUntil([&] { return errors->count() > 0; }, 10000));
    }
    EXPECT_EQ(connected->count(), GetParam().connects ? 1 : 0);
    EXPECT_TRUE(lastError().contains(QStringLiteral("authentication"))) << lastError().toStdString();
    // The demand must be reported as a request for credentials, not mistaken for a time-out.
    EXPECT_FALSE(lastError().contains(QStringLiteral("timed out")));
}

const AuthenticationCase authenticationCases[] = {
    {"AtTheSessionRequest", "auth-at-start", false},
    {"AfterTheHandshake", "auth", true},
};
INSTANTIATE_TEST_SUITE_P(BoshSocket, BoshAuthentication, ::testing::ValuesIn(authenticationCases),
                         [](const ::testing::TestParamInfo<AuthenticationCase>& info) { return info.param.name; });

class BoshCertificates : public BoshSocket, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BoshCertificates, AnUntrustedCertificateIsRefusedBeforeAnythingIsSent)
{
    startStub(QStringLiteral("normal"), QString::fromLatin1(GetParam()));
    open();
    // The wait covers both outcomes, so a wrongly accepted certificate fails the expectation below
    // instead of hanging the test.
    ASSERT_TRUE(test_support::waitUntil([&] { return errors->count() > 0 || connected->count() > 0; }, 10000));
    EXPECT_EQ(connected->count(), 0);
    EXPECT_FALSE(lastError().isEmpty());
    test_support::waitPeriod(100);
    // The endpoint logged no request at all: the refusal happened during the TLS handshake, before
    // any body was posted.
    EXPECT_TRUE(requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BoshSocket, BoshCertificates,
                         ::testing::Values("selfsigned", "wronghost", "expired"));

TEST(BoshSocketAlone, BeforeTheHandshakeNothingIsQueuedAndAClosingIsReportedAtOnce)
{
    HttpSocket socket;
    // Before any connection, localAddress() reports the loopback address.
    EXPECT_EQ(socket.localAddress(), QHostAddress(QHostAddress::LocalHost));
    QSignalSpy disconnected(&socket, &socket_manager::SocketBase::disconnected);
    socket.write("<presence/>", shared::STANZA_PRIORITY_HIGH);
    // A write before the handshake is dropped, not kept for later.
    EXPECT_EQ(socket.queuedCount(), 0);
    socket.disconnectFromHost();
    // The count is checked immediately after the call, so disconnected() must be emitted
    // synchronously.
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(socket.queuedCount(), 0);
}

TEST(BoshSocketAlone, TheKeepAliveBlankIsNeverQueuedAndTheFirstChannelSendsABlankBody)
{
    HttpSocket socket;
    // Builds two channels without any endpoint, so the body generation can be checked directly.
    socket.createBoshHttp(2);
    EXPECT_EQ(socket.channelCount(), 2);
    socket.write(" ", shared::STANZA_PRIORITY_STREAM);
    // A lone blank is never queued.
    EXPECT_EQ(socket.queuedCount(), 0);
    // With true the body holds a single blank. With false and an empty queue there is no body at
    // all.
    EXPECT_TRUE(socket.generateBodyData(true).contains("> </body>"));
    EXPECT_TRUE(socket.generateBodyData(false).isEmpty());
}

} // namespace
