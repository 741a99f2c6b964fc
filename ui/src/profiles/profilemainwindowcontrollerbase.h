// The logic of a profile window: a contact (in the roster or not), a
// phone-book entry (viewed or edited) or a new phone contact, with the
// header, body and editor controllers it drives.
//
// A phone contact that passes the editor's checks is handed to the phone
// book; the window then waits for the phone book's answer with the editor
// locked, and only a stored entry closes the editor. A refusal is told in
// the editor's message box and the editor stays as the user left it.
#pragma once

#include "ui/profiles/linux/editphonecontactwidgetcontroller.h"
#include "ui/profiles/linux/profilebodywidgetcontroller.h"
#include "ui/profiles/linux/profileheaderwidgetcontroller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
class PhonebookEntry;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ProfileMainWindow;

class ProfileMainWindowControllerBase : public QObject
{
    Q_OBJECT
public:
    ProfileMainWindowControllerBase(ProfileMainWindow* window, std::shared_ptr<object_library::JabberId> jid,
                                    QString name, bool inRoster);
    ProfileMainWindowControllerBase(ProfileMainWindow* window, std::shared_ptr<object_library::PhonebookEntry> entry,
                                    bool edit);
    ProfileMainWindowControllerBase(ProfileMainWindow* window, const QString& number);
    ~ProfileMainWindowControllerBase() override;

    void close();
    void focusAndFlash();
    void updateTitle(const QString& name);
    void showContactView();
    void showPhoneView();

    ProfileMainWindow* window() const { return m_window; }
    EditPhoneContactWidgetController* editor() const { return m_editor; }
    // Whether a saved phone contact waits for the phone book's answer.
    bool isSavingPhone() const { return m_phoneSave != NO_PHONE_SAVE; }
    ProfileBodyWidgetController* body() const { return m_body; }
    ProfileHeaderWidgetController* header() const { return m_header; }

    virtual void connectSignalsPhoneSaveClose() = 0;
    virtual void connectSignalsPhoneSaveView() = 0;
    virtual void connectSignalsContact() = 0;
    virtual void onUpdateSize() = 0;
    virtual void connectPhoneSignals();
    virtual void editing(const bool& on) = 0;
    virtual void updateProfileWindow();

public Q_SLOTS:
    void onEditContact();
    void onEditPhone();
    void onSaveEditPhoneClicked();
    void onSaveClosePhoneClicked();
    void onSaveContactClicked();
    void onCancel();
    void onReziseEditPhone(int size);

protected:
    // The window's height fixed to this value, the size grip switched on and
    // off so that the window ends without one.
    void fixHeight(int height);
    // What a stored phone contact leads to.
    enum PhoneSave { NO_PHONE_SAVE, SAVE_THEN_VIEW, SAVE_THEN_CLOSE };
    void savePhone(PhoneSave then);
    void setPhoneSaving(bool saving);
    void onPhoneStored();
    void onPhoneSaveFailed(const QString& message);
    PhoneSave m_phoneSave = NO_PHONE_SAVE;

    QPointer<ProfileMainWindow> m_window;
    QPointer<EditPhoneContactWidgetController> m_editor;
    QPointer<ProfileBodyWidgetController> m_body;
    QPointer<ProfileHeaderWidgetController> m_header;
    bool m_inRoster = true;
};

} // namespace desktop_ui
