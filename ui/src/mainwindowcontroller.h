// The main window controller as the platform layer reaches it: created and
// destroyed explicitly, it holds the tray menu handler and switches it.
#pragma once

#include <QObject>
#include <QString>

namespace desktop_ui {

class DockMenuActionHandler;

class MainWindowControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit MainWindowControllerBase(const QString& domain);
    QString getDomain() const { return m_domain; }

private:
    QString m_domain;
};

class MainWindowController : public MainWindowControllerBase
{
    Q_OBJECT
public:
    // Null before initSingleton and after destroyInstance.
    static MainWindowController* getInstance();
    static void initSingleton(const QString& domain);
    static void destroyInstance();

    // Passes the switch to the tray menu handler when the controller holds one.
    virtual void enableTryIconStatusMenu(bool enable);

    // The handler is the controller's from now on (null drops it).
    void setDockMenuActionHandler(DockMenuActionHandler* handler);
    DockMenuActionHandler* getDockMenuActionHandler() const { return m_dockMenu; }

private:
    explicit MainWindowController(const QString& domain);
    ~MainWindowController() override;

    DockMenuActionHandler* m_dockMenu = nullptr;
};

} // namespace desktop_ui
