/*
 * Gives titled windows and dialogs for the about, log and test views and for the
 * deprecated-gateway notice, relays call requests as CallWindowManager signals, and provides
 * phone-number helpers. Call requests reduce contacts to bare Jabber IDs before emitting.
 * PhoneHelper works on plain strings and on a fixed table of type labels.
 */
#include "ui/desktopwindowstandins.h"

#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>

namespace desktop_ui {

AboutVelmoraDialog::AboutVelmoraDialog(QWidget* parent)
    : StandInDialog(QStringLiteral("About Velmora"), parent)
{
}

LogDebugWindow::LogDebugWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Log"), parent)
{
}

VelmoraOutDebugWindow::VelmoraOutDebugWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("VelmoraOut test"), parent)
{
}

DeprecatedGatewayDialog::DeprecatedGatewayDialog()
    : StandInDialog(QStringLiteral("Facebook"), nullptr)
{
}

DeprecatedGatewayDialogController::DeprecatedGatewayDialogController(DeprecatedGatewayDialog* dialog)
    : StandInWindowController(dialog)
{
}

void DeprecatedGatewayDialogController::flash()
{
    // After the base flash, the dialog is also activated while a window still exists.
    StandInWindowController::flash();
    if (window())
        window()->activateWindow();
}

CallWindowManager* CallWindowManager::getInstance()
{
    // A function-local static is made on the first call and shared by every caller afterwards.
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
    // A null contact, or one without a Jabber ID, gives an empty string.
    return contact && contact->getJabberId() ? contact->getJabberId()->getBareJabberId() : QString();
}

} // namespace

void CallWindowManager::startNewSingleCall(std::shared_ptr<shared::ContactBase> contact)
{
    // A null contact emits nothing.
    if (contact)
        Q_EMIT notifySingleCallStarted(bareJid(contact));
}

void CallWindowManager::startConferenceCall(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    QStringList jids;
    // A contact without an ID still adds an empty entry, so the list keeps one entry per contact.
    for (const auto& contact : contacts)
        jids << bareJid(contact);
    Q_EMIT notifyConferenceCallStarted(jids);
}

QString PhoneHelper::cleanNumber(const QString& number)
{
    QString clean;
    // Keeps digits, and keeps a '+' only as the first kept character: '+1 (20) 3-4' gives
    // '+12034', and '1+2' gives '12'.
    for (const QChar c : number) {
        if (c.isDigit() || (c == QLatin1Char('+') && clean.isEmpty()))
            clean.append(c);
    }
    return clean;
}

QString PhoneHelper::getDescription(unsigned type)
{
    static const char* const descriptions[] = {
        QT_TRANSLATE_NOOP("PhoneHelper", "Home"),   QT_TRANSLATE_NOOP("PhoneHelper", "Work"),
        QT_TRANSLATE_NOOP("PhoneHelper", "Mobile"), QT_TRANSLATE_NOOP("PhoneHelper", "Fax"),
        QT_TRANSLATE_NOOP("PhoneHelper", "Other"),
    };
    const unsigned count = sizeof(descriptions) / sizeof(descriptions[0]);
    // An out-of-range type falls back to the last label: with five labels, type 9 gives 'Other'.
    // The table is only marked with QT_TRANSLATE_NOOP, so the translation happens here at run
    // time.
    return QCoreApplication::translate("PhoneHelper", descriptions[type < count ? type : count - 1]);
}

InvalidPhoneNumber::InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry>,
                                       std::shared_ptr<object_library::PhonebookNumber>)
    : StandInDialog(QStringLiteral("Invalid phone number"), parent)
{
}

} // namespace desktop_ui
