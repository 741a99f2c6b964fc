/*
 * Provides an accounts list built on a two-column tree with no header. It has one top-level item
 * per gateway, showing the kind's description and, when the gateway is connected, its username
 * with the success icon. A label underneath gives the account and online counts. init fills the
 * tree only while it is empty but recounts on every call. setGateway matches rows by the kind
 * value stored in each item's user-role data.
 */
#include "ui/accounts/communitieswidgetstandin.h"

#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace desktop_ui {

const QString CommunityRegistrationControllerBase::RESOURCE_SUCCESS = QStringLiteral(":/first_run/success-13.png");
const QString CommunityRegistrationControllerBase::RESOURCE_ERROR = QStringLiteral(":/first_run/warning-13.png");
const QString CommunityRegistrationControllerBase::RESOURCE_IN_PROGRESS =
    QStringLiteral(":/controls/progress-indicator-16.mng");

CommunitiesWidget::CommunitiesWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CommunitiesWidget"));
    auto* layout = new QVBoxLayout(this);
    treeCommunities = new QTreeWidget(this);
    treeCommunities->setObjectName(QStringLiteral("treeCommunities"));
    treeCommunities->setHeaderHidden(true);
    treeCommunities->setColumnCount(2);
    labelCount = new QLabel(this);
    labelCount->setObjectName(QStringLiteral("labelCount"));
    labelCount->setTextFormat(Qt::PlainText);
    layout->addWidget(treeCommunities);
    layout->addWidget(labelCount);
}

CommunitiesWidgetControllerBase::CommunitiesWidgetControllerBase(CommunitiesWidget* view)
    : QObject(view)
    , m_view(view)
{
}

void CommunitiesWidgetControllerBase::init()
{
    const QList<std::shared_ptr<gateway_manager::Gateway>> gateways =
        gateway_manager::GatewayManager::getInstance()->getGateways();
    // Rows are made only while the tree is empty. A later init refreshes the count line but leaves
    // the rows as they were first built.
    if (m_view->treeCommunities->topLevelItemCount() == 0) {
        for (const auto& gateway : gateways) {
            if (!gateway)
                continue;
            auto* row = new QTreeWidgetItem(m_view->treeCommunities);
            row->setText(0, gateway->getKind().getDescription());
            // The kind's numeric value is kept in the item so that setGateway can compare against
            // it.
            row->setData(0, Qt::UserRole, int(gateway->getKind().getValue()));
            const bool online = gateway->getState() == gateway_manager::GATEWAY_CONNECTED;
            row->setText(1, online ? gateway->getUsername() : QString());
            if (online)
                row->setIcon(1, QIcon(CommunityRegistrationControllerBase::RESOURCE_SUCCESS));
        }
    }
    int accounts = 0;
    int online = 0;
    // A gateway counts as an account when it has a username, and as online when it is also
    // connected. Example: three gateways, two with usernames and one of those connected, gives "2
    // accounts, 1 online".
    for (const auto& gateway : gateways) {
        if (!gateway || gateway->getUsername().isEmpty())
            continue;
        ++accounts;
        if (gateway->getState() == gateway_manager::GATEWAY_CONNECTED)
            ++online;
    }
    m_view->labelCount->setText(
        QCoreApplication::translate("CommunitiesWidgetClass", "%1 accounts, %2 online").arg(accounts).arg(online));
}

void CommunitiesWidgetControllerBase::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    if (!gateway)
        return;
    for (int i = 0; i < m_view->treeCommunities->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_view->treeCommunities->topLevelItem(i);
        const bool chosen = row->data(0, Qt::UserRole).toInt() == int(gateway->getKind().getValue());
        row->setExpanded(chosen);
        // If several rows share the kind, each is expanded and scrolled to in turn, so the view
        // ends on the last one.
        if (chosen)
            m_view->treeCommunities->scrollToItem(row);
    }
}

CommunitiesWidgetController::CommunitiesWidgetController(CommunitiesWidget* view)
    : CommunitiesWidgetControllerBase(view)
{
}

} // namespace desktop_ui
