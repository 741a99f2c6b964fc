// The contact page against the fixture's Prosody: alice signs in with the
// roster her setup session (slixmpp) gave her, the page lists it, a letter
// typed in the tree searches it, and signing out clears the search.
#include "uitestsupport.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "ui/contactlist/contactlistcontainer.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/linux/contactlistcontainercontroller.h"
#include "xmpp_connection/xmppconnection.h"

#include <QDir>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktop_ui::ContactListController;

// Returns the process-wide contact-list controller; every check in the test reads the search, the
// model and the proxy through this one instance.
ContactListController* controller()
{
    return ContactListController::getInstance();
}

// The contacts the page's tree shows under All, by name.
QStringList shownContacts()
{
    // Rows are read through the proxy, not the source model, so the search filter shows in the
    // result. All's source index has to be mapped to its proxy index before its children can be
    // counted.
    QSortFilterProxyModel* proxy = controller()->getProxy();
    const QModelIndex all = proxy->mapFromSource(controller()->getModel()->getGroupAllIndex());
    QStringList names;
    for (int row = 0; row < proxy->rowCount(all); ++row)
        names << proxy->index(row, 0, all).data(desktop_ui::NAME_ROLE).toString();
    // Sorted so the comparison with a fixed, alphabetical list does not depend on the order the
    // tree sorts its rows in.
    names.sort();
    return names;
}

class PaneLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything after this depends on the client being set up for the fixture's server, so
        // the test stops here if that fails.
        ASSERT_TRUE(peers::prepareClientForProsody());

        pane = new desktop_ui::ContactListContainer(nullptr);
        // The controller is not stored. It is made with the pane as its argument, and the other
        // tests find it with findChild on the pane.
        new desktop_ui::ContactListContainerController(pane);
        pane->resize(300, 420);
        pane->show();
        pane->activateWindow();
        // Key clicks later in the test need an active window to reach the tree.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane));

        // Must run before signIn so that alice's roster sign-in is in place when the session
        // starts.
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
    }

    void TearDown() override
    {
        // Order matters here: the session ends first, then the login step managers are cleared,
        // and only then is the pane deleted.
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        delete pane;
    }

    bool signIn()
    {
        // Returns false when signing in does not complete. becomeAvailable is only sent after a
        // successful sign-in.
        if (!peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("pane")))
            return false;
        peers::becomeAvailable();
        return true;
    }

    QTemporaryDir folder;
    desktop_ui::ContactListContainer* pane = nullptr;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(PaneLive, AlicesRosterIsListedSearchedAndClearedOnSignOut)
{
    peers::ScriptedPeer peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {test_support::sourceDir() + QStringLiteral("/ui/tests/contactlist/live/contact-tree-peer.py"),
                peers::prosody().envFile, QStringLiteral("serve")});
    QByteArray output;
    // Output is appended on each poll, so a READY spread over two reads still matches. If READY
    // never comes within 120 s, the whole log is printed.
    ASSERT_TRUE(test_support::waitUntil([&] { output += peer.output(); return output.contains("READY"); }, 120000))
        << output.toStdString();
    ASSERT_TRUE(signIn());

    const QStringList roster{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")};
    // The roster arrives asynchronously after sign-in, so the test polls for up to 15 s and prints
    // the names shown if they never match.
    ASSERT_TRUE(test_support::waitUntil([&] { return shownContacts() == roster; }, 15000))
        << shownContacts().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(pane->stkContacts->currentWidget(), pane->pageContacts);
    ui_test::saveScreenshot(pane, QStringLiteral("ui-pane-live.png"));

    pane->treeView->setFocus();
    // The letter goes into the search field in lower case. Of Bob, Carol and Dave, only Carol
    // contains a "c", so the list narrows to her.
    QTest::keyClick(pane->treeView, Qt::Key_C);
    EXPECT_EQ(pane->searchField->text(), QStringLiteral("c"));
    EXPECT_EQ(shownContacts(), QStringList{QStringLiteral("Carol")});

    // The checks follow signOut at once, with no wait, so the search must be cleared before
    // signOut returns.
    session->signOut();
    EXPECT_TRUE(pane->searchField->text().isEmpty());
    EXPECT_TRUE(controller()->getSearchText().isEmpty());
    EXPECT_EQ(pane->stkContacts->currentWidget(), pane->pageContacts);
}

} // namespace
