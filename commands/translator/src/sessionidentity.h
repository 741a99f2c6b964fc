// Who is signed in, as the command bus needs to know it: the server's domain
// and the user's own address. The session layer sits above the command bus,
// so it registers the two providers here at start-up; until then both are
// empty.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}

namespace translator {

class SessionIdentity
{
public:
    using DomainProvider = std::function<QString()>;
    using UserProvider = std::function<std::shared_ptr<object_library::JabberId>()>;

    static void setProviders(DomainProvider serverDomain, UserProvider currentUser);

    static QString serverDomain();
    static std::shared_ptr<object_library::JabberId> currentUser();
};

} // namespace translator
