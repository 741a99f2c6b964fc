// The one place where avatar objects come from: one object per bare address
// for the session, shared by every holder, an HTTP avatar for the service's
// own domain and an in-band one for every other. It gathers the picture
// changes of its objects into one signal and follows the avatar component's
// notice that the signed-in user's own picture changed. Joins login step 2.
#pragma once

#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"
#include "shared_holders/avatarbase.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace avatar {

class AvatarManager : public shared::Manager
{
    Q_OBJECT
public:
    using AvatarPtr = std::shared_ptr<shared::AvatarBase>;
    using JidPtr = std::shared_ptr<object_library::JabberId>;

    class CurrentUserAvatarChangedCommandFunctor : public command_processor::ProcessCommandFunctor
    {
    public:
        void operator()(std::shared_ptr<command_library::Command> command) override;
    };

    static int TIMEOUT;

    static AvatarManager* getInstance();
    // Joins login step 2 and becomes the contacts' avatar source.
    static void registerLoginStep();

    void setUseOnlyIBB(const bool& value) { m_onlyIbb = value; }
    bool getUseOnlyIBB() const { return m_onlyIbb; }

    AvatarPtr getAvatar(JidPtr jid);
    AvatarPtr getAvatar(JidPtr jid, bool big);
    void removeAvatar(JidPtr jid);
    int avatarCount() const { return m_avatars.size(); }

    void startup() override;
    void shutdown() override;

    void connectAvatarSignals(AvatarPtr avatar);
    void disconnectAvatarSignals(AvatarPtr avatar);

Q_SIGNALS:
    void notifyAvatarChanged(std::shared_ptr<object_library::JabberId> jid, QByteArray data, QString mime);
    void notifyAvatarChangedA(std::shared_ptr<shared::AvatarBase> avatar);
    void notifyAvatarRemoved(std::shared_ptr<shared::AvatarBase> avatar);

public Q_SLOTS:
    void onAvatarChanged(QByteArray data, QString mime);

private:
    AvatarManager();
    AvatarPtr create(JidPtr jid, bool big) const;

    QMap<QString, AvatarPtr> m_avatars;
    std::shared_ptr<CurrentUserAvatarChangedCommandFunctor> m_receiver;
    bool m_onlyIbb = false;
};

} // namespace avatar
