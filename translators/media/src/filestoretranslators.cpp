/*
 * Translates the file store's exchanges: listing stored files, fetching a download URL, forwarding
 * and deleting, and notices of newly received files. It also registers the upload translators. The
 * list and delete requests go to the store component at saf.<server domain>, while fetch and
 * forward use the address carried by the command. Both list answers and notices go through
 * filestore_file::readFile, which turns a file element with name and size attributes into a
 * FilestoreFileData with sender, description, date and form fields. A notice yields a
 * FilestoreFileReceived command only when it comes, without a node part, from the store's own
 * domain.
 */
#include "filestoretranslators.h"

#include "command_library/filestorecommands.h"
#include "filestorenamespaces.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "roster_presence/replychecks.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"
#include "uploadtranslators.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QDomNodeList>

#include <limits>

namespace translator {

using namespace command_library;

void registerFilestoreTranslators()
{
    // Binds each file-store and upload command type to its translator within the file-store group.
    TranslatorLoader::registerGroup(TranslatorLoader::FILESTORE_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<FilestoreListTranslator>(FILESTORE_LIST);
        loader.subscribeTypedTranslator<FilestoreGetTranslator>(FILESTORE_GETFILE);
        loader.subscribeTypedTranslator<FilestoreForwardTranslator>(FILESTORE_FORWARD);
        loader.subscribeTypedTranslator<FilestoreDeleteTranslator>(FILESTORE_DELETE);
        loader.subscribeTypedTranslator<FilestoreFileReceivedTranslator>(FILE_RECEIVED);
        loader.subscribeTypedTranslator<StartUploadTranslator>(START_UPLOAD_SESSION);
        loader.subscribeTypedTranslator<OpenUploadTranslator>(OPEN_UPLOAD);
        loader.subscribeTypedTranslator<CloseUploadTranslator>(CLOSE_UPLOAD);
        loader.subscribeTypedTranslator<SendDataTranslator>(SEND_DATA);
    });
}

namespace filestore_file {

// Returns a null QDateTime for unreadable text, otherwise the time converted to local time.
QDateTime readTime(const QString& text)
{
    QString cleaned = text.trimmed();
    // Removing ".000Z" also removes the Z, so such a text parses without an offset and is treated
    // as UTC below.
    cleaned.remove(QStringLiteral(".000Z"));
    QDateTime time = QDateTime::fromString(cleaned, Qt::ISODate);
    // An empty or malformed text yields a null QDateTime, which callers test with isValid.
    if (!time.isValid())
        return QDateTime();
    // Without an offset of its own the text is UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

// Parses a decimal count; on failure it returns 0 with *ok false, and values above INT_MAX are
// clamped, so 3000000000 becomes 2147483647. ok may be null.
int readSize(const QString& text, bool* ok)
{
    bool read = false;
    // Text that is not a decimal number, or is too large for uint, reads as failure.
    const uint size = text.trimmed().toUInt(&read, 10);
    if (ok)
        *ok = read;
    if (!read)
        return 0;
    if (size > static_cast<uint>(std::numeric_limits<int>::max())) {
        LOG_ENTRY(WARNING) << "filestore_file::readSize size " << size << " kept as "
                           << std::numeric_limits<int>::max();
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(size);
}

namespace {

// Trimmed text of the node's first child, empty when that is no text.
QString firstChildText(const QDomNode& node)
{
    const QDomNode child = node.firstChild();
    const QString text = child.isText() ? child.toText().data().trimmed() : QString();
    // A missing or non-text child is turned into an empty, non-null string, so setters always
    // receive text.
    return text.isNull() ? QStringLiteral("") : text;
}

// Walks every field below the form at any depth and maps the three known var names onto the
// record; with trimFieldNames set, " tags " matches tags.
void readForm(const QDomElement& form, object_library::FilestoreFileData& record, bool trimFieldNames)
{
    const QDomNodeList fields = form.elementsByTagName(QStringLiteral("field"));
    for (int i = 0; i < fields.size(); ++i) {
        const QDomElement field = fields.at(i).toElement();
        QString var = field.attribute(QStringLiteral("var"));
        if (trimFieldNames)
            var = var.trimmed();
        const QDomElement valueElement = field.firstChildElement(QStringLiteral("value"));
        // Only the first value of a field is read; a field without a value gives a null string.
        const QString value = valueElement.isNull() ? QString() : firstChildText(valueElement);
        if (var == QLatin1String("duration")) {
            bool ok = false;
            const int duration = value.toInt(&ok, 10);
            // A missing or non-numeric duration is stored as -1.
            record.setDuration(ok ? duration : -1);
        } else if (var == QLatin1String("timestamp")) {
            // An unreadable timestamp is stored as a null QDateTime, which the list and notice
            // paths later replace with the date.
            record.setTimestamp(readTime(value));
        } else if (var == QLatin1String("tags")) {
            record.setTags(value);
        } else {
            // Unknown fields are only logged, and the loop goes on.
            LOG_ENTRY(ERROR) << "filestore_file::readForm unknown field " << var;
        }
    }
}

} // namespace

// Returns null when the name or size attribute is missing; otherwise the record's name, sender and
// tags are never null.
std::shared_ptr<object_library::FilestoreFileData> readFile(const QDomElement& file, bool trimFieldNames)
{
    if (!file.hasAttribute(QStringLiteral("name")) || !file.hasAttribute(QStringLiteral("size"))) {
        LOG_ENTRY(ERROR) << "filestore_file::readFile a file without name or size was ignored";
        return nullptr;
    }
    // The cache keeps name, sender and tags as text, empty or not.
    QString name = file.attribute(QStringLiteral("name")).trimmed();
    // Forces a non-null name even when the attribute is empty or absent.
    if (name.isNull())
        name = QStringLiteral("");
    bool sizeOk = false;
    const int size = readSize(file.attribute(QStringLiteral("size")), &sizeOk);
    // An unreadable size is only logged, and the file is kept with size 0.
    if (!sizeOk)
        LOG_ENTRY(ERROR) << "filestore_file::readFile unreadable size of " << name << ", taken as 0";
    auto record = std::make_shared<object_library::FilestoreFileData>(name, size);
    // Sender and tags start as empty text and are overwritten only when their elements are
    // present.
    record->setSender(QStringLiteral(""));
    record->setTags(QStringLiteral(""));
    record->setHash(file.attribute(QStringLiteral("hash")).trimmed());
    // A missing date attribute gives a null QDateTime.
    record->setDate(readTime(file.attribute(QStringLiteral("date"))));

    // Sender, desc and the form x are read only as direct children of the file element.
    const QDomElement sender = file.firstChildElement(QStringLiteral("sender"));
    if (!sender.isNull())
        record->setSender(firstChildText(sender));
    const QDomElement description = file.firstChildElement(QStringLiteral("desc"));
    if (!description.isNull())
        record->setDescription(firstChildText(description));
    const QDomElement form = file.firstChildElement(QStringLiteral("x"));
    if (!form.isNull())
        readForm(form, *record, trimFieldNames);
    return record;
}

// Decodes only the four entities in the table, in a single left-to-right pass. So "&amp;lt;"
// becomes "&lt;" rather than "<", and any other ampersand, such as "&apos;", is copied unchanged.
QString unescapeUrl(const QString& text)
{
    static const struct {
        QLatin1String entity;
        QChar character;
    } entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},
        {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},
        {QLatin1String("&quot;"), QLatin1Char('"')},
    };
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto& entry : entities) {
                // Each entry is compared at the current position; the first match wins and
                // consumes the whole entity.
                if (QStringView(text).mid(i).startsWith(entry.entity)) {
                    result.append(entry.character);
                    i += entry.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result.append(text.at(i++));
    }
    return result;
}

} // namespace filestore_file

namespace {

// An error answer is recorded on the request; any other type is an answer.
bool errorAnswer(const TranslatorBase::StanzaPtr& reply, Transaction& request)
{
    return replies::isErrorReply(reply, request);
}

QString storeAddress(const QString& serverDomain)
{
    // For the server domain example.org this gives saf.example.org.
    return filestore_ns::FILESTORE_LABEL + QLatin1Char('.') + serverDomain;
}

} // namespace

TranslatorBase::StanzaPtr FilestoreListTranslator::translateCommand(CommandPtr command)
{
    const auto list = std::dynamic_pointer_cast<FilestoreList>(command);
    if (!list) {
        LOG_ENTRY(ERROR) << "FilestoreListTranslator::translateCommand wrong command";
        return nullptr;
    }
    // The namespace is inserted unescaped; the target is always the store component.
    static const QString request = QStringLiteral("<iq type='get' id='%1' to='%2'><list xmlns='%3' /></iq>");
    return std::make_shared<xmpp_connection::XMPPStanza>(
        request.arg(escapeString(list->getTransactionId()), escapeString(storeAddress(getServerDomain())),
                    filestore_ns::FILESTORE));
}

Transaction::TransactionResult FilestoreListTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto list = replies::answeredRequest<FilestoreList>(command, reply, " FilestoreListTranslator: wrong command");
    // A null request ends the answer as an error.
    if (!list)
        return Transaction::TRANSACTION_ERROR;
    if (errorAnswer(reply, *list))
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    // An answer without a parsed document counts as an empty list, not as an error.
    if (!document)
        return Transaction::TRANSACTION_SUCCESS;
    // File elements are taken at any depth; readFile returns null for those without a name or
    // size, and they are skipped.
    const QDomNodeList files = document->elementsByTagName(QStringLiteral("file"));
    LOG_ENTRY(DEBUG) << "FilestoreListTranslator::translateResult " << files.size() << " files";
    for (int i = 0; i < files.size(); ++i) {
        // List entries keep their form field names untrimmed, unlike notices.
        const auto record = filestore_file::readFile(files.at(i).toElement(), false);
        if (!record)
            continue;
        // A file has one key whether the list or a notice brought it.
        if (!record->getTimestamp().isValid())
            record->setTimestamp(record->getDate());
        list->addStoredFile(record);
    }
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr FilestoreGetTranslator::translateCommand(CommandPtr command)
{
    const auto get = std::dynamic_pointer_cast<FilestoreGet>(command);
    if (!get) {
        LOG_ENTRY(ERROR) << "FilestoreGetTranslator::translateCommand wrong command";
        return nullptr;
    }
    // Unlike list and delete, the target here is the address carried by the command.
    static const QString request = QStringLiteral("<iq type='get' id='%1' to='%2'><get xmlns='%3' name='%4' /></iq>");
    return std::make_shared<xmpp_connection::XMPPStanza>(request.arg(escapeString(get->getTransactionId()),
                                                                     escapeString(get->getAddress()),
                                                                     filestore_ns::FILESTORE,
                                                                     escapeString(get->getFileName())));
}

Transaction::TransactionResult FilestoreGetTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto get = replies::answeredRequest<FilestoreGet>(command, reply, " FilestoreGetTranslator: wrong command");
    if (!get)
        return Transaction::TRANSACTION_ERROR;
    if (errorAnswer(reply, *get))
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    // Only a get element directly under the root counts; without one the answer is an error, and
    // no error description is set.
    const QDomElement answer = document ? document->documentElement().firstChildElement(QStringLiteral("get"))
                                        : QDomElement();
    if (answer.isNull()) {
        LOG_ENTRY(ERROR) << "FilestoreGetTranslator::translateResult no address for " << get->getFileName();
        return Transaction::TRANSACTION_ERROR;
    }
    // The names are compared exactly and untrimmed. An answer for another name is refused with a
    // parsing error, so no URL is stored for the wrong file.
    if (answer.attribute(QStringLiteral("name")) != get->getFileName()) {
        LOG_ENTRY(ERROR) << "FilestoreGetTranslator::translateResult address for another file than "
                         << get->getFileName();
        get->setError(std::make_shared<ErrorDescription>(
            QStringLiteral("error"), QString(), QStringLiteral("FilestoreGetTranslator::translateResult(): Parsing Error"),
            QString()));
        return Transaction::TRANSACTION_ERROR;
    }
    // attribute() has already decoded the entities once, and unescapeUrl decodes them again, so
    // entities that were escaped twice in the answer come out as plain characters.
    get->setUrl(filestore_file::unescapeUrl(answer.attribute(QStringLiteral("url"))));
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr FilestoreDeleteTranslator::translateCommand(CommandPtr command)
{
    const auto remove = std::dynamic_pointer_cast<FilestoreDelete>(command);
    if (!remove) {
        LOG_ENTRY(ERROR) << "FilestoreDeleteTranslator::translateCommand wrong command";
        return nullptr;
    }
    static const QString request =
        QStringLiteral("<iq type='set' id='%1' to='%2'> <delete xmlns='%3' name='%4' /></iq>");
    return std::make_shared<xmpp_connection::XMPPStanza>(request.arg(escapeString(remove->getTransactionId()),
                                                                     escapeString(storeAddress(getServerDomain())),
                                                                     filestore_ns::FILESTORE,
                                                                     escapeString(remove->getFileName())));
}

Transaction::TransactionResult FilestoreDeleteTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto remove =
        replies::answeredRequest<FilestoreDelete>(command, reply, " FilestoreDeleteTranslator: wrong command");
    // errorAnswer runs only once the request is known, thanks to short-circuiting.
    if (!remove || errorAnswer(reply, *remove))
        return Transaction::TRANSACTION_ERROR;
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr FilestoreForwardTranslator::translateCommand(CommandPtr command)
{
    const auto forward = std::dynamic_pointer_cast<FilestoreForward>(command);
    if (!forward) {
        LOG_ENTRY(ERROR) << "FilestoreForwardTranslator::translateCommand wrong command";
        return nullptr;
    }
    static const QString recipientTemplate = QStringLiteral("<to>%1</to>");
    QString recipients;
    // Null recipients are skipped; each other recipient becomes one escaped to element, and with
    // none the forward carries no to element at all.
    for (const auto& recipient : forward->getRecipients())
        if (recipient)
            recipients += recipientTemplate.arg(escapeString(recipient->toString()));
    // The sender is the signed-in user; with nobody signed in the server
    // stamps it.
    const auto user = getCurrentUserJabberId();
    static const QString request = QStringLiteral(
        "<iq id='%1' to='%2'%3 type='set' ><forward xmlns='%4' name='%5'> %6 </forward></iq>");
    // Holds either the whole from attribute with its leading space or nothing at all, so %3 can
    // drop the attribute. The recipients enter the template unescaped because each was escaped
    // above.
    const QString from = user ? QStringLiteral(" from='%1'").arg(escapeString(user->toString())) : QString();
    return std::make_shared<xmpp_connection::XMPPStanza>(
        request.arg(escapeString(forward->getTransactionId()), escapeString(forward->getAddress()), from,
                    filestore_ns::FILESTORE, escapeString(forward->getFileName()), recipients));
}

Transaction::TransactionResult FilestoreForwardTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto forward =
        replies::answeredRequest<FilestoreForward>(command, reply, " FilestoreForwardTranslator: wrong command");
    if (!forward || errorAnswer(reply, *forward))
        return Transaction::TRANSACTION_ERROR;
    return Transaction::TRANSACTION_SUCCESS;
}

// Turns a pushed file notice into a FilestoreFileReceived command; returns null for a notice that
// is unusable or comes from elsewhere.
TranslatorBase::CommandPtr FilestoreFileReceivedTranslator::translateXmppStanza(CommandType, StanzaPtr notice)
{
    const auto document = notice ? notice->getStanza() : nullptr;
    if (!document)
        return nullptr;
    const QDomElement message = document->documentElement();
    const QString serverDomain = getServerDomain();
    const object_library::JabberId from(message.attribute(QStringLiteral("from")).trimmed());
    if (serverDomain.isEmpty() || !from.getNode().isEmpty()
        || !stanza::sameDomain(from.getDomain(), storeAddress(serverDomain))) {
        LOG_ENTRY(ERROR) << "FilestoreFileReceivedTranslator::translateXmppStanza a file notice from "
                         << from.toString() << " is no notice of the file store; ignored";
        return nullptr;
    }

    const QDomNodeList files = document->elementsByTagName(QStringLiteral("file"));
    LOG_ENTRY(DEBUG) << "FilestoreFileReceivedTranslator::translateXmppStanza new files in the file store";
    // Only the first file of a notice is read; any others are dropped.
    if (files.isEmpty())
        return nullptr;
    const QDomElement file = files.at(0).toElement();
    // Notices trim field names, so " duration " still matches.
    const auto record = filestore_file::readFile(file, true);
    if (!record)
        return nullptr;
    // A notice without a readable date is dated now.
    if (!record->getDate().isValid())
        record->setDate(QDateTime::currentDateTime());
    // Without a sender element, the message's from address is used as the sender.
    if (file.firstChildElement(QStringLiteral("sender")).isNull()) {
        record->setSender(message.attribute(QStringLiteral("from")).trimmed());
        LOG_ENTRY(DEBUG) << "FilestoreFileReceivedTranslator::translateXmppStanza sender taken from the message";
    } else {
        LOG_ENTRY(DEBUG) << "FilestoreFileReceivedTranslator::translateXmppStanza sender " << record->getSender();
    }
    // As in the list path, a missing timestamp falls back to the date, so both paths key the file
    // alike.
    if (!record->getTimestamp().isValid())
        record->setTimestamp(record->getDate());

    // The name of the element in the receipts namespace decides whether a delivery receipt is
    // requested.
    const QString receipt = notice->getTagNameContainingNamespace(filestore_ns::RECEIPTS);
    if (receipt == QLatin1String("request")) {
        record->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
        const QString id = message.attribute(QStringLiteral("id"));
        // A request without an id still sets the request type but leaves the notification id
        // unset.
        if (!id.isEmpty()) {
            record->setNotificationId(id);
            LOG_ENTRY(DEBUG) << "FilestoreFileReceivedTranslator::translateXmppStanza " << receipt << " id " << id;
        }
    } else {
        record->setNotificationType(object_library::NOTIFICATION_TYPE_NONE);
    }
    // The command carries the store address computed from the server domain, not the notice's from
    // text.
    return std::make_shared<FilestoreFileReceived>(record, storeAddress(serverDomain));
}

} // namespace translator
