// One named group of the contact list, and the orders a list of contacts
// can be sorted in.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace roster {

class Contact;

// The only values getItems accepts; any other gives an empty list.
enum RosterSortOptions : int {
    SORT_BY_NAME = 0,
    SORT_BY_STATUS = 1,
    SORT_BY_COMMUNITY = 2,
};

class ContactGroup : public QObject
{
    Q_OBJECT
public:
    explicit ContactGroup(const QString& name);
    ~ContactGroup() override;
    ContactGroup& operator=(const ContactGroup& other);

    QString getName() const { return m_name; }

    // Looks up by the address's bare form; null for a null or absent address.
    virtual std::shared_ptr<Contact> getItem(std::shared_ptr<object_library::JabberId> jid) const;
    // The members in that order; equal keys in descending bare-address order.
    virtual QList<std::shared_ptr<Contact>> getItems(RosterSortOptions options) const;
    QList<std::shared_ptr<Contact>> getContacts() const;
    virtual bool addItem(std::shared_ptr<Contact> contact);
    virtual bool removeItem(std::shared_ptr<Contact> contact);
    virtual void removeAllItems();
    // Counts null entries too, unlike getContacts.
    virtual int count() const { return m_members.size(); }
    int countOnLine() const;
    virtual unsigned long getCapabilities() const;
    virtual bool hasCapability(unsigned long capability) const;

    // Both ask the roster manager to rewrite the group; neither changes the local member map.
    bool appendContact(std::shared_ptr<Contact> contact);
    bool removeContact(std::shared_ptr<Contact> contact);

Q_SIGNALS:
    // Emitted only from onContactUpdated, never from addItem or removeItem.
    void notifyContactAdded(std::shared_ptr<roster::Contact> contact);
    void notifyContactRemoved(std::shared_ptr<roster::Contact> contact);

public Q_SLOTS:
    void onContactUpdated(std::shared_ptr<roster::Contact> contact);

private:
    // Keyed by bare address, so ordered by it.
    QMap<QString, std::shared_ptr<Contact>> m_members;
    QString m_name;
};

} // namespace roster
