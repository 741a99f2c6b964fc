// Hands the translators of sign-in data, accounts, gateways, profiles, the
// roster, presence and search to the command bus: each group installs its
// hook with the translator loader, which creates one translator per class.
// Called once at start-up, before or after the translator manager exists.
#pragma once

namespace translator {

void registerRosterPresenceTranslators();

} // namespace translator
