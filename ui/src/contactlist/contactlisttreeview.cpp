/*
 * Implements the contact tree's view: fixed look set in the constructor, a key filter that reports
 * chosen keys as signals, drag handling that flags file drags and proposes a copy over rows the
 * model lets take them, and a presence tool tip. The tip depends on the pointer being inside a
 * small square at the right end of a row, and its text is cached in one static record shared by
 * every view, so a word is turned into text again only when it changes.
 */
#include "ui/contactlist/contactlisttreeview.h"

#include "ui/contactlist/contactlistitembase.h"
#include "ui/shell/mainwindowcontroller.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutexLocker>
#include <QPersistentModelIndex>
#include <QToolTip>

namespace desktop_ui {

namespace {

// What the last tool-tip event hit, shared by every tree view: the row, the
// presence word read from it and the text made from that word.
struct PresenceTipCache {
    QPersistentModelIndex index;
    QString presence;
    QString description;
};

PresenceTipCache& tipCache()
{
    // Built on first use and shared by every tree view.
    static PresenceTipCache cache;
    return cache;
}

bool isForwardedKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Plus:
        return true;
    default:
        // Besides the navigation and editing keys listed, every digit and Latin letter key is
        // reported.
        return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
    }
}

} // namespace

ContactListTreeView::ContactListTreeView(QWidget* parent)
    : QTreeView(parent)
{
    // A name given before construction ends is kept; only an empty one gets the default.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ContactListTreeViewClass"));
    resize(400, 300);
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setProperty("showDropIndicator", QVariant(false));
    setIndentation(20);
    setItemsExpandable(true);
    setHeaderHidden(true);
    setExpandsOnDoubleClick(false);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setDropIndicatorShown(false);
}

bool ContactListTreeView::isDragging() const
{
    return state() == QAbstractItemView::DraggingState;
}

QStringList ContactListTreeView::selectedItems() const
{
    QStringList jids;
    if (!selectionModel())
        return jids;
    // selectedRows gives one index per fully selected row; group and phone-book rows are left out
    // by type.
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (index.data(TYPE_ROLE).toInt() == CONTACT_ITEM_TYPE)
            jids << index.data(JID_ROLE).toString();
    }
    return jids;
}

QString ContactListTreeView::presenceDescription(const QString& presence)
{
    // An empty word gives an empty text, which viewportEvent takes as no tip.
    if (presence.isEmpty())
        return QString();
    if (presence == QLatin1String("chat"))
        return QCoreApplication::translate("PresenceStatus", "Online");
    if (presence == QLatin1String("away") || presence == QLatin1String("xa"))
        return QCoreApplication::translate("PresenceStatus", "Away");
    if (presence == QLatin1String("dnd"))
        return QCoreApplication::translate("PresenceStatus", "Busy");
    if (presence == QLatin1String("offline"))
        return QCoreApplication::translate("PresenceStatus", "Offline");
    if (presence == QLatin1String("notifiable"))
        return QCoreApplication::translate("PresenceStatus", "Available (notification)");
    // Any other non-empty word falls through to the awaiting-confirmation text.
    return QCoreApplication::translate("ContactStatusInformationWidget", "Awaiting confirmation");
}

void ContactListTreeView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Reported keys still reach the tree's own handling, so Down both emits keyPressed and moves
    // the current row; only Left and Right stop here.
    if (isForwardedKey(key)) {
        Q_EMIT keyPressed(key);
        // What Left and Right do is the contact-list controller's choice.
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return;
    }
    QTreeView::keyPressEvent(event);
}

void ContactListTreeView::leaveEvent(QEvent*)
{
    // No row is hovered any more.
    QMutexLocker locker(&m_mutex);
    // An invalid index tells listeners that no row is hovered now.
    Q_EMIT entered(QModelIndex());
}

void ContactListTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A JID drag comes from the tree's own rows and clears the file-drag flag; a file list from
    // elsewhere raises the main window, sets the flag and proposes a copy.
    if (data && data->hasFormat(QStringLiteral("application/jid"))) {
        Q_EMIT notifyDragFile(false);
    } else if (data && data->hasFormat(QStringLiteral("text/uri-list"))) {
        if (MainWindowController* main = MainWindowController::getInstance())
            main->raise(QString());
        Q_EMIT notifyDragFile(true);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    QTreeView::dragEnterEvent(event);
}

void ContactListTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class decides first, so a copy can still be accepted over any row the model marks
    // as taking a drop.
    QTreeView::dragMoveEvent(event);
    if (!model())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (model()->flags(index) & Qt::ItemIsDropEnabled)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

bool ContactListTreeView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);

    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint pos = help->pos();
    const QModelIndex index = indexAt(pos);
    const QRect rect = visualRect(index);
    // The presence circle's square at the right end of the row, centred
    // vertically; measured from the row's own left edge, which is the
    // viewport's with the page's indentation of 0.
    const int centre = rect.top() + rect.height() / 2;
    const int right = rect.left() + rect.width();
    // Example: for a row with left 0, width 200, top 40 and height 24, the centre is 52 and the
    // spot spans x 185 to 196 and y 46 to 57.
    const bool inSpot = index.isValid() && pos.x() >= right - 15 && pos.x() <= right - 4 && pos.y() >= centre - 6
                        && pos.y() <= centre + 5;

    PresenceTipCache& cache = tipCache();
    if (inSpot) {
        // Moving to another row first clears the old tip by showing empty text.
        if (QPersistentModelIndex(index) != cache.index)
            QToolTip::showText(QPoint(0, 0), QString());
        const QString presence = index.data(PRESENCE_ROLE).toString();
        // The description is rebuilt only when the presence word differs from the cached one.
        if (presence != cache.presence) {
            cache.presence = presence;
            cache.description = presenceDescription(presence);
        }
        // Groups and phone-book rows carry no presence word: no tip there.
        if (cache.description.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), cache.description, viewport());
    } else {
        QToolTip::hideText();
    }
    // The row is remembered even outside the spot; returning true keeps the base class from
    // showing a tool tip of its own.
    cache.index = index;
    return true;
}

void ContactListTreeView::scrollContentsBy(int dx, int dy)
{
    // Listeners hear of the scroll before the contents move.
    Q_EMIT notifyScrolled();
    QTreeView::scrollContentsBy(dx, dy);
}

} // namespace desktop_ui
