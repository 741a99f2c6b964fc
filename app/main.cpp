// Start of the client.
#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    auto* log = logging::LogManager::getInstance();
    log->setCurrentLevel(logging::INFO);
    log->addDestination(logging::FILE_DESTINATION, dataFolder + QStringLiteral("/velmora.log"));
    LOG_ENTRY(INFO) << "Velmora " << QCoreApplication::applicationVersion() << " started, data folder "
                    << dataFolder;
    return 0;
}
