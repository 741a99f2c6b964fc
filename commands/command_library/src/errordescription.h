// The error that a reply of type "error" carries: its condition, type, text
// and legacy code, as the translators read them from the stanza.
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>

namespace command_library {

// The "type" attribute of a stanza error.
enum ErrorType : int {
    ERROR_TYPE_CANCEL = 0,
    ERROR_TYPE_CONTINUE = 1,
    ERROR_TYPE_MODIFY = 2,
    ERROR_TYPE_AUTH = 3,
    ERROR_TYPE_WAIT = 4,
};

struct ErrorTypeInitializer {
    static void initDescriptions(QMap<ErrorType, QString>& map);
    static const ErrorType defaultValue;
    static const QString defaultDescription;
};

// The defined stanza error conditions, in alphabetical order.
enum ErrorCondition : int {
    BAD_REQUEST = 0,
    CONFLICT = 1,
    FEATURE_NOT_IMPLEMENTED = 2,
    FORBIDDEN = 3,
    GONE = 4,
    INTERNAL_SERVER_ERROR = 5,
    ITEM_NOT_FOUND = 6,
    JID_MALFORMED = 7,
    NOT_ACCEPTABLE = 8,
    NOT_ALLOWED = 9,
    NOT_AUTHORIZED = 10,
    PAYMENT_REQUIRED = 11,
    RECIPIENT_UNAVAILABLE = 12,
    REDIRECT = 13,
    REGISTRATION_REQUIRED = 14,
    REMOTE_SERVER_NOT_FOUND = 15,
    REMOTE_SERVER_TIMEOUT = 16,
    RESOURCE_CONSTRAINT = 17,
    SERVICE_UNAVAILABLE = 18,
    SUBSCRIPTION_REQUIRED = 19,
    UNDEFINED_CONDITION = 20,
    UNEXPECTED_REQUEST = 21,
};

struct ErrorConditionInitializer {
    static void initDescriptions(QMap<ErrorCondition, QString>& map);
    static const ErrorCondition defaultValue;
    static const QString defaultDescription;
};

using ErrorTypeEnum = shared::StringEnum<ErrorTypeInitializer>;
using ErrorConditionEnum = shared::StringEnum<ErrorConditionInitializer>;

class ErrorDescription
{
public:
    // Texts as they stand in the stanza; unknown texts give the defaults.
    ErrorDescription(QString type, QString condition, QString text, QString code);

    ErrorConditionEnum getCondition() const { return m_condition; }
    QString getText() const { return m_text; }
    QString getCode() const { return m_code; }
    ErrorTypeEnum getType() const { return m_type; }

    QString toString() const;

private:
    ErrorConditionEnum m_condition;
    QString m_text;
    QString m_code;
    ErrorTypeEnum m_type;
};

} // namespace command_library
