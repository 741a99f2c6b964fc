#include "ui/mainwindowcontroller.h"

#include "ui/linux/dock.h"

namespace desktop_ui {

namespace {
MainWindowController* g_instance = nullptr;
}

MainWindowControllerBase::MainWindowControllerBase(const QString& domain)
    : m_domain(domain)
{
}

MainWindowController::MainWindowController(const QString& domain)
    : MainWindowControllerBase(domain)
{
}

MainWindowController::~MainWindowController()
{
    delete m_dockMenu;
}

MainWindowController* MainWindowController::getInstance()
{
    return g_instance;
}

void MainWindowController::initSingleton(const QString& domain)
{
    if (!g_instance)
        g_instance = new MainWindowController(domain);
}

void MainWindowController::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void MainWindowController::enableTryIconStatusMenu(bool enable)
{
    if (m_dockMenu)
        m_dockMenu->setEnabled(enable);
}

void MainWindowController::setDockMenuActionHandler(DockMenuActionHandler* handler)
{
    if (m_dockMenu != handler)
        delete m_dockMenu;
    m_dockMenu = handler;
}

} // namespace desktop_ui
