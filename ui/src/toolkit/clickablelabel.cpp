/*
 * Emits clicked() on every press, then lets the label handle the press as usual.
 */
#include "ui/toolkit/clickablelabel.h"

namespace desktop_ui {

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT clicked();
    QLabel::mousePressEvent(event);
}

} // namespace desktop_ui
