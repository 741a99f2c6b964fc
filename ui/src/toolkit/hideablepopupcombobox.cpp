/*
 * Lets callers switch the drop-down off. While m_popupAllowed is false, showPopup does nothing and
 * paintEvent draws the box without its arrow. setVisiblePopup repaints only on a real change. The
 * box filters its own events, emitting returnPressed for Return and Enter while still passing the
 * event on to QComboBox.
 */
#include "ui/toolkit/hideablepopupcombobox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace desktop_ui {

HideablePopupComboBox::HideablePopupComboBox(QWidget* parent)
    : QComboBox(parent)
{
    installEventFilter(this);
}

void HideablePopupComboBox::setVisiblePopup(bool allowed)
{
    if (allowed == m_popupAllowed)
        return;
    m_popupAllowed = allowed;
    update();
}

void HideablePopupComboBox::showPopup()
{
    if (m_popupAllowed)
        QComboBox::showPopup();
}

bool HideablePopupComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Q_EMIT returnPressed();
    }
    return QComboBox::eventFilter(watched, event);
}

void HideablePopupComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (m_popupAllowed) {
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return;
    }
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    // Some styles (Fusion) draw the arrow whatever the sub-controls say: the
    // box is drawn wider, so the arrow falls outside, and only its own right
    // edge is taken from a box of the real width.
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // Width of the strip right of the arrow, at least one pixel; e.g. a box with right edge 99
    // whose arrow ends at 95 gives 4.
    const int edge = qMax(1, rect().right() - arrow.right());
    QStyleOptionComboBox wide = option;
    wide.rect = option.rect.adjusted(0, 0, 3 * qMax(arrow.width(), 16), 0);
    painter.save();
    // First pass: the widened box, clipped to all but that strip, draws frame and background while
    // its arrow lies outside the clip.
    painter.setClipRect(option.rect.adjusted(0, 0, -edge, 0));
    painter.drawComplexControl(QStyle::CC_ComboBox, wide);
    // Second pass: the real-width box fills only the last edge pixels, giving the frame its true
    // right end.
    painter.setClipRect(QRect(option.rect.right() - edge + 1, option.rect.top(), edge, option.rect.height()));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.restore();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace desktop_ui
