// The checks a translator makes on a reply before it reads it: that the
// command it answers is of the translator's own kind and a reply came, that
// the reply carries a document, and that it is no error (an error is recorded
// on the waiting request).
#pragma once

#include "logging/logmanager.h"
#include "translator/translatorbase.h"

#include <QDomDocument>

#include <memory>

namespace translator {
namespace replies {

// True when the reply's type is "error"; the error is then recorded on the
// request. Some services' type is compared without regard to letter case.
bool isErrorReply(const TranslatorBase::StanzaPtr& reply, command_library::Transaction& request,
                  Qt::CaseSensitivity letterCase = Qt::CaseSensitive);

// The reply's document; none, with the complaint logged, when it has none.
std::shared_ptr<QDomDocument> replyDocument(const TranslatorBase::StanzaPtr& reply);

// The request the reply answers; none, with the complaint logged, when the
// command is of another kind or no reply came.
template <typename T>
std::shared_ptr<T> answeredRequest(const TranslatorBase::CommandPtr& command, const TranslatorBase::StanzaPtr& reply,
                                   const char* complaint)
{
    auto request = std::dynamic_pointer_cast<T>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult" << complaint;
        return nullptr;
    }
    return request;
}

} // namespace replies
} // namespace translator
