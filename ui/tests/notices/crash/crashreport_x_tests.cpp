// The whole crash path with the real program on an X screen of its own (the
// xdesktop server): velmora --generateonecrash in a throw-away home dies by
// SIGFPE, the reporter copy it starts shows its window, and the user sends
// the report (to the crash-collection stub over HTTPS on loopback) with
// Close, or with Restart, which goes on into the sign-in screen.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

class CrashRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile displayFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"));
        VELMORA_REQUIRE_PEER(displayFile.open(QIODevice::ReadOnly), "the xdesktop server");
        display = QString::fromUtf8(displayFile.readAll()).trimmed();
        // The reporter outlives the crashed program: it comes to us, so its
        // end can be waited for.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

        // The test CA and the stub's certificate, shared by the cases.
        const QString certs = test_support::testCertificates(QStringLiteral("example.org"));
        ASSERT_FALSE(certs.isEmpty()) << "the test certificates could not be made (openssl)";
        const QString portFile = work.filePath(QStringLiteral("port"));
        stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stub.start(QStringLiteral("/usr/bin/python3"),
                   {test_support::sourcePath(QStringLiteral(CRASHREPORT_STUB)), QStringLiteral("--cert"), certs + QStringLiteral("/server.crt"),
                    QStringLiteral("--key"), certs + QStringLiteral("/server.key"), QStringLiteral("--port-file"),
                    portFile});
        ASSERT_TRUE(stub.waitForStarted(test_support::scaled(5000)));
        ASSERT_TRUE(test_support::waitUntil([&] { return stub.canReadLine(); }, 10000));
        ASSERT_EQ(stub.readLine().trimmed(), QByteArray("READY"));
        const int port = test_support::readFile(portFile).trimmed().toInt();
        ASSERT_GT(port, 0);

        // Every web address of the program goes to the stub, which is
        // trusted through the test CA.
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/.config/Velmora")));
        QSettings settings(home.path() + QStringLiteral("/.config/Velmora/REDuvoro.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), certs + QStringLiteral("/ca.crt"));
        settings.setValue(QStringLiteral("Behavior/WebHostOverride"), QStringLiteral("127.0.0.1:%1").arg(port));
        settings.setValue(QStringLiteral("Behavior/CrashReportHost"), QStringLiteral("crashreports.example.org"));
        settings.setValue(QStringLiteral("Behavior/UseProxy"), false);
        settings.sync();
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        if (reporter > 0 && ::kill(reporter, 0) == 0) {
            ::kill(reporter, SIGKILL);
            ::waitpid(reporter, nullptr, 0);
        }
        // A reporter whose window was never found is still our child and
        // holds our output open: nothing of a failed run outlives it.
        for (const qint64 pid : leftBehindPids()) {
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), nullptr, 0);
        }
        stub.kill();
        stub.waitForFinished(test_support::scaled(3000));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-system-bus"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-session-bus"));
        return environment;
    }
    QString runtimeFolder() const { return home.path() + QStringLiteral("/run"); }
    QString dataFolder() const { return home.path() + QStringLiteral("/.local/share/velmora"); }
    QString crashFolder() const { return dataFolder() + QStringLiteral("/crashes"); }
    QStringList dumps() const { return QDir(crashFolder()).entryList(QDir::Files); }

    // Runs a tool on the X screen; its standard output.
    QByteArray tool(const QString& program, const QStringList& arguments, bool* ok = nullptr, int timeoutMs = 30000)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        const bool finished = process.waitForFinished(test_support::scaled(timeoutMs)) && process.exitCode() == 0;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(test_support::scaled(3000));
        }
        if (ok)
            *ok = finished;
        return process.readAllStandardOutput().trimmed();
    }
    // A window's id once it shows; the program starts slowly on a loaded
    // two-core machine, so this waits long.
    QString findWindow(const QString& title)
    {
        // Searched again until found: a window that goes away while the
        // search looks at it (the reporter's, as the program restarts) ends
        // that search with an X error.
        const QDeadlineTimer deadline = test_support::scaledDeadline(120000);
        while (!deadline.hasExpired()) {
            bool ok = false;
            const QByteArray id = tool(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), title},
                                       &ok, 30000);
            const QByteArray first = id.split('\n').first().trimmed();
            if (ok && !first.isEmpty())
                return QString::fromLatin1(first);
            test_support::processEventsFor(200);
        }
        return QString();
    }
    QImage shoot(const QString& window, const QString& name)
    {
        const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        tool(QStringLiteral("import"), {QStringLiteral("-window"), window, path});
        return QImage(path);
    }

    // velmora --generateonecrash: ends by SIGFPE, leaves one dump and its
    // reporter's window.
    void crash()
    {
        QProcess velmora;
        velmora.setProcessEnvironment(environment());
        velmora.setWorkingDirectory(home.path());
        velmora.setProcessChannelMode(QProcess::ForwardedChannels);
        velmora.start(test_support::buildPath(QStringLiteral(VELMORA_EXECUTABLE)),
                      {QStringLiteral("--generateonecrash"), QStringLiteral("--domain"), QStringLiteral("example.org")});
        ASSERT_TRUE(velmora.waitForFinished(test_support::scaled(60000)));
        ASSERT_EQ(velmora.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(velmora.exitCode(), SIGFPE);
        ASSERT_EQ(dumps().size(), 1) << dumps().join(QLatin1Char(' ')).toStdString();
        window = findWindow(QStringLiteral("^Velmora Crash Reporter$"));
        ASSERT_FALSE(window.isEmpty()) << whatHappened().toStdString();
        reporter = tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}).toInt();
        ASSERT_GT(reporter, 0);
        tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    }
    // Clicks at a place measured from the window's lower right corner.
    void clickFromCorner(int fromRight, int fromBottom)
    {
        const QByteArray geometry = tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        int width = 0;
        int height = 0;
        for (const QByteArray& line : geometry.split('\n')) {
            if (line.startsWith("WIDTH="))
                width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                         QString::number(width - fromRight), QString::number(height - fromBottom),
                                         QStringLiteral("click"), QStringLiteral("1")});
    }
    // The reporter's exit status once it has ended.
    int reporterEnd(int timeoutMs)
    {
        int status = -1;
        test_support::waitUntil([&] { return ::waitpid(reporter, &status, WNOHANG) == reporter; }, timeoutMs);
        reporter = 0;
        return status;
    }
    QList<QJsonObject> requests()
    {
        output += stub.readAllStandardOutput();
        QList<QJsonObject> list;
        for (const QByteArray& line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty() && object.value(QStringLiteral("path")) == QStringLiteral("/submit/"))
                list.append(object);
        }
        return list;
    }
    // Our children other than the stub: whatever the program and its
    // reporter left running comes to us.
    QStringList leftBehind()
    {
        QStringList found;
        for (const qint64 pid : leftBehindPids()) {
            const QByteArray stat = test_support::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            found << QString::fromLatin1(stat.left(stat.lastIndexOf(')') + 1));
        }
        return found;
    }
    QList<qint64> leftBehindPids()
    {
        QList<qint64> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || pid == stub.processId())
                continue;
            const QByteArray stat = test_support::readFile(QStringLiteral("/proc/%1/stat").arg(entry));
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == ::getpid())
                found << pid;
        }
        return found;
    }
    // What a failed wait reports: the children still running and the
    // program's own log.
    QString whatHappened()
    {
        return QStringLiteral("running: %1\nlog:\n%2")
            .arg(leftBehind().join(QLatin1Char(' ')),
                 QString::fromUtf8(test_support::readFile(dataFolder() + QStringLiteral("/velmora.log")).right(4000)));
    }
    QStringList partNames(const QJsonObject& request)
    {
        QStringList names;
        for (const QJsonValue& part : request.value(QStringLiteral("parts")).toArray())
            names << part.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    QTemporaryDir home;
    QTemporaryDir work;
    QProcess stub;
    QByteArray output;
    QString display;
    QString window;
    pid_t reporter = 0;
};

const QStringList kParts = {QStringLiteral("Email"),   QStringLiteral("Comments"), QStringLiteral("ProductName"),
                            QStringLiteral("Version"), QStringLiteral("BuildID"),  QStringLiteral("Log"),
                            QStringLiteral("upload_file_minidump")};

TEST_F(CrashRun, TheReporterComesUpAndCloseSendsTheReport)
{
    crash();
    const QImage feedback = shoot(window, QStringLiteral("crash-reporter-x-feedback.png"));
    ASSERT_FALSE(feedback.isNull());
    // The comment box has the focus: Shift+Tab reaches the details button.
    tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                     QStringLiteral("I pressed the crash button")});
    tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+Tab")});
    QImage before;
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            before = shoot(window, QStringLiteral("crash-reporter-x-typed.png"));
            return !before.isNull() && before != feedback;
        },
        20000));
    tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
    // The details page is mostly text: far more dark pixels than before.
    auto darkPixels = [](const QImage& image) {
        int count = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return count;
    };
    QImage details;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            details = shoot(window, QStringLiteral("crash-reporter-x-details.png"));
            return !details.isNull() && darkPixels(details) > 2 * darkPixels(before);
        },
        20000));
    tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});  // << Back

    clickFromCorner(160, 22);  // Close
    EXPECT_EQ(reporterEnd(30000), 0);
    const QList<QJsonObject> seen = requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(partNames(seen.first()), kParts);
    const QJsonArray parts = seen.first().value(QStringLiteral("parts")).toArray();
    EXPECT_EQ(QByteArray::fromPercentEncoding(
                  QByteArray::fromBase64(parts.at(1).toObject().value(QStringLiteral("value_b64")).toString().toLatin1())),
              QByteArray("I pressed the crash button"));
    // The crashed run's log, with its last words.
    EXPECT_TRUE(QByteArray::fromPercentEncoding(
                    QByteArray::fromBase64(parts.at(5).toObject().value(QStringLiteral("value_b64")).toString().toLatin1()))
                    .contains("--generateonecrash: dividing by zero"));
    EXPECT_TRUE(dumps().isEmpty());
    EXPECT_TRUE(test_support::waitUntil([&] { return leftBehind().isEmpty(); }))
        << leftBehind().join(QLatin1Char(' ')).toStdString();
}

TEST_F(CrashRun, RestartSendsAndGoesOnToTheSignInScreen)
{
    crash();
    clickFromCorner(60, 22);  // Restart Velmora
    const QString main = findWindow(QStringLiteral("^Velmora$"));
    ASSERT_FALSE(main.isEmpty()) << whatHappened().toStdString();
    EXPECT_EQ(tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), main}).toInt(), reporter);
    EXPECT_TRUE(test_support::waitUntil([&] { return requests().size() == 1; }, 20000));
    EXPECT_TRUE(test_support::waitUntil([&] { return dumps().isEmpty(); }, 20000));
    shoot(QStringLiteral("root"), QStringLiteral("crash-reporter-x-restarted.png"));
    ASSERT_FALSE(requests().isEmpty());
    EXPECT_EQ(partNames(requests().first()), kParts);
    ::kill(reporter, SIGTERM);
    const int status = reporterEnd(30000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(test_support::waitUntil([&] { return leftBehind().isEmpty(); }))
        << leftBehind().join(QLatin1Char(' ')).toStdString();
}

} // namespace
