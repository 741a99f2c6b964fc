// Places a new chat window where the registry's cascade puts it, and tells
// the registry whether the window still stands where it was put, so that a
// slot of the cascade can be used again once its window was moved away.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace desktop_ui {

class PositionDialog
{
public:
    PositionDialog();
    virtual ~PositionDialog();

    // The window to place.
    virtual QWidget* getDialog() = 0;
    // False while nothing was placed; else whether p differs from where the
    // window was last put (a watched move counts as a new place).
    virtual bool isMoved(QPoint p);
    // Moves the window to p at its present size and remembers p.
    virtual void setPosition(QPoint p);
    // Watches the window's moves; run once the window exists.
    virtual void initializePosition();

    QPoint storedPosition() const { return m_position; }

    // The place recorded after the user moved a watched window.
    static QPoint movedMarker() { return QPoint(2, 2); }

private:
    class MoveWatcher;
    QPoint m_position;
    MoveWatcher* m_watcher = nullptr;
};

} // namespace desktop_ui
