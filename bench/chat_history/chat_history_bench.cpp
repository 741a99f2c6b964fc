// Chat history throughput and page latency.
//
// QueueAndFlush saves N messages through the store and writes them with one
// flush; RawSqliteInsert writes the same rows with SQLite's C interface, one
// prepared statement in one transaction, as the baseline. NewestPage reads
// the newest page of 25 from histories of different sizes; PageThrough walks
// a whole history 25 rows at a time. The summary prints the flush rate as a
// share of the baseline (target: at least 0.5) and the newest-page times
// (target: under a millisecond at every size), with the resident memory the
// runs left behind.
//
// RarePage reads the newest page of a contact who holds one row in 1,000,
// every one of them in the oldest tenth of the history (a contact who wrote
// long ago): read from the newest row backwards, nine tenths of the history
// pass before the first of them, where the contact's index finds them at
// once. LateReceipt marks as delivered a message written long ago (the
// receipt of a text sent before a long offline spell), each in a history of
// 1,000 rows (the baseline) and of 200,000 rows; the summary prints the
// ratios (target: at most 1.5). A receipt's time includes its write to the
// file: the store writes delivery states together once a burst of receipts
// is handled, so LateReceipt (one receipt, then its write) is the worst
// case, and LateReceiptRun (the receipts of 100 texts sent together, then
// their write) the time per receipt of a burst. LateReceiptBurst scatters
// its 100 receipts over the whole history, one page each: its ratio is
// printed without a target (the large history writes 100 pages where the
// small one writes its few). The slowest single late receipt at each size
// is printed too, without a target. Each history is checkpointed once it is
// built, before anything is timed.
//
// FlushDuringExport flushes one message at a time, alone and while an export
// of the whole history reads it on the thread pool; the summary prints both
// latencies (the export must not hold the flushes back).
//
// A short --benchmark_min_time (as the smoke run under ctest uses) or
// --smoke selects small sizes.
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/sqlitechathistorycontainer.h"

#include "logging/logmanager.h"

#include "benchfigures.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using persistence::PersistenceManagerImplementation;
using persistence::SQLiteChatHistoryContainer;

const QString kContact = QStringLiteral("ann@velmora.test");
bool smoke = false;

int historySize() { return smoke ? 1000 : 100000; }

// Resident memory of the process in KiB.
long residentKib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

struct Rate {
    double rows = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? rows / seconds : 0; }
};
Rate flushRate;
Rate rawRate;
std::map<int, double> newestPageMicros;
std::map<int, long> pageThroughGrowthKib;

QString messageText(int i)
{
    return QStringLiteral("message number %1 with a little text in it").arg(i);
}

// One second apart, built once: making a local time asks the system's time
// zone, which would slow the set-up of every run.
QDateTime messageTime(int i)
{
    static std::vector<QDateTime> times;
    if (times.size() <= static_cast<size_t>(i)) {
        const QDateTime base(QDate(2024, 1, 1), QTime(0, 0));
        const size_t wanted = std::max<size_t>(static_cast<size_t>(i) + 1, 100000);
        for (size_t n = times.size(); n < wanted; ++n)
            times.push_back(base.addSecs(static_cast<qint64>(n)));
    }
    return times[static_cast<size_t>(i)];
}

// One account in a throw-away folder, started.
class Account
{
public:
    Account()
    {
        m_manager.setDataFolderProvider([this] { return m_folder.path(); });
        m_manager.setAccountJidProvider([] { return QStringLiteral("me@velmora.test"); });
        m_manager.startup();
    }
    ~Account() { close(); }
    void close()
    {
        if (m_open)
            m_manager.shutdown();
        m_open = false;
    }
    SQLiteChatHistoryContainer& store()
    {
        return *static_cast<SQLiteChatHistoryContainer*>(m_manager.getChatHistoryContainer());
    }
    QString path() const { return m_folder.path() + QStringLiteral("/me@velmora.test.db"); }

private:
    QTemporaryDir m_folder;
    PersistenceManagerImplementation m_manager;
    bool m_open = true;
};

// The file as that of a client that has run a while: the log of a history
// just built is copied into it before anything is timed (SQLite used to do
// that inside the build's last commit; now a worker does it in the
// background, which would otherwise overlap the first timed runs).
void settleLog()
{
    QSqlQuery checkpoint(QSqlDatabase::database());
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    checkpoint.finish();
}

void BM_QueueAndFlush(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const long before = residentKib();
    for (auto _ : state) {
        state.PauseTiming();
        auto account = std::make_unique<Account>();
        // The callers hand the store finished texts: they are made outside
        // the timing, as for the baseline.
        QStringList texts, ids;
        QList<QDateTime> times;
        for (int i = 0; i < rows; ++i) {
            texts << messageText(i);
            ids << QStringLiteral("desktop-%1").arg(i, 12, 10, QLatin1Char('0'));
            times << messageTime(i);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rows; ++i)
            account->store().saveChatMessage(texts.at(i), times.at(i), kContact, i % 2 == 0, ids.at(i),
                                             object_library::NOTIFICATION_STATE_WAITING);
        const auto queued = std::chrono::steady_clock::now();
        if (!account->store().insertQueuedMessages()) {
            state.SkipWithError("flush failed");
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        flushRate.rows += rows;
        flushRate.seconds += took.count();
        state.counters["queue_ms"] = std::chrono::duration<double, std::milli>(queued - start).count();
        state.counters["flush_ms"] = took.count() * 1000 - state.counters["queue_ms"];
        state.PauseTiming();
        account.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rss_growth_kib"] = static_cast<double>(residentKib() - before);
}

// The same rows through SQLite's C interface: one transaction, one prepared
// statement, values bound as the store binds them.
void BM_RawSqliteInsert(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto account = std::make_unique<Account>();  // the same schema, then closed
        account->close();
        const QString path = account->path();
        // Texts prepared outside the timing, as the store's callers hand it
        // finished strings.
        std::vector<std::string> texts(rows), times(rows), ids(rows);
        for (int i = 0; i < rows; ++i) {
            texts[i] = messageText(i).toStdString();
            times[i] = messageTime(i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
            ids[i] = QStringLiteral("desktop-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO chathistory ( timestamp, direction, type, contact, message, notificationId, "
                           "notificationState)VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const std::string contact = kContact.toStdString();
        for (int i = 0; i < rows; ++i) {
            const bool sent = i % 2 == 0;
            sqlite3_bind_text(insert, 1, times[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, sent ? "true" : "false", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, 3);
            sqlite3_bind_text(insert, 4, contact.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, texts[i].c_str(), -1, SQLITE_STATIC);
            if (sent) {
                sqlite3_bind_text(insert, 6, ids[i].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert, 7, 0);
            } else {
                sqlite3_bind_null(insert, 6);
                sqlite3_bind_null(insert, 7);
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        const int committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rawRate.rows += rows;
        rawRate.seconds += took.count();
        state.PauseTiming();
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM chathistory", -1, &count, nullptr);
        const int written = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        sqlite3_close(db);
        account.reset();
        state.ResumeTiming();
        if (committed != SQLITE_OK || written != rows) {
            state.SkipWithError("raw insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// An account whose history holds the given number of messages (built once
// per size with the raw interface, so the build does not count).
Account& accountWithHistory(int rows)
{
    static std::map<int, std::unique_ptr<Account>> accounts;
    auto& slot = accounts[rows];
    if (!slot) {
        slot = std::make_unique<Account>();
        // Other contacts' rows in between, as a real history has them.
        for (int i = 0; i < rows; ++i)
            slot->store().saveChatMessage(messageText(i), messageTime(i), i % 3 == 0 ? QStringLiteral("bob@x") : kContact,
                                          true, QString(""), object_library::NOTIFICATION_STATE_WAITING);
        slot->store().insertQueuedMessages();
        settleLog();
    }
    return *slot;
}

void BM_NewestPage(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Account& account = accountWithHistory(rows);
    const QDateTime now = QDateTime::currentDateTime();
    double micros = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int lastId = -1;
        auto page = account.store().getChatHistory(kContact, lastId, 25, now);
        benchmark::DoNotOptimize(page);
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (page.size() < 25)
            state.SkipWithError("short page");
    }
    newestPageMicros[rows] = micros / static_cast<double>(state.iterations());
    state.counters["page_us"] = newestPageMicros[rows];
}

// 200,000 rows in which one in 1,000 belongs to a rare contact, all of them
// old: spread over the oldest tenth, one in every hundred rows there. Every
// row carries a receipt id, as sent texts do. Built once per size.
const QString kRareContact = QStringLiteral("rare@velmora.test");
constexpr int kRareEvery = 1000;
constexpr int kRareStride = kRareEvery / 10;  // within the oldest tenth

bool isRareRow(int i, int rows)
{
    return i < rows / 10 && i % kRareStride == kRareStride / 2;
}
constexpr int kLargeHistory = 200000;
constexpr int kSmallHistory = 1000;

// As the client writes them: the counter in 12 places, so that the text
// order of the ids is their numeric order.
QString receiptId(int i) { return QStringLiteral("desktop-%1").arg(i, 12, 10, QLatin1Char('0')); }

// Only one account can be open at a time (they share the default
// connection): asking for another size closes the one before.
std::unique_ptr<Account> rareAccount;
// --no-history-indexes: the figures of a file without the history's
// indexes, as files were before they existed (for comparison only).
bool dropIndexes = false;  // closed in main, while Qt is still up

Account& accountWithRareContact(int rows)
{
    std::unique_ptr<Account>& account = rareAccount;
    static int held = 0;
    if (!account || held != rows) {
        account.reset();
        account = std::make_unique<Account>();
        held = rows;
        for (int i = 0; i < rows; ++i) {
            const QString contact = isRareRow(i, rows) ? kRareContact
                                    : i % 2            ? QStringLiteral("bob@x")
                                                       : kContact;
            account->store().saveChatMessage(messageText(i), messageTime(i), contact, true, receiptId(i),
                                             object_library::NOTIFICATION_STATE_WAITING);
            if (i % 50000 == 49999)
                account->store().insertQueuedMessages();
        }
        account->store().insertQueuedMessages();
        if (dropIndexes) {
            QSqlQuery drop(QSqlDatabase::database());
            drop.exec(QStringLiteral("DROP INDEX IF EXISTS chathistory_notificationid"));
            drop.exec(QStringLiteral("DROP INDEX IF EXISTS chathistory_contact_time"));
        }
        settleLog();
    }
    return *account;
}

std::map<int, double> rarePageMicros;  // by history size, a page of 1
std::map<int, double> rarePage25Micros;
std::map<int, double> lateReceiptMicros;
std::map<int, double> lateReceiptBurstMicros;  // per receipt of a burst of 100
std::map<int, double> lateReceiptWorstMicros;  // the slowest single late receipt

void BM_RarePage(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    Account& account = accountWithRareContact(rows);
    const QDateTime now = QDateTime::currentDateTime();
    double micros = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int lastId = -1;
        auto page = account.store().getChatHistory(kRareContact, lastId, count, now);
        benchmark::DoNotOptimize(page);
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (page.isEmpty())
            state.SkipWithError("empty page");
    }
    auto& figures = count == 1 ? rarePageMicros : rarePage25Micros;
    figures[rows] = micros / static_cast<double>(state.iterations());
    state.counters["page_us"] = figures[rows];
}

void BM_LateReceipt(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    Account& account = accountWithRareContact(rows);
    double micros = 0;
    // Carried from run to run of one history, so that a pass is never
    // begun afresh over rows that already hold its state.
    static std::map<int, int> receiptsSent;
    int& i = receiptsSent[rows];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < burst; ++k) {
            // An old row each time, spread over the first half of the history
            // (the stride is prime, so one pass visits each of those rows
            // once). Each pass stores the other state: a receipt always
            // changes its row, as a real one does; setting a row to the state
            // it already holds writes nothing, which would flatter the small
            // history, whose rows are all visited again and again.
            const int half = rows / 2;
            const int n = i++;
            const QString id = receiptId(static_cast<int>((static_cast<long long>(n) * 7919) % half));
            account.store().updateChatMessageNotificationState(
                id, (n / half) % 2 == 0 ? object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT
                                        : object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE);
        }
        if (!account.store().writePendingStates())
            state.SkipWithError("the delivery states were not written");
        const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        micros += took;
        if (burst == 1)
            lateReceiptWorstMicros[rows] = std::max(lateReceiptWorstMicros[rows], took);
    }
    auto& figures = burst == 1 ? lateReceiptMicros : lateReceiptBurstMicros;
    figures[rows] = micros / static_cast<double>(state.iterations()) / burst;
    state.counters["receipt_us"] = figures[rows];
}

// The receipts of 100 texts sent one after another long ago, arriving
// together (the peer was offline since): the rows lie side by side, as the
// texts were written together.
std::map<int, double> lateReceiptRunMicros;  // per receipt of a run of 100

void BM_LateReceiptRun(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    constexpr int run = 100;
    Account& account = accountWithRareContact(rows);
    // Runs follow one another through the first half of the history; each
    // pass over it stores the other state, so every receipt changes its row.
    const int span = std::max(run, (rows / 2) / run * run);
    static std::map<int, long long> runsSent;
    long long& r = runsSent[rows];
    double micros = 0;
    for (auto _ : state) {
        const long long first = r * run;
        const int base = static_cast<int>(first % span);
        const auto next = (first / span) % 2 == 0 ? object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT
                                                  : object_library::NOTIFICATION_STATE_CONFIRMED_BY_SERVICE;
        ++r;
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < run; ++k)
            account.store().updateChatMessageNotificationState(receiptId(base + k), next);
        if (!account.store().writePendingStates())
            state.SkipWithError("the delivery states were not written");
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    lateReceiptRunMicros[rows] = micros / static_cast<double>(state.iterations()) / run;
    state.counters["receipt_us"] = lateReceiptRunMicros[rows];
}

void BM_PageThrough(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Account& account = accountWithHistory(rows);
    const QDateTime now = QDateTime::currentDateTime();
    const long before = residentKib();
    long long read = 0;
    for (auto _ : state) {
        int lastId = -1;
        for (;;) {
            auto page = account.store().getChatHistory(kContact, lastId, 25, now);
            if (page.isEmpty())
                break;
            read += page.size();
        }
    }
    state.SetItemsProcessed(read);
    pageThroughGrowthKib[rows] = residentKib() - before;
    state.counters["rss_growth_kib"] = static_cast<double>(pageThroughGrowthKib[rows]);
}

// One message flushed at a time, as the timer does while the user chats:
// with no export running, and while an export of the whole history reads
// it on the pool (the reader must not hold back the writer).
struct FlushLatency {
    double totalMs = 0;
    double worstMs = 0;
    long flushes = 0;
    void add(double ms)
    {
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        ++flushes;
    }
    double meanMs() const { return flushes ? totalMs / static_cast<double>(flushes) : 0; }
};
std::map<bool, FlushLatency> flushLatency;  // by "an export runs"

double flushOneMessage(Account& account, int i)
{
    account.store().saveChatMessage(QStringLiteral("while exporting"), messageTime(i), kContact, true, QString(""),
                                    object_library::NOTIFICATION_STATE_WAITING);
    const auto start = std::chrono::steady_clock::now();
    const bool committed = account.store().insertQueuedMessages();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return committed ? ms : -1;
}

void BM_FlushDuringExport(benchmark::State& state)
{
    const bool exporting = state.range(0) != 0;
    Account& account = accountWithHistory(historySize());
    QThreadPool* pool = QThreadPool::globalInstance();
    FlushLatency& latency = flushLatency[exporting];
    int i = 0;
    for (auto _ : state) {
        if (exporting) {
            account.store().exportChatHistory(kContact, QStringLiteral("bench.html"), QStringLiteral("Me"),
                                              QStringLiteral("Ann"));
            while (pool->activeThreadCount() == 0)
                std::this_thread::yield();
        }
        // As many flushes as the export lasts (a fixed number without it).
        for (int n = 0; exporting ? pool->activeThreadCount() > 0 : n < 20; ++n) {
            const double ms = flushOneMessage(account, i++);
            if (ms < 0) {
                state.SkipWithError("flush failed");
                break;
            }
            latency.add(ms);
        }
        pool->waitForDone();
        QCoreApplication::processEvents();
    }
    state.counters["flush_mean_ms"] = latency.meanMs();
    state.counters["flush_worst_ms"] = latency.worstMs;
    state.counters["flushes"] = static_cast<double>(latency.flushes);
}

void registerBenchmarks()
{
    const int size = historySize();
    benchmark::RegisterBenchmark("QueueAndFlush", BM_QueueAndFlush)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RawSqliteInsert", BM_RawSqliteInsert)->Arg(size)->Unit(benchmark::kMillisecond);
    auto* newest = benchmark::RegisterBenchmark("NewestPage", BM_NewestPage)->Unit(benchmark::kMicrosecond);
    newest->Arg(1000);
    if (!smoke)
        newest->Arg(100000);
    benchmark::RegisterBenchmark("PageThrough", BM_PageThrough)->Arg(size)->Unit(benchmark::kMillisecond);
    auto* flushes = benchmark::RegisterBenchmark("FlushDuringExport", BM_FlushDuringExport);
    flushes->ArgName("exporting")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(smoke ? 1 : 3);
    // Last, and one size after the other: each size closes the account of
    // the size before.
    const int large = smoke ? 20 * kSmallHistory : kLargeHistory;
    for (int rows : {kSmallHistory, large}) {
        benchmark::RegisterBenchmark("RarePage", BM_RarePage)
            ->ArgNames({"rows", "page"})
            ->Args({rows, 1})
            ->Args({rows, 25})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("LateReceipt", BM_LateReceipt)
            ->ArgNames({"rows", "burst"})
            ->Args({rows, 1})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("LateReceiptRun", BM_LateReceiptRun)
            ->ArgNames({"rows"})
            ->Arg(rows)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("LateReceiptBurst", BM_LateReceipt)
            ->ArgNames({"rows", "burst"})
            ->Args({rows, 100})
            ->Unit(benchmark::kMicrosecond);
    }
}

void printSummary()
{
    using bench_figures::missing;
    using bench_figures::require;
    std::printf("\nchat history summary%s\n", smoke ? " (smoke sizes)" : "");
    if (require("flush rate against raw SQLite", {flushRate.perSecond(), rawRate.perSecond()}))
        std::printf("  flush: %.0f rows/s, raw SQLite: %.0f rows/s, ratio %.2f (target >= 0.50)\n",
                    flushRate.perSecond(), rawRate.perSecond(), flushRate.perSecond() / rawRate.perSecond());
    if (newestPageMicros.empty())
        missing("newest page of 25");
    for (const auto& [rows, micros] : newestPageMicros)
        std::printf("  newest page of 25 at %d rows: %.1f us (target < 1000 us)\n", rows, micros);
    // The small history against the large one; bound is the text after the ratio.
    const auto ratioLine = [](const char* what, const std::map<int, double>& micros, const char* bound) {
        if (micros.size() < 2 || !require(what, {micros.begin()->second, micros.rbegin()->second})) {
            if (micros.size() < 2)
                missing(what);
            return;
        }
        const auto small = *micros.begin();
        const auto large = *micros.rbegin();
        std::printf("  %s: %.1f us at %d rows, %.1f us at %d rows, ratio %.2f (%s)\n", what, small.second,
                    small.first, large.second, large.first, large.second / small.second, bound);
    };
    ratioLine("newest row of a rare contact (1 row in 1,000, all in the oldest tenth)", rarePageMicros,
              "target <= 1.50");
    for (const auto& [rows, micros] : rarePage25Micros)
        std::printf("  newest page of 25 of the rare contact at %d rows: %.1f us (holds %d rows)\n", rows, micros,
                    std::min(25, rows / kRareEvery));
    ratioLine("late receipt (one, then its write)", lateReceiptMicros, "target <= 1.50");
    // Not a target: the slowest of the single receipts, where a checkpoint
    // inside the commit would show.
    for (const auto& [rows, micros] : lateReceiptWorstMicros)
        std::printf("  slowest single late receipt at %d rows: %.0f us (reported, no target)\n", rows, micros);
    ratioLine("late receipts of 100 texts sent together (per receipt)", lateReceiptRunMicros, "target <= 1.50");
    // Not a target: each receipt of this burst rewrites a page of its own,
    // 4 KiB read and logged per receipt, where the small history's 100
    // receipts share its few pages.
    ratioLine("late receipts of 100 texts scattered over the history (per receipt, one page each)",
              lateReceiptBurstMicros, "reported, no target");
    for (const auto& [rows, growth] : pageThroughGrowthKib)
        std::printf("  paging through %d rows: resident memory grew %ld KiB\n", rows, growth);
    if (!flushLatency.count(true) || !flushLatency.count(false)) {
        missing("flush of one message while an export reads");
        return;
    }
    const FlushLatency& idle = flushLatency[false];
    const FlushLatency& exporting = flushLatency[true];
    if (require("flush of one message while an export reads", {idle.meanMs(), exporting.meanMs()}))
        std::printf("  flush of one message: %.2f ms (worst %.2f ms); while an export of %d rows reads: %.2f ms "
                    "(worst %.2f ms, %ld flushes)\n",
                    idle.meanMs(), idle.worstMs, historySize(), exporting.meanMs(), exporting.worstMs,
                    exporting.flushes);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else if (std::strcmp(argv[i], "--no-history-indexes") == 0) {
            dropIndexes = true;
        } else if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) {
            smoke = smoke || std::atof(argv[i] + 21) < 0.1;
        }
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") != 0 && std::strcmp(argv[i], "--no-history-indexes") != 0)
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    QCoreApplication app(argc, argv);
    // Storage logs at INFO and above go to standard output; keep the figures
    // readable.
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    benchmark::Initialize(&count, args.data());
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    rareAccount.reset();
    return 0;
}
