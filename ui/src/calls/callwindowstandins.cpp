/*
 * Two static phone helpers and a dialog: cleanNumber reduces a number to dialable characters,
 * getDescription turns a number's type bits into a translated label, and InvalidPhoneNumber opens
 * a dialog with a fixed title.
 */
#include "ui/calls/callwindowstandins.h"

#include "object_library/phonebooknumber.h"

#include <QCoreApplication>

namespace desktop_ui {

QString PhoneHelper::cleanNumber(const QString& number)
{
    QString clean;
    // A "+" is kept only while nothing has been kept yet: "+1 (555) 0100" gives "+15550100", and
    // "1+2" gives "12".
    for (const QChar c : number) {
        if (c.isDigit() || (c == QLatin1Char('+') && clean.isEmpty()))
            clean.append(c);
    }
    return clean;
}

QString PhoneHelper::getDescription(unsigned type)
{
    // The kinds a number is shown under, by its type bits, first match wins.
    using Number = object_library::PhonebookNumber;
    static const struct {
        unsigned bit;
        const char* text;
    } descriptions[] = {
        {Number::HOME, QT_TRANSLATE_NOOP("PhoneHelper", "Home")},
        {Number::WORK, QT_TRANSLATE_NOOP("PhoneHelper", "Work")},
        {Number::MOBILE, QT_TRANSLATE_NOOP("PhoneHelper", "Mobile")},
        {Number::FAX, QT_TRANSLATE_NOOP("PhoneHelper", "Fax")},
    };
    // Bits are tested in table order, so HOME|MOBILE reads "Home"; a type with none of the four
    // bits, zero included, gives "Other".
    for (const auto& description : descriptions) {
        if (type & description.bit)
            return QCoreApplication::translate("PhoneHelper", description.text);
    }
    return QCoreApplication::translate("PhoneHelper", "Other");
}

// The entry and number are not used; only the fixed title and the parent reach the base dialog.
InvalidPhoneNumber::InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry>,
                                       std::shared_ptr<object_library::PhonebookNumber>)
    : StandInDialog(QStringLiteral("Invalid phone number"), parent)
{
}

} // namespace desktop_ui
