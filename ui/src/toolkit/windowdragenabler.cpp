/*
 * Moves a window by the pointer's travel while one of its handle widgets is pressed and dragged,
 * as an event filter installed on each handle. A press without modifiers starts the drag and may
 * cap the window's height. Each move shifts the window by the global distance since the previous
 * event. The release ends the drag and puts back any saved cap.
 */
#include "ui/toolkit/windowdragenabler.h"

#include <QMouseEvent>
#include <QWidget>

namespace desktop_ui {

WindowDragEnabler::WindowDragEnabler()
    : QObject(nullptr)
{
}

void WindowDragEnabler::enableWindowDrag(QWidget* handle, QWidget* window)
{
    if (!handle || !window)
        return;
    m_window = window;
    handle->installEventFilter(this);
}

// Matched on objectName only, so a handle renamed away from these three names drags without the
// height cap.
bool WindowDragEnabler::capsHeight(const QObject* handle)
{
    const QString name = handle->objectName();
    return name == QLatin1String("frameBottomBar") || name == QLatin1String("MainContactHeaderClass")
           || name == QLatin1String("labelDisplayName");
}

bool WindowDragEnabler::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Clicks with any modifier, and all events before a window is set, pass on untouched.
    if (mouse->modifiers() != Qt::NoModifier || !m_window)
        return QObject::eventFilter(watched, event);

    const QPoint global = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        m_dragging = true;
        m_lastGlobalPosition = global;
        if (capsHeight(watched)) {
            m_savedMaximumHeight = m_window->maximumHeight();
            m_window->setMaximumHeight(m_window->height() - 2);
            m_heightCapped = true;
        }
        return true;
    case QEvent::MouseMove:
        if (!m_dragging)
            return QObject::eventFilter(watched, event);
        // Example: last point (100,50), pointer now at (104,47): the window moves by (4,-3), and
        // (104,47) becomes the base for the next move.
        m_window->move(m_window->pos() + (global - m_lastGlobalPosition));
        m_lastGlobalPosition = global;
        return true;
    default:
        m_dragging = false;
        m_lastGlobalPosition = QPoint(0, 0);
        // A release without its press (the press went elsewhere) restores nothing.
        if (m_heightCapped && capsHeight(watched))
            m_window->setMaximumHeight(m_savedMaximumHeight);
        m_heightCapped = false;
        return QObject::eventFilter(watched, event);
    }
}

} // namespace desktop_ui
