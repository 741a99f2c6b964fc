/*
 * The user's own profile on top of ProfileBase's fetching. setField() stages edits both in a
 * whole-profile copy and in a map of only the touched keys. save() first makes sure the stored
 * profile is known, reading it if the sign-in read failed or is still pending, then sendSave()
 * lays the touched keys over the profile as last read and sends a private copy of the result.
 * onTransactionReady() makes the confirmed copy the profile readers see, and clears the staged
 * edits only if none came after the send. processErrorResponse() turns a missing stored profile
 * into an empty one.
 */
#include "writableprofile.h"

#include "account_manager/requesttimeout.h"
#include "command_library/accountcommandsfactory.h"
#include "command_library/errordescription.h"
#include "command_library/profilecommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/profiledata.h"

namespace account_manager {

using command_library::Transaction;

WritableProfile::WritableProfile(std::shared_ptr<object_library::JabberId> jid)
    : shared::ProfileBase(std::move(jid), MINIMUM_REFRESH_SECONDS)
{
}

void WritableProfile::refresh()
{
    // refresh() honours the minimum interval between fetches given at construction
    // (MINIMUM_REFRESH_SECONDS, 30); refreshNow() asks for an immediate fetch.
    request(getMinimumSeconds());
}

void WritableProfile::refreshNow()
{
    request(IMMEDIATE_REFRESH_SECONDS);
}

void WritableProfile::request(int minimumSeconds)
{
    LOG_ENTRY(DEBUG) << "Asking refresh of Profile for JID " << (getJabberId() ? getJabberId()->toString() : QString());
    auto fetch = std::make_shared<command_library::GetProfile>(getJabberId());
    RequestTimeout::apply(*fetch);
    refreshImplementation(fetch, minimumSeconds);
}

void WritableProfile::setField(const QString& key, const QString& value)
{
    if (!m_modifiedData)
        copyProfileData();
    m_modifiedData->setField(key, value);
    // Only touched keys go into m_edits, so they can be laid on whatever profile a later read
    // returns. Setting the same key twice keeps the last value.
    m_edits.insert(key, value);
    m_modified = true;
    // Marks edits made while a save is travelling, so its answer does not clear them.
    m_editedSinceSent = true;
}

void WritableProfile::copyProfileData()
{
    m_modifiedData = std::make_shared<object_library::ProfileData>();
    if (hasProfileData()) {
        const QMap<QString, QString> fields = getAllFields();
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            m_modifiedData->setField(it.key(), it.value());
    } else {
        // With no profile read yet, an empty confirmed profile is set, so later reads of the
        // stored fields have something to read.
        setProfileData(std::make_shared<object_library::ProfileData>());
    }
}

void WritableProfile::save()
{
    if (!m_modifiedData) {
        LOG_ENTRY(DEBUG) << "AccountManager: Profile save: nothing to save";
        return;
    }
    // A read for an earlier save is still pending. Its answer calls sendSave(), which picks up
    // these newer edits from m_edits, so no second read is sent.
    if (m_readBeforeSave)
        return;  // the save goes out once the stored profile is read
    // The read at sign-in failed or is still unanswered: what the server
    // holds is unknown, and stored over, the fields the user did not touch
    // would be gone.
    const bool storedUnknown = getState() == shared::FAILED_STATE
                               || (getState() == shared::INITIAL_STATE && getTransaction());
    if (storedUnknown) {
        LOG_ENTRY(DEBUG) << "AccountManager: Profile save: reading the stored profile first";
        m_readBeforeSave = std::make_shared<command_library::GetProfile>(getJabberId());
        RequestTimeout::apply(*m_readBeforeSave);
        connect(m_readBeforeSave.get(), &Transaction::notifyResponseReady, this, &WritableProfile::onStoredProfileRead);
        command_processor::CommandProcessor::getInstance()->addCommand(m_readBeforeSave);
        return;
    }
    sendSave();
}

void WritableProfile::onStoredProfileRead(Transaction::TransactionResult result)
{
    const auto read = m_readBeforeSave;
    // Only the answer to the current read counts; a stale or foreign sender is ignored.
    if (!read || sender() != read.get())
        return;
    m_readBeforeSave.reset();
    const auto error = read->getError();
    if (result == Transaction::TRANSACTION_SUCCESS && read->getProfileData()) {
        setProfileData(read->getProfileData());
    } else if (result == Transaction::TRANSACTION_ERROR && error
               && error->getCondition().getValue() == command_library::ITEM_NOT_FOUND) {
        // item-not-found means nothing is stored yet, so the edits go onto an empty profile.
        setProfileData(std::make_shared<object_library::ProfileData>());
    } else {
        LOG_ENTRY(ERROR) << "AccountManager: the stored profile could not be read; the profile is not saved";
        // No store is sent and the edits stay staged, so a later save can try again.
        Q_EMIT notifyProfileSaved(false);
        return;
    }
    changeState(shared::LOADED_STATE);
    Q_EMIT notifyProfileChanged();
    sendSave();
}

void WritableProfile::sendSave()
{
    if (!m_modifiedData) {
        // Dropped while the stored profile was read: nothing to store.
        Q_EMIT notifyProfileSaved(true);
        return;
    }
    // The stored profile as last read, with every edit not yet confirmed.
    auto whole = std::make_shared<object_library::ProfileData>();
    const QMap<QString, QString> stored = getAllFields();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        whole->setField(it.key(), it.value());
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it)
        whole->setField(it.key(), it.value());
    // Example: stored nickname=Ally and status=x, with edits status=y, give a whole profile of
    // nickname=Ally and status=y.
    m_modifiedData = whole;
    // The request carries a copy: edits made while it travels stay staged
    // and the answer confirms exactly what was sent.
    m_sentData = std::make_shared<object_library::ProfileData>(*m_modifiedData);
    // Cleared only now, so an edit between this send and its answer sets it again.
    m_editedSinceSent = false;
    auto request = command_library::AccountCommandsFactory::getInstance()->createSetProfile(m_sentData);
    RequestTimeout::apply(*request);
    connect(request.get(), &Transaction::notifyResponseReady, this, &WritableProfile::onTransactionReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void WritableProfile::onTransactionReady(Transaction::TransactionResult result)
{
    if (result != Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(ERROR) << "AccountManager: Error saving profile";
        Q_EMIT notifyProfileSaved(false);
        return;
    }
    LOG_ENTRY(DEBUG) << "AccountManager: Profile saved successfully";
    auto* request = dynamic_cast<command_library::SetProfile*>(sender());
    // Without a castable sender, the copy kept at send time is taken as confirmed.
    const auto confirmed = request ? request->getProfileData() : m_sentData;
    if (confirmed)
        setProfileData(confirmed);
    // Edits after the send keep everything staged, including m_edits. The next save sends them
    // over the newly confirmed profile.
    if (!m_editedSinceSent) {
        m_modifiedData.reset();
        m_edits.clear();
        m_modified = false;
    }
    m_sentData.reset();
    Q_EMIT notifyProfileSaved(true);
}

void WritableProfile::discardChanges()
{
    m_modifiedData.reset();
    m_edits.clear();
    m_modified = false;
    m_editedSinceSent = false;
}

void WritableProfile::processErrorResponse()
{
    const auto error = getTransaction() ? getTransaction()->getError() : nullptr;
    if (error && error->getCondition().getValue() == command_library::ITEM_NOT_FOUND) {
        // No profile on the server yet: an empty one.
        setProfileData(std::make_shared<object_library::ProfileData>());
        changeState(shared::LOADED_STATE);
        return;
    }
    // Any other error is left to the base class's handling.
    shared::ProfileBase::processErrorResponse();
}

} // namespace account_manager
