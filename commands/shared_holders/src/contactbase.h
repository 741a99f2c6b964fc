// A user the client follows: its resources by name with their latest
// presences, a profile holder, an avatar holder and, on demand, a holder of
// the big avatar. Base of the roster contact, the signed-in user and the
// call manager's temporary contact. The presence getters read the resource
// whose name sorts first.
#pragma once

#include "shared_holders/datacontainer.h"
#include "shared_holders/jabberuser.h"
#include "shared_holders/resource.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace shared {

class ProfileBase;
class AvatarBase;
class ContactBase;

// Told of one contact's name and presence changes, right after the signals
// that say so: what a list with a row per contact follows instead of two
// signal connections per row, for rosters of thousands.
class ContactObserver
{
public:
    virtual ~ContactObserver() = default;
    virtual void contactNameUpdated(const ContactBase& contact) = 0;
    virtual void contactPresenceUpdated(const ContactBase& contact) = 0;
};

class ContactBase : public QObject, public JabberUser
{
    Q_OBJECT
public:
    using AvatarPtr = std::shared_ptr<AvatarBase>;

    ContactBase(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                std::shared_ptr<ProfileBase> profile, AvatarPtr avatar);
    ContactBase(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    // A new object without parent or connections, with the same data.
    ContactBase(const ContactBase& other);
    ~ContactBase() override;

    virtual std::shared_ptr<object_library::AvailabilityData> getAvailabilityData() const;
    virtual void updatePresence(std::shared_ptr<object_library::JabberId> jid,
                                std::shared_ptr<object_library::AvailabilityData> availability);
    virtual std::shared_ptr<ProfileBase> getProfile() { return m_profile; }
    virtual AvatarPtr getAvatar() { return m_avatar; }
    virtual AvatarPtr getBigAvatar();
    virtual QString getShowDescription() const;
    virtual QString getPresenceDescription() const { return QString(); }
    virtual int getShowValue() const;
    virtual bool getIsVelmoraOutContact() const { return false; }
    virtual QString getPersonalMessage() const;
    virtual bool getIsSipContact() { return false; }
    virtual DeviceType getMainDevice();
    virtual DataContainerStates getState() const { return m_state; }
    // Emits notifyStateChanged every time, also without a change.
    virtual void setState(DataContainerStates state);

    QList<std::shared_ptr<Resource>> getResources() const { return m_resources.values(); }
    // The resource with every bit of the capability, the highest priority and
    // then the latest presence; none when no resource qualifies.
    std::shared_ptr<Resource> getResourceWithCapability(unsigned long capability) const;
    bool isBotContact() const;

    // The avatar subsystem sits above this one; it registers the source of
    // big-avatar holders at start-up.
    using BigAvatarSource = std::function<AvatarPtr(std::shared_ptr<object_library::JabberId>)>;
    static void setBigAvatarSource(BigAvatarSource source);
    // Likewise the source of the one shared avatar holder of an address;
    // without a source there is no avatar holder.
    using AvatarSource = std::function<AvatarPtr(std::shared_ptr<object_library::JabberId>)>;
    static void setAvatarSource(AvatarSource source);
    static AvatarPtr avatarFromSource(std::shared_ptr<object_library::JabberId> jid);

    // An observer is told until it is removed; one removed while others are
    // being told is not told any more.
    void addObserver(ContactObserver* observer);
    void removeObserver(ContactObserver* observer);

Q_SIGNALS:
    void notifyPresenceUpdated(const shared::ContactBase& contact);
    void notifyNameUpdated(const shared::ContactBase& contact);
    void notifyStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);

protected:
    void setAvatarHolder(AvatarPtr avatar) { m_avatar = std::move(avatar); }
    // Emit notifyPresenceUpdated / notifyNameUpdated and tell the observers.
    void announcePresenceUpdated();
    void announceNameUpdated();

protected Q_SLOTS:
    void onAvatarChangedContactBase(QByteArray data, QString mime);

private:
    std::shared_ptr<Resource> firstResource() const;

    std::shared_ptr<ProfileBase> m_profile;
    QMap<QString, std::shared_ptr<Resource>> m_resources;
    AvatarPtr m_avatar;
    AvatarPtr m_bigAvatar;
    DataContainerStates m_state = INITIAL_STATE;
    std::vector<ContactObserver*> m_observers;
};

} // namespace shared
