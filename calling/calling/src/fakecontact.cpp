/*
 * Implements a contact for an address outside the roster that reports a fixed chat status with
 * voice capability, whatever the real presence. Each constructor ends in initFakeAvatar. That
 * takes the avatar manager's picture and, for SIP contacts, swaps in the bundled phone picture.
 * getAvatar repeats it while no avatar is held.
 */
#include "calling/fakecontact.h"

#include "avatar/avatarmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"

#include <QFile>

namespace calling {

// A Qt resource path, opened by initFakeAvatar for SIP contacts.
const char* const FakeContact::phonePicture = ":/avatars/default-avatar-phone-96.png";

FakeContact::FakeContact(std::shared_ptr<object_library::JabberId> jid, std::shared_ptr<shared::ProfileBase> profile,
                         QString name, QString personalMessage)
    : shared::ContactBase(std::move(jid), name, std::move(profile), nullptr)
    , m_personalMessage(std::move(personalMessage))
{
    initFakeAvatar();
}

// This form always marks the contact as SIP, so it always tries for the phone picture.
FakeContact::FakeContact(QString jid, QString name, bool velmoraOut)
    : shared::ContactBase(std::make_shared<object_library::JabberId>(jid), name), m_sip(true), m_velmoraOut(velmoraOut)
{
    initFakeAvatar();
}

FakeContact::FakeContact(std::shared_ptr<object_library::JabberId> jid, QString name, bool sip, bool velmoraOut)
    : shared::ContactBase(std::move(jid), name), m_sip(sip), m_velmoraOut(velmoraOut)
{
    initFakeAvatar();
    // Only this form sets the voice capability explicitly.
    setCapabilities(shared::JabberUser::VOICE_CAPABILITY);
}

FakeContact::~FakeContact() = default;

void FakeContact::initFakeAvatar()
{
    m_avatar = avatar::AvatarManager::getInstance()->getAvatar(getJabberId());
    // Non-SIP contacts keep whatever the avatar manager returned, which may be null.
    if (!m_sip)
        return;
    QFile picture(QString::fromLatin1(phonePicture));
    // If the resource cannot be opened, the manager's avatar stays in place.
    if (!picture.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = picture.readAll();
    picture.close();
    auto data = std::make_shared<object_library::AvatarData>(bytes, QString(), object_library::AvatarData::DEFAULT_HEIGHT,
                                                             object_library::AvatarData::DEFAULT_WIDTH, QString());
    m_avatar = std::make_shared<shared::AvatarBase>(getJabberId(), data, 30);
}

std::shared_ptr<object_library::AvailabilityData> FakeContact::getAvailabilityData() const
{
    // Each call returns a new object, so callers never share one availability instance.
    return std::make_shared<object_library::AvailabilityData>(object_library::STATUS_CHAT, QString(),
                                                              shared::JabberUser::VOICE_CAPABILITY,
                                                              object_library::AvailabilityData::defaultPriority,
                                                              QString());
}

FakeContact::AvatarPtr FakeContact::getAvatar()
{
    // A null avatar, e.g. a non-SIP contact the manager had nothing for, is looked up again on
    // every call.
    if (!m_avatar)
        initFakeAvatar();
    return m_avatar;
}

QString FakeContact::getShowDescription() const
{
    return object_library::PresenceStatusEnum::GetDescriptionFromEnum(object_library::STATUS_CHAT);
}

int FakeContact::getShowValue() const
{
    return object_library::STATUS_CHAT;
}

} // namespace calling
