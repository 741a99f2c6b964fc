// The kind of client a resource signs in from, as its presence names it.
// Kept at the bottom of the foundation so that presence records can carry it.
#pragma once

namespace shared {

enum DeviceType : int {
    UNKNOWN_DEVICE = 0,
    MOBILE_DEVICE = 1,
    PC_DEVICE = 2,
    MAC_DEVICE = 3,
    WEB_DEVICE = 4,
};

} // namespace shared
