// Learns once per sign-in which components and IM gateways the server
// offers (its service-discovery items) and answers the other managers'
// questions about them for the rest of the session. The only manager of
// login step 1, a key step: when the list cannot be had, the sign-in fails.
#pragma once

#include "command_library/sessioncommands.h"
#include "service_domains/serviceenums.h"
#include "service_domains/velmoragateways.h"
#include "shared/manager.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}

namespace services_manager {

class ServicesManager : public shared::Manager
{
    Q_OBJECT
public:
    using Entry = QPair<QString, std::shared_ptr<object_library::JabberId>>;

    static ServicesManager* getInstance();
    // Registers the manager as the one of login step 1.
    static void registerLoginStep();

    // A manager reading the user's server domain through the given getter;
    // the process-wide one asks the session manager.
    explicit ServicesManager(std::function<QString()> serverDomain);

    void startup() override;
    void shutdown() override;

    bool isServiceAvailable(shared::ServiceEnums::VelmoraServices kind) const;
    std::shared_ptr<object_library::JabberId> getServiceJabberId(shared::ServiceEnums::VelmoraServices kind) const;
    bool isGatewayAvailable(shared::VelmoraGateways kind) const;
    std::shared_ptr<object_library::JabberId> getGatewayJabberId(shared::VelmoraGateways kind) const;
    QList<Entry> getServices() const;
    QList<Entry> getGateways() const;

public Q_SLOTS:
    void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    void addItem(const QString& name, const std::shared_ptr<object_library::JabberId>& jid);

    std::function<QString()> m_serverDomain;
    QMap<shared::ServiceEnums::VelmoraServices, Entry> m_services;
    QMap<shared::VelmoraGateways, Entry> m_gateways;
    std::shared_ptr<command_library::ListServices> m_listRequest;
};

} // namespace services_manager
