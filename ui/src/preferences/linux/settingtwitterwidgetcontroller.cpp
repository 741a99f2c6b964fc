#include "ui/preferences/linux/settingtwitterwidgetcontroller.h"

#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"
#include "ui/preferences/settingtwitterwidget.h"

namespace desktop_ui {

namespace {
bool twitterGatewayAvailable = false;
}

SettingTwitterWidgetController::SettingTwitterWidgetController(SettingTwitterWidget* view)
    : m_view(view)
{
    if (view)
        setParent(view);
}

bool SettingTwitterWidgetController::isActive()
{
    auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::TWITTER_GATEWAY);
    if (!gateway)
        return false;
    if (twitterGatewayAvailable)
        return true;
    twitterGatewayAvailable = gateway->getState() == gateway_manager::GATEWAY_CONNECTED;
    return twitterGatewayAvailable;
}

void SettingTwitterWidgetController::setTwitterDisabled()
{
    twitterGatewayAvailable = false;
}

bool SettingTwitterWidgetController::isTwitterEnabled()
{
    return twitterGatewayAvailable;
}

} // namespace desktop_ui
