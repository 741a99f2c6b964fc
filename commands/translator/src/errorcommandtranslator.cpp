/*
 * Builds an ErrorCommand from an incoming error stanza identified as ERROR_COMMAND or
 * ERROR_MESSAGE. A null stanza or a missing document gives nullptr, and so does any other type,
 * which is also logged. Presence errors use createErrorDescription. Bounced messages get their
 * description assembled here from the "error" element, with the body as fallback.
 */
#include "errorcommandtranslator.h"

#include "command_library/errorcommand.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

TranslatorBase::CommandPtr ErrorCommandTranslator::translateXmppStanza(command_library::CommandType type,
                                                                        StanzaPtr stanza)
{
    if (!stanza || !stanza->getStanza())
        return nullptr;
    const QDomElement root = stanza->getStanza()->documentElement();
    if (type == command_library::ERROR_COMMAND) {
        // The root tag name and the sender are passed along, so receivers can tell which stanza
        // kind failed.
        return std::make_shared<command_library::ErrorCommand>(root.tagName(), createErrorDescription(stanza),
                                                               getFrom(stanza));
    }
    if (type == command_library::ERROR_MESSAGE) {
        // The bounced message's receivers are registered for this kind; the
        // condition comes from its "error" element, the text from there or
        // else from the returned body.
        const QDomElement body = root.firstChildElement(QStringLiteral("body"));
        const QString bodyText = body.isNull() ? QString() : body.text();
        std::shared_ptr<command_library::ErrorDescription> description;
        const QDomElement error = root.firstChildElement(QStringLiteral("error"));
        if (!error.isNull()) {
            const QString text = getElement(QStringLiteral("text"), error);
            QString condition;
            // The condition is the first child element whose literal xmlns attribute is the
            // stanzas namespace, skipping "text". For example, an error holding
            // service-unavailable and a text of "gone" gives the condition "service-unavailable"
            // and the text "gone".
            for (QDomElement child = error.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                if (child.attribute(QStringLiteral("xmlns")) == QLatin1String("urn:ietf:params:xml:ns:xmpp-stanzas")
                    && child.tagName() != QLatin1String("text")) {
                    condition = child.tagName();
                    break;
                }
            // An empty error text falls back to the returned body's text; type and code are read
            // as raw attributes and may be empty.
            description = std::make_shared<command_library::ErrorDescription>(
                error.attribute(QStringLiteral("type")), condition, text.isEmpty() ? bodyText : text,
                error.attribute(QStringLiteral("code")));
        } else {
            // Without an "error" element, only the body text is known.
            description = std::make_shared<command_library::ErrorDescription>(QString(), QString(), bodyText, QString());
        }
        // Unlike the presence case, this constructor takes the command type first, so the bounce
        // is delivered to ERROR_MESSAGE receivers.
        return std::make_shared<command_library::ErrorCommand>(command_library::ERROR_MESSAGE, root.tagName(),
                                                               description, getFrom(stanza));
    }
    LOG_ENTRY(ERROR) << "ErrorCommandTranslator: translating something that is not error comand nor error message";
    return nullptr;
}

} // namespace translator
