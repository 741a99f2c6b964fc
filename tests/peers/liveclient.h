// Client preparation shared by the live tests that sign in to the fixture's
// Prosody: the transport pointed at the fixture (its CA trusted, direct TCP
// with TLS, no BOSH, no proxy), the local storage in a scratch folder, and a
// sign-in that waits for the session or its error.
#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace session_manager {
class SessionManager;
}

namespace peers {

// Fails with "the prosody fixture is not running" unless the fixture's c2s
// port answers; otherwise trusts the fixture's CA ("Behavior/TrustAnchors"),
// drops "Behavior/BoshServer", unsets the proxy variables, turns BOSH off,
// sets a 5 s connect time-out and connects with TLS to the fixture's
// host:port.
::testing::AssertionResult prepareClientForProsody();

// The same without the probe, for suites that probe the fixture once.
void pointClientAtProsody();

// Keeps the account's storage in folder for user's JID and runs it as the
// login's first step. Call it after LoginSequenceController::clearStepManagers
// and before the later steps are registered.
void useScratchStorage(const QString& folder, const QString& user);

// Signs user in with the given resource and password (the fixture's when
// empty), and waits up to timeoutMs for notifySessionEstablished or
// notifySignInError; succeeds when the session was established once.
::testing::AssertionResult signInAndWait(session_manager::SessionManager* session, const QString& user,
                                         const QString& resource, int timeoutMs = 30000,
                                         const QString& password = QString());

// Asks for the session's presence as available ("chat"), as the account
// manager does once the client is signed in; capabilities (JabberUser bits)
// go into its presence.
void becomeAvailable(unsigned long capabilities = 0);

// Signs the session out unless it has ended, and waits up to 30 s until the
// XMPP connection is down.
void signOutAndWait(session_manager::SessionManager* session);

}  // namespace peers
