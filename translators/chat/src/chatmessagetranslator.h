// One-to-one and group chat messages on the wire: body, thread, chat state
// (XEP-0085), the delivery receipt request and receipt (XEP-0184) with the
// service's own "on-sender-server" acknowledgement, and the delay stamp of a
// message stored for later delivery (XEP-0203, or the older XEP-0091).
//
// Outgoing, a record of notification type 3 becomes a receipt (no "type",
// "id" and the "received" element naming the confirmed id); any other
// record a "message" with "thread", "body", "request" (type 1, with the
// message's "id") and the chat-state element, each only when set.
//
// Incoming, a "message" of kind chat or groupchat becomes a ChatMessage; a
// receipt element makes a chat of a message without "type" or of type
// "normal". An "error" message never becomes one, and neither does an
// "active" state without body or receipt element.
#pragma once

#include "chat_translators/messagetranslator.h"

#include <QList>

#include <functional>

namespace translator {

class TranslatorLoader;

class ChatMessageTranslator : public MessageTranslator
{
public:
    static const QString CHAT_STATES_NAMESPACE;
    static const QString RECEIPTS_NAMESPACE;
    static const QString DELAY_NAMESPACE;         // XEP-0203
    static const QString LEGACY_DELAY_NAMESPACE;  // XEP-0091

    // CHAT_MESSAGE, then GROUPCHAT_MESSAGE.
    static QList<command_library::CommandType> getCommandTypesToSubscribe();

    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
};

// Installs the chat-session group: the chat message translator for the
// kinds of getCommandTypesToSubscribe, then every hook added below.
void registerChatTranslators();

// Adds a further hook to the chat-session group (the room translators of
// group chat, for one), kept under a name: the same name replaces the hook.
// The group is installed again, so the hook takes effect at once.
void addChatSessionTranslators(const QString& name, std::function<void(TranslatorLoader&)> hook);

} // namespace translator
