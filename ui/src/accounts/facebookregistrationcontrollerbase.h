// The one Facebook row of the accounts list: it follows the older Facebook
// gateway while the user still has an account only there, and Facebook
// Connect otherwise; Facebook Connect is authorized on the gateway's connect
// page in the embedded browser instead of with a password.
#pragma once

#include "ui/accounts/linux/communityregistrationcontroller.h"

namespace gateway_manager {
class FacebookGateway;
}

namespace desktop_ui {

class FacebookRegistrationControllerBase : public CommunityRegistrationController
{
    Q_OBJECT
public:
    FacebookRegistrationControllerBase(CommunityRegistrationWidget* widget, QScrollArea* scrollArea);
    ~FacebookRegistrationControllerBase() override;

    void gwConnected(GatewayState prevState, const QString& error) override;
    void gwDisconnected(GatewayState prevState, const QString& error) override;
    void afterUpdateGwInterface(GatewayState state) override;
    virtual void refresh() = 0;

    bool isUrlPending() const { return m_urlPending; }
    bool followsOlderGateway() const { return m_kind.getValue() == shared::FACEBOOK_GATEWAY; }

public Q_SLOTS:
    void unregisterGateway() override;
    virtual void openFacebookConnectPage();
    void onButtonConnectClicked() override;
    virtual void openWebBrowser(const QString& url);

protected:
    std::shared_ptr<gateway_manager::FacebookGateway> m_facebookConnectGateway;
    GatewayPtr m_olderGateway;
    bool m_urlPending = false;
};

} // namespace desktop_ui
