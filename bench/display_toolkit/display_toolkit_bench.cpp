// The cut functions of the display toolkit on texts of 100, 1,000 and 10,000
// characters.
//
// CutToFixedLength and CutToMultipleLines (three lines) run beside
// QFontMetrics::elidedText of the same texts at the same width, the baseline.
// The summary prints each cut's time as a multiple of the baseline (target at
// 10,000 characters: at most 5) and how much resident memory 10,000 calls of
// each cut left behind (target: no growth beyond allocator noise).
//
// A short --benchmark_min_time (as the smoke run under ctest uses) or
// --smoke makes the memory check short too.
#include "ui/toolkit/displaytoolkit.h"

#include "logging/logmanager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

using desktop_ui::DisplayToolKit;

// Set by --smoke or by a short --benchmark_min_time in main. It only shortens the memory check and
// labels the summary; the timed benchmarks are unaffected.
bool smoke = false;
const int kWidth = 300;
const std::vector<int> kSizes = {100, 1000, 10000};

// Nanoseconds per call, by function and text size.
std::map<std::string, std::map<int, double>> perCall;

// Resident memory of the process in KiB.
long residentKib()
{
    // The second field of statm is the resident size in pages, and multiplying by 4 gives KiB for
    // 4 KiB pages. An unreadable file or a line with fewer than two fields yields 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

QFont benchFont()
{
    // Built once on first use, so every benchmark and the memory check measure with the same font.
    // If the font file cannot be added, the family list is empty and a default QFont is used at
    // the same pixel size.
    static const QFont font = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QFont f = families.isEmpty() ? QFont() : QFont(families.first());
        f.setPixelSize(13);
        return f;
    }();
    return font;
}

// A message of the given length: words of varied widths, one line.
QString textOf(int length)
{
    static const QStringList words = {QStringLiteral("Hello"), QStringLiteral("there,"), QStringLiteral("this"),
                                      QStringLiteral("is"), QStringLiteral("a"), QStringLiteral("WIDE"),
                                      QStringLiteral("message"), QStringLiteral("with"), QStringLiteral("little"),
                                      QStringLiteral("words"), QStringLiteral("and"), QStringLiteral("iiii")};
    QString text;
    // Appends whole words until the text reaches the length, then trims it. For 10 characters,
    // "Hello " (6) and "there, " bring it to 13, and left(10) gives "Hello ther".
    for (int i = 0; text.size() < length; ++i)
        text += words.at(i % words.size()) + QLatin1Char(' ');
    return text.left(length);
}

void run(benchmark::State& state, const std::string& name, const std::function<void(const QString&)>& call)
{
    const int size = static_cast<int>(state.range(0));
    // The text is built before the clock starts, so only the calls are timed.
    const QString text = textOf(size);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        call(text);
    const double nanos =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The clock spans the whole loop, benchmark bookkeeping included. A later run of the same name
    // and size replaces the earlier figure, and zero iterations store 0 rather than dividing by
    // zero.
    perCall[name][size] = state.iterations() > 0 ? nanos / static_cast<double>(state.iterations()) : 0;
    state.SetItemsProcessed(state.iterations());
}

void BM_ElidedText(benchmark::State& state)
{
    const QFontMetrics metrics(benchFont());
    run(state, "elidedText", [&](const QString& text) {
        benchmark::DoNotOptimize(metrics.elidedText(text, Qt::ElideRight, kWidth));
    });
}

void BM_CutToFixedLength(benchmark::State& state)
{
    const QFont font = benchFont();
    run(state, "cutStringToFixedLength", [&](const QString& text) {
        // A fresh flag for each call, so no result carries over from one call to the next.
        bool cut = false;
        benchmark::DoNotOptimize(DisplayToolKit::getInstance()->cutStringToFixedLength(text, kWidth, font, &cut));
    });
}

void BM_CutToMultipleLines(benchmark::State& state)
{
    const QFont font = benchFont();
    run(state, "cutStringToMultipleLines", [&](const QString& text) {
        int lines = 0;
        benchmark::DoNotOptimize(
            DisplayToolKit::getInstance()->cutStringToMultipleLines(text, kWidth, font, 3, lines));
    });
}

void registerBenchmarks()
{
    for (auto* benchmark : {benchmark::RegisterBenchmark("ElidedText", BM_ElidedText),
                            benchmark::RegisterBenchmark("CutToFixedLength", BM_CutToFixedLength),
                            benchmark::RegisterBenchmark("CutToMultipleLines", BM_CutToMultipleLines)}) {
        // Each function runs once per text size, with times reported in microseconds.
        for (int size : kSizes)
            benchmark->Arg(size);
        benchmark->Unit(benchmark::kMicrosecond);
    }
}

// Resident memory growth over a run of calls, after a warm-up that fills
// the font caches.
long growthOver(int calls, const std::function<void()>& call)
{
    // The 200 warm-up calls are not measured, so caches filled by the first calls do not count as
    // growth.
    for (int i = 0; i < 200; ++i)
        call();
    const long before = residentKib();
    for (int i = 0; i < calls; ++i)
        call();
    return residentKib() - before;
}

void printSummary()
{
    std::printf("\ndisplay toolkit summary%s (width %d px)\n", smoke ? " (smoke run)" : "", kWidth);
    const auto& baseline = perCall["elidedText"];
    for (const char* name : {"cutStringToFixedLength", "cutStringToMultipleLines"}) {
        for (int size : kSizes) {
            // A size with no figure prints 0, and a zero baseline gives a ratio of 0. For example,
            // 4,000 ns against 1,000 ns prints 4.0 us, 1.0 us and ratio 4.00.
            const double base = baseline.count(size) ? baseline.at(size) : 0;
            const double own = perCall[name].count(size) ? perCall[name].at(size) : 0;
            std::printf("  %s at %5d characters: %.1f us, elidedText %.1f us, ratio %.2f%s\n", name, size,
                        own / 1000.0, base / 1000.0, base > 0 ? own / base : 0.0,
                        size == 10000 ? " (target <= 5)" : "");
        }
    }

    // 1,000 calls in a smoke run and 10,000 otherwise, always on the 10,000-character text.
    const int calls = smoke ? 1000 : 10000;
    const QString text = textOf(10000);
    const QFont font = benchFont();
    DisplayToolKit* toolKit = DisplayToolKit::getInstance();
    const long fixedGrowth = growthOver(calls, [&] {
        bool cut = false;
        benchmark::DoNotOptimize(toolKit->cutStringToFixedLength(text, kWidth, font, &cut));
    });
    const long linesGrowth = growthOver(calls, [&] {
        int lines = 0;
        benchmark::DoNotOptimize(toolKit->cutStringToMultipleLines(text, kWidth, font, 3, lines));
    });
    std::printf("  %d calls at 10000 characters: resident memory grew %ld KiB (fixed length), %ld KiB (lines)\n",
                calls, fixedGrowth, linesGrowth);
}

} // namespace

int main(int argc, char** argv)
{
    // Only a minimum time below 0.1 switches to a smoke run: --benchmark_min_time=0.05 does and
    // 0.5 does not. The flag itself still reaches the benchmark library.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            smoke = smoke || std::atof(argv[i] + 21) < 0.1;
    }
    std::vector<char*> args;
    // --smoke is left out of args, so the benchmark library never sees it.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") != 0)
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // When no platform is chosen, the offscreen one lets the QApplication start without a display.
    // A value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    // The benchmark library gets the filtered count and args, while QApplication above got the
    // full argv.
    benchmark::Initialize(&count, args.data());
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary runs after all benchmarks, so perCall holds every figure.
    printSummary();
    return 0;
}
