// The contact of a party outside the roster: always available and able to
// take a call, with the telephone picture for numbers and SIP addresses and
// the avatar manager's picture for everybody else.
#include "avatar/avatarmanager.h"
#include "calling/fakecontact.h"
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using calling::FakeContact;

// Wraps a Latin-1 address in the shared JabberId that the contact constructors take.
std::shared_ptr<object_library::JabberId> jid(const char* text)
{
    return std::make_shared<object_library::JabberId>(QString::fromLatin1(text));
}

TEST(FakeContact, NumbersShowTheTelephonePicture)
{
    // The bytes are read through the path the class itself publishes, so the comparison is against
    // exactly what a contact should carry. Failing to open it means the resources are not in the
    // test binary.
    QFile picture(QString::fromLatin1(FakeContact::phonePicture));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << "the resource tree is not linked";
    const QByteArray bytes = picture.readAll();
    // The constructor taking a plain address builds a SIP contact. Its boolean is what
    // getIsVelmoraOutContact reports: false here, true for the dialled contact in the last test.
    FakeContact dialled(QStringLiteral("+31205550100@sip.velmora.test"), QStringLiteral("+31 20 555 0100"), false);
    EXPECT_TRUE(dialled.getIsSipContact());
    EXPECT_FALSE(dialled.getIsVelmoraOutContact());
    ASSERT_TRUE(dialled.getAvatar());
    EXPECT_EQ(dialled.getAvatar()->getData(), bytes);
    // The telephone picture is reported at the avatar defaults, whatever its own size.
    EXPECT_EQ(dialled.getAvatar()->getAvatar()->getWidth(), object_library::AvatarData::DEFAULT_WIDTH);
    EXPECT_EQ(dialled.getAvatar()->getAvatar()->getHeight(), object_library::AvatarData::DEFAULT_HEIGHT);
    // With both flags set, a contact built from a JabberId for the same SIP address shows the same
    // telephone picture and is a VelmoraOut contact.
    FakeContact caller(jid("+31205550100@sip.velmora.test"), QStringLiteral("caller"), true, true);
    EXPECT_EQ(caller.getAvatar()->getData(), bytes);
    EXPECT_TRUE(caller.getIsVelmoraOutContact());
}

TEST(FakeContact, UsersShowTheirOwnAvatar)
{
    const auto address = jid("dora@other.test");
    FakeContact stranger(address, QStringLiteral("Dora"), false, false);
    EXPECT_FALSE(stranger.getIsSipContact());
    // The contact holds the very object the avatar manager hands out for that address, not an
    // equal copy, since the comparison is between pointers.
    EXPECT_EQ(stranger.getAvatar(), avatar::AvatarManager::getInstance()->getAvatar(address));
}

TEST(FakeContact, AlwaysAvailableAndCallable)
{
    FakeContact echo(jid("echo@velmora.test"), QStringLiteral("Echo test"), false, false);
    FakeContact profile(jid("dora@other.test"), nullptr, QStringLiteral("Dora"), QStringLiteral("hello"));
    FakeContact dialled(QStringLiteral("+3120@sip.velmora.test"), QStringLiteral("n"), true);
    // Each constructor form is checked through the ContactBase interface, so what is tested is the
    // behaviour callers of the base see.
    for (shared::ContactBase* contact : {static_cast<shared::ContactBase*>(&echo),
                                         static_cast<shared::ContactBase*>(&profile),
                                         static_cast<shared::ContactBase*>(&dialled)}) {
        EXPECT_EQ(contact->getShowValue(), object_library::STATUS_CHAT);
        EXPECT_EQ(contact->getShowDescription(),
                  object_library::PresenceStatusEnum::GetDescriptionFromEnum(object_library::STATUS_CHAT));
        const auto availability = contact->getAvailabilityData();
        EXPECT_EQ(availability->getCapabilities(), 8u);
        // Every call builds a fresh availability object, yet each one advertises capabilities 8.
        EXPECT_NE(availability, contact->getAvailabilityData());
    }
    // The contact's own capabilities depend on the constructor: 8 for the JabberId form, 0 for the
    // dialled and profile forms. The availability data above always says 8.
    EXPECT_EQ(echo.getCapabilities(), 8u);
    EXPECT_EQ(dialled.getCapabilities(), 0u);
    EXPECT_EQ(profile.getCapabilities(), 0u);
    EXPECT_TRUE(echo.getPersonalMessage().isEmpty());
    EXPECT_EQ(profile.getPersonalMessage(), QStringLiteral("hello"));
    EXPECT_TRUE(dialled.getIsVelmoraOutContact());
    // The SIP flag can be cleared after construction.
    dialled.setIsSipContact(false);
    EXPECT_FALSE(dialled.getIsSipContact());
}

} // namespace
