// What the interface shows of an IM gateway ("community"): its icon, its
// translated name and user-id label, an example user id, its last connection
// error in words, whether it is connected, and what it supports. Every
// answer comes from the gateway handed in; a null gateway never fails.
#pragma once

#include <QPixmap>
#include <QString>

#include <memory>

#include "service_domains/velmoragateways.h"

namespace gateway_manager {
class Gateway;
}

namespace desktop_ui {

class CommunityHelper
{
public:
    using GatewayPtr = std::shared_ptr<gateway_manager::Gateway>;

    static CommunityHelper* getInstance();

    // The icon at that size, else the 32-pixel one scaled to that height
    // (unscaled for a size of 0 or less); null when neither exists.
    QPixmap getCommunityIcon(GatewayPtr gateway, int size) const;
    QString getGatewayName(GatewayPtr gateway) const;
    QString getUserIdType(GatewayPtr gateway) const;
    QString userNameExample(GatewayPtr gateway, bool asMailAddress) const;
    QString getGatewayError(GatewayPtr gateway) const;
    int getGatewayErrorCode(GatewayPtr gateway) const;
    bool isConnected(GatewayPtr gateway) const;
    QString getGatewayNameStatus(GatewayPtr gateway) const;
    bool providesContacts(GatewayPtr gateway) const;
    bool supportsAddingContacts(GatewayPtr gateway) const;
    bool isUserName(const shared::VelmoraGatewaysEnum& kind) const;

private:
    CommunityHelper() = default;
};

} // namespace desktop_ui
