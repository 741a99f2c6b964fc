// The process-wide controller of the contact tree: owns the model and the
// sorting and filtering proxy between it and the tree view, decides which
// rows show (search text, hidden offline contacts), in which order and in
// which row mode, when the hover card shows, what a double click, the keys
// and the context-menu request do, and tells the pane when the list becomes
// empty or not empty.
#pragma once

#include "roster/contactgroup.h"
#include "ui/contactlist/contactlisttreeview.h"

#include <QMutex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPoint>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QString>

namespace desktop_ui {

class ContactListModel;
class ContactPopoutWidgetControllerBase;

class ContactListController : public QObject
{
    Q_OBJECT
public:
    static ContactListController* getInstance();

    // Puts the model on the view. A view that comes while a session runs
    // (its pane built late) shows the session's rows as they stand.
    void initialize(ContactListTreeView* view);
    // Tells the panes again whether the session's list is empty; nothing
    // while no session's rows are there.
    void announceListState();
    // The sort order and whether offline contacts are hidden, as stored:
    // read at every start of the main window and with every view.
    void loadStoredOptions();

    ContactListModel* getModel() const { return m_model.data(); }
    QSortFilterProxyModel* getProxy() const { return m_proxy.data(); }
    ContactListTreeView* getView() const { return m_view; }
    // The hover card, built the first time it is needed (null once the
    // widgets are released at exit).
    ContactPopoutWidgetControllerBase* getPopoutController();
    // Whether the hover card has been built yet.
    bool popoutBuilt() const { return m_popout != nullptr; }
    QString getSearchText() const { return m_searchText; }
    bool getShowPopout() const { return m_showPopout; }

    void setShowPopout(bool show);
    bool getOfflineContactsHidden() const { return m_offlineHidden; }
    void setOfflineContactsHidden(bool hidden, bool notify);
    void updateOfflineContactsHidden();
    void setCompacView(bool compact);
    void setSortOption(roster::RosterSortOptions option);
    void applyFilter(QString text);
    void removeFilter();
    void updateFilter();
    void deleteItem(QModelIndex index);
    void showPopout(const QModelIndex& index);
    void clearLastHoveredItem();
    bool isPopoutBySelectedContact() const;

    virtual void groupAllExpanded();
    virtual void groupPhonebookExpanded(bool expand);
    virtual void update();

    // The sort order a stored setting names: 0 to 2, anything else 0.
    static roster::RosterSortOptions sortOptionFromSetting(const QVariant& value);

Q_SIGNALS:
    void notifySortOrderChanged(roster::RosterSortOptions sortBy);
    void notifyHideOfflineContactsChanged(bool hidden);
    void notifyViewModeChanged(bool compact);
    void notifyResetAvatar();
    void notifyResetSortCriteria();
    void notifyEmptyContactList();
    void notifyNotEmptyContactList();

public Q_SLOTS:
    void selectFirstItem();
    void onCleanPopout();
    void onCustomContextMenuRequested(QPoint pos);
    void onIndexHovered(QModelIndex index);
    void onDoubleClicked(QModelIndex index);
    void onLeftClicked(QModelIndex index);
    void onTreeViewKeyPressed(int key);
    void onModelReset();
    void onDragFile(bool value);
    void onRowCountModified(QModelIndex parent, int first, int last);
    void onContactListModelInitialized();
    void onContactListModelToBeInvalidated();
    void onScrollBarValueChanged(int value);
    // Hides the card when the row it shows is no longer in the list (the
    // filter left it out, it went away or its group closed).
    void onShownRowsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    ContactListController();
    ~ContactListController() override;

    // Run while the application object still exists: the card and the
    // view's link to the proxy go before the widgets' world does.
    static void releaseWidgets();
    void checkEmptyContactList();
    void startPopoutActivationTimer();
    void stopPopoutActivationTimer();
    void startPopoutCloseTimer();
    void stopPopoutCloseTimer();
    void hidePopout();
    // While a modal dialog is open the card stays hidden: it would stand
    // over the dialog, beside the main window.
    static bool modalDialogOpen();
    bool popoutRowShown() const;
    bool popoutFitsOnLeftSide(int width) const;
    void expandTopLevel(const QModelIndex& sourceIndex, bool expand);
    QString filterPattern() const;

    QRecursiveMutex m_mutex;
    // Guarded: the view goes with the main window, before the process ends.
    QPointer<ContactListTreeView> m_view;
    QSharedPointer<ContactListModel> m_model;
    QSharedPointer<QSortFilterProxyModel> m_proxy;
    QPersistentModelIndex m_lastHovered;
    ContactPopoutWidgetControllerBase* m_popout = nullptr;
    bool m_compactPopout = false;
    bool m_widgetsReleased = false;
    bool m_showPopout = true;
    bool m_offlineHidden = false;
    QString m_searchText;
    int m_closeTimerId = 0;
    int m_activationTimerId = 0;
    QList<QMetaObject::Connection> m_rowConnections;
};

} // namespace desktop_ui
