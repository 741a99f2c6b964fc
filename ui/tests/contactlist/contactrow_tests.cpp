// The strings and values a contact row keeps for the view, per contact state:
// sort strings in the three orders, the filter string, the presence text and
// the image names; and the avatar in both row modes.
#include "contacttreetesting.h"

#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "shared_holders/avatarbase.h"
#include "ui/contactlist/contactitem.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

namespace {

using desktop_ui::ContactItem;
using namespace contact_tree_testing;

// One table row: the contact's inputs followed by the strings and flags its row must report; name
// also becomes the test-case suffix.
struct ContactState {
    const char* name;
    const char* jid;
    const char* subscription;
    const char* show;          // nullptr: no presence at all
    // Passed to the presence as its capability bits; only the Notifiable case sets one.
    unsigned long capabilities;
    // expected
    const char* byName;
    const char* byStatus;
    const char* byCommunity;
    const char* filter;
    const char* presence;      // role 39
    const char* gatewayImage;  // role 40
    const char* statusImage;   // role 41
    bool notifiable;           // role 51
    bool bot;                  // role 52
};

std::shared_ptr<roster::Contact> makeContact(const ContactState& state)
{
    // One JabberId is shared by the roster item and the contact.
    const auto jid = std::make_shared<object_library::JabberId>(QString::fromLatin1(state.jid));
    auto item = std::make_shared<object_library::RosterItemData>(jid);
    item->setSubscription(QString::fromLatin1(state.subscription));
    // The nickname is always "Bob", whatever the case's name, so every expected string starts from
    // "Bob ".
    item->setNickname(QStringLiteral("Bob"));
    auto contact = std::make_shared<roster::Contact>(jid, item);
    // A null show builds a contact with no presence at all; this is the source of the offline
    // cases.
    if (state.show) {
        auto presence = std::make_shared<object_library::AvailabilityData>(
            QString::fromLatin1(state.show), QString(), state.capabilities, 0, QString());
        // The presence comes from the resource JID + "/desk" and is handed to the contact both as
        // its availability data and as a presence update.
        const auto resource = std::make_shared<object_library::JabberId>(QString::fromLatin1(state.jid) + "/desk");
        presence->setFromJid(resource);
        contact->setAvailabilityData(presence);
        contact->onUpdatePresence(resource, presence);
    }
    return contact;
}

class ContactRowState : public ::testing::TestWithParam<ContactState>
{
protected:
    void SetUp() override { view(); }
    // The sort criterion is static to ContactItem; resetting it to by-name keeps later tests
    // unaffected by the status and community orders set here.
    void TearDown() override { ContactItem::setSortCriteria(roster::SORT_BY_NAME); }
};

TEST_P(ContactRowState, KeepsItsStringsAndImageNames)
{
    const ContactState& state = GetParam();
    const auto contact = makeContact(state);
    const QString jid = QString::fromLatin1(state.jid);
    // sortString is static and takes the order as an argument, so all three orders can be checked
    // without building a row.
    EXPECT_EQ(ContactItem::sortString(*contact, roster::SORT_BY_NAME), QString::fromLatin1(state.byName) + jid);
    EXPECT_EQ(ContactItem::sortString(*contact, roster::SORT_BY_STATUS), QString::fromLatin1(state.byStatus) + jid);
    EXPECT_EQ(ContactItem::sortString(*contact, roster::SORT_BY_COMMUNITY),
              QString::fromLatin1(state.byCommunity) + jid);

    // The criterion must be set before the row is built; the row's SORT_ROLE then matches the
    // status string.
    ContactItem::setSortCriteria(roster::SORT_BY_STATUS);
    // Built standalone, with no parent group and row 0.
    ContactItem row(nullptr, 0, nullptr, contact);
    EXPECT_EQ(row.data(desktop_ui::SORT_ROLE).toString(), QString::fromLatin1(state.byStatus) + jid);
    EXPECT_EQ(row.data(desktop_ui::FILTER_ROLE).toString(), QString::fromLatin1(state.filter) + jid);
    EXPECT_EQ(row.data(desktop_ui::PRESENCE_ROLE).toString(), QString::fromLatin1(state.presence));
    EXPECT_EQ(row.data(desktop_ui::GATEWAY_IMAGE_ROLE).toString(), QString::fromLatin1(state.gatewayImage));
    EXPECT_EQ(row.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QString::fromLatin1(state.statusImage));
    EXPECT_EQ(row.data(desktop_ui::NOTIFIABLE_ROLE).toBool(), state.notifiable);
    EXPECT_EQ(row.data(desktop_ui::BOT_ROLE).toBool(), state.bot);
    EXPECT_EQ(row.data(desktop_ui::TYPE_ROLE).toInt(), desktop_ui::CONTACT_ITEM_TYPE);
    EXPECT_EQ(row.data(desktop_ui::NAME_ROLE).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(row.data(desktop_ui::JID_ROLE).toString(), jid);

    // The order chosen later reaches the row through the controller.
    ContactItem::setSortCriteria(roster::SORT_BY_COMMUNITY);
    // After the static criterion changes, the row is told to reset, and its SORT_ROLE then follows
    // the community order.
    row.onSortCriteriaReset();
    EXPECT_EQ(row.data(desktop_ui::SORT_ROLE).toString(), QString::fromLatin1(state.byCommunity) + jid);
}

// The only capability bit the table uses: with it, an away contact sorts as "2" by status instead
// of away's "4" and reports "notifiable".
constexpr unsigned long PROXY = shared::JabberUser::SERVICE_PROXY_CAPABILITY;

// The status strings rank chat 1, notifiable 2, dnd 3, away and xa 4, pending offline 5,
// subscribed offline 6; offline with a 'both' subscription gets "3" by name and "[F|C]", pending
// gets "2" and "[O|C]"; a contact on a subdomain gets "199"/"299" community prefixes and gateway
// images named after that label; the lambda names each case, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    States, ContactRowState,
    ::testing::Values(
        ContactState{"Online", "bob@velmora.com", "both", "chat", 0, "1Bob ", "1Bob ", "101velmoraBob ",
                     "[O|C]Bob ", "chat", "velmorachat.png", "chat-normal.png", false, false},
        ContactState{"OfflineSubscribed", "bob@velmora.com", "both", nullptr, 0, "3Bob ", "6Bob ", "201velmoraBob ",
                     "[F|C]Bob ", "offline", "velmoraoffline.png", "none", false, false},
        ContactState{"OfflinePending", "bob@velmora.com", "none", nullptr, 0, "2Bob ", "5Bob ", "101velmoraBob ",
                     "[O|C]Bob ", "unknown", "velmoraunknown.png", "none", false, false},
        ContactState{"OnlinePending", "bob@velmora.com", "from", "chat", 0, "1Bob ", "1Bob ", "101velmoraBob ",
                     "[O|C]Bob ", "chat", "velmorachat.png", "offline-normal.png", false, false},
        ContactState{"Away", "bob@velmora.com", "both", "away", 0, "1Bob ", "4Bob ", "101velmoraBob ", "[O|C]Bob ",
                     "away", "velmorachat.png", "away-normal.png", false, false},
        ContactState{"ExtendedAwayRanksWithAway", "bob@velmora.com", "both", "xa", 0, "1Bob ", "4Bob ",
                     "101velmoraBob ", "[O|C]Bob ", "xa", "velmorachat.png", "xa-normal.png", false, false},
        ContactState{"DoNotDisturb", "bob@velmora.com", "both", "dnd", 0, "1Bob ", "3Bob ", "101velmoraBob ",
                     "[O|C]Bob ", "dnd", "velmorachat.png", "dnd-normal.png", false, false},
        ContactState{"Notifiable", "bob@velmora.com", "both", "away", PROXY, "1Bob ", "2Bob ", "101velmoraBob ",
                     "[O|C]Bob ", "notifiable", "velmorachat.png", "notifiable-normal.png", true, false},
        ContactState{"IcqOnline", "bob@icq.velmora.com", "both", "chat", 0, "1Bob ", "1Bob ", "199icqBob ",
                     "[O|C]Bob ", "chat", "icqchat.png", "chat-normal.png", false, false},
        ContactState{"IcqOffline", "bob@icq.velmora.com", "both", nullptr, 0, "3Bob ", "6Bob ", "299icqBob ",
                     "[F|C]Bob ", "offline", "icqoffline.png", "none", false, false},
        ContactState{"Bot", "bob@bot.velmora.com", "both", "chat", 0, "1Bob ", "1Bob ", "199botBob ", "[O|C]Bob ",
                     "chat", "botchat.png", "chat-normal.png", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of 40 by 20 pixels as PNG bytes.
QByteArray pngOf(int width, int height)
{
    // The picture is a single colour, encoded as PNG into memory through QBuffer; if saving fails,
    // the bytes stay empty.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QSize pictureSize(const QVariant& avatar)
{
    // Anything other than a pixmap, including an invalid QVariant, gives an invalid QSize, so a
    // missing avatar fails every size comparison.
    return avatar.userType() == QMetaType::QPixmap ? avatar.value<QPixmap>().size() : QSize();
}

class ContactRowAvatar : public ::testing::Test
{
protected:
    // Every avatar starts from the 40×20 default picture, and the source hands out a new
    // AvatarBase for each JID asked for.
    void SetUp() override
    {
        view();
        shared::AvatarBase::setDefaultData(pngOf(40, 20));
        shared::ContactBase::setAvatarSource(
            [](std::shared_ptr<object_library::JabberId> jid) { return std::make_shared<shared::AvatarBase>(jid, 0); });
    }
    void TearDown() override
    {
        // Both hooks are static; they are cleared and the normal row mode restored so later tests
        // start from the defaults.
        shared::ContactBase::setAvatarSource({});
        desktop_ui::ContactListItemBase::setCompactView(false);
    }
};

TEST_F(ContactRowAvatar, IsFetchedOnFirstRequestAndScaledForTheRowMode)
{
    // A subscribed contact with no presence; only the JID and subscription matter to the avatar
    // tests.
    const auto contact = makeContact(
        ContactState{"", "bob@velmora.com", "both", nullptr, 0, "", "", "", "", "", "", "", false, false});
    ContactItem row(nullptr, 0, nullptr, contact);
    // The first request fetches and scales the picture: the 40×20 source comes back as 32×32 in
    // the normal mode, so the aspect ratio is not kept.
    EXPECT_EQ(pictureSize(row.data(desktop_ui::AVATAR_ROLE)), QSize(32, 32));

    desktop_ui::ContactListItemBase::setCompactView(true);
    // After the mode switch the row is told to reset its avatar and then reports the 16×16 compact
    // size.
    row.onAvatarReset();
    EXPECT_EQ(pictureSize(row.data(desktop_ui::AVATAR_ROLE)), QSize(16, 16));
    EXPECT_TRUE(row.data(desktop_ui::COMPACT_ROLE).toBool());
    // Compact mode leaves the offline images alone: status stays "none" and the gateway image is
    // unchanged.
    EXPECT_EQ(row.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QStringLiteral("none"));
    EXPECT_EQ(row.data(desktop_ui::GATEWAY_IMAGE_ROLE).toString(), QStringLiteral("velmoraoffline.png"));

    desktop_ui::ContactListItemBase::setCompactView(false);
    row.onAvatarReset();
    // Switching back and resetting again gives the 32×32 size once more.
    EXPECT_EQ(pictureSize(row.data(desktop_ui::AVATAR_ROLE)), QSize(32, 32));
}

TEST_F(ContactRowAvatar, IsDecodedOnceAndHandedOutAsThatPixmapOnEveryRequest)
{
    const auto contact = makeContact(
        ContactState{"", "bob@velmora.com", "both", nullptr, 0, "", "", "", "", "", "", "", false, false});
    ContactItem row(nullptr, 0, nullptr, contact);
    const QVariant first = row.data(desktop_ui::AVATAR_ROLE);
    ASSERT_EQ(first.userType(), QMetaType::QPixmap);
    // The pixmap's cacheKey identifies one decoded image; equal keys on every later request show
    // that the row returns that same pixmap and does not decode again.
    const qint64 decoded = first.value<QPixmap>().cacheKey();
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(row.data(desktop_ui::AVATAR_ROLE).value<QPixmap>().cacheKey(), decoded);
    // A new picture is decoded anew, once.
    row.onAvatarReset();
    const qint64 again = row.data(desktop_ui::AVATAR_ROLE).value<QPixmap>().cacheKey();
    EXPECT_NE(again, decoded);
    EXPECT_EQ(row.data(desktop_ui::AVATAR_ROLE).value<QPixmap>().cacheKey(), again);
}

TEST_F(ContactRowAvatar, StatusImagesFollowTheRowMode)
{
    const auto contact = makeContact(
        ContactState{"", "bob@velmora.com", "both", "dnd", 0, "", "", "", "", "", "", "", false, false});
    ContactItem row(nullptr, 0, nullptr, contact);
    desktop_ui::ContactListItemBase::setCompactView(true);
    // The reset after each mode switch refreshes the status image as well: dnd shows
    // "dnd-compact.png" and then "dnd-normal.png".
    row.onAvatarReset();
    EXPECT_EQ(row.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QStringLiteral("dnd-compact.png"));
    desktop_ui::ContactListItemBase::setCompactView(false);
    row.onAvatarReset();
    EXPECT_EQ(row.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QStringLiteral("dnd-normal.png"));
}

TEST_F(ContactRowAvatar, WithoutAvatarHolderTheRoleStaysEmptyAndIsAskedAgain)
{
    // With no avatar source, the row has nothing to fetch from.
    shared::ContactBase::setAvatarSource({});
    const auto contact = makeContact(
        ContactState{"", "bob@velmora.com", "both", nullptr, 0, "", "", "", "", "", "", "", false, false});
    ContactItem row(nullptr, 0, nullptr, contact);
    EXPECT_FALSE(row.data(desktop_ui::AVATAR_ROLE).isValid());
    // Asked a second time, the role is still empty; no value is kept from the failed first
    // request.
    EXPECT_FALSE(row.data(desktop_ui::AVATAR_ROLE).isValid());
}

// A group row with nothing of its own, for rows that must outlive it.
class BareGroup : public desktop_ui::GroupItemBase
{
public:
    // A group row with no model, row 0, a fixed name and no menu, just enough to act as a parent
    // or a plain value store.
    BareGroup() : GroupItemBase(nullptr, 0) {}
    QString getName() const override { return QStringLiteral("Friends"); }
    QSharedPointer<QMenu> getMenu(QWidget*) override { return {}; }
};

TEST(ContactRowParent, IsForgottenWhenTheGroupRowGoesFirst)
{
    const auto contact = makeContact(
        ContactState{"", "bob@velmora.com", "both", "chat", 0, "", "", "", "", "", "", "", false, false});
    // The group is solely owned, so reset() below destroys it while the shared row lives on.
    auto group = std::make_unique<BareGroup>();
    // Held elsewhere too (a menu, a pending paint), the row outlives its group.
    const auto row = std::make_shared<ContactItem>(nullptr, 0, group.get(), contact);
    ASSERT_EQ(row->getParent(), group.get());
    group.reset();
    // Destroying the group clears the row's parent pointer to null rather than leaving it pointing
    // at freed memory.
    EXPECT_EQ(row->getParent(), nullptr);
    // A change of its contact reaches no group any more.
    row->onPresenceUpdate(*contact);
    row->onNameUpdate(*contact);
    // Updates that arrive after the group is gone reach nothing, and the row has no valid model
    // index.
    EXPECT_FALSE(row->getIndex().isValid());
}

TEST(RowValues, AreKeptReplacedAndTakenOutByRole)
{
    BareGroup row;
    // A role never set reads back as an invalid QVariant.
    EXPECT_FALSE(row.data(desktop_ui::SORT_ROLE).isValid());
    row.setData(QStringLiteral("1friends"), desktop_ui::SORT_ROLE);
    row.setData(QStringLiteral("[O|G]"), desktop_ui::FILTER_ROLE);
    // Setting a role again replaces its value and leaves other roles untouched.
    row.setData(QStringLiteral("2friends"), desktop_ui::SORT_ROLE);
    EXPECT_EQ(row.data(desktop_ui::SORT_ROLE).toString(), QStringLiteral("2friends"));
    EXPECT_EQ(row.data(desktop_ui::FILTER_ROLE).toString(), QStringLiteral("[O|G]"));
    // A null text is a value; an invalid one takes the role out.
    row.setData(QString(), Qt::ToolTipRole);
    EXPECT_TRUE(row.data(Qt::ToolTipRole).isValid());
    row.setData(QVariant(), desktop_ui::SORT_ROLE);
    EXPECT_FALSE(row.data(desktop_ui::SORT_ROLE).isValid());
    EXPECT_EQ(row.data(desktop_ui::FILTER_ROLE).toString(), QStringLiteral("[O|G]"));
    // The edit role is the display role, as views expect.
    row.setData(QStringLiteral("Friends"), Qt::EditRole);
    // A value stored under EditRole is read back under DisplayRole.
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("Friends"));
}

} // namespace
