// Folders and files that only the user may read.
//
// The data folder holds the chat history of every account, the log (which
// holds traffic at the XMPP log levels) and the transfers; the settings
// folder holds the remembered sign-in. Whatever the umask, their folders are
// made with mode 0700 and their files with mode 0600, and whatever an older
// version or the user left readable by others is narrowed at start.
#pragma once

#include <QString>

namespace settings {

// Creates the folder, and every missing folder above it, with mode 0700. An
// existing folder is left as it is (keepPrivate narrows it). False when the
// folder does not exist afterwards.
bool createPrivateFolder(const QString& path);

// Creates an empty file with mode 0600 unless one exists. False when there
// is no file afterwards.
bool createPrivateFile(const QString& path);

// Takes every right of the group and of other users off an existing folder
// or file, logging the change; a missing path or one that is private
// already is left alone. False when the change failed.
bool keepPrivate(const QString& path);

// keepPrivate for the folder and every folder and file below it; symbolic
// links are not followed. Gives the number of paths narrowed.
int keepTreePrivate(const QString& folder);

} // namespace settings
