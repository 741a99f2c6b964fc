/*
 * Sizes and draws each row of the contact tree view, picking a painter by the row's type role:
 * group headers, phone-book entries, and contact rows in compact or normal mode chosen by the
 * compact role. The four painters are built once in the constructor and owned by the delegate.
 * Each paint call hands its painter the view's width less the scroll-bar room, whether the view's
 * window is active and, for all but phone rows, whether the view is dragging. sizeHint gives
 * contact and phone rows 20 or 36 pixels and group headers 20, or 0 while the controller holds
 * search text.
 */
#include "ui/contactlist/itemdelegate.h"

#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/contactlist/linux/contactpainter.h"
#include "ui/contactlist/linux/grouppainter.h"
#include "ui/contactlist/linux/phonepainter.h"

#include "logging/logmanager.h"

#include <QPainter>

namespace desktop_ui {

namespace {

// Rows leave this much of the view's width to the scroll bar.
constexpr int SCROLL_BAR_ROOM = 15;

} // namespace

ItemDelegate::ItemDelegate(ContactListTreeView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_compactContactPainter(std::make_unique<CompactContactPainter>())
    , m_normalContactPainter(std::make_unique<NormalContactPainter>())
    , m_groupPainter(std::make_unique<GroupPainter>())
    , m_phonePainter(std::make_unique<PhonePainter>())
{
    LOG_ENTRY(MEMORY) << "ItemDelegate";
}

ItemDelegate::~ItemDelegate()
{
    LOG_ENTRY(MEMORY) << "~ItemDelegate";
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // m_view is a QPointer, so it reads null once the view is destroyed, and nothing is drawn
    // then.
    if (!m_view)
        return;
    // A view 250 pixels wide gives every painter a row width of 235.
    const int width = m_view->width() - SCROLL_BAR_ROOM;
    // The painters change pen, brush, font and hints freely; the save here and the restore at the
    // end keep those changes out of the next row.
    painter->save();
    painter->setPen(QPen());
    painter->setBrush(QBrush());
    const bool windowActive = m_view->window() && m_view->window()->isActiveWindow();
    const bool dragging = m_view->isDragging();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    const int type = index.data(TYPE_ROLE).toInt();
    switch (type) {
    case GROUP_ITEM_TYPE:
        m_groupPainter->paint(painter, option, index, width, windowActive, dragging);
        break;
    case PHONE_ITEM_TYPE:
        m_phonePainter->paint(painter, option, index, width, windowActive);
        break;
    case CONTACT_ITEM_TYPE:
        if (index.data(COMPACT_ROLE).toBool())
            m_compactContactPainter->paint(painter, option, index, width, windowActive, dragging);
        else
            m_normalContactPainter->paint(painter, option, index, width, windowActive, dragging);
        break;
    default:
        // A row of unknown type draws nothing, and the painter is still restored below.
        LOG_ENTRY(ERROR) << "paint" << ": the type " << type << " isn't define ";
        break;
    }
    painter->restore();
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option may carry no widget, so the view is used instead; with neither, the width is -1.
    const QWidget* widget = option.widget ? option.widget : m_view.data();
    const int width = widget ? widget->width() - SCROLL_BAR_ROOM : -1;
    switch (index.data(TYPE_ROLE).toInt()) {
    case CONTACT_ITEM_TYPE:
    case PHONE_ITEM_TYPE:
        return QSize(width, index.data(COMPACT_ROLE).toBool() ? 20 : 36);
    case GROUP_ITEM_TYPE:
        // The group headers vanish while a search runs.
        return QSize(width, ContactListController::getInstance()->getSearchText().isEmpty() ? 20 : 0);
    default:
        // An unknown type gets an invalid, empty size.
        return QSize();
    }
}

} // namespace desktop_ui
