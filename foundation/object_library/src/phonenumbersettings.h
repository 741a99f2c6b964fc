// The current user's own phone number and its country.
#pragma once

#include <QString>

namespace object_library {

class PhoneNumberSettings
{
public:
    PhoneNumberSettings(QString country, const QString& phoneNumber);

    void setCountry(const QString& country) { m_country = country; }
    void setPhoneNumber(const QString& phoneNumber) { m_phoneNumber = phoneNumber; }

    QString getCountry() const { return m_country; }
    QString getPhoneNumber() const { return m_phoneNumber; }

private:
    QString m_country;
    QString m_phoneNumber;
};

} // namespace object_library
