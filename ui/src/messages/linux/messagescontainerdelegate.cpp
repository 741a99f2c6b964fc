/*
 * Paints each row of the messages list and reports its height, building the row's elided texts
 * once and keeping them in m_cache under the model's FileKeyRole value. entryFor is the path
 * shared by sizeHint and paint. It empties the whole cache whenever the view's width changes,
 * because every elided string depends on that width. When paint finds it had to build a row's
 * entry itself, it queues a sizeHintChanged for that row so the view asks for the height again.
 * updateData and clear drop one entry or all of them, and the next call rebuilds them.
 */
#include "ui/messages/linux/messagescontainerdelegate.h"

#include "logging/logmanager.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMetaObject>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>

namespace desktop_ui {

namespace {

using Model = MessagesContainerTableModel;

// Right and bottom are inclusive, as QRect::right and QRect::bottom are, so spanRect(7, 13, 15,
// 21) is a 9 by 9 rectangle whose corner is at (7, 13).
QRectF spanRect(int left, int top, int right, int bottom)
{
    return QRectF(left, top, right - left + 1, bottom - top + 1);
}

// Starts from a default QFont, so each part of the row gets only the given pixel size; any weight
// of 75 or more draws bold, which makes 50 normal and 75 bold.
void setRowFont(QPainter* painter, int pixels, int weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight >= 75 ? QFont::Bold : QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    painter->setFont(font);
}

} // namespace

MessagesContainerDelegate::MessagesContainerDelegate(QWidget* parent, QItemSelectionModel* /*selection*/)
    : QStyledItemDelegate(parent)
{
    LOG_ENTRY(MEMORY) << "MessagesContainerDelegate(QWidget* parent)";
}

MessagesContainerDelegate::~MessagesContainerDelegate()
{
    LOG_ENTRY(MEMORY) << "~MessagesContainerDelegate()";
}

// The result points into m_cache, so a later clear or remove can leave it dangling; paint keeps a
// copy rather than the reference.
const MessagesContainerDelegateItemData& MessagesContainerDelegate::entryFor(const QStyleOptionViewItem& option,
                                                                             const QModelIndex& index,
                                                                             bool* built) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The width comes from the view widget when the option carries one, else from the row
    // rectangle.
    const int width = item.widget ? item.widget->width() : item.rect.width();
    // Every cached elision was cut for the old width, so the whole cache goes; the text width
    // keeps 41 pixels back, so a 400-pixel view leaves 359 for text.
    if (width != m_viewWidth) {
        m_cache.clear();
        m_viewWidth = width;
        m_textWidth = width - 41;
    }
    // Rows with the same FileKeyRole value share one cached entry.
    const QString key = index.data(Model::FileKeyRole).toString();
    auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd()) {
        // false tells paint that the entry already existed, so no new size request is needed.
        if (built)
            *built = false;
        return found.value();
    }
    MessagesContainerDelegateItemData entry;
    const QFontMetrics metrics(QApplication::font());
    const QString description = index.data(Model::DescriptionRole).toString().trimmed();
    if (!description.isEmpty()) {
        // The description is cut to the full text width, and each non-empty extra line adds 18
        // pixels: a row with both description and attachment is 33 + 18 + 18 = 69 pixels tall.
        entry.description = DisplayToolKit::getInstance()->elidedText(description, m_textWidth, QApplication::font());
        entry.extraHeight += 18;
    }
    const QVariant attachment = index.data(Model::AttachmentNameRole);
    // An invalid variant or an empty name adds no height; paint repeats this same test, so the
    // attachment line is drawn only when it was counted here.
    if (attachment.isValid() && !attachment.toString().isEmpty())
        entry.extraHeight += 18;
    // Names are cut in the middle and get 60 pixels less than the text width, leaving room for the
    // date column that paint draws from R - 60.
    entry.fromOrTo = metrics.elidedText(index.data(Model::FromOrToRole).toString(), Qt::ElideMiddle, m_textWidth - 60);
    // The attachment name gets 24 pixels less, which leaves space for the attachment mark drawn
    // near the right edge.
    entry.attachmentName = metrics.elidedText(attachment.toString(), Qt::ElideRight, m_textWidth - 24);
    if (built)
        *built = true;
    // insert returns an iterator to the stored copy, so the reference handed back lives in the
    // cache and not in the local entry.
    return m_cache.insert(key, entry).value();
}

QSize MessagesContainerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const MessagesContainerDelegateItemData& entry = entryFor(option, index, nullptr);
    // The width is the last view width seen by entryFor, and the height is the 33-pixel base row
    // plus the entry's extra lines.
    return QSize(m_viewWidth, entry.extraHeight + 33);
}

void MessagesContainerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // A row whose entry was dropped (a renamed contact) is filled here as the
    // row size would fill it, and its size is asked for again, so that it
    // never draws blank.
    bool built = false;
    const MessagesContainerDelegateItemData entry = entryFor(option, index, &built);
    if (built) {
        // The cast is needed because paint is const but emitting a signal is not; the persistent
        // index follows the row if rows move before the queued call runs.
        auto* self = const_cast<MessagesContainerDelegate*>(this);
        const QPersistentModelIndex persistent(index);
        // Queued so that the signal fires after painting ends, not from inside paint; a row
        // removed in the meantime fails isValid and is skipped.
        QMetaObject::invokeMethod(
            self,
            [self, persistent] {
                if (persistent.isValid())
                    Q_EMIT self->sizeHintChanged(persistent);
            },
            Qt::QueuedConnection);
    }

    const QRect rect = option.rect;
    const int L = rect.left();
    const int T = rect.top();
    const int R = rect.right();
    const int B = rect.bottom();
    const bool selected = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;
    const QVariant attachmentValue = index.data(Model::AttachmentNameRole);
    // The attachment check matches the one entryFor uses for the height.
    const bool hasAttachment = attachmentValue.isValid() && !attachmentValue.toString().isEmpty();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    if (selected) {
        // ObjectBoundingMode maps 0..1 onto the filled rectangle, so the gradient runs from the
        // row's top to its bottom wherever the row sits.
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, active ? QColor(91, 150, 217) : QColor(181, 202, 224));
        gradient.setColorAt(1, active ? QColor(0, 86, 175) : QColor(141, 173, 201));
        // Antialiasing is off for the fill and the top line so they land on whole pixels; it is
        // turned back on for the text and marks that follow.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(rect, gradient);
        painter->setPen(QPen(active ? QColor(69, 128, 200) : QColor(200, 200, 200), 1));
        painter->drawLine(L, T, R, T);
        painter->setRenderHint(QPainter::Antialiasing, true);
    }

    const QVariant read = index.data(Model::ReadRole);
    // Only a valid false ReadRole draws the unread mark; a missing value counts as read.
    if (read.isValid() && !read.toBool()) {
        const QPixmap mark(selected ? QStringLiteral(":/messages/unread-message-selected.png")
                                    : QStringLiteral(":/messages/unread-message.png"));
        painter->drawPixmap(spanRect(L + 7, T + 13, L + 15, T + 21), mark, QRectF(mark.rect()));
    }

    const QColor white(255, 255, 255);
    setRowFont(painter, 13, 50);
    painter->setPen(selected ? white : QColor(0, 0, 0));
    const int nameWidth = painter->fontMetrics().horizontalAdvance(entry.fromOrTo);
    // The name box ends at the name's own width or at R - 60, whichever is smaller, so the name
    // never runs into the date column.
    painter->drawText(spanRect(L + 21, T + 8, qMin(L + 21 + nameWidth, R - 60), T + 28), entry.fromOrTo,
                      QTextOption());

    if (hasAttachment) {
        setRowFont(painter, 11, 75);
        painter->setPen(selected ? white : QColor(80, 80, 80));
        // With no description, the attachment line sits right under the name at T + 28; otherwise
        // it moves one 18-pixel line lower to T + 46.
        const int y = entry.description.isEmpty() ? T + 28 : T + 46;
        painter->drawText(spanRect(L + 21, y, R - 5, y + 18), entry.attachmentName, QTextOption());
        const QPixmap mark(selected ? QStringLiteral(":/messages/messages-attachment-selected.png")
                                    : QStringLiteral(":/messages/messages-attachment.png"));
        painter->drawPixmap(spanRect(R - 15, T + 28, R - 5, T + 42), mark, QRectF(mark.rect()));
    }

    if (!entry.description.isEmpty()) {
        setRowFont(painter, 11, 50);
        painter->setPen(selected ? white : QColor(102, 102, 102));
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        // The description box reaches down to B - 5 with word wrap; since entryFor adds only 18
        // pixels for it, the box holds one line.
        painter->drawText(spanRect(L + 21, T + 28, R - 5, B - 5), entry.description, wrap);
    }

    setRowFont(painter, 11, 50);
    painter->setPen(selected ? white : QColor(102, 102, 102));
    // The date is right-aligned in a column from R - 60 to R - 5 inclusive, which is 56 pixels
    // wide.
    painter->drawText(spanRect(R - 60, T + 8, R - 5, B), index.data(Model::DateTextRole).toString(),
                      QTextOption(Qt::AlignRight | Qt::AlignTop));
    // Restoring undoes the font, pen and render hints set above, so the next row starts from the
    // view's painter state.
    painter->restore();
}

void MessagesContainerDelegate::updateData(const QString& key)
{
    // The entry is rebuilt on the next sizeHint or paint for that key, using the model's current
    // data.
    m_cache.remove(key);
}

void MessagesContainerDelegate::clear()
{
    m_cache.clear();
}

} // namespace desktop_ui
