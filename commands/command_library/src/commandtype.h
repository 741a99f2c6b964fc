// The kinds of command that travel on the command bus, with the names they
// carry in the log. -1 stands for any kind in receiver registrations and for
// "not identified" as the result of stanza identification.
#pragma once

#include <QString>

class QTextStream;

namespace logging {
class LoggerBase;
}

namespace command_library {

enum CommandType {
    ANY = -1,
    AVAILABILITY = 0,
    BIND_RESOURCE = 1,
    CHANGE_ROSTER_ITEM = 2,
    CHAT_MESSAGE = 3,
    CHATROOM_STATE_MESSAGE = 4,
    CONFERENCE_CALL = 5,
    CONFIGURE_CHATROOM_REQUEST = 6,
    ERROR_MESSAGE = 7,
    ERROR_COMMAND = 8,
    FILE_RECEIVED = 9,
    GATEWAY_REGISTRATION = 10,
    GATEWAY_UNREGISTRATION = 11,
    GET_ALLOWNUDGE = 12,
    GET_AVATAR = 13,
    GET_CLIENT_INFO = 14,
    GET_CLIENT_VERSION = 15,
    GET_PHONEBOOK = 16,
    GET_PHONE_NUMBER = 17,
    GET_PROFILE = 18,
    GET_REGISTRATION_SETTINGS = 19,
    GET_ROSTER = 20,
    GET_SIP_SERVER_SETTINGS = 21,
    GET_SUBSCRIBED_CHATROOMS = 22,
    GROUPCHAT_INVITATION = 23,
    GROUPCHAT_MESSAGE = 24,
    HEADLINE_MESSAGE = 25,
    JINGLE_ERROR = 26,
    JINGLE_REQUEST = 27,
    JINGLE_RESULT = 28,
    LEAVE_CHATROOM = 29,
    LIST_SERVICES = 30,
    MULTIUSER_CHAT_PRESENCE = 31,
    NORMAL_MESSAGE = 32,
    PARTICIPANT_INFORMATION = 33,
    ROSTER_HASH = 34,
    SEND_CONTACT_LIST = 35,
    SET_ALLOWNUDGE = 36,
    SET_AVATAR = 37,
    SET_CHATROOM_CONFIGURATION = 38,
    SET_PHONE_NUMBER = 39,
    SET_PROFILE = 40,
    SET_REGISTRATION_SETTINGS = 41,
    SET_SESSION_ID = 42,
    SET_SIP_SERVER_SETTINGS = 43,
    SUBSCRIPTION_CHANGE = 44,
    VERIFY_CHATROOM_EXISTENCE = 45,
    FILESTORE_GETFILE = 46,
    FILESTORE_LIST = 47,
    FILESTORE_SENDFILE = 48,
    FILESTORE_FORWARD = 49,
    FILESTORE_DELETE = 50,
    SEARCH = 51,
    START_UPLOAD_SESSION = 52,
    OPEN_UPLOAD = 53,
    CLOSE_UPLOAD = 54,
    SEND_DATA = 55,
    CORRECT_PHONE_NUMBER = 56,
    GET_UNREAD_NUDGE = 57,
    NOTIFY_NUDGE_READ = 58,
    INVITE_FRIEND_LANGUAGES = 59,
    INVITE_FRIEND_MESSAGE = 60,
    SEND_INVITE_FRIEND = 61,
    IBB_COMMAND = 62,
    GET_VELMORA_AVATAR = 63,
    SET_VELMORA_AVATAR = 64,
    REMOVE_VELMORA_AVATAR = 65,
    CHECK_VERSION = 66,
    GET_GEOLOCATION = 67,
    GET_AVATAR_UPLOAD_URL = 68,
    VELMORA_OUT_REQUEST = 69,
    VELMORA_OUT_BALANCE = 70,
    SET_PHONEBOOK = 71,
    UPDATE_PHONE_ENTRY = 72,
    DELETE_PHONE_ENTRY = 73,
    CHECK_PHONEBOOK_AVAILABILITY = 74,
    GET_GATEWAY_USER_SETTINGS = 75,
    SET_GATEWAY_USER_SETTINGS = 76,
    GET_NOTIFIABLE_ROSTER = 77,
    RELAY_CHANNEL_REQUEST = 78,
    GATEWAY_URL_REQUEST = 79,
    WELKIN_AVATARSHOP_URL = 80,
    WELKIN_HOME_URL = 81,
    CURRENTUSER_AVATAR_CHANGED = 82,
    GET_LAST_SEEN = 83,
    REQUEST_PRIVACY_LISTS = 84,
    SET_PRIVACY_LIST = 85,
};

// The highest kind in use; kinds above it have no meaning.
constexpr int LAST_COMMAND_TYPE = SET_PRIVACY_LIST;

// The log name of a kind; "UNKNOWN TYPE FOR LOGGING" for a kind without one.
QString getCommandTypeName(const CommandType& type);

QTextStream& operator<<(QTextStream& stream, CommandType type);
logging::LoggerBase& operator<<(logging::LoggerBase& logger, CommandType type);

} // namespace command_library
