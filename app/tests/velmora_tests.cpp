// Starts the program in a throw-away home, as a user would on a first start,
// and reads what it left behind: the data folder, the log file with its
// banner and threshold, the settings file and the interface language.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/stat.h>

namespace {

const QByteArray banner = "\n\n############### RE Duvoro Log ############";

class VelmoraStart : public ::testing::Test
{
protected:
    struct Run {
        int exitCode = -1;
        bool served = false;
        bool finished = false;
        QByteArray output;
    };

    // Starts the program, waits until it serves as the running instance
    // (its socket in the runtime folder), then asks it to end with SIGTERM
    // as the desktop's session does.
    // `serving` runs with the process's id while it serves, before it is
    // asked to end.
    Run start(const QStringList& arguments, const QString& workingFolder = QString(),
              const std::function<void(qint64)>& whileServing = {})
    {
        QDir().mkpath(runtimeFolder());
        // What an earlier start left there says nothing about this one.
        for (const QFileInfo& entry : QDir(runtimeFolder()).entryInfoList(QDir::System | QDir::Files))
            QFile::remove(entry.filePath());
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(workingFolder.isEmpty() ? home() : workingFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(test_support::buildPath(QStringLiteral(VELMORA_EXECUTABLE)), arguments);
        Run run;
        run.served = test_support::waitUntil(
            [&] { return serving() || process.state() == QProcess::NotRunning; }, 30000)
                     && serving();
        if (run.served && whileServing && process.state() != QProcess::NotRunning)
            whileServing(process.processId());
        if (process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        run.finished = process.waitForFinished(test_support::scaled(30000));
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAll();
        return run;
    }

    // A start beside the running one: it hands over and ends.
    Run startBeside(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(home());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(test_support::buildPath(QStringLiteral(VELMORA_EXECUTABLE)), arguments);
        Run run;
        run.finished = process.waitForFinished(test_support::scaled(60000));
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAll();
        return run;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No system bus: sleep and wake are not what these cases look at.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home() + QStringLiteral("/no-system-bus"));
        return environment;
    }

    // Whether a socket of the single instance is in the runtime folder.
    bool serving() const
    {
        for (const QFileInfo& entry : QDir(runtimeFolder()).entryInfoList(QDir::System | QDir::Files)) {
            struct stat info {};
            if (::stat(QFile::encodeName(entry.filePath()).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
                return true;
        }
        return false;
    }

    QString runtimeFolder() const { return home() + QStringLiteral("/run"); }
    QString home() const { return m_home.path(); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString dataFolder() const { return dataHome() + QStringLiteral("/velmora"); }
    QString logFile() const { return dataFolder() + QStringLiteral("/velmora.log"); }
    QString settingsFile() const { return configHome() + QStringLiteral("/Velmora/REDuvoro.conf"); }

    QTemporaryDir m_home;
};

TEST_F(VelmoraStart, CreatesTheDataFolderAndALogFileWithTheBanner)
{
    const Run run = start({});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_TRUE(QFileInfo(dataFolder()).isDir());
    const QByteArray log = test_support::readFile(logFile());
    EXPECT_TRUE(log.startsWith(banner)) << log.toStdString();
    EXPECT_TRUE(log.contains("[INFO]: Data folder: " + dataFolder().toUtf8())) << log.toStdString();
    EXPECT_TRUE(log.contains("threshold INFO")) << log.toStdString();
    EXPECT_FALSE(log.contains("[DEBUG]")) << log.toStdString();
    // The entries go to standard output as well.
    EXPECT_TRUE(run.output.contains("[INFO]: Data folder: ")) << run.output.toStdString();
}

// Once the window stands (the instance serves), the program has neither the
// sound effects' loader nor the web engine, and has built no dial pad and no
// call-window manager: they come with their first use or with the session.
// The release check is prepared after the window.
TEST_F(VelmoraStart, AtItsFirstWindowWhatOnlyLaterUseNeedsIsNotThere)
{
    QStringList threads;
    QByteArray maps;
    const Run run = start({QStringLiteral("--fulllog")}, QString(), [&](qint64 pid) {
        const QString task = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& thread : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            threads << QString::fromUtf8(test_support::readFile(task + QLatin1Char('/') + thread + QStringLiteral("/comm")))
                           .trimmed();
        maps = test_support::readFile(QStringLiteral("/proc/%1/maps").arg(pid));
        // The release check comes after the window.
        test_support::waitUntil([&] { return test_support::readFile(logFile()).contains("initializing versionChecker"); },
                                30000);
    });
    ASSERT_TRUE(run.served) << run.output.toStdString();
    ASSERT_FALSE(threads.isEmpty());
    ASSERT_TRUE(maps.contains("libQt6Widgets"));
    for (const QString& thread : threads)
        EXPECT_FALSE(thread.startsWith(QStringLiteral("QSampleCache"))) << thread.toStdString();
    EXPECT_FALSE(maps.contains("libQt6WebEngineCore"));
    ASSERT_TRUE(run.finished);
    const QByteArray log = test_support::readFile(logFile());
    // The window and its controller were there, with the notification manager.
    ASSERT_TRUE(log.contains("MainWindowControllerBase()")) << log.toStdString();
    ASSERT_TRUE(log.contains("NotificationManager()")) << log.toStdString();
    EXPECT_FALSE(log.contains("DialPadContainerWidgetController()")) << log.toStdString();
    EXPECT_FALSE(log.contains("CallWindowManager()")) << log.toStdString();
    const qsizetype window = log.indexOf("MainWindowControllerBase()");
    const qsizetype check = log.indexOf("initializing versionChecker");
    ASSERT_GE(check, 0) << log.toStdString();
    EXPECT_GT(check, window) << log.toStdString();
}

TEST_F(VelmoraStart, WritesTheSettingsDefaultsOnceAndLeavesThemOnTheNextStart)
{
    ASSERT_EQ(start({}).exitCode, 0);
    const QByteArray first = test_support::readFile(settingsFile());
    ASSERT_TRUE(first.contains("[Application]\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\nLanguage=1033\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\nSpeakerDevice=-1|Default\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\nPathToReceivedFiles=" + home().toUtf8() + "/Downloads\n")) << first.toStdString();

    ASSERT_EQ(start({}).exitCode, 0);
    EXPECT_EQ(test_support::readFile(settingsFile()), first);
}

TEST_F(VelmoraStart, LogFileIsTruncatedAtEachStart)
{
    ASSERT_EQ(start({}).exitCode, 0);
    const QByteArray first = test_support::readFile(logFile());
    ASSERT_EQ(start({}).exitCode, 0);
    const QByteArray second = test_support::readFile(logFile());
    // One run's lines only: what a start logs after its window varies with
    // the machine's pace, so the two sizes need not match.
    EXPECT_EQ(first.count(banner), 1);
    EXPECT_EQ(second.count(banner), 1);
    EXPECT_LT(second.size(), first.size() + first.size() / 2);
}

// A second start hands over to the running copy and ends without touching
// its log: the running copy's log keeps its start and what it writes after
// the hand-over, with nothing in between (no truncation, no hole of zero
// bytes where the file was cut under it).
TEST_F(VelmoraStart, ASecondStartLeavesTheRunningCopysLogWhole)
{
    QByteArray before;
    Run second;
    const Run first = start({QStringLiteral("--fulllog")}, QString(), [&](qint64) {
        // The first start's own lines, up to its window.
        ASSERT_TRUE(test_support::waitUntil([&] { return test_support::readFile(logFile()).contains("Data folder"); }));
        before = test_support::readFile(logFile());
        second = startBeside({QStringLiteral("--fulllog")});
        // The running copy heard the second start and wrote so.
        EXPECT_TRUE(test_support::waitUntil(
            [&] { return test_support::readFile(logFile()).contains("the main window is brought forward"); }, 30000))
            << test_support::readFile(logFile()).toStdString();
    });
    ASSERT_TRUE(first.served) << first.output.toStdString();
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    const QByteArray log = test_support::readFile(logFile());
    EXPECT_TRUE(log.startsWith(before)) << log.toStdString();
    EXPECT_EQ(log.count(banner), 1) << log.toStdString();
    EXPECT_FALSE(log.contains('\0')) << "zero bytes at " << log.indexOf('\0');
    EXPECT_TRUE(log.contains("the main window is brought forward")) << log.toStdString();
    // What the second start logged went to its output only.
    EXPECT_TRUE(second.output.contains("[INFO]: Data folder: ")) << second.output.toStdString();
}

// The mode bits of a path, as the shell shows them (0 when missing).
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : 0;
}

bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// Under the usual umask new files are readable by every local user; the
// chat history, the log and the settings must not be.
class PrivateData : public VelmoraStart
{
protected:
    void SetUp() override { m_savedUmask = ::umask(022); }
    void TearDown() override { ::umask(m_savedUmask); }
    QString settingsFolder() const { return QFileInfo(settingsFile()).absolutePath(); }

    mode_t m_savedUmask = 0;
};

TEST_F(PrivateData, FoldersAndFilesOfAFirstStartAreTheUsersAlone)
{
    const Run run = start({});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(modeOf(dataFolder()), 0700);
    EXPECT_EQ(modeOf(logFile()), 0600);
    EXPECT_EQ(modeOf(settingsFolder()), 0700);
    EXPECT_EQ(modeOf(settingsFile()), 0600);
    // Folders the start had to make above them are private as well.
    EXPECT_EQ(modeOf(dataHome()), 0700);
    EXPECT_EQ(modeOf(configHome()), 0700);
    const QByteArray log = test_support::readFile(logFile());
    EXPECT_FALSE(log.contains("Private data")) << log.toStdString();
}

TEST_F(PrivateData, WhatAnOlderVersionLeftOpenIsNarrowedAtStartWithALogLine)
{
    const QString transfers = dataFolder() + QStringLiteral("/transfers");
    const QString received = transfers + QStringLiteral("/picture.png");
    const QString database = dataFolder() + QStringLiteral("/ann@velmora.test.db");
    ASSERT_TRUE(QDir().mkpath(transfers));
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    for (const QString& path : {received, database, logFile(), settingsFile()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    for (const QString& folder : {dataFolder(), transfers, settingsFolder()})
        ASSERT_TRUE(setMode(folder, 0755));
    for (const QString& file : {received, database, logFile(), settingsFile()})
        ASSERT_TRUE(setMode(file, 0644));

    const Run run = start({});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const QString& folder : {dataFolder(), transfers, settingsFolder()})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    for (const QString& file : {received, database, logFile(), settingsFile()})
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    const QByteArray log = test_support::readFile(logFile());
    for (const QString& folder : {dataFolder(), transfers, settingsFolder()})
        EXPECT_TRUE(log.contains("[WARNING]: Private data: " + folder.toUtf8()
                                 + " was open to other users (mode 0755); narrowed to 0700"))
            << log.toStdString();
    EXPECT_TRUE(log.contains("Private data: " + database.toUtf8() + " was open to other users (mode 0644)"))
        << log.toStdString();
    // The settings written into the narrowed file are there.
    EXPECT_TRUE(test_support::readFile(settingsFile()).contains("Language=1033"));
}

struct ThresholdCase {
    const char* name;
    QStringList arguments;
    const char* threshold;  // named in the log, or null when INFO entries are not written
    bool debugWritten;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogOptions : public VelmoraStart, public ::testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(LogOptions, ChooseTheThreshold)
{
    const Run run = start(GetParam().arguments);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QByteArray log = test_support::readFile(logFile());
    ASSERT_TRUE(log.startsWith(banner));
    if (GetParam().threshold)
        EXPECT_TRUE(log.contains(QByteArray("threshold ") + GetParam().threshold + "\n")
                    || log.endsWith(QByteArray("threshold ") + GetParam().threshold))
            << log.toStdString();
    else
        EXPECT_FALSE(log.contains("[INFO]")) << log.toStdString();
    EXPECT_EQ(log.contains("[DEBUG]: Arguments: "), GetParam().debugWritten) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, LogOptions,
    ::testing::Values(ThresholdCase{"None", {}, "INFO", false},
                      ThresholdCase{"FullLog", {"--fulllog"}, "ENABLE_ALL", true},
                      ThresholdCase{"HttpLog", {"--httplog"}, "HTTP", true},
                      ThresholdCase{"XmppLogWritesOnlyTraffic", {"--xmpplog"}, nullptr, false},
                      ThresholdCase{"FullLogWinsOverXmppLog", {"--xmpplog", "--fulllog"}, "ENABLE_ALL", true},
                      ThresholdCase{"XmppLogWinsOverHttpLog", {"--httplog", "--xmpplog"}, nullptr, false}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(VelmoraStart, InterfaceLanguageComesFromTheSettings)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile settings(settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Application]\nLanguage=1034\n");
    settings.close();
    ASSERT_EQ(start({}).exitCode, 0);
    const QByteArray log = test_support::readFile(logFile());
    EXPECT_TRUE(log.contains("Interface language: es (from the settings)")) << log.toStdString();
}

TEST_F(VelmoraStart, LanguageOptionLoadsAFileOfTheWorkingFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(test_support::binaryDir() + QStringLiteral("/foundation/internationalization/ReDuvoro_es.qm"),
                            folder.filePath(QStringLiteral("spanish.qm"))));
    ASSERT_EQ(start({QStringLiteral("--language"), QStringLiteral("spanish")}, folder.path()).exitCode, 0);
    const QByteArray log = test_support::readFile(logFile());
    EXPECT_TRUE(log.contains("[INFO]: LINGUIST - We load the file: " + folder.path().toUtf8() + "/spanish"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("(--language spanish)")) << log.toStdString();
}

} // namespace
