// The group window's controllers: the session-bound base wires the view,
// keeps OK current (a name, blanks included, and at least one member) and
// runs the numbered window state; CreateGroupController and
// EditGroupController supply the texts, the name rules and what OK does.
#pragma once

#include "ui/pickers/groupwindow.h"
#include "ui/pickers/contactselectionwidgetcontroller.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace desktop_ui {

class GroupNameEditorWidgetController;

class GroupWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    using ContactList = QList<std::shared_ptr<shared::ContactBase>>;

    enum WindowType {
        CREATE_GROUP_WINDOW = 1,
        EDIT_GROUP_WINDOW = 2,
    };
    Q_ENUM(WindowType)

    enum SelectionState {
        OPEN = 0,
        ACCEPTED = 1,
        CLOSED = 2,
    };
    Q_ENUM(SelectionState)

    GroupWindowController(GroupWindow* window, WindowType type);
    ~GroupWindowController() override;

    void initialize(ContactList available, ContactSelectionWidgetController::PresenceList heldBack,
                    ContactList preselected);
    bool enableOkButton(QString name, int count) const;
    bool enableOkButton(int count) const;
    bool enableOkButton(QString name) const;
    void flash();
    void close();
    ContactList getBaseContactSelectedList() const;

    virtual void setState(SelectionState state, QString reason);
    virtual bool groupAction() = 0;
    virtual void setLabels() = 0;
    virtual bool validateGroupName(QString name) = 0;

    GroupWindow* window() const { return m_window; }
    ContactSelectionWidgetController* pickerController() const { return m_picker; }
    GroupNameEditorWidgetController* nameController() const { return m_name; }
    SelectionState state() const { return m_state; }
    WindowType type() const { return m_type; }

Q_SIGNALS:
    void notifyStateChanged(GroupWindowController::SelectionState oldstate,
                            GroupWindowController::SelectionState newstate, QString optionalreason);
    void notifyControllerDeleted(GroupWindowController::WindowType type);

public Q_SLOTS:
    void onSelectedContactsChanged(int count);
    void onGroupNameChanged(QString name);
    void onGroupNameReturnPressed();
    void onButtonOKClicked();
    void onButtonCancelClicked();
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

protected:
    // The translation of the all-contacts group's name, as the list shows it.
    static QString allGroupDisplayName();
    // The name rules a new group name meets; a refusal is shown on the name
    // editor's error line.
    bool checkNewGroupName(const QString& name);

private:
    GroupNameEditorWidgetController* m_name = nullptr;
    ContactSelectionWidgetController* m_picker = nullptr;
    WindowType m_type;
    QPointer<GroupWindow> m_window;
    SelectionState m_state = OPEN;
};

class CreateGroupController : public GroupWindowController
{
    Q_OBJECT
public:
    CreateGroupController(GroupWindow* window, ContactList preselected);

    bool groupAction() override;
    void setLabels() override;
    bool validateGroupName(QString name) override;
};

class EditGroupController : public GroupWindowController
{
    Q_OBJECT
public:
    EditGroupController(GroupWindow* window, QString groupName, ContactList members);
    ~EditGroupController() override;

    bool groupAction() override;
    void setLabels() override;
    bool validateGroupName(QString name) override;
    QString oldName() const { return m_oldName; }

private:
    QString m_oldName;
};

} // namespace desktop_ui
