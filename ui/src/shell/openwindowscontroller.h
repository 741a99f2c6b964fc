// The one place through which the interface opens its secondary windows.
// Most kinds exist at most once: a registry slot remembers the open window,
// a second request brings it forward, and the window's (or its
// controller's) destruction clears the slot. A few kinds open a new window
// every time. The opener also asks before deleting contacts and groups,
// opens the service's web pages in the system browser and starts calls to
// phone-book numbers. The end of the session closes the windows that belong
// to it.
#pragma once

#include "ui/cards/contactwindowstandins.h"
#include "ui/accounts/deprecatedgatewaydialog.h"
#include "ui/accounts/deprecatedgatewaydialogcontroller.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/notices/aboutvelmoradialog.h"
#include "ui/notices/logdebugwindow.h"
#include "ui/notices/velmoraoutdebugwindow.h"
#include "ui/shell/invisiblewarningmessagebox.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"
#include "ui/pickers/sendmessageselectioncontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"
#include "ui/preferences/changepasswordwindow.h"
#include "ui/preferences/settingprofilewidget.h"
#include "ui/preferences/settingprofilewidgetcontroller.h"
#include "ui/preferences/linux/settingtwitterwidgetcontroller.h"
#include "ui/preferences/linux/settingwindowcontroller.h"
#include "ui/preferences/settingstabs.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}
namespace gateway_manager {
class Gateway;
}
namespace object_library {
class JabberId;
class PhonebookEntry;
class PhonebookNumber;
}
namespace roster {
class Contact;
class ContactGroup;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {



class OpenWindowsController : public SessionManagerListener
{
    Q_OBJECT
public:
    static OpenWindowsController* getInstance();

    void OpenSettingsWindow(SettingsTabsEnum tab);
    void OpenSettingsWindow(std::shared_ptr<gateway_manager::Gateway> gateway);
    void OpenCurrentUserProfileWindow();
    void OpenAddContactWindow();
    void OpenStartGroupChatWindow(QList<std::shared_ptr<shared::ContactBase>> contacts);
    void OpenNewStartGroupChatWindow(QList<std::shared_ptr<shared::ContactBase>> contacts);
    void OpenStartConferenceCallWindow(QList<std::shared_ptr<shared::ContactBase>> contacts);
    void OpenSendMessageWindow(QList<std::shared_ptr<shared::ContactBase>> contacts, const QString& file);
    void OpenSendMessageWindow(std::shared_ptr<roster::Contact> contact);
    void OpenSendContactsWindow(std::shared_ptr<roster::Contact> recipient);
    void OpenCreateGroupWindow();
    void OpenEditGroupWindow(std::shared_ptr<roster::ContactGroup> group);
    void OpenReceiveContactsWindow(std::shared_ptr<roster::Contact> sender, QMap<QString, QString> contacts,
                                   QString text);
    void OpenConfirmFriendWindow(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                                 QWidget* parent);
    void OpenProfileWindow(std::shared_ptr<shared::ContactBase> contact);
    void OpenAddPhonebookEntry(QString number);
    void OpenEditPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
    void OpenPreviewPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
    void OpenGeoLocationWindow(std::shared_ptr<shared::ContactBase> contact);
    void OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void OpenAboutDialog();
    void OpenDebugWindow();
    void OpenVelmoraOutDebugWindow();
    void OpenDeprecatedGatewayAlert();
    void CloseDeprecatedGatewayAlert();
    void OpenInvisibleModeWarning();
    void OpenChangePassword();
    void OpenFacebookWebBrowser(const QString& url);
    void OpenWelkinWebBrowser(const QString& url);

    bool isWelkinWebBrowserOpen() const;
    bool isFacebookWebBrowserOpen() const;
    void closeWelkinWebBrowser();

    // Confirmation first; only a click on the first button removes.
    void OpenDeleteContact(std::shared_ptr<roster::Contact> contact);
    void OpenDeleteGroup(std::shared_ptr<roster::ContactGroup> group);
    void OpenDeletePhone(std::shared_ptr<object_library::PhonebookEntry> entry);

    // Opens a service page: "%1" in the pattern becomes the session's server
    // domain (the default service domain without a session). Only https
    // addresses are opened.
    void OpenURL(QString pattern);

    void startSipCall(std::shared_ptr<object_library::PhonebookEntry> entry,
                      std::shared_ptr<object_library::PhonebookNumber> number);
    void startSipCall(std::shared_ptr<object_library::PhonebookEntry> entry);

    // The domain OpenURL uses while no session has one.
    static const QString defaultDomain;

    // What is registered now (for the windows' callers and tests).
    SettingWindowController* settingWindowController() const { return m_settingWindow; }
    AddContactWindowController* addContactWindowController() const { return m_addContact; }
    ContactSelectionWindowController* groupChatSelection() const { return m_groupChatSelection; }
    ContactSelectionWindowController* conferenceCallSelection() const { return m_conferenceSelection; }
    GroupWindowController* createGroupWindowController() const { return m_createGroup; }
    AboutVelmoraDialog* aboutDialog() const { return m_about; }
    LogDebugWindow* debugWindow() const { return m_debugWindow; }
    VelmoraOutDebugWindow* velmoraOutDebugWindow() const { return m_velmoraOutDebugWindow; }
    InvisibleWarningMessageBox* invisibleWarning() const { return m_invisibleWarning; }
    ChangePasswordWindowController* changePasswordWindowController() const { return m_changePassword; }
    SettingProfileWidgetController* profileController() const { return m_profile; }
    DeprecatedGatewayDialogController* deprecatedGatewayController() const { return m_deprecatedGateway; }
    QWidget* facebookWebBrowser() const { return m_facebookBrowser; }
    QWidget* welkinWebBrowser() const { return m_welkinBrowser; }
    ConfirmFriendDialog* confirmFriendDialog() const { return m_confirmFriend; }

Q_SIGNALS:
    void notifyWelkinWebBrowserOpened();
    void notifyWelkinWebBrowserClosed();

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

    void onControllerDeleted(const ContactSelectionWindowController::WindowType& type);
    void onGroupControllerDeleted(GroupWindowController::WindowType type);
    void onAboutDialogDestroyed();
    void onDebugWindowDestroyed();
    void onVelmoraOutDebugWindowDestroyed();
    void onSettingWindowControllerDestroyed();
    void onAddContactDialogControllerDestroyed();
    void onInvisibleWarningDestroyed();
    void onChangePasswordWindowDestroyed();
    void onProfileDestroyed();
    void onGatewayDeprecatedDestroyed();
    void onFacebookWebBrowserDestroyed();
    void onWelkinWebBrowserDestroyed();
    void onConfirmFriendDialogClosed();

private:
    OpenWindowsController();
    ~OpenWindowsController() override;

    void openSelectionWindow(ContactSelectionWindowController* controller, bool registerIt);
    // Asks with Yes and No ("No" the default); true only for a click on Yes.
    static bool confirmRemoval(const char* title, const QString& name);
    static bool isHttps(const QString& url);

    QPointer<ContactSelectionWindowController> m_conferenceSelection;
    QPointer<ContactSelectionWindowController> m_groupChatSelection;
    QPointer<GroupWindowController> m_createGroup;
    QPointer<AboutVelmoraDialog> m_about;
    QPointer<LogDebugWindow> m_debugWindow;
    QPointer<VelmoraOutDebugWindow> m_velmoraOutDebugWindow;
    QPointer<SettingWindowController> m_settingWindow;
    QPointer<AddContactWindowController> m_addContact;
    QPointer<InvisibleWarningMessageBox> m_invisibleWarning;
    QPointer<ChangePasswordWindowController> m_changePassword;
    QPointer<SettingProfileWidgetController> m_profile;
    QPointer<DeprecatedGatewayDialogController> m_deprecatedGateway;
    QPointer<QWidget> m_facebookBrowser;
    QPointer<QWidget> m_welkinBrowser;
    QPointer<ConfirmFriendDialog> m_confirmFriend;
};

} // namespace desktop_ui
