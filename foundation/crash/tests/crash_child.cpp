// Crashes on request with the crash handler installed:
//   crash_child <data folder> <domain> <how> [options of the run...]
// how: segv, divide, abort, overflow, thread, twothreads; the options are
// what the reporter is to pass on to a restarted client.
// Started as the reporter (--report <dump> --domain <domain> ...) it writes its
// arguments, each ended by a zero byte, to the file CRASH_CHILD_RECORD names
// (through a temporary name, so the file appears whole) and ends.
#include "crash/crashhandler.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

int recordArguments(int argc, char** argv)
{
    const char* record = std::getenv("CRASH_CHILD_RECORD");
    if (!record)
        return 2;
    const std::string partial = std::string(record) + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    std::fclose(out);
    return std::rename(partial.c_str(), record) == 0 ? 0 : 4;
}

volatile int g_zero = 0;
volatile int g_sink = 0;

extern "C" __attribute__((noinline)) void crashBySegv()
{
    *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x10)) = 1;
}

extern "C" __attribute__((noinline)) void crashByDivision()
{
    volatile int five = 5;
    g_sink = five / g_zero;
}

extern "C" __attribute__((noinline)) void crashByAbort()
{
    std::abort();
}

extern "C" __attribute__((noinline)) int crashByOverflow(int depth)
{
    volatile char pad[512];
    pad[depth % sizeof pad] = static_cast<char>(depth);
    if (g_zero == 0)
        return crashByOverflow(depth + 1) + pad[0];
    return pad[0];
}

extern "C" __attribute__((noinline)) void crashInWorker()
{
    crash::prepareThread();
    crashBySegv();
}

std::atomic<int> g_ready{0};

extern "C" __attribute__((noinline)) void crashTogether()
{
    crash::prepareThread();
    g_ready.fetch_add(1);
    while (g_ready.load() < 2) {
    }
    crashBySegv();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--report") == 0)
        return recordArguments(argc, argv);
    if (argc < 4)
        return 2;
    crash::Settings settings;
    settings.dataFolder = argv[1];
    settings.domain = argv[2];
    settings.product = "VelmoraDesktop";
    settings.version = "1.7";
    settings.build = "0";
    for (int i = 4; i < argc; ++i)
        settings.arguments.emplace_back(argv[i]);
    if (!crash::install(settings))
        return 5;
    const std::string how = argv[3];
    if (how == "segv") {
        crashBySegv();
    } else if (how == "divide") {
        crashByDivision();
    } else if (how == "abort") {
        crashByAbort();
    } else if (how == "overflow") {
        g_sink = crashByOverflow(0);
    } else if (how == "thread") {
        std::thread worker(crashInWorker);
        worker.join();
    } else if (how == "twothreads") {
        std::thread first(crashTogether);
        std::thread second(crashTogether);
        first.join();
        second.join();
    }
    return 6;
}
