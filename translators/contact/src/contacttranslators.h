// The contact group of the command bus: the friend invitation requests, the
// contact sharing message and the location query.
#pragma once

namespace translator {

// Installs the group's translators (kinds 59, 60, 61, 35 and 67).
void registerContactTranslators();

} // namespace translator
