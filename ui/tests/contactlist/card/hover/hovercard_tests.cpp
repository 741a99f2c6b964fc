// The hover card beside the whole main window, as the contact list shows it
// for a row on alice's roster over the command bus: it never stands over a
// modal dialog, and it goes when the row it shows leaves the list. The main
// window takes the contact-list controller for its own tree, so these tests
// have a program of their own.
#include "rostertesting.h"

#include "session_manager/sessionmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/contactlist/phonebookfeed.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/safemessagebox.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using desktop_ui::ContactListController;

// Bob and carol in Friends, erin in no group; all online.
const QString ROSTER = QStringLiteral(
    "<item jid='bob@velmora.test' name='Bob' subscription='both'><group>Friends</group></item>"
    "<item jid='carol@velmora.test' name='Carol' subscription='both'><group>Friends</group></item>"
    "<item jid='erin@velmora.test' name='Erin' subscription='both'/>");

ContactListController* controller()
{
    return ContactListController::getInstance();
}

QSortFilterProxyModel* proxy()
{
    return controller()->getProxy();
}

desktop_ui::ContactListModel* model()
{
    return controller()->getModel();
}

// The main window of the program, made once: its contact page hands its
// tree to the contact-list controller.
desktop_ui::MainWindow* mainWindow()
{
    static desktop_ui::MainWindow* window = [] {
        auto* made = new desktop_ui::MainWindow(nullptr);
        desktop_ui::MainWindowController::initSingleton(made, QStringLiteral("velmora.test"), false);
        made->resize(320, 520);
        made->move(400, 100);
        return made;
    }();
    return window;
}

class HoverCard : public roster_testing::RosterOnTheBus
{
protected:
    void SetUp() override
    {
        // The window's contact model makes the session manager before alice
        // signs in on the bus.
        mainWindow();
        RosterOnTheBus::SetUp();
        controller()->setShowPopout(true);
        // The window shows its list at the login sequence's end, and only
        // then are the contacts' profiles asked for.
        loadRoster(ROSTER, false);
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
        Q_EMIT session_manager::SessionManager::getInstance()->notifyLoginSequenceEnded();
        profilesAsked();
        for (const char* user : {"bob", "carol", "erin"})
            presence(QStringLiteral("%1@velmora.test/desk").arg(QLatin1String(user)));
        mainWindow()->show();
        mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow()));
        ASSERT_EQ(controller()->getView()->window(), mainWindow());
    }
    void TearDown() override
    {
        controller()->onCleanPopout();
        controller()->removeFilter();
        if (!model()->isEmpty())
            Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SIGNED_OUT);
        manager()->shutdown();
        RosterOnTheBus::TearDown();
    }

    static QWidget* card() { return controller()->getPopoutController()->getWidget(); }
    static bool cardShown() { return card() && card()->isVisible(); }

    // The row of a contact under the group of that name, as the tree shows it.
    static QModelIndex shownRow(const QString& group, const QString& name)
    {
        for (int g = 0; g < proxy()->rowCount(); ++g) {
            const QModelIndex groupRow = proxy()->index(g, 0);
            if (groupRow.data(desktop_ui::GROUP_NAME_ROLE).toString() != group)
                continue;
            for (int row = 0; row < proxy()->rowCount(groupRow); ++row) {
                const QModelIndex index = proxy()->index(row, 0, groupRow);
                if (index.data(desktop_ui::NAME_ROLE).toString() == name)
                    return index;
            }
        }
        return QModelIndex();
    }

    // The card for the row, as hovering it for a while shows it.
    static void hover(const QModelIndex& row)
    {
        ASSERT_TRUE(row.isValid());
        controller()->getView()->scrollTo(row);
        controller()->showPopout(row);
        ASSERT_TRUE(cardShown());
    }
    static QString shownName()
    {
        const auto item = controller()->getPopoutController()->getItem();
        return item ? item->data(desktop_ui::NAME_ROLE).toString() : QString();
    }
};

TEST_F(HoverCard, GoesWhenTheSearchLeavesItsContactOut)
{
    const QString all = QStringLiteral("All");
    hover(shownRow(all, QStringLiteral("Bob")));
    ASSERT_EQ(shownName(), QStringLiteral("Bob"));
    // Still in the list: the card stays.
    controller()->applyFilter(QStringLiteral("b"));
    ASSERT_TRUE(shownRow(all, QStringLiteral("Bob")).isValid());
    EXPECT_TRUE(cardShown());
    controller()->applyFilter(QStringLiteral("car"));
    ASSERT_FALSE(shownRow(all, QStringLiteral("Bob")).isValid());
    EXPECT_FALSE(cardShown()) << "the card shows a contact the list no longer shows";

    // A search shows no group but All: a card for a row of another group
    // goes with its group.
    controller()->removeFilter();
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Bob")));
    controller()->applyFilter(QStringLiteral("b"));
    EXPECT_FALSE(cardShown());

    controller()->removeFilter();
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Carol")));
    // Its group closes: the row is gone from sight.
    controller()->getView()->collapse(shownRow(QStringLiteral("Friends"), QStringLiteral("Carol")).parent());
    EXPECT_FALSE(cardShown());
}

TEST_F(HoverCard, GoesWhenOfflineContactsAreHiddenAndItsContactLeaves)
{
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Carol")));
    controller()->setOfflineContactsHidden(true, false);
    EXPECT_TRUE(cardShown());
    presence(QStringLiteral("carol@velmora.test/desk"), QStringLiteral("type='unavailable'"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownRow(QStringLiteral("Friends"), QStringLiteral("Carol")).isValid(); },
                                test_support::scaled(5000)));
    EXPECT_FALSE(cardShown());
    controller()->setOfflineContactsHidden(false, false);
}

TEST_F(HoverCard, NeverStandsOverAModalDialog)
{
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Bob")));
    QDialog dialog(mainWindow());
    dialog.setModal(true);
    dialog.resize(200, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(cardShown()) << "the card stays over the dialog";
    // Hovering, the keys or a menu closed without a choice do not bring it
    // back while the dialog is open.
    controller()->showPopout(shownRow(QStringLiteral("Friends"), QStringLiteral("Bob")));
    EXPECT_FALSE(cardShown());
    dialog.close();
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Bob")));
    EXPECT_TRUE(cardShown());
}

// A question of the program (a self-closing box run on the stack, as the
// contact menus ask "Delete?") hides the card the moment it shows.
TEST_F(HoverCard, AQuestionBoxHidesIt)
{
    hover(shownRow(QStringLiteral("Friends"), QStringLiteral("Bob")));
    bool shownWithTheBox = true;
    QTimer::singleShot(0, [&shownWithTheBox] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shownWithTheBox = cardShown();
        if (box)
            box->reject();
    });
    desktop_ui::SafeMessageBox box(nullptr, QMessageBox::Question, QStringLiteral("Delete contact"),
                                   QStringLiteral("Are you sure?"), QMessageBox::NoButton);
    box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.exec();
    EXPECT_FALSE(shownWithTheBox);
}

} // namespace
