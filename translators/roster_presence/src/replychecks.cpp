/*
 * Holds the shared reply checks: spotting an error reply and recording it on the waiting request,
 * and fetching a reply's document with a logged complaint when it is missing.
 */
#include "replychecks.h"

#include "xmpp_connection/xmppstanza.h"

namespace translator {
namespace replies {

// Dereferences reply, so callers must first make sure a reply came, as answeredRequest does.
bool isErrorReply(const TranslatorBase::StanzaPtr& reply, command_library::Transaction& request,
                  Qt::CaseSensitivity letterCase)
{
    if (reply->getType().compare(QLatin1String("error"), letterCase) != 0)
        return false;
    request.setError(TranslatorBase::createErrorDescription(reply));
    return true;
}

std::shared_ptr<QDomDocument> replyDocument(const TranslatorBase::StanzaPtr& reply)
{
    auto document = reply->getStanza();
    if (!document)
        LOG_ENTRY(ERROR) << "translateResult" << ": could not get the stanza's QDomDocument";
    return document;
}

} // namespace replies
} // namespace translator
