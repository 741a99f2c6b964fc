/*
 * Both constructors connect the session manager's established, ended and sign-in-error signals to
 * three virtual slots. Derived classes override the slots; the base versions only log or do
 * nothing.
 */
#include "ui/toolkit/sessionmanagerlistener.h"

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"

namespace desktop_ui {

SessionManagerListener::SessionManagerListener()
{
    connectSignals();
}

SessionManagerListener::SessionManagerListener(QObject* parent)
    : QObject(parent)
{
    connectSignals();
}

SessionManagerListener::~SessionManagerListener() = default;

void SessionManagerListener::connectSignals()
{
    auto* session = session_manager::SessionManager::getInstance();
    // QObject is a virtual base here, so the slots are reached through
    // lambdas (which still call the overrides).
    connect(session, &session_manager::SessionManager::notifySessionEstablished, this, [this] { onEstablished(); });
    // With this as the context, the connections end when the listener is destroyed.
    connect(session, &session_manager::SessionManager::notifySessionEnded, this,
            [this](error_codes::SessionEndedCause cause) { onSessionEnded(cause); });
    connect(session, &session_manager::SessionManager::notifySignInError, this,
            [this](error_codes::SignInError error) { onSignInError(error); });
}

void SessionManagerListener::onEstablished()
{
    LOG_ENTRY(INFO) << "onEstablished in SessionManagerListener";
}

// Does nothing; the base reacts only to an established session, and only by logging.
void SessionManagerListener::onSessionEnded(error_codes::SessionEndedCause)
{
}

void SessionManagerListener::onSignInError(error_codes::SignInError)
{
}

} // namespace desktop_ui
