// Stand-ins for the settings windows (preferences, own profile, change of
// password) until the settings window is built: plain windows with the
// operations the window opener uses.
#pragma once

#include "ui/toolkit/standinwindow.h"

#include <memory>

namespace gateway_manager {
class Gateway;
}

namespace desktop_ui {

// The preference pages the window opener can show.
enum SettingsTabsEnum {
    SETTINGS_GENERAL = 0,
    SETTINGS_ACCOUNTS = 4,
    SETTINGS_CHATS = 5,
    SETTINGS_CALLS = 6,
    SETTINGS_AUDIO = 7,
    SETTINGS_CONTACT_LIST = 8,
    SETTINGS_TWITTER = 9,
};

class CommunitiesWidget;
class CommunitiesWidgetController;

// Until the preference pages are built, the window holds only the
// Accounts page: the list of community accounts, shown on that page.
class SettingWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit SettingWindow(QWidget* parent);
    CommunitiesWidget* communitiesWidget = nullptr;
};

class SettingWindowController : public StandInWindowController
{
    Q_OBJECT
public:
    explicit SettingWindowController(SettingWindow* window);
    void activate();
    void setCurrentIndex(int tab, bool animate);
    int currentIndex() const { return m_tab; }
    void setGateway(std::shared_ptr<gateway_manager::Gateway> gateway);
    std::shared_ptr<gateway_manager::Gateway> gateway() const { return m_gateway; }
    CommunitiesWidgetController* communitiesController() const { return m_communities; }

private:
    void showPage();
    CommunitiesWidgetController* m_communities = nullptr;
    int m_tab = SETTINGS_GENERAL;
    std::shared_ptr<gateway_manager::Gateway> m_gateway;
};

class SettingTwitterWidgetController
{
public:
    static void setTwitterDisabled();
    static bool isTwitterEnabled();
};

} // namespace desktop_ui
