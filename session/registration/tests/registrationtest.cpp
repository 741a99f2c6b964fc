/*
 * Drives the sign-up against a local HTTPS stub that each test starts as a child process, with its
 * own CA passed in as an extra trust anchor. SignupServer starts the stub and reads its port and
 * CA from the stub's first output line. After that it collects one JSON line per request the stub
 * saw, so tests can check paths, query pairs and bodies. The fixture waits until the captcha
 * request has settled before a test goes on. Parameterised suites map status answers and broken
 * server modes to the final state and error each must give; other tests check field validation,
 * the log and the error texts.
 */
#include "registration/registrationimplementation.h"

#include "logging/logmanager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testhome.h"
#include "testsupport.h"

using registration::Registration;
using registration::RegistrationImplementation;
using registration::RegistrationOptions;

namespace {

using State = Registration::RegistrationState;

// The loopback sign-up host of tests/peers/signup, with its own test CA.
class SignupServer
{
public:
    // The mode picks how the stub behaves; the tests below rely on the normal mode answering
    // /register according to the username and captcha code sent.
    explicit SignupServer(const QString& mode = QStringLiteral("normal"))
    {
        const QString script = test_support::sourceDir() + QStringLiteral("/tests/peers/signup/signup_server.py");
        // The stub is given the temporary folder to work in and the mode, and the constructor
        // blocks until its first line arrives or the wait runs out.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {script, m_folder.path(), QStringLiteral("--mode"), mode});
        // The first line is a JSON object with the port under "ready" and the CA file's path under
        // "ca"; the empty object returned on a time-out leaves the port at 0 and the list empty,
        // which isReady reports as not ready.
        const QJsonObject ready = nextEntry();
        m_port = ready.value(QStringLiteral("ready")).toInt();
        m_ca = QSslCertificate::fromPath(ready.value(QStringLiteral("ca")).toString());
    }
    ~SignupServer()
    {
        // Closing the stub's input lets it end on its own; it is killed only if it still runs
        // after a scaled two seconds, and the second wait reaps it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(test_support::scaled(2000))) {
            m_process.kill();
            m_process.waitForFinished(test_support::scaled(2000));
        }
    }

    bool isReady() const { return m_port > 0 && !m_ca.isEmpty(); }

    // timeoutMs: the requests' time-out; by default a scaled ten seconds,
    // which every answer of the stub beats.
    RegistrationOptions options(bool trusted = true, int timeoutMs = 0) const
    {
        RegistrationOptions options;
        options.customServer = QStringLiteral("127.0.0.1:%1").arg(m_port);
        // With trusted false the CA stays out of the options, so the transport's own setting
        // decides and the stub's certificate is not accepted.
        if (trusted)
            options.extraTrustAnchors = m_ca;
        // A zero time-out stands for the default, so a case table can pass 0 when the wait is not
        // what it tests.
        options.requestTimeoutMs = timeoutMs > 0 ? timeoutMs : test_support::scaled(10000);
        return options;
    }

    // The requests the server has reported so far.
    QList<QJsonObject> requests()
    {
        // Gives the stub up to 50 ms to report, then parses every complete line; entries pile up
        // in m_requests, so an index names the same request across calls.
        m_process.waitForReadyRead(50);
        while (m_process.canReadLine())
            m_requests << QJsonDocument::fromJson(m_process.readLine()).object();
        return m_requests;
    }

private:
    QJsonObject nextEntry()
    {
        // Loops because a read may bring only part of a line; each wait is a scaled fifteen
        // seconds, and a wait that brings nothing yields an empty object.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(test_support::scaled(15000)))
                return {};
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QList<QSslCertificate> m_ca;
    QList<QJsonObject> m_requests;
};

QString queryValue(const QJsonObject& request, const QString& name)
{
    // The stub reports the query as an array of [name, value] pairs; the first pair with the name
    // wins.
    for (const QJsonValue& pair : request.value(QStringLiteral("query")).toArray()) {
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1).toString();
    }
    // A marker no real value in these tests takes, so a missing parameter is told apart from an
    // empty one.
    return QStringLiteral("<absent>");
}

QList<QPair<int, int>> transitions(const QSignalSpy& spy)
{
    QList<QPair<int, int>> list;
    // Each pair is built from the signal's second argument, then its first, so the expected lists
    // read as old state, new state: {2, 3} then {3, 5} for ready, through sending, to done.
    for (const QList<QVariant>& arguments : spy)
        list << qMakePair(arguments.at(1).value<State>(), arguments.at(0).value<State>());
    return list;
}

class SignUp : public testing::Test
{
protected:
    void SetUp() override
    {
        // The proxy setting is read from the program's throw-away home.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        // A fresh stub per test, so request index 0 is always that test's first /init.
        server = std::make_unique<SignupServer>();
        ASSERT_TRUE(server->isReady());
    }

    std::unique_ptr<RegistrationImplementation> startSignUp()
    {
        // The constructor sends /init at once, which is why the state is already CAPTCHA_REQUESTED
        // before any event is processed.
        auto signUp = std::make_unique<RegistrationImplementation>(QStringLiteral("example.org"), 120, 40,
                                                                   server->options());
        EXPECT_EQ(signUp->getState(), Registration::CAPTCHA_REQUESTED);
        // Waiting for any change, not for success, lets each test itself check whether the picture
        // arrived or the request failed.
        EXPECT_TRUE(test_support::waitUntil([&] { return signUp->getState() != Registration::CAPTCHA_REQUESTED; }));
        return signUp;
    }

    std::unique_ptr<SignupServer> server;
};

TEST_F(SignUp, RunsThroughItsStatesAndPostsTheFields)
{
    auto signUp = startSignUp();
    ASSERT_EQ(signUp->getState(), Registration::CAPTCHA_READY);
    EXPECT_EQ(signUp->getCaptcha(false), QByteArray("\x89PNG picture 1"));

    // Request 0 is the /init: width and height come from the constructor, and a first request
    // carries no session id.
    const QJsonObject captcha = server->requests().at(0);
    EXPECT_EQ(captcha.value(QStringLiteral("path")).toString(), QStringLiteral("/init"));
    EXPECT_EQ(queryValue(captcha, QStringLiteral("w")), QStringLiteral("120"));
    EXPECT_EQ(queryValue(captcha, QStringLiteral("h")), QStringLiteral("40"));
    EXPECT_EQ(queryValue(captcha, QStringLiteral("f")), QStringLiteral("png"));
    EXPECT_EQ(queryValue(captcha, QStringLiteral("s")), QStringLiteral("<absent>"));

    // The spy is attached after the picture arrived, so it sees only the moves caused by the
    // account request.
    QSignalSpy states(signUp.get(), &Registration::notifyRegistrationStateUpdated);
    ASSERT_TRUE(signUp->registerAccount(QStringLiteral("alice"), QStringLiteral("s3cret"), QStringLiteral("abcd"),
                                        QStringLiteral("alice@example.org"), QString(), QStringLiteral("ES")));
    ASSERT_TRUE(test_support::waitUntil([&] { return signUp->getState() == Registration::REGISTRATION_DONE; }));
    EXPECT_EQ(transitions(states), (QList<QPair<int, int>>{{2, 3}, {3, 5}}));

    const QJsonObject post = server->requests().at(1);
    // The body has one key=value line per field; the empty phone number is left out, the country
    // does not appear, and the session id goes in as received, "&" and "=" included.
    EXPECT_EQ(post.value(QStringLiteral("path")).toString(), QStringLiteral("/register"));
    EXPECT_EQ(post.value(QStringLiteral("body")).toString(),
              QStringLiteral("s=session-&=1\nun=alice\npw=s3cret\nc=abcd\ndid=MAC\ne=alice@example.org\n"));

    // Nothing leaves the final states.
    EXPECT_EQ(signUp->getCaptcha(true), QByteArray("\x89PNG picture 1"));
    // From a final state registerAccount returns false; the request count still at 2 shows that
    // neither this call nor the refresh above reached the stub.
    EXPECT_FALSE(signUp->registerAccount(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
                                         QString(), QString()));
    test_support::waitPeriod(100);
    EXPECT_EQ(server->requests().size(), 2);
}

TEST_F(SignUp, AWrongCaptchaFetchesANewPictureForTheSameSession)
{
    auto signUp = startSignUp();
    QSignalSpy states(signUp.get(), &Registration::notifyRegistrationStateUpdated);
    // The captcha code "wrong" makes the stub refuse the form; the sign-up then fetches a new
    // picture on its own.
    ASSERT_TRUE(signUp->registerAccount(QStringLiteral("alice"), QStringLiteral("pw"), QStringLiteral("wrong"),
                                        QString(), QStringLiteral("+34600"), QString()));
    // Four moves: sending, the refusal, the new captcha request and its arrival.
    ASSERT_TRUE(test_support::waitUntil([&] { return states.count() == 4; }));
    EXPECT_EQ(transitions(states), (QList<QPair<int, int>>{{2, 3}, {3, 4}, {4, 1}, {1, 2}}));
    // The mismatch error is still reported after the new picture has arrived.
    EXPECT_EQ(signUp->getError(), registration::CAPTCHA_MISMATCH);
    EXPECT_EQ(signUp->getCaptcha(false), QByteArray("\x89PNG picture 2"));

    const QList<QJsonObject> requests = server->requests();
    // Three requests: the first /init, the refused /register and a second /init carrying the
    // session id.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(1).value(QStringLiteral("body")).toString(),
              QStringLiteral("s=session-&=1\nun=alice\npw=pw\nc=wrong\ndid=MAC\npn=+34600\n"));
    // The session id travels intact, its "&" and "=" encoded.
    EXPECT_EQ(queryValue(requests.at(2), QStringLiteral("s")), QStringLiteral("session-&=1"));
    EXPECT_EQ(queryValue(requests.at(2), QStringLiteral("w")), QStringLiteral("120"));

    // A refused form may be posted again.
    ASSERT_TRUE(signUp->registerAccount(QStringLiteral("alice"), QStringLiteral("pw"), QStringLiteral("ok"),
                                        QString(), QString(), QString()));
    EXPECT_TRUE(test_support::waitUntil([&] { return signUp->getState() == Registration::REGISTRATION_DONE; }));
}

struct RefusalCase {
    const char* name;
    const char* username;
    State finalState;
    registration::RegistrationErrorValue error;
};

// Names each case in gtest output by its name field alone.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SignUpRefusals : public SignUp, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SignUpRefusals, EndInTheirStateWithTheirError)
{
    const RefusalCase& c = GetParam();
    auto signUp = startSignUp();
    QSignalSpy states(signUp.get(), &Registration::notifyRegistrationStateUpdated);
    ASSERT_TRUE(signUp->registerAccount(QString::fromLatin1(c.username), QStringLiteral("pw"), QStringLiteral("x"),
                                        QString(), QString(), QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return signUp->getState() == c.finalState; }));
    EXPECT_EQ(signUp->getError(), c.error);
    // The second move is the one the answer caused: for 408 the final state is CAPTCHA_READY,
    // reached only after a refusal and a new picture, so that move still ends in
    // REGISTRATION_REFUSED; for 500 it is REGISTRATION_FAILED.
    EXPECT_EQ(transitions(states).at(1).second, static_cast<int>(c.finalState == Registration::REGISTRATION_FAILED
                                                                       ? Registration::REGISTRATION_FAILED
                                                                       : Registration::REGISTRATION_REFUSED));
}

// Each case pairs a status with the username that brings it: 409 and 400 stop as refusals, 408
// goes on to a new picture, and 500 ends in failure.
INSTANTIATE_TEST_SUITE_P(
    Status, SignUpRefusals,
    testing::Values(RefusalCase{"conflict_409", "taken", Registration::REGISTRATION_REFUSED, registration::DUPLICATED_USERNAME},
                    RefusalCase{"bad_request_400", "bad", Registration::REGISTRATION_REFUSED, registration::BAD_REQUEST},
                    RefusalCase{"timeout_408_new_picture", "late", Registration::CAPTCHA_READY, registration::REQUEST_TIMEOUT},
                    RefusalCase{"server_error_500", "broken", Registration::REGISTRATION_FAILED,
                                registration::SERVICE_UNAVAILABLE}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(SignUp, RefusesFieldsThatWouldForgeLinesOrLoseCharacters)
{
    auto signUp = startSignUp();
    // Line breaks and a zero character would forge body lines; the last value is made of
    // characters outside Latin-1.
    const QString bad[] = {QStringLiteral("a\nc=forged"), QStringLiteral("a\rb"), QString(QChar(0)) + QStringLiteral("x"),
                           QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C")};
    for (const QString& field : bad) {
        // Each value is tried as the password and then as the email; both calls must return false
        // without sending anything.
        EXPECT_FALSE(signUp->registerAccount(QStringLiteral("alice"), field, QStringLiteral("c"), QString(), QString(),
                                             QString()));
        EXPECT_FALSE(signUp->registerAccount(QStringLiteral("alice"), QStringLiteral("pw"), QStringLiteral("c"), field,
                                             QString(), QString()));
    }
    EXPECT_EQ(signUp->getState(), Registration::CAPTCHA_READY);
    test_support::waitPeriod(100);
    // Only the first /init reached the stub, and the state above did not move.
    EXPECT_EQ(server->requests().size(), 1);
    // Latin-1 beyond ASCII is fine.
    EXPECT_TRUE(signUp->registerAccount(QStringLiteral("j\u00FCrgen"), QStringLiteral("gr\u00FC\u00DF"),
                                        QStringLiteral("c"), QString(), QString(), QString()));
}

TEST_F(SignUp, NeverLogsThePassword)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath(QStringLiteral("signup.log"));
    logging::LogManager* logs = logging::LogManager::getInstance();
    // The level is saved so later tests run with the one they had.
    const logging::LogLevelEnum threshold = logs->getCurrentLevel();
    // ENABLE_ALL lets every level reach the file, so a password written at any level would show
    // up.
    logs->setCurrentLevel(logging::ENABLE_ALL);
    logs->addDestination(logging::FILE_DESTINATION, logPath);

    auto signUp = startSignUp();
    ASSERT_TRUE(signUp->registerAccount(QStringLiteral("alice"), QStringLiteral("Unf0rgettable"),
                                        QStringLiteral("abcd"), QString(), QString(), QString()));
    ASSERT_TRUE(test_support::waitUntil([&] { return signUp->getState() == Registration::REGISTRATION_DONE; }));

    logs->removeDestination(logging::FILE_DESTINATION, logPath);
    logs->setCurrentLevel(threshold);
    const QByteArray log = test_support::readFile(logPath);
    // This entry proves the file caught the sign-up, so the absences checked below mean something.
    EXPECT_TRUE(log.contains("Register Account")) << log.toStdString();
    EXPECT_FALSE(log.contains("Unf0rgettable"));
    EXPECT_FALSE(log.contains("session-&=1"));
}

TEST(SignUpFailures, AnUntrustedCertificateFailsBeforeAnyRequest)
{
    SignupServer server;
    ASSERT_TRUE(server.isReady());
    // Without the stub's CA in the options the TLS handshake fails, which is why the stub reports
    // no request at all.
    RegistrationImplementation signUp(QStringLiteral("example.org"), 120, 40, server.options(false));
    ASSERT_TRUE(test_support::waitUntil([&] { return signUp.getState() == Registration::REGISTRATION_FAILED; }));
    EXPECT_EQ(signUp.getError(), registration::NETWORK_CONNECTION_ERROR);
    EXPECT_TRUE(signUp.getCaptcha(false).isEmpty());
    test_support::waitPeriod(100);
    EXPECT_TRUE(server.requests().isEmpty());
}

struct BrokenServerCase {
    const char* name;
    const char* mode;
    registration::RegistrationErrorValue error;
    int timeoutMs;  // the requests' time-out: short where its firing is the case, else the default
};

void PrintTo(const BrokenServerCase& c, std::ostream* os) { *os << c.name; }

class SignUpBrokenServers : public testing::TestWithParam<BrokenServerCase> {};

TEST_P(SignUpBrokenServers, EndInTheFailureState)
{
    const BrokenServerCase& c = GetParam();
    SignupServer server(QString::fromLatin1(c.mode));
    ASSERT_TRUE(server.isReady());
    // A timeoutMs of 0 falls back to the default in options().
    RegistrationImplementation signUp(QStringLiteral("example.org"), 120, 40, server.options(true, c.timeoutMs));
    ASSERT_TRUE(test_support::waitUntil([&] { return signUp.getState() == Registration::REGISTRATION_FAILED; }));
    EXPECT_EQ(signUp.getError(), c.error);
    EXPECT_TRUE(signUp.getCaptcha(false).isEmpty());
    // The failure state takes no account request either.
    EXPECT_FALSE(signUp.registerAccount(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
                                        QString(), QString()));
}

// The hang mode is cut by a 300 ms time-out and ends as a connection error; a redirect that is not
// followed and an /init answer without a session id both end as SERVICE_UNAVAILABLE.
INSTANTIATE_TEST_SUITE_P(
    Server, SignUpBrokenServers,
    testing::Values(BrokenServerCase{"never_answers", "hang", registration::NETWORK_CONNECTION_ERROR, 300},
                    BrokenServerCase{"redirects", "redirect", registration::SERVICE_UNAVAILABLE, 0},
                    BrokenServerCase{"no_session_id", "nosession", registration::SERVICE_UNAVAILABLE, 0}),
    [](const testing::TestParamInfo<BrokenServerCase>& info) { return std::string(info.param.name); });

// The texts are compared verbatim, and a default-constructed error gives the unknown text.
TEST(SignUpErrors, CarryTheirTexts)
{
    EXPECT_EQ(registration::RegistrationError(registration::CAPTCHA_MISMATCH).getDescription(),
              QStringLiteral("The picture does not matches with the entered code"));
    EXPECT_EQ(registration::RegistrationError(registration::PORT_UNAVAILABLE).getDescription(),
              QStringLiteral("Connection error: port 5222 is unavailable"));
    EXPECT_EQ(registration::RegistrationError().getDescription(), QStringLiteral("Unknown Error"));
}

} // namespace
