/*
 * Implements the contact record: its display name, a list of number objects kept without
 * duplicates, and the choice of the number to dial. getPreferedPhoneNumber caches its pick in
 * m_preferredNumber and returns that pick unchanged on later calls. emitUpdated clears the cache
 * before it announces the change, so code that edits the numbers or their kinds must call it for
 * the choice to follow.
 */
#include "object_library/phonebookentry.h"

namespace object_library {

PhonebookEntry::PhonebookEntry(QString firstName, QString lastName)
    : m_firstName(firstName)
    , m_lastName(lastName)
{
}

PhonebookEntry::~PhonebookEntry() = default;

QString PhonebookEntry::getName() const
{
    if (m_firstName.isEmpty())
        return m_lastName;
    return m_firstName + QLatin1Char(' ') + m_lastName;
}

void PhonebookEntry::addPhonebookNumber(std::shared_ptr<PhonebookNumber> number)
{
    if (!m_numbers.contains(number))
        m_numbers.append(std::move(number));
}

bool PhonebookEntry::removePhonebookNumber(std::shared_ptr<PhonebookNumber> number)
{
    return m_numbers.removeAll(number) > 0;
}

std::shared_ptr<PhonebookNumber> PhonebookEntry::getPreferedPhoneNumber()
{
    if (m_preferredNumber)
        return m_preferredNumber;
    if (m_numbers.isEmpty())
        return nullptr;

    std::shared_ptr<PhonebookNumber> home;
    std::shared_ptr<PhonebookNumber> mobile;
    std::shared_ptr<PhonebookNumber> work;
    for (const std::shared_ptr<PhonebookNumber>& number : m_numbers) {
        if (!number)
            continue;
        const unsigned long type = number->getPhoneType();
        // The PREFERRED bit wins here even when other kind bits are set with it.
        if (type & PhonebookNumber::PREFERRED) {
            m_preferredNumber = number;
            return m_preferredNumber;
        }
        // Equality, not a bit test: a number of type HOME|MOBILE (24) matches neither kind.
        if (type == PhonebookNumber::HOME && !home)
            home = number;
        else if (type == PhonebookNumber::MOBILE && !mobile)
            mobile = number;
        else if (type == PhonebookNumber::WORK && !work)
            work = number;
    }

    if (home)
        m_preferredNumber = home;
    else if (mobile)
        m_preferredNumber = mobile;
    else if (work)
        m_preferredNumber = work;
    else
        m_preferredNumber = m_numbers.first();
    return m_preferredNumber;
}

void PhonebookEntry::emitUpdated()
{
    m_preferredNumber.reset();
    Q_EMIT notifyPhonebookEntryUpdated();
}

} // namespace object_library
