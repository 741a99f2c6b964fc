// The phone-number entry, each figure beside a baseline of the same run:
//   - the first entry (the shared country model of every flagged row and the
//     calling-code tree) against a QComboBox over a QStandardItemModel of the
//     same rows and icons (target: within 2x);
//   - each further entry against a bare pair of combo boxes with a table
//     popup over the shared model (target: within 2x);
//   - 100,000 country detections against a QHash longest-prefix lookup of the
//     same codes (target: within 3x);
//   - the heap after 1,000 history refreshes and after 100 entries made and
//     destroyed (target: flat).
// Figures are the thread's CPU time: the machine is shared with other builds.
#include "object_library/callhistoryentrydata.h"
#include "persistence/callhistorycontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "ui/calls/flagdetection.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/toolkit/countrycodelist.h"
#include "ui/toolkit/imagegenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Reads the CPU clock of the calling thread only, so time the machine spends on other processes is
// left out; seconds and nanoseconds are joined into one double of seconds.
double cpuNow()
{
    timespec clock{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &clock);
    return clock.tv_sec + clock.tv_nsec / 1e9;
}

// Bytes currently handed out by glibc's allocator (mallinfo2's uordblks); the memory figures are
// differences of two such readings.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Times are seconds per entry or per iteration, filled in by main and the benchmarks and printed
// by report. The two growth fields are signed byte differences, so a heap that shrank shows as
// negative.
struct Figures {
    double firstEntry = 0;
    double firstBaseline = 0;
    double entry = 0;
    double entryBaseline = 0;
    double detection = 0;
    double detectionBaseline = 0;
    long long historyGrowth = 0;
    long long entriesGrowth = 0;
};

// One shared instance, so the benchmark functions and report read and write the same figures.
Figures& figures()
{
    static Figures f;
    return f;
}

// The caller owns the returned model, which has no parent. Row 0 is a placeholder with the
// undefined flag, so country n of the list lands in row n + 1. Each row has three columns: flag
// with name, name again, and the prefix with a leading '+'.
QStandardItemModel* baselineModel()
{
    auto* model = new QStandardItemModel(0, 3);
    model->appendRow({new QStandardItem(QIcon(desktop_ui::ImageGenerator::getInstance()->GetPixmap(
                                            QStringLiteral("undefined"), QStringLiteral(":/call/countryflags/"))),
                                        QStringLiteral("Select country")),
                      new QStandardItem(), new QStandardItem()});
    // Each flag is fetched through the image generator here, so this baseline pays for decoding
    // the same pixmaps the entry would.
    for (const auto& country : desktop_ui::CountryCodeList::getInstance()->getCountries()) {
        model->appendRow({new QStandardItem(QIcon(desktop_ui::ImageGenerator::getInstance()->GetPixmap(
                                                country.code.toLower(), QStringLiteral(":/call/countryflags/"))),
                                            country.name),
                          new QStandardItem(country.name), new QStandardItem(QLatin1Char('+') + country.prefix)});
    }
    return model;
}

// The same codes as the tree, each to its country's row.
QHash<QString, int> codeTable()
{
    // Each code maps to index + 1, so the numbers match the rows of baselineModel, where row 0 is
    // the placeholder. If two countries share a code, the later one wins, because insert
    // overwrites.
    QHash<QString, int> table;
    const auto countries = desktop_ui::CountryCodeList::getInstance()->getCountries();
    for (int index = 0; index < countries.size(); ++index) {
        QList<QString> codes;
        desktop_ui::FlagDetection::getInstance()->getAllCallCodes(countries.at(index), codes);
        for (const QString& code : codes)
            table.insert(code, index + 1);
    }
    return table;
}

QStringList sampleNumbers()
{
    QStringList numbers;
    const auto countries = desktop_ui::CountryCodeList::getInstance()->getCountries();
    // Fixed seed 7, so both detection benchmarks build the identical 1,000 numbers.
    QRandomGenerator random(7);
    for (int index = 0; index < 1000; ++index) {
        const auto& country = countries.at(int(random.bounded(countries.size())));
        QString number = country.prefix;
        // For a country with areas, the text before the first comma of the first area's prefixes
        // is appended. For example, "20,21" appends "20".
        if (country.areas && !country.areas->isEmpty())
            number += country.areas->first().prefixes.section(QLatin1Char(','), 0, 0);
        // Random digits are added until the number has 11 characters. A prefix that is already 11
        // or longer is left as it is.
        while (number.size() < 11)
            number += QChar(u'0' + int(random.bounded(10)));
        numbers << number;
    }
    return numbers;
}

void entries(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const double start = cpuNow();
        // The widget is reset inside the timed span, so destruction counts as part of the entry's
        // cost.
        auto entry = std::make_unique<desktop_ui::PhoneNumberEntryWidget>(nullptr);
        entry.reset();
        const double spent = cpuNow() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    figures().entry = total / double(state.iterations());
}

void entriesBaseline(benchmark::State& state)
{
    // The entry's own shared country model is reused, so the baseline builds no rows. Only the
    // widgets are measured.
    QStandardItemModel* shared = desktop_ui::PhoneNumberEntryWidget::countryModel();
    double total = 0;
    for (auto _ : state) {
        const double start = cpuNow();
        {
            // The widgets are children of holder, so leaving the block deletes all of them inside
            // the timed span, as entries() does. The shared model has no parent among them and
            // survives.
            QWidget holder;
            auto* country = new QComboBox(&holder);
            auto* view = new QTableView(country);
            country->setModel(shared);
            country->setView(view);
            auto* number = new QComboBox(&holder);
            number->setEditable(true);
        }
        const double spent = cpuNow() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    figures().entryBaseline = total / double(state.iterations());
}

void detections(benchmark::State& state)
{
    const QStringList numbers = sampleNumbers();
    desktop_ui::FlagDetection::Country out;
    int found = 0;
    double total = 0;
    for (auto _ : state) {
        const double start = cpuNow();
        // 100 rounds over the 1,000 sample numbers gives 100,000 detections per iteration.
        for (int round = 0; round < 100; ++round) {
            for (const QString& number : numbers)
                found += desktop_ui::FlagDetection::getInstance()->getCountryForNumber(number, out);
        }
        const double spent = cpuNow() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    // The sum of hits is kept alive so the lookups cannot be dropped as unused.
    benchmark::DoNotOptimize(found);
    figures().detection = total / double(state.iterations());
}

void detectionsBaseline(benchmark::State& state)
{
    const QStringList numbers = sampleNumbers();
    const QHash<QString, int> table = codeTable();
    int found = 0;
    double total = 0;
    for (auto _ : state) {
        const double start = cpuNow();
        for (int round = 0; round < 100; ++round) {
            for (const QString& number : numbers) {
                // Prefixes are tried from seven characters down to one, and the first hit ends the
                // search, so the longest code wins. If both "3" and "31" are codes, "31…" stops at
                // length 2 and never reaches "3".
                for (int length = qMin(7, int(number.size())); length > 0; --length) {
                    const auto row = table.constFind(QStringView(number).left(length).toString());
                    if (row != table.constEnd()) {
                        found += *row;
                        break;
                    }
                }
            }
        }
        const double spent = cpuNow() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    benchmark::DoNotOptimize(found);
    figures().detectionBaseline = total / double(state.iterations());
}

// An account database with ten numbers called, so that every refresh
// rebuilds the history rows.
void openHistory(const QString& folder)
{
    // The cast assumes the singleton is the implementation class. Both providers must be set
    // before startup, which opens the database under the folder.
    auto* manager =
        static_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
    manager->setDataFolderProvider([folder] { return folder; });
    manager->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
    manager->startup();
    const QDateTime now = QDateTime::currentDateTime();
    // Entry i is dated (i + 1) minutes back and gets its own number ending in digit i, so the
    // history holds ten distinct rows.
    for (int index = 0; index < 10; ++index) {
        manager->getCallHistoryContainer()->saveCall(object_library::CallHistoryEntryData(
            now.addSecs(-60 * (index + 1)), 30, object_library::CallHistoryEntryData::OUTGOING_CALL,
            object_library::CallHistoryEntryData::SIP_CONTACT_CALL, QStringLiteral("+3120123456%1").arg(index),
            object_library::CallHistoryEntryData::CALL_ESTABLISHED));
    }
}

void memory(benchmark::State& state)
{
    for (auto _ : state) {
        // Fifty refreshes run before the first heap reading, so allocations made only the first
        // time, such as caches, are not counted as growth.
        desktop_ui::PhoneNumberEntryWidget entry(nullptr);
        entry.setLoadCallHistory(true);
        for (int round = 0; round < 50; ++round)
            entry.updateCallHistory();
        const size_t before = heapInUse();
        for (int round = 0; round < 1000; ++round)
            entry.updateCallHistory();
        figures().historyGrowth = (long long)heapInUse() - (long long)before;

        // Ten throw-away entries run before the reading, for the same reason as the history
        // warm-up.
        for (int round = 0; round < 10; ++round)
            desktop_ui::PhoneNumberEntryWidget(nullptr);
        const size_t beforeEntries = heapInUse();
        for (int round = 0; round < 100; ++round)
            desktop_ui::PhoneNumberEntryWidget(nullptr);
        figures().entriesGrowth = (long long)heapInUse() - (long long)beforeEntries;
        // Registered with Iterations(1), and the time is not reported. A fixed manual time just
        // satisfies UseManualTime.
        state.SetIterationTime(0.001);
    }
}

void report()
{
    const Figures& f = figures();
    // The ratio is 0 when a baseline is zero, for example when its benchmark was filtered out of
    // the run.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nphone-number entry (CPU time, against baselines of the same run):\n");
    std::printf("  first entry       %8.3f ms, combo over the same model %8.3f ms, ratio %.2f (target <= 2)\n",
                f.firstEntry * 1000, f.firstBaseline * 1000, ratio(f.firstEntry, f.firstBaseline));
    std::printf("  further entry     %8.3f ms, bare pair of combos       %8.3f ms, ratio %.2f (target <= 2)\n",
                f.entry * 1000, f.entryBaseline * 1000, ratio(f.entry, f.entryBaseline));
    std::printf("  100,000 detections %7.3f ms, QHash longest prefix     %8.3f ms, ratio %.2f (target <= 3)\n",
                f.detection * 1000, f.detectionBaseline * 1000, ratio(f.detection, f.detectionBaseline));
    std::printf("  heap after 1,000 history refreshes: %+lld bytes; after 100 entries made and destroyed: %+lld bytes "
                "(target: flat)\n",
                f.historyGrowth, f.entriesGrowth);
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults the platform to offscreen unless the caller chose one, so widgets can be built
    // without a display. It must be set before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The country list is built before either first-entry timing, so neither figure includes it.
    desktop_ui::CountryCodeList::getInstance();
    QTemporaryDir folder;
    // The history database is ready before any entry is created, which the memory benchmark's
    // history refreshes rely on.
    openHistory(folder.path());

    // The baseline first, so that the entry does not find the flags decoded.
    {
        const double start = cpuNow();
        std::unique_ptr<QStandardItemModel> model(baselineModel());
        QComboBox combo;
        combo.setModel(model.get());
        figures().firstBaseline = cpuNow() - start;
        // After timing, the combo is switched to a model it owns, detaching it from the baseline
        // model.
        combo.setModel(new QStandardItemModel(&combo));
    }
    {
        const double start = cpuNow();
        desktop_ui::PhoneNumberEntryWidget entry(nullptr);
        figures().firstEntry = cpuNow() - start;
    }

    // The benchmarks are registered only after both first-entry figures are taken, because their
    // repeated entries would warm the shared model and flags.
    benchmark::RegisterBenchmark("entry/further", entries)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("entry/baseline", entriesBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("detect/tree", detections)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("detect/baseline", detectionsBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memory/flat", memory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    return 0;
}
