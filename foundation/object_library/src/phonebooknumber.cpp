/*
 * Implements a phone number's one-time call-rate lookup through a process-wide hook that the
 * paid-call service installs. retrieveRate passes the number and an answer callback to the hook,
 * keeps the returned request, and ties the callback to a fresh token. On a success code,
 * onRateRetrieved copies the currency and amount from that request, then drops the request and the
 * token and emits notifyRateUpdated.
 */
#include "object_library/phonebooknumber.h"

#include "logging/logmanager.h"

#include <QPointer>

namespace object_library {

namespace {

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
    std::weak_ptr<int> token = m_rateRequestToken;
    QPointer<PhonebookNumber> self(this);
    m_rateRequest = requester(m_number, [self, token](CallRateResponseCode code) {
        // Both checks must hold: the number still exists, and its token has not been replaced or
        // reset.
        if (self && !token.expired())
            self->onRateRetrieved(code);
    });
    if (!m_rateRequest)
        m_rateRequestToken.reset();
}

void PhonebookNumber::onRateRetrieved(CallRateResponseCode code)
{
    // A failed answer keeps m_rateRetrieved false, so calling retrieveRate again sends a new
    // request.
    if (code != 0 || !m_rateRequest)
        return;
    m_currency = m_rateRequest->getCurrency();
    m_callRate = m_rateRequest->getAmount();
    m_rateRetrieved = true;
    m_rateRequest.reset();
    m_rateRequestToken.reset();
    Q_EMIT notifyRateUpdated();
}

} // namespace object_library
