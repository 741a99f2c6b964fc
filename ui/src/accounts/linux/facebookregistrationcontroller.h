// The Facebook row on this platform: the sheet's re-authorization page and
// its buttons, the connect page opened from the header, and the removal
// question without a user id.
#pragma once

#include "ui/accounts/facebookregistrationcontrollerbase.h"

namespace desktop_ui {

class FacebookRegistrationController : public FacebookRegistrationControllerBase
{
    Q_OBJECT
public:
    FacebookRegistrationController(CommunityRegistrationWidget* widget, QScrollArea* scrollArea);
    ~FacebookRegistrationController() override;

    void refresh() override;
    QString getRemoveAccountMessage(const QString& user, const QString& gatewayName) override;
    void setVisibleButtons();

public Q_SLOTS:
    void onHeaderWidgetDblClicked() override;
    void openFacebookConnectPage() override;
};

} // namespace desktop_ui
