// Registers the record types that travel in queued signals. Called once at
// start-up (and by any test that queues them); calling it again is harmless.
#pragma once

namespace object_library {

void registerMetaTypes();

} // namespace object_library
