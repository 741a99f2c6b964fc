// The re-authorization dialog's logic: it asks Facebook Connect for its
// connect page as soon as it opens, opens that page on "Authorize" (also
// when the address arrives only later) and postpones the question by a week
// on "Later".
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace gateway_manager {
class FacebookGateway;
}

namespace desktop_ui {

class DeprecatedGatewayDialog;

class DeprecatedGatewayDialogController : public QObject
{
    Q_OBJECT
public:
    explicit DeprecatedGatewayDialogController(DeprecatedGatewayDialog* dialog);
    ~DeprecatedGatewayDialogController() override;

    void flash();
    void close();
    DeprecatedGatewayDialog* dialog() const { return m_dialog; }

public Q_SLOTS:
    void onBtnLaterClicked();
    void onBtnAuthorizeClicked();

private:
    QPointer<DeprecatedGatewayDialog> m_dialog;
    std::shared_ptr<gateway_manager::FacebookGateway> m_gateway;
    bool m_requestPending = false;
};

} // namespace desktop_ui
