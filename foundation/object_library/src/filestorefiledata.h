// One item of the service's file store: a file sent or received with its
// description, and where its local copy lies.
#pragma once

#include "object_library/messagedata.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <memory>

namespace object_library {

class FilestoreFileData
{
public:
    FilestoreFileData(QString name, int size);

    void setHash(const QString& hash) { m_hash = hash; }
    void setDate(const QDateTime& date) { m_date = date; }
    void setSender(const QString& sender) { m_sender = sender; }
    void setDescription(const QString& description) { m_description = description; }
    void setTags(const QString& tags) { m_tags = tags; }
    void setDuration(const int& duration) { m_duration = duration; }
    void setTimestamp(const QDateTime& timestamp) { m_timestamp = timestamp; }
    void setId(const int& id) { m_id = id; }
    void setRecipient(const QString& recipient) { m_recipient = recipient; }
    void setReceived(const bool& received) { m_received = received; }
    void setRead(const bool& read) { m_read = read; }
    void setPath(const QString& path) { m_path = path; }
    void setNotificationType(NotificationType type) { m_notificationType = type; }
    void setNotificationId(const QString& id) { m_notificationId = id; }

    QString getName() const { return m_name; }
    int getSize() const { return m_size; }
    QString getHash() const { return m_hash; }
    QDateTime getDate() const { return m_date; }
    QString getSender() const { return m_sender; }
    QString getDescription() const { return m_description; }
    QString getTags() const { return m_tags; }
    int getDuration() const { return m_duration; }
    QDateTime getTimestamp() const { return m_timestamp; }
    int getId() const { return m_id; }
    QString getRecipient() const { return m_recipient; }
    bool getReceived() const { return m_received; }
    bool getRead() const { return m_read; }
    QString getPath() const { return m_path; }
    NotificationType getNotificationType() const { return m_notificationType; }
    QString getNotificationId() const { return m_notificationId; }

    // The item's identity: direction, name, time stamp (to the hour for a
    // received item, to the second for a sent one) and size.
    QString getKey() const;

    // Same name and same time stamp.
    bool operator==(const FilestoreFileData& other) const;

private:
    QString m_name;
    int m_size;
    QString m_hash;
    QDateTime m_date;
    QString m_sender;
    QString m_description;
    QString m_tags;
    int m_duration = 0;
    QDateTime m_timestamp;
    int m_id = 0;
    QString m_recipient;
    bool m_received = true;
    bool m_read = false;
    QString m_path;
    NotificationType m_notificationType = NOTIFICATION_TYPE_NONE;
    QString m_notificationId;
};

// The item's time stamp in seconds since the epoch (0 for no item).
size_t qHash(const std::shared_ptr<FilestoreFileData>& item, size_t seed = 0);

} // namespace object_library
