// The receipt ids of the account: "desktop-" and a 12-digit counter with
// leading zeros, shared by chat messages and file-store uploads. The ids
// drawn are covered by a mark in the account's settings; after each sign-in
// (the session manager restarts the counter at 0) it goes on after the
// larger of that mark and the greatest id in the chat history, so ids keep
// rising for an account and are never handed out twice, also those of
// messages that were never stored.
//
// The mark is written ahead, for a block of ids at a time: a text sent in
// bulk does not wait for a write to the account's file. Signing out writes
// the last id drawn, so the next sign-in goes on right after it; after a
// crash the counter goes on after the block, skipping the ids not drawn.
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
    // The counter plus one, which becomes the counter; covered by the mark.
    int getNewId();
    // The receipt id of getNewId().
    QString getNewIdString();
    int getCurrentId();

    static QString formatId(int value);
    // Makes the file store's uploads draw their ids here.
    static void registerAsUploadIdSource();
    // At sign-out, while the account's file is open: the mark becomes the
    // last id drawn.
    void storeLastId();

    // How many ids one write of the mark covers.
    static constexpr int ReservedIds = 1000;

private:
    NotificationIdGenerator() = default;
    void reloadIfUnset();

    QRecursiveMutex m_mutex;
    int m_counter = 0;
    // The greatest id the stored mark covers; 0 when it covers none of the
    // ids to come.
    int m_reserved = 0;
};

} // namespace chatsessions
