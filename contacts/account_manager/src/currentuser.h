// The signed-in user seen as a contact: the chosen presence status and the
// presence sent for it, invisibility through the privacy lists, automatic
// away, a nickname and a personal message that are edited and then saved, a
// staged new avatar, and the user's phone number and service account.
//
// While the chosen status is offline every presence sent is the unavailable
// one with the invisibility marker, whatever operation sends it: an
// invisible user is never announced as available.
#pragma once

#include "error_codes/errorcodes.h"
#include "object_library/availabilitydata.h"
#include "shared_holders/contactbase.h"

namespace object_library {
class AvatarData;
}

namespace account_manager {

class PhoneNumber;
class VelmoraAccount;
class WritableProfile;

class CurrentUser : public shared::ContactBase
{
    Q_OBJECT
public:
    CurrentUser(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    ~CurrentUser() override;

    object_library::PresenceStatusEnum getPresenceStatus() const { return m_presenceStatus; }
    void setPresenceStatus(const object_library::PresenceStatusEnum& status);
    void sendUserPresence();
    void sendUserPresence(object_library::PresenceStatus status, bool unavailable);
    // Automatic away; the idle watch of the platform layer calls it.
    bool onAwayTimerTriggered(bool idle);

    // Adds the bit (bits are never removed) and, when send is true, sends
    // the presence again.
    virtual void setCapability(shared::JabberUser::JabberUserCapabilities capability, bool send);
    using shared::JabberUser::setCapability;

    QString getAlias() const;
    void setAlias(QString alias);
    QString getPersonalMessage() const override;
    void setPersonalMessage(QString message);
    QString getName() const override;

    AvatarPtr getAvatar() override;
    void setAvatar(std::shared_ptr<object_library::AvatarData> avatar);
    void removeAvatar();

    std::shared_ptr<WritableProfile> getWritableProfile();
    std::shared_ptr<PhoneNumber> getPhoneNumber() const { return m_phoneNumber; }
    std::shared_ptr<VelmoraAccount> getVelmoraAccount() { return m_velmoraAccount; }

    void emitAliasUpdated();
    void emitPersonalMessageUpdated();

    // What the account manager takes over from the profile at start-up.
    void setSavedPersonalMessage(const QString& message) { m_savedPersonalMessage = message; }
    void setSavedAlias(const QString& alias) { m_savedAlias = alias; }
    bool isPresenceSent() const { return m_presenceSent; }

    virtual bool save() = 0;
    virtual void saveOnlyAvatar() = 0;
    virtual bool isSavingAvatar() = 0;
    virtual QByteArray getLastAvatarData() = 0;
    virtual void saveReceivedAlias() = 0;
    virtual void discardChanges() = 0;

    // The priority of a presence by its status.
    static int priorityOf(object_library::PresenceStatus status);

Q_SIGNALS:
    void notifyPersonalMessageUpdated(const shared::ContactBase& contact);
    void notifySaveCompleted(bool ok, error_codes::CurrentUserSaveError error);
    void notifyAvatarSaveCompleted(bool ok, error_codes::CurrentUserSaveError error);
    void notifyPasswordChanged(QString password);

protected:
    std::shared_ptr<VelmoraAccount> m_velmoraAccount;
    std::shared_ptr<PhoneNumber> m_phoneNumber;
    object_library::PresenceStatusEnum m_presenceStatus;
    object_library::PresenceStatusEnum m_rememberedStatus;
    QString m_savedPersonalMessage;
    QString m_stagedPersonalMessage;
    bool m_personalMessageStaged = false;
    QString m_savedAlias;
    QString m_stagedAlias;
    bool m_aliasStaged = false;
    std::shared_ptr<object_library::AvatarData> m_stagedAvatar;
    bool m_avatarStaged = false;
    bool m_presenceSent = false;
};

} // namespace account_manager
