// The room window a person checks by eye, on the xdesktop fixture's X
// server (Xvfb, openbox) with the shipped look: the member list on the left
// with a contact row and a stranger's row offering "ADD TO CONTACTS", the
// toolbar, join and leave lines and a hostile nickname shown as text.
#include "../groupwindowstesting.h"

#include "../../../linux/xdesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

const bool onX = platform_test::useFixtureDisplay();

class RoomOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        desktop_ui::GroupChatDialogController::setSetUpDelays(0, 0);
    }
    void TearDown() override
    {
        desktop_ui::GroupChatDialogController::setSetUpDelays(500, 20);
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui_test::ShippedLook look;
};

} // namespace

TEST_F(RoomOnTheDesktop, TheRoomWindowWithItsMembersAndLines)
{
    auto* window = new desktop_ui::GroupChatDialog(nullptr);
    auto* controller = new desktop_ui::GroupChatDialogController(window, group_windows_test::quietRoom());
    group_windows_test::showRoomWithEveryKindOfLine(controller, QStringLiteral("group-chat-window-xvfb.png"));
    EXPECT_EQ(window->dockWidgetArea(window->participantDockWidget), Qt::LeftDockWidgetArea);
}
