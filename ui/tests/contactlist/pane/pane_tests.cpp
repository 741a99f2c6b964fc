// The contact page as a user meets it offscreen, on alice's roster over the
// command bus: letters typed in the tree become the search, Escape and
// Backspace edit it, Ctrl+F reaches the field, blanks only remove the filter,
// typing on the main window searches while the contact page shows, the empty
// page follows the list, and the tree's presence tool tips and drags.
#include "contacttreetesting.h"
#include "uitestsupport.h"

#include "ui/contactlist/contactlistcontainer.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindow.h"
#include "ui/contactlist/linux/contactlistcontainercontroller.h"
#include "ui/shell/mainwindowcontroller.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

namespace {

using namespace contact_tree_testing;
using desktop_ui::ContactListContainer;

// Bob is busy with a status text, carol offline (grey), both in Friends;
// erin is busy too and in no group.
const QString ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Friends</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Friends</group></item>"
    "<item jid='erin@velmora.test' name='Erin' subscription='both'/>");

// The one page of the program, with its controller; the contact-list
// controller takes its tree once. It goes before the application object
// does, at the end of the run.
ContactListContainer* pane()
{
    // The flag, not a null check, guards creation: once built, the pane is never built again, even
    // if it has been deleted, because the controller takes its tree only once. QPointer makes a
    // deleted pane read as null.
    static QPointer<ContactListContainer> shared;
    static bool made = false;
    if (!made) {
        made = true;
        shared = new ContactListContainer(nullptr);
        new desktop_ui::ContactListContainerController(shared);
        shared->resize(300, 420);
        // A global environment's TearDown runs after every test has finished. Deleting through
        // data() does nothing if the pane is already gone.
        struct Release : ::testing::Environment {
            void TearDown() override { delete shared.data(); }
        };
        ::testing::AddGlobalTestEnvironment(new Release);
    }
    return shared;
}

desktop_ui::ContactListContainerController* paneController()
{
    // Found as a child because the controller is created with the pane as its argument and is not
    // kept anywhere else.
    return pane()->findChild<desktop_ui::ContactListContainerController*>();
}

void saveScreenshot(const QString& name)
{
    ui_test::saveScreenshot(pane(), name);
}

class Pane : public roster_testing::RosterOnTheBus
{
protected:
    void SetUp() override
    {
        // The contact-list model makes the session manager before alice
        // signs in on the bus.
        pane();
        RosterOnTheBus::SetUp();
        // Installed after the base SetUp and cleared before the base TearDown, in mirror order.
        desktop_ui::PhonebookFeed::setInstance(&phonebook);
        pane()->show();
        pane()->activateWindow();
        // Key clicks need an active window. A failure here stops the test before it types
        // anything.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane()));
    }
    void TearDown() override
    {
        // The session end is only emitted while a list is still loaded, so a test that ended the
        // session itself does not get a second end.
        if (!model()->isEmpty())
            Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SIGNED_OUT);
        manager()->shutdown();
        // The filter lives on the shared controller and would carry over into the next test if it
        // were not removed.
        controller()->removeFilter();
        desktop_ui::PhonebookFeed::setInstance(nullptr);
        RosterOnTheBus::TearDown();
    }
    void signInWith(const QString& items)
    {
        // The roster is loaded first so that it is already in place when the session is announced.
        loadRoster(items);
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    }
    void signInWithRoster()
    {
        signInWith(ROSTER);
        // Bob and Erin become dnd, and Bob's status text becomes his personal message. Carol gets
        // no presence and stays offline.
        presence(QStringLiteral("bob@velmora.test/desk"), QString(),
                 QStringLiteral("<show>dnd</show><status>In a meeting</status>"));
        presence(QStringLiteral("erin@velmora.test/desk"), QString(), QStringLiteral("<show>dnd</show>"));
        // Lets the queued presence updates reach the model before the tests read rows.
        QApplication::processEvents();
    }
    static desktop_ui::ContactListTreeView* tree() { return pane()->treeView; }
    static desktop_ui::SearchFieldWrapper* field() { return pane()->searchField; }
    // The contacts shown under All, by name.
    static QStringList shownContacts()
    {
        QStringList names = shownUnder(model()->getGroupAllIndex());
        names.sort();
        return names;
    }
    static QModelIndex shownContact(const QString& name)
    {
        const QModelIndex all = proxy()->mapFromSource(model()->getGroupAllIndex());
        // Linear scan of All's visible rows. It returns an invalid index when the name is filtered
        // out or absent, and callers assert on that.
        for (int row = 0; row < proxy()->rowCount(all); ++row) {
            if (proxy()->index(row, 0, all).data(desktop_ui::NAME_ROLE).toString() == name)
                return proxy()->index(row, 0, all);
        }
        return QModelIndex();
    }
    static void typeInTree(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent straight to the tree widget, so the key reaches the tree even when the search field
        // has the focus.
        QTest::keyClick(tree(), key, modifiers);
    }

    TestPhonebook phonebook;
    // Listed in sorted order, to match shownContacts.
    const QStringList everyone{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Erin")};
};

TEST_F(Pane, LettersTypedInTheTreeBecomeTheLowerCaseSearchAndFilterTheList)
{
    signInWithRoster();
    ASSERT_EQ(shownContacts(), everyone);
    tree()->setFocus();
    typeInTree(Qt::Key_B);
    // Shift+O still gives "o" because typed letters are lowered. The search "bo" leaves only Bob.
    typeInTree(Qt::Key_O, Qt::ShiftModifier);
    EXPECT_EQ(field()->text(), QStringLiteral("bo"));
    EXPECT_EQ(controller()->getSearchText(), QStringLiteral("bo"));
    EXPECT_EQ(shownContacts(), QStringList{QStringLiteral("Bob")});
    // Focus, cursor at the end and no selection together mean that further typing appends to the
    // search rather than replacing it.
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_EQ(field()->cursorPosition(), 2);
    EXPECT_FALSE(field()->hasSelectedText());

    // Escape in the tree: back to the tree, the search emptied, the filter gone.
    typeInTree(Qt::Key_Escape);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(controller()->getSearchText().isEmpty());
    EXPECT_EQ(shownContacts(), everyone);
    EXPECT_TRUE(tree()->hasFocus());
    // With nothing to empty it only keeps the focus on the tree.
    typeInTree(Qt::Key_Escape);
    EXPECT_TRUE(tree()->hasFocus());
    EXPECT_TRUE(field()->text().isEmpty());
}

TEST_F(Pane, BackspaceInTheTreeDropsTheLastLetterOfTheSearch)
{
    signInWithRoster();
    tree()->setFocus();
    // Backspace on an empty search leaves it empty and does not fail.
    typeInTree(Qt::Key_Backspace);
    EXPECT_TRUE(field()->text().isEmpty());
    typeInTree(Qt::Key_C);
    typeInTree(Qt::Key_A);
    typeInTree(Qt::Key_X);
    // "cax" matches none of Bob, Carol and Erin.
    EXPECT_TRUE(shownContacts().isEmpty());
    // Typing moved the focus into the field, so it is put back on the tree for Backspace to arrive
    // there. The result "ca" matches only Carol.
    tree()->setFocus();
    typeInTree(Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("ca"));
    EXPECT_EQ(controller()->getSearchText(), QStringLiteral("ca"));
    EXPECT_EQ(shownContacts(), QStringList{QStringLiteral("Carol")});
    EXPECT_TRUE(field()->hasFocus());
}

TEST_F(Pane, CtrlFPutsTheFocusIntoTheSearchField)
{
    signInWithRoster();
    tree()->setFocus();
    ASSERT_TRUE(tree()->hasFocus());
    // Sent to the tree, yet the focus ends up in the field.
    QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field()->hasFocus());
    // The shortcut took the key: nothing was typed.
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Search"));
}

TEST_F(Pane, BlanksInTheSearchFieldOnlyRemoveTheFilter)
{
    signInWithRoster();
    QTest::keyClicks(field(), QStringLiteral("er"));
    ASSERT_EQ(controller()->getSearchText(), QStringLiteral("er"));
    ASSERT_EQ(shownContacts(), QStringList{QStringLiteral("Erin")});
    field()->selectAll();
    // Selecting all and typing three blanks replaces "er". The field keeps the blanks, but the
    // controller's search becomes empty, so all three contacts show again.
    QTest::keyClicks(field(), QStringLiteral("   "));
    EXPECT_EQ(field()->text(), QStringLiteral("   "));
    EXPECT_TRUE(controller()->getSearchText().isEmpty());
    EXPECT_EQ(shownContacts(), everyone);
}

TEST_F(Pane, DownInTheSearchFieldMovesIntoTheList)
{
    signInWithRoster();
    QTest::keyClicks(field(), QStringLiteral("bo"));
    // Down leaves the field and makes the first filtered row, Bob, the tree's current index.
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_TRUE(tree()->hasFocus());
    EXPECT_EQ(tree()->currentIndex().data(desktop_ui::NAME_ROLE).toString(), QStringLiteral("Bob"));
}

TEST_F(Pane, TheEndOfTheSessionClearsTheSearchAndShowsTheTree)
{
    signInWithRoster();
    tree()->setFocus();
    typeInTree(Qt::Key_B);
    ASSERT_EQ(controller()->getSearchText(), QStringLiteral("b"));
    // Ends the session by emitting the signal directly, not through a sign-out.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SIGNED_OUT);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(controller()->getSearchText().isEmpty());
    EXPECT_EQ(pane()->stkContacts->currentWidget(), pane()->pageContacts);
}

// Keys pressed on the main window, by the page the main window shows.
class PaneMainWindowKeys : public Pane
{
protected:
    void SetUp() override
    {
        Pane::SetUp();
        // The main-window controller must exist before connectKeyPressSignals wires its key signal
        // to the pane.
        desktop_ui::MainWindowController::initSingleton(QStringLiteral("velmora.test"));
        paneController()->connectKeyPressSignals();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        desktop_ui::MainWindowController::destroyInstance();
        Pane::TearDown();
    }
    static void pressOnMainWindow(Qt::Key key, const QString& text)
    {
        // The event lives on the stack and the signal passes its address, so receivers must handle
        // it during the emission.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        Q_EMIT desktop_ui::MainWindowController::getInstance()->notifyKeyPressedOnMainWindow(&event);
    }
};

TEST_F(PaneMainWindowKeys, LettersDigitsAndPlusBecomeTheSearchWhileTheContactPageShows)
{
    signInWithRoster();
    tree()->setFocus();
    pressOnMainWindow(Qt::Key_E, QStringLiteral("e"));
    EXPECT_EQ(field()->text(), QStringLiteral("e"));
    EXPECT_TRUE(field()->hasFocus());
    // The field has the focus now: its own typing is not doubled.
    pressOnMainWindow(Qt::Key_R, QStringLiteral("r"));
    EXPECT_EQ(field()->text(), QStringLiteral("e"));
    tree()->setFocus();
    pressOnMainWindow(Qt::Key_R, QStringLiteral("r"));
    tree()->setFocus();
    // Space and comma are not taken: after r, space and comma the field reads "er", which matches
    // only Erin.
    pressOnMainWindow(Qt::Key_Space, QStringLiteral(" "));
    tree()->setFocus();
    pressOnMainWindow(Qt::Key_Comma, QStringLiteral(","));
    EXPECT_EQ(field()->text(), QStringLiteral("er"));
    EXPECT_EQ(shownContacts(), QStringList{QStringLiteral("Erin")});
    tree()->setFocus();
    // Plus and digits are taken, so "er" grows to "er+4".
    pressOnMainWindow(Qt::Key_Plus, QStringLiteral("+"));
    tree()->setFocus();
    pressOnMainWindow(Qt::Key_4, QStringLiteral("4"));
    EXPECT_EQ(field()->text(), QStringLiteral("er+4"));
    EXPECT_EQ(controller()->getSearchText(), QStringLiteral("er+4"));
}

TEST_F(Pane, TheEmptyPageFollowsTheListNotTheSearch)
{
    const ui_test::ShippedLook look;
    // An empty item string signs in with no contacts at all.
    signInWith(QString());
    EXPECT_EQ(pane()->stkContacts->currentWidget(), pane()->pageNoContacts);
    EXPECT_EQ(pane()->lblNoContacts->text(), QStringLiteral("No contacts found"));
    EXPECT_TRUE(pane()->lblNoContacts->isVisible());
    EXPECT_EQ(pane()->stkContacts->cursor().shape(), Qt::ArrowCursor);
    saveScreenshot(QStringLiteral("ui-pane-no-contacts.png"));

    // A roster push that adds one contact switches the stack to the tree and the cursor to a
    // pointing hand.
    push(QStringLiteral("<item jid='bob@velmora.test' name='Bob' subscription='both'/>"));
    EXPECT_EQ(pane()->stkContacts->currentWidget(), pane()->pageContacts);
    EXPECT_EQ(pane()->stkContacts->cursor().shape(), Qt::PointingHandCursor);

    // A search that finds nobody empties the tree but keeps it on show: the
    // empty page is for an empty list only.
    tree()->setFocus();
    // "zz" matches nobody, yet the stack stays on the tree.
    typeInTree(Qt::Key_Z);
    typeInTree(Qt::Key_Z);
    EXPECT_TRUE(shownContacts().isEmpty());
    EXPECT_EQ(pane()->stkContacts->currentWidget(), pane()->pageContacts);

    // A removal push with its own id empties the list, so the empty page returns.
    push(QStringLiteral("<item jid='bob@velmora.test' subscription='remove'/>"), QString(), QStringLiteral("p2"));
    EXPECT_EQ(pane()->stkContacts->currentWidget(), pane()->pageNoContacts);
}

TEST_F(Pane, ScreenshotsInNormalAndCompactRows)
{
    const ui_test::ShippedLook look;
    signInWithRoster();
    // No expanding animation half-way through in the pictures.
    tree()->setAnimated(false);
    const QModelIndex friends = proxy()->mapFromSource(groupNamed(QStringLiteral("Friends")));
    tree()->expand(friends);
    // Friends holds Bob, who is dnd and counted online, and Carol, who is offline: 1 online out of
    // 2.
    EXPECT_EQ(groupNamed(QStringLiteral("Friends")).data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt(), 1);
    EXPECT_EQ(groupNamed(QStringLiteral("Friends")).data(desktop_ui::GROUP_COUNT_ROLE).toInt(), 2);
    EXPECT_EQ(shownContact(QStringLiteral("Bob")).data(desktop_ui::PERSONAL_MESSAGE_ROLE).toString(),
              QStringLiteral("In a meeting"));
    QApplication::processEvents();
    saveScreenshot(QStringLiteral("ui-pane-contacts.png"));
    // The method name is spelled as in the code. Compact rows are switched off again at the end so
    // later tests see normal rows.
    controller()->setCompacView(true);
    // Friends is expanded again after the switch, before the compact picture is taken.
    tree()->expand(proxy()->mapFromSource(groupNamed(QStringLiteral("Friends"))));
    QApplication::processEvents();
    saveScreenshot(QStringLiteral("ui-pane-contacts-compact.png"));
    controller()->setCompacView(false);
    tree()->setAnimated(true);
}

// A tool-tip event on the tree's viewport at a point of a row.
void toolTipAt(const QPoint& pos)
{
    QWidget* viewport = pane()->treeView->viewport();
    // The event carries the position local to the viewport and its global counterpart. sendEvent
    // delivers it synchronously, so the tool tip can be checked right after.
    QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

TEST_F(Pane, TheStatusSpotOfABusyRowShowsBusyAndTheRestOfTheRowNothing)
{
    signInWithRoster();
    for (const QString& name : {QStringLiteral("Bob"), QStringLiteral("Erin")}) {
        const QModelIndex index = shownContact(name);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        ASSERT_EQ(index.data(desktop_ui::PRESENCE_ROLE).toString(), QStringLiteral("dnd"));
        const QRect row = tree()->visualRect(index);
        // 10 px in from the right edge and halfway down the row: the row's status spot.
        toolTipAt(QPoint(row.left() + row.width() - 10, row.top() + row.height() / 2));
        EXPECT_TRUE(QToolTip::isVisible()) << name.toStdString();
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Busy")) << name.toStdString();
    }
    const QRect bob = tree()->visualRect(shownContact(QStringLiteral("Bob")));
    // 5 px from the left edge is outside the status spot. The old tool tip may take a while to go
    // away, so the test polls for up to 2 s.
    toolTipAt(QPoint(bob.left() + 5, bob.top() + bob.height() / 2));
    EXPECT_TRUE(test_support::waitUntil([] { return !QToolTip::isVisible(); }, 2000));

    // Carol is offline.
    const QRect carol = tree()->visualRect(shownContact(QStringLiteral("Carol")));
    toolTipAt(QPoint(carol.left() + carol.width() - 10, carol.top() + carol.height() / 2));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Offline"));
    // Hidden so the tool tip does not carry over into later tests.
    QToolTip::hideText();
}

struct PresenceWordCase {
    const char* word;
    const char* description;
};

// Gives gtest a readable form of each case in its failure messages.
void PrintTo(const PresenceWordCase& value, std::ostream* os)
{
    *os << '"' << value.word << '"';
}

class PresenceDescription : public ::testing::TestWithParam<PresenceWordCase>
{
};

TEST_P(PresenceDescription, NamesThePresence)
{
    // "away" and "xa" both give Away, and an empty word gives an empty description.
    EXPECT_EQ(desktop_ui::ContactListTreeView::presenceDescription(QString::fromLatin1(GetParam().word)),
              QString::fromLatin1(GetParam().description));
}

INSTANTIATE_TEST_SUITE_P(Words, PresenceDescription,
                         ::testing::Values(PresenceWordCase{"chat", "Online"}, PresenceWordCase{"away", "Away"},
                                           PresenceWordCase{"xa", "Away"}, PresenceWordCase{"dnd", "Busy"},
                                           PresenceWordCase{"offline", "Offline"},
                                           PresenceWordCase{"notifiable", "Available (notification)"},
                                           PresenceWordCase{"unknown", "Awaiting confirmation"},
                                           PresenceWordCase{"", ""}),
                         [](const ::testing::TestParamInfo<PresenceWordCase>& info) {
                             // gtest needs a non-empty test name, so the case with the empty word
                             // is named "none".
                             return std::string(*info.param.word ? info.param.word : "none");
                         });

// A drag entering the tree's viewport with data of one format.
void dragEnter(const QString& format, const QByteArray& bytes)
{
    QMimeData data;
    data.setData(format, bytes);
    // The mime data lives on the stack and is only valid during the synchronous send below.
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane()->treeView->viewport(), &event);
}

TEST_F(Pane, FilesDraggedInReportAFileDragAndContactsDoNot)
{
    signInWithRoster();
    // The main-window controller is needed while dragging and is destroyed at the end of the test.
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("velmora.test"));
    QSignalSpy dragged(tree(), &desktop_ui::ContactListTreeView::notifyDragFile);
    dragEnter(QStringLiteral("text/uri-list"), QByteArrayLiteral("file:///tmp/a.txt\r\n"));
    // A uri-list drag reports true and marks the model as dragging a file.
    ASSERT_EQ(dragged.count(), 1);
    EXPECT_TRUE(dragged.at(0).at(0).toBool());
    EXPECT_TRUE(model()->isDragFile());
    // A jid drag reports false and clears the model's file-drag flag.
    dragEnter(QStringLiteral("application/jid"), QByteArrayLiteral("bob@velmora.test"));
    ASSERT_EQ(dragged.count(), 2);
    EXPECT_FALSE(dragged.at(1).at(0).toBool());
    EXPECT_FALSE(model()->isDragFile());
    // Plain text reports nothing, so the count stays at 2.
    dragEnter(QStringLiteral("text/plain"), QByteArrayLiteral("hello"));
    EXPECT_EQ(dragged.count(), 2);
    desktop_ui::MainWindowController::destroyInstance();
}

TEST_F(Pane, KeysTheTreeReportsAndSelectedContacts)
{
    signInWithRoster();
    QSignalSpy keys(tree(), &desktop_ui::ContactListTreeView::keyPressed);
    const QModelIndex friends = proxy()->mapFromSource(groupNamed(QStringLiteral("Friends")));
    tree()->setCurrentIndex(friends);
    // With a group current, no contact is selected.
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    tree()->setFocus();
    typeInTree(Qt::Key_Down);
    typeInTree(Qt::Key_Tab);
    // Down is reported and Tab is not, so there is exactly one report.
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_Down));
    tree()->setCurrentIndex(shownContact(QStringLiteral("Bob")));
    // selectedItems returns jids, not display names.
    EXPECT_EQ(tree()->selectedItems(), QStringList{QStringLiteral("bob@velmora.test")});

    // Left is reported and then left alone: the tree's own handling would
    // move up to the group.
    keys.clear();
    typeInTree(Qt::Key_Left);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_Left));
    EXPECT_EQ(tree()->currentIndex(), shownContact(QStringLiteral("Bob")));
}

TEST(PaneForm, StartsOnTheEmptyPageAndItsControllerShowsTheTree)
{
    // Built without pane(), so its starting page and the effect of its controller can be seen
    // apart from the shared pane.
    ContactListContainer bare(nullptr);
    EXPECT_EQ(bare.stkContacts->currentWidget(), bare.pageNoContacts);
    EXPECT_EQ(bare.treeView->indentation(), 0);
    EXPECT_EQ(bare.treeView->objectName(), QStringLiteral("treeView"));
    EXPECT_EQ(bare.frame->property("backcolor").toString(), QStringLiteral("lightVelmoraColor"));
    EXPECT_EQ(bare.lblText->text(), QStringLiteral("You can add contacts or IM accounts from the Contacts menu or "
                                                   "click on \"Add Contact\" below."));
    desktop_ui::ContactListTreeView alone;
    EXPECT_EQ(alone.objectName(), QStringLiteral("ContactListTreeViewClass"));
    EXPECT_EQ(alone.indentation(), 20);
    EXPECT_TRUE(alone.viewport()->testAttribute(Qt::WA_Hover));

    // From here on, controller()->getView() is this container's tree, not the shared pane's.
    new desktop_ui::ContactListContainerController(&bare);
    EXPECT_EQ(bare.stkContacts->currentWidget(), bare.pageContacts);
    EXPECT_EQ(controller()->getView(), bare.treeView);
}

// The whole main window, whose container says which page shows. It takes
// the contact-list controller for its own page, so it comes last.
TEST(PaneInTheMainWindow, TypingOnTheWindowSearchesOnlyWhileTheContactPageShows)
{
    auto* window = new desktop_ui::MainWindow(nullptr);
    // The window builds its own contact page, which takes the controller's tree. That is why this
    // test comes after the shared-pane tests.
    desktop_ui::MainWindowController::initSingleton(window, QStringLiteral("velmora.test"), false);
    auto* main = desktop_ui::MainWindowController::getInstance();
    ASSERT_TRUE(main && main->getMainContainerController());
    desktop_ui::SearchFieldWrapper* search = window->maincontainer->contactListContainer->searchField;
    auto press = [main](Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        Q_EMIT main->notifyKeyPressedOnMainWindow(&event);
    };
    // On the messages and dial-pad views a key press must leave the search empty.
    for (const auto page : {desktop_ui::MainContainerControllerBase::MESSAGES_VIEW,
                            desktop_ui::MainContainerControllerBase::DIALPAD_VIEW}) {
        main->getMainContainerController()->setCurrentView(page);
        press(Qt::Key_B, QStringLiteral("b"));
        EXPECT_TRUE(search->text().isEmpty()) << int(page);
    }
    // Only on the contacts view does the same press become the search.
    main->getMainContainerController()->setCurrentView(desktop_ui::MainContainerControllerBase::CONTACTS_VIEW);
    press(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(search->text(), QStringLiteral("b"));
    // The singleton is destroyed before the window it points at.
    desktop_ui::MainWindowController::destroyInstance();
    delete window;
}

// A pane built while a session already runs (the main container comes with
// the first sign-in) shows the session's list as it stands: the empty page
// for a list of nobody, else the tree with All open. It takes the
// contact-list controller for its own tree, so it comes after the others.
struct LatePaneCase {
    const char* name;
    QString roster;
    bool empty;
};

void PrintTo(const LatePaneCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inherits Pane so that the shared pane is set up and alice signs in before the late container is
// built.
class LatePane : public Pane, public ::testing::WithParamInterface<LatePaneCase>
{
};

TEST_P(LatePane, BuiltWhileASessionRunsShowsTheListAsItStands)
{
    signInWith(GetParam().roster);
    QApplication::processEvents();
    // isEmpty is false after sign-in even for the roster with nobody in it, so Pane's TearDown
    // still emits the session end.
    ASSERT_FALSE(model()->isEmpty());
    ContactListContainer late(nullptr);
    new desktop_ui::ContactListContainerController(&late);
    late.resize(300, 420);
    late.show();
    // Exposed rather than active: this second window only needs to be shown, not to have the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    EXPECT_EQ(controller()->getView(), late.treeView);
    if (GetParam().empty) {
        EXPECT_EQ(late.stkContacts->currentWidget(), late.pageNoContacts);
    } else {
        EXPECT_EQ(late.stkContacts->currentWidget(), late.pageContacts);
        const QModelIndex all = proxy()->mapFromSource(model()->getGroupAllIndex());
        ASSERT_TRUE(all.isValid());
        EXPECT_TRUE(late.treeView->isExpanded(all));
        // Bob, Carol and Erin under All make 3 rows.
        EXPECT_EQ(proxy()->rowCount(all), 3);
    }
    ui_test::saveScreenshot(&late, QStringLiteral("pane-built-during-a-session-%1.png").arg(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Roster, LatePane,
                         ::testing::Values(LatePaneCase{"Nobody", QString(), true},
                                           LatePaneCase{"ThreeContacts", ROSTER, false}),
                         [](const ::testing::TestParamInfo<LatePaneCase>& info) {
                             // The case name becomes the test name.
                             return std::string(info.param.name);
                         });

} // namespace
