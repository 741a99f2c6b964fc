/*
 * Reads back the binary dump the crash handler writes and turns its frame addresses into named
 * frames. readDumpFile confirms that a path names a regular file directly inside the crash folder,
 * no larger than kMaxDumpSize and starting with the magic, and hands back its bytes. parseDump
 * walks the tag and length records of those bytes into a Dump. resolveFrames then gives the dump's
 * maps text to libdw, which is loaded with dlopen on first use, to find module, function and
 * source line for each address; signalName turns the recorded signal number into text.
 */
#include "dumpfile.h"

#include "crashhandler.h"

#include <elfutils/libdwfl.h>

#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crash {

namespace {

// Copies sizeof(T) bytes at offset at into value, in host byte order, and gives false when fewer
// remain. Testing at > size first keeps size - at from wrapping around as an unsigned value.
template <typename T>
bool readValue(const std::string& bytes, std::size_t at, T* value)
{
    if (at > bytes.size() || bytes.size() - at < sizeof(T))
        return false;
    std::memcpy(value, bytes.data() + at, sizeof(T));
    return true;
}

// A record whose length differs from the field's size is ignored and the field keeps its default
// of zero; an 8-byte record for the int signal leaves signal at 0.
template <typename T>
void takeNumber(const std::string& record, T* value)
{
    if (record.size() == sizeof(T))
        std::memcpy(value, record.data(), sizeof(T));
}

// Whole 64-bit words only: a 20-byte record gives two words and its last four bytes are dropped,
// and an empty record empties the vector.
void takeWords(const std::string& record, std::vector<std::uint64_t>* words)
{
    words->resize(record.size() / sizeof(std::uint64_t));
    if (!words->empty())
        std::memcpy(words->data(), record.data(), words->size() * sizeof(std::uint64_t));
}

// Resolves links, "." and ".." and gives the empty string when the path does not exist, which
// readDumpFile then treats as a folder mismatch.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

// Null gives the empty string. A name the demangler rejects, such as an extern "C" function's
// plain name, comes back unchanged; the unique_ptr frees the buffer __cxa_demangle allocates with
// malloc.
std::string demangled(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

} // namespace

bool hasMagic(const std::string& bytes)
{
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// The result is built in a local Dump and moved out only on success, so a failed parse leaves
// *dump as it was; a null dump just validates. A tag seen twice keeps the later record.
bool parseDump(const std::string& bytes, Dump* dump)
{
    if (!hasMagic(bytes))
        return false;
    Dump result;
    std::size_t at = sizeof kMagic;
    // The version sits right after the eight magic bytes, at offset 8.
    if (!readValue(bytes, at, &result.formatVersion) || result.formatVersion != kFormatVersion)
        return false;
    at += sizeof(std::uint32_t);
    while (at < bytes.size()) {
        std::uint32_t header[2];
        if (!readValue(bytes, at, &header))
            return false;
        at += sizeof header;
        // readValue has just made sure the 8 header bytes exist, so at is at most the size here. A
        // header of tag 1 and length 100 followed by only 5 bytes gives 5 < 100 and the whole dump
        // is refused.
        if (bytes.size() - at < header[1])
            return false;
        const std::string record = bytes.substr(at, header[1]);
        at += header[1];
        switch (header[0]) {
        case TagProduct: result.product = record; break;
        case TagVersion: result.version = record; break;
        case TagBuild: result.build = record; break;
        case TagSignal: takeNumber(record, &result.signal); break;
        case TagCode: takeNumber(record, &result.code); break;
        case TagAddress: takeNumber(record, &result.address); break;
        case TagPid: takeNumber(record, &result.pid); break;
        case TagTid: takeNumber(record, &result.tid); break;
        case TagTime: takeNumber(record, &result.time); break;
        case TagRegisters: takeWords(record, &result.registers); break;
        case TagFrames: takeWords(record, &result.frames); break;
        case TagMaps: result.maps = record; break;
        default: break;  // a record of a later version
        }
    }
    if (dump)
        *dump = std::move(result);
    return true;
}

// The checks run in order: folder, link, file type, size, magic; the first failing one decides the
// result.
DumpCheck readDumpFile(const std::string& path, const std::string& dataFolder, std::string* bytes)
{
    // A path without any slash, such as a bare relative name, is refused at once.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return DumpCheck::NotInCrashFolder;
    const std::string name = path.substr(slash + 1);
    const std::string folder = realPath(crashFolder(dataFolder));
    // The resolved parent must equal the resolved crash folder: "crashes/../../home.vlmdump" has
    // parent "crashes/../..", which resolves two levels up, and "crashes/sub/a.vlmdump" resolves
    // to the sub folder, so both are refused. A slash at position 0 makes the root the parent.
    if (name.empty() || name == "." || name == ".." || folder.empty()
        || realPath(slash == 0 ? std::string("/") : path.substr(0, slash)) != folder)
        return DumpCheck::NotInCrashFolder;
    // O_NOFOLLOW makes open fail with ELOOP when the last component is a symbolic link. O_NONBLOCK
    // keeps open from waiting on a named pipe before fstat can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? DumpCheck::NotRegularFile : DumpCheck::Missing;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return DumpCheck::NotRegularFile;
    }
    // The size is checked again while reading, because the file can grow after fstat. A file of
    // exactly kMaxDumpSize bytes still passes.
    if (static_cast<unsigned long long>(info.st_size) > kMaxDumpSize) {
        ::close(fd);
        return DumpCheck::TooLarge;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error, like end of file, ends the loop and
        // whatever was read is then checked.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > kMaxDumpSize) {
            ::close(fd);
            return DumpCheck::TooLarge;
        }
    }
    ::close(fd);
    // Only the magic is checked here; the record structure is left to parseDump.
    if (!hasMagic(content))
        return DumpCheck::NotADump;
    if (bytes)
        *bytes = std::move(content);
    return DumpCheck::Ok;
}

namespace {

// The frames are resolved by the reporter copy of the program only, through
// elfutils' libdw: it is loaded then, not with every start of the program.
struct DwflLibrary {
    // Each pointer has the exact type of the libdw function it is bound to, taken with decltype
    // from libdwfl.h, so calls are type-checked though libdw is not linked.
    decltype(&::dwfl_linux_proc_find_elf) linuxProcFindElf = nullptr;
    decltype(&::dwfl_standard_find_debuginfo) standardFindDebuginfo = nullptr;
    decltype(&::dwfl_begin) begin = nullptr;
    decltype(&::dwfl_end) end = nullptr;
    decltype(&::dwfl_report_begin) reportBegin = nullptr;
    decltype(&::dwfl_linux_proc_maps_report) linuxProcMapsReport = nullptr;
    decltype(&::dwfl_report_end) reportEnd = nullptr;
    decltype(&::dwfl_addrmodule) addrModule = nullptr;
    decltype(&::dwfl_module_info) moduleInfo = nullptr;
    decltype(&::dwfl_module_addrname) moduleAddrName = nullptr;
    decltype(&::dwfl_module_getsrc) moduleGetSrc = nullptr;
    decltype(&::dwfl_lineinfo) lineInfo = nullptr;
    // True only when every symbol above was found.
    bool loaded = false;
};

template <typename Function>
bool bindDwfl(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

// Null when libdw cannot be loaded: the frames keep their addresses only.
const DwflLibrary* dwflLibrary()
{
    // The lambda runs once, on the first call, with thread-safe initialization of the
    // function-local static. A failed load is remembered too, so later calls never retry. The
    // handle is never closed, which keeps the bound pointers valid.
    static const DwflLibrary library = [] {
        DwflLibrary dw;
        void* handle = ::dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return dw;
        // The && chain stops at the first missing symbol and leaves loaded false.
        dw.loaded = bindDwfl(handle, "dwfl_linux_proc_find_elf", dw.linuxProcFindElf)
                    && bindDwfl(handle, "dwfl_standard_find_debuginfo", dw.standardFindDebuginfo)
                    && bindDwfl(handle, "dwfl_begin", dw.begin) && bindDwfl(handle, "dwfl_end", dw.end)
                    && bindDwfl(handle, "dwfl_report_begin", dw.reportBegin)
                    && bindDwfl(handle, "dwfl_linux_proc_maps_report", dw.linuxProcMapsReport)
                    && bindDwfl(handle, "dwfl_report_end", dw.reportEnd)
                    && bindDwfl(handle, "dwfl_addrmodule", dw.addrModule)
                    && bindDwfl(handle, "dwfl_module_info", dw.moduleInfo)
                    && bindDwfl(handle, "dwfl_module_addrname", dw.moduleAddrName)
                    && bindDwfl(handle, "dwfl_module_getsrc", dw.moduleGetSrc)
                    && bindDwfl(handle, "dwfl_lineinfo", dw.lineInfo);
        return dw;
    }();
    return library.loaded ? &library : nullptr;
}

} // namespace

std::vector<Frame> resolveFrames(const Dump& dump)
{
    // Each address becomes a Frame first, so the result has one entry per dumped frame, in the
    // same order, even when nothing resolves.
    std::vector<Frame> frames;
    for (std::uint64_t address : dump.frames) {
        Frame frame;
        frame.address = address;
        frames.push_back(frame);
    }
    if (frames.empty() || dump.maps.empty())
        return frames;
    const DwflLibrary* dw = dwflLibrary();
    if (!dw)
        return frames;

    // Static because the callbacks hold its address. The callbacks are built once from the first
    // dw, which is the same static library on every call.
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {dw->linuxProcFindElf, dw->standardFindDebuginfo, nullptr,
                                             &debugInfoPath};
    Dwfl* dwfl = dw->begin(&callbacks);
    if (!dwfl)
        return frames;
    // fmemopen needs a writable buffer, so the maps are copied out of the const dump; the copy
    // outlives the stream, which is closed a few lines below.
    std::string maps = dump.maps;
    FILE* stream = ::fmemopen(maps.data(), maps.size(), "r");
    if (!stream) {
        dw->end(dwfl);
        return frames;
    }
    // The maps text is reported as the module layout, so libdw opens the ELF files at the paths
    // and load addresses the crashed process had.
    dw->reportBegin(dwfl);
    dw->linuxProcMapsReport(dwfl, stream);
    std::fclose(stream);
    dw->reportEnd(dwfl, nullptr, nullptr);

    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame& frame = frames[i];
        // Every frame but the innermost holds a return address: the call
        // that made it ends one byte before.
        const Dwarf_Addr at = i == 0 || frame.address == 0 ? frame.address : frame.address - 1;
        Dwfl_Module* module = dw->addrModule(dwfl, at);
        // An address no reported module holds keeps only its address, with an empty module.
        if (!module)
            continue;
        const char* file = nullptr;
        const char* name = dw->moduleInfo(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file, nullptr);
        frame.module = name ? name : (file ? file : "");
        frame.function = demangled(dw->moduleAddrName(module, at));
        if (Dwfl_Line* line = dw->moduleGetSrc(module, at)) {
            int number = 0;
            const char* source = dw->lineInfo(line, nullptr, &number, nullptr, nullptr, nullptr);
            if (source)
                frame.sourceFile = source;
            frame.line = number;
        }
    }
    // Names and file names were already copied into std::string, so ending the session that owns
    // them is harmless.
    dw->end(dwfl);
    return frames;
}

// Only the six signals the handler is installed for get a name; 15, for example, gives "signal
// 15".
std::string signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace crash
