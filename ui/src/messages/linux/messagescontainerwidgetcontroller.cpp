/*
 * Platform controller for the messages pane. On top of the base class it builds the category menu,
 * styles the list view again shortly after each category choice, and turns Delete or Backspace
 * into a delete request. on_filter_triggered starts one 10 ms timer and timerEvent uses it up, so
 * several choices made before it fires lead to only one restyle.
 */
#include "ui/messages/linux/messagescontainerwidgetcontroller.h"

#include "logging/logmanager.h"
#include "ui/messages/linux/messagescontainerdelegate.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/messages/messageslistcontextmenu.h"
#include "ui/toolkit/safemessagebox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QTimerEvent>

namespace desktop_ui {

MessagesContainerWidgetController::MessagesContainerWidgetController(MessagesContainerWidget* messagesWidget)
    : MessagesContainerWidgetControllerBase(messagesWidget)
{
    LOG_ENTRY(MEMORY) << "MessagesContainerWidgetController(MessagesContainerWidget* messagesWidget)";
    // The category menu is only built when a widget was given.
    if (messagesWidget)
        initializeFilterMenu();
}

MessagesContainerWidgetController::~MessagesContainerWidgetController()
{
    LOG_ENTRY(MEMORY) << "~MessagesContainerWidgetController()";
}

void MessagesContainerWidgetController::on_filter_triggered()
{
    MessagesContainerWidgetControllerBase::on_filter_triggered();
    // -1 means no timer is running; while one is, further choices reuse it.
    if (m_refreshTimer == -1)
        m_refreshTimer = startTimer(10);
}

void MessagesContainerWidgetController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimer) {
        killTimer(m_refreshTimer);
        m_refreshTimer = -1;
        if (m_view) {
            // Setting the style again, then unpolishing and polishing the view, makes it redo its
            // style-dependent settings after the category change.
            m_view->setStyle(QApplication::style());
            m_view->style()->unpolish(m_view);
            m_view->style()->polish(m_view);
            m_view->update();
        }
    }
    // Timers that are not this one still reach the base handler.
    QObject::timerEvent(event);
}

bool MessagesContainerWidgetController::keyPressedEvent(QKeyEvent* event)
{
    // Backspace first shortens a search text; only with the field empty does
    // it ask to delete the selected messages.
    if (event && (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Backspace && searchFieldEmpty())))
        onDeleteClicked();
    // The base handler runs after any delete request, and its result is what the caller gets.
    return MessagesContainerWidgetControllerBase::keyPressedEvent(event);
}

} // namespace desktop_ui
