// The contact page's controller: hands the page's tree to the contact-list
// controller, turns the search field's text into its filter, types letters
// pressed in the tree or anywhere in the main window (while the contact
// page shows) into the search, and shows the empty page while the list has
// no contacts. It is a child of the page and dies with it.
#pragma once

#include "error_codes/errorcodes.h"
#include "roster/contactgroup.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace desktop_ui {

class ContactListContainer;

class ContactListContainerControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit ContactListContainerControllerBase(ContactListContainer* view);
    ~ContactListContainerControllerBase() override;

    // Removes the contact-list controller's filter.
    virtual void initFilter();
    // Follows the keys pressed on the main window.
    virtual void connectKeyPressSignals();

    void ConnectHeaderSignals();
    void ConnectContactListSignals();
    // The keyboard focus to the tree, its window activated.
    void setFocus();

    ContactListContainer* view() const { return m_view; }

public Q_SLOTS:
    void onFilterContactsTriggered(QString filter);
    void onRemoveFilterTriggered();
    void notifySortOptionChanged(roster::RosterSortOptions sortBy);
    void onSearchShortcut();
    // Digits, letters and "+" go to the search field, lower-cased; Escape
    // goes back to the tree.
    virtual void onContactListKeyPressed(int key);
    void onMainWindowKeyPressed(QKeyEvent* event);
    void onSessionEnded(error_codes::SessionEndedCause cause);
    void onEmptyContactList();
    void onNotEmptyContactList();
    void onAddContact();

protected:
    QPointer<ContactListContainer> m_view;
};

} // namespace desktop_ui
