// The manager that places and receives voice calls, as the rest of the
// client sees it: reached through CallManager::getInstance(), which gives
// the one call manager implementation of the process.
#pragma once

#include "calling/callbase.h"
#include "shared/manager.h"

#include <QList>
#include <QString>

#include <memory>

namespace shared {
class ContactBase;
}

namespace calling {

class SoundController;

class CallManager : public shared::Manager
{
    Q_OBJECT
public:
    // The call-statistics report file given with "--callstats"; empty when
    // none was given. Set once at start; the sound controller reads it.
    static QString CallStatisticsFilename;

    // The single call manager implementation, made on first use.
    static CallManager* getInstance();

    virtual std::shared_ptr<CallBase> call(std::shared_ptr<shared::ContactBase> contact) = 0;
    virtual std::shared_ptr<CallBase> testCall() = 0;
    virtual std::shared_ptr<CallBase> conferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& contacts) = 0;
    // Null while the phone is stopped.
    virtual SoundController* getSoundController() = 0;
    virtual std::shared_ptr<CallBase> redial() = 0;
    virtual QString getCurrentCallServer() const = 0;
    // velmoraOut: the VelmoraOut route (true) or the SIP gateway (false).
    virtual std::shared_ptr<CallBase> dial(const QString& number, const QString& name, bool velmoraOut) = 0;
    virtual void setSipServer() = 0;
    virtual void setJingleServer() = 0;
    virtual void setVelmoraOutServer() = 0;
    virtual bool isSipConnected() const = 0;
    virtual bool isVoipEnabled() const = 0;
    virtual void SendDTMFEvent(calling::CallBase::DTMFEvent event) = 0;

Q_SIGNALS:
    void notifyIncomingCall(std::shared_ptr<calling::CallBase> call);
    void notifyCallStatusUpdated(calling::CallBase::CallState state, int reason);
};

} // namespace calling
