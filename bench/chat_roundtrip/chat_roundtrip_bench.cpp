// How fast one-to-one texts with receipts go both ways, and what they cost:
// alice (this process) and bob (a second process of this program, started
// with --peer) are signed-in clients of ours; each sends the other N texts
// asking for receipts, and a run ends when each has every text of the other
// and every own text is confirmed by the peer (state 2). In the same run two
// slixmpp clients (tests/peers/chat-peer.py, answering every request) do the
// same through the same Prosody. Both kinds keep at most 100 texts waiting
// for their receipt at a time.
//
// BM_ClientRoundTripLargeHistory runs the round trip again once 200,000 rows
// of history were written on each side; its ratio is to the same slixmpp
// run (slixmpp keeps no history).
//
// A bulk run (BM_ClientBulk, BM_SlixmppBulk) queues 10,000 texts at once on
// each side instead, as a script sending in bulk does, with no limit on the
// texts waiting; the summary prints its ratio and our resident memory.
//
// A one-way run (BM_ClientOneWay, BM_SlixmppOneWay) has alice send N texts
// to bob, who only receives them and answers each receipt request: the
// sender's processor time over the run divided by N is the cost of sending a
// text (its receipt included), the receiver's divided by N that of receiving
// one (its receipt sent). Each side's time is read right before and right
// after the run: ours from getrusage (every thread of the process, once the
// history queue is written), slixmpp's from its own time.process_time()
// (chat-peer.py's "cpu" command). The summary prints both against slixmpp's.
// Every other run also prints the processor time per text of both processes
// together against slixmpp's in the same run.
//
// Reported: texts per second each way, lost, doubled and unconfirmed texts,
// the resident memory after N and after 10×N texts with the bytes per text
// the sessions' message lists account for, and whether the deadline caches
// ended empty. N is 2000, or CHAT_ROUNDTRIP_TEXTS. Our clients log warnings
// only during the run.
//
// Prosody is the live tests' fixture: under ctest it is already running;
// run alone, the program starts it and stops it again.
#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "internationalization/localtimezone.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/sqlitechathistorycontainer.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#include <sys/resource.h>

namespace {

using chatsessions::VelmoraSimpleChatSession;
using object_library::ChatMessageData;

// A stalled run ends and shows what is missing (a minute in the smoke run).
int runTimeoutMs()
{
    return qEnvironmentVariableIsSet("CHAT_ROUNDTRIP_SMOKE") ? 60000 : 300000;
}
const int WINDOW = 100;

// 10,000 unless CHAT_ROUNDTRIP_BULK_TEXTS says otherwise (for profiling).
int bulkTexts()
{
    const int n = qEnvironmentVariableIntValue("CHAT_ROUNDTRIP_BULK_TEXTS");
    return n > 0 ? n : 10000;
}

int textsPerRun()
{
    const int n = qEnvironmentVariableIntValue("CHAT_ROUNDTRIP_TEXTS");
    return n > 0 ? n : 2000;
}

qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Processor time of this process so far, every thread, in microseconds.
qint64 cpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec
           + usage.ru_stime.tv_usec;
}

// Waits for condition, sleeping until an event arrives between checks: the
// bench's own waiting costs no processor time next to the clients' work (a
// check runs only after events, and every change it looks for is an event).
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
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

// The history queue written now, with the delivery states waiting: what a
// run stored is paid for inside the run.
void flushHistory()
{
    auto* store = static_cast<persistence::SQLiteChatHistoryContainer*>(
        persistence::PersistenceManager::getInstance()->getChatHistoryContainer());
    store->insertQueuedMessages();
    store->writePendingStates();
}

QString peersDir()
{
    return peers::prosodyDir();
}

bool ensureProsody(bool& started)
{
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), started);
}

// One of our clients: signed in, one session with the partner's resource,
// counting what arrives and how far its own texts got.
class Client
{
public:
    bool signIn(const QString& user, const QString& resource, QTemporaryDir& data)
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        // Messaging is measured, not the log: warnings only, as slixmpp's
        // clients log errors only.
        logging::LogManager::getInstance()->setCurrentLevel(logging::WARNING);
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
        socket_manager::SocketManager::getInstance()->setBosh(false);
        socket_manager::SocketManager::getInstance()->setActivateBosh(false);
        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        const QString own = env.jid(user);
        storage->setDataFolderProvider([&data] { return data.path(); });
        storage->setAccountJidProvider([own] { return own; });
        session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
        account_manager::AccountManager::registerLoginSteps();
        chatsessions::ChatSessionManager::registerLoginStep();
        stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
        stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
        auto* session = session_manager::SessionManager::getInstance();
        bool established = false;
        bool refused = false;
        QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished, [&] { established = true; });
        QObject::connect(session, &session_manager::SessionManager::notifySignInError, [&] { refused = true; });
        if (!session->signIn(std::make_shared<object_library::JabberId>(own + QLatin1Char('/') + resource),
                             env.passwords.value(user)))
            return false;
        test_support::waitUntil([&] { return established || refused; }, 30000);
        return established;
    }

    void open(const QString& partner, const QString& partnerResource)
    {
        const auto member = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
            std::make_shared<object_library::JabberId>(peers::prosody().jid(partner)));
        chat = std::dynamic_pointer_cast<VelmoraSimpleChatSession>(
            chatsessions::ChatSessionManager::getInstance()->createSimpleChatSession(member, partnerResource));
        QObject::connect(chat.get(), &chatsessions::SimpleChatSession::notifyMessageReceived,
                         [this](std::shared_ptr<ChatMessageData> message, auto) {
                             if (!received.contains(message->getBody()))
                                 received.insert(message->getBody());
                             else
                                 ++doubled;
                         });
        QObject::connect(chat.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery,
                         [this](std::shared_ptr<ChatMessageData> record) {
                             if (record->getNotificationState() == object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT
                                 && waiting.remove(record->getNotificationId()))
                                 ++confirmed;
                         });
    }

    // Sends n texts tagged with the run and waits for the partner's expected
    // ones (n unless given) and the confirmation of its own; the result as
    // one JSON object, with the processor time used until then.
    QJsonObject run(int n, const QString& tag, const std::function<bool()>& alsoDone = {}, int window = WINDOW,
                    int expected = -1)
    {
        if (expected < 0)
            expected = n;
        // The counters start empty and are emptied after each run, never at
        // its start: the partner's first texts may arrive before it.
        const qint64 cpuAtStart = cpuMicros();
        qint64 cpuUsed = -1;
        QElapsedTimer clock;
        clock.start();
        // At most WINDOW texts wait for their receipt at any time, as a
        // conversation goes; a burst of thousands at once stalls the stream.
        for (int k = 0; k < n; ++k) {
            if (window > 0 && waiting.size() >= window)
                waitFor([&] { return waiting.size() < window; }, runTimeoutMs());
            waiting.insert(chat->sendMessage(QStringLiteral("%1 %2").arg(tag).arg(k)));
        }
        qint64 ownDone = -1;
        waitFor(
            [&] {
                if (ownDone < 0 && received.size() >= expected && waiting.isEmpty()) {
                    ownDone = clock.elapsed();
                    flushHistory();
                    cpuUsed = cpuMicros() - cpuAtStart;
                }
                return ownDone >= 0 && (!alsoDone || alsoDone());
            },
            runTimeoutMs());
        QJsonObject result;
        result[QStringLiteral("seconds")] = (ownDone < 0 ? clock.elapsed() : ownDone) / 1000.0;
        result[QStringLiteral("cpuUs")] = cpuUsed < 0 ? cpuMicros() - cpuAtStart : cpuUsed;
        result[QStringLiteral("lost")] = expected - received.size();
        result[QStringLiteral("doubled")] = doubled;
        result[QStringLiteral("unconfirmed")] = waiting.size();
        result[QStringLiteral("pendingDeadlines")] = chat->getTimeoutCache()->size();
        result[QStringLiteral("listed")] = chat->getMessages().size();
        result[QStringLiteral("rssKiB")] = statusKiB("VmRSS");
        received.clear();
        waiting.clear();
        doubled = 0;
        confirmed = 0;
        return result;
    }

    // Writes rows of history before a run, as a long-used account holds:
    // texts to and from the partner and others, sent ones with receipt ids
    // of an earlier numbering, written in large transactions.
    bool fillHistory(int rows, const QString& partner)
    {
        auto* store = static_cast<persistence::SQLiteChatHistoryContainer*>(
            persistence::PersistenceManager::getInstance()->getChatHistoryContainer());
        const QString partnerJid = peers::prosody().jid(partner);
        const QDateTime start = QDateTime::currentDateTime().addDays(-400);
        for (int i = 0; i < rows; ++i) {
            const bool sent = i % 2 == 0;
            const QString contact = i % 3 == 0 ? partnerJid : QStringLiteral("friend%1@velmora.test").arg(i % 40);
            store->saveChatMessage(QStringLiteral("an earlier text, number %1").arg(i), start.addSecs(i * 60), contact,
                                   sent, sent ? QStringLiteral("earlier-%1").arg(i) : QString(),
                                   object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
            if (i % 50000 == 49999 && !store->insertQueuedMessages())
                return false;
        }
        return store->insertQueuedMessages();
    }

    std::shared_ptr<VelmoraSimpleChatSession> chat;
    QSet<QString> received;
    QSet<QString> waiting;
    int doubled = 0;
    int confirmed = 0;
};

// The second process: bob, driven by lines on standard input.
int runPeer()
{
    test_support::useThrowAwayHome();
    QTemporaryDir data;
    Client bob;
    if (!bob.signIn(QStringLiteral("bob"), QStringLiteral("benchbob"), data)) {
        std::cout << "FAILED sign-in" << std::endl;
        return 1;
    }
    bob.open(QStringLiteral("alice"), QStringLiteral("benchalice"));
    std::cout << "READY" << std::endl;
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    // Bob keeps his event loop running between commands: his last receipts
    // may still wait in the socket's buffer, and the server's traffic goes on.
    QSocketNotifier readable(0, QSocketNotifier::Read);
    bool ready = false;
    QObject::connect(&readable, &QSocketNotifier::activated, [&] { ready = true; });
    while (true) {
        if (!in.canReadLine()) {
            while (!ready)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ready = false;
        }
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty() || line == "quit")
            break;
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "fill") {
            const bool filled = bob.fillHistory(words.value(1).toInt(), QStringLiteral("alice"));
            std::cout << (filled ? "FILLED" : "FAILED fill") << std::endl;
        } else if (words.value(0) == "cpu") {
            // The processor time so far and the texts received since the
            // last reading, once what arrived is written.
            flushHistory();
            QJsonObject reading;
            reading[QStringLiteral("cpuUs")] = cpuMicros();
            reading[QStringLiteral("received")] = bob.received.size();
            reading[QStringLiteral("doubled")] = bob.doubled;
            bob.received.clear();
            bob.doubled = 0;
            std::cout << "CPU " << QJsonDocument(reading).toJson(QJsonDocument::Compact).toStdString() << std::endl;
        } else if (words.value(0) == "run") {
            const QJsonObject result = bob.run(words.value(1).toInt(), QString::fromUtf8(words.value(2)), {},
                                               words.size() > 3 ? words.value(3).toInt() : WINDOW);
            std::cout << "RESULT " << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << std::endl;
        }
    }
    session_manager::SessionManager::getInstance()->signOut();
    test_support::processEventsFor(500);
    return 0;
}

class Bench
{
public:
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }

    bool prepare(const char* program)
    {
        test_support::useThrowAwayHome();
        if (!ensureProsody(m_startedProsody)) {
            failure = QStringLiteral("the test Prosody could not be started");
            return false;
        }
        m_bob.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_bob.start(QString::fromLocal8Bit(program), {QStringLiteral("--peer")});
        if (!waitLine(m_bob, "READY", 60000)) {
            failure = QStringLiteral("our second client did not sign in");
            return false;
        }
        if (!alice.signIn(QStringLiteral("alice"), QStringLiteral("benchalice"), m_data)) {
            failure = QStringLiteral("our client could not sign in");
            return false;
        }
        alice.open(QStringLiteral("bob"), QStringLiteral("benchbob"));
        return true;
    }

    // Both our clients send n texts; the slower side's time counts.
    // A window of 0 queues every text at once.
    bool clientRun(int n, QJsonObject& own, QJsonObject& other, int window = WINDOW)
    {
        const QString tag = QStringLiteral("r%1").arg(++m_runs);
        m_bob.write(QStringLiteral("run %1 %2 %3\n").arg(n).arg(tag).arg(window).toUtf8());
        // Bob's log lines share his output: his result is the JSON object.
        QByteArray seen;
        own = alice.run(n, tag, [&] {
            // A log entry may end without a line break, right before it.
            seen += m_bob.readAllStandardOutput();
            const int marker = seen.indexOf("RESULT {");
            const int start = marker < 0 ? -1 : marker + 7;
            const int end = start < 0 ? -1 : seen.indexOf('\n', start);
            if (end > start) {
                other = QJsonDocument::fromJson(seen.mid(start, end - start)).object();
                return true;
            }
            return m_bob.state() != QProcess::Running;
        }, window);
        if (other.isEmpty())
            std::fprintf(stderr, "bob's output ends: %s\n", seen.right(400).constData());
        return !other.isEmpty();
    }

    // Bob's reading: his processor time so far and the texts he received
    // since the last one; empty if he gave none.
    QJsonObject bobReading()
    {
        m_bob.write("cpu\n");
        QByteArray seen;
        QJsonObject reading;
        waitFor(
            [&] {
                seen += m_bob.readAllStandardOutput();
                const int marker = seen.indexOf("CPU {");
                const int end = marker < 0 ? -1 : seen.indexOf('\n', marker);
                if (end > marker)
                    reading = QJsonDocument::fromJson(seen.mid(marker + 4, end - marker - 4)).object();
                return !reading.isEmpty() || m_bob.state() != QProcess::Running;
            },
            30000);
        return reading;
    }

    // Alice sends n texts to bob, who only receives them; the processor
    // time of each over the run, in microseconds.
    bool clientOneWay(int n, QJsonObject& own, qint64& receiverCpuUs, int& received, int& doubledThere)
    {
        const QJsonObject before = bobReading();
        own = alice.run(n, QStringLiteral("o%1").arg(++m_runs), {}, WINDOW, 0);
        const QJsonObject after = bobReading();
        if (before.isEmpty() || after.isEmpty())
            return false;
        receiverCpuUs = after.value(QStringLiteral("cpuUs")).toInteger() - before.value(QStringLiteral("cpuUs")).toInteger();
        received = after.value(QStringLiteral("received")).toInt();
        doubledThere = after.value(QStringLiteral("doubled")).toInt();
        return true;
    }

    // Both our clients' histories get the given number of rows more.
    bool fillHistories(int rows)
    {
        m_bob.write(QStringLiteral("fill %1\n").arg(rows).toUtf8());
        if (!alice.fillHistory(rows, QStringLiteral("bob")))
            return false;
        return waitLine(m_bob, "FILLED", runTimeoutMs());
    }

    // The last line of out (read from p first) that is a JSON object of the
    // given event, after the command was written; empty on time-out.
    static QJsonObject slixmppEvent(QProcess& p, QByteArray& out, const QByteArray& command, const QString& event,
                                    int timeoutMs)
    {
        out.clear();
        p.write(command + '\n');
        QJsonObject found;
        waitFor(
            [&] {
                out += p.readAll();
                const QList<QByteArray> lines = out.split('\n');
                for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
                    const QJsonObject object = QJsonDocument::fromJson(*it).object();
                    if (object.value(QStringLiteral("event")) == event) {
                        found = object;
                        return true;
                    }
                }
                return p.state() != QProcess::Running;
            },
            timeoutMs);
        return found;
    }

    // What a slixmpp run measured: its time, and each client's processor
    // time over it (seconds) with the texts it received in it.
    struct BaselineResult {
        double seconds = -1;
        double cpuA = 0, cpuB = 0;
        int textsA = 0, textsB = 0;
    };

    // Two slixmpp clients send each other n texts with receipts; one way,
    // only a sends to b, who answers the receipt requests.
    BaselineResult baselineRun(int n, int window = WINDOW, bool oneWay = false)
    {
        BaselineResult result;
        peers::ScriptedPeer a, b;
        const QString script = peers::scriptsDir() + QStringLiteral("/chat-peer.py");
        const QString env = peers::prosody().envFile;
        a.start(QStringLiteral("/usr/bin/python3"), {script, env, QStringLiteral("alice"), QStringLiteral("slixa"),
                                                    QStringLiteral("--quiet")});
        b.start(QStringLiteral("/usr/bin/python3"), {script, env, QStringLiteral("bob"), QStringLiteral("slixb"),
                                                    QStringLiteral("--quiet")});
        QByteArray outA, outB;
        if (!test_support::waitUntil(
                [&] {
                    outA += a.output();
                    outB += b.output();
                    return outA.contains("READY") && outB.contains("READY");
                },
                30000)) {
            std::fprintf(stderr, "the slixmpp clients did not sign in\n");
            return result;
        }
        const QJsonObject beforeA = slixmppEvent(a.process(), outA, "cpu", QStringLiteral("cpu"), 30000);
        const QJsonObject beforeB = slixmppEvent(b.process(), outB, "cpu", QStringLiteral("cpu"), 30000);
        if (beforeA.isEmpty() || beforeB.isEmpty()) {
            std::fprintf(stderr, "the slixmpp clients gave no reading before the run\n");
            return result;
        }
        outA.clear();
        outB.clear();
        QElapsedTimer clock;
        clock.start();
        a.process().write(QStringLiteral("flood %1/slixb %2 a %3\n").arg(peers::prosody().jid(QStringLiteral("bob"))).arg(n).arg(window).toUtf8());
        if (!oneWay)
            b.process().write(QStringLiteral("flood %1/slixa %2 b %3\n").arg(peers::prosody().jid(QStringLiteral("alice"))).arg(n).arg(window).toUtf8());
        // Done when the texts arrived and the receipts came back; one way,
        // a's receipts say b has every text.
        auto complete = [n](QProcess& p, QByteArray& out, bool texts, bool receipts) {
            p.write("count\n");
            p.waitForBytesWritten(100);
            test_support::processEventsFor(20);
            out += p.readAll();
            const QList<QByteArray> lines = out.split('\n');
            for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
                const QJsonObject counts = QJsonDocument::fromJson(*it).object();
                if (counts.value(QStringLiteral("event")) == QLatin1String("count"))
                    return (!texts || counts.value(QStringLiteral("texts")).toInt() >= n)
                           && (!receipts || counts.value(QStringLiteral("received")).toInt() >= n);
            }
            return false;
        };
        const bool done = test_support::waitUntil(
            [&] {
                return complete(a.process(), outA, !oneWay, true) && (oneWay || complete(b.process(), outB, true, true));
            },
            runTimeoutMs());
        const double seconds = clock.elapsed() / 1000.0;
        const QByteArray lastA = outA.right(300);
        const QJsonObject afterA = slixmppEvent(a.process(), outA, "cpu", QStringLiteral("cpu"), 30000);
        const QJsonObject afterB = slixmppEvent(b.process(), outB, "cpu", QStringLiteral("cpu"), 30000);
        a.process().write("quit\n");
        b.process().write("quit\n");
        test_support::processEventsFor(200);
        if (!done || afterA.isEmpty() || afterB.isEmpty()) {
            std::fprintf(stderr, "the slixmpp run %s; a's last output: %s\nthen: %s\n",
                         done ? "gave no reading after it" : "did not finish", lastA.constData(),
                         outA.right(300).constData());
            return result;
        }
        result.seconds = seconds;
        result.cpuA = afterA.value(QStringLiteral("seconds")).toDouble() - beforeA.value(QStringLiteral("seconds")).toDouble();
        result.cpuB = afterB.value(QStringLiteral("seconds")).toDouble() - beforeB.value(QStringLiteral("seconds")).toDouble();
        result.textsA = afterA.value(QStringLiteral("texts")).toInt() - beforeA.value(QStringLiteral("texts")).toInt();
        result.textsB = afterB.value(QStringLiteral("texts")).toInt() - beforeB.value(QStringLiteral("texts")).toInt();
        return result;
    }

    void finish()
    {
        if (m_bob.state() == QProcess::Running) {
            m_bob.write("quit\n");
            m_bob.waitForFinished(test_support::scaled(10000));
        }
        session_manager::SessionManager::getInstance()->signOut();
        test_support::processEventsFor(300);
        if (m_startedProsody)
            QProcess::execute(QStringLiteral("bash"),
                              {test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), QStringLiteral("stop"), peersDir()});
    }

    static bool waitLine(QProcess& process, const QByteArray& text, int timeoutMs)
    {
        QByteArray seen;
        return test_support::waitUntil(
            [&] {
                seen += process.readAllStandardOutput();
                return seen.contains(text) || process.state() == QProcess::NotRunning;
            },
            timeoutMs)
               && seen.contains(text);
    }

    Client alice;
    QString failure;
    double clientRate = 0;
    double baselineRate = 0;
    QJsonObject lastOwn, lastOther;
    qint64 rssAfterN = 0, rssAfterTenN = 0;
    int listedAfterN = 0, listedAfterTenN = 0;
    int lost = 0, doubled = 0, unconfirmed = 0, pendingDeadlines = 0;
    double bulkClientRate = 0, bulkBaselineRate = 0;
    double largeHistoryRate = 0;
    qint64 bulkRssKiB = 0;
    // Processor time per text, microseconds: one way, of the sender and of
    // the receiver; in the other runs, of both processes together per text
    // sent and received (each text is sent once and received once).
    double sendCpu = 0, receiveCpu = 0, baselineSendCpu = 0, baselineReceiveCpu = 0;
    double oneWayRate = 0, baselineOneWayRate = 0;
    double roundTripCpu = 0, baselineRoundTripCpu = 0, largeHistoryCpu = 0, bulkCpu = 0, baselineBulkCpu = 0;

private:
    QTemporaryDir m_data;
    QProcess m_bob;
    bool m_startedProsody = false;
    int m_runs = 0;
};

void account(Bench& bench, const QJsonObject& own, const QJsonObject& other)
{
    for (const QJsonObject& side : {own, other}) {
        bench.lost += side.value(QStringLiteral("lost")).toInt();
        bench.doubled += side.value(QStringLiteral("doubled")).toInt();
        bench.unconfirmed += side.value(QStringLiteral("unconfirmed")).toInt();
        bench.pendingDeadlines += side.value(QStringLiteral("pendingDeadlines")).toInt();
    }
}

// Processor time of both our clients over a run, per text sent and received.
double bothCpuPerText(const QJsonObject& own, const QJsonObject& other, int n)
{
    return (own.value(QStringLiteral("cpuUs")).toDouble() + other.value(QStringLiteral("cpuUs")).toDouble())
           / qMax(1, 2 * n);
}

double baselineCpuPerText(const Bench::BaselineResult& run, int n)
{
    return (run.cpuA + run.cpuB) * 1e6 / qMax(1, 2 * n);
}

void BM_ClientRoundTrip(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QJsonObject own, other;
        if (!bench.clientRun(n, own, other)) {
            state.SkipWithError("our second client gave no result");
            return;
        }
        const double seconds = qMax(own.value(QStringLiteral("seconds")).toDouble(),
                                    other.value(QStringLiteral("seconds")).toDouble());
        state.SetIterationTime(seconds);
        account(bench, own, other);
        state.counters["alice_to_bob_per_s"] = n / qMax(1e-6, other.value(QStringLiteral("seconds")).toDouble());
        state.counters["bob_to_alice_per_s"] = n / qMax(1e-6, own.value(QStringLiteral("seconds")).toDouble());
        state.counters["lost"] = own.value(QStringLiteral("lost")).toInt() + other.value(QStringLiteral("lost")).toInt();
        state.counters["doubled"] =
            own.value(QStringLiteral("doubled")).toInt() + other.value(QStringLiteral("doubled")).toInt();
        state.counters["unconfirmed"] =
            own.value(QStringLiteral("unconfirmed")).toInt() + other.value(QStringLiteral("unconfirmed")).toInt();
        state.counters["rss_MiB"] = own.value(QStringLiteral("rssKiB")).toDouble() / 1024.0;
        state.counters["cpu_us_per_text"] = bothCpuPerText(own, other, n);
        if (n == textsPerRun()) {
            bench.roundTripCpu = bothCpuPerText(own, other, n);
            bench.clientRate = n / qMax(1e-6, seconds);
            bench.rssAfterN = own.value(QStringLiteral("rssKiB")).toInteger();
            bench.listedAfterN = own.value(QStringLiteral("listed")).toInt();
        } else {
            bench.rssAfterTenN = own.value(QStringLiteral("rssKiB")).toInteger();
            bench.listedAfterTenN = own.value(QStringLiteral("listed")).toInt();
        }
    }
}

// The same round trip once both our clients' histories hold 200,000 rows:
// every receipt updates its row in the large table, every text is written
// into it.
constexpr int LARGE_HISTORY = 200000;

void BM_ClientRoundTripLargeHistory(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    static bool filled = false;
    if (!filled && !bench.fillHistories(LARGE_HISTORY)) {
        state.SkipWithError("the histories could not be filled");
        return;
    }
    filled = true;
    for (auto _ : state) {
        QJsonObject own, other;
        if (!bench.clientRun(n, own, other)) {
            state.SkipWithError("our second client gave no result");
            return;
        }
        const double seconds = qMax(own.value(QStringLiteral("seconds")).toDouble(),
                                    other.value(QStringLiteral("seconds")).toDouble());
        state.SetIterationTime(seconds);
        account(bench, own, other);
        bench.largeHistoryRate = n / qMax(1e-6, seconds);
        bench.largeHistoryCpu = bothCpuPerText(own, other, n);
        state.counters["per_s_each_way"] = bench.largeHistoryRate;
        state.counters["cpu_us_per_text"] = bench.largeHistoryCpu;
    }
}

void BM_SlixmppRoundTrip(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Bench::BaselineResult run = bench.baselineRun(n);
        if (run.seconds < 0) {
            state.SkipWithError("the slixmpp clients did not finish");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["per_s_each_way"] = n / qMax(1e-6, run.seconds);
        bench.baselineRate = n / qMax(1e-6, run.seconds);
        bench.baselineRoundTripCpu = baselineCpuPerText(run, n);
        state.counters["cpu_us_per_text"] = bench.baselineRoundTripCpu;
    }
}

void BM_ClientBulk(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QJsonObject own, other;
        if (!bench.clientRun(n, own, other, 0)) {
            state.SkipWithError("our second client gave no result");
            return;
        }
        const double seconds = qMax(own.value(QStringLiteral("seconds")).toDouble(),
                                    other.value(QStringLiteral("seconds")).toDouble());
        state.SetIterationTime(seconds);
        account(bench, own, other);
        bench.bulkClientRate = n / qMax(1e-6, seconds);
        bench.bulkRssKiB = own.value(QStringLiteral("rssKiB")).toInteger();
        bench.bulkCpu = bothCpuPerText(own, other, n);
        state.counters["per_s_each_way"] = bench.bulkClientRate;
        state.counters["cpu_us_per_text"] = bench.bulkCpu;
        state.counters["rss_MiB"] = bench.bulkRssKiB / 1024.0;
    }
}

void BM_SlixmppBulk(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Bench::BaselineResult run = bench.baselineRun(n, 0);
        if (run.seconds < 0) {
            state.SkipWithError("the slixmpp clients did not finish");
            return;
        }
        state.SetIterationTime(run.seconds);
        bench.bulkBaselineRate = n / qMax(1e-6, run.seconds);
        bench.baselineBulkCpu = baselineCpuPerText(run, n);
        state.counters["per_s_each_way"] = bench.bulkBaselineRate;
        state.counters["cpu_us_per_text"] = bench.baselineBulkCpu;
    }
}

// Alice sends, bob receives: each one's processor time per text.
void BM_ClientOneWay(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QJsonObject own;
        qint64 receiverCpuUs = 0;
        int received = 0, doubledThere = 0;
        if (!bench.clientOneWay(n, own, receiverCpuUs, received, doubledThere)) {
            state.SkipWithError("our second client gave no reading");
            return;
        }
        const double seconds = own.value(QStringLiteral("seconds")).toDouble();
        state.SetIterationTime(seconds);
        bench.lost += n - received;
        bench.doubled += doubledThere;
        bench.unconfirmed += own.value(QStringLiteral("unconfirmed")).toInt();
        bench.pendingDeadlines += own.value(QStringLiteral("pendingDeadlines")).toInt();
        bench.oneWayRate = n / qMax(1e-6, seconds);
        bench.sendCpu = own.value(QStringLiteral("cpuUs")).toDouble() / n;
        bench.receiveCpu = double(receiverCpuUs) / n;
        state.counters["per_s"] = bench.oneWayRate;
        state.counters["send_cpu_us_per_text"] = bench.sendCpu;
        state.counters["receive_cpu_us_per_text"] = bench.receiveCpu;
        state.counters["lost"] = n - received;
    }
}

void BM_SlixmppOneWay(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Bench::BaselineResult run = bench.baselineRun(n, WINDOW, true);
        if (run.seconds < 0 || run.textsB < n) {
            state.SkipWithError("the slixmpp clients did not finish");
            return;
        }
        state.SetIterationTime(run.seconds);
        bench.baselineOneWayRate = n / qMax(1e-6, run.seconds);
        bench.baselineSendCpu = run.cpuA * 1e6 / n;
        bench.baselineReceiveCpu = run.cpuB * 1e6 / n;
        state.counters["per_s"] = bench.baselineOneWayRate;
        state.counters["send_cpu_us_per_text"] = bench.baselineSendCpu;
        state.counters["receive_cpu_us_per_text"] = bench.baselineReceiveCpu;
    }
}

void summarize(const Bench& bench)
{
    const double ratio = bench.baselineRate > 0 ? bench.clientRate / bench.baselineRate : 0;
    std::printf("\n%d texts each way: our clients %.0f/s, slixmpp %.0f/s, ratio %.2f (target: at least 1.0)\n",
                textsPerRun(), bench.clientRate, bench.baselineRate, ratio);
    auto cpuLine = [](const char* what, double ours, double theirs, const char* target) {
        std::printf("%s: client %.0f us/msg vs slixmpp %.0f us/msg, ratio %.2f%s\n", what, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0, target);
    };
    if (bench.baselineRoundTripCpu > 0)
        cpuLine("processor time per text, both ends, round trip", bench.roundTripCpu, bench.baselineRoundTripCpu, "");
    if (bench.baselineOneWayRate > 0) {
        std::printf("%d texts one way: our clients %.0f/s, slixmpp %.0f/s, ratio %.2f\n", textsPerRun(),
                    bench.oneWayRate, bench.baselineOneWayRate, bench.oneWayRate / bench.baselineOneWayRate);
        cpuLine("receive", bench.receiveCpu, bench.baselineReceiveCpu, " (target <= 0.30)");
        cpuLine("send", bench.sendCpu, bench.baselineSendCpu, " (target <= 0.50)");
    }
    std::printf("lost %d, doubled %d, unconfirmed %d, deadlines still pending %d (targets: 0)\n", bench.lost,
                bench.doubled, bench.unconfirmed, bench.pendingDeadlines);
    if (bench.largeHistoryRate > 0)
        std::printf("%d texts each way with 200,000 rows of history on each side: our clients %.0f/s, slixmpp %.0f/s, "
                    "ratio %.2f (target: at least 1.0)\n",
                    textsPerRun(), bench.largeHistoryRate, bench.baselineRate,
                    bench.baselineRate > 0 ? bench.largeHistoryRate / bench.baselineRate : 0.0);
    if (bench.largeHistoryCpu > 0)
        cpuLine("processor time per text, both ends, 200,000 rows of history", bench.largeHistoryCpu,
                bench.baselineRoundTripCpu, "");
    if (bench.bulkClientRate > 0 && bench.bulkBaselineRate > 0)
        std::printf("%d texts queued at once each way: our clients %.0f/s, slixmpp %.0f/s, ratio %.2f (target: at "
                    "least 1.0); our resident memory after it %.1f MiB\n",
                    bulkTexts(), bench.bulkClientRate, bench.bulkBaselineRate,
                    bench.bulkClientRate / bench.bulkBaselineRate, bench.bulkRssKiB / 1024.0);
    if (bench.bulkCpu > 0 && bench.baselineBulkCpu > 0)
        cpuLine("processor time per text, both ends, queued at once", bench.bulkCpu, bench.baselineBulkCpu, "");
    if (bench.rssAfterTenN > 0) {
        const int listed = bench.listedAfterTenN - bench.listedAfterN;
        const double growth = (bench.rssAfterTenN - bench.rssAfterN) * 1024.0;
        std::printf("resident memory: %.1f MiB after N, %.1f MiB after 10xN more; %d more texts listed in the "
                    "session, %.0f bytes each at most\n",
                    bench.rssAfterN / 1024.0, bench.rssAfterTenN / 1024.0, listed, listed > 0 ? growth / listed : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // As the client does at its start (both sides are clients).
    internationalization::LocalTimeZone::pinSystemZone();
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--peer") == 0)
        return runPeer();
    benchmark::Initialize(&argc, argv);
    const int n = textsPerRun();
    benchmark::RegisterBenchmark("BM_ClientRoundTrip", BM_ClientRoundTrip)
        ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SlixmppRoundTrip", BM_SlixmppRoundTrip)
        ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ClientOneWay", BM_ClientOneWay)
        ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SlixmppOneWay", BM_SlixmppOneWay)
        ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    if (!qEnvironmentVariableIsSet("CHAT_ROUNDTRIP_SMOKE")) {
        benchmark::RegisterBenchmark("BM_ClientBulk", BM_ClientBulk)
            ->Arg(bulkTexts())->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SlixmppBulk", BM_SlixmppBulk)
            ->Arg(bulkTexts())->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ClientRoundTripTenfold", BM_ClientRoundTrip)
            ->Arg(10 * n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        // Last: it leaves both histories large.
        benchmark::RegisterBenchmark("BM_ClientRoundTripLargeHistory", BM_ClientRoundTripLargeHistory)
            ->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    Bench& bench = Bench::instance();
    if (!bench.prepare(argv[0])) {
        std::fprintf(stderr, "chat_roundtrip bench: %s\n", qPrintable(bench.failure));
        bench.finish();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    summarize(bench);
    bench.finish();
    benchmark::Shutdown();
    return 0;
}
