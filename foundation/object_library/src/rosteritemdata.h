// One roster item (RFC 3921). Each field knows whether it was given since
// construction: a field not given is absent from the item the roster
// translator writes, so an item built for a change carries only that change.
#pragma once

#include "object_library/jabberid.h"

#include <QList>
#include <QString>

#include <memory>

namespace object_library {

class RosterItemData
{
public:
    explicit RosterItemData(std::shared_ptr<JabberId> contact);

    void setNickname(const QString& nickname);
    void setGroups(const QList<QString>& groups);
    void setSubscription(const QString& subscription);
    void setAsk(const QString& ask);
    void setContactJid(std::shared_ptr<JabberId> contact) { m_contactJid = std::move(contact); }

    QString getAsk() const { return m_ask; }
    // The subscription state, or "remove" in an item that deletes the contact.
    QString getSubscription() const { return m_subscription; }
    QList<QString> getGroups() const { return m_groups; }
    QString getNickname() const { return m_nickname; }
    bool isNicknameGiven() const { return m_nicknameGiven; }
    bool isGroupsGiven() const { return m_groupsGiven; }
    bool isSubscriptionGiven() const { return m_subscriptionGiven; }
    bool isAskGiven() const { return m_askGiven; }
    std::shared_ptr<JabberId> getContactJid() const { return m_contactJid; }

private:
    QString m_ask;
    QString m_subscription;
    QList<QString> m_groups;
    QString m_nickname;
    bool m_nicknameGiven = false;
    bool m_groupsGiven = false;
    bool m_subscriptionGiven = false;
    bool m_askGiven = false;
    std::shared_ptr<JabberId> m_contactJid;
};

} // namespace object_library
