/*
 * Registers both error enums as Qt meta-types, so queued signals can carry them; the session slots
 * do nothing.
 */
#include "manager.h"

namespace shared {

Manager::Manager() : QObject(nullptr)
{
    qRegisterMetaType<error_codes::SignInError>("error_codes::SignInError");
    qRegisterMetaType<error_codes::SessionEndedCause>("error_codes::SessionEndedCause");
}

void Manager::onSessionInterrupted(QString) {}

void Manager::onSessionRestored() {}

} // namespace shared
