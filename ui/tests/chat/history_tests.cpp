// The chat panel's controller with stored history, avatars, the wallpaper
// and the other party's updates: pages put above the transcript with the
// block offering earlier messages, bubbles merged across pages, stored file
// links read back into parts; the pictures the page shows; the wallpaper
// painted behind the transparent page; the input following the other party.
#include "paneltesting.h"

#include "object_library/chathistorydata.h"
#include "object_library/messagedata.h"
#include "internationalization/internationalization.h"
#include "shared_holders/avatarbase.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/toolkit/avatarwidget.h"
#include "testsupport.h"

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>

using namespace panel_test;
using object_library::ChatHistoryData;

namespace {

using Rows = QList<std::shared_ptr<ChatHistoryData>>;

// Fixture for inserting stored history: the session has bob as its only participant, and the row
// builders number each stored row from nextId.
class PanelHistory : public PanelController
{
protected:
    void SetUp() override
    {
        PanelController::SetUp();
        // Stored rows name bob's bare address, and this list makes bob the one participant they
        // are shown against.
        session->participants = {bob};
    }

    // A stored row; outgoing rows are the user's.
    std::shared_ptr<ChatHistoryData> row(ChatHistoryData::MessageType kind, const QString& text, bool outgoing,
                                         int minute, const QString& id = QString(), int state = 0)
    {
        // Every row is dated on day at 10:minute, so minute 1 is shown as "10:01 AM"; ids come
        // from ++nextId, so the first row built gets 1.
        auto stored = std::make_shared<ChatHistoryData>(
            QStringLiteral("bob@velmora.test"), text, QDateTime(day, QTime(10, minute)), kind, outgoing,
            ++nextId, id, object_library::NotificationState(state));
        // A row with a receipt id becomes a request notification; rows without an id keep the
        // default type.
        if (!id.isEmpty())
            stored->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
        return stored;
    }
    // Incoming unless outgoing is set.
    std::shared_ptr<ChatHistoryData> chat(const QString& text, int minute, bool outgoing = false)
    {
        return row(ChatHistoryData::CHAT_MESSAGE_ENTRY, text, outgoing, minute);
    }

    // Incremented for every row built, including rows that are then replaced.
    int nextId = 0;
    // Number of "more" requests answered in the paging test.
    int pages = 0;
};

// ----------------------------------------------------------------- paging

struct ShowMoreCase
{
    // Passed to insertChatHistory as the count of stored messages not yet shown.
    int remaining;
    const char* toolTip;  // null: no block
};

// Names each case in gtest output by its remaining count.
void PrintTo(const ShowMoreCase& c, std::ostream* os)
{
    *os << c.remaining << " remaining";
}

class ShowMoreBlock : public PanelHistory, public ::testing::WithParamInterface<ShowMoreCase>
{
};

// Rows are given newest first; the page shows them oldest first in one bubble, and the block sits
// above it.
TEST_P(ShowMoreBlock, OffersAtMostFiftyOfWhatRemains)
{
    // true on each test's first insert and false on later pages.
    controller->insertChatHistory({chat(QStringLiteral("newest"), 2), chat(QStringLiteral("oldest"), 1)},
                                  GetParam().remaining, true);
    const QVariantList links = elements(view(), QStringLiteral(".showMore a"));
    if (!GetParam().toolTip) {
        EXPECT_TRUE(links.isEmpty());
        // With 0 or -1 remaining there is no block; both rows share one history bubble.
        EXPECT_EQ(transcript(), QStringList{QStringLiteral("history:oldest|newest")});
        return;
    }
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(textOf(links.first()), QStringLiteral("Show Earlier Messages"));
    // The title shows at most 50: 120 gives "Show 50 more messages (total 120)", and 7 gives "Show
    // 7 more messages (total 7)".
    EXPECT_EQ(attributeOf(links.first(), QStringLiteral("title")), QString::fromUtf8(GetParam().toolTip));
    EXPECT_EQ(attributeOf(links.first(), QStringLiteral("href")), QStringLiteral("history:more"));
    EXPECT_EQ(view().topLevelClasses(), (QStringList{QStringLiteral("showMore"), QStringLiteral("history")}));
}

INSTANTIATE_TEST_SUITE_P(Table, ShowMoreBlock,
                         ::testing::Values(ShowMoreCase{120, "Show 50 more messages (total 120)"},
                                           ShowMoreCase{50, "Show 50 more messages (total 50)"},
                                           ShowMoreCase{7, "Show 7 more messages (total 7)"},
                                           ShowMoreCase{1, "Show 1 more messages (total 1)"},
                                           ShowMoreCase{0, nullptr}, ShowMoreCase{-1, nullptr}));

// Asking for more, answered with the next page: one block, above the older
// page, and gone with the last page.
TEST_F(PanelHistory, ShowMoreBringsTheNextPageAboveAndMovesTheBlock)
{
    // Each click is answered with one online row. The remaining count is 57 - 50 * pages: the
    // first click leaves 7, and the second gives -43, which is clamped to 0.
    QObject::connect(controller, &ChatDialogMessageWidgetController::notifyMoreHistoryClicked, controller, [this] {
        const int remaining = 57 - 50 * ++pages;
        controller->insertChatHistory({row(ChatHistoryData::CONTACT_ONLINE_ENTRY, QString(), false, 0)},
                                      qMax(remaining, 0), false);
    });
    // 57 remain after the first page, so a block is offered from the start.
    controller->insertChatHistory({chat(QStringLiteral("latest"), 5)}, 57, true);
    int shown = 0;
    // After the first click 7 remain, so one block is expected; after the second none remain, so
    // the block is gone.
    for (const int expected : {1, 0}) {
        Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:more")));
        const QVariantList blocks = elements(view(), QStringLiteral(".showMore"));
        ASSERT_EQ(blocks.size(), expected);
        ++shown;
    }
    // Confirms both iterations ran, since an ASSERT inside the loop would leave the test early.
    EXPECT_EQ(shown, 2);
    // The two online rows never merge, so each page is its own history block above the first page,
    // and no block is left.
    EXPECT_EQ(view().topLevelClasses(), (QStringList{QStringLiteral("history"), QStringLiteral("history"),
                                                     QStringLiteral("history")}));
}

TEST_F(PanelHistory, ABubbleGoesOnAcrossAPageBoundary)
{
    // The return value here is "b", the text of the last (oldest) row given.
    EXPECT_EQ(controller->insertChatHistory({chat(QStringLiteral("c"), 3), chat(QStringLiteral("b"), 2)}, 1, true),
              QStringLiteral("b"));
    // The older page's "a" from bob continues the top bubble, so the three rows read in time order
    // in one bubble.
    controller->insertChatHistory({chat(QStringLiteral("a"), 1)}, 0, false);
    EXPECT_EQ(transcript(), QStringList{QStringLiteral("history:a|b|c")});
    // Rows from the two directions never share one.
    controller->insertChatHistory({chat(QStringLiteral("mine"), 0, true)}, 0, false);
    EXPECT_EQ(transcript(), (QStringList{QStringLiteral("history:mine"), QStringLiteral("history:a|b|c")}));
}

TEST_F(PanelHistory, AStoredSystemRowSplitsTheBubbles)
{
    // A system row between c and b keeps them apart; b and a on the next page still merge with
    // each other.
    controller->insertChatHistory({chat(QStringLiteral("c"), 3), row(ChatHistoryData::RECORDING_ON_ENTRY, QString(),
                                                                     true, 2)},
                                  1, true);
    controller->insertChatHistory({chat(QStringLiteral("b"), 1), chat(QStringLiteral("a"), 0)}, 0, false);
    // The system line is shown as its text followed by its time, 10:02 AM for minute 2.
    EXPECT_EQ(transcript(), (QStringList{QStringLiteral("history:a|b"),
                                         QStringLiteral("history:Chat history will be saved10:02 AM"),
                                         QStringLiteral("history:c")}));
}

// Live messages below history merge among themselves only.
TEST_F(PanelHistory, LiveMessagesStartTheirOwnBubbleBelowHistory)
{
    // The stored row sits in a history block; the two live messages merge into one chatbubble
    // block below it.
    controller->insertChatHistory({chat(QStringLiteral("stored"), 1)}, 0, true);
    controller->messageReceived(QStringLiteral("live"), at(11), bob);
    controller->messageReceived(QStringLiteral("live too"), at(11), bob);
    EXPECT_EQ(transcript(), (QStringList{QStringLiteral("history:stored"), QStringLiteral("chatbubble:live|live too")}));
}

TEST_F(PanelHistory, TheOldestDayHeadsTheLastPageWhenItIsNotToday)
{
    // Built directly because row() always dates rows on day; this row is dated 23:00 on the day
    // before.
    auto yesterday = chat(QStringLiteral("old"), 1);
    yesterday = std::make_shared<ChatHistoryData>(QStringLiteral("bob@velmora.test"), QStringLiteral("old"),
                                                  QDateTime(day.addDays(-1), QTime(23, 0)),
                                                  ChatHistoryData::CHAT_MESSAGE_ENTRY, false, 1, QString(),
                                                  object_library::NOTIFICATION_STATE_WAITING);
    controller->insertChatHistory({yesterday}, 0, true);
    // Only the first top-level div is searched: the separator must head the oldest page, with
    // yesterday's long date as its text.
    const QVariantList separators = elements(view(), QStringLiteral("body > div:first-child .dateseparator"));
    ASSERT_EQ(separators.size(), 1);
    EXPECT_EQ(textOf(separators.first()),
              internationalization::International::getInstance()->getStringDateLong(day.addDays(-1)));

    // After clearing, a page holding only a row from day gets no separator.
    controller->clearChatFlow();
    controller->insertChatHistory({chat(QStringLiteral("today"), 1)}, 0, true);
    EXPECT_TRUE(elements(view(), QStringLiteral(".dateseparator")).isEmpty());
    EXPECT_EQ(transcript(), QStringList{QStringLiteral("history:today")});
}

struct SystemRowCase
{
    // Used as the test's name suffix.
    const char* name;
    ChatHistoryData::MessageType kind;
    // Text as stored.
    const char* stored;
    bool outgoing;
    // Expected line text, before the time.
    const char* shown;
};

// Names each case in gtest output by its name field.
void PrintTo(const SystemRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSystemRow : public PanelHistory, public ::testing::WithParamInterface<SystemRowCase>
{
protected:
    void SetUp() override
    {
        PanelHistory::SetUp();
        // A nickname of 30 characters is cut to 24 and "...".
        session->participants = {member(QStringLiteral("bob@velmora.test/desk"),
                                        QStringLiteral("Bartholomew Fitzgerald-Smythes"))};
    }
};

TEST_P(StoredSystemRow, ShowsItsText)
{
    // The elided names in the table rely on this 30-character nickname: the first 24 characters
    // are "Bartholomew Fitzgerald-S".
    ASSERT_EQ(session->participants.first()->getNickName().size(), 30);
    controller->insertChatHistory({row(GetParam().kind, QString::fromUtf8(GetParam().stored), GetParam().outgoing, 1)},
                                  0, true);
    // The line's text, then its time.
    EXPECT_EQ(transcript(),
              QStringList{QStringLiteral("history:") + QString::fromUtf8(GetParam().shown) + QStringLiteral("10:01 AM")});
    // Nothing stored is ever markup.
    EXPECT_TRUE(elements(view(), QStringLiteral("body b, body i")).isEmpty());
}

// TEXT_ENTRY is trimmed and its markup kept as text. Presence rows use the elided nickname. For
// file rows, the outgoing flag picks "You have sent the file" over "<nick> sent you the file";
// entities in the name are undone; "%1 %2" stays literal; and a link not in the stored form is
// shown as its raw text.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSystemRow,
    ::testing::Values(
        SystemRowCase{"Text", ChatHistoryData::TEXT_ENTRY, "  <b>as typed</b> \n", false, "<b>as typed</b>"},
        SystemRowCase{"Offline", ChatHistoryData::CONTACT_OFFLINE_ENTRY, "", true,
                      "Bartholomew Fitzgerald-S... is offline and will receive your messages later"},
        SystemRowCase{"Online", ChatHistoryData::CONTACT_ONLINE_ENTRY, "", false,
                      "Bartholomew Fitzgerald-S... is online again"},
        SystemRowCase{"SavingOn", ChatHistoryData::RECORDING_ON_ENTRY, "x", true, "Chat history will be saved"},
        SystemRowCase{"SavingOff", ChatHistoryData::RECORDING_OFF_ENTRY, "x", true, "Chat history will not be saved"},
        SystemRowCase{"SentFile", ChatHistoryData::FILE_ENTRY,
                      "<a href='filestore:k&#39;1&amp;2'>&lt;b&gt; &quot;a&quot; &amp; b&#39;s.txt</a>", true,
                      "You have sent the file <b> \"a\" & b's.txt"},
        SystemRowCase{"ReceivedFile", ChatHistoryData::FILE_ENTRY, "<a href='filestore:k2'>%1 %2.txt</a>", false,
                      "Bartholomew Fitzgerald-S... sent you the file %1 %2.txt"},
        SystemRowCase{"OlderFileRow", ChatHistoryData::FILE_ENTRY, "<a href=\"x\" onclick=\"y\">z</a>", true,
                      "You have sent the file <a href=\"x\" onclick=\"y\">z</a>"}),
    [](const ::testing::TestParamInfo<SystemRowCase>& info) { return std::string(info.param.name); });

TEST_F(PanelHistory, AStoredFileLinkIsReadBackIntoItsKeyAndName)
{
    // parseStoredFileLink writes the name and key through the pointers; in the key "&#39;" becomes
    // a quote and "&amp;" becomes an ampersand.
    QString name;
    QString key;
    ASSERT_TRUE(ChatDialogMessageWidgetController::parseStoredFileLink(
        QStringLiteral("<a href='filestore:k&#39;1&amp;2'>&amp;lt; b.txt</a>"), &name, &key));
    EXPECT_EQ(key, QStringLiteral("k'1&2"));
    // Undone once: an escaped entity stays text.
    EXPECT_EQ(name, QStringLiteral("&lt; b.txt"));
    // Rejected: content after the link, a scheme other than filestore, an extra attribute, and
    // text with no link.
    for (const char* other : {"<a href='filestore:k'>a</a><script>", "<a href='http://x'>a</a>",
                              "<a href='filestore:k' onclick='x'>a</a>", "plain"})
        EXPECT_FALSE(ChatDialogMessageWidgetController::parseStoredFileLink(QString::fromUtf8(other), &name, &key))
            << other;

    // The shown link keeps the file name as text, and the key comes back unchanged through the
    // href's decoded path.
    controller->insertChatHistory({row(ChatHistoryData::FILE_ENTRY,
                                       QStringLiteral("<a href='filestore:k&#39;1&amp;2'>b.txt</a>"), true, 1)},
                                  0, true);
    const QVariantList links = elements(view(), QStringLiteral(".history a"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(textOf(links.first()), QStringLiteral("b.txt"));
    const QUrl address(attributeOf(links.first(), QStringLiteral("href")));
    EXPECT_EQ(address.scheme(), QStringLiteral("filestore"));
    EXPECT_EQ(address.path(QUrl::FullyDecoded), QStringLiteral("k'1&2"));
}

// Marks of stored messages move; a stored failed message of the user's can
// be sent again.
TEST_F(PanelHistory, StoredReceiptIdsBelongToThisTranscript)
{
    // state is passed to NotificationState unchanged; the row with state 3 must show its element
    // h1a, and the row with state 0 must not.
    auto failed = row(ChatHistoryData::CHAT_MESSAGE_ENTRY, QStringLiteral("lost"), true, 1, QStringLiteral("h1"), 3);
    auto waiting = row(ChatHistoryData::CHAT_MESSAGE_ENTRY, QStringLiteral("on its way"), true, 2,
                       QStringLiteral("h2"), 0);
    controller->insertChatHistory({waiting, failed}, 0, true);
    ASSERT_TRUE(settle(view()));
    EXPECT_EQ(element(view(), QStringLiteral("[id='h1a']")).value(QStringLiteral("display")).toString(),
              QStringLiteral("block"));
    // A receipt for h2 changes h2's image to the received picture, so the page holds the ids of
    // stored rows.
    controller->messageDelivery(QStringLiteral("h2"), 2, 3);
    ASSERT_TRUE(settle(view()));
    EXPECT_EQ(attributeOf(element(view(), QStringLiteral("[id='h2img']")), QStringLiteral("src")),
              QStringLiteral("qrc:/mdn/message-received.png"));
    session->resent = std::make_shared<object_library::ChatMessageData>(
        object_library::MESSAGE_CHAT, QStringLiteral("lost"),
        std::make_shared<object_library::JabberId>(QStringLiteral("me@velmora.test")),
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test")));
    // Clicking the row that did not fail resends nothing; clicking h1 resends exactly once, and
    // the resent message shows as a live chatbubble at the bottom.
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:h2")));
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:h1")));
    EXPECT_EQ(session->events.filter(QStringLiteral("resend:")), QStringList{QStringLiteral("resend:h1")});
    EXPECT_EQ(transcript().last(), QStringLiteral("chatbubble:lost"));
}

TEST_F(PanelHistory, ClearingForgetsTheTopBubble)
{
    // Clearing drops b and its bubble; a then starts a new page, and the older z merges with it.
    controller->insertChatHistory({chat(QStringLiteral("b"), 2)}, 1, true);
    controller->clearChatFlow();
    controller->insertChatHistory({chat(QStringLiteral("a"), 1)}, 0, true);
    controller->insertChatHistory({chat(QStringLiteral("z"), 0)}, 0, false);
    EXPECT_EQ(transcript(), QStringList{QStringLiteral("history:z|a")});
}

// ---------------------------------------------------------------- avatars

TEST_F(PanelController, AnAvatarIsStoredAndReloadedOnlyWhenItChanges)
{
    // A message puts bob's avatar image into the page before any picture is set.
    controller->messageReceived(QStringLiteral("hi"), at(9), bob);
    ASSERT_TRUE(settle(view()));
    // The key is built from the bare address, the same form setAvatarResource is given.
    const QString key = ChatStylingHelper::avatarKey(QStringLiteral("bob@velmora.test"));
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(Qt::red));
    ASSERT_TRUE(controller->avatarCache()->hasAvatar(key));
    ASSERT_TRUE(settle(view()));
    // Waits up to 10000 ms until the page has loaded the picture (naturalWidth above zero), so the
    // operation count below is stable.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            return element(view(), QStringLiteral("img[src^='avatar:']")).value(QStringLiteral("naturalWidth")).toInt()
                   > 0;
        },
        10000));
    const int operations = view().lastOperation();
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(Qt::red));
    // The same picture again causes no page operation; a different one causes exactly one.
    EXPECT_EQ(view().lastOperation(), operations);
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(Qt::blue));
    EXPECT_EQ(view().lastOperation(), operations + 1);
}

TEST_F(PanelController, AParticipantsAvatarSignalStoresItsPicture)
{
    // The avatar has carol's full address with a resource, but the picture is stored under her
    // bare-address key.
    shared::AvatarBase avatar(std::make_shared<object_library::JabberId>(QStringLiteral("carol@velmora.test/desk")), 0);
    QObject::connect(&avatar, &shared::AvatarBase::notifyAvatarDataChanged, controller,
                     &ChatDialogMessageWidgetController::onParticipantAvatarChanged);
    Q_EMIT avatar.notifyAvatarDataChanged(picture(Qt::green));
    EXPECT_TRUE(controller->avatarCache()->hasAvatar(ChatStylingHelper::avatarKey(QStringLiteral("carol@velmora.test"))));
    // Called by anything but an avatar, nothing is stored.
    controller->onParticipantAvatarChanged(picture(Qt::green));
    // A null avatar pointer is passed; the test checks only that the call returns.
    controller->setAvatarResource(std::shared_ptr<shared::AvatarBase>());
}

TEST_F(PanelController, TheOwnPictureBesideTheInputTakesOnlyAPicture)
{
    // The widget is compared by grabbed image: bytes that are not a picture leave it unchanged,
    // and a 64-pixel picture changes it.
    const QImage before = panel->avatarWidget->grab().toImage();
    controller->onAvatarDataChanged(QByteArrayLiteral("not a picture"));
    EXPECT_EQ(panel->avatarWidget->grab().toImage(), before);
    controller->onAvatarDataChanged(picture(Qt::magenta, 64));
    EXPECT_NE(panel->avatarWidget->grab().toImage(), before);
}

// -------------------------------------------------------------- wallpaper

QColor middleOf(const QImage& image)
{
    // The centre pixel, (width / 2, height / 2).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The frame alone, as painted behind the transparent page.
QImage frameBehindPage(QFrame* frame)
{
    // A black canvas with only the frame's window background rendered, so the page's own drawing
    // is left out.
    QPixmap canvas(frame->size());
    canvas.fill(Qt::black);
    frame->render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return canvas.toImage();
}

TEST_F(PanelController, TheWallpaperIsPaintedBehindThePageAndCoversTheFrame)
{
    QSignalSpy updated(controller, &ChatDialogMessageWidgetController::notifyWallpaperUpdated);
    QSignalSpy served(controller->avatarCache(), &desktop_ui::AvatarCacheNetworkAccessManager::avatarServed);
    // A 400x100 red picture with a blue band from x 150 to 250; the centre x of 200 falls in the
    // band, so a centred, covering scale puts blue at the frame's middle.
    QImage stripes(400, 100, QImage::Format_RGB32);
    stripes.fill(Qt::red);
    QPainter(&stripes).fillRect(150, 0, 100, 100, Qt::blue);
    controller->updateWallpaper(QSharedPointer<QPixmap>::create(QPixmap::fromImage(stripes)));
    ASSERT_EQ(updated.size(), 1);
    // The signal's argument is true when a wallpaper is set.
    EXPECT_TRUE(updated.at(0).at(0).toBool());
    QFrame* frame = panel->frame;
    EXPECT_GE(controller->scaledWallpaper().width(), frame->width());
    EXPECT_GE(controller->scaledWallpaper().height(), frame->height());
    // The picture's middle (blue) lies over the frame's middle.
    EXPECT_EQ(middleOf(frameBehindPage(frame)), QColor(Qt::blue));
    ASSERT_TRUE(settle(view()));
    EXPECT_TRUE(attributeOf(element(view(), QStringLiteral("html")), QStringLiteral("class"))
                    .split(QLatin1Char(' '))
                    .contains(QStringLiteral("wallpaper")));
    // The page also draws the picture itself, served from the panel's cache.
    const QString key = controller->wallpaperKey();
    ASSERT_TRUE(key.startsWith(QStringLiteral("wallpaper_")));
    EXPECT_TRUE(attributeOf(element(view(), QStringLiteral("#wallpaper")), QStringLiteral("style"))
                    .contains(QStringLiteral("avatar:") + key));
    // Waits up to 10000 ms until the cache has served the wallpaper key with a second argument
    // above zero.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            return std::any_of(served.cbegin(), served.cend(), [&key](const QList<QVariant>& s) {
                return s.at(0).toString() == key && s.at(1).toInt() > 0;
            });
        },
        10000));

    // A new size scales it again.
    panel->resize(700, 900);
    // The scaled picture must again cover the taller frame once its height passes 500.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return controller->scaledWallpaper().height() >= frame->height() && frame->height() > 500; }));
    EXPECT_EQ(middleOf(frameBehindPage(frame)), QColor(Qt::blue));

    // An empty pixmap clears the wallpaper: the signal carries false, the scaled picture is null,
    // and the middle is no longer blue.
    controller->updateWallpaper(QSharedPointer<QPixmap>::create());
    ASSERT_EQ(updated.size(), 2);
    EXPECT_FALSE(updated.at(1).at(0).toBool());
    EXPECT_TRUE(controller->scaledWallpaper().isNull());
    EXPECT_NE(middleOf(frameBehindPage(frame)), QColor(Qt::blue));
    // A null pointer clears it too; the page then loses its wallpaper class and element, and the
    // cache drops the key.
    controller->updateWallpaper(nullptr);
    EXPECT_FALSE(updated.last().at(0).toBool());
    ASSERT_TRUE(settle(view()));
    EXPECT_FALSE(attributeOf(element(view(), QStringLiteral("html")), QStringLiteral("class"))
                     .contains(QStringLiteral("wallpaper")));
    EXPECT_TRUE(elements(view(), QStringLiteral("#wallpaper")).isEmpty());
    EXPECT_FALSE(controller->avatarCache()->hasAvatar(key));
}

// ------------------------------------------------------- the other party

struct MemberCase
{
    const char* name;
    // Set on the member's role before the update.
    unsigned long capabilities;
    chatsessions::ChatRoomMember::MemberStatus status;
    bool simple;  // a one-to-one session: an unknown presence is offline
    // Expected enabled state of the input.
    bool enabled;
    // Whether the last notifyTyping carried an empty string.
    bool typingCleared;
};

void PrintTo(const MemberCase& c, std::ostream* os)
{
    *os << c.name;
}

class FollowingTheOtherParty : public ::testing::TestWithParam<MemberCase>
{
};

// Each case builds its own session, member and panel with no fixture; bob starts active with
// capability 1, so the input starts enabled.
TEST_P(FollowingTheOtherParty, SetsTheInput)
{
    const MemberCase& c = GetParam();
    auto session = std::make_shared<FakeSession>();
    session->simple = c.simple;
    auto other = std::make_shared<chatsessions::ChatRoomMember>(
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/desk")), QStringLiteral("Bob"),
        nullptr,
        std::make_shared<chatsessions::Role>(object_library::ROLE_PARTICIPANT, 1UL),
        chatsessions::ChatRoomMember::ACTIVE, nullptr);
    session->participants = {other};
    ChatDialogMessageWidget panel;
    auto* controller = new ChatDialogMessageWidgetController(&panel, session, 2048);
    ASSERT_TRUE(panel.txtSendMessage->isEnabled());
    panel.txtSendMessage->setPlainText(QStringLiteral("draft"));
    QSignalSpy typing(controller, &ChatDialogMessageWidgetController::notifyTyping);

    // The changes take effect only when memberUpdated() is called.
    other->getRole()->setCapabilities(c.capabilities);
    other->setMemberStatus(c.status);
    other->memberUpdated();
    EXPECT_EQ(panel.txtSendMessage->isEnabled(), c.enabled);
    // Only a member who has left clears the draft.
    EXPECT_EQ(panel.txtSendMessage->toPlainText(),
              c.status == chatsessions::ChatRoomMember::LEFT ? QString() : QStringLiteral("draft"));
    EXPECT_EQ(!typing.isEmpty() && typing.last().at(0).toString().isEmpty(), c.typingCleared);

    // The input follows again when the party comes back.
    other->getRole()->setCapabilities(1);
    other->setMemberStatus(chatsessions::ChatRoomMember::ACTIVE);
    other->memberUpdated();
    EXPECT_TRUE(panel.txtSendMessage->isEnabled());
}

// Capability 0 and leaving both disable the input. In a one-to-one session the input stays
// enabled, but typing is cleared with an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, FollowingTheOtherParty,
    ::testing::Values(MemberCase{"MaySend", 1, chatsessions::ChatRoomMember::ACTIVE, false, true, false},
                      MemberCase{"MayNotSend", 0, chatsessions::ChatRoomMember::ACTIVE, false, false, false},
                      MemberCase{"Left", 1, chatsessions::ChatRoomMember::LEFT, false, false, false},
                      MemberCase{"OfflineInAOneToOneChat", 1, chatsessions::ChatRoomMember::ACTIVE, true, true, true}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

} // namespace
