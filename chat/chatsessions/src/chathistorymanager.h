// The one door to the chat history of the signed-in account. On top of the
// storage it keeps the per-account switch and page size, the contacts whose
// conversations are off the record, the rule that keeps runs of presence
// lines short (between two other lines only the first presence line and,
// while the presence differs from it, the latest one remain), and the export
// of a conversation to a web page. Started in login step 7.
//
// Addresses are bare JIDs; the off-the-record list compares node and domain
// without regard to letter case.
#pragma once

#include "object_library/chathistorydata.h"
#include "object_library/messagedata.h"
#include "shared/manager.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

namespace object_library {
class FilestoreFileData;
}

namespace persistence {
class ChatHistoryContainer;
}

namespace chatsessions {

class ChatHistoryManager : public shared::Manager
{
    Q_OBJECT
public:
    // The first and the latest presence line after the contact's last other
    // line (row ids; -1 when none).
    struct OfflineMessageHelper {
        int first = object_library::ChatHistoryData::INVALID_ID;
        int latest = object_library::ChatHistoryData::INVALID_ID;
    };

    static ChatHistoryManager* getInstance();
    // Places the manager in login step 7.
    static void registerLoginStep();
    ~ChatHistoryManager() override;

    void startup() override;
    void shutdown() override;

    void setEnableChatHistory(bool const& enable);
    bool isEnableChatHistory() const;
    void setChatHistoryPageSize(int const& size);
    int getChatHistoryPageSize() const;

    // One page, newest first; count 0 takes the page size. The cursor (-1
    // for the newest page) moves to the page's oldest row.
    virtual QList<std::shared_ptr<object_library::ChatHistoryData>> getChatHistory(QString const& jid, int& cursor,
                                                                                   int const& count,
                                                                                   QDateTime const& before);
    virtual void saveChatMessage(QString const& text, QDateTime const& time, QString const& jid, bool const& sent,
                                 QString const& notificationId, object_library::NotificationState state);
    // Records a file-store item in its contact's conversation.
    virtual void saveFile(std::shared_ptr<object_library::FilestoreFileData> file);
    virtual void saveSystemMessage(QString const& text, QDateTime const& time, QString const& jid,
                                   object_library::ChatHistoryData::MessageType const& kind);
    virtual void updateChatMessageNotificationState(QString const& notificationId,
                                                    object_library::NotificationState state);
    virtual void deleteChatMessage(QString const& notificationId);
    // The contact's whole conversation, whatever the switch says.
    virtual void deleteChatHistory(QString const& jid);
    virtual void clearChatHistory();
    virtual bool isOffTheRecord(QString const& jid);
    virtual void setOffTheRecord(QString const& jid, bool const& offTheRecord);
    virtual bool hasTemplates() const;
    virtual void setTemplates(QString const& title, QString const& offline, QString const& online,
                              QString const& sentFile, QString const& receivedFile, QString const& notSaved,
                              QString const& saved);
    virtual std::shared_ptr<object_library::ChatHistoryData> getChatMessage(QString const& notificationId);

    int getMessagesCount(QString const& jid, int const& cursor, QDateTime const& before);
    // Exports the conversation with contactJid to a page in the temporary
    // folder, opened when written.
    void saveHistory(QString const& userName, QString const& userJid, QString const& contactName,
                     QString const& contactJid);
    // The page's path for a contact: a name of our own making, never the
    // address itself.
    static QString exportPath(QString const& contactJid);

    bool canInsertStatusMessage(QString const& jid);
    void insertLastStatusMessage(QString const& jid, int const& id);
    int takeStatusMessageId(QString const& jid);
    void clearStatusMessage(QString const& jid);
    OfflineMessageHelper getStatusRecord(QString const& jid);

protected:
    ChatHistoryManager();

private:
    persistence::ChatHistoryContainer* container() const;
    static QString key(QString const& jid);

    QRecursiveMutex m_historyMutex;
    QList<QString> m_offTheRecord;
    QMap<QString, OfflineMessageHelper> m_statusRecords;
    bool m_enabled = false;
    int m_pageSize = 25;
    bool m_templatesSet = false;
};

} // namespace chatsessions
