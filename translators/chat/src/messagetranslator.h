// What every "message" stanza shares, whatever its kind: sender, recipient,
// kind and body. The chat translator and the normal, headline and error
// message translator derive from it; it holds no state.
#pragma once

#include "translator/translatorbase.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>

namespace object_library {
class MessageData;
}

namespace translator {

class MessageTranslator : public TranslatorBase
{
public:
    // Makes (without appending it) a "message" element in the document with
    // "from" (when the record has a sender), "to" and "type" from the record.
    QDomElement translateCommandMessage(const std::shared_ptr<QDomDocument>& document,
                                        const std::shared_ptr<object_library::MessageData>& data) const;
    // True when the record has a sender with a domain and a known kind.
    bool validateMessage(const std::shared_ptr<object_library::MessageData>& data) const;
    // Fills sender, recipient, trimmed body and kind from the element.
    void translateStanzaMessage(const std::shared_ptr<object_library::MessageData>& data,
                                const QDomElement& message) const;
};

} // namespace translator
