// The SIP gateway: registration as for every gateway, plus the table of SIP
// providers the call settings offer and the provider of the registered login.
#pragma once

#include "gateway_manager/gateway.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace gateway_manager {

class SipGateway : public GatewayImplementation
{
    Q_OBJECT
public:
    enum SipGatewayEnum : int {
        FASTVOIP = 0,
        NYMGO = 1,
        VOX_MOBILE = 2,
        BADARTEL = 3,
        GULFSIP = 4,
        VOIPAX = 5,
        IPS = 6,
        SKYTEL_SRBIJA = 7,
        XELOQ = 8,
        TPAD = 9,
        VYKE = 10,
        OTHER = 11,
    };

    // One provider. The windows form the logo resource from id.
    struct SipGatewayData {
        SipGatewayData(QString name, QString domain, QString server, QString id, QString prefix)
            : name(std::move(name))
            , domain(std::move(domain))
            , server(std::move(server))
            , id(std::move(id))
            , prefix(std::move(prefix))
        {
        }
        QString name;
        QString domain;
        QString server;
        QString id;
        QString prefix;
    };

    SipGateway(const QString& name, std::shared_ptr<object_library::JabberId> jid, const shared::VelmoraGateways& kind);
    ~SipGateway() override;

    QList<SipGatewayEnum> getAvailableSipGateways() const;
    // An empty pointer for a key outside the table.
    std::shared_ptr<SipGatewayData> getGatewayData(SipGatewayEnum key) const;
    // The provider whose domain is the domain part of the login's user name
    // (exact comparison); OTHER without login data or without a match.
    SipGatewayEnum getCurrentType() const;

private:
    void initGatewayMap();

    QMap<SipGatewayEnum, std::shared_ptr<SipGatewayData>> m_gatewayMap;
};

} // namespace gateway_manager
