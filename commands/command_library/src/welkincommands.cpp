/*
 * Both address requests share WelkinUrlRequest's sixty-second self-stopping time-out and differ
 * only in command kind.
 */
#include "welkincommands.h"

namespace command_library {

WelkinUrlRequest::WelkinUrlRequest(const CommandType& type) : Transaction(type, TIMEOUT, true) {}

AvatarShopUrlRequest::AvatarShopUrlRequest() : WelkinUrlRequest(WELKIN_AVATARSHOP_URL) {}

WelkinHomeUrlRequest::WelkinHomeUrlRequest() : WelkinUrlRequest(WELKIN_HOME_URL) {}

} // namespace command_library
