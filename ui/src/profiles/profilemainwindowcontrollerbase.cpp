/*
 * Drives a profile window: each constructor picks the window's content and creates the header,
 * body and editor controllers that content needs, while derived classes finish the wiring and
 * sizing through the pure virtuals. A roster member is read from the roster; any other user is
 * wrapped in a FakeContact built from the fetched profile, and Save is hidden. A phone-book window
 * gets all three sub-controllers, a new-number window only the editor. A phone save runs through
 * savePhone, which records the follow-up in m_phoneSave and locks the editor until onPhoneStored
 * or onPhoneSaveFailed clears it. The sub-controllers are held in QPointer, so each use checks
 * that they still exist.
 */
#include "ui/profiles/profilemainwindowcontrollerbase.h"

#include "calling/fakecontact.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "profile/profilemanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/profilebase.h"
#include "ui/linux/platform.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "ui/profiles/linux/editphonecontactwidgetcontroller.h"
#include "ui/profiles/linux/profilebodywidgetcontroller.h"
#include "ui/profiles/linux/profileheaderwidgetcontroller.h"
#include "ui/profiles/profilebodywidget.h"
#include "ui/profiles/profileheaderwidget.h"
#include "ui/profiles/profilemainwindow.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>

namespace desktop_ui {

namespace {
QString windowTr(const char* text)
{
    return QCoreApplication::translate("ProfileMainWindowClass", text);
}
} // namespace

ProfileMainWindowControllerBase::ProfileMainWindowControllerBase(ProfileMainWindow* window,
                                                                 std::shared_ptr<object_library::JabberId> jid,
                                                                 QString name, bool inRoster)
    : QObject(window)
    , m_window(window)
    , m_inRoster(inRoster)
{
    // With no window or jid only m_window and m_inRoster are set: no sub-controllers exist and the
    // title stays as setupUi left it.
    if (!window || !jid)
        return;
    LOG_ENTRY(MEMORY) << "ProfileMainWindowControllerBase";
    std::shared_ptr<shared::ContactBase> contact;
    if (m_inRoster) {
        contact = roster::RosterManager::getInstance()->getContact(jid);
        // Roster members pass the jid, so header and body look the contact up themselves.
        m_header = new ProfileHeaderWidgetController(window->headerWidget, jid);
        m_body = new ProfileBodyWidgetController(window->bodyWidget, jid);
    } else {
        const auto profile = profile::ProfileManager::getInstance()->getProfile(jid);
        // The status field is read only when a profile was found; otherwise the FakeContact gets
        // an empty status.
        const QString status = profile ? profile->getField(QStringLiteral("status")) : QString();
        contact = std::make_shared<calling::FakeContact>(jid, profile, name, status);
        m_header = new ProfileHeaderWidgetController(window->headerWidget, contact);
        m_body = new ProfileBodyWidgetController(window->bodyWidget, contact, name);
        // Nothing of a user outside the roster is saved, so Save is hidden.
        window->btnSave->hide();
    }
    // The roster lookup can return null; the title then gets %1 replaced by an empty name.
    if (contact) {
        updateTitle(contact->getName());
    } else {
        LOG_ENTRY(WARNING) << "ProfileMainWindowControllerBase"
                           << ": contact is null, will use an empty string as title.";
        updateTitle(QString());
    }
}

ProfileMainWindowControllerBase::ProfileMainWindowControllerBase(ProfileMainWindow* window,
                                                                 std::shared_ptr<object_library::PhonebookEntry> entry,
                                                                 bool edit)
    : QObject(window)
    , m_window(window)
{
    if (!window || !entry)
        return;
    LOG_ENTRY(MEMORY) << "ProfileMainWindowControllerBase";
    updateTitle(entry->getName());
    m_header = new ProfileHeaderWidgetController(window->headerWidget, entry);
    m_body = new ProfileBodyWidgetController(window->bodyWidget, entry);
    // The edit flag goes to the editor controller as given, and editPhoneEntry loads the entry
    // into the editor page.
    m_editor = new EditPhoneContactWidgetController(window->wdgPhoneEdit, edit);
    m_editor->editPhoneEntry(entry);
}

ProfileMainWindowControllerBase::ProfileMainWindowControllerBase(ProfileMainWindow* window, const QString& number)
    : QObject(window)
    , m_window(window)
{
    if (!window)
        return;
    LOG_ENTRY(MEMORY) << "ProfileMainWindowControllerBase()";
    updateTitle(windowTr("New"));
    // Passes true where the entry constructor passes its flag; no header or body controller is
    // made, so m_header and m_body stay null.
    m_editor = new EditPhoneContactWidgetController(window->wdgPhoneEdit, true);
    m_editor->addPhoneEntry(number);
}

ProfileMainWindowControllerBase::~ProfileMainWindowControllerBase()
{
    LOG_ENTRY(MEMORY) << "~ProfileMainWindowControllerBase";
}

void ProfileMainWindowControllerBase::close()
{
    // With the window's delete-on-close set, this emits notifyClose and schedules deletion of the
    // window and of this child controller.
    if (m_window)
        m_window->close();
}

void ProfileMainWindowControllerBase::focusAndFlash()
{
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void ProfileMainWindowControllerBase::updateTitle(const QString& name)
{
    // For example, the name Alex gives "Alex profile" before translation.
    if (m_window)
        m_window->setWindowTitle(windowTr("%1 profile").arg(name));
}

void ProfileMainWindowControllerBase::showContactView()
{
    if (!m_window)
        return;
    if (m_body)
        m_body->loadContactData();
    m_window->stackedWidget->setCurrentWidget(m_window->wdgProfileView);
    // No save is possible for a user outside the roster, so Cancel reads Close there.
    if (!m_inRoster)
        m_window->btnCancel->setText(windowTr("Close"));
    // Both are derived-class hooks: edit mode is left first, then the window is refitted to the
    // page now shown.
    editing(false);
    onUpdateSize();
}

void ProfileMainWindowControllerBase::showPhoneView()
{
    if (!m_window)
        return;
    if (m_body)
        m_body->loadPhoneData();
    m_window->stackedWidget->setCurrentWidget(m_window->wdgProfileView);
    editing(false);
    onUpdateSize();
}

void ProfileMainWindowControllerBase::connectPhoneSignals()
{
    if (!m_window)
        return;
    // Cancel is wired even without an editor; only the editor signals need one.
    connect(m_window->btnCancel, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onCancel);
    if (!m_editor)
        return;
    connect(m_editor.data(), &EditPhoneContactWidgetControllerBase::notifySave, this,
            &ProfileMainWindowControllerBase::onSaveClosePhoneClicked);
    connect(m_editor.data(), &EditPhoneContactWidgetControllerBase::notifyUpdateSize, this,
            &ProfileMainWindowControllerBase::onReziseEditPhone);
    connect(m_editor.data(), &EditPhoneContactWidgetControllerBase::notifySaveStored, this,
            &ProfileMainWindowControllerBase::onPhoneStored);
    connect(m_editor.data(), &EditPhoneContactWidgetControllerBase::notifySaveFailed, this,
            &ProfileMainWindowControllerBase::onPhoneSaveFailed);
}

// Empty default; a derived controller may override it to refresh after a contact save.
void ProfileMainWindowControllerBase::updateProfileWindow() {}

void ProfileMainWindowControllerBase::onEditContact()
{
    if (!m_header || !m_body)
        return;
    // The body is unloaded before edit mode starts, and the header is put into editing after the
    // body.
    m_body->unloadContactData();
    m_body->editContactBody();
    m_header->editContactHeader();
    editing(true);
    onUpdateSize();
}

void ProfileMainWindowControllerBase::onEditPhone()
{
    // The body is unloaded even when there is no editor and the page then does not change.
    if (m_body)
        m_body->unloadPhoneData();
    if (!m_editor || !m_window)
        return;
    m_window->stackedWidget->setCurrentWidget(m_window->wdgPhoneEdit);
    editing(true);
    m_editor->updateHeight();
    // The height may already be the editor's (nothing emitted): the window
    // still takes it.
    onReziseEditPhone(m_window->wdgPhoneEdit->maximumHeight());
    // Tab order is set last, once the page is shown and sized.
    m_editor->setTabOrder();
}

void ProfileMainWindowControllerBase::onSaveEditPhoneClicked()
{
    savePhone(SAVE_THEN_VIEW);
}

void ProfileMainWindowControllerBase::onSaveClosePhoneClicked()
{
    savePhone(SAVE_THEN_CLOSE);
}

void ProfileMainWindowControllerBase::savePhone(PhoneSave then)
{
    // A second save while one waits on the phone book is dropped, for example a double click on
    // Save.
    if (!m_editor || m_phoneSave != NO_PHONE_SAVE)
        return;
    // saveData can lead to the window closing and this controller being deleted; the guard lets
    // the method stop without touching members.
    QPointer<ProfileMainWindowControllerBase> alive(this);
    // Set first: the phone book may answer before saveData() returns.
    m_phoneSave = then;
    const bool handedOn = m_editor->saveData();
    if (!alive)
        return;
    // A false result means nothing was handed to the phone book, so the editor stays enabled and
    // no answer is awaited.
    if (!handedOn) {
        m_phoneSave = NO_PHONE_SAVE;
        return;
    }
    // If the answer already came during saveData, m_phoneSave is back to NO_PHONE_SAVE and nothing
    // would unlock the editor, so the lock is applied only while the answer is still pending.
    if (m_phoneSave != NO_PHONE_SAVE)
        setPhoneSaving(true);
}

void ProfileMainWindowControllerBase::setPhoneSaving(bool saving)
{
    if (!m_window)
        return;
    // The editor page and Save are disabled together; Cancel stays enabled, so the window can
    // still be closed while waiting.
    m_window->wdgPhoneEdit->setEnabled(!saving);
    m_window->btnSave->setEnabled(!saving);
    if (saving)
        m_window->setCursor(Qt::BusyCursor);
    else
        m_window->unsetCursor();
}

void ProfileMainWindowControllerBase::onPhoneStored()
{
    // Read and cleared before acting, so code run by showPhoneView or close already sees no
    // pending save; with nothing pending, this only unlocks.
    const PhoneSave then = m_phoneSave;
    m_phoneSave = NO_PHONE_SAVE;
    setPhoneSaving(false);
    if (then == SAVE_THEN_VIEW)
        showPhoneView();
    else if (then == SAVE_THEN_CLOSE)
        close();
}

void ProfileMainWindowControllerBase::onPhoneSaveFailed(const QString& message)
{
    // A failure that arrives with no save pending is ignored.
    if (m_phoneSave == NO_PHONE_SAVE)
        return;
    m_phoneSave = NO_PHONE_SAVE;
    setPhoneSaving(false);
    // Told once the phone book is done with its signal; the window may be
    // gone by then.
    QPointer<EditPhoneContactWidgetController> editor = m_editor;
    // Queued with this controller as context: if the controller is destroyed first, the call is
    // dropped, and the editor pointer is checked again inside.
    QMetaObject::invokeMethod(
        this,
        [editor, message] {
            if (editor)
                editor->showErrorMessage(message);
        },
        Qt::QueuedConnection);
}

void ProfileMainWindowControllerBase::onSaveContactClicked()
{
    if (!m_header || !m_body)
        return;
    // && short-circuits: the header is saved only after the body succeeds, and the view returns
    // only if both succeed; a failed header save leaves the body already saved.
    if (m_body->saveContactData() && m_header->saveContactData()) {
        showContactView();
        updateProfileWindow();
    }
}

void ProfileMainWindowControllerBase::onCancel()
{
    close();
}

// For example, an editor height of 300 with a 32-high button strip fixes the window at 332.
void ProfileMainWindowControllerBase::onReziseEditPhone(int size)
{
    if (!m_window)
        return;
    fixHeight(size + m_window->frmButtons->height());
}

void ProfileMainWindowControllerBase::fixHeight(int height)
{
    // Equal minimum and maximum pin the height; the width was already pinned by setupUi.
    m_window->setMinimumHeight(height);
    m_window->setMaximumHeight(height);
    m_window->updateGeometry();
    m_window->setWindowSizeGripEnabled(true);
    m_window->setWindowSizeGripEnabled(false);
}

} // namespace desktop_ui
