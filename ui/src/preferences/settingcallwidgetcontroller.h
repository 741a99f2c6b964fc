// The Calls page's controller: the paid-call/SIP choice and, for SIP, the
// whole account of the service's SIP gateway. The SIP part is redrawn from
// the gateway's state on every change, never from the page's own memory.
#pragma once

#include "gateway_manager/gateway.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QMovie;

namespace gateway_manager {
class SipGateway;
}

namespace desktop_ui {

class SettingCallWidget;

class SettingCallWidgetController : public QObject
{
    Q_OBJECT
public:
    SettingCallWidgetController(SettingCallWidget* view, bool applyAtOnce);
    ~SettingCallWidgetController() override;

    // Stores the page's paid-call/SIP choice (the window calls it on closing).
    void saveCallPage();

Q_SIGNALS:
    // The page's minimum height changed; the window fits itself again.
    void notifyWindowSizeChanged();

public Q_SLOTS:
    void onSipProviderComboChanged(const QString& text);
    void onSipGatewayUpdateState(gateway_manager::GatewayState oldState, gateway_manager::GatewayState newState,
                                 QString message);
    void onGatewayRegistrationSettingsArrived();
    void onBuyCreditClicked();
    void onCheckRateClicked();
    void onVelmoraOutActivated(bool activated);
    void enableVelmoraOutGroup(bool enabled);
    void onSipActivated(bool activated);
    void onSipDisconnectButtonClicked();
    void onSipConnectButtonClicked();
    void onUpdateCredit();

private:
    void initializeCallPage();
    void connectSignals();
    void connectChoice(bool on);
    void initializeSipGateway();
    void initGatewayState();
    void clearSipGateway();
    void setAvailableState();
    void setRegisteringState();
    void setUnregisteringState();
    void setConnectedState();
    void setDisconnectedState();
    void setRegisteredSipAccount(const QString& status, const QString& picture, bool connected);
    void setAccountData();
    void showProgress(bool show);
    void enableSipFields(bool enabled);
    void changeHeight(const bool& otherShown);
    // The typed domain and proxy of "Other": an error text, empty when both fit.
    QString otherProviderError() const;

    bool m_applyAtOnce = false;
    std::shared_ptr<gateway_manager::SipGateway> m_sipGateway;
    QPointer<SettingCallWidget> m_view;
    QMovie* m_progress = nullptr;
};

} // namespace desktop_ui
