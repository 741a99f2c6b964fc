// One IM gateway of the server (a component bridging another network) and
// the user's registration with it: registering and unregistering, the
// gateway's own presence and its roster item, condensed into one state the
// windows show, with the registration's login data.
#pragma once

#include "command_library/transaction.h"
#include "service_domains/velmoragateways.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
class LoginData;
}
namespace command_library {
class ErrorDescription;
}

namespace gateway_manager {

class UserSettings;

enum GatewayState : int {
    GATEWAY_AVAILABLE = 0,
    GATEWAY_REGISTERING = 1,
    GATEWAY_CONNECTED = 2,
    GATEWAY_UNREGISTERING = 3,
    GATEWAY_DISCONNECTED = 4,
};

class Gateway : public QObject
{
    Q_OBJECT
public:
    Gateway(const QString& name, std::shared_ptr<object_library::JabberId> jid, const shared::VelmoraGateways& kind);
    ~Gateway() override;

    virtual void registerGateway(QString username, QString password) = 0;
    virtual void unregisterGateway() = 0;
    virtual GatewayState getState() const = 0;
    virtual void setLoginCredentials(const object_library::LoginData& data);
    virtual void rosterItemArrived() = 0;

    QString getUsername() const;
    QString getPassword() const;
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    QString getName() const { return m_name; }
    shared::VelmoraGatewaysEnum getKind() const { return m_kind; }
    QString getErrorMessage() const { return m_errorMessage; }
    int getErrorCode() const { return m_errorCode; }
    bool hasLoginError() const { return m_loginError; }
    // The last registration was refused or not answered: the account was
    // not added. Its error message tells why; its login data are the user
    // id and password that were sent, so they can be sent again.
    bool registrationFailed() const { return m_registrationFailed; }
    std::shared_ptr<UserSettings> getUserSettings() const { return m_userSettings; }
    // Never the password: safe to log.
    QString toString() const;

Q_SIGNALS:
    void notifyConnectionError(QString errorMessage, int errorCode);
    void notifyUpdateState(gateway_manager::GatewayState oldState, gateway_manager::GatewayState newState,
                           QString message);
    void notifyGatewayRegistrationSettingsArrived();

protected:
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_name;
    shared::VelmoraGatewaysEnum m_kind;
    QString m_errorMessage;
    int m_errorCode = -1;
    std::shared_ptr<object_library::LoginData> m_loginData;
    bool m_loginError = false;
    bool m_registrationFailed = false;
    std::shared_ptr<UserSettings> m_userSettings;
};

class GatewayImplementation : public Gateway
{
    Q_OBJECT
public:
    static int REQUESTPROFILESTIMEOUT;

    GatewayImplementation(const QString& name, std::shared_ptr<object_library::JabberId> jid,
                          const shared::VelmoraGateways& kind);
    ~GatewayImplementation() override;

    void registerGateway(QString username, QString password) override;
    void unregisterGateway() override;
    GatewayState getState() const override { return m_state; }
    void rosterItemArrived() override;

    void presenceAvailableArrived();
    void presenceUnavailableArrived();
    void presenceErrorArrived(std::shared_ptr<command_library::ErrorDescription> description);
    void refreshLoginData() const;
    int getLastPresence() const { return m_lastPresence; }

    // The roster sits above the gateways: it registers who refreshes the
    // profiles of a gateway's contacts.
    using ProfileRequester = std::function<void(shared::VelmoraGatewaysEnum)>;
    static void setProfileRequester(ProfileRequester requester);

public Q_SLOTS:
    virtual void onGatewayUnregistered(const command_library::Transaction::TransactionResult& result);
    virtual void onGatewayRegistered(const command_library::Transaction::TransactionResult& result);
    virtual void onLoginCredentialsReceived(const command_library::Transaction::TransactionResult& result);
    void onRequestProfilesTimeout();

protected:
    void changeState(const GatewayState& newState, const QString& reason);
    // Why a registration was refused, for the user ({community} and
    // {userid} stand for the gateway's name and its word for a user id),
    // and its legacy code.
    static QString registrationFailure(command_library::Transaction::TransactionResult result,
                                       const command_library::ErrorDescription* error, int& code);

private:
    GatewayState m_state = GATEWAY_AVAILABLE;
    GatewayState m_stateBeforeUnregistering = GATEWAY_AVAILABLE;
    int m_lastPresence = 0;
    QTimer m_profileTimer;
};

} // namespace gateway_manager

Q_DECLARE_METATYPE(gateway_manager::GatewayState)
