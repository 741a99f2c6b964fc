// The service's invite-a-friend protocol with its "invite." component: the
// languages in which an invitation text exists, the text in one language,
// and the request to send the invitation e-mail to a friend. Each request is
// one "iq" whose "query" carries everything in its attributes; nothing of
// this protocol arrives unasked.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

// "<service base>/protocol/inviteafriend": languages and sending.
QString inviteFriendNamespace();
// "<service base>/protocol/inviteafriend#message": the text.
QString inviteFriendMessageNamespace();

class InviteFriendLanguagesTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class InviteFriendMessageTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class SendInviteMessageTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
