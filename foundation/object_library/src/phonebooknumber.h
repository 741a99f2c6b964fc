// One number of a phone-book contact with its kinds. It can ask the paid-call
// service once what a call to it costs per minute.
//
// The paid-call service sits above the foundation, so it registers a hook at
// start-up (setCallRateRequester) through which numbers reach it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {

// The outcome of a paid-call request: 0 success, -1 time-out, -2 any other
// end of the transaction, otherwise the error code the service answered.
using CallRateResponseCode = int;

// A call-rate request the paid-call service has sent. The number keeps it
// alive for as long as it wants the answer.
class PendingCallRate
{
public:
    virtual ~PendingCallRate();
    // Valid after an answer with code 0.
    virtual QString getCurrency() const = 0;
    virtual int getAmount() const = 0;
};

// Sends a call-rate request for the number and returns it; `answer` is called
// once, on the thread of the caller, when the request ends, and never after
// the returned request is released. An empty result means the service is not
// started: nothing was sent and nothing will answer.
using CallRateRequester = std::function<std::shared_ptr<PendingCallRate>(
    const QString& number, std::function<void(CallRateResponseCode)> answer)>;

class PhonebookNumber : public QObject
{
    Q_OBJECT
public:
    enum NumberType : unsigned long {
        ASSISTANT = 1,
        CAR = 2,
        FAX = 4,
        HOME = 8,
        MOBILE = 16,
        OTHER = 32,
        PAGER = 64,
        PREFERRED = 128,
        SMS = 256,
        WORK = 512,
        VIDEO = 1024,
    };

    PhonebookNumber(unsigned long type, QString number);
    ~PhonebookNumber() override;

    // Registered by the paid-call service when it starts; an empty function
    // removes it.
    static void setCallRateRequester(CallRateRequester requester);

    QString getPhoneNumber() const { return m_number; }
    void setPhoneNumber(const QString& number) { m_number = number; }
    unsigned long getPhoneType() const { return m_type; }
    void setPhoneType(const unsigned long& type) { m_type = type; }

    // Every bit of `type` is set (a combination asks for all of them).
    bool hasType(unsigned long type) const { return (m_type & type) == type; }

    int getCallRate() const { return m_callRate; }
    QString getCurrency() const { return m_currency; }
    bool getRateRetrieved() const { return m_rateRetrieved; }

    // Asks for the call rate unless it has arrived; the answer is announced
    // by notifyRateUpdated().
    void retrieveRate();

Q_SIGNALS:
    void notifyRateUpdated();

public Q_SLOTS:
    void onRateRetrieved(object_library::CallRateResponseCode code);

private:
    QString m_number;
    unsigned long m_type;
    bool m_rateRetrieved = false;
    int m_callRate = 0;
    QString m_currency;
    std::shared_ptr<PendingCallRate> m_rateRequest;
    // Alive while m_rateRequest is the request an answer may come from.
    std::shared_ptr<int> m_rateRequestToken;
};

} // namespace object_library
