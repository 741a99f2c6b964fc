#include "mainhelper.h"

#include "calling/callmanager.h"

#include "afterfirstpaint.h"
#include "startupregistry.h"

#include "avatar/avatarmanager.h"
#include "command_processor/commandprocessor.h"
#include "internationalization/internationalization.h"
#include "internationalization/localtimezone.h"
#include "logging/logmanager.h"
#include "service_domains/serviceenums.h"
#include "settings/privatefiles.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"
#include "socket_manager/socketmanager.h"
#include "socket_manager/transportsettings.h"
#include "stream_manager/streammanager.h"
#include "ui/linux/bundlelocationhelper.h"
#include "ui/linux/platform.h"
#include "ui/linux/qbreakpad.h"
#include "ui/notices/crashreportwindow.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/qtsingleapplication.h"
#include "version_manager/versionmanager.h"
#include "voice/soundmodule.h"

#include <QDir>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace desktop_ui {

const char* const MainHelper::defaultDomain = "velmora.com";
const char* const MainHelper::defaultAlternativeUpdateDomain = "velmora.net";

namespace {

const char* const kRevision = "6167";

} // namespace

QByteArray MainHelper::shippedPngBytes(const QString& resource)
{
    // Every holder decodes the bytes as PNG, so they are not decoded and
    // encoded again here.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    return bytes.startsWith(signature) ? bytes : QByteArray();
}

MainHelper* MainHelper::getInstance()
{
    static MainHelper instance;
    return &instance;
}

MainHelper::~MainHelper()
{
    // The application object lives until the process ends.
    m_application = nullptr;
}

bool MainHelper::hasArgument(const QString& name) const
{
    return m_arguments.contains(name);
}

QString MainHelper::getOption(const QString& name, const QString& defaultValue) const
{
    const int at = m_arguments.indexOf(name);
    if (at < 0 || at + 1 >= m_arguments.size())
        return defaultValue;
    return m_arguments.at(at + 1);
}

logging::LogLevel MainHelper::logThreshold() const
{
    // "--fulllog" before "--xmpplog" before "--httplog"; INFO without any.
    if (hasArgument(QStringLiteral("--fulllog")))
        return logging::ENABLE_ALL;
    if (hasArgument(QStringLiteral("--xmpplog")))
        return logging::XMPP;
    if (hasArgument(QStringLiteral("--httplog")))
        return logging::HTTP;
    return logging::INFO;
}

QStringList MainHelper::restartOptions() const
{
    QStringList options;
    for (int i = 1; i < m_arguments.size(); ++i) {
        const QString& argument = m_arguments.at(i);
        if (argument == QLatin1String("--report")) {
            ++i;
            continue;
        }
        if (argument != QLatin1String("--generateonecrash"))
            options << argument;
    }
    return options;
}

bool MainHelper::initializeApplication(int argc, char** argv)
{
    // Before any thread: the environment is changed.
    internationalization::LocalTimeZone::pinSystemZone();
    m_arguments.clear();
    for (int i = 0; i < argc; ++i)
        m_arguments << QString::fromLocal8Bit(argv[i]);
    // The identifier of the single instance is the application's title.
    // The application object keeps a reference to the count for its life.
    m_argc = argc;
    m_application = new QtSingleApplication(Platform::getInstance()->getApplicationTitle(), m_argc, argv);
    new internationalization::LocalTimeZone(m_application);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    // Message boxes without a title of their own show this name, not the
    // program file's.
    Platform::getInstance()->nameApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    QApplication::setWindowIcon(QIcon());

    QFile style(QStringLiteral(":/styles/velmora.qss"));
    Platform::getInstance()->setApplicationFont();
    if (style.open(QIODevice::ReadOnly))
        m_application->setStyleSheet(QString::fromLatin1(style.readAll())
                                     + Platform::getInstance()->getPlatformStylesheet());

    if (hasArgument(QStringLiteral("--ibbavatar")))
        avatar::AvatarManager::getInstance()->setUseOnlyIBB(true);

    // The data folder holds the chat history, the log and the transfers:
    // it is the user's alone, and so is everything in it.
    const QString dataFolder = settings::SettingsManager::getVelmoraDirectory();
    settings::createPrivateFolder(dataFolder);
    // The log is set up as soon as its folder exists, so that what the
    // start-up finds (folders open to other users) is in it. The file itself
    // is opened (and truncated) only by the copy that stays: a second start
    // hands over to the running copy, whose log it is, and ends without
    // touching it.
    m_logFilePath = QDir::toNativeSeparators(dataFolder + QDir::separator()
                                             + getOption(QStringLiteral("--logname"), QStringLiteral("velmora.log")));
    // The reporter copy starts a log of its own: the crashed run's log is
    // kept beside it, for the report's details and its tail.
    m_crashedLogFilePath = m_logFilePath + QStringLiteral(".crashed");
    if (!getOption(QStringLiteral("--report"), QString()).isEmpty() && QFile::exists(m_logFilePath)) {
        QFile::remove(m_crashedLogFilePath);
        QFile::rename(m_logFilePath, m_crashedLogFilePath);
    }
    const logging::LogLevel threshold = logThreshold();
    auto* log = logging::LogManager::getInstance();
    log->setCurrentLevel(threshold);
    log->addHeldFile(m_logFilePath);
    settings::keepTreePrivate(dataFolder);
    settings::SettingsManager::setDefaults();
    // The remembered password of an earlier version is the remembered user's.
    settings::SettingsManager::passwordEntryOwner();
    LOG_ENTRY(INFO) << "Velmora " << QCoreApplication::applicationVersion() << " started";
    LOG_ENTRY(DEBUG) << "Arguments: " << m_arguments.mid(1).join(QLatin1Char(' '));
    LOG_ENTRY(INFO) << "Data folder: " << dataFolder;
    LOG_ENTRY(INFO) << "Settings: defaults written where missing in "
                    << settings::SettingsManager::userSettings().fileName();
    LOG_ENTRY(INFO) << "Log file: " << m_logFilePath << ", threshold " << logging::LogManager::levelName(threshold);

    shared::ServiceEnums::isOviActive = hasArgument(QStringLiteral("--ovi"));
    m_singleInstanceEnabled = !hasArgument(QStringLiteral("--debug"));
    m_domain = getOption(QStringLiteral("--domain"), QString::fromLatin1(defaultDomain));
    m_alternativeUpdateDomain =
        getOption(QStringLiteral("--altdomupd"), QString::fromLatin1(defaultAlternativeUpdateDomain));
    const QString languageFile = getOption(QStringLiteral("--language"), QString());
    auto* international = internationalization::International::getInstance();
    international->installTranslator(languageFile);
    LOG_ENTRY(INFO) << "Interface language: " << international->getStringLanguage()
                    << (languageFile.isEmpty() ? QStringLiteral(" (from the settings)")
                                               : QStringLiteral(" (--language ") + languageFile + QLatin1Char(')'));
    Platform::getInstance()->initLayoutDirection();

    const QByteArray avatar = shippedPngBytes(QStringLiteral(":/avatars/default-avatar.png"));
    if (!avatar.isEmpty())
        shared::AvatarBase::setDefaultData(avatar);
    const QByteArray announcement = shippedPngBytes(QStringLiteral(":/avatars/announcement-48.png"));
    if (!announcement.isEmpty())
        shared::AvatarBase::setAnnouncementData(announcement);
    return true;
}

bool MainHelper::runOnlyReport()
{
    const QString report = getOption(QStringLiteral("--report"), QString());
    const QString dataFolder = settings::SettingsManager::getVelmoraDirectory();
    const QString callStats = getOption(QStringLiteral("--callstats"), QString());
    // The voice engine writes each call's statistics report to this file in
    // the data folder; only the name's last part counts, so the report stays
    // inside the folder.
    const QString callStatsName = QFileInfo(callStats).fileName();
    if (!callStatsName.isEmpty() && callStatsName != QLatin1String("..") && callStatsName != QLatin1String("."))
        calling::CallManager::CallStatisticsFilename =
            QDir::toNativeSeparators(dataFolder + QDir::separator() + callStatsName);
    const QString programPath = QCoreApplication::arguments().value(0);

    if (!report.isEmpty()) {
        // The reporter copy runs alone: its crashed run ended.
        logging::LogManager::getInstance()->openHeldFile(m_logFilePath);
        bool send = true;
        bool restart = false;
        auto* window = new CrashReportWindow(report, m_crashedLogFilePath, send, restart, nullptr);
        // Every way the window ends (Close, Restart, Escape, its close
        // button) ends the reporter's loop.
        connect(window, &QDialog::finished, m_application, &QCoreApplication::quit, Qt::QueuedConnection);
        window->show();
        window->raise();
        QApplication::exec();
        if (!restart) {
            delete window;
            return true;
        }
        QCoreApplication::setApplicationName(Platform::getInstance()->getApplicationTitle());
        m_singleInstanceEnabled = false;
        delete window;
        LOG_ENTRY(INFO) << "Crash reporter: restarting Velmora";
    }

    const QStringList version = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    QBreakpad::installCrashCatcher(programPath, dataFolder, m_logFilePath, m_domain, QStringLiteral("VelmoraDesktop"),
                                   version.value(0) + QLatin1Char('.') + version.value(1), version.value(2),
                                   restartOptions());
    if (hasArgument(QStringLiteral("--generateonecrash"))) {
        // The report shows this run's log.
        logging::LogManager::getInstance()->openHeldFile(m_logFilePath);
        LOG_ENTRY(WARNING) << "--generateonecrash: dividing by zero";
        volatile int zero = 0;
        volatile int five = 5;
        volatile int result = five / zero;
        (void)result;
    }
    return false;
}

bool MainHelper::isSingleInstance()
{
    return m_singleInstanceEnabled && m_application && m_application->isRunning();
}

void MainHelper::fireActivationSignal()
{
    m_application->sendMessage(QString(), 5000);
}

void MainHelper::checkUpdates()
{
    if (!MainWindowController::getInstance()) {
        m_updateCheckWanted = true;
        return;
    }
    startUpdateCheck();
}

void MainHelper::startUpdateCheck()
{
    m_updateCheckWanted = false;
    version_manager::VersionManager::getInstance()->startup();
    Platform::getInstance()->checkForNewVersions(false, m_domain, m_alternativeUpdateDomain);
}

MainWindow* MainHelper::prepareApplication()
{
    // The threshold and the log file were set when the data folder was made;
    // this is the copy that stays, and the log is its own from now on.
    logging::LogManager::getInstance()->openHeldFile(m_logFilePath);
    if (logThreshold() == logging::XMPP)
        command_processor::CommandProcessor::getInstance()->setLongLog(-1);
    LOG_ENTRY(INFO) << "OS: " << version_manager::VersionManager::getInstance()->getModel()
                    << " Version: " << QCoreApplication::applicationVersion() << " Revision: " << kRevision;
    LOG_ENTRY(INFO) << "Execution parameters:  " << m_arguments.join(QLatin1Char(' '));

    auto* stream = stream_manager::StreamManager::getInstance();
    if (hasArgument(QStringLiteral("--customXmppServer")))
        stream->setCustomServer(getOption(QStringLiteral("--customXmppServer"), QString()));
    if (hasArgument(QStringLiteral("--disableTLS"))) {
        LOG_ENTRY(WARNING) << "--disableTLS: the stream is opened without TLS; no password is sent over it";
        stream->setTlsEnabled(false);
    }
    if (hasArgument(QStringLiteral("--stubServer"))) {
        LOG_ENTRY(WARNING) << "--stubServer: the stream goes to 127.0.0.1 without TLS; no password is sent over it";
        stream->setCustomServer(QStringLiteral("127.0.0.1"));
        stream->setTlsEnabled(false);
    }
    if (hasArgument(QStringLiteral("--boshProtocol")))
        socket_manager::SocketManager::getInstance()->setBosh(true);
    socket_manager::SocketManager::getInstance()->setActivateBosh(true);

    registerComponents();

    m_application->setQuitOnLastWindowClosed(false);
    if (hasArgument(QStringLiteral("--debugWindow")))
        OpenWindowsController::getInstance()->OpenDebugWindow();

    auto* window = new MainWindow(nullptr);
    MainWindowController::initSingleton(window, m_domain, !m_singleInstanceEnabled);
    // The sign-in's first connection needs the system's authorities: a worker
    // reads them once the window is painted, so that it does not compete with
    // it, or as soon as a sign-in starts, while its connection is being made;
    // so is the sound module.
    // Only the instance that stays starts it, so a second start that hands
    // over and ends at once never leaves with the worker still running.
    auto started = std::make_shared<bool>(false);
    const auto preloadOnce = [started] {
        if (*started)
            return;
        *started = true;
        socket_manager::transport_settings::preloadTrustedAuthorities();
        // The sound module (the sound devices, codecs and voice processing)
        // is needed by the sign-in's call manager and by the first sound;
        // a worker loads it meanwhile.
        voice::SoundModule::preload();
    };
    AfterFirstPaint::run(window, preloadOnce);
    if (m_updateCheckWanted)
        AfterFirstPaint::run(window, [this] { startUpdateCheck(); });
    if (SignInStackController* signIn = MainWindowController::getInstance()->getSignInController())
        connect(signIn, &SignInStackControllerBase::notifyStateChanged, window, preloadOnce,
                Qt::SingleShotConnection);
    // Served once the window is there to be raised and the quit requests
    // (SIGTERM among them) are heard.
    m_application->initialize(true);
    if (m_singleInstanceEnabled)
        connect(m_application, &QtSingleApplication::messageReceived, MainWindowController::getInstance(),
                &MainWindowController::raise);
    return window;
}

void MainHelper::runApplication()
{
    MainWindow* window = prepareApplication();
    QtSingleApplication::exec();
    // A quick quit may come while the authorities are still being read.
    QThreadPool::globalInstance()->waitForDone();
    MainWindowController::destroyInstance();
    delete window;
    settings::SettingsManager::userSettings().sync();
}

int runVelmora(int argc, char** argv)
{
    MainHelper* helper = MainHelper::getInstance();
    if (!helper->initializeApplication(argc, argv))
        return 0;
    {
        BundleLocationHelper location;
        if (location.checkApplicationNeedsMove() && location.runMoveDialog(argc, argv) == 1)
            return 0;
    }
    if (helper->runOnlyReport())
        return 0;
    if (helper->isSingleInstance()) {
        helper->fireActivationSignal();
        return 0;
    }
    helper->checkUpdates();
    helper->runApplication();
    return 0;
}

} // namespace desktop_ui
