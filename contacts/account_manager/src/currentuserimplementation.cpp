/*
 * Saves the signed-in user's edits. save() marks each modified part among profile, phone number
 * and service account as saving, starts those parts, and commits the staged nickname and personal
 * message. checkSaveState gathers the parts' answers and emits notifySaveCompleted once per save,
 * with a bitmask of the failed parts. The avatar is saved separately: saveOnlyAvatar uploads or
 * removes the staged avatar through the holder connected in the constructor.
 * notifyAvatarSaveCompleted follows once that holder's signals leave no upload or refresh pending.
 * discardChanges drops staged values and the parts' edits.
 */
#include "currentuserimplementation.h"

#include "account_manager/phonenumber.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"

namespace account_manager {

// getAvatar creates the holder here and its three signals are connected once. When it returns
// none, nothing is connected, and saveOnlyAvatar reports failure.
CurrentUserImplementation::CurrentUserImplementation(std::shared_ptr<object_library::JabberId> jid,
                                                     const QString& name)
    : CurrentUser(std::move(jid), name)
{
    if (const auto avatar = getAvatar()) {
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarRemoved, this,
                &CurrentUserImplementation::onAvatarRemoved);
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarSaved, this, &CurrentUserImplementation::onAvatarSaved);
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarRefreshed, this,
                &CurrentUserImplementation::onAvatarRefreshed);
    }
}

CurrentUserImplementation::~CurrentUserImplementation() = default;

bool CurrentUserImplementation::save()
{
    // A second save while any part is still saving is refused with false and no signal.
    if (m_profileSaveState == SAVING || m_phoneNumberSaveState == SAVING || m_accountSaveState == SAVING)
        return false;
    const auto profile = getWritableProfile();
    // Every part to send is marked before any starts, so that an answer
    // given at once cannot end the save while later parts wait to start.
    m_profileSaveState = profile && profile->isModified() ? SAVING : NOT_STARTED;
    m_phoneNumberSaveState = m_phoneNumber && m_phoneNumber->isModified() ? SAVING : NOT_STARTED;
    m_accountSaveState = m_velmoraAccount && m_velmoraAccount->isModified() ? SAVING : NOT_STARTED;
    m_verdictOwed = true;

    if (m_profileSaveState == SAVING) {
        // UniqueConnection keeps a repeated save from connecting the handler twice; each handler
        // disconnects itself when its answer comes.
        connect(profile.get(), &WritableProfile::notifyProfileSaved, this,
                &CurrentUserImplementation::onProfileSaveCompleted, Qt::UniqueConnection);
        profile->save();
    }
    // Staged nickname or personal message changes are committed. When either changed, they are
    // sent in a new presence at once, without waiting for the profile save.
    if (commitAlias())
        sendUserPresence();
    if (m_phoneNumberSaveState == SAVING) {
        connect(m_phoneNumber.get(), &PhoneNumber::notifyDataSaved, this,
                &CurrentUserImplementation::onPhoneNumberSaveCompleted, Qt::UniqueConnection);
        m_phoneNumber->save();
    }
    if (m_accountSaveState == SAVING) {
        connect(m_velmoraAccount.get(), &VelmoraAccount::notifyDataSaved, this,
                &CurrentUserImplementation::onAccountSaveCompleted, Qt::UniqueConnection);
        m_velmoraAccount->save();
    }
    // With no part modified, every state is NOT_STARTED and this emits success at once. Example:
    // with only the phone number modified, the phone is SAVING and the rest NOT_STARTED, so the
    // phone's answer alone decides the verdict.
    checkSaveState();
    return true;
}

bool CurrentUserImplementation::commitAlias()
{
    bool committed = false;
    // Each value commits only when it differs from the saved one; the result tells save whether a
    // new presence is needed.
    if (m_aliasStaged && m_stagedAlias != m_savedAlias) {
        m_aliasStaged = false;
        m_savedAlias = m_stagedAlias;
        emitAliasUpdated();
        committed = true;
    }
    if (m_personalMessageStaged && m_stagedPersonalMessage != m_savedPersonalMessage) {
        m_personalMessageStaged = false;
        m_savedPersonalMessage = m_stagedPersonalMessage;
        emitPersonalMessageUpdated();
        committed = true;
    }
    return committed;
}

void CurrentUserImplementation::saveReceivedAlias()
{
    // Commits and announces staged values, but sends no presence and saves no profile.
    commitAlias();
}

void CurrentUserImplementation::onProfileSaveCompleted(bool ok)
{
    disconnect(getWritableProfile().get(), &WritableProfile::notifyProfileSaved, this,
               &CurrentUserImplementation::onProfileSaveCompleted);
    m_profileSaveState = ok ? SAVED : FAILED;
    checkSaveState();
}

void CurrentUserImplementation::onPhoneNumberSaveCompleted(bool ok)
{
    disconnect(m_phoneNumber.get(), &PhoneNumber::notifyDataSaved, this,
               &CurrentUserImplementation::onPhoneNumberSaveCompleted);
    m_phoneNumberSaveState = ok ? SAVED : FAILED;
    checkSaveState();
}

void CurrentUserImplementation::onAccountSaveCompleted(bool succeeded, bool passwordChanged)
{
    disconnect(m_velmoraAccount.get(), &VelmoraAccount::notifyDataSaved, this,
               &CurrentUserImplementation::onAccountSaveCompleted);
    if (!succeeded) {
        m_accountSaveState = FAILED;
    } else {
        m_accountSaveState = SAVED;
        // A new password is stored only when RememberPassword is set, but notifyPasswordChanged is
        // emitted either way; a failed account save leaves the password alone.
        if (passwordChanged) {
            const QString password = m_velmoraAccount->getPassword();
            const QVariant remember = settings::SettingsManager::getApplicationSetting(settings::RememberPassword);
            if (remember.isValid() && remember.toBool())
                rememberPassword(password);
            Q_EMIT notifyPasswordChanged(password);
        }
    }
    checkSaveState();
}

void CurrentUserImplementation::rememberPassword(const QString& password)
{
    // This account's remembered password; other accounts keep theirs.
    const auto jid = getJabberId();
    const QString account = jid ? jid->getBareJabberId() : QString();
    if (settings::SettingsManager::setAccountPassword(account, password))
        return;
    // The stored password is the old one now: it would fail the next
    // sign-in, so it goes and the next sign-in asks for the password.
    LOG_ENTRY(ERROR) << "onAccountSaveCompleted" << ": the new password could not be stored; removing the stored one";
    if (!settings::SettingsManager::setAccountPassword(account, QVariant()))
        LOG_ENTRY(ERROR) << "onAccountSaveCompleted" << ": the stored password could not be removed";
}

void CurrentUserImplementation::checkSaveState()
{
    // m_verdictOwed makes one save give exactly one verdict, however many times save and the
    // handlers call in.
    if (!m_verdictOwed)
        return;
    // Example: with profile and phone saving, the profile's answer returns here while the phone is
    // still SAVING. The phone's later failure then yields a failure verdict naming the phone
    // number.
    if (m_profileSaveState == SAVING || m_phoneNumberSaveState == SAVING || m_accountSaveState == SAVING)
        return;
    m_verdictOwed = false;
    if (m_profileSaveState == FAILED || m_phoneNumberSaveState == FAILED || m_accountSaveState == FAILED) {
        emitSaveFailed();
        return;
    }
    Q_EMIT notifySaveCompleted(true, error_codes::NO_SAVE_ERROR);
}

void CurrentUserImplementation::emitSaveFailed()
{
    // Parts that are NOT_STARTED or SAVED add nothing; a profile failure and an account failure
    // together give PROFILE_SAVE_ERROR | ACCOUNT_DATA_SAVE_ERROR.
    int bits = error_codes::NO_SAVE_ERROR;
    if (m_profileSaveState == FAILED)
        bits |= error_codes::PROFILE_SAVE_ERROR;
    if (m_phoneNumberSaveState == FAILED)
        bits |= error_codes::PHONE_NUMBER_SAVE_ERROR;
    if (m_accountSaveState == FAILED)
        bits |= error_codes::ACCOUNT_DATA_SAVE_ERROR;
    Q_EMIT notifySaveCompleted(false, static_cast<error_codes::CurrentUserSaveError>(bits));
}

void CurrentUserImplementation::saveOnlyAvatar()
{
    const auto avatar = getAvatar();
    // Without an avatar holder that uploads, nothing could ever answer.
    if (!avatar || !avatar->canUpload()) {
        LOG_ENTRY(ERROR) << "saveAvatar" << ": HttpAvatar is null";
        Q_EMIT notifyAvatarSaveCompleted(false, error_codes::AVATAR_SAVE_ERROR);
        return;
    }
    // If saveAvatar starts nothing, the check below gives the verdict at once from the state the
    // last avatar save left.
    saveAvatar();
    checkAvatarSaveState();
}

void CurrentUserImplementation::saveAvatar()
{
    // Nothing starts when nothing is staged, or when the staged avatar is the very object the
    // holder already has; a staged null means removal.
    if (!m_avatarStaged)
        return;
    const auto avatar = getAvatar();
    if (m_stagedAvatar && m_stagedAvatar == avatar->getAvatar())
        return;
    if (m_stagedAvatar) {
        LOG_ENTRY(DEBUG) << "saveAvatar" << ": Saving avatar";
        m_avatarSaveState = AVATAR_SAVING;
        LOG_ENTRY(DEBUG) << "saveAvatar" << ": Starting file avatar saving to server";
        avatar->save(m_stagedAvatar);
        return;
    }
    LOG_ENTRY(DEBUG) << "saveAvatar" << ": Removing avatar";
    m_avatarSaveState = AVATAR_SAVING;
    avatar->removeFromServer();
}

void CurrentUserImplementation::onAvatarSaved(bool ok)
{
    // A successful upload clears the staged avatar and waits in AVATAR_UPLOADED for the holder's
    // refresh; until then isSavingAvatar is true and no verdict is emitted. A failure keeps the
    // staged avatar, so the next saveOnlyAvatar tries again.
    if (ok) {
        LOG_ENTRY(DEBUG) << "onAvatarSaved" << ": avatar save completed successfully";
        m_avatarSaveState = AVATAR_UPLOADED;
        m_stagedAvatar.reset();
        m_avatarStaged = false;
        if (const auto avatar = getAvatar())
            avatar->refresh();
    } else {
        LOG_ENTRY(DEBUG) << "onAvatarSaved" << ": avatar save failed";
        m_avatarSaveState = AVATAR_FAILED;
    }
    checkAvatarSaveState();
}

void CurrentUserImplementation::onAvatarRemoved(bool ok)
{
    // A removal needs no refresh and ends in AVATAR_DONE at once.
    if (ok) {
        LOG_ENTRY(DEBUG) << "onAvatarRemoved" << ": avatar removal completed successfully";
        m_avatarSaveState = AVATAR_DONE;
        m_stagedAvatar.reset();
        m_avatarStaged = false;
    } else {
        LOG_ENTRY(DEBUG) << "onAvatarRemoved" << ": Avatar removal failed";
        m_avatarSaveState = AVATAR_FAILED;
    }
    checkAvatarSaveState();
}

void CurrentUserImplementation::onAvatarRefreshed()
{
    // Refreshes that do not follow an upload are ignored.
    if (m_avatarSaveState != AVATAR_UPLOADED)
        return;
    m_avatarSaveState = AVATAR_DONE;
    checkAvatarSaveState();
}

void CurrentUserImplementation::checkAvatarSaveState()
{
    if (isSavingAvatar())
        return;
    if (m_avatarSaveState == AVATAR_FAILED)
        Q_EMIT notifyAvatarSaveCompleted(false, error_codes::AVATAR_SAVE_ERROR);
    else
        Q_EMIT notifyAvatarSaveCompleted(true, error_codes::NO_SAVE_ERROR);
}

bool CurrentUserImplementation::isSavingAvatar()
{
    return m_avatarSaveState == AVATAR_SAVING || m_avatarSaveState == AVATAR_UPLOADED;
}

QByteArray CurrentUserImplementation::getLastAvatarData()
{
    // While a save runs, this returns the staged image's bytes, which are empty when a removal is
    // staged; otherwise it returns the holder's current data.
    if (isSavingAvatar())
        return m_stagedAvatar ? m_stagedAvatar->getData() : QByteArray();
    const auto avatar = getAvatar();
    return avatar ? avatar->getData() : QByteArray();
}

void CurrentUserImplementation::discardChanges()
{
    // Only staged values and the parts' edits are dropped. Running save states and avatar states
    // are untouched, so answers still on the way still give their verdicts.
    m_aliasStaged = false;
    m_avatarStaged = false;
    m_personalMessageStaged = false;
    m_stagedAlias.clear();
    m_stagedPersonalMessage.clear();
    m_stagedAvatar.reset();
    if (const auto profile = getWritableProfile())
        profile->discardChanges();
    if (m_phoneNumber)
        m_phoneNumber->discardChanges();
    if (m_velmoraAccount)
        m_velmoraAccount->discardChanges();
}

} // namespace account_manager
