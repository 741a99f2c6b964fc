#include "ui/preferences/settingwindowstandins.h"

#include "ui/linux/platform.h"

namespace desktop_ui {

namespace {
bool twitterEnabled = true;
}

SettingWindow::SettingWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Preferences"), parent)
{
}

SettingWindowController::SettingWindowController(SettingWindow* window)
    : StandInWindowController(window)
{
}

void SettingWindowController::activate()
{
    if (!window())
        return;
    Platform::getInstance()->Focus(window());
    window()->activateWindow();
}

void SettingWindowController::setCurrentIndex(int tab, bool)
{
    const QList<int> pages{SETTINGS_GENERAL, SETTINGS_ACCOUNTS, SETTINGS_CHATS, SETTINGS_CALLS,
                           SETTINGS_AUDIO, SETTINGS_CONTACT_LIST, SETTINGS_TWITTER};
    m_tab = pages.contains(tab) ? tab : SETTINGS_GENERAL;
}

void SettingWindowController::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    m_tab = SETTINGS_ACCOUNTS;
    m_gateway = std::move(gateway);
}

void SettingTwitterWidgetController::setTwitterDisabled()
{
    twitterEnabled = false;
}

bool SettingTwitterWidgetController::isTwitterEnabled()
{
    return twitterEnabled;
}

} // namespace desktop_ui
