// The contact list and presence: fetching the roster and its hash, editing
// and acknowledging roster items, presence itself, the notifiable contacts,
// last-seen times and directory searches.
#pragma once

#include "command_library/transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace object_library {
// Only declared here: the commands hold these through shared_ptr, which needs no complete type in
// the declarations.
class RosterItemData;
class AvailabilityData;
class SearchRequestData;
class SearchResultsData;
}

namespace command_library {

// Fetches the whole contact list as a two-minute transaction; items are collected through
// addRosterItemData, and getRosterItems returns the list by value.
class GetRoster : public Transaction
{
public:
    GetRoster();
    // A null item is passed over.
    void addRosterItemData(std::shared_ptr<object_library::RosterItemData> item);
    QList<std::shared_ptr<object_library::RosterItemData>> getRosterItems() const { return m_items; }

private:
    QList<std::shared_ptr<object_library::RosterItemData>> m_items;
};

// Either one roster edit sent by this client, or, through the push constructor, this client's
// acknowledgement of an edit the server pushed; m_change tells which.
class ChangeRosterItem : public Transaction
{
public:
    // Only the push constructor sets SERVER_PUSH; the other values come from the caller of the
    // first constructor.
    enum ChangeType {
        SERVER_PUSH = 0,
        ADD_CONTACT = 1,
        RENAME_CONTACT = 2,
        REMOVE_CONTACT = 3,
        CHANGE_GROUPS = 4,
    };

    ChangeRosterItem(std::shared_ptr<object_library::RosterItemData> item,
                     std::shared_ptr<object_library::JabberId> contact, ChangeType change);
    // The acknowledgement of a roster push: sent as a plain command under the
    // push's id.
    explicit ChangeRosterItem(QString pushId);

    // An empty text keeps the id.
    void setTransactionId(QString id);
    // True for an edit built by the first constructor, false for a push acknowledgement.
    bool isATransaction() const override { return m_transactionFlag; }

    std::shared_ptr<object_library::RosterItemData> getRosterItem() const { return m_item; }
    std::shared_ptr<object_library::JabberId> getContactJid() const { return m_contact; }
    ChangeType getChangeType() const { return m_change; }

private:
    std::shared_ptr<object_library::RosterItemData> m_item;
    std::shared_ptr<object_library::JabberId> m_contact;
    ChangeType m_change;
    // Set by whichever constructor is used and not changed afterwards, not even by
    // setTransactionId.
    bool m_transactionFlag;
};

// Presence travels as a plain command, not a Transaction, so it carries no time-out and emits no
// result signal.
class AvailabilityCommand : public Command
{
public:
    explicit AvailabilityCommand(std::shared_ptr<object_library::AvailabilityData> availability);
    std::shared_ptr<object_library::AvailabilityData> getAvailabilityData() const { return m_availability; }
    // Reads the sender from the availability data, or gives null when there is none.
    std::shared_ptr<object_library::JabberId> getFromJid() const override;

private:
    std::shared_ptr<object_library::AvailabilityData> m_availability;
};

// Collects address texts through addJID in the order added, keeping duplicates.
class GetNotifiableRoster : public Transaction
{
public:
    GetNotifiableRoster();
    void addJID(QString jid) { m_jids.append(jid); }
    QList<QString> getNotifiableJIDs() const { return m_jids; }

private:
    QList<QString> m_jids;
};

// Asks for the roster's hash with a five-second wait, much shorter than the two minutes of the
// other roster transactions; the hash is stored through setRosterHash.
class RosterHash : public Transaction
{
public:
    static constexpr int TIMEOUT = 5000;

    RosterHash();
    QString getRosterHash() const { return m_hash; }
    void setRosterHash(const QString& hash) { m_hash = hash; }

private:
    QString m_hash;
};

// The date stays a null QDateTime until setLastSeenDate is called, as the tests check.
class GetLastSeen : public Transaction
{
public:
    explicit GetLastSeen(std::shared_ptr<object_library::JabberId> contact);
    std::shared_ptr<object_library::JabberId> getContactJid() const { return m_contact; }
    QDateTime getLastSeenDate() const { return m_lastSeen; }
    void setLastSeenDate(const QDateTime& date) { m_lastSeen = date; }

private:
    std::shared_ptr<object_library::JabberId> m_contact;
    QDateTime m_lastSeen;
};

// A search sent to a service's address: the request data goes out, and the results object may be
// given up front or replaced later through setResultsData.
class SearchRequest : public Transaction
{
public:
    SearchRequest(std::shared_ptr<object_library::JabberId> service,
                  std::shared_ptr<object_library::SearchRequestData> request,
                  std::shared_ptr<object_library::SearchResultsData> results);
    std::shared_ptr<object_library::JabberId> getServiceJid() const { return m_service; }
    std::shared_ptr<object_library::SearchRequestData> getRequestData() const { return m_request; }
    std::shared_ptr<object_library::SearchResultsData> getResultsData() const { return m_results; }
    void setResultsData(const std::shared_ptr<object_library::SearchResultsData>& results) { m_results = results; }

private:
    std::shared_ptr<object_library::JabberId> m_service;
    std::shared_ptr<object_library::SearchRequestData> m_request;
    std::shared_ptr<object_library::SearchResultsData> m_results;
};

} // namespace command_library
