/*
 * Minimal windows, dialogs and panes that stand in for real ones, with controllers that hold a
 * guarded pointer to their widget and do nothing once it is gone.
 */
#include "ui/toolkit/standinwindow.h"

#include "ui/linux/platform.h"

#include "logging/logmanager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace desktop_ui {

// Qt::Window makes it a top-level window even when it has a parent.
StandInWindow::StandInWindow(const QString& kind, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(kind);
    setWindowTitle(kind);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 200);
}

StandInDialog::StandInDialog(const QString& kind, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(kind);
    setWindowTitle(kind);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 200);
}

// Parented to the window, so it is deleted with the window; the QPointer goes null if the window
// is deleted first.
StandInWindowController::StandInWindowController(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void StandInWindowController::flash()
{
    // Does nothing once the window has been deleted.
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void StandInWindowController::close()
{
    if (m_window)
        m_window->close();
}

StandInPane::StandInPane(const QString& kind, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(kind, this);
    label->setObjectName(QStringLiteral("kind"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

StandInPaneController::StandInPaneController(QWidget* pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void StandInPaneController::setFocus()
{
    if (m_pane)
        m_pane->setFocus(Qt::OtherFocusReason);
}

// Does nothing but log a warning.
void StandInPaneController::connectKeyPressSignals()
{
    // There is no main window to follow yet.
    LOG_ENTRY(WARNING) << "connectKeyPressSignals" << ": can't connect key press on main window";
}

} // namespace desktop_ui
