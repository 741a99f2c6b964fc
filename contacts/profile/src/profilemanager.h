// One profile object per user (bare address) for the whole signed-in period,
// so that every view of a user shares it and the user's profile is asked of
// the server at most once every TIMEOUT seconds. Login step 2.
#pragma once

#include "shared/manager.h"

#include <QMap>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}
namespace shared {
class ProfileBase;
}

namespace profile {

class ProfileManager : public shared::Manager
{
    Q_OBJECT
public:
    static ProfileManager* getInstance();
    static int TIMEOUT;

    // The cached profile of the address's bare form, made on first request
    // (nothing is sent then); a cached one is asked to refresh.
    std::shared_ptr<shared::ProfileBase> getProfile(std::shared_ptr<object_library::JabberId> jid);
    // Asks the profile to refresh a little later, with the others asked for
    // so, in batches of REFRESH_BATCH a turn of the event loop apart by
    // REFRESH_PAUSE_MS: a roster of thousands arriving at once neither holds
    // up the contact list nor reaches the server as one burst of requests.
    // A profile refreshed meanwhile (a window asked for it) is not asked
    // again within its interval; a removed one is skipped.
    void refreshSoon(const std::shared_ptr<shared::ProfileBase>& profile);
    int pendingRefreshCount() const { return static_cast<int>(m_pendingRefresh.size()); }
    // Who starts the batches, and when: the interface registers one that
    // starts them once the contact list has been shown, so that their
    // requests and answers do not hold the sign-in up. Without one they
    // start in the next turn of the event loop.
    using RefreshScheduler = std::function<void(std::function<void()> start)>;
    static void setRefreshScheduler(RefreshScheduler scheduler);
    static const int REFRESH_BATCH = 100;
    static const int REFRESH_PAUSE_MS = 10;

    // Marks the user's cached profile removed; the entry stays.
    void removeProfile(std::shared_ptr<object_library::JabberId> jid);
    int cachedCount() const { return m_cache.size(); }

    void startup() override;
    void shutdown() override;

    static void registerLoginStep();

Q_SIGNALS:
    void notifyProfileChanged(std::shared_ptr<shared::ProfileBase> profile);
    void notifyProfileRemoved(std::shared_ptr<shared::ProfileBase> profile);

public Q_SLOTS:
    void onProfileChanged();

private:
    ProfileManager();
    void sendPendingRefreshes();
    void dropPendingRefreshes();
    QMap<QString, std::shared_ptr<shared::ProfileBase>> m_cache;
    std::deque<std::weak_ptr<shared::ProfileBase>> m_pendingRefresh;
    QTimer m_refreshPacer;
    // Batches waiting for the scheduler's start; a start of an earlier
    // sign-in (an older generation) is ignored.
    bool m_waitingForStart = false;
    quint64 m_generation = 0;
};

} // namespace profile
