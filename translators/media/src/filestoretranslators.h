// Hands the file-store translators to the command bus: the group installs
// its hook with the translator loader, which creates one translator per
// kind. Called once at start-up, before or after the translator manager
// exists.
#pragma once

namespace translator {

void registerFilestoreTranslators();

} // namespace translator
