/*
 * Translates the phone-book commands into iq requests to "phonebook.<server domain>" and reads
 * their answers back onto the same command objects. Requests are built as text, with every value
 * taken from a command passed through escapeString, and are then parsed into a stanza. Fetch,
 * store and check use the "velmora:phonebook" namespace, while update and delete use the "#merge"
 * form opened by mergeOpening. Every translateResult starts with answered, which settles the
 * failure cases, and then copies guids, entries, the flag or the count from the answer onto the
 * request.
 */
#include "phonebooktranslators.h"

#include "command_library/phonebookcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

using namespace command_library;
using object_library::PhonebookEntry;
using object_library::PhonebookNumber;

namespace {

// The user's full address, or an empty string when no current user is known.
QString fullUserJid(const TranslatorBase& translator)
{
    const auto user = translator.getCurrentUserJabberId();
    return user ? user->toString() : QString();
}

// One entry as the store and the merge requests write it.
QString entryText(const PhonebookEntry& entry)
{
    // An empty guid or luid leaves its attribute out rather than writing an empty one; with both
    // empty the tag reads "<entry  >", which is still well-formed.
    const QString guid = entry.getGuid().isEmpty()
                             ? QString()
                             : QStringLiteral("guid=\"%1\"").arg(TranslatorBase::escapeString(entry.getGuid()));
    const QString luid = entry.getLuid().isEmpty()
                             ? QString()
                             : QStringLiteral("luid=\"%1\"").arg(TranslatorBase::escapeString(entry.getLuid()));
    QString text = QStringLiteral("<entry %1 %2>").arg(guid, luid);
    // Empty names are left out as well, so an entry with no names and no numbers becomes an empty
    // entry element.
    if (!entry.getFirstName().isEmpty())
        text += QStringLiteral("<firstname>%1</firstname>").arg(TranslatorBase::escapeString(entry.getFirstName()));
    if (!entry.getLastName().isEmpty())
        text += QStringLiteral("<lastname>%1</lastname>").arg(TranslatorBase::escapeString(entry.getLastName()));
    // One number element per number, in the entry's order, with the type in base 10: type 5 and
    // "0123" give <number type="5">0123</number>.
    for (const auto& number : entry.getPhonebookNumbers())
        text += QStringLiteral("<number type=\"%1\">%2</number>")
                    .arg(QString::number(number->getPhoneType(), 10),
                         TranslatorBase::escapeString(number->getPhoneNumber()));
    return text + QStringLiteral("</entry>");
}

// The shared opening of the update and delete requests; each caller appends its entry and closes
// with </phonebook></iq>.
QString mergeOpening(const Transaction& request, const TranslatorBase& translator)
{
    return QStringLiteral("<iq type=\"set\" id=\"%1\" to=\"phonebook.%2\"><phonebook xmlns=\"velmora:phonebook#merge\">")
        .arg(TranslatorBase::escapeString(request.getTransactionId()), translator.getServerDomain());
}

// Wraps finished request text in a stanza; every caller closes its own elements before handing the
// text over.
TranslatorBase::StanzaPtr parsed(const QString& text)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(text);
}

// Common start of every answer: the command's class and the error case.
// Gives false with *result set when the answer is not read further.
template <typename T>
std::shared_ptr<T> answered(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply,
                            Transaction::TransactionResult& result, const char* name)
{
    // A command of another class casts to null and is rejected in the same way as a missing reply
    // or one without a parsed stanza.
    const auto request = std::dynamic_pointer_cast<T>(command);
    // The result starts as an error, so each early return below reports failure without setting it
    // again.
    result = Transaction::TRANSACTION_ERROR;
    if (!request || !reply || !reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: wrong command, not a " << name;
        return nullptr;
    }
    // An error answer stores the server's description on the request and also returns null, so
    // callers stop with TRANSACTION_ERROR for both kinds of failure.
    if (reply->getType() == QLatin1String("error")) {
        request->setError(TranslatorBase::createErrorDescription(reply));
        return nullptr;
    }
    result = Transaction::TRANSACTION_SUCCESS;
    return request;
}

// The text of the first child of the first element with that name: <firstname>Ann</firstname>
// gives "Ann", and a missing element or a non-text first child gives an empty string.
QString childText(const QDomElement& entry, const QString& name)
{
    return entry.firstChildElement(name).firstChild().nodeValue();
}

} // namespace

TranslatorBase::StanzaPtr GetPhonebookTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetPhonebook>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: wrong command, not a GetPhonebook";
        return nullptr;
    }
    return parsed(QStringLiteral("<iq xmlns=\"jabber:client\" type=\"get\" from=\"%1\" id=\"%2\" to=\"phonebook.%3\">"
                                 "<phonebook xmlns=\"velmora:phonebook\"></phonebook></iq>")
                      .arg(escapeString(fullUserJid(*this)), escapeString(request->getTransactionId()),
                           getServerDomain()));
}

Transaction::TransactionResult GetPhonebookTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    const auto request = answered<GetPhonebook>(command, reply, result, "GetPhonebook");
    if (!request)
        return result;
    // elementsByTagName searches the whole answer, so entry elements are taken at any depth, in
    // document order.
    const QDomNodeList entries = reply->getStanza()->elementsByTagName(QStringLiteral("entry"));
    LOG_ENTRY(DEBUG) << "translateResult: " << entries.size() << " phone-book entries received";
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement element = entries.at(i).toElement();
        auto entry = std::make_shared<PhonebookEntry>(childText(element, QStringLiteral("firstname")),
                                                      childText(element, QStringLiteral("lastname")));
        entry->setGuid(element.attribute(QStringLiteral("guid")));
        const QDomNodeList numbers = element.elementsByTagName(QStringLiteral("number"));
        for (int n = 0; n < numbers.size(); ++n) {
            const QDomElement number = numbers.at(n).toElement();
            bool readable = false;
            // A missing type attribute reads as 0 through the default, and an unreadable one such
            // as "x" or "-1" is forced to 0; "3" gives 3.
            uint type = number.attribute(QStringLiteral("type"), QStringLiteral("0")).toUInt(&readable, 10);
            if (!readable)
                type = 0;
            // The number's text is the value of its first child; no luid is read from this answer.
            entry->addPhonebookNumber(std::make_shared<PhonebookNumber>(type, number.firstChild().nodeValue()));
            LOG_ENTRY(DEBUG) << "translateResult: number " << number.firstChild().nodeValue() << " of type " << type;
        }
        LOG_ENTRY(DEBUG) << "translateResult: entry " << entry->getGuid() << ": " << entry->getFirstName() << " "
                         << entry->getLastName();
        // Entries are added to whatever the request already holds, because nothing is cleared
        // first.
        request->addPhonebookEntry(entry);
    }
    return result;
}

TranslatorBase::StanzaPtr SetPhonebookTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SetPhonebook>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: wrong command, not a SetPhonebook";
        return nullptr;
    }
    // The whole book goes out in one request under the plain namespace, and null entries in the
    // list are skipped.
    QString text = QStringLiteral("<iq type=\"set\" id=\"%1\" to=\"phonebook.%2\"><phonebook xmlns=\"velmora:phonebook\">")
                       .arg(escapeString(request->getTransactionId()), getServerDomain());
    for (const auto& entry : request->getPhonebook())
        if (entry)
            text += entryText(*entry);
    return parsed(text + QStringLiteral("</phonebook></iq>"));
}

Transaction::TransactionResult SetPhonebookTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    const auto request = answered<SetPhonebook>(command, reply, result, "SetPhonebook");
    if (!request)
        return result;
    const QDomNodeList entries = reply->getStanza()->elementsByTagName(QStringLiteral("entry"));
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement element = entries.at(i).toElement();
        const QString luid = element.attribute(QStringLiteral("luid"));
        // Only a local id names an entry: an answer entry without one would
        // hand its guid to every entry the server already knew.
        if (luid.isEmpty())
            continue;
        // Every request entry with this luid is updated, so a later answer entry with the same
        // luid overwrites an earlier one; a missing guid attribute sets an empty guid.
        for (const auto& entry : request->getPhonebook())
            if (entry && entry->getLuid() == luid)
                entry->setGuid(element.attribute(QStringLiteral("guid")));
    }
    return result;
}

TranslatorBase::StanzaPtr UpdatePhoneEntryTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<UpdatePhoneEntry>(command);
    if (!request || !request->getEntry()) {
        LOG_ENTRY(ERROR) << "translateCommand: wrong command, not an UpdatePhoneEntry with an entry";
        return nullptr;
    }
    // An update sends the full entry under the merge namespace.
    return parsed(mergeOpening(*request, *this) + entryText(*request->getEntry())
                  + QStringLiteral("</phonebook></iq>"));
}

Transaction::TransactionResult UpdatePhoneEntryTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    const auto request = answered<UpdatePhoneEntry>(command, reply, result, "UpdatePhoneEntry");
    if (!request || !request->getEntry())
        return result;
    // Only the answer's first entry is read. With no entry, at(0) yields a null element whose luid
    // reads empty, so nothing changes.
    const QDomElement first = reply->getStanza()->elementsByTagName(QStringLiteral("entry")).at(0).toElement();
    const QString luid = first.attribute(QStringLiteral("luid"));
    // The guid is taken only when the answer names this very entry by a non-empty luid.
    if (!first.isNull() && !luid.isEmpty() && luid == request->getEntry()->getLuid())
        request->getEntry()->setGuid(first.attribute(QStringLiteral("guid")));
    return result;
}

TranslatorBase::StanzaPtr DeletePhoneEntryTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<DeletePhoneEntry>(command);
    if (!request || !request->getEntry()) {
        LOG_ENTRY(ERROR) << "translateCommand: wrong command, not a DeletePhoneEntry with an entry";
        return nullptr;
    }
    // A delete names the entry by its guid alone, even when that guid is empty.
    return parsed(mergeOpening(*request, *this)
                  + QStringLiteral("<entry guid=\"%1\" >").arg(escapeString(request->getEntry()->getGuid()))
                  + QStringLiteral("</entry></phonebook></iq>"));
}

Transaction::TransactionResult DeletePhoneEntryTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    Transaction::TransactionResult result;
    // Only the outcome is needed here; on an error answer, answered has already stored the error
    // on the request.
    answered<DeletePhoneEntry>(command, reply, result, "DeletePhoneEntry");
    return result;
}

TranslatorBase::StanzaPtr CheckPhonebookAvailabilityTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<CheckPhonebookAvailability>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: wrong command, not a CheckPhonebookAvailability";
        return nullptr;
    }
    // The request carries only an empty phonebookcheck element; the answer brings the available
    // and count elements.
    return parsed(QStringLiteral("<iq type=\"get\" from=\"%1\" to=\"phonebook.%2\" id=\"%3\">"
                                 "<phonebookcheck xmlns=\"velmora:phonebook\" /></iq>")
                      .arg(escapeString(fullUserJid(*this)), getServerDomain(),
                           escapeString(request->getTransactionId())));
}

Transaction::TransactionResult CheckPhonebookAvailabilityTranslator::translateResult(CommandPtr command,
                                                                                     StanzaPtr reply)
{
    Transaction::TransactionResult result;
    const auto request = answered<CheckPhonebookAvailability>(command, reply, result, "CheckPhonebookAvailability");
    if (!request)
        return result;
    const QDomElement available = reply->getStanza()->elementsByTagName(QStringLiteral("available")).at(0).toElement();
    // Only the exact text "true" counts as available, so "TRUE" or "1" reads as false; a missing
    // element leaves the flag as it was.
    if (!available.isNull())
        request->setAvailable(available.text() == QLatin1String("true"));
    const QDomElement count = reply->getStanza()->elementsByTagName(QStringLiteral("count")).at(0).toElement();
    if (!count.isNull()) {
        bool readable = false;
        // An unreadable count such as "many" is stored as 0, and "12" as 12; a missing element
        // leaves the count untouched.
        const int value = count.text().toInt(&readable, 10);
        request->setCount(readable ? value : 0);
    }
    return result;
}

} // namespace translator
