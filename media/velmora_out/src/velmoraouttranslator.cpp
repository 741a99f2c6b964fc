/*
 * Turns paid-call commands into outgoing iq stanzas and reads the service's replies back into the
 * request objects behind them. translateCommand picks a generator by subcommand. Each generator
 * checks that the command carries the matching request class, then has createQuery build an iq
 * addressed to the service domain, with the command's transaction id and one query element whose
 * namespace names the operation. translateResult sorts the replies: an error reply yields a stored
 * error code, while other replies are parsed by subcommand into an amount and currency or a refill
 * address. The returned transaction result drives the request's own signal.
 */
#include "velmoraouttranslator.h"

#include "logging/logmanager.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatorhelper.h"
#include "translator/translatormanager.h"
#include "translator/vocabulary.h"
#include "velmora_out/velmoraoutrequests.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::Transaction;
using command_library::VelmoraOutCommand;
using namespace velmora_out;

namespace {

// Example: the fragment "smsrate" yields the service namespace base followed by
// "/protocols/velmoraout#smsrate".
QString velmoraOutNamespace(const char* fragment)
{
    return serviceNamespaceBase() + QStringLiteral("/protocols/velmoraout#") + QLatin1String(fragment);
}

const QString CLIENT_NAMESPACE = QStringLiteral("jabber:client");

} // namespace

// Each operation has its own query namespace, and the generators below pick one per subcommand.
const QString VelmoraOutTranslator::NS_SEND_SMS = velmoraOutNamespace("sendsms");
const QString VelmoraOutTranslator::NS_CALL_RATE = velmoraOutNamespace("callrate");
const QString VelmoraOutTranslator::NS_SMS_RATE = velmoraOutNamespace("smsrate");
const QString VelmoraOutTranslator::NS_ACCOUNT_BALANCE = velmoraOutNamespace("accountbalance");
const QString VelmoraOutTranslator::NS_REFILL_URL = velmoraOutNamespace("refillurl");

void registerVelmoraOutTranslators()
{
    // Subscribes this translator to VELMORA_OUT_REQUEST commands within the paid-call group of the
    // loader.
    TranslatorLoader::registerGroup(TranslatorLoader::VELMORA_OUT_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<VelmoraOutTranslator>(command_library::VELMORA_OUT_REQUEST);
    });
}

QString VelmoraOutTranslator::getServiceDomain() const
{
    // Queries go to the service subdomain: the server domain with "voutservice." in front.
    return QStringLiteral("voutservice.%1").arg(getServerDomain());
}

VelmoraOutTranslator::DocumentPtr VelmoraOutTranslator::createQuery(
    const VelmoraOutCommandPtr& command, const QString& type, const QString& ns,
    const QList<QPair<QString, QString>>& children) const
{
    // Example: a call-rate query becomes an iq of type get, addressed to the service domain, whose
    // query element in the call-rate namespace holds one to element with the number.
    auto document = stanza::newDocument(QStringLiteral("iq"), CLIENT_NAMESPACE);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    stanza::setAttribute(iq, QStringLiteral("to"), getServiceDomain());
    // The id carries the command's transaction id, which an iq reply echoes back.
    stanza::setAttribute(iq, QStringLiteral("id"), command->getTransactionId());
    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), ns);
    // Children are added as text elements in list order. An empty list leaves the query element
    // empty, as for the balance and refill queries.
    for (const auto& child : children)
        stanza::appendTextElement(query, child.first, child.second);
    return document;
}

VelmoraOutTranslator::DocumentPtr VelmoraOutTranslator::generateSendSMS(const VelmoraOutCommandPtr& command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateSendSMS" << ": VelmoraOutCommand is null";
        return nullptr;
    }
    // The request is found through the command; a request of another class, or none at all, yields
    // no stanza.
    const auto* request = dynamic_cast<SendSMSRequest*>(command->getRequest());
    if (!request) {
        LOG_ENTRY(ERROR) << "generateSendSMS" << ": SendSMSRequest is null";
        return nullptr;
    }
    // Sending an SMS is the only query of type set; the others are gets.
    return createQuery(command, QStringLiteral("set"), NS_SEND_SMS,
                       {{QStringLiteral("to"), request->getNumber()},
                        {QStringLiteral("message"), request->getMessage()}});
}

VelmoraOutTranslator::DocumentPtr
VelmoraOutTranslator::generateCallRateRequest(const VelmoraOutCommandPtr& command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateCallRateRequest" << ": VelmoraOutCommand is null";
        return nullptr;
    }
    const auto* request = dynamic_cast<CallRateRequest*>(command->getRequest());
    if (!request) {
        LOG_ENTRY(ERROR) << "generateCallRateRequest" << ": CallRateRequest is null";
        return nullptr;
    }
    return createQuery(command, QStringLiteral("get"), NS_CALL_RATE, {{QStringLiteral("to"), request->getNumber()}});
}

VelmoraOutTranslator::DocumentPtr
VelmoraOutTranslator::generateSMSRateRequest(const VelmoraOutCommandPtr& command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateSMSRateRequest" << ": VelmoraOutCommand is null";
        return nullptr;
    }
    const auto* request = dynamic_cast<SMSRateRequest*>(command->getRequest());
    if (!request) {
        LOG_ENTRY(ERROR) << "generateSMSRateRequest" << ": SMSRateRequest is null";
        return nullptr;
    }
    return createQuery(command, QStringLiteral("get"), NS_SMS_RATE, {{QStringLiteral("to"), request->getNumber()}});
}

VelmoraOutTranslator::DocumentPtr
VelmoraOutTranslator::generateAccountBalanceRequest(const VelmoraOutCommandPtr& command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateAccountBalanceRequest" << ": VelmoraOutCommand is null";
        return nullptr;
    }
    // Only the request's class is checked here, since the balance query carries no data.
    if (!dynamic_cast<AccountBalanceRequest*>(command->getRequest())) {
        LOG_ENTRY(ERROR) << "generateAccountBalanceRequest" << ": AccountBalanceRequest is null";
        return nullptr;
    }
    return createQuery(command, QStringLiteral("get"), NS_ACCOUNT_BALANCE, {});
}

VelmoraOutTranslator::DocumentPtr
VelmoraOutTranslator::generateRefillURLRequest(const VelmoraOutCommandPtr& command) const
{
    if (!command) {
        LOG_ENTRY(ERROR) << "generateRefillURLRequest" << ": VelmoraOutCommand is null";
        return nullptr;
    }
    if (!dynamic_cast<RefillURLRequest*>(command->getRequest())) {
        LOG_ENTRY(ERROR) << "generateRefillURLRequest" << ": RefillURLRequest is null";
        return nullptr;
    }
    return createQuery(command, QStringLiteral("get"), NS_REFILL_URL, {});
}

TranslatorBase::StanzaPtr VelmoraOutTranslator::translateCommand(CommandPtr command)
{
    const auto velmoraOut = std::dynamic_pointer_cast<VelmoraOutCommand>(command);
    if (!velmoraOut) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": Cannot create VelmoraOutCommand command";
        return nullptr;
    }
    DocumentPtr document;
    // Each generator repeats the null and class checks, so a subcommand paired with the wrong
    // request class ends as a null document.
    switch (velmoraOut->getSubcommand()) {
    case VelmoraOutCommand::SEND_SMS:
        document = generateSendSMS(velmoraOut);
        break;
    case VelmoraOutCommand::CALL_RATE:
        document = generateCallRateRequest(velmoraOut);
        break;
    case VelmoraOutCommand::SMS_RATE:
        document = generateSMSRateRequest(velmoraOut);
        break;
    case VelmoraOutCommand::ACCOUNT_BALANCE:
        document = generateAccountBalanceRequest(velmoraOut);
        break;
    case VelmoraOutCommand::REFILL_URL:
        document = generateRefillURLRequest(velmoraOut);
        break;
    default:
        LOG_ENTRY(ERROR) << "translateCommand" << ": unknown subcommand "
                         << static_cast<int>(velmoraOut->getSubcommand());
        return nullptr;
    }
    // No fitting request: nothing goes out, and the command bus answers the
    // transaction with an error at once.
    if (!document)
        return nullptr;
    return std::make_shared<xmpp_connection::XMPPStanza>(document);
}

bool VelmoraOutTranslator::validReturnedPointers(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const
{
    // A shared gate for every reply parser: the command, the reply, the command's request and the
    // reply's DOM document must all exist.
    if (!command) {
        LOG_ENTRY(ERROR) << "validReturnedPointers" << ": VelmoraOut command is null";
        return false;
    }
    if (!reply) {
        LOG_ENTRY(ERROR) << "validReturnedPointers" << ": stanza is null";
        return false;
    }
    if (!command->getRequest()) {
        LOG_ENTRY(ERROR) << "validReturnedPointers" << ": request is null";
        return false;
    }
    if (!reply->getStanza()) {
        LOG_ENTRY(ERROR) << "validReturnedPointers" << ": stanza returns a null DOM document";
        return false;
    }
    return true;
}

Transaction::TransactionResult VelmoraOutTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto velmoraOut = std::dynamic_pointer_cast<VelmoraOutCommand>(command);
    if (!validReturnedPointers(velmoraOut, reply)) {
        LOG_ENTRY(ERROR) << "translateResult" << ": invalid data";
        return Transaction::TRANSACTION_ERROR;
    }
    VelmoraOutRequestBase* request = velmoraOut->getRequest();
    // An error reply never reaches the parsers. Its description goes onto the command and its code
    // into the request, which onResponseReady then emits.
    if (reply->getType() == QLatin1String("error")) {
        velmoraOut->setError(createErrorDescription(reply));
        parseErrorResponse(velmoraOut, reply);
        return Transaction::TRANSACTION_ERROR;
    }
    // Set explicitly so that a good reply leaves RESPONSE_SUCCESS on the request, which a failed
    // parse below may still overwrite.
    request->setResponseCode(RESPONSE_SUCCESS);
    switch (velmoraOut->getSubcommand()) {
    case VelmoraOutCommand::SEND_SMS:
        // A sent SMS needs nothing from the reply body.
        return Transaction::TRANSACTION_SUCCESS;
    case VelmoraOutCommand::CALL_RATE:
    case VelmoraOutCommand::SMS_RATE:
    case VelmoraOutCommand::ACCOUNT_BALANCE:
        // A failed parse is reported as RESPONSE_UNKNOWN_ERROR, which onResponseReady passes on
        // because it is no longer RESPONSE_SUCCESS.
        if (!parseAmount(velmoraOut, reply)) {
            request->setResponseCode(RESPONSE_UNKNOWN_ERROR);
            return Transaction::TRANSACTION_ERROR;
        }
        return Transaction::TRANSACTION_SUCCESS;
    case VelmoraOutCommand::REFILL_URL:
        // The refill reply counts as success even when it holds no url; the request's url then
        // stays empty.
        parseURL(velmoraOut, reply);
        return Transaction::TRANSACTION_SUCCESS;
    }
    // Reached for subcommand values outside the handled ones.
    LOG_ENTRY(ERROR) << "translateResult" << ": unknown command " << static_cast<int>(velmoraOut->getSubcommand());
    request->setResponseCode(RESPONSE_UNKNOWN_ERROR);
    return Transaction::TRANSACTION_ERROR;
}

void VelmoraOutTranslator::parseErrorResponse(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const
{
    if (!validReturnedPointers(command, reply)) {
        LOG_ENTRY(ERROR) << "parseErrorResponse" << ": invalid data";
        return;
    }
    VelmoraOutRequestBase* request = command->getRequest();
    QString text;
    // The error code is read from the code attribute of the iq's error element; without one, the
    // result is RESPONSE_UNKNOWN_ERROR.
    if (!TranslatorHelper::getInstance()->getNestedAttribute(*reply->getStanza(), QStringLiteral("iq/error"),
                                                             QStringLiteral("code"), text)) {
        request->setResponseCode(RESPONSE_UNKNOWN_ERROR);
        return;
    }
    // Example: " 404 " trims to 404 and is kept. "403", or text that is no number (read as 0),
    // falls to the default.
    const int code = text.trimmed().toInt();
    switch (code) {
    case RESPONSE_BAD_REQUEST:
    case RESPONSE_NOT_FOUND:
    case RESPONSE_NOT_ACCEPTABLE:
    case RESPONSE_INTERNAL_SERVER_ERROR:
        // Only these four service codes pass through unchanged, so listeners see one of them or
        // RESPONSE_UNKNOWN_ERROR.
        request->setResponseCode(static_cast<VelmoraOutResponseCodes>(code));
        return;
    default:
        LOG_ENTRY(WARNING) << "parseErrorResponse" << ": unknown error code " << code;
        request->setResponseCode(RESPONSE_UNKNOWN_ERROR);
    }
}

bool VelmoraOutTranslator::parseAmount(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const
{
    if (!validReturnedPointers(command, reply)) {
        LOG_ENTRY(ERROR) << "parseAmount" << ": invalid data";
        return false;
    }
    auto* request = dynamic_cast<AmountRequestBase*>(command->getRequest());
    if (!request) {
        LOG_ENTRY(ERROR) << "parseAmount" << ": could not cast into AmountRequestBase";
        return true;
    }
    const QDomDocument& document = *reply->getStanza();
    const TranslatorHelper* helper = TranslatorHelper::getInstance();
    QString amountText;
    // A missing amount element is not an error: whole stays true and the request keeps the amount
    // it had, which is 0 unless set before.
    const bool hasAmount = helper->getNestedText(document, QStringLiteral("iq/query/amount"), amountText);
    bool whole = true;
    // The amount is read in base 10 only. "1250" reads as 1250, that is 12.50 in the currency,
    // while "12.50" or "1,250" fails and clears whole.
    const int amount = hasAmount ? amountText.toInt(&whole, 10) : 0;
    if (!whole) {
        // Read as 0 it would look like an empty account or a free call.
        LOG_ENTRY(ERROR) << "parseAmount" << ": amount is not a whole number";
        return false;
    }
    QString currency;
    // Currency and amount are each written only when their element exists, and only after the
    // amount has proved whole, so a bad reply changes neither.
    if (helper->getNestedText(document, QStringLiteral("iq/query/currency"), currency))
        request->setCurrency(currency);
    if (hasAmount)
        request->setAmount(amount);
    return true;
}

void VelmoraOutTranslator::parseURL(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const
{
    if (!validReturnedPointers(command, reply)) {
        LOG_ENTRY(ERROR) << "parseURL" << ": invalid data";
        return;
    }
    auto* request = dynamic_cast<RefillURLRequest*>(command->getRequest());
    if (!request) {
        LOG_ENTRY(ERROR) << "parseURL" << ": could not cast into RefillURLRequest";
        return;
    }
    QString url;
    // The url is written only when the reply has a url element.
    if (TranslatorHelper::getInstance()->getNestedText(*reply->getStanza(), QStringLiteral("iq/query/url"), url))
        request->setUrl(url);
}

} // namespace translator
