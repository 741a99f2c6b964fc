/*
 * Hands out one shared ProfileBase per bare address and keeps it in a map until startup or
 * shutdown empties the map. Profile refreshes can be queued and sent in batches by a single-shot
 * timer. A scheduler, if set, decides when the first batch starts. dropPendingRefreshes bumps a
 * generation counter so that a start granted to an earlier sign-in is ignored.
 */
#include "profilemanager.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"
#include "shared_holders/profilebase.h"

#include <QPointer>

namespace profile {

// Each new ProfileBase receives this value as its refresh interval.
int ProfileManager::TIMEOUT = 300;

namespace {

// Function-local static shared by every caller; it stays empty until setRefreshScheduler is
// called.
ProfileManager::RefreshScheduler& refreshScheduler()
{
    static ProfileManager::RefreshScheduler scheduler;
    return scheduler;
}

} // namespace

void ProfileManager::setRefreshScheduler(RefreshScheduler scheduler)
{
    refreshScheduler() = std::move(scheduler);
}

ProfileManager* ProfileManager::getInstance()
{
    static ProfileManager instance;
    return &instance;
}

ProfileManager::ProfileManager()
{
    // Creating the singleton sets TIMEOUT back to 300 and overwrites any value assigned before the
    // first getInstance().
    TIMEOUT = 300;
    m_refreshPacer.setSingleShot(true);
    connect(&m_refreshPacer, &QTimer::timeout, this, &ProfileManager::sendPendingRefreshes);
}

void ProfileManager::registerLoginStep()
{
    // Registers this manager as login step 2; the lambda creates the singleton lazily when the
    // controller asks for it.
    session_manager::LoginSequenceController::registerStepManager(2, [] { return getInstance(); });
}

std::shared_ptr<shared::ProfileBase> ProfileManager::getProfile(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return nullptr;
    // Keying by the bare address makes bob@host/phone and bob@host share one profile, which keeps
    // the address of the first request.
    const QString key = jid->getBareJabberId();
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd()) {
        found.value()->refresh();
        return found.value();
    }
    auto profile = std::make_shared<shared::ProfileBase>(jid, TIMEOUT);
    connect(profile.get(), &shared::ProfileBase::notifyProfileChanged, this, &ProfileManager::onProfileChanged);
    m_cache.insert(key, profile);
    return profile;
}

void ProfileManager::refreshSoon(const std::shared_ptr<shared::ProfileBase>& profile)
{
    if (!profile)
        return;
    m_pendingRefresh.push_back(profile);
    // While batches are being sent or a start is awaited, the new profile only joins the queue;
    // one timer run or one scheduler start serves all of them.
    if (m_refreshPacer.isActive() || m_waitingForStart)
        return;
    if (!refreshScheduler()) {
        m_refreshPacer.start(0);
        return;
    }
    m_waitingForStart = true;
    // dropPendingRefreshes increments m_generation, so a start that arrives after a shutdown or a
    // new startup finds a different generation and does nothing. QPointer covers a manager that no
    // longer exists.
    const quint64 generation = m_generation;
    QPointer<ProfileManager> self(this);
    refreshScheduler()([self, generation] {
        if (!self || self->m_generation != generation || !self->m_waitingForStart)
            return;
        self->m_waitingForStart = false;
        if (!self->m_pendingRefresh.empty() && !self->m_refreshPacer.isActive())
            self->m_refreshPacer.start(0);
    });
}

void ProfileManager::sendPendingRefreshes()
{
    // Only profiles actually refreshed count toward the batch; expired or removed entries are
    // dropped without using a slot. For example, 101 queued profiles go out as 100 now and 1 after
    // REFRESH_PAUSE_MS.
    for (int sent = 0; sent < REFRESH_BATCH && !m_pendingRefresh.empty();) {
        const auto profile = m_pendingRefresh.front().lock();
        m_pendingRefresh.pop_front();
        if (!profile || profile->getState() == shared::REMOVED_STATE)
            continue;
        profile->refresh();
        ++sent;
    }
    if (!m_pendingRefresh.empty())
        m_refreshPacer.start(REFRESH_PAUSE_MS);
}

void ProfileManager::dropPendingRefreshes()
{
    m_refreshPacer.stop();
    m_pendingRefresh.clear();
    m_waitingForStart = false;
    ++m_generation;
}

void ProfileManager::removeProfile(std::shared_ptr<object_library::JabberId> jid)
{
    // The cache is keyed by bare addresses: a full address names its user.
    if (!jid)
        return;
    const auto found = m_cache.constFind(jid->getBareJabberId());
    if (found != m_cache.constEnd())
        found.value()->remove();
}

void ProfileManager::startup()
{
    dropPendingRefreshes();
    m_cache.clear();
    Q_EMIT notifyStartupSuccess();
}

void ProfileManager::shutdown()
{
    dropPendingRefreshes();
    m_cache.clear();
}

void ProfileManager::onProfileChanged()
{
    // sender() is null when the slot is called directly, and the cast fails for any sender other
    // than a ProfileBase.
    auto* sender = qobject_cast<shared::ProfileBase*>(QObject::sender());
    if (!sender || !sender->getJabberId())
        return;
    const auto found = m_cache.constFind(sender->getJabberId()->getBareJabberId());
    if (found == m_cache.constEnd() || found.value().get() != sender) {
        // A profile handed out before the cache was last emptied: announced
        // without a profile, and no entry is made for it.
        LOG_ENTRY(ERROR) << "onProfileChanged" << ": received a profile that is not in the cache!";
        Q_EMIT notifyProfileChanged(nullptr);
        return;
    }
    Q_EMIT notifyProfileChanged(found.value());
}

} // namespace profile
