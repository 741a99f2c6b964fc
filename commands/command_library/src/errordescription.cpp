/*
 * Supplies the text tables through which the two StringEnum types map error type and condition
 * words to enum values. ErrorDescription looks up the stanza's type and condition words in these
 * tables and keeps the text and code as given. toString joins the looked-up descriptions with the
 * code and, when there is one, the text.
 */
#include "errordescription.h"

namespace command_library {

// -1 lies outside every ERROR_TYPE constant, so this default matches none of them.
const ErrorType ErrorTypeInitializer::defaultValue = static_cast<ErrorType>(-1);
const QString ErrorTypeInitializer::defaultDescription = QStringLiteral("Unknown Error Type");

void ErrorTypeInitializer::initDescriptions(QMap<ErrorType, QString>& map)
{
    map.insert(ERROR_TYPE_CANCEL, QStringLiteral("cancel"));
    map.insert(ERROR_TYPE_CONTINUE, QStringLiteral("continue"));
    map.insert(ERROR_TYPE_MODIFY, QStringLiteral("modify"));
    map.insert(ERROR_TYPE_AUTH, QStringLiteral("auth"));
    map.insert(ERROR_TYPE_WAIT, QStringLiteral("wait"));
}

const ErrorCondition ErrorConditionInitializer::defaultValue = UNDEFINED_CONDITION;
const QString ErrorConditionInitializer::defaultDescription = QStringLiteral("Unknown Error Condition");

void ErrorConditionInitializer::initDescriptions(QMap<ErrorCondition, QString>& map)
{
    // The array is indexed by enum value, so its order must follow ErrorCondition exactly. For
    // example, texts[7] must be "jid-malformed" because JID_MALFORMED is 7. Inserting a name
    // anywhere else would shift every later mapping.
    static const char* const texts[] = {
        "bad-request", "conflict", "feature-not-implemented", "forbidden", "gone",
        "internal-server-error", "item-not-found", "jid-malformed", "not-acceptable",
        "not-allowed", "not-authorized", "payment-required", "recipient-unavailable",
        "redirect", "registration-required", "remote-server-not-found",
        "remote-server-timeout", "resource-constraint", "service-unavailable",
        "subscription-required", "undefined-condition", "unexpected-request",
    };
    // The loop walks 0 through 21, so the array needs exactly 22 entries. A condition added after
    // UNEXPECTED_REQUEST is left out unless this bound changes.
    for (int value = BAD_REQUEST; value <= UNEXPECTED_REQUEST; ++value)
        map.insert(static_cast<ErrorCondition>(value), QString::fromLatin1(texts[value]));
}

ErrorDescription::ErrorDescription(QString type, QString condition, QString text, QString code)
    : m_condition(ErrorConditionEnum::GetEnumFromDescription(condition))
    , m_text(std::move(text))
    , m_code(std::move(code))
    , m_type(ErrorTypeEnum::GetEnumFromDescription(type))
{
}

QString ErrorDescription::toString() const
{
    // No separator precedes each bracketed label, and the code is appended even when it is empty.
    QString text = QStringLiteral("[error type]: ") + m_type.getDescription()
                   + QStringLiteral("[condition]: ") + m_condition.getDescription()
                   + QStringLiteral("[code]: ") + m_code;
    if (!m_text.isEmpty())
        text += QStringLiteral("[Text]: ") + m_text;
    return text;
}

} // namespace command_library
