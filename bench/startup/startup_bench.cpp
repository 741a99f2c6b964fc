// Start-up of the client, offscreen, against a throw-away Prosody account
// whose roster of N contacts in N/100 groups is written into the server's
// store before the sign-in. Each measurement is a child process,
// startup_client: a program of its own that links the client's start-up
// library, as the client's program does, and nothing of this benchmark:
//   first window: from the process start to the main window shown;
//   contact page: from the sign-in start to the N-row tree painted;
// with the resident memory at both and the peak over the whole run (the
// work the client leaves for after the list, the roster's local copy,
// included). Every client run starts without a current local copy of the
// roster, so that it fetches the roster from the server as slixmpp does.
// Baselines in the same run, taken in turn with the client within each
// iteration (so that a change of the machine's load falls on all of them):
// a bare Qt widgets program of its own (startup_bare: a QMainWindow with a
// QTreeView filled with the same number of rows, linking nothing of the
// client), started the same way under the same display; and slixmpp
// connecting, signing in as the same account and receiving the same roster.
// The summary prints each figure's median over the iterations and its bound:
//   first window, client against the bare program (bound 2.0);
//   sign-in to the painted list against slixmpp's connect-and-roster, work
//   of the same kind (bound 1.0);
//   peak resident memory, client against the bare program (bound 2.5);
// and, reported beside them, the processor time each program spent by its
// first window and by its painted list (all threads, user and system, read
// by the program itself: a steadier measure on a loaded machine), the list
// from the process start against the bare program's, and whether the web
// engine's libraries were in the process by then. The client loads them only
// with the first page (the browser module); a run of the client with them
// preloaded (LD_PRELOAD) at its start, as a program linking them does, gives
// their cost in the same run.
#include "peers.h"
#include "testsupport.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include <unistd.h>

namespace {

struct Server {
    bool ready = false;
    bool startedHere = false;
    QString failure;
    QString home;
    QTemporaryDir scratch;
};

Server& server()
{
    static Server s;
    return s;
}

QString peersDir()
{
    return peers::prosodyDir();
}

bool ensureProsody()
{
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), server().startedHere);
}

QString accountFor(int contacts)
{
    return QStringLiteral("startup%1").arg(contacts);
}

QString passwordFor(int contacts)
{
    return QStringLiteral("startup-bench-%1").arg(contacts);
}

// The account and its roster: contacts c0..c(N-1) in N/100 groups (at least
// one), written into the store while the account is not signed in.
bool prepareAccount(int contacts)
{
    const peers::ProsodyEnvironment& env = peers::prosody();
    const QString config = peersDir() + QStringLiteral("/prosody.cfg.lua");
    if (QProcess::execute(QStringLiteral("prosodyctl"), {QStringLiteral("--config"), config, QStringLiteral("register"),
                                                         accountFor(contacts), env.domain, passwordFor(contacts)})
        != 0)
        return false;
    QJsonArray items;
    const int groups = std::max(1, contacts / 100);
    for (int i = 0; i < contacts; ++i) {
        items.append(QJsonObject{{"jid", QStringLiteral("c%1@%2").arg(i).arg(env.domain)},
                                 {"name", QStringLiteral("Contact %1").arg(i, 5, 10, QLatin1Char('0'))},
                                 {"groups", QJsonArray{QStringLiteral("Group %1").arg(i % groups)}}});
    }
    QJsonObject spec{{accountFor(contacts), items}};
    const QString specFile = server().scratch.filePath(QStringLiteral("roster-%1.json").arg(contacts));
    QFile out(specFile);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(spec).toJson());
    out.close();
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_ROSTER_WRITER)), peersDir() + QStringLiteral("/data"),
                              env.domain, specFile})
           == 0;
}

bool prepare()
{
    Server& s = server();
    if (s.ready || !s.failure.isEmpty())
        return s.ready;
    if (!ensureProsody()) {
        s.failure = QStringLiteral("the test Prosody could not be started");
        return false;
    }
    for (int contacts : {200, 1000, 5000}) {
        if (!prepareAccount(contacts)) {
            s.failure = QStringLiteral("the account with %1 contacts could not be written").arg(contacts);
            return false;
        }
    }
    // The client's throw-away home trusts the test CA.
    s.home = s.scratch.filePath(QStringLiteral("home"));
    QDir().mkpath(s.home + QStringLiteral("/.config/Velmora"));
    QDir().mkpath(s.home + QStringLiteral("/run"));
    QFile::setPermissions(s.home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile config(s.home + QStringLiteral("/.config/Velmora/REDuvoro.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        s.failure = QStringLiteral("no home for the client");
        return false;
    }
    // Its web requests (the release check among them) go to a closed
    // loopback port: nothing leaves the machine.
    config.write("[Behavior]\nTrustAnchors=" + peers::prosody().caFile.toUtf8() + "\nWebHostOverride=127.0.0.1:1\n");
    config.close();
    s.ready = true;
    return true;
}

struct ChildRun {
    bool ok = false;
    double windowMs = 0;   // process start to first window (as the parent sees it)
    double windowRss = 0;
    double listMs = 0;     // sign-in (bare: first window) to the painted list (the child's clock)
    double listRss = 0;
    double listFromStartMs = 0;  // process start to the painted list (as the parent sees it)
    double peakRss = 0;
    bool webEngine = false;  // the web engine's libraries mapped by the painted list
    double windowCpuMs = 0;  // the child's processor time by its first window
    double listCpuMs = 0;    // and by its painted list
    double settledCpuMs = 0;  // and once the work left for after the list is done
};

// Processor time (clock ticks) the test server has used, or -1.
long long serverTicks()
{
    QFile pidFile(peersDir() + QStringLiteral("/server.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pidFile.readAll().trimmed())));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which may hold blanks: utime and
    // stime are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// Each run starts against an idle server: a client that ends leaves the
// server busy for a while (its answers still on their way, and its leaving
// told to each of the roster's contacts), and the next run would wait for
// it. Waits until the server used under a tenth of a processor in each of
// two 200 ms spans in a row (it pauses briefly while it reads its store),
// or 15 s at most.
void waitForIdleServer()
{
    QElapsedTimer waited;
    waited.start();
    long long before = serverTicks();
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    int quietSpans = 0;
    while (before >= 0 && waited.elapsed() < 15000) {
        usleep(200 * 1000);
        const long long after = serverTicks();
        if (after < 0)
            return;
        quietSpans = (after - before) * 50 < ticksPerSecond ? quietSpans + 1 : 0;
        if (quietSpans == 2)
            return;
        before = after;
    }
}

// `settles`: the program reports the end of what it leaves for after the
// list (SETTLED) and the run waits for it.
ChildRun runChild(const QString& program, const QStringList& arguments, bool expectList, bool settles,
                  const QString& preload = {})
{
    Server& s = server();
    waitForIdleServer();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), s.home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), s.home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), s.home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), s.home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), s.home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    // The test support linked in would otherwise move the child to a home of its own.
    environment.insert(QStringLiteral("VELMORA_KEEP_TEST_HOME"), QStringLiteral("1"));
    if (!preload.isEmpty())
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
    QProcess child;
    child.setProcessEnvironment(environment);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray output;
    while (child.waitForReadyRead(test_support::scaled(60000)) || child.bytesAvailable() > 0) {
        output += child.readAllStandardOutput();
        int at = output.indexOf("WINDOW ");
        if (at >= 0 && run.windowMs == 0 && output.indexOf('\n', at) > 0) {
            run.windowMs = double(clock.nsecsElapsed()) / 1e6;
            const QList<QByteArray> fields = output.mid(at + 7, output.indexOf('\n', at) - at - 7).split(' ');
            run.windowRss = fields.value(0).toDouble();
            run.windowCpuMs = fields.value(1).toDouble();
            if (!expectList)
                break;
        }
        at = output.indexOf("LIST ");
        if (at >= 0 && output.indexOf('\n', at) > 0 && run.listMs == 0) {
            const QList<QByteArray> fields = output.mid(at + 5, output.indexOf('\n', at) - at - 5).split(' ');
            run.listFromStartMs = double(clock.nsecsElapsed()) / 1e6;
            run.listMs = fields.value(0).toDouble();
            run.listRss = fields.value(1).toDouble();
            run.peakRss = fields.value(2).toDouble();
            run.listCpuMs = fields.value(3).toDouble();
            run.webEngine = fields.value(4).toInt() == 1;
            // The client reads the time from its first window to the painted
            // list itself: work it does after the paint does not count.
            if (fields.size() > 5)
                run.listFromStartMs = run.windowMs + fields.value(5).toDouble();
            if (!settles)
                break;
        }
        at = output.indexOf("SETTLED ");
        if (at >= 0 && output.indexOf('\n', at) > 0) {
            const QList<QByteArray> fields = output.mid(at + 8, output.indexOf('\n', at) - at - 8).split(' ');
            run.peakRss = std::max(run.peakRss, fields.value(0).toDouble());
            run.settledCpuMs = fields.value(1).toDouble();
            break;
        }
        if (child.state() == QProcess::NotRunning)
            break;
    }
    run.ok = run.windowMs > 0 && (!expectList || run.listMs > 0);
    child.waitForFinished(test_support::scaled(20000));
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(test_support::scaled(5000));
    }
    return run;
}

// The web engine's widgets library, which brings the rest of the engine.
QString webEngineLibrary()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/libQt6WebEngineWidgets.so.6");
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

// One figure over the iterations.
struct Series {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// What one program showed over the iterations of one size.
struct ProgramFigures {
    Series windowMs;         // process start to first window
    Series listFromStartMs;  // process start to painted list
    Series signInToListMs;   // sign-in start to painted list (slixmpp: connect to roster)
    Series peakMb;
    Series windowCpuMs;
    Series listCpuMs;
    bool webEngine = false;
};

struct SizeFigures {
    ProgramFigures bare;
    ProgramFigures client;
    ProgramFigures preloaded;
    ProgramFigures slixmpp;
};
std::map<int, SizeFigures> figures;

void record(ProgramFigures& into, const ChildRun& run)
{
    into.windowMs.add(run.windowMs);
    into.listFromStartMs.add(run.listFromStartMs);
    into.signInToListMs.add(run.listMs);
    into.peakMb.add(run.peakRss);
    into.windowCpuMs.add(run.windowCpuMs);
    into.listCpuMs.add(run.listCpuMs);
    into.webEngine = into.webEngine || run.webEngine;
}

// Every client run fetches the roster from the server, as slixmpp does: the
// stored roster hash is dropped from the accounts' databases, so that the
// local copy does not count as current (the database itself stays, as it
// does for a user who signed in before).
void forgetRosterHashes()
{
    QDir data(server().home + QStringLiteral("/.local/share/velmora"));
    for (const QString& name : data.entryList({QStringLiteral("*.db")}, QDir::Files))
        QProcess::execute(QStringLiteral("sqlite3"),
                          {data.filePath(name), QStringLiteral("DELETE FROM usersettings WHERE key = 'RosterHash';")});
}

ChildRun runClient(int contacts, const QString& preload)
{
    const peers::ProsodyEnvironment& env = peers::prosody();
    forgetRosterHashes();
    QString program = test_support::buildPath(QStringLiteral(VELMORA_BENCH_CLIENT));
    QStringList arguments = {accountFor(contacts), passwordFor(contacts), QString::number(contacts),
                             QStringLiteral("--domain"), env.domain, QStringLiteral("--customXmppServer"),
                             env.hostAndPort(), QStringLiteral("--debug")};
    // VELMORA_STARTUP_PROFILER runs the client under a profiler, for where
    // its time or memory goes ("heaptrack -o /tmp/client"): the figures of
    // such a run are the profiler's too.
    const QStringList profiler =
        qEnvironmentVariable("VELMORA_STARTUP_PROFILER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!profiler.isEmpty()) {
        arguments.prepend(program);
        arguments = profiler.mid(1) + arguments;
        program = profiler.first();
    }
    return runChild(program, arguments, true, true, preload);
}

// slixmpp's connect, sign-in and roster, in ms; -1 when it failed.
double runSlixmpp(int contacts, QString& failure)
{
    const peers::ProsodyEnvironment& env = peers::prosody();
    waitForIdleServer();
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_DIR)) + QStringLiteral("/slixmpp-roster.py"), env.host,
                QString::number(env.c2sPort), env.caFile, env.jid(accountFor(contacts)), passwordFor(contacts)});
    if (!peer.waitForFinished(test_support::scaled(120000))) {
        peer.kill();
        failure = QStringLiteral("slixmpp did not receive the roster");
        return -1;
    }
    const QList<QByteArray> fields = peer.readAllStandardOutput().trimmed().split(' ');
    if (fields.value(0) != "ROSTER" || fields.value(2).toInt() != contacts) {
        failure = QStringLiteral("slixmpp received another roster");
        return -1;
    }
    return fields.value(1).toDouble();
}

// Each iteration runs, in turn: the bare program, the client, the client
// with the web engine preloaded, and slixmpp. The iteration's time is the
// client's first window.
void BM_Startup(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    if (!prepare()) {
        state.SkipWithError(server().failure.toStdString().c_str());
        return;
    }
    const QString engine = webEngineLibrary();
    SizeFigures& size = figures[contacts];
    for (auto _ : state) {
        const ChildRun bare =
            runChild(test_support::buildPath(QStringLiteral(VELMORA_BENCH_BARE)), {QString::number(contacts)}, true, false);
        if (!bare.ok) {
            state.SkipWithError("the bare program did not show its tree");
            return;
        }
        record(size.bare, bare);
        const ChildRun client = runClient(contacts, QString());
        if (!client.ok) {
            state.SkipWithError("the client did not show the contact page");
            return;
        }
        record(size.client, client);
        if (!engine.isEmpty()) {
            const ChildRun early = runClient(contacts, engine);
            if (!early.ok) {
                state.SkipWithError("the client with the web engine preloaded did not show the contact page");
                return;
            }
            record(size.preloaded, early);
        }
        QString failure;
        const double slixmpp = runSlixmpp(contacts, failure);
        if (slixmpp < 0) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        size.slixmpp.signInToListMs.add(slixmpp);
        state.SetIterationTime(client.windowMs / 1000.0);
    }
    state.counters["first_window_ms"] = size.client.windowMs.median();
    state.counters["bare_first_window_ms"] = size.bare.windowMs.median();
    state.counters["signin_to_list_ms"] = size.client.signInToListMs.median();
    state.counters["slixmpp_roster_ms"] = size.slixmpp.signInToListMs.median();
    state.counters["peak_rss_mb"] = size.client.peakMb.median();
    state.counters["bare_peak_rss_mb"] = size.bare.peakMb.median();
    state.counters["cpu_to_window_ms"] = size.client.windowCpuMs.median();
    state.counters["cpu_to_list_ms"] = size.client.listCpuMs.median();
    state.counters["web_engine_loaded"] = size.client.webEngine ? 1 : 0;
}

void registerBenchmarks()
{
    const bool smoke = qEnvironmentVariableIsSet("VELMORA_STARTUP_SMOKE");
    const std::vector<int> sizes = smoke ? std::vector<int>{200} : std::vector<int>{1000, 5000};
    for (int contacts : sizes)
        benchmark::RegisterBenchmark("BM_Startup", BM_Startup)
            ->Arg(contacts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
}

double ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0.0;
}

// "median (min..max)" of a series.
std::string spread(const Series& series, const char* unit)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.0f %s (%.0f..%.0f)", series.median(), unit, series.min(), series.max());
    return text;
}

void printBound(const char* name, const Series& ours, const Series& theirs, const char* unit, double bound)
{
    const double value = ratio(ours.median(), theirs.median());
    std::printf("    %-34s %s vs %s: ratio %.2f (bound <= %.2f) %s\n", name, spread(ours, unit).c_str(),
                spread(theirs, unit).c_str(), value, bound, value <= bound ? "met" : "NOT MET");
}

void printReported(const char* name, const Series& ours, const Series& theirs, const char* unit)
{
    std::printf("    %-34s %s vs %s: ratio %.2f\n", name, spread(ours, unit).c_str(), spread(theirs, unit).c_str(),
                ratio(ours.median(), theirs.median()));
}

void printSummary()
{
    std::printf("\nstart-up summary (medians of the iterations, min..max in brackets; client first, then its "
                "baseline)\n");
    for (const auto& [contacts, size] : figures) {
        if (size.client.windowMs.values.empty())
            continue;
        std::printf("  %d contacts:\n", contacts);
        printBound("first window vs bare Qt program", size.client.windowMs, size.bare.windowMs, "ms", 2.0);
        printBound("sign-in to painted list vs slixmpp", size.client.signInToListMs, size.slixmpp.signInToListMs, "ms",
                   1.0);
        printBound("peak RSS vs bare Qt program", size.client.peakMb, size.bare.peakMb, "MiB", 2.5);
        printReported("processor time by the first window", size.client.windowCpuMs, size.bare.windowCpuMs, "ms");
        printReported("processor time by the painted list", size.client.listCpuMs, size.bare.listCpuMs, "ms");
        printReported("list painted from the process start", size.client.listFromStartMs, size.bare.listFromStartMs,
                      "ms");
        std::printf("    web engine loaded by the painted list: %s\n", size.client.webEngine ? "yes" : "no");
        if (!size.preloaded.windowMs.values.empty()) {
            std::printf("    with the web engine loaded at start (for its cost):\n");
            printReported("  first window vs bare Qt program", size.preloaded.windowMs, size.bare.windowMs, "ms");
            printReported("  sign-in to painted list vs slixmpp", size.preloaded.signInToListMs,
                          size.slixmpp.signInToListMs, "ms");
            printReported("  peak RSS vs bare Qt program", size.preloaded.peakMb, size.bare.peakMb, "MiB");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    if (server().startedHere)
        QProcess::execute(QStringLiteral("bash"),
                          {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
    return server().ready ? 0 : 1;
}
