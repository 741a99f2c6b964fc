// Classifies a server domain by its first label into a service component or
// a gateway kind, and gives each gateway kind the label the service hosts it
// under.
//
// The kinds are for display and routing only, never for trust. Once the
// signed-in server's domain is known (setServerDomain), a domain is a
// component or a gateway only as "<label>.<server domain>" or when the
// server itself listed it in its service discovery (setDiscoveredDomains),
// so a foreign "icq.attacker.example" that nobody listed is no gateway.
// Before sign-in, the label patterns alone decide, which is enough to show
// addresses.
#pragma once

#include "service_domains/velmoragateways.h"

#include <QMap>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace shared {

class ServiceEnums
{
public:
    enum VelmoraServices : int {
        NO_SERVICE = -1,
        SEARCH_SERVICE = 0,
        VALIDATE_SERVICE = 1,
        IPLOCATION_SERVICE = 2,
        CONFERENCE_SERVICE = 3,
        SAF_SERVICE = 4,
        UPDATE_SERVICE = 5,
        RP_SERVICE = 6,
        PUBSUB_SERVICE = 7,
        UPROFILE_SERVICE = 8,
        CLP_SERVICE = 9,
        NUDGE_SERVICE = 10,
        JINGLE_SERVICE = 11,
        AVATAR_SERVICE = 12,
        PHONEBOOK_SERVICE = 13,
        VOUTSERVICE_SERVICE = 14,
    };

    // Set from the "--ovi" start option before the first use of the
    // classification or of the gateway display names; read once by each.
    static bool isOviActive;

    static ServiceEnums* getInstance();
    virtual ~ServiceEnums();

    VelmoraServices getServiceFromDomain(const QString& domain) const;
    bool isDomainService(const QString& domain) const;
    VelmoraGateways getGatewayFromDomain(const QString& domain) const;
    bool isDomainGateway(const QString& domain) const;
    // The gateway's label followed by ".", or empty for none and for the
    // service itself.
    QString getGatewayDomainPrefix(VelmoraGateways gateway) const;

    // The domain of the signed-in server; an empty text returns to the
    // label patterns alone. Called at sign-in; forgets the domains the
    // previous server listed.
    void setServerDomain(const QString& domain);
    QString getServerDomain() const;

    // The domains the signed-in server lists as its own components and
    // gateways, taken from an answer known to come from the server: each
    // counts by its label pattern wherever it is hosted. Replaces the
    // earlier list; an empty list forgets them.
    void setDiscoveredDomains(const QStringList& domains);
    bool isDiscoveredDomain(const QString& domain) const;

protected:
    ServiceEnums();

private:
    struct Kind {
        QRegularExpression pattern;  // used while no server domain is known
        QStringList labels;          // "<label>.<server domain>" once known
        // What a domain the pattern matches begins with: the pattern is
        // only tried (and compiled, on its first use) for such a domain.
        QStringList beginnings;
        bool patternMatches(const QString& domain) const;
    };

    template <typename E>
    E classify(const QMap<E, Kind>& table, E none, const QString& domain, E ownDomainKind) const;

    QMap<VelmoraGateways, Kind> m_gatewayPatterns;
    QMap<VelmoraServices, Kind> m_servicePatterns;
    QMap<VelmoraGateways, QString> m_gatewayPrefixes;

    mutable QReadWriteLock m_serverDomainLock;
    QString m_serverDomain;
    QSet<QString> m_discoveredDomains;
};

} // namespace shared
