// Start-up work that the first window does not need runs once that window
// has been shown and painted, so that it does not compete with it: on the
// first exposure of the window (after the paint that goes with it), or when
// the window is not shown within `latestMs`, whichever comes first; once.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace desktop_ui {

class AfterFirstPaint : public QObject
{
    Q_OBJECT
public:
    static void run(QWidget* window, std::function<void()> work, int latestMs = 1000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget* window, std::function<void()> work, int latestMs);
    void watchWindowHandle();
    void fire();

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    std::function<void()> m_work;
    bool m_done = false;
};

} // namespace desktop_ui
