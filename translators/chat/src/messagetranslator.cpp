/*
 * Converts between a message record's common fields and a "message" element.
 * translateCommandMessage writes the element for outgoing stanzas, translateStanzaMessage reads
 * one back, and validateMessage is the check that derived translators apply after reading.
 */
#include "messagetranslator.h"

#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster_presence/stanzabuilder.h"

namespace translator {

QDomElement MessageTranslator::translateCommandMessage(const std::shared_ptr<QDomDocument>& document,
                                                       const std::shared_ptr<object_library::MessageData>& data) const
{
    QDomElement message = document->createElement(QStringLiteral("message"));
    // A null record still gives a "message" element, with no attributes at all.
    if (!data)
        return message;
    if (data->getFrom())
        stanza::setAttribute(message, QStringLiteral("from"), data->getFrom()->toString());
    if (data->getTo())
        stanza::setAttribute(message, QStringLiteral("to"), data->getTo()->toString());
    // The kind is written as its description text whether or not either address was set.
    stanza::setAttribute(message, QStringLiteral("type"), data->getType().getDescription());
    return message;
}

bool MessageTranslator::validateMessage(const std::shared_ptr<object_library::MessageData>& data) const
{
    // The recipient is not checked, so a record with only a valid sender and a known kind passes.
    return data && data->getFrom() && !data->getFrom()->getDomain().isEmpty()
           && data->getType() != object_library::MESSAGE_UNKNOWN;
}

void MessageTranslator::translateStanzaMessage(const std::shared_ptr<object_library::MessageData>& data,
                                               const QDomElement& message) const
{
    // A missing attribute reads as empty text, so both addresses are set even when the stanza
    // names neither.
    data->setFrom(std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("from"))));
    data->setTo(std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("to"))));
    data->setBody(getClientElement(QStringLiteral("body"), message));
    data->setType(object_library::MessageTypeEnum::GetEnumFromDescription(message.attribute(QStringLiteral("type"))));
}

} // namespace translator
