// Who is signed in, as the command bus needs to know it: the server's domain
// and the user's own address. The session layer sits above the command bus,
// so it registers the two providers here at start-up; until then both are
// empty. The account manager registers the user's display name the same way.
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

    using NameProvider = std::function<QString()>;

    static void setProviders(DomainProvider serverDomain, UserProvider currentUser);
    static void setDisplayNameProvider(NameProvider displayName);

    static QString serverDomain();
    static std::shared_ptr<object_library::JabberId> currentUser();
    // The name the signed-in user shows to others; empty without a provider.
    static QString displayName();
};

} // namespace translator
