/*
 * Turns a search command into an iq of type set carrying a data form, with optional result-set
 * paging, and reads the server's answer back into the command's results record. SearchHelper is
 * one shared instance that forwards its lookups to TranslatorHelper, but refuses paths of fewer
 * than two parts itself. translateCommand builds the request with the stanza builder functions.
 * translateResult rejects error replies, makes sure a results record is attached to the command,
 * then fills it in four separate passes: reported columns, result rows, paging values and form
 * type. Parsing is lenient: repeated or malformed parts are logged and skipped rather than failing
 * the transaction.
 */
#include "searchtranslator.h"

#include "command_library/rostercommands.h"
#include "logging/logmanager.h"
#include "namespaces.h"
#include "object_library/jabberid.h"
#include "object_library/searchdata.h"
#include "stanzabuilder.h"
#include "translator/translatorhelper.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;
using object_library::SearchFieldData;
using object_library::SearchResultData;
using object_library::SearchResultsData;

// A function-local static, created on the first call and returned to every later caller.
SearchHelper* SearchHelper::getInstance()
{
    static SearchHelper instance;
    return &instance;
}

SearchHelper::~SearchHelper() = default;

QDomNodeList SearchHelper::getNestedNodes(const QDomDocument& document, const QString& path) const
{
    // A path needs the root and at least one element below it.
    const QStringList parts = path.split(QLatin1Char('/'));
    // A single name such as "iq", or an empty path, splits into one part and gives an empty list
    // without asking TranslatorHelper; "iq/query" has two parts and is passed on.
    if (parts.size() < 2)
        return QDomNodeList();
    return TranslatorHelper::getInstance()->getNestedNodes(document, path);
}

bool SearchHelper::assignTextChild(const QDomNode& node, QString& out) const
{
    return TranslatorHelper::getInstance()->getNodeTextChild(node, out);
}

bool SearchHelper::assignTextChild(const QDomNode& node, int& out) const
{
    return TranslatorHelper::getInstance()->getNodeTextChild(node, out);
}

// These overloads only forward to TranslatorHelper; the callers below store a value only when the
// call returns true.
bool SearchHelper::assignTextChild(const QDomElement& element, const QString& tag, QString& out,
                                   const QString& ns) const
{
    return TranslatorHelper::getInstance()->getElementTextChild(element, tag, out, ns);
}

bool SearchHelper::assignTextChild(const QDomElement& element, const QString& tag, int& out, const QString& ns) const
{
    return TranslatorHelper::getInstance()->getElementTextChild(element, tag, out, ns);
}

bool SearchHelper::assignAttribute(const QDomElement& element, const QString& tag, const QString& attribute,
                                   QString& out, const QString& ns) const
{
    return TranslatorHelper::getInstance()->getAttribute(element, tag, attribute, out, ns);
}

bool SearchHelper::assignAttribute(const QDomElement& element, const QString& tag, const QString& attribute,
                                   int& out, const QString& ns) const
{
    return TranslatorHelper::getInstance()->getAttribute(element, tag, attribute, out, ns);
}

// Returns null when the command is no SearchRequest, has no request data or has no service
// address. A missing current user is only logged, and the stanza is still built without "from".
TranslatorBase::StanzaPtr SearchTranslator::translateCommand(CommandPtr command)
{
    // Yields null for any other command type, which is caught on the next line.
    const auto search = std::dynamic_pointer_cast<SearchRequest>(command);
    if (!search) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": cannot create SearchRequest command";
        return nullptr;
    }
    const auto request = search->getRequestData();
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": null SearchRequestData object";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"), ns::CLIENT);
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("set"));
    stanza::setAttribute(iq, QStringLiteral("id"), search->getTransactionId());
    if (const auto user = getCurrentUserJabberId())
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    else
        LOG_ENTRY(WARNING) << "translateCommand" << ": no current-user JabberId!!!";
    // Checked after the root attributes are set; the partly built document is simply dropped on
    // this return.
    if (!search->getServiceJid()) {
        LOG_ENTRY(ERROR) << "translateCommand" << ": no to= JabberId!";
        return nullptr;
    }
    stanza::setAttribute(iq, QStringLiteral("to"), search->getServiceJid()->toString());
    stanza::setAttribute(iq, QStringLiteral("xml:lang"), QStringLiteral("en"));

    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), ns::SEARCH);
    // Paging elements appear only when the request asks for result-set management, and each child
    // only when set: an empty before or after and a max of 0 mean "not given". For example, max 20
    // with after "k" gives a set holding after then max.
    if (request->usesRSM()) {
        QDomElement set = stanza::appendElement(query, QStringLiteral("set"), ns::RESULT_SET);
        if (!request->getBefore().isEmpty())
            stanza::appendTextElement(set, QStringLiteral("before"), request->getBefore());
        if (!request->getAfter().isEmpty())
            stanza::appendTextElement(set, QStringLiteral("after"), request->getAfter());
        if (request->getMax() != 0)
            stanza::appendTextElement(set, QStringLiteral("max"), QString::number(request->getMax()));
    }
    // The form's type attribute takes the request's xtype as given, even when it is empty.
    QDomElement form = stanza::appendElement(query, QStringLiteral("x"), ns::DATA_FORMS);
    stanza::setAttribute(form, QStringLiteral("type"), request->getXtype());
    // The hidden FORM_TYPE field is appended before the criteria, so it comes first in the form.
    if (!request->getFormType().isEmpty()) {
        QDomElement field = stanza::appendElement(form, QStringLiteral("field"));
        stanza::setAttribute(field, QStringLiteral("type"), QStringLiteral("hidden"));
        stanza::setAttribute(field, QStringLiteral("var"), QStringLiteral("FORM_TYPE"));
        stanza::appendTextElement(field, QStringLiteral("value"), request->getFormType());
    }
    // Null criteria are skipped. Each other criterion becomes one field whose label, var and type
    // appear only when non-empty; its value element is always written, as an empty element when
    // the value is empty.
    for (const auto& criterion : request->getCriteria()) {
        if (!criterion)
            continue;
        QDomElement field = stanza::appendElement(form, QStringLiteral("field"));
        if (!criterion->getLabel().isEmpty())
            stanza::setAttribute(field, QStringLiteral("label"), criterion->getLabel());
        if (!criterion->getVar().isEmpty())
            stanza::setAttribute(field, QStringLiteral("var"), criterion->getVar());
        if (!criterion->getType().isEmpty())
            stanza::setAttribute(field, QStringLiteral("type"), criterion->getType());
        stanza::appendTextElement(field, QStringLiteral("value"), criterion->getValue());
    }
    return stanza::toStanza(document);
}

namespace {

// Exactly one reported element is read. More than one is logged and ignored, and none leaves the
// record's columns as they were. Every field below it, at any depth since elementsByTagName
// searches descendants, becomes one column; a missing attribute gives an empty string.
void readReportedFields(const SearchHelper& helper, const QDomDocument& document, SearchResultsData& results)
{
    const QDomNodeList reported = helper.getNestedNodes(document, QStringLiteral("iq/query/x/reported"));
    if (reported.size() > 1) {
        LOG_ENTRY(WARNING) << "translateResult" << ": number of <reported> tags is " << reported.size()
                           << "; skipping tags in parsing";
        return;
    }
    if (reported.size() != 1)
        return;
    QList<std::shared_ptr<SearchFieldData>> fields;
    const QDomNodeList fieldNodes = reported.at(0).toElement().elementsByTagName(QStringLiteral("field"));
    for (int i = 0; i < fieldNodes.size(); ++i) {
        const QDomElement field = fieldNodes.at(i).toElement();
        fields.append(std::make_shared<SearchFieldData>(field.attribute(QStringLiteral("label")),
                                                        field.attribute(QStringLiteral("var")),
                                                        field.attribute(QStringLiteral("type"))));
    }
    results.setReportedFields(fields);
}

// Each item becomes one row, even when none of its fields are usable. A field without var is
// skipped, and so is a field that does not have exactly one value descendant. For example, an item
// with var=jid holding one value and var=nick holding two values gives a row with only jid.
void readRows(const SearchHelper& helper, const QDomDocument& document, SearchResultsData& results)
{
    QList<std::shared_ptr<SearchResultData>> rows;
    const QDomNodeList items = helper.getNestedNodes(document, QStringLiteral("iq/query/x/item"));
    for (int i = 0; i < items.size(); ++i) {
        auto row = std::make_shared<SearchResultData>();
        const QDomNodeList fields = items.at(i).toElement().elementsByTagName(QStringLiteral("field"));
        for (int f = 0; f < fields.size(); ++f) {
            const QDomElement field = fields.at(f).toElement();
            const QString var = field.attribute(QStringLiteral("var"));
            if (var.isEmpty())
                continue;
            const QDomNodeList values = field.elementsByTagName(QStringLiteral("value"));
            if (values.size() != 1) {
                LOG_ENTRY(WARNING) << "translateResult" << ": number of <value> tags for item is " << values.size()
                                   << "; skipping field in parsing";
                continue;
            }
            // Starts empty, so a value element with no text still adds the field, with empty text;
            // the read's result is not checked.
            QString value = QLatin1String("");
            helper.assignTextChild(values.at(0), value);
            row->addField(var, value);
        }
        rows.append(row);
    }
    // Always replaces the rows, with an empty list when the answer has no items.
    results.setResults(rows);
}

// Reads count, first, last and the index attribute of first from the single set element. Each
// value is stored only when its own read succeeds; more than one set element is logged and
// ignored.
void readPaging(const SearchHelper& helper, const QDomDocument& document, SearchResultsData& results)
{
    const QDomNodeList sets = helper.getNestedNodes(document, QStringLiteral("iq/query/set"));
    if (sets.size() > 1) {
        LOG_ENTRY(WARNING) << "translateResult" << ": number of <set> tags (for result-set management) is "
                           << sets.size() << "; skipping tag in parsing";
        return;
    }
    if (sets.size() != 1)
        return;
    const QDomElement set = sets.at(0).toElement();
    // Shared between the reads; each setter runs only when the read just before it returned true.
    int number = 0;
    if (helper.assignTextChild(set, QStringLiteral("count"), number, QString()))
        results.setCount(number);
    QString text;
    if (helper.assignTextChild(set, QStringLiteral("first"), text, QString()))
        results.setFirst(text);
    if (helper.assignTextChild(set, QStringLiteral("last"), text, QString()))
        results.setLast(text);
    // The index is an attribute on the first element, for example first index="10", and is read as
    // an int.
    if (helper.assignAttribute(set, QStringLiteral("first"), QStringLiteral("index"), number, QString()))
        results.setIndex(number);
}

// Stores the value of the first field that is hidden, named FORM_TYPE and has non-empty value
// text. Later matches are ignored, and no match leaves the form type unchanged.
void readFormType(const SearchHelper& helper, const QDomDocument& document, SearchResultsData& results)
{
    const QDomNodeList fields = helper.getNestedNodes(document, QStringLiteral("iq/query/x/field"));
    for (int i = 0; i < fields.size(); ++i) {
        const QDomElement field = fields.at(i).toElement();
        if (field.attribute(QStringLiteral("type")) != QLatin1String("hidden")
            || field.attribute(QStringLiteral("var")) != QLatin1String("FORM_TYPE"))
            continue;
        QString value;
        if (helper.assignTextChild(field, QStringLiteral("value"), value, QString()) && !value.isEmpty()) {
            results.setFormType(value);
            return;
        }
    }
}

} // namespace

// Returns an error for a non-search command, a missing reply, an error-typed reply or a reply
// without a document; otherwise it fills the results and reports success.
Transaction::TransactionResult SearchTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto search = std::dynamic_pointer_cast<SearchRequest>(command);
    if (!search) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no SearchRequest transaction present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!reply) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no XMPPStanza present, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    const SearchHelper& helper = *SearchHelper::getInstance();
    // An error reply only stores its description on the command. The error element's type and code
    // are logged, and no results are read.
    if (reply->getType() == QLatin1String("error")) {
        search->setError(createErrorDescription(reply));
        if (const auto document = reply->getStanza()) {
            const QDomNodeList errors = helper.getNestedNodes(*document, QStringLiteral("iq/error"));
            if (!errors.isEmpty()) {
                const QDomElement error = errors.at(0).toElement();
                LOG_ENTRY(ERROR) << "translateResult" << ": the transaction returned an error; type=\""
                                 << error.attribute(QStringLiteral("type")) << "\", code=\""
                                 << error.attribute(QStringLiteral("code")) << "\"";
            }
        }
        return Transaction::TRANSACTION_ERROR;
    }
    // The results record is attached before the document check, so the command holds one even when
    // this call then fails.
    auto results = search->getResultsData();
    if (!results) {
        results = std::make_shared<SearchResultsData>();
        search->setResultsData(results);
    }
    const auto document = reply->getStanza();
    if (!document) {
        LOG_ENTRY(ERROR) << "translateResult" << ": no stanza DOM Document, returning error";
        return Transaction::TRANSACTION_ERROR;
    }
    // The four passes write separate parts of the record, so their order does not change the
    // outcome.
    readReportedFields(helper, *document, *results);
    readRows(helper, *document, *results);
    readPaging(helper, *document, *results);
    readFormType(helper, *document, *results);
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
