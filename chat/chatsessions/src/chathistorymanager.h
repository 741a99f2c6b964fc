// The chat history of the signed-in account as the rest of the client sees
// it. For now it records the files sent and received through the file store,
// in the conversation of their contact.
#pragma once

#include <memory>

namespace object_library {
class FilestoreFileData;
}

namespace chatsessions {

class ChatHistoryManager
{
public:
    static ChatHistoryManager* getInstance();
    virtual ~ChatHistoryManager() = default;

    // Records the file in the history of its contact: the sender of a
    // received file, the recipients of a sent one.
    virtual void saveFile(std::shared_ptr<object_library::FilestoreFileData> file);

protected:
    ChatHistoryManager() = default;
};

} // namespace chatsessions
