/*
 * Builds the token query for both web-page requests and reads its answer into the request. One
 * base translator does all the work; each subclass supplies only the name used in log lines, the
 * category text and a cast that accepts only its own request type. translateCommand needs a
 * signed-in user and writes an iq get from that user's full address, with the transaction id as
 * its id. translateResult accepts an answer only when it is addressed to that same address,
 * carries the same id and holds a query in the token namespace whose text is empty or an https
 * address. A refusal gives an error result, with an error description set only for an answer of
 * type error.
 */
#include "welkintranslators.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"
#include "version_manager/versionmanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QUrl>

namespace translator {

using namespace command_library;

namespace {

// Written into every query and required on every answer's query element, so changing it changes
// both sides.
const QString TOKEN_NAMESPACE = QStringLiteral("velmora:token");

} // namespace

void registerWelkinTranslators()
{
    // The group's lambda subscribes each translator type to its own command kind on the loader it
    // is given.
    TranslatorLoader::registerGroup(TranslatorLoader::WELKIN_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<AvatarShopUrlTranslator>(WELKIN_AVATARSHOP_URL);
        loader.subscribeTypedTranslator<WelkinHomeUrlTranslator>(WELKIN_HOME_URL);
    });
}

WelkinUrlTranslator::WelkinUrlTranslator(const char* requestName, QString category)
    : m_requestName(requestName)
    , m_category(std::move(category))
{
}

// The avatar shop query carries "avatar" as its category.
AvatarShopUrlTranslator::AvatarShopUrlTranslator() : WelkinUrlTranslator("AvatarShopUrlRequest", "avatar") {}

std::shared_ptr<WelkinUrlRequest> AvatarShopUrlTranslator::narrow(const CommandPtr& command) const
{
    return std::dynamic_pointer_cast<AvatarShopUrlRequest>(command);
}

// The home page query differs only in an empty category, which still goes out as an empty category
// element.
WelkinHomeUrlTranslator::WelkinHomeUrlTranslator() : WelkinUrlTranslator("WelkinHomeUrlRequest", QString()) {}

std::shared_ptr<WelkinUrlRequest> WelkinHomeUrlTranslator::narrow(const CommandPtr& command) const
{
    return std::dynamic_pointer_cast<WelkinHomeUrlRequest>(command);
}

TranslatorBase::StanzaPtr WelkinUrlTranslator::translateCommand(CommandPtr command)
{
    // A command of the other kind, or of any other type, yields no stanza.
    const auto request = narrow(command);
    if (!request) {
        LOG_ENTRY(DEBUG) << "translateCommand" << " cannot cast command to " << m_requestName << ".";
        return nullptr;
    }
    const auto user = getCurrentUserJabberId();
    if (!user) {
        // The query names its sender and the answer must come back to it.
        LOG_ENTRY(ERROR) << "translateCommand" << " nobody is signed in, no token query is sent.";
        return nullptr;
    }
    // The version and branch are read from the shared version manager each time a query is built,
    // not from the request.
    const version_manager::VersionManager* versions = version_manager::VersionManager::getInstance();
    const version_manager::Version version = versions->getCurrentVersion();

    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    // A server domain of velmora.test gives the address token.velmora.test.
    stanza::setAttribute(iq, QStringLiteral("to"), QStringLiteral("token.") + getServerDomain());
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    // The transaction id becomes the stanza id, so isIqElementValid can match the answer back to
    // this request.
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), TOKEN_NAMESPACE);
    // Both kinds send "shop" here; only the category element tells them apart.
    stanza::appendTextElement(query, QStringLiteral("type"), QStringLiteral("shop"));
    stanza::appendTextElement(query, QStringLiteral("branch"), versions->getBranch().toUpper());
    QDomElement versionElement = stanza::appendElement(query, QStringLiteral("version"));
    stanza::appendTextElement(versionElement, QStringLiteral("major"), QString::number(version.getMajor()));
    stanza::appendTextElement(versionElement, QStringLiteral("minor"), QString::number(version.getMinor()));
    stanza::appendTextElement(query, QStringLiteral("category"), m_category);

    auto stanza = stanza::toStanza(document);
    LOG_ENTRY(DEBUG) << "translateCommand" << " stanzaXml:\n" << stanza->toString();
    return stanza;
}

bool WelkinUrlTranslator::isIqElementValid(const QDomDocument& document, const CommandPtr& request) const
{
    const QDomElement iq = document.documentElement();
    const auto user = getCurrentUserJabberId();
    return iq.tagName() == QLatin1String("iq") && user && request
           && iq.attribute(QStringLiteral("to")) == user->toString()
           && iq.attribute(QStringLiteral("id")) == request->getTransactionId();
}

bool WelkinUrlTranslator::isQueryElementValid(const QDomDocument& document) const
{
    const QDomElement query = document.documentElement().firstChildElement(QStringLiteral("query"));
    // The namespace is compared as the text of the xmlns attribute, so a query in velmora:other,
    // or an answer with no query element, is refused.
    return !query.isNull() && query.attribute(QStringLiteral("xmlns")) == TOKEN_NAMESPACE;
}

QString WelkinUrlTranslator::getQueryElementValue(const QDomDocument& document) const
{
    return document.documentElement().firstChildElement(QStringLiteral("query")).text();
}

Transaction::TransactionResult WelkinUrlTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = narrow(command);
    if (!request) {
        LOG_ENTRY(DEBUG) << "translateResult" << " cannot cast command to " << m_requestName << ".";
        return Transaction::TRANSACTION_ERROR;
    }
    // No description is set on this path, so the manager reports "Unknown".
    if (!reply || !reply->getStanza())
        return Transaction::TRANSACTION_ERROR;
    if (reply->getType() == QLatin1String("error")) {
        // The description comes from the error answer; an error without a code gives an empty
        // text.
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    const QDomDocument& document = *reply->getStanza();
    LOG_ENTRY(DEBUG) << "translateResult" << " " << reply->toString();
    // A misaddressed answer, or one without the token query, sets no description either and ends
    // as "Unknown".
    if (!isIqElementValid(document, command) || !isQueryElementValid(document))
        return Transaction::TRANSACTION_ERROR;
    const QString address = getQueryElementValue(document);
    // The page opens in the browser with the user's session in it: only an
    // https address is taken.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!address.trimmed().isEmpty() && (!url.isValid() || url.scheme() != QLatin1String("https"))) {
        LOG_ENTRY(ERROR) << "translateResult" << " the address is not https, refused.";
        return Transaction::TRANSACTION_ERROR;
    }
    // The untrimmed text is stored; only the check used the trimmed copy.
    request->setUrl(address);
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
