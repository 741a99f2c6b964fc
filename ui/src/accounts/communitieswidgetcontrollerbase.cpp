/*
 * Builds and drives the per-gateway rows of the accounts list. init fills the list once from a
 * replaceable gateway source that falls back to the gateway manager. For each gateway it keeps, it
 * makes one row widget and one registration controller, then sorts the controllers by position;
 * showing them is left to the subclass's showAllCommunities. setGateway later opens the row of one
 * gateway kind and closes the rest. The source is a function-local static, so a replacement holds
 * for every controller in the process.
 */
#include "ui/accounts/communitieswidgetcontrollerbase.h"

#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"
#include "ui/accounts/linux/facebookregistrationcontroller.h"
#include "ui/toolkit/communityhelper.h"

#include <algorithm>

namespace desktop_ui {

namespace {
CommunitiesWidgetControllerBase::GatewaysSource& communitiesGatewaysSource()
{
    static CommunitiesWidgetControllerBase::GatewaysSource source;
    return source;
}
} // namespace

// Ordering for std::stable_sort, using the controllers' position operator<. A null on either side
// compares as not less.
bool compareControllers(const CommunityRegistrationController* first, const CommunityRegistrationController* second)
{
    if (!first || !second)
        return false;
    return *first < *second;
}

void CommunitiesWidgetControllerBase::setGatewaysSource(GatewaysSource source)
{
    communitiesGatewaysSource() = std::move(source);
}

CommunitiesWidgetControllerBase::CommunitiesWidgetControllerBase(CommunitiesWidget* view)
    : QObject(view)
    , m_view(view)
{
    LOG_ENTRY(MEMORY) << "CommunitiesWidgetControllerBase";
}

CommunitiesWidgetControllerBase::~CommunitiesWidgetControllerBase()
{
    LOG_ENTRY(MEMORY) << "~CommunitiesWidgetControllerBase";
}

void CommunitiesWidgetControllerBase::init()
{
    // Rows are only built while the list holds none, so a second init adds no duplicate set;
    // showAllCommunities still runs on every call.
    if (m_controllers.isEmpty())
        initControllers();
    showAllCommunities();
}

void CommunitiesWidgetControllerBase::initControllers()
{
    const QList<std::shared_ptr<gateway_manager::Gateway>> gateways =
        communitiesGatewaysSource() ? communitiesGatewaysSource()()
                                    : gateway_manager::GatewayManager::getInstance()->getGateways();
    for (const auto& gateway : gateways) {
        if (!gateway)
            continue;
        const shared::VelmoraGatewaysEnum kind(gateway->getKind());
        // The listed kinds get no row and are only logged. Every other kind, FB_GATEWAY included,
        // falls through.
        switch (kind.getValue()) {
        case shared::SIP_GATEWAY:
        case shared::JABBER_GATEWAY:
        case shared::TWITTER_GATEWAY:
        case shared::SKYPE_GATEWAY:
        case shared::FACEBOOK_GATEWAY:
        case shared::BOT_GATEWAY:
            LOG_ENTRY(DEBUG) << "initControllers" << "Unsupported gateway type: " << kind.getDescription();
            continue;
        default:
            break;
        }
        if (!m_view) {
            LOG_ENTRY(ERROR) << "initControllers" << " widget is null. Gateway "
                             << CommunityHelper::getInstance()->getGatewayName(gateway);
            continue;
        }
        auto* row = new CommunityRegistrationWidget(m_view);
        CommunityRegistrationController* controller = nullptr;
        // FB_GATEWAY rows get their own controller class; every other kept kind gets the general
        // one, which is told its kind.
        if (kind.getValue() == shared::FB_GATEWAY)
            controller = new FacebookRegistrationController(row, m_view->scrollArea);
        else
            controller = new CommunityRegistrationController(row, kind, m_view->scrollArea);
        m_controllers.append(controller);
    }
    // stable_sort keeps creation order among equal positions, so tied gateways stay in the order
    // the source returned them.
    std::stable_sort(m_controllers.begin(), m_controllers.end(), compareControllers);
}

void CommunitiesWidgetControllerBase::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    if (!gateway)
        return;
    const shared::VelmoraGatewaysEnum kind(gateway->getKind());
    for (CommunityRegistrationController* controller : m_controllers) {
        if (!controller) {
            LOG_ENTRY(ERROR) << "setGateway" << " controller is null.";
            continue;
        }
        if (controller->getGwType() == kind) {
            controller->showExpanded(true);
            if (m_view && m_view->scrollArea)
                m_view->scrollArea->ensureWidgetVisible(controller->getWidget(), 50, 300);
        } else {
            controller->showExpanded(false);
        }
    }
}

} // namespace desktop_ui
