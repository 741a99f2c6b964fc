/*
 * Prefixes "avatar." to the signed-in session's server domain to address the avatar component.
 */
#include "avatarservice.h"

#include "translator/sessionidentity.h"

namespace translator {

QString avatarServiceDomain()
{
    return QStringLiteral("avatar.") + SessionIdentity::serverDomain();
}

} // namespace translator
