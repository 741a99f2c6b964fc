// The login steps of the live suites that sign alice in with her roster.
#pragma once

#include <QString>

namespace peers {

// Registers the session and roster/presence translators, clears the login
// steps and registers those of a roster sign-in: the account's storage in
// folder for user's JID, the services and the roster.
void registerRosterSignIn(const QString& folder, const QString& user);

}  // namespace peers
