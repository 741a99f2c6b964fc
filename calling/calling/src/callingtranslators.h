// Registers the call management's translators with the command bus.
#pragma once

namespace translator {

// The Jingle error, request and result translators, in that order.
void registerCallingTranslators();

} // namespace translator
