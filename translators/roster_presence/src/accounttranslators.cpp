/*
 * Turns account commands (registration settings and phone numbers) into iq stanzas and reads the
 * replies back into those commands. Each translateCommand narrows the command to its concrete
 * type, refuses it when the address is missing, builds the iq through newIq and the stanza
 * helpers, and returns nullptr when any check fails. Each translateResult goes through
 * acceptedRequest, which rejects a wrong command kind, a missing reply or an error reply, and then
 * copies text from the first matching element into the command's login data or phone settings.
 * Registration requests go to the user's domain or to a gateway. Phone requests go to a component
 * subdomain of the user's domain.
 */
#include "accounttranslators.h"

#include "command_library/accountcommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/velmoralogindata.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// The registration data live at the user's server, or at the gateway the
// request is addressed to.
QString registrationRecipient(const std::shared_ptr<object_library::JabberId>& jid)
{
    if (jid->getType() == object_library::JabberId::JID_GATEWAY)
        return jid->getFriendlyJid();
    return jid->getDomain();
}

// document is an out-parameter replaced by a new document whose root is the returned iq; the
// caller must keep it and pass it to toStanza, since the iq belongs to it.
QDomElement newIq(std::shared_ptr<QDomDocument>& document, const QString& type, const QString& id, const QString& to,
                  const QString& ns)
{
    document = stanza::newDocument(QStringLiteral("iq"), ns);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    stanza::setAttribute(iq, QStringLiteral("to"), to);
    return iq;
}

// The data of the first child of the first element of that name, when it is
// text; empty otherwise.
QString firstText(const QDomDocument& document, const QString& name)
{
    // An empty list gives a null node at index 0, and its first child is null too, so a missing
    // element gives an empty string; an element whose first child is an element also gives an
    // empty string.
    const QDomNode element = document.elementsByTagName(name).at(0);
    const QDomNode child = element.firstChild();
    return !child.isNull() && child.isText() ? child.nodeValue() : QString();
}

template <typename T>
std::shared_ptr<T> narrow(const TranslatorBase::CommandPtr& command)
{
    // A failed cast is logged and returns null, which every caller treats as a command of the
    // wrong kind.
    auto narrowed = std::dynamic_pointer_cast<T>(command);
    if (!narrowed)
        TranslatorBase::logCastError();
    return narrowed;
}

// The request a reply answers, when the command is of that kind, a reply came
// and it is no error (an error is recorded on the request).
template <typename T>
std::shared_ptr<T> acceptedRequest(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply)
{
    // The narrowing comes first because isErrorReply takes the typed request, on which it records
    // the error; a null reply is refused without being looked at.
    auto request = narrow<T>(command);
    if (!request || !reply || replies::isErrorReply(reply, *request))
        return nullptr;
    return request;
}

// A request whose address is missing cannot be sent anywhere.
bool hasAddress(const std::shared_ptr<object_library::JabberId>& jid, const char* operation)
{
    if (jid)
        return true;
    LOG_ENTRY(ERROR) << operation << ": the command has no JabberId";
    return false;
}

} // namespace

TranslatorBase::StanzaPtr GetRegistrationSettingsTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GetRegistrationSettings>(command);
    // hasAddress is reached only for a command of the right kind; a missing server JabberId is
    // logged and gives no stanza.
    if (!request || !hasAddress(request->getServerJid(), "translateCommand"))
        return nullptr;
    std::shared_ptr<QDomDocument> document;
    QDomElement iq = newIq(document, QStringLiteral("get"), request->getTransactionId(),
                           registrationRecipient(request->getServerJid()), ns::CLIENT);
    stanza::appendElement(iq, QStringLiteral("query"), ns::REGISTER);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetRegistrationSettingsTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = acceptedRequest<GetRegistrationSettings>(command, reply);
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    auto data = request->getLoginData();
    // Missing login data fails even when the reply itself was accepted.
    if (!document || !data)
        return Transaction::TRANSACTION_ERROR;
    // Each field is overwritten; an element the server leaves out sets that field to empty.
    data->setUsername(firstText(*document, QStringLiteral("username")));
    data->setPassword(firstText(*document, QStringLiteral("password")));
    data->setFullName(firstText(*document, QStringLiteral("name")));
    data->setEmail(firstText(*document, QStringLiteral("email")));
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetRegistrationSettingsTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<SetRegistrationSettings>(command);
    if (!request || !hasAddress(request->getServerJid(), "translateCommand"))
        return nullptr;
    const auto data = request->getLoginData();
    if (!data) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": the command has no login data";
        return nullptr;
    }
    std::shared_ptr<QDomDocument> document;
    QDomElement iq = newIq(document, QStringLiteral("set"), request->getTransactionId(),
                           registrationRecipient(request->getServerJid()), ns::CLIENT);
    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), ns::REGISTER);
    stanza::appendTextElement(query, QStringLiteral("username"), data->getUsername());
    // The password is written only when the command says it changed; the name only when it is not
    // blank after trimming, though it is written untrimmed; the email element is always written,
    // trimmed.
    if (request->hasPasswordChanged())
        stanza::appendTextElement(query, QStringLiteral("password"), data->getPassword());
    if (!data->getFullName().trimmed().isEmpty())
        stanza::appendTextElement(query, QStringLiteral("name"), data->getFullName());
    stanza::appendTextElement(query, QStringLiteral("email"), data->getEmail().trimmed());
    auto result = stanza::toStanza(document);
    // The whole stanza is marked secret, whether or not it includes the password.
    result->setSecret(true);
    return result;
}

Transaction::TransactionResult SetRegistrationSettingsTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    return acceptedRequest<SetRegistrationSettings>(command, reply) ? Transaction::TRANSACTION_SUCCESS
                                                                    : Transaction::TRANSACTION_ERROR;
}

TranslatorBase::StanzaPtr GetPhoneNumberTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GetPhoneNumber>(command);
    if (!request || !hasAddress(request->getJabberId(), "translateCommand"))
        return nullptr;
    std::shared_ptr<QDomDocument> document;
    QDomElement iq = newIq(document, QStringLiteral("get"), request->getTransactionId(),
                           QStringLiteral("validate.") + request->getJabberId()->getDomain(), ns::CLIENT);
    QDomElement validate = stanza::appendElement(iq, QStringLiteral("validate"), ns::validate());
    stanza::appendElement(validate, QStringLiteral("p"));
    stanza::appendElement(validate, QStringLiteral("c"));
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetPhoneNumberTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = acceptedRequest<GetPhoneNumber>(command, reply);
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    auto settings = request->getSettings();
    if (!document || !settings)
        return Transaction::TRANSACTION_ERROR;
    const QDomElement country = document->elementsByTagName(QStringLiteral("c")).at(0).toElement();
    // The country is optional and is set only when c has a cc attribute; the number is required.
    if (!country.isNull() && country.hasAttribute(QStringLiteral("cc")))
        settings->setCountry(country.attribute(QStringLiteral("cc")));
    const QDomNode number = document->elementsByTagName(QStringLiteral("p")).at(0).firstChild();
    // A missing or non-text p fails the request, but a country found above has already been
    // stored.
    if (number.isNull() || !number.isText())
        return Transaction::TRANSACTION_ERROR;
    settings->setPhoneNumber(number.nodeValue());
    return Transaction::TRANSACTION_SUCCESS;
}

namespace {

// A "p" or "n" element carrying the number with its country.
TranslatorBase::StanzaPtr numberRequest(const PhoneNumberRequest& request, const QString& type,
                                        const QString& component, const QString& iqNamespace,
                                        const QString& payload, const QString& payloadNamespace,
                                        const QString& numberElement)
{
    // Settings may be null; then empty cc and number are written instead of failing.
    const auto settings = request.getSettings();
    std::shared_ptr<QDomDocument> document;
    QDomElement iq = newIq(document, type, request.getTransactionId(),
                           component + QLatin1Char('.') + request.getJabberId()->getDomain(), iqNamespace);
    QDomElement container = stanza::appendElement(iq, payload, payloadNamespace);
    QDomElement number = stanza::appendElement(container, numberElement);
    stanza::setAttribute(number, QStringLiteral("cc"), settings ? settings->getCountry() : QString());
    stanza::appendText(number, settings ? settings->getPhoneNumber() : QString());
    return stanza::toStanza(document);
}

} // namespace

TranslatorBase::StanzaPtr SetPhoneNumberTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<SetPhoneNumber>(command);
    if (!request || !hasAddress(request->getJabberId(), "translateCommand"))
        return nullptr;
    // A set to the validate component carrying the number as p.
    return numberRequest(*request, QStringLiteral("set"), QStringLiteral("validate"), ns::CLIENT,
                         QStringLiteral("validate"), ns::validate(), QStringLiteral("p"));
}

Transaction::TransactionResult SetPhoneNumberTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    return acceptedRequest<SetPhoneNumber>(command, reply) ? Transaction::TRANSACTION_SUCCESS
                                                           : Transaction::TRANSACTION_ERROR;
}

TranslatorBase::StanzaPtr CorrectPhoneNumberTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<CorrectPhoneNumber>(command);
    if (!request || !hasAddress(request->getJabberId(), "translateCommand"))
        return nullptr;
    // A get to the iplocation component carrying the number as n.
    return numberRequest(*request, QStringLiteral("get"), QStringLiteral("iplocation"), QString(),
                         QStringLiteral("correct"), ns::correct(), QStringLiteral("n"));
}

Transaction::TransactionResult CorrectPhoneNumberTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = acceptedRequest<CorrectPhoneNumber>(command, reply);
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    auto settings = request->getSettings();
    if (!document || !settings)
        return Transaction::TRANSACTION_ERROR;
    const QDomNodeList corrected = document->elementsByTagName(QStringLiteral("n"));
    // Without an answer element the number was not corrected: the command
    // keeps the number it carried.
    if (corrected.isEmpty()) {
        LOG_ENTRY(WARNING) << "translateResult" << ": the correction reply has no <n> element";
        return Transaction::TRANSACTION_ERROR;
    }
    const QDomNode number = corrected.at(0).firstChild();
    // An n element without text clears the number to empty and still counts as success.
    settings->setPhoneNumber(!number.isNull() && number.isText() ? number.nodeValue() : QString());
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
