// The contact picker offscreen on alice's roster over the command bus: the
// order of the rows, the place of a late contact, the selection limit, the
// presences held back and the contacts that wait for a capability, the count
// signal, renames, and one set of connections however often it is filled.
#include "calltesting.h"
#include "pickertesting.h"
#include "testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace picker_testing;
using desktop_ui::ConferenceCallSelectionController;
using desktop_ui::ContactSelectionWidgetController;
using desktop_ui::GroupChatSelectionController;

// Both capability extensions in one ext attribute, so a contact announcing it qualifies for the
// group chat and the group call pickers alike; tests that need only one of them pass GROUPCHAT or
// VOICE alone.
const QString ABLE = GROUPCHAT + QLatin1Char(' ') + VOICE;

// Six contacts on alice's roster: Dave, Bob and Carol on the own server (Bob and Carol in Family),
// and Xena, Yves and Zoe on the icq, aim and yahoo addresses, of which the base fixture starts
// only the aim and icq gateways.
class Picker : public PickersOnTheBus
{
protected:
    void SetUp() override
    {
        // The base setup signs in and starts the gateways first, so the roster below is loaded
        // with the gateway list already known.
        PickersOnTheBus::SetUp();
        // Loaded out of name order, with Dave first, so the row order checked later has to come
        // from the picker's sorting and not from arrival.
        loadRoster(item(QStringLiteral("dave@velmora.test"), QStringLiteral("Dave"))
                   + item(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("Family"))
                   + item(QStringLiteral("carol@velmora.test"), QStringLiteral("Carol"), QStringLiteral("Family"))
                   + item(QStringLiteral("xena@icq.velmora.test"), QStringLiteral("Xena"))
                   + item(QStringLiteral("yves@aim.velmora.test"), QStringLiteral("Yves"))
                   + item(QStringLiteral("zoe@yahoo.velmora.test"), QStringLiteral("Zoe")));
        // Every contact is online on resource a with both extensions; a test then changes one
        // contact's presence to see a picker react.
        for (const char* jid : {"dave@velmora.test/a", "bob@velmora.test/a", "carol@velmora.test/a",
                                "xena@icq.velmora.test/a", "yves@aim.velmora.test/a", "zoe@yahoo.velmora.test/a"})
            presence(QString::fromLatin1(jid), QString(), caps(ABLE));
    }

    // Members 1 to n, one roster push each.
    void addMembers(int n)
    {
        // Pushed one at a time, each with its own third argument m1, m2 and so on; no presence is
        // sent here, so callers send one with the extension the picker under test needs.
        for (int i = 1; i <= n; ++i)
            push(item(QStringLiteral("m%1@velmora.test").arg(i), QStringLiteral("Member %1").arg(i)), QString(),
                 QStringLiteral("m%1").arg(i));
    }

    // Builds the create-group window and its controller directly, with nothing preselected,
    // instead of going through the window opener; the parentless window is closed by the base
    // TearDown along with every other top-level widget.
    desktop_ui::CreateGroupController* openCreateGroup()
    {
        auto* window = new desktop_ui::GroupWindow(nullptr);
        auto* controller = new desktop_ui::CreateGroupController(window, {});
        show(window);
        return controller;
    }
};

// Rows are name-sorted within the own network, and each gateway's block follows in the order of
// the gateway address: Yves on aim precedes Xena on icq, although X sorts before Y.
TEST_F(Picker, OwnNetworkFirstThenEachGatewayInTheOrderOfItsAddress)
{
    auto* group = openCreateGroup();
    // aim.velmora.test sorts before icq.velmora.test; yahoo is no gateway of
    // the server, so Zoe is not offered.
    EXPECT_EQ(rows(group->window()->contactSelection->listAvailableContacts),
              (QStringList{"Bob", "Carol", "Dave", "Yves", "Xena"}));
    // Nothing is preselected and nothing is highlighted, so neither arrow button has anything to
    // move.
    EXPECT_TRUE(rows(group->window()->contactSelection->listSelectedContacts).isEmpty());
    EXPECT_FALSE(group->window()->contactSelection->buttonAddContact->isEnabled());
    EXPECT_FALSE(group->window()->contactSelection->buttonRemoveContact->isEnabled());
}

// One late-arrival case: the test name, the pushed jid and display name, and the full list of
// available rows expected after the push.
struct LateCase {
    const char* name;
    const char* jid;
    const char* text;
    QStringList expected;
};

class LateContact : public Picker, public ::testing::WithParamInterface<LateCase>
{
};

// The contact is pushed after the window is open, so it takes the insertion path rather than the
// initial sorted fill; the comparison ignores case, and on a tie the newcomer goes before the
// existing row.
TEST_P(LateContact, StandsBeforeTheFirstOfItsNetworkWithAnEqualOrGreaterName)
{
    const LateCase& row = GetParam();
    auto* group = openCreateGroup();
    // No presence follows the push, yet the create-group picker still offers the contact, as every
    // expected list shows.
    push(item(QString::fromUtf8(row.jid), QString::fromUtf8(row.text)));
    EXPECT_EQ(rows(group->window()->contactSelection->listAvailableContacts), row.expected);
}

// aaron precedes Bob; carl stops before Carol because l sorts before o; CAROL ties with Carol
// ignoring case and goes first; Zed passes every own-network name and lands before the gateway
// rows; Abe opens the aim block; Quin's yahoo network has no rows, so he is appended last, even
// though Zoe, also on yahoo, was left out of the initial fill.
INSTANTIATE_TEST_SUITE_P(
    Table, LateContact,
    ::testing::Values(
        LateCase{"First", "ann@velmora.test", "aaron", {"aaron", "Bob", "Carol", "Dave", "Yves", "Xena"}},
        LateCase{"Between", "eve@velmora.test", "carl", {"Bob", "carl", "Carol", "Dave", "Yves", "Xena"}},
        LateCase{"EqualIgnoringCase", "eve@velmora.test", "CAROL", {"Bob", "CAROL", "Carol", "Dave", "Yves", "Xena"}},
        LateCase{"LastOfItsNetwork", "eve@velmora.test", "Zed", {"Bob", "Carol", "Dave", "Zed", "Yves", "Xena"}},
        LateCase{"InAGateway", "abe@aim.velmora.test", "Abe", {"Bob", "Carol", "Dave", "Abe", "Yves", "Xena"}},
        LateCase{"NetworkWithoutRows", "quin@yahoo.velmora.test", "Quin",
                 {"Bob", "Carol", "Dave", "Yves", "Xena", "Quin"}}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// Six chosen: one more may be added, two may not; a double click with two
// highlighted adds nothing; with seven the Add button stays off.
TEST_F(Picker, TheGroupCallTakesSevenAtMost)
{
    // Nine members, each announcing only the voice extension, which is enough for the group call
    // picker.
    addMembers(9);
    QList<std::shared_ptr<shared::ContactBase>> six;
    for (int i = 1; i <= 9; ++i) {
        presence(QStringLiteral("m%1@velmora.test/a").arg(i), QString(), caps(VOICE));
        // The presence comes before the wizard opens, so the six preselected members already
        // qualify for the call.
        if (i <= 6)
            six << contact(QStringLiteral("m%1").arg(i));
    }
    auto* call = openWizard<ConferenceCallSelectionController>(six);
    auto* picker = call->window()->contactSelection;
    // Six of the seven allowed are chosen, so OK is on.
    ASSERT_EQ(rows(picker->listSelectedContacts).size(), 6);
    EXPECT_TRUE(call->window()->buttonOK->isEnabled());
    EXPECT_EQ(call->window()->buttonOK->text(), QStringLiteral("Start group call"));
    EXPECT_EQ(call->window()->windowTitle(), QStringLiteral("Start Group Call"));

    // Six chosen plus one highlighted makes 7, which fits; six plus two makes 8, which does not,
    // so the Add button follows the number of highlighted rows and not merely whether any row is
    // highlighted.
    highlight(picker->listAvailableContacts, {"Member 7"});
    EXPECT_TRUE(picker->buttonAddContact->isEnabled());
    highlight(picker->listAvailableContacts, {"Member 7", "Member 8"});
    EXPECT_FALSE(picker->buttonAddContact->isEnabled());
    QSignalSpy changes(call->pickerController(), &ContactSelectionWidgetController::selectedContactsChanged);
    // The signal is emitted straight from the list rather than through a mouse click, so the
    // two-row highlight set above is still in place when the double click is handled.
    Q_EMIT picker->listAvailableContacts->itemDoubleClicked(rowNamed(picker->listAvailableContacts, "Member 8"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(rows(picker->listSelectedContacts).size(), 6);

    highlight(picker->listAvailableContacts, {"Member 7"});
    picker->buttonAddContact->click();
    ASSERT_EQ(changes.count(), 1);
    // The count signal carries the new number chosen, here 7.
    EXPECT_EQ(changes.first().first().toInt(), 7);
    EXPECT_TRUE(call->window()->buttonOK->isEnabled());
    highlight(picker->listAvailableContacts, {"Bob"});
    EXPECT_FALSE(picker->buttonAddContact->isEnabled());

    // What a user sees: seven chosen, "Add >>" off, "Start group call".
    ui_test::ShippedLook look;
    // Taken once the seven-contact state has been reached, inside the scope of the look object
    // declared just above.
    ui_test::saveScreenshot(call->window(), QStringLiteral("pickers-group-call-seven-selected.png"));
}

// Eight preselected contacts exceed the limit of seven, yet all of them are shown as chosen; the
// limit is applied to OK instead, which turns on once one is removed and seven remain.
TEST_F(Picker, EightPreselectedStandInTheSelectionWithOkOff)
{
    QList<std::shared_ptr<shared::ContactBase>> eight;
    addMembers(8);
    for (int i = 1; i <= 8; ++i) {
        presence(QStringLiteral("m%1@velmora.test/a").arg(i), QString(), caps(VOICE));
        eight << contact(QStringLiteral("m%1").arg(i));
    }
    auto* call = openWizard<ConferenceCallSelectionController>(eight);
    EXPECT_EQ(rows(call->window()->contactSelection->listSelectedContacts).size(), 8);
    EXPECT_FALSE(call->window()->buttonOK->isEnabled());
    highlight(call->window()->contactSelection->listSelectedContacts, {"Member 8"});
    call->window()->contactSelection->buttonRemoveContact->click();
    EXPECT_TRUE(call->window()->buttonOK->isEnabled());
}

// The group chat picker drops a contact whose show is xa, while the group call picker keeps it;
// going unavailable removes the contact from both.
TEST_F(Picker, XaLeavesTheGroupChatPickerOnlyAndOfflineBoth)
{
    auto* chat = openWizard<GroupChatSelectionController>();
    auto* call = openWizard<ConferenceCallSelectionController>();
    auto* chatList = chat->window()->contactSelection->listAvailableContacts;
    auto* callList = call->window()->contactSelection->listAvailableContacts;
    ASSERT_TRUE(rowNamed(chatList, "Bob"));
    ASSERT_TRUE(rowNamed(callList, "Bob"));
    // The extensions are unchanged, so only the xa show can explain Bob leaving the group chat
    // list.
    presence(QStringLiteral("bob@velmora.test/a"), QString(), QStringLiteral("<show>xa</show>") + caps(ABLE));
    EXPECT_FALSE(rowNamed(chatList, "Bob"));
    EXPECT_TRUE(rowNamed(callList, "Bob"));
    presence(QStringLiteral("bob@velmora.test/a"), QStringLiteral("type='unavailable'"));
    EXPECT_FALSE(rowNamed(chatList, "Bob"));
    EXPECT_FALSE(rowNamed(callList, "Bob"));
    // Back online: once, at its place, however often it says so.
    presence(QStringLiteral("bob@velmora.test/a"), QString(), caps(ABLE));
    // This second presence, away, must neither add a second row nor drop Bob from the group chat
    // list; he is back at the top, which is his sorted place, and is not appended.
    presence(QStringLiteral("bob@velmora.test/a"), QString(), QStringLiteral("<show>away</show>") + caps(ABLE));
    EXPECT_EQ(rows(chatList), (QStringList{"Bob", "Carol", "Dave", "Yves", "Xena"}));
    EXPECT_EQ(rows(callList), (QStringList{"Bob", "Carol", "Dave", "Yves", "Xena"}));
}

// The group call could otherwise start with one contact.
TEST_F(Picker, AChosenContactGoingOfflineIsCountedAndTurnsOkOff)
{
    // Two chosen contacts meet the call's minimum, so OK starts on.
    auto* call = openWizard<ConferenceCallSelectionController>({contact("carol"), contact("bob")});
    ASSERT_TRUE(call->window()->buttonOK->isEnabled());
    QSignalSpy changes(call->pickerController(), &ContactSelectionWidgetController::selectedContactsChanged);
    QSignalSpy conferences(&calls_testing::callWorld().manager,
                           &calls_testing::RecordingCallManager::notifyConferenceCallStarted);
    // Bob going unavailable takes him out of the selection and out of the handed-out list; the
    // count signal fires once, carrying the new count of 1.
    presence(QStringLiteral("bob@velmora.test/a"), QStringLiteral("type='unavailable'"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toInt(), 1);
    EXPECT_FALSE(call->window()->buttonOK->isEnabled());
    EXPECT_EQ(keysOf(call->getBaseContactSelectedList()), QStringList{"carol@velmora.test"});
    EXPECT_EQ(rows(call->window()->contactSelection->listSelectedContacts), QStringList{"Carol"});
    // OK checks the rule again, whatever the button said.
    QPointer<QWidget> window = call->window();
    // Called directly because the disabled button would ignore a click.
    call->on_buttonOKClicked();
    // Lets queued work run before checking that no call started and that the window still exists.
    test_support::waitPeriod(5);
    EXPECT_EQ(conferences.count(), 0);
    EXPECT_TRUE(window);
}

// A roster push with subscription remove deletes Bob, shrinking the selection to Carol alone; one
// is below the group chat's minimum of two, so OK turns off.
TEST_F(Picker, AChosenContactLeavingTheRosterIsCounted)
{
    auto* chat = openWizard<GroupChatSelectionController>({contact("bob"), contact("carol")});
    QSignalSpy changes(chat->pickerController(), &ContactSelectionWidgetController::selectedContactsChanged);
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toInt(), 1);
    EXPECT_EQ(rows(chat->window()->contactSelection->listSelectedContacts), QStringList{"Carol"});
    EXPECT_FALSE(chat->window()->buttonOK->isEnabled());
}

// Fay arrives after the wizard opened and announces only voice; the group chat picker keeps her
// key in its held-back set instead of showing her, then inserts her at her sorted place once the
// group chat extension appears.
TEST_F(Picker, ALateContactWithoutTheBitWaitsUntilItHasIt)
{
    auto* chat = openWizard<GroupChatSelectionController>();
    auto* list = chat->window()->contactSelection->listAvailableContacts;
    push(item(QStringLiteral("fay@velmora.test"), QStringLiteral("Fay")));
    presence(QStringLiteral("fay@velmora.test/a"), QString(), caps(VOICE));
    EXPECT_FALSE(rowNamed(list, "Fay"));
    EXPECT_TRUE(chat->pickerController()->heldBackKeys().contains("fay@velmora.test"));
    presence(QStringLiteral("fay@velmora.test/a"), QString(), caps(ABLE));
    EXPECT_EQ(rows(list), (QStringList{"Bob", "Carol", "Dave", "Fay", "Yves", "Xena"}));
    // A later dnd presence with the same extensions must not insert her a second time.
    presence(QStringLiteral("fay@velmora.test/a"), QString(), QStringLiteral("<show>dnd</show>") + caps(ABLE));
    EXPECT_EQ(rows(list).count("Fay"), 1);
}

// The rows keep the order of picking, Xena then Carol, while the handed-out list is sorted by bare
// address, so carol comes before xena; with one chosen, OK stays off.
TEST_F(Picker, TheChosenAreHandedOutInAddressOrder)
{
    auto* chat = openWizard<GroupChatSelectionController>();
    auto* picker = chat->window()->contactSelection;
    highlight(picker->listAvailableContacts, {"Xena"});
    picker->buttonAddContact->click();
    EXPECT_FALSE(chat->window()->buttonOK->isEnabled());
    highlight(picker->listAvailableContacts, {"Carol"});
    picker->buttonAddContact->click();
    EXPECT_TRUE(chat->window()->buttonOK->isEnabled());
    EXPECT_EQ(rows(picker->listSelectedContacts), (QStringList{"Xena", "Carol"}));
    EXPECT_EQ(keysOf(chat->getBaseContactSelectedList()),
              (QStringList{"carol@velmora.test", "xena@icq.velmora.test"}));
    // Removed: at the end of the offered ones, after the other networks.
    highlight(picker->listSelectedContacts, {"Carol"});
    EXPECT_TRUE(picker->buttonRemoveContact->isEnabled());
    picker->buttonRemoveContact->click();
    // Unlike a late contact, a removed one is appended after the gateway rows instead of being
    // sorted back into its network.
    EXPECT_EQ(rows(picker->listAvailableContacts), (QStringList{"Bob", "Dave", "Yves", "Carol"}));
    // The removed row has left the selection list, so nothing there is highlighted.
    EXPECT_FALSE(picker->buttonRemoveContact->isEnabled());
}

// Bob, still offered, is renamed Zack and moves after Dave; Carol, already chosen, is renamed Alma
// in her selection row; the push that changes only the case of Dave's name leaves his row reading
// Dave, as the expected rows show.
TEST_F(Picker, ARenamedContactMovesOrIsRenamedInPlaceWhenChosen)
{
    auto* group = openCreateGroup();
    auto* picker = group->window()->contactSelection;
    highlight(picker->listAvailableContacts, {"Carol"});
    picker->buttonAddContact->click();
    push(item(QStringLiteral("bob@velmora.test"), QStringLiteral("Zack"), QStringLiteral("Family")));
    push(item(QStringLiteral("carol@velmora.test"), QStringLiteral("Alma"), QStringLiteral("Family")), QString(),
         QStringLiteral("push2"));
    push(item(QStringLiteral("dave@velmora.test"), QStringLiteral("DAVE")), QString(), QStringLiteral("push3"));
    EXPECT_EQ(rows(picker->listAvailableContacts), (QStringList{"Dave", "Zack", "Yves", "Xena"}));
    EXPECT_EQ(rows(picker->listSelectedContacts), QStringList{"Alma"});
    EXPECT_EQ(keysOf(group->getBaseContactSelectedList()), QStringList{"carol@velmora.test"});
}

// Counts the roster's and each contact's connections before and after filling one picker twice, so
// that a refill neither doubles a connection nor keeps one to a contact it no longer offers.
TEST_F(Picker, FillingTwiceLeavesOneSetOfConnections)
{
    auto* roster = roster::RosterManager::getInstance();
    // Taken before any picker exists, as the baseline that the later checks add one to.
    const int added = Receivers::of(roster, SIGNAL(notifyContactAdded(std::shared_ptr<roster::Contact>)));
    const int removed = Receivers::of(roster, SIGNAL(notifyContactRemoved(std::shared_ptr<object_library::JabberId>)));
    const auto bob = contact("bob");
    const int presences = Receivers::of(bob.get(), SIGNAL(notifyPresenceUpdated(shared::ContactBase)));
    desktop_ui::ContactSelectionWidget view(nullptr);
    auto* picker = new ContactSelectionWidgetController(&view);
    const QList<std::shared_ptr<shared::ContactBase>> contacts{bob, contact("carol")};
    picker->initialize(contacts, {}, false, 0);
    // Refilled with Bob alone: Carol's presence connection must be dropped, and Bob's must stay
    // single.
    picker->initialize({bob}, {}, false, 0);
    EXPECT_EQ(rows(view.listAvailableContacts), QStringList{"Bob"});
    EXPECT_EQ(Receivers::of(roster, SIGNAL(notifyContactAdded(std::shared_ptr<roster::Contact>))), added + 1);
    EXPECT_EQ(Receivers::of(roster, SIGNAL(notifyContactRemoved(std::shared_ptr<object_library::JabberId>))),
              removed + 1);
    EXPECT_EQ(Receivers::of(bob.get(), SIGNAL(notifyPresenceUpdated(shared::ContactBase))), presences + 1);
    EXPECT_EQ(Receivers::of(contact("carol").get(), SIGNAL(notifyPresenceUpdated(shared::ContactBase))), presences);
    // cleanup drops the picker's connections, bringing the counts back to their baselines.
    picker->cleanup();
    EXPECT_EQ(Receivers::of(roster, SIGNAL(notifyContactAdded(std::shared_ptr<roster::Contact>))), added);
    EXPECT_EQ(Receivers::of(bob.get(), SIGNAL(notifyPresenceUpdated(shared::ContactBase))), presences);
}

// Gus announces only the group chat extension; the check confirms that the capability bit tested
// here is clear, and prints the value if it is not. Although preselected, he is left out of both
// lists, and Bob alone is below the call's minimum, so OK is off.
TEST_F(Picker, ContactsWithoutTheCapabilityAreNotOfferedEvenPreselected)
{
    push(item(QStringLiteral("gus@velmora.test"), QStringLiteral("Gus")));
    presence(QStringLiteral("gus@velmora.test/a"), QString(), caps(GROUPCHAT));
    ASSERT_TRUE(contact("gus"));
    EXPECT_EQ(contact("gus")->getCapabilities() & 0x10, 0u) << contact("gus")->getCapabilities();
    auto* call = openWizard<ConferenceCallSelectionController>({contact("gus"), contact("bob")});
    EXPECT_EQ(rows(call->window()->contactSelection->listSelectedContacts), QStringList{"Bob"});
    EXPECT_FALSE(rowNamed(call->window()->contactSelection->listAvailableContacts, "Gus"));
    EXPECT_FALSE(call->window()->buttonOK->isEnabled());
}

} // namespace
