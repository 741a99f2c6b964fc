// Stream initiation with the file-transfer profile and in-band bytestreams
// (XEP-0095, XEP-0096, XEP-0020, XEP-0047), all under CommandType 62.
//
// Incoming: an iq set is read into an IBBCommand bound to its transfer
// session. The checks that keep a peer from steering the transfer happen
// here: the session must exist and the sender must be its peer (else
// item-not-found, the session untouched), an unknown stream id is offered
// only by the avatar service (else forbidden, nothing created), the
// block-size, sequence numbers and Base64 are checked, and each block is
// written while the stanza is read. A request refused here carries its
// condition on the command; the transfer functor answers every request.
//
// Outgoing: the client's own offer, open, data and close requests, and the
// replies to a peer's requests.
#pragma once

#include "command_library/sessioncommands.h"
#include "translator/translatorbase.h"

#include <QDomDocument>

namespace translator {

class IBBTranslator : public TranslatorBase
{
public:
    static const QString NS_SI;
    static const QString NS_IBB;
    static const QString NS_FEATURE_NEG;
    static const QString NS_X_DATA;
    static const QString NS_XMPP_STANZAS;
    static const QString NS_FILE_TRANSFER;

    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

private:
    using IBBCommandPtr = std::shared_ptr<command_library::IBBCommand>;
    using DocumentPtr = std::shared_ptr<QDomDocument>;

    IBBCommandPtr parseInitiateStream(const QDomElement& si, QString sid,
                                      const std::shared_ptr<object_library::JabberId>& from);
    IBBCommandPtr parseOpenStream(const QDomElement& open, QString sid,
                                  const std::shared_ptr<object_library::JabberId>& from);
    IBBCommandPtr parseDataStream(const QDomElement& data, QString sid,
                                  const std::shared_ptr<object_library::JabberId>& from);
    IBBCommandPtr parseCloseStream(QString sid, const std::shared_ptr<object_library::JabberId>& from);

    DocumentPtr generateInitiateStream(IBBCommandPtr command) const;
    DocumentPtr generateOpenStream(IBBCommandPtr command) const;
    DocumentPtr generateDataStream(IBBCommandPtr command) const;
    DocumentPtr generateCloseStream(IBBCommandPtr command) const;
    DocumentPtr generateResult(IBBCommandPtr command) const;
    DocumentPtr generateError(IBBCommandPtr command) const;
    QString getStrFromJID(IBBCommandPtr command) const;
};

} // namespace translator
