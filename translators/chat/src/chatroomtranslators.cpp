/*
 * Translates multi-user chat room traffic between stanzas and commands. Occupant presences,
 * departures and invitations come in through translateXmppStanza, which finds the root with rootOf
 * and the room payload with roomPayload, reads its item and status codes, and returns null when a
 * needed address or field is missing. Entering, leaving, invitations and the owner's configuration
 * go out through translateCommand as presence, message or iq stanzas. The two iq translators also
 * judge the room's reply in translateResult: isErrorAnswer records an error's description on the
 * transaction, and a returned form is copied into a document of its own before it is stored on the
 * request. subscribeChatroomTranslators binds each translator to its command type on a loader.
 */
#include "chatroomtranslators.h"

#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/roomparticipantdata.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QTextStream>

namespace translator {

using namespace command_library;

namespace {

// Each namespace is compared with an xmlns attribute written on the element itself, and is written
// out the same way.
const QString ROOM_CLIENT_NAMESPACE = QStringLiteral("jabber:client");
const QString MUC_NAMESPACE = QStringLiteral("http://jabber.org/protocol/muc");
const QString MUC_USER_NAMESPACE = QStringLiteral("http://jabber.org/protocol/muc#user");
const QString MUC_OWNER_NAMESPACE = QStringLiteral("http://jabber.org/protocol/muc#owner");
const QString DATA_FORM_NAMESPACE = QStringLiteral("jabber:x:data");
const QString CONFERENCE_NAMESPACE = QStringLiteral("jabber:x:conference");
const QString XMLNS = QStringLiteral("xmlns");

// A null stanza, a null document or a different top element all give a null element, which callers
// test with isNull.
QDomElement rootOf(const TranslatorBase::StanzaPtr& stanza, const QString& name)
{
    if (!stanza || !stanza->getStanza())
        return QDomElement();
    return stanza->getStanza()->firstChildElement(name);
}

std::shared_ptr<object_library::JabberId> jidOf(const QString& text)
{
    // Empty text gives a null pointer, so a missing attribute and an absent address are tested the
    // same way; non-empty text is not checked here.
    return text.isEmpty() ? nullptr : std::make_shared<object_library::JabberId>(text);
}

// Every "status" code of the room payload, in document order; a code that is
// no number reads 0.
QList<int> statusCodes(const QDomElement& payload)
{
    // A payload with status codes 12 and x gives {12, 0}; a status without a code also gives 0,
    // and a payload without any status gives an empty list.
    QList<int> codes;
    for (QDomElement status = payload.firstChildElement(QStringLiteral("status")); !status.isNull();
         status = status.nextSiblingElement(QStringLiteral("status")))
        codes.append(status.attribute(QStringLiteral("code")).toInt());
    return codes;
}

// The log text of a document whose credentials (passwords, a room's secret)
// are hidden.
QString logText(const std::shared_ptr<QDomDocument>& document)
{
    // The document is wrapped in a stanza only to reach toLogString, which does the hiding.
    xmpp_connection::XMPPStanza stanza(document);
    return stanza.toLogString();
}

// The result of an answer that may be an error: the error's description is
// attached to the transaction.
bool isErrorAnswer(const std::shared_ptr<Transaction>& transaction, const TranslatorBase::StanzaPtr& reply)
{
    // A null reply is not an error here, and the callers deal with it afterwards; only a type of
    // exactly error counts.
    if (!reply || reply->getType() != QLatin1String("error"))
        return false;
    transaction->setError(TranslatorBase::createErrorDescription(reply));
    return true;
}

} // namespace

QDomElement roomPayload(const QDomElement& root)
{
    // Only the first x child in the room-user namespace counts; an x of any other namespace before
    // it is passed over, and a stanza without one gives a null element.
    for (QDomElement x = root.firstChildElement(QStringLiteral("x")); !x.isNull();
         x = x.nextSiblingElement(QStringLiteral("x"))) {
        if (x.attribute(XMLNS) == MUC_USER_NAMESPACE)
            return x;
    }
    return QDomElement();
}

// --- occupant presence in -------------------------------------------------

TranslatorBase::CommandPtr ParticipantInformationTranslator::translateXmppStanza(CommandType, StanzaPtr stanza)
{
    const QDomElement presence = rootOf(stanza, QStringLiteral("presence"));
    if (presence.isNull()) {
        LOG_ENTRY(ERROR) << "ParticipantInformationTranslator::translateXmppStanza: The stanza is not a presence type";
        return nullptr;
    }
    // Both addresses come from the presence's own attributes; either may be null and is checked
    // only after the payload is read.
    const auto from = jidOf(presence.attribute(QStringLiteral("from")));
    const auto to = jidOf(presence.attribute(QStringLiteral("to")));
    std::shared_ptr<object_library::RoomParticipantData> data;
    std::shared_ptr<object_library::JabberId> participant;
    QList<int> codes;
    const QDomElement payload = roomPayload(presence);
    if (!payload.isNull()) {
        const QDomElement item = payload.firstChildElement(QStringLiteral("item"));
        if (!item.isNull()) {
            const QString role = item.attribute(QStringLiteral("role"));
            const QString affiliation = item.attribute(QStringLiteral("affiliation"));
            // Role and affiliation must both be present: an item with a role alone leaves the data
            // null, and the presence is refused below.
            if (!role.isEmpty() && !affiliation.isEmpty())
                data = std::make_shared<object_library::RoomParticipantData>(role, affiliation);
            // The real address comes from the item's jid attribute and stays null when the room
            // does not give it.
            participant = jidOf(item.attribute(QStringLiteral("jid")));
        }
        codes = statusCodes(payload);
    }
    // A room that hides real addresses names the occupant only by its room
    // address; that address then stands for the person.
    if (!participant && from && from->getType() == object_library::JabberId::JID_ROOM_PARTICIPANT)
        participant = from;
    // All four are required; without a room payload or an item the role data stays null, so such a
    // presence is refused.
    if (!from || !participant || !data || !to) {
        LOG_ENTRY(ERROR) << "ParticipantInformationTranslator::translateXmppStanza: some requeried parameter is empty";
        return nullptr;
    }
    auto command = std::make_shared<ParticipantInformation>(from, participant, data, to, -1);
    // The status codes go on the command as read, an empty list included.
    command->setStatusCodes(codes);
    LOG_ENTRY(INFO) << "ParticipantInformationTranslator::translateXmppStanza: create command \n"
                    << command->toString();
    return command;
}

// --- departures -----------------------------------------------------------

TranslatorBase::CommandPtr LeaveChatroomTranslator::translateXmppStanza(CommandType, StanzaPtr stanza)
{
    const QDomElement presence = rootOf(stanza, QStringLiteral("presence"));
    if (presence.isNull()) {
        LOG_ENTRY(ERROR) << "LeaveChatroomTranslator::translateXmppStanza: chatroomJid or participantData or toJid "
                            "are null";
        return nullptr;
    }
    const QString fromText = presence.attribute(QStringLiteral("from"));
    const QString toText = presence.attribute(QStringLiteral("to"));
    // Only an unavailable presence with both addresses is a departure; any other type is refused
    // before the payload is read.
    if (presence.attribute(QStringLiteral("type")) != QLatin1String("unavailable") || fromText.isEmpty()
        || toText.isEmpty()) {
        LOG_ENTRY(ERROR) << "LeaveChatroomTranslator::translateXmppStanza: The stanza is wrong formet";
        return nullptr;
    }
    // Both address texts are known to be non-empty here, so they are built directly.
    const auto from = std::make_shared<object_library::JabberId>(fromText);
    const auto to = std::make_shared<object_library::JabberId>(toText);
    std::shared_ptr<object_library::RoomParticipantData> data;
    QList<int> codes;
    const QDomElement payload = roomPayload(presence);
    // A missing room payload is only logged, but it leaves the role data null, and the departure
    // is refused below.
    if (payload.isNull()) {
        LOG_ENTRY(INFO) << "LeaveChatroomTranslator::translateXmppStanza: The stanza have not namespace "
                        << MUC_USER_NAMESPACE;
    } else {
        const QDomElement item = payload.firstChildElement(QStringLiteral("item"));
        if (item.isNull()) {
            LOG_ENTRY(INFO) << "LeaveChatroomTranslator::translateXmppStanza: The stanza have not item attribute";
        } else {
            // A missing role or affiliation reads as none, so, unlike an occupant presence, an
            // item without them is accepted.
            const QString none = QStringLiteral("none");
            data = std::make_shared<object_library::RoomParticipantData>(
                item.attribute(QStringLiteral("role"), none), item.attribute(QStringLiteral("affiliation"), none));
        }
        codes = statusCodes(payload);
    }
    if (!data) {
        LOG_ENTRY(ERROR) << "LeaveChatroomTranslator::translateXmppStanza: The stanza is wrong formet";
        return nullptr;
    }
    // The room address must have a resource part; it is passed to the command as its own argument
    // beside the full address.
    if (from->getResource().isEmpty()) {
        LOG_ENTRY(ERROR) << "LeaveChatroomTranslator::translateXmppStanza: The stanza is not a extension in from "
                            "attribute";
        return nullptr;
    }
    auto command = std::make_shared<LeaveChatroom>(from, from->getResource(), data, to);
    command->setStatusCodes(codes);
    LOG_ENTRY(INFO) << "LeaveChatroomTranslator::translateXmppStanza: create command \n" << command->toString();
    return command;
}

TranslatorBase::StanzaPtr LeaveChatroomTranslator::translateCommand(CommandPtr command)
{
    const auto leave = std::dynamic_pointer_cast<LeaveChatroom>(command);
    // A command without a from address is refused together with a failed cast.
    if (!leave || !leave->getFromJid()) {
        logCastError();
        LOG_ENTRY(ERROR) << "LeaveChatroomTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::LeaveChatroom)";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("presence"), ROOM_CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    // The unavailable presence goes to the command's from address; no from attribute is written.
    stanza::setAttribute(root, QStringLiteral("to"), leave->getFromJid()->toString());
    stanza::setAttribute(root, QStringLiteral("type"), QStringLiteral("unavailable"));
    LOG_ENTRY(INFO) << "LeaveChatroomTranslator::translateCommand: create the following stanza \n"
                    << document->toString(1);
    return stanza::toStanza(document);
}

// --- entering -------------------------------------------------------------

TranslatorBase::StanzaPtr MultiUserChatPresenceTranslator::translateCommand(CommandPtr command)
{
    const auto enter = std::dynamic_pointer_cast<MultiUserChatPresence>(command);
    if (!enter || !enter->getFromJid()) {
        logCastError();
        LOG_ENTRY(ERROR) << "MultiUserChatPresenceTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::MultiUserChatPresence)";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("presence"), ROOM_CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    stanza::setAttribute(root, QStringLiteral("to"), enter->getFromJid()->toString());
    // The x element in the room namespace is written even without a password; a password element
    // is added only when one is set.
    QDomElement x = stanza::appendElement(root, QStringLiteral("x"), MUC_NAMESPACE);
    if (!enter->getPassword().isEmpty())
        stanza::appendTextElement(x, QStringLiteral("password"), enter->getPassword());
    // Logged through toLogString rather than raw document text, so a password in it is hidden.
    const auto result = stanza::toStanza(document);
    LOG_ENTRY(INFO) << "MultiUserChatPresenceTranslator::translateCommand: create the following stanza \n"
                    << result->toLogString();
    return result;
}

// --- the owner's form -----------------------------------------------------

TranslatorBase::StanzaPtr ConfigureChatroomRequestTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<ConfigureChatroomRequest>(command);
    if (!request || !request->getChatroomJid()) {
        logCastError();
        LOG_ENTRY(ERROR) << "ConfigureChatroomRequestTranslator::translateCommand: Error when converting command "
                            "from base(command_library::Command) to subtype(command_library::ConfigureChatroomRequest)";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"), ROOM_CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    stanza::setAttribute(root, QStringLiteral("id"), request->getTransactionId());
    // A get with an empty owner-namespace query asks the room for its form.
    stanza::setAttribute(root, QStringLiteral("type"), QStringLiteral("get"));
    stanza::setAttribute(root, QStringLiteral("to"), request->getChatroomJid()->toString());
    stanza::appendElement(root, QStringLiteral("query"), MUC_OWNER_NAMESPACE);
    LOG_ENTRY(INFO) << "ConfigureChatroomRequestTranslator::translateCommand: create the following stanza \n"
                    << document->toString(1);
    return stanza::toStanza(document);
}

QDomElement ConfigureChatroomRequestTranslator::getForm(const QDomDocument& document)
{
    // Each step takes the first child of that name; a missing one gives a null element, and every
    // further step on a null element stays null.
    const QDomElement x = document.firstChildElement(QStringLiteral("iq"))
                              .firstChildElement(QStringLiteral("query"))
                              .firstChildElement(QStringLiteral("x"));
    // The form must be in the data-form namespace and hold at least one child element; an empty
    // form counts as none.
    if (x.isNull() || x.attribute(XMLNS) != DATA_FORM_NAMESPACE || x.firstChildElement().isNull())
        return QDomElement();
    return x;
}

QString ConfigureChatroomRequestTranslator::getFormData(std::shared_ptr<QDomDocument> document)
{
    if (!document)
        return QString();
    const QDomElement form = getForm(*document);
    QString text;
    // Each child of the form is written with an indent of 1 and the pieces are joined; the x
    // element's own tags are not included, and no form gives an empty string.
    for (QDomElement child = form.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        QString piece;
        QTextStream stream(&piece);
        child.save(stream, 1);
        text += piece;
    }
    return text;
}

Transaction::TransactionResult ConfigureChatroomRequestTranslator::translateResult(CommandPtr command,
                                                                                   StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<ConfigureChatroomRequest>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "ConfigureChatroomRequestTranslator::TransactionResult: Error when converting command "
                            "from base(command_library::Command) to subtype(command_library::ConfigureChatroomRequest)";
        return Transaction::TRANSACTION_ERROR;
    }
    // The error check comes first, so the room's reason reaches the transaction; a null reply
    // passes it and fails at the form check.
    if (isErrorAnswer(request, reply)) {
        LOG_ENTRY(ERROR) << "ConfigureChatroomRequestTranslator::TransactionResult: the room refused its form";
        return Transaction::TRANSACTION_ERROR;
    }
    const QDomElement form = reply && reply->getStanza() ? getForm(*reply->getStanza()) : QDomElement();
    if (form.isNull()) {
        LOG_ENTRY(ERROR) << "ConfigureChatroomRequestTranslator::TransactionResult: Error when tried to take form data";
        return Transaction::TRANSACTION_ERROR;
    }
    // The form gets a document of its own: the answer's document is not kept.
    auto copy = std::make_shared<QDomDocument>();
    // importNode with deep set to true copies the whole form, fields included, into the new
    // document.
    copy->appendChild(copy->importNode(form, true));
    request->setForm(copy);
    // The description is read from the reply again, so it holds the form's children as text while
    // the copy keeps them as elements.
    request->setDescription(getFormData(reply->getStanza()));
    LOG_ENTRY(INFO) << "ConfigureChatroomRequestTranslator::TransactionResult: received the following form data "
                       "configuration "
                    << logText(copy);
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetChatroomConfigurationTranslator::translateCommand(CommandPtr command)
{
    const auto submit = std::dynamic_pointer_cast<SetChatroomConfiguration>(command);
    if (!submit || !submit->getChatroomJid()) {
        logCastError();
        LOG_ENTRY(ERROR) << "SetChatroomConfigurationTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::SetChatroomConfiguration)";
        return nullptr;
    }
    // A submission with no fields is refused before anything is built.
    if (submit->getFormFields().isEmpty()) {
        LOG_ENTRY(ERROR) << "SetChatroomConfigurationTranslator::translateCommand: Error when tried to take form data";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"), ROOM_CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    stanza::setAttribute(root, QStringLiteral("id"), submit->getTransactionId());
    stanza::setAttribute(root, QStringLiteral("type"), QStringLiteral("set"));
    // The from attribute is written only while a current user is known.
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(root, QStringLiteral("from"), user->toString());
    stanza::setAttribute(root, QStringLiteral("to"), submit->getChatroomJid()->toString());
    QDomElement query = stanza::appendElement(root, QStringLiteral("query"), MUC_OWNER_NAMESPACE);
    QDomElement x = stanza::appendElement(query, QStringLiteral("x"), DATA_FORM_NAMESPACE);
    stanza::setAttribute(x, QStringLiteral("type"), QStringLiteral("submit"));
    for (const FormField& field : submit->getFormFields()) {
        // A field without var is skipped; type is written only when set; each value gets its own
        // value element, so a field with values x and y gets two, and one with none gets an empty
        // field element.
        if (field.var.isEmpty())
            continue;
        QDomElement element = stanza::appendElement(x, QStringLiteral("field"));
        stanza::setAttribute(element, QStringLiteral("var"), field.var);
        if (!field.type.isEmpty())
            stanza::setAttribute(element, QStringLiteral("type"), field.type);
        for (const QString& value : field.values)
            stanza::appendTextElement(element, QStringLiteral("value"), value);
    }
    // The log text hides a room's secret field (XMPPStanza::toLogString).
    const auto result = stanza::toStanza(document);
    LOG_ENTRY(INFO) << "SetChatroomConfigurationTranslator::translateCommand: create the following stanza \n"
                    << result->toLogString();
    return result;
}

Transaction::TransactionResult SetChatroomConfigurationTranslator::translateResult(CommandPtr command,
                                                                                   StanzaPtr reply)
{
    const auto submit = std::dynamic_pointer_cast<SetChatroomConfiguration>(command);
    if (!submit) {
        logCastError();
        LOG_ENTRY(ERROR) << "SetChatroomConfigurationTranslator::translateResult: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::SetChatroomConfiguration)";
        return Transaction::TRANSACTION_ERROR;
    }
    if (isErrorAnswer(submit, reply)) {
        LOG_ENTRY(ERROR) << "SetChatroomConfigurationTranslator::translateResult: the room refused the configuration";
        return Transaction::TRANSACTION_ERROR;
    }
    // Any answer that is not an error, a null reply included, counts as success.
    return Transaction::TRANSACTION_SUCCESS;
}

// --- invitations ----------------------------------------------------------

TranslatorBase::StanzaPtr GroupChatInvitationTranslator::translateCommand(CommandPtr command)
{
    const auto invitation = std::dynamic_pointer_cast<GroupChatInvitation>(command);
    if (!invitation || !invitation->getFromJid()) {
        logCastError();
        LOG_ENTRY(ERROR) << "GroupChatInvitationTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::GroupChatInvitation)";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("message"), ROOM_CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    // The message goes to the command's from address, and every non-null address in its list gets
    // its own invite element inside the one x element.
    stanza::setAttribute(root, QStringLiteral("to"), invitation->getFromJid()->toString());
    QDomElement x = stanza::appendElement(root, QStringLiteral("x"), MUC_USER_NAMESPACE);
    for (const auto& jid : invitation->getJabberIds()) {
        if (!jid)
            continue;
        QDomElement invite = stanza::appendElement(x, QStringLiteral("invite"));
        stanza::setAttribute(invite, QStringLiteral("to"), jid->toString());
    }
    LOG_ENTRY(INFO) << "GroupChatInvitationTranslator::translateCommand: create the following stanza \n"
                    << document->toString(1);
    return stanza::toStanza(document);
}

TranslatorBase::CommandPtr GroupChatInvitationTranslator::translateXmppStanza(CommandType, StanzaPtr stanza)
{
    const QDomElement message = rootOf(stanza, QStringLiteral("message"));
    if (message.isNull()) {
        LOG_ENTRY(ERROR) << "GroupChatInvitationTranslator::translateXmppStanza: The stanza is not a message type";
        return nullptr;
    }
    // The sender of an incoming invitation is taken as the room.
    const auto room = jidOf(message.attribute(QStringLiteral("from")));
    // Inviters are gathered across every room-user x element, at most one from each.
    QList<std::shared_ptr<object_library::JabberId>> inviters;
    QString password;
    std::shared_ptr<object_library::JabberId> conference;
    for (QDomElement x = message.firstChildElement(QStringLiteral("x")); !x.isNull();
         x = x.nextSiblingElement(QStringLiteral("x"))) {
        const QString ns = x.attribute(XMLNS);
        if (ns == MUC_USER_NAMESPACE) {
            // Only the first invite of each x element is read; a payload without an invite adds no
            // inviter.
            const QString from = x.firstChildElement(QStringLiteral("invite")).attribute(QStringLiteral("from"));
            if (!from.isEmpty())
                inviters.append(std::make_shared<object_library::JabberId>(from));
            const QDomElement secret = x.firstChildElement(QStringLiteral("password"));
            // The first password found across all x elements is kept; later ones are ignored.
            if (!secret.isNull() && password.isEmpty())
                password = secret.text();
        } else if (ns == CONFERENCE_NAMESPACE) {
            // The older conference form is only recorded for the log below; it never builds a
            // command on its own.
            conference = jidOf(x.attribute(QStringLiteral("jid")));
        }
    }
    if (conference)
        LOG_ENTRY(DEBUG) << "GroupChatInvitationTranslator::translateXmppStanza: " << CONFERENCE_NAMESPACE << " "
                         << conference->toString();
    // A room and at least one inviter are required, so an invitation with only the older
    // conference element is refused.
    if (!room || inviters.isEmpty()) {
        LOG_ENTRY(ERROR) << "GroupChatInvitationTranslator::translateXmppStanza: some requeried parameter is empty";
        return nullptr;
    }
    auto command = std::make_shared<GroupChatInvitation>(room, inviters);
    // The password is set even when empty.
    command->setPassword(password);
    LOG_ENTRY(DEBUG) << "GroupChatInvitationTranslator::translateXmppStanza: create command \n" << command->toString();
    return command;
}

void subscribeChatroomTranslators(TranslatorLoader& loader)
{
    // Each translator here serves a single command type.
    loader.subscribeTypedTranslator<ConfigureChatroomRequestTranslator>(CONFIGURE_CHATROOM_REQUEST);
    loader.subscribeTypedTranslator<GroupChatInvitationTranslator>(GROUPCHAT_INVITATION);
    loader.subscribeTypedTranslator<LeaveChatroomTranslator>(LEAVE_CHATROOM);
    loader.subscribeTypedTranslator<MultiUserChatPresenceTranslator>(MULTIUSER_CHAT_PRESENCE);
    loader.subscribeTypedTranslator<ParticipantInformationTranslator>(PARTICIPANT_INFORMATION);
    loader.subscribeTypedTranslator<SetChatroomConfigurationTranslator>(SET_CHATROOM_CONFIGURATION);
}

} // namespace translator
