// The four requests of an upload to the service's file store, each an iq
// "set" to "saf.<server domain>": the stream-initiation offer with the
// recipients and the file's description, the in-band bytestream open, one
// data element per block and the close. Every value reaches the wire as a
// DOM text or attribute value, so names, descriptions and addresses cannot
// change the request's structure.
//
// The answers: an error answer to the offer, the open or a block fails the
// request and leaves its error on it; any other answer is taken. Any answer
// to the close ends the upload: the store has the whole file by then.
#pragma once

#include "translator/translatorbase.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace translator {

class UploadTranslator : public TranslatorBase
{
public:
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // The request's envelope, an iq "set" from the user to the file store
    // with the given id; the payload goes below its root. None when no
    // server domain is known, since the request would have nowhere to go.
    std::shared_ptr<QDomDocument> createIq(const QString& id) const;
    // The file store's address.
    QString filestoreAddress() const;
};

class StartUploadTranslator : public UploadTranslator
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

class OpenUploadTranslator : public UploadTranslator
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

class SendDataTranslator : public UploadTranslator
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

class CloseUploadTranslator : public UploadTranslator
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
