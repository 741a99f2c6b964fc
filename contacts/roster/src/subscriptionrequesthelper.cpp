/*
 * Turns a subscription request into a notice that carries a nickname. One profile fetch waits per
 * bare address, later requests for that address are ignored, and a profile already loaded answers
 * at once. Otherwise the helper listens to the profile, stores it with the requesting address and
 * refreshes it. release matches the signalling profile, forgets it and emits the notice, with a
 * name only when the profile loaded.
 */
#include "subscriptionrequesthelper.h"

#include "object_library/jabberid.h"
#include "profile/profilemanager.h"
#include "shared_holders/profilebase.h"

namespace roster {

SubscriptionRequestHelper::SubscriptionRequestHelper() = default;

SubscriptionRequestHelper::~SubscriptionRequestHelper()
{
    clear();
}

void SubscriptionRequestHelper::clear()
{
    for (const auto& profile : m_pending) {
        if (profile)
            disconnect(profile.get(), nullptr, this, nullptr);
    }
    m_pending.clear();
    m_requesters.clear();
}

void SubscriptionRequestHelper::getSusbscriptionRequest(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return;
    const QString key = jid->getBareJabberId();
    // A repeat while a fetch is pending gives no second notice; the first requester's address is
    // the one reported.
    if (m_pending.contains(key))
        return;
    const auto profile = profile::ProfileManager::getInstance()->getProfile(jid);
    if (!profile)
        return;
    if (profile->getState() == shared::LOADED_STATE) {
        Q_EMIT notifySubscriptionRequestReady(jid, profile->getField(QStringLiteral("nickname")));
        return;
    }
    // Signals and entries are in place before refreshNow, so an answer that arrives during that
    // call still finds them.
    connect(profile.get(), &shared::ProfileBase::notifyProfileChanged, this, &SubscriptionRequestHelper::onProfileRefresh);
    connect(profile.get(), &shared::DataContainer::notifyStateChanged, this,
            &SubscriptionRequestHelper::onProfileStateChanged);
    m_pending.insert(key, profile);
    m_requesters.insert(key, jid);
    profile->refreshNow();
}

void SubscriptionRequestHelper::onProfileRefresh()
{
    release(qobject_cast<shared::ProfileBase*>(sender()));
}

void SubscriptionRequestHelper::onProfileStateChanged(shared::DataContainerStates, shared::DataContainerStates newState)
{
    // A request that times out only fails the profile: it releases too.
    if (newState == shared::FAILED_STATE || newState == shared::NOT_FOUND_STATE)
        release(qobject_cast<shared::ProfileBase*>(sender()));
}

void SubscriptionRequestHelper::release(shared::ProfileBase* profile)
{
    if (!profile || !profile->getJabberId())
        return;
    const QString key = profile->getJabberId()->getBareJabberId();
    const auto pending = m_pending.value(key);
    // Only the stored profile object releases its entry; once the entry is removed, later signals
    // from that profile find nothing.
    if (!pending || pending.get() != profile)
        return;
    m_pending.remove(key);
    const auto requester = m_requesters.take(key);
    disconnect(profile, nullptr, this, nullptr);
    const QString name = profile->getState() == shared::LOADED_STATE ? profile->getField(QStringLiteral("nickname"))
                                                                      : QString();
    // The requester's own address is reported, falling back to the profile's.
    Q_EMIT notifySubscriptionRequestReady(requester ? requester : profile->getJabberId(), name);
}

} // namespace roster
