/*
 * Ties one account row to the gateway of its kind. The constructor fixes the row's sort position
 * and creates the progress movie. initGateway looks the gateway up through a replaceable static
 * lookup that falls back to the gateway manager, and connects its state, error and settings
 * signals. Each of those signals ends in updateGwInterface, which picks the per-state handler a
 * subclass implements and then calls afterUpdateGwInterface. While no gateway is held, every
 * gateway-dependent call logs and does nothing.
 */
#include "ui/accounts/communityregistrationcontrollerbase.h"

#include "gateway_manager/gatewaycapabilitiesmap.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/toolkit/communityhelper.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMovie>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace desktop_ui {

QString CommunityRegistrationControllerBase::RESOURCE_SUCCESS = QStringLiteral(":/first_run/success-13.png");
QString CommunityRegistrationControllerBase::RESOURCE_ERROR = QStringLiteral(":/first_run/warning-13.png");
QString CommunityRegistrationControllerBase::RESOURCE_IN_PROGRESS = QStringLiteral(":/controls/progress-indicator-16.mng");

namespace {
CommunityRegistrationControllerBase::GatewayLookup& communityGatewayLookup()
{
    static CommunityRegistrationControllerBase::GatewayLookup lookup;
    return lookup;
}
} // namespace

void CommunityRegistrationControllerBase::setGatewayLookup(GatewayLookup lookup)
{
    communityGatewayLookup() = std::move(lookup);
}

CommunityRegistrationControllerBase::GatewayPtr
CommunityRegistrationControllerBase::lookUpGateway(const shared::VelmoraGatewaysEnum& kind)
{
    // The lookup's result is returned as it is, null included; initGateway deals with a null by
    // logging it.
    if (communityGatewayLookup())
        return communityGatewayLookup()(kind);
    return gateway_manager::GatewayManager::getInstance()->getGatewayByType(kind);
}

// The controller is a child of its row widget, so it is deleted with the row. m_gateway stays
// empty until initGateway is called.
CommunityRegistrationControllerBase::CommunityRegistrationControllerBase(CommunityRegistrationWidget* widget,
                                                                         const shared::VelmoraGatewaysEnum& kind,
                                                                         QScrollArea* scrollArea)
    : QObject(widget)
    , m_scrollArea(scrollArea)
    , m_kind(kind)
{
    LOG_ENTRY(MEMORY) << "CommunityRegistrationControllerBase" << " " << m_kind.getDescription();
    // The movie is a child of this controller and runs only through startMovie and stopMovie.
    m_movie = new QMovie(RESOURCE_IN_PROGRESS, QByteArray(), this);
    setPosition();
}

CommunityRegistrationControllerBase::~CommunityRegistrationControllerBase()
{
    LOG_ENTRY(MEMORY) << "~CommunityRegistrationControllerBase" << m_kind.getDescription();
    disconnectGateway();
    m_gateway.reset();
}

void CommunityRegistrationControllerBase::logNoGateway(const char* operation) const
{
    LOG_ENTRY(ERROR) << operation << " gateway is null, no gateway available.";
}

void CommunityRegistrationControllerBase::disconnectGateway()
{
    if (m_gateway)
        m_gateway->disconnect(this);
}

void CommunityRegistrationControllerBase::initGateway()
{
    // Calling this again without disconnectGateway first would connect each signal a second time,
    // which is why setGatewayType disconnects before it.
    m_gateway = lookUpGateway(m_kind);
    if (!m_gateway) {
        logNoGateway("initGateway");
        return;
    }
    connect(m_gateway.get(), &gateway_manager::Gateway::notifyUpdateState, this,
            &CommunityRegistrationControllerBase::onGatewayStateUpdated);
    connect(m_gateway.get(), &gateway_manager::Gateway::notifyConnectionError, this,
            &CommunityRegistrationControllerBase::onErrorReceived);
    connect(m_gateway.get(), &gateway_manager::Gateway::notifyGatewayRegistrationSettingsArrived, this,
            &CommunityRegistrationControllerBase::onGatewayRegistrationSettingsArrived);
}

void CommunityRegistrationControllerBase::setGatewayType(const shared::VelmoraGatewaysEnum& kind)
{
    // Setting the kind already held changes nothing and keeps the current connections.
    if (kind == m_kind)
        return;
    m_kind = kind;
    disconnectGateway();
    initGateway();
}

QString CommunityRegistrationControllerBase::getGwName() const
{
    return CommunityHelper::getInstance()->getGatewayName(m_gateway);
}

bool CommunityRegistrationControllerBase::isCommunityOnline() const
{
    return m_gateway && m_gateway->getState() == gateway_manager::GATEWAY_CONNECTED;
}

bool CommunityRegistrationControllerBase::isCommunityRegistered() const
{
    // Registered covers both connected and disconnected. Every other state, and a missing gateway,
    // counts as not registered.
    return m_gateway
           && (m_gateway->getState() == gateway_manager::GATEWAY_CONNECTED
               || m_gateway->getState() == gateway_manager::GATEWAY_DISCONNECTED);
}

void CommunityRegistrationControllerBase::setPosition()
{
    // Kinds without an order number follow the numbered ones, in the order
    // their rows were made, across every list of the process.
    static int counter = 100;
    const QByteArray source = m_kind.getDescription().toLatin1();
    bool ok = false;
    // The kind's description is translated in the GatewayOrder context and read as a base-10
    // number. If the catalog maps it to "3", the position is 3. A description with no numeric
    // translation comes back as itself and fails toInt, so it takes the next counter value: 100,
    // then 101, and so on.
    const int position = QCoreApplication::translate("GatewayOrder", source.constData()).toInt(&ok, 10);
    if (ok) {
        m_position = position;
        return;
    }
    m_position = counter++;
}

bool CommunityRegistrationControllerBase::supportUsername() const
{
    if (!m_gateway) {
        logNoGateway("supportUsername");
        return false;
    }
    // The capability is checked for the kind reported by the held gateway, not for m_kind.
    return gateway_manager::GatewayCapabilitiesMap::getInstance()->hasCapability(
        m_gateway->getKind(), gateway_manager::GatewayCapabilitiesMap::USERNAME_USER_ID);
}

void CommunityRegistrationControllerBase::updateGwInterface(GatewayState prevState, GatewayState newState)
{
    if (!m_gateway) {
        logNoGateway("updateGwInterface");
        return;
    }
    // The error text is read once and passed to whichever handler runs.
    const QString error = CommunityHelper::getInstance()->getGatewayError(m_gateway);
    switch (newState) {
    case gateway_manager::GATEWAY_AVAILABLE:
        gwAvailable(prevState, error);
        break;
    case gateway_manager::GATEWAY_REGISTERING:
        gwRegistering(prevState, error);
        break;
    case gateway_manager::GATEWAY_CONNECTED:
        gwConnected(prevState, error);
        break;
    case gateway_manager::GATEWAY_UNREGISTERING:
        gwUnregistering(prevState, error);
        break;
    case gateway_manager::GATEWAY_DISCONNECTED:
        gwDisconnected(prevState, error);
        break;
    // An unknown state is logged and returns before afterUpdateGwInterface, so that hook only sees
    // the five handled states.
    default:
        LOG_ENTRY(ERROR) << "updateGwInterface" << " Gateway in invalid state. Gateway " << getGwName() << " State "
                         << static_cast<int>(newState);
        return;
    }
    afterUpdateGwInterface(newState);
}

// By default a row neither expands nor collapses; subclasses that can do either override this.
void CommunityRegistrationControllerBase::showExpanded(bool)
{
}

void CommunityRegistrationControllerBase::onGatewayStateUpdated(gateway_manager::GatewayState prevState,
                                                                gateway_manager::GatewayState newState, const QString&)
{
    updateGwInterface(prevState, newState);
}

void CommunityRegistrationControllerBase::onErrorReceived(const QString&, int)
{
    if (!m_gateway) {
        logNoGateway("onErrorReceived");
        return;
    }
    // Error signals carry no state change, so the current state is passed as both previous and
    // new. This lets the handler redraw the row with the fresh error text.
    updateGwInterface(m_gateway->getState(), m_gateway->getState());
}

void CommunityRegistrationControllerBase::onGatewayRegistrationSettingsArrived()
{
    if (!m_gateway) {
        logNoGateway("onGatewayRegistrationSettingsArrived");
        return;
    }
    updateGwInterface(m_gateway->getState(), m_gateway->getState());
}

void CommunityRegistrationControllerBase::registerGateway(const QString& user, const QString& password)
{
    if (!m_gateway) {
        logNoGateway("registerGateway");
        return;
    }
    m_gateway->registerGateway(user, password);
}

void CommunityRegistrationControllerBase::unregisterGateway()
{
    if (!m_gateway) {
        logNoGateway("unregisterGateway");
        return;
    }
    m_gateway->unregisterGateway();
}

void CommunityRegistrationControllerBase::cancelRegistration()
{
    if (!m_gateway) {
        logNoGateway("cancelRegistration");
        return;
    }
    // The call goes through the virtual unregisterGateway, so a subclass's override also governs
    // cancelling.
    unregisterGateway();
}

void CommunityRegistrationControllerBase::startMovie()
{
    if (!m_movie) {
        LOG_ENTRY(ERROR) << "startMovie" << " movie is null.";
        return;
    }
    m_movie->start();
}

void CommunityRegistrationControllerBase::stopMovie()
{
    if (!m_movie) {
        LOG_ENTRY(ERROR) << "stopMovie" << " movie is null.";
        return;
    }
    m_movie->stop();
}

void CommunityRegistrationControllerBase::addValidator(QLineEdit* edit, const QString& pattern)
{
    if (!edit) {
        LOG_ENTRY(ERROR) << "addValidator" << " line is null.";
        return;
    }
    // The validator is a child of the edit and is deleted with it; a later call installs a new
    // validator in place of the old one.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

} // namespace desktop_ui
