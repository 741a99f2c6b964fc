// The base of the contact-selection wizards: wires OK and Cancel, enables OK
// by the number of chosen contacts, keeps the numbered wizard state (with a
// log line and a signal for each change), closes the window when the session
// ends, and reports its own end with the wizard's window type.
#pragma once

#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwidgetcontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {


class ContactSelectionWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    using ContactList = QList<std::shared_ptr<shared::ContactBase>>;

    enum WindowType {
        SEND_WINDOW = 1,
        CONFERENCE_CALL_WINDOW = 2,
        GROUP_CHAT_WINDOW = 3,
    };
    Q_ENUM(WindowType)

    enum SelectionState {
        CONTACT_PAGE = 0,
        SECOND_PAGE = 1,
        SENDING = 3,
        CLOSING = 4,
    };
    Q_ENUM(SelectionState)

    ContactSelectionWindowController(ContactSelectionWindow* window, WindowType type, ContactList preselected);
    ~ContactSelectionWindowController() override;

    // Fills the picker and moves the preselected contacts that it offers
    // into the selection; `capabilities` is the mask a contact arriving later
    // must have to be offered.
    void initialize(ContactList contacts, ContactSelectionWidgetController::PresenceList heldBack,
                    ContactList preselected, bool gatewayIcons, unsigned long capabilities);
    ContactList getBaseContactSelectedList() const;

    virtual void setState(SelectionState newState, QString reason);
    virtual bool enableOkButton(int const& count);

    void close();
    // Brings the window forward.
    void flash();
    void insertWidget(QWidget* page);
    void removeWidget(QWidget* page);

    ContactSelectionWindow* window() const { return m_window; }
    ContactSelectionWidgetController* pickerController() const { return m_picker; }
    SelectionState state() const { return m_state; }
    WindowType type() const { return m_type; }
    // The contacts the wizard was opened with, as given.
    ContactList preselected() const { return m_preselected; }

Q_SIGNALS:
    void notifyStateChanged(ContactSelectionWindowController::SelectionState oldstate,
                            ContactSelectionWindowController::SelectionState newstate, QString optionalreason);
    void notifyControllerDeleted(const ContactSelectionWindowController::WindowType& type);

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    virtual void on_selectedContactsChanged(int count);
    virtual void on_buttonOKClicked();
    virtual void on_buttonCancelClicked();

protected:
    // Enables OK by this wizard's rule; focus follows (OK or Cancel).
    void applyOkRule(int count);
    void closeWindow();

private:
    ContactSelectionWidgetController* m_picker = nullptr;
    WindowType m_type;
    QPointer<ContactSelectionWindow> m_window;
    SelectionState m_state = CONTACT_PAGE;
    ContactList m_preselected;
};

} // namespace desktop_ui
