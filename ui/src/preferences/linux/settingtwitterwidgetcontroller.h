// The Twitter page's controller: signs the Twitter account in to the
// service's Twitter gateway and out again, follows the gateway's state and
// holds the gateway setting that posts personal messages as tweets. The page
// is offered once that gateway was seen connected in this session.
#pragma once

#include "gateway_manager/gateway.h"
#include "gateway_manager/usersettings.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QLineEdit;

namespace desktop_ui {

class SettingTwitterWidget;

class SettingTwitterWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit SettingTwitterWidgetController(SettingTwitterWidget* view);
    ~SettingTwitterWidgetController() override;

    // Whether the page is offered: false without a Twitter gateway.
    bool isActive();
    // Forgets that the gateway was seen connected (the session ended).
    static void setTwitterDisabled();
    static bool isTwitterEnabled();
    void setValidateData() {}

public Q_SLOTS:
    void onChkPostTweetsStateChanged(int state);
    void onConnect();
    void onGatewayStateUpdated(gateway_manager::GatewayState oldState, gateway_manager::GatewayState newState,
                               QString reason);
    void onUserSettingsStateChanged(gateway_manager::UserSettings::UserSettingsState from,
                                    gateway_manager::UserSettings::UserSettingsState to);

private:
    void initializeTwitterPage();
    void connectSignals();
    bool validate();
    void clear();
    void setReadOnly(bool on);
    void addValidator(QLineEdit* edit, const QString& pattern);
    void updateGwInterface();
    void updatePostTweetsInterface(bool load);
    QString gatewayName() const;

    QPointer<SettingTwitterWidget> m_view;
    std::shared_ptr<gateway_manager::Gateway> m_gateway;
    bool m_connect = true;
};

} // namespace desktop_ui
