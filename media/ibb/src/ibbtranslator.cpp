/*
 * Translates between XMPP iq stanzas and IBBCommand objects for file offers (stream initiation)
 * and in-band byte streams. Incoming stanzas pass through translateXmppStanza, which accepts only
 * an iq of type "set" and hands the first si, open, data or close element carrying its id
 * attribute to the matching parse method. Those methods check the element and look up or create a
 * TransferSession in the TransferManager singleton. Most failures yield a command carrying a
 * refusal rather than null, so the request still gets an error reply. Outgoing commands go through
 * translateCommand, which builds "set" stanzas from the command's session, or result and error
 * replies, each starting with startIq.
 */
#include "ibbtranslator.h"

#include "ibb/transferfunctor.h"
#include "ibb/transfermanager.h"
#include "ibb/transfersession.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;
using ibb::TransferManager;
using ibb::TransferSession;

// Namespace URIs used both to match incoming elements and to build outgoing ones; NS_IBB is also
// the option text that offersInBandMethod looks for.
const QString IBBTranslator::NS_SI = QStringLiteral("http://jabber.org/protocol/si");
const QString IBBTranslator::NS_IBB = QStringLiteral("http://jabber.org/protocol/ibb");
const QString IBBTranslator::NS_FEATURE_NEG = QStringLiteral("http://jabber.org/protocol/feature-neg");
const QString IBBTranslator::NS_X_DATA = QStringLiteral("jabber:x:data");
const QString IBBTranslator::NS_XMPP_STANZAS = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");
const QString IBBTranslator::NS_FILE_TRANSFER = QStringLiteral("http://jabber.org/protocol/si/profile/file-transfer");

namespace {

using JidPtr = std::shared_ptr<object_library::JabberId>;

// The first element of that name below the root that has the attribute.
QDomElement firstWithAttribute(const QDomElement& root, const QString& name, const QString& attribute)
{
    // elementsByTagName searches all descendants in document order, not only direct children, so a
    // nested element with the attribute also counts; a null element means none matched.
    const QDomNodeList elements = root.elementsByTagName(name);
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        if (element.hasAttribute(attribute))
            return element;
    }
    return QDomElement();
}

// A session this sender may act on: alive, of the right direction, and the
// sender is its peer. Anything else is not found, and stays untouched.
std::shared_ptr<TransferSession> liveSession(const QString& sid, const JidPtr& from, bool acceptWrite)
{
    const auto session = TransferManager::getInstance()->getTransferSession(sid);
    if (!session || session->isFinished() || session->hasSignalledEnd())
        return nullptr;
    // Only a close passes acceptWrite as true, so a peer may close a stream we send, while open
    // and data are taken only on streams we read.
    if (session->getDirection() == TransferSession::WRITE && !acceptWrite)
        return nullptr;
    if (!session->isPeer(from))
        return nullptr;
    return session;
}

bool offersInBandMethod(const QDomElement& si)
{
    // Only the first feature, x and field are looked at; if any is missing the chain yields null
    // elements and no options are found.
    const QDomElement field = si.firstChildElement(QStringLiteral("feature"))
                                  .firstChildElement(QStringLiteral("x"))
                                  .firstChildElement(QStringLiteral("field"));
    const QDomNodeList options = field.elementsByTagName(QStringLiteral("option"));
    for (int i = 0; i < options.size(); ++i) {
        // Reads the text two levels down, i.e. inside the option's first child element, whose tag
        // name is not checked.
        const QDomNode text = options.at(i).firstChild().firstChild();
        if (text.isText() && text.nodeValue().trimmed() == IBBTranslator::NS_IBB)
            return true;
    }
    return false;
}

// The error type is set after ibb::refuse, so the given type is the one the command keeps.
void refuseOffer(IBBCommand& command, ErrorCondition condition, ErrorType type)
{
    ibb::refuse(command, condition);
    command.setErrorType(type);
}

} // namespace

TranslatorBase::CommandPtr IBBTranslator::translateXmppStanza(CommandType type, StanzaPtr stanza)
{
    // Each guard up to the "set" check returns null, so no reply at all is produced for these
    // stanzas.
    if (type != IBB_COMMAND) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: commandType is not IBB_COMMAND";
        return nullptr;
    }
    if (!stanza) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: null pointer in stanza";
        return nullptr;
    }
    if (!stanza->getStanza()) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: stanza returns a null DOM document";
        return nullptr;
    }
    const QDomElement root = stanza->getStanza()->documentElement();
    if (root.tagName() != QLatin1String("iq")) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: the stanza is not an iq";
        return nullptr;
    }
    // Results and errors are never answered.
    if (root.attribute(QStringLiteral("type")) != QLatin1String("set")) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: The stanza has a wrong 'type' attribute";
        return nullptr;
    }
    const QString id = root.attribute(QStringLiteral("id"));
    const QString fromText = root.attribute(QStringLiteral("from"));
    const QString toText = root.attribute(QStringLiteral("to"));
    // An absent "from" leaves this null; the session lookups then get a null sender.
    const JidPtr from = fromText.isEmpty() ? nullptr : std::make_shared<object_library::JabberId>(fromText);

    IBBCommandPtr command;
    QDomElement element;
    // The order decides mixed stanzas: an iq holding both si and open is read as an offer. The
    // assignment inside each test keeps the found element for its branch.
    if (!(element = firstWithAttribute(root, QStringLiteral("si"), QStringLiteral("id"))).isNull())
        command = parseInitiateStream(element, element.attribute(QStringLiteral("id")), from);
    else if (!(element = firstWithAttribute(root, QStringLiteral("open"), QStringLiteral("sid"))).isNull())
        command = parseOpenStream(element, element.attribute(QStringLiteral("sid")), from);
    else if (!(element = firstWithAttribute(root, QStringLiteral("data"), QStringLiteral("sid"))).isNull())
        command = parseDataStream(element, element.attribute(QStringLiteral("sid")), from);
    else if (!(element = firstWithAttribute(root, QStringLiteral("close"), QStringLiteral("sid"))).isNull())
        command = parseCloseStream(element.attribute(QStringLiteral("sid")), from);
    else {
        // Still one reply: a request of this family that cannot be read.
        LOG_ENTRY(ERROR) << "translateXmppStanza: unrecognizable command from the stanza";
        // Only direct children count here. For example, an iq with <open/> but no sid gives
        // bad-request, while an unknown child gives feature-not-implemented.
        const bool known = !root.firstChildElement(QStringLiteral("si")).isNull()
                           || !root.firstChildElement(QStringLiteral("open")).isNull()
                           || !root.firstChildElement(QStringLiteral("data")).isNull()
                           || !root.firstChildElement(QStringLiteral("close")).isNull();
        // A bare reply with no session, so it carries only the refusal.
        command = std::make_shared<IBBCommand>(IBBCommand::REPLY, nullptr, nullptr, nullptr);
        ibb::refuse(*command, known ? BAD_REQUEST : FEATURE_NOT_IMPLEMENTED);
    }
    // Every command, refusals included, takes the request's id, so the reply can be matched to it.
    command->setTransactionId(id);
    if (from)
        command->setFromJid(from);
    if (!toText.isEmpty())
        command->setToJid(std::make_shared<object_library::JabberId>(toText));
    return command;
}

IBBTranslator::IBBCommandPtr IBBTranslator::parseInitiateStream(const QDomElement& si, QString sid,
                                                                const JidPtr& from)
{
    auto command = std::make_shared<IBBCommand>(IBBCommand::INITIATE_STREAM, nullptr, nullptr, nullptr);
    // With no in-band option, the refusal is bad-request of type cancel, which generateError may
    // turn into no-valid-streams.
    if (!offersInBandMethod(si)) {
        LOG_ENTRY(WARNING) << "parseInitiateStream: the incoming stream initiation does not contain the " << NS_IBB
                           << " feature";
        refuseOffer(*command, BAD_REQUEST, ERROR_TYPE_CANCEL);
        return command;
    }
    // Size and name may sit on different file elements; each is the first file element that has
    // that attribute.
    const QDomElement file = firstWithAttribute(si, QStringLiteral("file"), QStringLiteral("size"));
    const QDomElement named = firstWithAttribute(si, QStringLiteral("file"), QStringLiteral("name"));
    if (file.isNull() || named.isNull() || !si.hasAttribute(QStringLiteral("mime-type"))) {
        LOG_ENTRY(ERROR) << "parseInitiateStream: error extracting information from the stanza";
        refuseOffer(*command, BAD_REQUEST, ERROR_TYPE_CANCEL);
        return command;
    }
    bool readable = false;
    // The ok flag refuses text such as "12abc" or an empty attribute; a negative size is refused
    // too. The modify type leads generateError to add bad-profile instead of no-valid-streams.
    const qint64 size = file.attribute(QStringLiteral("size")).toLongLong(&readable);
    if (!readable || size < 0) {
        LOG_ENTRY(ERROR) << "parseInitiateStream: unreadable size '" << file.attribute(QStringLiteral("size")) << "'";
        refuseOffer(*command, BAD_REQUEST, ERROR_TYPE_MODIFY);
        return command;
    }

    std::shared_ptr<TransferSession> session = TransferManager::getInstance()->getTransferSession(sid);
    if (session) {
        // A stream someone registered in advance: only its peer offers it, once.
        if (session->getDirection() != TransferSession::READ || !session->isPeer(from)
            || session->hasSignalledEnd()) {
            LOG_ENTRY(ERROR) << "parseInitiateStream: offer for the sid '" << sid << "' from a foreign sender";
            ibb::refuse(*command, ITEM_NOT_FOUND);
            return command;
        }
        // Offers are taken only while the session is NIL or INITIATED; any later state gives
        // unexpected-request.
        if (session->getState() != TransferSession::NIL && session->getState() != TransferSession::INITIATED) {
            LOG_ENTRY(ERROR) << "parseInitiateStream: repeated offer for the sid '" << sid << "'";
            ibb::refuse(*command, UNEXPECTED_REQUEST);
            return command;
        }
    } else {
        // The avatar service may offer before its answer names the stream;
        // nobody else offers a stream the client did not ask for.
        const JidPtr service = TransferManager::defaultPeer();
        // Both the account and the domain must match the default peer; a null sender or no default
        // peer means the offer is not from the service.
        const bool fromService = from && service && stanza::sameAccount(from, service)
                                 && stanza::sameDomain(from->getDomain(), service->getDomain());
        if (fromService && !sid.isEmpty())
            session = TransferManager::getInstance()->startReceiveStream(QString(), sid, QString(), from);
        if (!session) {
            LOG_ENTRY(ERROR) << "parseInitiateStream: could not instantiate TransferSession";
            refuseOffer(*command, FORBIDDEN, ERROR_TYPE_CANCEL);
            return command;
        }
    }
    // The stream's peer is the offer's full address from now on.
    session->setExpectedPeer(from, true);
    command->setSession(session);
    session->setMimeType(si.attribute(QStringLiteral("mime-type")));
    session->setFileName(named.attribute(QStringLiteral("name")));
    session->setFileSize(size);
    // The state changes only after mime type, name and size are stored on the session.
    session->changeState(TransferSession::INITIATED);
    return command;
}

IBBTranslator::IBBCommandPtr IBBTranslator::parseOpenStream(const QDomElement& open, QString sid, const JidPtr& from)
{
    auto command = std::make_shared<IBBCommand>(IBBCommand::OPEN_STREAM, nullptr, nullptr, nullptr);
    const auto session = liveSession(sid, from, false);
    if (!session) {
        LOG_ENTRY(ERROR) << "parseOpenStream: TransferSession object for the sid '" << sid << "'";
        ibb::refuse(*command, ITEM_NOT_FOUND);
        return command;
    }
    // The session is attached before the block size is checked, so a refusal still refers to the
    // stream.
    command->setSession(session);
    bool readable = false;
    const qint64 blockSize = open.attribute(QStringLiteral("block-size")).toLongLong(&readable);
    // "0", "-5" or "abc" give bad-request; sizes above MAX_BLOCK_SIZE give resource-constraint,
    // and only a valid size reaches the session.
    if (!readable || blockSize < 1) {
        LOG_ENTRY(ERROR) << "parseOpenStream: unusable block-size '" << open.attribute(QStringLiteral("block-size"))
                         << "'";
        ibb::refuse(*command, BAD_REQUEST);
        return command;
    }
    if (blockSize > TransferSession::MAX_BLOCK_SIZE) {
        LOG_ENTRY(ERROR) << "parseOpenStream: block-size " << blockSize << " is too large";
        ibb::refuse(*command, RESOURCE_CONSTRAINT);
        return command;
    }
    session->setBlockSize(blockSize);
    return command;
}

IBBTranslator::IBBCommandPtr IBBTranslator::parseDataStream(const QDomElement& data, QString sid, const JidPtr& from)
{
    auto command = std::make_shared<IBBCommand>(IBBCommand::DATA_STREAM, nullptr, nullptr, nullptr);
    const auto session = liveSession(sid, from, false);
    if (!session) {
        LOG_ENTRY(ERROR) << "parseDataStream: no TransferSession object for the sid '" << sid << "'";
        ibb::refuse(*command, ITEM_NOT_FOUND);
        return command;
    }
    command->setSession(session);
    bool readable = false;
    // toInt fails on overflow, and seq must fall within 0 to MAX_SEQ inclusive.
    const int seq = data.attribute(QStringLiteral("seq")).toInt(&readable);
    if (!readable || seq < 0 || seq > TransferSession::MAX_SEQ) {
        LOG_ENTRY(ERROR) << "parseDataStream: stanza has no 'seq' attribute in iq/data";
        ibb::refuse(*command, BAD_REQUEST);
        return command;
    }
    QString text;
    const QDomNode first = data.firstChild();
    // Only the first child is read: an element child or an empty data element leaves the text
    // empty. Trimming removes whitespace at the ends only.
    if (first.isText())
        text = first.nodeValue().trimmed();
    else
        LOG_ENTRY(WARNING) << "parseDataStream Unable to get stringchunk";
    // Strict Base64 (RFC 4648): the standard alphabet with its padding.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Beyond the decoder check, the length must be a multiple of four, so "QUJD" passes and the
    // unpadded "QUJ" is refused.
    if (!decoded || text.size() % 4 != 0) {
        LOG_ENTRY(ERROR) << "parseDataStream: block " << seq << " of the sid '" << sid << "' is not Base64";
        ibb::refuse(*command, BAD_REQUEST);
        return command;
    }
    // Any other result is cast straight to ErrorCondition, so appendChunk's failure values must be
    // ErrorCondition values.
    const int outcome = session->appendChunk(*decoded, seq);
    if (outcome != TransferSession::CHUNK_ACCEPTED)
        ibb::refuse(*command, static_cast<ErrorCondition>(outcome));
    return command;
}

IBBTranslator::IBBCommandPtr IBBTranslator::parseCloseStream(QString sid, const JidPtr& from)
{
    auto command = std::make_shared<IBBCommand>(IBBCommand::CLOSE_STREAM, nullptr, nullptr, nullptr);
    // acceptWrite is true, so a close also finds streams this side writes.
    const auto session = liveSession(sid, from, true);
    if (!session) {
        LOG_ENTRY(ERROR) << "parseCloseStream: no TransferSession object for the sid '" << sid << "'";
        ibb::refuse(*command, ITEM_NOT_FOUND);
        return command;
    }
    command->setSession(session);
    return command;
}

TranslatorBase::StanzaPtr IBBTranslator::translateCommand(CommandPtr base)
{
    const auto command = std::dynamic_pointer_cast<IBBCommand>(base);
    if (!command) {
        LOG_ENTRY(ERROR) << "translateCommand: cannot create IBBCommand command";
        return nullptr;
    }
    DocumentPtr document;
    // Only outgoing requests need a "to"; replies may lack one.
    if (command->isATransaction()) {
        if (!command->getToJid()) {
            LOG_ENTRY(ERROR) << "translateCommand: IBBCommand doesn't have a 'to' JID";
            return nullptr;
        }
        switch (command->getSubCommand()) {
        case IBBCommand::INITIATE_STREAM:
            document = generateInitiateStream(command);
            break;
        case IBBCommand::OPEN_STREAM:
            document = generateOpenStream(command);
            break;
        case IBBCommand::DATA_STREAM:
            document = generateDataStream(command);
            break;
        case IBBCommand::CLOSE_STREAM:
            document = generateCloseStream(command);
            break;
        default:
            LOG_ENTRY(ERROR) << "translateCommand: unknown subcommand " << command->getSubCommand();
            return nullptr;
        }
    } else {
        // A reply goes back to whoever asked; one from the server itself
        // carries no "to".
        document = command->getErrorCode() != IBBCommand::ERROR_NONE ? generateError(command)
                                                                     : generateResult(command);
    }
    // A null document from any generator gives a null stanza.
    return document ? stanza::toStanza(document) : nullptr;
}

namespace {

// "from" is left out when empty and "to" when absent; "id" is always written, even if empty.
QDomElement startIq(const std::shared_ptr<QDomDocument>& document, const QString& type, const QString& from,
                    const std::shared_ptr<IBBCommand>& command)
{
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    if (!from.isEmpty())
        stanza::setAttribute(iq, QStringLiteral("from"), from);
    if (command->getToJid())
        stanza::setAttribute(iq, QStringLiteral("to"), command->getToJid()->toString());
    stanza::setAttribute(iq, QStringLiteral("id"), command->getTransactionId());
    return iq;
}

// Guards every generator that reads the session; it returns false and logs on a null command or no
// session.
bool hasSession(const std::shared_ptr<IBBCommand>& command, const char* operation)
{
    if (!command) {
        LOG_ENTRY(ERROR) << operation << ": null IBBCommand pointer";
        return false;
    }
    if (!command->getSession()) {
        LOG_ENTRY(ERROR) << operation << ": IBBCommand has no TransferSession";
        return false;
    }
    return true;
}

} // namespace

IBBTranslator::DocumentPtr IBBTranslator::generateInitiateStream(IBBCommandPtr command) const
{
    if (!hasSession(command, "generateInitiateStream"))
        return nullptr;
    const auto session = command->getSession();
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("set"), getStrFromJID(command), command);
    QDomElement si = stanza::appendElement(iq, QStringLiteral("si"), NS_SI);
    stanza::setAttribute(si, QStringLiteral("profile"), NS_FILE_TRANSFER);
    stanza::setAttribute(si, QStringLiteral("mime-type"), session->getMimeType());
    stanza::setAttribute(si, QStringLiteral("id"), session->getSid());
    QDomElement file = stanza::appendElement(si, QStringLiteral("file"), NS_FILE_TRANSFER);
    stanza::setAttribute(file, QStringLiteral("name"), session->getFileName());
    stanza::setAttribute(file, QStringLiteral("size"), QString::number(session->getFileSize()));
    QDomElement feature = stanza::appendElement(si, QStringLiteral("feature"), NS_FEATURE_NEG);
    QDomElement x = stanza::appendElement(feature, QStringLiteral("x"), NS_X_DATA);
    stanza::setAttribute(x, QStringLiteral("type"), QStringLiteral("form"));
    QDomElement field = stanza::appendElement(x, QStringLiteral("field"));
    stanza::setAttribute(field, QStringLiteral("var"), QStringLiteral("stream-method"));
    QDomElement option = stanza::appendElement(field, QStringLiteral("option"));
    // The option's value is NS_IBB, matching what offersInBandMethod requires of incoming offers.
    stanza::appendTextElement(option, QStringLiteral("value"), NS_IBB);
    return document;
}

IBBTranslator::DocumentPtr IBBTranslator::generateOpenStream(IBBCommandPtr command) const
{
    if (!hasSession(command, "generateOpenStream"))
        return nullptr;
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("set"), getStrFromJID(command), command);
    QDomElement open = stanza::appendElement(iq, QStringLiteral("open"), NS_IBB);
    stanza::setAttribute(open, QStringLiteral("sid"), command->getSession()->getSid());
    stanza::setAttribute(open, QStringLiteral("block-size"), QString::number(command->getSession()->getBlockSize()));
    return document;
}

IBBTranslator::DocumentPtr IBBTranslator::generateDataStream(IBBCommandPtr command) const
{
    if (!hasSession(command, "generateDataStream"))
        return nullptr;
    const auto session = command->getSession();
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("set"), getStrFromJID(command), command);
    QDomElement data = stanza::appendElement(iq, QStringLiteral("data"), NS_IBB);
    stanza::setAttribute(data, QStringLiteral("sid"), session->getSid());
    // The seq attribute is taken from the session before getNextChunk runs.
    stanza::setAttribute(data, QStringLiteral("seq"), QString::number(session->getSeq()));
    const QByteArray block = session->getNextChunk();
    // An empty block leaves the data element without text.
    if (!block.isEmpty())
        stanza::appendText(data, QString::fromLatin1(block.toBase64()));
    return document;
}

IBBTranslator::DocumentPtr IBBTranslator::generateCloseStream(IBBCommandPtr command) const
{
    if (!hasSession(command, "generateCloseStream"))
        return nullptr;
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("set"), getStrFromJID(command), command);
    QDomElement close = stanza::appendElement(iq, QStringLiteral("close"), NS_IBB);
    stanza::setAttribute(close, QStringLiteral("sid"), command->getSession()->getSid());
    return document;
}

IBBTranslator::DocumentPtr IBBTranslator::generateResult(IBBCommandPtr command) const
{
    if (!command)
        return nullptr;
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("result"), getStrFromJID(command), command);
    // A result for an offer, whether sent or answered, carries a submitted form naming in-band as
    // the chosen method.
    if (command->getSubCommand() == IBBCommand::INITIATE_STREAM
        || command->getAnsweredSubCommand() == IBBCommand::INITIATE_STREAM) {
        // The accepted offer names the method chosen (XEP-0095).
        QDomElement si = stanza::appendElement(iq, QStringLiteral("si"), NS_SI);
        QDomElement feature = stanza::appendElement(si, QStringLiteral("feature"), NS_FEATURE_NEG);
        QDomElement x = stanza::appendElement(feature, QStringLiteral("x"), NS_X_DATA);
        stanza::setAttribute(x, QStringLiteral("type"), QStringLiteral("submit"));
        QDomElement field = stanza::appendElement(x, QStringLiteral("field"));
        stanza::setAttribute(field, QStringLiteral("var"), QStringLiteral("stream-method"));
        stanza::appendTextElement(field, QStringLiteral("value"), NS_IBB);
    }
    return document;
}

IBBTranslator::DocumentPtr IBBTranslator::generateError(IBBCommandPtr command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateError: null IBBCommand pointer";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = startIq(document, QStringLiteral("error"), getStrFromJID(command), command);
    QDomElement error = stanza::appendElement(iq, QStringLiteral("error"));
    stanza::setAttribute(error, QStringLiteral("type"), ErrorTypeEnum(command->getErrorType()).getDescription());
    stanza::setAttribute(error, QStringLiteral("code"), QString::number(command->getErrorCode()));
    const int code = command->getErrorCode();
    int condition = command->getErrorCondition();
    // Without an explicit condition, the numeric code chooses one: 403 forbidden, 501
    // feature-not-implemented, 400 bad-request, any other code none. For example, code 501 with
    // condition -1 gives feature-not-implemented.
    if (condition < 0)
        condition = code == 403 ? FORBIDDEN : code == 501 ? FEATURE_NOT_IMPLEMENTED : code == 400 ? BAD_REQUEST : -1;
    // With no condition the error element keeps only its type and code.
    if (condition < 0)
        return document;
    stanza::appendElement(error, ErrorConditionEnum(static_cast<ErrorCondition>(condition)).getDescription(),
                          NS_XMPP_STANZAS);
    // A refused offer also says why in the stream-initiation terms.
    const bool legacy = command->getErrorCondition() < 0;
    // For example, a bad-request on an answered offer of type cancel adds no-valid-streams; with
    // any other type it adds bad-profile.
    if (condition == BAD_REQUEST && (legacy || command->getAnsweredSubCommand() == IBBCommand::INITIATE_STREAM))
        stanza::appendElement(error,
                              command->getErrorType() == ERROR_TYPE_CANCEL ? QStringLiteral("no-valid-streams")
                                                                           : QStringLiteral("bad-profile"),
                              NS_SI);
    return document;
}

QString IBBTranslator::getStrFromJID(IBBCommandPtr command) const
{
    // The command's own sender comes first, then the current user; with neither, "from" ends up
    // empty and startIq leaves it out.
    if (command->getFromJid())
        return command->getFromJid()->toString();
    if (const auto user = getCurrentUserJabberId())
        return user->toString();
    LOG_ENTRY(WARNING) << "getStrFromJID: couldn't obtain the current user JabberId";
    return QString();
}

Transaction::TransactionResult IBBTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    if (!reply) {
        LOG_ENTRY(ERROR) << "translateResult: no XMPPStanza present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    // Any reply type other than "error" counts as success.
    if (reply->getType() != QLatin1String("error"))
        return Transaction::TRANSACTION_SUCCESS;
    // An error description is stored only when the command is an IBBCommand; the result is an
    // error either way.
    if (const auto transaction = std::dynamic_pointer_cast<IBBCommand>(command))
        transaction->setError(createErrorDescription(reply));
    return Transaction::TRANSACTION_ERROR;
}

} // namespace translator
