// The transcript as a person sees it, on the xdesktop fixture's X display:
// bubbles both ways with their avatars, a row merged into a bubble, a
// group chat's "says" line, a system line, a date separator, the show-more
// block, delivery marks 0 to 3 and a file line (artifacts/transcript.png),
// and the hostile table's rows shown as text (artifacts/transcript-hostile-
// 1.png and the pages after it).
#include "hostiletable.h"
#include "transcripttesting.h"

#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "uitestsupport.h"
#include "xdesktop.h"

#include <QDate>

using namespace transcript_test;
using desktop_ui::AvatarCacheNetworkAccessManager;

namespace {

// Runs during static initialisation, so the display choice is made before any test starts. The
// value itself is never read, hence [[maybe_unused]].
[[maybe_unused]] const bool g_fixtureDisplay = platform_test::useFixtureDisplay();

// Each test draws into a 560 by 580 ChatBrowserWebView whose avatar cache already holds a coloured
// picture for each sender used.
class TranscriptScreenshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything below needs the fixture's X display; the second argument names that
        // requirement.
        VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
        // Avatars are stored under two key forms: avatarKey of a bare JID and avatarKeyOf of a
        // member. The "me" picture is stored under both, with the same colour, so either lookup
        // finds it. Each sender has its own colour.
        cache.addAvatar(ChatStylingHelper::avatarKey(QStringLiteral("bob@velmora.test")), picture(QColor(0x2a, 0x7f, 0xd4)));
        cache.addAvatar(ChatStylingHelper::avatarKey(QStringLiteral("me@velmora.test")), picture(QColor(0xe0, 0x8a, 0x1e)));
        cache.addAvatar(ChatStylingHelper::avatarKeyOf(me, false), picture(QColor(0xe0, 0x8a, 0x1e)));
        cache.addAvatar(ChatStylingHelper::avatarKeyOf(eve, false), picture(QColor(0x3c, 0xa5, 0x5c)));
        view.resize(560, 580);
        view.show();
        // ASSERT stops the test if the page never becomes ready, so no test inserts entries into
        // an unloaded page.
        ASSERT_TRUE(waitReady(view));
    }

    // Every picture of the page has arrived and is on the screen.
    void waitForPictures()
    {
        ASSERT_TRUE(settle(view));
        // The first wait covers loading: every img that has a src must report complete.
        EXPECT_TRUE(test_support::waitUntil([&] {
            for (const QVariant& found : elements(view, QStringLiteral("img[src]"))) {
                const QVariantMap picture = found.toMap();
                if (!picture.value(QStringLiteral("complete")).toBool())
                    return false;
            }
            return true;
        }));
        // The second wait covers painting. It samples the left avatar 18 pixels in from its
        // corner, the centre of a 36-pixel picture, and waits until that screen pixel differs from
        // (0xEC, 0xEC, 0xEC).
        const QVariantMap avatar = element(view, QStringLiteral(".avatarl img"));
        const QPoint middle(int(avatar.value(QStringLiteral("x")).toDouble()) + 18,
                            int(avatar.value(QStringLiteral("y")).toDouble()) + 18);
        EXPECT_TRUE(test_support::waitUntil([&] {
            return QColor(ui_test::screenshot(&view).pixel(middle)) != QColor(0xEC, 0xEC, 0xEC);
        }));
    }

    // The view once it shows something other than the given picture and
    // two grabs a page round trip apart agree.
    QImage settledScreenshot(const QImage& before = QImage())
    {
        QImage shot;
        EXPECT_TRUE(test_support::waitUntil([&] {
            const QImage first = ui_test::screenshot(&view);
            // The inspect call costs a page round trip between the two grabs. If the two grabs
            // match across it, painting has caught up.
            inspect(view, QStringLiteral("body"));
            shot = ui_test::screenshot(&view);
            // The loop ends when two grabs agree and differ from `before`. With the default null
            // image, any real grab differs.
            return shot == first && shot != before;
        }));
        return shot;
    }

    // Supplies the partner member and the oneToOne and group chat contexts passed to the styling
    // calls.
    Controllers controllers;
    std::shared_ptr<chatsessions::ChatRoomMember> me =
        member(QStringLiteral("me@velmora.test/desk"), QStringLiteral("Me"));
    std::shared_ptr<chatsessions::ChatRoomMember> eve =
        member(QStringLiteral("room@conference.velmora.test/Eve"), QStringLiteral("Eve"));
    AvatarCacheNetworkAccessManager cache{nullptr};
    ChatBrowserWebView view;
};

TEST_F(TranscriptScreenshot, ShowsEveryKindOfEntry)
{
    const QDateTime at(QDate(2024, 5, 17), QTime(14, 32));
    // The show-more block is inserted first, so it sits above every entry added after it.
    view.insertShowMoreButton(TranscriptEntry::showMore(QStringLiteral("Show Earlier Messages"),
                                                        QStringLiteral("Show 50 more messages (total 120)")));
    view.insertTopLevelElementAtTheBottom(styling()->getStyledDateSeparatorMessage(at.date(), false));
    // Inserted at top level with newBubble true, this starts a bubble. The next call, with
    // newBubble false, merges its row into that bubble.
    view.insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        QStringLiteral("Hello! :) Have a look at www.example.com"), at, controllers.partner, true, true,
        controllers.oneToOne, QString()));
    view.insertChildMessageAtTheBottom(styling()->getSytledChatMessage(
        QStringLiteral("A second line, merged into the bubble (f)"), at, controllers.partner, true, false,
        controllers.oneToOne, QString()));
    const QStringList outgoing{QStringLiteral("Sending..."), QStringLiteral("Accepted by the server"),
                               QStringLiteral("Delivered ;)"), QStringLiteral("Not delivered")};
    // State 0 opens a new outgoing bubble with id "m0". States 1 to 3 join it as child rows "m1"
    // to "m3". Each row's delivery state is then set to its own loop value.
    for (int state = 0; state < 4; ++state) {
        const QString id = QStringLiteral("m%1").arg(state);
        const TranscriptEntry entry = styling()->getSytledChatMessage(outgoing.at(state), at, me, false, state == 0,
                                                                      controllers.oneToOne, id);
        if (state == 0)
            view.insertTopLevelElementAtTheBottom(entry);
        else
            view.insertChildMessageAtTheBottom(entry);
        view.updateNotificationState(id, state);
    }
    view.insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        QStringLiteral("Hi all <3"), at, eve, true, true, controllers.group, QString()));
    view.insertTopLevelElementAtTheBottom(styling()->getStyledSystemMessage(QStringLiteral("Bob is online again"), at, false));
    view.insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(
        {TranscriptPart::text(QStringLiteral("You have sent the file ")),
         TranscriptPart::fileStoreLink(QStringLiteral("k1"), QStringLiteral("holiday.jpg"))},
        at, false, QStringLiteral("f1")));
    // The file line's id "f1" must match the id given to getStyledFileMessage for this state
    // update to reach it.
    view.updateFileNotificationState(QStringLiteral("f1"), 2);
    waitForPictures();

    // Both sides' avatars must load at their natural width of 36 pixels, the size that
    // waitForPictures samples the centre of.
    for (const char* selector : {".avatarl img", ".avatarr img"})
        EXPECT_EQ(element(view, QString::fromLatin1(selector)).value(QStringLiteral("naturalWidth")).toInt(), 36)
            << selector;
    // Only the marks for states 0 to 2 are required to have loaded pictures.
    for (int state = 0; state < 3; ++state)
        EXPECT_GT(element(view, QStringLiteral("[id=\"m%1img\"]").arg(state)).value(QStringLiteral("naturalWidth")).toInt(), 0);
    const QImage shot = settledScreenshot();
    ui_test::saveArtifact(shot, QStringLiteral("transcript.png"));
    // The screenshot must be exactly the view's size, so no partial grab is saved.
    EXPECT_EQ(shot.size(), view.size());
}

TEST_F(TranscriptScreenshot, ShowsTheHostileRowsAsText)
{
    // Each row's text is built with the stub's port, so any request the page made to that text
    // would count as a visit and fail the last check.
    LoopbackStub stub;
    const QDateTime at(QDate(2024, 5, 17), QTime(14, 32));
    bool incoming = true;
    for (const HostileRow& row : hostileRows()) {
        const QString text = row.text(stub.port());
        // A system line naming each row comes before it, so every screenshot labels the rows it
        // shows.
        view.insertTopLevelElementAtTheBottom(styling()->getStyledSystemMessage(QString::fromLatin1(row.name), at, false));
        view.insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
            text, at, incoming ? eve : me, incoming, true, controllers.group, QString()));
        // Sides alternate: incoming from eve first, then outgoing from me, and so on.
        incoming = !incoming;
    }
    // Storing a large negative position and restoring it puts the view at the top before page 1 is
    // taken.
    view.storeScrollbarPosition(-1000000);
    view.restoreScrollbarPosition();
    waitForPictures();
    // Page after page, each one view high.
    QImage shown = settledScreenshot();
    ui_test::saveArtifact(shown, QStringLiteral("transcript-hostile-1.png"));
    // Each step scrolls by the view's height less 40 pixels, so neighbouring pages overlap. The
    // loop stops at the bottom or after page 19, so at most 19 pages are saved.
    for (int page = 2; view.getScrollValue() < view.getMaxScrollValue() && page < 20; ++page) {
        view.storeScrollbarPosition(view.height() - 40);
        view.restoreScrollbarPosition();
        ASSERT_TRUE(settle(view));
        // Passing the previous shot makes the wait last until scrolling has actually changed the
        // picture.
        shown = settledScreenshot(shown);
        ui_test::saveArtifact(shown, QStringLiteral("transcript-hostile-%1.png").arg(page));
    }
    // After all pages, the page must hold no canary, script or svg element, its title must be
    // empty and the stub must have had no visits.
    EXPECT_TRUE(elements(view, QStringLiteral("canary, script, svg")).isEmpty());
    EXPECT_EQ(inspect(view, QStringLiteral("body")).value(QStringLiteral("title")).toString(), QString());
    EXPECT_EQ(stub.visits, 0);
}

} // namespace
