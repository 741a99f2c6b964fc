// The group-chat room traffic of XEP-0045 on the command bus: entering and
// leaving a room, the occupants' presences and departures, the owner's
// configuration form (fetched and submitted, XEP-0004) and the mediated
// invitations, both ways.
//
// A room's payload is the "x" in "http://jabber.org/protocol/muc#user"
// wherever it stands among the children: servers may put a peer's avatar
// ("vcard-temp:x:update") or caps payload first.
#pragma once

#include "translator/translatorbase.h"

#include <QDomElement>

namespace translator {

class TranslatorLoader;

// An occupant's presence into PARTICIPANT_INFORMATION. In a room that hides
// real addresses the occupant address stands in for the real one.
class ParticipantInformationTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
};

// An occupant's departure into LEAVE_CHATROOM; the user's own leave out.
class LeaveChatroomTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
};

// The presence by which the user enters (and so creates) a room.
class MultiUserChatPresenceTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

// Asks a room for its configuration form and keeps the form of the answer.
class ConfigureChatroomRequestTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // The data form of an answer ("iq", "query", its first "x", which must be
    // in "jabber:x:data" and hold at least one element); null when none.
    static QDomElement getForm(const QDomDocument& document);
    // The form's elements as text, without the enclosing "x".
    static QString getFormData(std::shared_ptr<QDomDocument> document);
};

// Submits the filled-in form, field by field.
class SetChatroomConfigurationTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// Mediated invitations: out through the room, in as relayed by the room.
class GroupChatInvitationTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
};

// The room "x" of a stanza's root: the first child "x" in muc#user.
QDomElement roomPayload(const QDomElement& root);

// Subscribes the six room translators (kinds 6, 23, 29, 31, 33 and 38).
void subscribeChatroomTranslators(TranslatorLoader& loader);

} // namespace translator
