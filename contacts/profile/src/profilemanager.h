// One profile object per user (bare address) for the whole signed-in period,
// so that every view of a user shares it and the user's profile is asked of
// the server at most once every TIMEOUT seconds. Login step 2.
#pragma once

#include "shared/manager.h"

#include <QMap>
#include <QString>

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
    QMap<QString, std::shared_ptr<shared::ProfileBase>> m_cache;
};

} // namespace profile
