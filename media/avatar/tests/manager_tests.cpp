#include "avatar/avatarmanager.h"
#include "avatar/emptyavatar.h"
#include "avatar/httpavatar.h"
#include "avatar/ibbavatar.h"

#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using avatar::AvatarManager;

// A null text gives a null pointer, which is how getAvatar is handed a missing address.
std::shared_ptr<object_library::JabberId> managerJid(const QString& text)
{
    return text.isNull() ? nullptr : std::make_shared<object_library::JabberId>(text);
}

class Manager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto self = managerJid(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [self] { return self; });
        // The flag is reset here and in TearDown because the singleton keeps it between tests.
        manager()->setUseOnlyIBB(false);
        manager()->startup();
    }
    void TearDown() override
    {
        manager()->shutdown();
        manager()->setUseOnlyIBB(false);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static AvatarManager* manager() { return AvatarManager::getInstance(); }
};

struct KindCase {
    const char* name;
    const char* jid;
    bool onlyIbb;
    const char* className;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class AvatarKind : public Manager, public ::testing::WithParamInterface<KindCase>
{
};

// Each address is asked for twice, normal and big, and both must come back as the same class;
// className includes the namespace.
TEST_P(AvatarKind, TheAddressChoosesTheKind)
{
    manager()->setUseOnlyIBB(GetParam().onlyIbb);
    const auto avatar = manager()->getAvatar(managerJid(GetParam().jid ? QString::fromUtf8(GetParam().jid) : QString()));
    ASSERT_TRUE(avatar);
    EXPECT_STREQ(avatar->metaObject()->className(), GetParam().className);
    const auto big = manager()->getAvatar(managerJid(GetParam().jid ? QString::fromUtf8(GetParam().jid) : QString()), true);
    ASSERT_TRUE(big);
    EXPECT_STREQ(big->metaObject()->className(), GetParam().className);
}

// A subdomain of the server domain still gets the in-band kind, and the only-IBB flag overrides
// even an address in the server domain.
const KindCase kindCases[] = {
    {"Null", nullptr, false, "avatar::EmptyAvatar"},
    {"OwnDomain", "bob@velmora.test", false, "avatar::HttpAvatar"},
    {"OwnUser", "alice@velmora.test", false, "avatar::HttpAvatar"},
    {"OtherDomain", "bob@icq.velmora.test", false, "avatar::IbbAvatar"},
    {"OnlyInBand", "bob@velmora.test", true, "avatar::IbbAvatar"},
};
INSTANTIATE_TEST_SUITE_P(Avatar, AvatarKind, ::testing::ValuesIn(kindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// The shared object keeps the resource it was first asked for, and the manager counts one avatar
// for both resources.
TEST_F(Manager, OneObjectServesEveryResourceOfAnAddress)
{
    const auto first = manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test/desk")));
    const auto second = manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test/phone")));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getJabberId()->toString(), QStringLiteral("bob@velmora.test/desk"));
    EXPECT_EQ(manager()->avatarCount(), 1);
}

// Big avatars and null addresses get a new object on each call and are not counted; an empty
// avatar announces a change synchronously on refresh.
TEST_F(Manager, BigAvatarsAndMissingAddressesAreNeverKept)
{
    const auto big1 = manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test")), true);
    const auto big2 = manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test")), true);
    EXPECT_NE(big1, big2);
    const auto empty1 = manager()->getAvatar(nullptr);
    const auto empty2 = manager()->getAvatar(nullptr);
    EXPECT_NE(empty1, empty2);
    EXPECT_EQ(manager()->avatarCount(), 0);
    QSignalSpy changed(empty1.get(), &shared::AvatarBase::notifyAvatarChanged);
    empty1->refresh();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Manager, PictureChangesAreAnnouncedWithTheAddressUntilShutdown)
{
    const auto avatar = manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test")));
    QSignalSpy changed(manager(), &AvatarManager::notifyAvatarChanged);
    avatar->remove();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<std::shared_ptr<object_library::JabberId>>()->getBareJabberId(),
              QStringLiteral("bob@velmora.test"));
    // After shutdown the manager no longer relays a removal, and after startup the same address
    // yields a new object.
    manager()->shutdown();
    EXPECT_EQ(manager()->avatarCount(), 0);
    avatar->remove();
    EXPECT_EQ(changed.count(), 1);
    manager()->startup();
    EXPECT_NE(manager()->getAvatar(managerJid(QStringLiteral("bob@velmora.test"))), avatar);
}

} // namespace
