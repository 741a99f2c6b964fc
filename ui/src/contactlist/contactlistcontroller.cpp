/*
 * Runs the single contact tree: a source model behind a case-insensitive sort/filter proxy, shown
 * in the tree view that initialize receives. The filter is a regular expression over each row's
 * filter role, rebuilt from the search text and the hide-offline flag. The controller reports
 * whether the All and Phonebook groups hold any rows. It drives the contact card shown beside a
 * hovered or selected row: a 500 ms activation timer opens it and a 200 ms close timer hides it.
 * It watches the view, its window and the whole application for window activation and modal
 * dialogs. The card's controller is built on first use and released by a post routine before the
 * application's widgets go away.
 */
#include "ui/contactlist/contactlistcontroller.h"

#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/contactlist/itemdelegate.h"
#include "ui/contactlist/contactlistopeners.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "settings/settingsmanager.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>

namespace desktop_ui {

ContactListController* ContactListController::getInstance()
{
    // One instance for the whole program, built on first call and destroyed after main returns.
    static ContactListController instance;
    return &instance;
}

ContactListController::ContactListController()
{
    LOG_ENTRY(MEMORY) << "ContactListController";
    m_model.reset(new ContactListModel);
    m_proxy.reset(new QSortFilterProxyModel);
    connect(this, &ContactListController::notifyResetAvatar, m_model.data(), &ContactListModel::onResetAvatar);
    connect(this, &ContactListController::notifyResetSortCriteria, m_model.data(),
            &ContactListModel::onResetSortCriteria);
    m_lastHovered = QPersistentModelIndex();
    const QVariant show = settings::SettingsManager::getBehaviorSetting(settings::ShowContactlistPopout);
    // With no stored setting, the card is shown by default.
    m_showPopout = !show.isValid() || show.toBool();
    // releaseWidgets runs while QCoreApplication is being destroyed, before this static instance's
    // destructor. The view is detached and the card deleted while the widgets still exist.
    qAddPostRoutine(&ContactListController::releaseWidgets);
}

void ContactListController::releaseWidgets()
{
    ContactListController* controller = getInstance();
    if (controller->m_view)
        controller->m_view->setModel(nullptr);
    controller->m_view = nullptr;
    controller->m_proxy->setSourceModel(nullptr);
    delete controller->m_popout;
    controller->m_popout = nullptr;
    // From here on getPopoutController returns null instead of building a new card.
    controller->m_widgetsReleased = true;
}

ContactPopoutWidgetControllerBase* ContactListController::getPopoutController()
{
    // The card is not needed before the first window shows, nor before a
    // contact is hovered: it is built then.
    if (!m_popout && !m_widgetsReleased) {
        m_popout = new ContactPopoutWidgetController(new ContactPopoutWidget(nullptr));
        m_popout->setCompactMode(m_compactPopout);
    }
    return m_popout;
}

ContactListController::~ContactListController()
{
    LOG_ENTRY(MEMORY) << "~ContactListController";
    // The proxy is detached before the model is destroyed, so it never refers to a destroyed
    // source.
    if (m_proxy)
        m_proxy->setSourceModel(nullptr);
    m_model.reset();
    m_proxy.reset();
    delete m_popout;
}

roster::RosterSortOptions ContactListController::sortOptionFromSetting(const QVariant& value)
{
    bool ok = false;
    const int option = value.toInt(&ok);
    // Anything that is not a number in the enum's range falls back to name order; for example
    // "abc" or a value above SORT_BY_COMMUNITY gives SORT_BY_NAME.
    if (!ok || option < roster::SORT_BY_NAME || option > roster::SORT_BY_COMMUNITY)
        return roster::SORT_BY_NAME;
    return static_cast<roster::RosterSortOptions>(option);
}

void ContactListController::initialize(ContactListTreeView* view)
{
    if (!view)
        return;
    m_view = view;
    // Filters are installed on the view and its window so their activation can start the card
    // timer in eventFilter.
    m_view->installEventFilter(this);
    if (m_view->window())
        m_view->window()->installEventFilter(this);
    m_proxy->setSourceModel(m_model.data());
    m_view->setModel(m_proxy.data());
    m_proxy->setSortRole(SORT_ROLE);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // With dynamic sorting and filtering, rows re-sort and re-filter as the model changes, without
    // another sort call.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    m_proxy->setFilterRole(FILTER_ROLE);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view->setItemDelegate(new ItemDelegate(m_view));

    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ContactListController::onScrollBarValueChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ContactListController::onCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::entered, this, &ContactListController::onIndexHovered);
    connect(m_view, &ContactListTreeView::notifyScrolled, this, &ContactListController::onCleanPopout);
    connect(m_view, &ContactListTreeView::keyPressed, this, &ContactListController::onTreeViewKeyPressed);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ContactListController::onDoubleClicked);
    connect(m_view, &QAbstractItemView::pressed, this, &ContactListController::onLeftClicked);
    connect(m_view, &ContactListTreeView::notifyDragFile, this, &ContactListController::onDragFile);
    connect(m_model.data(), &QAbstractItemModel::modelReset, this, &ContactListController::onModelReset);
    connect(m_proxy.data(), &QAbstractItemModel::rowsRemoved, this, &ContactListController::onShownRowsChanged,
            Qt::UniqueConnection);
    connect(m_proxy.data(), &QAbstractItemModel::layoutChanged, this, &ContactListController::onShownRowsChanged,
            Qt::UniqueConnection);
    connect(m_proxy.data(), &QAbstractItemModel::modelReset, this, &ContactListController::onShownRowsChanged,
            Qt::UniqueConnection);
    connect(m_view, &QTreeView::collapsed, this, &ContactListController::onShownRowsChanged);
    // Modal dialogs show anywhere in the program; the card must not stand
    // over one.
    qApp->removeEventFilter(this);
    // Removing first means a repeated initialize leaves a single registration on the application.
    qApp->installEventFilter(this);
    connect(m_model.data(), &ContactListModel::notifyModelInitialized, this,
            &ContactListController::onContactListModelInitialized);
    connect(m_model.data(), &ContactListModel::notifyModelToBeInvalidated, this,
            &ContactListController::onContactListModelToBeInvalidated);

    loadStoredOptions();
    m_view->setAcceptDrops(true);
    // A model already filled gets its row watching and group expansion now, rather than waiting
    // for its own signals.
    if (!m_model->isEmpty()) {
        onContactListModelInitialized();
        onModelReset();
    }
}

void ContactListController::loadStoredOptions()
{
    ContactItem::setSortCriteria(
        sortOptionFromSetting(settings::SettingsManager::getBehaviorSetting(settings::ContactListOrdering)));
    m_offlineHidden = settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts).toBool();
    updateFilter();
}

void ContactListController::announceListState()
{
    if (!m_model->isEmpty())
        checkEmptyContactList();
}

void ContactListController::onContactListModelInitialized()
{
    // Old row connections are dropped first, so re-initialization never counts rows twice.
    for (const auto& connection : std::as_const(m_rowConnections))
        disconnect(connection);
    m_rowConnections.clear();
    m_rowConnections << connect(m_model.data(), &QAbstractItemModel::rowsInserted, this,
                                &ContactListController::onRowCountModified)
                     << connect(m_model.data(), &QAbstractItemModel::rowsRemoved, this,
                                &ContactListController::onRowCountModified);
    checkEmptyContactList();
}

void ContactListController::onContactListModelToBeInvalidated()
{
    for (const auto& connection : std::as_const(m_rowConnections))
        disconnect(connection);
    m_rowConnections.clear();
    if (m_view)
        m_view->scrollToTop();
}

void ContactListController::onRowCountModified(QModelIndex, int, int)
{
    checkEmptyContactList();
}

void ContactListController::checkEmptyContactList()
{
    // Counts come from the source model, so a filter that hides every row does not show the empty
    // page; only a list with no contacts and no phone entries does.
    const int contacts = m_model->rowCount(m_model->getGroupAllIndex());
    const int phones = m_model->rowCount(m_model->getGroupPhonebookIndex());
    if (contacts == 0 && phones == 0)
        Q_EMIT notifyEmptyContactList();
    else
        Q_EMIT notifyNotEmptyContactList();
}

void ContactListController::onModelReset()
{
    expandTopLevel(m_model->getGroupAllIndex(), true);
}

void ContactListController::setShowPopout(bool show)
{
    m_showPopout = show;
    settings::SettingsManager::setBehaviorSetting(settings::ShowContactlistPopout, show);
}

void ContactListController::setOfflineContactsHidden(bool hidden, bool notify)
{
    m_offlineHidden = hidden;
    updateFilter();
    if (notify)
        Q_EMIT notifyHideOfflineContactsChanged(hidden);
}

void ContactListController::updateOfflineContactsHidden()
{
    // Toggles the stored flag: hidden becomes shown and the reverse, saved before the filter is
    // rebuilt.
    const bool hidden = !m_offlineHidden;
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, hidden);
    setOfflineContactsHidden(hidden, true);
}

void ContactListController::setCompacView(bool compact)
{
    ContactListItemBase::setCompactView(compact);
    m_compactPopout = compact;
    if (m_popout)
        m_popout->setCompactMode(compact);
    if (!m_model->isEmpty()) {
        Q_EMIT notifyResetAvatar();
        if (m_view)
            m_view->collapseAll();
        groupAllExpanded();
    }
    Q_EMIT notifyViewModeChanged(compact);
}

void ContactListController::setSortOption(roster::RosterSortOptions option)
{
    ContactItem::setSortCriteria(option);
    Q_EMIT notifyResetSortCriteria();
    Q_EMIT notifySortOrderChanged(option);
    // The proxy is sorted again so the new criteria take effect on rows already shown.
    m_proxy->sort(0, Qt::AscendingOrder);
    update();
}

void ContactListController::applyFilter(QString text)
{
    m_searchText = text.trimmed();
    updateFilter();
}

void ContactListController::removeFilter()
{
    if (!m_searchText.isEmpty())
        m_searchText.clear();
    updateFilter();
}

QString ContactListController::filterPattern() const
{
    // Each alternative is anchored at the start of the filter string, so that
    // a marker inside a name never passes for the row's own.
    if (!m_searchText.isEmpty())
        return QStringLiteral("^(\\[O\\|P\\]|\\[O\\|A\\]|\\[.\\|C\\].*") + QRegularExpression::escape(m_searchText)
               + QStringLiteral(".*)");
    if (m_offlineHidden)
        return QStringLiteral("^\\[O\\|.\\]");
    return QStringLiteral("^\\[.\\|.\\]");
}

void ContactListController::updateFilter()
{
    m_proxy->setFilterRegularExpression(
        QRegularExpression(filterPattern(), QRegularExpression::CaseInsensitiveOption));
    groupAllExpanded();
    // Phonebook opens only while searching and closes again when the search is cleared.
    groupPhonebookExpanded(!m_searchText.isEmpty());
    update();
    if (m_view)
        m_view->scrollToTop();
}

void ContactListController::expandTopLevel(const QModelIndex& sourceIndex, bool expand)
{
    if (!m_view)
        return;
    const QModelIndex index = m_proxy->mapFromSource(sourceIndex);
    // Only top-level rows are handled; a group the filter removed maps to an invalid index and is
    // skipped.
    if (!index.isValid() || index.parent().isValid())
        return;
    if (expand)
        m_view->expand(index);
    else
        m_view->collapse(index);
}

void ContactListController::groupAllExpanded()
{
    expandTopLevel(m_model->getGroupAllIndex(), true);
}

void ContactListController::groupPhonebookExpanded(bool expand)
{
    expandTopLevel(m_model->getGroupPhonebookIndex(), expand);
}

void ContactListController::update()
{
    if (m_view)
        m_view->viewport()->update();
}

void ContactListController::selectFirstItem()
{
    if (!m_view)
        return;
    m_view->setFocus(Qt::OtherFocusReason);
    const QModelIndex phonebook = m_proxy->mapFromSource(m_model->getGroupPhonebookIndex());
    // The first phone entry wins only when its group is shown, non-empty and open; otherwise the
    // first row of group All is used.
    if (phonebook.isValid() && m_proxy->rowCount(phonebook) > 0 && m_view->isExpanded(phonebook)) {
        m_view->setCurrentIndex(m_proxy->index(0, 0, phonebook));
        return;
    }
    const QModelIndex all = m_proxy->mapFromSource(m_model->getGroupAllIndex());
    if (all.isValid() && m_proxy->rowCount(all) > 0)
        m_view->setCurrentIndex(m_proxy->index(0, 0, all));
}

void ContactListController::onLeftClicked(QModelIndex index)
{
    // pressed fires for any mouse button; only a held left button toggles a group.
    if (!m_view || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // Only group rows (no parent) expand or collapse on a click.
    if (!index.isValid() || index.parent().isValid())
        return;
    m_view->setExpanded(index, !m_view->isExpanded(index));
}

void ContactListController::onDragFile(bool dragging)
{
    m_model->setIsDragFile(dragging);
}

void ContactListController::onScrollBarValueChanged(int)
{
    // While a search is active, each scroll re-lays out the items.
    if (m_view && !m_searchText.isEmpty())
        m_view->doItemsLayout();
}

void ContactListController::onDoubleClicked(QModelIndex index)
{
    const auto item = m_model->getItem(m_proxy->mapToSource(index));
    if (!item)
        return;
    switch (index.data(TYPE_ROLE).toInt()) {
    case CONTACT_ITEM_TYPE:
        if (const auto contact = item->getContact()) {
            // Any pending card is cancelled and hidden before the chat or call opens.
            stopPopoutActivationTimer();
            hidePopout();
            contact_list_openers::openChat(contact->getJabberId());
        }
        break;
    case PHONE_ITEM_TYPE:
        if (const auto entry = item->getPhonebookEntry()) {
            stopPopoutActivationTimer();
            hidePopout();
            contact_list_openers::callPhonebookEntry(entry);
        }
        break;
    default:
        break;
    }
}

void ContactListController::deleteItem(QModelIndex index)
{
    const auto item = m_model->getItem(m_proxy->mapToSource(index));
    if (!item)
        return;
    switch (index.data(TYPE_ROLE).toInt()) {
    case CONTACT_ITEM_TYPE:
        if (const auto contact = item->getContact()) {
            // Contacts are deleted only when their gateway matches this constant; others are left
            // as they are.
            if (contact->getGateway().getValue() == shared::VELMORA_GATEWAY)
                contact_list_openers::deleteContact(contact);
        }
        break;
    case PHONE_ITEM_TYPE:
        if (const auto entry = item->getPhonebookEntry())
            contact_list_openers::deletePhonebookEntry(entry);
        break;
    default:
        break;
    }
}

void ContactListController::onTreeViewKeyPressed(int key)
{
    if (!m_view)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    const bool arrowsOrReturn =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Return || key == Qt::Key_Enter;
    // On a contact or phone row (one with a parent), Left and Right open the card only toward the
    // side it fits. Left opens it when it fits on the left, Right when it does not. The other
    // arrow hides it if it shows this row.
    if (arrowsOrReturn && current.parent().isValid()) {
        ContactPopoutWidgetControllerBase* popout = getPopoutController();
        if (!popout)
            return;
        const bool fitsLeft = popoutFitsOnLeftSide(popout->getContactPopoutWidth());
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const bool open = (key == Qt::Key_Left) == fitsLeft;
            if (open) {
                showPopout(current);
                clearLastHoveredItem();
            } else if (isPopoutBySelectedContact()) {
                hidePopout();
            }
        } else if (m_view->selectedItems().size() == 1) {
            onDoubleClicked(current);
        }
        return;
    }
    if (arrowsOrReturn) {
        // On a group row, Right expands and Left collapses. Return and Enter change nothing, but
        // all of them start the card's close timer.
        if (key == Qt::Key_Right)
            m_view->expand(current);
        else if (key == Qt::Key_Left)
            m_view->collapse(current);
        startPopoutCloseTimer();
        return;
    }
    if (key == Qt::Key_Escape) {
        m_view->clearSelection();
        m_view->setCurrentIndex(QModelIndex());
        clearLastHoveredItem();
        return;
    }
    // Delete acts only on child rows; groups are never deleted from the keyboard.
    if (key == Qt::Key_Delete && current.parent().isValid())
        deleteItem(current);
}

void ContactListController::onCustomContextMenuRequested(QPoint pos)
{
    if (!m_view)
        return;
    QSharedPointer<QMenu> menu;
    const QStringList selected = m_view->selectedItems();
    // With fewer than two rows selected, the menu is the clicked row's own, or the general list
    // menu on empty space. With two or more, a menu for the whole selection is used.
    if (selected.size() < 2) {
        const QModelIndex index = m_view->indexAt(pos);
        if (index.isValid()) {
            if (const auto item = m_model->getItem(m_proxy->mapToSource(index)))
                menu = item->getMenu(nullptr);
        } else {
            menu.reset(new ContactListMenu(nullptr));
        }
    } else {
        menu.reset(new ContactListMultipleSelectionMenu(selected, m_view->selectionModel()));
    }
    if (!menu)
        return;
    stopPopoutActivationTimer();
    // exec returns null when the menu closes without a choice; the card is then offered again for
    // the row under the pointer.
    if (!menu->exec(m_view->mapToGlobal(pos)))
        showPopout(m_view->indexAt(m_view->viewport()->mapFromGlobal(QCursor::pos())));
}

void ContactListController::onIndexHovered(QModelIndex index)
{
    if (!m_view || !m_view->window()->isActiveWindow()) {
        stopPopoutActivationTimer();
        return;
    }
    m_lastHovered = index;
    QWidget* card = m_popout ? m_popout->getWidget() : nullptr;
    // A visible card moves to the new row at once; otherwise it appears only after the activation
    // timer.
    if (card && card->isVisible())
        showPopout(index);
    else
        startPopoutActivationTimer();
}

bool ContactListController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Any modal window shown anywhere in the program hides the card. Returning false lets the
        // show event go on.
        if (widget->isWindow() && widget->isModal()) {
            stopPopoutActivationTimer();
            hidePopout();
        }
        return false;
    }
    if (event->type() == QEvent::WindowActivate && m_view && (watched == m_view || watched == m_view->window())
        && m_view->isVisible())
        startPopoutActivationTimer();
    return QObject::eventFilter(watched, event);
}

bool ContactListController::modalDialogOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

bool ContactListController::popoutRowShown() const
{
    if (!m_view || !m_popout)
        return false;
    const auto item = m_popout->getItem();
    if (!item)
        return false;
    const QModelIndex source = item->getIndex();
    if (!source.isValid() || m_model->getItem(source) != item)
        return false;
    // The proxy may still map a row whose group it left out: every row
    // above it must be shown, and open.
    for (QModelIndex above = source; above.isValid(); above = above.parent()) {
        const QModelIndex shown = m_proxy->mapFromSource(above);
        if (!shown.isValid() || (above != source && !m_view->isExpanded(shown)))
            return false;
    }
    return true;
}

void ContactListController::onShownRowsChanged()
{
    QWidget* card = m_popout ? m_popout->getWidget() : nullptr;
    // When a filter, collapse or removal hides the card's row, the card is cleaned away.
    if (card && card->isVisible() && !popoutRowShown())
        onCleanPopout();
}

void ContactListController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_closeTimerId && m_closeTimerId != 0) {
        // While the pointer is over the tree, the close timer keeps running and checks again every
        // 200 ms.
        if (m_view && m_view->underMouse())
            return;
        // The card's controller can ask to stay open; the timer then keeps firing until it no
        // longer does.
        if (!m_popout || !m_popout->needToKeepShowingPopout()) {
            hidePopout();
            stopPopoutCloseTimer();
        }
        return;
    }
    if (event->timerId() == m_activationTimerId && m_activationTimerId != 0) {
        // The activation timer acts once: it shows the card for the row under the pointer, then
        // stops.
        if (m_view && m_view->window()->isActiveWindow())
            showPopout(m_view->indexAt(m_view->viewport()->mapFromGlobal(QCursor::pos())));
        stopPopoutActivationTimer();
        return;
    }
    QObject::timerEvent(event);
}

void ContactListController::showPopout(const QModelIndex& index)
{
    stopPopoutActivationTimer();
    const auto item = m_model->getItem(m_proxy->mapToSource(index));
    if (!item) {
        // A position with no item schedules a close instead of hiding at once, so a short move
        // between rows does not flicker the card.
        startPopoutCloseTimer();
        return;
    }
    stopPopoutCloseTimer();
    if (!m_showPopout || !m_view)
        return;
    if (modalDialogOpen()) {
        hidePopout();
        return;
    }
    const QRect rect = m_view->visualRect(index);
    // The card is anchored at the row's leading edge: top-left, or top-right in right-to-left
    // layouts.
    const QPoint anchor = QApplication::layoutDirection() == Qt::RightToLeft ? rect.topRight() : rect.topLeft();
    // A row scrolled out of the viewport gets no card, and any card already shown stays.
    if (!m_view->viewport()->rect().contains(anchor))
        return;
    const QPoint global = m_view->viewport()->mapToGlobal(anchor);
    const int type = index.data(TYPE_ROLE).toInt();
    if (type != CONTACT_ITEM_TYPE && type != PHONE_ITEM_TYPE) {
        hidePopout();
        return;
    }
    ContactPopoutWidgetControllerBase* popout = getPopoutController();
    if (!popout)
        return;
    popout->showItem(item);
    int y = global.y();
    const int height = popout->getContactPopoutHeight();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 0;
    if (screen && y + height > available)
        y = available - height;
    contact_list_openers::showPopout(popout, y);
}

void ContactListController::hidePopout()
{
    contact_list_openers::hidePopout(m_popout);
}

bool ContactListController::popoutFitsOnLeftSide(int width) const
{
    return contact_list_openers::popoutFitsOnLeftSide(width);
}

void ContactListController::onCleanPopout()
{
    hidePopout();
    stopPopoutActivationTimer();
    clearLastHoveredItem();
}

void ContactListController::clearLastHoveredItem()
{
    // Resets the stored row only when one is set.
    if (m_lastHovered.isValid())
        m_lastHovered = QPersistentModelIndex();
}

bool ContactListController::isPopoutBySelectedContact() const
{
    if (!m_view)
        return false;
    const auto item = m_model->getItem(m_proxy->mapToSource(m_view->currentIndex()));
    // True only when the card shows the same item as the current row.
    return item && m_popout && item == m_popout->getItem();
}

void ContactListController::startPopoutActivationTimer()
{
    QMutexLocker locker(&m_mutex);
    // Restarting replaces any running activation timer, so only the latest hover counts.
    stopPopoutActivationTimer();
    m_activationTimerId = startTimer(500);
}

void ContactListController::stopPopoutActivationTimer()
{
    QMutexLocker locker(&m_mutex);
    if (m_activationTimerId != 0)
        killTimer(m_activationTimerId);
    m_activationTimerId = 0;
}

void ContactListController::startPopoutCloseTimer()
{
    QMutexLocker locker(&m_mutex);
    stopPopoutCloseTimer();
    // Like the activation timer, a restart replaces any running close timer.
    m_closeTimerId = startTimer(200);
}

void ContactListController::stopPopoutCloseTimer()
{
    QMutexLocker locker(&m_mutex);
    if (m_closeTimerId != 0)
        killTimer(m_closeTimerId);
    m_closeTimerId = 0;
}

} // namespace desktop_ui
