// What the windows of later work share until they are built: a plain window
// titled with its kind, deleted when it closes, and a controller that brings
// it forward. The classes below keep the names and the few operations the
// shell calls on them; each is replaced by the real window of its own work.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace desktop_ui {

// A plain top-level window that shows its kind as title and deletes itself
// when closed.
class StandInWindow : public QWidget
{
    Q_OBJECT
public:
    StandInWindow(const QString& kind, QWidget* parent);
};

// The same as a dialog (for the kinds that are dialogs).
class StandInDialog : public QDialog
{
    Q_OBJECT
public:
    StandInDialog(const QString& kind, QWidget* parent);
};

// A controller bound to its window: a child of it, so it goes with it.
class StandInWindowController : public QObject
{
    Q_OBJECT
public:
    explicit StandInWindowController(QWidget* window);
    // Brings the window forward (FocusAndFlash).
    void flash();
    void close();
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

// A pane that shows only its kind.
class StandInPane : public QWidget
{
    Q_OBJECT
public:
    StandInPane(const QString& kind, QWidget* parent);
};

// What the shell asks of a pane's controller.
class StandInPaneController : public QObject
{
    Q_OBJECT
public:
    explicit StandInPaneController(QWidget* pane);
    virtual void setFocus();
    virtual void connectKeyPressSignals();

private:
    QPointer<QWidget> m_pane;
};

} // namespace desktop_ui
