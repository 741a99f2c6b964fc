#include "sessionidentity.h"

#include "object_library/jabberid.h"

namespace translator {

namespace {

struct Providers {
    SessionIdentity::DomainProvider serverDomain;
    SessionIdentity::UserProvider currentUser;
};

Providers& providers()
{
    static Providers instance;
    return instance;
}

} // namespace

void SessionIdentity::setProviders(DomainProvider serverDomain, UserProvider currentUser)
{
    providers().serverDomain = std::move(serverDomain);
    providers().currentUser = std::move(currentUser);
}

QString SessionIdentity::serverDomain()
{
    return providers().serverDomain ? providers().serverDomain() : QString();
}

std::shared_ptr<object_library::JabberId> SessionIdentity::currentUser()
{
    return providers().currentUser ? providers().currentUser() : nullptr;
}

} // namespace translator
