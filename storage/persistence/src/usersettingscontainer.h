// The per-account settings: a key and value store in the account's
// database, named by UserSettings enumerators rather than by their texts.
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace persistence {

enum UserSettingsKey : int {
    SAVE_CHAT_HISTORY = 0,
    CHAT_HISTORY_MESSAGES = 1,
    LAST_FB_DEPRECATED_ALERT = 2,
    OPEN_TABBED_CHAT_WINDOW = 3,
    LAST_UPLOAD_FOLDER = 4,
    LAST_OPEN_PICTURE_FOLDER = 5,
    LAST_SAVE_PICTURE_FOLDER = 6,
    ROSTER_HASH = 7,
    ALLOW_TOASTERS = 8,
    // The greatest receipt id drawn for the account, also for messages that
    // never reach the chat history.
    LAST_RECEIPT_ID = 9,
};

struct UserSettingsInitializer {
    static void initDescriptions(QMap<UserSettingsKey, QString>& map);
    static const UserSettingsKey defaultValue;
    static const QString defaultDescription;
};

using UserSettings = shared::StringEnum<UserSettingsInitializer>;

class UserSettingsContainer
{
public:
    virtual ~UserSettingsContainer() = default;
    virtual void setValue(const UserSettings& key, const QString& value) = 0;
    virtual void setValue(const UserSettings& key, const bool& value) = 0;
    virtual void setValue(const UserSettings& key, const int& value) = 0;
    // The stored text, or an invalid QVariant when there is none.
    virtual QVariant getValue(const UserSettings& key) = 0;
};

} // namespace persistence
