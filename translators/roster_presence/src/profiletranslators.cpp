/*
 * Fetches any address's profile as a data form, and stores the signed-in user's own profile at the
 * "uprofile." component of the server domain. newIq builds the iq skeleton that both requests
 * share, and appendField writes one form field with its value. The fields of the get answer that
 * are not hidden are copied by name into the request's profile record. The set answer is only
 * checked for an error.
 */
#include "profiletranslators.h"

#include "command_library/profilecommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// Replaces the caller's document with a new one whose root is the iq and returns that root for the
// caller to fill. The document reaches the caller only through the reference parameter.
QDomElement newIq(std::shared_ptr<QDomDocument>& document, const QString& ns, const QString& type,
                  const QString& from, const QString& to, const QString& id)
{
    document = stanza::newDocument(QStringLiteral("iq"), ns);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    stanza::setAttribute(iq, QStringLiteral("from"), from);
    stanza::setAttribute(iq, QStringLiteral("to"), to);
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    return iq;
}

// Appends a field with the given var and one value child holding the text. It returns the field so
// the caller can add attributes such as type.
QDomElement appendField(QDomElement form, const QString& var, const QString& value)
{
    QDomElement field = stanza::appendElement(form, QStringLiteral("field"));
    stanza::setAttribute(field, QStringLiteral("var"), var);
    stanza::appendTextElement(field, QStringLiteral("value"), value);
    return field;
}

} // namespace

TranslatorBase::StanzaPtr GetProfileTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetProfile>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "GetProfileTranslator::translateCommand: wrong command";
        return nullptr;
    }
    // The profile can only be asked of a known address. The sender may be missing, in which case
    // an empty from is passed.
    if (!request->getJabberId()) {
        LOG_ENTRY(ERROR) << "GetProfileTranslator::translateCommand: the command has no JabberId";
        return nullptr;
    }
    const auto user = getCurrentUserJabberId();
    std::shared_ptr<QDomDocument> document;
    QDomElement iq = newIq(document, ns::CLIENT, QStringLiteral("get"), user ? user->toString() : QString(),
                           request->getJabberId()->getBareJabberId(), request->getTransactionId());
    stanza::appendElement(iq, QStringLiteral("profile"), ns::PROFILE);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetProfileTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetProfile>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "GetProfileTranslator::translateResult: wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    const auto document = reply->getStanza();
    // The answer is written into the record the request already holds. Without one there is
    // nowhere to put it, so the answer counts as an error.
    auto profile = request->getProfileData();
    if (!document || !profile)
        return Transaction::TRANSACTION_ERROR;
    // Every field element in the reply is read in document order. When two fields share a var,
    // setField is called for each, the later call after the earlier.
    const QDomNodeList fields = document->elementsByTagName(QStringLiteral("field"));
    LOG_ENTRY(DEBUG) << "GetProfileTranslator::translateResult " << fields.size() << " fields received!";
    for (int i = 0; i < fields.size(); ++i) {
        if (!fields.at(i).isElement())
            continue;
        const QDomElement field = fields.at(i).toElement();
        // A field without a type counts as normal. Only fields typed hidden, such as the form's
        // FORM_TYPE, are left out.
        if (field.attribute(QStringLiteral("type"), QStringLiteral("normal")) == QLatin1String("hidden"))
            continue;
        const QString name = field.attribute(QStringLiteral("var"));
        // The value is the first child node of the first value element. A field with no value
        // element, or with an empty one, gives an empty text.
        const QDomNode valueText = field.firstChildElement(QStringLiteral("value")).firstChild();
        const QString received = valueText.isNull() ? QString() : valueText.nodeValue();
        LOG_ENTRY(DEBUG) << "GetProfileTranslator::translateResult Adding Field " << name << ": " << received;
        // An empty value is stored as a null string, and any other value is trimmed. For example,
        // " Oslo " is stored as "Oslo".
        profile->setField(name, received.isEmpty() ? QString() : received.trimmed());
    }
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetProfileTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SetProfile>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "SetProfileTranslator::translateCommands: wrong command";
        return nullptr;
    }
    // Only the signed-in user stores a profile, as itself.
    const auto user = getCurrentUserJabberId();
    if (!user) {
        LOG_ENTRY(ERROR) << "SetProfileTranslator::translateCommands: no current-user JabberId";
        return nullptr;
    }
    std::shared_ptr<QDomDocument> document;
    // The request is addressed to "uprofile." before the server domain, for example
    // uprofile.example.com. The empty namespace argument is passed to stanza::newDocument as it
    // stands.
    QDomElement iq = newIq(document, QString(), QStringLiteral("set"), user->toString(),
                           QStringLiteral("uprofile.") + getServerDomain(), request->getTransactionId());
    QDomElement profile = stanza::appendElement(iq, QStringLiteral("profile"), ns::PROFILE);
    QDomElement form = stanza::appendElement(profile, QStringLiteral("x"), ns::DATA_FORMS);
    stanza::setAttribute(form, QStringLiteral("type"), QStringLiteral("submit"));
    // The hidden FORM_TYPE field is written first and carries the profile namespace, ahead of the
    // record's own fields.
    QDomElement formType = appendField(form, QStringLiteral("FORM_TYPE"), ns::PROFILE);
    stanza::setAttribute(formType, QStringLiteral("type"), QStringLiteral("hidden"));

    // A request without a profile record still sends the form, holding only FORM_TYPE.
    const QMap<QString, QString> fields =
        request->getProfileData() ? request->getProfileData()->getFieldsMap() : QMap<QString, QString>();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // Fields whose value is empty or only whitespace are left out. The others are sent
        // untrimmed, in the map's key order.
        if (!it.value().trimmed().isEmpty())
            appendField(form, it.key(), it.value());
    }
    return stanza::toStanza(document);
}

Transaction::TransactionResult SetProfileTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<SetProfile>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "SetProfileTranslator::translateResult: wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    // The set answer carries no data, so any reply whose type is not error counts as success.
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
