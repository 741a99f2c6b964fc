/*
 * Maps command kinds to their log names through a table indexed by the kind's value, and writes
 * those names to Qt text streams and to the program's logger. The table holds one entry for each
 * value from 0 to LAST_COMMAND_TYPE, so its size follows that constant.
 */
#include "commandtype.h"

#include "logging/logmanager.h"

#include <QTextStream>

namespace command_library {

namespace {

// Log names by kind; an empty entry marks a kind that has none.
const char* const kNames[LAST_COMMAND_TYPE + 1] = {
    "AVAILABILITY", "BIND_RESOURCE", "CHANGE_ROSTER_ITEM", "CHAT_MESSAGE",
    "CHATROOM_STATE_MESSAGE", "CONFERENCE_CALL", "CONFIGURE_CHATROOM_REQUEST", "ERROR_MESSAGE",
    "ERROR_COMMAND", "FILE_RECEIVED", "GATEWAY_REGISTRATION", "GATEWAY_UNREGISTRATION",
    "GET_ALLOWNUDGE", "GET_AVATAR", "GET_CLIENT_INFO", "",
    "GET_PHONEBOOK", "GET_PHONE_NUMBER", "GET_PROFILE", "GET_REGISTRATION_SETTINGS",
    "GET_ROSTER", "GET_SIP_SERVER_SETTINGS", "GET_SUBSCRIBED_CHATROOMS", "GROUPCHAT_INVITATION",
    "GROUPCHAT_MESSAGE", "HEADLINE_MESSAGE", "JINGLE_ERROR", "JINGLE_REQUEST",
    "JINGLE_RESULT", "LEAVE_CHATROOM", "LIST_SERVICES", "MULTIUSER_CHAT_PRESENCE",
    "NORMAL_MESSAGE", "PARTICIPANT_INFORMATION", "ROSTER_HASH", "SEND_CONTACT_LIST",
    "SET_ALLOWNUDGE", "SET_AVATAR", "SET_CHATROOM_CONFIGURATION", "SET_PHONE_NUMBER",
    "SET_PROFILE", "SET_REGISTRATION_SETTINGS", "SET_SESSION_ID", "SET_SIP_SERVER_SETTINGS",
    "SUBSCRIPTION_CHANGE", "VERIFY_CHATROOM_EXISTENCE", "FILESTORE_GETFILE", "FILESTORE_LIST",
    "FILESTORE_SENDFILE", "FILESTORE_FORWARD", "FILESTORE_DELETE", "SEARCH",
    "START_UPLOAD_SESSION", "OPEN_UPLOAD", "CLOSE_UPLOAD", "SEND_DATA",
    "", "GET_UNREAD_NUDGE", "NOTIFY_NUDGE_READ", "",
    "", "", "IBB_COMMAND", "GET_VELMORA_AVATAR",
    "SET_VELMORA_AVATAR", "REMOVE_VELMORA_AVATAR", "", "",
    "GET_AVATAR_UPLOAD_URL", "", "", "",
    "", "", "", "GET_GATEWAY_USER_SETTINGS",
    "SET_GATEWAY_USER_SETTINGS", "GET_NOTIFIABLE_ROSTER", "RELAY_CHANNEL_REQUEST", "",
    "WELKIN_AVATARSHOP_URL", "WELKIN_HOME_URL", "CURRENTUSER_AVATAR_CHANGED", "",
    "", "",
};

} // namespace

QString getCommandTypeName(const CommandType& type)
{
    // ANY is -1, which no table index covers, so it gets its own name before the lookup.
    if (type == ANY)
        return QStringLiteral("ANY");
    const int value = static_cast<int>(type);
    // The range test keeps the read inside the table even for numbers cast into the enum from
    // outside it, and the empty-entry test sends nameless kinds to the fallback;
    // GET_CLIENT_VERSION, value 15, has an empty entry and so logs as unknown, while CHAT_MESSAGE,
    // value 3, logs as "CHAT_MESSAGE".
    if (value >= 0 && value <= LAST_COMMAND_TYPE && kNames[value][0] != '\0')
        return QString::fromLatin1(kNames[value]);
    return QStringLiteral("UNKNOWN TYPE FOR LOGGING");
}

QTextStream& operator<<(QTextStream& stream, CommandType type)
{
    stream << getCommandTypeName(type);
    return stream;
}

logging::LoggerBase& operator<<(logging::LoggerBase& logger, CommandType type)
{
    // Returns what print returns, so log writes can be chained.
    return logger.print(getCommandTypeName(type));
}

} // namespace command_library
