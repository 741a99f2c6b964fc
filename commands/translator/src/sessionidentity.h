// Who is signed in, as the command bus needs to know it: the server's domain
// and the user's own address. The session layer sits above the command bus,
// so it registers the two providers here at start-up; until then both are
// empty. The account manager registers the user's display name the same way,
// and the services manager the addresses of the server's components.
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
    // The address of the server component of a kind (a
    // shared::ServiceEnums::VelmoraServices value), or none.
    using ServiceProvider = std::function<std::shared_ptr<object_library::JabberId>(int kind)>;

    static void setProviders(DomainProvider serverDomain, UserProvider currentUser);
    static void setDisplayNameProvider(NameProvider displayName);
    static void setServiceProvider(ServiceProvider service);

    static QString serverDomain();
    static std::shared_ptr<object_library::JabberId> currentUser();
    // The name the signed-in user shows to others; empty without a provider.
    static QString displayName();
    // The component of that kind the server listed at sign-in; none without
    // a provider or when the server listed none.
    static std::shared_ptr<object_library::JabberId> serviceJabberId(int kind);
};

} // namespace translator
