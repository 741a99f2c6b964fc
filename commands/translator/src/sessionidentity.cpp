/*
 * Holds the process-wide providers behind the static getters of SessionIdentity. Each getter calls
 * its provider when one is set, and otherwise returns an empty string or a null pointer, so
 * callers may ask at any time, even before start-up has registered anything.
 */
#include "sessionidentity.h"

#include "object_library/jabberid.h"

namespace translator {

namespace {

struct Providers {
    SessionIdentity::DomainProvider serverDomain;
    SessionIdentity::UserProvider currentUser;
    SessionIdentity::NameProvider displayName;
    SessionIdentity::ServiceProvider service;
};

// A function-local static is built on first use, so it exists before any setter or getter touches
// it, whatever order other files initialise in.
Providers& providers()
{
    static Providers instance;
    return instance;
}

} // namespace

void SessionIdentity::setProviders(DomainProvider serverDomain, UserProvider currentUser)
{
    // Passing an empty std::function returns that getter to its empty default.
    providers().serverDomain = std::move(serverDomain);
    providers().currentUser = std::move(currentUser);
}

void SessionIdentity::setDisplayNameProvider(NameProvider displayName)
{
    providers().displayName = std::move(displayName);
}

void SessionIdentity::setServiceProvider(ServiceProvider service)
{
    providers().service = std::move(service);
}

QString SessionIdentity::serverDomain()
{
    return providers().serverDomain ? providers().serverDomain() : QString();
}

std::shared_ptr<object_library::JabberId> SessionIdentity::currentUser()
{
    return providers().currentUser ? providers().currentUser() : nullptr;
}

QString SessionIdentity::displayName()
{
    return providers().displayName ? providers().displayName() : QString();
}

std::shared_ptr<object_library::JabberId> SessionIdentity::serviceJabberId(int kind)
{
    // The kind is passed through unchanged; its meaning is left entirely to the provider.
    return providers().service ? providers().service(kind) : nullptr;
}

} // namespace translator
