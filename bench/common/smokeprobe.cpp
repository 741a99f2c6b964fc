// A benchmark program that goes wrong on request, for the tests of the smoke
// runs' verdict: "error" reports a benchmark error, "missing" prints a
// figure that was not measured, "none" measures and prints its figure.
#include "benchfigures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

std::string mode;
double figure = 0;

void BM_Probe(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(mode.size());
    if (mode == "error") {
        state.SkipWithError("the probe was asked to fail");
        return;
    }
    if (mode != "missing")
        figure = 1.5;
}
BENCHMARK(BM_Probe);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    mode = argc > 1 ? argv[1] : "none";
    benchmark::RunSpecifiedBenchmarks();
    bench_figures::ratioLine("probe figure", figure, 1.0, "units", "reported, no bound");
    benchmark::Shutdown();
    return 0;
}
