// How fast a group chat session of ours takes a busy room's messages, and at
// what cost: alice (this process, signed in) and a slixmpp observer sit in
// one Prosody room in which 50 slixmpp occupants each send M messages
// (room-flood.py); a run ends when both have every message. Each occupant
// sends from a process of its own, so the senders' pace is not that of one
// Python loop, and the observer runs in a process of its own too; its time
// runs from the first message sent to the last it received. Reported beside
// each other in the same run: messages per second for ours and for the
// slixmpp observer with their ratio, the processor time per room message of
// each (ours from getrusage over the run, every thread; the observer's from
// its own time.process_time()) with their ratio, messages lost or
// misattributed by ours, and the resident memory before and after with the
// session's message list length (its newest messages only). M is 40, or
// GROUP_CHAT_MESSAGES; occupants 50, or GROUP_CHAT_OCCUPANTS. Our client logs
// warnings only.
//
// Prosody is the live tests' fixture: under ctest it is already running;
// run alone, the program starts it and stops it again.
#include "roombench.h"
#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "internationalization/localtimezone.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "persistence/persistencemanagerimplementation.h"
#include "privacylist/privacylisttranslators.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"

#include "benchfigures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include <sys/resource.h>

namespace {

const int RUN_TIMEOUT_MS = 600000;

using room_bench::ensureProsody;
using room_bench::peersDir;
using room_bench::rssKiB;
using room_bench::setting;

// Processor time of this process so far, every thread, in microseconds.
qint64 cpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec
           + usage.ru_stime.tv_usec;
}

// Waits for condition, sleeping until an event comes between checks, so the
// bench's own waiting adds nothing worth measuring to our processor time.
bool waitForEvents(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline = test_support::scaledDeadline(timeoutMs);
    QTimer wake;
    wake.start(100);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One run's figures: seconds and processor time per room message (us).
struct RunFigures {
    double ours = 0, theirs = 0;
    double oursCpuUs = 0, theirsCpuUs = 0;
};

class Bench
{
public:
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }

    bool prepare()
    {
        test_support::useThrowAwayHome();
        if (!ensureProsody(m_startedProsody))
            return fail("the test Prosody could not be started");
        if (!signIn())
            return fail("our client could not sign in");
        session = chatsessions::ChatSessionManager::getInstance()->createChatroomChatSession(
            chatsessions::ChatroomManager::getInstance()->createInstantChatroom(), {}, QString());
        if (!test_support::waitUntil(
                [&] { return session->getChatroom()->getState() == chatsessions::Chatroom::READY; }, 30000))
            return fail("the room did not get ready");
        QObject::connect(session.get(), &chatsessions::ChatSessionBase::notifyMessageReceived,
                         [this](QString body, QDateTime, std::shared_ptr<chatsessions::ChatRoomMember> member) {
                             // "flood o<i> <k>": the sender's nickname is in the text.
                             if (member && body.section(QLatin1Char(' '), 1, 1) == member->getName())
                                 ++received;
                             else
                                 ++misattributed;
                             // Our run ends with its last message, read here.
                             if (received + misattributed == m_expected && m_ownDoneMs < 0) {
                                 m_ownDoneMs = m_runClock.elapsed();
                                 m_ownCpuUs = cpuMicros() - m_cpuAtStart;
                             }
                         });
        occupants = setting("GROUP_CHAT_OCCUPANTS", 50);
        // The observer is a process of its own: the senders' loop does not
        // pace its reading.
        m_observer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_observer.start(QStringLiteral("/usr/bin/python3"),
                         {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_SCRIPT)), peers::prosody().envFile, session->getId(),
                          QStringLiteral("--observer")});
        if (!waitFor(m_observer, m_observerSeen, "READY", 120000))
            return fail("the slixmpp observer did not join");
        // Each sender in a process of its own, started by the script: this
        // process watches one pipe for all of them, as it would watch none.
        m_flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_flood.start(QStringLiteral("/usr/bin/python3"),
                      {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_SCRIPT)), peers::prosody().envFile,
                       session->getId(), QString::number(occupants), QStringLiteral("--one-process-each")});
        if (!waitFor(m_flood, m_seen, "READY", 300000))
            return fail("the slixmpp occupants did not join");
        if (!test_support::waitUntil([&] { return session->getParticipants().size() >= occupants + 1; }, 60000))
            return fail("our session did not see every occupant");
        return true;
    }

    // One run: every occupant sends m; ours and the observer's seconds and
    // processor time per message.
    bool run(int m, RunFigures& figures)
    {
        received = 0;
        misattributed = 0;
        const int total = m * occupants;
        m_seen.clear();
        m_observerSeen.clear();
        m_observer.write(QStringLiteral("expect %1\n").arg(total).toUtf8());
        if (!waitFor(m_observer, m_observerSeen, "\"expecting\"", 60000))
            return false;
        m_observerSeen.clear();
        m_expected = total;
        m_ownDoneMs = -1;
        m_cpuAtStart = cpuMicros();
        m_runClock.start();
        m_flood.write(QStringLiteral("flood %1\n").arg(m).toUtf8());
        QJsonObject count, sent;
        using room_bench::event;
        waitForEvents(
            [&] {
                // Read only what the scripts printed since: the check runs
                // after every event of the run, inside our measured time.
                if (count.isEmpty() && m_observer.bytesAvailable() > 0)
                    count = event(m_observer, m_observerSeen, "count");
                if (sent.isEmpty() && m_flood.bytesAvailable() > 0)
                    sent = event(m_flood, m_seen, "sent");
                return m_ownDoneMs >= 0 && !count.isEmpty() && !sent.isEmpty();
            },
            RUN_TIMEOUT_MS);
        m_expected = -1;
        const double first = sent.value(QStringLiteral("first")).toDouble();
        lost = total - received;
        figures.ours = (m_ownDoneMs < 0 ? m_runClock.elapsed() : m_ownDoneMs) / 1000.0;
        figures.oursCpuUs = double(m_ownDoneMs < 0 ? cpuMicros() - m_cpuAtStart : m_ownCpuUs) / qMax(1, total);
        // Both scripts read the system's monotonic clock.
        figures.theirs = count.value(QStringLiteral("last")).toDouble() - first;
        figures.theirsCpuUs = count.value(QStringLiteral("cpu")).toDouble() * 1e6 / qMax(1, total);
        return m_ownDoneMs >= 0 && count.value(QStringLiteral("received")).toInt() == total && first > 0
               && figures.theirs > 0;
    }

    void finish()
    {
        for (QProcess* script : {&m_flood, &m_observer}) {
            if (script->state() == QProcess::Running) {
                script->write("quit\n");
                if (!script->waitForFinished(test_support::scaled(20000))) {
                    script->kill();
                    script->waitForFinished(test_support::scaled(5000));
                }
            }
        }
        if (session)
            session->sendGone();
        test_support::processEventsFor(300);
        session.reset();
        session_manager::SessionManager::getInstance()->signOut();
        test_support::processEventsFor(300);
        if (m_startedProsody)
            QProcess::execute(QStringLiteral("bash"),
                              {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
    }

    std::shared_ptr<chatsessions::ChatroomChatSession> session;
    QString failure;
    int occupants = 0;
    int received = 0;
    int misattributed = 0;
    int lost = 0;

private:
    bool fail(const char* why)
    {
        failure = QString::fromLatin1(why);
        return false;
    }

    static bool waitFor(QProcess& process, QByteArray& seen, const QByteArray& text, int timeoutMs)
    {
        return room_bench::waitFor(process, seen, text, timeoutMs);
    }

    bool signIn() { return room_bench::signInAlice(m_data.path()); }

    QTemporaryDir m_data;
    QProcess m_flood;
    QProcess m_observer;
    QByteArray m_seen;
    QByteArray m_observerSeen;
    int m_expected = -1;
    qint64 m_ownDoneMs = -1;
    qint64 m_ownCpuUs = 0;
    qint64 m_cpuAtStart = 0;
    QElapsedTimer m_runClock;
    bool m_startedProsody = false;
};

void BM_RoomMessagesReceived(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    if (!bench.failure.isEmpty()) {
        state.SkipWithError(bench.failure.toStdString().c_str());
        return;
    }
    const int m = setting("GROUP_CHAT_MESSAGES", 40);
    RunFigures total;
    int lost = 0, misattributed = 0;
    const qint64 rssBefore = rssKiB();
    for (auto _ : state) {
        RunFigures run;
        if (!bench.run(m, run)) {
            state.SkipWithError("a run did not complete");
            return;
        }
        state.SetIterationTime(run.ours);
        total.ours += run.ours;
        total.theirs += run.theirs;
        total.oursCpuUs += run.oursCpuUs;
        total.theirsCpuUs += run.theirsCpuUs;
        lost += bench.lost;
        misattributed += bench.misattributed;
    }
    const double runs = double(state.iterations());
    const double messages = double(m) * bench.occupants * runs;
    const double oursRate = messages / total.ours;
    const double theirsRate = messages / total.theirs;
    const double oursCpu = total.oursCpuUs / runs;
    const double theirsCpu = total.theirsCpuUs / runs;
    state.counters["ours_per_s"] = oursRate;
    state.counters["slixmpp_per_s"] = theirsRate;
    state.counters["ratio"] = oursRate / theirsRate;
    state.counters["ours_cpu_us_per_msg"] = oursCpu;
    state.counters["slixmpp_cpu_us_per_msg"] = theirsCpu;
    state.counters["lost"] = lost;
    state.counters["misattributed"] = misattributed;
    state.counters["rss_growth_KiB"] = double(rssKiB() - rssBefore);
    state.counters["listed_messages"] = bench.session->getMessages().size();
    // After a line break: a log entry may end without one.
    std::printf("\ngroup_chat, %d senders in processes of their own, %d messages each:\n", bench.occupants, m);
    bench_figures::ratioLine("  room messages per second, ours against the slixmpp observer's", oursRate, theirsRate,
                             "msg/s", "reported, no bound");
    bench_figures::ratioLine("  processor time per room message, ours against the slixmpp observer's", oursCpu,
                             theirsCpu, "us", "reported, no bound");
    std::printf("  lost %d, misattributed %d (targets: 0)\n", lost, misattributed);
}
BENCHMARK(BM_RoomMessagesReceived)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // As the client does at its start: local times do not look the zone up
    // again for every message.
    internationalization::LocalTimeZone::pinSystemZone();
    QCoreApplication app(argc, argv);
    // Messaging is measured, not the log: warnings only, as the slixmpp
    // scripts log errors only.
    logging::LogManager::getInstance()->setCurrentLevel(logging::WARNING);
    benchmark::Initialize(&argc, argv);
    Bench& bench = Bench::instance();
    if (!bench.prepare())
        std::cerr << "group_chat: " << bench.failure.toStdString() << std::endl;
    benchmark::RunSpecifiedBenchmarks();
    bench.finish();
    benchmark::Shutdown();
    return bench.failure.isEmpty() ? 0 : 1;
}
