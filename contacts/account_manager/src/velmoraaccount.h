// The registration data of the signed-in user's service account (user name,
// password, e-mail address, full name): read from the server, edited in a
// staged copy and stored with a request that carries the new and the
// previous data. The answer tells whether the password changed.
//
// The password is never logged: toString() names the user only.
#pragma once

#include "command_library/transaction.h"
#include "shared_holders/datacontainer.h"

namespace object_library {
class VelmoraLoginData;
}

namespace account_manager {

class VelmoraAccount : public shared::DataContainer
{
    Q_OBJECT
public:
    VelmoraAccount();
    ~VelmoraAccount() override;

    QString getUsername() const;
    QString getPassword() const;
    QString getEmail() const;
    QString getFullName() const;
    void setPassword(const QString& password);
    void setEmail(const QString& email);
    void setFullName(const QString& fullName);
    bool isModified() const { return m_modified; }

    void refresh() override;
    void save();
    void discardChanges() { cleanModifiedFlags(); }
    void cleanModifiedFlags();

    QString toString() const;

Q_SIGNALS:
    void notifyDataSaved(bool successful, bool passwordChanged);

protected Q_SLOTS:
    void onSaveResponseReady(command_library::Transaction::TransactionResult result);

protected:
    void processSuccessfulResponse() override;

private:
    void copyLoginData();
    std::shared_ptr<object_library::VelmoraLoginData> current() const;

    std::shared_ptr<object_library::VelmoraLoginData> m_loginData;
    std::shared_ptr<object_library::VelmoraLoginData> m_modifiedData;
    bool m_modified = false;
};

} // namespace account_manager
