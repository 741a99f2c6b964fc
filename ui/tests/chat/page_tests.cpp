// The transcript page offscreen, its document read back through the view's
// own bridge: where rows, bubbles, show-more blocks and off-the-record
// entries land or go, delivery marks and file icons, operations made before
// the page was ready, avatar pictures, links, the context menu and copying,
// scrolling, navigation and the shared profile.
#include "transcripttesting.h"

#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/transcriptpage.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <functional>

using namespace transcript_test;
using desktop_ui::AvatarCacheNetworkAccessManager;
using desktop_ui::TranscriptProfile;

namespace {

// Entries of a one-to-one chat with Bob and of a group chat in a room.
struct Chat
{
    // eve is a room occupant whose JID carries a resource after the room address; she is the
    // sender for group entries.
    Controllers controllers;
    std::shared_ptr<chatsessions::ChatRoomMember> eve =
        member(QStringLiteral("room@conference.velmora.test/Eve"), QStringLiteral("Eve"));

    // The fourth argument marks direction (incoming passes true, outgoing false). newBubble
    // chooses between an entry that starts a bubble and a row meant for insertChildMessageAt*.
    // Dates are left null.
    TranscriptEntry incoming(const QString& text, bool newBubble = true)
    {
        return styling()->getSytledChatMessage(text, QDateTime(), controllers.partner, true, newBubble,
                                               controllers.oneToOne, QString());
    }
    // id is the delivery id that names the mark elements idimg, iddiv and ida. Left empty, it
    // stays the {deliveryId} placeholder, as AnEmptyDeliveryIdStaysAPlaceholder shows.
    TranscriptEntry outgoing(const QString& text, bool newBubble = true, const QString& id = QString())
    {
        return styling()->getSytledChatMessage(text, QDateTime(), controllers.partner, false, newBubble,
                                               controllers.oneToOne, id);
    }
    TranscriptEntry groupIncoming(const QString& text, bool newBubble = true)
    {
        return styling()->getSytledChatMessage(text, QDateTime(), eve, true, newBubble, controllers.group, QString());
    }
    // The wallpaper flag picks the system-line fragment; WallpaperSwitchesOnlyItsTwoClasses reads
    // back what it produces.
    TranscriptEntry system(const QString& text, bool wallpaper = false)
    {
        return styling()->getStyledSystemMessage(text, QDateTime(), wallpaper);
    }
};

// Collects the text of every match in document order, so order checks such as {"new", "old"} read
// straight off the page.
QStringList textsOf(ChatBrowserWebView& view, const QString& selector)
{
    QStringList texts;
    for (const QVariant& found : elements(view, selector))
        texts << textOf(found);
    return texts;
}

// Reads the display value the bridge reports for the first match; delivery and file marks are
// shown and hidden through this property.
QString displayOf(ChatBrowserWebView& view, const QString& selector)
{
    return element(view, selector).value(QStringLiteral("display")).toString();
}

// Returns the class of each direct child of body, in order; a child without a class shows as an
// empty string, as the off-the-record case expects.
QStringList topLevel(ChatBrowserWebView& view)
{
    return inspect(view, QStringLiteral("body")).value(QStringLiteral("topLevel")).toStringList();
}

class TranscriptPageTest : public ::testing::Test
{
protected:
    // Each test gets a new Chat and view. The 420 by 320 size is small enough that forty system
    // lines overflow, which the scrolling tests need. The test waits for the page to be ready, so
    // each case starts on a loaded page.
    void SetUp() override
    {
        view.resize(420, 320);
        view.show();
        ASSERT_TRUE(waitReady(view));
    }
    // Any script error the page reported during the test fails it, even when every other
    // expectation held.
    void TearDown() override { EXPECT_EQ(view.pageErrorCount(), 0); }

    Chat chat;
    // Declared after chat, so the view is destroyed before the chat whose entries it shows.
    ChatBrowserWebView view;
};

// ------------------------------------------------ document operations

struct PageCase
{
    const char* name;
    // run receives the fixture's own view and chat, so every row shares the ready page and the
    // TearDown error check.
    std::function<void(ChatBrowserWebView&, Chat&)> run;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentOperation : public TranscriptPageTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(DocumentOperation, Behaves)
{
    // Runs the row's steps; the check that follows compares the view's own record of top-level
    // classes with what the page really holds, so the two cannot drift apart.
    GetParam().run(view, chat);
    // The model the view answers from agrees with the page.
    EXPECT_EQ(view.topLevelClasses(), topLevel(view));
}

// Selectors for the outgoing and incoming bubble containers.
const QString kBubbleo = QStringLiteral(".bubbleo");
const QString kBubblei = QStringLiteral(".bubblei");

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentOperation,
    ::testing::Values(
        PageCase{"RowAtTheBottomOfAnOutgoingBubbleIsInsideTheBubble",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // r1 starts an outgoing bubble and r2 is a row added to it. Inside the bubble
                     // the rows are separated by an hr. The right arrow stays empty, and the right
                     // avatar holds just one img.
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("first"), true, QStringLiteral("r1")));
                     view.insertChildMessageAtTheBottom(chat.outgoing(QStringLiteral("second"), false, QStringLiteral("r2")));
                     EXPECT_EQ(childrenOf(element(view, kBubbleo)),
                               (QStringList{"div.chatmessage", "hr", "div.chatmessage"}));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".bubbleo .text")), (QStringList{"first", "second"}));
                     EXPECT_TRUE(childrenOf(element(view, QStringLiteral(".arrowr"))).isEmpty());
                     EXPECT_EQ(childrenOf(element(view, QStringLiteral(".avatarr"))), QStringList{"img"});
                 }},
        PageCase{"RowAtTheBottomOfAnIncomingBubbleIsInsideTheBubble",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // Same as the outgoing case but for an incoming bubble: the row lands inside
                     // the last bubble, after an hr.
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("first")));
                     view.insertChildMessageAtTheBottom(chat.incoming(QStringLiteral("second"), false));
                     EXPECT_EQ(childrenOf(element(view, kBubblei)),
                               (QStringList{"div.chatmessage", "hr", "div.chatmessage"}));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".bubblei .text")), (QStringList{"first", "second"}));
                 }},
        PageCase{"RowAtTheTopOfAGroupBubbleFollowsTheSenderLine",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // In a group bubble the sender line stays the first child, and a row added at
                     // the top goes straight after it, before the older row.
                     view.insertTopLevelElementAtTheBottom(chat.groupIncoming(QStringLiteral("old")));
                     view.insertChildMessageAtTheTop(chat.groupIncoming(QStringLiteral("new"), false));
                     EXPECT_EQ(childrenOf(element(view, kBubblei)),
                               (QStringList{"span.usersays", "div.chatmessage", "hr", "div.chatmessage"}));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".bubblei .text")), (QStringList{"new", "old"}));
                     EXPECT_EQ(textOf(element(view, QStringLiteral(".usersays"))), QStringLiteral("Eve says:"));
                 }},
        PageCase{"RowAtTheTopOfAOneToOneBubbleComesFirst",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // A one-to-one bubble has no sender line, so a row added at the top becomes
                     // the bubble's first child.
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("old")));
                     view.insertChildMessageAtTheTop(chat.incoming(QStringLiteral("new"), false));
                     EXPECT_EQ(childrenOf(element(view, kBubblei)),
                               (QStringList{"div.chatmessage", "hr", "div.chatmessage"}));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".bubblei .text")), (QStringList{"new", "old"}));
                 }},
        PageCase{"RowAtTheTopOfAnOutgoingBubbleComesFirst",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("old")));
                     view.insertChildMessageAtTheTop(chat.outgoing(QStringLiteral("new"), false));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".bubbleo .text")), (QStringList{"new", "old"}));
                 }},
        PageCase{"NoRowWhenTheEndIsASystemLine",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // When the last top-level entry is a system line, a bottom row has no bubble
                     // to join. The top row fails too, because the first entry, s1, is also a
                     // system line. Both calls are dropped: only "bubble" remains and no hr is
                     // added.
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("s1")));
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("bubble")));
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("s2")));
                     view.insertChildMessageAtTheBottom(chat.incoming(QStringLiteral("lost"), false));
                     view.insertChildMessageAtTheTop(chat.incoming(QStringLiteral("lost"), false));
                     EXPECT_EQ(textsOf(view, QStringLiteral(".text")), QStringList{"bubble"});
                     EXPECT_TRUE(elements(view, QStringLiteral("hr")).isEmpty());
                 }},
        PageCase{"ShowMoreGoesOnlyWhenItsClassIsExact",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // The class "showMore x" is not exactly "showMore", so removeShowMoreButton
                     // leaves this entry alone.
                     view.insertTopLevelElementAtTheTop(chat.system(QStringLiteral("s")), QStringLiteral("showMore x"));
                     view.removeShowMoreButton();
                     EXPECT_EQ(topLevel(view), QStringList{"showMore x"});
                     // The button goes above everything else. Its link points to history:more,
                     // carries the second string as its title and shows the first as its text.
                     view.insertShowMoreButton(TranscriptEntry::showMore(QStringLiteral("Show Earlier Messages"),
                                                                         QStringLiteral("Show 50 more messages (total 120)")));
                     EXPECT_EQ(topLevel(view), (QStringList{"showMore", "showMore x"}));
                     const QVariantMap link = element(view, QStringLiteral(".showMore a"));
                     EXPECT_EQ(attributeOf(link, QStringLiteral("href")), QStringLiteral("history:more"));
                     EXPECT_EQ(attributeOf(link, QStringLiteral("title")), QStringLiteral("Show 50 more messages (total 120)"));
                     EXPECT_EQ(textOf(link), QStringLiteral("Show Earlier Messages"));
                     view.removeShowMoreButton();
                     EXPECT_EQ(topLevel(view), QStringList{"showMore x"});
                 }},
        PageCase{"OffTheRecordAtTheEndIsReportedAndAllGo",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // Both off-the-record entries go while the system line between them stays,
                     // and its class is empty. The call returns true because the last entry was
                     // off the record.
                     const QString offTheRecord = QStringLiteral("offTheRecord");
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("a")), offTheRecord);
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("s")));
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("b")), offTheRecord);
                     EXPECT_TRUE(view.removeOffTheRecordMessages());
                     EXPECT_EQ(topLevel(view), QStringList{""});
                 }},
        PageCase{"OffTheRecordEarlierOnlyIsNotReportedButGoes",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // The off-the-record entry still goes, but the call returns false because the
                     // entry at the end was an ordinary one.
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("a")), QStringLiteral("offTheRecord"));
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("b")));
                     EXPECT_FALSE(view.removeOffTheRecordMessages());
                     EXPECT_EQ(textsOf(view, QStringLiteral(".text")), QStringList{"b"});
                 }},
        PageCase{"AGivenClassReplacesTheFragmentsOwn",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // A given class replaces the fragment's own: "b" becomes history while "a"
                     // keeps chatbubble, and the top insertion lands first.
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("a")));
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("b")), QStringLiteral("history"));
                     view.insertTopLevelElementAtTheTop(chat.system(QStringLiteral("c")), QStringLiteral("history"));
                     EXPECT_EQ(topLevel(view), (QStringList{"history", "chatbubble", "history"}));
                 }},
        PageCase{"ClearingEmptiesTheTranscript",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // Clearing removes the show-more button along with the messages, leaving no
                     // top-level children.
                     view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("a")));
                     view.insertShowMoreButton(TranscriptEntry::showMore(QStringLiteral("more"), QString()));
                     view.clearChatFlow();
                     EXPECT_TRUE(topLevel(view).isEmpty());
                 }},
        PageCase{"WallpaperSwitchesOnlyItsTwoClasses",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // true renames invisiblenonimagebubble to nonimagebubble and false renames it
                     // back; the entry classed other is never touched.
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("a")), QStringLiteral("invisiblenonimagebubble"));
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("b")), QStringLiteral("other"));
                     view.onWallpaperUpdated(true);
                     EXPECT_EQ(topLevel(view), (QStringList{"nonimagebubble", "other"}));
                     view.onWallpaperUpdated(false);
                     EXPECT_EQ(topLevel(view), (QStringList{"invisiblenonimagebubble", "other"}));
                     // The shipped templates carry neither class.
                     view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("c"), true));
                     // A wallpaper system line added after the switch holds only its div.system,
                     // because no class from the switch is involved.
                     EXPECT_EQ(childrenOf(elements(view, QStringLiteral("body > div")).last()), QStringList{"div.system"});
                 }},
        PageCase{"DeliveryMarksFollowTheStates",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // Before any state arrives, the r1div block is hidden.
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("m"), true, QStringLiteral("r1")));
                     const QString icon = QStringLiteral("[id=\"r1img\"]");
                     const QString block = QStringLiteral("[id=\"r1div\"]");
                     const QString retry = QStringLiteral("[id=\"r1a\"]");
                     EXPECT_EQ(displayOf(view, block), QStringLiteral("none"));
                     // Indexed by state: 0 progress, 1 sent, 2 received.
                     const char* pictures[] = {"qrc:/controls/progress-indicator.gif", "qrc:/mdn/message-sent.png",
                                               "qrc:/mdn/message-received.png"};
                     // States 0 to 2 each set their picture and show the icon and block as
                     // table-cell, while the retry link stays hidden.
                     for (int state = 0; state < 3; ++state) {
                         view.updateNotificationState(QStringLiteral("r1"), state);
                         EXPECT_EQ(attributeOf(element(view, icon), QStringLiteral("src")), QString::fromLatin1(pictures[state]));
                         EXPECT_EQ(displayOf(view, icon), QStringLiteral("table-cell"));
                         EXPECT_EQ(displayOf(view, block), QStringLiteral("table-cell"));
                         EXPECT_EQ(displayOf(view, retry), QStringLiteral("none"));
                     }
                     // An unknown state (7) for r1 and an unknown id (r9) change nothing, so retry
                     // stays hidden.
                     view.updateNotificationState(QStringLiteral("r1"), 7);
                     view.updateNotificationState(QStringLiteral("r9"), 3);
                     EXPECT_EQ(displayOf(view, retry), QStringLiteral("none"));
                     // State 3 hides the icon and shows the retry link as a block, pointing to
                     // history:r1.
                     view.updateNotificationState(QStringLiteral("r1"), 3);
                     EXPECT_EQ(displayOf(view, icon), QStringLiteral("none"));
                     EXPECT_EQ(displayOf(view, retry), QStringLiteral("block"));
                     EXPECT_EQ(attributeOf(element(view, retry), QStringLiteral("href")), QStringLiteral("history:r1"));
                 }},
        PageCase{"OnlyIdsThePageFilledAreTouched",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // A delivery update never reaches a file icon, nor a
                     // file update a delivery mark, though both are found by
                     // the id followed by "img".
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("m"), true, QStringLiteral("r1")));
                     // A file line with id f1, next to the delivery mark with id r1.
                     view.insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(
                         {TranscriptPart::text(QStringLiteral("a.txt"))}, QDateTime(), false, QStringLiteral("f1")));
                     // Each update targets the other kind's id, so neither takes effect: both img
                     // sources stay empty and f1img stays hidden.
                     view.updateFileNotificationState(QStringLiteral("r1"), 1);
                     view.updateNotificationState(QStringLiteral("f1"), 0);
                     EXPECT_EQ(attributeOf(element(view, QStringLiteral("[id=\"r1img\"]")), QStringLiteral("src")), QString());
                     EXPECT_EQ(attributeOf(element(view, QStringLiteral("[id=\"f1img\"]")), QStringLiteral("src")), QString());
                     EXPECT_EQ(displayOf(view, QStringLiteral("[id=\"f1img\"]")), QStringLiteral("none"));
                 }},
        PageCase{"FileLineIconWaitsForItsState",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // The file name is a fileStoreLink part keyed key1, which the page renders as
                     // a filestore: link.
                     const TranscriptParts name{TranscriptPart::text(QStringLiteral("You have sent the file ")),
                                                TranscriptPart::fileStoreLink(QStringLiteral("key1"), QStringLiteral("a.txt"))};
                     view.insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(name, QDateTime(), false, QStringLiteral("f1")));
                     // The same line without an id: the next checks show it has no icon span.
                     view.insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(name, QDateTime(), false, QString()));
                     const QVariantList lines = elements(view, QStringLiteral(".system"));
                     ASSERT_EQ(lines.size(), 2);
                     // With an id the line gets a third, icon span; without one it has only the
                     // text and time spans.
                     EXPECT_EQ(childrenOf(lines.at(0)), (QStringList{"span.systemtext", "span.systemtime", "span"}));
                     EXPECT_EQ(childrenOf(lines.at(1)), (QStringList{"span.systemtext", "span.systemtime"}));
                     const QString icon = QStringLiteral("[id=\"f1img\"]");
                     // The file icon stays hidden until its first state.
                     EXPECT_EQ(displayOf(view, icon), QStringLiteral("none"));
                     // File states show the icon inline, not as table-cell like delivery marks: 1
                     // is sent and 2 is received.
                     view.updateFileNotificationState(QStringLiteral("f1"), 1);
                     EXPECT_EQ(attributeOf(element(view, icon), QStringLiteral("src")), QStringLiteral("qrc:/mdn/message-sent.png"));
                     EXPECT_EQ(displayOf(view, icon), QStringLiteral("inline"));
                     view.updateFileNotificationState(QStringLiteral("f1"), 2);
                     EXPECT_EQ(attributeOf(element(view, icon), QStringLiteral("src")), QStringLiteral("qrc:/mdn/message-received.png"));
                     EXPECT_EQ(attributeOf(element(view, QStringLiteral(".systemtext a")), QStringLiteral("href")),
                               QStringLiteral("filestore:key1"));
                 }},
        PageCase{"AnEmptyDeliveryIdStaysAPlaceholder",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // No id given, so the delivery block, retry link and icon keep the literal
                     // {deliveryId} in their ids and href.
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("m")));
                     const QVariantMap block = element(view, QStringLiteral(".delivery"));
                     EXPECT_EQ(block.value(QStringLiteral("id")).toString(), QStringLiteral("{deliveryId}div"));
                     EXPECT_EQ(attributeOf(element(view, QStringLiteral(".delivery a")), QStringLiteral("href")),
                               QStringLiteral("history:{deliveryId}"));
                     EXPECT_EQ(element(view, QStringLiteral(".delivery img")).value(QStringLiteral("id")).toString(),
                               QStringLiteral("{deliveryId}img"));
                 }},
        PageCase{"PlaceholdersInValuesStayText",
                 [](ChatBrowserWebView& view, Chat& chat) {
                     // Template placeholders inside a value are not filled in again: the text
                     // shows literally, and an id of "{avatar}" gives the id "{avatar}div".
                     const QString text = QStringLiteral("{message}{time}{avatar}{deliveryId}{usersays}%1%0");
                     view.insertTopLevelElementAtTheBottom(chat.outgoing(text, true, QStringLiteral("{avatar}")));
                     EXPECT_EQ(textOf(element(view, QStringLiteral(".text"))), text);
                     EXPECT_EQ(element(view, QStringLiteral(".delivery")).value(QStringLiteral("id")).toString(),
                               QStringLiteral("{avatar}div"));
                 }}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// ------------------------------------------- operations before ready

TEST(TranscriptPageQueue, CallsBeforeTheLoadAreNeitherLostNorReordered)
{
    // The fixture is not used, so these calls can be made before the page is ready.
    Chat chat;
    ChatBrowserWebView view;
    view.resize(420, 320);
    view.show();
    // Everything below has to be held until the page loads.
    ASSERT_FALSE(view.isPageReady());
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        const QString line = QStringLiteral("line %1").arg(i);
        if (i % 3 == 0) {
            view.insertTopLevelElementAtTheTop(chat.system(line));
            expected.prepend(line);
        } else {
            view.insertTopLevelElementAtTheBottom(chat.system(line));
            expected.append(line);
        }
    }
    // A remove with nothing to remove sits in the queue and must not stop the calls after it.
    view.removeShowMoreButton();
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("bubble")));
    // The row depends on the bubble queued just before it, so it only lands in the bubble if the
    // queue keeps call order.
    view.insertChildMessageAtTheBottom(chat.incoming(QStringLiteral("row"), false));
    ASSERT_TRUE(waitReady(view));
    ASSERT_TRUE(settle(view));
    // After the load, each queued line is present once and in the order the calls imply.
    EXPECT_EQ(textsOf(view, QStringLiteral(".systemtext")), expected);
    EXPECT_EQ(textsOf(view, QStringLiteral(".text")), (QStringList{"bubble", "row"}));
    EXPECT_EQ(view.pageErrorCount(), 0);
}

// -------------------------------------------------------------- avatars

class TranscriptAvatars : public TranscriptPageTest
{
protected:
    // 0 while the image is missing or failed; 36 is the width the avatar tests expect once a
    // stored picture has been served.
    int naturalWidth(const QString& selector)
    {
        return element(view, selector).value(QStringLiteral("naturalWidth")).toInt();
    }
    // complete becomes true even for an image that failed, which lets the unknown-key test wait
    // for the end of the load.
    bool loaded(const QString& selector)
    {
        return element(view, selector).value(QStringLiteral("complete")).toBool();
    }
    // The colour the view shows in the middle of the element.
    QColor shownColour(const QString& selector)
    {
        // The middle of the element's box, from the bridge's x, y, width and height, truncated to
        // whole pixels of the grabbed view.
        const QVariantMap found = element(view, selector);
        const QPoint middle(int(found.value(QStringLiteral("x")).toDouble() + found.value(QStringLiteral("width")).toDouble() / 2),
                            int(found.value(QStringLiteral("y")).toDouble() + found.value(QStringLiteral("height")).toDouble() / 2));
        return QColor(view.grab().toImage().pixel(middle));
    }

    // A cache with no parent, made for each test; addAvatar stores a picture under a key that the
    // page's avatar addresses resolve to.
    AvatarCacheNetworkAccessManager cache{nullptr};
};

TEST_F(TranscriptAvatars, AStoredPictureIsShownFramed)
{
    // The key is built from the partner's bare JID, the same one the incoming entry's avatar uses.
    cache.addAvatar(ChatStylingHelper::avatarKey(QStringLiteral("bob@velmora.test")), picture(Qt::red));
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("hi")));
    EXPECT_TRUE(test_support::waitUntil([&] { return naturalWidth(QStringLiteral(".avatarl img")) == 36; }));
}

TEST_F(TranscriptAvatars, AnUnknownKeyShowsNothing)
{
    // avatarServed reports each request the cache answers; its second argument is what this test
    // reads.
    QSignalSpy served(&cache, &AvatarCacheNetworkAccessManager::avatarServed);
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("hi")));
    ASSERT_TRUE(test_support::waitUntil([&] { return loaded(QStringLiteral(".avatarl img")); }));
    EXPECT_EQ(naturalWidth(QStringLiteral(".avatarl img")), 0);
    // Exactly one request is made for the unknown key, and the second argument of its signal is 0.
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(served.first().at(1).toInt(), 0);
}

TEST_F(TranscriptAvatars, AChangedPictureIsFetchedAgain)
{
    const QString key = ChatStylingHelper::avatarKey(QStringLiteral("bob@velmora.test"));
    cache.addAvatar(key, picture(Qt::red));
    QSignalSpy served(&cache, &AvatarCacheNetworkAccessManager::avatarServed);
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("hi")));
    const QString avatar = QStringLiteral(".avatarl img");
    ASSERT_TRUE(test_support::waitUntil([&] { return naturalWidth(avatar) == 36; }));
    EXPECT_TRUE(test_support::waitUntil([&] { return shownColour(avatar) == QColor(Qt::red); }));

    // After the picture changes, reloadChatAvatars makes the page ask again. The served count
    // reaches two, and the src gains ?v=1 with the JID's @ percent-encoded as %40.
    cache.addAvatar(key, picture(Qt::blue));
    view.reloadChatAvatars();
    // Up to 10000 ms for the second fetch, longer than the other waits here.
    EXPECT_TRUE(test_support::waitUntil([&] { return served.size() >= 2; }, 10000));
    EXPECT_EQ(attributeOf(element(view, avatar), QStringLiteral("src")),
              QStringLiteral("avatar:avatar_bob%40velmora.test.png?v=1"));
    EXPECT_TRUE(test_support::waitUntil([&] { return shownColour(avatar) == QColor(Qt::blue); }));
}

// A room member's own JID carries marks an address gives meaning to.
class TranscriptAvatarKeys : public TranscriptAvatars, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TranscriptAvatarKeys, ReachTheirPicture)
{
    // Each resource contains a mark that means something in an address (slash, fragment, query,
    // percent, colon, trailing space); the key from avatarKeyOf must still reach the stored
    // picture.
    const auto sender = member(QString::fromUtf8(GetParam()), QStringLiteral("Eve"));
    cache.addAvatar(ChatStylingHelper::avatarKeyOf(sender, false), picture(Qt::green));
    view.insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        QStringLiteral("hi"), QDateTime(), sender, true, true, chat.controllers.group, QString()));
    // On failure the src is printed, so the address the key produced can be seen.
    EXPECT_TRUE(test_support::waitUntil([&] { return naturalWidth(QStringLiteral(".avatarl img")) == 36; }))
        << attributeOf(element(view, QStringLiteral(".avatarl img")), QStringLiteral("src")).toStdString();
}

// One case per reserved character in the resource, including already-encoded dots and slashes.
INSTANTIATE_TEST_SUITE_P(Table, TranscriptAvatarKeys,
                         ::testing::Values("room@conference.velmora.test/a/b", "room@conference.velmora.test/a#b",
                                           "room@conference.velmora.test/a?b=c", "room@conference.velmora.test/100%",
                                           "room@conference.velmora.test/a:b", "room@conference.velmora.test/a b ",
                                           "room@conference.velmora.test/%2F..%2F"));

// ---------------------------------------------------------------- links

class TranscriptLinks : public TranscriptPageTest
{
protected:
    void clickOn(const QString& selector)
    {
        // An ASSERT here ends only this helper, not the calling test.
        const QVariantMap found = element(view, selector);
        ASSERT_FALSE(found.isEmpty()) << selector.toStdString();
        const QPoint middle(int(found.value(QStringLiteral("x")).toDouble() + found.value(QStringLiteral("width")).toDouble() / 2),
                            int(found.value(QStringLiteral("y")).toDouble() + found.value(QStringLiteral("height")).toDouble() / 2));
        // The click goes to the focus proxy when there is one, because that widget receives the
        // view's input.
        QWidget* input = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, middle);
    }
};

TEST_F(TranscriptLinks, AClickReachesTheApplicationAndThePageStays)
{
    QSignalSpy clicked(&view, &ChatBrowserWebView::linkClicked);
    // A link containing a single quote checks the encoding the click reports.
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("go http://example.com/a'b?c=d now")));
    ASSERT_TRUE(settle(view));
    clickOn(QStringLiteral(".text a"));
    ASSERT_TRUE(clicked.wait(test_support::scaled(10000)));
    // The application receives the address with the quote encoded as %27, while the page's own
    // address stays the shell, so a click never navigates the page.
    EXPECT_EQ(clicked.first().first().toUrl().toString(QUrl::FullyEncoded), QStringLiteral("http://example.com/a%27b?c=d"));
    EXPECT_EQ(inspect(view, QStringLiteral("body")).value(QStringLiteral("url")).toUrl(), ChatBrowserWebView::shellAddress());
}

TEST_F(TranscriptLinks, TheRetryLinkStrikesTheRowAndReportsItsId)
{
    QSignalSpy clicked(&view, &ChatBrowserWebView::linkClicked);
    view.insertTopLevelElementAtTheBottom(chat.outgoing(QStringLiteral("failed"), true, QStringLiteral("r5")));
    view.updateNotificationState(QStringLiteral("r5"), 3);
    ASSERT_TRUE(settle(view));
    clickOn(QStringLiteral("[id=\"r5a\"]"));
    ASSERT_TRUE(clicked.wait(test_support::scaled(10000)));
    EXPECT_EQ(clicked.first().first().toUrl().toString(), QStringLiteral("history:r5"));
    // Clicking retry hides the link, strikes through the row and reports history:r5.
    EXPECT_EQ(displayOf(view, QStringLiteral("[id=\"r5a\"]")), QStringLiteral("none"));
    EXPECT_EQ(element(view, QStringLiteral(".bubbleo .chatmessage")).value(QStringLiteral("decoration")).toString(),
              QStringLiteral("line-through"));
}

TEST_F(TranscriptLinks, TheShowMoreLinkAsksForHistory)
{
    QSignalSpy clicked(&view, &ChatBrowserWebView::linkClicked);
    // An empty title is allowed; the click still reports history:more.
    view.insertShowMoreButton(TranscriptEntry::showMore(QStringLiteral("Show Earlier Messages"), QString()));
    ASSERT_TRUE(settle(view));
    clickOn(QStringLiteral(".showMore a"));
    ASSERT_TRUE(clicked.wait(test_support::scaled(10000)));
    EXPECT_EQ(clicked.first().first().toUrl().toString(), QStringLiteral("history:more"));
}

// ------------------------------------------------------ menu and copy

// The browser asks for the menu on a right click; the view answers.
TEST_F(TranscriptLinks, TheContextMenuOnlyCopiesASelection)
{
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("copy me")));
    ASSERT_TRUE(settle(view));
    const QVariantMap text = element(view, QStringLiteral(".text"));
    // A point 5 pixels inside the text's top-left corner, so the click lands on the message.
    const QPoint at(int(text.value(QStringLiteral("x")).toDouble()) + 5, int(text.value(QStringLiteral("y")).toDouble()) + 5);
    QWidget* input = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, at);
    // A second round trip lets a menu that would come show up first.
    ASSERT_FALSE(inspect(view, QStringLiteral("body")).isEmpty());
    // Without a selection, no menu is created.
    EXPECT_TRUE(view.findChildren<QMenu*>().isEmpty());

    // After selecting, the same click gives one menu whose single action is the page's own Copy
    // action.
    view.page()->triggerAction(QWebEnginePage::SelectAll);
    ASSERT_TRUE(test_support::waitUntil([&] { return !view.page()->selectedText().isEmpty(); }));
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(test_support::waitUntil([&] { return !view.findChildren<QMenu*>().isEmpty(); }));
    const QList<QMenu*> menus = view.findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    ASSERT_EQ(menus.first()->actions().size(), 1);
    EXPECT_EQ(menus.first()->actions().first(), view.page()->action(QWebEnginePage::Copy));
    // Closing the menu stops it from lingering into later tests.
    menus.first()->close();
}

TEST_F(TranscriptPageTest, CopyTakesTheSelection)
{
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("copy me")));
    ASSERT_TRUE(settle(view));
    // Emptying the clipboard first means old contents cannot satisfy the check below.
    QApplication::clipboard()->clear();
    view.page()->triggerAction(QWebEnginePage::SelectAll);
    ASSERT_TRUE(test_support::waitUntil([&] { return !view.page()->selectedText().isEmpty(); }));
    // onCopyPressed puts the selection on the clipboard; the loop below checks that the view also
    // owns a shortcut for the standard Copy key.
    view.onCopyPressed();
    EXPECT_TRUE(test_support::waitUntil(
        [] { return QApplication::clipboard()->text().contains(QLatin1String("copy me")); }));
    bool copyKey = false;
    for (QShortcut* shortcut : view.findChildren<QShortcut*>())
        copyKey = copyKey || shortcut->key() == QKeySequence(QKeySequence::Copy);
    EXPECT_TRUE(copyKey);
}

// ------------------------------------------------------------ scrolling

class TranscriptScrolling : public TranscriptPageTest
{
protected:
    void fill(int lines)
    {
        // Each line reads "line i", which topOf looks up later.
        for (int i = 0; i < lines; ++i)
            view.insertTopLevelElementAtTheBottom(chat.system(QStringLiteral("line %1").arg(i)));
        ASSERT_TRUE(settle(view));
    }
    // Requires a maximum above 0, so a page too short to scroll never counts as being at the
    // bottom.
    bool atTheBottom() { return view.getMaxScrollValue() > 0 && view.getScrollValue() == view.getMaxScrollValue(); }
    // The y of the system line with this text; -1e9 when it is missing, so a comparison with it
    // fails clearly.
    double topOf(const QString& text)
    {
        for (const QVariant& found : elements(view, QStringLiteral(".systemtext"))) {
            if (textOf(found) == text)
                return found.toMap().value(QStringLiteral("y")).toDouble();
        }
        return -1e9;
    }
};

TEST_F(TranscriptScrolling, NewEntriesKeepTheBottomInView)
{
    fill(40);
    EXPECT_TRUE(atTheBottom());
    // Both a new bubble and a row inside it must leave the view pinned to the bottom.
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("newest")));
    view.insertChildMessageAtTheBottom(chat.incoming(QStringLiteral("newer still"), false));
    ASSERT_TRUE(settle(view));
    EXPECT_TRUE(atTheBottom());
}

TEST_F(TranscriptScrolling, AResizeAtTheBottomStaysThere)
{
    fill(40);
    // Shrinking the height from 320 to 160 raises the maximum; a reader who was at the bottom must
    // stay there.
    const int before = view.getMaxScrollValue();
    view.resize(420, 160);
    EXPECT_TRUE(test_support::waitUntil([&] { return view.getMaxScrollValue() > before && atTheBottom(); }));
}

TEST_F(TranscriptScrolling, AReaderFurtherUpKeepsThePlace)
{
    fill(40);
    // store(offset) records the current position plus the offset. From the bottom, -200 gives max
    // - 200 once restored.
    view.storeScrollbarPosition(-200);
    view.restoreScrollbarPosition();
    ASSERT_TRUE(settle(view));
    const int place = view.getScrollValue();
    EXPECT_EQ(place, view.getMaxScrollValue() - 200);
    // A reader above the bottom is not pulled down by a new entry, and a resize afterwards does
    // not pin them to the bottom either.
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("newest")));
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view.getScrollValue(), place);
    view.resize(420, 200);
    ASSERT_TRUE(settle(view));
    EXPECT_FALSE(atTheBottom());
}

TEST_F(TranscriptScrolling, AHistoryPageKeepsTheReadersPlace)
{
    fill(40);
    view.storeScrollbarPosition(-300);
    view.restoreScrollbarPosition();
    ASSERT_TRUE(settle(view));
    const double before = topOf(QStringLiteral("line 20"));
    for (int i = 0; i < 15; ++i)
        view.insertTopLevelElementAtTheTop(chat.system(QStringLiteral("older %1").arg(i)), QStringLiteral("history"));
    view.insertChildMessageAtTheTop(chat.incoming(QStringLiteral("no bubble there"), false));
    ASSERT_TRUE(settle(view));
    EXPECT_NEAR(topOf(QStringLiteral("line 20")), before, 1.0);
}

TEST_F(TranscriptScrolling, AStoredPlaceComesBackMovedByItsOffset)
{
    fill(40);
    view.storeScrollbarPosition(-250);
    view.restoreScrollbarPosition();
    ASSERT_TRUE(settle(view));
    const int place = view.getScrollValue();
    // From place, storing 30 records place + 30. Moving to the bottom in between does not change
    // what restore returns to.
    view.storeScrollbarPosition(30);
    view.moveScrollbarPositionToBottom();
    ASSERT_TRUE(settle(view));
    EXPECT_TRUE(atTheBottom());
    view.restoreScrollbarPosition();
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view.getScrollValue(), place + 30);
}

// ----------------------------------------------- navigation and profile

TEST_F(TranscriptPageTest, ThePageGoesNowhereButItsShell)
{
    // The view's page is a TranscriptPage, whose navigationRefused signal counts every refusal.
    auto* page = qobject_cast<desktop_ui::TranscriptPage*>(view.page());
    ASSERT_NE(page, nullptr);
    QSignalSpy refused(page, &desktop_ui::TranscriptPage::navigationRefused);
    // One at a time: a load replaces the one still pending.
    page->load(QUrl(QStringLiteral("qrc:/chat/chatstyles/systemmessagemarkup.html")));
    EXPECT_TRUE(test_support::waitUntil([&] { return refused.size() == 1; }));
    // Even loading the shell address again is refused, and so is setUrl to a local http address.
    page->load(ChatBrowserWebView::shellAddress());
    EXPECT_TRUE(test_support::waitUntil([&] { return refused.size() == 2; }));
    view.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    EXPECT_TRUE(test_support::waitUntil([&] { return refused.size() == 3; }));
    // After three refusals the page still takes entries and stays at the shell address.
    view.insertTopLevelElementAtTheBottom(chat.incoming(QStringLiteral("still here")));
    EXPECT_EQ(textsOf(view, QStringLiteral(".text")), QStringList{"still here"});
    EXPECT_EQ(inspect(view, QStringLiteral("body")).value(QStringLiteral("url")).toUrl(), ChatBrowserWebView::shellAddress());
}

TEST(TranscriptProfileTest, IsSharedLockedDownAndGoesAfterTheLastPage)
{
    {
        // Both views share one off-the-record profile, and every listed setting is off.
        ChatBrowserWebView first;
        ChatBrowserWebView second;
        QWebEngineProfile* profile = TranscriptProfile::current();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(first.page()->profile(), profile);
        EXPECT_EQ(second.page()->profile(), profile);
        EXPECT_TRUE(profile->isOffTheRecord());
        for (auto attribute : {QWebEngineSettings::PluginsEnabled, QWebEngineSettings::JavascriptCanOpenWindows,
                               QWebEngineSettings::LocalContentCanAccessFileUrls,
                               QWebEngineSettings::LocalContentCanAccessRemoteUrls, QWebEngineSettings::ErrorPageEnabled,
                               QWebEngineSettings::NavigateOnDropEnabled})
            EXPECT_FALSE(first.page()->settings()->testAttribute(attribute)) << int(attribute);
        // Both pages must still load on that profile before the views go.
        EXPECT_TRUE(waitReady(first));
        EXPECT_TRUE(waitReady(second));
    }
    // Once the last view is destroyed, no current profile remains.
    EXPECT_EQ(TranscriptProfile::current(), nullptr);
}

TEST(TranscriptRequestFilterTest, LetsOnlyTheOwnSchemesThrough)
{
    using desktop_ui::TranscriptRequestFilter;
    // Only the qrc and avatar schemes pass; http, https, file, data, javascript and ftp are each
    // refused.
    EXPECT_TRUE(TranscriptRequestFilter::isAllowed(QUrl(QStringLiteral("qrc:/chat/emoticons/Smile.png"))));
    EXPECT_TRUE(TranscriptRequestFilter::isAllowed(QUrl(QStringLiteral("avatar:avatar_x.png"))));
    for (const char* address : {"http://127.0.0.1/", "https://example.com/", "file:///etc/passwd", "data:text/html,x",
                                "javascript:alert(1)", "ftp://example.com/"})
        EXPECT_FALSE(TranscriptRequestFilter::isAllowed(QUrl(QString::fromLatin1(address)))) << address;
}

} // namespace
