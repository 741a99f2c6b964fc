#include "notificationidgenerator.h"

#include "command_library/filestorecommands.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"

#include <QMutexLocker>

#include <limits>

namespace chatsessions {

NotificationIdGenerator* NotificationIdGenerator::getInstance()
{
    static NotificationIdGenerator instance;
    instance.reloadIfUnset();
    return &instance;
}

namespace {

persistence::UserSettingsContainer* accountSettings()
{
    return persistence::PersistenceManager::getInstance()->getUserSettingsContainer();
}

} // namespace

// Ids drawn for messages that never reach the history (off the record, with
// saving switched off, uploads) are covered by the mark in the account's
// settings: the counter goes on after the larger of the two.
void NotificationIdGenerator::reloadIfUnset()
{
    QMutexLocker locker(&m_mutex);
    if (m_counter != 0)
        return;
    int last = 0;
    if (auto* history = persistence::PersistenceManager::getInstance()->getChatHistoryContainer())
        last = history->getLastNotificationId();
    if (auto* settings = accountSettings())
        last = qMax(last, settings->getValue(persistence::LAST_RECEIPT_ID).toInt());
    m_counter = qMax(last, 0);
    m_reserved = 0;
}

void NotificationIdGenerator::restart(int value)
{
    QMutexLocker locker(&m_mutex);
    m_counter = value;
    m_reserved = 0;
}

int NotificationIdGenerator::getNewId()
{
    QMutexLocker locker(&m_mutex);
    const int id = ++m_counter;
    if (id > m_reserved) {
        // Written before the id is handed out, so that no id of this block
        // can be drawn again, whatever happens next.
        const int reserved = id > std::numeric_limits<int>::max() - ReservedIds ? std::numeric_limits<int>::max()
                                                                                 : id + ReservedIds - 1;
        if (auto* settings = accountSettings()) {
            settings->setValue(persistence::LAST_RECEIPT_ID, reserved);
            m_reserved = reserved;
        }
    }
    return id;
}

void NotificationIdGenerator::storeLastId()
{
    QMutexLocker locker(&m_mutex);
    if (m_counter <= 0 || m_reserved <= m_counter)
        return;
    if (auto* settings = accountSettings()) {
        settings->setValue(persistence::LAST_RECEIPT_ID, m_counter);
        m_reserved = m_counter;
    }
}

int NotificationIdGenerator::getCurrentId()
{
    QMutexLocker locker(&m_mutex);
    return m_counter;
}

QString NotificationIdGenerator::getNewIdString()
{
    return formatId(getNewId());
}

QString NotificationIdGenerator::formatId(int value)
{
    return QStringLiteral("desktop-%1").arg(value, 12, 10, QLatin1Char('0'));
}

void NotificationIdGenerator::registerAsUploadIdSource()
{
    command_library::StartUploadSession::setReceiptIdSource([] { return getInstance()->getNewIdString(); });
}

} // namespace chatsessions
