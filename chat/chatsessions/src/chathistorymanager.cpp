/*
 * Adds account-level policy to the persistence layer's chat-history container. The save switch and
 * page size come from user settings at startup, an in-memory off-the-record list is mirrored to
 * storage, and a per-contact record of presence rows thins runs of online and offline lines. Every
 * save first checks the switch and the off-the-record list; a non-presence entry then drops the
 * contact's presence record, so the next presence line starts a new run. Presence lines go through
 * canInsertStatusMessage, insertLastStatusMessage and takeStatusMessageId, and getChatHistory
 * rebuilds a record from the newest page after startup has emptied it. The mutex guards the list
 * and the records, and each container call does nothing when no container exists.
 */
#include "chathistorymanager.h"

#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "session_manager/loginsequencecontroller.h"

#include <QDir>
#include <QMutexLocker>

namespace chatsessions {

using object_library::ChatHistoryData;

namespace {

// The step number under which registerLoginStep hands this manager to the login sequence.
const int HISTORY_LOGIN_STEP = 7;

// The table keeps texts as given and refuses a null one: an empty line is
// stored as the empty text.
QString storedText(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

bool isPresenceLine(ChatHistoryData::MessageType kind)
{
    // Only these two kinds follow the run-thinning rule; every other system line ends a run.
    return kind == ChatHistoryData::CONTACT_OFFLINE_ENTRY || kind == ChatHistoryData::CONTACT_ONLINE_ENTRY;
}

persistence::UserSettingsContainer* settings()
{
    return persistence::PersistenceManager::getInstance()->getUserSettingsContainer();
}

} // namespace

ChatHistoryManager* ChatHistoryManager::getInstance()
{
    // Function-local static: it is built on the first call with thread-safe initialisation and
    // lives until program exit. The constructor is protected, so outside code reaches the manager
    // through here.
    static ChatHistoryManager instance;
    return &instance;
}

void ChatHistoryManager::registerLoginStep()
{
    // The lambda defers the lookup until the sequence asks for the manager at this step.
    session_manager::LoginSequenceController::registerStepManager(HISTORY_LOGIN_STEP, [] { return getInstance(); });
}

ChatHistoryManager::ChatHistoryManager() = default;

ChatHistoryManager::~ChatHistoryManager() = default;

persistence::ChatHistoryContainer* ChatHistoryManager::container() const
{
    return persistence::PersistenceManager::getInstance()->getChatHistoryContainer();
}

// Node and domain of an address compare without regard to letter case.
QString ChatHistoryManager::key(QString const& jid)
{
    // Lowercases the whole address, resource included. Every list and map lookup goes through
    // here, so stored and queried forms match.
    return jid.toLower();
}

void ChatHistoryManager::startup()
{
    {
        QMutexLocker locker(&m_historyMutex);
        // The list is rebuilt from storage rather than appended to, so a repeated startup leaves
        // no duplicates; each stored address is normalised with key() as it is read.
        m_offTheRecord.clear();
        if (auto* history = container())
            for (const QString& jid : history->getOffTheRecordList())
                m_offTheRecord.append(key(jid));
        // Presence records live only in memory; they start empty and are refilled by
        // getChatHistory or by new presence lines.
        m_statusRecords.clear();
    }
    if (auto* store = settings()) {
        const QVariant enabled = store->getValue(persistence::UserSettings(persistence::SAVE_CHAT_HISTORY));
        const QVariant pageSize = store->getValue(persistence::UserSettings(persistence::CHAT_HISTORY_MESSAGES));
        // Unset settings fall back to saving on and 25 rows per page, and a stored page size of
        // zero or below also gives 25. Until startup runs, m_enabled is false and nothing is
        // saved.
        m_enabled = enabled.isValid() ? enabled.toBool() : true;
        m_pageSize = pageSize.isValid() && pageSize.toInt() > 0 ? pageSize.toInt() : 25;
    }
    Q_EMIT notifyStartupSuccess();
}

void ChatHistoryManager::shutdown() {}

void ChatHistoryManager::setEnableChatHistory(bool const& enable)
{
    // Memory is updated first; without a settings store the change lasts only until the next
    // startup.
    m_enabled = enable;
    if (auto* store = settings())
        store->setValue(persistence::UserSettings(persistence::SAVE_CHAT_HISTORY), enable);
}

bool ChatHistoryManager::isEnableChatHistory() const
{
    return m_enabled;
}

void ChatHistoryManager::setChatHistoryPageSize(int const& size)
{
    // The size is taken unchecked here; startup replaces a stored value of zero or below with 25
    // on the next run.
    m_pageSize = size;
    if (auto* store = settings())
        store->setValue(persistence::UserSettings(persistence::CHAT_HISTORY_MESSAGES), size);
}

int ChatHistoryManager::getChatHistoryPageSize() const
{
    return m_pageSize;
}

bool ChatHistoryManager::isOffTheRecord(QString const& jid)
{
    QMutexLocker locker(&m_historyMutex);
    return m_offTheRecord.contains(key(jid));
}

void ChatHistoryManager::setOffTheRecord(QString const& jid, bool const& offTheRecord)
{
    QMutexLocker locker(&m_historyMutex);
    // Removing before appending keeps at most one entry per address, so setting the same state
    // twice never duplicates it.
    m_offTheRecord.removeAll(key(jid));
    if (offTheRecord)
        m_offTheRecord.append(key(jid));
    // Storage receives the normalised key too, matching what startup reads back.
    if (auto* history = container())
        history->setOffTheRecord(key(jid), offTheRecord);
}

void ChatHistoryManager::saveChatMessage(QString const& text, QDateTime const& time, QString const& jid,
                                         bool const& sent, QString const& notificationId,
                                         object_library::NotificationState state)
{
    // With the switch off, or for an off-the-record contact, the message is dropped: it reaches
    // neither storage nor the presence record.
    if (!m_enabled || isOffTheRecord(jid))
        return;
    if (auto* history = container())
        history->saveChatMessage(storedText(text), time, jid, sent, notificationId, state);
    // A real message ends any run of presence lines, so the next presence line is kept as a new
    // first.
    clearStatusMessage(jid);
}

void ChatHistoryManager::saveFile(std::shared_ptr<object_library::FilestoreFileData> file)
{
    if (!m_enabled || !file)
        return;
    // The conversation belongs to the other party: the sender for a received file and the
    // recipient for a sent one, reduced to the bare address.
    const QString jid =
        object_library::JabberId(file->getReceived() ? file->getSender() : file->getRecipient()).getBareJabberId();
    if (isOffTheRecord(jid))
        return;
    if (auto* history = container())
        history->saveFile(file);
    clearStatusMessage(jid);
}

void ChatHistoryManager::saveSystemMessage(QString const& text, QDateTime const& time, QString const& jid,
                                           ChatHistoryData::MessageType const& kind)
{
    if (!m_enabled || isOffTheRecord(jid))
        return;
    auto* history = container();
    if (!history)
        return;
    // Non-presence system lines behave like messages: they reset the run, then they are stored.
    if (!isPresenceLine(kind)) {
        clearStatusMessage(jid);
        history->saveSystemMessage(storedText(text), time, jid, kind);
        return;
    }
    // Worked run: offline arrives with no record and is stored as first, with latest still -1, so
    // the next line is allowed. Online then arrives and is stored as latest. Offline again finds
    // latest set, so it is not stored and the online row is deleted, leaving only the first
    // offline. A further online is stored as latest again.
    if (canInsertStatusMessage(jid)) {
        const int id = history->saveSystemMessage(storedText(text), time, jid, kind);
        // Only a row that storage accepted is recorded; a failed save leaves the record unchanged.
        if (id != ChatHistoryData::INVALID_ID)
            insertLastStatusMessage(jid, id);
        return;
    }
    // The incoming line is dropped and the previous latest row is deleted; latest returns to -1,
    // so the following presence line is stored.
    const int id = takeStatusMessageId(jid);
    if (id != ChatHistoryData::INVALID_ID)
        history->deleteSystemMessage(id);
}

void ChatHistoryManager::updateChatMessageNotificationState(QString const& notificationId,
                                                            object_library::NotificationState state)
{
    if (auto* history = container())
        history->updateChatMessageNotificationState(notificationId, state);
}

std::shared_ptr<ChatHistoryData> ChatHistoryManager::getChatMessage(QString const& notificationId)
{
    auto* history = container();
    return history ? history->getChatMessage(notificationId) : nullptr;
}

void ChatHistoryManager::deleteChatMessage(QString const& notificationId)
{
    if (auto* history = container())
        history->deleteChatMessage(notificationId);
}

QList<std::shared_ptr<ChatHistoryData>> ChatHistoryManager::getChatHistory(QString const& jid, int& cursor,
                                                                           int const& count, QDateTime const& before)
{
    auto* history = container();
    if (!history)
        return {};
    // Read before the call, because the container moves the cursor to the page's oldest row.
    const bool newestPage = cursor == ChatHistoryData::INVALID_ID;
    const int pageSize = count == 0 ? m_pageSize : count;
    const auto list = history->getChatHistory(jid, cursor, pageSize, before);
    // Only the newest page tells what the conversation ends with; an older
    // page must never point the record at rows in the middle of it.
    QList<std::shared_ptr<ChatHistoryData>> rows;
    // Day separators and null rows are skipped only when judging the run; the caller receives the
    // unfiltered list.
    for (const auto& row : list)
        if (row && row->getMessageType() != ChatHistoryData::DAY_SEPARATOR_ENTRY)
            rows.append(row);
    // Example: newest rows online (id 9) then offline (id 8) give first 8 and latest 9. A newest
    // online row followed by a chat message sets latest 9 and leaves first as it was. With fewer
    // than two rows, nothing changes.
    if (newestPage && rows.size() >= 2) {
        QMutexLocker locker(&m_historyMutex);
        const bool newest = isPresenceLine(rows.at(0)->getMessageType());
        const bool second = isPresenceLine(rows.at(1)->getMessageType());
        OfflineMessageHelper& record = m_statusRecords[key(jid)];
        if (newest && second) {
            record.first = rows.at(1)->getId();
            record.latest = rows.at(0)->getId();
        } else if (newest) {
            record.latest = rows.at(0)->getId();
        }
    }
    return list;
}

int ChatHistoryManager::getMessagesCount(QString const& jid, int const& cursor, QDateTime const& before)
{
    auto* history = container();
    return history ? history->getCountMessages(jid, cursor, before) : 0;
}

void ChatHistoryManager::deleteChatHistory(QString const& jid)
{
    if (auto* history = container())
        history->deleteChatHistory(jid);
    // The contact's presence record goes too, since the rows it points to are gone.
    clearStatusMessage(jid);
}

void ChatHistoryManager::clearChatHistory()
{
    if (auto* history = container())
        history->clearChatHistory();
    QMutexLocker locker(&m_historyMutex);
    // Every record would point at rows that no longer exist.
    m_statusRecords.clear();
}

bool ChatHistoryManager::hasTemplates() const
{
    // Tells only whether setTemplates has run since construction; startup does not reset it.
    return m_templatesSet;
}

void ChatHistoryManager::setTemplates(QString const& title, QString const& offline, QString const& online,
                                      QString const& sentFile, QString const& receivedFile, QString const& notSaved,
                                      QString const& saved)
{
    // The flag is set even when no container takes the texts.
    m_templatesSet = true;
    // The storage takes the presence texts online first, and the switch
    // texts as "saved again" then "not saved".
    if (auto* history = container())
        history->setTemplates(title, online, offline, sentFile, receivedFile, saved, notSaved);
}

QString ChatHistoryManager::exportPath(QString const& contactJid)
{
    // Joins the temporary folder, the platform separator, the contact address as given and
    // ".html"; every export for one contact writes to the same path.
    return QDir::tempPath() + QDir::separator() + contactJid + QStringLiteral(".html");
}

void ChatHistoryManager::saveHistory(QString const& userName, QString const& userJid, QString const& contactName,
                                     QString const& contactJid)
{
    // Only the two addresses are checked; empty display names pass through to the export.
    if (userJid.isEmpty() || contactJid.isEmpty()) {
        LOG_ENTRY(ERROR) << "saveHistory" << "empty contacts in saveHistory";
        return;
    }
    if (auto* history = container())
        history->exportChatHistory(contactJid, exportPath(contactJid), userName, contactName);
}

bool ChatHistoryManager::canInsertStatusMessage(QString const& jid)
{
    QMutexLocker locker(&m_historyMutex);
    // operator[] creates an empty record for an unknown contact, so the answer is true and the map
    // gains an entry.
    return m_statusRecords[key(jid)].latest == ChatHistoryData::INVALID_ID;
}

void ChatHistoryManager::insertLastStatusMessage(QString const& jid, int const& id)
{
    QMutexLocker locker(&m_historyMutex);
    OfflineMessageHelper& record = m_statusRecords[key(jid)];
    // The first accepted row of a run fills first; every later one replaces latest.
    if (record.first == ChatHistoryData::INVALID_ID)
        record.first = id;
    else
        record.latest = id;
}

int ChatHistoryManager::takeStatusMessageId(QString const& jid)
{
    QMutexLocker locker(&m_historyMutex);
    OfflineMessageHelper& record = m_statusRecords[key(jid)];
    // Gives -1 when no latest row is recorded; the record stays in the map with first unchanged.
    const int id = record.latest;
    record.latest = ChatHistoryData::INVALID_ID;
    return id;
}

void ChatHistoryManager::clearStatusMessage(QString const& jid)
{
    QMutexLocker locker(&m_historyMutex);
    // Removes the record outright; the next lookup through operator[] recreates it empty.
    m_statusRecords.remove(key(jid));
}

ChatHistoryManager::OfflineMessageHelper ChatHistoryManager::getStatusRecord(QString const& jid)
{
    QMutexLocker locker(&m_historyMutex);
    // value() returns a default record, with both ids -1, without inserting one.
    return m_statusRecords.value(key(jid));
}

} // namespace chatsessions
