// Stand-ins for the call windows the shell and the contact list reach, until
// they are built: the call windows' registry, the phone-number helper and the
// invalid-number dialog, with the operations their callers use.
#pragma once

#include "ui/toolkit/standinwindow.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace object_library {
class PhonebookEntry;
class PhonebookNumber;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

// The call windows' registry: starts a call to a number under a name.
class CallWindowManager : public QObject
{
    Q_OBJECT
public:
    static CallWindowManager* getInstance();
    void startSipCall(const QString& number, const QString& displayName);
    // A call with one contact; nothing without a contact or address. True
    // when a call window opened and the call started: never yet.
    bool startNewSingleCall(std::shared_ptr<shared::ContactBase> contact);
    // Brings forward the call window that waits for the user; false when
    // none does (none yet).
    bool showWindowNeedingAttention() { return false; }
    // A conference call with the contacts.
    void startConferenceCall(QList<std::shared_ptr<shared::ContactBase>> contacts);
    // Whether a call is going on; none until the call windows exist (the
    // setter lets their callers be tried with one).
    bool isCurrentCallActive() const { return m_callActive; }
    void setCurrentCallActive(bool active) { m_callActive = active; }

Q_SIGNALS:
    // Reported for every call started.
    void notifyCallStarted(QString number, QString displayName);
    // The bare addresses of the contacts called.
    void notifySingleCallStarted(QString jid);
    void notifyConferenceCallStarted(QStringList jids);

private:
    bool m_callActive = false;
};

class PhoneHelper
{
public:
    // Digits and a leading "+" only.
    static QString cleanNumber(const QString& number);
    // The translated description of a phone number by its type bits.
    static QString getDescription(unsigned type);
};

// Tells the user that a number cannot be called through the paid-call
// service.
class InvalidPhoneNumber : public StandInDialog
{
    Q_OBJECT
public:
    InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry,
                       std::shared_ptr<object_library::PhonebookNumber> number);
};

} // namespace desktop_ui
