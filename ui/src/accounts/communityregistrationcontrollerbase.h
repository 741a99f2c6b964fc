// The logic behind one row of the accounts list: one community (IM gateway)
// kind, the gateway the gateway manager holds for it, the row's place in the
// list and the progress spinner. It follows the gateway's states and errors
// and hands each to a per-state handler that the platform row draws, and it
// registers, unregisters and cancels the account through the gateway.
#pragma once

#include "gateway_manager/gateway.h"
#include "service_domains/velmoragateways.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QMovie;
class QScrollArea;

namespace desktop_ui {

class CommunityRegistrationWidget;

class CommunityRegistrationControllerBase : public QObject
{
    Q_OBJECT
public:
    using GatewayState = gateway_manager::GatewayState;
    using GatewayPtr = std::shared_ptr<gateway_manager::Gateway>;

    static QString RESOURCE_SUCCESS;
    static QString RESOURCE_ERROR;
    static QString RESOURCE_IN_PROGRESS;

    CommunityRegistrationControllerBase(CommunityRegistrationWidget* widget, const shared::VelmoraGatewaysEnum& kind,
                                        QScrollArea* scrollArea);
    ~CommunityRegistrationControllerBase() override;

    // Where the rows find their gateways: the gateway manager, unless a
    // test puts its own gateways in place (an empty function restores it).
    using GatewayLookup = std::function<GatewayPtr(const shared::VelmoraGatewaysEnum&)>;
    static void setGatewayLookup(GatewayLookup lookup);
    static GatewayPtr lookUpGateway(const shared::VelmoraGatewaysEnum& kind);

    void initGateway();
    void setGatewayType(const shared::VelmoraGatewaysEnum& kind);
    shared::VelmoraGatewaysEnum getGwType() const { return m_kind; }
    GatewayPtr getGateway() const { return m_gateway; }
    QString getGwName() const;
    bool isCommunityOnline() const;
    bool isCommunityRegistered() const;
    bool operator<(const CommunityRegistrationControllerBase& other) const { return m_position < other.m_position; }
    int getPosition() const { return m_position; }
    bool supportUsername() const;
    void updateGwInterface(GatewayState prevState, GatewayState newState);
    void registerGateway(const QString& user, const QString& password);
    void cancelRegistration();
    void startMovie();
    void stopMovie();
    QMovie* movie() const { return m_movie; }
    void addValidator(QLineEdit* edit, const QString& pattern);

    virtual void hideConnectionDetails(bool hide) = 0;
    virtual CommunityRegistrationWidget* getWidget() = 0;
    virtual void showExpanded(bool expand);
    virtual bool validate() = 0;
    virtual void gwAvailable(GatewayState prevState, const QString& error) = 0;
    virtual void gwRegistering(GatewayState prevState, const QString& error) = 0;
    virtual void gwConnected(GatewayState prevState, const QString& error) = 0;
    virtual void gwDisconnected(GatewayState prevState, const QString& error) = 0;
    virtual void gwUnregistering(GatewayState prevState, const QString& error) = 0;
    virtual void afterUpdateGwInterface(GatewayState state) = 0;
    virtual void unregisterGateway();

public Q_SLOTS:
    virtual void onGatewayStateUpdated(gateway_manager::GatewayState prevState, gateway_manager::GatewayState newState,
                                       const QString& message);
    void onErrorReceived(const QString& message, int code);
    void onGatewayRegistrationSettingsArrived();

protected:
    void setPosition();
    void disconnectGateway();
    void logNoGateway(const char* operation) const;

    QScrollArea* m_scrollArea = nullptr;
    GatewayPtr m_gateway;
    shared::VelmoraGatewaysEnum m_kind;
    QMovie* m_movie = nullptr;
    int m_position = 100;
};

} // namespace desktop_ui
