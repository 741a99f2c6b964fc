// Hands the in-band transfer, avatar, phone-book and version-check
// translators to the command bus (one hook per group with the translator
// loader) and tells the transfer manager that streams registered in advance
// come from the avatar service. Called once at start-up, before or after the
// translator manager exists.
#pragma once

namespace translator {

void registerTransferTranslators();

} // namespace translator
