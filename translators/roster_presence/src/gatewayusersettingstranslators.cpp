/*
 * Builds the gateway settings requests, a get that fetches the signed-in user's named on/off
 * settings and a set that stores them, and reads their answers. Both requests go through
 * settingsRequest, which writes the iq with id, from, to and type. It returns the new settings
 * element through an out parameter, so the set can add property children to it. Answers pass
 * through acceptedSettingsRequest, which narrows the command and records an error reply on the
 * request, reading the type in any letter case.
 */
#include "gatewayusersettingstranslators.h"

#include "command_library/gatewaycommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "replychecks.h"
#include "stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

// The settings request of either kind, from the signed-in user to the
// gateway; none when either address is missing.
std::shared_ptr<QDomDocument> settingsRequest(const TranslatorBase& translator, const GatewayUserSettingsRequest& request,
                                              const QString& type, QDomElement& settings)
{
    // The sender is the signed-in user. Without one the request cannot be addressed, so a null
    // document is returned and translateCommand returns null in turn.
    const auto user = translator.getCurrentUserJabberId();
    if (!user) {
        LOG_ENTRY(ERROR) << "translateCommand" << " error getting current jabber id";
        return nullptr;
    }
    if (!request.getDomain()) {
        LOG_ENTRY(ERROR) << "translateCommand" << " error getting Domain";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("id"), request.getTransactionId());
    stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::setAttribute(iq, QStringLiteral("to"), request.getDomain()->toString());
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    // The settings element goes to the out parameter for the caller to fill. On the two early
    // returns it is left as the caller passed it.
    settings = stanza::appendElement(iq, QStringLiteral("settings"), ns::SETTINGS);
    return document;
}

// Downcasts the generic command to the translator's own kind and logs under the given operation
// name when the command is of another kind. Checking the null result is left to the caller.
template <typename T>
std::shared_ptr<T> narrow(const TranslatorBase::CommandPtr& command, const char* operation)
{
    auto narrowed = std::dynamic_pointer_cast<T>(command);
    if (!narrowed)
        LOG_ENTRY(ERROR) << operation << " error getting command";
    return narrowed;
}

// The request a reply answers, when the command is of that kind, a reply came
// and it is no error; the gateway's type is read in any letter case.
template <typename T>
std::shared_ptr<T> acceptedSettingsRequest(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply)
{
    const auto request = replies::answeredRequest<T>(command, reply, " error getting command");
    if (!request || replies::isErrorReply(reply, *request, Qt::CaseInsensitive))
        return nullptr;
    return request;
}

} // namespace

TranslatorBase::StanzaPtr GetGatewayUserSettingsTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<GetGatewayUserSettings>(command, "translateCommand");
    if (!request)
        return nullptr;
    QDomElement settings;
    const auto document = settingsRequest(*this, *request, QStringLiteral("get"), settings);
    return document ? stanza::toStanza(document) : nullptr;
}

// In the fetch answer, every property under the first settings element found anywhere in the reply
// becomes one named flag on the request.
Transaction::TransactionResult GetGatewayUserSettingsTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = acceptedSettingsRequest<GetGatewayUserSettings>(command, reply);
    if (!request)
        return Transaction::TRANSACTION_ERROR;
    const auto document = reply->getStanza();
    // A reply with no document or no settings element counts as an error, even though its type was
    // not error.
    const QDomElement settings =
        document ? document->elementsByTagName(QStringLiteral("settings")).at(0).toElement() : QDomElement();
    if (settings.isNull())
        return Transaction::TRANSACTION_ERROR;
    const QDomNodeList properties = settings.elementsByTagName(QStringLiteral("property"));
    for (int i = 0; i < properties.size(); ++i) {
        const QDomElement property = properties.at(i).toElement();
        const QString name = property.attribute(QStringLiteral("name"));
        const QString value = property.attribute(QStringLiteral("value"));
        // A property with no name is skipped with a warning, and the rest of the reply is still
        // read.
        if (name.isEmpty()) {
            LOG_ENTRY(WARNING) << "translateResult" << " reading user property: with empty name";
            continue;
        }
        // Only the text "true", in any letter case, counts as on. "TRUE" gives true, while "yes",
        // "1" or a missing value give false.
        request->addSetting(name, value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        LOG_ENTRY(DEBUG) << "translateResult" << " reading user property: " << name << " value: " << value;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetGatewayUserSettingsTranslator::translateCommand(CommandPtr command)
{
    const auto request = narrow<SetGatewayUserSettings>(command, "translateCommand");
    if (!request)
        return nullptr;
    QDomElement settings;
    const auto document = settingsRequest(*this, *request, QStringLiteral("set"), settings);
    if (!document)
        return nullptr;
    // Each map entry becomes one property child, in the map's key order. For example, {"alerts":
    // true} gives name "alerts" and value "true". An empty map sends a settings element with no
    // children.
    const QMap<QString, bool> values = request->getUserSettings();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QDomElement property = stanza::appendElement(settings, QStringLiteral("property"));
        stanza::setAttribute(property, QStringLiteral("name"), it.key());
        stanza::setAttribute(property, QStringLiteral("value"),
                             it.value() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return stanza::toStanza(document);
}

Transaction::TransactionResult SetGatewayUserSettingsTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    // The set answer carries nothing to read. It succeeds only when the command is a set request,
    // a reply came and its type is not error.
    const bool accepted = acceptedSettingsRequest<SetGatewayUserSettings>(command, reply) != nullptr;
    return accepted ? Transaction::TRANSACTION_SUCCESS : Transaction::TRANSACTION_ERROR;
}

} // namespace translator
