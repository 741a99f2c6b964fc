// The tree built from alice's roster on the command bus: rows and their
// order, pushes that add and remove contacts and groups, announcements that
// model testers accept through sign-in and sign-out cycles, the phone-book
// rows, the filter patterns and the dropped files.
#include "contacttreetesting.h"

#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/phoneitem.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"
#include "ui/pickers/sendmessageselectioncontroller.h"

#include <QApplication>

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

namespace {

using namespace contact_tree_testing;

// The same three-contact roster as in the controller tests: Family, Work, and an ungrouped pending
// contact.
const QString FAMILY_ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Family</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Work</group></item>"
    "<item jid='dave@velmora.test' name='Dave' subscription='none'/>");

// No setup of its own: each test signs in itself, with whatever roster and phone-book state it
// needs.
class ContactTree : public ContactTreeOnTheBus
{
};

TEST_F(ContactTree, SignInBuildsPhonebookAllAndTheGroupsInOneReset)
{
    // The spies are attached before sign-in so that they see how the tree is built.
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy initialized(model(), &ContactListModel::notifyModelInitialized);
    signInWith(FAMILY_ROSTER);
    // The whole tree appears inside a single model reset, with no row insertions, and the model
    // reports it is initialized once.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(initialized.count(), 1);
    // Source order puts Phone Numbers first, All second, then the named groups; the proxy's shown
    // order differs, as checked below.
    EXPECT_EQ(topLevelNames(), (QStringList{QStringLiteral("Phone Numbers"), QStringLiteral("All"),
                                            QStringLiteral("Family"), QStringLiteral("Work")}));
    EXPECT_EQ(model()->getGroupAllIndex().row(), 1);
    EXPECT_EQ(model()->getGroupPhonebookIndex().row(), 0);
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("All"))),
              (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}));
    // Contact rows have no children of their own, and the model has a single column.
    EXPECT_EQ(model()->rowCount(model()->index(0, 0, groupNamed(QStringLiteral("All")))), 0);
    EXPECT_EQ(model()->columnCount(), 1);
    // Shown sorted: the phone book (empty, so hidden), groups, then All.
    EXPECT_EQ(shownGroups(), (QStringList{QStringLiteral("Family"), QStringLiteral("Work"), QStringLiteral("All")}));
    EXPECT_TRUE(view()->isExpanded(proxy()->mapFromSource(model()->getGroupAllIndex())));

    // Signing out empties the model through a second reset rather than through row removals.
    signOut();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(model()->isEmpty());
    EXPECT_EQ(reset.count(), 2);
}

TEST_F(ContactTree, ARemovalPushDropsEveryRowOfTheContactAndRenumbers)
{
    // Eve is added to Family so that the group survives Bob's removal and its remaining row can be
    // checked.
    signInWith(FAMILY_ROSTER + QStringLiteral(
                   "<item jid='eve@velmora.test' name='Eve' subscription='both'><group>Family</group></item>"));
    const QModelIndex family = groupNamed(QStringLiteral("Family"));
    ASSERT_EQ(childNames(family), (QStringList{QStringLiteral("Bob"), QStringLiteral("Eve")}));
    QSignalSpy removed(model(), &QAbstractItemModel::rowsRemoved);
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"));
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("All"))),
              (QStringList{QStringLiteral("Carol"), QStringLiteral("Dave"), QStringLiteral("Eve")}));
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("Family"))), QStringList{QStringLiteral("Eve")});
    // Eve was row 1 in Family before the removal; once Bob is gone she must report row 0.
    const auto eve = model()->getItem(model()->index(0, 0, groupNamed(QStringLiteral("Family"))));
    ASSERT_TRUE(eve);
    EXPECT_EQ(eve->getRow(), 0);
    // Two removals, one for All and one for Family: every row of the removed contact goes.
    EXPECT_EQ(removed.count(), 2);
}

TEST_F(ContactTree, AGroupMadeByARosterSetIsAnnouncedWithItsMember)
{
    signInWith(FAMILY_ROSTER);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    // A roster set that adds a second group for Carol creates Choir as a new top-level row after
    // the existing ones.
    push(QStringLiteral("<item jid='carol@velmora.test' name='Carol' subscription='both'>"
                        "<group>Work</group><group>Choir</group></item>"));
    EXPECT_EQ(topLevelNames().last(), QStringLiteral("Choir"));
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("Choir"))), QStringList{QStringLiteral("Carol")});
    EXPECT_TRUE(shownGroups().contains(QStringLiteral("Choir")));
    EXPECT_EQ(shownUnder(groupNamed(QStringLiteral("Choir"))), QStringList{QStringLiteral("Carol")});
    ASSERT_GE(inserted.count(), 1);
    // The first insertion has an invalid parent: the group itself is inserted at top level before
    // its member.
    EXPECT_FALSE(inserted.first().at(0).value<QModelIndex>().isValid());

    // Carol leaves Work, the group empties and goes; the rows after it move up.
    push(QStringLiteral("<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Choir</group></item>"),
         QString(), QStringLiteral("p2"));
    // Carol was Work's only member, so Work is removed once she leaves it.
    EXPECT_FALSE(groupNamed(QStringLiteral("Work")).isValid());
    EXPECT_EQ(topLevelNames(), (QStringList{QStringLiteral("Phone Numbers"), QStringLiteral("All"),
                                            QStringLiteral("Family"), QStringLiteral("Choir")}));
    // Worked: Phone 0, All 1, Family 2, Work 3, Choir 4; with Work gone, Choir is renumbered to 3.
    EXPECT_EQ(model()->getItem(groupNamed(QStringLiteral("Choir")))->getRow(), 3);
}

TEST_F(ContactTree, AContactAddedTwiceToAGroupHasOneRow)
{
    signInWith(FAMILY_ROSTER);
    const auto bob = manager()->getContact(QStringLiteral("bob@velmora.test"));
    ASSERT_TRUE(bob);
    // Announcing a contact the model already holds again adds no second row.
    Q_EMIT manager()->notifyContactAdded(bob);
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("All"))).count(QStringLiteral("Bob")), 1);
}

TEST_F(ContactTree, APresenceRedrawsTheRowAndItsGroupCount)
{
    signInWith(FAMILY_ROSTER);
    const QModelIndex family = groupNamed(QStringLiteral("Family"));
    // Before any presence, Family counts one member and none on line.
    EXPECT_EQ(family.data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt(), 0);
    EXPECT_EQ(family.data(desktop_ui::GROUP_COUNT_ROLE).toInt(), 1);
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    QSignalSpy proxyReset(proxy(), &QAbstractItemModel::modelReset);
    // An away presence still counts as on line: the group's on-line count becomes 1.
    presence(QStringLiteral("bob@velmora.test/phone"), QString(), QStringLiteral("<show>away</show>"));
    QList<QModelIndex> announced;
    for (const auto& arguments : changed)
        announced << arguments.at(0).value<QModelIndex>();
    // Both the group row (for its counts) and the contact row are announced through dataChanged.
    EXPECT_TRUE(announced.contains(family));
    EXPECT_TRUE(announced.contains(model()->index(0, 0, family)));
    EXPECT_EQ(family.data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt(), 1);
    // The filter string is the status marker, the name, a space and the JID.
    EXPECT_EQ(model()->index(0, 0, family).data(desktop_ui::FILTER_ROLE).toString(),
              QStringLiteral("[O|C]Bob bob@velmora.test"));
    // The proxy follows the change without a reset of its own.
    EXPECT_EQ(proxyReset.count(), 0);
}

TEST_F(ContactTree, EmptyAndNotEmptyFollowTheLastContact)
{
    signInWith(QStringLiteral("<item jid='bob@velmora.test' name='Bob' subscription='both'/>"));
    // The spies are attached after sign-in, so only the changes made by the pushes are counted.
    QSignalSpy empty(controller(), &ContactListController::notifyEmptyContactList);
    QSignalSpy notEmpty(controller(), &ContactListController::notifyNotEmptyContactList);
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"));
    // At least one empty signal once the last contact goes, and no not-empty signal; GE allows
    // more than one emission.
    EXPECT_GE(empty.count(), 1);
    EXPECT_EQ(notEmpty.count(), 0);
    push(QStringLiteral("<item jid='carol@velmora.test' name='Carol' subscription='both'/>"), QString(),
         QStringLiteral("p2"));
    // Adding a contact to the empty list emits notifyNotEmptyContactList.
    EXPECT_GE(notEmpty.count(), 1);
}

// Three sessions with groups and contacts coming and going and a phone book
// that loads late and again, model and proxy watched by testers that abort
// on the first wrong announcement.
TEST_F(ContactTree, ThreeSessionsKeepModelAndProxyConsistent)
{
    // Each cycle signs in, changes the tree, and signs out; state left over from one cycle meets
    // the next.
    for (int cycle = 0; cycle < 3; ++cycle) {
        phonebook.started = cycle == 2;  // the last session finds the phone book started
        // The phone book is reset to its initial, empty state each cycle, so it loads only after
        // sign-in.
        phonebook.state = shared::INITIAL_STATE;
        phonebook.entries.clear();
        signInWith(FAMILY_ROSTER);
        // With every row expanded, the view has to follow each insertion and removal below.
        view()->expandAll();
        // Each push in the loop passes its own id, made unique per cycle with the cycle number.
        push(QStringLiteral("<item jid='fred@velmora.test' name='Fred' subscription='both'><group>Band</group></item>"),
             QString(), QStringLiteral("a%1").arg(cycle));
        // Bob moves from Family to Band; Family empties and must disappear.
        push(QStringLiteral("<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Band</group></item>"),
             QString(), QStringLiteral("b%1").arg(cycle));
        EXPECT_FALSE(groupNamed(QStringLiteral("Family")).isValid());
        // Carol is removed while a filter is active, so the removal passes through a filtered
        // proxy.
        controller()->applyFilter(QStringLiteral("o"));
        push(QStringLiteral("<item jid='carol@velmora.test' subscription='remove'/>"), QString(),
             QStringLiteral("c%1").arg(cycle));
        controller()->removeFilter();
        controller()->setOfflineContactsHidden(true, false);
        presence(QStringLiteral("fred@velmora.test/x"), QString(), QStringLiteral("<show>dnd</show>"));
        controller()->setSortOption(roster::SORT_BY_STATUS);
        // Only sessions that started without the phone book start it here.
        if (!phonebook.started)
            phonebook.start();
        // Load, add, refresh, then load again: the last load replaces everything, so only its
        // single entry remains.
        phonebook.load({entry(QStringLiteral("Ann"), QStringLiteral("Lee"), {QStringLiteral("+4930111")})});
        phonebook.add(entry(QStringLiteral("Ben"), QStringLiteral("Lee"), {QStringLiteral("+4930222")}));
        phonebook.refresh();
        phonebook.load({entry(QStringLiteral("Cid"), QStringLiteral("Lee"), {QStringLiteral("+4930333")})});
        EXPECT_EQ(childNames(model()->getGroupPhonebookIndex()), QStringList{QStringLiteral("Cid Lee")});
        phonebook.remove(phonebook.entries.first());
        // Compact mode is turned on in cycles 0 and 2 and off in cycle 1.
        controller()->setCompacView(cycle % 2 == 0);
        controller()->setOfflineContactsHidden(false, false);
        controller()->setSortOption(roster::SORT_BY_NAME);
        signOut();
        // After each sign-out both the model and the proxy are empty.
        EXPECT_EQ(model()->rowCount(), 0);
        EXPECT_EQ(proxy()->rowCount(), 0);
    }
    // The row mode is static, so it is put back to normal for later tests.
    controller()->setCompacView(false);
}

// ---- phone-book rows ----------------------------------------------------------

TEST_F(ContactTree, PhonebookRowsCarryTheirStringsAndComeFirst)
{
    // The phone book is loaded before sign-in, so its group is built with Ann's entry.
    phonebook.started = true;
    phonebook.state = shared::LOADED_STATE;
    const auto ann = entry(QStringLiteral("Ann"), QStringLiteral("Lee"), {QStringLiteral("+111"), QStringLiteral("+222")});
    phonebook.entries = {ann};
    signInWith(FAMILY_ROSTER);
    const QModelIndex book = model()->getGroupPhonebookIndex();
    // The phone-book group has the filter "[O|P]" and the sort string "0", which places it first
    // among the shown groups.
    EXPECT_EQ(book.data(desktop_ui::FILTER_ROLE).toString(), QStringLiteral("[O|P]"));
    EXPECT_EQ(book.data(desktop_ui::SORT_ROLE).toString(), QStringLiteral("0"));
    EXPECT_EQ(book.data(desktop_ui::TYPE_ROLE).toInt(), desktop_ui::GROUP_ITEM_TYPE);
    EXPECT_EQ(shownGroups().first(), QStringLiteral("Phone Numbers"));
    const QModelIndex row = model()->index(0, 0, book);
    EXPECT_EQ(row.data(desktop_ui::TYPE_ROLE).toInt(), desktop_ui::PHONE_ITEM_TYPE);
    // Worked: "Ann Lee" with +111 and +222 gives the filter "[O|C]Ann Lee | +111 | +222", the sort
    // string "Ann Lee+111", and +111 as the phone number.
    EXPECT_EQ(row.data(desktop_ui::FILTER_ROLE).toString(), QStringLiteral("[O|C]Ann Lee | +111 | +222"));
    EXPECT_EQ(row.data(desktop_ui::SORT_ROLE).toString(), QStringLiteral("Ann Lee+111"));
    EXPECT_EQ(row.data(desktop_ui::PHONE_NUMBER_ROLE).toString(), QStringLiteral("+111"));
    // In the normal row mode there is no tooltip; in compact mode the tooltip is the first number.
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QString());

    controller()->setCompacView(true);
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QStringLiteral("+111"));
    EXPECT_TRUE(row.data(desktop_ui::COMPACT_ROLE).toBool());
    controller()->setCompacView(false);
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QString());

    phonebook.remove(ann);
    EXPECT_EQ(model()->rowCount(book), 0);
    // With its last row gone, the group's filter string becomes empty.
    EXPECT_EQ(book.data(desktop_ui::FILTER_ROLE).toString(), QString());
}

TEST_F(ContactTree, TheFirstPhonebookEntryOpensTheRowAndARemovalTakesThatVeryEntry)
{
    phonebook.started = true;
    phonebook.state = shared::LOADED_STATE;
    signInWith(FAMILY_ROSTER);
    const auto first = entry(QStringLiteral("Ann"), QStringLiteral("Lee"), {QStringLiteral("+111")});
    // The twin has the same name and number as the first entry but is built separately.
    const auto twin = entry(QStringLiteral("Ann"), QStringLiteral("Lee"), {QStringLiteral("+111")});
    phonebook.add(first);
    const QModelIndex book = proxy()->mapFromSource(model()->getGroupPhonebookIndex());
    ASSERT_TRUE(book.isValid());
    // The first entry added to an empty phone book expands its group.
    EXPECT_TRUE(view()->isExpanded(book));
    view()->collapse(book);
    phonebook.add(twin);
    // Once the user has collapsed it, a further entry does not expand the group again.
    EXPECT_FALSE(view()->isExpanded(book));
    phonebook.remove(twin);
    ASSERT_EQ(model()->rowCount(model()->getGroupPhonebookIndex()), 1);
    // The remaining row's entry is compared with first, so removing the twin did not take away the
    // first entry.
    EXPECT_EQ(model()->getItem(model()->index(0, 0, model()->getGroupPhonebookIndex()))->getPhonebookEntry(), first);
}

// ---- filter patterns ----------------------------------------------------------

struct FilterCase {
    const char* name;
    const char* search;
    bool offlineHidden;
    QStringList underAll;  // shown order
    // Whether the Family group stays listed under this filter.
    bool namedGroupsShown;
};

class ContactTreeFilter : public ContactTreeOnTheBus, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(ContactTreeFilter, ShowsTheRowsThePatternAccepts)
{
    const FilterCase& c = GetParam();
    // The names test literal matching: a lowercase name, a name containing a marker-like "[O|A]",
    // and one with the regular-expression characters "." and "(". Daisy's JID starts with "dave".
    signInWith(QStringLiteral(
        "<item jid='bob@velmora.test' name='bob' subscription='both'><group>Family</group></item>"
        "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Work</group></item>"
        "<item jid='dave@velmora.test' name='Daisy' subscription='none'/>"
        "<item jid='mark@velmora.test' name='Mark [O|A]' subscription='both'/>"
        "<item jid='dot@velmora.test' name='x.y (z' subscription='both'/>"));
    // Only bob gets a presence; Daisy is pending; Carol, Mark and "x.y (z" are offline.
    presence(QStringLiteral("bob@velmora.test/phone"));
    controller()->setOfflineContactsHidden(c.offlineHidden, false);
    controller()->applyFilter(QString::fromUtf8(c.search));
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()), c.underAll);
    EXPECT_EQ(shownGroups().contains(QStringLiteral("Family")), c.namedGroupsShown);
}

// With no search, bob (on line) and Daisy (pending) lead the offline contacts; blanks count as no
// search; a search finds offline contacts, ignores case, treats "." and "(" literally, and matches
// marker text only in a name; the JID also matches; Family is hidden whenever a search misses bob.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ContactTreeFilter,
    ::testing::Values(
        FilterCase{"NoSearch", "", false,
                   {QStringLiteral("bob"), QStringLiteral("Daisy"), QStringLiteral("Carol"), QStringLiteral("Mark [O|A]"),
                    QStringLiteral("x.y (z")},
                   true},
        FilterCase{"OfflineHidden", "", true, {QStringLiteral("bob"), QStringLiteral("Daisy")}, true},
        FilterCase{"OnlyBlanks", "   ", true, {QStringLiteral("bob"), QStringLiteral("Daisy")}, true},
        FilterCase{"SearchFindsOfflineWhileHidden", "car", true, {QStringLiteral("Carol")}, false},
        FilterCase{"Capitals", "BOB", false, {QStringLiteral("bob")}, false},
        FilterCase{"DotIsLiteral", ".y", false, {QStringLiteral("x.y (z")}, false},
        FilterCase{"ParenthesisIsLiteral", "(", false, {QStringLiteral("x.y (z")}, false},
        FilterCase{"MarkerInANameIsNoMarker", "[O|A]", false, {QStringLiteral("Mark [O|A]")}, false},
        FilterCase{"ByAddress", "dave@", false, {QStringLiteral("Daisy")}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- dropped files ------------------------------------------------------------

class ContactTreeDrop : public ContactTreeOnTheBus
{
protected:
    void SetUp() override
    {
        ContactTreeOnTheBus::SetUp();
        // Every drop test starts signed in with FAMILY_ROSTER.
        signInWith(FAMILY_ROSTER);
    }
    void TearDown() override
    {
        // Deletes the selection windows the drops opened, so they do not pile up across tests; the
        // loop runs over the list taken before any deletion.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<desktop_ui::ContactSelectionWindow*>(window))
                delete window;
        }
        ContactTreeOnTheBus::TearDown();
    }
    // The send windows the opener has opened: recipients and file.
    QStringList opened() const
    {
        // One "jid,jid|path" entry per send window, sorted so the order in which windows were
        // opened does not matter.
        QStringList found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!qobject_cast<desktop_ui::ContactSelectionWindow*>(window))
                continue;
            const auto* send = window->findChild<desktop_ui::SendMessageSelectionController*>();
            if (!send)
                continue;
            QStringList jids;
            for (const auto& contact : send->contacts())
                jids << contact->getJabberId()->toString();
            found << jids.join(QLatin1Char(',')) + QLatin1Char('|') + send->file();
        }
        found.sort();
        return found;
    }
    QString file(const QString& name)
    {
        // The file gets one byte, so it exists on disk when it is dropped.
        const QString path = folder.filePath(name);
        QFile made(path);
        made.open(QIODevice::WriteOnly);
        made.write("x");
        return path;
    }
    bool drop(const QList<QUrl>& urls, const QModelIndex& target)
    {
        QMimeData data;
        data.setUrls(urls);
        // A row and column of -1 drop the data onto the target itself; the boolean result of
        // dropMimeData is returned as is.
        return model()->dropMimeData(&data, Qt::CopyAction, -1, -1, target);
    }
    // Bob is Family's only member, so he is its row 0.
    QModelIndex bob() { return model()->index(0, 0, groupNamed(QStringLiteral("Family"))); }
};

TEST_F(ContactTreeDrop, OneFileOnAContactOrGroupOpensTheSendWindowWithItsExactPath)
{
    const QString spaced = file(QStringLiteral("a b.txt"));
    // The drop returns false even though it opens a window, so the result says nothing about a
    // window being opened.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(spaced)}, bob()));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(spaced)}, groupNamed(QStringLiteral("Work"))));
    // A group drop addresses its members: Work opens a window for Carol. The path with a space
    // comes back exactly as on disk.
    EXPECT_EQ(opened(), (QStringList{QStringLiteral("bob@velmora.test|") + spaced,
                                   QStringLiteral("carol@velmora.test|") + spaced}));
}

TEST_F(ContactTreeDrop, SeveralFilesAMissingFileOrAWebAddressDoNothing)
{
    const QString one = file(QStringLiteral("one.txt"));
    const QString two = file(QStringLiteral("two.txt"));
    // Each case opens nothing: two files at once, a file that does not exist, a web URL, and a
    // drop with no target.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}, bob()));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt")))}, bob()));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/one.txt"))}, bob()));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(one)}, QModelIndex()));
    EXPECT_TRUE(opened().isEmpty());
}

TEST_F(ContactTreeDrop, OnlyContactsAndNamedGroupsAcceptFilesWhileFilesAreDragged)
{
    const QModelIndex all = model()->getGroupAllIndex();
    const QModelIndex family = groupNamed(QStringLiteral("Family"));
    const QModelIndex book = model()->getGroupPhonebookIndex();
    // Rows accept drops only while a file is being dragged.
    EXPECT_FALSE(model()->flags(bob()) & Qt::ItemIsDropEnabled);
    controller()->onDragFile(true);
    EXPECT_TRUE(model()->flags(bob()) & Qt::ItemIsDropEnabled);
    EXPECT_TRUE(model()->flags(family) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model()->flags(all) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model()->flags(book) & Qt::ItemIsDropEnabled);
    // Contact rows are never drag-enabled, even while a file is being dragged.
    EXPECT_FALSE(model()->flags(bob()) & Qt::ItemIsDragEnabled);
    controller()->onDragFile(false);
    QScopedPointer<QMimeData> data(model()->mimeData({family, bob(), model()->index(0, 0, all)}));
    EXPECT_EQ(data->data(QStringLiteral("application/jid")), QByteArray("bob@velmora.test"));
}

// At sign-in the session is established as the roster turns loaded, before
// its contacts are taken in: each group then takes in its contacts as one
// run, not one insertion per contact.
TEST_F(ContactTree, ARosterArrivingAfterTheSessionComesInOneRunPerGroup)
{
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    // The session is announced from inside the roster's change to loaded, so it arrives before the
    // contacts are taken in.
    const auto establish = QObject::connect(
        roster(), &shared::DataContainer::notifyStateChanged,
        [](shared::DataContainerStates, shared::DataContainerStates state) {
            if (state == shared::LOADED_STATE)
                Q_EMIT session()->notifySessionEstablished();
        });
    loadRoster(FAMILY_ROSTER
               + QStringLiteral("<item jid='erin@velmora.test' name='Erin' subscription='both'><group>Family</group>"
                                "</item>"));
    // Disconnected at once so that no later state change emits the session again.
    QObject::disconnect(establish);
    const QModelIndex all = groupNamed(QStringLiteral("All"));
    const QModelIndex family = groupNamed(QStringLiteral("Family"));
    ASSERT_TRUE(all.isValid());
    ASSERT_TRUE(family.isValid());
    EXPECT_EQ(childNames(all).size(), 4);
    EXPECT_EQ(childNames(family).size(), 2);
    QMap<QString, int> runs;
    // Each insertion under a group counts as one run; top-level insertions are skipped, and every
    // run must start at row 0.
    for (const auto& arguments : inserted) {
        const QModelIndex parent = arguments.at(0).value<QModelIndex>();
        if (!parent.isValid())
            continue;
        const auto group = std::dynamic_pointer_cast<desktop_ui::GroupItemBase>(model()->getItem(parent));
        ASSERT_TRUE(group);
        runs[group->getName()] += 1;
        EXPECT_EQ(arguments.at(1).toInt(), 0) << group->getName().toStdString();
    }
    // One run each: All takes its four contacts and Family its two in single insertions.
    EXPECT_EQ(runs.value(QStringLiteral("All")), 1);
    EXPECT_EQ(runs.value(QStringLiteral("Family")), 1);
    EXPECT_EQ(shownUnder(family).size(), 2);
}

// A change between two on-line shows leaves the sort and filter strings and
// the group's counts alone: the row is announced with the roles that moved.
TEST_F(ContactTree, AShowChangeAnnouncesOnlyTheRolesThatMoved)
{
    signInWith(FAMILY_ROSTER);
    // Bob starts away, so switching to chat is a change between two on-line shows.
    presence(QStringLiteral("bob@velmora.test/phone"), QString(), QStringLiteral("<show>away</show>"));
    const QModelIndex family = groupNamed(QStringLiteral("Family"));
    const QModelIndex bobRow = model()->index(0, 0, family);
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    presence(QStringLiteral("bob@velmora.test/phone"), QString(), QStringLiteral("<show>chat</show>"));
    bool rowAnnounced = false;
    for (const auto& arguments : changed) {
        const QModelIndex index = arguments.at(0).value<QModelIndex>();
        // The group is not announced, since its on-line count stays 1.
        EXPECT_NE(index, family);
        if (index != bobRow)
            continue;
        rowAnnounced = true;
        const auto roles = arguments.at(2).value<QList<int>>();
        EXPECT_TRUE(roles.contains(desktop_ui::STATUS_IMAGE_ROLE));
        EXPECT_TRUE(roles.contains(desktop_ui::PRESENCE_ROLE));
        // In the name order both shows give "1Bob ", so the sort and filter strings do not change
        // and their roles are not announced.
        EXPECT_FALSE(roles.contains(desktop_ui::SORT_ROLE));
        EXPECT_FALSE(roles.contains(desktop_ui::FILTER_ROLE));
    }
    EXPECT_TRUE(rowAnnounced);
    EXPECT_EQ(bobRow.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QStringLiteral("chat-normal.png"));
    EXPECT_EQ(family.data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt(), 1);
}

} // namespace
