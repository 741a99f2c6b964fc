// The group chat windows offscreen, over room sessions that send nothing:
// the member list's order, keys, selection look and roster-driven rows; the
// add-to-contacts button and dialogs with hostile nicknames; the window's
// dock toggle, typing line, tray badge, restart and sign-out. The window's
// screenshot (a contact row, a stranger's row, join and leave lines and a
// hostile nickname) is left in the build folder's artifacts/.
#include "groupwindowstesting.h"
#include "transcripttesting.h"
#include "uitestsupport.h"

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "command_library/chatcommands.h"
#include "command_library/errordescription.h"
#include "object_library/avatardata.h"
#include "object_library/roomparticipantdata.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/chat/buttongroupchatwidgetcontroller.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/groupchataddcontactdialog.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/groupchatmemberlist.h"
#include "ui/chat/linux/groupchatdialogcontroller.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/linux/dock.h"
#include "testsupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace desktop_ui;
using chatsessions::ChatRoomMember;
using transcript_test::member;

namespace {

using group_windows_test::kHostile;
using group_windows_test::kRoom;
using group_windows_test::quietRoom;

// The nicknames of the list's rows, top to bottom.
QStringList rowNames(QListWidget& list)
{
    // Each row adds exactly one entry, an empty string when its widget is neither a contact row
    // nor a stranger row, so the result always has list.count() entries and each position matches
    // its row.
    QStringList names;
    for (int i = 0; i < list.count(); ++i) {
        QWidget* w = list.itemWidget(list.item(i));
        if (auto* contact = qobject_cast<GroupChatContactWidget*>(w))
            names << contact->nickname();
        else if (auto* stranger = qobject_cast<GroupChatUnknownMemberWidget*>(w))
            names << stranger->nickname();
        else
            names << QString();
    }
    return names;
}

// Reads the "selected" dynamic property on a stranger row's outer frame. A null row, or a row
// whose widget is not a GroupChatUnknownMemberWidget, counts as not selected.
bool isSelected(GroupChatItemController* row)
{
    auto* stranger = qobject_cast<GroupChatUnknownMemberWidget*>(row ? row->getWidget() : nullptr);
    return stranger && stranger->groupChatOutterFrame->property("selected").toBool();
}

// Reads the "selectedInactive" property on the same frame. The activation test shows this look
// replacing "selected" on the selected row once the list gets a WindowDeactivate event.
bool isSelectedInactive(GroupChatItemController* row)
{
    auto* stranger = qobject_cast<GroupChatUnknownMemberWidget*>(row ? row->getWidget() : nullptr);
    return stranger && stranger->groupChatOutterFrame->property("selectedInactive").toBool();
}

// A bare member list and its controller, both children of an unshown window, so they are destroyed
// with the fixture. Tests that need events show the window themselves.
class MemberList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any application style sheet, so rows here are built with no look left behind by
        // an earlier test.
        qApp->setStyleSheet(QString());
        list = new QListWidget(&window);
        controller = new GroupChatMemberListController(list, &window);
        // Set before any member is added; occupant() below builds addresses under this same room.
        controller->setRoomJid(kRoom);
    }
    // Gives an occupant whose address is the room plus the nickname, e.g. "A" becomes kRoom +
    // "/A", with "A" as its nickname.
    std::shared_ptr<ChatRoomMember> occupant(const QString& nick) { return member(kRoom + '/' + nick, nick); }

    QWidget window;
    QListWidget* list = nullptr;
    GroupChatMemberListController* controller = nullptr;
};

} // namespace

// Adding the same member twice must not create a second row. Removing the selected row clears the
// selection, while removing any other row leaves it alone.
TEST_F(MemberList, RowsGoBeforeTheFirstAndTheLastAddedIsSelected)
{
    const auto a = occupant("A"), b = occupant("B"), c = occupant("C"), d = occupant("D");
    for (const auto& m : {a, b, c, d})
        controller->addMember(m);
    // Each new row lands just before the first member's row. A alone gives [A], B gives [B, A], C
    // gives [B, C, A] and D gives [B, C, D, A].
    EXPECT_EQ(rowNames(*list), QStringList({"B", "C", "D", "A"}));
    // The row added last takes the selection, and only that row shows the selected look.
    EXPECT_EQ(controller->selectedRow(), controller->row(kRoom + "/D"));
    EXPECT_TRUE(isSelected(controller->row(kRoom + "/D")));
    EXPECT_FALSE(isSelected(controller->row(kRoom + "/C")));

    // Two occupants share the room's bare address: each keeps its own row,
    // and a member announced again keeps one.
    controller->addMember(c);
    // The controller's row count and the widget's item count must agree, so a repeated add leaves
    // neither with an extra row.
    EXPECT_EQ(controller->rowCount(), 4);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(rowNames(*list).count("C"), 1);

    // Removing: nobody's row is false; the selected row leaves no selection;
    // another row leaves the selection alone.
    EXPECT_FALSE(controller->removeMember(occupant("Z")));
    // Selecting B first means that removing A takes away an unselected row, which leaves the
    // selection on B.
    controller->onGroupMemberClicked(controller->row(kRoom + "/B"));
    EXPECT_TRUE(controller->removeMember(a));
    EXPECT_EQ(controller->selectedRow(), controller->row(kRoom + "/B"));
    // Removing B removes the selected row, so no row stays selected.
    EXPECT_TRUE(controller->removeMember(b));
    EXPECT_EQ(controller->selectedRow(), nullptr);
    // Four rows less A and B leaves C and D.
    EXPECT_EQ(list->count(), 2);
}

// A mouse press on a row's frame moves the selection look to that row. Window deactivation then
// turns the look into its inactive form on the selected row only.
TEST_F(MemberList, PressAndWindowActivationMoveTheSelectionLook)
{
    controller->addMember(occupant("A"));
    controller->addMember(occupant("B"));
    auto* first = controller->row(kRoom + "/A");
    auto* second = controller->row(kRoom + "/B");
    ASSERT_TRUE(isSelected(second));
    window.resize(300, 200);
    window.show();
    auto* frame = qobject_cast<GroupChatUnknownMemberWidget*>(first->getWidget())->groupChatOutterFrame;
    // A press alone, with no release, is enough to move the selection. The point (2, 2) lies
    // inside the frame's top-left corner.
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(isSelected(first));
    EXPECT_FALSE(isSelected(second));
    EXPECT_FALSE(isSelectedInactive(second));

    // The deactivation event goes straight to the list, so no second window has to take focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(list, &deactivate);
    EXPECT_TRUE(isSelectedInactive(first));
    EXPECT_FALSE(isSelectedInactive(second));
}

// One add-button case. name becomes the test's suffix, memberJid is the address the member joins
// under, and active is whether the button should accept a press.
struct AddButtonCase {
    const char* name;
    QString memberJid;
    bool active;
};

// Reuses MemberList's window, list and controller, parameterised by AddButtonCase.
class AddToContacts : public MemberList, public ::testing::WithParamInterface<AddButtonCase>
{
};

TEST_P(AddToContacts, OnlyARealAddressCanBeAsked)
{
    // Each member carries kHostile as its nickname, so the same row also checks how that nickname
    // is displayed.
    const auto m = member(GetParam().memberJid, kHostile);
    controller->addMember(m);
    // The cast yields null if the row was not built as a stranger row, and the ASSERT then stops
    // the test before any dereference.
    auto* row = qobject_cast<GroupChatUnknownMemberController*>(controller->row(GetParam().memberJid));
    ASSERT_NE(row, nullptr);
    QPushButton* button = row->rowWidget()->groupChatAddToRosterButton;
    EXPECT_EQ(button->text(), QStringLiteral("ADD TO CONTACTS"));
    EXPECT_EQ(button->isEnabled(), GetParam().active);
    EXPECT_GE(button->maximumWidth(), 97);
    EXPECT_EQ(button->maximumHeight(), 14);
    // The nickname is text.
    EXPECT_EQ(row->rowWidget()->groupChatNickname->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->rowWidget()->nickname(), kHostile);

    QSignalSpy asked(row, &GroupChatUnknownMemberController::addUnknownMemberToRoster);
    // Calls the slot directly rather than clicking. A disabled button could not be clicked, so
    // this checks that the slot itself refuses when the address is not real.
    row->onAddToRoster();
    EXPECT_EQ(asked.count(), GetParam().active ? 1 : 0);
    if (GetParam().active)
        EXPECT_EQ(asked.at(0).at(0).toString(), object_library::JabberId(GetParam().memberJid).getBareJabberId());
}

// The lambda names each instance after its case, e.g.
// Rooms/AddToContacts.OnlyARealAddressCanBeAsked/RealAddress.
INSTANTIATE_TEST_SUITE_P(Rooms, AddToContacts,
                         ::testing::Values(AddButtonCase{"OccupantAddressOnly", kRoom + "/carol", false},
                                           AddButtonCase{"RealAddress", "carol@velmora.test/pc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A member's avatar whose picture can be changed as a fetch would.
class MemberAvatar : public shared::AvatarBase
{
public:
    // Starts with a record built from bytes, so the avatar already holds a picture, or undecodable
    // bytes, before any row asks for it.
    MemberAvatar(std::shared_ptr<object_library::JabberId> jid, const QByteArray& bytes)
        : shared::AvatarBase(std::move(jid), record(bytes), 0)
    {
    }
    // Stores the new record before emitting, so a listener that reads the avatar in its slot finds
    // the new bytes already in place.
    void change(const QByteArray& bytes)
    {
        setAvatarData(record(bytes));
        Q_EMIT notifyAvatarDataChanged(bytes);
    }

private:
    // Wraps any bytes as a 48 by 48 image/png record, including bytes that are not an image at
    // all, as in Source::NoPicture.
    static AvatarDataPtr record(const QByteArray& bytes)
    {
        return std::make_shared<object_library::AvatarData>(bytes, QStringLiteral("image/png"), 48, 48, QString());
    }
};

// None installs no avatar source. Picture supplies a red image, and NoPicture supplies bytes that
// decode to no image.
enum class Source { None, Picture, NoPicture };

// defaultSet chooses whether the process-wide default avatar bytes are a green picture or empty.
// An invalid expected colour means the picture shipped in resources.
struct RowPictureCase {
    const char* name;
    Source source;
    bool defaultSet;
    QColor expected; // invalid: the shipped default picture
};

// Adds avatar plumbing to MemberList. The default bytes and avatar source are static state, set in
// SetUp and reset in TearDown.
class RowPicture : public MemberList, public ::testing::WithParamInterface<RowPictureCase>
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the list and controller exist before any avatar state is
        // installed.
        MemberList::SetUp();
        shared::AvatarBase::setDefaultData(GetParam().defaultSet ? transcript_test::picture(Qt::green) : QByteArray());
        // With Source::None no source is installed, so the row gets no member avatar and falls
        // back to a default.
        if (GetParam().source != Source::None)
            shared::ContactBase::setAvatarSource([this](std::shared_ptr<object_library::JabberId> jid) {
                // Creates the avatar on the first request only and hands back the same object
                // afterwards, so the test can change the very avatar the row listens to.
                if (!avatar)
                    avatar = std::make_shared<MemberAvatar>(jid, GetParam().source == Source::Picture
                                                                     ? transcript_test::picture(Qt::red)
                                                                     : QByteArray("no picture"));
                return std::static_pointer_cast<shared::AvatarBase>(avatar);
            });
    }
    // Resets both statics, so tests that run later see no avatar source and empty default bytes.
    void TearDown() override
    {
        shared::ContactBase::setAvatarSource(nullptr);
        shared::AvatarBase::setDefaultData(QByteArray());
    }
    // Samples pixel (16, 16), the centre of the row's 32 by 32 pixmap, which avoids rounded
    // corners.
    static QColor centre(QLabel* label) { return label->pixmap().toImage().pixelColor(16, 16); }

    std::shared_ptr<MemberAvatar> avatar;
};

TEST_P(RowPicture, IsTheMembersPictureOrTheDefaultOneNeverThePlaceholder)
{
    // Loaded from the Qt resource system. The ASSERT stops the test if the resource is absent,
    // since several cases compare against it.
    QImage shipped(QStringLiteral(":/avatars/default-avatar.png"));
    ASSERT_FALSE(shipped.isNull());
    controller->addMember(occupant("A"));
    auto* row = qobject_cast<GroupChatUnknownMemberController*>(controller->row(kRoom + "/A"));
    ASSERT_NE(row, nullptr);
    QLabel* label = row->rowWidget()->groupChatAvatarWidget;
    // The label must show a pixmap and no placeholder text. The streamed text names whatever
    // placeholder did appear.
    EXPECT_TRUE(label->text().isEmpty()) << label->text().toStdString();
    ASSERT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
    // When the case expects the shipped picture, that picture goes through the same
    // getRoundedAvatar call with the same arguments, so both sides of the comparison are processed
    // alike.
    const QColor expected = GetParam().expected.isValid()
                                ? GetParam().expected
                                : AvatarWidget::getRoundedAvatar(32, 32, 4, QPixmap::fromImage(shipped))
                                      .toImage()
                                      .pixelColor(16, 16);
    // QColor::name() compares only red, green and blue. The next line separately requires the
    // centre pixel to be fully opaque.
    EXPECT_EQ(centre(label).name(), expected.name());
    EXPECT_EQ(centre(label).alpha(), 255);

    // A picture fetched later takes the place of what the row showed.
    if (avatar) {
        avatar->change(transcript_test::picture(Qt::blue));
        EXPECT_EQ(centre(label).name(), QColor(Qt::blue).name());
    }
}

// Undecodable member bytes fall back just as a missing avatar does: to the green default when
// default bytes are set, otherwise to the shipped picture.
INSTANTIATE_TEST_SUITE_P(
    Avatars, RowPicture,
    ::testing::Values(RowPictureCase{"NoAvatarNoDefaultBytes", Source::None, false, QColor()},
                      RowPictureCase{"NoAvatar", Source::None, true, QColor(Qt::green)},
                      RowPictureCase{"OwnPicture", Source::Picture, true, QColor(Qt::red)},
                      RowPictureCase{"BytesThatAreNoPicture", Source::NoPicture, true, QColor(Qt::green)},
                      RowPictureCase{"BytesThatAreNoPictureNoDefaultBytes", Source::NoPicture, false, QColor()}),
    [](const auto& info) { return std::string(info.param.name); });

// A room's toolbar over a room session that sends nothing; occupants join
// as their presences would make them.
class RoomToolbar : public ::testing::Test
{
protected:
    // Announces the occupant kRoom/nick as a participant, using the occupant address as both of
    // its addresses. The remaining arguments name the user's own account and pass -1.
    void join(const QString& nick)
    {
        room->onParticipantInformation(std::make_shared<command_library::ParticipantInformation>(
            std::make_shared<object_library::JabberId>(kRoom + '/' + nick),
            std::make_shared<object_library::JabberId>(kRoom + '/' + nick),
            std::make_shared<object_library::RoomParticipantData>(QStringLiteral("participant"),
                                                                  QStringLiteral("none")),
            std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk")), -1));
    }
    // True only when both the button and its label are visible. A mixed state fails both this
    // helper and hidden(), so the two checks catch a button and label that disagree.
    bool shown(QPushButton* button, QLabel* label) const { return !button->isHidden() && !label->isHidden(); }
    bool hidden(QPushButton* button, QLabel* label) const { return button->isHidden() && label->isHidden(); }

    // Members are initialised in declaration order, so room and view exist before the controller
    // is built over them. owner then takes the raw view and deletes it when the fixture ends.
    std::shared_ptr<chatsessions::ChatroomChatSession> room = quietRoom();
    ButtonChatWidget* view = new ButtonChatWidget(nullptr);
    ButtonGroupChatWidgetController* toolbar = new ButtonGroupChatWidgetController(view, room);
    std::unique_ptr<ButtonChatWidget> owner{view};
};

// With no one in the room, only the member list toggle is visible among these buttons. Call
// follows whether anyone is present until the session ends, and after that call, add and send stay
// hidden even when someone joins.
TEST_F(RoomToolbar, CallFollowsWhoIsPresentAndTheRoomsEndHidesCallAddAndSendForGood)
{
    // The member list's toggle stays; Send and the chat tools are not a
    // room's; nobody is there to call, and no contact is left to invite.
    EXPECT_TRUE(shown(view->btnShow, view->lblShow));
    EXPECT_TRUE(hidden(view->btnSend, view->lblSend));
    EXPECT_TRUE(hidden(view->btnChatTools, view->lblChatTools));
    EXPECT_TRUE(hidden(view->btnCall, view->lblCall));
    EXPECT_TRUE(hidden(view->btnAdd, view->lblAdd));
    // The chat tools hold only the wallpaper items.
    ASSERT_NE(toolbar->chatToolsMenu(), nullptr);
    EXPECT_EQ(view->btnChatTools->menu(), toolbar->chatToolsMenu());
    // The chat tools menu exists and is attached to its button, but holds only two actions.
    EXPECT_EQ(toolbar->chatToolsMenu()->actions().size(), 2);

    join(QStringLiteral("bob"));
    EXPECT_TRUE(shown(view->btnCall, view->lblCall));
    // bob leaving empties the room, so call hides again. It reappears on bob's next join.
    room->onParticipantOffline(QStringLiteral("bob"));
    EXPECT_TRUE(hidden(view->btnCall, view->lblCall));
    join(QStringLiteral("bob"));
    EXPECT_TRUE(shown(view->btnCall, view->lblCall));

    // The end signal is emitted by hand on the session object, just as the session would send it.
    Q_EMIT room->notifyEndChatSession();
    EXPECT_TRUE(hidden(view->btnCall, view->lblCall));
    EXPECT_TRUE(hidden(view->btnAdd, view->lblAdd));
    EXPECT_TRUE(hidden(view->btnSend, view->lblSend));
    // A join after the end must not bring call back. The ended session's arrivals no longer drive
    // the toolbar, though the toggle stays.
    join(QStringLiteral("carol"));
    EXPECT_TRUE(hidden(view->btnCall, view->lblCall));
    EXPECT_TRUE(shown(view->btnShow, view->lblShow));
}

// A release on the label below the toggle emits the same notifyShow as the button does. A later
// toggle of the button emits again.
TEST_F(RoomToolbar, TheLabelUnderTheToggleActsAsTheToggle)
{
    QSignalSpy shows(toolbar, &ButtonGroupChatWidgetController::notifyShow);
    // A bare release delivered straight to the label, with no press before it, is enough to act.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view->lblShow, &release);
    ASSERT_EQ(shows.count(), 1);
    // The signal's argument mirrors the button's checked state at that moment.
    EXPECT_EQ(shows.at(0).at(0).toBool(), view->btnShow->isChecked());
    view->btnShow->toggle();
    EXPECT_EQ(shows.count(), 2);
}

// Both dialogs are children of parent and go with it. Each controller fills its dialog's texts
// from the mode, the address and the nickname given here.
TEST(AddContactDialog, QuestionAndNoticeShowTheNicknameAsText)
{
    QWidget parent;
    auto* question = new GroupChatAddContactDialog(&parent);
    GroupChatAddContactDialogController asking(question, GroupChatAddContactDialogController::Confirmation,
                                               "carol@velmora.test", kHostile);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Connect"));
    EXPECT_EQ(question->objectName(), QStringLiteral("groupChatConfirmationDialog"));
    // Plain-text format means kHostile shows as its literal characters in the question.
    EXPECT_EQ(question->groupChatDialogTopLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(question->groupChatDialogTopLabel->text(), "Add " + kHostile + " to your contact list?");
    EXPECT_EQ(question->groupChatDialogBottomLabel->text(),
              kHostile + " must approve your request before you are connected");
    EXPECT_EQ(question->groupChatDialogOkButton->text(), QStringLiteral("Ok"));
    EXPECT_EQ(question->groupChatDialogCancelButton->text(), QStringLiteral("Cancel"));
    // The Confirmation mode shows only Ok and Cancel, and opens window-modal to its parent.
    EXPECT_TRUE(question->groupChatDialogAddButton->isHidden());
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);

    QSignalSpy cancelled(&asking, &GroupChatAddContactDialogController::memberAdditionCanceled);
    QSignalSpy confirmed(&asking, &GroupChatAddContactDialogController::memberAdditionConfirmed);
    question->show();
    // Cancel emits the cancel signal only and hides the dialog.
    QTest::mouseClick(question->groupChatDialogCancelButton, Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_FALSE(question->isVisible());

    auto* notice = new GroupChatAddContactDialog(&parent);
    // NotifyRequestSent reuses the same dialog class as a notice: a different title and texts, and
    // no Cancel button.
    GroupChatAddContactDialogController telling(notice, GroupChatAddContactDialogController::NotifyRequestSent,
                                                "carol@velmora.test", kHostile);
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Contact added"));
    EXPECT_EQ(notice->groupChatDialogTopLabel->text(), kHostile + " was added to your contact list");
    EXPECT_EQ(notice->groupChatDialogBottomLabel->text(),
              QStringLiteral("A message was sent to this contact asking to connect"));
    EXPECT_TRUE(notice->groupChatDialogCancelButton->isHidden());
}

namespace {

// Opens real group chat windows. The dock badge count is process-wide, so each test measures
// growth from the count it found at start.
class GroupWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Zero set-up delays let each window finish setting itself up within open()'s short event
        // pump. TearDown puts back 500 and 20 for the tests that follow.
        GroupChatDialogController::setSetUpDelays(0, 0);
        badge = MacDockHelper::getInstance()->notificationCount();
    }
    void TearDown() override
    {
        GroupChatDialogController::setSetUpDelays(500, 20);
        // Closing every top-level window and then running deferred deletions means no window from
        // this test survives into the next.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window has no parent, and the controller is built over it and the room. Pumping events
    // for 50 ms lets queued set-up work run before the test uses the controller.
    GroupChatDialogController* open(const std::shared_ptr<chatsessions::ChatroomChatSession>& room)
    {
        auto* window = new GroupChatDialog(nullptr);
        auto* controller = new GroupChatDialogController(window, room);
        test_support::processEventsFor(50);
        return controller;
    }
    // Only the difference from the count captured in SetUp is checked, so counts left behind by
    // other tests do not affect the result.
    int badgeGrowth() const { return MacDockHelper::getInstance()->notificationCount() - badge; }

    int badge = 0;
};

} // namespace

TEST_F(GroupWindow, TheDockToggleHidesAndShowsTheMemberList)
{
    auto* controller = open(quietRoom());
    GroupChatDialog* window = controller->window();
    window->show();
    // The dock shows only after the window does, so the test waits for that before checking its
    // place.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->participantDockWidget->isVisible(); }));
    EXPECT_EQ(window->dockWidgetArea(window->participantDockWidget), Qt::LeftDockWidgetArea);
    // NoDockWidgetFeatures means the user cannot close, move or float the member list. Only the
    // toolbar toggle hides it.
    EXPECT_EQ(window->participantDockWidget->features(), QDockWidget::NoDockWidgetFeatures);
    QPushButton* button = controller->toolbarController()->showButton();
    QLabel* label = controller->toolbarController()->showLabel();
    // Each click flips the dock's visibility together with the label text, the tooltip and the
    // button's "hide" property, which all describe what the next click will do.
    button->click();
    EXPECT_FALSE(window->participantDockWidget->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Show"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Show Drawer"));
    EXPECT_TRUE(button->property("hide").toBool());
    button->click();
    EXPECT_TRUE(window->participantDockWidget->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Hide"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Hide Drawer"));
    EXPECT_FALSE(button->property("hide").toBool());
}

// At the size the window opens with, the member list is as wide as its rows
// need: each row whole inside it, names elided within their rows, no
// horizontal scroll bar, and the conversation keeps its own width.
TEST_F(GroupWindow, AtItsOpeningSizeTheMemberListHoldsItsRowsWhole)
{
    // Lives for the whole test, so the layout is measured and the screenshot taken under that
    // look.
    ui_test::ShippedLook look;
    auto* controller = open(quietRoom());
    GroupChatDialog* window = controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(test_support::waitUntil([&] { return window->participantDockWidget->isVisible(); }));
    // Long nicknames force elision. Eve joins under an occupant-only address and Frank under a
    // real one, so both row kinds are measured.
    controller->onContactAdded(member(kRoom + QStringLiteral("/Eve Montgomery-Fairweather"),
                                      QStringLiteral("Eve Montgomery-Fairweather")));
    controller->onContactAdded(member(QStringLiteral("frank@velmora.test/pc"),
                                      QStringLiteral("Frank Oyelaran-Castellanos")));
    ui_test::ShippedLook::settle();
    test_support::processEventsFor(100);
    ui_test::saveScreenshot(window, QStringLiteral("group-chat-member-list.png"));
    QListWidget* list = window->groupChatContactList;
    QWidget* viewport = list->viewport();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "the list scrolls sideways";
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        QWidget* row = list->itemWidget(list->item(i));
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->metaObject()->className());
        EXPECT_GE(row->width(), row->minimumWidth());
        // right() is inclusive, so the last pixel a row may use is viewport width minus one.
        EXPECT_LE(row->geometry().right(), viewport->width() - 1) << "the row runs past the list";
        for (QLabel* name : row->findChildren<QLabel*>(QStringLiteral("groupChatNickname"))) {
            const QRect place(name->mapTo(viewport, QPoint()), name->size());
            EXPECT_LE(place.right(), viewport->width() - 1) << "the name is cut by the list";
            // The label's text, elided or not, must fit inside its contents rectangle at the
            // label's own font.
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width())
                << name->text().toStdString();
        }
    }
    // The conversation beside it keeps its own width, whole in the window.
    QWidget* conversation = window->chatDialogMessageWidget;
    EXPECT_GE(conversation->width(), conversation->minimumWidth());
    const QRect place(conversation->mapTo(window, QPoint()), conversation->size());
    // The conversation's rectangle, mapped into window coordinates, must lie wholly inside the
    // window.
    EXPECT_TRUE(window->rect().contains(place)) << "the conversation is cut at " << window->width();
}

// length is how many 'n' characters the typist's name has; shown is the name expected before " is
// typing...".
struct TypingCase {
    int length;
    QString shown;
};

class GroupTyping : public GroupWindow, public ::testing::WithParamInterface<TypingCase>
{
};

// An empty name clears the status bar message instead of showing " is typing...".
TEST_P(GroupTyping, LongNamesAreCutToSixtyCharacters)
{
    auto* controller = open(quietRoom());
    controller->onTyping(QString(GetParam().length, QLatin1Char('n')));
    EXPECT_EQ(controller->window()->statusbar->currentMessage(), GetParam().shown + QStringLiteral(" is typing..."));
    controller->onTyping(QString());
    EXPECT_TRUE(controller->window()->statusbar->currentMessage().isEmpty());
}

// 60 characters are kept whole. At 61, the name becomes 57 characters plus "...", which is 60
// characters in all.
INSTANTIATE_TEST_SUITE_P(Lengths, GroupTyping,
                         ::testing::Values(TypingCase{60, QString(60, 'n')},
                                           TypingCase{61, QString(57, 'n') + QStringLiteral("...")}));

struct ElisionCase {
    int length;
    QString shown;
};

class JoinLineNames : public ::testing::TestWithParam<ElisionCase>
{
};

// elideNickname is static, so no window is needed. At 28 characters the result is 24 plus "...",
// which is 27.
TEST_P(JoinLineNames, AreCutToTwentySevenCharacters)
{
    EXPECT_EQ(GroupChatDialogControllerBase::elideNickname(QString(GetParam().length, 'm')), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Lengths, JoinLineNames,
                         ::testing::Values(ElisionCase{27, QString(27, 'm')},
                                           ElisionCase{28, QString(24, 'm') + QStringLiteral("...")}));

// Repeated notifications from one window count once. Focusing takes that window's count away once,
// and closing a window that still needs attention removes its count too.
TEST_F(GroupWindow, EachWindowNeedingAttentionHoldsOneBadgeCountUntilFocusedOrClosed)
{
    auto* first = open(quietRoom(QStringLiteral("one@conference.velmora.test")));
    auto* second = open(quietRoom(QStringLiteral("two@conference.velmora.test")));
    first->showWindowNotification();
    first->showWindowNotification();
    second->showWindowNotification();
    // first notifies twice but adds only one, and second adds one, for a growth of 2.
    EXPECT_EQ(badgeGrowth(), 2);
    first->onChatWindowFocused();
    first->onChatWindowFocused();
    // The second focus of first finds nothing left to remove.
    EXPECT_EQ(badgeGrowth(), 1);
    QPointer<GroupChatDialog> window = second->window();
    window->close();
    // Running deferred deletions destroys the closed window; the QPointer confirms it is gone
    // before the badge is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(badgeGrowth(), 0);
}

// Another window is made active first. A room shown with ShowDialog(false) must not take focus
// from it and stays flagged as needing attention.
TEST_F(GroupWindow, AnInvitedRoomStaysUnactivatedAndFlagged)
{
    QWidget other;
    other.setObjectName(QStringLiteral("elsewhere"));
    other.show();
    other.activateWindow();
    auto* controller = open(quietRoom());
    controller->ShowDialog(false);
    controller->initDockWidget();
    test_support::waitPeriod(100);
    EXPECT_FALSE(controller->wasShownWithFocus());
    EXPECT_TRUE(controller->isNeedsAttention());
    EXPECT_FALSE(controller->window()->isActiveWindow());
}

namespace {

// A room's own presences as its session hears them.
void occupantArrives(const std::shared_ptr<chatsessions::ChatroomChatSession>& room, const QString& nick,
                     const QString& realJid)
{
    room->onParticipantInformation(std::make_shared<command_library::ParticipantInformation>(
        std::make_shared<object_library::JabberId>(room->getId() + QLatin1Char('/') + nick),
        std::make_shared<object_library::JabberId>(realJid),
        std::make_shared<object_library::RoomParticipantData>(QStringLiteral("participant"), QStringLiteral("none")),
        std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk")), -1));
}

// Announces that nick left, with "none" in place of both role values, through the session's leave
// handler.
void occupantLeaves(const std::shared_ptr<chatsessions::ChatroomChatSession>& room, const QString& nick)
{
    room->onLeaveChatroom(std::make_shared<command_library::LeaveChatroom>(
        std::make_shared<object_library::JabberId>(room->getId() + QLatin1Char('/') + nick), nick,
        std::make_shared<object_library::RoomParticipantData>(QStringLiteral("none"), QStringLiteral("none")),
        std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"))));
}

} // namespace

// After a restart, the controller and its transcript both hold the new session. An arrival on that
// session re-enables the input, which shows the window now listens to it.
TEST_F(GroupWindow, ARestartSendsThroughTheNewSession)
{
    auto* controller = open(quietRoom());
    auto second = quietRoom();
    controller->onEndChatSession();
    // Ending the session disables the input before the restart.
    EXPECT_FALSE(controller->window()->chatDialogMessageWidget->txtSendMessage->isEnabled());
    controller->reStartChatroom(second);
    EXPECT_EQ(controller->chatSession(), second);
    EXPECT_EQ(controller->transcript()->chatSession(), second);
    occupantArrives(second, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    EXPECT_TRUE(controller->window()->chatDialogMessageWidget->txtSendMessage->isEnabled());
}

// Brought back into the room, the window lists the new session's members
// only: the rows of the ended session go with it.
TEST_F(GroupWindow, ARestartListsOnlyTheNewSessionsMembers)
{
    auto room = quietRoom();
    auto* controller = open(room);
    QListWidget* list = controller->window()->groupChatContactList;
    occupantArrives(room, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    occupantArrives(room, QStringLiteral("carol"), QStringLiteral("carol@velmora.test/pc"));
    ASSERT_EQ(list->count(), 2);
    controller->onEndChatSession();
    auto again = quietRoom();
    controller->reStartChatroom(again);
    EXPECT_EQ(list->count(), 0) << rowNames(*list).join(QLatin1Char(',')).toStdString();
    occupantArrives(again, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    EXPECT_EQ(rowNames(*list), QStringList{QStringLiteral("bob")});
}

// What the user types goes to whoever is in the room: while nobody is, the
// input takes nothing, also right after the user was brought back into the
// room, before its occupants have arrived again.
TEST_F(GroupWindow, TheInputTakesTextOnlyWhileSomebodyIsInTheRoom)
{
    auto room = quietRoom();
    auto* controller = open(room);
    auto* input = controller->window()->chatDialogMessageWidget->txtSendMessage;
    EXPECT_FALSE(input->isEnabled()) << "a new room's window, nobody there yet";
    occupantArrives(room, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    ASSERT_EQ(controller->memberList()->rowCount(), 1);
    EXPECT_TRUE(input->isEnabled()) << "bob came";
    occupantArrives(room, QStringLiteral("carol"), QStringLiteral("carol@velmora.test/pc"));
    // carol arrives before bob leaves, so the row count never drops to zero and the input stays
    // enabled.
    occupantLeaves(room, QStringLiteral("bob"));
    EXPECT_TRUE(input->isEnabled()) << "carol is still there";
    occupantLeaves(room, QStringLiteral("carol"));
    ASSERT_EQ(controller->memberList()->rowCount(), 0);
    EXPECT_FALSE(input->isEnabled()) << "the last one left";

    occupantArrives(room, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    // The draft is typed before the end and must survive both the end and the restart.
    input->setPlainText(QStringLiteral("half a sentence"));
    controller->onEndChatSession();
    EXPECT_FALSE(input->isEnabled()) << "the room session ended";
    auto again = quietRoom();
    controller->reStartChatroom(again);
    EXPECT_FALSE(input->isEnabled()) << "back in the room, nobody there yet";
    occupantArrives(again, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    EXPECT_TRUE(input->isEnabled()) << "bob is there again";
    EXPECT_EQ(input->toPlainText(), QStringLiteral("half a sentence")) << "what the user typed is kept";
}

// A room that refuses the user, or fails, tells why: the room error's own
// words where its code has them, else the cause the server named.
struct RoomRefusalCase {
    const char* name;
    error_codes::ChatRoomError code;
    const char* condition;  // none: no error description came
    const char* told;
};

// gtest prints a failing parameter through PrintTo, so a failure shows the case's name instead of
// the struct's raw bytes.
void PrintTo(const RoomRefusalCase& c, std::ostream* os) { *os << c.name; }

class RoomRefusalTexts : public ::testing::TestWithParam<RoomRefusalCase>
{
};

// When a description exists, the expected texts never contain its text field "<b>server
// words</b>". Only the code, or else the condition, decides what is shown.
TEST_P(RoomRefusalTexts, NameTheCause)
{
    const RoomRefusalCase& c = GetParam();
    std::unique_ptr<command_library::ErrorDescription> description;
    if (c.condition)
        description = std::make_unique<command_library::ErrorDescription>(
            QStringLiteral("cancel"), QString::fromUtf8(c.condition), QStringLiteral("<b>server words</b>"), QString());
    // description.get() is null when the case has no condition, so roomErrorText must handle a
    // missing description.
    EXPECT_EQ(ChatWindowController::roomErrorText(c.code, description.get()), QString::fromUtf8(c.told));
}

// Codes with their own text keep it whatever the condition. For ROOM_UNIDENTIFIED_ERROR the
// condition picks the text, and an unlisted condition, or a code cast from a plain integer with no
// description, gives the generic text.
INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomRefusalTexts,
    ::testing::Values(
        RoomRefusalCase{"Full", error_codes::ROOM_FULL_ERROR, "service-unavailable",
                        "The maximum number of participants has been reached. Please try again later"},
        RoomRefusalCase{"Password", error_codes::ROOM_PASSWORD_REQUIRED_ERROR, "not-authorized", "Password is required"},
        RoomRefusalCase{"Gone", error_codes::ROOM_NOT_FOUND_ERROR, "item-not-found",
                        "This chatroom does not exist anymore"},
        RoomRefusalCase{"Reserved", error_codes::ROOM_RESERVED_NICKNAME_ERROR, "not-acceptable",
                        "A reserved chatroom ID needs to be used"},
        RoomRefusalCase{"AlreadyCreated", error_codes::ROOM_ALREADY_CREATED_ERROR, nullptr,
                        "You already created a chatroom with this name"},
        RoomRefusalCase{"Banned", error_codes::ROOM_UNIDENTIFIED_ERROR, "forbidden",
                        "You are banned from this group chat"},
        RoomRefusalCase{"MembersOnly", error_codes::ROOM_UNIDENTIFIED_ERROR, "registration-required",
                        "Only the members of this group chat may join it"},
        RoomRefusalCase{"NicknameInUse", error_codes::ROOM_UNIDENTIFIED_ERROR, "conflict",
                        "Somebody in this group chat already uses your nickname"},
        RoomRefusalCase{"NotAllowed", error_codes::ROOM_UNIDENTIFIED_ERROR, "not-allowed",
                        "You are not allowed to join this group chat"},
        RoomRefusalCase{"ServerUnreachable", error_codes::ROOM_UNIDENTIFIED_ERROR, "remote-server-not-found",
                        "The server of this group chat could not be reached"},
        RoomRefusalCase{"OtherCause", error_codes::ROOM_UNIDENTIFIED_ERROR, "internal-server-error",
                        "An unidentified error occurred"},
        RoomRefusalCase{"NoDescription", error_codes::ChatRoomError(7), nullptr, "An unidentified error occurred"}),
    [](const ::testing::TestParamInfo<RoomRefusalCase>& info) { return std::string(info.param.name); });

// Refused, the window says why in its transcript and keeps what the user
// typed; the end of the room session that follows adds no notice of its
// own (the user was not idle).
TEST_F(GroupWindow, ARefusalIsToldInTheWindowAndKeepsTheDraft)
{
    ui_test::ShippedLook look;
    auto room = quietRoom();
    auto* controller = open(room);
    GroupChatDialog* window = controller->window();
    window->resize(760, 480);
    window->show();
    // The transcript must be ready before lines are added, or the refusal text could be missed.
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));
    auto* input = window->chatDialogMessageWidget->txtSendMessage;
    occupantArrives(room, QStringLiteral("bob"), QStringLiteral("bob@velmora.test/pc"));
    ASSERT_TRUE(input->isEnabled());
    input->setPlainText(QStringLiteral("a draft for later"));

    controller->onRoomRefused(QStringLiteral("You are banned from this group chat"));
    // Setting ENDED_STATE after the refusal is the order a refused join takes: the refusal arrives
    // before the session ends.
    room->setState(chatsessions::ChatSessionBase::ENDED_STATE);
    ASSERT_TRUE(transcript_test::settle(*window->chatDialogMessageWidget->webChatTranscript));
    const QString lines = group_windows_test::transcriptLines(window).join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("You are banned from this group chat"))) << lines.toStdString();
    // The transcript must carry the refusal but no idle notice from the end that followed.
    EXPECT_FALSE(lines.contains(QStringLiteral("idle"))) << lines.toStdString();
    EXPECT_FALSE(input->isEnabled());
    EXPECT_EQ(input->toPlainText(), QStringLiteral("a draft for later"));
    // Nothing of the refused session reaches the window any more.
    occupantArrives(room, QStringLiteral("carol"), QStringLiteral("carol@velmora.test/pc"));
    EXPECT_FALSE(input->isEnabled());
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("group-chat-refused.png"));
}

// A sign-out does not delete the window inside the slot. The window is released only when deferred
// deletions run, and notifyDestroyed fires exactly once.
TEST_F(GroupWindow, SignOutReleasesTheWindowAfterTheSlotReturns)
{
    auto* controller = open(quietRoom());
    QPointer<GroupChatDialog> window = controller->window();
    QSignalSpy gone(controller, &GroupChatDialogControllerBase::notifyDestroyed);
    controller->onSessionEnded(error_codes::SIGNED_OUT);
    // The window is still alive right after onSessionEnded returns.
    EXPECT_FALSE(window.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(gone.count(), 1);
}

// Writes group-chat-window.png through the shared helper. This test asserts nothing of its own.
TEST_F(GroupWindow, Screenshot)
{
    ui_test::ShippedLook look;
    auto* controller = open(group_windows_test::quietRoom());
    group_windows_test::showRoomWithEveryKindOfLine(controller, QStringLiteral("group-chat-window.png"));
}

// A member's bubble asks for the picture under the member's address in the
// room; the window stores one there (the default one when the member has
// none), so the picture shows instead of being kept out of sight.
TEST_F(GroupWindow, AMembersBubbleShowsTheMembersPicture)
{
    auto* controller = open(group_windows_test::quietRoom());
    GroupChatDialog* window = controller->window();
    window->resize(760, 480);
    window->show();
    auto& transcript = *window->chatDialogMessageWidget->webChatTranscript;
    ASSERT_TRUE(transcript_test::waitReady(transcript));
    const auto dave = transcript_test::member(group_windows_test::kRoom + QStringLiteral("/dave"), QStringLiteral("dave"));
    controller->onContactAdded(dave);
    controller->transcript()->messageReceived(QStringLiteral("hello room"), QDateTime::currentDateTime(), dave);
    ASSERT_TRUE(transcript_test::settle(transcript));
    const auto picture = [&] { return transcript_test::element(transcript, QStringLiteral(".avatarl img")); };
    // Waits up to 20000 ms for the bubble's image to load with a natural width of 36. On failure,
    // the image's src is printed.
    EXPECT_TRUE(test_support::waitUntil(
        [&] { return picture().value(QStringLiteral("naturalWidth")).toInt() == 36; }, 20000))
        << transcript_test::attributeOf(picture(), QStringLiteral("src")).toStdString();
    // The image must not carry a "missing" attribute, i.e. the picture is shown rather than kept
    // out of sight.
    EXPECT_FALSE(picture().value(QStringLiteral("attributes")).toMap().contains(QStringLiteral("missing")));
}
