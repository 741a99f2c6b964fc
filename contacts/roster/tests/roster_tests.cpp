// The roster on the command bus with a stand-in connection: the roster-hash
// decision and the local copy, pushes and who may send them, roster sets as
// they go out, presence routing and the cache of early presences, and the
// contact's own rules (sort orders, presence shown, policy).
#include "rostertesting.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "object_library/availabilitydata.h"
#include "object_library/rosteritemdata.h"
#include "persistence/rostercontainer.h"
#include "roster/contactgroup.h"
#include "roster/policyrules.h"
#include "roster/presencecache.h"
#include "testsupport.h"

#include <QProcess>

using namespace roster_testing;
using object_library::JabberId;
using object_library::RosterItemData;

namespace {

// Builds a roster item for the given address and subscription. The nickname is set only when
// `name` is non-null, so the default leaves it unset. Groups are always set and default to an
// empty list, which lets callers describe an item in one expression.
std::shared_ptr<RosterItemData> item(const QString& jid, const QString& subscription, const QString& name = QString(),
                                     const QList<QString>& groups = {})
{
    auto data = std::make_shared<RosterItemData>(std::make_shared<JabberId>(jid));
    data->setSubscription(subscription);
    if (!name.isNull())
        data->setNickname(name);
    data->setGroups(groups);
    return data;
}

// ---- the roster hash and the local copy ---------------------------------------

struct HashCase {
    // The row's label. `PrintTo` prints it and the instantiation uses it as the test's suffix.
    const char* name;
    const char* serverHash;  // "!error" for an error answer, "!silent" for none
    // Whether the server answers the roster query. It also decides which contact must exist at the
    // end: the server roster's contact when answered, the local copy's otherwise.
    bool rosterAnswered;
    // Whether a one-contact roster is saved to the local store before startup, giving the client a
    // copy to fall back on.
    bool localCopy;
    // Whether an external sqlite3 shell holds an exclusive transaction on the user's database for
    // the whole startup.
    bool lockDatabase;
    // The exact number of roster queries expected on the wire. Zero means the client must take the
    // roster from its local copy without asking.
    int rosterRequests;
    // The roster hash expected in the user settings once startup has reported its outcome.
    const char* storedAfter;
};

// Lets gtest print a failing row by its label instead of dumping the struct's raw bytes.
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

// Combines the bus fixture with the hash table's rows.
class RosterHash : public RosterOnTheBus, public ::testing::WithParamInterface<HashCase>
{
};

// Runs one full startup per row: seed a stored hash and optionally a local copy, optionally lock
// the database, answer or withhold the hash and roster replies, then check the roster query count,
// the stored hash and which contact the manager holds.
TEST_P(RosterHash, DecidesWhereTheRosterComesFromAndWhatIsStored)
{
    const HashCase& c = GetParam();
    // Every row starts from the stored hash `h1`. A server hash of `h1` means no change; any other
    // value means the server's roster differs.
    userSettings()->setValue(persistence::ROSTER_HASH, QStringLiteral("h1"));
    if (c.localCopy) {
        ASSERT_TRUE(persistence::PersistenceManager::getInstance()->getRosterContainer()->saveRoster(
            {item(QStringLiteral("bob@velmora.test"), QStringLiteral("both"), QStringLiteral("Bob"))}));
    }

    // Declared outside the `if` so the sqlite3 process, and the lock it holds, lives until the
    // rollback after startup. A `QProcess` destroyed at the end of the block would end the shell
    // early.
    QProcess holder;
    if (c.lockDatabase) {
        // Opens the same database file the client uses, found by the account's address inside the
        // test folder.
        holder.start(QStringLiteral("sqlite3"), {folder.path() + QStringLiteral("/alice@velmora.test.db")});
        ASSERT_TRUE(holder.waitForStarted(test_support::scaled(5000)));
        // The transaction takes the lock, and the `SELECT` prints a marker. Because the shell runs
        // the lines in order, seeing the marker proves the lock is held before startup begins.
        holder.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        // Each poll drains stdout. The wait only ends once the marker appears, so startup never
        // races the lock.
        ASSERT_TRUE(test_support::waitUntil([&] { return holder.readAllStandardOutput().contains("locked"); }, 5000));
    }

    // The spies are attached before `startup()` so neither outcome signal can be missed.
    QSignalSpy success(manager(), &shared::Manager::notifyStartupSuccess);
    QSignalSpy failure(manager(), &shared::Manager::notifyStartupFailure);
    manager()->startup();
    // Startup's first query asks for the server's roster hash. It is captured here so this test
    // can answer it as the row requires.
    const auto hashRequest = lastSent(QStringLiteral("/protocols/rosterhash"));
    ASSERT_TRUE(hashRequest);
    const QString server = QString::fromLatin1(c.serverHash);
    // `!error` gets an error answer. `!silent` gets no answer at all, so the client must reach its
    // hash timeout. Any other value is echoed back in a query of the request's own namespace.
    if (server == QLatin1String("!error"))
        answer(hashRequest, QString(), true);
    else if (server != QLatin1String("!silent"))
        answer(hashRequest, QStringLiteral("<query xmlns='%1'><hash>%2</hash></query>")
                                .arg(payloadNamespace(hashRequest), server));
    // The roster query can appear late. In the `!silent` row it is only sent after the hash
    // request times out, so the test polls for it instead of reading it straight away.
    if (c.rosterRequests > 0) {
        ASSERT_TRUE(test_support::waitUntil([&] { return lastSent(QStringLiteral("jabber:iq:roster")) != nullptr; },
                                            3000));
        // Leaving the query unanswered drives the roster-timeout path, where the client must fall
        // back to the local copy.
        if (c.rosterAnswered)
            answer(lastSent(QStringLiteral("jabber:iq:roster")),
                   rosterQuery(QStringLiteral("<item jid='carol@velmora.test' subscription='both'/>")));
    }
    // Waits for either outcome so that a failed startup shows up in the checks below rather than
    // as a hang.
    ASSERT_TRUE(test_support::waitUntil([&] { return success.count() + failure.count() > 0; }, 5000));
    // The rollback leaves the database exactly as it was, and `.quit` ends the shell so the
    // process can finish.
    if (c.lockDatabase) {
        holder.write("ROLLBACK;\n.quit\n");
        holder.waitForFinished(test_support::scaled(5000));
    }
    // Every row, the locked database included, must still report startup success exactly once.
    EXPECT_EQ(success.count(), 1);
    EXPECT_EQ(countSent(QStringLiteral("jabber:iq:roster")), c.rosterRequests);
    // For example, `Different` stores the server's `h2`. `SaveFailure` keeps `h1`, because its
    // roster could not be written.
    EXPECT_EQ(userSettings()->getValue(persistence::ROSTER_HASH).toString(), QString::fromLatin1(c.storedAfter));
    // An answered roster yields the server's contact. Otherwise the contact must come from the
    // local copy saved at the start.
    EXPECT_TRUE(manager()->getContact(QString::fromLatin1(c.rosterAnswered ? "carol@velmora.test" : "bob@velmora.test")));
}

// Rows cover a matching hash (no query, hash kept), a different hash (one query, new hash stored),
// a hash error or silence (one query, hash cleared), a roster timeout with a local copy, and a
// save blocked by the lock.
INSTANTIATE_TEST_SUITE_P(
    Table, RosterHash,
    ::testing::Values(HashCase{"Equal", "h1", false, true, false, 0, "h1"},
                      HashCase{"Different", "h2", true, true, false, 1, "h2"},
                      HashCase{"HashError", "!error", true, true, false, 1, ""},
                      HashCase{"HashTimeout", "!silent", true, true, false, 1, ""},
                      HashCase{"RosterTimeoutFallsBackToLocalCopy", "h2", false, true, false, 1, ""},
                      // The lock keeps the old hash too, which still names the
                      // untouched local copy; never the server's new one.
                      HashCase{"SaveFailure", "h2", true, false, true, 1, "h1"}),
    [](const auto& info) { return std::string(info.param.name); });

// After a roster answer, profile requests are sent only later. Each address on the user's own
// network is asked once by its bare address, whatever its subscription. The item on a gateway
// domain is not asked.
TEST_F(RosterOnTheBus, AnArrivingRostersProfilesAreAskedForAfterItsTurnOncePerOwnNetworkContact)
{
    startAndAnswerHash(QStringLiteral("h-profiles"));
    // The roster request is taken before the sent list is cleared, so only stanzas sent after the
    // answer are examined below.
    const auto request = lastSent(QStringLiteral("jabber:iq:roster"));
    channel->sent.clear();
    answer(request, rosterQuery(QStringLiteral("<item jid='bob@velmora.test' subscription='both'/>"
                                               "<item jid='carol@velmora.test' subscription='to'/>"
                                               "<item jid='dave@velmora.test/phone' subscription='both'/>"
                                               "<item jid='erin@icq.velmora.test' subscription='both'/>")));
    // The roster reaches the loaded state as soon as the answer is handled.
    ASSERT_EQ(roster()->getState(), shared::LOADED_STATE);
    // At that moment no profile request has gone out yet; they come after the roster's turn.
    EXPECT_EQ(countSent(QStringLiteral("http://jabber.org/protocol/profile")), 0);
    // Waits until the profile manager has no pending refreshes, so every request it will send is
    // already in the sent list.
    ASSERT_TRUE(test_support::waitUntil(
        [] { return profile::ProfileManager::getInstance()->pendingRefreshCount() == 0; }, 3000));
    QStringList asked;
    // Collects the `to` address of every sent stanza that carries a `profile` child and skips all
    // others.
    for (const auto& stanza : channel->sent) {
        const QDomElement iq = stanza->getStanza()->documentElement();
        if (iq.firstChildElement(QStringLiteral("profile")).isNull())
            continue;
        asked << iq.attribute(QStringLiteral("to"));
    }
    // Sorting removes any dependence on the order the requests were sent.
    asked.sort();
    // The item with a resource is asked by its bare address. The gateway item does not appear, and
    // no address appears twice.
    EXPECT_EQ(asked, (QStringList{"bob@velmora.test", "carol@velmora.test", "dave@velmora.test"}));
}

// A stored hash equal to the server's is not enough: with nothing saved locally, the client still
// asks for the roster once.
TEST_F(RosterOnTheBus, EqualHashesWithAnEmptyLocalCopyAskTheServer)
{
    userSettings()->setValue(persistence::ROSTER_HASH, QStringLiteral("h9"));
    startAndAnswerHash(QStringLiteral("h9"));
    EXPECT_EQ(countSent(QStringLiteral("jabber:iq:roster")), 1);
    // The manager's start state after that query is compared against the value 2.
    EXPECT_EQ(manager()->getStartState(), 2);
}

// An error answer to the roster query ends startup with exactly one failure carrying
// `ROSTER_ERROR` as its first argument.
TEST_F(RosterOnTheBus, RosterErrorFailsTheStepWithThirteen)
{
    QSignalSpy failure(manager(), &shared::Manager::notifyStartupFailure);
    startAndAnswerHash(QStringLiteral("hx"));
    answer(lastSent(QStringLiteral("jabber:iq:roster")), QString(), true);
    ASSERT_EQ(failure.count(), 1);
    EXPECT_EQ(failure.at(0).at(0).value<error_codes::SignInError>(), error_codes::ROSTER_ERROR);
}

// Saves and reloads group names and a nickname containing a comma, markup characters, a literal
// `%1` and a backslash. Each value must come back exactly as saved.
TEST_F(RosterOnTheBus, GroupNamesWithCommasAndMarkupSurviveTheLocalCopy)
{
    // Each group name holds characters that joined or markup-based storage would need to escape.
    const QList<QString> groups{QStringLiteral("a,b"), QStringLiteral("< \" & %1"), QStringLiteral("back\\slash")};
    auto* store = persistence::PersistenceManager::getInstance()->getRosterContainer();
    ASSERT_TRUE(store->saveRoster({item(QStringLiteral("bob@velmora.test"), QStringLiteral("both"),
                                        QStringLiteral("< \" & %1"), groups),
                                   item(QStringLiteral("carol@velmora.test"), QStringLiteral("to"), QString(),
                                        {QStringLiteral("x"), QStringLiteral("y")})}));
    const auto loaded = store->loadRoster();
    // The checks use positions, so they rely on `loadRoster` returning items in the order they
    // were saved.
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(0)->getGroups(), groups);
    EXPECT_EQ(loaded.at(0)->getNickname(), QStringLiteral("< \" & %1"));
    // The second item's two plain groups must also keep their order.
    EXPECT_EQ(loaded.at(1)->getGroups(), (QList<QString>{QStringLiteral("x"), QStringLiteral("y")}));
}

// ---- pushes ------------------------------------------------------------------

struct PushCase {
    const char* name;
    const char* from;  // "" for a push without "from"
    // The item element placed inside the pushed roster query.
    const char* item;
    // True when the push must be acknowledged with a result. False when it must be refused without
    // any change to the roster.
    bool applies;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class RosterPushes : public RosterOnTheBus, public ::testing::WithParamInterface<PushCase>
{
};

// The acknowledgement is the observable test: an accepted push gets a result stanza with the
// push's id, and a refused one gets none.
TEST_P(RosterPushes, OnlyTheUsersOwnAccountChangesTheRoster)
{
    const PushCase& c = GetParam();
    // A named contact is loaded first, so a rename, removal or addition made by a refused push
    // would be visible.
    loadRoster(QStringLiteral("<item jid='bob@velmora.test' subscription='both' name='Bob'/>"));
    QSignalSpy added(manager(), &roster::RosterManager::notifyContactAdded);
    QSignalSpy updated(manager(), &roster::RosterManager::notifyContactUpdated);
    QSignalSpy removed(manager(), &roster::RosterManager::notifyContactRemoved);
    push(QString::fromLatin1(c.item), QString::fromLatin1(c.from));
    // The sum of all three signals must stay zero for a refused push.
    const int changes = added.count() + updated.count() + removed.count();
    bool acknowledged = false;
    // Scans every sent stanza for a result whose id is `push1`, the `push` helper's default id as
    // used here.
    for (const auto& stanza : channel->sent)
        acknowledged = acknowledged || (rootOf(stanza).attribute(QStringLiteral("type")) == QLatin1String("result")
                                        && rootOf(stanza).attribute(QStringLiteral("id")) == QLatin1String("push1"));
    EXPECT_EQ(acknowledged, c.applies);
    // Only refused rows check that nothing changed. Accepted rows check just the acknowledgement.
    if (!c.applies) {
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(manager()->getContact(QStringLiteral("bob@velmora.test"))->getName(), QStringLiteral("Bob"));
        EXPECT_FALSE(manager()->getContact(QStringLiteral("mallory@velmora.test")));
    }
}

// Accepted: a push with no `from`, or with the user's own bare address. Refused: the user's own
// address with a resource, and any contact's address, with or without a resource, whether it adds,
// renames, removes or adds a gateway.
INSTANTIATE_TEST_SUITE_P(
    Table, RosterPushes,
    ::testing::Values(
        PushCase{"OwnWithoutFrom", "", "<item jid='dave@velmora.test' subscription='none'/>", true},
        PushCase{"OwnBareFrom", "alice@velmora.test", "<item jid='bob@velmora.test' subscription='both' name='B'/>",
                 true},
        PushCase{"ForgedAdd", "bob@velmora.test/evil", "<item jid='mallory@velmora.test' subscription='both'/>", false},
        PushCase{"ForgedRename", "bob@velmora.test", "<item jid='bob@velmora.test' subscription='both' name='X'/>",
                 false},
        PushCase{"ForgedRemove", "bob@velmora.test/evil", "<item jid='bob@velmora.test' subscription='remove'/>",
                 false},
        PushCase{"ForgedGateway", "bob@velmora.test/evil", "<item jid='icq.velmora.test' subscription='both'/>", false},
        PushCase{"OwnFullJid", "alice@velmora.test/other", "<item jid='mallory@velmora.test' subscription='both'/>",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A group is added when its first member arrives and deleted when its last member leaves. The
// `All` group stays after the roster empties.
TEST_F(RosterOnTheBus, GroupsComeAndGoWithTheirMembers)
{
    // An empty roster, so every group the push names is new.
    loadRoster(QString());
    QSignalSpy groupAdded(roster(), &roster::Roster::notifyGroupAdded);
    QSignalSpy groupDeleted(roster(), &roster::Roster::notifyGroupDeleted);
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='both'><group>A</group><group>B</group></item>"));
    // One push naming two groups raises two additions, in the order the groups appear in the item.
    ASSERT_EQ(groupAdded.count(), 2);
    EXPECT_EQ(groupAdded.at(0).at(0).toString(), QStringLiteral("A"));
    EXPECT_TRUE(roster()->getGroup(QStringLiteral("B")));
    // The removal push uses its own id, `p2`, so it is not taken as a repeat of the first push.
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"), QString(), QStringLiteral("p2"));
    EXPECT_EQ(groupDeleted.count(), 2);
    EXPECT_FALSE(manager()->getContact(QStringLiteral("bob@velmora.test")));
    EXPECT_TRUE(roster()->getGroup(QStringLiteral("All")));
}

// ---- roster sets on the wire ---------------------------------------------------

QStringList itemSummary(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    const QDomElement element =
        rootOf(stanza).firstChildElement(QStringLiteral("query")).firstChildElement(QStringLiteral("item"));
    QStringList parts;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        parts << attributes.item(i).nodeName() + QLatin1Char('=') + attributes.item(i).nodeValue();
    parts.sort();
    for (QDomElement g = element.firstChildElement(QStringLiteral("group")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("group")))
        parts << QStringLiteral("group:") + g.text();
    return parts;
}

// Roster sets must carry only the address, the name and the groups. The loaded subscription and
// `ask` never go out with a rename or group change.
TEST_F(RosterOnTheBus, RosterSetsCarryOnlyAddressNameAndGroups)
{
    loadRoster(QStringLiteral("<item jid='bob@velmora.test' subscription='both' ask='subscribe' name='Bob'>"
                              "<group>All</group><group>Friends</group></item>"));
    const auto bob = std::make_shared<JabberId>(QStringLiteral("bob@velmora.test"));
    // The rename's name contains markup characters and must read back unchanged through the DOM.
    ASSERT_TRUE(manager()->renameContact(bob, QStringLiteral("< \" & %1")));
    EXPECT_EQ(itemSummary(lastSent(QStringLiteral("jabber:iq:roster"))),
              (QStringList{"jid=bob@velmora.test", "name=< \" & %1", "group:All", "group:Friends"}));

    // Renaming a group sends the member's item with the new name in place of the old one, keeping
    // `All` first.
    ASSERT_TRUE(manager()->renameGroup(QStringLiteral("Friends"), QStringLiteral("Mates")));
    EXPECT_EQ(itemSummary(lastSent(QStringLiteral("jabber:iq:roster"))),
              (QStringList{"jid=bob@velmora.test", "name=< \" & %1", "group:All", "group:Mates"}));

    // The sent count taken here shows that every refused `All` operation sends nothing.
    const int before = channel->sent.size();
    // `All` cannot be removed, renamed or updated. Each call returns false and the group remains.
    EXPECT_FALSE(manager()->removeGroup(QStringLiteral("All")));
    EXPECT_FALSE(manager()->renameGroup(QStringLiteral("All"), QStringLiteral("X")));
    EXPECT_FALSE(manager()->updateGroup(QStringLiteral("All"), QList<std::shared_ptr<roster::Contact>>{}, QString()));
    EXPECT_EQ(channel->sent.size(), before);
    EXPECT_TRUE(roster()->getGroups().contains(QStringLiteral("All")));

    // Adding a contact with no name and no gateway sends a set with the address alone, followed by
    // a subscribe presence as the last stanza.
    ASSERT_TRUE(manager()->addContact(std::make_shared<JabberId>(QStringLiteral("carol@velmora.test")), QString(),
                                      shared::NO_GATEWAY));
    const auto add = lastSent(QStringLiteral("jabber:iq:roster"));
    EXPECT_EQ(itemSummary(add), (QStringList{"jid=carol@velmora.test"}));
    EXPECT_EQ(rootOf(channel->sent.last()).attribute(QStringLiteral("type")), QStringLiteral("subscribe"));

    // A removal carries only the address and `subscription=remove`: no name and no groups.
    manager()->removeContact(bob);
    EXPECT_EQ(itemSummary(lastSent(QStringLiteral("jabber:iq:roster"))),
              (QStringList{"jid=bob@velmora.test", "subscription=remove"}));
}

// ---- moving a contact between groups ---------------------------------------------

const QString WORK_AND_MORE = QStringLiteral(
    "<item jid='bob@velmora.test' subscription='both' name='Bob'><group>Work</group><group>Chess</group></item>"
    "<item jid='carol@velmora.test' subscription='both'><group>Family</group></item>"
    "<item jid='dave@velmora.test' subscription='both'><group>Work</group></item>");

// Moving a contact swaps one group for the other in a single roster set. The server's push then
// updates the client's groups.
TEST_F(RosterOnTheBus, AMovedContactLeavesItsGroupForTheOtherInOneChange)
{
    loadRoster(WORK_AND_MORE);
    const auto bob = manager()->getContact(QStringLiteral("bob@velmora.test"));
    ASSERT_TRUE(bob);
    // The group left behind keeps its place and the target is appended, giving `Chess`, `Family`.
    // The name goes out unchanged.
    ASSERT_TRUE(manager()->moveContact(bob, QStringLiteral("Work"), QStringLiteral("Family")));
    ASSERT_EQ(countSent(QStringLiteral("jabber:iq:roster")), 1);
    EXPECT_EQ(itemSummary(lastSent(QStringLiteral("jabber:iq:roster"))),
              (QStringList{"jid=bob@velmora.test", "name=Bob", "group:Chess", "group:Family"}));
    // The contact's own group list changes right away, before any server push arrives.
    EXPECT_EQ(bob->getGroupList(), (QList<QString>{QStringLiteral("Chess"), QStringLiteral("Family")}));

    // The server's push of that change puts him there in the client's groups.
    answer(lastSent(QStringLiteral("jabber:iq:roster")), QString());
    // The push repeats the moved groups. Afterwards the contact is found in `Family` and not in
    // `Work`, while the other `Work` member stays there.
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='both' name='Bob'><group>Chess</group>"
                        "<group>Family</group></item>"));
    EXPECT_TRUE(roster()->getGroup(QStringLiteral("Family"))->getItem(bob->getJabberId()));
    EXPECT_FALSE(roster()->getGroup(QStringLiteral("Work"))->getItem(bob->getJabberId()));
    EXPECT_TRUE(roster()->getGroup(QStringLiteral("Work"))->getItem(
        std::make_shared<JabberId>(QStringLiteral("dave@velmora.test"))));

    // Into a group nobody is in yet: the push makes it.
    const auto carol = manager()->getContact(QStringLiteral("carol@velmora.test"));
    // The contact has no nickname, so the set carries no name attribute, only the address and the
    // new group.
    ASSERT_TRUE(manager()->moveContact(carol, QStringLiteral("Family"), QStringLiteral("Neighbours")));
    EXPECT_EQ(itemSummary(lastSent(QStringLiteral("jabber:iq:roster"))),
              (QStringList{"jid=carol@velmora.test", "group:Neighbours"}));
}

struct RefusedMove {
    // The row's label, printed by `PrintTo` and used as the test's suffix.
    const char* name;
    const char* jid;  // null: no contact
    // The group the move starts from.
    const char* from;
    // The group the move is aimed at. An empty string means no name.
    const char* to;
};

void PrintTo(const RefusedMove& c, std::ostream* os) { *os << c.name; }

class RefusedMoves : public RosterOnTheBus, public ::testing::WithParamInterface<RefusedMove>
{
};

// Every refused move returns false, sends no roster set and leaves the contact's group list as it
// was.
TEST_P(RefusedMoves, SendNothing)
{
    loadRoster(WORK_AND_MORE);
    std::shared_ptr<roster::Contact> contact;
    // An address the roster doesn't know becomes a detached contact whose own list holds `Work`.
    // The refusal must then come from the roster itself, not from the group check.
    if (GetParam().jid) {
        const auto jid = std::make_shared<JabberId>(QString::fromUtf8(GetParam().jid));
        contact = manager()->getContact(jid);
        if (!contact)
            contact = std::make_shared<roster::Contact>(jid, item(jid->toString(), QStringLiteral("both"), QString(),
                                                                  {QStringLiteral("Work")}));
    }
    // A null contact has no list to compare, so an empty one stands in for it.
    const QList<QString> before = contact ? contact->getGroupList() : QList<QString>();
    EXPECT_FALSE(manager()->moveContact(contact, QString::fromUtf8(GetParam().from), QString::fromUtf8(GetParam().to)));
    EXPECT_EQ(countSent(QStringLiteral("jabber:iq:roster")), 0);
    if (contact) {
        EXPECT_EQ(contact->getGroupList(), before);
    }
}

// Refusals cover a null contact, a contact outside the roster, a source group the contact isn't
// in, moves from or to `All`, an empty target and a move onto the same group.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedMoves,
    ::testing::Values(RefusedMove{"NoContact", nullptr, "Work", "Family"},
                      RefusedMove{"NotOnTheRoster", "mallory@velmora.test", "Work", "Family"},
                      RefusedMove{"NotInTheGroup", "carol@velmora.test", "Work", "Family"},
                      RefusedMove{"FromAll", "bob@velmora.test", "All", "Family"},
                      RefusedMove{"ToAll", "bob@velmora.test", "Work", "All"},
                      RefusedMove{"ToNoName", "bob@velmora.test", "Work", ""},
                      RefusedMove{"OntoTheSameGroup", "bob@velmora.test", "Work", "Work"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lookup accepts a gateway contact's display form, `user@domain` with any resource, as well as its
// escaped address. The index follows roster pushes that add and remove contacts.
TEST_F(RosterOnTheBus, ContactsAreFoundByTheirDisplayAddressAndTheIndexFollowsChanges)
{
    loadRoster(QStringLiteral("<item jid='john%hotmail.com@live.velmora.test' subscription='both'/>"
                              "<item jid='bob@velmora.test' subscription='both'/>"));
    // The display form with a resource finds the contact whose node holds the escaped `%` form.
    const auto john = manager()->getContactByJidString(QStringLiteral("john@hotmail.com/anything"));
    ASSERT_TRUE(john);
    EXPECT_EQ(john->getJabberId()->getNode(), QStringLiteral("john%hotmail.com"));
    EXPECT_EQ(manager()->getContactByJidString(QStringLiteral("john%hotmail.com@live.velmora.test")), john);
    // A room occupant's full address and an unknown address both find nothing.
    EXPECT_FALSE(manager()->getContactByJidString(QStringLiteral("room@conference.velmora.test/nick")));
    EXPECT_FALSE(manager()->getContactByJidString(QStringLiteral("dave@velmora.test")));
    // After an add push the new address is found, and after a remove push (id `p2`) the removed
    // one is not.
    push(QStringLiteral("<item jid='dave@velmora.test' subscription='both'/>"));
    EXPECT_TRUE(manager()->getContactByJidString(QStringLiteral("dave@velmora.test")));
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"), QString(), QStringLiteral("p2"));
    EXPECT_FALSE(manager()->getContactByJidString(QStringLiteral("bob@velmora.test")));
}

// ---- presence -----------------------------------------------------------------

TEST_F(RosterOnTheBus, TwoResourcesShowTheHigherPriorityThenTheOther)
{
    // With two resources, the shown status follows the higher priority. Removing that resource
    // shows the other one's status, and removing both shows offline.
    loadRoster(QStringLiteral("<item jid='bob@velmora.test' subscription='both'/>"));
    const auto bob = manager()->getContact(QStringLiteral("bob@velmora.test"));
    QSignalSpy updates(manager(), &roster::RosterManager::notifyPresenceUpdated);
    // Priority 10 `away` beats priority 5 `dnd`. Each presence raises one update.
    presence(QStringLiteral("bob@velmora.test/phone"), QString(), QStringLiteral("<show>away</show><priority>10</priority>"));
    presence(QStringLiteral("bob@velmora.test/desk"), QString(), QStringLiteral("<show>dnd</show><priority>5</priority>"));
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(bob->getShowValue(), object_library::STATUS_AWAY);
    presence(QStringLiteral("bob@velmora.test/phone"), QStringLiteral("type='unavailable'"));
    EXPECT_EQ(bob->getShowValue(), object_library::STATUS_DND);
    presence(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("type='unavailable'"));
    EXPECT_EQ(bob->getShowValue(), object_library::STATUS_OFFLINE);
}

// Presences from an address not yet on the roster are cached and replayed in arrival order when
// its item arrives. Entries older than a minute are dropped.
TEST_F(RosterOnTheBus, PresenceBeforeItsItemIsReplayedOldestFirstWithinAMinute)
{
    qint64 clock = 1000000;
    // A settable clock makes the ages exact. It is reset at the end so later tests use the real
    // clock.
    roster::PresenceCache::setClock([&] { return clock; });
    loadRoster(QString());
    // Traced against the push at 1,121,000: `old` is 121,000 ms old and is dropped. The first `a`
    // presence is 60,000 ms old. The later `a` and `b` presences are 59,000 ms old.
    presence(QStringLiteral("dave@velmora.test/old"), QString(), QStringLiteral("<show>xa</show>"));
    clock += 61000;
    presence(QStringLiteral("dave@velmora.test/a"), QString(), QStringLiteral("<show>away</show><priority>1</priority>"));
    clock += 1000;
    presence(QStringLiteral("dave@velmora.test/a"), QString(), QStringLiteral("<show>dnd</show><priority>1</priority>"));
    presence(QStringLiteral("dave@velmora.test/b"), QString(), QStringLiteral("<priority>0</priority>"));
    clock += 59000;
    // The add push is what triggers the replay for this address.
    push(QStringLiteral("<item jid='dave@velmora.test' subscription='both'/>"));
    const auto dave = manager()->getContact(QStringLiteral("dave@velmora.test"));
    ASSERT_TRUE(dave);
    EXPECT_EQ(dave->getResources().size(), 2);  // the expired one is gone
    // `a` has priority 1 over `b`'s 0, and its `dnd` presence is replayed after its `away`, so
    // `dnd` is shown.
    EXPECT_EQ(dave->getShowValue(), object_library::STATUS_DND);  // a's later presence came last
    // Once replayed, the address's entries leave the cache.
    EXPECT_FALSE(roster()->presenceCache().contains(QStringLiteral("dave@velmora.test")));
    roster::PresenceCache::setClock(nullptr);
}

// The cache caps the entries kept for one address and the number of addresses, dropping the oldest
// address first. Signing out empties it.
TEST_F(RosterOnTheBus, AStrangerFloodStaysWithinTheCapsAndEndsAtSignOut)
{
    loadRoster(QString());
    // Forty resources of one address exceed the per-address cap, so only `MAX_PER_JID` entries
    // remain.
    for (int i = 0; i < 40; ++i)
        presence(QStringLiteral("stranger@velmora.test/r%1").arg(i));
    EXPECT_EQ(roster()->presenceCache().entryCount(QStringLiteral("stranger@velmora.test")),
              roster::PresenceCache::MAX_PER_JID);
    auto& cache = roster()->presenceCache();
    const auto availability = std::make_shared<object_library::AvailabilityData>(
        object_library::STATUS_CHAT, QString(), 0, 0, QString());
    // Appending ten more addresses than the cap allows, straight into the cache, tests address
    // eviction without routing presences.
    for (int i = 0; i < roster::PresenceCache::MAX_JIDS + 10; ++i)
        cache.append(std::make_shared<JabberId>(QStringLiteral("s%1@velmora.test").arg(i)), availability);
    EXPECT_EQ(cache.jidCount(), roster::PresenceCache::MAX_JIDS);
    // The flooding address was cached first, so it is the first evicted.
    EXPECT_FALSE(cache.contains(QStringLiteral("stranger@velmora.test")));  // the oldest went first
    EXPECT_TRUE(cache.contains(QStringLiteral("s5009@velmora.test")));
    // `shutdown()` clears every cached address.
    manager()->shutdown();
    EXPECT_EQ(cache.jidCount(), 0);
}

// A subscribe from a contact who already has a `from` subscription gets a subscribe back and then
// a subscribed, in that order. A subscribed from a contact with a pending ask raises one
// acceptance.
TEST_F(RosterOnTheBus, SubscriptionsFromContactsAreAnsweredAndAcceptancesAnnounced)
{
    loadRoster(QStringLiteral("<item jid='bob@velmora.test' subscription='from'/>"
                              "<item jid='carol@velmora.test' subscription='none' ask='subscribe'/>"));
    presence(QStringLiteral("bob@velmora.test"), QStringLiteral("type='subscribe'"));
    ASSERT_GE(channel->sent.size(), 2);
    // Reading the second-to-last and last stanzas checks that order exactly.
    EXPECT_EQ(rootOf(channel->sent.at(channel->sent.size() - 2)).attribute(QStringLiteral("type")),
              QStringLiteral("subscribe"));
    EXPECT_EQ(rootOf(channel->sent.last()).attribute(QStringLiteral("type")), QStringLiteral("subscribed"));

    QSignalSpy accepted(manager(), &roster::RosterManager::notifySubscriptionAccepted);
    presence(QStringLiteral("carol@velmora.test"), QStringLiteral("type='subscribed'"));
    EXPECT_EQ(accepted.count(), 1);
}

// A stranger's request is held until a lookup for it ends. A repeated request does not add a
// second signal. When the lookup fails, the request is shown with an empty name.
TEST_F(RosterOnTheBus, AStrangersRequestWhoseProfileFailsIsShownWithoutName)
{
    loadRoster(QString());
    QSignalSpy requests(manager(), &roster::RosterManager::notifySubscriptionRequestReceived);
    presence(QStringLiteral("eve@velmora.test"), QStringLiteral("type='subscribe'"));
    presence(QStringLiteral("eve@velmora.test"), QStringLiteral("type='subscribe'"));
    // Nothing is raised while the lookup is pending.
    EXPECT_EQ(requests.count(), 0);
    ASSERT_FALSE(channel->sent.isEmpty());
    // The last sent stanza, the lookup the request waits on, is answered with an error.
    answer(channel->sent.last(), QString(), true);
    ASSERT_TRUE(test_support::waitUntil([&] { return requests.count() > 0; }, 3000));
    EXPECT_EQ(requests.count(), 1);
    // The signal's second argument, the name, is empty after the failed lookup.
    EXPECT_EQ(requests.at(0).at(1).toString(), QString());
}

// ---- the contact's own rules ----------------------------------------------------

std::shared_ptr<roster::Contact> contactNamed(const QString& jid, const QString& name, const QString& subscription)
{
    // A contact built outside any roster, whose address and item describe the same account.
    return std::make_shared<roster::Contact>(std::make_shared<JabberId>(jid), item(jid, subscription, name));
}

// Sorting by name places `alice` before the two `Same` entries. Entries with equal names come in
// descending bare-address order, so `c` comes before `a`.
TEST(ContactGroup, EqualKeysComeInDescendingBareAddressOrder)
{
    roster::ContactGroup group(QStringLiteral("G"));
    group.addItem(contactNamed(QStringLiteral("a@x.test"), QStringLiteral("Same"), QStringLiteral("both")));
    group.addItem(contactNamed(QStringLiteral("c@x.test"), QStringLiteral("Same"), QStringLiteral("both")));
    group.addItem(contactNamed(QStringLiteral("b@x.test"), QStringLiteral("alice"), QStringLiteral("both")));
    QStringList order;
    for (const auto& c : group.getItems(roster::SORT_BY_NAME))
        order << c->getJabberId()->getBareJabberId();
    EXPECT_EQ(order, (QStringList{"b@x.test", "c@x.test", "a@x.test"}));
    // The value 3 cast to the sort options yields an empty list.
    EXPECT_TRUE(group.getItems(static_cast<roster::RosterSortOptions>(3)).isEmpty());
}

struct PolicyRow {
    const char* name;
    // The subscription given to the contact's item.
    const char* subscription;
    // `STATUS_OFFLINE` means no presence is given, so the contact has no resource.
    object_library::PresenceStatus show;
    // The domain after `u@`. It decides the contact's gateway.
    const char* domain;
    // The gateway the domain must map to, checked before the policy is asked.
    shared::VelmoraGateways kind;
    // Passed both as the presence's third argument and as the policy call's second argument.
    unsigned long given;
    // The capabilities set on the current user.
    unsigned long userBits;
    // The exact value `getPolicyCapabilities` must return.
    unsigned long expected;
};

void PrintTo(const PolicyRow& r, std::ostream* os) { *os << r.name; }

class Policy : public RosterOnTheBus, public ::testing::WithParamInterface<PolicyRow>
{
};

// Each row sets the user's capabilities, builds a contact on the row's domain, gives it a presence
// unless offline, and compares the policy's result exactly.
TEST_P(Policy, FoldsSubscriptionPresenceNetworkAndTheUsersBits)
{
    const PolicyRow& r = GetParam();
    // Startup is what makes a current user available to take the capabilities.
    account_manager::AccountManager::getInstance()->startup();
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    ASSERT_TRUE(user);
    user->setCapabilities(r.userBits);
    const QString jid = QStringLiteral("u@") + QString::fromLatin1(r.domain);
    const auto contact = contactNamed(jid, QStringLiteral("U"), QString::fromLatin1(r.subscription));
    // Checking the gateway first makes a row whose domain maps elsewhere fail here, not in the
    // policy comparison.
    ASSERT_EQ(contact->getGateway().getValue(), r.kind);
    // Offline rows skip the presence entirely, so the policy sees a contact with no resource.
    if (r.show != object_library::STATUS_OFFLINE) {
        auto presence = std::make_shared<object_library::AvailabilityData>(r.show, QString(), r.given, 0, QString());
        contact->updatePresence(std::make_shared<JabberId>(jid + QStringLiteral("/r")), presence);
    }
    EXPECT_EQ(roster::PolicyRules::getInstance()->getPolicyCapabilities(*contact, r.given), r.expected);
}

// In `OwnOnline`, the given value, the user bits and the expected value are all `0x3f9`.
// `NoSubscription` expects 0 though everything else matches that row. The offline rows differ only
// by gateway, yet expect three different values.
INSTANTIATE_TEST_SUITE_P(
    Rows, Policy,
    ::testing::Values(
        PolicyRow{"OwnOnline", "both", object_library::STATUS_CHAT, "velmora.com", shared::VELMORA_GATEWAY, 0x3f9,
                  0x3f9, 0x3f9},
        PolicyRow{"OwnOnlineUserWithoutCall", "both", object_library::STATUS_CHAT, "velmora.com",
                  shared::VELMORA_GATEWAY, 0x3f9, 0x3e1, 0x3f1},
        PolicyRow{"IcqOnline", "both", object_library::STATUS_CHAT, "icq.velmora.test", shared::ICQ_GATEWAY, 0x3e1,
                  0x3f9, 0x261},
        PolicyRow{"IcqOffline", "both", object_library::STATUS_OFFLINE, "icq.velmora.test", shared::ICQ_GATEWAY, 0,
                  0x3f9, 0x1},
        PolicyRow{"FacebookOffline", "both", object_library::STATUS_OFFLINE, "facebook.velmora.test",
                  shared::FACEBOOK_GATEWAY, 0, 0x3f9, 0x0},
        PolicyRow{"OwnOffline", "both", object_library::STATUS_OFFLINE, "velmora.com", shared::VELMORA_GATEWAY, 0,
                  0x3f9, 0x1c1},
        PolicyRow{"BotOnline", "both", object_library::STATUS_CHAT, "bot.velmora.test", shared::BOT_GATEWAY, 0x3e1,
                  0x3f9, 0x221},
        PolicyRow{"NoSubscription", "none", object_library::STATUS_CHAT, "velmora.com", shared::VELMORA_GATEWAY,
                  0x3f9, 0x3f9, 0x0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
