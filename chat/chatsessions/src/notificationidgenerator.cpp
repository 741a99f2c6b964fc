#include "notificationidgenerator.h"

#include "command_library/filestorecommands.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanager.h"

#include <QMutexLocker>

namespace chatsessions {

NotificationIdGenerator* NotificationIdGenerator::getInstance()
{
    static NotificationIdGenerator instance;
    instance.reloadIfUnset();
    return &instance;
}

void NotificationIdGenerator::reloadIfUnset()
{
    QMutexLocker locker(&m_mutex);
    if (m_counter != 0)
        return;
    auto* history = persistence::PersistenceManager::getInstance()->getChatHistoryContainer();
    if (history)
        m_counter = history->getLastNotificationId();
}

void NotificationIdGenerator::restart(int value)
{
    QMutexLocker locker(&m_mutex);
    m_counter = value;
}

int NotificationIdGenerator::getNewId()
{
    QMutexLocker locker(&m_mutex);
    return ++m_counter;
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
