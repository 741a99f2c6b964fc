/*
 * Implements the signed-in user's presence and its edited fields. Each presence is built as
 * availability data and queued as a command on the command processor. The chosen status, the
 * privacy lists' invisible or default list and the InitialAvailability setting decide whether that
 * presence is the available or the unavailable one. Nickname and personal message each keep a
 * saved and a staged copy: the setters stage a value and write the profile field, the getters
 * prefer the staged copy, and committing is left to the subclass. Avatar changes are only staged
 * here.
 */
#include "currentuser.h"

#include "account_manager/phonenumber.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "command_library/command.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "privacylist/privacylistmanager.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"

namespace account_manager {

using object_library::PresenceStatus;
using object_library::PresenceStatusEnum;

// The base receives a WritableProfile, which getWritableProfile casts back to; the chosen and the
// remembered status both start as chat.
CurrentUser::CurrentUser(std::shared_ptr<object_library::JabberId> jid, const QString& name)
    : shared::ContactBase(jid, name, std::make_shared<WritableProfile>(jid), nullptr)
    , m_velmoraAccount(std::make_shared<VelmoraAccount>())
    , m_phoneNumber(std::make_shared<PhoneNumber>())
    , m_presenceStatus(object_library::STATUS_CHAT)
    , m_rememberedStatus(object_library::STATUS_CHAT)
{
    // The base setCapability only adds the bit, so no presence is sent during construction.
    shared::JabberUser::setCapability(shared::JabberUser::GROUPCHAT_CAPABILITY);
    shared::JabberUser::setCapability(shared::JabberUser::MESSAGE_ACK_CAPABILITY);
}

CurrentUser::~CurrentUser() = default;

// Statuses without a case, offline among them, get 0; for example away gives 5 and chat gives 20.
int CurrentUser::priorityOf(PresenceStatus status)
{
    switch (status) {
    case object_library::STATUS_CHAT:
        return 20;
    case object_library::STATUS_AWAY:
        return 5;
    case object_library::STATUS_XA:
        return 3;
    case object_library::STATUS_DND:
        return 1;
    default:
        return 0;
    }
}

void CurrentUser::sendUserPresence(PresenceStatus status, bool unavailable)
{
    // Invisible: whoever sends, the presence stays the unavailable one that
    // carries the invisibility marker.
    if (m_presenceStatus.getValue() == object_library::STATUS_OFFLINE)
        unavailable = true;
    auto presence = std::make_shared<object_library::AvailabilityData>(
        QString(), QString(), getCapabilities(), object_library::AvailabilityData::defaultPriority, QString());
    // The show always comes from the chosen status, and the status argument only picks the
    // priority, so an offline send carries priority 0.
    presence->setShow(m_presenceStatus);
    presence->setFromJid(getJabberId());
    presence->setPersonalMessage(m_savedPersonalMessage);
    presence->setPriority(priorityOf(status));
    presence->setAlias(getAlias());
    if (unavailable)
        presence->setType(QStringLiteral("unavailable"));
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::AvailabilityCommand>(presence));
    LOG_ENTRY(DEBUG) << "AccountManager: Sent user presence to server";
    announcePresenceUpdated();
    m_presenceSent = true;
}

void CurrentUser::sendUserPresence()
{
    // Only before the first presence, an InitialAvailability of offline sets the invisible list
    // and the status to offline, so the overload below sends the unavailable presence. This
    // overrides a non-offline status chosen before that first send.
    if (!m_presenceSent) {
        const QVariant initial = settings::SettingsManager::getApplicationSetting(settings::InitialAvailability);
        if (initial.isValid() && initial.toString() == QLatin1String("offline")) {
            privacylist::PrivacyListManager::getInstance()->setInvisibleList();
            m_presenceStatus = object_library::STATUS_OFFLINE;
        }
    }
    sendUserPresence(m_presenceStatus.getValue(), false);
}

void CurrentUser::setPresenceStatus(const PresenceStatusEnum& status)
{
    auto* privacyLists = privacylist::PrivacyListManager::getInstance();
    if (status.getValue() == object_library::STATUS_OFFLINE) {
        m_presenceStatus = status;
        if (!privacyLists->getEnabled()) {
            // Kept by the privacy lists until their names arrive.
            privacyLists->setInvisibleList();
            sendUserPresence(object_library::STATUS_OFFLINE, true);
            return;
        }
        // With the lists enabled and a presence already out, one unavailable presence goes out
        // before the invisible list is set and another after it.
        if (m_presenceSent)
            sendUserPresence(object_library::STATUS_OFFLINE, true);
        privacyLists->setInvisibleList();
        sendUserPresence(object_library::STATUS_OFFLINE, true);
        return;
    }
    // Leaving invisibility restores the default list; the check reads the old status before it is
    // overwritten.
    if (m_presenceStatus.getValue() == object_library::STATUS_OFFLINE)
        privacyLists->setDefaultList();
    m_presenceStatus = status;
    sendUserPresence();
}

bool CurrentUser::onAwayTimerTriggered(bool idle)
{
    // Idle only moves chat to away, remembering chat, and returns true just then; any other status
    // is left alone.
    if (idle) {
        if (m_presenceStatus.getValue() != object_library::STATUS_CHAT)
            return false;
        m_rememberedStatus = m_presenceStatus;
        m_presenceStatus = object_library::STATUS_AWAY;
        sendUserPresence();
        return true;
    }
    // On activity any away status, set by this timer or not, is replaced by the remembered one,
    // which starts as chat.
    if (m_presenceStatus.getValue() == object_library::STATUS_AWAY) {
        m_presenceStatus = m_rememberedStatus;
        sendUserPresence();
    }
    return false;
}

void CurrentUser::setCapability(shared::JabberUser::JabberUserCapabilities capability, bool send)
{
    shared::JabberUser::setCapability(capability);
    // Resending goes through the no-argument overload, whose presence carries the updated
    // capabilities.
    if (send)
        sendUserPresence();
}

QString CurrentUser::getAlias() const
{
    return m_aliasStaged ? m_stagedAlias : m_savedAlias;
}

void CurrentUser::setAlias(QString alias)
{
    m_stagedAlias = alias;
    // The profile's nickname field changes at once, but the saved alias stays unchanged until the
    // subclass commits the staged one.
    getWritableProfile()->setField(QStringLiteral("nickname"), alias);
    m_aliasStaged = true;
}

QString CurrentUser::getPersonalMessage() const
{
    return m_personalMessageStaged ? m_stagedPersonalMessage : m_savedPersonalMessage;
}

void CurrentUser::setPersonalMessage(QString message)
{
    m_stagedPersonalMessage = message;
    getWritableProfile()->setField(QStringLiteral("status"), message);
    m_personalMessageStaged = true;
}

QString CurrentUser::getName() const
{
    // Only the saved alias counts here, never a staged one. Without it, the result is the node of
    // the friendly JID, or of the JID itself when both strings match, and it is empty when there
    // is no JID.
    if (!m_savedAlias.isEmpty())
        return m_savedAlias;
    const auto jid = getJabberId();
    if (!jid)
        return QString();
    const QString friendly = jid->getFriendlyJid();
    if (friendly == jid->toString())
        return jid->getNode();
    return object_library::JabberId(friendly).getNode();
}

shared::ContactBase::AvatarPtr CurrentUser::getAvatar()
{
    if (!ContactBase::getAvatar())
        setAvatarHolder(avatarFromSource(getJabberId()));
    return ContactBase::getAvatar();
}

void CurrentUser::setAvatar(std::shared_ptr<object_library::AvatarData> avatar)
{
    // A staged avatar waits for saveOnlyAvatar; removeAvatar stages a null one, which that save
    // turns into a removal.
    m_stagedAvatar = std::move(avatar);
    m_avatarStaged = true;
}

void CurrentUser::removeAvatar()
{
    m_stagedAvatar.reset();
    m_avatarStaged = true;
}

std::shared_ptr<WritableProfile> CurrentUser::getWritableProfile()
{
    return std::dynamic_pointer_cast<WritableProfile>(getProfile());
}

void CurrentUser::emitAliasUpdated()
{
    announceNameUpdated();
}

void CurrentUser::emitPersonalMessageUpdated()
{
    Q_EMIT notifyPersonalMessageUpdated(*this);
}

} // namespace account_manager
