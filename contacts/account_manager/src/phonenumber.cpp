/*
 * Holds the signed-in user's registered phone number and country as a confirmed object plus a
 * staged copy that the first setter creates. Every getter reads the staged copy while one exists.
 * refresh() fetches through the command processor, and processSuccessfulResponse() replaces the
 * confirmed data and drops any staged edit. save() sends the staged copy, and
 * onSaveResponseReady() takes over what was sent only on a confirmed answer, leaving a newer
 * staged copy in place. correct() asks the server for a corrected number and reports it by signal
 * without changing anything held here.
 */
#include "phonenumber.h"

#include "account_manager/requesttimeout.h"
#include "command_library/accountcommands.h"
#include "command_library/accountcommandsfactory.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/phonenumbersettings.h"
#include "translator/sessionidentity.h"

namespace account_manager {

using command_library::Transaction;

namespace {

std::shared_ptr<object_library::JabberId> signedInJid()
{
    return translator::SessionIdentity::currentUser();
}

void send(const std::shared_ptr<Transaction>& request)
{
    // The time-out is applied before the request is queued; with RequestTimeout at 0 or less the
    // request keeps its own.
    RequestTimeout::apply(*request);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

} // namespace

PhoneNumber::PhoneNumber()
    : shared::DataContainer(true)
    , m_phoneNumberData(std::make_shared<object_library::PhoneNumberSettings>(QString(), QString()))
{
}

PhoneNumber::~PhoneNumber() = default;

const std::shared_ptr<object_library::PhoneNumberSettings>& PhoneNumber::current() const
{
    // Returns a reference to the member itself, so a caller must not keep it across a setter,
    // fetch or discard that replaces the pointer.
    return m_modifiedData ? m_modifiedData : m_phoneNumberData;
}

QString PhoneNumber::getPhoneNumber() const
{
    return current()->getPhoneNumber();
}

QString PhoneNumber::getCountry() const
{
    return current()->getCountry();
}

void PhoneNumber::setPhoneNumber(const QString& number)
{
    // Only the first edit copies the confirmed data. Later setters change that same staged object,
    // so number and country edits accumulate and readers see them at once.
    if (!m_modifiedData)
        copyPhoneNumberData();
    m_modifiedData->setPhoneNumber(number);
    m_modified = true;
}

void PhoneNumber::setCountry(const QString& country)
{
    if (!m_modifiedData)
        copyPhoneNumberData();
    m_modifiedData->setCountry(country);
    m_modified = true;
}

void PhoneNumber::copyPhoneNumberData()
{
    // The settings constructor takes the country first and the number second, the same order used
    // in correct().
    m_modifiedData = std::make_shared<object_library::PhoneNumberSettings>(m_phoneNumberData->getCountry(),
                                                                           m_phoneNumberData->getPhoneNumber());
}

void PhoneNumber::refresh()
{
    changeState(shared::REFRESHING_STATE);
    // Unlike save() and correct(), the fetch is assigned to the container rather than connected
    // here; processSuccessfulResponse() reads it back through getTransaction().
    auto request = command_library::AccountCommandsFactory::getInstance()->createGetPhoneNumber(signedInJid());
    RequestTimeout::apply(*request);
    assignTransaction(request);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void PhoneNumber::processSuccessfulResponse()
{
    const auto request = std::dynamic_pointer_cast<command_library::GetPhoneNumber>(getTransaction());
    // A reply of the wrong type or without settings leaves the previous confirmed data and any
    // staged edit as they were, in FAILED state.
    if (!request || !request->getSettings()) {
        logCastError();
        LOG_ENTRY(ERROR) << "AccountManager: Error loading phone number..";
        changeState(shared::FAILED_STATE);
        return;
    }
    m_phoneNumberData = request->getSettings();
    m_modified = false;
    // A successful fetch wins over staged edits: they are dropped, not merged.
    m_modifiedData.reset();
    changeState(shared::LOADED_STATE);
}

void PhoneNumber::save()
{
    if (!m_modifiedData) {
        // With nothing staged, no request goes out, but the verdict is still given at once, so a
        // caller waiting for notifyDataSaved is never left waiting.
        Q_EMIT notifyDataSaved(true);
        return;
    }
    auto request =
        command_library::AccountCommandsFactory::getInstance()->createSetPhoneNumber(m_modifiedData, signedInJid());
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhoneNumber::onSaveResponseReady);
    send(request);
}

void PhoneNumber::onSaveResponseReady(Transaction::TransactionResult result)
{
    // Only a confirmed save counts: an unanswered one may not have been
    // stored, so the edit stays staged for the next save.
    if (result != Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyDataSaved(false);
        return;
    }
    auto* request = dynamic_cast<command_library::SetPhoneNumber*>(sender());
    // If the sender cannot be cast, the staged copy is taken as what was sent.
    const auto sent = request ? request->getSettings() : m_modifiedData;
    // The sent object is the staged one unless a fetch or a discard came
    // between; either way the confirmed data is never left empty.
    if (sent)
        m_phoneNumberData = sent;
    // Example: save sends staged object S; the user discards and edits again, creating T. The
    // answer confirms S, but T is not S, so T and the modified flag stay for the next save.
    if (!m_modifiedData || m_modifiedData == sent) {
        m_modifiedData.reset();
        m_modified = false;
    }
    Q_EMIT notifyDataSaved(true);
}

void PhoneNumber::discardChanges()
{
    m_modifiedData.reset();
    m_modified = false;
}

void PhoneNumber::correct(const QString& number, const QString& country)
{
    auto settings = std::make_shared<object_library::PhoneNumberSettings>(country, number);
    auto request = std::make_shared<command_library::CorrectPhoneNumber>(settings, signedInJid());
    connect(request.get(), &Transaction::notifyResponseReady, this, &PhoneNumber::onCorrectResponseReady);
    send(request);
}

void PhoneNumber::onCorrectResponseReady(Transaction::TransactionResult result)
{
    auto* request = dynamic_cast<command_library::CorrectPhoneNumber*>(sender());
    // An error or no answer gives no correction.
    if (result != Transaction::TRANSACTION_SUCCESS || !request || !request->getSettings()) {
        // An empty string is the signal for no correction, whether the request failed, timed out
        // or came back without settings.
        Q_EMIT notifyNumberCorrected(QString());
        return;
    }
    Q_EMIT notifyNumberCorrected(request->getSettings()->getPhoneNumber());
}

} // namespace account_manager
