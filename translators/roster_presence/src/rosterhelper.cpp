/*
 * Converts between roster item elements and RosterItemData records, and judges the from and to
 * addresses of roster stanzas against the signed-in session. The shared helper reads the session
 * through SessionView, a translator with nothing of its own, so it sees the same current user and
 * server domain the translators do. fromDomToRosterItemData reads one item of an answer or push,
 * and fromRosterItemDataToDom writes a roster set carrying one item. The assignTextChild overloads
 * hand text reading to TranslatorHelper.
 */
#include "rosterhelper.h"

#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "stanzabuilder.h"
#include "translator/translatorbase.h"
#include "translator/translatorhelper.h"

namespace translator {

namespace {

// The session's identity as every translator reads it.
class SessionView : public TranslatorBase
{
};

// SessionView adds nothing to TranslatorBase and exists only so the helper can call the base's
// session getters. One instance, built on the first call and kept from then on, serves every check
// below.
const SessionView& session()
{
    static const SessionView view;
    return view;
}

} // namespace

// A function-local static: the one helper is built on the first call, and C++ makes that
// construction happen once even when several threads call first at the same time.
RosterHelper* RosterHelper::getInstance()
{
    static RosterHelper instance;
    return &instance;
}

RosterHelper::~RosterHelper() = default;

std::shared_ptr<object_library::RosterItemData> RosterHelper::fromDomToRosterItemData(const QDomNode& node) const
{
    // A text or comment node in an item list is skipped with a warning and gives null.
    if (!node.isElement()) {
        LOG_ENTRY(WARNING) << "fromDomToRosterItemData" << ": RosterItemData node is not an element";
        return nullptr;
    }
    const QDomElement element = node.toElement();
    // The jid is the only required attribute. Name, subscription and ask are set on the record
    // only when present, so a missing one is never set to an empty text.
    if (!element.hasAttribute(QStringLiteral("jid"))) {
        LOG_ENTRY(ERROR) << "fromDomToRosterItemData" << " the roster item data has not jid attribute ";
        return nullptr;
    }
    auto item = std::make_shared<object_library::RosterItemData>(
        std::make_shared<object_library::JabberId>(element.attribute(QStringLiteral("jid"))));
    if (element.hasAttribute(QStringLiteral("name")))
        item->setNickname(element.attribute(QStringLiteral("name")));
    if (element.hasAttribute(QStringLiteral("subscription")))
        item->setSubscription(element.attribute(QStringLiteral("subscription")));
    if (element.hasAttribute(QStringLiteral("ask")))
        item->setAsk(element.attribute(QStringLiteral("ask")));

    // Group names come from every group element under the item, in document order. Empty names and
    // unreadable ones are dropped, and duplicates are kept. For example,
    // <group>Work</group><group/> gives [Work].
    QList<QString> groups;
    const QDomNodeList groupNodes = element.elementsByTagName(QStringLiteral("group"));
    for (int i = 0; i < groupNodes.size(); ++i) {
        QString name;
        if (assignTextChild(groupNodes.at(i), name) && !name.isEmpty())
            groups.append(name);
    }
    item->setGroups(groups);
    return item;
}

// Builds a roster set whose single item carries the record's fields. The id is the caller's
// transaction id.
std::shared_ptr<QDomDocument> RosterHelper::fromRosterItemDataToDom(std::shared_ptr<object_library::RosterItemData> item,
                                                                     QString id) const
{
    auto document = stanza::newDocument(QStringLiteral("iq"), ns::CLIENT);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("set"));
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    if (const auto user = session().getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    else
        LOG_ENTRY(WARNING) << "fromRosterItemDataToDom" << ": no current-user JabberId!!!";

    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), ns::ROSTER);
    QDomElement element = stanza::appendElement(query, QStringLiteral("item"));
    // A null record still yields a full stanza, with an empty item element.
    if (!item)
        return document;
    if (item->getContactJid())
        stanza::setAttribute(element, QStringLiteral("jid"), item->getContactJid()->toString());
    else
        LOG_ENTRY(WARNING) << "fromRosterItemDataToDom" << ": no Contact JabberId!";
    if (item->isNicknameGiven())
        stanza::setAttribute(element, QStringLiteral("name"), item->getNickname());
    if (item->isSubscriptionGiven())
        stanza::setAttribute(element, QStringLiteral("subscription"), item->getSubscription());
    if (item->isAskGiven())
        stanza::setAttribute(element, QStringLiteral("ask"), item->getAsk());
    // Group elements are written only when the record says groups were given. An empty list writes
    // none.
    if (item->isGroupsGiven()) {
        for (const QString& group : item->getGroups())
            stanza::appendTextElement(element, QStringLiteral("group"), group);
    }
    return document;
}

// Accepts a stanza addressed to the signed-in account or one with no to. A null element, or having
// no signed-in user, always fails.
bool RosterHelper::isToAttributeValid(const QDomElement& element) const
{
    const auto user = session().getCurrentUserJabberId();
    if (element.isNull() || !user)
        return false;
    // The server addresses its own pushes to the connection without a "to".
    const QString to = element.attribute(QStringLiteral("to"));
    if (to.isEmpty())
        return true;
    return stanza::sameAccount(std::make_shared<object_library::JabberId>(to), user);
}

// Accepts only an address with no resource that stanza::sameAccount matches with the current user.
// A '/' in the raw text rejects the address even when getResource gives an empty resource.
bool RosterHelper::isOwnBareAddress(const QString& from) const
{
    const auto sender = std::make_shared<object_library::JabberId>(from);
    return sender->getResource().isEmpty() && !from.contains(QLatin1Char('/'))
           && stanza::sameAccount(sender, session().getCurrentUserJabberId());
}

// Accepts an empty from, an address that sameDomain matches with the server domain, or the user's
// own bare address. An empty server domain skips the domain test.
bool RosterHelper::isFromAttributeValid(const QDomElement& element) const
{
    const QString from = element.attribute(QStringLiteral("from"));
    if (from.isEmpty())
        return true;
    const QString domain = session().getServerDomain();
    if (!domain.isEmpty() && stanza::sameDomain(from, domain))
        return true;
    return isOwnBareAddress(from);
}

// Stricter than isFromAttributeValid: a push is accepted only with no from, or from the user's own
// bare address, and not from the server domain.
bool RosterHelper::isPushFromAttributeValid(const QDomElement& element) const
{
    const QString from = element.attribute(QStringLiteral("from"));
    return from.isEmpty() || isOwnBareAddress(from);
}

// All four assignTextChild overloads pass straight through to the shared TranslatorHelper. They
// return whether it read a value into out.
bool RosterHelper::assignTextChild(const QDomNode& node, QString& out) const
{
    return TranslatorHelper::getInstance()->getNodeTextChild(node, out);
}

bool RosterHelper::assignTextChild(const QDomNode& node, int& out) const
{
    return TranslatorHelper::getInstance()->getNodeTextChild(node, out);
}

bool RosterHelper::assignTextChild(const QDomElement& element, QString tagName, QString& out, QString ns) const
{
    return TranslatorHelper::getInstance()->getElementTextChild(element, tagName, out, ns);
}

bool RosterHelper::assignTextChild(const QDomElement& element, QString tagName, int& out, QString ns) const
{
    return TranslatorHelper::getInstance()->getElementTextChild(element, tagName, out, ns);
}

} // namespace translator
