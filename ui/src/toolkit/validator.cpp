/*
 * Yes-or-no checks on form input. Every pattern goes through exactMatch, which anchors it to the
 * whole text, ignores case and uses Unicode classes. User names and passwords share one character
 * set and differ only in their length limits. validateUserID picks the e-mail or user-name rule
 * from what the gateway kind accepts.
 */
#include "ui/toolkit/validator.h"

#include <QDate>
#include <QRegularExpression>

#include "gateway_manager/gatewaycapabilitiesmap.h"

namespace desktop_ui {

bool Validator::exactMatch(const QString& pattern, const QString& text)
{
    // The pattern is compiled again on every call. Ignoring case lets [A-Z] take lowercase letters
    // too.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    return expression.match(text).hasMatch();
}

bool Validator::validateLength(const QString& text, int min, int max) const
{
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two.
    return text.size() >= min && text.size() <= max;
}

bool Validator::validateCharacterSet(const QString& text) const
{
    // Letters, digits and -_.!~*()=+$, only, with no blank or apostrophe; the "+" makes empty text
    // fail.
    static const QString charsetPattern = QStringLiteral("[A-Z0-9-_.!~*()=+$,]+");
    return exactMatch(charsetPattern, text);
}

bool Validator::validateUsername(const QString& text) const
{
    // 3 to 64 characters from the shared set.
    return validateCharacterSet(text) && validateLength(text, 3, 64);
}

bool Validator::validatePassword(const QString& text) const
{
    // 5 to 32 characters from the shared set.
    return validateCharacterSet(text) && validateLength(text, 5, 32);
}

bool Validator::validateRegistrationPasswords(const QString& password, const QString& repeated) const
{
    // Exact, case-sensitive equality is checked first; only the first text is then checked against
    // the password rules.
    return password == repeated && validatePassword(password);
}

bool Validator::validateGroupname(const QString& text) const
{
    // Group names also take an apostrophe, "&" and blanks, and may be a single character.
    static const QString charsetPattern = QStringLiteral("[A-Z0-9-_.!~*'()&=+$, ]+");
    return validateLength(text, 1, 64) && exactMatch(charsetPattern, text);
}

bool Validator::validateEmail(const QString& text) const
{
    static const QString emailPattern = QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}$");
    return exactMatch(emailPattern, text);
}

bool Validator::validateUserID(QString id, shared::VelmoraGatewaysEnum kind) const
{
    auto* capabilities = gateway_manager::GatewayCapabilitiesMap::getInstance();
    // The e-mail form is tried first if the gateway kind accepts it; otherwise, or if the text is
    // not an e-mail, the user-name form is tried. A kind with neither capability accepts nothing.
    if (capabilities->hasCapability(kind, gateway_manager::GatewayCapabilitiesMap::EMAIL_USER_ID) && validateEmail(id))
        return true;
    return capabilities->hasCapability(kind, gateway_manager::GatewayCapabilitiesMap::USERNAME_USER_ID)
           && validateUsername(id);
}

bool Validator::validatePhoneNumber(const QString& text) const
{
    // "+" followed by 6 to 15 digits, with no blanks or separators.
    static const QString phoneNumberPattern = QStringLiteral("\\+\\d{6,15}");
    return exactMatch(phoneNumberPattern, text);
}

bool Validator::validatePhoneNumberInternational(const QString& text) const
{
    // The same pattern as validatePhoneNumber.
    static const QString phoneNumberPattern = QStringLiteral("\\+\\d{6,15}");
    return exactMatch(phoneNumberPattern, text);
}

bool Validator::validateVelmoraOutPhoneNumber(const QString& text) const
{
    // A "+", "00" or "01" prefix, then 6 to 15 ASCII digits: "0049301234" is "00" followed by 8
    // digits and passes.
    static const QString phoneNumberPattern = QStringLiteral("(\\+|00|01)[0-9]{6,15}");
    return exactMatch(phoneNumberPattern, text);
}

bool Validator::validateInternationalPhoneNumberPart(const QString& text) const
{
    // The prefix is required, and at least one digit, bracket, hyphen or blank must follow it.
    static const QString numberPattern = QStringLiteral("(^\\+|^00|^01)[\\d\\(\\)\\-\\s]+$");
    return exactMatch(numberPattern, text);
}

bool Validator::validatePhoneNumberPart(const QString& text) const
{
    static const QString numberPattern = QStringLiteral("(^\\+|^00|^01)?[\\d\\(\\)\\-\\s]*$");
    // Both the prefix and the rest are optional, so empty text passes.
    return exactMatch(numberPattern, text);
}

bool Validator::validateNumber(const QString& text) const
{
    // Digits only, with no sign or separator; empty text fails.
    static const QString numberPattern = QStringLiteral("(\\d+)");
    return exactMatch(numberPattern, text);
}

bool Validator::validatePhoneCountry(const QString& dialPrefix, const QString& number) const
{
    // The number must start with "+" and the dial prefix: ("49", "+4930123456") passes, ("4",
    // "+3312345678") fails.
    return validatePhoneNumber(number) && number.indexOf(QLatin1Char('+') + dialPrefix) == 0;
}

bool Validator::validateDate(const QString& month, const QString& day, const QString& year) const
{
    static const QString numberPattern = QStringLiteral("^\\d\\d?$");
    static const QString yearPattern = QStringLiteral("^\\d\\d\\d\\d?$");
    // Month and day must be one or two digits, and the year three or four digits.
    if (!exactMatch(numberPattern, month) || !exactMatch(numberPattern, day) || !exactMatch(yearPattern, year))
        return false;
    // toInt reads ASCII digits only: a date typed in other digits is no date.
    const QDate date(year.toInt(nullptr, 10), month.toInt(nullptr, 10), day.toInt(nullptr, 10));
    // Out-of-range numbers such as month 13 or day 30 of month 2 make the QDate invalid.
    if (!date.isValid())
        return false;
    // Only years 1861 up to the year before the current one pass, so a date in the current year
    // fails.
    return date.year() < QDate::currentDate().year() && date.year() > 1860;
}

} // namespace desktop_ui
