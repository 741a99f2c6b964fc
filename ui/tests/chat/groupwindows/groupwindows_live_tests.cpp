// Group chat windows against the fixture's Prosody: alice is this client,
// signed in through the login sequence with the chat-window registry made
// before her first sign-in; bob and carol are slixmpp occupants
// (chat/chatsessions/tests/live/room-peer.py) that join the rooms they are
// invited to. Rooms show real addresses to moderators only (Prosody's
// default) or to everybody.
#include "hostiletable.h"
#include "messaginglive.h"
#include "transcripttesting.h"
#include "uitestsupport.h"

#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "object_library/availabilitydata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/groupchataddcontactdialog.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/groupchatmemberlist.h"
#include "ui/chat/linux/groupchatdialogcontroller.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/sendmessageselectioncontroller.h"
#include "ui/shell/chatroominvitationprompt.h"
#include "testsupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPushButton>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

using desktop_ui::ChatWindowController;
using desktop_ui::GroupChatDialog;
using desktop_ui::GroupChatDialogController;
using messaging_live::jid;

namespace {

ChatWindowController* chats()
{
    // A shorthand for the chat-window registry singleton, which every case reaches through here.
    return ChatWindowController::getInstance();
}

// A slixmpp occupant, driven line by line; its room events read back.
class RoomOccupant
{
public:
    // Starts room-peer.py in "serve" mode with the fixture's environment file, the user and
    // "autojoin". It returns true once the script has printed a READY line within 20 seconds;
    // otherwise it returns false, and read() still holds the script's output for the failure
    // message.
    bool start(const QString& user)
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/chat/chatsessions/tests/live/room-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve"), user, QStringLiteral("autojoin")});
        return test_support::waitUntil([&] { return read().contains("READY\n"); }, 20000);
    }
    // Sends one command line to the script and waits up to 20 seconds for "DONE " followed by that
    // same line anywhere in the output read so far. It returns false on timeout.
    bool command(const QString& line)
    {
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return test_support::waitUntil([&] { return read().contains(("DONE " + line).toUtf8()); }, 20000);
    }
    // Searches all output read so far, from the start, so an event that arrived before the call
    // still counts. Each line is parsed as JSON, and an event matches when every key in fields has
    // an equal value; extra keys are ignored. For example, {event: presence, nick: bob} matches a
    // presence line that also carries a type. The result is the first matching event, or an empty
    // object on timeout.
    QJsonObject waitFor(const QJsonObject& fields, int timeoutMs = 15000)
    {
        QJsonObject found;
        test_support::waitUntil(
            [&] {
                read();
                for (const QByteArray& line : m_all.split('\n')) {
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    // A line that is not a JSON object parses to an empty object. Starting from
                    // false for that case means such a line never matches, even when fields is
                    // empty.
                    bool matches = !event.isEmpty();
                    for (auto it = fields.begin(); matches && it != fields.end(); ++it)
                        matches = event.value(it.key()) == it.value();
                    if (matches) {
                        found = event;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Joins the room under nick, asking again while the room does not
    // answer (right after the server has reloaded its configuration a join
    // can go unanswered); true once the occupant is in.
    bool joinUntilIn(const QString& roomJid, const QString& nick)
    {
        // At most three rounds, each allowing 8 seconds for the occupant's own presence, so an
        // unanswered join costs up to about 24 seconds before false is returned. A failed command
        // ends the loop at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!command(QStringLiteral("join %1 %2").arg(roomJid, nick)))
                return false;
            if (!waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", nick}}, 8000).isEmpty())
                return true;
        }
        return false;
    }
    // Appends whatever the script has printed since the last call and returns everything collected
    // so far. m_all is never trimmed.
    QByteArray read()
    {
        m_all += m_peer.output();
        return m_all;
    }

private:
    peers::ScriptedPeer m_peer;
    // Every line the script has printed so far, kept for waitFor and for failure messages.
    QByteArray m_all;
};

// Runs the fixture script's "muc-public-jids" command for the server whose environment file lies
// in that directory. It waits up to a scaled 40 seconds and returns true only when the script
// finished within that time with exit code 0.
bool setPublicJids(bool value)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {peers::scriptsDir() + QStringLiteral("/prosody-fixture.sh"),
                                           QStringLiteral("muc-public-jids"),
                                           QFileInfo(peers::prosody().envFile).absolutePath(),
                                           value ? QStringLiteral("true") : QStringLiteral("false")});
    return process.waitForFinished(test_support::scaled(40000)) && process.exitCode() == 0;
}

// Sets a user's roster to exactly these contacts (on the server, before the
// user signs in): a contact made by an earlier case on the same server would
// otherwise turn a stranger's row into a contact row under the roster name.
::testing::AssertionResult setRoster(const QString& owner, const QStringList& contacts)
{
    // The script's "roster" mode takes the owner followed by the contacts to keep. It prints
    // "ROSTER" when done; everything printed up to then is collected in out for the failure
    // message.
    peers::ScriptedPeer peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               QStringList{test_support::sourceDir() + QStringLiteral("/chat/chatsessions/tests/live/room-peer.py"),
                           peers::prosody().envFile, QStringLiteral("roster"), owner}
                   + contacts);
    QByteArray out;
    if (!test_support::waitUntil([&] { return (out += peer.output()).contains("ROSTER\n"); }, 30000))
        return ::testing::AssertionFailure() << owner.toStdString() << "'s roster was not set: " << out.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult befriend(const QString& user)
{
    // Starts a peer as the given user with "--befriend alice". The only failure reported is the
    // peer not starting.
    messaging_live::UserPeer peer;
    if (!peer.start(user, {QStringLiteral("--befriend"), QStringLiteral("alice")}))
        return ::testing::AssertionFailure() << user.toStdString() << " was not befriended";
    return ::testing::AssertionSuccess();
}

// Each top-level div of the transcript page gives one entry, its text with runs of whitespace
// collapsed.
QStringList transcriptEntries(GroupChatDialog* window)
{
    QStringList texts;
    for (const QVariant& e : transcript_test::elements(*window->chatDialogMessageWidget->webChatTranscript,
                                                       QStringLiteral("body > div")))
        texts << transcript_test::textOf(e).simplified();
    return texts;
}

bool transcriptHas(GroupChatDialog* window, const QString& text)
{
    // All entries are joined with newlines before the substring test, and the wait lasts up to 15
    // seconds.
    return test_support::waitUntil([&] { return transcriptEntries(window).join('\n').contains(text); }, 15000);
}

// The boolean parameter is used only by the parameterized case, where it chooses whether real
// addresses are shown to everybody.
class GroupWindowsLive : public messaging_live::MessagingLive, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The login steps are registered before any sign-in. Creating the registry through chats()
        // here makes it exist before alice's first sign-in, and zero set-up delays make the group
        // windows set themselves up at once.
        MessagingLive::SetUp();
        account_manager::AccountManager::registerLoginSteps();
        account_manager::RequestTimeout::set(3000);
        chatsessions::ChatSessionManager::registerLoginStep();
        chatsessions::ChatroomManager::registerLoginStep();
        chats();
        GroupChatDialogController::setSetUpDelays(0, 0);
    }
    void TearDown() override
    {
        // The timeout and set-up delays are put back to 0 and 500/20. Real addresses go back to
        // moderators only, so the next case starts from the server's default.
        MessagingLive::TearDown();
        account_manager::RequestTimeout::set(0);
        GroupChatDialogController::setSetUpDelays(500, 20);
        setPublicJids(false);
        // Visible windows are closed and deferred deletions flushed, so no window or controller
        // from this case is still alive in the next one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_P(GroupWindowsLive, AliceStartsAGroupChatWithBobAndCarol)
{
    // The friendships first: a reload asked for while the fixture's server
    // still starts can stop it.
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(befriend(QStringLiteral("carol")));
    // The parameter picks the address mode of this instantiation, after both friendships exist.
    ASSERT_TRUE(setPublicJids(GetParam()));
    RoomOccupant bob;
    RoomOccupant carol;
    // On failure, the occupant's output so far goes into the message.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());
    auto* roster = roster::RosterManager::getInstance();
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            auto b = roster->getContact(jid("bob"));
            auto c = roster->getContact(jid("carol"));
            // Offline contacts are not invited.
            return b && c && b->getShowValue() != object_library::STATUS_OFFLINE
                && c->getShowValue() != object_library::STATUS_OFFLINE;
        },
        15000));

    // A group chat started with the two contacts must give exactly one controller, and its id is
    // the room's address.
    chats()->ShowGroupChatDialog({roster->getContact(jid("bob")), roster->getContact(jid("carol"))});
    ASSERT_EQ(chats()->getGroupChatControllers().size(), 1);
    GroupChatDialogController* controller = chats()->getGroupChatControllers().first();
    QPointer<GroupChatDialog> window = controller->window();
    const QString roomJid = controller->getId();
    // The transcript page must be loaded before any of its entries are read.
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));

    // Both occupants join the invited room by themselves, so the list reaches two rows. The
    // message shows bob's output if it does not.
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 2; }, 20000))
        << bob.read().toStdString();
    const auto present = controller->chatSession()->getParticipants();
    ASSERT_EQ(present.size(), 2);
    // The title is the nicknames in participant order joined by " - " and followed by " -
    // Groupchat", for example "bob - carol - Groupchat".
    EXPECT_EQ(window->windowTitle(),
              present.at(0)->getNickName() + " - " + present.at(1)->getNickName() + " - Groupchat");
    for (const auto& m : present)
        EXPECT_TRUE(transcriptHas(window, m->getNickName() + QStringLiteral(" joined the group chat.")));
    EXPECT_TRUE(window->chatDialogMessageWidget->txtSendMessage->isEnabled());
    EXPECT_TRUE(window->participantDockWidget->isVisible());

    // A line typed in the window reaches both occupants.
    auto* input = window->chatDialogMessageWidget->txtSendMessage;
    input->setPlainText(QStringLiteral("hello room"));
    // Return sends the typed line.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(bob.waitFor({{"event", "message"}, {"room", roomJid}, {"body", "hello room"}}).isEmpty());
    EXPECT_FALSE(carol.waitFor({{"event", "message"}, {"room", roomJid}, {"body", "hello room"}}).isEmpty());

    // Carol leaves, then bob: the last leaving disables the input.
    ASSERT_TRUE(carol.command(QStringLiteral("leave %1 carol").arg(roomJid)));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("left the group chat.")));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 10000));
    // Bob is still in the room, so the input stays enabled after carol leaves.
    EXPECT_TRUE(input->isEnabled());
    // Carol rejoins so that two members are present when the window is closed.
    ASSERT_TRUE(carol.command(QStringLiteral("join %1 carol").arg(roomJid)));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 2; }, 10000));

    // Closing the window leaves the room: the occupants see alice go.
    window->close();
    // Closing the window schedules its deletion; flushing the deferred deletions here makes the
    // QPointer null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(chats()->getGroupChatControllers().isEmpty());
    // Leaving the room shows up at bob's end as alice's unavailable presence under her nickname.
    EXPECT_FALSE(
        bob.waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", "alice"}, {"type", "unavailable"}}).isEmpty())
        << bob.read().toStdString();
}

// One run with real addresses for moderators only and one with real addresses for everybody. The
// names are "JidsForModerators" and "PublicJids".
INSTANTIATE_TEST_SUITE_P(Prosody, GroupWindowsLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "PublicJids" : "JidsForModerators");
                         });

TEST_F(GroupWindowsLive, BobsInvitationOpensAFlaggedWindowWithCarolsHostileNicknameAsText)
{
    // Carol is a stranger to alice here, whatever an earlier case on this
    // server made of them.
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    // Real addresses are shown to everybody, so alice can see carol's address and her row can
    // offer the request.
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant bob;
    RoomOccupant carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return roster::RosterManager::getInstance()->getContact(jid("bob")) != nullptr; },
                                        10000));

    const QString roomJid = QStringLiteral("bobsroom@") + peers::prosody().mucDomain;
    // The nickname is markup and must reach the member row, the transcript and the title
    // unchanged, as plain text.
    const QString hostile = QStringLiteral("<b>x</b><img/src=x/onerror=alert(1)>");
    ASSERT_TRUE(bob.command(QStringLiteral("join %1 bob").arg(roomJid)));
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", "bob"}}).isEmpty());
    // Carol joins under that nickname after bob is in, with retries.
    ASSERT_TRUE(carol.joinUntilIn(roomJid, hostile));
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));

    // Bob is a contact, so his invitation must open the room's controller with no answer from
    // alice.
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 15000));
    GroupChatDialogController* controller = chats()->groupChatController(roomJid);
    GroupChatDialog* window = controller->window();
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 2; }, 15000));
    // A short pause lets any late focus change happen before the window's focus and attention
    // state are checked.
    test_support::waitPeriod(200);
    EXPECT_FALSE(controller->wasShownWithFocus());
    EXPECT_TRUE(controller->checkForAttention()) << "the invited room's window is flagged";
    EXPECT_FALSE(window->isActiveWindow());

    // Carol, no contact with a real address shown: her row offers the
    // request; her nickname is text in the row.
    // Her presence may reach alice after bob's.
    std::shared_ptr<chatsessions::ChatRoomMember> carolMember;
    test_support::waitUntil(
        [&] {
            for (const auto& m : controller->chatSession()->getParticipants())
                if (m->getNickName() == hostile)
                    carolMember = m;
            return carolMember != nullptr;
        },
        15000);
    ASSERT_TRUE(carolMember);
    // The row is looked up by the member's key. The cast gives null if the row is of another kind,
    // such as a contact row, so a non-null result means carol is shown as a stranger.
    auto* row = qobject_cast<desktop_ui::GroupChatUnknownMemberController*>(
        controller->memberList()->row(desktop_ui::GroupChatMemberListController::memberKey(carolMember)));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->rowWidget()->groupChatAddToRosterButton->isEnabled());
    EXPECT_EQ(row->rowWidget()->nickname(), hostile);
    // A plain-text label shows the markup as characters instead of rendering it.
    EXPECT_EQ(row->rowWidget()->groupChatNickname->textFormat(), Qt::PlainText);
    ASSERT_TRUE(carol.command(QStringLiteral("say %1 hi from carol").arg(roomJid)));
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("hi from carol")));
    EXPECT_TRUE(window->windowTitle().contains(hostile));
}

// Bob is no contact of alice's: his invitation waits for her answer. Join
// brings the room's window forward over what she was looking at; its input
// takes text while somebody is in the room and refuses it while nobody is.
TEST_F(GroupWindowsLive, JoinOnAStrangersInvitationBringsTheRoomForwardAndTheInputFollowsWhoIsThere)
{
    // An empty roster makes bob a stranger to alice, so his invitation must wait for her answer.
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {}));
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(signIn());
    // The shell's question, wired as the shell wires it.
    desktop_ui::ChatroomInvitationPrompt prompt(nullptr, nullptr);
    QObject::connect(chatsessions::ChatSessionManager::getInstance(),
                     &chatsessions::ChatSessionManager::notifyChatroomInvitation, &prompt,
                     &desktop_ui::ChatroomInvitationPrompt::onChatroomInvitation);
    // A separate active window stands for what alice was looking at; the room window must take its
    // place in front.
    QWidget elsewhere;
    elsewhere.setObjectName(QStringLiteral("elsewhere"));
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return elsewhere.isActiveWindow(); }, 20000));

    const QString roomJid = QStringLiteral("strangersroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(bob.joinUntilIn(roomJid, QStringLiteral("bob")));
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    ASSERT_TRUE(test_support::waitUntil([&] { return prompt.currentQuestion() != nullptr; }, 15000));
    // Before Join is pressed, there must be no controller for the room.
    EXPECT_EQ(chats()->groupChatController(roomJid), nullptr) << "joined before the user said so";
    QAbstractButton* join = nullptr;
    // The Join button is found by its text; the last button with that text is kept.
    for (QAbstractButton* button : prompt.currentQuestion()->buttons())
        if (button->text() == QStringLiteral("Join"))
            join = button;
    ASSERT_NE(join, nullptr);
    QTest::mouseClick(join, Qt::LeftButton);

    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 15000));
    QPointer<GroupChatDialogController> controller = chats()->groupChatController(roomJid);
    QPointer<GroupChatDialog> window = controller->window();
    EXPECT_TRUE(test_support::waitUntil([&] { return window->isVisible(); }, 10000)) << "the room window is not shown";
    EXPECT_TRUE(test_support::waitUntil([&] { return window->isActiveWindow(); }, 10000))
        << "the room window is not in front";
    EXPECT_FALSE(elsewhere.isActiveWindow());
    EXPECT_TRUE(controller->wasShownWithFocus());

    auto* input = window->chatDialogMessageWidget->txtSendMessage;
    // One row means bob alone: the list shows the other occupants, and here the input is enabled
    // while that row is present.
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 15000));
    EXPECT_TRUE(test_support::waitUntil([&] { return input->isEnabled(); }, 10000)) << "bob is there";
    ASSERT_TRUE(bob.command(QStringLiteral("leave %1 bob").arg(roomJid)));
    // With bob gone the list is empty and the input must refuse text.
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 0; }, 15000));
    EXPECT_FALSE(input->isEnabled()) << "nobody is there";
    // Bob comes back with retries, and the input must be enabled again once his row returns.
    ASSERT_TRUE(bob.joinUntilIn(roomJid, QStringLiteral("bob")));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 15000));
    EXPECT_TRUE(input->isEnabled()) << "bob is back";
    input->setPlainText(QStringLiteral("welcome back"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(bob.waitFor({{"event", "message"}, {"room", roomJid}, {"body", "welcome back"}}).isEmpty())
        << bob.read().toStdString();
}

// The send-file wizards open now, each with its contacts and file.
QList<desktop_ui::SendMessageSelectionController*> openSendWizards()
{
    // Collects the wizard controllers under every visible top-level window, so each drop that
    // opened a wizard adds one to the result.
    QList<desktop_ui::SendMessageSelectionController*> wizards;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            wizards += w->findChildren<desktop_ui::SendMessageSelectionController*>();
    return wizards;
}

// A file dropped on the room's transcript goes to the room's members who
// are alice's contacts, through the send-file wizard with the file chosen;
// with no contact in the room nothing opens.
TEST_F(GroupWindowsLive, AFileDroppedOnTheRoomGoesToItsMembersWhoAreContactsThroughTheSendWizard)
{
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant bob;
    RoomOccupant carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster::RosterManager::getInstance()->getContact(jid("bob")) != nullptr; }, 10000));

    const QString roomJid = QStringLiteral("droproom@") + peers::prosody().mucDomain;
    // Carol, who is not a contact, is the room's first occupant, so the first drop has no one to
    // send to.
    ASSERT_TRUE(carol.joinUntilIn(roomJid, QStringLiteral("carol")));
    // The room is opened by its address, not through an invitation.
    chats()->showChatRoomDialog(roomJid);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 20000));
    GroupChatDialogController* controller = chats()->groupChatController(roomJid);
    GroupChatDialog* window = controller->window();
    window->show();
    auto& transcript = *window->chatDialogMessageWidget->webChatTranscript;
    ASSERT_TRUE(transcript_test::waitReady(transcript));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 20000));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("minutes of the meeting.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("minutes");
    file.close();
    const auto drop = [&] {
        // The drag events go to the transcript content's focus proxy when it has one, otherwise to
        // the content itself.
        QWidget* target = transcript.content()->focusProxy() ? transcript.content()->focusProxy() : transcript.content();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->rect().center();
        // Enter is sent before Drop, in the order a real drag delivers them. The file travels as a
        // local URL copy, and processEvents lets queued reactions open the wizard before the
        // caller looks for it.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
    };

    drop();
    EXPECT_TRUE(openSendWizards().isEmpty()) << "carol is no contact: nobody to send to";

    ASSERT_TRUE(bob.joinUntilIn(roomJid, QStringLiteral("bob")));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 2; }, 20000));
    drop();
    // Bob, a contact, is now in the room, so one drop must open exactly one wizard.
    ASSERT_EQ(openSendWizards().size(), 1);
    desktop_ui::SendMessageSelectionController* wizard = openSendWizards().first();
    EXPECT_EQ(wizard->file(), path);
    QStringList recipients;
    for (const auto& contact : wizard->contacts())
        recipients << contact->getJabberId()->getBareJabberId();
    // The recipients must be bob alone; carol is in the room but is not a contact.
    EXPECT_EQ(recipients, QStringList{jid(QStringLiteral("bob"))});
    // The wizard is closed so it does not remain among the visible windows.
    wizard->window()->close();
}

// Real addresses hidden (the server's default): alice joins bob's room by
// name as a plain occupant; carol and bob write in turn. Each gets a row and
// a bubble under the room nickname, and nobody's row can be asked to
// connect: an occupant address alone would send the request to the room.
TEST_F(GroupWindowsLive, HiddenAddressesTwoWritersGetARowAndABubbleEachAndNoRequest)
{
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    // Real addresses are shown to moderators only, so alice, a plain occupant, sees occupant
    // addresses alone.
    ASSERT_TRUE(setPublicJids(false));
    RoomOccupant bob;
    RoomOccupant carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());

    const QString roomJid = QStringLiteral("hiddenroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(bob.command(QStringLiteral("join %1 bob").arg(roomJid)));
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", "bob"}}).isEmpty());
    ASSERT_TRUE(carol.command(QStringLiteral("join %1 carol").arg(roomJid)));
    ASSERT_FALSE(carol.waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", "carol"}}).isEmpty());

    chats()->showChatRoomDialog(roomJid);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 20000));
    GroupChatDialogController* controller = chats()->groupChatController(roomJid);
    GroupChatDialog* window = controller->window();
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 2; }, 20000));
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));

    // With real addresses hidden, each row is keyed by its occupant address, the room's address
    // plus "/" plus the nickname, such as "hiddenroom@<muc domain>/bob".
    for (const QString& nick : {QStringLiteral("bob"), QStringLiteral("carol")}) {
        auto* row = qobject_cast<desktop_ui::GroupChatUnknownMemberController*>(
            controller->memberList()->row(roomJid + QLatin1Char('/') + nick));
        ASSERT_NE(row, nullptr) << nick.toStdString();
        EXPECT_EQ(row->rowWidget()->nickname(), nick);
        // The add button is disabled even for bob, who is alice's contact, since only his occupant
        // address is known here.
        EXPECT_FALSE(row->rowWidget()->groupChatAddToRosterButton->isEnabled()) << nick.toStdString();
        EXPECT_FALSE(row->rowWidget()->groupChatAvatarWidget->pixmap().isNull());
    }

    // Carol, bob, then carol again, each waiting for the text to appear, so the order of the
    // transcript is known.
    ASSERT_TRUE(carol.command(QStringLiteral("say %1 first from carol").arg(roomJid)));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("first from carol")));
    ASSERT_TRUE(bob.command(QStringLiteral("say %1 then bob").arg(roomJid)));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("then bob")));
    ASSERT_TRUE(carol.command(QStringLiteral("say %1 carol again").arg(roomJid)));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("carol again")));
    // Each text sits in a bubble under its writer's name.
    const QStringList lines = transcriptEntries(window);
    // Returns the first transcript entry that contains the text, or an empty string if none does.
    const auto bubbleOf = [&](const QString& text) {
        for (const QString& line : lines)
            if (line.contains(text))
                return line;
        return QString();
    };
    EXPECT_TRUE(bubbleOf(QStringLiteral("first from carol")).contains(QStringLiteral("carol says")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(bubbleOf(QStringLiteral("then bob")).contains(QStringLiteral("bob says")))
        << lines.join('\n').toStdString();
    // Bob's line must sit in its own entry, not in carol's bubble before it.
    EXPECT_FALSE(bubbleOf(QStringLiteral("then bob")).contains(QStringLiteral("first from carol")));
    // A room opened by name keeps its name as the title until somebody
    // comes or goes.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Hiddenroom"));
}

// Real addresses shown: carol, a stranger to alice, has a row offering the
// request. Cancel sends nothing; OK sends carol the request, the notice
// follows, and the roster's new contact turns her row into a selected
// contact row.
TEST_F(GroupWindowsLive, AddToContactsAsksCarolAndHerRowBecomesAContactRow)
{
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    // Carol starts with an empty roster as well, so the later subscribe event can only be alice's
    // request.
    ASSERT_TRUE(setRoster(QStringLiteral("carol"), {}));
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());

    const QString roomJid = QStringLiteral("addroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(carol.joinUntilIn(roomJid, QStringLiteral("carol")));
    chats()->showChatRoomDialog(roomJid);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 20000));
    GroupChatDialogController* controller = chats()->groupChatController(roomJid);
    GroupChatDialog* window = controller->window();
    // With real addresses shown, carol's row is keyed by her real address with the resource
    // "room".
    const QString key = jid(QStringLiteral("carol")) + QStringLiteral("/room");
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->row(key) != nullptr; }, 20000));
    auto* row = qobject_cast<desktop_ui::GroupChatUnknownMemberController*>(controller->memberList()->row(key));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->rowWidget()->groupChatAddToRosterButton->isEnabled());

    // The shown dialog of that name (a released one may wait for deletion).
    const auto shown = [&](const QString& name) -> desktop_ui::GroupChatAddContactDialog* {
        for (auto* dialog : window->findChildren<desktop_ui::GroupChatAddContactDialog*>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    const auto question = [&] { return shown(QStringLiteral("groupChatConfirmationDialog")); };
    // Cancel: the question goes, nothing is sent.
    QTest::mouseClick(row->rowWidget()->groupChatAddToRosterButton, Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil([&] { return question() != nullptr; }, 5000));
    QTest::mouseClick(question()->groupChatDialogCancelButton, Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil([&] { return question() == nullptr; }, 5000));
    // A round trip of carol's: anything alice had sent has arrived by then.
    ASSERT_TRUE(carol.command(QStringLiteral("say %1 still here").arg(roomJid)));
    EXPECT_TRUE(carol.waitFor({{"event", "subscribe"}}, 1000).isEmpty()) << carol.read().toStdString();

    // OK: carol is asked, the notice follows, her row becomes a contact row.
    QTest::mouseClick(row->rowWidget()->groupChatAddToRosterButton, Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil([&] { return question() != nullptr; }, 5000));
    QTest::mouseClick(question()->groupChatDialogOkButton, Qt::LeftButton);
    // The request must reach carol as a subscribe event sent from alice's address.
    EXPECT_FALSE(carol.waitFor({{"event", "subscribe"}, {"sender", jid(QStringLiteral("alice"))}}).isEmpty())
        << carol.read().toStdString();
    const auto notice = [&] { return shown(QStringLiteral("groupChatNotifyRequestSentDialog")); };
    ASSERT_TRUE(test_support::waitUntil([&] { return notice() != nullptr; }, 5000));
    EXPECT_EQ(notice()->windowTitle(), QStringLiteral("Contact added"));
    QTest::mouseClick(notice()->groupChatDialogOkButton, Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil([&] { return notice() == nullptr; }, 5000));
    // The row must become a contact-row controller under the same key. The cast stays null while
    // the row is still the stranger's.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            return qobject_cast<desktop_ui::GroupChatMemberItemController*>(controller->memberList()->row(key))
                   != nullptr;
        },
        15000));
    // The new contact row is the selected row, and no second row is added.
    EXPECT_EQ(controller->memberList()->selectedRow(), controller->memberList()->row(key));
    EXPECT_EQ(controller->memberList()->rowCount(), 1);
}

// Bob removes alice from his room: her window stays with the idle notice and
// a disabled input. Invited again, the same window says she was added, and a
// line typed then reaches bob through the new room session.
TEST_F(GroupWindowsLive, RemovedByBobThenInvitedAgainTheWindowFollows)
{
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster::RosterManager::getInstance()->getContact(jid("bob")) != nullptr; }, 10000));

    const QString roomJid = QStringLiteral("kickroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(bob.command(QStringLiteral("join %1 bob").arg(roomJid)));
    ASSERT_FALSE(bob.waitFor({{"event", "presence"}, {"room", roomJid}, {"nick", "bob"}}).isEmpty());
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 15000));
    // QPointer is used so the checks below can tell whether the controller and window survive the
    // removal.
    QPointer<GroupChatDialogController> controller = chats()->groupChatController(roomJid);
    QPointer<GroupChatDialog> window = controller->window();
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 15000));
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));
    auto* input = window->chatDialogMessageWidget->txtSendMessage;
    ASSERT_TRUE(test_support::waitUntil([&] { return input->isEnabled(); }, 5000));

    ASSERT_TRUE(bob.command(QStringLiteral("kick %1 alice").arg(roomJid)));
    // After the removal the transcript carries the notice and the input is disabled, while the
    // window itself stays.
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("You have been automatically removed from this group chat")));
    EXPECT_TRUE(test_support::waitUntil([&] { return !input->isEnabled(); }, 10000));
    EXPECT_FALSE(window.isNull());

    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    EXPECT_TRUE(transcriptHas(window, QStringLiteral("You have been added to this group chat.")));
    ASSERT_FALSE(controller.isNull());
    // The second invitation must be served by the same controller, and the transcript must say
    // alice was added.
    EXPECT_EQ(chats()->groupChatController(roomJid), controller.data()) << "the same window follows the room";
    ASSERT_TRUE(test_support::waitUntil([&] { return input->isEnabled(); }, 10000));
    // The new session lists bob again before alice writes.
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 15000));
    input->setPlainText(QStringLiteral("back again"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(bob.waitFor({{"event", "message"}, {"room", roomJid}, {"body", "back again"}}).isEmpty())
        << bob.read().toStdString();
}

// The room's error box on screen, null when there is none.
QMessageBox* roomErrorBox()
{
    // Scans every widget, not only top-level windows, for a visible one named "groupChatErrorBox".
    // The cast gives null if that widget is not a QMessageBox.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("groupChatErrorBox") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

// Alice has typed a line she has not sent when bob removes her. Invited
// again while carol has taken her nickname, the room refuses her: the box
// and the window say why, and her line waits in the input. Invited once
// more after carol has gone, she is back in and sends it.
TEST_F(GroupWindowsLive, ARoomThatRefusesAliceSaysWhyAndKeepsWhatSheTyped)
{
    ASSERT_TRUE(setRoster(QStringLiteral("alice"), {QStringLiteral("bob")}));
    ASSERT_TRUE(befriend(QStringLiteral("bob")));
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant bob;
    RoomOccupant carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.read().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return roster::RosterManager::getInstance()->getContact(jid("bob")) != nullptr; }, 10000));

    const QString roomJid = QStringLiteral("refusingroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(bob.joinUntilIn(roomJid, QStringLiteral("bob")));
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 15000));
    QPointer<GroupChatDialogController> controller = chats()->groupChatController(roomJid);
    QPointer<GroupChatDialog> window = controller->window();
    // The tray click brings the waiting room forward.
    ASSERT_TRUE(chats()->showWindowNeedingAttention());
    ASSERT_TRUE(test_support::waitUntil([&] { return window->isVisible(); }, 10000));
    ASSERT_TRUE(transcript_test::waitReady(*window->chatDialogMessageWidget->webChatTranscript));
    auto* input = window->chatDialogMessageWidget->txtSendMessage;
    ASSERT_TRUE(test_support::waitUntil([&] { return input->isEnabled(); }, 15000));
    // The line is typed but not sent, so it must outlive the removal and the refusal.
    input->setPlainText(QStringLiteral("see you at noon"));

    ASSERT_TRUE(bob.command(QStringLiteral("kick %1 alice").arg(roomJid)));
    ASSERT_TRUE(test_support::waitUntil([&] { return !input->isEnabled(); }, 15000));
    // Carol takes the nickname "alice", so alice's next join meets a room where her nickname is in
    // use.
    ASSERT_TRUE(carol.joinUntilIn(roomJid, QStringLiteral("alice")));
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    const QString why = QStringLiteral("Somebody in this group chat already uses your nickname");
    ASSERT_TRUE(test_support::waitUntil([&] { return roomErrorBox() != nullptr; }, 15000)) << "the refusal went unsaid";
    EXPECT_EQ(roomErrorBox()->text(), why);
    EXPECT_EQ(roomErrorBox()->windowTitle(), QStringLiteral("Error"));
    // The error box belongs to the room's window, not to the application at large.
    EXPECT_EQ(roomErrorBox()->parentWidget(), window.data());
    EXPECT_TRUE(transcriptHas(window, why));
    EXPECT_FALSE(input->isEnabled());
    // The refused join leaves the input disabled but keeps the unsent line.
    EXPECT_EQ(input->toPlainText(), QStringLiteral("see you at noon"));
    EXPECT_EQ(chats()->groupChatController(roomJid), controller.data()) << "the window stays";
    // A screenshot of the box is saved for inspection.
    ui_test::saveScreenshot(roomErrorBox(), QStringLiteral("group-chat-refused-box.png"));
    roomErrorBox()->close();

    // With carol gone, the next invitation lets alice in. The kept line is still there and goes
    // out with Return.
    ASSERT_TRUE(carol.command(QStringLiteral("leave %1 alice").arg(roomJid)));
    ASSERT_TRUE(bob.command(QStringLiteral("invite %1 %2").arg(roomJid, jid(QStringLiteral("alice")))));
    ASSERT_TRUE(test_support::waitUntil([&] { return input->isEnabled(); }, 15000));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("see you at noon"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(bob.waitFor({{"event", "message"}, {"room", roomJid}, {"body", "see you at noon"}}).isEmpty())
        << bob.read().toStdString();
}

// The hostile table as carol's lines in a room: text on the page, no
// element, script, fetch or navigation. The room peer sends words joined by
// one blank, so the rows travel that way, without characters XML cannot
// carry.
TEST_F(GroupWindowsLive, CarolsHostileRowsInARoomShowAsText)
{
    using transcript_test::HostileRow;
    // The stub counts visits to a local port and the sink records URLs opened, so any fetch or
    // opened link caused by a row shows up in the final checks.
    transcript_test::LoopbackStub stub;
    ASSERT_TRUE(stub.isListening());
    transcript_test::UrlSink sink;
    ASSERT_TRUE(setPublicJids(true));
    RoomOccupant carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.read().toStdString();
    ASSERT_TRUE(signIn());
    const QString roomJid = QStringLiteral("tableroom@") + peers::prosody().mucDomain;
    ASSERT_TRUE(carol.joinUntilIn(roomJid, QStringLiteral("carol")));
    chats()->showChatRoomDialog(roomJid);
    ASSERT_TRUE(test_support::waitUntil([&] { return chats()->groupChatController(roomJid) != nullptr; }, 20000));
    GroupChatDialogController* controller = chats()->groupChatController(roomJid);
    desktop_ui::ChatBrowserWebView& view = transcript_test::webViewOf(*controller->window()->chatDialogMessageWidget->webChatTranscript);
    ASSERT_TRUE(transcript_test::waitReady(view));
    ASSERT_TRUE(test_support::waitUntil([&] { return controller->memberList()->rowCount() == 1; }, 20000));

    // Shapes text the way the room peer can carry it. Control characters other than tab, line feed
    // and carriage return are removed, then whitespace runs collapse to one blank and leading or
    // trailing whitespace goes. For example, "a\t\tb\x01c" becomes "a bc".
    const auto wire = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0b\\x0c\\x0e-\\x1f]")));
        return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    };
    QStringList expected;
    int n = 0;
    for (const HostileRow& row : transcript_test::hostileRows()) {
        // The numbered prefix makes every line distinct, so the shown lines can be compared in
        // order. Both the sent text and the expected text use the stub's port.
        const QString line = QStringLiteral("hostile-%1 ").arg(++n) + wire(row.text(stub.port()));
        ASSERT_TRUE(carol.command(QStringLiteral("say %1 %2").arg(roomJid, line)));
        expected << QStringLiteral("hostile-%1 ").arg(n) + wire(row.shown(stub.port()));
    }
    const auto shown = [&] {
        QStringList texts;
        for (const QVariant& e : transcript_test::elements(view, QStringLiteral(".text")))
            texts << transcript_test::textOf(e).simplified();
        return texts;
    };
    // The case waits until one ".text" element is shown for each row sent, up to 30 seconds. The
    // message gives the count reached.
    ASSERT_TRUE(test_support::waitUntil([&] { return shown().size() == expected.size(); }, 30000))
        << shown().size() << " of " << expected.size();
    // The page is allowed to settle before the texts and page state are read.
    ASSERT_TRUE(transcript_test::settle(view));
    // The expected lines are simplified the same way the shown texts are.
    QStringList simplified;
    for (const QString& text : expected)
        simplified << text.simplified();
    EXPECT_EQ(shown(), simplified);
    // Looks for any canary, script, svg or iframe element, and any body image whose source does
    // not start with "qrc:" or "avatar:"; none may be present.
    const QVariantMap page = transcript_test::inspect(
        view, QStringLiteral("canary, script, svg, iframe, body img:not([src^='qrc:']):not([src^='avatar:'])"));
    EXPECT_TRUE(page.value(QStringLiteral("elements")).toList().isEmpty());
    // The page must still be at the shell address with its own title, have no page errors, and
    // cause no visit to the stub and no opened URL.
    EXPECT_EQ(page.value(QStringLiteral("url")).toUrl(), desktop_ui::ChatBrowserWebView::shellAddress());
    EXPECT_NE(page.value(QStringLiteral("title")).toString(), QStringLiteral("owned"));
    EXPECT_EQ(view.pageErrorCount(), 0);
    EXPECT_EQ(stub.visits, 0);
    EXPECT_TRUE(sink.opened.isEmpty());
}
