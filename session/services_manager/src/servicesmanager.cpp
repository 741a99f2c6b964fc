/*
 * Keeps, for one sign-in, the server's components by service kind and its IM gateways by gateway
 * kind, filled from the answer to a single ListServices request. startup empties both tables and
 * the discovered domains, then queues a new request. onResponseReady acts only for the current
 * request: it reports failure as BAD_REQUEST_ERROR, or else records the listed domains and then
 * classifies each item through addItem. shutdown empties the same state and detaches the pending
 * request, and every getter takes the mutex the writers hold.
 */
#include "servicesmanager.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "translator/sessionidentity.h"

#include <QMutexLocker>
#include <QStringList>

namespace services_manager {

using command_library::Transaction;

namespace {

// Every message of this file goes to a logger under this source tag and the caller's line.
logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/servicesmanager"));
}

} // namespace

ServicesManager* ServicesManager::getInstance()
{
    // The process-wide manager asks the session manager for the domain each time it needs it, not
    // once when it is built.
    static ServicesManager instance([] { return session_manager::SessionManager::getInstance()->getServerDomain(); });
    return &instance;
}

void ServicesManager::registerLoginStep()
{
    // Login step 1 is given a lambda that returns the process-wide manager.
    session_manager::LoginSequenceController::registerStepManager(1, [] { return getInstance(); });
}

ServicesManager::ServicesManager(std::function<QString()> serverDomain)
    : m_serverDomain(std::move(serverDomain))
{
    // The translators below the session layer ask for components this way.
    translator::SessionIdentity::setServiceProvider([](int kind) {
        // Lookups go to the process-wide manager, not to the instance being built; a kind with no
        // entry yields a null pointer.
        return getInstance()->getServiceJabberId(static_cast<shared::ServiceEnums::VelmoraServices>(kind));
    });
}

void ServicesManager::startup()
{
    log(logging::DEBUG, __LINE__) << "ServicesManager STARTING ...";
    std::shared_ptr<command_library::ListServices> request;
    {
        // Clearing under the lock keeps readers from seeing the previous sign-in's entries;
        // replacing m_listRequest turns any earlier request into a sender that onResponseReady
        // ignores.
        QMutexLocker locker(&m_mutex);
        m_services.clear();
        m_gateways.clear();
        shared::ServiceEnums::getInstance()->setDiscoveredDomains(QStringList());
        m_listRequest = std::make_shared<command_library::ListServices>();
        request = m_listRequest;
        // Connected before the command is queued, so the answer cannot arrive ahead of the slot.
        connect(request.get(), &Transaction::notifyResponseReady, this, &ServicesManager::onResponseReady);
    }
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void ServicesManager::shutdown()
{
    QMutexLocker locker(&m_mutex);
    m_services.clear();
    m_gateways.clear();
    shared::ServiceEnums::getInstance()->setDiscoveredDomains(QStringList());
    // Detaching keeps a late answer away from onResponseReady, and the reset makes the sender
    // check reject it as well.
    if (m_listRequest)
        m_listRequest->disconnect(this);
    m_listRequest.reset();
}

void ServicesManager::onResponseReady(Transaction::TransactionResult result)
{
    // Only the answer to the request of the current start-up counts.
    if (!m_listRequest || sender() != m_listRequest.get())
        return;
    if (result != Transaction::TRANSACTION_SUCCESS) {
        log(logging::ERROR, __LINE__) << "ServiceManager coulnd\u00B4t get the services list";
        // Any result other than success, a refused list included, ends the start; the tables stay
        // empty.
        Q_EMIT notifyStartupFailure(error_codes::BAD_REQUEST_ERROR);
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        const QList<command_library::ListServices::Service> items = m_listRequest->getServices();
        log(logging::DEBUG, __LINE__) << "ServicesManager: Received " << items.size() << " services from server";
        // The processor took this answer only from the server itself, so
        // what it lists counts as the server's own components and gateways
        // wherever they are hosted, here and for every later classification.
        QStringList domains;
        // Items without an address add no domain here, and addItem drops them.
        for (const auto& item : items) {
            if (item.second)
                domains << item.second->getDomain();
        }
        // The domains must be set before the loop below, because classification and the re-parsed
        // addresses depend on them.
        shared::ServiceEnums::getInstance()->setDiscoveredDomains(domains);
        // An address's kind is decided when it is parsed: read the items
        // again now that their domains count, so a listed gateway is one.
        for (const auto& item : items)
            addItem(item.first, item.second ? std::make_shared<object_library::JabberId>(item.second->toString())
                                            : item.second);
    }
    // Emitted after the lock is released.
    Q_EMIT notifyStartupSuccess();
}

void ServicesManager::addItem(const QString& name, const std::shared_ptr<object_library::JabberId>& jid)
{
    if (!jid)
        return;
    const shared::ServiceEnums* domains = shared::ServiceEnums::getInstance();
    const shared::ServiceEnums::VelmoraServices service = domains->getServiceFromDomain(jid->getDomain());
    // insert replaces an existing entry, so the last listed component of a kind wins; the
    // collision is only logged.
    if (service != shared::ServiceEnums::NO_SERVICE) {
        if (m_services.contains(service))
            log(logging::DEBUG, __LINE__) << "Serviceytype colision detected.";
        log(logging::DEBUG, __LINE__) << "ServicesManager: Adding [" << static_cast<int>(service) << "+=(" << name
                                      << ", " << jid->toString();
        m_services.insert(service, Entry(name, jid));
        return;
    }
    const shared::VelmoraGateways gateway = domains->getGatewayFromDomain(jid->getDomain());
    if (gateway == shared::NO_GATEWAY)
        return;
    // The first gateway of a kind is kept as long as no later one is on the user's own domain.
    if (!m_gateways.contains(gateway)) {
        m_gateways.insert(gateway, Entry(name, jid));
        log(logging::DEBUG, __LINE__) << "onResponseReady" << "Adding gw " << static_cast<int>(gateway)
                                      << " jid = " << jid->toString();
        return;
    }
    // A later gateway replaces it only when its domain is the kind's prefix plus the server
    // domain; with example.org, live.example.org displaces live.first.example, and
    // live.third.example after it is dropped.
    const QString expected = domains->getGatewayDomainPrefix(gateway) + m_serverDomain();
    if (jid->getDomain() == expected) {
        m_gateways.insert(gateway, Entry(name, jid));
        log(logging::DEBUG, __LINE__) << "onResponseReady" << "Replacing gw " << static_cast<int>(gateway)
                                      << " jid = " << jid->toString();
    }
}

bool ServicesManager::isServiceAvailable(shared::ServiceEnums::VelmoraServices kind) const
{
    // The mutex is not mutable, so const getters cast constness away to lock it.
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    return m_services.contains(kind);
}

std::shared_ptr<object_library::JabberId> ServicesManager::getServiceJabberId(shared::ServiceEnums::VelmoraServices kind) const
{
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    // value() on a missing kind returns a default Entry with a null pointer and inserts nothing.
    return m_services.value(kind).second;
}

bool ServicesManager::isGatewayAvailable(shared::VelmoraGateways kind) const
{
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    return m_gateways.contains(kind);
}

std::shared_ptr<object_library::JabberId> ServicesManager::getGatewayJabberId(shared::VelmoraGateways kind) const
{
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    return m_gateways.value(kind).second;
}

QList<ServicesManager::Entry> ServicesManager::getServices() const
{
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    // QMap returns values in key order, so entries come sorted by kind, not in listed order.
    return m_services.values();
}

QList<ServicesManager::Entry> ServicesManager::getGateways() const
{
    QMutexLocker locker(&const_cast<ServicesManager*>(this)->m_mutex);
    return m_gateways.values();
}

} // namespace services_manager
