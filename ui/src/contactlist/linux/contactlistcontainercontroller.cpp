/*
 * Connects the contact page's widgets to the base controller's slots and edits the search field
 * from keys pressed in the contact tree. The constructor wires the Add Contact button and a
 * window-wide Find shortcut, and sets a translated placeholder only when the field has no empty
 * text yet. initFilter and onContactListKeyPressed each run the base class's step first and only
 * then touch the search field.
 */
#include "ui/contactlist/linux/contactlistcontainercontroller.h"

#include "logging/logmanager.h"
#include "ui/contactlist/contactlistcontainer.h"

#include <QCoreApplication>
#include <QShortcut>

namespace desktop_ui {

ContactListContainerController::ContactListContainerController(ContactListContainer* view)
    : ContactListContainerControllerBase(view)
{
    LOG_ENTRY(MEMORY) << "ContactListContainerController";
    // With a null view the base controller is still built, but nothing gets connected.
    if (!view)
        return;
    connect(view->btnAddContact, &QPushButton::clicked, this, &ContactListContainerControllerBase::onAddContact);
    // The shortcut is parented to the view, so it goes away with it.
    auto* find = new QShortcut(QKeySequence::Find, view);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &ContactListContainerControllerBase::onSearchShortcut);
    if (view->searchField->getEmptyText().isEmpty())
        view->searchField->setDefaultText(QCoreApplication::translate("MainWindowClass", "Search"));
}

ContactListContainerController::~ContactListContainerController()
{
    LOG_ENTRY(MEMORY) << "~ContactListContainerController";
}

void ContactListContainerController::initFilter()
{
    ContactListContainerControllerBase::initFilter();
    if (m_view && m_view->searchField)
        m_view->searchField->clear();
}

void ContactListContainerController::onContactListKeyPressed(int key)
{
    ContactListContainerControllerBase::onContactListKeyPressed(key);
    if (!m_view || !m_view->searchField) {
        LOG_ENTRY(ERROR) << "onContactListKeyPressed" << " searchField is null";
        return;
    }
    SearchFieldWrapper* field = m_view->searchField;
    if (key == Qt::Key_Backspace) {
        if (!field->text().isEmpty()) {
            // Backspace drops the last character, so "anna" becomes "ann", then puts focus in the
            // field without a selection so the next typed key appends rather than replaces.
            field->setText(field->text().chopped(1));
            field->setFocus(Qt::OtherFocusReason);
            field->deselect();
        }
    } else if (key == Qt::Key_Escape) {
        // Escape sets the field's empty text in place of a search; an already empty field is left
        // alone.
        if (!field->text().isEmpty())
            field->setText(field->getEmptyText());
    }
}

} // namespace desktop_ui
