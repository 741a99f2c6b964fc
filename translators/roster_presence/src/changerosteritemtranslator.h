// Roster changes both ways: the roster set that adds, renames, regroups or
// removes one contact, the server's roster push read into a command, and the
// empty result that acknowledges a push.
#pragma once

#include "command_library/rostercommands.h"
#include "translator/translatorbase.h"

namespace translator {

// A roster push as received: a ChangeRosterItem that also names who sent
// it (the signed-in user's own account when the push had no "from"), so that
// the roster can check the sender.
class ReceivedRosterPush : public command_library::ChangeRosterItem
{
public:
    ReceivedRosterPush(std::shared_ptr<object_library::RosterItemData> item,
                       std::shared_ptr<object_library::JabberId> sender);
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_sender; }

private:
    std::shared_ptr<object_library::JabberId> m_sender;
};

class ChangeRosterItemTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
