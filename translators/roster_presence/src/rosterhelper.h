// Shared by the roster and presence translators: reads one roster item
// element into a record and writes a record as a complete roster set, checks
// the addresses of roster stanzas against the signed-in user, and reads the
// text of elements as text or number.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

namespace object_library {
class RosterItemData;
class JabberId;
}

namespace translator {

class RosterHelper
{
public:
    static RosterHelper* getInstance();
    virtual ~RosterHelper();

    // Null when the node is no element or has no "jid".
    std::shared_ptr<object_library::RosterItemData> fromDomToRosterItemData(const QDomNode& node) const;
    std::shared_ptr<QDomDocument> fromRosterItemDataToDom(std::shared_ptr<object_library::RosterItemData> item,
                                                          QString id) const;

    // "to" names the signed-in user's account (any resource), or is absent:
    // a stanza without "to" is for this connection.
    bool isToAttributeValid(const QDomElement& element) const;
    // The sender of a roster answer: none, the server's domain or the
    // signed-in user's bare address.
    bool isFromAttributeValid(const QDomElement& element) const;
    // The sender of a roster push: none or the signed-in user's bare
    // address; a push from anyone else is forged.
    bool isPushFromAttributeValid(const QDomElement& element) const;

    bool assignTextChild(const QDomNode& node, QString& out) const;
    bool assignTextChild(const QDomNode& node, int& out) const;
    // The first element of that name below the element (in the namespace,
    // when one is given) whose first child is text gives the value.
    bool assignTextChild(const QDomElement& element, QString tagName, QString& out, QString ns) const;
    bool assignTextChild(const QDomElement& element, QString tagName, int& out, QString ns) const;

private:
    RosterHelper() = default;
    bool isOwnBareAddress(const QString& from) const;
};

} // namespace translator
