#include "testsupport.h"

#include <map>
#include <memory>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace test_support {

namespace {

// How often a wait looks at its condition again when no event came: what a
// condition reads without an event to announce it (a file another process
// writes, a port that starts to listen) is seen this late at most. Between
// looks the thread sleeps in the event loop instead of spinning on it, so
// the waits of many programs side by side leave the processors to the
// servers, peers and pages they wait on.
constexpr int kWaitRecheckMs = 10;

// Waits for the next event, or for the next look at the condition. A thread
// without an event dispatcher (none before the application object exists)
// has nothing to sleep in: it looks again after a millisecond.
class NextLook
{
public:
    NextLook()
        : m_dispatcher(QAbstractEventDispatcher::instance() != nullptr)
    {
        if (m_dispatcher)
            m_recheck.start(kWaitRecheckMs);
    }
    void wait()
    {
        if (m_dispatcher)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QThread::msleep(1);
    }

private:
    bool m_dispatcher;
    QTimer m_recheck;
};

} // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    NextLook next;
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        next.wait();
    }
    return true;
}

void processEventsFor(int ms)
{
    QDeadlineTimer deadline(ms);
    NextLook next;
    while (!deadline.hasExpired())
        next.wait();
}

namespace {

struct ThrowAwayHome {
    ThrowAwayHome()
    {
        if (qEnvironmentVariableIsEmpty("VELMORA_KEEP_TEST_HOME")) {
            dir = std::make_unique<QTemporaryDir>();
            const QString home = dir->path();
            qputenv("HOME", QFile::encodeName(home));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
            qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
            qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/.runtime")));
            qunsetenv("XDG_CURRENT_DESKTOP");
            QDir().mkpath(home + QStringLiteral("/.runtime"));
            QFile::setPermissions(home + QStringLiteral("/.runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    std::unique_ptr<QTemporaryDir> dir;
};

ThrowAwayHome& throwAwayHome()
{
    static ThrowAwayHome instance;
    return instance;
}

// As early as possible: before main and before anything opens the settings.
[[maybe_unused]] const bool homeReady = (throwAwayHome(), true);

QString environmentPath(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

void useThrowAwayHome() { throwAwayHome(); }

QString testHome()
{
    useThrowAwayHome();
    return QDir::homePath();
}

QString testConfigHome()
{
    return environmentPath("XDG_CONFIG_HOME", testHome() + QStringLiteral("/.config"));
}

QString testDataHome()
{
    return environmentPath("XDG_DATA_HOME", testHome() + QStringLiteral("/.local/share"));
}

QString sourceDir() { return QStringLiteral(VELMORA_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(VELMORA_BINARY_DIR); }

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString testCertificates(const QString& domain, const QString& set)
{
    static std::map<std::pair<QString, QString>, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir>& folder = made[{domain, set}];
    if (!folder) {
        auto fresh = std::make_unique<QTemporaryDir>();
        if (!fresh->isValid())
            return QString();
        QProcess make;
        make.setStandardOutputFile(QProcess::nullDevice());
        make.setStandardErrorFile(QProcess::nullDevice());
        make.start(QStringLiteral("bash"),
                   {sourceDir() + QStringLiteral("/tests/peers/make-certs.sh"), fresh->path(), domain});
        if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            make.kill();
            make.waitForFinished(3000);
            made.erase({domain, set});
            return QString();
        }
        folder = std::move(fresh);
    }
    return folder->path();
}

QString serverPath(const char* variable)
{
    return qEnvironmentVariable(variable);
}

bool runByCtest()
{
    return qEnvironmentVariable("VELMORA_UNDER_CTEST") == QLatin1String("1");
}

} // namespace test_support
