#include "afterfirstpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace desktop_ui {

void AfterFirstPaint::run(QWidget* window, std::function<void()> work, int latestMs)
{
    if (!work)
        return;
    if (!window) {
        work();
        return;
    }
    // A child of the window: the work is dropped with a window that goes
    // before it ran.
    new AfterFirstPaint(window, std::move(work), latestMs);
}

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> work, int latestMs)
    : QObject(window)
    , m_window(window)
    , m_work(std::move(work))
{
    // The native window exists once the widget is shown; until then the
    // widget's own show event says when to look for it.
    window->installEventFilter(this);
    watchWindowHandle();
    QTimer::singleShot(qMax(0, latestMs), this, &AfterFirstPaint::fire);
}

void AfterFirstPaint::watchWindowHandle()
{
    if (m_handle || !m_window)
        return;
    if (QWindow* handle = m_window->windowHandle()) {
        m_handle = handle;
        handle->installEventFilter(this);
    }
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Show)
        watchWindowHandle();
    else if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed())
        // The widgets paint while this exposure is handled: the work comes
        // after it.
        QTimer::singleShot(0, this, &AfterFirstPaint::fire);
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::fire()
{
    if (m_done)
        return;
    m_done = true;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
    const std::function<void()> work = std::move(m_work);
    deleteLater();
    work();
}

} // namespace desktop_ui
