// Phone-book records.
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"

#include "logging/logmanager.h"

#include <QPointer>

namespace object_library {

namespace {

// The requester is a function-local static that starts out empty. setCallRateRequester replaces it
// and retrieveRate reads it, both through this accessor, so every number shares one hook.
CallRateRequester& callRateRequester()
{
    static CallRateRequester requester;
    return requester;
}

} // namespace

PendingCallRate::~PendingCallRate() = default;

PhonebookNumber::PhonebookNumber(unsigned long type, QString number)
    : m_number(number)
    , m_type(type)
{
}

PhonebookNumber::~PhonebookNumber() = default;

void PhonebookNumber::setCallRateRequester(CallRateRequester requester)
{
    callRateRequester() = std::move(requester);
}

void PhonebookNumber::retrieveRate()
{
    // Once a rate has arrived it is kept, and later calls send nothing.
    if (m_rateRetrieved)
        return;

    const CallRateRequester& requester = callRateRequester();
    if (!requester) {
        LOG_ENTRY(WARNING) << "requestCallRate" << ": service not started yet";
        return;
    }

    // The answer may come after this number is gone, or after a newer
    // request replaced the one it belongs to: both are ignored.
    m_rateRequestToken = std::make_shared<int>(0);
    // The lambda holds only weak references. Replacing or resetting m_rateRequestToken expires the
    // token, and the QPointer turns null when this number is destroyed, so a late answer does
    // nothing.
    std::weak_ptr<int> token = m_rateRequestToken;
    QPointer<PhonebookNumber> self(this);
    m_rateRequest = requester(m_number, [self, token](CallRateResponseCode code) {
        if (self && !token.expired())
            self->onRateRetrieved(code);
    });
    // An empty request means nothing will answer, so the token is dropped at once.
    if (!m_rateRequest)
        m_rateRequestToken.reset();
}

void PhonebookNumber::onRateRetrieved(CallRateResponseCode code)
{
    // A non-zero code leaves m_rateRetrieved false, so a later retrieveRate sends a fresh request
    // under a new token.
    if (code != 0 || !m_rateRequest)
        return;
    m_currency = m_rateRequest->getCurrency();
    m_callRate = m_rateRequest->getAmount();
    m_rateRetrieved = true;
    // Releasing the request and the token stops any further answer from reaching this number.
    m_rateRequest.reset();
    m_rateRequestToken.reset();
    Q_EMIT notifyRateUpdated();
}

PhonebookEntry::PhonebookEntry(QString firstName, QString lastName)
    : m_firstName(firstName)
    , m_lastName(lastName)
{
}

PhonebookEntry::~PhonebookEntry() = default;

QString PhonebookEntry::getName() const
{
    // With a first name but an empty last name, the result keeps a trailing space: "Ann" and ""
    // give "Ann ".
    if (m_firstName.isEmpty())
        return m_lastName;
    return m_firstName + QLatin1Char(' ') + m_lastName;
}

void PhonebookEntry::addPhonebookNumber(std::shared_ptr<PhonebookNumber> number)
{
    // contains compares pointers, so two objects holding the same digits are both kept.
    if (!m_numbers.contains(number))
        m_numbers.append(std::move(number));
}

bool PhonebookEntry::removePhonebookNumber(std::shared_ptr<PhonebookNumber> number)
{
    // Numbers enter the list only through addPhonebookNumber, which keeps each pointer once, so at
    // most one entry is removed.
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
        // A number with the PREFERRED bit wins at once, whatever other bits it has.
        if (type & PhonebookNumber::PREFERRED) {
            m_preferredNumber = number;
            return m_preferredNumber;
        }
        // These tests use equality, not a bit test, so a number of type HOME|WORK (8+512=520)
        // matches none of them and can only be chosen as the fallback first number.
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
    // Clearing the cached choice makes the next getPreferedPhoneNumber pick again from the current
    // numbers.
    m_preferredNumber.reset();
    Q_EMIT notifyPhonebookEntryUpdated();
}

} // namespace object_library
