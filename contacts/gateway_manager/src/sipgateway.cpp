/*
 * Builds and reads the SIP gateway's provider table, a map from SipGatewayEnum key to name,
 * domain, server, id and prefix. The constructor fills the map before any lookup can run.
 * getCurrentType ties the table to the registered login by matching the domain of its user name.
 */
#include "sipgateway.h"

#include "object_library/jabberid.h"
#include "object_library/logindata.h"

namespace gateway_manager {

SipGateway::SipGateway(const QString& name, std::shared_ptr<object_library::JabberId> jid,
                       const shared::VelmoraGateways& kind)
    : GatewayImplementation(name, std::move(jid), kind)
{
    // Filled at construction, so every lookup below sees all twelve keys from FASTVOIP to OTHER.
    initGatewayMap();
}

SipGateway::~SipGateway() = default;

void SipGateway::initGatewayMap()
{
    // The providers' hosts are configuration; these stand under reserved
    // example domains until the service names the real ones.
    const auto add = [this](SipGatewayEnum key, const char* name, const char* domain, const char* server,
                            const char* id, const char* prefix) {
        // QMap::insert replaces an earlier entry under the same key, so a repeated key would keep
        // only its last row.
        m_gatewayMap.insert(key, std::make_shared<SipGatewayData>(QString::fromUtf8(name), QString::fromUtf8(domain),
                                                                  QString::fromUtf8(server), QString::fromUtf8(id),
                                                                  QString::fromUtf8(prefix)));
    };
    add(FASTVOIP, "FastVoip", "fastvoip.example", "sip.fastvoip.example", "fastvoip", "00");
    add(NYMGO, "Nymgo", "nymgo.example", "nymgo.example", "nymgo", "00");
    add(VOX_MOBILE, "Vox Mobile", "voxmobile.example", "voxmobile.example", "voxmobile", "00");
    add(BADARTEL, "Badartel", "badartel.example", "192.0.2.31", "badartel", "31");
    add(GULFSIP, "GULFSIP", "gulfsip.example", "gulfsip.example", "gulfsip", "00");
    add(VOIPAX, "Voipax", "voipax.example", "proxy.voipax.example", "voipax", "00");
    add(IPS, "IPS", "ips.example", "ips.example", "ips", "");
    add(SKYTEL_SRBIJA, "Skytel Srbija", "skytel.example", "skytel.example", "skytel", "00");
    add(XELOQ, "XeloQ Communications", "xeloq.example", "xeloq.example", "xeloq", "00");
    add(TPAD, "Tpad", "tpad.example", "tpad.example", "tpad", "00");
    add(VYKE, "Vyke", "vyke.example", "vyke.example", "vyke", "00");
    add(OTHER, "Other", "", "", "other", "");
}

QList<SipGateway::SipGatewayEnum> SipGateway::getAvailableSipGateways() const
{
    // QMap hands back its keys in ascending order, so the list runs from FASTVOIP (0) to OTHER
    // (11).
    return m_gatewayMap.keys();
}

std::shared_ptr<SipGateway::SipGatewayData> SipGateway::getGatewayData(SipGatewayEnum key) const
{
    return m_gatewayMap.value(key);
}

SipGateway::SipGatewayEnum SipGateway::getCurrentType() const
{
    if (!m_loginData)
        return OTHER;
    const QString domain = object_library::JabberId(m_loginData->getUsername()).getDomain();
    // The walk is in key order and returns on the first equal domain, so if two providers shared a
    // domain the lower key would win.
    for (auto it = m_gatewayMap.constBegin(); it != m_gatewayMap.constEnd(); ++it) {
        if (it.value()->domain == domain)
            return it.key();
    }
    return OTHER;
}

} // namespace gateway_manager
