// One phone-book contact: its name, the local and the service's identifiers
// and its numbers. It also chooses the number to dial when the user calls
// the contact.
#pragma once

#include "object_library/phonebooknumber.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {

class PhonebookEntry : public QObject
{
    Q_OBJECT
public:
    PhonebookEntry(QString firstName, QString lastName);
    ~PhonebookEntry() override;

    void setFirstName(const QString& firstName) { m_firstName = firstName; }
    void setLastName(const QString& lastName) { m_lastName = lastName; }
    void setLuid(const QString& luid) { m_luid = luid; }
    void setGuid(const QString& guid) { m_guid = guid; }

    QString getFirstName() const { return m_firstName; }
    QString getLastName() const { return m_lastName; }
    // The local identifier the phone-book manager sent the new entry under.
    QString getLuid() const { return m_luid; }
    // The identifier the service gave the entry.
    QString getGuid() const { return m_guid; }
    QList<std::shared_ptr<PhonebookNumber>> getPhonebookNumbers() const { return m_numbers; }

    // "First Last", or the last name alone without a first name.
    QString getName() const;

    // Keeps each number object once, in the order added.
    void addPhonebookNumber(std::shared_ptr<PhonebookNumber> number);
    bool removePhonebookNumber(std::shared_ptr<PhonebookNumber> number);

    // The number marked preferred, else the first plain home, mobile or work
    // number in that order of choice, else the first number. The choice is
    // kept until emitUpdated().
    std::shared_ptr<PhonebookNumber> getPreferedPhoneNumber();

    // Called by whoever changed the numbers or their kinds.
    void emitUpdated();

Q_SIGNALS:
    void notifyPhonebookEntryUpdated();

private:
    QString m_firstName;
    QString m_lastName;
    QString m_luid;
    QString m_guid;
    std::shared_ptr<PhonebookNumber> m_preferredNumber;
    QList<std::shared_ptr<PhonebookNumber>> m_numbers;
};

} // namespace object_library
