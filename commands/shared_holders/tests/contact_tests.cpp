/*
 * Tests the contact holder, the user base and the avatar holder with GoogleTest and QSignalSpy.
 * Helpers build addresses and presences, and a fixture spies on presence signals. A parameterised
 * table checks which resource getResourceWithCapability chooses. Other tests cover the gateway,
 * copies and state signals, the big-avatar source, the default and announcement pictures, and
 * observers removed while they are being told.
 */
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"

#include <QSignalSpy>

#include <vector>

#include <gtest/gtest.h>
#include "testsupport.h"

using shared::ContactBase;
using shared::JabberUser;

namespace {

std::shared_ptr<object_library::JabberId> jid(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// The defaults give a presence with no message, no capability bits and priority 0.
std::shared_ptr<object_library::AvailabilityData> presence(object_library::PresenceStatus show,
                                                           const QString& message = QString(),
                                                           unsigned long capabilities = 0, int priority = 0)
{
    return std::make_shared<object_library::AvailabilityData>(show, message, capabilities, priority, QString());
}

// Notes what it is told, and may take another observer (or itself) out
// when told of a presence.
struct NotingObserver : shared::ContactObserver {
    // A shared log the observers append to, so the test sees the order across signals and
    // observers.
    std::vector<QString>* told = nullptr;
    QString name;
    ContactBase* from = nullptr;
    // The observer to remove from the contact on the next presence; it may be this observer
    // itself.
    ContactObserver* takeOut = nullptr;
    void contactNameUpdated(const ContactBase&) override { told->push_back(name + QStringLiteral(" name")); }
    void contactPresenceUpdated(const ContactBase&) override
    {
        told->push_back(name + QStringLiteral(" presence"));
        // The removal happens inside the contact's own loop over its observers, which is what the
        // test exercises.
        if (takeOut)
            from->removeObserver(takeOut);
    }
};

// A contact whose name changes can be announced, as a subclass does.
struct RenamableContact : ContactBase {
    using ContactBase::ContactBase;
    // Exposes the protected announcement, since ContactBase has no public rename.
    void rename() { announceNameUpdated(); }
};

class ContactTest : public ::testing::Test
{
protected:
    // A fresh contact for each test, with no resources yet.
    ContactBase contact{jid("bob@velmora.com"), "Bob"};
    // Declared after the contact it spies on, as member order requires.
    QSignalSpy updates{&contact, &ContactBase::notifyPresenceUpdated};
};

TEST_F(ContactTest, PresenceGettersReadTheResourceThatSortsFirst)
{
    // With no resource the getters fall back to an unknown show, no presence and an unknown
    // device.
    EXPECT_EQ(contact.getShowValue(), object_library::STATUS_UNKNOWN);
    EXPECT_FALSE(contact.getAvailabilityData());
    EXPECT_EQ(contact.getMainDevice(), shared::UNKNOWN_DEVICE);
    auto work = presence(object_library::STATUS_DND, "busy");
    work->setDeviceType(shared::PC_DEVICE);
    contact.updatePresence(jid("bob@velmora.com/work"), work);
    contact.updatePresence(jid("bob@velmora.com/home"), presence(object_library::STATUS_AWAY, "out"));
    // The home resource sorts before work, so its away show and message win even though work
    // arrived first.
    EXPECT_EQ(contact.getShowValue(), object_library::STATUS_AWAY);
    EXPECT_EQ(contact.getPersonalMessage(), QStringLiteral("out"));
    EXPECT_EQ(contact.getResources().size(), 2);
    // An offline presence drops the home resource and leaves work, whose busy show and PC device
    // now show through.
    contact.updatePresence(jid("bob@velmora.com/home"), presence(object_library::STATUS_OFFLINE));
    EXPECT_EQ(contact.getShowValue(), object_library::STATUS_DND);
    EXPECT_EQ(contact.getMainDevice(), shared::PC_DEVICE);
    contact.updatePresence(jid("bob@velmora.com/work"), presence(object_library::STATUS_OFFLINE));
    EXPECT_TRUE(contact.getResources().isEmpty());
    EXPECT_EQ(contact.getShowValue(), object_library::STATUS_UNKNOWN);
    // Four presence changes give four signals: two arrivals and two removals.
    EXPECT_EQ(updates.count(), 4);
}

TEST_F(ContactTest, RepeatedPresenceSignalsOnce)
{
    const auto from = jid("bob@velmora.com/home");
    // 0x8 is the voice bit, so the first two presences are identical and only the first one
    // signals.
    contact.updatePresence(from, presence(object_library::STATUS_AWAY, "out", 0x8));
    contact.updatePresence(from, presence(object_library::STATUS_AWAY, "out", 0x8));
    EXPECT_EQ(updates.count(), 1);
    contact.updatePresence(from, presence(object_library::STATUS_AWAY, "back soon", 0x8));
    // A changed message and then added bits (0x18 adds the relay bit) each count as a change.
    contact.updatePresence(from, presence(object_library::STATUS_AWAY, "back soon", 0x18));
    EXPECT_EQ(updates.count(), 3);
    // A missing address or a missing presence is ignored without a signal.
    contact.updatePresence(nullptr, presence(object_library::STATUS_AWAY));
    contact.updatePresence(from, nullptr);
    EXPECT_EQ(updates.count(), 3);
    // An offline presence for a resource never seen still tells observers.
    contact.updatePresence(jid("bob@velmora.com/phone"), presence(object_library::STATUS_OFFLINE));
    EXPECT_EQ(updates.count(), 4);
}

// One presence of a resource, applied in the order of the case.
struct Arrival {
    const char* resource;
    unsigned long capabilities;
    int priority;
};

struct CapabilityCase {
    const char* name;
    std::vector<Arrival> arrivals;  // each stamped later than the one before
    unsigned long wanted;
    const char* expected;  // resource name, or "-" for none
};

// Names the parameter by its case name in GoogleTest output instead of dumping its bytes.
void PrintTo(const CapabilityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResourceChoice : public ::testing::TestWithParam<CapabilityCase>
{
};

TEST_P(ResourceChoice, PrefersPriorityThenTheLatestPresence)
{
    const CapabilityCase& c = GetParam();
    ContactBase contact(jid("bob@velmora.com"), "Bob");
    for (const Arrival& arrival : c.arrivals) {
        // Time stamps have millisecond resolution.
        test_support::processEventsFor(5);
        QString address = QStringLiteral("bob@velmora.com");
        // An empty name keeps the bare address, with no slash.
        if (*arrival.resource)
            address += QLatin1Char('/') + QString::fromLatin1(arrival.resource);
        contact.updatePresence(jid(address),
                               presence(object_library::STATUS_CHAT, "", arrival.capabilities, arrival.priority));
    }
    // Every arrival must make its own resource, or the choice below would test the wrong set.
    ASSERT_EQ(contact.getResources().size(), static_cast<int>(c.arrivals.size()));
    const auto chosen = contact.getResourceWithCapability(c.wanted);
    EXPECT_EQ(chosen ? chosen->getName() : QStringLiteral("-"), QString::fromLatin1(c.expected));
}

const unsigned long VOICE = JabberUser::VOICE_CAPABILITY;

INSTANTIATE_TEST_SUITE_P(
    Table, ResourceChoice,
    ::testing::Values(
        CapabilityCase{"EqualPriorityLaterWins", {{"A", VOICE, 5}, {"B", VOICE, 5}}, VOICE, "B"},
        // The later presence decides, not the order of the names.
        CapabilityCase{"EqualPriorityLaterWinsThoughItSortsFirst", {{"B", VOICE, 5}, {"A", VOICE, 5}}, VOICE, "A"},
        CapabilityCase{"LowerPriorityLoses", {{"A", VOICE, 5}, {"B", VOICE, 4}}, VOICE, "A"},
        CapabilityCase{"HigherPriorityBeatsALaterPresence", {{"B", VOICE, 6}, {"A", VOICE, 5}}, VOICE, "B"},
        CapabilityCase{"HigherPriorityWithoutTheBitLoses", {{"A", VOICE, 5}, {"B", 0x4, 9}}, VOICE, "A"},
        CapabilityCase{"ExtraBitsStillQualify", {{"A", VOICE, 5}, {"B", 0x18, 9}}, VOICE, "B"},
        CapabilityCase{"EveryAskedBitNeeded", {{"A", VOICE, 9}, {"B", 0x18, 5}}, VOICE | 0x10, "B"},
        CapabilityCase{"NobodyHasTheBit", {{"A", 0x4, 5}, {"B", 0x10, 5}}, VOICE, "-"},
        // A presence sent from the bare address is a resource with an empty
        // name, which sorts first and may be chosen like any other.
        CapabilityCase{"EmptyResourceNameAlone", {{"", VOICE, 0}}, VOICE, ""},
        CapabilityCase{"EmptyResourceNameWithTheLaterPresence", {{"A", VOICE, 5}, {"", VOICE, 5}}, VOICE, ""},
        CapabilityCase{"EmptyResourceNameLosesToALaterPresence", {{"", VOICE, 5}, {"A", VOICE, 5}}, VOICE, "A"},
        CapabilityCase{"EmptyResourceNameWithHigherPriority", {{"", VOICE, 7}, {"A", VOICE, 5}}, VOICE, ""},
        // Asking for no capability: every resource with a presence counts,
        // one with no bits at all too.
        CapabilityCase{"CapabilityZeroTakesAResourceWithoutBits", {{"A", 0, 0}}, 0, "A"},
        CapabilityCase{"CapabilityZeroStillPrefersPriority", {{"A", VOICE, 1}, {"B", 0, 3}}, 0, "B"},
        CapabilityCase{"CapabilityZeroStillPrefersTheLaterPresence", {{"B", 0, 2}, {"A", 0, 2}}, 0, "A"}),
    [](const ::testing::TestParamInfo<CapabilityCase>& info) { return std::string(info.param.name); });

TEST(JabberUser, GatewayAndAnnouncementFromTheAddress)
{
    // With no address the user gets the default gateway and is not an announcement user.
    JabberUser service(nullptr, "", 0);
    EXPECT_EQ(service.getGateway().getValue(), shared::VELMORA_GATEWAY);
    EXPECT_FALSE(service.isAnnouncementUser());
    JabberUser icq(jid("123@icq.velmora.com"), "", JabberUser::VOICE_CAPABILITY);
    EXPECT_EQ(icq.getGateway().getValue(), shared::ICQ_GATEWAY);
    EXPECT_TRUE(icq.hasCapability(JabberUser::VOICE_CAPABILITY));
    // Both bits are asked for but only voice is set, so the check fails until the groupchat bit is
    // added.
    EXPECT_FALSE(icq.hasCapability(JabberUser::VOICE_CAPABILITY | JabberUser::GROUPCHAT_CAPABILITY));
    icq.setCapability(JabberUser::GROUPCHAT_CAPABILITY);
    EXPECT_TRUE(icq.hasCapability(JabberUser::VOICE_CAPABILITY | JabberUser::GROUPCHAT_CAPABILITY));
    // A contact built only from an address on the bot domain is expected to count as a bot.
    EXPECT_TRUE(ContactBase(jid("helper@bot.velmora.com"), "").isBotContact());
}

TEST(ContactBase, SetStateAlwaysSignalsAndCopiesCarryTheData)
{
    ContactBase contact(jid("bob@velmora.com"), "Bob");
    QSignalSpy states(&contact, &ContactBase::notifyStateChanged);
    contact.setState(shared::LOADED_STATE);
    // Setting the same state twice still emits twice, unlike DataContainer::changeState.
    contact.setState(shared::LOADED_STATE);
    EXPECT_EQ(states.count(), 2);
    contact.updatePresence(jid("bob@velmora.com/home"), presence(object_library::STATUS_AWAY));
    // Copied after a state change and a presence, so the copy must carry both, plus the name.
    ContactBase copy(contact);
    EXPECT_EQ(copy.getName(), QStringLiteral("Bob"));
    EXPECT_EQ(copy.getState(), shared::LOADED_STATE);
    EXPECT_EQ(copy.getResources().size(), 1);
    EXPECT_EQ(copy.parent(), nullptr);
}

// Holds the picture the test gives it and counts refreshes.
class CountingAvatar : public shared::AvatarBase
{
public:
    using AvatarBase::AvatarBase;
    // Counts refreshes instead of sending a request, so the test needs no command processor.
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(ContactBase, BigAvatarComesFromTheRegisteredSourceAndFollowsTheSmallOne)
{
    auto small = std::make_shared<CountingAvatar>(jid("bob@velmora.com"), 0);
    auto big = std::make_shared<CountingAvatar>(jid("bob@velmora.com"), 0);
    int asked = 0;
    // The source is static and shared by every contact, so the test resets it at the end.
    ContactBase::setBigAvatarSource([&](std::shared_ptr<object_library::JabberId>) {
        ++asked;
        return big;
    });
    ContactBase withSmall(jid("bob@velmora.com"), "Bob", nullptr, small);
    EXPECT_EQ(withSmall.getBigAvatar(), big);
    EXPECT_EQ(withSmall.getBigAvatar(), big);
    // Asked only once: the second call reuses the holder kept from the first.
    EXPECT_EQ(asked, 1);
    // A change of the small picture is expected to refresh the big holder exactly once.
    Q_EMIT small->notifyAvatarChanged("new", "image/png");
    EXPECT_EQ(big->refreshes, 1);
    ContactBase withoutSmall(jid("eve@velmora.com"), "Eve");
    // A contact without a small holder still gets the big one from the source.
    EXPECT_EQ(withoutSmall.getBigAvatar(), big);
    // Cleared so later tests get no big avatar from this lambda, which captures this test's
    // locals.
    ContactBase::setBigAvatarSource(nullptr);
    ContactBase noSource(jid("carl@velmora.com"), "Carl");
    // Without a source there is no big holder at all.
    EXPECT_FALSE(noSource.getBigAvatar());
}

// The only test that builds the process-wide default record: it captures
// the default bytes of its first use.
TEST(AvatarBase, DefaultAndAnnouncementPictures)
{
    using shared::AvatarBase;
    EXPECT_EQ(AvatarBase::MAX_AVATAR_BYTES_SIZE, 5242880);
    AvatarBase::setDefaultData("default-picture");
    EXPECT_EQ(AvatarBase::getAnnouncementData(), QByteArray("default-picture"));
    // An empty announcement picture falls back to the default bytes.
    AvatarBase::setAnnouncementData(QByteArray());
    EXPECT_EQ(AvatarBase::getAnnouncementData(), QByteArray("default-picture"));
    AvatarBase::setAnnouncementData("news");
    EXPECT_EQ(AvatarBase::getAnnouncementData(), QByteArray("news"));

    // Empty bytes in the record make the holder stand in with the default picture.
    auto empty = std::make_shared<object_library::AvatarData>(QByteArray(), "image/gif", 10, 10, "");
    CountingAvatar holder(jid("bob@velmora.com"), empty, 0);
    EXPECT_EQ(holder.getAvatar(), AvatarBase::getDefault());
    // The default record's MIME type replaces the record's gif type.
    EXPECT_EQ(holder.getMime(), QStringLiteral("image/png"));
    EXPECT_TRUE(holder.isDefaultAvatar());
    EXPECT_EQ(AvatarBase::getDefault()->getWidth(), 128);

    // The default record keeps the bytes of its first use.
    AvatarBase::setDefaultData("later");
    // The shared default record was built earlier and keeps its bytes, while the default data
    // itself now reads "later".
    EXPECT_EQ(AvatarBase::getDefault()->getData(), QByteArray("default-picture"));
    EXPECT_EQ(AvatarBase::getDefaultAvatarData(), QByteArray("later"));
    // This holder still shows the old default bytes, which no longer match the new default data.
    EXPECT_FALSE(holder.isDefaultAvatar());
    EXPECT_TRUE(AvatarBase::isDefaultAvatarData("later"));

    auto picture = std::make_shared<object_library::AvatarData>(QByteArray("jpeg"), "image/jpeg", 10, 10, "");
    CountingAvatar withPicture(jid("bob@velmora.com"), picture, 0);
    EXPECT_EQ(withPicture.getData(), QByteArray("jpeg"));
    QList<QString> order;
    QObject::connect(&withPicture, &AvatarBase::notifyStateChanged,
                     [&](shared::DataContainerStates, shared::DataContainerStates now) { order << QString::number(now); });
    QObject::connect(&withPicture, &AvatarBase::notifyAvatarChanged,
                     [&](QByteArray data, QString mime) { order << QString::fromLatin1(data) + "/" + mime; });
    // Removal must first set the removed state, then announce the default picture with its PNG
    // type.
    withPicture.remove();
    EXPECT_EQ(order, QList<QString>({"3", "default-picture/image/png"}));
}

} // namespace

namespace {

TEST(ContactObservers, AreToldAfterTheSignalsUntilTakenOut)
{
    RenamableContact contact{jid("bob@velmora.com"), "Bob"};
    std::vector<QString> told;
    QObject::connect(&contact, &ContactBase::notifyPresenceUpdated,
                     [&told] { told.push_back(QStringLiteral("signal presence")); });
    QObject::connect(&contact, &ContactBase::notifyNameUpdated, [&told] { told.push_back(QStringLiteral("signal name")); });
    NotingObserver first, second, third;
    // Three observers share the log and the contact, each under its own name.
    for (auto [observer, name] : {std::pair<NotingObserver*, const char*>{&first, "first"}, {&second, "second"},
                                  {&third, "third"}}) {
        observer->told = &told;
        observer->name = QString::fromLatin1(name);
        observer->from = &contact;
        contact.addObserver(observer);
    }
    // A repeated add must not make the first observer be told twice.
    contact.addObserver(&first);  // once only
    // The first one takes the second out while they are being told.
    first.takeOut = &second;
    contact.updatePresence(jid("bob@velmora.com/home"), presence(object_library::STATUS_AWAY));
    // Second is taken out by first in the middle of the loop and is not told; third, after it,
    // still is.
    EXPECT_EQ(told, (std::vector<QString>{"signal presence", "first presence", "third presence"}));

    told.clear();
    first.takeOut = nullptr;
    // Third takes itself out on the next presence, after it has been told.
    third.takeOut = &third;
    contact.rename();
    contact.updatePresence(jid("bob@velmora.com/home"), presence(object_library::STATUS_DND));
    contact.rename();
    // Name updates reach every observer still registered; third is told the presence, removes
    // itself and misses the last rename.
    EXPECT_EQ(told, (std::vector<QString>{"signal name", "first name", "third name", "signal presence",
                                          "first presence", "third presence", "signal name", "first name"}));

    // A copy starts without observers.
    told.clear();
    RenamableContact copy(contact);
    copy.rename();
    // The lambdas were connected to the original only, so neither signals nor observers log
    // anything for the copy.
    EXPECT_EQ(told, std::vector<QString>{});
}

} // namespace

