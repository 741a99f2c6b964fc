#include "ui/calls/callwindowstandins.h"

#include "object_library/jabberid.h"
#include "object_library/phonebooknumber.h"
#include "shared_holders/contactbase.h"

#include <QCoreApplication>

namespace desktop_ui {

CallWindowManager* CallWindowManager::getInstance()
{
    static CallWindowManager instance;
    return &instance;
}

void CallWindowManager::startSipCall(const QString& number, const QString& displayName)
{
    Q_EMIT notifyCallStarted(number, displayName);
}

namespace {

QString bareJid(const std::shared_ptr<shared::ContactBase>& contact)
{
    return contact && contact->getJabberId() ? contact->getJabberId()->getBareJabberId() : QString();
}

} // namespace

bool CallWindowManager::startNewSingleCall(std::shared_ptr<shared::ContactBase> contact)
{
    const QString jid = bareJid(contact);
    if (jid.isEmpty())
        return false;
    Q_EMIT notifySingleCallStarted(jid);
    // No call window exists yet to carry the call.
    return false;
}

void CallWindowManager::startConferenceCall(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    QStringList jids;
    for (const auto& contact : contacts)
        jids << bareJid(contact);
    Q_EMIT notifyConferenceCallStarted(jids);
}

QString PhoneHelper::cleanNumber(const QString& number)
{
    QString clean;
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
    for (const auto& description : descriptions) {
        if (type & description.bit)
            return QCoreApplication::translate("PhoneHelper", description.text);
    }
    return QCoreApplication::translate("PhoneHelper", "Other");
}

InvalidPhoneNumber::InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry>,
                                       std::shared_ptr<object_library::PhonebookNumber>)
    : StandInDialog(QStringLiteral("Invalid phone number"), parent)
{
}

} // namespace desktop_ui
