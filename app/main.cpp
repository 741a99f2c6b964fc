// Start of the client. Until the application shell exists, it prepares the
// foundation the shell will stand on: the data folder, the log file and its
// threshold, the settings defaults, and the interface language; then it logs
// what it did and ends.
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "settings/privatefiles.h"
#include "settings/settingsmanager.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// An option with a value takes the argument after its first occurrence.
QString optionValue(const QStringList& arguments, const QString& option)
{
    const int at = arguments.indexOf(option);
    return at >= 1 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// "--fulllog" before "--xmpplog" before "--httplog"; INFO without any.
logging::LogLevel logThreshold(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--fulllog")))
        return logging::ENABLE_ALL;
    if (arguments.contains(QStringLiteral("--xmpplog")))
        return logging::XMPP;
    if (arguments.contains(QStringLiteral("--httplog")))
        return logging::HTTP;
    return logging::INFO;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    const QStringList arguments = QCoreApplication::arguments();

    // The data folder holds the chat history, the log and the transfers:
    // it is the user's alone, and so is everything in it.
    const QString dataFolder = settings::SettingsManager::getVelmoraDirectory();
    if (!settings::createPrivateFolder(dataFolder)) {
        LOG_ENTRY(FATAL) << "Could not create the data folder " << dataFolder;
        return 1;
    }

    const logging::LogLevel threshold = logThreshold(arguments);
    const QString logFile = dataFolder + QStringLiteral("/velmora.log");
    auto* log = logging::LogManager::getInstance();
    log->setCurrentLevel(threshold);
    log->addDestination(logging::FILE_DESTINATION, logFile);

    // Narrowed once the log file exists, so that the log tells what was
    // open to other users; the settings store narrows its own folder.
    settings::keepTreePrivate(dataFolder);
    settings::SettingsManager::setDefaults();

    const QString languageFile = optionValue(arguments, QStringLiteral("--language"));
    auto* international = internationalization::International::getInstance();
    international->installTranslator(languageFile);

    LOG_ENTRY(INFO) << "Velmora " << QCoreApplication::applicationVersion() << " started";
    LOG_ENTRY(DEBUG) << "Arguments: " << arguments.mid(1).join(QLatin1Char(' '));
    LOG_ENTRY(INFO) << "Data folder: " << dataFolder;
    LOG_ENTRY(INFO) << "Settings: defaults written where missing in "
                    << settings::SettingsManager::userSettings().fileName();
    LOG_ENTRY(INFO) << "Log file: " << logFile << ", threshold " << logging::LogManager::levelName(threshold);
    LOG_ENTRY(INFO) << "Interface language: " << international->getStringLanguage()
                    << (languageFile.isEmpty() ? QStringLiteral(" (from the settings)")
                                               : QStringLiteral(" (--language ") + languageFile + QLatin1Char(')'));
    LOG_ENTRY(INFO) << "The application shell is not part of this build yet; ending";

    settings::SettingsManager::userSettings().sync();
    return 0;
}
