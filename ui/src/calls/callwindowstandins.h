// Stand-ins for the number helpers the shell and the contact list reach, until
// they are built: the phone-number helper and the invalid-number dialog, with
// the operations their callers use. The call window manager is in
// callwindowmanager.h, included here for their callers.
#pragma once

#include "ui/calls/callwindowmanager.h"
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
