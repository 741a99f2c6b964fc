/*
 * Supplies the declining defaults of the three translation directions and the helpers that every
 * translator shares. The two session getters forward to SessionIdentity, so they return empty
 * values until the session layer has registered its providers. The reading helpers go through Qt
 * DOM and treat a missing stanza, document or element as an empty or null result rather than as an
 * error; escapeString prepares text for writing.
 */
#include "translatorbase.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

TranslatorBase::~TranslatorBase() = default;

TranslatorBase::CommandPtr TranslatorBase::translateXmppStanza(command_library::CommandType, StanzaPtr)
{
    return nullptr;
}

TranslatorBase::StanzaPtr TranslatorBase::translateCommand(CommandPtr)
{
    return nullptr;
}

command_library::Transaction::TransactionResult TranslatorBase::translateResult(CommandPtr, StanzaPtr)
{
    // A translator that does not override this fails every transaction whose reply reaches it.
    return command_library::Transaction::TRANSACTION_ERROR;
}

QString TranslatorBase::getServerDomain() const
{
    return SessionIdentity::serverDomain();
}

std::shared_ptr<object_library::JabberId> TranslatorBase::getCurrentUserJabberId() const
{
    return SessionIdentity::currentUser();
}

namespace {

bool isXmlCharacter(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

QString TranslatorBase::escapeString(QString text)
{
    QString escaped;
    // This leaves about one eighth extra for entity growth; for example, 80 characters reserve 90.
    escaped.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A well-formed surrogate pair is copied whole before the per-unit check, because one
        // UTF-16 unit cannot hold a code point above 0xFFFF.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            escaped += c;
            escaped += text.at(++i);
            continue;
        }
        // A lone surrogate, a control character such as 0x1, and 0xFFFE or 0xFFFF are dropped, not
        // escaped.
        if (c.isSurrogate() || !isXmlCharacter(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '\'':
            // The apostrophe uses a numeric reference, which any XML parser reads.
            escaped += QLatin1String("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString TranslatorBase::getElement(const QString& name, const QDomElement& parent)
{
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        return QString();
    QString text = child.text().trimmed();
    // An element that is present but has no text still gives a non-null empty string, so callers
    // can tell it apart from an absent element, which gives a null one.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QString TranslatorBase::getClientElement(const QString& name, const QDomElement& stanza)
{
    const QString xmlns = QStringLiteral("xmlns");
    // The loop walks only siblings of that name, so elements of that name nested deeper are never
    // read.
    for (QDomElement child = stanza.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name)) {
        if (!child.hasAttribute(xmlns) || child.attribute(xmlns) == QLatin1String("jabber:client"))
            return child.text().trimmed();
    }
    return QLatin1String("");
}

std::shared_ptr<object_library::JabberId> TranslatorBase::getFrom(StanzaPtr stanza)
{
    // A missing stanza, a missing document, or an empty or absent "from" attribute each yield no
    // address.
    if (!stanza || !stanza->getStanza())
        return nullptr;
    const QString from = stanza->getStanza()->documentElement().attribute(QStringLiteral("from"));
    if (from.isEmpty())
        return nullptr;
    return std::make_shared<object_library::JabberId>(from);
}

std::shared_ptr<command_library::ErrorDescription> TranslatorBase::createErrorDescription(StanzaPtr stanza)
{
    // The error element is looked for only as a direct child of the root element.
    const QDomElement error = stanza && stanza->getStanza()
                                  ? stanza->getStanza()->documentElement().firstChildElement(QStringLiteral("error"))
                                  : QDomElement();
    if (error.isNull()) {
        LOG_ENTRY(ERROR) << "TranslatorBase::createErrorDescription trying to obtain an error description from a non "
                            "error stanza";
        return nullptr;
    }
    const QString type = error.attribute(QStringLiteral("type"));
    const QString code = error.attribute(QStringLiteral("code"));
    const QDomElement textElement = error.firstChildElement(QStringLiteral("text"));
    // Only the first "text" child is read; without one, the text stays null.
    const QString text = textElement.isNull() ? QString() : textElement.text();
    // The condition is the tag that the stanza reports for the stanza-error namespace. The
    // arguments go to the description in the order type, condition, text, code.
    const QString condition = stanza->getTagNameContainingNamespace(QString::fromLatin1(STANZA_ERROR_NAMESPACE));
    return std::make_shared<command_library::ErrorDescription>(type, condition, text, code);
}

void TranslatorBase::logCastError()
{
    LOG_ENTRY(ERROR) << "Translator: Error when converting command from base to subtype";
}

} // namespace translator
