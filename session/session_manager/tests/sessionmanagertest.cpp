/*
 * Runs the session manager through whole sign-ins against ScriptedServer, which plays both the
 * stream manager's connection and the command processor's stanza channel. The server answers from
 * the event loop through zero-delay timers, working through starttls, PLAIN authentication,
 * resource bind, session and service discovery in the order its two flags allow. StepManager
 * stands in for the login-step managers. The fixture wires the server into the process-wide
 * command processor and into a stream manager, builds a SessionManager on top, and spies on its
 * signals. It shortens the static time-outs and puts them back afterwards. The tests check states,
 * identities and that each error or end cause is reported exactly once.
 */
#include "session_manager/sessionmanager.h"

#include "command_processor/commandprocessor.h"
#include "object_library/jabberid.h"
#include "session_translators/sessiontranslators.h"
#include "stream_manager/streammanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>
#include "testhome.h"
#include "testsupport.h"

// A server played inside the test: it is both the connection under the
// stream manager and the channel of the command processor, and answers
// what the client sends as a real server would, from the event loop. Each
// test sets how it behaves (password accepted, resource bound, stalls...)
// and reads what the client sent.
namespace session_test {

// Tests set the public fields before signIn() and read received and state afterwards. The other
// fields only steer how it answers.
class ScriptedServer : public stream_manager::StreamChannel, public command_processor::StanzaChannel
{
    Q_OBJECT
public:
    // How the server answers.
    bool acceptPassword = true;
    // When false, the opening header is recorded but no stream or features come back, so the
    // negotiation waits until the authenticator's watchdog fires.
    bool answerStreamHeader = true;
    QString boundResource;        // empty: the one asked for
    QString bindErrorCondition;   // non-empty: the bind is refused with it
    // Inserted as given into the disco#items answer; the default empty string gives an empty list.
    QString services;             // the items of the service list

    bool boshFromTheStart = false;  // the transport reports BOSH while opening
    bool dropOnBind = false;        // the connection is lost when the bind arrives
    // A close is reported inside closeConnection(), as the BOSH transport
    // does; otherwise later, from the event loop, as over TCP.
    bool closeAtOnce = false;

    QStringList received;  // every stanza and stream text the client sent
    // Kept in step with every change through setState(), so tests can see whether the client
    // closed the channel.
    int state = stream_manager::CHANNEL_DISCONNECTED;
    bool boshOverHttps = false;

    // ---- stream channel --------------------------------------------------------------
    bool openConnection(const QString& host, const QString& domain) override
    {
        // This is the first entry a sign-in records; the first test expects "open o.example.org
        // example.org".
        received << QStringLiteral("open %1 %2").arg(host, domain);
        setState(stream_manager::CHANNEL_CONNECTING);
        // Emitted while still CONNECTING, so the session learns about BOSH before the channel is
        // connected.
        if (boshFromTheStart)
            Q_EMIT notifyBoshConnection();
        // The open call returns true at once and the connected state follows from the event loop,
        // as a real transport would do.
        later([this] { setState(stream_manager::CHANNEL_CONNECTED); });
        return true;
    }
    void encryptConnection() override
    {
        // m_encrypted is set before the state change, so the client's next stream header is
        // answered with mechanisms and not starttls again.
        later([this] {
            m_encrypted = true;
            setState(stream_manager::CHANNEL_ENCRYPTED);
        });
    }
    void closeConnection() override
    {
        // Closing a channel that is already closed does nothing, which avoids a second
        // DISCONNECTED change.
        if (state == stream_manager::CHANNEL_DISCONNECTED)
            return;
        // With closeAtOnce the DISCONNECTED change is emitted inside the client's close call, so
        // the session sees it while its own sign-out is still running.
        if (closeAtOnce)
            dropConnection(QStringLiteral("Disconnected from host "));
        else
            later([this] { dropConnection(QStringLiteral("Disconnected from host ")); });
    }
    // Both this path and send() go through handle(), so received holds stanzas from the stream
    // manager and from the command processor alike.
    void sendXmpp(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override { handle(stanza); }
    void sendStreamXml(const QString& xml) override
    {
        received << xml;
        // Only an opening header gets an answer; other stream text, such as a closing tag, is just
        // recorded.
        if (xml.startsWith(QLatin1String("<stream:stream")) && answerStreamHeader)
            later([this] { openStream(); });
    }
    bool isNetworkUp() const override { return true; }
    bool isTransportEncrypted() const override { return boshOverHttps; }

    // ---- command processor channel -----------------------------------------------------
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override { handle(stanza); }
    QMetaObject::Connection connectIncoming(command_processor::CommandProcessor* processor) override
    {
        // The connection is returned so the processor can break it later. Stanzas reach it only
        // through stanzaForProcessor.
        return connect(this, &ScriptedServer::stanzaForProcessor, processor,
                       &command_processor::CommandProcessor::onIncomingXMPP);
    }

    // ---- the server's own moves ----------------------------------------------------------
    void dropConnection(const QString& description)
    {
        // Forgetting encryption and authentication makes the next connection start again from
        // starttls.
        m_encrypted = false;
        m_authenticated = false;
        setState(stream_manager::CHANNEL_DISCONNECTED, description);
    }
    void sendToClient(const QString& xml)
    {
        // The connection hands every stanza to both; each takes what is its own.
        auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(xml);
        // Both signals carry the same stanza object.
        Q_EMIT notifyIncomingXMPP(stanza);
        Q_EMIT stanzaForProcessor(stanza);
    }
    void sendStreamTextToClient(const QString& text) { Q_EMIT notifyIncomingStreamXml(text); }

    // The stanzas the client sent whose text contains the given piece.
    QStringList receivedContaining(const QString& piece) const { return received.filter(piece); }

Q_SIGNALS:
    void stanzaForProcessor(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);

private:
    // The action runs after the current call has returned to the event loop. Because the server is
    // its context, the action is dropped if the server is destroyed first.
    void later(std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); }

    void setState(int to, const QString& description = QString())
    {
        // The old state is read before it is overwritten, so the signal carries both ends of the
        // change.
        const int from = state;
        state = to;
        Q_EMIT notifyStateChanged(from, to, description);
    }

    void openStream()
    {
        // A header answer queued just before a drop is thrown away, so no stream opens on a closed
        // channel.
        if (state == stream_manager::CHANNEL_DISCONNECTED)
            return;
        Q_EMIT notifyIncomingStreamXml(QStringLiteral("<stream:stream from=\"example.org\" version=\"1.0\">"));
        QString features;
        // The features offered follow progress. With no encryption, starttls is required. Once
        // encrypted but not authenticated, PLAIN is offered. After both, bind is offered.
        if (!m_encrypted)
            features = QStringLiteral("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>");
        else if (!m_authenticated)
            features = QStringLiteral("<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                      "<mechanism>PLAIN</mechanism></mechanisms>");
        else
            features = QStringLiteral("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>");
        sendToClient(QStringLiteral("<stream:features>%1</stream:features>").arg(features));
    }

    void handle(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
    {
        // The request is recorded before it is answered, so receivedContaining sees it even when
        // no answer comes.
        received << stanza->toString();
        const QDomElement root = stanza->getStanza()->documentElement();
        const QString tag = root.tagName();
        // Only the element's tag name is looked at; any tag not handled here is recorded and
        // ignored.
        if (tag == QLatin1String("starttls")) {
            later([this] { sendToClient(QStringLiteral("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")); });
        } else if (tag == QLatin1String("auth")) {
            later([this] {
                // acceptPassword is read when the timer fires, not when the auth element arrives.
                if (acceptPassword)
                    sendToClient(QStringLiteral("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"));
                else
                    sendToClient(QStringLiteral("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                                "<not-authorized/></failure>"));
            });
        } else if (tag == QLatin1String("response")) {
            // The success and the flag change happen in the same callback, so the client's next
            // stream header is already answered with bind.
            later([this] {
                sendToClient(QStringLiteral("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"));
                m_authenticated = true;
            });
        } else if (tag == QLatin1String("iq")) {
            answerIq(root);
        }
    }

    void answerIq(const QDomElement& iq)
    {
        const QString id = iq.attribute(QStringLiteral("id"));
        const QString type = iq.attribute(QStringLiteral("type"));
        // Answers sent by the client, such as its version reply, are recorded only.
        if (type == QLatin1String("result") || type == QLatin1String("error"))
            return;
        const QDomElement bind = iq.firstChildElement(QStringLiteral("bind"));
        QString answer;
        // The flag is cleared first so that only the first bind drops the connection, and a later
        // sign-in binds normally.
        if (!bind.isNull() && dropOnBind) {
            dropOnBind = false;
            // The bind gets no answer at all; the connection is lost from the event loop instead.
            later([this] { dropConnection(QStringLiteral("Disconnected from host reset")); });
            return;
        }
        if (!bind.isNull()) {
            // The refusal names the condition element after bindErrorCondition, for example
            // "conflict" gives a conflict element, and it is typed as cancel.
            if (!bindErrorCondition.isEmpty()) {
                answer = QStringLiteral("<iq type='error' id='%1'><error type='cancel'><%2 "
                                        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                             .arg(id, bindErrorCondition);
            } else {
                QString resource = bind.firstChildElement(QStringLiteral("resource")).text();
                // boundResource wins whenever it is set. Otherwise the client's own resource is
                // echoed back, and an empty request gets "server-made". With the default sign-in
                // and no boundResource, the answer binds velmoramac1.
                if (!boundResource.isEmpty() || resource.isEmpty())
                    resource = boundResource.isEmpty() ? QStringLiteral("server-made") : boundResource;
                answer = QStringLiteral("<iq type='result' id='%1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                                        "<jid>alice@example.org/%2</jid></bind></iq>")
                             .arg(id, resource);
            }
        } else if (!iq.firstChildElement(QStringLiteral("session")).isNull()) {
            // The session request is answered with an empty result.
            answer = QStringLiteral("<iq type='result' id='%1' from='example.org'/>").arg(id);
        } else if (iq.firstChildElement(QStringLiteral("query")).attribute(QStringLiteral("xmlns"))
                   == QLatin1String("http://jabber.org/protocol/disco#items")) {
            answer = QStringLiteral("<iq type='result' id='%1' from='example.org'><query "
                                    "xmlns='http://jabber.org/protocol/disco#items'>%2</query></iq>")
                         .arg(id, services);
        }
        // Any other get or set stays unanswered.
        if (!answer.isEmpty())
            later([this, answer] { sendToClient(answer); });
    }

    // Negotiation progress, read by openStream() and cleared by dropConnection().
    bool m_encrypted = false;
    bool m_authenticated = false;
};

} // namespace session_test

namespace {

using session_manager::SessionManager;
using session_test::ScriptedServer;

// A manager for a login step: it reports its start as told.
class StepManager : public shared::Manager
{
public:
    // SUCCEED and FAIL always report through a zero-delay timer, never inside startup(). NEVER
    // leaves the step to its time-out.
    enum Behaviour { SUCCEED, FAIL, NEVER };
    explicit StepManager(Behaviour behaviour, error_codes::SignInError error = error_codes::ROSTER_ERROR)
        : m_behaviour(behaviour)
        , m_error(error)
    {
    }
    void startup() override
    {
        // Counted before reporting, so tests can wait until a step has actually been reached.
        ++starts;
        if (m_behaviour == SUCCEED)
            QTimer::singleShot(0, this, [this] { Q_EMIT notifyStartupSuccess(); });
        else if (m_behaviour == FAIL)
            QTimer::singleShot(0, this, [this] { Q_EMIT notifyStartupFailure(m_error); });
    }
    void shutdown() override { ++shutdowns; }
    int starts = 0;
    int shutdowns = 0;

private:
    Behaviour m_behaviour;
    error_codes::SignInError m_error;
};

class Session : public testing::Test
{
protected:
    void SetUp() override
    {
        // Anything that reads settings reads the program's throw-away home.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        // Clears the registry, so only the managers a test registers take part and every other
        // step finishes at once.
        session_manager::LoginSequenceController::clearStepManagers();
        // Time-outs the scripted server's answers must beat, scaled; the
        // cases about a time-out firing set their own.
        session_manager::LoginStep::TIMEOUT = test_support::scaled(200);
        // TIMEOUT is the plain negotiation watchdog. BOSH_TIMEOUT, the longer one, takes over once
        // BOSH has been reported, as the two BOSH tests show.
        session_manager::Authenticator::TIMEOUT = test_support::scaled(2000);
        session_manager::Authenticator::BOSH_TIMEOUT = test_support::scaled(4000);
        translator::registerSessionTranslators();
        // The server is built first and shared with the processor's singleton and the stream
        // manager. The session gets a raw pointer to the stream manager, so TearDown destroys the
        // session before the streams.
        server = std::make_shared<ScriptedServer>();
        command_processor::CommandProcessor::getInstance()->setChannel(server);
        streams = std::make_unique<stream_manager::XmppStreamManager>(server);
        session = std::make_unique<SessionManager>(streams.get());
        // The spies are attached straight after construction, so no signal of the session is
        // missed.
        established = std::make_unique<QSignalSpy>(session.get(), &SessionManager::notifySessionEstablished);
        loginEnded = std::make_unique<QSignalSpy>(session.get(), &SessionManager::notifyLoginSequenceEnded);
        sessionEnded = std::make_unique<QSignalSpy>(session.get(), &SessionManager::notifySessionEnded);
        signInErrors = std::make_unique<QSignalSpy>(session.get(), &SessionManager::notifySignInError);
    }
    void TearDown() override
    {
        // Signs out whatever a test left running, then lets queued server callbacks run while
        // every object still exists.
        if (session->getState() != SessionManager::ENDED)
            session->signOut();
        test_support::processEventsFor(20);
        session.reset();
        streams.reset();
        // The processor is a single process-wide instance. Shutting it down and clearing its
        // channel keeps the next test from finding it started or tied to this test's server.
        command_processor::CommandProcessor::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->setChannel(nullptr);
        session_manager::LoginSequenceController::clearStepManagers();
        // Restores the three statics to 30000, 60000 and 120000 ms, so the shortened values do not
        // reach other suites.
        session_manager::LoginStep::TIMEOUT = 30000;
        session_manager::Authenticator::TIMEOUT = 60000;
        session_manager::Authenticator::BOSH_TIMEOUT = 120000;
    }

    // The default identity asks for the resource velmoramac1, which several tests check.
    bool signIn(const QString& jid = QStringLiteral("alice@example.org/velmoramac1"))
    {
        return session->signIn(std::make_shared<object_library::JabberId>(jid), QStringLiteral("secret"));
    }
    bool waitEstablished() { return test_support::waitUntil([&] { return established->count() == 1; }); }

    // Lets whatever is still under way arrive (the sign-in ends or succeeds),
    // then lists the errors once a second report would have come.
    QList<int> signInErrorsAfterSettling()
    {
        // Waits for a final state, then 100 ms more so a duplicate report would have time to show.
        // Each spied argument is converted back to the error enum and stored as an int.
        test_support::waitUntil([&] {
            return session->getState() == SessionManager::ENDED || session->getState() == SessionManager::ESTABLISHED;
        });
        test_support::waitPeriod(100);
        QList<int> errors;
        for (const QList<QVariant>& report : *signInErrors)
            errors << report.at(0).value<error_codes::SignInError>();
        return errors;
    }
    QList<int> sessionEndCauses()
    {
        // Same pattern for end causes: a final state first, then 50 ms for a second report.
        test_support::waitUntil([&] { return session->getState() == SessionManager::ENDED; });
        test_support::waitPeriod(50);
        QList<int> causes;
        for (const QList<QVariant>& report : *sessionEnded)
            causes << report.at(0).value<error_codes::SessionEndedCause>();
        return causes;
    }

    // Asks for the version; waits for the answer when one is due, then as
    // long as a second answer would take.
    void versionQuery(const QString& id, bool answerDue = true)
    {
        // Answers are found by a piece of text they contain. Counting them before asking makes
        // only a new answer count. With answerDue false there is no wait for the answer, only the
        // 30 ms pause.
        const qsizetype before = server->receivedContaining(QStringLiteral("RE Duvoro")).size();
        server->sendToClient(QStringLiteral("<iq type='get' id='%1' from='example.org'>"
                                            "<query xmlns='jabber:iq:version'/></iq>").arg(id));
        if (answerDue)
            test_support::waitUntil(
                [&] { return server->receivedContaining(QStringLiteral("RE Duvoro")).size() > before; });
        test_support::waitPeriod(30);
    }

    std::shared_ptr<ScriptedServer> server;
    std::unique_ptr<stream_manager::XmppStreamManager> streams;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<QSignalSpy> established;
    std::unique_ptr<QSignalSpy> loginEnded;
    std::unique_ptr<QSignalSpy> sessionEnded;
    std::unique_ptr<QSignalSpy> signInErrors;
};

TEST_F(Session, SignsInToEstablishedAndOutAgain)
{
    StepManager roster(StepManager::SUCCEED);
    session_manager::LoginSequenceController::registerStepManager(5, [&] { return &roster; });
    // Given in mixed case, the identity comes back lower-cased from getJabberId() further down.
    EXPECT_TRUE(signIn(QStringLiteral("Alice@Example.ORG/velmoramac1")));
    // signIn() returns true and enters SIGNING_IN synchronously, before any server answer.
    EXPECT_EQ(session->getState(), SessionManager::SIGNING_IN);
    EXPECT_FALSE(signIn());  // one sign-in at a time
    ASSERT_TRUE(waitEstablished());
    EXPECT_TRUE(test_support::waitUntil([&] { return loginEnded->count() == 1; }));
    EXPECT_EQ(session->getState(), SessionManager::ESTABLISHED);
    EXPECT_EQ(session->getJabberId()->toString(), QStringLiteral("alice@example.org/velmoramac1"));
    EXPECT_EQ(session->getServerDomain(), QStringLiteral("example.org"));
    EXPECT_EQ(roster.starts, 1);
    EXPECT_EQ(server->received.first(), QStringLiteral("open o.example.org example.org"));
    // The resource is requested exactly once during the bind.
    EXPECT_EQ(server->receivedContaining(QStringLiteral("<resource>velmoramac1</resource>")).size(), 1);

    session->signOut();
    // signOut() reaches ENDED synchronously, without waiting for the channel to close.
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(sessionEndCauses(), QList<int>{error_codes::SIGNED_OUT});
    EXPECT_EQ(roster.shutdowns, 1);
    EXPECT_TRUE(signInErrorsAfterSettling().isEmpty());
    EXPECT_EQ(server->state, stream_manager::CHANNEL_DISCONNECTED);
    // The identity of the last sign-in stays.
    EXPECT_EQ(session->getServerDomain(), QStringLiteral("example.org"));
}

TEST_F(Session, TakesTheResourceTheServerBound)
{
    server->boundResource = QStringLiteral("chosen-by-server");
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitEstablished());
    EXPECT_EQ(session->getJabberId()->toString(), QStringLiteral("alice@example.org/chosen-by-server"));
}

// Authentication fails before any session exists, so no end cause is reported and the command
// processor is never left started.
TEST_F(Session, AWrongPasswordGivesExactlyOneAuthenticationError)
{
    server->acceptPassword = false;
    ASSERT_TRUE(signIn());
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::AUTHENTICATION_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_TRUE(sessionEndCauses().isEmpty());
    EXPECT_FALSE(command_processor::CommandProcessor::getInstance()->isStarted());
}

struct BindCase {
    const char* name;
    const char* condition;
    error_codes::SignInError error;
};

void PrintTo(const BindCase& c, std::ostream* os) { *os << c.name; }

class BindRefusals : public Session, public testing::WithParamInterface<BindCase> {};

TEST_P(BindRefusals, GiveTheirSignInError)
{
    server->bindErrorCondition = QString::fromLatin1(GetParam().condition);
    ASSERT_TRUE(signIn());
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{GetParam().error});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(server->state, stream_manager::CHANNEL_DISCONNECTED);
}

// Both not-allowed and forbidden give NOT_ALLOWED_ERROR. A condition not listed separately,
// item-not-found here, falls back to OTHER_REFUSAL_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Bind, BindRefusals,
    testing::Values(BindCase{"conflict", "conflict", error_codes::CONFLICT_ERROR},
                    BindCase{"not_allowed", "not-allowed", error_codes::NOT_ALLOWED_ERROR},
                    BindCase{"forbidden", "forbidden", error_codes::NOT_ALLOWED_ERROR},
                    BindCase{"bad_request", "bad-request", error_codes::BAD_REQUEST_ERROR},
                    BindCase{"item_not_found", "item-not-found", error_codes::OTHER_REFUSAL_ERROR}),
    [](const testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

TEST_F(Session, ASilentServerEndsInATimeOutAfterTheWatchdog)
{
    // Not scaled, so the watchdog fires after 100 ms; the wait below allows up to 2000 ms.
    session_manager::Authenticator::TIMEOUT = 100;
    server->answerStreamHeader = false;
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(test_support::waitUntil([&] { return signInErrors->count() == 1; }, 2000));
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::TIMEOUT_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
}

TEST_F(Session, ABoshConnectionGivesTheNegotiationLonger)
{
    session_manager::Authenticator::TIMEOUT = 100;
    // Longer than the quiet wait below on a loaded machine too.
    session_manager::Authenticator::BOSH_TIMEOUT = test_support::scaled(400);
    server->answerStreamHeader = false;
    ASSERT_TRUE(signIn());
    // Announces BOSH from outside after signIn(). At 250 ms there is still no error although
    // TIMEOUT is 100, which shows the scaled BOSH_TIMEOUT of at least 400 is in force.
    Q_EMIT server->notifyBoshConnection();
    test_support::waitPeriod(250);
    EXPECT_EQ(signInErrors->count(), 0);
    EXPECT_TRUE(test_support::waitUntil([&] { return signInErrors->count() == 1; }, 2000));
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::TIMEOUT_ERROR});
}

TEST_F(Session, BoshChosenAtTheStartGivesTheLongerWatchdogToo)
{
    session_manager::Authenticator::TIMEOUT = 100;
    session_manager::Authenticator::BOSH_TIMEOUT = test_support::scaled(400);
    server->answerStreamHeader = false;
    // BOSH is reported from inside openConnection(), while the channel is still connecting.
    server->boshFromTheStart = true;
    ASSERT_TRUE(signIn());
    test_support::waitPeriod(250);
    EXPECT_EQ(signInErrors->count(), 0);
    EXPECT_TRUE(test_support::waitUntil([&] { return signInErrors->count() == 1; }, 2000));
}

TEST_F(Session, AConnectionLostWhileBindingLeavesTheProcessorStoppedForTheNextSignIn)
{
    // Only the first bind drops the connection, since answerIq() clears the flag.
    server->dropOnBind = true;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }));
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::STREAM_ENDED_ERROR});
    // The processor must be stopped again after the failed attempt. The single version answer
    // after the second sign-in shows there is exactly one responder.
    EXPECT_FALSE(command_processor::CommandProcessor::getInstance()->isStarted());

    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitEstablished());
    versionQuery(QStringLiteral("once"));
    EXPECT_EQ(server->receivedContaining(QStringLiteral("RE Duvoro")).size(), 1);
}

TEST_F(Session, AFailingKeyStepFailsTheSignInOnce)
{
    // Step 5 fails, so step 8 is never reached and chats.starts stays 0, while roster is shut down
    // once.
    StepManager roster(StepManager::FAIL, error_codes::ROSTER_ERROR);
    StepManager chats(StepManager::SUCCEED);
    session_manager::LoginSequenceController::registerStepManager(5, [&] { return &roster; });
    session_manager::LoginSequenceController::registerStepManager(8, [&] { return &chats; });
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }));
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::ROSTER_ERROR});
    EXPECT_EQ(established->count(), 0);
    EXPECT_EQ(chats.starts, 0);
    EXPECT_EQ(roster.shutdowns, 1);
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(server->state, stream_manager::CHANNEL_DISCONNECTED);
    // A new sign-in is accepted at once.
    EXPECT_TRUE(signIn());
}

TEST_F(Session, AConnectionLostWhileInitializingIsOneStreamError)
{
    StepManager stuck(StepManager::NEVER);
    session_manager::LoginSequenceController::registerStepManager(3, [&] { return &stuck; });
    // Long enough that step 3 cannot time out during the test, which keeps the session in
    // INITIALIZING until the drop.
    session_manager::LoginStep::TIMEOUT = 5000;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return stuck.starts == 1; }));
    EXPECT_EQ(session->getState(), SessionManager::INITIALIZING);
    server->dropConnection(QStringLiteral("Disconnected from host reset"));
    EXPECT_EQ(signInErrorsAfterSettling(), QList<int>{error_codes::STREAM_ENDED_ERROR});
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
}

struct EndCase {
    const char* name;
    bool streamError;
    int cause;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EstablishedEnds : public Session, public testing::WithParamInterface<EndCase> {};

TEST_P(EstablishedEnds, ReportTheirCause)
{
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitEstablished());
    if (GetParam().streamError) {
        // A stream error arrives as a stanza and is followed by the closing tag as stream text,
        // which gives SERVER_STREAM_ERROR. The other branch loses the connection and gives
        // CONNECTION_LOST.
        server->sendToClient(QStringLiteral("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                                            "</stream:error>"));
        server->sendStreamTextToClient(QStringLiteral("</stream:stream>"));
    } else {
        server->dropConnection(QStringLiteral("Disconnected from host reset"));
    }
    EXPECT_EQ(sessionEndCauses(), QList<int>{GetParam().cause});
    // The session was already established, so neither ending may also show up as a sign-in error.
    EXPECT_TRUE(signInErrorsAfterSettling().isEmpty());
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
}

INSTANTIATE_TEST_SUITE_P(
    Stream, EstablishedEnds,
    testing::Values(EndCase{"connection_lost", false, error_codes::CONNECTION_LOST},
                    EndCase{"stream_error", true, error_codes::SERVER_STREAM_ERROR}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// How the end of a session is brought about.
enum class Ending { SignOutEstablished, SignOutInitializing, SignOutSigningIn, FailingKeyStep, BindRefused };

// sessionEnds and signInErrors are the exact lists expected. A sign-out gives one SIGNED_OUT
// cause, and a failure gives one sign-in error with no end cause.
struct SingleReportCase {
    const char* name;
    Ending ending;
    bool closeAtOnce;  // BOSH reports the close inside the call, TCP later
    QList<int> sessionEnds;
    QList<int> signInErrors;
};

void PrintTo(const SingleReportCase& c, std::ostream* os) { *os << c.name; }

class SingleReport : public Session, public testing::WithParamInterface<SingleReportCase> {};

TEST_P(SingleReport, EachEndIsReportedOnce)
{
    const SingleReportCase& c = GetParam();
    server->closeAtOnce = c.closeAtOnce;
    // Only the FailingKeyStep case makes the roster step fail; in every other case it succeeds.
    StepManager roster(c.ending == Ending::FailingKeyStep ? StepManager::FAIL : StepManager::SUCCEED,
                       error_codes::ROSTER_ERROR);
    StepManager stuck(StepManager::NEVER);
    session_manager::LoginSequenceController::registerStepManager(5, [&] { return &roster; });
    // A step that never reports holds the session in INITIALIZING while it signs out.
    if (c.ending == Ending::SignOutInitializing) {
        session_manager::LoginSequenceController::registerStepManager(3, [&] { return &stuck; });
        session_manager::LoginStep::TIMEOUT = 5000;
    }
    if (c.ending == Ending::BindRefused)
        server->bindErrorCondition = QStringLiteral("conflict");
    if (c.ending == Ending::SignOutSigningIn)
        server->answerStreamHeader = false;  // the negotiation stays under way
    ASSERT_TRUE(signIn());

    switch (c.ending) {
    case Ending::SignOutEstablished:
        ASSERT_TRUE(waitEstablished());
        session->signOut();
        break;
    case Ending::SignOutInitializing:
        ASSERT_TRUE(test_support::waitUntil([&] { return stuck.starts == 1; }));
        session->signOut();
        break;
    case Ending::SignOutSigningIn:
        ASSERT_TRUE(test_support::waitUntil(
            [&] { return !server->receivedContaining(QStringLiteral("<stream:stream")).isEmpty(); }));
        // The opening header was sent but never answered, so the session is still negotiating when
        // it signs out.
        ASSERT_EQ(session->getState(), SessionManager::SIGNING_IN);
        session->signOut();
        break;
    case Ending::FailingKeyStep:
    case Ending::BindRefused:
        ASSERT_TRUE(test_support::waitUntil([&] { return signInErrors->count() > 0; }));
        break;
    }
    // Every case must finish in the same place: one report, state ENDED, the channel disconnected
    // and the processor stopped.
    EXPECT_EQ(sessionEndCauses(), c.sessionEnds);
    EXPECT_EQ(signInErrorsAfterSettling(), c.signInErrors);
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(server->state, stream_manager::CHANNEL_DISCONNECTED);
    EXPECT_FALSE(command_processor::CommandProcessor::getInstance()->isStarted());
    // Ended for good: a new sign-in is accepted at once.
    EXPECT_TRUE(signIn());
}

const QList<int> signedOut{error_codes::SIGNED_OUT};
const QList<int> none;

// Each ending is run with a close reported inside the call and with a close reported later, since
// signing out is handled differently in the two.
INSTANTIATE_TEST_SUITE_P(
    OverTcpAndBosh, SingleReport,
    testing::Values(
        SingleReportCase{"SignOutEstablishedTcp", Ending::SignOutEstablished, false, signedOut, none},
        SingleReportCase{"SignOutEstablishedBosh", Ending::SignOutEstablished, true, signedOut, none},
        SingleReportCase{"SignOutInitializingTcp", Ending::SignOutInitializing, false, signedOut, none},
        SingleReportCase{"SignOutInitializingBosh", Ending::SignOutInitializing, true, signedOut, none},
        SingleReportCase{"SignOutSigningInTcp", Ending::SignOutSigningIn, false, signedOut, none},
        SingleReportCase{"SignOutSigningInBosh", Ending::SignOutSigningIn, true, signedOut, none},
        SingleReportCase{"FailingKeyStepTcp", Ending::FailingKeyStep, false, none, {error_codes::ROSTER_ERROR}},
        SingleReportCase{"FailingKeyStepBosh", Ending::FailingKeyStep, true, none, {error_codes::ROSTER_ERROR}},
        SingleReportCase{"BindRefusedTcp", Ending::BindRefused, false, none, {error_codes::CONFLICT_ERROR}},
        SingleReportCase{"BindRefusedBosh", Ending::BindRefused, true, none, {error_codes::CONFLICT_ERROR}}),
    [](const testing::TestParamInfo<SingleReportCase>& info) { return std::string(info.param.name); });

// The failed attempt comes first, and only one answer per query is allowed afterwards.
TEST_F(Session, AnswersVersionQueriesOnlyWhileSignedInAndOnce)
{
    // A failed attempt first: its responder registration must not linger twice.
    server->acceptPassword = false;
    ASSERT_TRUE(signIn());
    signInErrorsAfterSettling();
    server->acceptPassword = true;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitEstablished());

    versionQuery(QStringLiteral("v1"));
    const QStringList answers = server->receivedContaining(QStringLiteral("RE Duvoro"));
    ASSERT_EQ(answers.size(), 1);
    QDomDocument answer;
    // The answer must parse as XML and carry the query's id, be addressed to example.org, give
    // clientVersion() and name the running system.
    ASSERT_TRUE(answer.setContent(answers.first()));
    EXPECT_EQ(answer.documentElement().attribute(QStringLiteral("id")), QStringLiteral("v1"));
    EXPECT_EQ(answer.documentElement().attribute(QStringLiteral("to")), QStringLiteral("example.org"));
    const QDomElement query = answer.documentElement().firstChildElement(QStringLiteral("query"));
    EXPECT_EQ(query.firstChildElement(QStringLiteral("version")).text(),
              session_manager::ClientInformationFunctor::clientVersion());
    EXPECT_TRUE(query.firstChildElement(QStringLiteral("os")).text().contains(QSysInfo::prettyProductName()));

    session->signOut();
    test_support::processEventsFor(30);
    // After sign-out the query must go unanswered, so the count of answers stays at 1.
    versionQuery(QStringLiteral("v2"), false);
    EXPECT_EQ(server->receivedContaining(QStringLiteral("RE Duvoro")).size(), 1);
}

TEST_F(Session, SignsInAgainUnderANewResource)
{
    // Refused before any sign-in because there is no earlier identity to reuse.
    EXPECT_FALSE(session->reSignIn());  // nothing to sign in again with
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitEstablished());
    server->dropConnection(QStringLiteral("Disconnected from host reset"));
    ASSERT_EQ(sessionEndCauses(), QList<int>{error_codes::CONNECTION_LOST});
    // After a lost connection, reSignIn() reuses the last identity under a fresh resource: same
    // prefix, different from velmoramac1.
    ASSERT_TRUE(session->reSignIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return established->count() == 2; }));
    const QString resource = session->getJabberId()->getResource();
    EXPECT_TRUE(resource.startsWith(QLatin1String("velmoramac")));
    EXPECT_NE(resource, QStringLiteral("velmoramac1"));
}

TEST_F(Session, TheServerDomainIsEmptyBeforeTheFirstSignIn)
{
    // Before any sign-in the domain is an empty QString and getJabberId() gives a null pointer.
    EXPECT_EQ(session->getServerDomain(), QString());
    EXPECT_FALSE(session->getJabberId());
}

TEST(SessionResources, TwoInOneSecondDiffer)
{
    // Two calls in a row, well within one second, must still give different resources with the
    // same prefix.
    const QString first = SessionManager::createNewResouce();
    const QString second = SessionManager::createNewResouce();
    EXPECT_TRUE(first.startsWith(QLatin1String("velmoramac")));
    EXPECT_NE(first, second);
}

} // namespace

#include "sessionmanagertest.moc"
