/*
 * Reads a server roster push (an iq of type set) into a ReceivedRosterPush, and writes
 * ChangeRosterItem commands back as stanzas. A push is answered by the same command type, marked
 * as not a transaction, which becomes an empty result iq echoing the push's id. A real change
 * becomes a roster set built by RosterHelper, and its reply is judged only by whether it is of
 * type error.
 */
#include "changerosteritemtranslator.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "rosterhelper.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::ChangeRosterItem;
using command_library::Transaction;

// The contact JID is taken from the item, with a null item giving a null JID. The command is
// tagged SERVER_PUSH.
ReceivedRosterPush::ReceivedRosterPush(std::shared_ptr<object_library::RosterItemData> item,
                                       std::shared_ptr<object_library::JabberId> sender)
    : ChangeRosterItem(item, item ? item->getContactJid() : nullptr, ChangeRosterItem::SERVER_PUSH),
      m_sender(std::move(sender))
{
}

TranslatorBase::CommandPtr ChangeRosterItemTranslator::translateXmppStanza(command_library::CommandType,
                                                                           StanzaPtr stanza)
{
    // A null stanza or document falls through to a null iq, so it is rejected with the same error
    // as a non-iq root.
    const auto document = stanza ? stanza->getStanza() : nullptr;
    const QDomElement iq = document ? document->firstChildElement(QStringLiteral("iq")) : QDomElement();
    if (iq.isNull()) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": The stanza is not an <iq> tag";
        return nullptr;
    }
    // The id is kept so that the acknowledgement can echo it.
    const QString id = iq.attribute(QStringLiteral("id"));
    if (iq.attribute(QStringLiteral("type")) != QLatin1String("set")) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": The stanza has a wrong 'set' attribute";
        return nullptr;
    }
    const RosterHelper* helper = RosterHelper::getInstance();
    const QString from = iq.attribute(QStringLiteral("from"));
    if (!helper->isPushFromAttributeValid(iq)) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": The stanza has a wrong 'from' ( " << from << " ) attribute ";
        return nullptr;
    }
    if (!helper->isToAttributeValid(iq)) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": The stanza has a wrong 'to' ( "
                         << iq.attribute(QStringLiteral("to")) << " ) attribute ";
        return nullptr;
    }
    // elementsByTagName searches the whole document at any depth. Only the first item is used.
    const QDomNodeList items = document->elementsByTagName(QStringLiteral("item"));
    if (items.isEmpty()) {
        LOG_ENTRY(ERROR) << "translateXmppStanza" << ": No <item> elements";
        return nullptr;
    }
    if (items.size() > 1) {
        LOG_ENTRY(WARNING) << "translateXmppStanza" << ": More than one <item> element; count = " << items.size()
                           << "; using only the first";
    }
    // The helper returns null for an item it cannot read; the push is then dropped without a log
    // here.
    const auto item = helper->fromDomToRosterItemData(items.at(0));
    if (!item)
        return nullptr;

    // Without a "from", the push counts as coming from the user's own bare JID. If there is no
    // current user either, the sender stays null.
    std::shared_ptr<object_library::JabberId> sender;
    if (!from.isEmpty()) {
        sender = std::make_shared<object_library::JabberId>(from);
    } else if (const auto user = getCurrentUserJabberId()) {
        sender = std::make_shared<object_library::JabberId>(user->getBareJabberId());
    }
    auto push = std::make_shared<ReceivedRosterPush>(item, sender);
    push->setTransactionId(id);
    return push;
}

TranslatorBase::StanzaPtr ChangeRosterItemTranslator::translateCommand(CommandPtr command)
{
    const auto change = std::dynamic_pointer_cast<ChangeRosterItem>(command);
    if (!change) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot create ChangeRosterItem command";
        return nullptr;
    }
    // A command that is not a transaction is the acknowledgement of a push. It carries only type
    // "result", the server domain and the push's id.
    if (!change->isATransaction()) {
        // The acknowledgement of a push goes to the server, which sent it.
        auto document = stanza::newDocument(QStringLiteral("iq"));
        QDomElement iq = stanza::root(document);
        stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("result"));
        stanza::setAttribute(iq, QStringLiteral("to"), getServerDomain());
        stanza::setAttribute(iq, QStringLiteral("id"), change->getTransactionId());
        return stanza::toStanza(document);
    }
    if (!change->getRosterItem()) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot obtain RosterItemData from the ChangeRosterItem command";
        return nullptr;
    }
    // A real change is built by RosterHelper under the command's transaction id, so the reply can
    // be matched to it.
    return stanza::toStanza(
        RosterHelper::getInstance()->fromRosterItemDataToDom(change->getRosterItem(), change->getTransactionId()));
}

// Any non-error reply counts as success. An error reply also stores its description on the command
// when the cast succeeds.
Transaction::TransactionResult ChangeRosterItemTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    if (!reply) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no XMPPStanza present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        if (const auto change = std::dynamic_pointer_cast<ChangeRosterItem>(command))
            change->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
