/*
 * Builds the tables that sort a domain, by its first label, into a gateway kind or a service kind,
 * and answers questions against them. The single instance from getInstance fills the pattern,
 * label and prefix tables once in its constructor and reads isOviActive at that moment, so the
 * flag must be set before the first call. classify combines those fixed tables with the server
 * domain and the server's listed domains. setServerDomain and setDiscoveredDomains change these
 * under a read-write lock, while the tables are only read after construction. initDescriptions
 * supplies the gateway display names for the string enum wrapper.
 */
#include "service_domains/serviceenums.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace shared {

// Stays false unless set before the single instance is made; the constructor reads it only then,
// so a later change leaves the tables as they are.
bool ServiceEnums::isOviActive = false;

// What the string enum wrapper falls back to for a kind without an entry in the map: SIP_GATEWAY,
// OVI_GATEWAY without the flag, or a value outside the enum, all of which the tests expect to read
// "Unknown gateway".
const VelmoraGateways VelmoraGatewaysInitializer::defaultValue = NO_GATEWAY;
const QString VelmoraGatewaysInitializer::defaultDescription = QStringLiteral("Unknown gateway");

// FACEBOOK_GATEWAY and FB_GATEWAY get the same text, so a lookup from text back to a kind cannot
// return both; the tests expect FB_GATEWAY.
void VelmoraGatewaysInitializer::initDescriptions(QMap<VelmoraGateways, QString>& map)
{
    map.insert(NO_GATEWAY, QStringLiteral("no gateway"));
    map.insert(ICQ_GATEWAY, QStringLiteral("ICQ"));
    map.insert(MSN_GATEWAY, QStringLiteral("Msn"));
    map.insert(GTALK_GATEWAY, QStringLiteral("GTalk"));
    map.insert(AIM_GATEWAY, QStringLiteral("AIM"));
    map.insert(HYVES_GATEWAY, QStringLiteral("Hyves"));
    map.insert(JABBER_GATEWAY, QStringLiteral("Jabber"));
    map.insert(SKYPE_GATEWAY, QStringLiteral("Skype"));
    map.insert(YAHOO_GATEWAY, QStringLiteral("Yahoo"));
    map.insert(GADUGADU_GATEWAY, QStringLiteral("GaduGadu"));
    map.insert(FACEBOOK_GATEWAY, QStringLiteral("Facebook"));
    map.insert(MYSPACE_GATEWAY, QStringLiteral("MySpace"));
    map.insert(STUDIVZ_GATEWAY, QStringLiteral("StudiVZ"));
    map.insert(SCHUELERVZ_GATEWAY, QStringLiteral("SchuelerVZ"));
    // SIP has no display name of its own.
    map.insert(VELMORA_GATEWAY, QStringLiteral("Velmora"));
    map.insert(TWITTER_GATEWAY, QStringLiteral("Twitter"));
    map.insert(GAYET_GATEWAY, QStringLiteral("Gayet"));
    map.insert(AZBUZ_GATEWAY, QStringLiteral("Azbuz"));
    // Read when the map is filled, not on each name lookup.
    if (ServiceEnums::isOviActive)
        map.insert(OVI_GATEWAY, QStringLiteral("Ovi"));
    map.insert(FB_GATEWAY, QStringLiteral("Facebook"));
    map.insert(BOT_GATEWAY, QStringLiteral("bot"));
}

namespace {

// What may follow a label: nothing, a two- or three-character ending, or
// exactly two further labels (a server domain).
const QString& domainSuffixPattern()
{
    // With the label "icq" this accepts "icq", "icq.de", "icq.com" and "icq.velmora.com", but not
    // "icq.info" (four characters after one dot) or "icq.a.velmora.com" (three further labels).
    // Because "." in .{2,3} matches any character, a dot included, "icq.a.b" also passes as a
    // three-character ending.
    static const QString suffix = QStringLiteral("(((\\.(.{2,3}))?)|(\\.[^.][^.]*\\.[^.][^.]*))$");
    return suffix;
}

// The service's own second-level names under "com", and what they all
// begin with.
const char* const kOwnDomainNames = "velmora|velmoramail|velmoraim|velmorachat|velmoravoice|velmoramobile";
// The only beginning of the service's own kind, so every name in kOwnDomainNames must start with
// it, or that name's pattern is never tried.
const char* const kOwnNamesBeginning = "velmora";
// The Google Talk network's own second-level domain; the dot stays unescaped.
const char* const kGoogleTalkDomain = "google.com";

// anchoredPattern requires the true end of the text, so the "$" in the suffix cannot succeed just
// before a final line feed: "icq\n" does not match. There is no case option, so "ICQ.velmora.com"
// does not match either.
QRegularExpression exactPattern(const QString& pattern)
{
    // Whole-text match, where "." stands for any character, a line feed
    // included.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

// A function-local static, made once on the first call, whichever thread makes it; isOviActive is
// read at that moment.
ServiceEnums* ServiceEnums::getInstance()
{
    static ServiceEnums instance;
    return &instance;
}

ServiceEnums::ServiceEnums()
{
    // Each plain kind uses one name three ways: as the head of its pattern, as the label accepted
    // under the server domain, and as the beginning that lets the pattern be tried.
    auto label = [](const QString& name) {
        return Kind{exactPattern(QLatin1Char('^') + name + domainSuffixPattern()), QStringList{name},
                    QStringList{name}};
    };

    // The service itself: only its own names; never with a label in front.
    m_gatewayPatterns.insert(VELMORA_GATEWAY,
                             Kind{exactPattern(QStringLiteral("^(%1)\\.com$").arg(QLatin1String(kOwnDomainNames))),
                                  QStringList(), QStringList{QString::fromLatin1(kOwnNamesBeginning)}});
    m_gatewayPatterns.insert(ICQ_GATEWAY, label(QStringLiteral("icq")));
    m_gatewayPatterns.insert(MSN_GATEWAY, label(QStringLiteral("live")));
    // Google Talk: the label alone is not enough, something must follow.
    m_gatewayPatterns.insert(GTALK_GATEWAY,
                             Kind{exactPattern(QStringLiteral("^(gtalk|gmail|%1)(\\.(.{2,}))+$")
                                                   .arg(QLatin1String(kGoogleTalkDomain))),
                                  QStringList{QStringLiteral("gtalk"), QStringLiteral("gmail")},
                                  QStringList{QStringLiteral("gtalk"), QStringLiteral("gmail"),
                                              QString::fromLatin1(kGoogleTalkDomain).section(QLatin1Char('.'), 0, 0)}});
    m_gatewayPatterns.insert(AIM_GATEWAY, label(QStringLiteral("aim")));
    m_gatewayPatterns.insert(HYVES_GATEWAY, label(QStringLiteral("hyves")));
    m_gatewayPatterns.insert(JABBER_GATEWAY, label(QStringLiteral("xmpp")));
    m_gatewayPatterns.insert(SKYPE_GATEWAY, label(QStringLiteral("skype")));
    m_gatewayPatterns.insert(YAHOO_GATEWAY, label(QStringLiteral("yahoo")));
    m_gatewayPatterns.insert(GADUGADU_GATEWAY, label(QStringLiteral("gadugadu")));
    m_gatewayPatterns.insert(FACEBOOK_GATEWAY, label(QStringLiteral("facebook")));
    m_gatewayPatterns.insert(FB_GATEWAY, label(QStringLiteral("fb")));
    m_gatewayPatterns.insert(MYSPACE_GATEWAY, label(QStringLiteral("myspace")));
    m_gatewayPatterns.insert(TWITTER_GATEWAY, label(QStringLiteral("twitter")));
    m_gatewayPatterns.insert(SIP_GATEWAY, label(QStringLiteral("sip")));
    m_gatewayPatterns.insert(GAYET_GATEWAY, label(QStringLiteral("gayet")));
    m_gatewayPatterns.insert(AZBUZ_GATEWAY, label(QStringLiteral("azbuz")));
    m_gatewayPatterns.insert(STUDIVZ_GATEWAY, label(QStringLiteral("studivz")));
    m_gatewayPatterns.insert(SCHUELERVZ_GATEWAY, label(QStringLiteral("schuelervz")));
    m_gatewayPatterns.insert(BOT_GATEWAY, label(QStringLiteral("bot")));
    if (isOviActive)
        m_gatewayPatterns.insert(OVI_GATEWAY, label(QStringLiteral("ovi")));

    // Indexed by the service value itself, so the order must follow VelmoraServices from
    // SEARCH_SERVICE (0) to VOUTSERVICE_SERVICE (14). A new service needs its label at the same
    // position here and its value inside the loop bounds.
    static const char* const serviceLabels[] = {
        "search", "validate", "iplocation", "conference", "saf", "update", "rp", "pubsub",
        "uprofile", "clp", "nudge", "jingle", "avatar", "phonebook", "voutservice",
    };
    for (int kind = SEARCH_SERVICE; kind <= VOUTSERVICE_SERVICE; ++kind)
        m_servicePatterns.insert(static_cast<VelmoraServices>(kind), label(QLatin1String(serviceLabels[kind])));

    // Every labelled gateway gets a prefix except VELMORA_GATEWAY, and OVI_GATEWAY only with the
    // flag. GTALK_GATEWAY gets "gtalk" alone, although "gmail" also classifies as it.
    m_gatewayPrefixes.insert(ICQ_GATEWAY, QStringLiteral("icq"));
    m_gatewayPrefixes.insert(MSN_GATEWAY, QStringLiteral("live"));
    m_gatewayPrefixes.insert(GTALK_GATEWAY, QStringLiteral("gtalk"));
    m_gatewayPrefixes.insert(AIM_GATEWAY, QStringLiteral("aim"));
    m_gatewayPrefixes.insert(HYVES_GATEWAY, QStringLiteral("hyves"));
    m_gatewayPrefixes.insert(JABBER_GATEWAY, QStringLiteral("xmpp"));
    m_gatewayPrefixes.insert(SKYPE_GATEWAY, QStringLiteral("skype"));
    m_gatewayPrefixes.insert(YAHOO_GATEWAY, QStringLiteral("yahoo"));
    m_gatewayPrefixes.insert(GADUGADU_GATEWAY, QStringLiteral("gadugadu"));
    m_gatewayPrefixes.insert(FACEBOOK_GATEWAY, QStringLiteral("facebook"));
    m_gatewayPrefixes.insert(FB_GATEWAY, QStringLiteral("fb"));
    m_gatewayPrefixes.insert(MYSPACE_GATEWAY, QStringLiteral("myspace"));
    m_gatewayPrefixes.insert(BOT_GATEWAY, QStringLiteral("bot"));
    m_gatewayPrefixes.insert(TWITTER_GATEWAY, QStringLiteral("twitter"));
    m_gatewayPrefixes.insert(SIP_GATEWAY, QStringLiteral("sip"));
    m_gatewayPrefixes.insert(GAYET_GATEWAY, QStringLiteral("gayet"));
    m_gatewayPrefixes.insert(AZBUZ_GATEWAY, QStringLiteral("azbuz"));
    m_gatewayPrefixes.insert(STUDIVZ_GATEWAY, QStringLiteral("studivz"));
    m_gatewayPrefixes.insert(SCHUELERVZ_GATEWAY, QStringLiteral("schuelervz"));
    if (isOviActive)
        m_gatewayPrefixes.insert(OVI_GATEWAY, QStringLiteral("ovi"));
}

ServiceEnums::~ServiceEnums() = default;

// Only the pattern tied to the first beginning the domain starts with is tried. The start check is
// case-sensitive, like the pattern.
bool ServiceEnums::Kind::patternMatches(const QString& domain) const
{
    // Most domains begin with none of the kinds' names, so most patterns
    // are never compiled nor run.
    for (const QString& beginning : beginnings) {
        if (domain.startsWith(beginning))
            return pattern.match(domain).hasMatch();
    }
    return false;
}

// Under the lock it copies the server domain and decides whether patterns may decide. It then
// walks the table without the lock, since the tables are only written in the constructor. A kind
// wins by its label followed by "." and the server domain, or by its pattern when patterns may
// decide. ownDomainKind skips the label rule: it wins by its pattern at any time, or by being
// equal to the server domain.
template <typename E>
E ServiceEnums::classify(const QMap<E, Kind>& table, E none, const QString& domain, E ownDomainKind) const
{
    QString server;
    bool byPattern = false;
    {
        QReadLocker locker(&m_serverDomainLock);
        server = m_serverDomain;
        // Before sign-in for display; afterwards only for what the server
        // listed itself.
        byPattern = server.isEmpty() || m_discoveredDomains.contains(domain);
    }
    // Example: "icq.velmora.com" (15 characters) under "velmora.com" (11) gives 3; the "." sits at
    // index 3 and the label is "icq". For "icq.evilvelmora.com" index 7 holds "l", so it is not
    // under the server. An empty domain, or one no longer than the server, gives zero or less.
    const int labelLength = domain.size() - server.size() - 1;
    const bool underServer = !server.isEmpty() && labelLength > 0 && domain.endsWith(server)
                             && domain.at(labelLength) == QLatin1Char('.');
    // QMap walks the kinds in ascending order: the lowest matching kind wins.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const Kind& kind = it.value();
        // The own kind ignores byPattern, so "velmoramail.com" stays VELMORA_GATEWAY while signed
        // in to "velmora.com". A self-hosted "localhost" is that kind by equality. For services no
        // table key equals NO_SERVICE, so this branch never runs.
        if (it.key() == ownDomainKind) {
            if (kind.patternMatches(domain) || (!server.isEmpty() && domain == server))
                return it.key();
            continue;
        }
        if (underServer && kind.labels.contains(domain.left(labelLength)))
            return it.key();
        if (byPattern && kind.patternMatches(domain))
            return it.key();
    }
    return none;
}

ServiceEnums::VelmoraServices ServiceEnums::getServiceFromDomain(const QString& domain) const
{
    // No service kind stands for the server itself.
    return classify(m_servicePatterns, NO_SERVICE, domain, NO_SERVICE);
}

bool ServiceEnums::isDomainService(const QString& domain) const
{
    return getServiceFromDomain(domain) != NO_SERVICE;
}

VelmoraGateways ServiceEnums::getGatewayFromDomain(const QString& domain) const
{
    return classify(m_gatewayPatterns, NO_GATEWAY, domain, VELMORA_GATEWAY);
}

bool ServiceEnums::isDomainGateway(const QString& domain) const
{
    return getGatewayFromDomain(domain) != NO_GATEWAY;
}

// A kind missing from the prefix table also gives empty text, such as OVI_GATEWAY without the flag
// or a value outside the enum.
QString ServiceEnums::getGatewayDomainPrefix(VelmoraGateways gateway) const
{
    if (gateway == NO_GATEWAY || gateway == VELMORA_GATEWAY)
        return QString();
    auto it = m_gatewayPrefixes.constFind(gateway);
    if (it == m_gatewayPrefixes.constEnd())
        return QString();
    return it.value() + QLatin1Char('.');
}

// Clears the listed domains too, so setDiscoveredDomains must come after this call, or the new
// server's list is lost.
void ServiceEnums::setServerDomain(const QString& domain)
{
    QWriteLocker locker(&m_serverDomainLock);
    m_serverDomain = domain;
    m_discoveredDomains.clear();
}

QString ServiceEnums::getServerDomain() const
{
    QReadLocker locker(&m_serverDomainLock);
    return m_serverDomain;
}

void ServiceEnums::setDiscoveredDomains(const QStringList& domains)
{
    QWriteLocker locker(&m_serverDomainLock);
    // Lookups are exact and case-sensitive: "ICQ.partner.example" does not count when
    // "icq.partner.example" is listed.
    m_discoveredDomains = QSet<QString>(domains.constBegin(), domains.constEnd());
}

bool ServiceEnums::isDiscoveredDomain(const QString& domain) const
{
    QReadLocker locker(&m_serverDomainLock);
    return m_discoveredDomains.contains(domain);
}

} // namespace shared
