// An XMPP address split into node, domain and resource, with its kind
// decided once, when the address is parsed, from its shape and from the
// service's naming of its domains. Addresses travel as
// std::shared_ptr<JabberId>.
//
// Parsing follows RFC 7622: the resource is everything after the first "/",
// and may itself hold "/" and "@" (a room nickname such as "a/b"). No part is
// case-folded, trimmed or unescaped.
#pragma once

#include <QString>

#include <memory>

namespace object_library {

class JabberId
{
public:
    enum JidType : int {
        JID_NONE = 0,
        JID_USER_WITH_RESOURCE = 1,
        JID_CHAT_ROOM = 2,
        JID_ROOM_PARTICIPANT = 3,
        JID_SERVICE_COMPONENT = 4,
        JID_GATEWAY = 5,
        JID_SERVICE_DOMAIN = 6,
        JID_BARE_USER = 7,
        JID_WIDGET = 8,
        JID_ANNOUNCEMENT = 9,
    };

    static const QString WidgetDomain;
    static const QString ConferenceDomain;
    static const QString AnnouncementDomain;

    explicit JabberId(QString text = QString());

    QString getNode() const { return m_node; }
    QString getDomain() const { return m_domain; }
    QString getResource() const { return m_resource; }
    JidType getType() const { return m_type; }

    // node@domain, or the domain alone.
    QString getBareJabberId() const;
    // The bare form with "/resource" when there is a resource.
    QString toString() const;
    // The foreign address a gateway carries as "name%host" in the node, or
    // the bare form.
    QString getFriendlyJid() const;

    bool compareTo(std::shared_ptr<JabberId> other, bool compareResource) const;
    bool compareTo(QString text, bool compareResource) const;

    bool isAnnouncement() const;
    // Whether the whole text has the form "x@announcements.y".
    static bool isAnnouncement(const QString& text);

    void initialize(QString text);
    JidType initType();

private:
    QString m_node;
    QString m_domain;
    QString m_resource;
    // An address without a resource keeps its one form (bare and full),
    // made once: the roster, profile and history lookups of a contact ask
    // for it many times. A full address makes its forms on each request, as
    // it is held in numbers (every text) and asked for them less.
    QString m_bare;
    JidType m_type = JID_NONE;
};

} // namespace object_library
