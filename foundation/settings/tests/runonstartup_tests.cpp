// Start at login as an XDG autostart entry: the entry a desktop accepts, its
// removal, and changes made to it outside the application.
#include "settings/linux/runonstartuphandler.h"
#include "logging/logmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using settings::RunOnStartupHandler;

namespace {

class AutostartEntry : public ::testing::Test
{
protected:
    void SetUp() override { removeEntry(); }
    void TearDown() override { removeEntry(); }

    static QString entryPath() { return settings_test::testConfigHome() + QStringLiteral("/autostart/velmora.desktop"); }
    static void removeEntry() { QDir(settings_test::testConfigHome() + QStringLiteral("/autostart")).removeRecursively(); }
    // Writes an entry the way a desktop or the user would, creating the autostart folder first.
    // ASSERT_TRUE inside this void helper ends only the helper, so a failed open lets the calling
    // test go on and fail on its later checks.
    static void writeEntry(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(entryPath()).absolutePath());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // desktop-file-validate's verdict: empty when the file passes.
    static QString validatorComplaints(const QString& path)
    {
        // A missing tool yields a non-empty complaint, so the caller's comparison with an empty
        // string fails instead of passing unchecked.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (tool.isEmpty())
            return QStringLiteral("desktop-file-validate is not installed");
        QProcess process;
        process.start(tool, {path});
        if (!process.waitForFinished(test_support::scaled(10000)))
            return QStringLiteral("desktop-file-validate did not finish");
        // The validator may print to either stream, so both are joined before looking for
        // "error:".
        const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        // A zero exit code still fails when any line says "error:". When the tool fails silently,
        // the exit code becomes the complaint, so a failure never reads as an empty string.
        if (process.exitCode() != 0 || output.contains(QStringLiteral("error:")))
            return output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
        return QString();
    }
};

TEST_F(AutostartEntry, EnablingWritesAnEntryTheDesktopAccepts)
{
    ASSERT_FALSE(RunOnStartupHandler::isAutostartEnabled());
    ASSERT_TRUE(RunOnStartupHandler::startOnOsStartup(true));
    EXPECT_EQ(RunOnStartupHandler::autostartEntryPath(), entryPath());
    ASSERT_TRUE(QFileInfo::exists(entryPath()));
    EXPECT_TRUE(RunOnStartupHandler::isAutostartEnabled());
    EXPECT_EQ(validatorComplaints(entryPath()), QString());
    const QString text = QString::fromUtf8(test_support::readFile(entryPath()));
    // The Exec line must hold this test binary's own path in double quotes and end right after it.
    // The entry therefore starts whichever program called startOnOsStartup.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\"\n")))
        << text.toStdString();
}

TEST_F(AutostartEntry, DisablingRemovesTheEntry)
{
    ASSERT_TRUE(RunOnStartupHandler::startOnOsStartup(true));
    ASSERT_TRUE(RunOnStartupHandler::startOnOsStartup(false));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(RunOnStartupHandler::isAutostartEnabled());
    // Disabling when no entry exists still reports success.
    EXPECT_TRUE(RunOnStartupHandler::startOnOsStartup(false));
}

TEST_F(AutostartEntry, EnablingTwiceLeavesTheEntryAlone)
{
    // An entry that is already there, with another Exec path, is kept as it is when enabling. The
    // old path surviving shows it was not rewritten.
    writeEntry("[Desktop Entry]\nType=Application\nName=Velmora\nExec=/opt/velmora/velmora\n");
    ASSERT_TRUE(RunOnStartupHandler::startOnOsStartup(true));
    EXPECT_TRUE(test_support::readFile(entryPath()).contains("/opt/velmora/velmora"));
}

// One entry text, written behind the handler's back, and whether isAutostartEnabled must read it
// as on.
struct SwitchedOffCase {
    const char* name;
    QByteArray entry;
    bool enabled;
};

// Gives gtest the case name to print instead of a byte dump of the struct.
void PrintTo(const SwitchedOffCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntryChangedOutside : public AutostartEntry, public ::testing::WithParamInterface<SwitchedOffCase>
{
};

// The entry is written directly, so isAutostartEnabled has to read the file at every check rather
// than remember an earlier answer. Enabling afterwards must leave an entry that reads as on, even
// over Hidden=true or X-GNOME-Autostart-enabled=false.
TEST_P(EntryChangedOutside, IsReadAtEveryCheck)
{
    writeEntry(GetParam().entry);
    EXPECT_EQ(RunOnStartupHandler::isAutostartEnabled(), GetParam().enabled);
    // Turning it on again gives an entry that is on.
    ASSERT_TRUE(RunOnStartupHandler::startOnOsStartup(true));
    EXPECT_TRUE(RunOnStartupHandler::isAutostartEnabled());
}

// Hidden=true counts only inside the [Desktop Entry] group. The last case puts it under an action
// group, and the entry is still expected to be on.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryChangedOutside,
    ::testing::Values(
        SwitchedOffCase{"Plain", "[Desktop Entry]\nType=Application\nName=Velmora\nExec=velmora\n", true},
        SwitchedOffCase{"Hidden", "[Desktop Entry]\nType=Application\nName=Velmora\nExec=velmora\nHidden=true\n", false},
        SwitchedOffCase{"GnomeSwitchedOff",
                        "[Desktop Entry]\nType=Application\nName=Velmora\nExec=velmora\nX-GNOME-Autostart-enabled=false\n",
                        false},
        SwitchedOffCase{"HiddenInAnotherGroup",
                        "[Desktop Entry]\nType=Application\nName=Velmora\nExec=velmora\n[Desktop Action x]\nHidden=true\n",
                        true}),
    [](const ::testing::TestParamInfo<SwitchedOffCase>& info) { return std::string(info.param.name); });

struct ExecCase {
    const char* name;
    QString path;
    QString exec;
};

void PrintTo(const ExecCase& c, std::ostream* os)
{
    *os << c.name;
}

// Pure checks of the handler's text functions, on paths that need quoting or escaping. No entry is
// written to the config home.
class ExecValue : public ::testing::TestWithParam<ExecCase>
{
};

TEST_P(ExecValue, QuotesAndEscapesTheProgramPath)
{
    EXPECT_EQ(RunOnStartupHandler::execArgument(GetParam().path), GetParam().exec);
}

// Writes entryText for each path to a temporary file and runs the validator on it. Unlike
// validatorComplaints, this asserts that the tool is installed, so a missing validator fails here.
TEST_P(ExecValue, EntryPassesTheValidator)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RunOnStartupHandler::entryText(GetParam().path));
    file.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(tool.isEmpty());
    QProcess process;
    process.start(tool, {path});
    ASSERT_TRUE(process.waitForFinished(test_support::scaled(10000)));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("error:")) << output.toStdString();
}

// Expected values written as C++ literals. For "/opt/$x/velmora" the actual Exec text is
// "/opt/\\$x/velmora" in quotes: a $ or a quote gets two backslashes, a backslash becomes four, a
// blank needs only the quotes, and % becomes %%.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecValue,
    ::testing::Values(ExecCase{"Plain", "/usr/bin/velmora", "\"/usr/bin/velmora\""},
                      ExecCase{"Blank", "/opt/my apps/velmora", "\"/opt/my apps/velmora\""},
                      ExecCase{"Dollar", "/opt/$x/velmora", "\"/opt/\\\\$x/velmora\""},
                      ExecCase{"Quote", "/opt/a\"b/velmora", "\"/opt/a\\\\\"b/velmora\""},
                      ExecCase{"Backslash", "/opt/a\\b/velmora", "\"/opt/a\\\\\\\\b/velmora\""},
                      ExecCase{"Percent", "/opt/100%/velmora", "\"/opt/100%%/velmora\""}),
    [](const ::testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

// A plain file named autostart stops the folder from being created. startOnOsStartup must then
// return false, leave the entry off, and log an ERROR line naming startOnOsStartup.
TEST_F(AutostartEntry, FailureToWriteIsReportedAndLogged)
{
    // A plain file where the autostart folder belongs.
    QDir().mkpath(settings_test::testConfigHome());
    QFile blocker(settings_test::testConfigHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("test.log"));
    auto* log = logging::LogManager::getInstance();
    log->setCurrentLevel(logging::ERROR);
    log->addDestination(logging::FILE_DESTINATION, logPath);
    const bool result = RunOnStartupHandler::startOnOsStartup(true);
    // The log destination is detached right after the call, so it holds only what that call wrote.
    // The blocking file is deleted before the checks, so it is gone even when one of them fails.
    log->removeDestination(logging::FILE_DESTINATION, logPath);
    QFile::remove(blocker.fileName());

    EXPECT_FALSE(result);
    EXPECT_FALSE(RunOnStartupHandler::isAutostartEnabled());
    const QString logText = QString::fromUtf8(test_support::readFile(logPath));
    EXPECT_TRUE(logText.contains(QStringLiteral("[ERROR]: startOnOsStartup:"))) << logText.toStdString();
}

} // namespace
