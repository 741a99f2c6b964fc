#include "ui/standinwindow.h"

#include "ui/linux/platform.h"

namespace desktop_ui {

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

StandInWindowController::StandInWindowController(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void StandInWindowController::flash()
{
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void StandInWindowController::close()
{
    if (m_window)
        m_window->close();
}

} // namespace desktop_ui
