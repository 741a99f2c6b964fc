/*
 * Checks the logging facility through the process-wide LogManager. The fixture sends standard
 * output to a string stream and adds a fresh log file, and table-driven cases cover file
 * permissions, held files, the threshold rules, running numbers, lazy formatting, sink
 * replacement, secrets, head formats, Latin-1 output and removal. Because every test shares the
 * one manager, TearDown puts back the threshold, the head type and the destinations. Checks on the
 * running number compare relative values only, since earlier tests have already advanced it.
 */
#include "logging/logmanager.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testsupport.h"

#include <sys/stat.h>

#include <iostream>
#include <sstream>

namespace {

using namespace logging;

// Captures standard output and gives the manager a fresh log file; restores
// the manager's threshold and destinations afterwards.
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary directory the file path has no place to live, so the test
        // stops here.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("velmora.log");
        // rdbuf returns the old buffer, kept for TearDown; the manager's standard output writes
        // now land in captured.
        oldCout = std::cout.rdbuf(captured.rdbuf());
        // Every test writes through the manager's standard output and this file.
        LogManager::getInstance()->addDestination(FILE_DESTINATION, path);
    }
    void TearDown() override
    {
        auto* manager = LogManager::getInstance();
        // Removal by path drops this test's file; the standard output destination from the
        // manager's constructor stays.
        manager->removeDestination(FILE_DESTINATION, path);
        manager->removeDestination(XMPP_DESTINATION, QString());
        manager->removeDestination(P2P_DESTINATION, QString());
        // ERROR and the basic head are the manager's starting state, so the next test begins from
        // it.
        manager->setCurrentLevel(ERROR);
        manager->setHeadline(BASIC_HEADLINE);
        // cout is restored last, after every destination change.
        std::cout.rdbuf(oldCout);
    }
    QString fileText() const
    {
        QFile file(path);
        // A missing file reads as empty, so a check on its text fails instead of crashing.
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // The level names of the written entries, in order.
    QStringList writtenLevels() const
    {
        QStringList levels;
        // Matches the basic head only; an extended head would not match and yields no level.
        QRegularExpression head("\\n\\d+ \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d \\[([A-Z0-9_]+)\\]: ");
        auto it = head.globalMatch(fileText());
        while (it.hasNext())
            levels << it.next().captured(1);
        return levels;
    }
    void writeOneOfEach()
    {
        // One entry per real level, ENABLE_ALL and DISABLE_ALL excluded, in rising order, so
        // writtenLevels lists them in that order.
        for (LogLevel level : {MEMORY, HTTP, XMPP, P2P, DEBUG, INFO, WARNING, ERROR, FATAL})
            LogManager::getInstance()->getLogger(level, 1, "src/test.cpp") << "x";
    }

    QTemporaryDir dir;
    QString path;
    std::stringstream captured;
    std::streambuf* oldCout = nullptr;
};

// The log holds traffic at the XMPP levels: only its owner may read it,
// under the usual umask too, and also when an older version left it open.
struct LogFileModeCase {
    const char* name;
    // A nonzero mode is applied with chmod before the destination opens.
    int existingMode;  // 0: no file yet
};

void PrintTo(const LogFileModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogFileMode : public ::testing::TestWithParam<LogFileModeCase>
{
};

TEST_P(LogFileMode, IsTheOwnersAlone)
{
    QTemporaryDir folder;
    const QString log = folder.filePath("velmora.log");
    const QByteArray name = QFile::encodeName(log);
    // Existing-file cases write text that the truncation must remove.
    if (GetParam().existingMode) {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older run");
        old.close();
        ASSERT_EQ(::chmod(name.constData(), static_cast<mode_t>(GetParam().existingMode)), 0);
    }
    // Umask 022 alone would give a new file 0644, so the expected 0600 comes from FileDestination;
    // the old mask is put back for later tests.
    const mode_t saved = ::umask(022);
    {
        // The scope closes the file before its mode and content are read.
        FileDestination destination(log);
        destination << QStringLiteral("\nan entry");
    }
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat(name.constData(), &info), 0);
    // Masking with 07777 keeps the permission bits and drops the file type.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const QByteArray text = test_support::readFile(log);
    EXPECT_TRUE(text.startsWith(FileDestination::banner)) << text.toStdString();
    // Example: ReadableByAll starts at 0644 with old text and must end at 0600 holding only the
    // banner and the entry.
    EXPECT_FALSE(text.contains("an older run"));
}

INSTANTIATE_TEST_SUITE_P(Files, LogFileMode,
                         ::testing::Values(LogFileModeCase{"New", 0}, LogFileModeCase{"ReadableByAll", 0644},
                                           LogFileModeCase{"WritableByGroup", 0660},
                                           LogFileModeCase{"Private", 0600}),
                         [](const ::testing::TestParamInfo<LogFileModeCase>& info) {
                             return std::string(info.param.name);
                         });

// A held log file: a start that hands over to the running copy must leave
// that copy's log (the same file) as it is; the copy that stays opens it
// and finds every entry made before.
struct HeldFileCase {
    const char* name;
    bool opened;  // else dropped (the start that hands over and ends)
};

void PrintTo(const HeldFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldLogFile : public LoggingTest, public ::testing::WithParamInterface<HeldFileCase>
{
};

TEST_P(HeldLogFile, TouchesNothingUntilOpenedThenHoldsEveryEntry)
{
    const QString held = dir.filePath("held.log");
    // Content of another copy's log, which the held destination must leave unchanged until it is
    // opened.
    const QByteArray running = QByteArray(FileDestination::banner) + "\n1 2030-01-01T00:00:00 [INFO]: the running copy";
    {
        QFile file(held);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(running);
    }
    auto* manager = LogManager::getInstance();
    // The held file sits beside the fixture's open file in the main logger.
    manager->addHeldFile(held);
    LOG_ENTRY(ERROR) << "before " << 1;
    LOG_ENTRY(FATAL) << "before " << 2;
    // Entries so far are only in memory, so the file is byte for byte as before.
    EXPECT_EQ(test_support::readFile(held), running);
    if (!GetParam().opened) {
        // Dropping the held destination discards its kept texts without opening the file.
        manager->removeDestination(FILE_DESTINATION, held);
        LOG_ENTRY(ERROR) << "after";
        EXPECT_EQ(test_support::readFile(held), running);
        return;
    }
    // Opening truncates the other copy's line and writes the banner and the two kept entries
    // first.
    manager->openHeldFile(held);
    LOG_ENTRY(ERROR) << "after";
    // A second opening truncates nothing.
    manager->openHeldFile(held);
    manager->removeDestination(FILE_DESTINATION, held);
    const QString text = QString::fromUtf8(test_support::readFile(held));
    // Anchored at both ends: the old copy's line is gone and no entry appears twice.
    const QRegularExpression whole("^\\n\\n#+ RE Duvoro Log #+"
                                   "\\n\\d+ \\S+ \\[ERROR\\]: before 1"
                                   "\\n\\d+ \\S+ \\[FATAL\\]: before 2"
                                   "\\n\\d+ \\S+ \\[ERROR\\]: after$");
    EXPECT_TRUE(whole.match(text).hasMatch()) << text.toStdString();
    // The kept entries reached standard output when they were made.
    EXPECT_NE(captured.str().find("[ERROR]: before 1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Starts, HeldLogFile,
                         ::testing::Values(HeldFileCase{"TheCopyThatStaysOpensIt", true},
                                           HeldFileCase{"TheCopyThatHandsOverDropsIt", false}),
                         [](const ::testing::TestParamInfo<HeldFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LoggingTest, FileOpensWithBannerAndEntryFollowsOnNextLine)
{
    LOG_ENTRY(ERROR) << "first " << 42;
    const QString text = fileText();
    ASSERT_TRUE(text.startsWith("\n\n############### RE Duvoro Log ############\n"));
    QRegularExpression entry("^\\n\\n#+ RE Duvoro Log #+\\n(\\d+) \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d "
                             "\\[ERROR\\]: first 42$");
    EXPECT_TRUE(entry.match(text).hasMatch()) << text.toStdString();
    EXPECT_NE(captured.str().find("[ERROR]: first 42"), std::string::npos);
}

struct ThresholdCase {
    const char* name;
    LogLevel threshold;
    bool xmppSink;
    bool p2pSink;
    QStringList written;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class LoggingThreshold : public LoggingTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(LoggingThreshold, WritesOnlyWhatTheRulesLetThrough)
{
    const ThresholdCase& c = GetParam();
    auto* manager = LogManager::getInstance();
    manager->setCurrentLevel(c.threshold);
    // Sinks are added after the threshold is set; the order does not matter, since target reads
    // both on every call.
    if (c.xmppSink)
        manager->addDestination(XMPP_DESTINATION, QString());
    if (c.p2pSink)
        manager->addDestination(P2P_DESTINATION, QString());
    writeOneOfEach();
    // Levels come back in writing order, which matches the order of each table row.
    EXPECT_EQ(writtenLevels(), c.written);
    // Asked beforehand, the manager says the same of each level.
    const QStringList names = {"MEMORY", "HTTP", "XMPP", "P2P", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
    const LogLevel levels[] = {MEMORY, HTTP, XMPP, P2P, DEBUG, INFO, WARNING, ERROR, FATAL};
    // isWritten uses the same target() as getLogger, so the two must agree on each level.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(manager->isWritten(levels[i]), c.written.contains(names.at(i))) << names.at(i).toStdString();
}

// XmppOnlyWithSinks gives the same list as XmppOnly because with threshold XMPP only those two
// levels pass either way; DisableAllWithXmppSink shows a sink passing a level the threshold
// blocks.
INSTANTIATE_TEST_SUITE_P(
    Table, LoggingThreshold,
    ::testing::Values(
        ThresholdCase{"Info", INFO, false, false, {"INFO", "WARNING", "ERROR", "FATAL"}},
        ThresholdCase{"InfoWithXmppSink", INFO, true, false, {"XMPP", "INFO", "WARNING", "ERROR", "FATAL"}},
        ThresholdCase{"XmppOnly", XMPP, false, false, {"XMPP", "P2P"}},
        ThresholdCase{"XmppOnlyWithSinks", XMPP, true, true, {"XMPP", "P2P"}},
        ThresholdCase{"DisableAllWithXmppSink", DISABLE_ALL, true, false, {"XMPP"}},
        ThresholdCase{"DisableAll", DISABLE_ALL, false, false, {}},
        ThresholdCase{"EnableAll", ENABLE_ALL, false, false,
                      {"MEMORY", "HTTP", "XMPP", "P2P", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"}},
        ThresholdCase{"Http", HTTP, false, false,
                      {"HTTP", "XMPP", "P2P", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggingTest, RunningNumberCountsWrittenEntriesOnly)
{
    auto* manager = LogManager::getInstance();
    // Counts are compared relatively, since earlier tests have already advanced the process-wide
    // counter.
    manager->setCurrentLevel(INFO);
    LOG_ENTRY(INFO) << "a";
    const int first = Headline::lineCounter.loadRelaxed();
    // Below INFO, so it gets the discarding logger and makes no head.
    LOG_ENTRY(DEBUG) << "dropped";
    LOG_ENTRY(WARNING) << "b";
    EXPECT_EQ(Headline::lineCounter.loadRelaxed(), first + 1);
    QRegularExpression numbers("\\n(\\d+) ");
    QList<int> seen;
    auto it = numbers.globalMatch(fileText());
    while (it.hasNext())
        seen << it.next().captured(1).toInt();
    ASSERT_EQ(seen.size(), 2);
    // The two file entries carry consecutive numbers, because the dropped one took none.
    EXPECT_EQ(seen[1], seen[0] + 1);
}

// A value that counts how often it is formatted.
struct Formatted {
    int* count;
};
QTextStream& operator<<(QTextStream& stream, const Formatted& value)
{
    // Each call increments the counter the test owns.
    ++*value.count;
    return stream << "formatted";
}

// Entries below the threshold cost no formatting: the busy paths ask for
// them on every stanza.
TEST_F(LoggingTest, DroppedEntriesFormatNothing)
{
    auto* manager = LogManager::getInstance();
    manager->setCurrentLevel(WARNING);
    int count = 0;
    // The whole chain stays on the discarding logger, which returns before any QTextStream is
    // made.
    LOG_ENTRY(DEBUG) << "dropped " << Formatted{&count} << 42;
    LOG_ENTRY(INFO) << Formatted{&count};
    EXPECT_EQ(count, 0);
    LOG_ENTRY(WARNING) << "kept " << Formatted{&count};
    // The kept entry formats its value exactly once.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(fileText().contains(QStringLiteral("kept formatted")));
    EXPECT_FALSE(fileText().contains(QStringLiteral("dropped")));
}

TEST_F(LoggingTest, XmppSinkReEmitsAndReplacementDisconnectsOldListener)
{
    auto* manager = LogManager::getInstance();
    manager->addDestination(XMPP_DESTINATION, QString());
    auto first = manager->getXMPPLogger();
    // The spy is attached before the sink is replaced.
    QSignalSpy firstSpy(first.get(), &XMPPLogger::printMessage);
    manager->addDestination(XMPP_DESTINATION, QString());
    auto second = manager->getXMPPLogger();
    // A second XMPP_DESTINATION makes a new sink instead of keeping the old one.
    ASSERT_NE(first, second);
    QSignalSpy secondSpy(second.get(), &XMPPLogger::printMessage);
    LOG_ENTRY(XMPP) << "<presence/>";
    // The first sink still exists, held by first, but the manager no longer routes entries to it.
    EXPECT_EQ(firstSpy.count(), 0);
    ASSERT_EQ(secondSpy.count(), 2);  // the head, then the text
    EXPECT_EQ(secondSpy.at(1).at(0).toString(), "<presence/>");
    EXPECT_TRUE(fileText().endsWith("[XMPP]: <presence/>"));
}

TEST_F(LoggingTest, SecretsAreNeverWritten)
{
    // The non-template Secret overload wins over the member template, so "***" is printed and the
    // secret text is never formatted.
    LOG_ENTRY(ERROR) << "password=" << secret("hunter2") << " done";
    EXPECT_TRUE(fileText().endsWith("[ERROR]: password=*** done"));
    EXPECT_EQ(captured.str().find("hunter2"), std::string::npos);
    EXPECT_EQ(fileText().indexOf("hunter2"), -1);
}

TEST_F(LoggingTest, ExtendedHeadNamesFileAndLine)
{
    auto* manager = LogManager::getInstance();
    manager->setHeadline(EXTENDED_HEADLINE);
    // getLogger takes the file name as given; the extended head writes it, a dot and the line.
    manager->getLogger(ERROR, 77, "src/roster.cpp") << "x";
    EXPECT_TRUE(QRegularExpression("T\\d\\d:\\d\\d:\\d\\d File: src/roster.cpp\\.77 \\[ERROR\\]: x$")
                    .match(fileText())
                    .hasMatch());
}

TEST_F(LoggingTest, StandardOutputIsLatin1WithQuestionMarks)
{
    // A text built from UTF-8 bytes with one character Latin-1 can hold and one it cannot.
    LOG_ENTRY(ERROR) << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac");
    // Standard output has the Latin-1 byte and a question mark, while the file keeps the full
    // UTF-8 text.
    EXPECT_NE(captured.str().find("caf\xe9 ?"), std::string::npos);
    EXPECT_TRUE(fileText().endsWith(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")));
}

struct RemoveCase {
    const char* name;
    DestinationType type;
    bool samePath;
    bool stdRemains;
    bool fileRemains;
};

void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

bool test_file_ends(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // True only if the own file was still attached when the probe was printed.
    return file.readAll().endsWith("probe");
}

class LoggingRemove : public LoggingTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(LoggingRemove, RemovesExactlyTheMatchingDestinations)
{
    const RemoveCase& c = GetParam();
    // A separate Logger, not the manager, so only these two destinations exist.
    Logger logger;
    logger.addDestination(STD_DESTINATION, QString());
    const QString own = dir.filePath("own.log");
    logger.addDestination(FILE_DESTINATION, own);
    // For standard output an empty path matches and "x" does not; for files only the same path
    // matches.
    QString target = c.type == FILE_DESTINATION ? (c.samePath ? own : dir.filePath("other.log"))
                                                : (c.samePath ? QString() : QString("x"));
    logger.removeDestination(c.type, target);
    // Cleared so the comparison sees the probe alone.
    captured.str("");
    logger.print("probe");
    EXPECT_EQ(captured.str() == "probe", c.stdRemains);
    EXPECT_EQ(test_file_ends(own), c.fileRemains);
}

// Only StdEmptyPath and FileSamePath remove anything, each exactly its own destination.
INSTANTIATE_TEST_SUITE_P(Table, LoggingRemove,
                         ::testing::Values(RemoveCase{"StdEmptyPath", STD_DESTINATION, true, false, true},
                                           RemoveCase{"StdOtherPath", STD_DESTINATION, false, true, true},
                                           RemoveCase{"FileSamePath", FILE_DESTINATION, true, true, false},
                                           RemoveCase{"FileOtherPath", FILE_DESTINATION, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
