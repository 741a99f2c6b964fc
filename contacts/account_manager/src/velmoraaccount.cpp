/*
 * Keeps the service account's registration data as a confirmed object plus a staged copy created
 * by the first setter; every getter reads the staged copy while one exists. refresh() fetches the
 * data, and processSuccessfulResponse() stores a private copy of it and drops staged edits. save()
 * sends the confirmed and staged objects together, and onSaveResponseReady() takes over what was
 * sent only on a confirmed answer, comparing the old and new passwords to report whether the
 * password changed.
 */
#include "velmoraaccount.h"

#include "account_manager/requesttimeout.h"
#include "command_library/accountcommands.h"
#include "command_library/accountcommandsfactory.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/velmoralogindata.h"
#include "translator/sessionidentity.h"

namespace account_manager {

using command_library::Transaction;
using object_library::VelmoraLoginData;

namespace {

// A field-by-field copy, so the confirmed data, the staged copy and a request's objects never
// share one instance.
std::shared_ptr<VelmoraLoginData> copyOf(const VelmoraLoginData& data)
{
    auto copy = std::make_shared<VelmoraLoginData>();
    copy->setUsername(data.getUsername());
    copy->setPassword(data.getPassword());
    copy->setFullName(data.getFullName());
    copy->setEmail(data.getEmail());
    return copy;
}

} // namespace

VelmoraAccount::VelmoraAccount()
    : shared::DataContainer(true)
{
}

VelmoraAccount::~VelmoraAccount() = default;

std::shared_ptr<VelmoraLoginData> VelmoraAccount::current() const
{
    // Both pointers are null until the first fetch or edit, which is why every getter falls back
    // to an empty string.
    return m_modifiedData ? m_modifiedData : m_loginData;
}

QString VelmoraAccount::getUsername() const
{
    return current() ? current()->getUsername() : QString();
}

QString VelmoraAccount::getPassword() const
{
    return current() ? current()->getPassword() : QString();
}

QString VelmoraAccount::getEmail() const
{
    return current() ? current()->getEmail() : QString();
}

QString VelmoraAccount::getFullName() const
{
    return current() ? current()->getFullName() : QString();
}

void VelmoraAccount::setPassword(const QString& password)
{
    if (!m_modifiedData)
        copyLoginData();
    m_modifiedData->setPassword(password);
    m_modified = true;
}

void VelmoraAccount::setEmail(const QString& email)
{
    if (!m_modifiedData)
        copyLoginData();
    m_modifiedData->setEmail(email);
    m_modified = true;
}

void VelmoraAccount::setFullName(const QString& fullName)
{
    if (!m_modifiedData)
        copyLoginData();
    m_modifiedData->setFullName(fullName);
    m_modified = true;
}

void VelmoraAccount::copyLoginData()
{
    if (m_loginData) {
        m_modifiedData = copyOf(*m_loginData);
        return;
    }
    // Without confirmed data both get empty objects, so a later save has a previous object to send
    // and the password comparison has something to compare against.
    m_modifiedData = std::make_shared<VelmoraLoginData>();
    m_loginData = std::make_shared<VelmoraLoginData>();
}

void VelmoraAccount::cleanModifiedFlags()
{
    m_modifiedData.reset();
    m_modified = false;
}

void VelmoraAccount::refresh()
{
    changeState(shared::REFRESHING_STATE);
    auto request = command_library::AccountCommandsFactory::getInstance()->createGetRegistrationSettings(
        translator::SessionIdentity::currentUser());
    RequestTimeout::apply(*request);
    assignTransaction(request);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void VelmoraAccount::processSuccessfulResponse()
{
    const auto request = std::dynamic_pointer_cast<command_library::GetRegistrationSettings>(getTransaction());
    if (!request || !request->getLoginData()) {
        logCastError();
        changeState(shared::FAILED_STATE);
        return;
    }
    // The fetched data is copied rather than kept, so the request's object and the confirmed data
    // stay apart.
    m_loginData = copyOf(*request->getLoginData());
    cleanModifiedFlags();
    changeState(shared::LOADED_STATE);
}

void VelmoraAccount::save()
{
    // Nothing staged means no request and no notifyDataSaved at all. A caller must not wait for a
    // verdict in that case.
    if (!m_modifiedData)
        return;
    auto request = command_library::AccountCommandsFactory::getInstance()->createSetRegistrationSettings(
        m_loginData, m_modifiedData, translator::SessionIdentity::currentUser());
    RequestTimeout::apply(*request);
    connect(request.get(), &Transaction::notifyResponseReady, this, &VelmoraAccount::onSaveResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void VelmoraAccount::onSaveResponseReady(Transaction::TransactionResult result)
{
    // An unanswered save may not have been stored (a new password above
    // all), so only a confirmed one is taken over.
    if (result != Transaction::TRANSACTION_SUCCESS) {
        Q_EMIT notifyDataSaved(false, false);
        return;
    }
    auto* request = dynamic_cast<command_library::SetRegistrationSettings*>(sender());
    // Without a castable sender, the staged and confirmed objects stand in for what the request
    // carried.
    const auto sent = request ? request->getLoginData() : m_modifiedData;
    const auto previous = request ? request->getPreviousData() : m_loginData;
    if (!sent) {
        // Confirmed, but with nothing known to take over: reported as saved, with no password
        // change.
        Q_EMIT notifyDataSaved(true, false);
        return;
    }
    // Example: previous password "a", sent "b" gives true; equal passwords, or no previous data,
    // give false.
    const bool passwordChanged = previous && previous->getPassword() != sent->getPassword();
    // The sent object itself becomes the confirmed data; no copy is made.
    m_loginData = sent;
    // Edits made after the request left stay staged.
    if (!m_modifiedData || m_modifiedData == sent)
        cleanModifiedFlags();
    Q_EMIT notifyDataSaved(true, passwordChanged);
}

QString VelmoraAccount::toString() const
{
    // The state is printed as its number from getState().
    return QStringLiteral("VelmoraAccount [user]: ") + getUsername() + QStringLiteral(" [state]: ")
           + QString::number(getState());
}

} // namespace account_manager
