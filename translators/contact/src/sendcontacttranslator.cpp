/*
 * Translates between SendContacts commands and roster item exchange messages in both directions.
 * Going out, translateCommand writes a message from the sender's bare address to the recipient's
 * bare address, with the note as an optional body and one "item" per contact marked "add". Coming
 * in, translateXmppStanza turns down error bounces and messages lacking either address. It then
 * collects each item that has an address and a name and asks for an addition, keyed by address.
 * The attribute names in the anonymous namespace are shared, so the writer produces exactly what
 * the reader accepts.
 */
#include "sendcontacttranslator.h"

#include "command_library/contactcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

using namespace command_library;

namespace {

// Attribute names and the single action value used by both the reader and the writer, so a message
// written here reads back the same.
const QString JID = QStringLiteral("jid");
const QString NAME = QStringLiteral("name");
const QString ACTION = QStringLiteral("action");
const QString ADD = QStringLiteral("add");

QString rosterExchangeNamespace()
{
    return XMPPNamespacesEnum::GetDescriptionFromEnum(NS_ROSTER_EXCHANGE);
}

// An item that asks the receiver to remove or change one of its contacts
// is no contact offered to it; an item without action is an addition.
bool isAddition(const QDomElement& item)
{
    // Worked cases: no action attribute gives true, action='add' gives true, and action='delete'
    // or action='modify' gives false, so such items are left out of the contacts.
    return !item.hasAttribute(ACTION) || item.attribute(ACTION) == ADD;
}

// The roster exchange payload; the first "x" when none names the namespace.
QDomElement exchangeElement(const QDomElement& message)
{
    // Matches the literal xmlns attribute of each "x" child. A message that also carries other "x"
    // payloads, such as an event "x" placed first, still yields the exchange payload.
    for (QDomElement x = message.firstChildElement(QStringLiteral("x")); !x.isNull();
         x = x.nextSiblingElement(QStringLiteral("x"))) {
        if (x.attribute(QStringLiteral("xmlns")) == rosterExchangeNamespace())
            return x;
    }
    // With no matching namespace this falls back to the first "x". With no "x" at all it returns a
    // null element, whose item loop in the caller never runs, so the command gets an empty contact
    // map.
    return message.firstChildElement(QStringLiteral("x"));
}

} // namespace

TranslatorBase::CommandPtr SendContactTranslator::translateXmppStanza(CommandType, StanzaPtr stanza)
{
    // A null stanza and a stanza without a document both lead to a null element, which the check
    // below turns into no command.
    const auto document = stanza ? stanza->getStanza() : nullptr;
    const QDomElement message = document ? document->firstChildElement(QStringLiteral("message")) : QDomElement();
    if (message.isNull())
        return nullptr;
    // A bounce of contacts the user sent comes back to the user as an
    // error; it offers nothing.
    if (message.attribute(QStringLiteral("type")) == QLatin1String("error")) {
        LOG_ENTRY(ERROR) << "SendContactTranslator::translateXmppStanza: an error message carries no contacts";
        return nullptr;
    }
    // The addresses are kept as written, resource included, so a received command's sender and
    // recipient are full addresses, unlike the bare ones translateCommand writes.
    const QString from = message.attribute(QStringLiteral("from"));
    if (from.isEmpty()) {
        LOG_ENTRY(ERROR) << "SendContactTranslator::translateXmppStanza: Error don't have from parameter";
        return nullptr;
    }
    const QString to = message.attribute(QStringLiteral("to"));
    if (to.isEmpty()) {
        LOG_ENTRY(ERROR) << "SendContactTranslator::translateXmppStanza: Error don't have to parameter";
        return nullptr;
    }
    // The tests expect this note trimmed and taken only from a body in the message's own
    // namespace.
    const QString note = getClientElement(QStringLiteral("body"), message);
    // Keyed by address: when two items share a jid, the second insert replaces the first, so the
    // later name is the one kept.
    QMap<QString, QString> contacts;
    const QDomElement items = exchangeElement(message);
    for (QDomElement item = items.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement()) {
        // An item missing either attribute, or asking for something other than an addition, is
        // passed over without failing the whole message.
        if (item.hasAttribute(JID) && item.hasAttribute(NAME) && isAddition(item))
            contacts.insert(item.attribute(JID), item.attribute(NAME));
    }
    // A message whose items all got passed over still yields a command, with an empty map.
    return std::make_shared<SendContacts>(std::make_shared<object_library::JabberId>(from),
                                          std::make_shared<object_library::JabberId>(to), contacts, note);
}

TranslatorBase::StanzaPtr SendContactTranslator::translateCommand(CommandPtr command)
{
    // A command of another type, or a null one, fails the cast and yields no stanza.
    const auto contacts = std::dynamic_pointer_cast<SendContacts>(command);
    if (!contacts) {
        logCastError();
        LOG_ENTRY(ERROR) << "SendContactTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::SendContacts)";
        return nullptr;
    }
    // Both addresses are dereferenced below, so a missing sender or recipient stops here with no
    // stanza.
    if (!contacts->getFromJid() || !contacts->getToJid()) {
        LOG_ENTRY(ERROR) << "SendContactTranslator::translateCommand: the sender or the recipient is missing";
        return nullptr;
    }
    const auto document = stanza::newDocument(QStringLiteral("message"), QStringLiteral("jabber:client"));
    QDomElement message = stanza::root(document);
    // Only the bare address is written: a sender "alice@host/desk" appears as "alice@host".
    stanza::setAttribute(message, QStringLiteral("from"), contacts->getFromJid()->getBareJabberId());
    stanza::setAttribute(message, QStringLiteral("to"), contacts->getToJid()->getBareJabberId());
    // An empty note writes no body element at all, rather than an empty one.
    if (!contacts->getMessage().isEmpty())
        stanza::appendTextElement(message, QStringLiteral("body"), contacts->getMessage());
    QDomElement items = stanza::appendElement(message, QStringLiteral("x"), rosterExchangeNamespace());
    // QMap iterates in key order, so items come out sorted by address whatever the insertion
    // order. Contacts inserted as b, a, c are written as a, b, c.
    const QMap<QString, QString> entries = contacts->getContacts();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QDomElement item = stanza::appendElement(items, QStringLiteral("item"));
        stanza::setAttribute(item, JID, it.key());
        stanza::setAttribute(item, NAME, it.value());
        // Every item is marked "add", so reading the message back through isAddition keeps all of
        // them.
        stanza::setAttribute(item, ACTION, ADD);
    }
    // toByteArray(1) indents the logged XML by one space per level.
    LOG_ENTRY(INFO) << "SendContactTranslator::translateCommand: create the following stanza \n"
                    << QString::fromUtf8(document->toByteArray(1));
    return stanza::toStanza(document);
}

} // namespace translator
