#include "chathistorymanager.h"

#include "logging/logmanager.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanager.h"

namespace chatsessions {

ChatHistoryManager* ChatHistoryManager::getInstance()
{
    static ChatHistoryManager instance;
    return &instance;
}

void ChatHistoryManager::saveFile(std::shared_ptr<object_library::FilestoreFileData> file)
{
    if (!file) {
        LOG_ENTRY(ERROR) << "ChatHistoryManager::saveFile no file";
        return;
    }
    persistence::PersistenceManager::getInstance()->getChatHistoryContainer()->saveFile(file);
}

} // namespace chatsessions
