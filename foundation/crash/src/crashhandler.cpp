/*
 * Installs handlers for fatal signals that write a binary dump file and then start this same
 * program as a reporter for it. install() copies every string the handler needs into heap buffers
 * beforehand, warms up the unwinder, gives the calling thread an alternate stack and registers
 * onFault for each signal in kSignals. The first thread to fault claims g_handlingThread, arms an
 * alarm watchdog, writes the dump through raw system calls, forks the reporter with the dump's
 * path and ends the process by raising the signal again. Other threads get an alternate stack only
 * if they call prepareThread().
 */
#include "crashhandler.h"

#include "dumpfile.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Read once in install() so that the reporter is started with a copy of the environment taken at
// install time.
extern char** environ;

namespace crash {

namespace {

// Each of these gets onFault as its handler in install().
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// Size of each thread's alternate stack: mapped by prepareThread() and unmapped by
// AlternateStack's destructor.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
// The handler gets this long to write the dump and start the reporter.
constexpr unsigned kWatchdogSeconds = 10;

// Written by install() before the handler exists, read by the handler only.
char* g_folder = nullptr;
// Length of g_folder without its terminator, so openDump() can copy it with memcpy instead of
// measuring it in the handler.
std::size_t g_folderLength = 0;
char* g_reporter = nullptr;
char* g_domain = nullptr;
char* g_product = nullptr;
char* g_version = nullptr;
char* g_build = nullptr;
// Rewritten in place by openDump() on each attempt; g_arguments[2] points at this buffer, so the
// reporter gets the name of the file actually created.
char* g_dumpPath = nullptr;  // room for the folder and a file name
// Null-terminated argument list for execve: reporter, "--report", dump path, "--domain", domain,
// then the settings' own arguments.
char** g_arguments = nullptr;
char** g_environment = nullptr;
bool g_installed = false;

// The thread that handles the first fault; 0 while none.
std::atomic<int> g_handlingThread{0};
// Kept so that onWatchdog() can end the process by the same signal that started the handling.
volatile sig_atomic_t g_signal = 0;

// Buffers of the handler: only the first faulting thread uses them.
std::uint64_t g_frames[kMaxFrames];
char g_copyBuffer[4096];

// Heap copy including the terminator; the copies are never freed and last for the whole process.
char* copyOf(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

int currentThread()
{
    // The kernel thread id is never 0, so it can mark the handling thread in g_handlingThread,
    // where 0 means none.
    return static_cast<int>(::syscall(SYS_gettid));
}

// ---------------------------------------------------------------- signal-safe

bool writeAll(int fd, const void* data, std::size_t length)
{
    // Loops over partial writes and retries after EINTR; any other error gives false.
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, at, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeRecord(int fd, std::uint32_t tag, const void* data, std::size_t length)
{
    // Each record is an 8-byte header, the tag and the length as 32-bit words, followed by the
    // payload.
    const std::uint32_t header[2] = {tag, static_cast<std::uint32_t>(length)};
    return writeAll(fd, header, sizeof header) && writeAll(fd, data, length);
}

bool writeText(int fd, std::uint32_t tag, const char* text)
{
    return writeRecord(fd, tag, text, std::strlen(text));
}

// Appends the decimal digits of value at out; gives the end.
char* appendNumber(char* out, unsigned long long value)
{
    // Digits come out least significant first and are copied back reversed: 305 gives '5','0','3'
    // and writes "305"; the do loop writes "0" for zero. No terminator is written.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* appendText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// Ends the process by the signal: default action, unblocked, raised again.
[[noreturn]] void endBySignal(int signal)
{
    // The default action keeps raise() from entering onFault again, and the unblock is needed
    // because a signal is blocked while its own handler runs.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The handler did not finish in time: the process still ends by its signal.
void onWatchdog(int)
{
    endBySignal(g_signal != 0 ? static_cast<int>(g_signal) : SIGABRT);
}

// <folder>/<seconds>-<pid>[-<attempt>].vlmdump, created new, ours alone.
int openDump(std::int64_t seconds)
{
    // Up to 16 names: attempt 0 has no suffix, attempts 1 to 15 add "-1" and so on; O_EXCL makes a
    // taken name fail with EEXIST and the next is tried, while any other error stops at once.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        char* out = g_dumpPath;
        std::memcpy(out, g_folder, g_folderLength);
        out += g_folderLength;
        *out++ = '/';
        out = appendNumber(out, static_cast<unsigned long long>(seconds));
        *out++ = '-';
        out = appendNumber(out, static_cast<unsigned long long>(::getpid()));
        if (attempt > 0) {
            *out++ = '-';
            out = appendNumber(out, attempt);
        }
        out = appendText(out, kDumpSuffix);
        *out = '\0';
        const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void writeRegisters(int fd, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    if (!uc)
        return;
#if defined(__x86_64__)
    // On x86_64 all NGREG general registers go out as 64-bit words in gregs order.
    std::uint64_t registers[NGREG];
    for (int i = 0; i < NGREG; ++i)
        registers[i] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[i]);
    writeRecord(fd, TagRegisters, registers, sizeof registers);
#elif defined(__aarch64__)
    // On aarch64: x0 to x30, then sp, pc and pstate, 34 words; other architectures write no
    // register record.
    std::uint64_t registers[34];
    for (int i = 0; i < 31; ++i)
        registers[i] = uc->uc_mcontext.regs[i];
    registers[31] = uc->uc_mcontext.sp;
    registers[32] = uc->uc_mcontext.pc;
    registers[33] = uc->uc_mcontext.pstate;
    writeRecord(fd, TagRegisters, registers, sizeof registers);
#else
    (void)fd;
#endif
}

void writeFrames(int fd, void* context)
{
    int count = 0;
    unw_cursor_t cursor;
    // UNW_INIT_SIGNAL_FRAME starts the walk at the interrupted code, not in the handler; it stops
    // at a failed read, an ip of 0, kMaxFrames or the last frame.
    if (context && unw_init_local2(&cursor, static_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0) {
        do {
            unw_word_t ip = 0;
            if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0)
                break;
            g_frames[count++] = ip;
        } while (count < kMaxFrames && unw_step(&cursor) > 0);
    }
    // Written even with no context, as a record of length 0.
    writeRecord(fd, TagFrames, g_frames, static_cast<std::size_t>(count) * sizeof g_frames[0]);
}

// The maps record comes last; its length is put in once the copy is done.
void writeMaps(int fd)
{
    // The header goes out with length 0 at a remembered offset and is patched afterwards by
    // pwrite, which leaves the file offset alone; if the maps can't be opened, the length stays 0.
    const off_t header = ::lseek(fd, 0, SEEK_CUR);
    const std::uint32_t empty[2] = {TagMaps, 0};
    if (header < 0 || !writeAll(fd, empty, sizeof empty))
        return;
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    std::uint32_t length = 0;
    for (;;) {
        const ssize_t got = ::read(maps, g_copyBuffer, sizeof g_copyBuffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (!writeAll(fd, g_copyBuffer, static_cast<std::size_t>(got)))
            break;
        length += static_cast<std::uint32_t>(got);
    }
    ::close(maps);
    ::pwrite(fd, &length, sizeof length, header + static_cast<off_t>(sizeof(std::uint32_t)));
}

bool writeDump(int signal, siginfo_t* info, void* context, int thread)
{
    // The same real-time seconds name the file and fill the time record.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int fd = openDump(now.tv_sec);
    if (fd < 0)
        return false;
    // Results of the single writes are ignored: the dump counts as written once the file was
    // created.
    writeAll(fd, kMagic, sizeof kMagic);
    writeAll(fd, &kFormatVersion, sizeof kFormatVersion);
    writeText(fd, TagProduct, g_product);
    writeText(fd, TagVersion, g_version);
    writeText(fd, TagBuild, g_build);
    const std::int32_t number = signal;
    writeRecord(fd, TagSignal, &number, sizeof number);
    const std::int32_t code = info ? info->si_code : 0;
    writeRecord(fd, TagCode, &code, sizeof code);
    const std::uint64_t address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    writeRecord(fd, TagAddress, &address, sizeof address);
    const std::int32_t pid = ::getpid();
    writeRecord(fd, TagPid, &pid, sizeof pid);
    const std::int32_t tid = thread;
    writeRecord(fd, TagTid, &tid, sizeof tid);
    const std::int64_t seconds = now.tv_sec;
    writeRecord(fd, TagTime, &seconds, sizeof seconds);
    writeRegisters(fd, context);
    writeFrames(fd, context);
    writeMaps(fd);
    ::close(fd);
    return true;
}

// The reporter runs as a process of its own: no descriptor of ours, a
// session of its own, the arguments as a list (never a command string).
void startReporter()
{
    // _Fork skips atfork handlers, and the parent returns at once without waiting for the child.
    const pid_t child = ::_Fork();
    if (child != 0)
        return;
    sigset_t none;
    // The child inherits the handler's blocked signals, so its mask is cleared before exec.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Where close_range is unavailable, each descriptor from 3 to 65535 is closed one at a time.
    if (::close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 65536; ++fd)
            ::close(fd);
    }
    ::setsid();
    ::execve(g_reporter, g_arguments, g_environment);
    ::_exit(127);
}

void onFault(int signal, siginfo_t* info, void* context)
{
    const int thread = currentThread();
    int expected = 0;
    // On failure expected holds the thread already handling, which tells a fault nested in the
    // handler from one in another thread.
    if (!g_handlingThread.compare_exchange_strong(expected, thread)) {
        // A fault while the handler runs in this thread ends the process at
        // once; another thread waits until the first one has ended it.
        if (expected == thread)
            endBySignal(signal);
        for (;;)
            ::pause();
    }
    g_signal = signal;
    // Armed only after the claim, so a write that hangs is cut short after kWatchdogSeconds by
    // onWatchdog().
    struct sigaction watchdog {};
    watchdog.sa_handler = onWatchdog;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, nullptr);
    ::alarm(kWatchdogSeconds);

    if (writeDump(signal, info, context, thread))
        startReporter();
    endBySignal(signal);
}

[[noreturn]] void onTerminate()
{
    static const char text[] = "Terminated by an uncaught exception\n";
    // Uses write() rather than streams; abort() then raises SIGABRT, which onFault turns into a
    // dump.
    writeAll(STDERR_FILENO, text, sizeof text - 1);
    std::abort();
}

// One per thread; at thread exit the alternate stack is disabled before its memory is unmapped.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kAlternateStackSize);
    }
};

thread_local AlternateStack t_alternateStack;

// The crash folder is made ours alone; an existing one must be a real folder
// of ours, not a link to somewhere else.
bool prepareFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat makes a symbolic link fail the S_ISDIR test, and the folder must belong to the
    // effective user; chmod then tightens an existing folder.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

std::string ownProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, and a result that fills the buffer may be cut off, so it is
    // treated as a failure and install() gives false.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path - 1)
        return std::string();
    return std::string(path, static_cast<std::size_t>(length));
}

// The unwinder reads the program's headers lazily: once here, so that the
// handler finds everything ready.
__attribute__((noinline)) void touchUnwinder()
{
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0)
        unw_step(&cursor);
}

} // namespace

// A data folder "data" gives "data/crashes".
std::string crashFolder(const std::string& dataFolder)
{
    return dataFolder + "/crashes";
}

bool installed()
{
    return g_installed;
}

void prepareThread()
{
    // A second call on the same thread does nothing; when mmap or sigaltstack fails, the thread
    // simply stays without an alternate stack.
    if (t_alternateStack.memory)
        return;
    void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAlternateStackSize);
        return;
    }
    t_alternateStack.memory = memory;
}

bool install(const Settings& settings)
{
    // A later call returns true without looking at the new settings.
    if (g_installed)
        return true;
    const std::string folder = crashFolder(settings.dataFolder);
    const std::string reporter = ownProgram();
    if (settings.dataFolder.empty() || reporter.empty() || !prepareFolder(folder))
        return false;

    g_folder = copyOf(folder);
    g_folderLength = folder.size();
    // Starts empty; the extra 128 bytes hold the '/', the numbers and the suffix that openDump()
    // appends.
    g_dumpPath = new char[folder.size() + 128];
    g_dumpPath[0] = '\0';
    g_reporter = copyOf(reporter);
    g_domain = copyOf(settings.domain);
    g_product = copyOf(settings.product);
    g_version = copyOf(settings.version);
    g_build = copyOf(settings.build);
    // Five fixed entries, the extra arguments and the closing null.
    g_arguments = new char*[5 + settings.arguments.size() + 1];
    g_arguments[0] = g_reporter;
    g_arguments[1] = copyOf("--report");
    g_arguments[2] = g_dumpPath;
    g_arguments[3] = copyOf("--domain");
    g_arguments[4] = g_domain;
    std::size_t next = 5;
    for (const std::string& argument : settings.arguments)
        g_arguments[next++] = copyOf(argument);
    g_arguments[next] = nullptr;
    std::size_t count = 0;
    while (environ && environ[count])
        ++count;
    g_environment = new char*[count + 1];
    for (std::size_t i = 0; i < count; ++i)
        g_environment[i] = copyOf(environ[i]);
    g_environment[count] = nullptr;

    // Everything the handler relies on is ready before the handlers are registered.
    touchUnwinder();
    prepareThread();

    struct sigaction action {};
    action.sa_sigaction = onFault;
    // SA_ONSTACK lets a fault from stack overflow still run the handler, on the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
    g_installed = true;
    return true;
}

} // namespace crash
