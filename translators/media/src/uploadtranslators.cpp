/*
 * Builds the upload requests to the file store as DOM documents. UploadTranslator supplies the iq
 * envelope and the shared answer check. Each subclass casts its command, asks createIq for an
 * envelope carrying the transaction id, appends its payload under the root and turns the document
 * into a stanza. The offer, open, data and close requests share only the stream id each one
 * carries, and nothing here checks their order. A missing server domain or a command of the wrong
 * class yields no stanza.
 */
#include "uploadtranslators.h"

#include "command_library/filestorecommands.h"
#include "filestorenamespaces.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// The offer's form that names the message tag, present only when the upload
// carries a text message.
void appendMessageTags(QDomElement file)
{
    // A result-type data form, appended inside the file element after its description.
    QDomElement form = stanza::appendElement(file, QStringLiteral("x"), filestore_ns::DATA_FORMS);
    stanza::setAttribute(form, QStringLiteral("type"), QStringLiteral("result"));
    QDomElement field = stanza::appendElement(form, QStringLiteral("field"));
    stanza::setAttribute(field, QStringLiteral("var"), QStringLiteral("tags"));
    stanza::appendTextElement(field, QStringLiteral("value"), QStringLiteral("message"));
}

// In-band bytestreams as the only stream method on offer.
void appendStreamMethods(QDomElement si)
{
    // One list-single stream-method field whose only option is in-band bytestreams, so the store
    // is offered no other method.
    QDomElement feature = stanza::appendElement(si, QStringLiteral("feature"), filestore_ns::FEATURE_NEGOTIATION);
    QDomElement form = stanza::appendElement(feature, QStringLiteral("x"), filestore_ns::DATA_FORMS);
    stanza::setAttribute(form, QStringLiteral("type"), QStringLiteral("form"));
    QDomElement field = stanza::appendElement(form, QStringLiteral("field"));
    stanza::setAttribute(field, QStringLiteral("var"), QStringLiteral("stream-method"));
    stanza::setAttribute(field, QStringLiteral("type"), QStringLiteral("list-single"));
    QDomElement option = stanza::appendElement(field, QStringLiteral("option"));
    stanza::appendTextElement(option, QStringLiteral("value"), filestore_ns::IN_BAND_BYTESTREAMS);
}

// The payload element of an in-band bytestream request, with its stream id.
QDomElement appendBytestreamElement(const std::shared_ptr<QDomDocument>& document, const QString& name,
                                    const QString& sid)
{
    // Placed directly under the iq root; open, data and close differ only in the element name and
    // the extra attributes their callers add.
    QDomElement element = stanza::appendElement(stanza::root(document), name, filestore_ns::IN_BAND_BYTESTREAMS);
    stanza::setAttribute(element, QStringLiteral("sid"), sid);
    return element;
}

} // namespace

QString UploadTranslator::filestoreAddress() const
{
    // The label, a dot and the server domain. With an empty domain this would be only the label
    // and a dot, and createIq refuses that case.
    return filestore_ns::FILESTORE_LABEL + QLatin1Char('.') + getServerDomain();
}

std::shared_ptr<QDomDocument> UploadTranslator::createIq(const QString& id) const
{
    if (getServerDomain().isEmpty()) {
        LOG_ENTRY(ERROR) << "UploadTranslator::createIq no server domain, the request has no file store to go to";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"), filestore_ns::CLIENT);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("set"));
    stanza::setAttribute(iq, QStringLiteral("to"), filestoreAddress());
    // Without a current user the from attribute is left out rather than written empty.
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    else
        LOG_ENTRY(WARNING) << "UploadTranslator::createIq no current user, the server sets the sender";
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    return document;
}

Transaction::TransactionResult UploadTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<UploadTransaction>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "UploadTranslator::translateResult bad cast";
        return Transaction::TRANSACTION_ERROR;
    }
    // A null reply is not treated as an error and counts as success; only an answer of type
    // "error" fails the request and stores the server's description on it.
    if (reply && reply->getType() == QLatin1String("error")) {
        LOG_ENTRY(ERROR) << "UploadTranslator::translateResult error result received";
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr StartUploadTranslator::translateCommand(CommandPtr command)
{
    const auto start = std::dynamic_pointer_cast<StartUploadSession>(command);
    if (!start) {
        logCastError();
        LOG_ENTRY(ERROR) << "StartUploadTranslator::translateCommand bad cast";
        return nullptr;
    }
    auto document = createIq(start->getTransactionId());
    if (!document)
        return nullptr;
    QDomElement si = stanza::appendElement(stanza::root(document), QStringLiteral("si"),
                                           filestore_ns::STREAM_INITIATION);
    // The si id is the command's sid; the open, data and close requests carry a sid attribute
    // taken from their own commands.
    stanza::setAttribute(si, QStringLiteral("id"), start->getSid());
    stanza::setAttribute(si, QStringLiteral("profile"), filestore_ns::FILE_TRANSFER);

    // The addresses element is written even with no recipients, and null recipients are skipped.
    QDomElement addresses = stanza::appendElement(si, QStringLiteral("addresses"), filestore_ns::ADDRESSES);
    for (const auto& recipient : start->getRecipients()) {
        if (!recipient)
            continue;
        QDomElement address = stanza::appendElement(addresses, QStringLiteral("address"));
        stanza::setAttribute(address, QStringLiteral("type"), QStringLiteral("to"));
        stanza::setAttribute(address, QStringLiteral("jid"), recipient->toString());
    }

    // The description first, the message tag after it.
    QDomElement file = stanza::appendElement(si, QStringLiteral("file"), filestore_ns::FILE_TRANSFER);
    stanza::setAttribute(file, QStringLiteral("name"), start->getFileName());
    // The size is written in decimal, e.g. 2048, and the desc element is written even when the
    // description is empty.
    stanza::setAttribute(file, QStringLiteral("size"), QString::number(start->getSize()));
    stanza::appendTextElement(file, QStringLiteral("desc"), start->getDescription());
    if (start->isMessage())
        appendMessageTags(file);

    // The stream methods come after the file, as the last child of si.
    appendStreamMethods(si);
    return stanza::toStanza(document);
}

TranslatorBase::StanzaPtr OpenUploadTranslator::translateCommand(CommandPtr command)
{
    const auto open = std::dynamic_pointer_cast<OpenUpload>(command);
    if (!open) {
        logCastError();
        LOG_ENTRY(ERROR) << "OpenUploadTranslator::translateCommand bad cast";
        return nullptr;
    }
    auto document = createIq(open->getTransactionId());
    if (!document)
        return nullptr;
    QDomElement element = appendBytestreamElement(document, QStringLiteral("open"), open->getSid());
    // The block size is written in decimal; the answer to the open is judged by the shared
    // translateResult.
    stanza::setAttribute(element, QStringLiteral("block-size"), QString::number(open->getBlockSize()));
    return stanza::toStanza(document);
}

TranslatorBase::StanzaPtr SendDataTranslator::translateCommand(CommandPtr command)
{
    const auto data = std::dynamic_pointer_cast<SendData>(command);
    if (!data) {
        logCastError();
        LOG_ENTRY(ERROR) << "SendDataTranslator::translateCommand bad cast";
        return nullptr;
    }
    auto document = createIq(data->getTransactionId());
    if (!document)
        return nullptr;
    QDomElement element = appendBytestreamElement(document, QStringLiteral("data"), data->getSid());
    // The block's sequence number, written in decimal.
    stanza::setAttribute(element, QStringLiteral("seq"), QString::number(data->getSequence()));
    // Each byte of the block becomes one character through Latin-1, e.g. bytes 0x41 0x42 give
    // "AB"; no further encoding is applied here.
    stanza::appendText(element, QString::fromLatin1(data->getData()));
    return stanza::toStanza(document);
}

TranslatorBase::StanzaPtr CloseUploadTranslator::translateCommand(CommandPtr command)
{
    const auto close = std::dynamic_pointer_cast<CloseUpload>(command);
    if (!close) {
        logCastError();
        LOG_ENTRY(ERROR) << "CloseUploadTranslator::translateCommand bad cast";
        return nullptr;
    }
    auto document = createIq(close->getTransactionId());
    if (!document)
        return nullptr;
    // The close element carries only the sid, so the returned element is not kept.
    appendBytestreamElement(document, QStringLiteral("close"), close->getSid());
    return stanza::toStanza(document);
}

Transaction::TransactionResult CloseUploadTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    // The store has every block once the close is answered; a complaint
    // about the close itself does not undo the upload.
    if (reply && reply->getType() == QLatin1String("error"))
        LOG_ENTRY(WARNING) << "CloseUploadTranslator::translateResult the file store answered the close with an error";
    // The command is never cast here, so no error is ever stored on it, and a missing reply also
    // counts as success.
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
