// How the room window keeps up with a busy room: alice (this process,
// signed in) has her room window open with its member list and transcript
// while N slixmpp occupants join one by one and then send M messages each
// (room-flood.py), so the window ends with N+1 rows and N*M bubbles. In the
// same run, the slixmpp observer in the room receives the same traffic.
// Reported: time to the last join and to the last message shown (the page
// has applied every insertion) against the observer's, their ratios, the
// window's own cost of the first and the last quarter of the joins (no
// quadratic step in rows, selection look or title), and memory per row and
// per message. N is 100, or GROUP_CHAT_WINDOW_OCCUPANTS; M is 20, or
// GROUP_CHAT_WINDOW_MESSAGES.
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
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include "logging/logmanager.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/groupchatmemberlist.h"
#include "ui/chat/linux/groupchatdialogcontroller.h"
#include "ui/chat/webtranscriptview.h"

#include <QApplication>
#include <QListWidget>

namespace {

// Upper bound, ten minutes, on how long one run waits for alice's page, the observer's count and
// the senders' report; after it, run() measures and reports whatever has arrived.
const int RUN_TIMEOUT_MS = 600000;

using room_bench::ensureProsody;
using room_bench::peersDir;
using room_bench::rssKiB;
using room_bench::setting;

class Bench
{
public:
    // The one instance is shared by main and the benchmark function. It is first built in main,
    // after the QApplication, because its members include processes and a temporary directory.
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }

    // Each failing step records its reason in failure and stops. The benchmark then skips with
    // that reason, and main returns 1.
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
        // Counts every message the session passes on, whoever sent it. run() resets the count
        // before each run.
        QObject::connect(session.get(), &chatsessions::ChatSessionBase::notifyMessageReceived,
                         [this](QString, QDateTime, std::shared_ptr<chatsessions::ChatRoomMember>) { ++received; });
        // The window's own share of a join: between a receiver connected
        // before its controller and one connected after it.
        QObject::connect(session.get(), &chatsessions::ChatSessionBase::notifyContactAdded,
                         [this](std::shared_ptr<chatsessions::ChatRoomMember>) { m_joinClock.start(); });
        // Both set-up delays are set to zero before the controller is built.
        desktop_ui::GroupChatDialogController::setSetUpDelays(0, 0);
        window = new desktop_ui::GroupChatDialog(nullptr);
        controller = new desktop_ui::GroupChatDialogController(window, session);
        // Qt calls receivers connected directly in the order they were connected. So the time read
        // here spans only what ran between the first receiver and this one.
        QObject::connect(session.get(), &chatsessions::ChatSessionBase::notifyContactAdded,
                         [this](std::shared_ptr<chatsessions::ChatRoomMember>) {
                             joinCostNs << m_joinClock.nsecsElapsed();
                             // Taken on the same clock as observerJoinsMs. After the last join,
                             // this holds the time of that last join.
                             lastJoinMs = m_clock.elapsed();
                         });
        window->resize(760, 600);
        window->show();
        // Messages cannot be measured until the page has loaded, because run() judges completion
        // by the page's acknowledgements.
        if (!test_support::waitUntil([&] { return view()->isPageReady(); }, 30000))
            return fail("the room window's page did not load");
        occupants = setting("GROUP_CHAT_WINDOW_OCCUPANTS", 100);
        test_support::processEventsFor(300);
        // Memory before any occupant joins. Together with rssAfterRows, it gives the memory cost
        // per row.
        rssBeforeRows = rssKiB();
        // Started before the observer is launched, so observerJoinsMs includes the observer's own
        // start-up as well as the senders' joins.
        m_clock.start();
        // The observer is a process of its own: the senders' loop does not
        // pace its reading.
        m_observer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_observer.start(QStringLiteral("/usr/bin/python3"),
                         {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_SCRIPT)), peers::prosody().envFile, session->getId(),
                          QStringLiteral("--observer")});
        if (!waitFor(m_observer, m_observerSeen, "READY", 120000))
            return fail("the slixmpp observer did not join");
        m_flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_flood.start(QStringLiteral("/usr/bin/python3"),
                      {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_SCRIPT)), peers::prosody().envFile, session->getId(),
                       QString::number(occupants)});
        // Allows ten minutes, since the senders join one by one.
        if (!waitFor(m_flood, m_seen, "READY", 600000))
            return fail("the slixmpp occupants did not join");
        observerJoinsMs = m_clock.elapsed();
        // The list must show at least one row more than there are senders before the rows are
        // judged complete.
        if (!test_support::waitUntil([&] { return controller->memberList()->rowCount() >= occupants + 1; }, 60000))
            return fail("the window did not list every occupant");
        // Lets pending layout and page work settle before memory is read again.
        test_support::processEventsFor(200);
        rssAfterRows = rssKiB();
        return true;
    }

    // Every occupant sends m; ours (the last bubble applied by the page)
    // and the observer's seconds.
    bool run(int m, double& ours, double& theirs)
    {
        received = 0;
        const int total = m * occupants;
        // Cleared so that a "sent" line left from an earlier run cannot match this run.
        m_seen.clear();
        m_observerSeen.clear();
        m_observer.write(QStringLiteral("expect %1\n").arg(total).toUtf8());
        if (!waitFor(m_observer, m_observerSeen, "\"expecting\"", 60000))
            return false;
        // Dropped after the acknowledgement, so a "count" line can only come from this run's
        // flood.
        m_observerSeen.clear();
        QElapsedTimer clock;
        // The clock starts before the flood command is written. The time for ours therefore
        // includes the senders' start.
        clock.start();
        m_flood.write(QStringLiteral("flood %1\n").arg(m).toUtf8());
        qint64 ownDone = -1;
        QJsonObject count, sent;
        using room_bench::event;
        test_support::waitUntil(
            [&] {
                // Alice is done only when every message has reached the session and the page has
                // applied every operation queued so far. Received messages alone are not enough.
                if (ownDone < 0 && received >= total && view()->lastAcknowledged() == view()->lastOperation())
                    ownDone = clock.elapsed();
                if (count.isEmpty())
                    count = event(m_observer, m_observerSeen, "count");
                if (sent.isEmpty())
                    sent = event(m_flood, m_seen, "sent");
                return ownDone >= 0 && !count.isEmpty() && !sent.isEmpty();
            },
            RUN_TIMEOUT_MS);
        // If the wait ran out, the full elapsed time is reported, and the return value below is
        // false.
        ours = (ownDone < 0 ? clock.elapsed() : ownDone) / 1000.0;
        // Both scripts read the system's monotonic clock.
        theirs = count.value(QStringLiteral("last")).toDouble() - sent.value(QStringLiteral("first")).toDouble();
        // If either event never came, its fields read as 0. For example, if "first" is 12.5 and
        // "last" is missing, theirs is -12.5 and the run fails.
        return ownDone >= 0 && count.value(QStringLiteral("received")).toInt() == total && theirs > 0;
    }

    void finish()
    {
        // Each script still running is asked to quit and given a scaled 20 s. If it does not end,
        // it is killed and given 5 s more.
        for (QProcess* script : {&m_flood, &m_observer}) {
            if (script->state() != QProcess::Running)
                continue;
            script->write("quit\n");
            if (!script->waitForFinished(test_support::scaled(20000))) {
                script->kill();
                script->waitForFinished(test_support::scaled(5000));
            }
        }
        // The window goes first, then the session is released, then alice signs out. After each
        // step, the event loop runs for 300 ms so queued work is handled before the next one.
        delete window;
        window = nullptr;
        test_support::processEventsFor(300);
        session.reset();
        session_manager::SessionManager::getInstance()->signOut();
        test_support::processEventsFor(300);
        // Prosody is stopped only if this program started it. Under ctest it is left running.
        if (m_startedProsody)
            QProcess::execute(QStringLiteral("bash"),
                              {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
    }

    // Returns null when the transcript is not the web transcript view.
    desktop_ui::ChatBrowserWebView* view() const
    {
        auto* web = qobject_cast<desktop_ui::WebTranscriptView*>(window->chatDialogMessageWidget->webChatTranscript);
        return web ? web->webView() : nullptr;
    }

    std::shared_ptr<chatsessions::ChatroomChatSession> session;
    desktop_ui::GroupChatDialog* window = nullptr;
    desktop_ui::GroupChatDialogController* controller = nullptr;
    QString failure;
    int occupants = 0;
    int received = 0;
    // One entry per join, in order, in nanoseconds spent between the two join receivers.
    QList<qint64> joinCostNs;
    qint64 lastJoinMs = 0;
    qint64 observerJoinsMs = 0;
    qint64 rssBeforeRows = 0;
    qint64 rssAfterRows = 0;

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
    QByteArray m_observerSeen;
    QByteArray m_seen;
    QElapsedTimer m_clock;
    QElapsedTimer m_joinClock;
    bool m_startedProsody = false;
};

// The window's own cost of a quarter of the joins (at least one join).
double quarterCostMs(const QList<qint64>& costs, bool last)
{
    // Example: with 100 joins, n is 25. The first quarter sums entries 0 to 24; the last sums
    // entries 99 down to 75. With 3 joins, n is 1. With no joins, the loop guard stops at once and
    // the result is 0 ms.
    const int n = std::max<int>(1, int(costs.size()) / 4);
    qint64 sum = 0;
    for (int i = 0; i < n && i < costs.size(); ++i)
        sum += costs.at(last ? int(costs.size()) - 1 - i : i);
    return sum / 1e6;
}

void BM_RoomWindowUnderFlood(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    if (!bench.failure.isEmpty()) {
        state.SkipWithError(bench.failure.toStdString().c_str());
        return;
    }
    const int m = setting("GROUP_CHAT_WINDOW_MESSAGES", 20);
    double oursTotal = 0, theirsTotal = 0;
    const qint64 rssBefore = rssKiB();
    // A failed run skips the whole benchmark, so no counters are written.
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        if (!bench.run(m, ours, theirs)) {
            state.SkipWithError("a run did not complete");
            return;
        }
        // Manual time, so only the measured seconds for ours count as the iteration's time.
        state.SetIterationTime(ours);
        oursTotal += ours;
        theirsTotal += theirs;
    }
    const double messages = double(m) * bench.occupants * state.iterations();
    const double firstQuarter = quarterCostMs(bench.joinCostNs, false);
    const double lastQuarter = quarterCostMs(bench.joinCostNs, true);
    // A ratio of times: above 1 means the window listed the last join later than the observer and
    // senders reported READY. The max keeps the divisor from being zero.
    const double joinRatio = double(bench.lastJoinMs) / std::max<qint64>(1, bench.observerJoinsMs);
    // Also a ratio of times, with oursTotal first, so values above 1 mean ours was slower.
    const double messageRatio = oursTotal / std::max(1e-6, theirsTotal);
    state.counters["rows"] = bench.controller->memberList()->rowCount();
    state.counters["last_join_ms"] = double(bench.lastJoinMs);
    state.counters["observer_joins_ms"] = double(bench.observerJoinsMs);
    state.counters["join_ratio"] = joinRatio;
    state.counters["first_quarter_joins_ms"] = firstQuarter;
    state.counters["last_quarter_joins_ms"] = lastQuarter;
    state.counters["last_vs_first_quarter"] = lastQuarter / std::max(1e-6, firstQuarter);
    state.counters["messages_s"] = oursTotal;
    state.counters["observer_messages_s"] = theirsTotal;
    state.counters["message_ratio"] = messageRatio;
    // The memory growth from joins, divided over the occupant count, which is at least 1.
    state.counters["KiB_per_row"] = double(bench.rssAfterRows - bench.rssBeforeRows) / std::max(1, bench.occupants);
    // The memory growth over the message runs, divided by the total number of messages.
    state.counters["KiB_per_message"] = double(rssKiB() - rssBefore) / std::max(1.0, messages);
    std::cout << "group_chat_window: " << bench.occupants << " joins, last at " << bench.lastJoinMs
              << " ms (observer " << bench.observerJoinsMs << " ms, ratio " << joinRatio << "); last quarter of joins "
              << lastQuarter << " ms vs first " << firstQuarter << " ms (ratio "
              << lastQuarter / std::max(1e-6, firstQuarter) << ", target <= 1.5); " << messages
              << " messages shown in " << oursTotal << " s (observer " << theirsTotal << " s, ratio " << messageRatio
              << ", target <= 2)" << std::endl;
}
// A single iteration: each run floods the room again, and the rows stay from prepare().
BENCHMARK(BM_RoomWindowUnderFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless the caller already chose one, so the window can be
    // built without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Called before the QApplication is created.
    desktop_ui::ChatBrowserWebView::registerAvatarScheme();
    QApplication app(argc, argv);
    // Only errors are logged, so the benchmark's output stays readable.
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    benchmark::Initialize(&argc, argv);
    Bench& bench = Bench::instance();
    // Benchmarks still run after a failed preparation, so each reports the skip with its reason.
    if (!bench.prepare())
        std::cerr << "group_chat_window: " << bench.failure.toStdString() << std::endl;
    benchmark::RunSpecifiedBenchmarks();
    bench.finish();
    benchmark::Shutdown();
    return bench.failure.isEmpty() ? 0 : 1;
}
