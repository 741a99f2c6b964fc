/*
 * A combo box whose drop-down list can be switched off, which also hides its arrow, and which
 * emits returnPressed on Return or Enter.
 */
#include "ui/hideablepopupcombobox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace desktop_ui {

HideablePopupComboBox::HideablePopupComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Filtering its own events lets it see key presses before QComboBox handles them.
    installEventFilter(this);
}

void HideablePopupComboBox::setVisiblePopup(bool allowed)
{
    // Repaints only when the setting actually changes.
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
        // Emits the signal and still passes the event on, so the combo box's own key handling
        // stays in place.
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
    if (!m_popupAllowed)
        option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace desktop_ui
