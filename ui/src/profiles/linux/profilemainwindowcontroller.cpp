/*
 * Chooses the first view of a profile window and wires its buttons to the base controller's slots.
 * A roster contact gets the contact wiring and the contact view. A phone-book entry gets either
 * the save-and-close wiring with the editor, or the save-and-view wiring with the read-only view,
 * depending on edit. A bare number always opens the editor with save-and-close wiring.
 * onUpdateSize sets the window height to the sum of the header, the body and the button frame when
 * it is visible.
 */
#include "ui/profiles/linux/profilemainwindowcontroller.h"

#include "logging/logmanager.h"
#include "shared_holders/contactbase.h"
#include "ui/profiles/linux/editphonecontactwidgetcontroller.h"
#include "ui/profiles/linux/profilebodywidgetcontroller.h"
#include "ui/profiles/linux/profileheaderwidgetcontroller.h"
#include "ui/profiles/profilemainwindow.h"

#include <QFrame>
#include <QPushButton>

namespace desktop_ui {

ProfileMainWindowController::ProfileMainWindowController(ProfileMainWindow* window,
                                                         std::shared_ptr<object_library::JabberId> jid,
                                                         const QString& name, bool inRoster)
    : ProfileMainWindowControllerBase(window, jid, name, inRoster)
{
    LOG_ENTRY(MEMORY) << "ProfileMainWindowController";
    // The base is built in every case; without a window or jid nothing is wired or shown.
    if (!window || !jid)
        return;
    connectSignalsContact();
    showContactView();
}

ProfileMainWindowController::ProfileMainWindowController(ProfileMainWindow* window,
                                                         std::shared_ptr<object_library::PhonebookEntry> entry,
                                                         bool edit)
    : ProfileMainWindowControllerBase(window, entry, edit)
{
    LOG_ENTRY(MEMORY) << "ProfileMainWindowController";
    if (!window || !entry)
        return;
    // edit alone decides between opening the editor and opening the read-only view of the entry.
    if (edit) {
        connectSignalsPhoneSaveClose();
        onEditPhone();
    } else {
        connectSignalsPhoneSaveView();
        showPhoneView();
    }
}

// A bare number always opens the editor, where a new entry for that number is entered.
ProfileMainWindowController::ProfileMainWindowController(ProfileMainWindow* window, const QString& number)
    : ProfileMainWindowControllerBase(window, number)
{
    LOG_ENTRY(MEMORY) << "ProfileMainWindowController";
    if (!window)
        return;
    connectSignalsPhoneSaveClose();
    onEditPhone();
}

ProfileMainWindowController::~ProfileMainWindowController()
{
    LOG_ENTRY(MEMORY) << "~ProfileMainWindowController";
}

void ProfileMainWindowController::connectSignalsContact()
{
    if (!m_window)
        return;
    // Cancel, Save and the header's Edit button are connected to the base controller's contact
    // slots.
    connect(m_window->btnCancel, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onCancel);
    connect(m_window->btnSave, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onSaveContactClicked);
    connect(m_window->headerWidget->btnEdit, &QPushButton::clicked, this,
            &ProfileMainWindowControllerBase::onEditContact);
    // The header's Return/Enter save request is connected only when a header controller exists,
    // and it goes to the same slot as Save.
    if (m_header)
        connect(m_header.data(), &ProfileHeaderWidgetController::notifyContactSaveRequest, this,
                &ProfileMainWindowControllerBase::onSaveContactClicked);
}

void ProfileMainWindowController::connectSignalsPhoneSaveClose()
{
    if (!m_window)
        return;
    // This differs from connectSignalsPhoneSaveView only in the slot Save is connected to.
    connect(m_window->btnSave, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onSaveClosePhoneClicked);
    connect(m_window->headerWidget->btnEdit, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onEditPhone);
    connectPhoneSignals();
}

void ProfileMainWindowController::connectSignalsPhoneSaveView()
{
    if (!m_window)
        return;
    connect(m_window->btnSave, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onSaveEditPhoneClicked);
    connect(m_window->headerWidget->btnEdit, &QPushButton::clicked, this, &ProfileMainWindowControllerBase::onEditPhone);
    connectPhoneSignals();
}

void ProfileMainWindowController::editing(const bool& on)
{
    // The button frame is shown only while editing, and onUpdateSize counts its height only then.
    if (m_window)
        m_window->frmButtons->setVisible(on);
}

void ProfileMainWindowController::onUpdateSize()
{
    if (!m_window)
        return;
    // isVisibleTo asks whether the frame would show inside the window, so the answer holds before
    // the window itself is shown. For example, a header of 80, a body of 163 and a hidden frame
    // give 80 + 163 + 0 + 13 = 256.
    const int buttons = m_window->frmButtons->isVisibleTo(m_window) ? m_window->frmButtons->height() : 0;
    fixHeight(m_window->headerWidget->minimumHeight() + m_window->bodyWidget->minimumHeight() + buttons + 13);
}

void ProfileMainWindowController::updateProfileWindow()
{
    if (!m_body)
        return;
    // The title follows the contact's current name before the body redraws its rows.
    if (const auto contact = m_body->getContact())
        updateTitle(contact->getName());
    m_body->onContactUpdated();
}

} // namespace desktop_ui
