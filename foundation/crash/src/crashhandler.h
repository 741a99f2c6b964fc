// The crash handler: installed once at start-up, it turns a fatal signal
// into a dump file in the data folder's "crashes" folder, starts the
// reporter copy of the program with that dump and lets the process end by
// the signal it got, so the exit status and a core handler still see it.
//
// Everything the handler needs (folder, reporter path, argument and
// environment arrays, the unwinder's first use) is prepared by install();
// the handler itself makes async-signal-safe calls only.
#pragma once

#include <string>
#include <vector>

namespace crash {

struct Settings {
    std::string dataFolder;  // the dumps go to <dataFolder>/crashes
    std::string domain;      // passed on to the reporter with --domain
    std::string product;
    std::string version;
    std::string build;
    // The options of this run that the reporter passes on when the user
    // restarts the client from it; they follow its own, as they are.
    std::vector<std::string> arguments;
};

// The folder the dumps are written to.
std::string crashFolder(const std::string& dataFolder);

// Prepares the crash folder (mode 0700), the reporter's arguments
// (--report <dump> --domain <domain>, then the run's options) and
// environment, gives the calling thread its alternate signal stack and
// installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// SIGTRAP, and a terminate handler that aborts. False (nothing installed)
// when the folder cannot be made ours or the program's path is unknown.
// A second call changes nothing and gives true.
bool install(const Settings& settings);
bool installed();

// Gives the calling thread an alternate signal stack of its own (64 KiB),
// so that the handler also runs when that thread's stack is exhausted;
// released when the thread ends. Every thread we start calls it once.
void prepareThread();

} // namespace crash
