// The accounts list's platform-neutral logic: one row per supported gateway
// the server offers, sorted in the gateway order, and the opening of one
// gateway's row on request.
#pragma once

#include "gateway_manager/gateway.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace desktop_ui {

class CommunitiesWidget;
class CommunityRegistrationController;

bool compareControllers(const CommunityRegistrationController* first, const CommunityRegistrationController* second);

class CommunitiesWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit CommunitiesWidgetControllerBase(CommunitiesWidget* view);
    ~CommunitiesWidgetControllerBase() override;

    // Where the list finds the gateways: the gateway manager, unless a test
    // puts its own list in place (an empty function restores it).
    using GatewaysSource = std::function<QList<std::shared_ptr<gateway_manager::Gateway>>()>;
    static void setGatewaysSource(GatewaysSource source);

    virtual void init();
    virtual void showAllCommunities() = 0;
    void initControllers();
    void setGateway(std::shared_ptr<gateway_manager::Gateway> gateway);
    const QList<CommunityRegistrationController*>& controllers() const { return m_controllers; }
    CommunitiesWidget* view() const { return m_view; }

protected:
    CommunitiesWidget* m_view = nullptr;
    QList<CommunityRegistrationController*> m_controllers;
};

} // namespace desktop_ui
