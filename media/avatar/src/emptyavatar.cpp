/*
 * A placeholder avatar whose refresh makes no request and only announces the base class's default
 * picture and MIME type through both change signals.
 */
#include "emptyavatar.h"

namespace avatar {

EmptyAvatar::EmptyAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds)
    : shared::AvatarBase(std::move(jid), minimumSeconds)
{
}

void EmptyAvatar::refresh()
{
    Q_EMIT notifyAvatarChanged(getDefaultData(), getDefaultMime());
    Q_EMIT notifyAvatarDataChanged(getDefaultData());
}

} // namespace avatar
