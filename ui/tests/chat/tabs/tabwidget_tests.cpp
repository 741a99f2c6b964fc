// The tab window: titles, keyboard cycling, adding and removing, the
// question before closing several tabs (also as the next start reads the
// answer), the order of its signals and what activating it does.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "settings/settingsmanager.h"
#include "tabstestsupport.h"
#include "testsupport.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabbar.h"
#include "ui/chat/prettytabwidget.h"
#include "ui/chat/tabaction.h"

using desktop_ui::PrettyTab;
using desktop_ui::PrettyTabBar;
using desktop_ui::PrettyTabWidget;
using desktop_ui::TabActionWidget;
using settings::SettingsManager;
using tabs_test::ConfirmationAnswerer;
using tabs_test::ShortIntervals;

namespace {

// Builds the data string of tab i. It is also the object name of that tab's page, which is what
// lets pagesFollowTabs and shownPage compare a page with its tab.
QString contact(int i)
{
    return QStringLiteral("contact%1@velmora.test").arg(i);
}

// Builds the text of tab i. The window title is expected to equal the selected tab's text, so
// tests compare the title with name(i).
QString name(int i)
{
    return QStringLiteral("Contact %1").arg(i);
}

// A tab window of n tabs whose pages are labels named after their tabs. The
// window never owns its pages: the ones it let go are deleted here.
class TabWindow
{
public:
    // Tab i gets a page named contact(i), the text name(i) and the data contact(i). The default
    // width of 600 keeps three or four tabs in the bar. The tests that want a drop-down menu use
    // six tabs at width 300, where only indices 0 to 3 stay in the bar.
    explicit TabWindow(int tabs, int width = 600)
        : window(new PrettyTabWidget)
    {
        window->resize(width, 200);
        for (int i = 0; i < tabs; ++i) {
            pages << tabs_test::makePage(contact(i));
            window->addTab(pages.last(), name(i), contact(i));
        }
    }
    // Deleting the window first destroys whatever it still holds. The QPointer of any page
    // destroyed with it turns null, and delete on a null pointer does nothing, so the loop frees
    // only the pages the window let go, each exactly once.
    ~TabWindow()
    {
        delete window.data();
        for (const QPointer<QWidget>& page : std::as_const(pages))
            delete page.data();
    }
    // Returns false if the window was not exposed in time. Callers assert on it, so a test stops
    // instead of checking an unmapped window.
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.data());
    }
    // activateWindow is only a request that the window system may honour late, so activation is
    // polled for up to 5000 ms.
    bool activate()
    {
        window->activateWindow();
        return test_support::waitUntil([this] { return window->isActiveWindow(); }, 5000);
    }
    // The name of the page the window shows.
    QString shownPage() const
    {
        // The stack is found by object name. The result is an empty string if there is no stack or
        // no current page, as in a window with no tabs.
        const auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    // Page i belongs to tab i.
    bool pagesFollowTabs() const
    {
        // A missing page also fails the check. A pass means every tab index still maps to the page
        // of the same contact after moves, adds or removals.
        for (int i = 0; i < window->getTabCount(); ++i) {
            if (!window->getPage(i) || window->getPage(i)->objectName() != window->getTabData(i))
                return false;
        }
        return true;
    }
    // Whether the window is gone once the posted deletions ran.
    bool deleted()
    {
        // Runs pending deleteLater deletions at once, without an event loop. The QPointer is null
        // afterwards only if the window scheduled or performed its own deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    QPointer<PrettyTabWidget> window;
    QList<QPointer<QWidget>> pages;
};

// The sync writes the setting out, so that a separately started probe process reads the same
// value.
void storeAskCloseAllTabs(bool ask)
{
    SettingsManager::setBehaviorSetting(settings::AskCloseAllTabs, ask);
    SettingsManager::userSettings().sync();
}

// --------------------------------------------------------------- titles

class WindowTitle : public ::testing::TestWithParam<bool>
{
};

// The parameter chooses whether the renamed tab is the selected one (tab 1) or another one (tab
// 2). Only a rename of the selected tab may change the title.
TEST_P(WindowTitle, FollowsTheRenamedTabOnlyWhenItIsSelected)
{
    const bool selected = GetParam();
    TabWindow tw(3);
    ASSERT_TRUE(tw.show());
    tw.window->activateTab(1);
    ASSERT_EQ(tw.window->windowTitle(), name(1));
    // For example, with selected false, tab 2 is renamed and the title must stay "Contact 1".
    const int renamed = selected ? 1 : 2;
    tw.window->setText(contact(renamed), QStringLiteral("Renamed"));
    EXPECT_EQ(tw.window->windowTitle(), selected ? QStringLiteral("Renamed") : name(1));
    EXPECT_EQ(tw.window->tabBar()->getTab(contact(renamed))->getText(), "Renamed");
    // By index as well.
    tw.window->setText(renamed, QStringLiteral("Again"));
    EXPECT_EQ(tw.window->windowTitle(), selected ? QStringLiteral("Again") : name(1));
}

// The suite names the two cases Selected and Other instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Tab, WindowTitle, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Selected" : "Other"); });

// ------------------------------------------------------------- keyboard

struct CycleCase {
    // Each case gives a name for the output, the tab count and window width, the start index, the
    // direction (next is true for forward) and the expected index.
    const char* name;
    int tabs;
    int width;
    int from;
    bool next;
    int to;
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const CycleCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowCycle : public ::testing::TestWithParam<CycleCase>
{
};

// Besides the index, the data, the shown page and the title must all follow the new tab, and the
// pages must stay matched to the tabs.
TEST_P(WindowCycle, NextAndPreviousWrapWithinTheBar)
{
    const CycleCase& c = GetParam();
    TabWindow tw(c.tabs, c.width);
    ASSERT_TRUE(tw.show());
    tw.window->activateTab(c.from);
    ASSERT_EQ(tw.window->getCurrentTabIndex(), c.from);
    if (c.next)
        tw.window->activateNextTab();
    else
        tw.window->activatePreviousTab();
    EXPECT_EQ(tw.window->getCurrentTabIndex(), c.to);
    EXPECT_EQ(tw.window->getCurrentTabData(), contact(c.to));
    EXPECT_EQ(tw.shownPage(), contact(c.to));
    EXPECT_EQ(tw.window->windowTitle(), name(c.to));
    EXPECT_TRUE(tw.pagesFollowTabs());
}

// In the last two cases six tabs at width 300 leave indices 0 to 3 in the bar. Next from 3
// therefore wraps to 0, and previous from 0 lands on 3, never on the tabs in the menu.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowCycle,
    ::testing::Values(CycleCase{"NextFromTheLast", 3, 600, 2, true, 0},
                      CycleCase{"PreviousFromTheFirst", 3, 600, 0, false, 2},
                      CycleCase{"NextInTheMiddle", 3, 600, 1, true, 2},
                      CycleCase{"NextFromTheLastInTheBarSkipsTheMenu", 6, 300, 3, true, 0},
                      CycleCase{"PreviousFromTheFirstSkipsTheMenu", 6, 300, 0, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is never shown. With a single tab, both directions must leave index 0 current.
TEST(WindowCycleOne, OneTabGoesNowhere)
{
    TabWindow tw(1);
    tw.window->activateNextTab();
    tw.window->activatePreviousTab();
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 0);
}

// Traced: tab 2 moves first (index 0), swaps right (1), swaps left (0), then moves last (3). The
// current index follows the moved tab at each step, and its page must move with it.
TEST(WindowMove, TabsAndPagesMoveTogether)
{
    TabWindow tw(4);
    ASSERT_TRUE(tw.show());
    tw.window->activateTab(2);
    tw.window->moveTabFirst();
    EXPECT_EQ(tw.window->getTabData(0), contact(2));
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 0);
    tw.window->swapTabRight();
    EXPECT_EQ(tw.window->getTabData(1), contact(2));
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 1);
    tw.window->swapTabLeft();
    EXPECT_EQ(tw.window->getTabData(0), contact(2));
    tw.window->moveTabLast();
    EXPECT_EQ(tw.window->getTabData(3), contact(2));
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 3);
    EXPECT_EQ(tw.shownPage(), contact(2));
    EXPECT_TRUE(tw.pagesFollowTabs());
}

// --------------------------------------------------------------- adding

TEST(WindowAdding, ATabFromAnotherWindowIsAppendedSelectedAndAnnounced)
{
    TabWindow tw(2);
    ASSERT_TRUE(tw.show());
    // The spy records every notifyTabAdded emission, so the duplicate attempts below can be shown
    // to emit nothing.
    QSignalSpy added(tw.window.data(), &PrettyTabWidget::notifyTabAdded);
    // A parentless tab standing for one dragged from another window. It lives on the stack, so the
    // window must not keep ownership of it past the test.
    PrettyTab moving(nullptr, QStringLiteral("Moving"), QStringLiteral("moving@velmora.test"), QString(), QString());
    tw.pages << tabs_test::makePage(QStringLiteral("moving@velmora.test"));
    // Position -1 appends, so the tab lands at index 2 behind the two existing ones. It also
    // becomes current and sets the title.
    EXPECT_EQ(tw.window->addTab(tw.pages.last(), &moving, -1), 2);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), "moving@velmora.test");
    EXPECT_EQ(tw.window->getCurrentTabData(), "moving@velmora.test");
    EXPECT_EQ(tw.shownPage(), "moving@velmora.test");
    EXPECT_EQ(tw.window->windowTitle(), "Moving");

    // A second tab of the same data is refused, and its page stays out.
    QPointer<QWidget> stray = tabs_test::makePage(QStringLiteral("stray"));
    // Both overloads refuse data already present and return -1: the tab object by pointer, and a
    // new text with existing data. The stray page must stay unparented, which is why the test
    // deletes it itself.
    EXPECT_EQ(tw.window->addTab(stray.data(), &moving, -1), -1);
    EXPECT_EQ(tw.window->addTab(stray.data(), QStringLiteral("Again"), contact(0)), -1);
    EXPECT_EQ(stray->parentWidget(), nullptr);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(tw.window->getTabCount(), 3);
    EXPECT_TRUE(tw.pagesFollowTabs());
    delete stray.data();
}

// The window is never shown, and the first tab becomes current while the title stays empty.
TEST(WindowAdding, TheFirstTabOfAnEmptyWindowIsCurrentWithoutATitle)
{
    TabWindow tw(0);
    tw.pages << tabs_test::makePage(contact(0));
    EXPECT_EQ(tw.window->addTab(tw.pages.last(), name(0), contact(0)), 0);
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 0);
    EXPECT_EQ(tw.shownPage(), contact(0));
    EXPECT_EQ(tw.window->windowTitle(), QString());
}

// Six tabs at width 300 push contact(4) into the drop-down menu. The menu is opened just below its
// button and the hidden tab is clicked inside it.
TEST(WindowMenu, AHiddenTabChosenFromTheMenuShowsItsPage)
{
    TabWindow tw(6, 300);
    ASSERT_TRUE(tw.show());
    auto* button = tw.window->findChild<QPushButton*>(QStringLiteral("dropDownButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button->menu()));
    PrettyTab* hidden = tw.window->tabBar()->getTab(contact(4));
    // The tab inside the menu becomes visible only after the menu is laid out, so it is polled
    // before the click.
    ASSERT_TRUE(test_support::waitUntil([&] { return hidden->isVisible(); }, 3000));
    QTest::mousePress(hidden->lblText, Qt::LeftButton);
    QTest::mouseRelease(hidden->lblText, Qt::LeftButton);
    // Once chosen, contact(4) is current at index 3, the last slot of the bar, and its page is
    // shown.
    EXPECT_EQ(tw.window->getCurrentTabIndex(), 3);
    EXPECT_EQ(tw.window->getCurrentTabData(), contact(4));
    EXPECT_EQ(tw.shownPage(), contact(4));
    EXPECT_EQ(tw.window->windowTitle(), name(4));
    EXPECT_TRUE(tw.pagesFollowTabs());
}

// ------------------------------------------------------------- removing

TEST(WindowRemoving, ThePageIsLetGoNotDeleted)
{
    // Tab 1 is selected and then removed. Its page must survive unparented and hidden, and
    // selection falls back to contact(0).
    TabWindow tw(3);
    ASSERT_TRUE(tw.show());
    tw.window->activateTab(1);
    QSignalSpy removed(tw.window.data(), &PrettyTabWidget::notifyTabRemoved);
    QPointer<QWidget> page = tw.window->getPage(1);
    tw.window->removeTab(contact(1));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_FALSE(page->isVisible());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), contact(1));
    EXPECT_EQ(tw.window->getTabCount(), 2);
    EXPECT_EQ(tw.window->getCurrentTabData(), contact(0));
    EXPECT_EQ(tw.shownPage(), contact(0));
    EXPECT_TRUE(tw.pagesFollowTabs());
    EXPECT_FALSE(tw.deleted());
    // Nothing for a tab it does not hold.
    tw.window->removeTab(QStringLiteral("nobody@velmora.test"));
    tw.window->removeTab(7);
    EXPECT_EQ(removed.size(), 1);
}

// Clicking the close button of the only tab must emit notifyTabWidgetClosed before
// notifyTabRemoved, delete the window and leave the page alive without a parent.
TEST(WindowRemoving, ClosingTheLastTabClosesTheWindowBeforeTheRemovalIsAnnounced)
{
    TabWindow tw(1);
    ASSERT_TRUE(tw.show());
    QStringList events;
    QObject::connect(tw.window.data(), &PrettyTabWidget::notifyTabWidgetClosed, [&events] { events << "closed"; });
    QObject::connect(tw.window.data(), &PrettyTabWidget::notifyTabRemoved,
                     [&events](const QString& data) { events << "removed " + data; });
    QPointer<QWidget> page = tw.window->getPage(0);
    QTest::mouseClick(tw.window->tabBar()->getTabAt(0)->btnClose, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"closed", "removed " + contact(0)}));
    EXPECT_TRUE(tw.deleted());
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page->parentWidget(), nullptr);
}

// ---------------------------------------------------------------- closing

struct CloseCase {
    // confirmation feeds setNeedToShowCloseDialog, askCloseAllTabs is the stored setting, and asks
    // is the expected outcome.
    const char* name;
    int tabs;
    bool confirmation;
    bool askCloseAllTabs;
    bool asks;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowClose : public ::testing::TestWithParam<CloseCase>
{
};

// Each answerer polls only while in scope. The Cancel answerer is gone before the second close, so
// that close is answered by CloseAll. timesAsked is read right after close(), so close() returns
// only once the dialog has been answered.
TEST_P(WindowClose, AsksOnlyForSeveralTabsWithBothSwitchesOn)
{
    const CloseCase& c = GetParam();
    storeAskCloseAllTabs(c.askCloseAllTabs);
    TabWindow tw(c.tabs);
    tw.window->setNeedToShowCloseDialog(c.confirmation);
    ASSERT_TRUE(tw.show());
    QSignalSpy closed(tw.window.data(), &PrettyTabWidget::notifyTabWidgetClosed);
    {
        ConfirmationAnswerer cancel(ConfirmationAnswerer::Cancel);
        tw.window->close();
        EXPECT_EQ(cancel.timesAsked(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(cancel.message(), "You are about to close all tabs. Continue?");
            EXPECT_EQ(cancel.checkBoxText(), "Do not ask next time.");
        }
    }
    if (c.asks) {
        // Cancelled: the window stays as it was.
        EXPECT_FALSE(tw.deleted());
        EXPECT_TRUE(tw.window->isVisible());
        EXPECT_EQ(closed.size(), 0);
        EXPECT_EQ(tw.window->getTabCount(), c.tabs);
        EXPECT_TRUE(tw.pagesFollowTabs());
        // Cancelling must leave the stored setting on. The only case that asks is TwoTabs, and it
        // stores true.
        EXPECT_EQ(SettingsManager::getBehaviorSetting(settings::AskCloseAllTabs).toBool(), true);
        ConfirmationAnswerer closeAll(ConfirmationAnswerer::CloseAll);
        tw.window->close();
        EXPECT_EQ(closeAll.timesAsked(), 1);
    }
    // Whether the window closed at once or after CloseAll, exactly one closed notification is
    // expected, and every page must outlive the window unparented.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(tw.deleted());
    for (const QPointer<QWidget>& page : std::as_const(tw.pages)) {
        ASSERT_FALSE(page.isNull()) << "the window deleted a page";
        EXPECT_EQ(page->parentWidget(), nullptr);
    }
}

// Only TwoTabs asks: it needs more than one tab, the dialog switch on and the stored setting on.
// Turning off any one of the three skips the question.
INSTANTIATE_TEST_SUITE_P(
    Switches, WindowClose,
    ::testing::Values(CloseCase{"OneTab", 1, true, true, false},
                      CloseCase{"OneTabConfirmationOff", 1, false, true, false},
                      CloseCase{"OneTabAskOff", 1, true, false, false},
                      CloseCase{"OneTabBothOff", 1, false, false, false},
                      CloseCase{"TwoTabs", 2, true, true, true},
                      CloseCase{"TwoTabsConfirmationOff", 2, false, true, false},
                      CloseCase{"TwoTabsAskOff", 2, true, false, false},
                      CloseCase{"TwoTabsBothOff", 2, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the probe, started as the next start of the client, did on closing
// a window of two tabs.
QString closeInAFreshProcess()
{
    // The probe executable's path comes from the TABS_CLOSE_PROBE build macro. A timeout or a
    // nonzero exit yields a "probe failed" text with its standard error, which then fails the
    // caller's comparison.
    QProcess probe;
    probe.start(test_support::buildPath(QStringLiteral(TABS_CLOSE_PROBE)), {});
    if (!probe.waitForFinished(test_support::scaled(30000)) || probe.exitCode() != 0)
        return QStringLiteral("probe failed: ") + QString::fromUtf8(probe.readAllStandardError());
    // The result is the last nonempty output line, trimmed. No output gives an empty string.
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// The answer is stored, and the next start (which reads "true" and "false"
// back as texts) follows it.
class WindowCloseAnswer : public ::testing::TestWithParam<bool>
{
};

// A ticked box must store false, so the next start closes without asking ("closed"). A clear box
// keeps true ("asked"). The first assertion checks that a fresh process reads the stored true
// before anything changes.
TEST_P(WindowCloseAnswer, CloseAllStoresTheBoxAndTheNextStartFollowsIt)
{
    const bool ticked = GetParam();
    storeAskCloseAllTabs(true);
    ASSERT_EQ(closeInAFreshProcess(), "asked") << "the next start reads the stored true";
    TabWindow tw(2);
    ASSERT_TRUE(tw.show());
    {
        ConfirmationAnswerer closeAll(ConfirmationAnswerer::CloseAll, ticked);
        tw.window->close();
        EXPECT_EQ(closeAll.timesAsked(), 1);
    }
    EXPECT_TRUE(tw.deleted());
    EXPECT_EQ(SettingsManager::getBehaviorSetting(settings::AskCloseAllTabs).toBool(), !ticked);
    // Written out before the second probe, so the other process sees the value stored by the
    // dialog.
    SettingsManager::userSettings().sync();
    EXPECT_EQ(closeInAFreshProcess(), ticked ? "closed" : "asked");
}

INSTANTIATE_TEST_SUITE_P(DoNotAskAgain, WindowCloseAnswer, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Ticked" : "Clear"); });

// ------------------------------------------------------------- activation

TEST(WindowActivation, StopsTheSelectedTabsBlinkOnly)
{
    // ShortIntervals shortens the blink while the test runs. Another window takes focus first, so
    // showing notifications on tabs 0 and 2 happens while the tab window is inactive.
    ShortIntervals intervals;
    TabWindow tw(3);
    QWidget other;
    other.resize(100, 50);
    ASSERT_TRUE(tw.show());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return other.isActiveWindow(); }, 5000));
    QSignalSpy activated(tw.window.data(), &PrettyTabWidget::notifyTabWidgetActivated);
    tw.window->showNotification(contact(0));
    tw.window->showNotification(contact(2));
    const PrettyTabBar* bar = tw.window->tabBar();
    ASSERT_TRUE(bar->getTab(contact(0))->isNotificationOn());

    // Activating the window must stop only tab 0's blink, since it is current as the first tab
    // added, and reset its notification property to "none". Tab 2 keeps blinking.
    ASSERT_TRUE(tw.activate());
    // At least one, since activation may be reported more than once.
    EXPECT_GE(activated.size(), 1);
    EXPECT_FALSE(bar->getTab(contact(0))->isNotificationOn());
    EXPECT_EQ(bar->getTab(contact(0))->frmContainer->property("notification").toString(), "none");
    EXPECT_TRUE(bar->getTab(contact(2))->isNotificationOn());
}

// ------------------------------------------------------------- file drops

TEST(WindowFiles, AFileDroppedOnATabIsReportedByTheWindow)
{
    // The file is created empty so that its path exists when it is dropped.
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/photo.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TabWindow tw(2);
    ASSERT_TRUE(tw.show());
    QSignalSpy dropped(tw.window.data(), &PrettyTabWidget::fileDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file.fileName())});
    // The drag enter goes to the window itself and must be accepted as a copy.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tw.window.data(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The application delivers drops only to the target of a running drag.
    static_cast<QObject*>(tw.window->tabBar()->getTabAt(1))->event(&drop);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), contact(1));
    EXPECT_EQ(dropped.at(0).at(1).toString(), file.fileName());
}

} // namespace
