// What the current user's account manager keeps of the service account.
#pragma once

#include "object_library/logindata.h"

#include <QString>

namespace object_library {

class VelmoraLoginData : public LoginData
{
public:
    VelmoraLoginData() = default;
    VelmoraLoginData(QString username, QString password, QString email, QString fullName);

    void setEmail(QString email) { m_email = email; }
    void setFullName(QString fullName) { m_fullName = fullName; }

    QString getEmail() const { return m_email; }
    QString getFullName() const { return m_fullName; }

private:
    QString m_email;
    QString m_fullName;
};

} // namespace object_library
