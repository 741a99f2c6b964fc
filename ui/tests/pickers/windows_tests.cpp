// The selection wizards and the group windows offscreen on alice's roster
// over the command bus: their states and log lines, closing, the opener's
// kept windows, the end of the session, the group-name rules of the create
// and edit windows (with the roster changes sent), the send-contacts wizard
// with the message it sends, and the editors.
#include "calltesting.h"
#include "pickertesting.h"

#include "session_manager/sessionmanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/pickers/sendcontactwidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using namespace picker_testing;
using desktop_ui::ConferenceCallSelectionController;
using desktop_ui::ContactSelectionWindowController;
using desktop_ui::GroupChatSelectionController;
using desktop_ui::GroupWindowController;

// Both extensions together, so every roster contact qualifies for the group chat wizard and the
// group call wizard.
const QString WINDOWS_ABLE = GROUPCHAT + QLatin1Char(' ') + VOICE;

// The shared window opener, which keeps some of the windows it opens and forgets them once they
// close.
desktop_ui::OpenWindowsController* opener()
{
    return desktop_ui::OpenWindowsController::getInstance();
}

// Only visible top-level windows are counted, so a window that has been closed but not yet deleted
// is not found.
QList<QWidget*> windowsTitled(const QString& title)
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            found.append(widget);
    }
    return found;
}

// A widget removed with deleteLater is destroyed only when its deferred-delete event is delivered,
// so each poll flushes those events before the QPointer is read. Returns whatever waitUntil
// reports, which is false if the widget outlived the wait.
bool waitForDeletion(const QPointer<QWidget>& widget)
{
    return test_support::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return widget.isNull();
    });
}

// Three contacts: Bob in Family, Carol in Family and Work, and Dave in Work. Dave's name is given
// as XML entities and reads D <"&> once parsed, so escaping is exercised both in the rows and in
// the sent message.
class Windows : public PickersOnTheBus
{
protected:
    void SetUp() override
    {
        PickersOnTheBus::SetUp();
        loadRoster(item(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("Family"))
                   + item(QStringLiteral("carol@velmora.test"), QStringLiteral("Carol"), QStringLiteral("Family,Work"))
                   + item(QStringLiteral("dave@velmora.test"), QStringLiteral("D &lt;&quot;&amp;&gt;"),
                          QStringLiteral("Work")));
        for (const char* jid : {"bob@velmora.test/a", "carol@velmora.test/a", "dave@velmora.test/a"})
            presence(QString::fromLatin1(jid), QString(), caps(WINDOWS_ABLE));
        // Clears what the setup sent, so every check of sent stanzas sees only the traffic caused
        // by the test itself.
        channel->sent.clear();
    }

    // Opens through the opener, which keeps the controller; a failed open is recorded and returns
    // null, so the caller's ASSERT stops the test.
    desktop_ui::GroupWindow* openCreate()
    {
        opener()->OpenCreateGroupWindow();
        auto* controller = opener()->createGroupWindowController();
        EXPECT_TRUE(controller);
        return controller ? controller->window() : nullptr;
    }
    // The opener does not hand back the edit window, so the visible GroupWindow titled Edit group
    // is looked up among the top-level widgets.
    desktop_ui::GroupWindow* openEdit(const QString& group)
    {
        opener()->OpenEditGroupWindow(roster()->getGroup(group));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<desktop_ui::GroupWindow*>(widget);
                window && window->isVisible() && window->windowTitle() == QLatin1String("Edit group"))
                return window;
        }
        ADD_FAILURE() << "no edit window";
        return nullptr;
    }
    // The controller is found as a child object of its window.
    static GroupWindowController* controllerOf(QWidget* window)
    {
        return window ? window->findChild<GroupWindowController*>() : nullptr;
    }
    static desktop_ui::GroupNameEditorWidgetController* nameOf(desktop_ui::GroupWindow* window)
    {
        return controllerOf(window)->nameController();
    }
    // Highlights the named rows, then presses Add, as a user picking them would.
    static void choose(desktop_ui::ContactSelectionWidget* picker, const QStringList& names)
    {
        highlight(picker->listAvailableContacts, names);
        picker->buttonAddContact->click();
    }
    // Clears the field and then types key by key, so the editor reports each change as it would
    // during real typing.
    static void typeName(desktop_ui::GroupWindow* window, const QString& name)
    {
        window->groupNameEdit->textGroupName->clear();
        QTest::keyClicks(window->groupNameEdit->textGroupName, name);
    }
};

// ------------------------------------------------------------ states

TEST_F(Windows, CancelLogsTheStateChangeAndTheWindowReportsItsEnd)
{
    // Captures the log so that the state-change line can be checked after the cancel.
    ui_test::LogCapture log;
    auto* chat = openWizard<GroupChatSelectionController>();
    QSignalSpy deleted(chat, &ContactSelectionWindowController::notifyControllerDeleted);
    QPointer<QWidget> window = chat->window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Start Group Chat"));
    EXPECT_EQ(chat->window()->buttonOK->text(), QStringLiteral("Start group chat"));
    // No contact is chosen, so OK is off.
    EXPECT_FALSE(chat->window()->buttonOK->isEnabled());
    chat->window()->buttonCancel->click();
    ASSERT_TRUE(waitForDeletion(window));
    ASSERT_EQ(deleted.count(), 1);
    // The deleted signal carries the window type, so a listener can tell which wizard ended.
    EXPECT_EQ(deleted.first().first().value<ContactSelectionWindowController::WindowType>(),
              ContactSelectionWindowController::GROUP_CHAT_WINDOW);
    // Cancel logs one state change, from state 0 to state 4, with cancelClicked as its reason.
    EXPECT_TRUE(log.text().contains("UI - ContactSelectionWindowController: State change : 0 to 4 "
                                    "ContactSelectionWindowController: cancelClicked"))
        << log.text().toStdString();
}

TEST_F(Windows, TheTitleBarCloseChangesNoStateButTheEndIsReported)
{
    auto* call = openWizard<ConferenceCallSelectionController>();
    QSignalSpy states(call, &ContactSelectionWindowController::notifyStateChanged);
    QSignalSpy deleted(call, &ContactSelectionWindowController::notifyControllerDeleted);
    QPointer<QWidget> window = call->window();
    // Closing from the title bar bypasses the state changes: no state signal is sent, yet the
    // window is deleted and its end is still reported with the call window's type.
    window->close();
    ASSERT_TRUE(waitForDeletion(window));
    EXPECT_EQ(states.count(), 0);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.first().first().value<ContactSelectionWindowController::WindowType>(),
              ContactSelectionWindowController::CONFERENCE_CALL_WINDOW);
}

// Ctrl+W closes a wizard and a group window as their title-bar button does.
TEST_F(Windows, CtrlWClosesWithoutAStateChange)
{
    auto* chat = openWizard<GroupChatSelectionController>();
    QSignalSpy states(chat, &ContactSelectionWindowController::notifyStateChanged);
    QPointer<QWidget> chatWindow = chat->window();
    chatWindow->activateWindow();
    // The shortcut reaches only the active window, so the test waits for activation before
    // pressing the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chatWindow));
    QTest::keyClick(chatWindow, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitForDeletion(chatWindow));
    EXPECT_EQ(states.count(), 0);

    // The same check for a group window opened through the opener, which must also forget its
    // controller once the window is gone.
    auto* window = openCreate();
    ASSERT_TRUE(window);
    auto* controller = controllerOf(window);
    QSignalSpy groupStates(controller, &GroupWindowController::notifyStateChanged);
    QSignalSpy deleted(controller, &GroupWindowController::notifyControllerDeleted);
    QPointer<QWidget> groupWindow = window;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitForDeletion(groupWindow));
    EXPECT_EQ(groupStates.count(), 0);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.first().first().value<GroupWindowController::WindowType>(),
              GroupWindowController::CREATE_GROUP_WINDOW);
    EXPECT_FALSE(opener()->createGroupWindowController());
}

TEST_F(Windows, SettingTheSameStateAgainIsLoggedAndSignalledAgain)
{
    auto* chat = openWizard<GroupChatSelectionController>();
    QSignalSpy states(chat, &ContactSelectionWindowController::notifyStateChanged);
    // setState does not compare against the current state, so each call signals, even with the
    // same state and reason.
    chat->setState(ContactSelectionWindowController::CONTACT_PAGE, QStringLiteral("again"));
    chat->setState(ContactSelectionWindowController::CONTACT_PAGE, QStringLiteral("again"));
    EXPECT_EQ(states.count(), 2);
}

TEST_F(Windows, OkHandsTheChosenOnInAddressOrderAndCloses)
{
    ui_test::LogCapture log;
    QSignalSpy chats(desktop_ui::ChatWindowController::getInstance(),
                     &desktop_ui::ChatWindowController::notifyGroupChatRequested);
    QSignalSpy calls(&calls_testing::callWorld().manager,
                     &calls_testing::RecordingCallManager::notifyConferenceCallStarted);
    // Dave alone for the chat and Carol alone for the call are each one short of two, so both OK
    // buttons start off; adding Bob turns them on.
    auto* chat = openWizard<GroupChatSelectionController>({contact("dave")});
    auto* call = openWizard<ConferenceCallSelectionController>({contact("carol")});
    EXPECT_FALSE(chat->window()->buttonOK->isEnabled());
    EXPECT_FALSE(call->window()->buttonOK->isEnabled());
    choose(chat->window()->contactSelection, {"Bob"});
    choose(call->window()->contactSelection, {"Bob"});
    ASSERT_TRUE(chat->window()->buttonOK->isEnabled());
    ASSERT_TRUE(call->window()->buttonOK->isEnabled());
    QPointer<QWidget> chatWindow = chat->window();
    QPointer<QWidget> callWindow = call->window();
    chat->window()->buttonOK->click();
    call->window()->buttonOK->click();
    ASSERT_EQ(chats.count(), 1);
    // The picking order was Dave then Bob, but the request lists the bare addresses sorted: bob
    // before dave, and bob before carol.
    EXPECT_EQ(chats.first().first().toStringList(), (QStringList{"bob@velmora.test", "dave@velmora.test"}));
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(calls.first().first().toStringList(), (QStringList{"bob@velmora.test", "carol@velmora.test"}));
    EXPECT_TRUE(waitForDeletion(chatWindow));
    EXPECT_TRUE(waitForDeletion(callWindow));
    EXPECT_TRUE(log.text().contains("State change : 0 to 4 ContactSelectionWindowController: okClicked"));
}

// OpenStartGroupChatWindow reuses its kept wizard, so two requests show one window, while
// OpenNewStartGroupChatWindow always adds a window; the call wizard and the create-group window
// are kept in the same way.
TEST_F(Windows, TheOpenerKeepsOneGroupChatWizardAndTheGroupMenuOpensAnother)
{
    opener()->OpenStartGroupChatWindow({});
    opener()->OpenStartGroupChatWindow({});
    test_support::processEventsFor(5);
    EXPECT_EQ(windowsTitled(QStringLiteral("Start Group Chat")).size(), 1);
    opener()->OpenNewStartGroupChatWindow({contact("bob"), contact("carol")});
    test_support::processEventsFor(5);
    EXPECT_EQ(windowsTitled(QStringLiteral("Start Group Chat")).size(), 2);
    opener()->OpenStartConferenceCallWindow({});
    opener()->OpenStartConferenceCallWindow({});
    opener()->OpenCreateGroupWindow();
    opener()->OpenCreateGroupWindow();
    test_support::processEventsFor(5);
    EXPECT_EQ(windowsTitled(QStringLiteral("Start Group Call")).size(), 1);
    EXPECT_EQ(windowsTitled(QStringLiteral("Add Group")).size(), 1);
    // Closed, the kept one is forgotten and the next request opens anew.
    QPointer<QWidget> kept = opener()->groupChatSelection()->window();
    kept->close();
    ASSERT_TRUE(waitForDeletion(kept));
    EXPECT_FALSE(opener()->groupChatSelection());
    opener()->OpenStartGroupChatWindow({});
    test_support::processEventsFor(5);
    // Two windows again: the one opened with the New call is still up, next to the newly kept one.
    EXPECT_EQ(windowsTitled(QStringLiteral("Start Group Chat")).size(), 2);
}

TEST_F(Windows, TheEndOfTheSessionClosesEveryWizardAndGroupWindow)
{
    ui_test::LogCapture log;
    opener()->OpenStartGroupChatWindow({});
    opener()->OpenNewStartGroupChatWindow({});
    opener()->OpenStartConferenceCallWindow({});
    opener()->OpenSendContactsWindow(contact("bob"));
    opener()->OpenCreateGroupWindow();
    opener()->OpenEditGroupWindow(roster()->getGroup(QStringLiteral("Family")));
    test_support::processEventsFor(5);
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows << widget;
    }
    // Two group chat wizards, the call wizard, the send-contacts wizard, and the create and edit
    // group windows.
    ASSERT_EQ(windows.size(), 6);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    for (const auto& window : windows)
        EXPECT_TRUE(waitForDeletion(window));
    EXPECT_FALSE(opener()->groupChatSelection());
    EXPECT_FALSE(opener()->conferenceCallSelection());
    EXPECT_FALSE(opener()->createGroupWindowController());
    // Four wizard close lines and two group window close lines: one for each window that was open
    // when the session ended.
    EXPECT_EQ(log.text().count("ContactSelectionWindowController: State change : 0 to 4 "
                               "ContactSelectionWindowController: close"),
              4);
    EXPECT_EQ(log.text().count("UI - GroupWindowController: State change : 0 to 2 GroupWindowController: close"), 2);
}

// ------------------------------------------------------------ group names

// The display name of the all-contacts group in the current language.
class AllGroupTranslator : public QTranslator
{
public:
    // Translates only the all-contacts group name in the RosterGroups context, turning it into
    // Everyone; for anything else it returns an empty string, which leaves Qt to fall back to the
    // source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) == QLatin1String("RosterGroups") && QLatin1String(source) == QLatin1String("All"))
            return QStringLiteral("Everyone");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// One create case: the typed name, the expected error (empty means the group is created), and
// whether a roster contact is chosen.
struct CreateCase {
    const char* name;
    QString typed;
    QString error;      // empty: created
    bool withMember = true;
};

class CreateGroupNames : public Windows, public ::testing::WithParamInterface<CreateCase>
{
};

// OK turns on for any text once a member is chosen, so the name rules run only when Return submits
// the form; the installed translator makes the translated all-contacts name count as taken too.
TEST_P(CreateGroupNames, AreCheckedBeforeTheRosterIsAsked)
{
    const CreateCase& row = GetParam();
    AllGroupTranslator translation;
    QCoreApplication::installTranslator(&translation);
    auto* window = openCreate();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->buttonOK->isEnabled());
    if (row.withMember) {
        choose(window->contactSelection, {"Bob", "Carol"});
    } else {
        // A member the roster no longer holds: nothing can be changed.
        auto stranger = std::make_shared<menu_testing::StateContact>(QStringLiteral("zed@velmora.test"),
                                                                    QStringLiteral("Zed"), 0x4, 0);
        auto* picker = controllerOf(window)->pickerController();
        picker->initialize({stranger}, {}, true, 0);
        picker->selectContacts({stranger});
    }
    typeName(window, row.typed);
    ASSERT_TRUE(window->buttonOK->isEnabled()) << "any text, blanks too, with a member";
    QPointer<QWidget> alive = window;
    // Return in the name field submits the form just as OK does.
    QTest::keyClick(window->groupNameEdit->textGroupName, Qt::Key_Return);
    test_support::processEventsFor(5);
    // Removed once the submission has been handled, before the result is checked.
    QCoreApplication::removeTranslator(&translation);
    if (row.error.isEmpty()) {
        EXPECT_TRUE(waitForDeletion(alive));
        // On success each member gets one roster change listing its groups in sorted order, with
        // the trimmed new name added to the groups it already had; for "  Friends " that gives bob
        // Family,Friends and carol Family,Friends,Work.
        const QString name = row.typed.trimmed();
        QStringList bob{"Family", name};
        QStringList carol{"Family", name, "Work"};
        bob.sort();
        carol.sort();
        EXPECT_EQ(rosterChanges(), (QStringList{"bob@velmora.test " + bob.join(QLatin1Char(',')),
                                                "carol@velmora.test " + carol.join(QLatin1Char(','))}));
        return;
    }
    ASSERT_TRUE(alive);
    EXPECT_EQ(window->groupNameEdit->labelErrorMessage->text(), row.error);
    // A rejected name leaves the window open in its OPEN state with the error shown, and nothing
    // is sent.
    EXPECT_EQ(controllerOf(window)->state(), GroupWindowController::OPEN);
    EXPECT_TRUE(rosterChanges().isEmpty());
}

// Nineteen characters that the rules accept; repeated four times to make 76 and then cut, they
// give names of 64 and 65 characters, each ending in x so that trimming cannot shorten them.
const QString ALLOWED = QStringLiteral("Az09-_.!~*'()&=+$, ");

// 64 characters pass and 65 fail; @ and / are not valid; All, its translation Everyone and the
// existing group Work are all taken; blanks are empty once trimmed; the last case has no member
// that the roster holds.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateGroupNames,
    ::testing::Values(
        CreateCase{"Blanks", QStringLiteral("   "), QStringLiteral("Please enter a group name")},
        CreateCase{"SixtyFour", ALLOWED.repeated(4).left(63) + QLatin1Char('x'), QString()},
        CreateCase{"SixtyFive", ALLOWED.repeated(4).left(64) + QLatin1Char('x'), QStringLiteral("The group name is not valid")},
        CreateCase{"At", QStringLiteral("a@b"), QStringLiteral("The group name is not valid")},
        CreateCase{"Slash", QStringLiteral("a/b"), QStringLiteral("The group name is not valid")},
        CreateCase{"All", QStringLiteral("All"), QStringLiteral("The group name already exists")},
        CreateCase{"AllTranslated", QStringLiteral("Everyone"), QStringLiteral("The group name already exists")},
        CreateCase{"Existing", QStringLiteral("Work"), QStringLiteral("The group name already exists")},
        CreateCase{"Trimmed", QStringLiteral("  Friends "), QString()},
        CreateCase{"NoChangeableMember", QStringLiteral("Friends"), QStringLiteral("We were unable to create this group"),
                   false}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// OK needs both a name and a member: a name alone, or a member with the name cleared, leaves it
// off, and Return then does nothing.
TEST_F(Windows, TheCreateWindowNeedsANameAndAMember)
{
    auto* window = openCreate();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Group"));
    EXPECT_EQ(window->buttonOK->text(), QStringLiteral("Add"));
    EXPECT_TRUE(nameOf(window)->getGroupName().isEmpty());
    typeName(window, QStringLiteral("Friends"));
    EXPECT_FALSE(window->buttonOK->isEnabled());
    choose(window->contactSelection, {"Bob"});
    EXPECT_TRUE(window->buttonOK->isEnabled());
    window->groupNameEdit->textGroupName->clear();
    EXPECT_FALSE(window->buttonOK->isEnabled());
    QTest::keyClick(window->groupNameEdit->textGroupName, Qt::Key_Return);
    test_support::waitPeriod(5);
    EXPECT_TRUE(window->isVisible()) << "Return with OK off does nothing";
    EXPECT_TRUE(rosterChanges().isEmpty());

    // R/D passes the enabled check but fails the name rules when OK is clicked.
    typeName(window, QStringLiteral("R/D"));
    window->buttonOK->click();
    EXPECT_EQ(window->groupNameEdit->labelErrorMessage->text(), QStringLiteral("The group name is not valid"));
    // The error stays while the name is edited.
    QTest::keyClicks(window->groupNameEdit->textGroupName, QStringLiteral("x"));
    EXPECT_EQ(window->groupNameEdit->labelErrorMessage->text(), QStringLiteral("The group name is not valid"));
    ui_test::ShippedLook look;
    ui_test::saveScreenshot(window, QStringLiteral("pickers-create-group-invalid-name.png"));
}

// One edit case: the typed name, the chosen rows removed first, the expected error (empty means
// updated), and the roster changes expected, which are empty when the name is rejected.
struct EditCase {
    const char* name;
    QString typed;
    QStringList removed;  // members taken out
    QString error;        // empty: updated
    QStringList changes;
};

class EditGroupNames : public Windows, public ::testing::WithParamInterface<EditCase>
{
};

// The edit window opens on Family with its name filled in and its members preselected, so OK is on
// at once. The name is checked only when it differs from Family, so keeping it and removing Carol
// is accepted and sends only Carol's change, leaving her in Work.
TEST_P(EditGroupNames, AreCheckedOnlyWhenChanged)
{
    const EditCase& row = GetParam();
    auto* window = openEdit(QStringLiteral("Family"));
    ASSERT_TRUE(window);
    EXPECT_EQ(nameOf(window)->getGroupName(), QStringLiteral("Family"));
    EXPECT_EQ(rows(window->contactSelection->listSelectedContacts), (QStringList{"Bob", "Carol"}));
    EXPECT_TRUE(window->buttonOK->isEnabled());
    if (!row.removed.isEmpty()) {
        highlight(window->contactSelection->listSelectedContacts, row.removed);
        window->contactSelection->buttonRemoveContact->click();
    }
    typeName(window, row.typed);
    QPointer<QWidget> alive = window;
    window->buttonOK->click();
    test_support::processEventsFor(5);
    if (row.error.isEmpty()) {
        EXPECT_TRUE(waitForDeletion(alive));
    } else {
        ASSERT_TRUE(alive);
        EXPECT_EQ(window->groupNameEdit->labelErrorMessage->text(), row.error);
    }
    EXPECT_EQ(rosterChanges(), row.changes);
}

// Kin renames Family in both members' groups and keeps Carol's Work; Work, All and blanks are
// rejected, with messages worded differently from the create window's.
INSTANTIATE_TEST_SUITE_P(
    Table, EditGroupNames,
    ::testing::Values(
        EditCase{"UnchangedWithAMemberRemoved", QStringLiteral("Family"), {"Carol"}, QString(),
                 {"carol@velmora.test Work"}},
        EditCase{"Renamed", QStringLiteral("Kin"), {}, QString(),
                 {"bob@velmora.test Kin", "carol@velmora.test Kin,Work"}},
        EditCase{"ToAnotherGroup", QStringLiteral("Work"), {}, QStringLiteral("A group with this name already exists"), {}},
        EditCase{"ToAll", QStringLiteral("All"), {}, QStringLiteral("Please enter a valid groupname"), {}},
        EditCase{"ToBlanks", QStringLiteral("   "), {}, QStringLiteral("Please enter a valid groupname"), {}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Removing every member turns OK off, and calling the OK handler directly still sends no change.
TEST_F(Windows, AGroupCannotBeEmptiedThroughTheEditWindow)
{
    auto* window = openEdit(QStringLiteral("Family"));
    ASSERT_TRUE(window);
    highlight(window->contactSelection->listSelectedContacts, {"Bob", "Carol"});
    window->contactSelection->buttonRemoveContact->click();
    EXPECT_FALSE(window->buttonOK->isEnabled());
    controllerOf(window)->onButtonOKClicked();
    EXPECT_TRUE(rosterChanges().isEmpty());
}

// ------------------------------------------------------------ send contacts

TEST_F(Windows, SendContactsWalksItsTwoStepsAndSendsOneMessage)
{
    opener()->OpenSendContactsWindow(contact("bob"));
    test_support::processEventsFor(5);
    const QList<QWidget*> found = windowsTitled(QStringLiteral("Send contacts to: Bob"));
    ASSERT_EQ(found.size(), 1);
    auto* window = qobject_cast<desktop_ui::ContactSelectionWindow*>(found.first());
    auto* wizard = window->findChild<desktop_ui::SendContactsSelectionController*>();
    ASSERT_TRUE(wizard);
    EXPECT_EQ(window->buttonOK->text(), QStringLiteral("Next"));
    EXPECT_FALSE(window->buttonOK->isEnabled());
    // D is picked first, yet the sent items list carol before dave, in address order.
    choose(window->contactSelection, {"D <\"&>", "Carol"});
    ASSERT_TRUE(window->buttonOK->isEnabled());
    window->buttonOK->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Send contacts (2/2)"));
    EXPECT_EQ(window->buttonOK->text(), QStringLiteral("Send contacts"));
    EXPECT_EQ(window->buttonCancel->text(), QStringLiteral("Back"));
    EXPECT_EQ(window->mainStackedWidget->currentWidget(), wizard->messagePage());
    EXPECT_TRUE(window->buttonOK->isEnabled()) << "an empty text may be sent";
    QTest::keyClicks(wizard->messagePage()->txtMessageData, QStringLiteral("meet <them> & \"us\""));
    // Back returns to the first page with the chosen rows still in their picking order.
    window->buttonCancel->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Send contacts to: Bob"));
    EXPECT_EQ(rows(window->contactSelection->listSelectedContacts), (QStringList{"D <\"&>", "Carol"}));
    window->buttonOK->click();
    // The text typed before going back survives the round trip.
    EXPECT_EQ(wizard->messageController()->getMessage(), QStringLiteral("meet <them> & \"us\""));

    QPointer<QWidget> alive = window;
    window->buttonOK->click();
    EXPECT_TRUE(waitForDeletion(alive));
    QList<QDomElement> sent;
    // Only message stanzas are collected, so any other traffic sent in the meantime is ignored.
    for (const auto& stanza : channel->sent) {
        const QDomElement root = roster_testing::rootOf(stanza);
        if (root.tagName() == QLatin1String("message"))
            sent << root;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().attribute(QStringLiteral("to")), QStringLiteral("bob@velmora.test"));
    // The body and the item names are read back through the DOM exactly as typed, so the special
    // characters survive the XML round trip.
    EXPECT_EQ(sent.first().firstChildElement(QStringLiteral("body")).text(), QStringLiteral("meet <them> & \"us\""));
    const QDomElement x = sent.first().firstChildElement(QStringLiteral("x"));
    // The contacts travel in a roster exchange x element, one item per contact carrying its jid
    // and name.
    EXPECT_EQ(x.attribute(QStringLiteral("xmlns")), QStringLiteral("http://jabber.org/protocol/rosterx"));
    QStringList items;
    for (QDomElement entry = x.firstChildElement(QStringLiteral("item")); !entry.isNull();
         entry = entry.nextSiblingElement(QStringLiteral("item")))
        items << entry.attribute(QStringLiteral("jid")) + QLatin1Char(' ') + entry.attribute(QStringLiteral("name"));
    EXPECT_EQ(items, (QStringList{"carol@velmora.test Carol", "dave@velmora.test D <\"&>"}));
}

TEST_F(Windows, SendContactsCancelClosesOnTheFirstStep)
{
    opener()->OpenSendContactsWindow(contact("carol"));
    test_support::processEventsFor(5);
    const QList<QWidget*> found = windowsTitled(QStringLiteral("Send contacts to: Carol"));
    ASSERT_EQ(found.size(), 1);
    QPointer<QWidget> window = found.first();
    qobject_cast<desktop_ui::ContactSelectionWindow*>(window.data())->buttonCancel->click();
    // Cancel on the first step closes the wizard instead of going back, and nothing is sent.
    EXPECT_TRUE(waitForDeletion(window));
    EXPECT_TRUE(channel->sent.isEmpty());
}

// ------------------------------------------------------------ editors

TEST(MessageEditor, KeepsAtMostItsLengthTypedOrPasted)
{
    desktop_ui::SendContactWidget page(nullptr);
    desktop_ui::SendContactWidgetController controller(&page);
    QSignalSpy hasText(&controller, &desktop_ui::SendContactWidgetController::textMessageHasText);
    auto* editor = page.txtMessageData;
    // The editor holds at most 1024 characters.
    EXPECT_EQ(editor->maximumTextLength(), 1024);
    QTest::keyClicks(editor, QStringLiteral("  "));
    ASSERT_FALSE(hasText.isEmpty());
    // Blanks alone count as no text.
    EXPECT_FALSE(hasText.last().first().toBool()) << "blanks are no text";
    editor->setPlainText(QString(1023, QLatin1Char('a')));
    editor->moveCursor(QTextCursor::End);
    // 1023 a's plus the typed bcd keep only the b, reaching 1024 characters; the rest is dropped.
    QTest::keyClicks(editor, QStringLiteral("bcd"));
    EXPECT_EQ(controller.getMessage(), QString(1023, QLatin1Char('a')) + QLatin1Char('b'));
    EXPECT_TRUE(hasText.last().first().toBool());
    editor->clear();
    QApplication::clipboard()->setText(QString(2000, QLatin1Char('p')));
    editor->paste();
    // A 2000-character paste is cut down to 1024.
    EXPECT_EQ(controller.getMessage().size(), 1024);
}

TEST(GroupNameEditor, ReportsEveryChangeAndReturn)
{
    desktop_ui::GroupNameEditorWidget widget(nullptr);
    desktop_ui::GroupNameEditorWidgetController controller(&widget);
    QSignalSpy changed(&controller, &desktop_ui::GroupNameEditorWidgetController::notifyGroupNameChanged);
    QSignalSpy returned(&controller, &desktop_ui::GroupNameEditorWidgetController::notifyGroupNameReturnPressed);
    EXPECT_TRUE(widget.labelErrorMessage->text().isEmpty());
    // Return is reported even when the name is empty.
    QTest::keyClick(widget.textGroupName, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1) << "also when empty";
    QTest::keyClicks(widget.textGroupName, QStringLiteral("x"));
    QTest::keyClick(widget.textGroupName, Qt::Key_Backspace);
    // Typing x and then Backspace signals twice, the second time with the empty name.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).first().toString(), QStringLiteral("x"));
    EXPECT_EQ(changed.at(1).first().toString(), QString());
    controller.setGroupName(QStringLiteral(" Friends "));
    controller.setGroupName(QStringLiteral(" Friends "));
    // The second, identical setGroupName changes nothing and does not signal, so the count rises
    // by one, to 3.
    EXPECT_EQ(changed.count(), 3);
    // The name comes back untrimmed.
    EXPECT_EQ(controller.getGroupName(), QStringLiteral(" Friends "));
    controller.setErrorMessage(QStringLiteral("<b>no</b>"));
    // Plain text format, so the markup is shown literally rather than rendered.
    EXPECT_EQ(widget.labelErrorMessage->textFormat(), Qt::PlainText);
    QTest::keyClicks(widget.textGroupName, QStringLiteral("y"));
    // Typing leaves the error message in place.
    EXPECT_EQ(widget.labelErrorMessage->text(), QStringLiteral("<b>no</b>"));
}

} // namespace
