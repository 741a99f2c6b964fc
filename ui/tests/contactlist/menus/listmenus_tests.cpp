// The group, phone-entry, list, selection and add-participant menus
// offscreen on alice's roster, with presences (and their capabilities) as
// the server delivers them: what each shows, what each entry does, and
// names with "&" or markup.
#include "calltesting.h"
#include "menusonthebus.h"
#include "uitestsupport.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "roster/roster.h"
#include "testsupport.h"

#include <QLabel>
#include "object_library/jabberid.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/notices/notificationmanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/contactlist/contactlistactionmenu.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QSignalSpy>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

using desktop_ui::SafeMenu;
using menu_testing::shown;

// Caps element appended to a presence; bob, dave, carol, fred, gina and alice's own phone resource
// announce it, and erin's presence alone goes without it, which is why erin never shows as able in
// the group and selection menus below.
const QString GROUPCHAT_CAPS =
    QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='velmora:caps' ver='1' ext='groupchat-v1'/>");

// Family: bob and dave, both able to group chat; Work: carol (extended
// away, but announcing group chat) and erin (not able); "R&D" holds nobody
// able; fred and gina on another network, in no group; alice herself.
const QString ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Family</group></item>"
    "<item jid='dave@velmora.test' name='Dave' subscription='both'><group>Family</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Work</group></item>"
    "<item jid='erin@velmora.test' name='&lt;b&gt;x&lt;/b&gt;' subscription='both'><group>Work</group>"
    "<group>R&amp;D</group></item>"
    "<item jid='fred@icq.velmora.test' name='Fred' subscription='both'/>"
    "<item jid='gina@icq.velmora.test' name='Gina' subscription='both'/>"
    "<item jid='alice@velmora.test' name='Me' subscription='both'/>");

// Fixture shared by every menu test here: it brings up the account manager, alice's roster and one
// presence per contact, so each test starts from the same mix of able, away and unable contacts.
class ListMenus : public menu_testing::MenusOnTheBus
{
protected:
    // Order matters: the account manager is started before the current user's capabilities are set
    // on it, and the roster is loaded before the presences that refer to its contacts.
    void SetUp() override
    {
        MenusOnTheBus::SetUp();
        account_manager::AccountManager::getInstance()->startup();
        // Default user bits for all tests; a case that needs fewer, such as 0x8 in the group
        // table, overrides them through setUserCapabilities after SetUp.
        setUserCapabilities(0x18);
        loadRoster(ROSTER);
        presence(QStringLiteral("bob@velmora.test/a"), QString(), GROUPCHAT_CAPS);
        // Dave is busy but still announces group chat, so he counts as able and is invited
        // together with bob.
        presence(QStringLiteral("dave@velmora.test/a"), QString(), QStringLiteral("<show>dnd</show>") + GROUPCHAT_CAPS);
        // Carol is extended away: she still counts as able in the group menu and the
        // add-participant list, but the selection's group chat turns her away.
        presence(QStringLiteral("carol@velmora.test/a"), QString(), QStringLiteral("<show>xa</show>") + GROUPCHAT_CAPS);
        // Erin announces nothing, so she is the one unable member of Work and of "R&D".
        presence(QStringLiteral("erin@velmora.test/a"));
        presence(QStringLiteral("fred@icq.velmora.test/a"), QString(), GROUPCHAT_CAPS);
        presence(QStringLiteral("gina@icq.velmora.test/a"), QString(), GROUPCHAT_CAPS);
        // Alice's own resource also announces group chat, yet the add-participant list leaves her
        // out.
        presence(QStringLiteral("alice@velmora.test/phone"), QString(), GROUPCHAT_CAPS);
        // Cleared last, so that the stanzas sent while setting up never appear in what a test
        // checks.
        channel->sent.clear();
    }
    void TearDown() override
    {
        // Shutdown mirrors SetUp: the account manager stops before the base fixture tears down the
        // bus it relies on.
        account_manager::AccountManager::getInstance()->shutdown();
        MenusOnTheBus::TearDown();
    }
    // Replaces the current user's capability bits outright rather than adding to them, so passing
    // 0x8 drops the conference entry that 0x18 brings.
    static void setUserCapabilities(unsigned long bits)
    {
        account_manager::AccountManager::getInstance()->getCurrentUser()->setCapabilities(bits);
    }
    // Looks a group up by its shown name, "All" and "R&D" included; the name is passed as it is,
    // with no escaping of the ampersand.
    static std::shared_ptr<roster::ContactGroup> group(const QString& name) { return roster()->getGroup(name); }
    static QString jid(const char* user)
    {
        return QString::fromUtf8(user) + (QByteArray(user).startsWith("fred") || QByteArray(user).startsWith("gina")
                                              ? QStringLiteral("@icq.velmora.test")
                                              : QStringLiteral("@velmora.test"));
    }
};

// Checks the presences themselves: bob has bit 0x4 and erin does not. The Family query with 0x4
// returns 2, namely bob and dave, so a busy show does not cost dave the bit.
TEST_F(ListMenus, PresencesGiveTheGroupchatBitToTheOnlineContactsThatAnnounceIt)
{
    EXPECT_TRUE(contact(QStringLiteral("bob"))->hasCapability(0x4));
    EXPECT_FALSE(contact(QStringLiteral("erin"))->hasCapability(0x4));
    EXPECT_EQ(manager()->findContacts(QString(), nullptr, 0x4, roster::SORT_BY_NAME, QStringLiteral("Family")).size(),
              2);
}

// The group menus.
struct GroupCase {
    const char* name;
    const char* group;
    // Bits set on the current user before the menu is built.
    unsigned long userBits;
    // Expected result of shown() for the menu, entry by entry, in order.
    QStringList entries;
};

class GroupMenus : public ListMenus, public ::testing::WithParamInterface<GroupCase>
{
};

// Builds a fresh handler and group menu for each row, so no state carries over from one case to
// the next.
TEST_P(GroupMenus, ShowWhatTheGroupAndTheUserAllow)
{
    setUserCapabilities(GetParam().userBits);
    QObject owner;
    auto* handler = new desktop_ui::GroupActionMenuHandler(&owner);
    desktop_ui::GroupActionMenu menu(nullptr, handler, group(QString::fromUtf8(GetParam().group)));
    EXPECT_EQ(shown(&menu), GetParam().entries);
}

// Family has two able members, so its chat and conference entries appear unparenthesised. Work has
// one able member (carol) and "R&D" has none, so both show them in parentheses. With user bits 0x8
// the conference entry drops out. "All" adds "Add Contact..." and parenthesises Send File, Edit
// Group and Delete.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupMenus,
    ::testing::Values(
        GroupCase{"NamedGroupTwoAble", "Family", 0x18,
                  {"Start Group Chat...", "Start Conference Call...", "Send File...", "|", "New Group...",
                   "Edit Group", "Delete"}},
        GroupCase{"NamedGroupOneAble", "Work", 0x18,
                  {"(Start Group Chat...)", "(Start Conference Call...)", "Send File...", "|", "New Group...",
                   "Edit Group", "Delete"}},
        GroupCase{"NamedGroupNoneAbleWithAmpersand", "R&D", 0x18,
                  {"(Start Group Chat...)", "(Start Conference Call...)", "Send File...", "|", "New Group...",
                   "Edit Group", "Delete"}},
        GroupCase{"UserWithoutConferenceCalls", "Family", 0x8,
                  {"Start Group Chat...", "Send File...", "|", "New Group...", "Edit Group", "Delete"}},
        GroupCase{"All", "All", 0x18,
                  {"Start Group Chat...", "Start Conference Call...", "(Send File...)", "|", "Add Contact...", "|",
                   "New Group...", "(Edit Group)", "(Delete)"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// The menu needs both a handler and a group; either one being null leaves it with no actions at
// all, and it does not crash.
TEST_F(ListMenus, AGroupMenuWithoutHandlerOrGroupIsEmpty)
{
    QObject owner;
    desktop_ui::GroupActionMenu noHandler(nullptr, nullptr, group(QStringLiteral("Family")));
    desktop_ui::GroupActionMenu noGroup(nullptr, new desktop_ui::GroupActionMenuHandler(&owner), nullptr);
    EXPECT_TRUE(noHandler.actions().isEmpty());
    EXPECT_TRUE(noGroup.actions().isEmpty());
}

struct GroupActionCase {
    const char* name;
    const char* group;
    // Exact visible text of the entry to trigger.
    const char* entry;
    // Expected outcome string; empty means nothing observable happened.
    const char* outcome;
};

class GroupMenuActions : public ListMenus, public ::testing::WithParamInterface<GroupActionCase>
{
};

// Outcome is created before the trigger so that it records what the entry causes, and processing
// events lets queued window openings happen before the outcome is read.
TEST_P(GroupMenuActions, ReachTheGroupsMembers)
{
    QObject owner;
    desktop_ui::GroupActionMenu menu(nullptr, new desktop_ui::GroupActionMenuHandler(&owner),
                                     group(QString::fromUtf8(GetParam().group)));
    // Entries are found by their visible text, so a row naming a parenthesised entry would still
    // find it.
    QAction* entry = menu_testing::entryNamed(&menu, QString::fromUtf8(GetParam().entry));
    ASSERT_TRUE(entry);
    menu_testing::Outcome outcome;
    entry->trigger();
    test_support::processEventsFor(10);
    EXPECT_EQ(outcome.read(rosterChanges()), QString::fromUtf8(GetParam().outcome));
}

// Send File reaches only bob and dave, the Family members who can receive. Delete in "All" leaves
// the outcome empty: no window opens and no roster change happens.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupMenuActions,
    ::testing::Values(
        GroupActionCase{"GroupChat", "Family", "Start Group Chat...", "group chat bob@velmora.test,dave@velmora.test; window Group chat"},
        GroupActionCase{"ConferenceCall", "Family", "Start Conference Call...",
                        "conference bob@velmora.test,dave@velmora.test"},
        GroupActionCase{"SendFileToThoseWhoReceive", "Family", "Send File...",
                        "window Send File: bob@velmora.test,dave@velmora.test"},
        GroupActionCase{"NewGroup", "Family", "New Group...", "window Add Group"},
        GroupActionCase{"EditGroup", "Family", "Edit Group", "window Edit group"},
        GroupActionCase{"AddContactInAll", "All", "Add Contact...", "window Add/Invite Contact"},
        GroupActionCase{"DeleteInAllDoesNothing", "All", "Delete", ""}),
    [](const ::testing::TestParamInfo<GroupActionCase>& info) { return std::string(info.param.name); });

// One confirmation box is answered "Yes". Each Family member is then pushed with an empty group
// list, as the trailing space after each address shows. The changes are sorted because the test
// does not depend on the order in which they are sent.
TEST_F(ListMenus, DeletingAGroupAsksFirst)
{
    QObject owner;
    desktop_ui::GroupActionMenu menu(nullptr, new desktop_ui::GroupActionMenuHandler(&owner),
                                     group(QStringLiteral("Family")));
    menu_testing::BoxAnswerer answerer({QStringLiteral("Yes")});
    menu_testing::entryNamed(&menu, QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(answerer.texts.size(), 1);
    QStringList changes = rosterChanges();
    changes.sort();
    EXPECT_EQ(changes, (QStringList{"bob@velmora.test ", "dave@velmora.test "}));
}

// Up to five able members chat at once; more go to the selection window.
TEST_F(ListMenus, AGroupOfSixAbleMembersGoesToTheSelectionWindow)
{
    // Adds six members m0 to m5 in a new group "Big"; the third argument gives each push its own
    // id.
    for (int i = 0; i < 6; ++i)
        push(QStringLiteral("<item jid='m%1@velmora.test' name='M%1' subscription='both'><group>Big</group></item>")
                 .arg(i),
             QString(), QStringLiteral("big%1").arg(i));
    QObject owner;
    // Runs with five and then with six members online; in each round, any index at or above the
    // count is sent unavailable. With 5, m5 is offline, so five able members go straight to a
    // group chat. With 6, all six are online, so the selection window opens instead.
    for (int members : {5, 6}) {
        for (int i = 0; i < 6; ++i)
            presence(QStringLiteral("m%1@velmora.test/a").arg(i), i < members ? QString() : QStringLiteral("type='unavailable'"),
                     GROUPCHAT_CAPS);
        desktop_ui::GroupActionMenu menu(nullptr, new desktop_ui::GroupActionMenuHandler(&owner),
                                         group(QStringLiteral("Big")));
        menu_testing::Outcome outcome;
        menu_testing::entryNamed(&menu, QStringLiteral("Start Group Chat..."))->trigger();
        test_support::processEventsFor(10);
        // No roster changes are expected, so the outcome is read against an empty list.
        const QString line = outcome.read({});
        if (members == 5)
            EXPECT_TRUE(line.startsWith(QStringLiteral("group chat m0@velmora.test,"))) << line.toStdString();
        else
            EXPECT_TRUE(line.startsWith(QStringLiteral("window Start Group Chat: m0@velmora.test,"))) << line.toStdString();
        // The address count equals the number of online members, so the unavailable m5 is left out
        // when there are five.
        EXPECT_EQ(line.count(QStringLiteral("@velmora.test")), members) << line.toStdString();
        // Windows are closed between rounds so the second round's outcome cannot pick up the first
        // round's window.
        menu_testing::closeWindows();
    }
}

// The phone-entry menu.
std::shared_ptr<object_library::PhonebookEntry> anna()
{
    // Phone-book entry with a single mobile number, shared by the phone-menu tests.
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Anna"), QStringLiteral("Berg"));
    entry->addPhonebookNumber(
        std::make_shared<object_library::PhonebookNumber>(object_library::PhonebookNumber::MOBILE, "+49 170 1234567"));
    return entry;
}

// Removing Call also removes the separator that followed it, leaving only the three profile
// entries. A menu built for a null entry has no actions.
TEST_F(ListMenus, APhoneEntryOffersCallViewEditDelete)
{
    desktop_ui::PhoneItemActionMenu menu(nullptr, anna());
    EXPECT_EQ(shown(&menu), (QStringList{"Call", "|", "View Profile", "Edit Contact", "Delete"}));
    menu.remAction(SafeMenu::ACTION_CALL);
    EXPECT_EQ(shown(&menu), (QStringList{"View Profile", "Edit Contact", "Delete"}));
    desktop_ui::PhoneItemActionMenu empty(nullptr, nullptr);
    EXPECT_TRUE(empty.actions().isEmpty());
}

struct PhoneCase {
    const char* name;
    const char* entry;
    const char* outcome;
};

class PhoneMenuActions : public ListMenus, public ::testing::WithParamInterface<PhoneCase>
{
};

TEST_P(PhoneMenuActions, ReachTheEntry)
{
    // The helper singleton is created before any entry is triggered.
    desktop_ui::VelmoraOutHelper::getInstance();
    desktop_ui::PhoneItemActionMenu menu(nullptr, anna());
    menu_testing::Outcome outcome;
    menu_testing::entryNamed(&menu, QString::fromUtf8(GetParam().entry))->trigger();
    test_support::processEventsFor(10);
    // Outcome is read with no roster changes, since the phone entry is not on the roster.
    EXPECT_EQ(outcome.read({}), QString::fromUtf8(GetParam().outcome));
}

// For Call, the spaces are stripped from "+49 170 1234567", giving "+491701234567". The name "Anna
// Berg" is wrapped in the isolate marks U+2068 and U+2069. View opens the profile read-only; Edit
// opens it editable.
INSTANTIATE_TEST_SUITE_P(Table, PhoneMenuActions,
                         ::testing::Values(PhoneCase{"Call", "Call", "sip +491701234567 \u2068Anna Berg\u2069"},
                                           PhoneCase{"View", "View Profile", "window Profile; entry:read-only"},
                                           PhoneCase{"Edit", "Edit Contact", "window Profile; entry:editable"}),
                         [](const ::testing::TestParamInfo<PhoneCase>& info) { return std::string(info.param.name); });

// The handler goes with the menu: after the menu is deleted, the guarded pointer reads null.
TEST_F(ListMenus, APhoneMenusHandlerGoesWithTheMenu)
{
    auto* menu = new desktop_ui::PhoneItemActionMenu(nullptr, anna());
    QPointer<desktop_ui::PhoneItemActionMenuHandler> handler = menu->handler();
    ASSERT_TRUE(handler);
    delete menu;
    EXPECT_TRUE(handler.isNull());
}

// The list's own menu.
TEST_F(ListMenus, TheListMenuAddsContactsPhoneContactsAndGroups)
{
    // Each entry is triggered in turn against its own Outcome, and the windows are closed after
    // each one so the next reading starts clean.
    desktop_ui::ContactListMenu menu;
    EXPECT_EQ(shown(&menu), (QStringList{"Add Contact...", "Add Phone Contact...", "|", "New Group..."}));
    const QStringList expected{"window Add/Invite Contact", "window Profile; new:", "window Add Group"};
    int i = 0;
    for (const QString& entry : {"Add Contact...", "Add Phone Contact...", "New Group..."}) {
        menu_testing::Outcome outcome;
        menu_testing::entryNamed(&menu, entry)->trigger();
        test_support::processEventsFor(10);
        EXPECT_EQ(outcome.read({}), expected.at(i++));
        menu_testing::closeWindows();
    }
}

// The selection's menu.
class SelectionMenu : public ListMenus
{
protected:
    // Three rows, of which rows 0 and 1 are selected, so each test can see whether a menu action
    // clears the selection.
    void SetUp() override
    {
        ListMenus::SetUp();
        for (int row = 0; row < 3; ++row)
            model.appendRow(new QStandardItem(QString::number(row)));
        selection.select(model.index(0, 0), QItemSelectionModel::Select);
        selection.select(model.index(1, 0), QItemSelectionModel::Select);
    }
    QStandardItemModel model;
    // Bound to the model declared just above it, which is therefore constructed first.
    QItemSelectionModel selection{&model};
};

// The copy submenu lists the named groups without "All". The shown text doubles the ampersand
// ("R&&D") so that Qt shows a literal "&" instead of making it an accelerator. The action's data
// keeps the real name "R&D".
TEST_F(SelectionMenu, OffersCopyToTheNamedGroupsWithTheirNamesAsTheyAre)
{
    desktop_ui::ContactListMultipleSelectionMenu menu({jid("bob"), jid("carol")}, &selection);
    EXPECT_EQ(shown(&menu),
              (QStringList{"Start groupchat...", "Send File/Message...", "|", "Copy to >", "Delete..."}));
    EXPECT_EQ(shown(menu.copyMenu()), (QStringList{"Family", "R&&D", "Work"}));
    EXPECT_EQ(menu_testing::dataOf(menu.copyMenu()), (QStringList{"Family", "R&D", "Work"}));
}

// Pushes bob, dave, carol and erin again with no groups; fred and gina already had none. Only
// "All" is left, and then the "Copy to >" entry is not offered at all.
TEST_F(SelectionMenu, ARosterWithOnlyAllOffersNoCopy)
{
    int id = 0;
    for (const char* user : {"bob", "dave", "carol", "erin"})
        push(QStringLiteral("<item jid='%1' subscription='both'/>").arg(jid(user)), QString(),
             QStringLiteral("ungroup%1").arg(++id));
    ASSERT_EQ(roster()->getGroups().keys(), QStringList{"All"});
    desktop_ui::ContactListMultipleSelectionMenu menu({jid("bob"), jid("carol")}, &selection);
    EXPECT_EQ(shown(&menu), (QStringList{"Start groupchat...", "Send File/Message...", "|", "Delete..."}));
}

// Each selected contact gets the chosen group added to its current groups. Both bob and dave end
// in "Family,R&D", and the selection is cleared afterwards.
TEST_F(SelectionMenu, CopiesEveryoneToTheGroupOfTheEntryAndClearsTheSelection)
{
    desktop_ui::ContactListMultipleSelectionMenu menu({jid("bob"), jid("dave")}, &selection);
    // Index 1 of the copy submenu is "R&D", following the order Family, R&D, Work.
    QAction* entry = menu.copyMenu()->actions().at(1);
    // A platform theme's accelerator changes the text, not the group.
    entry->setText(QStringLiteral("&R&&D"));
    entry->trigger();
    EXPECT_EQ(rosterChanges(), (QStringList{"bob@velmora.test Family,R&D", "dave@velmora.test Family,R&D"}));
    EXPECT_FALSE(selection.hasSelection());
}

struct GroupchatCase {
    const char* name;
    // Short user names, turned into addresses through jid().
    QStringList users;
    // Expected texts of the message boxes, in the order they appear.
    QStringList boxes;
    const char* outcome;
};

class SelectionGroupchat : public SelectionMenu, public ::testing::WithParamInterface<GroupchatCase>
{
};

TEST_P(SelectionGroupchat, InvitesThoseWhoCanJoin)
{
    QStringList jids;
    for (const QString& user : GetParam().users)
        jids << jid(user.toUtf8().constData());
    desktop_ui::ContactListMultipleSelectionMenu menu(jids, &selection);
    // An empty answer list: the boxes here are notices whose texts are recorded and compared.
    menu_testing::BoxAnswerer answerer({});
    menu_testing::Outcome outcome;
    menu_testing::entryNamed(&menu, QStringLiteral("Start groupchat..."))->trigger();
    test_support::processEventsFor(10);
    EXPECT_EQ(answerer.texts, GetParam().boxes);
    EXPECT_EQ(outcome.read({}), QString::fromUtf8(GetParam().outcome));
}

// Carol being extended away gets a notice, and the chat still starts with bob and dave. With bob
// and carol only one contact is able, so no chat starts. Fred and gina are on the other network,
// so nobody can be added.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionGroupchat,
    ::testing::Values(
        GroupchatCase{"TwoAble", {"bob", "dave"}, {}, "group chat bob@velmora.test,dave@velmora.test; window Group chat"},
        GroupchatCase{"ThreeOneExtendedAway",
                      {"bob", "carol", "dave"},
                      {"Only online, busy and away velmora contacts can be added to a groupchat."},
                      "group chat bob@velmora.test,dave@velmora.test; window Group chat"},
        GroupchatCase{"OnlyOneAble", {"bob", "carol"}, {"Only one of the selected contacts can be added to a groupchat."},
                      ""},
        GroupchatCase{"OtherNetwork", {"fred", "gina"}, {"None of the selected contacts can be added to a groupchat."},
                      ""}),
    [](const ::testing::TestParamInfo<GroupchatCase>& info) { return std::string(info.param.name); });

struct DeleteCase {
    const char* name;
    QStringList users;
    // Button the answerer presses on the box.
    const char* button;
    QStringList boxes;
    QStringList changes;
    // Whether the selection is expected to be empty after the action.
    bool selectionCleared;
};

class SelectionDelete : public SelectionMenu, public ::testing::WithParamInterface<DeleteCase>
{
};

// The plain-text format is checked only when something is removed, since the notice-only case
// shows no question.
TEST_P(SelectionDelete, AsksAboutTheContactsOfTheServiceOnly)
{
    QStringList jids;
    for (const QString& user : GetParam().users)
        jids << jid(user.toUtf8().constData());
    desktop_ui::ContactListMultipleSelectionMenu menu(jids, &selection);
    menu_testing::BoxAnswerer answerer({QString::fromUtf8(GetParam().button)});
    menu_testing::entryNamed(&menu, QStringLiteral("Delete..."))->trigger();
    EXPECT_EQ(answerer.texts, GetParam().boxes);
    EXPECT_EQ(rosterChanges(), GetParam().changes);
    EXPECT_EQ(!selection.hasSelection(), GetParam().selectionCleared);
    if (GetParam().changes.size() > 0)
        EXPECT_EQ(answerer.formats.first(), Qt::PlainText);
}

// Contacts on the other network are never asked about. With one service contact the question names
// it; with two it gives the count instead. "No" changes nothing and keeps the selection. The
// markup name "<b>x</b>" appears literally inside the isolate marks.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionDelete,
    ::testing::Values(
        DeleteCase{"OtherNetworkOnly", {"fred", "gina"}, "OK", {"Only Velmora contacts can be deleted"}, {}, false},
        DeleteCase{"OneOfTheServiceByName",
                   {"bob", "fred"},
                   "Yes",
                   {"Are you sure you want to remove \u2068Bob\u2069 from your contact list ?"},
                   {"bob@velmora.test remove"},
                   true},
        DeleteCase{"TwoByNumber",
                   {"bob", "dave"},
                   "Yes",
                   {"Are you sure you want to remove 2 Velmora contacts from your contact list ?"},
                   {"bob@velmora.test remove", "dave@velmora.test remove"},
                   true},
        DeleteCase{"NoKeepsThem",
                   {"bob", "dave"},
                   "No",
                   {"Are you sure you want to remove 2 Velmora contacts from your contact list ?"},
                   {},
                   false},
        DeleteCase{"MarkupNameShownAsItIs",
                   {"erin", "gina"},
                   "Yes",
                   {"Are you sure you want to remove \u2068<b>x</b>\u2069 from your contact list ?"},
                   {"erin@velmora.test remove"},
                   true}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// Names and group names with direction marks stand apart in the questions:
// the rest of the sentence still reads from left to right.
TEST_F(SelectionMenu, NamesCannotTurnTheQuestionsAround)
{
    // Hank's name and his only group both begin with U+202E, the right-to-left override.
    push(QStringLiteral("<item jid='hank@velmora.test' name='\u202Eknah' subscription='both'>"
                        "<group>\u202Eylimaf</group></item>"),
         QString(), QStringLiteral("hank"));
    // Hank plus fred from the other network, so the delete question is about hank alone, by name.
    desktop_ui::ContactListMultipleSelectionMenu menu({jid("hank"), jid("fred")}, &selection);
    // Two "No" answers: one for the selection's delete question and one for the group's delete
    // question.
    menu_testing::BoxAnswerer answerer({QStringLiteral("No"), QStringLiteral("No")});
    menu_testing::entryNamed(&menu, QStringLiteral("Delete..."))->trigger();
    QObject owner;
    desktop_ui::GroupActionMenu groupMenu(nullptr, new desktop_ui::GroupActionMenuHandler(&owner),
                                          group(QStringLiteral("\u202Eylimaf")));
    menu_testing::entryNamed(&groupMenu, QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(answerer.texts.size(), 2);
    for (const QString& text : answerer.texts)
        EXPECT_TRUE(ui_test::tailReadsLeftToRight(text, QStringLiteral(" from your contact list ?"))) << text.toStdString();
    // Both questions were answered "No", so nothing may reach the roster.
    EXPECT_TRUE(rosterChanges().isEmpty());
}

// The same for a call's name, an accepted invitation's notice and a
// contact request, wherever a name from outside meets the program's text.
TEST_F(ListMenus, NamesCannotTurnCallsNoticesAndRequestsAround)
{
    // Name beginning with the U+202E override, reused for a call, a notice and a friend request.
    const QString evil = QStringLiteral("\u202Eknah");
    // A phone-book entry with two numbers: the call is named "<name> (<kind>)".
    auto entry = std::make_shared<object_library::PhonebookEntry>(evil, QString());
    entry->addPhonebookNumber(
        std::make_shared<object_library::PhonebookNumber>(object_library::PhonebookNumber::MOBILE, "+49 170 1234567"));
    entry->addPhonebookNumber(
        std::make_shared<object_library::PhonebookNumber>(object_library::PhonebookNumber::WORK, "+49 30 1234567"));
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    desktop_ui::OpenWindowsController::getInstance()->startSipCall(entry);
    ASSERT_EQ(calls.count(), 1);
    // Argument 1 of the call-started signal is the call's name.
    const QString callName = calls.first().at(1).toString();
    EXPECT_TRUE(ui_test::tailReadsLeftToRight(callName, QStringLiteral(" (Mobile)"))) << callName.toStdString();

    // A contact of the roster took the user's invitation.
    push(QStringLiteral("<item jid='hank@velmora.test' name='%1' subscription='both'/>").arg(evil), QString(),
         QStringLiteral("hank"));
    QSignalSpy notices(desktop_ui::NotificationManager::getInstance(),
                       &desktop_ui::NotificationManager::notificationRequested);
    desktop_ui::NotificationManager::getInstance()->notifySubscriptionAccepted(QStringLiteral("hank@velmora.test"),
                                                                              QStringLiteral("accepted your invitation"));
    ASSERT_EQ(notices.count(), 1);
    // Argument 1 of the notification request is the notice text.
    const QString notice = notices.first().at(1).toString();
    EXPECT_TRUE(ui_test::tailReadsLeftToRight(notice, QStringLiteral(" accepted your invitation"))) << notice.toStdString();

    // Somebody asks to be added.
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // A friend-request dialog for hank, with the overriding name as the shown name.
    opener->OpenConfirmFriendWindow(std::make_shared<object_library::JabberId>(QStringLiteral("hank@velmora.test")),
                                    evil, nullptr);
    ASSERT_TRUE(opener->confirmFriendDialog());
    // The name stands alone on its line, as text; the address is in the tip.
    const QLabel* name = opener->confirmFriendDialog()->lblJabber;
    // Plain-text format keeps the name from being read as markup; the address appears only in the
    // tooltip, wrapped in qt tags.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), evil);
    EXPECT_EQ(name->toolTip(), QStringLiteral("<qt>hank@velmora.test</qt>"));
    // Rejecting closes the dialog, so it does not outlast the test.
    opener->confirmFriendDialog()->reject();
}

// Fred is dropped from the mixed selection, leaving bob and dave. A selection of only fred and
// gina still opens the window, but with an empty address list.
TEST_F(SelectionMenu, SendsToTheContactsOfTheServiceOnly)
{
    menu_testing::Outcome outcome;
    desktop_ui::ContactListMultipleSelectionMenu mixed({jid("bob"), jid("fred"), jid("dave")}, &selection);
    menu_testing::entryNamed(&mixed, QStringLiteral("Send File/Message..."))->trigger();
    test_support::processEventsFor(10);
    EXPECT_EQ(outcome.read({}), QStringLiteral("window Send File: bob@velmora.test,dave@velmora.test"));
    menu_testing::closeWindows();
    desktop_ui::ContactListMultipleSelectionMenu others({jid("fred"), jid("gina")}, &selection);
    menu_testing::entryNamed(&others, QStringLiteral("Send File/Message..."))->trigger();
    test_support::processEventsFor(10);
    EXPECT_EQ(outcome.read({}), QStringLiteral("window Send File: "));
}

// The add-participant menu.
QStringList entriesOf(const QMenu& menu)
{
    QStringList entries;
    for (QAction* action : menu.actions())
        entries << action->text() + QLatin1Char(' ') + action->data().toString()
                       + (action->icon().isNull() ? QStringLiteral(" no icon") : QString());
    return entries;
}

// Able contacts are sorted by name. Erin is left out for lack of the bit and alice because she is
// the user; carol stays in although she is extended away. A second build replaces the entries
// instead of adding to them, and the argument removes current participants. Triggering index 1,
// which is Fred after the removal, emits his address.
TEST_F(ListMenus, AddParticipantListsAbleContactsByNameLessTheParticipantsAndTheUser)
{
    desktop_ui::ContactListActionMenu menu(nullptr, shared::JabberUser::GROUPCHAT_CAPABILITY);
    EXPECT_EQ(menu.title(), QStringLiteral("Add Participant"));
    menu.generateContents({});
    const QStringList all{"Bob bob@velmora.test", "Carol carol@velmora.test", "Dave dave@velmora.test",
                          "Fred fred@icq.velmora.test", "Gina gina@icq.velmora.test"};
    EXPECT_EQ(entriesOf(menu), all);
    EXPECT_TRUE(menu.isEnabled());
    menu.generateContents({});
    EXPECT_EQ(entriesOf(menu), all) << "built again, not doubled";
    menu.generateContents({QStringLiteral("dave@velmora.test"), QStringLiteral("gina@icq.velmora.test"),
                           QStringLiteral("carol@velmora.test")});
    EXPECT_EQ(entriesOf(menu), (QStringList{"Bob bob@velmora.test", "Fred fred@icq.velmora.test"}));

    QSignalSpy selected(&menu, &desktop_ui::ContactListActionMenu::onContactSelected);
    menu.actions().at(1)->trigger();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("fred@icq.velmora.test"));
}

// Nobody on the roster has this capability, so the menu stays empty and is disabled.
TEST_F(ListMenus, AddParticipantWithNobodyAbleIsEmptyAndDisabled)
{
    desktop_ui::ContactListActionMenu menu(nullptr, shared::JabberUser::LOCATION_CAPABILITY);
    menu.generateContents({});
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_FALSE(menu.isEnabled());
}

TEST_F(ListMenus, AddParticipantShowsANameWithAmpersandAsItIs)
{
    // Re-pushes bob under a name containing "&". His entry text doubles it to "R&&D Bob" so Qt
    // shows the name as it is.
    push(QStringLiteral("<item jid='bob@velmora.test' name='R&amp;D Bob' subscription='both'/>"));
    desktop_ui::ContactListActionMenu menu(nullptr, shared::JabberUser::GROUPCHAT_CAPABILITY);
    menu.generateContents({});
    const QStringList entries = entriesOf(menu);
    EXPECT_TRUE(entries.contains(QStringLiteral("R&&D Bob bob@velmora.test"))) << entries.join(',').toStdString();
}

} // namespace
