// The controller as a user meets it through the offscreen view: a search with
// offline contacts hidden, Return and a double click on a contact, Delete on
// rows that may not be deleted that way, the row mode and the sort order.
#include "contacttreetesting.h"
#include "uitestsupport.h"

#include "ui/chat/chatwindowcontroller.h"
#include "ui/contactlist/contactitem.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace contact_tree_testing;

// Three roster items: one in the Family group, one in Work, and one with subscription 'none' and
// no group, which therefore appears only under All.
const QString ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Family</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Work</group></item>"
    "<item jid='dave@velmora.test' name='Dave' subscription='none'/>");

// Each test starts signed in with ROSTER, a loaded phone book holding one entry, an away presence
// for Bob, and a visible view, so key and mouse events reach real rows.
class ContactListControllerTest : public ContactTreeOnTheBus
{
protected:
    void SetUp() override
    {
        ContactTreeOnTheBus::SetUp();
        // The phone book is made ready before signInWith, so the sign-in already finds it loaded
        // with its entry.
        phonebook.started = true;
        phonebook.state = shared::LOADED_STATE;
        phonebook.entries = {entry(QStringLiteral("Ann"), QStringLiteral("Lee"), {QStringLiteral("+4930111")})};
        signInWith(ROSTER);
        presence(QStringLiteral("bob@velmora.test/phone"), QString(), QStringLiteral("<show>away</show>"));
        // QTest input is only delivered reliably to an exposed window; the ASSERT ends the test in
        // SetUp if the window never appears.
        view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view()));
    }
    void TearDown() override
    {
        view()->hide();
        ContactTreeOnTheBus::TearDown();
    }
    // The proxy index of the first child named so under the source group.
    static QModelIndex shown(const QModelIndex& sourceGroup, const QString& name)
    {
        // Only the proxy's visible children are scanned, so a row the filter hides is not found;
        // the first child whose NAME_ROLE matches wins.
        const QModelIndex group = proxy()->mapFromSource(sourceGroup);
        for (int row = 0; row < proxy()->rowCount(group); ++row) {
            const QModelIndex index = proxy()->index(row, 0, group);
            if (index.data(desktop_ui::NAME_ROLE).toString() == name)
                return index;
        }
        // An invalid index means no visible child carries that name; callers check it with
        // ASSERT_TRUE before they use it.
        return QModelIndex();
    }
    static void saveScreenshot(const QString& name) { ui_test::saveScreenshot(view(), name); }
    // Counts the sent stanzas that carry the roster namespace; a removal via Delete would show up
    // here as at least one.
    int rosterSetsSent() const { return countSent(QStringLiteral("jabber:iq:roster")); }
};

TEST_F(ContactListControllerTest, ASearchWithOfflineHiddenFindsCarolUnderAllAndOpensThePhonebook)
{
    // With offline contacts hidden, away Bob and pending Dave stay under All, while Carol, who has
    // no presence, is hidden.
    controller()->setOfflineContactsHidden(true, false);
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()), (QStringList{QStringLiteral("Bob"), QStringLiteral("Dave")}));
    const QModelIndex book = proxy()->mapFromSource(model()->getGroupPhonebookIndex());
    ASSERT_TRUE(book.isValid());
    // Before any search the phone-book group is collapsed; the search below expands it and
    // removing the filter collapses it again.
    EXPECT_FALSE(view()->isExpanded(book));

    // Leading and trailing blanks are trimmed: "  caro " is stored and matched as "caro".
    controller()->applyFilter(QStringLiteral("  caro "));
    EXPECT_EQ(controller()->getSearchText(), QStringLiteral("caro"));
    // A search overrides the offline filter: offline Carol is found although offline contacts are
    // still hidden, and only groups with a match remain listed.
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()), QStringList{QStringLiteral("Carol")});
    EXPECT_EQ(shownGroups(), (QStringList{QStringLiteral("Phone Numbers"), QStringLiteral("All")}));
    EXPECT_TRUE(view()->isExpanded(proxy()->mapFromSource(model()->getGroupPhonebookIndex())));
    saveScreenshot(QStringLiteral("ui-contact-tree-search.png"));

    controller()->removeFilter();
    EXPECT_FALSE(view()->isExpanded(proxy()->mapFromSource(model()->getGroupPhonebookIndex())));
    // Removing the filter restores the offline-hidden list shown before the search.
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()), (QStringList{QStringLiteral("Bob"), QStringLiteral("Dave")}));
}

TEST_F(ContactListControllerTest, ReturnAndDoubleClickOnBobOpenHisChat)
{
    auto* chats = desktop_ui::ChatWindowController::getInstance();
    // The chat controller is a single shared instance whose requests accumulate across tests, so
    // the counts are taken relative to this starting size.
    const int before = chats->requestedChats().size();
    const QModelIndex bob = shown(model()->getGroupAllIndex(), QStringLiteral("Bob"));
    ASSERT_TRUE(bob.isValid());
    // Focus must be on the view, or the key clicks below go elsewhere.
    view()->setFocus();
    view()->setCurrentIndex(bob);
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_EQ(chats->requestedChats().size(), before + 1);
    EXPECT_EQ(chats->requestedChats().last(), QStringLiteral("bob@velmora.test"));

    // Scrolling first keeps the row's centre inside the viewport, so the mouse events hit the row.
    view()->scrollTo(bob);
    const QPoint centre = view()->visualRect(bob).center();
    QSignalSpy doubleClicked(view(), &QAbstractItemView::doubleClicked);
    // A double click arrives after the press and release of its first click.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // Exactly one doubleClicked signal and exactly one more chat request: the double click opens
    // the chat once, not once per click.
    EXPECT_EQ(doubleClicked.count(), 1);
    ASSERT_EQ(chats->requestedChats().size(), before + 2);
    EXPECT_EQ(chats->requestedChats().last(), QStringLiteral("bob@velmora.test"));
    saveScreenshot(QStringLiteral("ui-contact-tree.png"));

    // Return on a phone-book entry opens nothing.
    const QModelIndex ann = shown(model()->getGroupPhonebookIndex(), QStringLiteral("Ann Lee"));
    ASSERT_TRUE(ann.isValid());
    view()->setCurrentIndex(ann);
    QTest::keyClick(view(), Qt::Key_Return);
    // The count stays at two: a phone-book row opens no chat.
    EXPECT_EQ(chats->requestedChats().size(), before + 2);
}

TEST_F(ContactListControllerTest, DeleteOnAnotherNetworksContactOrAGroupDoesNothing)
{
    // Clearing the sent stanzas leaves only what this test's key presses send.
    channel->sent.clear();
    const QModelIndex bob = shown(model()->getGroupAllIndex(), QStringLiteral("Bob"));
    ASSERT_TRUE(bob.isValid());
    view()->setFocus();
    view()->setCurrentIndex(bob);
    // Delete goes first to a contact row, then to a group row; neither may send a roster set, drop
    // the contact, or open a confirmation dialog.
    QTest::keyClick(view(), Qt::Key_Delete);
    view()->setCurrentIndex(proxy()->mapFromSource(groupNamed(QStringLiteral("Family"))));
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(rosterSetsSent(), 0);
    EXPECT_TRUE(manager()->getContact(QStringLiteral("bob@velmora.test")));
    // A confirmation dialog would show up here as the active modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ContactListControllerTest, EscapeClearsTheCurrentRow)
{
    view()->setFocus();
    view()->setCurrentIndex(shown(model()->getGroupAllIndex(), QStringLiteral("Bob")));
    // Escape leaves the view with no current index and no selection.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_FALSE(view()->currentIndex().isValid());
    EXPECT_TRUE(view()->selectedItems().isEmpty());
}

TEST_F(ContactListControllerTest, SortOrderAndRowModeReachEveryRow)
{
    QSignalSpy order(controller(), &ContactListController::notifySortOrderChanged);
    // Each change of order emits notifySortOrderChanged once and re-sorts the rows already shown.
    controller()->setSortOption(roster::SORT_BY_STATUS);
    EXPECT_EQ(order.count(), 1);
    // Away Bob "4", pending Dave "5", offline Carol "6".
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()),
              (QStringList{QStringLiteral("Bob"), QStringLiteral("Dave"), QStringLiteral("Carol")}));
    // A presence for Carol without a show ranks her as on line, ahead of away Bob and pending
    // Dave.
    presence(QStringLiteral("carol@velmora.test/desk"));
    EXPECT_EQ(shownUnder(model()->getGroupAllIndex()),
              (QStringList{QStringLiteral("Carol"), QStringLiteral("Bob"), QStringLiteral("Dave")}));
    // Name order is restored here so the row-mode checks below see the usual order.
    controller()->setSortOption(roster::SORT_BY_NAME);

    QSignalSpy mode(controller(), &ContactListController::notifyViewModeChanged);
    // The compact row mode changes each row's status image to the "-compact.png" variant, and the
    // All group stays expanded through the switch.
    controller()->setCompacView(true);
    EXPECT_TRUE(shown(model()->getGroupAllIndex(), QStringLiteral("Bob")).data(desktop_ui::STATUS_IMAGE_ROLE)
                    .toString()
                    .endsWith(QStringLiteral("-compact.png")));
    EXPECT_TRUE(view()->isExpanded(proxy()->mapFromSource(model()->getGroupAllIndex())));
    controller()->setCompacView(false);
    // One notifyViewModeChanged per call: once for compact, once for normal.
    EXPECT_EQ(mode.count(), 2);
}

TEST(ContactListControllerSetting, AStoredOrderOutsideTheThreeMeansByName)
{
    // A stored 2 maps to the community order; 3, -1, a string and an empty QVariant all fall back
    // to the name order.
    EXPECT_EQ(ContactListController::sortOptionFromSetting(QVariant(2)), roster::SORT_BY_COMMUNITY);
    EXPECT_EQ(ContactListController::sortOptionFromSetting(QVariant(3)), roster::SORT_BY_NAME);
    EXPECT_EQ(ContactListController::sortOptionFromSetting(QVariant(-1)), roster::SORT_BY_NAME);
    EXPECT_EQ(ContactListController::sortOptionFromSetting(QVariant(QStringLiteral("status"))), roster::SORT_BY_NAME);
    EXPECT_EQ(ContactListController::sortOptionFromSetting(QVariant()), roster::SORT_BY_NAME);
}

} // namespace
