/*
 * Holds one address's profile and fetches it with a GetProfile transaction through the container's
 * refresh gate. refresh uses the holder's own minimum interval, refreshNow a short fixed one. A
 * successful answer replaces the stored profile, sets the loaded state and emits
 * notifyProfileChanged; an error sets the failed state and emits the same signal with the old
 * profile kept.
 */
#include "profilebase.h"

#include "command_library/profilecommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"

namespace shared {

namespace {

logging::LoggerBase& log()
{
    return logging::LogManager::getInstance()->getLogger(logging::DEBUG, __LINE__, QStringLiteral("src/profilebase.cpp"));
}

} // namespace

ProfileBase::ProfileBase(std::shared_ptr<object_library::JabberId> jid,
                         std::shared_ptr<object_library::ProfileData> profile, int minimumSeconds)
    : DataContainer(true)
    , m_jid(std::move(jid))
    , m_profile(std::move(profile))
    , m_minimumSeconds(minimumSeconds)
{
}

ProfileBase::ProfileBase(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds)
    : ProfileBase(std::move(jid), nullptr, minimumSeconds)
{
}

ProfileBase::~ProfileBase() = default;

QString ProfileBase::jidText() const
{
    return m_jid ? m_jid->toString() : QString();
}

QString ProfileBase::getField(const QString& name) const
{
    return m_profile ? m_profile->getField(name) : QString();
}

QMap<QString, QString> ProfileBase::getAllFields() const
{
    return m_profile ? m_profile->getFieldsMap() : QMap<QString, QString>();
}

std::shared_ptr<object_library::ProfileData> ProfileBase::getProfileData()
{
    // A missing profile is logged and replaced with an empty one, so callers get a non-null object
    // to fill.
    if (!m_profile) {
        log() << "Profile asked to profilemanager in wrong state";
        m_profile = std::make_shared<object_library::ProfileData>();
    }
    return m_profile;
}

void ProfileBase::requestProfile(int minimumSeconds)
{
    log() << "Asking refresh of Profile for JID " << jidText();
    refreshImplementation(std::make_shared<command_library::GetProfile>(m_jid), minimumSeconds);
}

void ProfileBase::refresh()
{
    requestProfile(m_minimumSeconds);
}

void ProfileBase::refreshNow()
{
    // IMMEDIATE_REFRESH_SECONDS is 5, so the request still goes out only when the last refresh is
    // at least 6 whole seconds old.
    requestProfile(IMMEDIATE_REFRESH_SECONDS);
}

void ProfileBase::remove()
{
    // The state changes before the data is dropped and the removal signal sent, so
    // notifyStateChanged listeners still see the old profile.
    changeState(REMOVED_STATE);
    m_profile.reset();
    Q_EMIT notifyProfileRemoved();
    log() << "Profile removed for JID" << jidText();
}

void ProfileBase::processSuccessfulResponse()
{
    // An answer on a transaction of another type is only logged; the state and the profile stay
    // unchanged.
    const auto request = std::dynamic_pointer_cast<command_library::GetProfile>(getTransaction());
    if (!request) {
        logCastError();
        return;
    }
    m_profile = request->getProfileData();
    log() << "New profile arrived for JID" << jidText();
    DataContainer::processSuccessfulResponse();
    Q_EMIT notifyProfileChanged();
}

void ProfileBase::processErrorResponse()
{
    const auto request = std::dynamic_pointer_cast<command_library::GetProfile>(getTransaction());
    if (!request) {
        logCastError();
        return;
    }
    log() << "Error process response arrived for JID" << jidText();
    DataContainer::processErrorResponse();
    Q_EMIT notifyProfileChanged();
}

} // namespace shared
