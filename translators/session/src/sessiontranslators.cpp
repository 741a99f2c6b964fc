/*
 * Builds and reads the IQ stanzas of signing in and of describing this client, using small QDom
 * helpers that create an iq root and append namespaced children. Outgoing commands bind a
 * resource, open the session and list the server's services; their translateResult methods read
 * the reply back into the command or record its error. Queries that arrive about this client go
 * the other way: translateXmppStanza turns the query into a GetClientInformation that keeps the
 * sender and the query id, and the matching translateCommand later turns that command into a
 * result iq addressed back to the sender. registerSessionTranslators ties each translator to its
 * command type, in a session group and a services group.
 */
#include "sessiontranslators.h"

#include "command_library/sessioncommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "translator/translatormanager.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"
#include "sessionnamespaces.h"

#include <QStringList>

namespace translator {

namespace ns = session_namespaces;
using command_library::Transaction;

// ---- helpers ---------------------------------------------------------------------

QDomElement createIq(QDomDocument& document, const QString& type, const QString& id, const QString& to)
{
    QDomElement iq = document.createElement(QStringLiteral("iq"));
    // The namespace is written as a plain xmlns attribute, because createElement makes no
    // namespaced node.
    iq.setAttribute(QStringLiteral("xmlns"), QLatin1String(ns::CLIENT));
    iq.setAttribute(QStringLiteral("type"), type);
    iq.setAttribute(QStringLiteral("id"), id);
    // An empty target leaves the attribute out; resource binding and answers to sender-less
    // queries use this.
    if (!to.isEmpty())
        iq.setAttribute(QStringLiteral("to"), to);
    // The iq becomes the document element, and the children added later hang below it.
    document.appendChild(iq);
    return iq;
}

QDomElement appendElement(QDomElement parent, const QString& name, const QString& ns)
{
    // The element is created through the parent's owner document, so it belongs to the same tree.
    QDomElement element = parent.ownerDocument().createElement(name);
    // An empty namespace adds no xmlns attribute, so the child stays in its parent's namespace.
    if (!ns.isEmpty())
        element.setAttribute(QStringLiteral("xmlns"), ns);
    parent.appendChild(element);
    return element;
}

QDomElement appendTextElement(QDomElement parent, const QString& name, const QString& text)
{
    QDomElement element = appendElement(parent, name);
    // The text goes in as a text node, so escaping happens when the document is serialised.
    element.appendChild(parent.ownerDocument().createTextNode(text));
    return element;
}

namespace {

TranslatorBase::StanzaPtr toStanza(const std::shared_ptr<QDomDocument>& document)
{
    // The stanza holds the shared document itself; the element handles returned by the helpers
    // point into this same tree.
    return std::make_shared<xmpp_connection::XMPPStanza>(document);
}

QDomElement rootOf(const TranslatorBase::StanzaPtr& stanza)
{
    // A missing stanza or document gives a null element. Chained firstChildElement calls on it
    // then yield empty text instead of failing.
    if (!stanza || !stanza->getStanza())
        return QDomElement();
    return stanza->getStanza()->documentElement();
}

bool isError(const TranslatorBase::StanzaPtr& reply)
{
    // The type must be exactly "error"; a null reply is not counted as an error here.
    return reply && reply->getType() == QLatin1String("error");
}

} // namespace

void registerSessionTranslators()
{
    // Each group's lambda subscribes its translators under their command types when the loader
    // builds that group.
    TranslatorLoader::registerGroup(TranslatorLoader::SESSION_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<BindResourceTranslator>(command_library::BIND_RESOURCE);
        loader.subscribeTypedTranslator<SetSessionIdTranslator>(command_library::SET_SESSION_ID);
        loader.subscribeTypedTranslator<GetClientVersionTranslator>(command_library::GET_CLIENT_VERSION);
        loader.subscribeTypedTranslator<GetClientInfoTranslator>(command_library::GET_CLIENT_INFO);
    });
    // Service listing is kept in its own group, apart from the sign-in commands.
    TranslatorLoader::registerGroup(TranslatorLoader::SERVICES_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<ListServicesTranslator>(command_library::LIST_SERVICES);
    });
}

// ---- resource binding --------------------------------------------------------------

TranslatorBase::StanzaPtr BindResourceTranslator::translateCommand(CommandPtr command)
{
    auto bind = std::dynamic_pointer_cast<command_library::BindResource>(command);
    // A command of another type is logged and produces no stanza.
    if (!bind) {
        logCastError();
        return nullptr;
    }
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = createIq(*document, QStringLiteral("set"), bind->getTransactionId(), QString());
    QDomElement bindElement = appendElement(iq, QStringLiteral("bind"), QLatin1String(ns::BIND));
    // With an empty resource the bind element stays empty, which under the XMPP bind protocol lets
    // the server pick the resource.
    if (!bind->getResourceId().isEmpty())
        appendTextElement(bindElement, QStringLiteral("resource"), bind->getResourceId());
    return toStanza(document);
}

Transaction::TransactionResult BindResourceTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    auto bind = std::dynamic_pointer_cast<command_library::BindResource>(command);
    // An error reply's description is stored on the command when the cast succeeded, and only
    // logged otherwise.
    if (isError(reply)) {
        if (bind)
            bind->setError(createErrorDescription(reply));
        else
            logCastError();
        return Transaction::TRANSACTION_ERROR;
    }
    // Reads iq/bind/jid; if any step is missing, the result is an empty string.
    const QString bound = rootOf(reply).firstChildElement(QStringLiteral("bind"))
                              .firstChildElement(QStringLiteral("jid")).text().trimmed();
    if (bind && !bound.isEmpty()) {
        const object_library::JabberId jid(bound);
        if (!jid.getResource().isEmpty())
            bind->setResourceId(jid.getResource());
    }
    return Transaction::TRANSACTION_SUCCESS;
}

// ---- session -------------------------------------------------------------------------

TranslatorBase::StanzaPtr SetSessionIdTranslator::translateCommand(CommandPtr command)
{
    // Any command type is accepted; only its transaction id is used, together with the server
    // domain as target.
    if (!command)
        return nullptr;
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = createIq(*document, QStringLiteral("set"), command->getTransactionId(), getServerDomain());
    appendElement(iq, QStringLiteral("session"), QLatin1String(ns::SESSION));
    return toStanza(document);
}

Transaction::TransactionResult SetSessionIdTranslator::translateResult(CommandPtr, StanzaPtr)
{
    // Every reply, including an error reply, is reported as success.
    return Transaction::TRANSACTION_SUCCESS;
}

// ---- service list ----------------------------------------------------------------------

TranslatorBase::StanzaPtr ListServicesTranslator::translateCommand(CommandPtr command)
{
    // The service list is requested from the server domain through a disco#items query.
    auto list = std::dynamic_pointer_cast<command_library::ListServices>(command);
    if (!list) {
        logCastError();
        return nullptr;
    }
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = createIq(*document, QStringLiteral("get"), list->getTransactionId(), getServerDomain());
    appendElement(iq, QStringLiteral("query"), QLatin1String(ns::DISCO_ITEMS));
    LOG_ENTRY(DEBUG) << "ListServicesTranslator::traslateCommand:  Translation DONE!";
    return toStanza(document);
}

Transaction::TransactionResult ListServicesTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    auto list = std::dynamic_pointer_cast<command_library::ListServices>(command);
    // A missing reply or missing document also fails, before any error check.
    if (!list || !reply || !reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult" << "dynamic cast to listServices failed";
        return Transaction::TRANSACTION_ERROR;
    }
    if (isError(reply)) {
        list->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    // elementsByTagName searches the whole document, so item elements at any depth are collected.
    const QDomNodeList items = reply->getStanza()->elementsByTagName(QStringLiteral("item"));
    LOG_ENTRY(DEBUG) << "ListServicesTranslator: Received " << items.count() << " services items.";
    for (int i = 0; i < items.count(); ++i) {
        const QDomElement item = items.at(i).toElement();
        // Items without a jid are skipped; the name may be empty and is passed through as it is.
        if (!item.hasAttribute(QStringLiteral("jid")))
            continue;
        list->addService(item.attribute(QStringLiteral("name")),
                         std::make_shared<object_library::JabberId>(item.attribute(QStringLiteral("jid"))));
    }
    return Transaction::TRANSACTION_SUCCESS;
}

// ---- answers about this client ----------------------------------------------------------

ClientInformationTranslatorBase::ClientInformationTranslatorBase(command_library::CommandType type,
                                                                 const char* logName)
    : m_type(type)
    , m_logName(logName)
{
}

TranslatorBase::CommandPtr ClientInformationTranslatorBase::translateXmppStanza(command_library::CommandType,
                                                                                StanzaPtr stanza)
{
    // A stanza without a sender is only logged; the command is still built with a null requester.
    const std::shared_ptr<object_library::JabberId> requester = getFrom(stanza);
    if (!requester)
        LOG_ENTRY(ERROR) << m_logName << "::translateXmppStanza the stanza has not from attribute";
    const QDomElement root = rootOf(stanza);
    // A missing root is only logged; the id then reads as an empty string.
    if (root.isNull())
        LOG_ENTRY(ERROR) << m_logName << "::translateXmppStanza the stanza has not id";
    // Keeps the query's id, so the answer built later can carry it back.
    return std::make_shared<command_library::GetClientInformation>(m_type, requester,
                                                                   root.attribute(QStringLiteral("id")));
}

QDomElement ClientInformationTranslatorBase::createAnswer(QDomDocument& document, const CommandPtr& command) const
{
    // A command of another type gives a null element, which the subclasses turn into nullptr.
    auto information = std::dynamic_pointer_cast<command_library::GetClientInformation>(command);
    if (!information) {
        logCastError();
        return QDomElement();
    }
    // An answer to a query without a sender goes back to the server, which
    // asked on the account's behalf.
    const std::shared_ptr<object_library::JabberId> requester = information->getRequesterJid();
    QDomElement iq = createIq(document, QStringLiteral("result"), information->getTransactionId(),
                              requester ? requester->toString() : QString());
    // The from attribute is added only while a user is signed in.
    const std::shared_ptr<object_library::JabberId> self = getCurrentUserJabberId();
    if (self)
        iq.setAttribute(QStringLiteral("from"), self->toString());
    return iq;
}

GetClientInfoTranslator::GetClientInfoTranslator()
    : ClientInformationTranslatorBase(command_library::GET_CLIENT_INFO, "GetClientInfoTranslator")
{
}

// Answers a disco#info query with a data form holding the platform, the language and the version
// parts.
TranslatorBase::StanzaPtr GetClientInfoTranslator::translateCommand(CommandPtr command)
{
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = createAnswer(*document, command);
    if (iq.isNull())
        return nullptr;
    // The static cast is safe here because createAnswer has already checked the type and returned
    // a null element otherwise.
    auto information = std::static_pointer_cast<command_library::GetClientInformation>(command);
    QDomElement query = appendElement(iq, QStringLiteral("query"), QLatin1String(ns::DISCO_INFO));
    QDomElement form = appendElement(query, QStringLiteral("x"), QLatin1String(ns::DATA_FORMS));
    form.setAttribute(QStringLiteral("type"), QStringLiteral("result"));

    // Example: "3.12.7" gives major 3, minor 12, build 7. "3.12" leaves build empty, because
    // value() returns an empty string past the end; any fourth part is not sent.
    const QStringList version = information->getClientVersion().split(QLatin1Char('.'));
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("FORM_TYPE"), serviceNamespaceBase() + QLatin1String(ns::CLIENT_VERSION_FORM_PATH)},
        {QStringLiteral("branch"), information->getOsBranch()},
        {QStringLiteral("brand"), information->getOsBrand()},
        {QStringLiteral("model"), information->getOsModel()},
        {QStringLiteral("language"), information->getLanguage()},
        {QStringLiteral("major"), version.value(0)},
        {QStringLiteral("minor"), version.value(1)},
        {QStringLiteral("build"), version.value(2)},
    };
    // Each field is named through its label attribute, and only FORM_TYPE is marked hidden.
    for (const auto& field : fields) {
        QDomElement fieldElement = appendElement(form, QStringLiteral("field"));
        fieldElement.setAttribute(QStringLiteral("label"), field.first);
        if (field.first == QLatin1String("FORM_TYPE"))
            fieldElement.setAttribute(QStringLiteral("type"), QStringLiteral("hidden"));
        // Every field gets a value element, even when the value is empty.
        appendTextElement(fieldElement, QStringLiteral("value"), field.second);
    }
    return toStanza(document);
}

GetClientVersionTranslator::GetClientVersionTranslator()
    : ClientInformationTranslatorBase(command_library::GET_CLIENT_VERSION, "GetClientVersionTranslator")
{
}

// Answers the standard version query with the client's name, version string and operating system.
TranslatorBase::StanzaPtr GetClientVersionTranslator::translateCommand(CommandPtr command)
{
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = createAnswer(*document, command);
    if (iq.isNull())
        return nullptr;
    // Safe for the same reason as above: createAnswer has already confirmed the command type.
    auto information = std::static_pointer_cast<command_library::GetClientInformation>(command);
    QDomElement query = appendElement(iq, QStringLiteral("query"), QLatin1String(ns::VERSION));
    appendTextElement(query, QStringLiteral("name"), information->getClientName());
    appendTextElement(query, QStringLiteral("version"), information->getClientVersion());
    appendTextElement(query, QStringLiteral("os"), information->getOs());
    return toStanza(document);
}

} // namespace translator
