// A 5,000-item roster at sign-in through the fixture's Prosody: the client
// signing in with an empty local copy (the roster fetched from the server)
// and again with a current one (the roster hash unchanged, the local copy
// used), against slixmpp signing in and fetching the same roster through the
// same server in the same run. The bench user and its roster are written
// into Prosody's store before the first sign-in.
#include "object_library/jabberid.h"
#include "peers.h"
#include "persistence/persistencemanagerimplementation.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// This count is written into the server's roster by seedRoster. Both client benchmarks and
// baseline() check it.
constexpr int CONTACTS = 5000;
const QString USER = QStringLiteral("rosterbench");
const QString PASSWORD = QStringLiteral("rosterbench-secret-5");

QString peersDir()
{
    return peers::prosodyDir();
}

// A singleton: the first instance() call runs prepare once. A failure there leaves its text in
// failure, and every benchmark then reports that text instead of running.
class Bench
{
public:
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }
    bool ready() const { return failure.isEmpty(); }
    QString failure;

    // Signs in with the account files under `folder`; the seconds from the
    // sign-in to the session (the roster step included), or -1.
    double signIn(const QString& folder, roster::Roster::Source* source);
    void signOut();
    // slixmpp's sign-in and fetch, in seconds, or -1.
    double baseline();
    void finish();

private:
    Bench() { prepare(); }
    void prepare();
    bool ensureProsody();
    bool seedRoster();

    // Set by ensureProsody only when this process started the server, so finish stops only a
    // server it started itself.
    bool m_startedProsody = false;
};

// The flag is passed by reference and records whether the fixture had to start Prosody.
bool Bench::ensureProsody()
{
    // Before peers::prosody() keeps what it first finds.
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), m_startedProsody);
}

// The bench user, registered with prosodyctl, and its roster written as
// Prosody's internal store keeps it (the user is not signed in, so the
// server reads the file at the next sign-in).
bool Bench::seedRoster()
{
    const peers::ProsodyEnvironment& env = peers::prosody();
    const QString dir = QFileInfo(env.envFile).absolutePath();
    QProcess ctl;
    ctl.start(QStringLiteral("prosodyctl"), {QStringLiteral("--config"), dir + QStringLiteral("/prosody.cfg.lua"),
                                             QStringLiteral("register"), USER, env.domain, PASSWORD});
    // Fails on a timeout (scaled 60 s) or a non-zero exit, keeping prosodyctl's stderr in the
    // failure text.
    if (!ctl.waitForFinished(test_support::scaled(60000)) || ctl.exitCode() != 0) {
        failure = QStringLiteral("prosodyctl could not register the bench user: ")
                  + QString::fromUtf8(ctl.readAllStandardError());
        return false;
    }
    QString host = env.domain;
    // Dots in the domain become "%2e" in the host's data folder name, matching how the store's
    // folder path is built here.
    host.replace(QLatin1Char('.'), QStringLiteral("%2e"));
    const QString rosterDir = dir + QStringLiteral("/data/") + host + QStringLiteral("/roster");
    QDir().mkpath(rosterDir);
    QFile file(rosterDir + QLatin1Char('/') + USER + QStringLiteral(".dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = QStringLiteral("cannot write the bench user's roster");
        return false;
    }
    // The file is a Lua chunk that returns one table: an entry keyed by false holding the version,
    // then one entry per contact. For i = 1234 the contact is user1234@domain, named "User 234",
    // in "Group 14".
    QByteArray text = "return {\n\t[false] = { [\"version\"] = 1; };\n";
    for (int i = 0; i < CONTACTS; ++i)
        text += QStringLiteral("\t[\"user%1@%2\"] = { [\"subscription\"] = \"both\"; [\"name\"] = \"User %3\"; "
                               "[\"groups\"] = { [\"Group %4\"] = true; }; };\n")
                    .arg(i)
                    .arg(env.domain)
                    .arg(i % 1000)
                    .arg(i % 20)
                    .toUtf8();
    text += "};\n";
    // True only if every byte was written.
    return file.write(text) == text.size();
}

// Order matters. The throw-away home comes first so settings land there, and a failed step returns
// early with failure set. The login steps are cleared and then registered again: storage at step
// 0, then services, then roster. BOSH is switched off and TLS on to the fixture's host and port,
// with its CA file as trust anchor.
void Bench::prepare()
{
    test_support::useThrowAwayHome();
    if (!ensureProsody()) {
        failure = QStringLiteral("the test Prosody could not be started");
        return;
    }
    if (!seedRoster())
        return;
    const peers::ProsodyEnvironment& env = peers::prosody();
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
    socket_manager::SocketManager::getInstance()->setBosh(false);
    socket_manager::SocketManager::getInstance()->setActivateBosh(false);
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    session_manager::LoginSequenceController::clearStepManagers();
    auto* storage =
        static_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
    storage->setAccountJidProvider([] { return USER + QLatin1Char('@') + peers::prosody().domain; });
    session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
    services_manager::ServicesManager::registerLoginStep();
    roster::RosterManager::registerLoginSteps();
    stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
}

// The data folder provider is replaced on each call, so each sign-in reads and writes the local
// copy under its own folder.
double Bench::signIn(const QString& folder, roster::Roster::Source* source)
{
    auto* storage =
        static_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
    storage->setDataFolderProvider([folder] { return folder; });
    auto* session = session_manager::SessionManager::getInstance();
    bool established = false;
    bool refused = false;
    // Both handlers are connected before signIn, so an answer that arrives early is not missed.
    // They capture locals by reference, so they are disconnected before returning.
    const auto a = QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished,
                                    [&] { established = true; });
    const auto b =
        QObject::connect(session, &session_manager::SessionManager::notifySignInError, [&] { refused = true; });
    QElapsedTimer timer;
    timer.start();
    // The timer is wall-clock (QElapsedTimer), so it includes the time spent waiting on the
    // server.
    const bool started = session->signIn(
        std::make_shared<object_library::JabberId>(USER + QLatin1Char('@') + peers::prosody().domain
                                                   + QStringLiteral("/bench")),
        PASSWORD);
    // Waits at most 60 s for the session or a refusal. If signIn did not start, nothing is
    // awaited.
    if (started)
        test_support::waitUntil([&] { return established || refused; }, 60000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(a);
    QObject::disconnect(b);
    // Returns -1 on a refusal, a timeout or a sign-in that never started. The elapsed seconds are
    // then discarded.
    if (!established)
        return -1;
    // The roster's source is read while still signed in.
    if (source)
        *source = roster::Roster::getInstance()->getSource();
    return seconds;
}

void Bench::signOut()
{
    auto* session = session_manager::SessionManager::getInstance();
    // signOut is called only when a session is not already ended. It then waits up to 10 s for the
    // connection to report disconnected, and the outcome is not checked.
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    test_support::waitUntil(
        [] {
            return xmpp_connection::XMPPConnection::getInstance()->getState() == xmpp_connection::XMPP_DISCONNECTED;
        },
        10000);
}

double Bench::baseline()
{
    QProcess slixmpp;
    // The script gets the fixture's env file and the bench credentials, and prints one JSON object
    // with "items" and "seconds" on stdout.
    slixmpp.start(QStringLiteral("/usr/bin/python3"),
                  {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_DIR)) + QStringLiteral("/slixmpp_fetch_roster.py"),
                   peers::prosody().envFile, USER, PASSWORD});
    if (!slixmpp.waitForFinished(test_support::scaled(90000)))
        return -1;
    const QJsonObject answer = QJsonDocument::fromJson(slixmpp.readAllStandardOutput().trimmed()).object();
    if (answer.value(QStringLiteral("items")).toInt() != CONTACTS)
        return -1;
    return answer.value(QStringLiteral("seconds")).toDouble(-1);
}

// Signs out first, then stops Prosody through the fixture script only if this process started it.
void Bench::finish()
{
    signOut();
    if (m_startedProsody)
        QProcess::execute(QStringLiteral("bash"),
                          {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
}

// Read by main, so any failed benchmark gives a non-zero exit code.
bool g_failed = false;

// A failed run fails the program, so the smoke run under ctest catches it.
void fail(benchmark::State& state, const char* why)
{
    g_failed = true;
    state.SkipWithError(why);
}

// Mean seconds per iteration of each benchmark. Each stays 0 if its benchmark did not run, and the
// summary is printed only when g_slixmpp is set.
double g_server = 0;
double g_localCopy = 0;
double g_slixmpp = 0;

void BM_ClientSignInFetchingTheRoster(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    if (!bench.ready()) {
        fail(state, bench.failure.toUtf8().constData());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        // A new empty folder on every iteration, so each sign-in starts without a local copy.
        QTemporaryDir fresh;  // no local copy: the roster comes from the server
        // Starts at the opposite source, so a sign-in that never set it fails the check below.
        roster::Roster::Source source = roster::Roster::FROM_LOCAL_COPY;
        const double seconds = bench.signIn(fresh.path(), &source);
        // Contacts are counted before signing out. A missing contact list counts as 0.
        const int contacts = roster::Roster::getInstance()->getContacts()
                                 ? roster::Roster::getInstance()->getContacts()->count()
                                 : 0;
        bench.signOut();
        if (seconds < 0 || source != roster::Roster::FROM_SERVER || contacts != CONTACTS) {
            fail(state, "the client did not sign in with the server's roster");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_server = total / state.iterations();
}
// Three iterations with manual time, since each one is a full network sign-in.
BENCHMARK(BM_ClientSignInFetchingTheRoster)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClientSignInFromTheLocalCopy(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    if (!bench.ready()) {
        fail(state, bench.failure.toUtf8().constData());
        return;
    }
    // One folder for all iterations. The untimed first sign-in writes the local copy that the
    // timed ones reuse.
    QTemporaryDir folder;
    if (bench.signIn(folder.path(), nullptr) < 0) {  // fills the local copy
        fail(state, "the client did not sign in");
        return;
    }
    bench.signOut();
    double total = 0;
    for (auto _ : state) {
        // Starts at FROM_SERVER, so only a sign-in that reports FROM_LOCAL_COPY passes.
        roster::Roster::Source source = roster::Roster::FROM_SERVER;
        const double seconds = bench.signIn(folder.path(), &source);
        bench.signOut();
        if (seconds < 0 || source != roster::Roster::FROM_LOCAL_COPY) {
            fail(state, "the client did not sign in from its local copy");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_localCopy = total / state.iterations();
}
BENCHMARK(BM_ClientSignInFromTheLocalCopy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SlixmppSignInAndFetchBaseline(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    if (!bench.ready()) {
        fail(state, bench.failure.toUtf8().constData());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds = bench.baseline();
        if (seconds < 0) {
            fail(state, "slixmpp did not fetch the roster");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_slixmpp = total / state.iterations();
}
BENCHMARK(BM_SlixmppSignInAndFetchBaseline)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratios divide by g_slixmpp, so the summary is printed only when the baseline produced a
    // time.
    if (g_slixmpp > 0)
        std::printf("\nSign-in with a %d-item roster: from the server %.3f s (%.2f x slixmpp, target at most 2), "
                    "from the local copy %.3f s (%.2f x slixmpp, target below 1), slixmpp %.3f s\n",
                    CONTACTS, g_server, g_server / g_slixmpp, g_localCopy, g_localCopy / g_slixmpp, g_slixmpp);
    // Calling instance() here runs prepare if no benchmark did, for example when a filter matched
    // none of them.
    Bench::instance().finish();
    // Exits with 1 if setup failed or any benchmark called fail.
    return Bench::instance().ready() && !g_failed ? 0 : 1;
}
