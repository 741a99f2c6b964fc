// The placeholder handed out for a missing address: it never asks anybody
// and, when refreshed, announces the default picture.
#pragma once

#include "shared_holders/avatarbase.h"

namespace avatar {

class EmptyAvatar : public shared::AvatarBase
{
    Q_OBJECT
public:
    EmptyAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds);
    void refresh() override;
};

} // namespace avatar
