// One entry of the user's contact list: the roster item the server sent, the
// resources the contact is signed in with (each with its latest presence),
// the last presence received from any of them and the contact's last
// activity as the server answered it. From these it derives the presence
// shown, the display name, whether the contact is notifiable and, through
// the contact policy, what the user may do with it.
#pragma once

#include "command_library/transaction.h"
#include "shared_holders/contactbase.h"
#include "stringenum/stringenum.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace object_library {
class RosterItemData;
}

namespace roster {

enum SubscriptionStatusValue : int {
    SUBSCRIPTION_NONE = 0,
    SUBSCRIPTION_TO = 1,
    SUBSCRIPTION_FROM = 2,
    SUBSCRIPTION_BOTH = 3,
};

struct SubscriptionStatusInitializer {
    static void initDescriptions(QMap<SubscriptionStatusValue, QString>& map);
    static const SubscriptionStatusValue defaultValue;
    static const QString defaultDescription;
};

using SubscriptionStatus = shared::StringEnum<SubscriptionStatusInitializer>;

class Contact : public shared::ContactBase
{
    Q_OBJECT
public:
    Contact(std::shared_ptr<object_library::JabberId> jid, std::shared_ptr<object_library::RosterItemData> item);
    // Copies the base part only.
    Contact(const Contact& other);
    ~Contact() override;

    std::shared_ptr<object_library::AvailabilityData> getAvailabilityData() const override;
    std::shared_ptr<shared::ProfileBase> getProfile() override;
    AvatarPtr getAvatar() override;
    QString getShowDescription() const override;
    QString getPresenceDescription() const override { return getShowDescription(); }
    int getShowValue() const override;
    QString getPersonalMessage() const override;
    shared::DeviceType getMainDevice() override;

    QString getName() const override;
    unsigned long getCapabilities() const override;
    bool hasCapability(unsigned long capability) const override;

    virtual void remove();

    QString getAvailabilityString() const;
    QString getNickname() const;
    QString getProfileAlias() const;
    QList<QString> getGroupList() const;
    bool isNotifiable() const;
    SubscriptionStatus getSubscriptionStatus() const;
    bool pendingSubscription() const;
    bool isGroupchatSupported() const;
    std::shared_ptr<object_library::JabberId> getLocatableResourceJid() const;
    std::shared_ptr<object_library::JabberId> getPriorJid() const;

    std::shared_ptr<object_library::RosterItemData> getRosterItem() const { return m_item; }
    // The roster item, made from the contact's address when there is none.
    std::shared_ptr<object_library::RosterItemData> ensureRosterItem();
    void setData(std::shared_ptr<object_library::RosterItemData> item);
    void setAvailabilityData(std::shared_ptr<object_library::AvailabilityData> availability);
    std::shared_ptr<object_library::AvailabilityData> getLastReceivedPresence() const { return m_lastPresence; }
    void setAsk(const QString& ask);

    void firePresenceUpdated();
    void fireNameUpdated();

    void requestLastSeen();
    QDateTime getLastSeenDate() const { return m_lastSeen; }
    void setLastSeenDate(const QDateTime& date);

Q_SIGNALS:
    void notifyLastSeenUpdated();

public Q_SLOTS:
    void onUpdate(std::shared_ptr<object_library::RosterItemData> pData);
    void onUpdatePresence(std::shared_ptr<object_library::JabberId> pJid,
                          std::shared_ptr<object_library::AvailabilityData> pAvailability);
    void onProfileStateChanged(shared::DataContainerStates, shared::DataContainerStates newState);
    virtual void onLastSeenResponseReady(command_library::Transaction::TransactionResult result);

private:
    void initializeProfile();
    // The held profile, taken from the profile manager when none is held and
    // then refreshed at once or, for a contact just made, soon.
    std::shared_ptr<shared::ProfileBase> holdProfile(bool refreshAtOnce);
    static bool shownOffline(int show) { return show == 4 || show == 6; }

    std::shared_ptr<object_library::RosterItemData> m_item;
    std::shared_ptr<object_library::AvailabilityData> m_lastPresence;
    QDateTime m_lastSeen;
    std::shared_ptr<shared::ProfileBase> m_profile;
    AvatarPtr m_avatarHolder;
};

} // namespace roster
