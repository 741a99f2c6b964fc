// The one-to-one conversations of the account: chat messages with their
// delivery states, presence and recording notices, file-store items, the
// contacts whose conversations are not recorded, and the export of one
// conversation to a web page.
#pragma once

#include "object_library/chathistorydata.h"
#include "object_library/filestorefiledata.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace persistence {

using ChatHistoryList = QList<std::shared_ptr<object_library::ChatHistoryData>>;

class ChatHistoryContainer
{
public:
    virtual ~ChatHistoryContainer() = default;

    // One page of a contact's history, newest first, with day separators
    // between rows of different days. lastId (-1 for the first page) is the
    // exclusive upper bound of row ids; it is set to the page's oldest id.
    virtual ChatHistoryList getChatHistory(const QString& contact, int& lastId, const int& count,
                                           const QDateTime& before) = 0;
    // The texts of the notices in an exported page.
    virtual void setTemplates(const QString& title, const QString& online, const QString& offline,
                              const QString& sentFile, const QString& receivedFile, const QString& onTheRecord,
                              const QString& offTheRecord) = 0;
    // Writes the contact's whole history to a page in the background and
    // has it opened when done.
    virtual void exportChatHistory(const QString& contact, const QString& filePath, const QString& ownName,
                                   const QString& contactName) = 0;
    // Rows of the contact older than both bounds.
    virtual int getCountMessages(const QString& contact, const int& lastId, const QDateTime& before) = 0;
    virtual void saveFile(std::shared_ptr<object_library::FilestoreFileData> file) = 0;
    virtual void saveChatMessage(const QString& message, const QDateTime& timestamp, const QString& contact,
                                 const bool& direction, const QString& notificationId,
                                 object_library::NotificationState state) = 0;
    // The new row's id, or -1 when nothing was stored.
    virtual int saveSystemMessage(const QString& message, const QDateTime& timestamp, const QString& contact,
                                  object_library::ChatHistoryData::MessageType type) = 0;
    virtual void deleteSystemMessage(const int& id) = 0;
    virtual void updateChatMessageNotificationState(const QString& notificationId,
                                                    object_library::NotificationState state) = 0;
    virtual void deleteChatMessage(const QString& notificationId) = 0;
    virtual void deleteChatHistory(const QString& contact) = 0;
    virtual void clearChatHistory() = 0;
    virtual QList<QString> getOffTheRecordList() = 0;
    virtual void setOffTheRecord(const QString& contact, const bool& off) = 0;
    // The counter of the highest stored notification id; 0 when none.
    virtual int getLastNotificationId() = 0;
    // The message with that notification id, queued or stored; null if none.
    virtual std::shared_ptr<object_library::ChatHistoryData> getChatMessage(const QString& notificationId) = 0;
};

} // namespace persistence
