// The address of the service's avatar component: the label "avatar", a dot
// and the server domain of the signed-in session.
#pragma once

#include <QString>

namespace translator {

QString avatarServiceDomain();

} // namespace translator
