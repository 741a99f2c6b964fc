/*
 * A frameless tool widget for the contact card, and a controller that owns it and deletes it on
 * destruction.
 */
#include "ui/contactpopoutwidgetcontroller.h"

#include "ui/contactlistitembase.h"

namespace desktop_ui {

ContactPopoutWidget::ContactPopoutWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
{
}

ContactPopoutWidgetController::ContactPopoutWidgetController(ContactPopoutWidget* widget)
    : m_widget(widget)
{
}

ContactPopoutWidgetController::~ContactPopoutWidgetController()
{
    // If the widget was destroyed earlier, the QPointer reads null and the delete does nothing.
    delete m_widget.data();
}

bool ContactPopoutWidgetController::needToKeepShowingPopout() const
{
    // The card stays up only while its widget exists and the mouse is over it.
    return m_widget && m_widget->underMouse();
}

} // namespace desktop_ui
