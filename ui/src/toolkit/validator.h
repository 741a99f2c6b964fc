// The rules by which forms decide whether a user name, password, group
// name, e-mail address, gateway user id, phone number or date may be
// submitted. Each rule is a yes-or-no answer on the whole text; "\d" and
// "\s" take any Unicode digit and blank, and letters match in any case.
#pragma once

#include <QString>

#include "service_domains/velmoragateways.h"

namespace desktop_ui {

class Validator
{
public:
    bool validateLength(const QString& text, int min, int max) const;
    bool validateCharacterSet(const QString& text) const;
    bool validateUsername(const QString& text) const;
    bool validatePassword(const QString& text) const;
    bool validateRegistrationPasswords(const QString& password, const QString& repeated) const;
    bool validateGroupname(const QString& text) const;
    bool validateEmail(const QString& text) const;
    bool validateUserID(QString id, shared::VelmoraGatewaysEnum kind) const;
    bool validatePhoneNumber(const QString& text) const;
    bool validatePhoneNumberInternational(const QString& text) const;
    bool validateVelmoraOutPhoneNumber(const QString& text) const;
    bool validateInternationalPhoneNumberPart(const QString& text) const;
    bool validatePhoneNumberPart(const QString& text) const;
    bool validateNumber(const QString& text) const;
    bool validatePhoneCountry(const QString& dialPrefix, const QString& number) const;
    // Month, day, year: a real date after 1860 and before the current year.
    bool validateDate(const QString& month, const QString& day, const QString& year) const;

    // The whole text against the pattern, in any case, Unicode classes.
    static bool exactMatch(const QString& pattern, const QString& text);
};

} // namespace desktop_ui
