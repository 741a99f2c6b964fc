// The cost of one receipt as the number of texts waiting grows.
//
// TimeoutCache: a receipt ends the wait of one text (removeNotification)
// and the next text starts one (addNotification), with 1,000 (the baseline)
// and 100,000 texts waiting; Expire: a tick that finds one expired text
// among them. QueuedReceipt: the history store marks a text delivered while
// 100 or 10,000 texts sit in its write queue (as after sending in bulk).
// The summary prints the cost at the large size as a ratio of the small
// one (target: at most 2, costs that do not grow with the texts waiting).
#include "chatsessions/notificationtimeoutcache.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/sqlitechathistorycontainer.h"

#include "logging/logmanager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using chatsessions::NotificationTimeoutCache;

bool smoke = false;
std::map<std::string, std::map<int, double>> nanosPerOp;

QString receiptId(long i) { return QStringLiteral("desktop-%1").arg(i); }

void record(benchmark::State& state, const char* name, int waiting, double nanos)
{
    nanosPerOp[name][waiting] = nanos / static_cast<double>(state.iterations());
    state.counters["ns_per_op"] = nanosPerOp[name][waiting];
}

void BM_TimeoutCache(benchmark::State& state)
{
    const int waiting = static_cast<int>(state.range(0));
    NotificationTimeoutCache cache;
    cache.setIntervals(60000, 3600000);
    for (long i = 0; i < waiting; ++i)
        cache.addNotification(receiptId(i));
    long oldest = 0;
    long next = waiting;
    double nanos = 0;
    for (auto _ : state) {
        // The receipt of a text from the middle of the wait, then a new text.
        const QString acknowledged = receiptId(oldest + waiting / 2);
        const QString sent = receiptId(next);
        const auto start = std::chrono::steady_clock::now();
        const bool ended = cache.removeNotification(acknowledged);
        cache.addNotification(sent);
        nanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (!ended) {
            state.SkipWithError("receipt found no wait");
            break;
        }
        // Keep the middle of the wait filled: end the oldest outside timing.
        state.PauseTiming();
        cache.removeNotification(receiptId(oldest++));
        cache.addNotification(receiptId(++next));
        state.ResumeTiming();
        ++next;
    }
    record(state, "time-out cache: a receipt and a new text", waiting, nanos);
}

void BM_Expire(benchmark::State& state)
{
    const int waiting = static_cast<int>(state.range(0));
    qint64 now = 0;
    NotificationTimeoutCache cache;
    cache.setClock([&now] { return now; });
    // Texts one millisecond apart, waiting as many milliseconds as there are
    // texts: each step finds exactly one due.
    cache.setIntervals(waiting, 3600000);
    long next = 0;
    for (; next < waiting; ++next) {
        cache.addNotification(receiptId(next));
        now += 1;
    }
    long reported = 0;
    QObject::connect(&cache, &NotificationTimeoutCache::notifyTimeout, [&reported] { ++reported; });
    // Each step: the clock moves so that exactly the oldest text is due, the
    // tick reports it, and a new text starts its wait.
    now = waiting;
    double nanos = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cache.expireDue();
        nanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        cache.addNotification(receiptId(next++));
        now += 1;
    }
    if (reported != static_cast<long>(state.iterations()))
        state.SkipWithError("not one expiry per tick");
    record(state, "time-out cache: a tick with one text due", waiting, nanos);
}

// One account in a throw-away folder, its store holding queued texts.
class Account
{
public:
    Account()
    {
        m_manager.setDataFolderProvider([this] { return m_folder.path(); });
        m_manager.setAccountJidProvider([] { return QStringLiteral("me@velmora.test"); });
        m_manager.startup();
        store().setFlushInterval(24 * 3600 * 1000);
    }
    ~Account() { m_manager.shutdown(); }
    persistence::SQLiteChatHistoryContainer& store()
    {
        return *static_cast<persistence::SQLiteChatHistoryContainer*>(m_manager.getChatHistoryContainer());
    }

private:
    QTemporaryDir m_folder;
    persistence::PersistenceManagerImplementation m_manager;
};

void BM_QueuedReceipt(benchmark::State& state)
{
    const int queued = static_cast<int>(state.range(0));
    Account account;
    const QDateTime when = QDateTime::currentDateTime();
    for (long i = 0; i < queued; ++i)
        account.store().saveChatMessage(QStringLiteral("text %1").arg(i), when, QStringLiteral("ann@velmora.test"),
                                        true, receiptId(i), object_library::NOTIFICATION_STATE_WAITING);
    long i = 0;
    double nanos = 0;
    for (auto _ : state) {
        // The newest queued texts are the ones found last by a walk.
        const QString id = receiptId(queued - 1 - (i++ % (queued / 2)));
        const auto start = std::chrono::steady_clock::now();
        account.store().updateChatMessageNotificationState(id, object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
        auto row = account.store().getChatMessage(id);
        nanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (!row || row->getNotificationState() != object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT) {
            state.SkipWithError("queued text not marked");
            break;
        }
    }
    record(state, "history store: a receipt for a queued text", queued, nanos);
}

void printSummary()
{
    std::printf("\nreceipts summary%s\n", smoke ? " (smoke sizes)" : "");
    for (const auto& [name, figures] : nanosPerOp) {
        if (figures.size() < 2)
            continue;
        const auto small = *figures.begin();
        const auto large = *figures.rbegin();
        std::printf("  %s: %.0f ns with %d waiting, %.0f ns with %d waiting, ratio %.2f (target <= 2.00)\n",
                    name.c_str(), small.second, small.first, large.second, large.first,
                    small.second > 0 ? large.second / small.second : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            smoke = smoke || std::atof(argv[i] + 21) < 0.1;
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") != 0)
            args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    QCoreApplication app(argc, argv);
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    benchmark::Initialize(&count, args.data());
    const int many = smoke ? 10000 : 100000;
    benchmark::RegisterBenchmark("TimeoutCache", BM_TimeoutCache)->Arg(1000)->Arg(many);
    benchmark::RegisterBenchmark("Expire", BM_Expire)->Arg(1000)->Arg(many);
    benchmark::RegisterBenchmark("QueuedReceipt", BM_QueuedReceipt)->Arg(100)->Arg(smoke ? 2000 : 10000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
