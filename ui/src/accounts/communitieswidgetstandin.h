// Stand-in for the community accounts list until it is built: one row per
// gateway the service offers, with its state, and the count line; the
// first-run wizard's communities page holds one.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QTreeWidget;

namespace gateway_manager {
class Gateway;
}

namespace desktop_ui {

class CommunitiesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommunitiesWidget(QWidget* parent);

    QTreeWidget* treeCommunities = nullptr;
    QLabel* labelCount = nullptr;
};

// The state icons of a community account row.
class CommunityRegistrationControllerBase
{
public:
    static const QString RESOURCE_SUCCESS;
    static const QString RESOURCE_ERROR;
    static const QString RESOURCE_IN_PROGRESS;
};

class CommunitiesWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit CommunitiesWidgetControllerBase(CommunitiesWidget* view);
    // Expands the row of that gateway's kind and collapses the others.
    void setGateway(std::shared_ptr<gateway_manager::Gateway> gateway);

public Q_SLOTS:
    // One row per gateway when the list has none yet; the count line.
    virtual void init();

protected:
    CommunitiesWidget* m_view;
};

class CommunitiesWidgetController : public CommunitiesWidgetControllerBase
{
    Q_OBJECT
public:
    explicit CommunitiesWidgetController(CommunitiesWidget* view);
};

} // namespace desktop_ui
