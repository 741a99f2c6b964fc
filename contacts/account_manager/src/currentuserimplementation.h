// The concrete signed-in user: carries out what the windows stage. save()
// commits the nickname and personal message and stores the edited profile,
// phone number and account data with one verdict for the three; the avatar
// is uploaded or removed on its own with its own verdict. A new password
// that the account save confirms is kept in the secret service when the
// user asked to remember it, and announced.
#pragma once

#include "account_manager/currentuser.h"

namespace account_manager {

class CurrentUserImplementation : public CurrentUser
{
    Q_OBJECT
public:
    // The states of one part of a save.
    enum PartState { NOT_STARTED = 0, SAVING = 1, SAVED = 2, FAILED = 3 };
    // The states of the avatar save; UPLOADED waits for the avatar's refresh.
    enum AvatarState { AVATAR_NONE = 0, AVATAR_SAVING = 1, AVATAR_DONE = 2, AVATAR_FAILED = 3, AVATAR_UPLOADED = 4 };

    CurrentUserImplementation(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    ~CurrentUserImplementation() override;

    bool save() override;
    void saveOnlyAvatar() override;
    bool isSavingAvatar() override;
    QByteArray getLastAvatarData() override;
    void saveReceivedAlias() override;
    void discardChanges() override;

    int getAvatarSaveState() const { return m_avatarSaveState; }

private Q_SLOTS:
    void onAvatarSaved(bool ok);
    void onAvatarRemoved(bool ok);
    void onProfileSaveCompleted(bool ok);
    void onPhoneNumberSaveCompleted(bool ok);
    void onAccountSaveCompleted(bool succeeded, bool passwordChanged);
    void onAvatarRefreshed();

private:
    bool commitAlias();
    void checkSaveState();
    void emitSaveFailed();
    void saveAvatar();
    void checkAvatarSaveState();
    void rememberPassword(const QString& password);

    int m_profileSaveState = NOT_STARTED;
    int m_phoneNumberSaveState = NOT_STARTED;
    int m_accountSaveState = NOT_STARTED;
    int m_avatarSaveState = AVATAR_NONE;
    // Whether the last accepted save still owes its verdict.
    bool m_verdictOwed = false;
};

} // namespace account_manager
