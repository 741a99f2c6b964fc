// The crash handler in a real crash: a child program that links only the
// crash layer crashes in each way; the process must end by its signal, leave
// exactly one dump of ours in the crash folder and start the reporter (the
// same program, which records its arguments) with the dump's path.
#include <gtest/gtest.h>

#include "crash/crashhandler.h"
#include "crash/dumpfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The test process's own environment, copied by crashChild with one entry replaced.
extern char** environ;

namespace {

// Exact wants 0x10, the pointer crashBySegv writes through. FirstFrame wants the innermost frame,
// the faulting instruction, as for the division. Any leaves the address unchecked.
enum class Address { Exact, FirstFrame, Any };

// One way to crash: the child's how word, the signal the process must end by, and a function name
// expected among the first eight resolved frames.
struct CrashCase {
    const char* how;
    int signal;
    const char* function;  // among the innermost frames
    Address address;
};

// Found by gtest through argument-dependent lookup, so failure messages name the case by its how
// word.
void PrintTo(const CrashCase& c, std::ostream* os)
{
    *os << c.how;
}

class CrashHandler : public ::testing::TestWithParam<CrashCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Blanks and quotes: the path reaches the reporter as one argument.
        dataFolder = home.path() + QStringLiteral("/data folder \"quoted\" 'too'");
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        // The record lies in home, outside the data folder, so it never counts as a file in the
        // crash folder.
        record = home.filePath(QStringLiteral("reporter-arguments"));
    }

    // Runs the child and gives its wait status.
    int crashChild(const std::string& how)
    {
        const std::string child = QFile::encodeName(test_support::buildPath(QStringLiteral(CRASH_CHILD))).toStdString();
        std::vector<std::string> arguments = {child, dataFolder.toStdString(), domain, how};
        arguments.insert(arguments.end(), runOptions.begin(), runOptions.end());
        // These pointers point into arguments, which must stay alive until posix_spawn has run;
        // the list ends with a null, as exec requires.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        // Any existing CRASH_CHILD_RECORD entry is dropped, so that the child and the reporter it
        // starts see only the entry added below.
        for (char** at = environ; *at; ++at) {
            if (std::string(*at).rfind("CRASH_CHILD_RECORD=", 0) != 0)
                environment.emplace_back(*at);
        }
        environment.push_back("CRASH_CHILD_RECORD=" + record.toStdString());
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        // No file actions or attributes. -1 stands for a failed spawn or wait.
        if (::posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        // Waits for the child only, not for the reporter it starts, hence the later wait for the
        // record.
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        return status;
    }

    // Hidden and System are listed too, so a leftover dot-file or other entry counts against the
    // single dump expected.
    QStringList dumps() const
    {
        return QDir(crashFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QString crashFolder() const { return dataFolder + QStringLiteral("/crashes"); }

    QTemporaryDir home;
    QString dataFolder;
    QString record;
    const std::string domain = "example.org";
    // The options of the crashed run, which a restart from the reporter
    // starts with again: a server, a value with blanks and quotes, an empty
    // one.
    const std::vector<std::string> runOptions = {"--customXmppServer", "127.0.0.1:5999", "--logname",
                                                 "my \"own\" log.txt", "--callstats", ""};
};

TEST_P(CrashHandler, EndsBySignalWithOneDumpAndStartsTheReporter)
{
    const CrashCase& c = GetParam();
    const int status = crashChild(c.how);
    // The process must end by the signal itself, not by an exit status.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    // The folder and the dump are the user's alone.
    struct stat folderInfo {};
    ASSERT_EQ(::lstat(QFile::encodeName(crashFolder()).constData(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);
    const QStringList files = dumps();
    // A single file even for twothreads, where two threads fault at about the same time.
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    const QString dumpPath = crashFolder() + QLatin1Char('/') + files.first();
    EXPECT_TRUE(files.first().endsWith(QLatin1String(crash::kDumpSuffix)));
    struct stat dumpInfo {};
    ASSERT_EQ(::lstat(QFile::encodeName(dumpPath).constData(), &dumpInfo), 0);
    EXPECT_EQ(dumpInfo.st_mode & 0777, 0600u);

    std::string bytes;
    // The same checks the reporter makes before it reads a dump.
    ASSERT_EQ(crash::readDumpFile(dumpPath.toStdString(), dataFolder.toStdString(), &bytes), crash::DumpCheck::Ok);
    crash::Dump dump;
    ASSERT_TRUE(crash::parseDump(bytes, &dump));
    EXPECT_EQ(dump.signal, c.signal);
    EXPECT_EQ(dump.product, "VelmoraDesktop");
    EXPECT_EQ(dump.version, "1.7");
    EXPECT_EQ(dump.build, "0");
    EXPECT_GT(dump.pid, 0);
    EXPECT_GT(dump.tid, 0);
    EXPECT_GT(dump.time, 0);
    EXPECT_FALSE(dump.registers.empty());
    ASSERT_FALSE(dump.frames.empty());
    EXPECT_LE(dump.frames.size(), static_cast<std::size_t>(crash::kMaxFrames));
    // The maps must name the child's own file, which resolveFrames needs to find its symbols.
    EXPECT_NE(dump.maps.find("crash_child"), std::string::npos);
    if (c.address == Address::Exact) {
        EXPECT_EQ(dump.address, 0x10u);
    } else if (c.address == Address::FirstFrame) {
        EXPECT_EQ(dump.address, dump.frames.front());
    }

    // The crashing function by its name, from the debugging information.
    const std::vector<crash::Frame> frames = crash::resolveFrames(dump);
    bool named = false;
    std::string seen;
    // Only the first eight frames are searched, because C library frames, such as those of abort,
    // can come before the crashing function; seen collects them for the failure message.
    for (std::size_t i = 0; i < frames.size() && i < 8; ++i) {
        seen += frames[i].function + " (" + frames[i].module + ") ";
        named = named || frames[i].function == c.function;
    }
    EXPECT_TRUE(named) << seen;

    // The reporter got the list --report <dump> --domain <domain> and then
    // the run's own options, each argument as it is, the program by its own
    // path.
    ASSERT_TRUE(test_support::waitUntil([&] { return QFileInfo::exists(record); }, 10000));
    // Each argument ends with a zero byte, as the child writes them. argv[0] is the child's
    // canonical path with links resolved, and the empty run option shows up as a lone zero byte.
    QByteArray expected = QFile::encodeName(QFileInfo(test_support::buildPath(QStringLiteral(CRASH_CHILD))).canonicalFilePath())
                          + '\0' + "--report" + '\0' + QFile::encodeName(dumpPath) + '\0' + "--domain" + '\0'
                          + QByteArray::fromStdString(domain) + '\0';
    for (const std::string& option : runOptions)
        expected += QByteArray::fromStdString(option) + '\0';
    EXPECT_EQ(test_support::readFile(record), expected);
}

// The name generator makes the how word the test's suffix, e.g. .../segv; all six words are plain
// letters, as gtest names require.
INSTANTIATE_TEST_SUITE_P(
    Ways, CrashHandler,
    ::testing::Values(CrashCase{"segv", SIGSEGV, "crashBySegv", Address::Exact},
                      CrashCase{"divide", SIGFPE, "crashByDivision", Address::FirstFrame},
                      CrashCase{"abort", SIGABRT, "crashByAbort", Address::Any},
                      CrashCase{"overflow", SIGSEGV, "crashByOverflow", Address::Any},
                      CrashCase{"thread", SIGSEGV, "crashBySegv", Address::Exact},
                      CrashCase{"twothreads", SIGSEGV, "crashBySegv", Address::Exact}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.how); });

// --- The reporter's check of the dump it is given --------------------------

class DumpFileCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        data = home.filePath(QStringLiteral("data"));
        // The crash folder must exist beforehand, because readDumpFile resolves it and refuses
        // every path when it cannot.
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/crashes")));
    }
    // Gives the path even when opening failed; the EXPECT records that, and the check then sees
    // whatever is there.
    QString write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    crash::DumpCheck check(const QString& path)
    {
        std::string bytes;
        return crash::readDumpFile(path.toStdString(), data.toStdString(), &bytes);
    }
    // Magic plus version make 12 bytes with no records. A larger size is padded with 'x', so
    // dumpBytes(kMaxDumpSize) is a file of exactly that many bytes, which readDumpFile still
    // accepts.
    static QByteArray dumpBytes(int size = 0)
    {
        QByteArray bytes(crash::kMagic, sizeof crash::kMagic);
        const std::uint32_t version = crash::kFormatVersion;
        bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
        if (size > bytes.size())
            bytes.append(QByteArray(size - bytes.size(), 'x'));
        return bytes;
    }
    QString crashes() const { return data + QStringLiteral("/crashes/"); }

    QTemporaryDir home;
    QString data;
};

TEST_F(DumpFileCheck, OnlyOurDumpsDirectlyInTheCrashFolderAreTaken)
{
    EXPECT_EQ(check(write(crashes() + QStringLiteral("a.vlmdump"), dumpBytes())), crash::DumpCheck::Ok);
    EXPECT_EQ(check(write(crashes() + QStringLiteral("big.vlmdump"), dumpBytes(int(crash::kMaxDumpSize)))),
              crash::DumpCheck::Ok);
    EXPECT_EQ(check(write(crashes() + QStringLiteral("bigger.vlmdump"), dumpBytes(int(crash::kMaxDumpSize) + 1))),
              crash::DumpCheck::TooLarge);
    EXPECT_EQ(check(write(crashes() + QStringLiteral("other.vlmdump"), "not a dump")), crash::DumpCheck::NotADump);
    EXPECT_EQ(check(write(home.filePath(QStringLiteral("home.vlmdump")), dumpBytes())),
              crash::DumpCheck::NotInCrashFolder);
    // The name is home.vlmdump and the parent crashes/../.. resolves to home, not to the crash
    // folder.
    EXPECT_EQ(check(crashes() + QStringLiteral("../../home.vlmdump")), crash::DumpCheck::NotInCrashFolder);
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("home.vlmdump")), crashes() + QStringLiteral("link.vlmdump")));
    // The link lies in the crash folder, so the folder check passes; open then fails with ELOOP.
    EXPECT_EQ(check(crashes() + QStringLiteral("link.vlmdump")), crash::DumpCheck::NotRegularFile);
    ASSERT_TRUE(QDir().mkpath(crashes() + QStringLiteral("sub")));
    EXPECT_EQ(check(write(crashes() + QStringLiteral("sub/a.vlmdump"), dumpBytes())),
              crash::DumpCheck::NotInCrashFolder);
    // The parent of sub is the crash folder, so only fstat refuses it, as a directory.
    EXPECT_EQ(check(crashes() + QStringLiteral("sub")), crash::DumpCheck::NotRegularFile);
    EXPECT_EQ(check(crashes() + QStringLiteral("gone.vlmdump")), crash::DumpCheck::Missing);
    // No slash at all, so refused before any lookup.
    EXPECT_EQ(check(QStringLiteral("relative.vlmdump")), crash::DumpCheck::NotInCrashFolder);
}

TEST_F(DumpFileCheck, ARecordRunningPastTheEndIsRefused)
{
    QByteArray bytes = dumpBytes();
    const std::uint32_t header[2] = {crash::TagProduct, 100};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append("short");
    // Tag 1 with length 100 but only the 5 bytes of "short" after the header. A null dump is
    // allowed when only validating.
    EXPECT_FALSE(crash::parseDump(bytes.toStdString(), nullptr));
    // A dump with no records at all is valid.
    EXPECT_TRUE(crash::parseDump(dumpBytes().toStdString(), nullptr));
}

} // namespace
