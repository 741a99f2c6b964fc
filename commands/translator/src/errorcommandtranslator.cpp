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
        return std::make_shared<command_library::ErrorCommand>(root.tagName(), createErrorDescription(stanza),
                                                               getFrom(stanza));
    }
    if (type == command_library::ERROR_MESSAGE) {
        const QDomElement body = root.firstChildElement(QStringLiteral("body"));
        auto description = std::make_shared<command_library::ErrorDescription>(
            QString(), QString(), body.isNull() ? QString() : body.text(), QString());
        return std::make_shared<command_library::ErrorCommand>(root.tagName(), description, getFrom(stanza));
    }
    LOG_ENTRY(ERROR) << "ErrorCommandTranslator: translating something that is not error comand nor error message";
    return nullptr;
}

} // namespace translator
