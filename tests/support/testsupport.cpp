#include "testsupport.h"

#include <limits>
#include <map>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace test_support {

namespace {

constexpr double kDefaultTimeScale = 4.0;
constexpr char kTimeScaleVariable[] = "VELMORA_TEST_TIME_SCALE";

double readTimeScale()
{
    const QByteArray text = qgetenv(kTimeScaleVariable).trimmed();
    if (text.isEmpty())
        return kDefaultTimeScale;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= 1.0) || value > 1000.0) {
        qWarning("test_support: %s=%s is not a number from 1 to 1000; using %g", kTimeScaleVariable,
                 text.constData(), kDefaultTimeScale);
        return kDefaultTimeScale;
    }
    return value;
}

double timeScaleOnce()
{
    static const double scale = [] {
        const double value = readTimeScale();
        // Peers and helpers that a test starts wait by the same factor.
        qputenv(kTimeScaleVariable, QByteArray::number(value));
        return value;
    }();
    return scale;
}

// Before main, so a child started by a static object inherits the factor.
[[maybe_unused]] const bool timeScaleReady = (timeScaleOnce(), true);

} // namespace

double timeScale() { return timeScaleOnce(); }

int scaled(int ms)
{
    const double value = ms * timeScale();
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

QDeadlineTimer scaledDeadline(int ms) { return QDeadlineTimer(scaled(ms)); }

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline = scaledDeadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // A last pass: what was posted while the thread waited for a
            // processor still counts.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void waitPeriod(int periodMs) { processEventsFor(scaled(periodMs)); }

void processEventsFor(int ms)
{
    // At least one pass, even when the thread got no processor until the
    // time was up: what was posted before the call is delivered.
    const QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
}

namespace {

struct ThrowAwayHome {
    ThrowAwayHome()
    {
        if (qEnvironmentVariableIsEmpty("VELMORA_KEEP_TEST_HOME")) {
            // Made in the temporary folder, which a test program sets to one
            // inside its own home for the programs it starts (children,
            // death tests run again, peers): whatever they leave behind,
            // when they end without cleaning up, goes with the home of the
            // test program that started them.
            dir = std::make_unique<QTemporaryDir>();
            const QString home = dir->path();
            const QString temporary = home + QStringLiteral("/tmp");
            if (QDir().mkpath(temporary))
                qputenv("TMPDIR", QFile::encodeName(temporary));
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

QString binaryDir()
{
    static const QString dir = [] {
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        QDir folder = QFileInfo(program).absoluteDir();
        while (!folder.exists(QStringLiteral("CMakeCache.txt")))
            if (!folder.cdUp())
                qFatal("test_support: no build tree above %s", qPrintable(program));
        return folder.absolutePath();
    }();
    return dir;
}

QString sourceDir()
{
    static const QString dir = QDir::cleanPath(binaryDir() + QStringLiteral("/" VELMORA_SOURCE_FROM_BUILD));
    return dir;
}

QString sourcePath(const QString& relative) { return sourceDir() + QLatin1Char('/') + relative; }
QString buildPath(const QString& relative) { return binaryDir() + QLatin1Char('/') + relative; }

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
        if (!make.waitForFinished(scaled(120000)) || make.exitStatus() != QProcess::NormalExit
            || make.exitCode() != 0) {
            make.kill();
            make.waitForFinished(scaled(3000));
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
