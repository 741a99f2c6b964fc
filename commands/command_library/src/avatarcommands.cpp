/*
 * Builds avatar transactions and chooses the picture size each fetch asks for. A static table maps
 * a network, found from the address's domain, to the side of a big square picture. Either a fetch
 * constructor or bigAvatarSize fills that table on first use. Store requests take the caller's
 * picture and STORE_TIMEOUT. Fetch and removal requests build an empty AvatarData of the chosen
 * size and use FETCH_TIMEOUT. The service-avatar kinds add the server MD5 and sid on top of the
 * fetch constructor.
 */
#include "avatarcommands.h"

#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"

namespace command_library {

// Shared by every request and empty at start; isEmpty() is the only sign that fillAvatarSizes()
// has not run yet.
QMap<shared::VelmoraGatewaysEnum, int> AvatarRequest::avatarSizes;

void AvatarRequest::fillAvatarSizes()
{
    const QList<QPair<shared::VelmoraGateways, int>> sizes = {
        {static_cast<shared::VelmoraGateways>(14), 480}, {static_cast<shared::VelmoraGateways>(10), 256},
        {static_cast<shared::VelmoraGateways>(18), 256}, {static_cast<shared::VelmoraGateways>(4), 128},
        {static_cast<shared::VelmoraGateways>(1), 128},  {static_cast<shared::VelmoraGateways>(9), 72},
        {static_cast<shared::VelmoraGateways>(19), 128}, {static_cast<shared::VelmoraGateways>(2), 128},
        {static_cast<shared::VelmoraGateways>(7), 128},  {static_cast<shared::VelmoraGateways>(6), 128},
        {static_cast<shared::VelmoraGateways>(15), 72},  {static_cast<shared::VelmoraGateways>(8), 72},
        {static_cast<shared::VelmoraGateways>(0), 64},   {static_cast<shared::VelmoraGateways>(3), 48},
    };
    // QMap::insert replaces the value of a repeated key, so a network listed twice would keep its
    // later size.
    for (const auto& entry : sizes)
        avatarSizes.insert(shared::VelmoraGatewaysEnum(entry.first), entry.second);
}

int AvatarRequest::bigAvatarSize(const std::shared_ptr<object_library::JabberId>& jid)
{
    if (avatarSizes.isEmpty())
        fillAvatarSizes();
    // A null address looks up the empty domain instead of being dereferenced.
    const QString domain = jid ? jid->getDomain() : QString();
    const shared::VelmoraGatewaysEnum gateway(shared::ServiceEnums::getInstance()->getGatewayFromDomain(domain));
    // A network without an entry gets the ordinary size; asking for 0 by 0
    // would fetch no picture at all.
    return avatarSizes.value(gateway, FALLBACK_BIG_SIZE);
}

AvatarRequest::AvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid,
                             std::shared_ptr<object_library::AvatarData> avatar)
    : Transaction(type, STORE_TIMEOUT, true)
    , m_jid(std::move(jid))
    , m_avatar(std::move(avatar))
{
}

AvatarRequest::AvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid, bool big)
    : Transaction(type, FETCH_TIMEOUT, true)
    , m_jid(std::move(jid))
{
    if (avatarSizes.isEmpty())
        fillAvatarSizes();
    // Big pictures are square: a network mapped to 256 asks for 256 by 256, and one with no entry
    // asks for 128 by 128. Otherwise the AvatarData defaults are used.
    const int width = big ? bigAvatarSize(m_jid) : object_library::AvatarData::DEFAULT_WIDTH;
    const int height = big ? width : object_library::AvatarData::DEFAULT_HEIGHT;
    // Height comes before width in these arguments. The picture bytes and the texts start empty
    // for the answer to fill.
    m_avatar = std::make_shared<object_library::AvatarData>(QByteArray(), QString(), height, width, QString());
}

GetAvatar::GetAvatar(std::shared_ptr<object_library::JabberId> jid, bool big)
    : AvatarRequest(GET_AVATAR, std::move(jid), big)
{
}

SetAvatar::SetAvatar(std::shared_ptr<object_library::AvatarData> avatar, std::shared_ptr<object_library::JabberId> jid)
    : AvatarRequest(SET_AVATAR, std::move(jid), std::move(avatar))
{
}

VelmoraAvatarRequest::VelmoraAvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid,
                                           bool big)
    : AvatarRequest(type, std::move(jid), big)
{
}

GetVelmoraAvatar::GetVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid, QString md5)
    : GetVelmoraAvatar(std::move(jid), std::move(md5), false)
{
}

GetVelmoraAvatar::GetVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid, QString md5, bool big)
    : VelmoraAvatarRequest(GET_VELMORA_AVATAR, std::move(jid), big)
{
    // The MD5 is set after the base constructor, so the request already holds its empty sized
    // AvatarData when the hash is stored.
    setServerMD5(md5);
}

// Removal reuses the fetch constructor with big set to false, so it carries a default-size empty
// AvatarData and FETCH_TIMEOUT.
RemoveVelmoraAvatar::RemoveVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid)
    : VelmoraAvatarRequest(REMOVE_VELMORA_AVATAR, std::move(jid), false)
{
}

GetAvatarUploadURL::GetAvatarUploadURL(const CommandType& type) : Transaction(type, 120000, true) {}

CurrentUserAvatarChangedCommand::CurrentUserAvatarChangedCommand() : Command(CURRENTUSER_AVATAR_CHANGED) {}

} // namespace command_library
