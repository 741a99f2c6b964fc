// What the room-window programs share: a room session that sends nothing,
// and the window every screenshot shows (a contact row, a stranger's row
// with "ADD TO CONTACTS", join and leave lines, a hostile nickname as text).
#pragma once

#include "transcripttesting.h"
#include "uitestsupport.h"

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "object_library/jabberid.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/groupchatmemberlist.h"
#include "ui/chat/linux/groupchatdialogcontroller.h"

#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace group_windows_test {

// Room address used by quietRoom by default; dave's member address below is this plus "/dave",
// while bob and carol have addresses outside the room.
inline const QString kRoom = QStringLiteral("talk@conference.velmora.test");
// A nickname made of markup: the checks below expect it elided in the join line and shown as plain
// text on the stranger's row.
inline const QString kHostile = QStringLiteral("<b>x</b><img src=x onerror=alert(1)>");

// Each call builds a new session over a new Chatroom for roomJid, so calls share no state; named
// is passed to the Chatroom unchanged.
inline std::shared_ptr<chatsessions::ChatroomChatSession> quietRoom(const QString& roomJid = kRoom,
                                                                    bool named = false)
{
    return std::make_shared<chatsessions::ChatroomChatSession>(
        std::make_shared<chatsessions::Chatroom>(std::make_shared<object_library::JabberId>(roomJid), named));
}

// One string per top-level div of the page body, in page order, with whitespace collapsed by
// simplified(); callers join them with newlines to search across lines.
inline QStringList transcriptLines(desktop_ui::GroupChatDialog* window)
{
    QStringList texts;
    for (const QVariant& e :
         transcript_test::elements(*window->chatDialogMessageWidget->webChatTranscript, QStringLiteral("body > div")))
        texts << transcript_test::textOf(e).simplified();
    return texts;
}

// Fills the controller's window and leaves its screenshot under the name.
inline void showRoomWithEveryKindOfLine(desktop_ui::GroupChatDialogController* controller, const QString& file)
{
    using transcript_test::member;
    // ASSERT_* in this void helper returns only from the helper, so a caller keeps running after a
    // failed wait and should not assume the screenshot was saved.
    desktop_ui::GroupChatDialog* window = controller->window();
    window->resize(760, 480);
    window->show();
    // The transcript page must be ready before lines are added and checked.
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));
    const auto bob = member(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("bob"));
    const auto dave = member(kRoom + QStringLiteral("/dave"), QStringLiteral("dave"));
    const auto hostile = member(QStringLiteral("carol@velmora.test/pc"), kHostile);
    // All three join before dave leaves, so the transcript holds three join lines followed by
    // dave's leave line.
    controller->onContactAdded(bob);
    controller->onContactAdded(dave);
    controller->onContactAdded(hostile);
    controller->onContactLeave(dave);
    // A message from the markup-named member, so its nickname also appears in a message.
    controller->transcript()->messageReceived(QStringLiteral("hello room"), QDateTime::currentDateTime(), hostile);
    // A contact's row as the roster would make it.
    auto* contactRow = new desktop_ui::GroupChatMemberItemController(bob, controller->memberList());
    // onContactAdded already gave bob a row; it is removed so bob is not listed twice once the
    // hand-built row goes in.
    controller->memberList()->removeMember(bob);
    // Index 0 puts the contact row at the top of the list.
    window->groupChatContactList->insertItem(0, contactRow->getWidgetItem());
    // The size hint is set from the widget before setItemWidget, so the list item takes the
    // widget's height.
    contactRow->getWidgetItem()->setData(Qt::SizeHintRole, contactRow->getWidget()->sizeHint());
    window->groupChatContactList->setItemWidget(contactRow->getWidgetItem(), contactRow->getWidget());
    // Waits up to 20000 ms for the member dock to appear.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->participantDockWidget->isVisible(); }, 20000));
    ASSERT_TRUE(transcript_test::settle(*window->chatDialogMessageWidget->webChatTranscript));
    const QString lines = transcriptLines(window).join('\n');
    // The join line carries the elided nickname, so the expected text is built with the same
    // elideNickname call instead of a hard-coded string.
    EXPECT_TRUE(lines.contains(desktop_ui::GroupChatDialogControllerBase::elideNickname(kHostile)
                               + " joined the group chat."))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dave left the group chat.")));
    // The stranger's row: the nickname as text, the picture, the button.
    auto* stranger = qobject_cast<desktop_ui::GroupChatUnknownMemberController*>(
        controller->memberList()->row(QStringLiteral("carol@velmora.test/pc")));
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->rowWidget()->groupChatNickname->textFormat(), Qt::PlainText);
    EXPECT_FALSE(stranger->rowWidget()->groupChatAvatarWidget->pixmap().isNull());
    EXPECT_TRUE(stranger->rowWidget()->groupChatAddToRosterButton->isVisible());
    EXPECT_FALSE(contactRow->rowWidget()->groupChatAvatarWidget->pixmap().isNull());
    // The look is settled and events run for 300 ms so painting finishes before the screenshot is
    // taken.
    ui_test::ShippedLook::settle();
    test_support::processEventsFor(300);
    ui_test::saveScreenshot(window, file);
}

} // namespace group_windows_test
