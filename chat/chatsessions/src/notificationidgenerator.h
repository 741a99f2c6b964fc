// The receipt ids of the account: "desktop-" and a 12-digit counter with
// leading zeros, shared by chat messages and file-store uploads. Every id
// drawn is remembered in the account's settings; after each sign-in (the
// session manager restarts the counter at 0) it goes on after the larger of
// that and the greatest id in the chat history, so ids keep rising for an
// account and are never handed out twice, also those of messages that were
// never stored.
#pragma once

#include <QRecursiveMutex>
#include <QString>

namespace chatsessions {

class NotificationIdGenerator
{
public:
    // The generator, its counter reloaded from the account when it is 0.
    static NotificationIdGenerator* getInstance();

    void restart(int value);
    // The counter plus one, which becomes the counter and is remembered.
    int getNewId();
    // The receipt id of getNewId().
    QString getNewIdString();
    int getCurrentId();

    static QString formatId(int value);
    // Makes the file store's uploads draw their ids here.
    static void registerAsUploadIdSource();

private:
    NotificationIdGenerator() = default;
    void reloadIfUnset();

    QRecursiveMutex m_mutex;
    int m_counter = 0;
};

} // namespace chatsessions
