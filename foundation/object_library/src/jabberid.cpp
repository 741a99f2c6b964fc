/*
 * Parses node@domain/resource text into its parts and classifies the address. The constructor runs
 * initialize, which splits the text through string views, keeps a bare form only when there is no
 * resource, and ends with initType, which asks the service's domain tables about addresses without
 * a node. joined rebuilds the other forms on demand.
 */
#include "object_library/jabberid.h"

#include "service_domains/serviceenums.h"

#include <QRegularExpression>

namespace object_library {

namespace {

// node@domain[/resource] in one allocation: the forms of a full address are
// made for every text sent or received.
QString joined(const QString& node, const QString& domain, const QString& resource)
{
    QString text;
    // For node "bob", domain "host" and resource "pc" this reserves 4 + 4 + 3 = 11 characters, the
    // length of "bob@host/pc".
    text.reserve((node.isEmpty() ? 0 : node.size() + 1) + domain.size()
                 + (resource.isEmpty() ? 0 : resource.size() + 1));
    if (!node.isEmpty()) {
        text += node;
        text += QLatin1Char('@');
    }
    text += domain;
    if (!resource.isEmpty()) {
        text += QLatin1Char('/');
        text += resource;
    }
    return text;
}

} // namespace

const QString JabberId::WidgetDomain = QStringLiteral("widget");
const QString JabberId::ConferenceDomain = QStringLiteral("conference");
const QString JabberId::AnnouncementDomain = QStringLiteral("announcements");

JabberId::JabberId(QString text)
{
    initialize(text);
}

void JabberId::initialize(QString text)
{
    m_node.clear();
    m_domain.clear();
    m_resource.clear();
    m_bare.clear();

    // Read through views: only the parts are copied out of the text (every
    // text sent or received carries two addresses).
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // Only the first "/" splits, so "a@b/c/d" has resource "c/d"; the "@" search below runs on the
    // part before it.
    QStringView address(text);
    if (slash >= 0) {
        m_resource = text.mid(slash + 1);
        address = address.left(slash);
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        m_node = address.left(at).toString();
        // Anything after a second "@" is no part of a valid address.
        const qsizetype second = address.indexOf(QLatin1Char('@'), at + 1);
        // For "a@b@c", at is 1 and second is 3, giving domain "b".
        m_domain = address.mid(at + 1, second < 0 ? -1 : second - at - 1).toString();
    } else {
        m_domain = slash >= 0 ? address.toString() : text;
    }
    if (m_resource.isEmpty()) {
        // The given address is kept as the form when it already is that
        // form (no second "@"), rather than copied.
        const qsizetype bareLength = (m_node.isEmpty() ? 0 : m_node.size() + 1) + m_domain.size();
        // "a@b" has bareLength 3, equal to its size, so the given text itself is kept; "a@b@c" has
        // size 5 and gets "a@b" rebuilt.
        m_bare = address.size() == bareLength ? (slash >= 0 ? address.toString() : text)
                 : m_node.isEmpty()            ? m_domain
                                               : joined(m_node, m_domain, QString());
    }
    m_type = initType();
}

JabberId::JidType JabberId::initType()
{
    if (m_domain.isEmpty())
        return JID_NONE;

    if (!m_node.isEmpty()) {
        if (m_domain.startsWith(AnnouncementDomain))
            return JID_ANNOUNCEMENT;
        if (m_domain.contains(ConferenceDomain))
            return m_resource.isEmpty() ? JID_CHAT_ROOM : JID_ROOM_PARTICIPANT;
        if (m_domain.contains(WidgetDomain))
            return JID_WIDGET;
        return m_resource.isEmpty() ? JID_BARE_USER : JID_USER_WITH_RESOURCE;
    }

    // Without a node the service's tables decide: the main gateway first, then any other gateway,
    // then a known service component.
    const shared::ServiceEnums* domains = shared::ServiceEnums::getInstance();
    const shared::VelmoraGateways gateway = domains->getGatewayFromDomain(m_domain);
    if (gateway == shared::VELMORA_GATEWAY)
        return JID_SERVICE_DOMAIN;
    if (gateway != shared::NO_GATEWAY)
        return JID_GATEWAY;
    if (domains->isDomainService(m_domain))
        return JID_SERVICE_COMPONENT;
    return JID_NONE;
}


QString JabberId::getBareJabberId() const
{
    if (m_resource.isEmpty())
        return m_bare;
    // With a resource no bare form is stored, so it is built on each call.
    return m_node.isEmpty() ? m_domain : joined(m_node, m_domain, QString());
}

QString JabberId::toString() const
{
    if (m_resource.isEmpty())
        return m_bare;
    return joined(m_node, m_domain, m_resource);
}

QString JabberId::getFriendlyJid() const
{
    const QRegularExpression escapedAddress(
        QRegularExpression::anchoredPattern(QStringLiteral("([a-zA-Z0-9_.\\-]+)%([a-zA-Z0-9.\\-]+)")));
    if (escapedAddress.match(m_node).hasMatch()) {
        QString foreign = m_node;
        return foreign.replace(QLatin1Char('%'), QLatin1Char('@'));
    }
    return getBareJabberId();
}

bool JabberId::compareTo(std::shared_ptr<JabberId> other, bool compareResource) const
{
    if (!other)
        return false;
    // Parts are compared as exact text; with compareResource false, "a@b/x" and "a@b/y" count as
    // equal.
    return m_node == other->m_node && m_domain == other->m_domain
        && (!compareResource || m_resource == other->m_resource);
}

bool JabberId::compareTo(QString text, bool compareResource) const
{
    return compareTo(std::make_shared<JabberId>(text), compareResource);
}

bool JabberId::isAnnouncement() const
{
    return m_type == JID_ANNOUNCEMENT;
}

bool JabberId::isAnnouncement(const QString& text)
{
    // Works on the raw text and needs a dot after the domain word, so "x@announcements" fails here
    // while parsing it gives JID_ANNOUNCEMENT.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(".+@") + AnnouncementDomain + QStringLiteral("\\..+")),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(text).hasMatch();
}

} // namespace object_library
