#include "ui/preferences/settingwindowstandins.h"

#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/linux/platform.h"

namespace desktop_ui {

namespace {
bool twitterEnabled = true;
}

SettingWindow::SettingWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Preferences"), parent)
{
    auto* layout = new QVBoxLayout(this);
    communitiesWidget = new CommunitiesWidget(this);
    communitiesWidget->hide();
    layout->addWidget(communitiesWidget);
}

SettingWindowController::SettingWindowController(SettingWindow* window)
    : StandInWindowController(window)
{
    if (window && window->communitiesWidget) {
        m_communities = new CommunitiesWidgetController(window->communitiesWidget);
        m_communities->init();
    }
}

void SettingWindowController::showPage()
{
    auto* settings = qobject_cast<SettingWindow*>(window());
    if (settings && settings->communitiesWidget) {
        settings->communitiesWidget->setVisible(m_tab == SETTINGS_ACCOUNTS);
        settings->adjustSize();
    }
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
    showPage();
}

void SettingWindowController::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    m_tab = SETTINGS_ACCOUNTS;
    m_gateway = std::move(gateway);
    showPage();
    if (m_communities)
        m_communities->setGateway(m_gateway);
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
