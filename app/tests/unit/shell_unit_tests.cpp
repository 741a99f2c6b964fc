// The start-up driver's reading of the command line, where a saved window
// rectangle goes on a screen, the status menu's entries, and the main
// window's controller without a server: the side popout, key presses, the
// View menu's marks, the pages and the contact requests.
#include "internationalization/internationalization.h"
#include "mainhelper.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistopeners.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/notices/notificationmanager.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/signinstack.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/shell/popoutcontroller.h"
#include "ui/shell/statusmenuactionhandler.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

using desktop_ui::MainHelper;
using desktop_ui::MainWindowController;
using desktop_ui::MainWindowControllerBase;

// Every argument list below starts with this path at index 0, as a real command line would;
// OptionsFlags shows that hasArgument matches it like any other entry.
const QString kProgram = QStringLiteral("/opt/velmora/velmora");

// One command line, the option looked up in it, and what getOption should return when "default" is
// passed as the fallback.
struct OptionCase {
    const char* name;
    QStringList arguments;
    QString option;
    QString expected;  // getOption(option, "default")
};

// Without an overload like this, gtest prints a parameter it cannot stream as raw bytes; printing
// only the case name keeps failure messages readable.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Options : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(Options, AValueIsTheArgumentAfterTheFirstOccurrence)
{
    // The helper is a process-wide singleton shared by every test, so each case first sets its
    // whole argument list before reading from it.
    MainHelper::getInstance()->setArguments(QStringList{kProgram} + GetParam().arguments);
    // Traced through the cases, getOption finds the first argument equal to the option,
    // case-sensitively and never as a "--name=value" prefix. It returns the argument right after
    // that match even when it begins with "--". When the option is missing or is the last
    // argument, it returns the fallback. For example, {program, "--debug", "--domain"} has nothing
    // after "--domain", so the result is "default".
    EXPECT_EQ(MainHelper::getInstance()->getOption(GetParam().option, QStringLiteral("default")), GetParam().expected);
}

// The lambda names each generated test after its case, so the names must be unique and made only
// of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        OptionCase{"Given", {"--domain", "example.org"}, "--domain", "example.org"},
        OptionCase{"Missing", {"--debug"}, "--domain", "default"},
        OptionCase{"LastArgumentTakesTheDefault", {"--debug", "--domain"}, "--domain", "default"},
        OptionCase{"AValueMayLookLikeAnOption", {"--domain", "--debug"}, "--domain", "--debug"},
        OptionCase{"EqualsSignIsNotRecognised", {"--domain=example.org"}, "--domain", "default"},
        OptionCase{"RepetitionsAreIgnored", {"--logname", "a.log", "--logname", "b.log"}, "--logname", "a.log"},
        OptionCase{"CaseSensitive", {"--Domain", "example.org"}, "--domain", "default"},
        OptionCase{"CallStatsLastIsEmpty", {"--callstats"}, "--callstats", "default"},
        OptionCase{"CustomServerWithPort", {"--customXmppServer", "127.0.0.1:5222"}, "--customXmppServer",
                   "127.0.0.1:5222"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// hasArgument matches whole entries anywhere in the list, the program path included. Here
// "--debug" also serves as the value of "--domain" and still counts as a flag.
TEST(OptionsFlags, AFlagIsAWholeArgumentAndTheProgramPathTakesPart)
{
    MainHelper* helper = MainHelper::getInstance();
    helper->setArguments({kProgram, QStringLiteral("--domain"), QStringLiteral("--debug")});
    EXPECT_TRUE(helper->hasArgument(QStringLiteral("--debug")));
    // A prefix of an argument is not a match.
    EXPECT_FALSE(helper->hasArgument(QStringLiteral("--deb")));
    EXPECT_TRUE(helper->hasArgument(kProgram));
}

// One command line and the log threshold that logThreshold should derive from it.
struct ThresholdCase {
    const char* name;
    QStringList arguments;
    logging::LogLevel expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.name;
}

class Thresholds : public ::testing::TestWithParam<ThresholdCase>
{
};

// Whatever the order of the flags, the most verbose one present wins: "--xmpplog --fulllog" gives
// ENABLE_ALL, and no flag at all gives INFO.
TEST_P(Thresholds, FullLogBeforeXmppLogBeforeHttpLog)
{
    MainHelper::getInstance()->setArguments(QStringList{kProgram} + GetParam().arguments);
    EXPECT_EQ(MainHelper::getInstance()->logThreshold(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Thresholds,
    ::testing::Values(ThresholdCase{"None", {}, logging::INFO},
                      ThresholdCase{"HttpLog", {"--httplog"}, logging::HTTP},
                      ThresholdCase{"XmppWinsOverHttp", {"--httplog", "--xmpplog"}, logging::XMPP},
                      ThresholdCase{"FullWinsOverXmpp", {"--xmpplog", "--fulllog"}, logging::ENABLE_ALL}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

// One command line and the option list that restartOptions should rebuild from it.
struct RestartCase {
    const char* name;
    QStringList arguments;
    QStringList expected;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestartOptions : public ::testing::TestWithParam<RestartCase>
{
};

// What the crash handler hands the reporter for "Restart Velmora": the run's
// options as they are, in their order, without the report and the crash it
// asked for.
TEST_P(RestartOptions, AreTheRunsOwnWithoutReportAndCrash)
{
    MainHelper::getInstance()->setArguments(QStringList{kProgram} + GetParam().arguments);
    // restartOptions returns everything after the program path in its original order. It drops
    // "--generateonecrash", and drops "--report" together with the argument after it; a trailing
    // "--report" is dropped alone. Values such as an empty string or one containing a space pass
    // through unchanged.
    EXPECT_EQ(MainHelper::getInstance()->restartOptions(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RestartOptions,
    ::testing::Values(
        RestartCase{"None", {}, {}},
        RestartCase{"ServerDomainAndLogKept",
                    {"--domain", "example.org", "--customXmppServer", "127.0.0.1:5222", "--logname", "my log.txt",
                     "--fulllog"},
                    {"--domain", "example.org", "--customXmppServer", "127.0.0.1:5222", "--logname", "my log.txt",
                     "--fulllog"}},
        RestartCase{"ReportOfAnEarlierCrashDropped",
                    {"--report", "/data/crashes/1-2.vlmdump", "--domain", "example.org", "--disableTLS"},
                    {"--domain", "example.org", "--disableTLS"}},
        RestartCase{"TheCrashAskedForDropped", {"--generateonecrash", "--debug"}, {"--debug"}},
        RestartCase{"ReportLastWithoutValue", {"--stubServer", "--report"}, {"--stubServer"}},
        RestartCase{"EmptyValueKept", {"--callstats", "", "--boshProtocol"}, {"--callstats", "", "--boshProtocol"}}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// One saved rectangle and where fitGeometry should put it in the test's fixed area.
struct GeometryCase {
    const char* name;
    QRect saved;
    QRect expected;  // invalid: the window stays where it is
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

// A screen of 1000 x 700 below a 30-pixel panel; the window is 320 x 560 now.
TEST_P(SavedGeometry, GoesInsideTheAvailableArea)
{
    // The area covers x 0 to 999 and y 30 to 729. A rectangle too tall or too wide takes the
    // current 320 x 560 size, and is then shifted just enough to fit. For example, a saved top of
    // 500 with a height of 560 ends below 730, so it moves up to 30 + 700 - 560 = 170. A saved
    // left of 900 moves to 1000 - 320 = 680.
    const QRect area(0, 30, 1000, 700);
    EXPECT_EQ(MainWindowControllerBase::fitGeometry(GetParam().saved, area, QSize(320, 560)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screen, SavedGeometry,
    ::testing::Values(
        GeometryCase{"InsideStays", QRect(100, 100, 320, 560), QRect(100, 100, 320, 560)},
        GeometryCase{"TheWholeAreaStays", QRect(0, 30, 1000, 700), QRect(0, 30, 1000, 700)},
        GeometryCase{"LeftOfTheAreaMovesRight", QRect(-50, 100, 320, 560), QRect(0, 100, 320, 560)},
        GeometryCase{"UnderThePanelMovesDown", QRect(100, 0, 320, 560), QRect(100, 30, 320, 560)},
        GeometryCase{"BelowTheBottomMovesUp", QRect(100, 500, 320, 560), QRect(100, 170, 320, 560)},
        GeometryCase{"RightOfTheAreaMovesLeft", QRect(900, 100, 320, 560), QRect(680, 100, 320, 560)},
        GeometryCase{"TallerThanTheAreaTakesTheCurrentSize", QRect(100, 40, 320, 900), QRect(100, 40, 320, 560)},
        GeometryCase{"OnAScreenNoLongerThereComesBack", QRect(2000, 900, 320, 560), QRect(680, 170, 320, 560)},
        GeometryCase{"LeftOfAndAboveMovesRightAndDown", QRect(-40, 10, 320, 560), QRect(0, 30, 320, 560)},
        GeometryCase{"WiderThanTheAreaTakesTheCurrentSizeShiftedIn", QRect(900, 100, 1200, 560),
                     QRect(680, 100, 320, 560)}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(SavedGeometryTooLarge, ARectangleThatCannotFitIsDropped)
{
    // Both the saved 400 x 400 and the current 350 x 350 exceed the 300 x 300 area, so no size can
    // fit and fitGeometry returns an invalid rectangle. The caller then leaves the window where it
    // is.
    EXPECT_FALSE(MainWindowControllerBase::fitGeometry(QRect(0, 0, 400, 400), QRect(0, 0, 300, 300), QSize(350, 350))
                     .isValid());
}

TEST(StatusMenu, FourStatusesInOrderThenSignOutWithUpperCaseLabels)
{
    // Installed before the handler builds its menu, so the labels checked below come from the
    // translator state set here.
    internationalization::International::getInstance()->installTranslator(QString());
    // The second constructor argument decides whether a sign-out entry follows the four statuses.
    desktop_ui::StatusMenuActionHandler handler(nullptr, true);
    QMenu* menu = handler.getMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "statusMenu");
    QStringList data;
    QStringList labels;
    for (QAction* action : menu->actions()) {
        // Each action's data holds the key that identifies the status, so the order is checked
        // through the data rather than through translatable text.
        data << action->data().toString();
        labels << action->text();
    }
    EXPECT_EQ(data, QStringList({"chat", "away", "dnd", "offline", "sign out"}));
    for (const QString& label : labels)
        EXPECT_TRUE(label.at(0).isUpper()) << label.toStdString();
    // Sign out is a plain command, not a status that stays marked.
    EXPECT_FALSE(menu->actions().last()->isCheckable());

    desktop_ui::StatusMenuActionHandler withoutSignOut(nullptr, false);
    EXPECT_EQ(withoutSignOut.getMenu()->actions().size(), 4);
}

TEST(StatusMenu, AStatusWithoutACurrentUserChangesNothing)
{
    desktop_ui::StatusMenuActionHandler handler(nullptr, false);
    // Index 1 is the "away" entry, going by the order checked in the test above.
    QAction* away = handler.getMenu()->actions().at(1);
    // With no signed-in user the handler leaves the mark off, so the menu never shows a status
    // that was not applied.
    handler.onMenuActionTriggered(away);
    EXPECT_FALSE(away->isChecked());
}

// A controller of the test's own whose widget the popout shows.
class TestPopout : public desktop_ui::PopoutController
{
public:
    // The widget belongs to this object and has a fixed height of 150. The default width of 200 is
    // the width PopoutSide asserts for the popout frame.
    explicit TestPopout(int width = 200)
        : widget(new QWidget())
    {
        widget->setFixedSize(width, 150);
    }
    // QPointer becomes null if something else already deleted the widget, and deleting a null
    // pointer does nothing, so this is a no-op in that case.
    ~TestPopout() override { delete widget.data(); }
    QWidget* getWidget() const override { return widget; }
    // Records every side the main window chooses, so a test can check exactly which side each show
    // picked and how many shows there were.
    void changeSide(bool left) override { sides.push_back(left); }

    // Held as a QPointer so tests can tell whether the widget was deleted while it sat inside the
    // popout frame.
    QPointer<QWidget> widget;
    std::vector<bool> sides;
};

// The main window and its controller, signed out, offscreen.
class MainWindowShell : public ::testing::Test
{
protected:
    // A fresh window and controller singleton are built for every test, so state left on the
    // controller never reaches the next test.
    void SetUp() override
    {
        internationalization::International::getInstance()->installTranslator(QString());
        window = new desktop_ui::MainWindow(nullptr);
        // The main window is handed to the singleton here. Tests that need a stored setting read
        // at construction therefore cannot use this fixture, because their setting has to be in
        // place before this line runs.
        MainWindowController::initSingleton(window, QStringLiteral("example.org"), false);
        controller = MainWindowController::getInstance();
        ASSERT_TRUE(controller);
    }

    void TearDown() override
    {
        // The controller goes first, since it refers to the window. The QPointer then makes the
        // window's deletion a no-op if the window is already gone.
        MainWindowController::destroyInstance();
        delete window.data();
        // Closes leftover top-level windows, such as the parentless popout frame or dialogs, and
        // then lets queued events run so they do not reach the next test.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        test_support::processEventsFor(10);
    }

    // Positions are taken from the window's screen, which need not start at x 0.
    int screenLeft() const { return window->screen()->geometry().left(); }

    // Puts the window's left edge at x and waits until it is there.
    bool moveWindowTo(int x)
    {
        // Moving a top-level window may take effect only later, so the helper polls until the
        // window reports the new x. It returns false on timeout, which callers turn into an
        // ASSERT.
        window->move(x, 100);
        return test_support::waitUntil([&] { return window->x() == x; }, 2000);
    }

    // The signed-in menus without a server.
    void establish()
    {
        // The View and Window menus exist only after onEstablished, so every test that looks up
        // menu actions calls this first.
        controller->onEstablished();
        ASSERT_TRUE(controller->menuNamed(QStringLiteral("menuView")));
    }

    QAction* action(const char* name) const
    {
        // Several QActions may share a name; only one attached to a widget or menu is the one the
        // user sees. The helper returns nullptr if none is attached.
        for (QAction* found : window->findChildren<QAction*>(QString::fromLatin1(name)))
            if (!found->associatedObjects().isEmpty())
                return found;
        return nullptr;
    }

    QPointer<desktop_ui::MainWindow> window;
    MainWindowController* controller = nullptr;
};

TEST_F(MainWindowShell, ThePopoutIsAFramelessWindowThatShowsTheWidgetAtTheGivenHeight)
{
    TestPopout popout;
    // Starting 400 pixels from the screen's left edge leaves room for the 200-wide popout on the
    // window's left.
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    // The second argument becomes the popout frame's y, as the check on 120 below shows.
    controller->showPopout(&popout, 120);
    QMainWindow* frame = controller->getPopoutWindow();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->objectName(), "Popout");
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    // Being a parentless tooltip-type window shown without activation, the frame never takes focus
    // away from the main window.
    EXPECT_EQ(frame->windowType(), Qt::ToolTip);
    EXPECT_TRUE(frame->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(frame->parentWidget());
    EXPECT_EQ(frame->centralWidget(), popout.widget.data());
    EXPECT_EQ(controller->getPopoutController(), &popout);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->y(), 120);
    EXPECT_EQ(frame->size(), QSize(200, 150));
    // Exactly one side change is recorded, and true means the popout went on the left, flush
    // against the window: x = window x - 200.
    ASSERT_EQ(popout.sides, std::vector<bool>({true}));
    EXPECT_EQ(frame->x(), window->x() - frame->sizeHint().width());
    ui_test::saveScreenshot(frame, QStringLiteral("main-window-popout.png"));

    controller->hidePopout();
    EXPECT_FALSE(frame->isVisible());
    // The popout's widget stays its controller's after the window is gone.
    MainWindowController::destroyInstance();
    // The check allows either outcome: the widget was deleted, or it survived with no parent.
    EXPECT_TRUE(popout.widget.isNull() || popout.widget->parentWidget() == nullptr);
}

TEST_F(MainWindowShell, AnotherControllersWidgetReplacesTheFirstWithoutDeletingIt)
{
    TestPopout first;
    TestPopout second(240);
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    // Replacing the first controller must not delete its widget, because TestPopout still owns it.
    // The ASSERT on first.widget catches a deletion.
    controller->showPopout(&first, 50);
    controller->showPopout(&second, 60);
    ASSERT_TRUE(first.widget);
    EXPECT_FALSE(first.widget->isVisible());
    EXPECT_EQ(controller->getPopoutWindow()->centralWidget(), second.widget.data());
    EXPECT_EQ(controller->getPopoutController(), &second);
    // The frame resizes to the new widget, here 240 wide against the first widget's 200.
    EXPECT_EQ(controller->getPopoutWindow()->width(), 240);
}

TEST_F(MainWindowShell, NothingToShowLeavesThePopoutAlone)
{
    TestPopout empty;
    // Deleting the widget nulls the QPointer, so getWidget returns null.
    delete empty.widget.data();
    controller->showPopout(&empty, 10);
    // Neither a null widget nor a null controller creates the frame.
    controller->showPopout(nullptr, 10);
    EXPECT_FALSE(controller->getPopoutWindow());
}

struct PopoutSideCase {
    const char* name;
    // Pixels left over on the left: for example, a room of 1 puts the window at screen left + 201.
    int room;  // the window's x minus the popout's width, from the screen's left edge
    bool left;
};

void PrintTo(const PopoutSideCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the signed-out window fixture with a parameter, so each side case gets its own window
// and controller.
class PopoutSide : public MainWindowShell, public ::testing::WithParamInterface<PopoutSideCase>
{
};

// Exactly at the screen's edge the popout has no room left: it goes right.
TEST_P(PopoutSide, LeftOnlyWithRoomBeyondTheScreensEdge)
{
    const PopoutSideCase& c = GetParam();
    TestPopout popout;
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    // A first show is needed so that the frame exists and its size hint can be measured.
    controller->showPopout(&popout, 100);
    QMainWindow* frame = controller->getPopoutWindow();
    ASSERT_TRUE(frame);
    const int width = frame->sizeHint().width();
    ASSERT_EQ(width, 200);

    // Moving the main window also hides the popout, which the next check relies on.
    ASSERT_TRUE(moveWindowTo(screenLeft() + width + c.room));
    EXPECT_FALSE(frame->isVisible()) << "moving the main window hides the popout";
    // The controller's method and the free function in contact_list_openers must agree. Room 0
    // counts as no fit, so the popout goes left only when room is at least 1.
    EXPECT_EQ(controller->popoutFitsOnLeftSide(width), c.left);
    EXPECT_EQ(desktop_ui::contact_list_openers::popoutFitsOnLeftSide(width), c.left);
    popout.sides.clear();
    controller->showPopout(&popout, 100);
    ASSERT_EQ(popout.sides, std::vector<bool>({c.left}));
    EXPECT_TRUE(frame->isVisible());
    // On the right the popout starts at the window's outer frame edge, not at the client area's
    // edge.
    EXPECT_EQ(frame->x(), c.left ? window->x() - width : window->x() + window->frameGeometry().width());
}

INSTANTIATE_TEST_SUITE_P(Edge, PopoutSide,
                         ::testing::Values(PopoutSideCase{"OnePixelShort", -1, false},
                                           PopoutSideCase{"JustFits", 0, false},
                                           PopoutSideCase{"OnePixelToSpare", 1, true},
                                           PopoutSideCase{"PlentyOfRoom", 300, true}),
                         [](const ::testing::TestParamInfo<PopoutSideCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowShell, FocusFromOutsideTheApplicationHidesThePopout)
{
    TestPopout popout;
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    controller->showPopout(&popout, 100);
    QMainWindow* frame = controller->getPopoutWindow();
    // The arguments are the widget that now has focus and the one that had it. Focus still inside
    // the application keeps the popout shown.
    controller->onTopLevelWidgetChanged(window->stackedWidget, window);
    EXPECT_TRUE(frame->isVisible());
    // A null new focus widget means focus left the application, so the popout hides.
    controller->onTopLevelWidgetChanged(nullptr, window);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainWindowShell, HidingTheMainWindowHidesThePopout)
{
    TestPopout popout;
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    controller->showPopout(&popout, 100);
    ASSERT_TRUE(controller->getPopoutWindow()->isVisible());
    window->hide();
    EXPECT_FALSE(controller->getPopoutWindow()->isVisible());
}

TEST_F(MainWindowShell, EveryKeyPressReachingTheWindowIsPassedOnAndNotConsumed)
{
    QList<int> keys;
    // Passing the controller as the context object disconnects the lambda when the controller is
    // destroyed in TearDown.
    QObject::connect(controller, &MainWindowController::notifyKeyPressedOnMainWindow, controller,
                     [&](QKeyEvent* event) { keys << event->key(); });
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(window, &letter);
    // A child that takes no keys passes the press on to the window.
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QApplication::sendEvent(window->stackedWidget, &plus);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(window, &release);
    // Key releases are not reported; only the two presses are, in the order they were sent.
    EXPECT_EQ(keys, QList<int>({Qt::Key_A, Qt::Key_Plus}));
}

// An integer sort order, cast to RosterSortOptions, and the name of the one action that should end
// up checked.
struct SortMarkCase {
    const char* name;
    int order;
    const char* checked;
};

void PrintTo(const SortMarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SortMarks : public MainWindowShell, public ::testing::WithParamInterface<SortMarkCase>
{
};

TEST_P(SortMarks, ExactlyOneSortActionIsChecked)
{
    establish();
    // The qualified call goes straight to the base class's version and skips any override in
    // MainWindowController.
    controller->MainWindowControllerBase::onSortOrderClicked(roster::RosterSortOptions(GetParam().order));
    for (const char* name : {"actionSortByName", "actionSortByStatus", "actionSortByCommunity"}) {
        QAction* sort = action(name);
        ASSERT_TRUE(sort) << name;
        EXPECT_EQ(sort->isChecked(), qstrcmp(name, GetParam().checked) == 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Order, SortMarks,
                         ::testing::Values(SortMarkCase{"ByName", 0, "actionSortByName"},
                                           SortMarkCase{"ByStatus", 1, "actionSortByStatus"},
                                           SortMarkCase{"ByCommunity", 2, "actionSortByCommunity"},
                                           SortMarkCase{"AnyOtherNumberByName", 7, "actionSortByName"}),
                         [](const ::testing::TestParamInfo<SortMarkCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowShell, ASortChosenFromTheMenuBringsTheContactPageForward)
{
    establish();
    // The test starts from another page so that the switch back to the contacts page can be seen.
    controller->changeCurrentView(desktop_ui::MainContainerControllerBase::DIALPAD_VIEW);
    ASSERT_EQ(controller->getCurrentView(), desktop_ui::MainContainerControllerBase::DIALPAD_VIEW);
    action("actionSortByStatus")->trigger();
    EXPECT_EQ(controller->getCurrentView(), desktop_ui::MainContainerControllerBase::CONTACTS_VIEW);
    EXPECT_TRUE(action("actionSortByStatus")->isChecked());
    EXPECT_FALSE(action("actionSortByName")->isChecked());
    // Restores by-name ordering, the order the menu shows when no other order is stored.
    action("actionSortByName")->trigger();
}

struct ViewModeCase {
    const char* name;
    // The mode the setting should hold, and whether the compact entry should be the checked one.
    MainWindowControllerBase::ContactListViewMode mode;
    bool compact;
};

void PrintTo(const ViewModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewMode : public MainWindowShell, public ::testing::WithParamInterface<ViewModeCase>
{
};

TEST_P(ViewMode, MarksStoresAndTellsTheContactList)
{
    const ViewModeCase& c = GetParam();
    establish();
    // Subscribed after establish, so only the emission caused by the trigger below is counted.
    QSignalSpy told(desktop_ui::ContactListController::getInstance(),
                    &desktop_ui::ContactListController::notifyViewModeChanged);
    controller->changeCurrentView(desktop_ui::MainContainerControllerBase::MESSAGES_VIEW);
    (c.compact ? action("actionCompact") : action("actionNormal"))->trigger();
    EXPECT_EQ(action("actionCompact")->isChecked(), c.compact);
    EXPECT_EQ(action("actionNormal")->isChecked(), !c.compact);
    // The setting stores the mode's enum value as an integer.
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode).toInt(), int(c.mode));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toBool(), c.compact);
    // Choosing a layout brings the contacts page forward, just as choosing a sort order does.
    EXPECT_EQ(controller->getCurrentView(), desktop_ui::MainContainerControllerBase::CONTACTS_VIEW);
    // ContactListViewMode is read when a controller is created (see StoredViewMode), so the layout
    // is set back to normal before later tests.
    controller->changeViewMode(MainWindowControllerBase::NORMAL_VIEW_MODE);
}

INSTANTIATE_TEST_SUITE_P(Layout, ViewMode,
                         ::testing::Values(ViewModeCase{"Normal", MainWindowControllerBase::NORMAL_VIEW_MODE, false},
                                           ViewModeCase{"Compact", MainWindowControllerBase::COMPACT_VIEW_MODE,
                                                        true}),
                         [](const ::testing::TestParamInfo<ViewModeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowShell, ShowOfflineContactsFollowsTheContactListAndTheSetting)
{
    establish();
    auto* list = desktop_ui::ContactListController::getInstance();
    // The mark follows the contact list's own state in both directions, whichever way it was set
    // last.
    list->setOfflineContactsHidden(true, true);
    EXPECT_FALSE(action("actionShowOfflineContacts")->isChecked());
    list->setOfflineContactsHidden(false, true);
    EXPECT_TRUE(action("actionShowOfflineContacts")->isChecked());
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, true);
    // After the toggle the mark is the opposite of the HideOfflineContacts value stored just
    // before, whatever the mark showed.
    controller->toggleShowOfflineContacts();
    EXPECT_FALSE(action("actionShowOfflineContacts")->isChecked());
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, false);
    controller->toggleShowOfflineContacts();
    EXPECT_TRUE(action("actionShowOfflineContacts")->isChecked());
}

TEST(ShowWindow, NullIsRefusedAMinimizedWindowComesBack)
{
    // Only a domain is given, so this controller has no main window. That is why the test uses a
    // plain TEST and not the fixture.
    MainWindowController::initSingleton(QStringLiteral("example.org"));
    auto* controller = MainWindowController::getInstance();
    // A null widget is refused.
    EXPECT_FALSE(controller->showWindow(nullptr));
    QWidget other;
    other.showMinimized();
    // A minimized widget is restored to normal and made visible.
    EXPECT_TRUE(controller->showWindow(&other));
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(other.isMinimized());
    QWidget hidden;
    // A widget that was never shown is shown.
    EXPECT_TRUE(controller->showWindow(&hidden));
    EXPECT_TRUE(hidden.isVisible());
    // Without a window nothing is placed and the card's fallback holds.
    TestPopout popout;
    controller->showPopout(&popout, 10);
    EXPECT_FALSE(controller->getPopoutWindow());
    // With no window to measure against, the controller reports that no room is left.
    EXPECT_FALSE(controller->popoutFitsOnLeftSide(10));
    MainWindowController::destroyInstance();
    EXPECT_TRUE(desktop_ui::contact_list_openers::popoutFitsOnLeftSide(10));
}

TEST_F(MainWindowShell, AContactRequestOpensTheConfirmationOverTheMainWindow)
{
    auto jid = std::make_shared<object_library::JabberId>(QStringLiteral("carol@example.org"));
    // The second argument is a display name passed along with the address.
    controller->onSubscriptionRequestReceived(jid, QStringLiteral("Carol"));
    // The dialog is owned by the open-windows registry and not by the main-window controller.
    desktop_ui::ConfirmFriendDialog* dialog = desktop_ui::OpenWindowsController::getInstance()->confirmFriendDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), window.data());
    ASSERT_TRUE(dialog->currentJid());
    EXPECT_EQ(dialog->currentJid()->getBareJabberId(), QStringLiteral("carol@example.org"));
    // With only one request received, none is left waiting behind the one shown.
    EXPECT_EQ(dialog->waiting(), 0);
    // Rejecting closes the dialog, so it does not remain open into later tests.
    dialog->reject();
}

struct AcceptedCase {
    const char* name;
    // Whether a contact is passed at all, whether the contact has an address of its own, and
    // whether a notification should follow.
    bool withContact;
    bool withJid;
    bool shown;
};

void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvitationAccepted : public MainWindowShell, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P(InvitationAccepted, AnnouncedOnlyForAContactWithAJid)
{
    const AcceptedCase& c = GetParam();
    QSignalSpy requested(desktop_ui::NotificationManager::getInstance(),
                         &desktop_ui::NotificationManager::notificationRequested);
    std::shared_ptr<roster::Contact> contact;
    if (c.withContact) {
        auto jid = std::make_shared<object_library::JabberId>(QStringLiteral("dave@example.org"));
        // The roster data always gets the address, so only the contact's own address decides
        // whether a notification appears.
        contact = std::make_shared<roster::Contact>(c.withJid ? jid : nullptr,
                                                    std::make_shared<object_library::RosterItemData>(jid));
    }
    // A null contact, or a contact without an address, produces no notificationRequested emission.
    controller->onSubscriptionAccepted(contact);
    ASSERT_EQ(requested.count(), c.shown ? 1 : 0);
    if (c.shown) {
        // The first signal argument is the title and the second is the body.
        EXPECT_EQ(requested.at(0).at(0).toString(), "Invitation accepted");
        // A stranger to the roster is named by the node of the address.
        EXPECT_TRUE(requested.at(0).at(1).toString().startsWith(
            desktop_ui::DisplayToolKit::isolated(QStringLiteral("dave")) + " has accepted your invitation"));
    }
}

INSTANTIATE_TEST_SUITE_P(Contact, InvitationAccepted,
                         ::testing::Values(AcceptedCase{"WithJid", true, true, true},
                                           AcceptedCase{"WithoutJid", true, false, false},
                                           AcceptedCase{"NoContact", false, false, false}),
                         [](const ::testing::TestParamInfo<AcceptedCase>& info) {
                             return std::string(info.param.name);
                         });

struct StoredSortCase {
    const char* name;
    // Held as a QVariant so that a stored value that is not a number can be tested too.
    QVariant stored;
    const char* checked;
};

void PrintTo(const StoredSortCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSortOrder : public MainWindowShell, public ::testing::WithParamInterface<StoredSortCase>
{
protected:
    void TearDown() override
    {
        // Resets the stored order to 0, by name, before the base class tears down, so later
        // fixtures do not start from this case's order.
        settings::SettingsManager::setBehaviorSetting(settings::ContactListOrdering, 0);
        MainWindowShell::TearDown();
    }
};

TEST_P(StoredSortOrder, TheMenuOpensWithTheStoredOrderChecked)
{
    // Stored before establish, because the View menu built there reads the setting to decide which
    // entry to check.
    settings::SettingsManager::setBehaviorSetting(settings::ContactListOrdering, GetParam().stored);
    establish();
    for (const char* name : {"actionSortByName", "actionSortByStatus", "actionSortByCommunity"}) {
        QAction* sort = action(name);
        ASSERT_TRUE(sort) << name;
        EXPECT_EQ(sort->isChecked(), qstrcmp(name, GetParam().checked) == 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Setting, StoredSortOrder,
                         ::testing::Values(StoredSortCase{"Status", 1, "actionSortByStatus"},
                                           StoredSortCase{"Community", 2, "actionSortByCommunity"},
                                           StoredSortCase{"AnotherNumber", 7, "actionSortByName"},
                                           StoredSortCase{"NotANumber", QStringLiteral("status"),
                                                          "actionSortByName"}),
                         [](const ::testing::TestParamInfo<StoredSortCase>& info) {
                             return std::string(info.param.name);
                         });

// Not built on the fixture, because the stored layout must be in place before the controller is
// created, and the fixture creates it in SetUp.
TEST(StoredViewMode, ACompactLayoutStoredStartsCompactWithItsEntryChecked)
{
    internationalization::International::getInstance()->installTranslator(QString());
    settings::SettingsManager::setBehaviorSetting(settings::ContactListViewMode, 1);
    QPointer<desktop_ui::MainWindow> window = new desktop_ui::MainWindow(nullptr);
    MainWindowController::initSingleton(window, QStringLiteral("example.org"), false);
    // The compact flag on the contact-list items is already set when the controller is created,
    // before onEstablished runs.
    EXPECT_TRUE(desktop_ui::ContactListItemBase::isCompactView());
    MainWindowController::getInstance()->onEstablished();
    QAction* compact = window->findChild<QAction*>(QStringLiteral("actionCompact"));
    ASSERT_TRUE(compact);
    EXPECT_TRUE(compact->isChecked());
    // Changing the layout back to normal clears the same flag that the creation of the controller
    // set from the stored value.
    MainWindowController::getInstance()->changeViewMode(MainWindowControllerBase::NORMAL_VIEW_MODE);
    EXPECT_FALSE(desktop_ui::ContactListItemBase::isCompactView());
    MainWindowController::destroyInstance();
    delete window.data();
}

TEST_F(MainWindowShell, TheWindowMenuListsOnlyVisiblePlainWindowsWithATitle)
{
    establish();
    TestPopout popout;
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    controller->showPopout(&popout, 10);
    // The popout gets a title so that the test shows it is left out for its window type and not
    // because it has no title.
    controller->getPopoutWindow()->setWindowTitle(QStringLiteral("Card"));
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("Chat with bob"));
    plain.show();
    QWidget untitled;
    untitled.show();
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Hidden"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("A dialog"));
    dialog.show();
    QWidget tool(nullptr, Qt::Tool);
    tool.setWindowTitle(QStringLiteral("A tool"));
    tool.show();
    // The Window menu is rebuilt each time it is about to show, so it reflects the windows open at
    // that moment.
    controller->onAboutToShowWindowMenu();
    QStringList texts;
    for (QAction* entry : controller->menuNamed(QStringLiteral("menuWindow"))->actions())
        if (!entry->isSeparator())
            texts << entry->text();
    // Besides the fixed Minimize and Zoom entries, only the main window and the visible, titled
    // plain widget are listed. The popout, the untitled and hidden widgets, the dialog and the
    // tool window are all left out.
    EXPECT_EQ(texts, QStringList({"Minimize", "Zoom", "Velmora", "Chat with bob"}));
}

TEST_F(MainWindowShell, ASecondStartRestoresAMinimizedWindow)
{
    window->showMinimized();
    // The window state may change later rather than at once, so the test waits until the window is
    // actually minimized before calling raise.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->isMinimized(); }, 2000));
    // The string is only a reason for the raise; the window is restored and shown whatever it
    // says.
    controller->raise(QStringLiteral("second start"));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

struct PageSwitchCase {
    const char* name;
    // Whether the session ended or a sign-in error occurred, and whether the popout should end up
    // hidden.
    bool sessionEnded;  // else a sign-in error
    bool popoutHidden;
};

void PrintTo(const PageSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackToSignIn : public MainWindowShell, public ::testing::WithParamInterface<PageSwitchCase>
{
};

// Both show the sign-in page; only the session's end takes the popout away.
TEST_P(BackToSignIn, TheSignInPageAndThePopoutAsTheCauseWants)
{
    establish();
    // After establish the main container is the current page, so the switch back to sign-in below
    // can be seen.
    ASSERT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->maincontainer));
    TestPopout popout;
    ASSERT_TRUE(moveWindowTo(screenLeft() + 400));
    controller->showPopout(&popout, 10);
    if (GetParam().sessionEnded)
        controller->onSessionEnded(error_codes::CONNECTION_LOST);
    else
        controller->onSignInError(error_codes::AUTHENTICATION_ERROR);
    EXPECT_EQ(window->stackedWidget->currentWidget(), static_cast<QWidget*>(window->signinstack));
    EXPECT_EQ(window->windowTitle(), "Velmora");
    // The frame still exists after either cause, so getPopoutWindow can be dereferenced here.
    EXPECT_EQ(controller->getPopoutWindow()->isVisible(), !GetParam().popoutHidden);
}

INSTANTIATE_TEST_SUITE_P(Cause, BackToSignIn,
                         ::testing::Values(PageSwitchCase{"SessionEnded", true, true},
                                           PageSwitchCase{"SignInError", false, false}),
                         [](const ::testing::TestParamInfo<PageSwitchCase>& info) {
                             return std::string(info.param.name);
                         });

struct ShippedPictureCase {
    const char* name;
    // A path starting with ':' is a Qt resource; anything else is a file name inside the temporary
    // folder.
    const char* resource;  // a resource, or a file of the test's own folder
    QByteArray content;    // what the test writes into its own file
    // When side is nonzero, the bytes must decode as a PNG of side by side pixels.
    int side;              // the picture's side in pixels; 0: no bytes at all
};

void PrintTo(const ShippedPictureCase& c, std::ostream* os) { *os << c.name; }

class ShippedPictures : public ::testing::TestWithParam<ShippedPictureCase>
{
};

// The default pictures are the shipped files' own bytes, taken as they are.
TEST_P(ShippedPictures, AreTheFilesOwnBytesWhenTheyHoldAPng)
{
    const ShippedPictureCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = QString::fromLatin1(c.resource);
    if (!path.startsWith(QLatin1Char(':'))) {
        // Only non-resource paths are placed in the temporary folder, which is removed when the
        // test ends.
        path = folder.filePath(path);
        QFile file(path);
        // A null QByteArray means no file is written at all, while QByteArray("") is non-null and
        // creates an empty file. That difference separates MissingFile from EmptyFile.
        if (!c.content.isNull()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The QFile closes when this block ends, so the data is written out before
            // shippedPngBytes reads the path.
            file.write(c.content);
        }
    }
    const QByteArray bytes = desktop_ui::MainHelper::shippedPngBytes(path);
    if (c.side == 0) {
        // Any file that is missing or refused gives an empty array, never partial content.
        EXPECT_TRUE(bytes.isEmpty());
        return;
    }
    QFile shipped(path);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Accepted bytes equal the file's raw content exactly, with no decoding and re-encoding in
    // between.
    EXPECT_EQ(bytes, shipped.readAll());
    const QImage picture = QImage::fromData(bytes, "PNG");
    EXPECT_EQ(picture.size(), QSize(c.side, c.side));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShippedPictures,
    ::testing::Values(ShippedPictureCase{"DefaultAvatar", ":/avatars/default-avatar.png", QByteArray(), 48},
                      ShippedPictureCase{"Announcement", ":/avatars/announcement-48.png", QByteArray(), 48},
                      ShippedPictureCase{"MissingResource", ":/avatars/no-such-picture.png", QByteArray(), 0},
                      ShippedPictureCase{"MissingFile", "gone.png", QByteArray(), 0},
                      ShippedPictureCase{"EmptyFile", "empty.png", QByteArray(""), 0},
                      ShippedPictureCase{"JpegNamedPng", "photo.png", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10), 0},
                      ShippedPictureCase{"TruncatedSignature", "short.png", QByteArray("\x89PNG\r\n", 6), 0}),
    [](const ::testing::TestParamInfo<ShippedPictureCase>& info) { return std::string(info.param.name); });

} // namespace
