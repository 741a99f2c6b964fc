#include "ui/shell/mainwindow.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"
#include "ui/linux/sleepwatcher.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/signinstack.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QVBoxLayout>

namespace desktop_ui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    LOG_ENTRY(MEMORY) << "MainWindow(QWidget *parent)";
    setObjectName(QStringLiteral("MainWindowClass"));
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_MacOpaqueSizeGrip, false);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    signinstack = new SignInStack(stackedWidget);
    signinstack->setObjectName(QStringLiteral("signinstack"));
    maincontainer = new MainContainer(stackedWidget);
    maincontainer->setObjectName(QStringLiteral("maincontainer"));
    stackedWidget->addWidget(signinstack);
    stackedWidget->addWidget(maincontainer);
    setCentralWidget(stackedWidget);

    mainMenuBar = new QMenuBar(this);
    mainMenuBar->setObjectName(QStringLiteral("mainMenuBar"));
    setMenuBar(mainMenuBar);

    Platform::getInstance()->setWindowShortcuts(this);

    mainContactHeader = new MainContactHeader(this);
    mainContactHeader->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setWindowTitle(QStringLiteral("MainToolBar"));
    toolBar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->addWidget(mainContactHeader);
    addToolBar(Qt::TopToolBarArea, toolBar);
    toolBar->hide();

    // Sleep and wake come from logind on the system bus.
    m_sleep = new SleepWatcher(this);
    connect(m_sleep, &SleepWatcher::aboutToSleep, this, &MainWindow::notifyApplicationSuspended);
    connect(m_sleep, &SleepWatcher::wokenUp, this, &MainWindow::notifyApplicationResumed);
}

MainWindow::~MainWindow()
{
    LOG_ENTRY(MEMORY) << "~MainWindow()";
    delete m_sleep;
    m_sleep = nullptr;
}

bool MainWindow::closingHides()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program keeps running: the tray brings a hidden window back.
    // Without a tray nothing could, so the window is only minimised.
    event->ignore();
    if (closingHides())
        hide();
    else
        showMinimized();
}

} // namespace desktop_ui
