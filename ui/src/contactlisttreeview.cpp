/*
 * A one-column tree view for the contact page: the constructor fixes its look and selection rules.
 * Overrides report keys, file drags and scrolling through signals and then pass each event on to
 * QTreeView.
 */
#include "ui/contactlisttreeview.h"

#include "ui/contactlistitembase.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace desktop_ui {

ContactListTreeView::ContactListTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    // The view accepts drops but never starts a drag.
    setDragDropMode(QAbstractItemView::DropOnly);
    setExpandsOnDoubleClick(false);
}

QStringList ContactListTreeView::selectedItems() const
{
    QStringList jids;
    if (!selectionModel())
        return jids;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        // Only contact rows contribute a JID text; group and phone rows are skipped.
        if (index.data(TYPE_ROLE).toInt() == CONTACT_ITEM_TYPE)
            jids << index.data(JID_ROLE).toString();
    }
    return jids;
}

void ContactListTreeView::keyPressEvent(QKeyEvent* event)
{
    // The key is reported before the view handles it, so listeners act before the selection moves.
    Q_EMIT keyPressed(event->key());
    QTreeView::keyPressEvent(event);
}

void ContactListTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // True only when the drag carries URLs; every drag entry emits it, either way.
    Q_EMIT notifyDragFile(event->mimeData() && event->mimeData()->hasUrls());
    QTreeView::dragEnterEvent(event);
}

void ContactListTreeView::scrollContentsBy(int dx, int dy)
{
    // Emitted after the base scroll, so listeners see the new positions.
    QTreeView::scrollContentsBy(dx, dy);
    Q_EMIT notifyScrolled();
}

} // namespace desktop_ui
