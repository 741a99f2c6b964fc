// The service's avatar component ("velmora:avatar" at "avatar.<domain>"):
// a contact's picture by size and MD5 (the picture then arrives as an
// in-band transfer on the stream id of the answer), the removal of the
// user's picture, the HTTP address for uploading one, and the component's
// notice that the user's own picture changed.
#pragma once

#include "translator/translatorbase.h"

namespace translator {

class VelmoraAvatarTranslatorBase : public TranslatorBase
{
public:
    static const QString NS_VELMORA_AVATAR;
};

class GetVelmoraAvatarTranslator : public VelmoraAvatarTranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class RemoveVelmoraAvatarTranslator : public VelmoraAvatarTranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class HttpAvatarUploadURLTranslator : public TranslatorBase
{
public:
    static const QString NS_AVATAR_UPLOAD_URL;

    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class CurrentUserAvatarChangedCommandTranslator : public TranslatorBase
{
public:
    CurrentUserAvatarChangedCommandTranslator();
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
};

} // namespace translator
