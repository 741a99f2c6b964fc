// A pair of sign-in credentials; the base of the service-account and SIP
// credentials. The password is a secret: it is never logged.
#pragma once

#include <QString>

namespace object_library {

class LoginData
{
public:
    LoginData() = default;
    LoginData(QString username, QString password);

    void setUsername(const QString& username) { m_username = username; }
    void setPassword(const QString& password) { m_password = password; }

    QString getUsername() const { return m_username; }
    QString getPassword() const { return m_password; }

private:
    QString m_username;
    QString m_password;
};

} // namespace object_library
