// The receiver of the main window's menu entries: one slot per entry, each
// doing one thing (opening a window through the window opener, changing a
// setting and telling the contact list, signing out or quitting, opening a
// web page, asking for the Welkin home page). It also carries the
// development aid that reloads the application style sheet from its source
// file whenever the file changes. The main window controller creates it and
// connects the entries to it. A Welkin request that fails or times out is
// told in a message box over the main window.
#pragma once

#include "command_library/transaction.h"
#include "roster/contactgroup.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QAction;

namespace desktop_ui {

class MainWindowActionHandler : public QObject
{
    Q_OBJECT
public:
    explicit MainWindowActionHandler(QObject* parent);
    ~MainWindowActionHandler() override;

    // The product's web site; the help page is below it, per language.
    static const QString websiteUrl;
    // The help page for a two-letter interface language: "<site>xx/help".
    static QString helpUrl(const QString& language);

    // The style sheet the reload reads: by default the source tree's
    // shipped one, two folders above the program's own folder (the build
    // folder inside the source tree). Tests point it elsewhere.
    static QString stylesheetFile();
    static void setStylesheetFile(const QString& path);

    bool isStylesheetReloadOn() const { return m_reloadOn; }

    // The box that tells the Welkin page is not available.
    static void showWelkinUnavailable();

Q_SIGNALS:
    // After each sort entry, with the chosen order.
    void notifySortOrderClicked(roster::RosterSortOptions sortorder);

public Q_SLOTS:
    void onShowContactListTriggered();
    void onSortByCommunityTriggered();
    void onSortByNameTriggered();
    void onSortByStatusTriggered();
    void onShowOfflineContactsTriggered();
    void onDebugTriggered();
    void onVelmoraOutTestTriggered();
    void onLoadStylesheetToggled(bool checked);
    void fileChanged(QString path);
    void onAddContactTriggered();
    void onAddPhoneNumberTriggered();
    void onCreateGroupTriggered();
    void onStartConferenceCallTriggered();
    void onStartGroupChatTriggered();
    void onSendFileTriggered();
    void onBuyVelmoraOutCreditTriggered();
    void onVelmoraOutAccountTriggered();
    void onWelkinTriggered();
    void onWelkinRequestReady(command_library::Transaction::TransactionResult transactionResult, QString url);
    void onWelkinRequestError(QString error);
    void onApplicationSettingsTriggered();
    void onCommunitySettingsTriggered();
    void onChangePaswordTriggered();
    void onViewProfileTriggered();
    void onHelpTriggered();
    void onWebsiteTriggered();
    void onForumTriggered();
    void onDownloadMobileTriggered();
    void onCheckUpdateTriggered();
    void onAboutTriggered();
    void onSignOffTriggered();
    void onExitTriggered();
    void onStatusChangeTriggered(QAction* action);
    void onViewListTriggered(QAction* action);

private:
    void sortBy(roster::RosterSortOptions order);
    void onFolderChanged(const QString& folder);
    void disconnectWelkin();

    QFileSystemWatcher m_watcher;
    bool m_reloadOn = false;
};

} // namespace desktop_ui
