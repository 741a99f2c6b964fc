/*
 * Fills in PlatformBase for the Linux desktop. Attention requests go to the dock helper's tray
 * bounce, focus uses the base class's Focus(), and "show in folder" tries the file manager's D-Bus
 * service before xdg-open. Update checks run through a version checker created on first use, whose
 * signals land in the onVersion* slots. A single-shot timer turns a feed that stays silent during
 * a user-requested check into a failure. m_showResult decides whether any result is shown to the
 * user in a message box.
 */
#include "ui/linux/platform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QShortcut>
#include <QSizeGrip>
#include <QStatusBar>
#include <QUrl>

#include "logging/logmanager.h"
#include "ui/linux/dock.h"
#include "ui/linux/updatecheck.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/safemessagebox.h"

namespace desktop_ui {

namespace {
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kDefaultDomain = QStringLiteral("velmora.com");
} // namespace

// %1 is the service domain; getFeedURL fills it.
const QString Platform::RSS_URL = QStringLiteral("https://services.%1/dbrequests/vm_latest_version.php?uniqueid=linux");
const QString Platform::RELEASE_PAGE_URL = QStringLiteral("https://services.%1/redir/linux/download");

Platform* Platform::getInstance()
{
    static Platform instance;
    return &instance;
}

Platform::Platform()
{
    LOG_ENTRY(MEMORY) << "Platform::Platform";
    m_updateAnswerTimer.setSingleShot(true);
    connect(&m_updateAnswerTimer, &QTimer::timeout, this, &Platform::onUpdateAnswerLate);
}

Platform::~Platform()
{
    LOG_ENTRY(MEMORY) << "Platform::~Platform";
}

QString Platform::getApplicationTitle()
{
    return QStringLiteral("Velmora for Linux");
}

QString Platform::getForumsURL()
{
    return QStringLiteral("https://services.%1/redir/linux/forum");
}

QString Platform::getMobileDownloadURL()
{
    return QStringLiteral("https://services.%1/redir/linux/downloadmobile");
}

QString Platform::getPasswordResetURL()
{
    return QStringLiteral("https://services.%1/redir/linux/resetpassword");
}

void Platform::setWindowIcon(QWidget* widget, ImageGenerator::WindowIconType type)
{
    if (!widget)
        return;
    // Icons are taken at 32 px; a null widget is ignored.
    widget->setWindowIcon(ImageGenerator::getInstance()->GetWindowIcon(type, 32));
}

void Platform::setWindowIcon(QMessageBox* box, ImageGenerator::WindowIconType type)
{
    if (!box)
        return;
    box->setWindowIcon(ImageGenerator::getInstance()->GetWindowIcon(type, 32));
}

void Platform::resetWindowIcon(QWidget* widget)
{
    if (widget)
        widget->setWindowIcon(QIcon());
}

void Platform::setWindowShortcuts(QWidget* widget)
{
    if (!widget)
        return;
    // Each shortcut is a child of the widget, so it is deleted with it; the window context makes
    // Ctrl+W and Ctrl+M act only while that window is active.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), widget);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, widget, &QWidget::close);
    auto* minimize = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), widget);
    minimize->setContext(Qt::WindowShortcut);
    connect(minimize, &QShortcut::activated, widget, &QWidget::showMinimized);
}

// The window stays as it is: the tray blinks and the windows ask the window
// manager for attention (nothing while the user does not want to be disturbed).
void Platform::ShowWindowMinimizedNoFocus(QWidget*)
{
    // The widget is not used; only the tray blinks.
    MacDockHelper::getInstance()->bounceDock();
}

void Platform::FocusAndFlash(QWidget* widget)
{
    if (!widget)
        return;
    // The window is restored or shown and raised before the tray blinks.
    Focus(widget);
    MacDockHelper::getInstance()->bounceDock();
}

// A window-modal dialog of its window stands for a sheet.
void Platform::setSheetWindow(QWidget* widget, bool parentToMainWindow)
{
    if (!widget)
        return;
    if (parentToMainWindow) {
        // Without a known main window, nothing happens, not even the modality change.
        if (!m_mainWindow)
            return;
        // Adding Qt::Dialog keeps the widget a separate window; a parented widget without a window
        // flag would be drawn inside the main window.
        widget->setParent(m_mainWindow, widget->windowFlags() | Qt::Dialog);
    }
    widget->setWindowModality(Qt::WindowModal);
}

namespace {
int& updateAnswerTimeoutMs()
{
    // A function-local static, so the timeout can be changed at any time and every check reads the
    // current value.
    static int milliseconds = Platform::UPDATE_ANSWER_TIMEOUT_MS;
    return milliseconds;
}
} // namespace

void Platform::setUpdateAnswerTimeout(int milliseconds)
{
    // A value of zero or less restores the default, e.g. 0 becomes 30000.
    updateAnswerTimeoutMs() = milliseconds > 0 ? milliseconds : UPDATE_ANSWER_TIMEOUT_MS;
}

int Platform::updateAnswerTimeout()
{
    return updateAnswerTimeoutMs();
}

void Platform::checkForNewVersions(bool showResult, const QString& domain, const QString& alternativeDomain)
{
    // A silent check does not take the answer from a user who waits for one.
    m_showResult = showResult || m_updateAnswerTimer.isActive();
    if (showResult) {
        LOG_ENTRY(INFO) << "checkForNewVersions" << ": the user asked for a check";
        m_updateAnswerTimer.start(updateAnswerTimeout());
    }
    if (!m_versionChecker) {
        LOG_ENTRY(DEBUG) << "checkForNewVersions" << ": initializing versionChecker";
        // The checker is built once, with the feed of the first domain given; later calls reuse it
        // and ignore their domain arguments.
        m_versionChecker = std::make_shared<SparkleVersionChecker>(getFeedURL(domain), alternativeDomain);
        connect(m_versionChecker.get(), &SparkleVersionChecker::notifyVersionAvailable, this,
                &Platform::onVersionAvailable);
        connect(m_versionChecker.get(), &SparkleVersionChecker::notifyVersionNotFound, this,
                &Platform::onVersionNotFound);
        connect(m_versionChecker.get(), &SparkleVersionChecker::notifyVersionError, this, &Platform::onVersionError);
    }
    m_versionChecker->checkVersion();
}

QString Platform::getFeedURL(const QString& domain)
{
    // The domain comes from the argument if one is given, otherwise from the main window
    // controller, and otherwise from the built-in default.
    if (!domain.isEmpty())
        return RSS_URL.arg(domain);
    if (MainWindowController* controller = MainWindowController::getInstance())
        return RSS_URL.arg(controller->getDomain());
    LOG_ENTRY(ERROR) << "getFeedURL" << ": pointer to MainWindowController instance is null, returning with "
                     << kDefaultDomain << " domain";
    return RSS_URL.arg(kDefaultDomain);
}

QString Platform::getApplicationFontName()
{
    return QString();
}

QString Platform::countryOf(const QLocale& locale)
{
    // Example: a locale for Austria in German gives "AT"; the C locale gives an empty string.
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory)
        return QString();
    return QLocale::territoryToCode(locale.territory());
}

QString Platform::getCurrentCountry()
{
    return countryOf(QLocale::system());
}

void Platform::removeSizeGrip(QWidget* widget)
{
    if (!widget)
        return;
    // Only the first size grip found under the widget is shrunk to zero size.
    if (auto* grip = widget->findChild<QSizeGrip*>())
        grip->setStyleSheet(QStringLiteral("QSizeGrip {width : 0px; height: 0px;}"));
}

void Platform::removeSizeGrip(QMainWindow* window)
{
    if (!window)
        return;
    if (QStatusBar* bar = window->statusBar()) {
        // The widget overload shrinks the grip, and the status bar's height of 0 hides what is
        // left.
        removeSizeGrip(static_cast<QWidget*>(window));
        bar->setFixedHeight(0);
    }
}

// The file manager shows the file itself selected; without one, the folder
// opens. The path travels as a file URI, so "#" and "?" in it stay part of
// the name.
bool Platform::showFolder(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kFileManagerService)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                                           kFileManagerService, QStringLiteral("ShowItems"));
        // The second argument is the startup id, left empty.
        call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        LOG_ENTRY(DEBUG) << "showFolder" << ": Open result " << (ok ? "true" : "false");
        if (ok)
            return true;
    }
    // The fallback opens the folder that contains the path, not the path itself.
    const bool started = QProcess::startDetached(QStringLiteral("xdg-open"),
                                                 {QFileInfo(absolute).dir().absolutePath()});
    LOG_ENTRY(DEBUG) << "showFolder" << ": Open result " << (started ? "true" : "false");
    return started;
}

void Platform::onUpdateAnswerLate()
{
    // The timer is only started for a check the user asked for, so a silent check never ends up
    // here.
    if (!m_showResult)
        return;
    LOG_ENTRY(WARNING) << "checkForNewVersions" << ": the update feed gave no answer within "
                       << updateAnswerTimeout() / 1000 << " s; the check failed";
    // Its late answer would be a second one.
    if (m_versionChecker)
        m_versionChecker->abandon();
    // The failure is reported through the same path as a feed error, which stops the timer and
    // shows the warning box.
    onVersionError();
}

void Platform::onVersionAvailable(QString newVersion)
{
    m_updateAnswerTimer.stop();
    // A version that is not newer than the running one is treated like "no release found".
    if (!isNewerVersion(newVersion, QCoreApplication::applicationVersion())) {
        onVersionNotFound();
        return;
    }
    LOG_ENTRY(INFO) << "onVersionAvailable" << ": new version " << newVersion;
    MainWindowController* controller = MainWindowController::getInstance();
    // The updater is created once, using the controller's domain; without a controller and without
    // an earlier updater, nothing is offered.
    if (!m_autoUpdater && controller)
        m_autoUpdater = std::make_unique<FeedAutoUpdater>(RSS_URL.arg(controller->getDomain()));
    if (!m_autoUpdater) {
        LOG_ENTRY(ERROR) << "onVersionAvailable" << ": SparkleAutoUpdater is null!";
        return;
    }
    const QString domain = controller ? controller->getDomain() : kDefaultDomain;
    // m_showResult passes on whether this check was one the user asked for.
    m_autoUpdater->setRelease(newVersion, RELEASE_PAGE_URL.arg(domain), m_showResult);
    m_autoUpdater->checkForUpdates();
}

namespace {
void showResultBox(QMessageBox::Icon icon, const QString& text)
{
    // A box without a parent, shown by a blocking exec() until the user presses Ok.
    SafeMessageBox box(nullptr, icon, QString(), text, QMessageBox::NoButton,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setObjectName(QStringLiteral("versionCheckBox"));
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "Ok"), QMessageBox::AcceptRole);
    box.exec();
}
} // namespace

void Platform::onVersionNotFound()
{
    m_updateAnswerTimer.stop();
    LOG_ENTRY(INFO) << "onVersionNotFound" << ": no newer release";
    // The timer stops even for a silent check; only the box depends on m_showResult.
    if (!m_showResult)
        return;
    showResultBox(QMessageBox::Information, QCoreApplication::translate(
                                                "NewVersionCheckWindowClass", "You are running the latest version of Velmora"));
}

void Platform::onVersionError()
{
    m_updateAnswerTimer.stop();
    LOG_ENTRY(WARNING) << "onVersionError" << ": the release check failed";
    if (!m_showResult)
        return;
    showResultBox(QMessageBox::Warning,
                  QCoreApplication::translate("NewVersionCheckWindowClass",
                                              "An error has occurred while trying to get last version information"));
}

} // namespace desktop_ui
