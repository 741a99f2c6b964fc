// The phone number the signed-in user registered with the service, with its
// country: fetched, edited in a staged copy and stored; and the server's
// correction of a number, which changes nothing held here.
#pragma once

#include "command_library/transaction.h"
#include "shared_holders/datacontainer.h"

namespace object_library {
class PhoneNumberSettings;
}

namespace account_manager {

class PhoneNumber : public shared::DataContainer
{
    Q_OBJECT
public:
    PhoneNumber();
    ~PhoneNumber() override;

    QString getPhoneNumber() const;
    QString getCountry() const;
    void setPhoneNumber(const QString& number);
    void setCountry(const QString& country);
    bool isModified() const { return m_modified; }

    void refresh() override;
    void save();
    void discardChanges();
    void correct(const QString& number, const QString& country);

Q_SIGNALS:
    void notifyDataSaved(bool successful);
    void notifyNumberCorrected(QString number);

protected Q_SLOTS:
    virtual void onSaveResponseReady(command_library::Transaction::TransactionResult result);
    virtual void onCorrectResponseReady(command_library::Transaction::TransactionResult result);

protected:
    void processSuccessfulResponse() override;

private:
    void copyPhoneNumberData();
    const std::shared_ptr<object_library::PhoneNumberSettings>& current() const;

    bool m_modified = false;
    std::shared_ptr<object_library::PhoneNumberSettings> m_phoneNumberData;
    std::shared_ptr<object_library::PhoneNumberSettings> m_modifiedData;
};

} // namespace account_manager
