/*
 * Hands out one avatar object per contact and relays their change notices, as a process-wide
 * singleton. create picks the avatar kind, HTTP for contacts on the server's own domain unless
 * m_onlyIbb is set and IBB otherwise, and getAvatar caches normal-size avatars by bare JID while
 * big ones are made fresh on each call. Each cached avatar's notifyAvatarChanged is connected to
 * onAvatarChanged, which re-emits it with the contact's JID. startup and shutdown bracket a
 * sign-in: they empty the cache and register or unregister the functor that reacts to pushes about
 * the current user's avatar changing.
 */
#include "avatarmanager.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "avatar/emptyavatar.h"
#include "avatar/httpavatar.h"
#include "avatar/ibbavatar.h"
#include "command_library/avatarcommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/loginsequencecontroller.h"
#include "shared_holders/contactbase.h"
#include "translator/sessionidentity.h"

namespace avatar {

// Passed to every avatar that is created, the empty ones included; the constructor sets it to 180
// again.
int AvatarManager::TIMEOUT = 180;

AvatarManager* AvatarManager::getInstance()
{
    // A function-local static is built on the first call and then shared by every caller, the
    // login-step and ContactBase lambdas included.
    static AvatarManager instance;
    return &instance;
}

AvatarManager::AvatarManager()
{
    TIMEOUT = 180;
}

void AvatarManager::registerLoginStep()
{
    session_manager::LoginSequenceController::registerStepManager(2, [] { return getInstance(); });
    // Normal-size lookups go through the caching overload, and big ones through the overload that
    // builds a new avatar every time.
    shared::ContactBase::setAvatarSource([](JidPtr jid) { return getInstance()->getAvatar(jid); });
    shared::ContactBase::setBigAvatarSource([](JidPtr jid) { return getInstance()->getAvatar(jid, true); });
}

AvatarManager::AvatarPtr AvatarManager::create(JidPtr jid, bool big) const
{
    // Only a contact whose domain equals the session's server domain gets an HTTP avatar, and only
    // while m_onlyIbb is false; every other contact gets an IBB avatar with the same timeout and
    // size flag.
    if (!m_onlyIbb && jid->getDomain() == translator::SessionIdentity::serverDomain())
        return std::make_shared<HttpAvatar>(jid, TIMEOUT, big);
    return std::make_shared<IbbAvatar>(jid, TIMEOUT, big);
}

AvatarManager::AvatarPtr AvatarManager::getAvatar(JidPtr jid)
{
    // A null JID gets an EmptyAvatar that is built on each call and never cached, so nothing is
    // stored under an empty key.
    if (!jid) {
        LOG_ENTRY(ERROR) << "getAvatar" << ": jid is null; returning empty avatar";
        return std::make_shared<EmptyAvatar>(jid, TIMEOUT);
    }
    LOG_ENTRY(DEBUG) << "getAvatar" << ": Get Avatar " << jid->toString();
    // The bare JID is the key, so requests for different resources of one contact share one cached
    // avatar.
    const QString key = jid->getBareJabberId();
    const auto found = m_avatars.constFind(key);
    if (found != m_avatars.constEnd()) {
        const AvatarPtr avatar = found.value();
        // A cached avatar is refreshed on every request, not only when it is first made.
        avatar->refresh();
        return avatar;
    }
    const AvatarPtr avatar = create(jid, false);
    // Signals are connected before the first refresh, so any change notice that refresh emits
    // reaches onAvatarChanged.
    connectAvatarSignals(avatar);
    m_avatars.insert(key, avatar);
    avatar->refresh();
    return avatar;
}

// Big avatars are never cached or connected: each call builds and refreshes a new object, and
// their changes are not re-emitted through notifyAvatarChanged.
AvatarManager::AvatarPtr AvatarManager::getAvatar(JidPtr jid, bool big)
{
    if (!jid) {
        LOG_ENTRY(ERROR) << "getAvatar" << ": jid is null; returning empty avatar";
        return std::make_shared<EmptyAvatar>(jid, TIMEOUT);
    }
    LOG_ENTRY(DEBUG) << "getAvatar" << ": Get Avatar " << jid->toString();
    const AvatarPtr avatar = create(jid, big);
    avatar->refresh();
    return avatar;
}

// The cached avatar is told to remove itself but stays in m_avatars; a null JID or one not in the
// cache does nothing.
void AvatarManager::removeAvatar(JidPtr jid)
{
    if (!jid)
        return;
    const auto found = m_avatars.constFind(jid->getBareJabberId());
    if (found != m_avatars.constEnd())
        found.value()->remove();
}

void AvatarManager::connectAvatarSignals(AvatarPtr avatar)
{
    // UniqueConnection keeps a second connect of the same avatar from relaying each change twice.
    if (avatar)
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarChanged, this, &AvatarManager::onAvatarChanged,
                Qt::UniqueConnection);
}

void AvatarManager::disconnectAvatarSignals(AvatarPtr avatar)
{
    if (avatar)
        disconnect(avatar.get(), &shared::AvatarBase::notifyAvatarChanged, this, &AvatarManager::onAvatarChanged);
}

void AvatarManager::onAvatarChanged(QByteArray data, QString mime)
{
    // qobject_cast gives null when the sender is not an AvatarBase, so direct calls or other
    // senders emit nothing, and neither does an avatar without a JID.
    const auto* avatar = qobject_cast<shared::AvatarBase*>(sender());
    if (avatar && avatar->getJabberId())
        Q_EMIT notifyAvatarChanged(avatar->getJabberId(), data, mime);
}

void AvatarManager::startup()
{
    m_avatars.clear();
    auto* processor = command_processor::CommandProcessor::getInstance();
    // A receiver left over from an earlier startup is unregistered first, so only one functor for
    // the command is ever registered.
    if (m_receiver)
        processor->unregisterFunctor(m_receiver, command_library::CURRENTUSER_AVATAR_CHANGED,
                                     object_library::JabberId::JID_SERVICE_COMPONENT);
    m_receiver = std::make_shared<CurrentUserAvatarChangedCommandFunctor>();
    processor->registerFunctor(m_receiver, command_library::CURRENTUSER_AVATAR_CHANGED,
                               object_library::JabberId::JID_SERVICE_COMPONENT);
    Q_EMIT notifyStartupSuccess();
}

void AvatarManager::shutdown()
{
    // Avatars that callers still hold through shared pointers could outlive the cache, so each one
    // is disconnected before the map is cleared.
    for (const AvatarPtr& avatar : std::as_const(m_avatars))
        disconnectAvatarSignals(avatar);
    m_avatars.clear();
    // One receiver per sign-in: a push reaches the current session's only.
    if (m_receiver) {
        command_processor::CommandProcessor::getInstance()->unregisterFunctor(
            m_receiver, command_library::CURRENTUSER_AVATAR_CHANGED, object_library::JabberId::JID_SERVICE_COMPONENT);
        m_receiver.reset();
    }
}

void AvatarManager::CurrentUserAvatarChangedCommandFunctor::operator()(std::shared_ptr<command_library::Command> command)
{
    // The push is acted on only after four checks in a row: it is the right command type, it comes
    // from the avatar service domain with an empty node, a current user exists, and that user's
    // avatar is an HTTP one.
    const auto notice = std::dynamic_pointer_cast<command_library::CurrentUserAvatarChangedCommand>(command);
    if (!notice) {
        LOG_ENTRY(ERROR) << "operator()" << ": wrong command";
        return;
    }
    LOG_ENTRY(DEBUG) << "operator()" << ": Message Received";
    const QString service = IbbAvatar::getAvatarServiceDomain();
    const auto from = notice->getFromJid();
    if (!from || from->getDomain() != service || !from->getNode().isEmpty()) {
        LOG_ENTRY(ERROR) << "operator()" << ": Message Received is not from a valid service jid.";
        return;
    }
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "operator()" << ": cannot refresh avatar after recieveng a VelmoraAvatarChanged command.";
        return;
    }
    const auto avatar = std::dynamic_pointer_cast<HttpAvatar>(user->getAvatar());
    if (!avatar) {
        LOG_ENTRY(ERROR) << "operator()" << ": avatar is not from http type.";
        return;
    }
    const QString cached = avatar->getServerMD5();
    // A refresh is requested only when the server's MD5 differs from the one the avatar already
    // holds; the same MD5 returns quietly without a log line.
    if (cached == notice->getMd5())
        return;
    LOG_ENTRY(DEBUG) << "operator()" << ": requesting an avatar refresh. Current user avatar md5: " << cached
                     << " Avatar md5 reported by " << service << ": " << notice->getMd5();
    avatar->refresh();
}

} // namespace avatar
