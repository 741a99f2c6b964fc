// The contact menu offscreen on alice's roster: which entries each builder
// shows, which ones the contact's capabilities, presence and network
// disable, what each entry does (windows through the opener, chats and calls
// through their registries, roster changes on the bus), and names with "&".
#include "menusonthebus.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "object_library/availabilitydata.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/contactlist/contactactionmenu.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/calls/callwindowmanager.h"
#include "uitestsupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktop_ui::ContactActionMenu;
using desktop_ui::SafeMenu;
using menu_testing::shown;
using menu_testing::StateContact;

// Bob is in Family only. Carol is in four groups, whose XML-escaped names read Work, R&D, &Family
// and colleagues. Dave's escaped name reads as the markup "<b>x</b>". That makes five distinct
// groups in the roster.
const QString ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Family</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Work</group><group>R&amp;D</group>"
    "<group>&amp;Family</group><group>colleagues</group></item>"
    "<item jid='dave@velmora.test' name='&lt;b&gt;x&lt;/b&gt;' subscription='both'><group>Family</group></item>");

// Capability bits of a fully able contact. The state table clears one at a time: 0x1 disables
// Start Chat, 0x4 Start Groupchat, 0x8 Call, 0x40 Send File/Message and 0x80 Send Contacts.
constexpr unsigned long ALL_CAPS = 0x1 | 0x4 | 0x8 | 0x40 | 0x80;

// A contact row's menu, as the row builds it.
std::unique_ptr<ContactActionMenu> rowMenu(std::shared_ptr<roster::Contact> contact, const QString& group)
{
    // Starts from every action bit and then drops add-participant and send-file. The send-message
    // bit is kept, so the entry reads "Send File/Message...", while the builder rows that drop
    // send-message instead show "Send File...".
    auto menu = std::make_unique<ContactActionMenu>(nullptr, std::move(contact), group, 0xffffu);
    menu->remAction(SafeMenu::ACTION_ADD_PARTICIPANT);
    menu->remAction(SafeMenu::ACTION_SEND_FILE);
    return menu;
}

class ContactMenu : public menu_testing::MenusOnTheBus
{
protected:
    void SetUp() override
    {
        MenusOnTheBus::SetUp();
        account_manager::AccountManager::getInstance()->startup();
        // The current user's capability mask is set before the roster loads, so the menus are
        // built against a known own state.
        account_manager::AccountManager::getInstance()->getCurrentUser()->setCapabilities(0x18);
        loadRoster(ROSTER);
        // Bob is online and takes calls; the others are offline.
        presence(QStringLiteral("bob@velmora.test/a"), QString(),
                 QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='n' ver='1' ext='voice-v1'/>"));
        // Cleared after Bob's presence, so rosterChanges() and the presences reflect only the
        // test's own actions.
        channel->sent.clear();
    }
    void TearDown() override
    {
        // Shuts the account manager down before the base teardown, the reverse of the order in
        // SetUp.
        account_manager::AccountManager::getInstance()->shutdown();
        MenusOnTheBus::TearDown();
    }
};

// Capabilities, presence and network decide what is disabled.
struct StateCase {
    const char* name;
    const char* domain;
    shared::VelmoraGateways kind;
    unsigned long capabilities;
    // The presence state as a number. The group chat table names 0 online, 1 away, 2 extended
    // away, 3 busy and 4 offline.
    int show;
    // Entries that must show as disabled. The test expects shown() to write these in parentheses.
    QStringList disabled;
};

class ContactMenuStates : public ContactMenu, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(ContactMenuStates, DisableWhatTheContactCannotDo)
{
    const StateCase& row = GetParam();
    auto contact = std::make_shared<StateContact>(QStringLiteral("u@") + QLatin1String(row.domain), "U",
                                                  row.capabilities, row.show, QList<QString>{"Family"});
    // Checks that the domain maps to the expected gateway first, so a failure here points at the
    // domain and not at the menu.
    ASSERT_EQ(contact->getGateway().getValue(), row.kind);
    const auto menu = rowMenu(contact, QStringLiteral("Family"));
    // The full row menu in order, with "|" standing for a separator, as the shown() output is
    // compared.
    QStringList expected{"Start Chat", "Call", "|", "Send File/Message...", "Send Contacts...", "View Profile",
                         "Start Groupchat", "|", "Copy to >", "Move to >", "Delete From Group", "Delete"};
    for (QString& entry : expected) {
        if (row.disabled.contains(entry))
            entry = QStringLiteral("(%1)").arg(entry);
    }
    EXPECT_EQ(shown(menu.get()), expected);
}

// Presence can disable an entry even when its bit is set. Offline (4) keeps 0x80, yet Send
// Contacts is disabled, and Start Groupchat is off at 2, 4, 5 and 6. A gateway contact loses only
// Delete, and a bot with just 0x1 and 0x40 keeps Delete.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuStates,
    ::testing::Values(
        StateCase{"OwnOnlineCanDoAll", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS, 0, {}},
        StateCase{"NoCalls", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x8ul, 0, {"Call"}},
        StateCase{"NoChat", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x1ul, 0, {"Start Chat"}},
        StateCase{"NoFilesOrMessages", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x40ul, 0,
                  {"Send File/Message..."}},
        StateCase{"NoContactsReceived", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x80ul, 1,
                  {"Send Contacts..."}},
        StateCase{"NoGroupchat", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x4ul, 3, {"Start Groupchat"}},
        StateCase{"OfflineKeepsContactsBitButCannotReceive", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS, 4,
                  {"Send Contacts...", "Start Groupchat"}},
        StateCase{"Notifiable", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS & ~0x4ul, 6,
                  {"Send Contacts...", "Start Groupchat"}},
        StateCase{"ExtendedAwayNoGroupchat", "velmora.test", shared::VELMORA_GATEWAY, ALL_CAPS, 2,
                  {"Start Groupchat"}},
        StateCase{"PendingWithNothing", "velmora.test", shared::VELMORA_GATEWAY, 0, 5,
                  {"Start Chat", "Call", "Send File/Message...", "Send Contacts...", "Start Groupchat"}},
        StateCase{"OtherNetworkCannotBeDeleted", "icq.velmora.test", shared::ICQ_GATEWAY, ALL_CAPS, 0, {"Delete"}},
        StateCase{"BotCanBeDeleted", "bot.velmora.test", shared::BOT_GATEWAY, 0x1 | 0x40, 0,
                  {"Call", "Send Contacts...", "Start Groupchat"}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// What each of the three builders shows.
struct BuilderCase {
    const char* name;
    // A callback, so each menu is built inside the test after SetUp has loaded the roster.
    std::function<std::unique_ptr<ContactActionMenu>()> build;
    QStringList entries;
};

class ContactMenuBuilders : public ContactMenu, public ::testing::WithParamInterface<BuilderCase>
{
};

// A velmora.test contact with every capability and show 0, placed in the given groups.
std::shared_ptr<roster::Contact> able(const QString& user, const QList<QString>& groups)
{
    return std::make_shared<StateContact>(user + QStringLiteral("@velmora.test"), user, ALL_CAPS, 0, groups);
}

TEST_P(ContactMenuBuilders, ShowTheirEntries)
{
    const auto menu = GetParam().build();
    EXPECT_EQ(shown(menu.get()), GetParam().entries);
}

// In "All" there is neither Move to nor Delete From Group. A contact already in all five roster
// groups has nothing to copy or move to. With no group, the menu stops after Start Groupchat.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuBuilders,
    ::testing::Values(
        BuilderCase{"RowInNamedGroup", [] { return rowMenu(able("u", {"Family"}), "Family"); },
                    {"Start Chat", "Call", "|", "Send File/Message...", "Send Contacts...", "View Profile",
                     "Start Groupchat", "|", "Copy to >", "Move to >", "Delete From Group", "Delete"}},
        BuilderCase{"RowInAll", [] { return rowMenu(able("u", {"Family"}), "All"); },
                    {"Start Chat", "Call", "|", "Send File/Message...", "Send Contacts...", "View Profile",
                     "Start Groupchat", "|", "Copy to >", "Delete"}},
        BuilderCase{"RowInEveryGroupHasNoCopy",
                    [] { return rowMenu(able("u", {"Family", "Work", "R&D", "&Family", "colleagues"}), "Work"); },
                    {"Start Chat", "Call", "|", "Send File/Message...", "Send Contacts...", "View Profile",
                     "Start Groupchat", "|", "Delete From Group", "Delete"}},
        BuilderCase{"RowWithoutGroupEndsAfterGroupchat", [] { return rowMenu(able("u", {}), QString()); },
                    {"Start Chat", "Call", "|", "Send File/Message...", "Send Contacts...", "View Profile",
                     "Start Groupchat"}},
        BuilderCase{"ChatSendButtonWithStranger",
                    [] {
                        // A plain contact whose JID is not in the roster.
                        auto stranger = std::make_shared<shared::ContactBase>(
                            menu_testing::jidOf("stranger@velmora.test"), QStringLiteral("Stranger"));
                        auto menu = std::make_unique<ContactActionMenu>(nullptr, stranger, QString(),
                                                                        SafeMenu::ActionTypes(0xffff));
                        for (auto type : {SafeMenu::ACTION_CHAT, SafeMenu::ACTION_CALL,
                                          SafeMenu::ACTION_ADD_PARTICIPANT, SafeMenu::ACTION_VIEW_PROFILE,
                                          SafeMenu::ACTION_SEND_MESSAGE})
                            menu->remAction(type);
                        return menu;
                    },
                    {"Send File...", "Send Contacts...", "Start Groupchat"}},
        BuilderCase{"GroupChatMember",
                    [] {
                        auto menu = std::make_unique<ContactActionMenu>(nullptr, able("u", {"Family"}), QString(),
                                                                        0xffffu);
                        menu->remAction(SafeMenu::ACTION_ADD_PARTICIPANT);
                        menu->remAction(SafeMenu::ACTION_SEND_MESSAGE);
                        return menu;
                    },
                    {"Start Chat", "Call", "|", "Send File...", "Send Contacts...", "View Profile",
                     "Start Groupchat"}}),
    [](const ::testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

TEST_F(ContactMenu, ActionTypesHoldTheirValues)
{
    // The flags are distinct bits, so they combine into one mask that 0xffff covers. The value
    // 0x2000 is unused and Start Groupchat sits at 0x4000.
    EXPECT_EQ(SafeMenu::ACTION_CHAT, 2);
    EXPECT_EQ(SafeMenu::ACTION_CALL, 4);
    EXPECT_EQ(SafeMenu::ACTION_SEND_MESSAGE, 8);
    EXPECT_EQ(SafeMenu::ACTION_SEND_FILE, 16);
    EXPECT_EQ(SafeMenu::ACTION_VIEW_PROFILE, 32);
    EXPECT_EQ(SafeMenu::ACTION_REMOVE_FROM_GROUP, 64);
    EXPECT_EQ(SafeMenu::ACTION_DELETE, 128);
    EXPECT_EQ(SafeMenu::ACTION_EDIT, 256);
    EXPECT_EQ(SafeMenu::ACTION_SEND_CONTACTS, 512);
    EXPECT_EQ(SafeMenu::ACTION_MOVE_TO_GROUP, 1024);
    EXPECT_EQ(SafeMenu::ACTION_COPY_TO_GROUP, 2048);
    EXPECT_EQ(SafeMenu::ACTION_ADD_PARTICIPANT, 4096);
    EXPECT_EQ(SafeMenu::ACTION_START_GROUPCHAT, 0x4000);
}

// Add-participant has no entry in this menu, so removing it leaves the entries as they were and
// only clears its bit. Removing Delete also takes its entry out.
TEST_F(ContactMenu, RemovingATypeWithoutEntryOnlyClearsItsBit)
{
    ContactActionMenu menu(nullptr, able("u", {"Family"}), QStringLiteral("Family"), 0xffffu);
    const QStringList before = shown(&menu);
    menu.remAction(SafeMenu::ACTION_ADD_PARTICIPANT);
    EXPECT_EQ(shown(&menu), before);
    EXPECT_FALSE(menu.testAction(SafeMenu::ACTION_ADD_PARTICIPANT));
    EXPECT_TRUE(menu.testAction(SafeMenu::ACTION_DELETE));
    menu.remAction(SafeMenu::ACTION_DELETE);
    EXPECT_FALSE(shown(&menu).contains(QStringLiteral("Delete")));
}

// The groups offered are the others, by name code unit by code unit; a name
// with "&" shows as it is and the group travels as the entry's data.
TEST_F(ContactMenu, CopyToListsTheOtherGroupsInNameOrderWithAmpersandsShownAsTheyAre)
{
    // Bob has four other groups. They are ordered by code unit, '&' (0x26) < 'R' < 'W' < 'c',
    // which gives &Family, R&D, Work, colleagues. Each text doubles "&" so that Qt shows it
    // instead of taking it as an accelerator, and the data keeps the raw name.
    const auto menu = rowMenu(contact(QStringLiteral("bob")), QStringLiteral("Family"));
    ASSERT_TRUE(menu->copyMenu());
    EXPECT_EQ(menu->otherGroupCount(), 4);
    EXPECT_EQ(shown(menu->copyMenu()), (QStringList{"&&Family", "R&&D", "Work", "colleagues"}));
    EXPECT_EQ(menu_testing::dataOf(menu->copyMenu()), (QStringList{"&Family", "R&D", "Work", "colleagues"}));
}

TEST_F(ContactMenu, CopyToHoldsTheOneOtherGroup)
{
    // The contact is in four of the five groups, so R&D is the only one left to copy to.
    auto contact = able("u", {"Family", "Work", "&Family", "colleagues"});
    const auto menu = rowMenu(contact, QStringLiteral("Family"));
    EXPECT_EQ(menu_testing::dataOf(menu->copyMenu()), QStringList{"R&D"});
}

// The entry's text may change (a platform theme adds accelerators, or the
// text names another group); the contact still goes to the group the entry
// stands for, and keeps its own.
struct CopyCase {
    const char* name;
    // The entry is picked by this data value, never by its text.
    const char* group;
    // The text written onto the entry before it is triggered.
    const char* shownText;
    // The expected roster change is the JID followed by the resulting groups in code-unit order,
    // separated by commas.
    const char* sent;
};

class ContactMenuCopy : public ContactMenu, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(ContactMenuCopy, SendsTheContactToTheGroupOfTheEntry)
{
    const auto menu = rowMenu(contact(QStringLiteral("bob")), QStringLiteral("Family"));
    QAction* entry = nullptr;
    // Group names are unique in the data, so at most one entry matches.
    for (QAction* action : menu->copyMenu()->actions()) {
        if (action->data().toString() == QString::fromUtf8(GetParam().group))
            entry = action;
    }
    ASSERT_TRUE(entry);
    // Rewriting the text shows that the target comes from the data. In TextNamesAnotherGroup the
    // text says Work, yet colleagues is sent.
    entry->setText(QString::fromUtf8(GetParam().shownText));
    entry->trigger();
    EXPECT_EQ(rosterChanges(), QStringList{QString::fromUtf8(GetParam().sent)});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuCopy,
    ::testing::Values(CopyCase{"Work", "Work", "Work", "bob@velmora.test Family,Work"},
                      CopyCase{"AmpersandInside", "R&D", "R&&D", "bob@velmora.test Family,R&D"},
                      CopyCase{"AmpersandFirst", "&Family", "&&Family", "bob@velmora.test &Family,Family"},
                      CopyCase{"ThemeAddedAccelerator", "R&D", "&R&&D", "bob@velmora.test Family,R&D"},
                      CopyCase{"TextNamesAnotherGroup", "colleagues", "Work", "bob@velmora.test Family,colleagues"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// "Move to" offers the groups "Copy to" offers and sends one roster change
// in which the contact leaves the menu's group for the entry's, keeping its
// other groups; out of "All" nothing moves.
struct MoveCase {
    const char* name;
    const char* user;
    const char* from;
    const char* group;
    const char* shownText;  // what the entry's text has become
    QStringList sent;
};

// Lets gtest print a failing case by its name instead of dumping the struct.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContactMenuMove : public ContactMenu, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(ContactMenuMove, TakesTheContactIntoTheEntrysGroupInOneChange)
{
    const MoveCase& row = GetParam();
    const auto menu = rowMenu(contact(QString::fromUtf8(row.user)), QString::fromUtf8(row.from));
    ASSERT_TRUE(menu->moveMenu());
    // Move to must offer exactly what Copy to offers.
    EXPECT_EQ(shown(menu->moveMenu()), shown(menu->copyMenu()));
    QAction* entry = nullptr;
    for (QAction* action : menu->moveMenu()->actions()) {
        if (action->data().toString() == QString::fromUtf8(row.group))
            entry = action;
    }
    ASSERT_TRUE(entry);
    entry->setText(QString::fromUtf8(row.shownText));
    entry->trigger();
    EXPECT_EQ(rosterChanges(), row.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuMove,
    ::testing::Values(MoveCase{"FamilyToWork", "bob", "Family", "Work", "Work", {"bob@velmora.test Work"}},
                      MoveCase{"OtherGroupsStay", "carol", "Work", "Family", "Family",
                               {"carol@velmora.test &Family,Family,R&D,colleagues"}},
                      MoveCase{"TextNamesAnotherGroup", "bob", "Family", "colleagues", "Work",
                               {"bob@velmora.test colleagues"}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(ContactMenu, NothingMovesOutOfAll)
{
    const auto menu = rowMenu(contact(QStringLiteral("bob")), QStringLiteral("All"));
    EXPECT_FALSE(shown(menu.get()).contains(QStringLiteral("Move to >")));
    // The Move to entry is hidden in "All", but its submenu still holds actions. Triggering one
    // must send nothing.
    ASSERT_FALSE(menu->moveMenu()->actions().isEmpty());
    menu->moveMenu()->actions().first()->trigger();
    EXPECT_TRUE(rosterChanges().isEmpty());
}

// What the entries do for bob in Family.
struct ActionCase {
    const char* name;
    const char* entry;
    const char* outcome;
};

class ContactMenuActions : public ContactMenu, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(ContactMenuActions, CarryTheContactToItsWindowOrTheRoster)
{
    const auto menu = rowMenu(contact(QStringLiteral("bob")), QStringLiteral("Family"));
    QAction* entry = menu_testing::entryNamed(menu.get(), QString::fromUtf8(GetParam().entry));
    ASSERT_TRUE(entry);
    // Created before the trigger so that it records whatever gets opened. The event pass that
    // follows lets queued openings happen.
    menu_testing::Outcome outcome;
    entry->trigger();
    test_support::processEventsFor(10);
    EXPECT_EQ(outcome.read(rosterChanges()), QString::fromUtf8(GetParam().outcome));
}

// Delete From Group takes bob out of Family, his only group, so the change lists no group after
// the JID.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuActions,
    ::testing::Values(
        ActionCase{"StartChat", "Start Chat", "chat bob@velmora.test"},
        ActionCase{"Call", "Call", "call bob@velmora.test"},
        ActionCase{"SendFileOrMessage", "Send File/Message...", "window Send File: bob@velmora.test"},
        ActionCase{"SendContacts", "Send Contacts...", "window Send contacts to: Bob: bob@velmora.test"},
        ActionCase{"ViewProfile", "View Profile", "window Profile; jid:bob@velmora.test"},
        ActionCase{"DeleteFromGroup", "Delete From Group", "roster bob@velmora.test "}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// Only a click on "Yes" removes the contact; the question shows the name as
// it is.
struct DeleteCase {
    const char* name;
    const char* user;
    // An empty button means the box is closed without any button being clicked.
    const char* button;
    const char* question;
    QStringList changes;
};

class ContactMenuDelete : public ContactMenu, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(ContactMenuDelete, AsksFirst)
{
    const DeleteCase& row = GetParam();
    const auto menu = rowMenu(contact(QString::fromUtf8(row.user)), QStringLiteral("Family"));
    // Answers each box with the listed button and records its text and format, so the test can
    // check that exactly one question was asked.
    menu_testing::BoxAnswerer answerer(QStringList{QString::fromUtf8(row.button)});
    menu_testing::entryNamed(menu.get(), QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_EQ(answerer.texts.first(), QString::fromUtf8(row.question));
    EXPECT_EQ(answerer.formats.first(), Qt::PlainText);
    EXPECT_EQ(rosterChanges(), row.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactMenuDelete,
    ::testing::Values(
        DeleteCase{"Yes", "bob", "Yes", "Are you sure you want to remove \u2068Bob\u2069 from your contact list ?",
                   {"bob@velmora.test remove"}},
        DeleteCase{"No", "bob", "No", "Are you sure you want to remove \u2068Bob\u2069 from your contact list ?", {}},
        DeleteCase{"Closed", "bob", "", "Are you sure you want to remove \u2068Bob\u2069 from your contact list ?", {}},
        DeleteCase{"MarkupNameShownAsItIs", "dave", "Yes",
                   "Are you sure you want to remove \u2068<b>x</b>\u2069 from your contact list ?", {"dave@velmora.test remove"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// A name with direction marks stands apart in the question: the rest of the
// sentence still reads from left to right.
TEST_F(ContactMenu, ANameCannotTurnTheQuestionAround)
{
    // The name starts with U+202E, a right-to-left override. The isolates around the name must
    // keep it from reversing the fixed tail of the question.
    push(QStringLiteral("<item jid='hank@velmora.test' name='\u202Eknah' subscription='both'><group>Family</group></item>"),
         QString(), QStringLiteral("hank"));
    ASSERT_TRUE(contact(QStringLiteral("hank")));
    const auto menu = rowMenu(contact(QStringLiteral("hank")), QStringLiteral("Family"));
    menu_testing::BoxAnswerer answerer(QStringList{QStringLiteral("No")});
    menu_testing::entryNamed(menu.get(), QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(ui_test::tailReadsLeftToRight(answerer.texts.first(), QStringLiteral(" from your contact list ?")))
        << answerer.texts.first().toStdString();
    EXPECT_TRUE(rosterChanges().isEmpty());
}

// Starting a group chat with one contact: a contact of the service who is
// online, away or busy goes to the selection window, any other gets the box.
struct GroupchatCase {
    const char* name;
    const char* domain;
    int show;
    bool window;
};

class ContactMenuGroupchat : public ContactMenu, public ::testing::WithParamInterface<GroupchatCase>
{
};

TEST_P(ContactMenuGroupchat, OpensTheSelectionOrExplains)
{
    const GroupchatCase& row = GetParam();
    auto contact = std::make_shared<StateContact>(QStringLiteral("u@") + QLatin1String(row.domain), "U", ALL_CAPS,
                                                  row.show, QList<QString>{"Family"});
    const auto menu = rowMenu(contact, QStringLiteral("Family"));
    menu_testing::BoxAnswerer answerer({QStringLiteral("OK")});
    menu_testing::Outcome outcome;
    // Calls the handler directly, so the check runs even where the entry is disabled, as it is at
    // show 2 in the state table.
    menu->handler()->onStartGroupchatTriggered();
    test_support::processEventsFor(10);
    if (row.window) {
        EXPECT_TRUE(answerer.texts.isEmpty());
        // Only velmora.test contacts at show 0, 1 or 3 reach the selection window. Show 2, show 4
        // and a gateway contact get the box instead.
        EXPECT_EQ(outcome.read({}), QStringLiteral("window Start Group Chat: u@") + QLatin1String(row.domain));
    } else {
        EXPECT_EQ(answerer.texts,
                  QStringList{"Only online, busy and away velmora contacts can be added to a groupchat."});
        EXPECT_EQ(outcome.read({}), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ContactMenuGroupchat,
                         ::testing::Values(GroupchatCase{"OwnOnline", "velmora.test", 0, true},
                                           GroupchatCase{"OwnAway", "velmora.test", 1, true},
                                           GroupchatCase{"OwnBusy", "velmora.test", 3, true},
                                           GroupchatCase{"OwnExtendedAway", "velmora.test", 2, false},
                                           GroupchatCase{"OwnOffline", "velmora.test", 4, false},
                                           GroupchatCase{"OtherNetworkOnline", "icq.velmora.test", 0, false}),
                         [](const ::testing::TestParamInfo<GroupchatCase>& info) {
                             return std::string(info.param.name);
                         });

// A chat partner who is not in the roster: every entry enabled; only
// "Send Contacts..." opens something, without recipient.
TEST_F(ContactMenu, AStrangerGetsEntriesThatDoNothingButSendContacts)
{
    auto stranger = std::make_shared<shared::ContactBase>(menu_testing::jidOf("stranger@velmora.test"),
                                                          QStringLiteral("Stranger"));
    ContactActionMenu menu(nullptr, stranger, QString(), SafeMenu::ActionTypes(0xffff));
    // The stranger is not in the roster, so the menu has no roster contact.
    EXPECT_FALSE(menu.getContact());
    menu_testing::Outcome outcome;
    ui_test::LogCapture log;
    // Triggers every entry except separators and Send Contacts. None of them may open anything or
    // change the roster, and group chat logs that the contact is null.
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->text() != QLatin1String("Send Contacts..."))
            action->trigger();
    }
    test_support::processEventsFor(10);
    EXPECT_EQ(outcome.read(rosterChanges()), QString());
    EXPECT_TRUE(log.text().contains(QStringLiteral("onStartGroupchatTriggered: contact is null")));
    menu_testing::entryNamed(&menu, QStringLiteral("Send Contacts..."))->trigger();
    test_support::processEventsFor(10);
    // Send Contacts still opens its selection window, with an empty recipient.
    EXPECT_EQ(outcome.read({}), QStringLiteral("window Select Contact: "));
}

// A roster member reached as any contact gets its roster contact's menu.
TEST_F(ContactMenu, AMemberReachedAsAnyContactGetsItsRosterContact)
{
    // A separate contact object with bob's JID and a different name resolves to the roster
    // contact, in both the menu and its handler.
    auto copy = std::make_shared<shared::ContactBase>(menu_testing::jidOf("bob@velmora.test"), QStringLiteral("B"));
    ContactActionMenu menu(nullptr, copy, QString(), SafeMenu::ActionTypes(0xffff));
    EXPECT_EQ(menu.getContact(), contact(QStringLiteral("bob")));
    EXPECT_EQ(menu.handler()->getContact(), contact(QStringLiteral("bob")));
}

// The menu as the user sees it, popped up offscreen.
TEST_F(ContactMenu, PopsUpOverTheList)
{
    // A real window is exposed first so the popup has something to open over.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Contacts"));
    window.resize(320, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto menu = rowMenu(contact(QStringLiteral("carol")), QStringLiteral("Work"));
    // Pops up 20 pixels in from the window's corner, mapped to global coordinates.
    menu->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    EXPECT_TRUE(shown(menu.get()).contains(QStringLiteral("Copy to >")));
    // The saved screenshot of the popped-up menu must not be null.
    EXPECT_FALSE(ui_test::saveScreenshot(menu.get(), QStringLiteral("contact-menu.png")).isNull());
    menu->close();
}

} // namespace
