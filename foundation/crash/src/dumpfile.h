// The dump file the crash handler writes, and its reader.
//
// Layout (host byte order): the magic "VLMDUMP\n", a 32-bit format version,
// then records, each a 32-bit tag, a 32-bit length and that many bytes. The
// maps record (a copy of procfs self/maps) comes last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crash {

constexpr char kMagic[8] = {'V', 'L', 'M', 'D', 'U', 'M', 'P', '\n'};
constexpr std::uint32_t kFormatVersion = 1;
// A dump larger than this is no dump of ours.
constexpr std::size_t kMaxDumpSize = 8 * 1024 * 1024;
constexpr int kMaxFrames = 128;
// The name every dump file ends with.
constexpr char kDumpSuffix[] = ".vlmdump";

enum RecordTag : std::uint32_t {
    TagProduct = 1,
    TagVersion = 2,
    TagBuild = 3,
    TagSignal = 4,     // int32
    TagCode = 5,       // int32, si_code
    TagAddress = 6,    // uint64, si_addr
    TagPid = 7,        // int32
    TagTid = 8,        // int32
    TagTime = 9,       // int64, seconds since the epoch
    TagRegisters = 10, // uint64 each, in the order of the machine's signal context
    TagFrames = 11,    // uint64 each, the innermost first
    TagMaps = 12,      // text
};

struct Dump {
    std::uint32_t formatVersion = 0;
    std::string product;
    std::string version;
    std::string build;
    int signal = 0;
    int code = 0;
    std::uint64_t address = 0;
    int pid = 0;
    int tid = 0;
    std::int64_t time = 0;
    std::vector<std::uint64_t> registers;
    std::vector<std::uint64_t> frames;
    std::string maps;
};

bool hasMagic(const std::string& bytes);

// Reads the records of a dump; false for bytes without the magic, of
// another format version or with a record running past the end.
bool parseDump(const std::string& bytes, Dump* dump);

enum class DumpCheck {
    Ok,
    Missing,         // no such file, or it cannot be read
    NotInCrashFolder,
    NotRegularFile,  // a symbolic link, a folder, a device...
    TooLarge,
    NotADump,        // no magic of ours
};

// Reads the dump at path only when it is a regular file (not a symbolic
// link) directly in <dataFolder>/crashes, at most kMaxDumpSize bytes and
// starting with our magic. bytes gets its content on Ok.
DumpCheck readDumpFile(const std::string& path, const std::string& dataFolder, std::string* bytes);

// One frame of a dump, resolved against the files of its maps.
struct Frame {
    std::uint64_t address = 0;
    std::string module;    // the file, empty when no mapping holds the address
    std::string function;  // demangled, empty when unknown
    std::string sourceFile;
    int line = 0;
};

// Resolves the frames with the debugging information of the files the maps
// name (libdw); addresses of return frames are looked up one byte earlier,
// inside the call.
std::vector<Frame> resolveFrames(const Dump& dump);

// The signal's name ("SIGSEGV"), or its number.
std::string signalName(int signal);

} // namespace crash
