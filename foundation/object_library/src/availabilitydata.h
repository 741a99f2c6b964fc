// One presence as the client handles it: what the presence translator makes
// of an incoming presence, and what the user's own components fill in before
// one is sent. Contacts keep the last one of each resource.
#pragma once

#include "object_library/jabberid.h"
#include "service_domains/devicetype.h"
#include "stringenum/stringenum.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>

namespace object_library {

enum PresenceStatus : int {
    STATUS_CHAT = 0,
    STATUS_AWAY = 1,
    STATUS_XA = 2,
    STATUS_DND = 3,
    STATUS_OFFLINE = 4,
    STATUS_UNKNOWN = 5,
    // Offline, but reachable through the service's notification proxy.
    STATUS_NOTIFIABLE = 6,
};

struct PresenceStatusInitializer {
    static void initDescriptions(QMap<PresenceStatus, QString>& map);
    static const PresenceStatus defaultValue;
    static const QString defaultDescription;
};

using PresenceStatusEnum = shared::StringEnum<PresenceStatusInitializer>;

class AvailabilityData
{
public:
    static const int defaultPriority;

    AvailabilityData(PresenceStatus show, QString personalMessage, unsigned long capabilities, int priority,
                     QString type);
    // An empty show text or one outside the table gives STATUS_UNKNOWN.
    AvailabilityData(QString show, QString personalMessage, unsigned long capabilities, int priority,
                     QString type);

    void setShow(const PresenceStatusEnum& show) { m_show = show; }
    // Marks the personal message as set, whatever the text.
    void setPersonalMessage(QString personalMessage);
    void setPersonalMessageSet(const bool& set) { m_personalMessageSet = set; }
    void setCapabilities(const unsigned long& capabilities) { m_capabilities = capabilities; }
    void setPriority(int priority) { m_priority = priority; }
    void setType(const QString& type) { m_type = type; }
    void setDeviceType(const shared::DeviceType& deviceType) { m_deviceType = deviceType; }
    void setAlias(const QString& alias) { m_alias = alias; }
    void setIsGatewayReconnection(const bool& reconnection) { m_gatewayReconnection = reconnection; }
    void setIsGatewayDeprecated(const bool& deprecated) { m_gatewayDeprecated = deprecated; }
    void setUsername(const QString& username) { m_username = username; }
    void setTimestamp(const QDateTime& timestamp) { m_timestamp = timestamp; }
    void setFromJid(const std::shared_ptr<JabberId>& jid) { m_fromJid = jid; }
    void setToJid(const std::shared_ptr<JabberId>& jid) { m_toJid = jid; }

    PresenceStatusEnum getShow() const { return m_show; }
    QString getPersonalMessage() const { return m_personalMessage; }
    bool getPersonalMessageSet() const { return m_personalMessageSet; }
    unsigned long getCapabilities() const { return m_capabilities; }
    int getPriority() const { return m_priority; }
    QString getType() const { return m_type; }
    std::shared_ptr<JabberId> getFromJid() const { return m_fromJid; }
    std::shared_ptr<JabberId> getToJid() const { return m_toJid; }
    shared::DeviceType getDeviceType() const { return m_deviceType; }
    QString getAlias() const { return m_alias; }
    bool getIsGatewayReconnection() const { return m_gatewayReconnection; }
    bool getIsGatewayDeprecated() const { return m_gatewayDeprecated; }
    QString getUsername() const { return m_username; }
    QDateTime getTimestamp() const { return m_timestamp; }

    // The capability helpers take one bit or several combined; a test for
    // several succeeds only when all are set.
    bool hasCapability(unsigned long capability) const { return (m_capabilities & capability) == capability; }
    void addCapability(unsigned long capability) { m_capabilities |= capability; }
    void removeCapability(unsigned long capability) { m_capabilities &= ~capability; }

private:
    AvailabilityData(const PresenceStatusEnum& show, QString personalMessage, unsigned long capabilities,
                     int priority, QString type, bool);

    PresenceStatusEnum m_show;
    QString m_personalMessage;
    unsigned long m_capabilities;
    int m_priority;
    QString m_type;
    std::shared_ptr<JabberId> m_fromJid;
    std::shared_ptr<JabberId> m_toJid;
    shared::DeviceType m_deviceType = shared::UNKNOWN_DEVICE;
    QString m_alias;
    bool m_personalMessageSet = false;
    bool m_gatewayReconnection = false;
    bool m_gatewayDeprecated = false;
    QString m_username;
    QDateTime m_timestamp;
};

} // namespace object_library
