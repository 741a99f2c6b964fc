// Start-up of the client, offscreen, against a throw-away Prosody account
// whose roster of N contacts in N/100 groups is written into the server's
// store before the sign-in. Each measurement is a child process,
// startup_client: a program of its own that links the client's start-up
// library, as the client's program does, and nothing of this benchmark:
//   first window: from the process start to the main window shown;
//   contact page: from the sign-in start to the N-row tree painted;
// with the resident memory at both and the peak. Baselines in the same run:
// a bare Qt widgets program of its own (startup_bare: a QMainWindow with a
// QTreeView filled with the same number of rows, linking nothing of the
// client), started the same way under the same display; and slixmpp signing
// in as the same account and receiving the same roster. The summary prints
// the client against the bare program: first window, list filled (both from
// the process start) and peak resident memory, and whether the web engine's
// libraries were in the process by then. On a shared machine the times
// swing with the load; the processor time each program spent by its first
// window and by its painted list (all threads, user and system, read by the
// program itself) is printed beside them, a steadier measure of the work
// each start does. The client loads them only with
// the first page (the browser module); a third run of the client has them
// preloaded (LD_PRELOAD) at its start, as a program linking them does, for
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

ChildRun runChild(const QString& program, const QStringList& arguments, bool expectList, const QString& preload = {})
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
        if (at >= 0 && output.indexOf('\n', at) > 0) {
            const QList<QByteArray> fields = output.mid(at + 5, output.indexOf('\n', at) - at - 5).split(' ');
            run.listFromStartMs = double(clock.nsecsElapsed()) / 1e6;
            run.listMs = fields.value(0).toDouble();
            run.listRss = fields.value(1).toDouble();
            run.peakRss = fields.value(2).toDouble();
            run.listCpuMs = fields.value(3).toDouble();
            run.webEngine = fields.value(4).toInt() == 1;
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

// Per number of contacts: the mean of the runs, client and bare program.
struct Figures {
    double windowMs = 0;
    double listFromStartMs = 0;
    double peakMb = 0;
    bool webEngine = false;
    double windowCpuMs = 0;
    double listCpuMs = 0;
};
std::map<int, Figures> clientFigures;
std::map<int, Figures> preloadedFigures;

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
std::map<int, Figures> bareFigures;

void BM_BareQtTree(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    if (!prepare()) {
        state.SkipWithError(server().failure.toStdString().c_str());
        return;
    }
    Figures total;
    int runs = 0;
    for (auto _ : state) {
        const ChildRun run = runChild(test_support::buildPath(QStringLiteral(VELMORA_BENCH_BARE)), {QString::number(rows)}, true);
        if (!run.ok) {
            state.SkipWithError("the bare program did not show its tree");
            return;
        }
        state.SetIterationTime(run.windowMs / 1000.0);
        total.windowMs += run.windowMs;
        total.listFromStartMs += run.listFromStartMs;
        total.peakMb = std::max(total.peakMb, run.peakRss);
        total.windowCpuMs += run.windowCpuMs;
        total.listCpuMs += run.listCpuMs;
        ++runs;
    }
    bareFigures[rows] = {total.windowMs / runs, total.listFromStartMs / runs, total.peakMb, false,
                         total.windowCpuMs / runs, total.listCpuMs / runs};
    state.counters["list_filled_ms"] = bareFigures[rows].listFromStartMs;
    state.counters["peak_rss_mb"] = total.peakMb;
}

void BM_ClientStartup(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    const bool preloaded = state.range(1) != 0;
    const QString preload = preloaded ? webEngineLibrary() : QString();
    if (preloaded && preload.isEmpty()) {
        state.SkipWithError("the web engine's library was not found");
        return;
    }
    if (!prepare()) {
        state.SkipWithError(server().failure.toStdString().c_str());
        return;
    }
    const peers::ProsodyEnvironment& env = peers::prosody();
    ChildRun last;
    double windowTotal = 0;
    double listTotal = 0;
    double listFromStartTotal = 0;
    double peak = 0;
    bool webEngine = false;
    double windowCpu = 0;
    double listCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const ChildRun run = runChild(test_support::buildPath(QStringLiteral(VELMORA_BENCH_CLIENT)), {accountFor(contacts), passwordFor(contacts),
                                       QString::number(contacts), QStringLiteral("--domain"), env.domain,
                                       QStringLiteral("--customXmppServer"), env.hostAndPort(),
                                       QStringLiteral("--debug")},
                                      true, preload);
        if (!run.ok) {
            state.SkipWithError("the client did not show the contact page");
            return;
        }
        state.SetIterationTime(run.windowMs / 1000.0);
        windowTotal += run.windowMs;
        listTotal += run.listMs;
        listFromStartTotal += run.listFromStartMs;
        peak = std::max(peak, run.peakRss);
        webEngine = webEngine || run.webEngine;
        windowCpu += run.windowCpuMs;
        listCpu += run.listCpuMs;
        ++runs;
        last = run;
    }
    state.counters["first_window_ms"] = windowTotal / runs;
    state.counters["signin_to_list_ms"] = listTotal / runs;
    state.counters["rss_window_mb"] = last.windowRss;
    state.counters["rss_list_mb"] = last.listRss;
    state.counters["rss_per_1000_contacts_mb"] = (last.listRss - last.windowRss) * 1000.0 / contacts;
    state.counters["peak_rss_mb"] = peak;
    state.counters["web_engine_loaded"] = webEngine ? 1 : 0;
    state.counters["cpu_to_window_ms"] = windowCpu / runs;
    state.counters["cpu_to_list_ms"] = listCpu / runs;
    (preloaded ? preloadedFigures : clientFigures)[contacts] = {windowTotal / runs, listFromStartTotal / runs, peak,
                                                                webEngine,          windowCpu / runs,
                                                                listCpu / runs};
}

void BM_SlixmppRoster(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    if (!prepare()) {
        state.SkipWithError(server().failure.toStdString().c_str());
        return;
    }
    const peers::ProsodyEnvironment& env = peers::prosody();
    for (auto _ : state) {
        QProcess peer;
        peer.start(QStringLiteral("/usr/bin/python3"),
                   {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_DIR)) + QStringLiteral("/slixmpp-roster.py"), env.host,
                    QString::number(env.c2sPort), env.caFile, env.jid(accountFor(contacts)), passwordFor(contacts)});
        if (!peer.waitForFinished(test_support::scaled(120000))) {
            peer.kill();
            state.SkipWithError("slixmpp did not receive the roster");
            return;
        }
        const QList<QByteArray> fields = peer.readAllStandardOutput().trimmed().split(' ');
        if (fields.value(0) != "ROSTER" || fields.value(2).toInt() != contacts) {
            state.SkipWithError("slixmpp received another roster");
            return;
        }
        state.SetIterationTime(fields.value(1).toDouble() / 1000.0);
    }
}

void registerBenchmarks()
{
    const bool smoke = qEnvironmentVariableIsSet("VELMORA_STARTUP_SMOKE");
    const std::vector<int> sizes = smoke ? std::vector<int>{200} : std::vector<int>{1000, 5000};
    for (int contacts : sizes) {
        benchmark::RegisterBenchmark("BM_BareQtTree", BM_BareQtTree)
            ->Arg(contacts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
        benchmark::RegisterBenchmark("BM_ClientStartup", BM_ClientStartup)
            ->Args({contacts, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
        benchmark::RegisterBenchmark("BM_ClientStartupEngineAtStart", BM_ClientStartup)
            ->Args({contacts, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
        benchmark::RegisterBenchmark("BM_SlixmppRoster", BM_SlixmppRoster)
            ->Arg(contacts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
    }
}

void printSummary()
{
    std::printf("\nstart-up summary (client against a bare Qt program with a tree of as many rows)\n");
    const auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : 0.0; };
    for (const auto& [contacts, ours] : clientFigures) {
        if (!bareFigures.count(contacts))
            continue;
        const Figures& bare = bareFigures[contacts];
        std::printf("  %d rows: first window %.0f ms vs %.0f ms, ratio %.2f (target <= 2.00); list filled %.0f ms vs "
                    "%.0f ms, ratio %.2f (target <= 2.00); peak RSS %.0f MiB vs %.0f MiB, ratio %.2f (target <= "
                    "2.50)\n",
                    contacts, ours.windowMs, bare.windowMs, ratio(ours.windowMs, bare.windowMs),
                    ours.listFromStartMs, bare.listFromStartMs, ratio(ours.listFromStartMs, bare.listFromStartMs),
                    ours.peakMb, bare.peakMb, ratio(ours.peakMb, bare.peakMb));
        std::printf("    processor time: by the first window %.0f ms vs %.0f ms, ratio %.2f; by the filled list %.0f ms vs "
                    "%.0f ms, ratio %.2f\n",
                    ours.windowCpuMs, bare.windowCpuMs, ratio(ours.windowCpuMs, bare.windowCpuMs), ours.listCpuMs,
                    bare.listCpuMs, ratio(ours.listCpuMs, bare.listCpuMs));
        std::printf("    web engine loaded by the painted list: %s\n", ours.webEngine ? "yes" : "no");
        if (preloadedFigures.count(contacts)) {
            const Figures& early = preloadedFigures[contacts];
            std::printf("    with the web engine loaded at start: first window %.0f ms, ratio %.2f; list filled %.0f "
                        "ms, ratio %.2f; peak RSS %.0f MiB, ratio %.2f\n",
                        early.windowMs, ratio(early.windowMs, bare.windowMs), early.listFromStartMs,
                        ratio(early.listFromStartMs, bare.listFromStartMs), early.peakMb,
                        ratio(early.peakMb, bare.peakMb));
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
