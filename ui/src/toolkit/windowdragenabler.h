// Lets the user move a frameless window by dragging one of its inner widgets
// (header, bottom bar). While a header is dragged the window may not grow
// taller, so the window manager does not stretch it under the pointer.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace desktop_ui {

class WindowDragEnabler : public QObject
{
public:
    WindowDragEnabler();

    // Both needed; a later call with another window moves that one for
    // every handle.
    void enableWindowDrag(QWidget* handle, QWidget* window);

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool capsHeight(const QObject* handle);

    QPoint m_lastGlobalPosition;
    QWidget* m_window = nullptr;
    bool m_dragging = false;
    int m_savedMaximumHeight = 0;
    bool m_heightCapped = false;
};

} // namespace desktop_ui
