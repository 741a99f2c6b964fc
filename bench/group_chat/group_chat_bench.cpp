// How fast a group chat session of ours takes a busy room's messages: alice
// (this process, signed in) and a slixmpp observer sit in one Prosody room in
// which 50 slixmpp occupants each send M messages (room-flood.py); a run ends
// when both have every message. The observer runs in a process of its own,
// apart from the senders' process, so the senders' loop does not pace it;
// its time runs from the first message sent to the last it received. Reported beside each other in the same run:
// messages per second for ours and for the slixmpp observer, their ratio,
// messages lost or misattributed by ours, and the resident memory before and
// after with the session's message list length (the only thing that should
// grow). M is 40, or GROUP_CHAT_MESSAGES; occupants 50, or GROUP_CHAT_OCCUPANTS.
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>

namespace {

const int RUN_TIMEOUT_MS = 600000;

using room_bench::ensureProsody;
using room_bench::peersDir;
using room_bench::rssKiB;
using room_bench::setting;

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
        m_flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_flood.start(QStringLiteral("/usr/bin/python3"),
                      {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_SCRIPT)), peers::prosody().envFile, session->getId(),
                       QString::number(occupants)});
        if (!waitFor(m_flood, m_seen, "READY", 300000))
            return fail("the slixmpp occupants did not join");
        if (!test_support::waitUntil([&] { return session->getParticipants().size() >= occupants + 1; }, 60000))
            return fail("our session did not see every occupant");
        return true;
    }

    // One run: every occupant sends m; ours and the observer's seconds.
    bool run(int m, double& ours, double& theirs)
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
        QElapsedTimer clock;
        clock.start();
        m_flood.write(QStringLiteral("flood %1\n").arg(m).toUtf8());
        qint64 ownDone = -1;
        QJsonObject count, sent;
        using room_bench::event;
        test_support::waitUntil(
            [&] {
                if (ownDone < 0 && received + misattributed >= total)
                    ownDone = clock.elapsed();
                if (count.isEmpty())
                    count = event(m_observer, m_observerSeen, "count");
                if (sent.isEmpty())
                    sent = event(m_flood, m_seen, "sent");
                return ownDone >= 0 && !count.isEmpty() && !sent.isEmpty();
            },
            RUN_TIMEOUT_MS);
        lost = total - received;
        ours = (ownDone < 0 ? clock.elapsed() : ownDone) / 1000.0;
        // Both scripts read the system's monotonic clock.
        theirs = count.value(QStringLiteral("last")).toDouble() - sent.value(QStringLiteral("first")).toDouble();
        return ownDone >= 0 && count.value(QStringLiteral("received")).toInt() == total && theirs > 0;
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
    double oursTotal = 0, theirsTotal = 0;
    int lost = 0, misattributed = 0;
    const qint64 rssBefore = rssKiB();
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        if (!bench.run(m, ours, theirs)) {
            state.SkipWithError("a run did not complete");
            return;
        }
        state.SetIterationTime(ours);
        oursTotal += ours;
        theirsTotal += theirs;
        lost += bench.lost;
        misattributed += bench.misattributed;
    }
    const double messages = double(m) * bench.occupants * state.iterations();
    state.counters["ours_per_s"] = messages / oursTotal;
    state.counters["slixmpp_per_s"] = messages / theirsTotal;
    state.counters["ratio"] = (messages / oursTotal) / (messages / theirsTotal);
    state.counters["lost"] = lost;
    state.counters["misattributed"] = misattributed;
    state.counters["rss_growth_KiB"] = double(rssKiB() - rssBefore);
    state.counters["listed_messages"] = bench.session->getMessages().size();
    std::cout << "group_chat: ours " << messages / oursTotal << " msg/s, slixmpp " << messages / theirsTotal
              << " msg/s, ratio " << (theirsTotal / oursTotal) << ", lost " << lost << std::endl;
}
BENCHMARK(BM_RoomMessagesReceived)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench& bench = Bench::instance();
    if (!bench.prepare())
        std::cerr << "group_chat: " << bench.failure.toStdString() << std::endl;
    benchmark::RunSpecifiedBenchmarks();
    bench.finish();
    benchmark::Shutdown();
    return bench.failure.isEmpty() ? 0 : 1;
}
