/*
 * Binds the contact pane to the shared ContactListController. The constructor gives the controller
 * the pane's tree, then wires the search field, tree keys and session end to slots here, and the
 * controller's empty/non-empty signals to the page switch. Key presses from the tree, or from the
 * main window while it shows the contact page, become lower-cased text in the search field. Search
 * text becomes the controller's filter, and blank text removes it. The view is held through a
 * QPointer, and every slot checks it first, so the handlers do nothing once the pane is gone.
 */
#include "ui/contactlist/contactlistcontainercontrollerbase.h"

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/contactlist/contactlistcontainer.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"

#include <QKeyEvent>

namespace desktop_ui {

namespace {

// The main window's page: its container's, the contact page without one.
MainContainerControllerBase::MainContainerView mainWindowCurrentView()
{
    MainWindowController* main = MainWindowController::getInstance();
    // With no main window, keys are treated as if the contact page were showing.
    if (!main)
        return MainContainerControllerBase::CONTACTS_VIEW;
    return main->getCurrentView();
}

bool isSearchKey(int key)
{
    // Qt's key codes for digits and letters equal the ASCII codes of '0'–'9' and upper-case
    // 'A'–'Z', so QChar(key) later gives the character itself.
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Plus;
}

} // namespace

ContactListContainerControllerBase::ContactListContainerControllerBase(ContactListContainer* view)
    : QObject(nullptr)
{
    LOG_ENTRY(MEMORY) << "ContactListContainerController()";
    m_view = view;
    // As a child of the pane, the controller is deleted with it.
    setParent(view);
    if (!view)
        return;
    // The tree must get the model before the signals below fire, since their handlers expand and
    // select rows through it.
    ContactListController::getInstance()->initialize(view->treeView);
    ConnectHeaderSignals();
    ConnectContactListSignals();
}

ContactListContainerControllerBase::~ContactListContainerControllerBase()
{
    LOG_ENTRY(MEMORY) << "~ContactListContainerController()";
}

void ContactListContainerControllerBase::ConnectHeaderSignals()
{
    if (!m_view)
        return;
    connect(m_view->treeView, &ContactListTreeView::keyPressed, this,
            &ContactListContainerControllerBase::onContactListKeyPressed);
    connect(m_view->searchField, &SearchFieldWrapper::filterChanged, this,
            &ContactListContainerControllerBase::onFilterContactsTriggered);
    connect(m_view->searchField, &SearchFieldWrapper::cursorDownPressed, ContactListController::getInstance(),
            &ContactListController::selectFirstItem);
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded,
            this, &ContactListContainerControllerBase::onSessionEnded);
}

void ContactListContainerControllerBase::ConnectContactListSignals()
{
    auto* list = ContactListController::getInstance();
    connect(list, &ContactListController::notifyEmptyContactList, this,
            &ContactListContainerControllerBase::onEmptyContactList);
    connect(list, &ContactListController::notifyNotEmptyContactList, this,
            &ContactListContainerControllerBase::onNotEmptyContactList);
    // setupUi left the empty page showing. The tree page is shown first, and announceListState
    // then switches back if the list turns out to be empty.
    onNotEmptyContactList();
    // A pane built while a session runs shows the empty page at once when
    // the session's list has nobody.
    list->announceListState();
}

void ContactListContainerControllerBase::initFilter()
{
    ContactListController::getInstance()->removeFilter();
}

void ContactListContainerControllerBase::connectKeyPressSignals()
{
    if (MainWindowController* main = MainWindowController::getInstance()) {
        connect(main, &MainWindowControllerBase::notifyKeyPressedOnMainWindow, this,
                &ContactListContainerControllerBase::onMainWindowKeyPressed, Qt::UniqueConnection);
        return;
    }
    LOG_ENTRY(WARNING) << "connectKeyPressSignals" << ": can't connect key press on main window";
}

void ContactListContainerControllerBase::setFocus()
{
    if (!m_view || !m_view->treeView)
        return;
    m_view->treeView->setFocus(Qt::OtherFocusReason);
    m_view->treeView->activateWindow();
}

void ContactListContainerControllerBase::onFilterContactsTriggered(QString filter)
{
    // Whitespace-only text counts as no filter; "  " removes the filter instead of searching for
    // spaces.
    if (!filter.trimmed().isEmpty())
        ContactListController::getInstance()->applyFilter(filter);
    else
        ContactListController::getInstance()->removeFilter();
}

void ContactListContainerControllerBase::onRemoveFilterTriggered()
{
    ContactListController::getInstance()->removeFilter();
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

void ContactListContainerControllerBase::notifySortOptionChanged(roster::RosterSortOptions sortBy)
{
    // The new order is applied only when a stored ordering setting exists.
    if (settings::SettingsManager::getBehaviorSetting(settings::ContactListOrdering).isValid())
        ContactListController::getInstance()->setSortOption(sortBy);
}

void ContactListContainerControllerBase::onSearchShortcut()
{
    if (!m_view || !m_view->searchField) {
        LOG_ENTRY(ERROR) << "onSearchShortcut" << " searchField is null.";
        return;
    }
    m_view->searchField->setFocus(Qt::ShortcutFocusReason);
}

void ContactListContainerControllerBase::onContactListKeyPressed(int key)
{
    if (!m_view || !m_view->searchField) {
        LOG_ENTRY(ERROR) << "onContactListKeyPressed" << " searchField is null.";
        return;
    }
    SearchFieldWrapper* field = m_view->searchField;
    if (isSearchKey(key)) {
        QString text = field->text();
        // The field may report its placeholder as its text; clearing it keeps the first key from
        // being appended to the placeholder. For example, the placeholder plus 'B' gives "b".
        if (text == field->getEmptyText())
            text.clear();
        text.append(QChar(key));
        field->setFocus(Qt::OtherFocusReason);
        // The whole text is lower-cased, so an existing "Jo" plus key N becomes "jon".
        field->setText(text.toLower());
        // Left unselected so the next typed key extends the text rather than replacing a
        // selection.
        field->deselect();
    } else if (key == Qt::Key_Escape) {
        m_view->treeView->setFocus(Qt::OtherFocusReason);
    }
}

void ContactListContainerControllerBase::onMainWindowKeyPressed(QKeyEvent* event)
{
    if (!event || !m_view || !m_view->searchField)
        return;
    if (mainWindowCurrentView() != MainContainerControllerBase::CONTACTS_VIEW)
        return;
    // A focused search field already receives the key itself; forwarding it too would add the
    // character twice.
    if (m_view->searchField->hasFocus())
        return;
    onContactListKeyPressed(event->key());
}

void ContactListContainerControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    // At the end of a session the search is dropped and the tree page restored, ready for the next
    // list.
    initFilter();
    onNotEmptyContactList();
}

void ContactListContainerControllerBase::onEmptyContactList()
{
    // Returns early when the page already shows, so the cursor is set only on a real switch.
    if (!m_view || m_view->stkContacts->currentWidget() == m_view->pageNoContacts)
        return;
    m_view->stkContacts->setCurrentWidget(m_view->pageNoContacts);
    m_view->stkContacts->setCursor(Qt::ArrowCursor);
}

void ContactListContainerControllerBase::onNotEmptyContactList()
{
    if (!m_view || m_view->stkContacts->currentWidget() == m_view->pageContacts)
        return;
    m_view->stkContacts->setCurrentWidget(m_view->pageContacts);
    // The hand cursor shows over the tree page and the arrow over the empty page.
    m_view->stkContacts->setCursor(Qt::PointingHandCursor);
}

void ContactListContainerControllerBase::onAddContact()
{
    // Goes through the shared window opener rather than building the dialog here.
    OpenWindowsController::getInstance()->OpenAddContactWindow();
}

} // namespace desktop_ui
