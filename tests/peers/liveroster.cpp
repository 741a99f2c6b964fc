/*
 * Rebuilds the login steps for a roster sign-in after registering the needed translators. The
 * order matters: storage becomes step 0 right after the clear, then the services and roster steps
 * follow.
 */
#include "liveroster.h"

#include "liveclient.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_translators/sessiontranslators.h"

namespace peers {

void registerRosterSignIn(const QString& folder, const QString& user)
{
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    session_manager::LoginSequenceController::clearStepManagers();
    useScratchStorage(folder, user);
    services_manager::ServicesManager::registerLoginStep();
    roster::RosterManager::registerLoginSteps();
}

}  // namespace peers
