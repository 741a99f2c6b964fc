/*
 * Asks the update component of the server domain for the newest release matching the client's
 * branch, brand and model. The text of the answer's version element is stored on the CheckVersion
 * command. The request's namespace is the service namespace base followed by
 * /protocol/versionmanagement. An error answer becomes the command's error description.
 */
#include "checkversiontranslator.h"

#include "command_library/filestorecommands.h"
#include "logging/logmanager.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

using namespace command_library;

TranslatorBase::StanzaPtr CheckVersionTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<CheckVersion>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: dynamic cast to CheckVersion failed";
        return nullptr;
    }
    // The fixed attributes ask for the short, English, tested form; %1 is the transaction id, %2
    // the server domain, %3 the namespace base, and %4 to %6 the branch, brand and model.
    static const QString CHECK_VERSION_STANZA =
        QStringLiteral("<iq id='%1' type='get' to='update.%2'><vm xmlns='%3/protocol/versionmanagement' "
                       "type='short' lang='en' tested='true'><variant><branch>%4</branch><brand>%5</brand>"
                       "<model>%6</model></variant></vm></iq>");
    // The namespace base goes in unescaped, and the branch is upper-cased first, so beta is sent
    // as BETA.
    const QString text = CHECK_VERSION_STANZA.arg(
        escapeString(request->getTransactionId()), escapeString(getServerDomain()), serviceNamespaceBase(),
        escapeString(request->getBranch().toUpper()), escapeString(request->getBrand()),
        escapeString(request->getModel()));
    LOG_ENTRY(DEBUG) << "translateCommand: translation done " << text;
    return std::make_shared<xmpp_connection::XMPPStanza>(text);
}

Transaction::TransactionResult CheckVersionTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<CheckVersion>(command);
    // A reply without a parsed document is refused even when it is an error reply.
    if (!request || !reply || !reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: dynamic cast to CheckVersion failed";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    // Version elements are searched at any depth below the root.
    const QDomNodeList versions =
        reply->getStanza()->documentElement().elementsByTagName(QStringLiteral("version"));
    // Only exactly one version element is read; none or several leave the version unset but still
    // report success.
    if (versions.size() == 1)
        request->setVersionXML(versions.at(0).toElement().text());
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
