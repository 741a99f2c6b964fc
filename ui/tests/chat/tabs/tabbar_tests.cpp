// The tab bar: the common width and the overflow behind the drop-down
// button, names for tabs without one, removal and selection, the overflow
// menu, the drop-down button's blink and the gap of a drag.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "tabstestsupport.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabbar.h"
#include "ui/chat/tabaction.h"

using desktop_ui::PrettyTab;
using desktop_ui::PrettyTabBar;
using desktop_ui::TabActionWidget;
using tabs_test::barOrder;
using tabs_test::selectedTabs;
using tabs_test::ShortIntervals;

namespace {

// Builds PrettyTabBar instances inside BarWindow and checks their layout and bookkeeping. Tabs
// come from addTab with data contact(i) and text "Contact i", so the data strings serve as
// expected values in the order and selection checks done through barOrder and selectedTabs.
// Geometry cases compare tab width, drop-down index and button and menu sizes against fixed
// numbers for given bar widths. Later tests open the overflow menu, send notifications with the
// window active or not, and drive the drag gap through setDragging, addSpace and tabAtX, while the
// window's handler carries out the swaps the bar requests.
QString contact(int i)
{
    return QStringLiteral("contact%1@velmora.test").arg(i);
}

// A bar of the given width in a window of its own, with n tabs. The window
// answers the bar's swap requests as a tab window does.
class BarWindow
{
public:
    BarWindow(int width, int tabs)
        : bar(new PrettyTabBar(&window))
    {
        // The window is kept at least one pixel wide, whatever width is asked for.
        window.resize(std::max(width, 1), PrettyTabBar::DEFAULT_HEIGHT);
        bar->setGeometry(0, 0, width, PrettyTabBar::DEFAULT_HEIGHT);
        // The menu and blink tests expect the order to change after swapTabRequired, which needs
        // this handler calling swapTab back on the bar.
        QObject::connect(bar, &PrettyTabBar::swapTabRequired, bar,
                         [this](const int& from, const int& to) { bar->swapTab(from, to); });
        for (int i = 0; i < tabs; ++i)
            bar->addTab(QStringLiteral("Contact %1").arg(i), contact(i), -1);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The drop-down button is found by its object name, and its menu is the overflow menu.
    QPushButton* button() const { return bar->findChild<QPushButton*>(QStringLiteral("dropDownButton")); }
    QMenu* menu() const { return button()->menu(); }

    QWidget window;
    PrettyTabBar* bar;
};

// ------------------------------------------------------------ geometry

struct GeometryCase {
    const char* name;
    int barWidth;
    int tabs;
    int tabWidth;
    // Index of the last tab still in the bar, -1 when all tabs fit.
    int dropdownIndex;
    int buttonX;     // -1: the button is hidden
    int menuHeight;  // 0: the screen's height limits it to 600 or less
};

void PrintTo(const GeometryCase& c, std::ostream* out)
{
    *out << c.name;
}

class BarGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(BarGeometry, TabsShareTheWidthAndTheRestGoBehindTheButton)
{
    const GeometryCase& c = GetParam();
    BarWindow bw(c.barWidth, c.tabs);
    ASSERT_TRUE(bw.show());
    PrettyTabBar& bar = *bw.bar;
    EXPECT_EQ(bar.getTabWidth(), c.tabWidth);
    EXPECT_EQ(bar.getDropdownIndex(), c.dropdownIndex);
    const int inBar = c.dropdownIndex == -1 ? c.tabs : c.dropdownIndex + 1;
    EXPECT_EQ(bar.visibleTabsCount(), inBar);
    for (int i = 0; i < c.tabs; ++i) {
        SCOPED_TRACE(i);
        PrettyTab* tab = bar.getTabAt(i);
        if (i < inBar) {
            // Tabs in the bar sit side by side from x = 0, each tabWidth wide; with width 71 the
            // fourth starts at 3 * 71 = 213.
            EXPECT_EQ(tab->geometry(), QRect(i * c.tabWidth, 0, c.tabWidth, PrettyTabBar::DEFAULT_HEIGHT));
            EXPECT_TRUE(tab->isVisible());
            EXPECT_FALSE(tab->isTabHidden());
            EXPECT_TRUE(tab->btnClose->isVisible());
        } else {
            // Tabs past the drop-down index are hidden, and the bar reports them as not visible by
            // their data.
            EXPECT_TRUE(tab->isTabHidden());
            EXPECT_FALSE(tab->isVisible());
            EXPECT_FALSE(bar.isTabVisible(contact(i)));
        }
    }
    if (c.buttonX == -1) {
        EXPECT_FALSE(bw.button()->isVisible());
        return;
    }
    EXPECT_TRUE(bw.button()->isVisible());
    // The button starts where the visible tabs end: four tabs of 71 end at 284.
    EXPECT_EQ(bw.button()->geometry(), QRect(c.buttonX, 0, PrettyTabBar::DROPDOWN_BUTTON_WIDTH, 26));
    const int menuHeight =
        c.menuHeight ? c.menuHeight : std::min(600, QGuiApplication::primaryScreen()->availableGeometry().height());
    // Minimum and maximum are equal, so the menu has a fixed size: 143 wide and the case's height.
    EXPECT_EQ(bw.menu()->minimumSize(), QSize(143, menuHeight));
    EXPECT_EQ(bw.menu()->maximumSize(), QSize(143, menuHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Bar, BarGeometry,
    ::testing::Values(GeometryCase{"TwoTabsIn300", 300, 2, 139, -1, -1, 0},
                      GeometryCase{"ThreeTabsIn300", 300, 3, 100, -1, -1, 0},
                      GeometryCase{"SixTabsIn300", 300, 6, 71, 3, 284, 72},
                      GeometryCase{"FortyHiddenTabsIn300", 300, 44, 71, 3, 284, 0},
                      GeometryCase{"FourTabsIn1000", 1000, 4, 139, -1, -1, 0},
                      GeometryCase{"OneTabIn300", 300, 1, 139, -1, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// However narrow the bar, one tab stays in it and no width is negative.
class NarrowBar : public ::testing::TestWithParam<int>
{
};

TEST_P(NarrowBar, KeepsOneTabAndNoNegativeWidth)
{
    const int tabs = GetParam();
    BarWindow bw(200, tabs);
    ASSERT_TRUE(bw.show());
    PrettyTabBar& bar = *bw.bar;
    // Tries every width from 0 to 60 pixels, for one to six tabs.
    for (int width = 0; width <= 60; ++width) {
        SCOPED_TRACE(width);
        bar.setGeometry(0, 0, width, PrettyTabBar::DEFAULT_HEIGHT);
        EXPECT_GE(bar.getTabWidth(), 0);
        EXPECT_GE(bar.visibleTabsCount(), 1);
        EXPECT_LT(bar.getDropdownIndex(), bar.count());
        for (int i = 0; i < bar.visibleTabsCount(); ++i)
            EXPECT_GE(bar.getTabAt(i)->width(), 0);
        if (tabs > 1) {
            // With more than one tab only the first stays in the bar and the others go behind the
            // button; a single tab never gets a button.
            EXPECT_EQ(bar.getDropdownIndex(), 0);
        } else {
            EXPECT_EQ(bar.getDropdownIndex(), -1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, NarrowBar, ::testing::Range(1, 7));

// ------------------------------------------------------------ adding

TEST(BarAdding, ADuplicateDataStringIsRefusedAndLogged)
{
    ui_test::LogCapture log;
    BarWindow bw(300, 2);
    // A data string already in the bar is refused with -1 by both overloads, and the existing tab
    // keeps its text.
    EXPECT_EQ(bw.bar->addTab(QStringLiteral("Again"), contact(1), -1), -1);
    // A separate tab with an existing data string, offered through the copying overload.
    PrettyTab other(nullptr, QStringLiteral("Copy"), contact(0), QString(), QString());
    EXPECT_EQ(bw.bar->addTab(&other, -1), -1);
    EXPECT_EQ(barOrder(*bw.bar), QStringList({contact(0), contact(1)}));
    EXPECT_EQ(bw.bar->getTabAt(1)->getText(), "Contact 1");
    EXPECT_TRUE(log.text().contains(QStringLiteral("Duplicated tab ") + contact(1))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("Duplicated tab ") + contact(0)));
}

// The running number is the process's: no other case adds tabs without data.
TEST(BarAdding, TabsWithoutDataAreNumberedAcrossBars)
{
    BarWindow first(300, 0);
    BarWindow second(300, 0);
    // addTab returns the index within its own bar, while the generated names Tab0, Tab1 and Tab2
    // count across both bars.
    EXPECT_EQ(first.bar->addTab(QStringLiteral("a"), QString(), -1), 0);
    EXPECT_EQ(first.bar->addTab(QStringLiteral("b"), QString(), -1), 1);
    EXPECT_EQ(second.bar->addTab(QStringLiteral("c"), QString(), -1), 0);
    EXPECT_EQ(barOrder(*first.bar), QStringList({"Tab0", "Tab1"}));
    EXPECT_EQ(barOrder(*second.bar), QStringList({"Tab2"}));
}

TEST(BarAdding, TheFirstTabIsSelectedAndACopyLeavesItsTabAlone)
{
    BarWindow bw(300, 0);
    QSignalSpy selected(bw.bar, &PrettyTabBar::tabSelected);
    PrettyTab source(nullptr, QStringLiteral("Eve"), QStringLiteral("eve@velmora.test"), QString(), QString());
    // The bar builds its own tab from source, so source keeps no parent and no selection.
    EXPECT_EQ(bw.bar->addTab(&source, -1), 0);
    EXPECT_EQ(bw.bar->getCurrentIndex(), 0);
    EXPECT_EQ(selectedTabs(*bw.bar), QStringList{"eve@velmora.test"});
    // Selecting the first tab on insertion emits no tabSelected.
    EXPECT_EQ(selected.size(), 0);
    EXPECT_NE(bw.bar->getTabAt(0), &source);
    EXPECT_EQ(bw.bar->getTabAt(0)->parentWidget(), bw.bar);
    EXPECT_EQ(source.parentWidget(), nullptr);
    EXPECT_FALSE(source.isSelected());
    // A second tab is not selected; inserted before the first it moves the
    // selection's index along.
    EXPECT_EQ(bw.bar->addTab(QStringLiteral("Frank"), QStringLiteral("frank@velmora.test"), 0), 0);
    EXPECT_EQ(bw.bar->getCurrentTabData(), "eve@velmora.test");
    EXPECT_EQ(bw.bar->getCurrentIndex(), 1);
}

// ------------------------------------------------------------ removing

struct RemovalCase {
    const char* name;
    int selected;
    int removed;
    // Index of the selection after the removal.
    int selectedAfter;
    int selectedTabAfter;  // the number of the contact selected after
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class BarRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(BarRemoval, KeepsOneTabSelected)
{
    const RemovalCase& c = GetParam();
    BarWindow bw(600, 4);
    bw.bar->setSelected(c.selected, true);
    // removeTab returns true only when the data was in the bar; the second call at the end returns
    // false.
    ASSERT_TRUE(bw.bar->removeTab(contact(c.removed)));
    EXPECT_EQ(bw.bar->count(), 3);
    EXPECT_FALSE(bw.bar->containsData(contact(c.removed)));
    EXPECT_EQ(bw.bar->getCurrentIndex(), c.selectedAfter);
    EXPECT_EQ(bw.bar->getCurrentTabData(), contact(c.selectedTabAfter));
    EXPECT_EQ(selectedTabs(*bw.bar), QStringList{contact(c.selectedTabAfter)});
    EXPECT_FALSE(bw.bar->removeTab(contact(c.removed)));
}

INSTANTIATE_TEST_SUITE_P(Bar, BarRemoval,
                         ::testing::Values(RemovalCase{"SelectedAtTwoSelectsOne", 2, 2, 1, 1},
                                           RemovalCase{"SelectedFirstSelectsTheNewFirst", 0, 0, 0, 1},
                                           RemovalCase{"BeforeTheSelectedKeepsItSelected", 2, 0, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarRemovalLast, LeavesNoCurrentTab)
{
    BarWindow bw(300, 1);
    ASSERT_TRUE(bw.bar->removeTab(contact(0)));
    EXPECT_EQ(bw.bar->count(), 0);
    // With no tabs left the current index is -1, the current tab null and its data empty.
    EXPECT_EQ(bw.bar->getCurrentIndex(), -1);
    EXPECT_EQ(bw.bar->getCurrentTab(), nullptr);
    EXPECT_EQ(bw.bar->getCurrentTabData(), QString());
}

// ------------------------------------------------------- the overflow menu

// The open menu's list: the first entry and the hidden tabs, in bar order.
QStringList menuEntries(const QMenu& menu)
{
    // Returns an empty list when the menu holds no TabActionWidget, so a missing list fails the
    // comparison instead of crashing.
    QStringList entries;
    const auto* list = menu.findChild<TabActionWidget*>();
    if (!list)
        return entries;
    // The first entry is recorded by its text with a first: prefix, the hidden tabs by their data.
    entries << QStringLiteral("first:") + list->firstTab()->getText();
    for (const PrettyTab* tab : list->listedTabs())
        entries << tab->getData();
    return entries;
}

TEST(BarMenu, AHiddenTabChosenFromTheMenuSwapsIntoTheLastPlace)
{
    BarWindow bw(300, 6);
    ASSERT_TRUE(bw.show());
    PrettyTabBar& bar = *bw.bar;
    QSignalSpy swaps(&bar, &PrettyTabBar::swapTabRequired);
    // popup shows the menu just under the button, as a click on the button would.
    bw.menu()->popup(bw.button()->mapToGlobal(QPoint(0, bw.button()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bw.menu()));
    // With six tabs in 300 pixels, contacts 0 to 3 are in the bar: the first entry shows contact
    // 3, the last tab in the bar, followed by the hidden 4 and 5.
    EXPECT_EQ(menuEntries(*bw.menu()), QStringList({"first:Contact 3", contact(4), contact(5)}));
    PrettyTab* hidden = bar.getTab(contact(5));
    // The hidden tab is clicked inside the menu, so the test waits until it is shown there.
    ASSERT_TRUE(test_support::waitUntil([&] { return hidden->isVisible(); }, 3000));

    QTest::mousePress(hidden->lblText, Qt::LeftButton);
    QTest::mouseRelease(hidden->lblText, Qt::LeftButton);
    ASSERT_EQ(swaps.size(), 1);
    // Choosing contact 5 asks to swap index 5 with 3, the last place in the bar. The window's
    // handler performs the swap, giving the order 0, 1, 2, 5, 4, 3, and contact 5 becomes current.
    EXPECT_EQ(swaps.at(0).at(0).toInt(), 5);
    EXPECT_EQ(swaps.at(0).at(1).toInt(), 3);
    EXPECT_EQ(bar.getCurrentIndex(), 3);
    EXPECT_EQ(bar.getCurrentTabData(), contact(5));
    EXPECT_EQ(barOrder(bar), QStringList({contact(0), contact(1), contact(2), contact(5), contact(4), contact(3)}));
    EXPECT_TRUE(bar.isTabVisible(contact(5)));
    // Choosing an entry closes the menu.
    EXPECT_TRUE(test_support::waitUntil([&] { return !bw.menu()->isVisible(); }, 3000));

    // Shown again, the menu lists the tabs hidden now, each once.
    bw.menu()->popup(bw.button()->mapToGlobal(QPoint(0, bw.button()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bw.menu()));
    // Contact 3 was swapped out to index 5, so contact 5 is now the first entry, followed by 4 and
    // 3.
    EXPECT_EQ(menuEntries(*bw.menu()), QStringList({"first:Contact 5", contact(4), contact(3)}));
    bw.menu()->hide();
}

TEST(BarMenu, TheFirstEntrySelectsTheLastTabInTheBar)
{
    BarWindow bw(300, 6);
    ASSERT_TRUE(bw.show());
    bw.menu()->popup(bw.button()->mapToGlobal(QPoint(0, bw.button()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bw.menu()));
    auto* list = bw.menu()->findChild<TabActionWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(test_support::waitUntil([&] { return list->firstTab()->isVisible(); }, 3000));
    // The first entry is shown without its close button.
    EXPECT_FALSE(list->firstTab()->btnClose->isVisible());
    QTest::mousePress(list->firstTab()->lblText, Qt::LeftButton);
    QTest::mouseRelease(list->firstTab()->lblText, Qt::LeftButton);
    // Clicking it selects index 3, the tab it stands for.
    EXPECT_EQ(bw.bar->getCurrentIndex(), 3);
    EXPECT_EQ(bw.bar->getCurrentTabData(), contact(3));
    bw.menu()->hide();
}

// ------------------------------------------------ the drop-down button's blink

TEST(BarBlink, AHiddenTabBlinkingInAnInactiveWindowStaysHiddenAndTheButtonBlinks)
{
    ShortIntervals intervals;
    BarWindow bw(300, 6);
    QWidget other;
    ASSERT_TRUE(bw.show());
    other.show();
    // Another window is made active, so the bar's window is inactive when the notifications
    // arrive.
    other.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return other.isActiveWindow(); }, 5000));
    QSignalSpy swaps(bw.bar, &PrettyTabBar::swapTabRequired);

    bw.bar->showNotification(contact(5));
    bw.bar->showNotification(contact(4));
    // No swap is asked for in an inactive window: contact 5 stays hidden at index 5.
    EXPECT_EQ(swaps.size(), 0);
    EXPECT_EQ(bw.bar->getTabIndex(contact(5)), 5);
    EXPECT_TRUE(bw.bar->isDropDownNotificationOn());
    // The button takes bright, the first phase of a blink.
    EXPECT_EQ(bw.button()->property("notification").toString(), "bright");
    bw.bar->hideNotification(contact(5));
    EXPECT_TRUE(bw.bar->isDropDownNotificationOn()) << "another hidden tab still blinks";
    // The button's blink stops only when no hidden tab blinks any more.
    bw.bar->hideNotification(contact(4));
    EXPECT_FALSE(bw.bar->isDropDownNotificationOn());
    EXPECT_EQ(bw.button()->property("notification").toString(), "none");
}

TEST(BarBlink, AHiddenTabBlinkingInTheActiveWindowMovesIntoTheLastPlace)
{
    ShortIntervals intervals;
    BarWindow bw(300, 6);
    ASSERT_TRUE(bw.show());
    bw.window.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return bw.window.isActiveWindow(); }, 5000));
    QSignalSpy swaps(bw.bar, &PrettyTabBar::swapTabRequired);
    bw.bar->showNotification(contact(5));
    ASSERT_EQ(swaps.size(), 1);
    EXPECT_EQ(swaps.at(0).at(0).toInt(), 5);
    // In the active window the blinking hidden tab is swapped with the last tab in the bar, index
    // 3, and becomes visible, while the selection stays on contact 0.
    EXPECT_EQ(swaps.at(0).at(1).toInt(), 3);
    EXPECT_EQ(bw.bar->getTabIndex(contact(5)), 3);
    EXPECT_TRUE(bw.bar->isTabVisible(contact(5)));
    EXPECT_TRUE(bw.bar->getTab(contact(5))->isNotificationOn());
    EXPECT_EQ(bw.bar->getCurrentTabData(), contact(0));
}

// ----------------------------------------------------------------- the gap

TEST(BarGap, TheGapTakesTheDraggedTabsPlaceAndSlidesTheOthers)
{
    ShortIntervals intervals;
    BarWindow bw(600, 4);
    ASSERT_TRUE(bw.show());
    PrettyTabBar& bar = *bw.bar;
    bar.setSelected(1, true);
    // Dragging hides the selected tab and closes up its place: contact 2 moves from 278 to 139.
    bar.setDragging(true);
    EXPECT_FALSE(bar.getTabAt(1)->isVisible()) << "the dragged tab leaves the bar";
    EXPECT_EQ(bar.getTabAt(2)->x(), 139);

    // addSpace inserts a gap entry that count() includes: four tabs plus the gap make five.
    bar.addSpace(1);
    EXPECT_EQ(bar.spaceIndex(), 1);
    EXPECT_EQ(bar.count(), 5);
    // The tab at index 3 sits at 2 * 139 = 278, behind contact 0 and the gap at 139.
    EXPECT_EQ(bar.getTabAt(3)->x(), 278) << "the gap holds the dragged tab's room open";

    // Over the last tab: the gap moves there and the tabs it passes slide.
    bar.addSpace(bar.tabAtX(420));
    EXPECT_EQ(bar.spaceIndex(), 4);
    PrettyTab* third = bar.getTabAt(2);
    PrettyTab* fourth = bar.getTabAt(3);
    // Moving the gap does not jump the tabs: the third entry still reads 278 right after the call.
    EXPECT_EQ(third->x(), 278) << "the slide starts from the old place";
    QList<int> seen;
    ASSERT_TRUE(test_support::waitUntil([&] {
        seen << third->x();
        return third->x() == 139 && fourth->x() == 278;
    }, 3000));
    // At least one sampled x lies strictly between 139 and 278, which shows the tab slid in steps.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int x) { return x > 139 && x < 278; }))
        << "no step between the places";
    // Waits for the entry at index 4 to reach 417 before checking it.
    test_support::waitUntil([&] { return bar.getTabAt(4)->geometry().x() == 417; });
    EXPECT_EQ(bar.getTabAt(4)->geometry().x(), 417) << "the gap after the last tab";

    // Ending the drag removes the gap, shows the dragged tab again and keeps the original order
    // and selection.
    bar.setDragging(false);
    EXPECT_FALSE(bar.hasSpace());
    EXPECT_EQ(bar.count(), 4);
    EXPECT_TRUE(bar.getTabAt(1)->isVisible());
    EXPECT_EQ(barOrder(bar), QStringList({contact(0), contact(1), contact(2), contact(3)}));
    EXPECT_EQ(bar.getCurrentTabData(), contact(1));
    EXPECT_EQ(selectedTabs(bar), QStringList{contact(1)});
}

// The gap sits in front of the dragged tab; when it goes, the selection
// stays with the dragged tab, not with the tab before the gap.
TEST(BarGap, ClearingAGapInFrontOfTheSelectedTabKeepsItSelected)
{
    BarWindow bw(600, 3);
    ASSERT_TRUE(bw.show());
    PrettyTabBar& bar = *bw.bar;
    // The selected last tab is dragged, and the gap goes in at its index 2.
    bar.setSelected(2, true);
    bar.setDragging(true);
    bar.addSpace(2);
    ASSERT_EQ(bar.spaceIndex(), 2);
    bar.setDragging(false);
    EXPECT_EQ(bar.getCurrentTabData(), contact(2));
    EXPECT_EQ(selectedTabs(bar), QStringList{contact(2)});
}

} // namespace
