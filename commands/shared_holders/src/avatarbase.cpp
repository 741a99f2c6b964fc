/*
 * Keeps the process-wide default and announcement picture bytes in one shared holder, and
 * implements a per-address avatar that falls back to a shared default record whenever its own
 * record is null or has empty bytes. refresh() hands a GetAvatar request to the DataContainer
 * refresh machinery. When the answer arrives, processSuccessfulResponse takes the record from that
 * transaction, emits both change signals and then lets the base class finish. remove() marks the
 * container removed and puts the default record in place. setDefaultData must run before the first
 * getDefault(), because that record is built once from the bytes held at that moment.
 */
#include "avatarbase.h"

#include "command_library/avatarcommands.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"

namespace shared {

namespace {

struct Pictures {
    QByteArray defaultData;
    QByteArray announcementData;
};

// Function-local static, so the holder is constructed on first call and does not depend on the
// order in which static objects of other files are initialized.
Pictures& pictures()
{
    static Pictures instance;
    return instance;
}

logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/avatarbase.cpp"));
}

} // namespace

void AvatarBase::setDefaultData(const QByteArray& data)
{
    pictures().defaultData = data;
}

void AvatarBase::setAnnouncementData(const QByteArray& data)
{
    pictures().announcementData = data;
}

QByteArray AvatarBase::getDefaultAvatarData()
{
    return pictures().defaultData;
}

QByteArray AvatarBase::getAnnouncementData()
{
    // Example: with no announcement bytes ever set, the member is empty, so callers get the
    // default bytes instead.
    return pictures().announcementData.isEmpty() ? pictures().defaultData : pictures().announcementData;
}

bool AvatarBase::isDefaultAvatarData(QByteArray data)
{
    return data == pictures().defaultData;
}

AvatarBase::AvatarDataPtr AvatarBase::getDefault()
{
    // The mime type and dimensions are fixed here whatever the bytes are, and later setDefaultData
    // calls never reach this record.
    static const AvatarDataPtr record = std::make_shared<object_library::AvatarData>(
        pictures().defaultData, QStringLiteral("image/png"), object_library::AvatarData::DEFAULT_HEIGHT,
        object_library::AvatarData::DEFAULT_WIDTH, QString());
    return record;
}

// A null record makes hasPicture false, so every getter serves the default until a response
// arrives.
AvatarBase::AvatarBase(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds)
    : AvatarBase(std::move(jid), nullptr, minimumSeconds)
{
}

AvatarBase::AvatarBase(std::shared_ptr<object_library::JabberId> jid, AvatarDataPtr avatar, int minimumSeconds)
    : DataContainer(true)
    , m_jid(std::move(jid))
    , m_avatar(std::move(avatar))
    , m_minimumSeconds(minimumSeconds)
{
    log(logging::MEMORY, __LINE__) << "AvatarBase";
}

AvatarBase::~AvatarBase()
{
    log(logging::MEMORY, __LINE__) << "~AvatarBase";
}

bool AvatarBase::hasPicture() const
{
    // A record with empty bytes counts the same as no record.
    return m_avatar && !m_avatar->getData().isEmpty();
}

AvatarBase::AvatarDataPtr AvatarBase::getAvatar() const
{
    return hasPicture() ? m_avatar : getDefault();
}

QByteArray AvatarBase::getData() const
{
    return getAvatar()->getData();
}

QString AvatarBase::getMime() const
{
    return getAvatar()->getMime();
}

QByteArray AvatarBase::getDefaultData() const
{
    return getDefault()->getData();
}

QString AvatarBase::getDefaultMime() const
{
    return getDefault()->getMime();
}

bool AvatarBase::isDefaultAvatar() const
{
    // Compares the effective bytes, so a holder with no picture counts as default, as does one
    // whose own bytes equal the default.
    return getData() == pictures().defaultData;
}

void AvatarBase::refresh()
{
    log(logging::DEBUG, __LINE__) << "Asking refresh of Avatar for JID " << (m_jid ? m_jid->toString() : QString());
    // A fresh request is built on each call, and m_minimumSeconds goes along with it to the base
    // class.
    refreshImplementation(std::make_shared<command_library::GetAvatar>(m_jid, false), m_minimumSeconds);
}

void AvatarBase::processSuccessfulResponse()
{
    // Any other transaction type is logged and ignored, without calling the base class.
    const auto request = std::dynamic_pointer_cast<command_library::GetAvatar>(getTransaction());
    if (!request) {
        logCastError();
        return;
    }
    // The new record may be null or empty, and then the signals below carry the default bytes.
    m_avatar = request->getAvatarData();
    Q_EMIT notifyAvatarChanged(getData(), getMime());
    Q_EMIT notifyAvatarDataChanged(getData());
    log(logging::DEBUG, __LINE__) << "New avatar arrived for JID" << (m_jid ? m_jid->toString() : QString());
    DataContainer::processSuccessfulResponse();
}

void AvatarBase::remove()
{
    log(logging::DEBUG, __LINE__) << "remove";
    changeState(REMOVED_STATE);
    // The signals below carry the default bytes and mime, not the removed picture.
    m_avatar = getDefault();
    Q_EMIT notifyAvatarChanged(m_avatar->getData(), m_avatar->getMime());
    Q_EMIT notifyAvatarDataChanged(m_avatar->getData());
    if (m_jid)
        log(logging::DEBUG, __LINE__) << "Avatar removed for JID" << m_jid->toString();
}

} // namespace shared
