// Why a sign-in or a login step failed, why a group-chat room failed, why an
// established session ended, and why an upload to the file store failed.
// The numbers are fixed: they travel in signals and reach the user interface.
#pragma once

#include <QMetaType>

namespace error_codes {

enum SignInError {
    AUTHENTICATION_ERROR = 0,   // credentials refused
    TIMEOUT_ERROR = 1,          // negotiation or binding/session timed out
    NOT_ALLOWED_ERROR = 2,      // binding or session "forbidden" / "not-allowed"
    CONFLICT_ERROR = 3,         // binding or session "conflict"
    BAD_REQUEST_ERROR = 4,      // "bad-request", or the server components could not be listed
    OTHER_REFUSAL_ERROR = 5,    // any other refusal
    STREAM_ENDED_ERROR = 6,     // the stream ended while signing in
    LOGIN_SEQUENCE_ERROR = 7,   // a login step timed out, or the stream ended while initializing
    ACCOUNT_DATA_ERROR = 8,
    PROFILE_ERROR = 9,
    AVATAR_ERROR = 10,
    PHONE_NUMBER_ERROR = 11,
    ROSTER_ERROR = 13,
    DATABASE_ERROR = 14,
    PHONEBOOK_ERROR = 15,
    CERTIFICATE_ERROR = 16,     // the server's certificate was refused (untrusted, expired, another name)
};

enum SessionEndedCause {
    SIGNED_OUT = 0,
    CONNECTION_LOST = 1,
    SERVER_STREAM_ERROR = 3,
    OTHER_CAUSE = 4,
};

// Why an upload to the file store did not happen. 4 is never raised: the
// windows show their generic text for it, as for any other number (hence
// the fixed type: every int is a value of it).
enum UploadError : int {
    UPLOAD_FILE_UNREADABLE = 0,   // not readable, or opening refused for lack of permission
    UPLOAD_FILE_NOT_FOUND = 1,
    UPLOAD_FILE_OPEN_FAILED = 2,  // opening or reading failed otherwise
    UPLOAD_SERVICE_REFUSED = 3,   // a request refused, unanswered or not built
    UPLOAD_FILE_SIZE = 5,         // empty, over 5 MiB, or the start refused as "bad-request"
    UPLOAD_FORBIDDEN_TYPE = 6,    // a forbidden suffix
    UPLOAD_EXECUTABLE = 7,        // executable without a suffix
    UPLOAD_BUNDLE = 8,            // a bundle folder (never on this platform)
    UPLOAD_HIDDEN_FILE = 9,
};

// What failed in one save of the signed-in user's data; the bits of every
// failed part are ORed into one verdict.
enum CurrentUserSaveError {
    NO_SAVE_ERROR = 0,
    AVATAR_SAVE_ERROR = 1,
    PROFILE_SAVE_ERROR = 4,
    PHONE_NUMBER_SAVE_ERROR = 8,
    ACCOUNT_DATA_SAVE_ERROR = 16,
};

// Why joining, creating or using a chat room failed; a one-to-one
// conversation reports every stanza error as the last one.
enum ChatRoomError {
    ROOM_FULL_ERROR = 0,              // "service-unavailable"
    ROOM_PASSWORD_REQUIRED_ERROR = 1, // "not-authorized"
    ROOM_NOT_FOUND_ERROR = 2,         // "item-not-found"
    ROOM_RESERVED_NICKNAME_ERROR = 3, // "not-acceptable"
    ROOM_ALREADY_CREATED_ERROR = 4,
    ROOM_UNIDENTIFIED_ERROR = 5,      // any other condition
};

} // namespace error_codes

Q_DECLARE_METATYPE(error_codes::SignInError)
Q_DECLARE_METATYPE(error_codes::SessionEndedCause)
Q_DECLARE_METATYPE(error_codes::UploadError)
Q_DECLARE_METATYPE(error_codes::CurrentUserSaveError)
Q_DECLARE_METATYPE(error_codes::ChatRoomError)
