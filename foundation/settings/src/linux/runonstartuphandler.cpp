/*
 * Turns start-at-login on and off through a desktop entry in the user's autostart folder:
 * entryText builds the file with execArgument quoting the program path, isAutostartEnabled parses
 * it back with entryValue, and startOnOsStartup compares the wanted state with that reading before
 * writing or deleting. Nothing is cached, so every check reads the file again.
 */
#include "settings/linux/runonstartuphandler.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace settings {

namespace {

const char* const sourceFile = "src/linux/runonstartuphandler.cpp";

// Callers pass __LINE__, so each ERROR message carries the line of its call site together with
// sourceFile.
logging::LoggerBase& errorLine(int line)
{
    return logging::LogManager::getInstance()->getLogger(logging::ERROR, line, QString::fromLatin1(sourceFile));
}

// The value of a key in the "Desktop Entry" group, or a null text.
QString entryValue(const QByteArray& text, const QString& key)
{
    bool inEntryGroup = false;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any group header switches this state, so keys under a later group, such as a desktop
            // action, are ignored.
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntryGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // A line starting with '=' is skipped. Both sides are trimmed, so "Hidden = true" yields
        // "true" for the key "Hidden". The first match wins.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    // A missing key gives a null text, which equals neither "true" nor "false", so the entry then
    // counts as enabled.
    return QString();
}

} // namespace

QString RunOnStartupHandler::autostartEntryPath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/velmora.desktop");
}

QString RunOnStartupHandler::getVelmoraPath()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (!path.isEmpty())
        return path;
    errorLine(__LINE__) << "getVelmoraPath: the program path is unknown, using /usr/bin/velmora";
    return QStringLiteral("/usr/bin/velmora");
}

QString RunOnStartupHandler::execArgument(const QString& programPath)
{
    // Inside quotes, '"', '`', '$' and '\' take a backslash; the value as a
    // whole then escapes every backslash once more, and '%' is doubled.
    QString quoted;
    // Example: /opt/a$b becomes /opt/a\$b here and "/opt/a\$b" once quoted, then "/opt/a\\$b"
    // after the backslashes are doubled. A '%' in the path becomes "%%".
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QByteArray RunOnStartupHandler::entryText(const QString& programPath)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Velmora\n");
    text += QStringLiteral("Comment=Start Velmora when you log in\n");
    text += QStringLiteral("Exec=") + execArgument(programPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // With this line set and no Hidden key, a freshly written entry reads back as enabled.
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool RunOnStartupHandler::isAutostartEnabled()
{
    QFile file(autostartEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    return true;
}

bool RunOnStartupHandler::startOnOsStartup(bool enable)
{
    // With enable false and an entry that exists but is switched off, nothing is removed and true
    // is returned. With enable true, such an entry is rewritten whole.
    if (isAutostartEnabled() == enable)
        return true;
    const QString path = autostartEntryPath();

    if (!enable) {
        if (!QFile::remove(path)) {
            errorLine(__LINE__) << "startOnOsStartup: could not remove " << path << "; returning false";
            return false;
        }
        return true;
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        errorLine(__LINE__) << "startOnOsStartup: could not create the folder of " << path << "; returning false";
        return false;
    }
    // QSaveFile writes a temporary file and replaces the entry only on commit, so a failed save
    // leaves any old entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorLine(__LINE__) << "startOnOsStartup: Can not save " << path << ": " << file.errorString()
                            << "; returning false";
        return false;
    }
    file.write(entryText(getVelmoraPath()));
    if (!file.commit()) {
        errorLine(__LINE__) << "startOnOsStartup: Can not save " << path << ": " << file.errorString()
                            << "; returning false";
        return false;
    }
    return true;
}

} // namespace settings
