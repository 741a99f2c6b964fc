/*
 * Opens the application's secondary windows and keeps at most one of several kinds alive at a
 * time. Each single-instance kind has a QPointer slot: an open request either brings the
 * remembered window or controller forward or builds a new one and connects its destroyed (or
 * controller-deleted) signal to a handler that clears the slot. Other kinds are built fresh on
 * every call and left untracked, and several requests are handed straight on to other singleton
 * managers. The class also asks before removing contacts, groups and phone-book entries, opens
 * https service pages in the system browser and starts calls to phone-book numbers. When the
 * session ends, every registered window is closed and the settings, add-contact, about, debug,
 * change-password and profile slots are cleared at once.
 */
#include "ui/shell/openwindowscontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/velmoraaccount.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "roster/contact.h"
#include "roster/contactgroup.h"
#include "roster/rostermanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/calls/invalidphonenumber.h"
#include "ui/calls/phonehelper.h"
#include "ui/linux/platform.h"
#include "ui/preferences/settingwindow.h"
#include "ui/messages/messagepreviewwidgetmanager.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/validator.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "ui/toolkit/browsermodule.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace desktop_ui {

// Substituted by OpenURL when the session reports an empty server domain.
const QString OpenWindowsController::defaultDomain = QStringLiteral("velmora.com");

namespace {

// Window placement and focusing are left to the platform layer rather than done through plain Qt
// calls here.
void focus(QWidget* window)
{
    Platform::getInstance()->Focus(window);
}

} // namespace

// Function-local static, so it is built on the first call and lives until program exit; that first
// call also installs the URL opener below.
OpenWindowsController* OpenWindowsController::getInstance()
{
    static OpenWindowsController instance;
    return &instance;
}

// The opener looks the instance up on each call instead of capturing this, so paid-call patterns
// pass through OpenURL's domain substitution and its https check like every other page.
OpenWindowsController::OpenWindowsController()
{
    LOG_ENTRY(MEMORY) << "OpenWindowsController()";
    // The paid-call pages leave through the same door as every service page.
    VelmoraOutHelper::setUrlOpener([](const QString& pattern) { getInstance()->OpenURL(pattern); });
}

bool OpenWindowsController::isHttps(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

OpenWindowsController::~OpenWindowsController()
{
    LOG_ENTRY(MEMORY) << "~OpenWindowsController()";
}

// A second request reuses the open controller, switches it to the requested tab and activates it.
// Otherwise a parentless window and its controller are built, and the slot is cleared when the
// controller, not the window, is destroyed.
void OpenWindowsController::OpenSettingsWindow(SettingsTabsEnum tab)
{
    if (m_settingWindow) {
        m_settingWindow->setCurrentIndex(tab, false);
        m_settingWindow->activate();
        return;
    }
    auto* window = new SettingWindow(nullptr);
    m_settingWindow = new SettingWindowController(window);
    connect(m_settingWindow.data(), &QObject::destroyed, this,
            &OpenWindowsController::onSettingWindowControllerDestroyed);
    m_settingWindow->setCurrentIndex(tab, false);
    focus(window);
}

// Both branches end by handing the gateway to the controller, so an already open settings window
// is also given the new gateway.
void OpenWindowsController::OpenSettingsWindow(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    if (m_settingWindow) {
        m_settingWindow->activate();
    } else {
        auto* window = new SettingWindow(nullptr);
        m_settingWindow = new SettingWindowController(window);
        connect(m_settingWindow.data(), &QObject::destroyed, this,
                &OpenWindowsController::onSettingWindowControllerDestroyed);
        focus(window);
    }
    m_settingWindow->setGateway(std::move(gateway));
}

// An existing profile editor is flashed to draw attention rather than rebuilt.
void OpenWindowsController::OpenCurrentUserProfileWindow()
{
    if (m_profile) {
        m_profile->flash();
        return;
    }
    auto* widget = new SettingProfileWidget(nullptr);
    m_profile = new SettingProfileWidgetController(widget);
    connect(m_profile.data(), &QObject::destroyed, this, &OpenWindowsController::onProfileDestroyed);
    focus(widget);
}

// The slot is cleared when the window is destroyed, not when the controller is.
void OpenWindowsController::OpenAddContactWindow()
{
    if (m_addContact) {
        m_addContact->flash();
        return;
    }
    auto* window = new AddContactWindow(nullptr);
    m_addContact = new AddContactWindowController(window);
    connect(window, &QObject::destroyed, this, &OpenWindowsController::onAddContactDialogControllerDestroyed);
    focus(window);
}

// Only registered controllers report deletion with their window type, which onControllerDeleted
// uses to clear the matching slot. Unregistered ones are never tracked, and any number of them may
// be open at once.
void OpenWindowsController::openSelectionWindow(ContactSelectionWindowController* controller, bool registerIt)
{
    if (registerIt) {
        connect(controller, &ContactSelectionWindowController::notifyControllerDeleted, this,
                &OpenWindowsController::onControllerDeleted);
    }
    focus(controller->window());
}

// A single group-chat picker; a repeated request flashes it and ignores the new contact list.
void OpenWindowsController::OpenStartGroupChatWindow(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    if (m_groupChatSelection) {
        m_groupChatSelection->flash();
        return;
    }
    m_groupChatSelection = new GroupChatSelectionController(new ContactSelectionWindow(nullptr), std::move(contacts));
    openSelectionWindow(m_groupChatSelection, true);
}

// Always a new, untracked picker, so it can sit beside the one OpenStartGroupChatWindow keeps.
void OpenWindowsController::OpenNewStartGroupChatWindow(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    openSelectionWindow(new GroupChatSelectionController(new ContactSelectionWindow(nullptr), std::move(contacts)),
                        false);
}

// A single conference-call picker; a repeated request flashes the open one and drops the passed
// contacts.
void OpenWindowsController::OpenStartConferenceCallWindow(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    if (m_conferenceSelection) {
        m_conferenceSelection->flash();
        return;
    }
    m_conferenceSelection =
        new ConferenceCallSelectionController(new ContactSelectionWindow(nullptr), std::move(contacts));
    openSelectionWindow(m_conferenceSelection, true);
}

// Each call opens another untracked picker, and the file is passed along with the contacts.
void OpenWindowsController::OpenSendMessageWindow(QList<std::shared_ptr<shared::ContactBase>> contacts,
                                                  const QString& file)
{
    openSelectionWindow(
        new SendMessageSelectionController(new ContactSelectionWindow(nullptr), std::move(contacts), file), false);
}

void OpenWindowsController::OpenSendMessageWindow(std::shared_ptr<roster::Contact> contact)
{
    openSelectionWindow(new SendMessageSelectionController(new ContactSelectionWindow(nullptr), std::move(contact)),
                        false);
}

void OpenWindowsController::OpenSendContactsWindow(std::shared_ptr<roster::Contact> recipient)
{
    openSelectionWindow(new SendContactsSelectionController(new ContactSelectionWindow(nullptr), std::move(recipient),
                                                            QList<std::shared_ptr<shared::ContactBase>>()),
                        false);
}

// Cleared through notifyControllerDeleted with CREATE_GROUP_WINDOW rather than through destroyed.
void OpenWindowsController::OpenCreateGroupWindow()
{
    if (m_createGroup) {
        m_createGroup->flash();
        return;
    }
    auto* window = new GroupWindow(nullptr);
    m_createGroup = new CreateGroupController(window, QList<std::shared_ptr<shared::ContactBase>>());
    connect(m_createGroup.data(), &GroupWindowController::notifyControllerDeleted, this,
            &OpenWindowsController::onGroupControllerDeleted);
    focus(window);
}

// A null group is logged and ignored. The group's members are copied into a ContactBase list, and
// the controller is created without being kept, so an edit window opens on every call.
void OpenWindowsController::OpenEditGroupWindow(std::shared_ptr<roster::ContactGroup> group)
{
    if (!group) {
        LOG_ENTRY(ERROR) << "OpenEditGroupWindow" << ": group is null";
        return;
    }
    QList<std::shared_ptr<shared::ContactBase>> contacts;
    for (const auto& contact : group->getContacts())
        contacts.append(contact);
    auto* window = new GroupWindow(nullptr);
    new EditGroupController(window, group->getName(), contacts);
    focus(window);
}

// Untracked; a new dialog is shown for each batch of received contacts.
void OpenWindowsController::OpenReceiveContactsWindow(std::shared_ptr<roster::Contact> sender,
                                                      QMap<QString, QString> contacts, QString text)
{
    auto* dialog = new ReceiveContactsDialog(nullptr);
    new ReceiveContactsDialogController(dialog, std::move(sender), std::move(contacts), std::move(text));
    dialog->show();
}

// A second request while the dialog lives adds the new friend to it and shows it again. In that
// case parent is ignored, because it only applies when the dialog is first created.
void OpenWindowsController::OpenConfirmFriendWindow(std::shared_ptr<object_library::JabberId> jid,
                                                    const QString& name, QWidget* parent)
{
    if (m_confirmFriend) {
        m_confirmFriend->addFriend(std::move(jid), name);
        m_confirmFriend->setVisible(true);
        return;
    }
    m_confirmFriend = new ConfirmFriendDialog(std::move(jid), name, parent);
    connect(m_confirmFriend.data(), &ConfirmFriendDialog::closed, this,
            &OpenWindowsController::onConfirmFriendDialogClosed);
    m_confirmFriend->setVisible(true);
}

// Null contacts are ignored; the profile window is looked up by the contact's Jabber id.
void OpenWindowsController::OpenProfileWindow(std::shared_ptr<shared::ContactBase> contact)
{
    if (contact)
        ProfileWindowController::getInstance()->ShowProfileWindow(contact->getJabberId());
}

// The number is passed on unchecked, and an empty one is forwarded as is.
void OpenWindowsController::OpenAddPhonebookEntry(QString number)
{
    ProfileWindowController::getInstance()->ShowNewProfileWindow(number);
}

// The trailing flag separates editing (true) from read-only preview (false, see
// OpenPreviewPhonebookEntry).
void OpenWindowsController::OpenEditPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    if (entry)
        ProfileWindowController::getInstance()->ShowProfileWindow(std::move(entry), true);
}

void OpenWindowsController::OpenPreviewPhonebookEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    if (entry)
        ProfileWindowController::getInstance()->ShowProfileWindow(std::move(entry), false);
}

// Opens only for a contact that has capability 1024; any other contact, or a null one, is ignored
// without notice.
void OpenWindowsController::OpenGeoLocationWindow(std::shared_ptr<shared::ContactBase> contact)
{
    if (contact && contact->hasCapability(1024))
        GetLocationWindowsController::getInstance()->ShowLocationWindow(std::move(contact));
}

void OpenWindowsController::OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    if (file)
        MessagePreviewWidgetManager::getInstance()->OpenMessagePreviewWindow(std::move(file));
}

// A second request only refocuses the dialog; its position is set only when it is first created.
void OpenWindowsController::OpenAboutDialog()
{
    if (m_about) {
        focus(m_about);
        return;
    }
    m_about = new AboutVelmoraDialog(nullptr);
    connect(m_about.data(), &QObject::destroyed, this, &OpenWindowsController::onAboutDialogDestroyed);
    // A third from the top, centred across the default screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // For an available area of 1920x1040 and a 400x300 dialog: x = (1920-400)/2 = 760 and y =
        // (1040-300)/3 = 246. Without a primary screen the dialog keeps whatever position Qt gives
        // it.
        m_about->move((available.width() - m_about->width()) / 2, (available.height() - m_about->height()) / 3);
    }
    m_about->show();
}

// An existing log window is focused and flashed instead of being rebuilt.
void OpenWindowsController::OpenDebugWindow()
{
    if (m_debugWindow) {
        Platform::getInstance()->FocusAndFlash(m_debugWindow);
        return;
    }
    m_debugWindow = new LogDebugWindow(nullptr);
    connect(m_debugWindow.data(), &QObject::destroyed, this, &OpenWindowsController::onDebugWindowDestroyed);
    m_debugWindow->show();
}

void OpenWindowsController::OpenVelmoraOutDebugWindow()
{
    if (m_velmoraOutDebugWindow) {
        Platform::getInstance()->FocusAndFlash(m_velmoraOutDebugWindow);
        return;
    }
    m_velmoraOutDebugWindow = new VelmoraOutDebugWindow(nullptr);
    connect(m_velmoraOutDebugWindow.data(), &QObject::destroyed, this,
            &OpenWindowsController::onVelmoraOutDebugWindowDestroyed);
    m_velmoraOutDebugWindow->show();
}

// The slot tracks the controller, so the alert counts as open until the controller is destroyed.
void OpenWindowsController::OpenDeprecatedGatewayAlert()
{
    if (m_deprecatedGateway) {
        m_deprecatedGateway->flash();
        return;
    }
    auto* dialog = new DeprecatedGatewayDialog();
    m_deprecatedGateway = new DeprecatedGatewayDialogController(dialog);
    connect(m_deprecatedGateway.data(), &QObject::destroyed, this,
            &OpenWindowsController::onGatewayDeprecatedDestroyed);
    dialog->show();
}

// Does nothing when no alert is registered.
void OpenWindowsController::CloseDeprecatedGatewayAlert()
{
    if (m_deprecatedGateway)
        m_deprecatedGateway->close();
}

// The same box is reused; only its destruction leads to a new one being built.
void OpenWindowsController::OpenInvisibleModeWarning()
{
    if (!m_invisibleWarning) {
        m_invisibleWarning = new InvisibleWarningMessageBox(nullptr);
        connect(m_invisibleWarning.data(), &QObject::destroyed, this,
                &OpenWindowsController::onInvisibleWarningDestroyed);
    }
    m_invisibleWarning->open();
}

// Nothing happens without a current user. The controller is built once with the session's password
// and kept in the slot until it is destroyed.
void OpenWindowsController::OpenChangePassword()
{
    auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user)
        return;
    if (!m_changePassword) {
        m_changePassword =
            new ChangePasswordWindowController(nullptr, session_manager::SessionManager::getInstance()->getPassword());
        connect(m_changePassword.data(), &QObject::destroyed, this,
                &OpenWindowsController::onChangePasswordWindowDestroyed);
    }
    // The local QPointer becomes null if onSessionEnded deletes the controller while exec() runs;
    // the member may already have been cleared by then.
    QPointer<ChangePasswordWindowController> dialog = m_changePassword;
    // Only a result of 1 from exec() counts as acceptance, and only while the controller still
    // exists; cancelling, closing or the end of the session returns here.
    if (dialog->exec() != 1 || !dialog)
        return;
    // The session's copy and the remembered password follow only once the
    // server has taken the new password (the current user reports it).
    user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user || !user->getVelmoraAccount())
        return;
    // The new password comes from the dialog and is stored on the account of the user fetched
    // again after exec(), then saved.
    user->getVelmoraAccount()->setPassword(dialog->getNewPassword());
    user->save();
}

// A browser that is already open is focused and flashed, and the new url is ignored. Non-https
// addresses are refused with a warning, and a missing browser module gives a silent no-op.
void OpenWindowsController::OpenFacebookWebBrowser(const QString& url)
{
    if (m_facebookBrowser) {
        Platform::getInstance()->FocusAndFlash(m_facebookBrowser);
        return;
    }
    if (!isHttps(url)) {
        LOG_ENTRY(WARNING) << "OpenFacebookWebBrowser" << ": not an https address, not opened";
        return;
    }
    BrowserModule* module = BrowserModule::instance();
    if (!module)
        return;
    QWidget* browser = module->createFacebookWindow(url);
    m_facebookBrowser = browser;
    connect(browser, &QObject::destroyed, this, &OpenWindowsController::onFacebookWebBrowserDestroyed);
    browser->show();
}

// Same rules as the Facebook browser. notifyWelkinWebBrowserOpened fires only after a new window
// is shown, never when an existing one is refocused.
void OpenWindowsController::OpenWelkinWebBrowser(const QString& url)
{
    if (m_welkinBrowser) {
        Platform::getInstance()->FocusAndFlash(m_welkinBrowser);
        return;
    }
    if (!isHttps(url)) {
        LOG_ENTRY(WARNING) << "OpenWelkinWebBrowser" << ": not an https address, not opened";
        return;
    }
    BrowserModule* module = BrowserModule::instance();
    if (!module)
        return;
    QWidget* browser = module->createWelkinWindow(url);
    m_welkinBrowser = browser;
    connect(browser, &QObject::destroyed, this, &OpenWindowsController::onWelkinWebBrowserDestroyed);
    browser->show();
    Q_EMIT notifyWelkinWebBrowserOpened();
}

// A browser widget that still exists but is hidden counts as closed.
bool OpenWindowsController::isWelkinWebBrowserOpen() const
{
    return m_welkinBrowser && m_welkinBrowser->isVisible();
}

bool OpenWindowsController::isFacebookWebBrowserOpen() const
{
    return m_facebookBrowser && m_facebookBrowser->isVisible();
}

// The slot is cleared even when close() leaves the widget alive, so the next OpenWelkinWebBrowser
// builds a new one.
void OpenWindowsController::closeWelkinWebBrowser()
{
    if (m_welkinBrowser)
        m_welkinBrowser->close();
    m_welkinBrowser = nullptr;
}

// title is untranslated source text: callers mark it with QT_TRANSLATE_NOOP and it is translated
// here in the MainWindowClass context. The name is isolated before insertion, and plain text
// format keeps markup in names from being rendered.
bool OpenWindowsController::confirmRemoval(const char* title, const QString& name)
{
    const QString text =
        QCoreApplication::translate("MainWindowClass", "Are you sure you want to remove %1 from your contact list ?")
            .arg(DisplayToolKit::isolated(name));
    SafeMessageBox box(nullptr, QMessageBox::NoIcon, QCoreApplication::translate("MainWindowClass", title),
                       text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QCoreApplication::translate("DialogButtonMessage", "Yes"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QCoreApplication::translate("DialogButtonMessage", "No"), QMessageBox::RejectRole);
    // No is the default button, so Enter declines. Closing the box, or clicking anything but Yes,
    // returns false.
    box.setDefaultButton(no);
    box.exec();
    return yes && box.clickedButton() == yes;
}

// The contact is removed by Jabber id, and only after a Yes.
void OpenWindowsController::OpenDeleteContact(std::shared_ptr<roster::Contact> contact)
{
    if (!contact)
        return;
    if (confirmRemoval(QT_TRANSLATE_NOOP("MainWindowClass", "Delete contact"), contact->getName()))
        roster::RosterManager::getInstance()->removeContact(contact->getJabberId());
}

// Groups are removed by name, so the roster manager resolves which group that is.
void OpenWindowsController::OpenDeleteGroup(std::shared_ptr<roster::ContactGroup> group)
{
    if (!group)
        return;
    if (confirmRemoval(QT_TRANSLATE_NOOP("MainWindowClass", "Delete group"), group->getName()))
        roster::RosterManager::getInstance()->removeGroup(group->getName());
}

// Unlike confirmRemoval, the buttons here are Delete and No, no default button is set and the
// entry's name is not shown.
void OpenWindowsController::OpenDeletePhone(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    if (!entry)
        return;
    SafeMessageBox box(nullptr, QMessageBox::NoIcon,
                       QCoreApplication::translate("MainWindowClass", "Delete phone contact"),
                       QCoreApplication::translate("MainWindowClass", "Are you sure you want to delete this contact?"),
                       QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* remove =
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "Delete"), QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "No"), QMessageBox::RejectRole);
    box.exec();
    if (remove && box.clickedButton() == remove)
        phonebook::PhonebookManager::getInstance()->removePhonebookEntry(entry);
}

void OpenWindowsController::OpenURL(QString pattern)
{
    QString domain = session_manager::SessionManager::getInstance()->getServerDomain();
    if (domain.isEmpty())
        domain = defaultDomain;
    const QString address = pattern.arg(domain);
    // Only the service's secure pages leave through here.
    if (!isHttps(address)) {
        LOG_ENTRY(WARNING) << "OpenURL" << ": not an https address, not opened";
        return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

// The number is cleaned in place before validation and dialling.
void OpenWindowsController::startSipCall(std::shared_ptr<object_library::PhonebookEntry> entry,
                                         std::shared_ptr<object_library::PhonebookNumber> number)
{
    if (!number || !entry)
        return;
    QString cleaned = number->getPhoneNumber();
    PhoneHelper::getInstance()->cleanNumber(cleaned);
    // In VelmoraOut mode a number the validator rejects is not dialled; an InvalidPhoneNumber
    // dialog is shown instead.
    if (VelmoraOutHelper::getInstance()->isVelmoraOut() && !Validator().validateVelmoraOutPhoneNumber(cleaned)) {
        auto* dialog = new InvalidPhoneNumber(nullptr, entry, number);
        dialog->show();
        return;
    }
    QString name = DisplayToolKit::isolated(entry->getName());
    // The phone type is added only when the entry has more than one number, giving "Name
    // (description)"; with a single number the plain isolated name is used.
    if (entry->getPhonebookNumbers().size() > 1)
        name += QStringLiteral(" (") + PhoneHelper::getInstance()->getDescription(number->getPhoneType()) + QLatin1Char(')');
    CallWindowManager::getInstance()->startSipCall(cleaned, name);
}

// When the entry has no preferred number, the two-argument overload returns without calling.
void OpenWindowsController::startSipCall(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    if (!entry)
        return;
    startSipCall(entry, entry->getPreferedPhoneNumber());
}

// Slots whose pointers are set to nullptr here are cleared at once. The invisible-mode warning,
// the gateway alert and both browsers keep their slots until their own destroyed handlers run.
void OpenWindowsController::onSessionEnded(error_codes::SessionEndedCause)
{
    if (m_settingWindow)
        m_settingWindow->close();
    m_settingWindow = nullptr;
    if (m_addContact)
        m_addContact->close();
    m_addContact = nullptr;
    if (m_about)
        m_about->close();
    m_about = nullptr;
    if (m_debugWindow)
        m_debugWindow->close();
    m_debugWindow = nullptr;
    if (m_velmoraOutDebugWindow)
        m_velmoraOutDebugWindow->close();
    m_velmoraOutDebugWindow = nullptr;
    if (m_invisibleWarning)
        m_invisibleWarning->close();
    if (m_changePassword) {
        // A running dialog returns 0; the controller goes once its caller
        // is back from exec().
        m_changePassword->close();
        m_changePassword->deleteLater();
    }
    m_changePassword = nullptr;
    if (m_profile)
        m_profile->close();
    m_profile = nullptr;
    if (m_deprecatedGateway)
        m_deprecatedGateway->close();
    if (m_facebookBrowser)
        m_facebookBrowser->close();
    if (m_welkinBrowser)
        m_welkinBrowser->close();
    // Waiting requests are dropped with the session; the dialog closes and
    // is deleted through its closed().
    if (m_confirmFriend)
        m_confirmFriend->endSession();
    // Runs last, after every window has been asked to close.
    SettingTwitterWidgetController::setTwitterDisabled();
}

// Only the two registered picker types have slots; deletion of any other type changes nothing.
void OpenWindowsController::onControllerDeleted(const ContactSelectionWindowController::WindowType& type)
{
    if (type == ContactSelectionWindowController::CONFERENCE_CALL_WINDOW)
        m_conferenceSelection = nullptr;
    else if (type == ContactSelectionWindowController::GROUP_CHAT_WINDOW)
        m_groupChatSelection = nullptr;
}

// Only the create-group controller is tracked; edit-group controllers are never registered.
void OpenWindowsController::onGroupControllerDeleted(GroupWindowController::WindowType type)
{
    if (type == GroupWindowController::CREATE_GROUP_WINDOW)
        m_createGroup = nullptr;
}

void OpenWindowsController::onAboutDialogDestroyed()
{
    m_about = nullptr;
}

void OpenWindowsController::onDebugWindowDestroyed()
{
    LOG_ENTRY(MEMORY) << "onDebugWindowDestroyed()";
    m_debugWindow = nullptr;
}

void OpenWindowsController::onVelmoraOutDebugWindowDestroyed()
{
    LOG_ENTRY(MEMORY) << "onVelmoraOutDebugWindowDestroyed()";
    m_velmoraOutDebugWindow = nullptr;
}

void OpenWindowsController::onSettingWindowControllerDestroyed()
{
    LOG_ENTRY(MEMORY) << "onSettingWindowControllerDestroyed()";
    m_settingWindow = nullptr;
}

void OpenWindowsController::onAddContactDialogControllerDestroyed()
{
    LOG_ENTRY(MEMORY) << "onAddContactDialogControllerDestroyed()";
    m_addContact = nullptr;
}

void OpenWindowsController::onInvisibleWarningDestroyed()
{
    m_invisibleWarning = nullptr;
}

void OpenWindowsController::onChangePasswordWindowDestroyed()
{
    m_changePassword = nullptr;
}

void OpenWindowsController::onProfileDestroyed()
{
    LOG_ENTRY(MEMORY) << "onProfileDestroyed";
    m_profile = nullptr;
}

void OpenWindowsController::onGatewayDeprecatedDestroyed()
{
    m_deprecatedGateway = nullptr;
}

void OpenWindowsController::onFacebookWebBrowserDestroyed()
{
    m_facebookBrowser = nullptr;
}

// The signal is emitted before the slot is cleared, and it fires on destruction even when
// closeWelkinWebBrowser has already cleared the slot.
void OpenWindowsController::onWelkinWebBrowserDestroyed()
{
    Q_EMIT notifyWelkinWebBrowserClosed();
    m_welkinBrowser = nullptr;
}

// A closed signal arriving after the slot is cleared is ignored. The dialog is detached from its
// parent and deleted on a later event-loop pass, and the slot is cleared at once, so a friend
// request that arrives in between builds a new dialog.
void OpenWindowsController::onConfirmFriendDialogClosed()
{
    if (!m_confirmFriend)
        return;
    m_confirmFriend->setParent(nullptr);
    m_confirmFriend->deleteLater();
    m_confirmFriend = nullptr;
}

} // namespace desktop_ui
