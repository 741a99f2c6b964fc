// One call of the call history, as the call component writes it and the
// account's storage keeps it (one column per field).
#pragma once

#include <QDateTime>
#include <QString>

namespace object_library {

class CallHistoryEntryData
{
public:
    enum CallDirection : int {
        INCOMING_CALL = 0,
        OUTGOING_CALL = 1,
    };

    enum CallType : int {
        SIP_CONTACT_CALL = 0,
        OTHER_CALL = 1,
    };

    enum CallResult : int {
        CALL_ESTABLISHED = 1,
        CALL_ENDED_RINGING = 2,
        CALL_TO_VOICEMAIL = 4,
        CALL_ENDED_OTHERWISE = 5,
    };

    CallHistoryEntryData(QDateTime timestamp, int duration, CallDirection direction, CallType type,
                         QString contact, CallResult result);

    QDateTime getTimestamp() const { return m_timestamp; }
    // Whole seconds.
    int getDuration() const { return m_duration; }
    CallDirection getDirection() const { return m_direction; }
    CallType getType() const { return m_type; }
    // The other party's full address.
    QString getContact() const { return m_contact; }
    CallResult getResult() const { return m_result; }

private:
    QDateTime m_timestamp;
    int m_duration;
    CallDirection m_direction;
    CallType m_type;
    QString m_contact;
    CallResult m_result;
};

} // namespace object_library
