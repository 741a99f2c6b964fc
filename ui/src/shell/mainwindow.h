// The one main window: the sign-in screen and the main container on two
// pages of a stack, the contact header in the tool bar while signed in, the
// window's own menu bar, and sleep and wake of the machine.
#pragma once

#include "ui/shell/maincontactheader.h"

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QToolBar;

namespace desktop_ui {

class MainContainer;
class SignInStack;
class SleepWatcher;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QStackedWidget* stackedWidget = nullptr;
    SignInStack* signinstack = nullptr;
    MainContainer* maincontainer = nullptr;
    MainContactHeader* mainContactHeader = nullptr;
    QToolBar* toolBar = nullptr;
    QMenuBar* mainMenuBar = nullptr;

    SleepWatcher* sleepWatcher() const { return m_sleep; }

    // Whether closing hides the window (a tray brings it back) rather than
    // minimising it.
    static bool closingHides();

Q_SIGNALS:
    void notifyApplicationSuspended();
    void notifyApplicationResumed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SleepWatcher* m_sleep = nullptr;
};

} // namespace desktop_ui
