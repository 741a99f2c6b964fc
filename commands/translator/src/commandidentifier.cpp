/*
 * Identifies the command kind of an incoming stanza with a decision tree built once in the
 * singleton's constructor. Each inner node reads one piece of text from the stanza (stanza type,
 * namespace, "type" attribute or the "x" child's namespace) and descends to the child under that
 * key, or else to its default child. Leaves return a fixed command type. A null stanza or one
 * without a document yields ANY. A node with neither a matching nor a default child logs the
 * stanza and also yields ANY.
 */
#include "commandidentifier.h"

#include "logging/logmanager.h"
#include "object_library/messagedata.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// Turns an enum into the same text the stanza getters return, so map keys compare directly.
QString ns(XMPPNamespaces value)
{
    return XMPPNamespacesEnum::GetDescriptionFromEnum(value);
}

QString presenceType(PresenceType value)
{
    return PresenceTypeEnum::GetDescriptionFromEnum(value);
}

QString messageType(object_library::MessageType value)
{
    return object_library::MessageTypeEnum::GetDescriptionFromEnum(value);
}

std::shared_ptr<ComposedCommandIdentifier> node(ComposedCommandIdentifier::Getter getter)
{
    return std::make_shared<ComposedCommandIdentifier>(getter);
}

// Only a question is answered: a result or an error of these namespaces is
// never taken for a request, so two clients cannot answer each other forever.
IdentifierPtr onlyForGet(CommandType type)
{
    // Only "get" is keyed and there is no default, so a result or error of these namespaces falls
    // through to the logged ANY case.
    auto byType = node(&xmpp_connection::XMPPStanza::getType);
    byType->addIdentifier(QStringLiteral("get"), CommandIdentifier::createIdentifier(type));
    return byType;
}

} // namespace

CommandIdentifierBase::~CommandIdentifierBase() = default;

// A leaf ignores the stanza and always answers its stored type.
CommandType FinalCommandIdentifier::identifyCommand(const StanzaPtr&) const
{
    return m_type;
}

const QString ComposedCommandIdentifier::DEFAULT_KEY;

void ComposedCommandIdentifier::addIdentifier(const QString& key, IdentifierPtr child)
{
    // QMap::insert replaces any child already under the same key, so the last registration for a
    // key wins.
    m_children.insert(key, std::move(child));
}

CommandType ComposedCommandIdentifier::identifyCommand(const StanzaPtr& stanza) const
{
    const QString key = ((*stanza).*m_getter)();
    // An exact key wins; the default child is tried only when no exact match exists.
    auto it = m_children.constFind(key);
    if (it == m_children.constEnd())
        it = m_children.constFind(DEFAULT_KEY);
    if (it != m_children.constEnd())
        return it.value()->identifyCommand(stanza);
    LOG_ENTRY(ERROR) << "CommandIdentifier: The following stanza could not be identified: \n"
                     << stanza->toLogString();
    // Also reached through onlyForGet and the jingle node, which have no default child.
    return ANY;
}

CommandIdentifier* CommandIdentifier::getInstance()
{
    // Function-local static: built on first use, with initialization that C++11 makes thread-safe,
    // and the tree is never rebuilt.
    static CommandIdentifier instance;
    return &instance;
}

CommandIdentifier::CommandIdentifier()
{
    loadCommands();
}

CommandType CommandIdentifier::identifyCommand(const StanzaPtr& stanza) const
{
    // Guards the getters, which need a parsed document.
    if (!stanza || !stanza->getStanza())
        return ANY;
    return m_root->identifyCommand(stanza);
}

IdentifierPtr CommandIdentifier::createIdentifier(CommandType type)
{
    return std::make_shared<FinalCommandIdentifier>(type);
}

void CommandIdentifier::loadCommands()
{
    // The root splits by the stanza's tag; any other stanza kind has no default here and is logged
    // as ANY.
    m_root = node(&xmpp_connection::XMPPStanza::getStanzaType);
    m_root->addIdentifier(StanzaTypeEnum::GetDescriptionFromEnum(STANZA_IQ), loadIqs());
    m_root->addIdentifier(StanzaTypeEnum::GetDescriptionFromEnum(STANZA_PRESENCE), loadPresences());
    m_root->addIdentifier(StanzaTypeEnum::GetDescriptionFromEnum(STANZA_MESSAGE), loadMessages());
}

IdentifierPtr CommandIdentifier::loadIqs()
{
    auto byNamespace = node(&xmpp_connection::XMPPStanza::getNamespace);
    // Roster iqs of any type become CHANGE_ROSTER_ITEM; stream-initiation and in-band-bytestream
    // iqs share IBB_COMMAND.
    byNamespace->addIdentifier(ns(NS_ROSTER), createIdentifier(CHANGE_ROSTER_ITEM));
    byNamespace->addIdentifier(ns(NS_DISCO_INFO), onlyForGet(GET_CLIENT_INFO));
    byNamespace->addIdentifier(ns(NS_VERSION), onlyForGet(GET_CLIENT_VERSION));
    byNamespace->addIdentifier(ns(NS_STREAM_INITIATION), createIdentifier(IBB_COMMAND));
    byNamespace->addIdentifier(ns(NS_IBB), createIdentifier(IBB_COMMAND));
    // Jingle iqs split by type: error and set are keyed; get and result have no default and end as
    // ANY.
    auto jingle = node(&xmpp_connection::XMPPStanza::getType);
    jingle->addIdentifier(IQTypeEnum::GetDescriptionFromEnum(IQ_ERROR), createIdentifier(JINGLE_ERROR));
    jingle->addIdentifier(IQTypeEnum::GetDescriptionFromEnum(IQ_SET), createIdentifier(JINGLE_REQUEST));
    byNamespace->addIdentifier(ns(NS_JINGLE), jingle);
    return byNamespace;
}

IdentifierPtr CommandIdentifier::loadPresences()
{
    const QString unavailable = presenceType(PRESENCE_UNAVAILABLE);
    const QString error = presenceType(PRESENCE_ERROR);

    // A presence whose first namespaced child is the room namespace is an error command only when
    // its type is error, and a room presence otherwise.
    auto mucType = node(&xmpp_connection::XMPPStanza::getType);
    mucType->addIdentifier(error, createIdentifier(ERROR_COMMAND));
    mucType->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, createIdentifier(MULTIUSER_CHAT_PRESENCE));

    // A participant's presence, whether its group-chat payload is the first
    // namespaced child or only its "x" child.
    auto participantType = [&](bool withError) {
        auto byType = node(&xmpp_connection::XMPPStanza::getType);
        byType->addIdentifier(unavailable, createIdentifier(LEAVE_CHATROOM));
        if (withError)
            byType->addIdentifier(error, createIdentifier(ERROR_COMMAND));
        byType->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, createIdentifier(PARTICIPANT_INFORMATION));
        return byType;
    };

    auto byX = node(&xmpp_connection::XMPPStanza::getNamespaceX);
    byX->addIdentifier(ns(NS_MUC_USER), participantType(false));
    // A presence whose "x" child is not a room user payload is plain availability.
    byX->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, createIdentifier(AVAILABILITY));

    auto otherType = node(&xmpp_connection::XMPPStanza::getType);
    otherType->addIdentifier(error, createIdentifier(ERROR_COMMAND));
    // Example: an unavailable presence whose first namespaced child has another namespace, but
    // whose "x" child is muc#user, goes through this default and byX, and ends as LEAVE_CHATROOM.
    otherType->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, byX);

    auto byNamespace = node(&xmpp_connection::XMPPStanza::getNamespace);
    byNamespace->addIdentifier(ns(NS_MUC), mucType);
    byNamespace->addIdentifier(ns(NS_MUC_USER), participantType(true));
    byNamespace->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, otherType);
    return byNamespace;
}

IdentifierPtr CommandIdentifier::loadMessages()
{
    auto mucType = node(&xmpp_connection::XMPPStanza::getType);
    mucType->addIdentifier(messageType(object_library::MESSAGE_ERROR), createIdentifier(ERROR_MESSAGE));
    mucType->addIdentifier(messageType(object_library::MESSAGE_GROUPCHAT),
                           createIdentifier(CHATROOM_STATE_MESSAGE));
    mucType->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, createIdentifier(GROUPCHAT_INVITATION));

    auto otherType = node(&xmpp_connection::XMPPStanza::getType);
    otherType->addIdentifier(messageType(object_library::MESSAGE_NORMAL), createIdentifier(NORMAL_MESSAGE));
    otherType->addIdentifier(messageType(object_library::MESSAGE_ERROR), createIdentifier(ERROR_MESSAGE));
    otherType->addIdentifier(messageType(object_library::MESSAGE_GROUPCHAT), createIdentifier(GROUPCHAT_MESSAGE));
    otherType->addIdentifier(messageType(object_library::MESSAGE_HEADLINE), createIdentifier(HEADLINE_MESSAGE));
    otherType->addIdentifier(messageType(object_library::MESSAGE_CHAT), createIdentifier(CHAT_MESSAGE));
    otherType->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, createIdentifier(NORMAL_MESSAGE));

    auto byNamespace = node(&xmpp_connection::XMPPStanza::getNamespace);
    byNamespace->addIdentifier(ns(NS_MUC_USER), mucType);
    byNamespace->addIdentifier(ns(NS_FILE_TRANSFER), createIdentifier(FILE_RECEIVED));
    byNamespace->addIdentifier(ns(NS_ROSTER_EXCHANGE), createIdentifier(SEND_CONTACT_LIST));
    // A leaf rather than a missing key, so pubsub events return ANY without the error log.
    byNamespace->addIdentifier(ns(NS_PUBSUB_EVENT), createIdentifier(ANY));
    byNamespace->addIdentifier(ns(NS_VELMORA_AVATAR), createIdentifier(CURRENTUSER_AVATAR_CHANGED));
    // Receipts are routed as chat messages whatever their type attribute says.
    byNamespace->addIdentifier(ns(NS_RECEIPTS), createIdentifier(CHAT_MESSAGE));
    byNamespace->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, otherType);

    // A bounce is an error whatever it carries back: a returned receipt
    // request or room invitation must never be taken for a new one.
    auto errorFirst = node(&xmpp_connection::XMPPStanza::getType);
    errorFirst->addIdentifier(messageType(object_library::MESSAGE_ERROR), createIdentifier(ERROR_MESSAGE));
    errorFirst->addIdentifier(ComposedCommandIdentifier::DEFAULT_KEY, byNamespace);
    return errorFirst;
}

} // namespace translator
