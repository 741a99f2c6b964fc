/*
 * Carries out the main window's menu entries. Most slots hand a request to the window opener
 * singleton. The sort and offline-contact entries write a behaviour setting and tell the contact
 * list. Sign-off and exit go through the session manager. The style-sheet reload keeps a file
 * watcher on the sheet and on its folder while the toggle is on, re-reading the sheet after each
 * change and re-adding the file when it reappears. The home-page request connects to the manager's
 * ready and error signals on each click, drops both on the first answer, and on failure queues the
 * message box instead of showing it inside the signal.
 */
#include "ui/shell/mainwindowactionhandler.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/linux/platform.h"
#include "ui/preferences/settingstabs.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/imagegenerator.h"
#include "welkin/welkinmanager.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace desktop_ui {

namespace {

// A function-local static, so the override lives for the whole process and starts empty; an empty
// value makes stylesheetFile fall back to the default path.
QString& stylesheetPath()
{
    static QString path;
    return path;
}

// The window-opening slots below reach the opener singleton through this one call.
OpenWindowsController* opener()
{
    return OpenWindowsController::getInstance();
}

} // namespace

// The address ends in a slash, so helpUrl appends the language straight after it.
const QString MainWindowActionHandler::websiteUrl = QStringLiteral("https://www.velmora.com/");

MainWindowActionHandler::MainWindowActionHandler(QObject* parent)
    : QObject(parent)
{
    LOG_ENTRY(MEMORY) << "MainWindowActionHandler()";
}

MainWindowActionHandler::~MainWindowActionHandler()
{
    LOG_ENTRY(MEMORY) << "~MainWindowActionHandler()";
}

QString MainWindowActionHandler::helpUrl(const QString& language)
{
    return websiteUrl + language + QStringLiteral("/help");
}

QString MainWindowActionHandler::stylesheetFile()
{
    // A path set through setStylesheetFile wins. Otherwise the default path is rebuilt from the
    // program's folder on every call, so nothing is cached.
    if (!stylesheetPath().isEmpty())
        return stylesheetPath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../resources/linux/styles/velmora.qss");
}

void MainWindowActionHandler::setStylesheetFile(const QString& path)
{
    // Writes through the returned reference into the shared static; passing an empty string
    // restores the default path.
    stylesheetPath() = path;
}

void MainWindowActionHandler::onShowContactListTriggered()
{
    // getInstance is null before initSingleton and after destroyInstance; the page switch is
    // skipped then.
    if (MainWindowController* controller = MainWindowController::getInstance())
        controller->changeCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
}

void MainWindowActionHandler::sortBy(roster::RosterSortOptions order)
{
    // Stored first: the order is the one the next start opens with.
    settings::SettingsManager::setBehaviorSetting(settings::ContactListOrdering, int(order));
    // The contact list re-sorts at once. The signal then lets MainWindowController tick the
    // matching sort entry, switch to the contacts page and bring the window forward.
    ContactListController::getInstance()->setSortOption(order);
    Q_EMIT notifySortOrderClicked(order);
}

void MainWindowActionHandler::onSortByCommunityTriggered()
{
    sortBy(roster::SORT_BY_COMMUNITY);
}

void MainWindowActionHandler::onSortByNameTriggered()
{
    sortBy(roster::SORT_BY_NAME);
}

void MainWindowActionHandler::onSortByStatusTriggered()
{
    sortBy(roster::SORT_BY_STATUS);
}

void MainWindowActionHandler::onShowOfflineContactsTriggered()
{
    // Flips the hiding and stores "Behavior/HideOfflineContacts".
    ContactListController::getInstance()->updateOfflineContactsHidden();
    // Switches to the contacts page so the changed list is in view.
    onShowContactListTriggered();
}

void MainWindowActionHandler::onDebugTriggered()
{
    opener()->OpenDebugWindow();
}

void MainWindowActionHandler::onVelmoraOutTestTriggered()
{
    opener()->OpenVelmoraOutDebugWindow();
}

void MainWindowActionHandler::onLoadStylesheetToggled(bool checked)
{
    // Path and folder are worked out before m_reloadOn changes, so switching off removes the same
    // two watch entries that switching on added, provided setStylesheetFile was not called in
    // between.
    const QString path = stylesheetFile();
    const QString folder = QFileInfo(path).absolutePath();
    m_reloadOn = checked;
    if (!checked) {
        m_watcher.removePath(path);
        m_watcher.removePath(folder);
        // Cuts both watcher connections. The UniqueConnection flags on the switch-on path keep
        // repeated toggles from stacking duplicate connections.
        disconnect(&m_watcher, nullptr, this, nullptr);
        LOG_ENTRY(DEBUG) << "MainWindowActionHandler:Stylesheet autoload disabled";
        return;
    }
    m_watcher.addPath(path);
    // Editors that save by writing a new file end the watch of the old one:
    // the folder tells when the file is back.
    m_watcher.addPath(folder);
    // Reads the sheet once right away instead of waiting for its first change.
    fileChanged(path);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &MainWindowActionHandler::fileChanged,
            Qt::UniqueConnection);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MainWindowActionHandler::onFolderChanged,
            Qt::UniqueConnection);
    LOG_ENTRY(DEBUG) << "MainWindowActionHandler:Stylesheet autoload enabled";
    // After the first read, the sheet is applied again with the platform's own style sheet
    // appended.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromLatin1(file.readAll()) + Platform::getInstance()->getPlatformStylesheet());
}

void MainWindowActionHandler::fileChanged(QString path)
{
    LOG_ENTRY(DEBUG) << "MainWindowActionHandler:Reloading stylesheet";
    // Any path that does not end in the sheet's file name is ignored. The file actually read is
    // always stylesheetFile(), not the path passed in.
    if (!path.endsWith(QLatin1String("velmora.qss")))
        return;
    // A file that cannot be read (half written, or replaced just now)
    // leaves the look as it is.
    QFile file(stylesheetFile());
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ENTRY(DEBUG) << "MainWindowActionHandler: the style sheet cannot be read now";
        return;
    }
    // Replaces the application's whole style sheet with the file's bytes, read as Latin-1.
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
}

void MainWindowActionHandler::onFolderChanged(const QString&)
{
    const QString path = stylesheetFile();
    // Stops when reload is off, when the file is still watched (a plain in-place edit that
    // fileChanged already handles), or when the file does not exist yet. For example, a save that
    // replaces the file drops it from the watch; the folder event then finds the file present,
    // re-adds it and reloads.
    if (!m_reloadOn || m_watcher.files().contains(path) || !QFile::exists(path))
        return;
    m_watcher.addPath(path);
    fileChanged(path);
}

void MainWindowActionHandler::onAddContactTriggered()
{
    opener()->OpenAddContactWindow();
}

void MainWindowActionHandler::onAddPhoneNumberTriggered()
{
    opener()->OpenAddPhonebookEntry(QString());
}

void MainWindowActionHandler::onCreateGroupTriggered()
{
    opener()->OpenCreateGroupWindow();
}

void MainWindowActionHandler::onStartConferenceCallTriggered()
{
    opener()->OpenStartConferenceCallWindow({});
}

void MainWindowActionHandler::onStartGroupChatTriggered()
{
    opener()->OpenStartGroupChatWindow({});
}

void MainWindowActionHandler::onSendFileTriggered()
{
    opener()->OpenSendMessageWindow(QList<std::shared_ptr<shared::ContactBase>>(), QString());
}

void MainWindowActionHandler::onBuyVelmoraOutCreditTriggered()
{
    VelmoraOutHelper::getInstance()->openBuyCredit();
}

void MainWindowActionHandler::onVelmoraOutAccountTriggered()
{
    VelmoraOutHelper::getInstance()->openAccount();
}

void MainWindowActionHandler::onWelkinTriggered()
{
    // Listening only until the first answer: each click asks once.
    auto* welkin = welkin::WelkinManager::getInstance();
    // UniqueConnection means several clicks before an answer still run each slot only once per
    // answer.
    connect(welkin, &welkin::WelkinManager::notifyRequestWelkinHomeUrlReady, this,
            &MainWindowActionHandler::onWelkinRequestReady, Qt::UniqueConnection);
    connect(welkin, &welkin::WelkinManager::notifyRequestWelkinHomeUrlError, this,
            &MainWindowActionHandler::onWelkinRequestError, Qt::UniqueConnection);
    welkin->requestWelkinHomeUrl();
}

void MainWindowActionHandler::disconnectWelkin()
{
    // Cuts every connection from the manager to this handler, the ready and error slots alike, so
    // whichever answer comes first ends the wait for both.
    disconnect(welkin::WelkinManager::getInstance(), nullptr, this, nullptr);
}

void MainWindowActionHandler::onWelkinRequestReady(command_library::Transaction::TransactionResult transactionResult,
                                                   QString url)
{
    disconnectWelkin();
    // Only TRANSACTION_SUCCESS opens the browser with the returned address; every other result
    // ends in the unavailable box.
    if (transactionResult == command_library::Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(DEBUG) << "onWelkinRequestReady" << " Welkin Request SUCCESSFUL, openning browser...";
        opener()->OpenWelkinWebBrowser(url);
        return;
    }
    LOG_ENTRY(DEBUG) << "onWelkinRequestReady" << " Welkin Request TIMEOUT.";
    // Queued, so the modal box runs after the manager's signal has returned rather than nested
    // inside its emission.
    QMetaObject::invokeMethod(this, &MainWindowActionHandler::showWelkinUnavailable, Qt::QueuedConnection);
}

void MainWindowActionHandler::onWelkinRequestError(QString error)
{
    LOG_ENTRY(DEBUG) << "onWelkinRequestError" << " Welkin Request ERROR: " << error;
    disconnectWelkin();
    QMetaObject::invokeMethod(this, &MainWindowActionHandler::showWelkinUnavailable, Qt::QueuedConnection);
}

void MainWindowActionHandler::showWelkinUnavailable()
{
    MainWindowController* controller = MainWindowController::getInstance();
    // Parented to the main window when the controller exists; otherwise the box has no parent.
    SafeMessageBox box(controller ? controller->getMainWindow() : nullptr);
    box.setObjectName(QStringLiteral("welkinUnavailableBox"));
    box.setIconPixmap(ImageGenerator::getInstance()->GetPixmap(QStringLiteral("velmora-community-64"),
                                                               QStringLiteral(":/communities/")));
    box.setText(QCoreApplication::translate("SettingWindowClass", "Welkin") + QStringLiteral("\t\t\t"));
    box.setInformativeText(
        QCoreApplication::translate("SettingWindowClass", "We are sorry, Welkin is not available.\nTry again later."));
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

void MainWindowActionHandler::onApplicationSettingsTriggered()
{
    opener()->OpenSettingsWindow(SETTINGS_GENERAL);
}

void MainWindowActionHandler::onCommunitySettingsTriggered()
{
    opener()->OpenSettingsWindow(SETTINGS_ACCOUNTS);
}

void MainWindowActionHandler::onChangePaswordTriggered()
{
    opener()->OpenChangePassword();
}

void MainWindowActionHandler::onViewProfileTriggered()
{
    opener()->OpenCurrentUserProfileWindow();
}

void MainWindowActionHandler::onHelpTriggered()
{
    const QString language = internationalization::International::getInstance()->getStringLanguage();
    // StrictMode makes a malformed address give an invalid URL rather than a repaired one.
    QDesktopServices::openUrl(QUrl(helpUrl(language), QUrl::StrictMode));
}

void MainWindowActionHandler::onWebsiteTriggered()
{
    QDesktopServices::openUrl(QUrl(websiteUrl, QUrl::StrictMode));
}

void MainWindowActionHandler::onForumTriggered()
{
    opener()->OpenURL(Platform::getInstance()->getForumsURL());
}

void MainWindowActionHandler::onDownloadMobileTriggered()
{
    opener()->OpenURL(Platform::getInstance()->getMobileDownloadURL());
}

void MainWindowActionHandler::onCheckUpdateTriggered()
{
    Platform::getInstance()->checkForNewVersions(true, QString(), QString());
}

void MainWindowActionHandler::onAboutTriggered()
{
    opener()->OpenAboutDialog();
}

void MainWindowActionHandler::onSignOffTriggered()
{
    auto* session = session_manager::SessionManager::getInstance();
    // Signs out only when the session is not already ENDED, so the entry does nothing while signed
    // out.
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
}

void MainWindowActionHandler::onExitTriggered()
{
    LOG_ENTRY(INFO) << "MainWindowActionHandler: exit chosen";
    // The sign-out is asked for before the loop is told to stop. QCoreApplication::exit only makes
    // the event loop return 0; it does not end the process here.
    onSignOffTriggered();
    QCoreApplication::exit(0);
}

void MainWindowActionHandler::onStatusChangeTriggered(QAction* action)
{
    if (!action)
        return;
    // The data holds the status description that connectMainWindowActionHandler stored; an entry
    // with empty data is ignored.
    const QString text = action->data().toString();
    if (text.isEmpty())
        return;
    using object_library::PresenceStatusEnum;
    const auto status = PresenceStatusEnum::GetEnumFromDescription(text);
    // The text must map to a known status and back to exactly the same text, so any text that does
    // not round-trip is refused.
    if (status.getValue() == object_library::STATUS_UNKNOWN
        || PresenceStatusEnum::GetDescriptionFromEnum(status.getValue()) != text)
        return;
    // With no signed-in user the status is left as it is.
    if (auto user = account_manager::AccountManager::getInstance()->getCurrentUser())
        user->setPresenceStatus(status);
}

void MainWindowActionHandler::onViewListTriggered(QAction* action)
{
    MainWindowController* controller = MainWindowController::getInstance();
    if (!action || !controller)
        return;
    bool ok = false;
    // The page number comes from the data that connectMainWindowActionHandler stored. A
    // non-number, or any value outside CONTACTS_VIEW..DIALPAD_VIEW, is dropped before the cast to
    // the enum.
    const int page = action->data().toInt(&ok);
    if (!ok || page < MainContainerControllerBase::CONTACTS_VIEW || page > MainContainerControllerBase::DIALPAD_VIEW)
        return;
    controller->changeCurrentView(MainContainerControllerBase::MainContainerView(page));
}

} // namespace desktop_ui
