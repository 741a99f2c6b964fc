// One tab: its elided name, icon and animation, the copy a move makes, the
// files held over it or dropped on it, clicks, and how a blink ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tabstestsupport.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/chat/prettytab.h"

using desktop_ui::PrettyTab;
using tabs_test::ShortIntervals;

namespace {

// Exercises one PrettyTab, built without a parent by makeTab, reading its labels, frame properties
// and signals directly. The name label is checked against QFontMetrics elision at several widths
// and for plain-text display. The icon label's type property switches between icon and movie as
// the typing animation starts and stops, and the copy constructor is checked for what it carries
// over. Drags and drops arrive as synthetic events timed in ShortIntervals units, clicks come
// through QTest, and the clicked, fileDropped and closeButtonClicked signals carry the results.
const QString kIcon = QStringLiteral(":/window-icons/active-chat-window-icon-16.png");
const QString kOtherIcon = QStringLiteral(":/controls/tab-dropdown.png");
const QString kTyping = QStringLiteral(":/controls/typing-indicator.mng");

// The unique_ptr owns the tab; with a null parent it is a top-level widget the test may show
// itself. kTyping is passed as the animation, so startMovie has one to play.
std::unique_ptr<PrettyTab> makeTab(const QString& text = QStringLiteral("Alice"),
                                   const QString& data = QStringLiteral("alice@velmora.test"))
{
    return std::make_unique<PrettyTab>(nullptr, text, data, kIcon, kTyping);
}

// The tab counts as animating exactly when its icon label holds a movie.
bool showsMovie(const PrettyTab& tab)
{
    return tab.lblIcon->movie() != nullptr;
}

// ------------------------------------------------------------- the name

TEST(TabName, IsElidedAgainOnEveryResizeOfTheLabel)
{
    const QString name = QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley of the Velmora team");
    auto tab = makeTab(name);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    int previousShown = -1;
    // The widths go narrow, wider, wide enough for the whole name, then narrow again, so the
    // elision must be redone when the label grows and when it shrinks.
    for (int width : {90, 160, 900, 120}) {
        SCOPED_TRACE(width);
        tab->resize(width, 26);
        // Flushes the pending layout so lblText has its new width before the expected text is
        // computed from it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The expected text comes from the label's own font and width, so the check holds whatever
        // font the platform gives.
        const QString expected =
            QFontMetrics(tab->lblText->font()).elidedText(name, Qt::ElideRight, tab->lblText->width());
        EXPECT_EQ(tab->lblText->text(), expected);
        if (width == 900)
            EXPECT_EQ(tab->lblText->text(), name);
        else
            EXPECT_TRUE(tab->lblText->text().endsWith(QChar(0x2026)));
        if (width == 160)
            EXPECT_GT(tab->lblText->text().size(), previousShown) << "widening shows more of the name";
        previousShown = int(tab->lblText->text().size());
    }
    // Elision changes only the shown text; getText keeps the full name.
    EXPECT_EQ(tab->getText(), name);
}

// The name comes from outside: markup in it is shown as it is typed.
TEST(TabName, MarkupIsShownLiterally)
{
    const QString name = QStringLiteral("<b>x</b><img src=x>");
    auto tab = makeTab(name);
    // 600 pixels is meant to fit the whole string, so no elision interferes with the comparison.
    tab->resize(600, 26);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    EXPECT_EQ(tab->lblText->text(), name);
    EXPECT_EQ(tab->lblText->textFormat(), Qt::PlainText);
    // Laid out as rich text it would be one bold "x" and a picture.
    EXPECT_GE(tab->lblText->sizeHint().width(), QFontMetrics(tab->lblText->font()).horizontalAdvance(name));
}

// ------------------------------------------------------ icon and animation

TEST(TabIcon, AnIconSetWhileTheAnimationPlaysStopsItAndShows)
{
    auto tab = makeTab();
    EXPECT_EQ(tab->lblIcon->property("type").toString(), "icon");
    EXPECT_TRUE(ui_test::samePicture(tab->lblIcon->pixmap(), kIcon));
    EXPECT_EQ(tab->getMovieName(), kTyping);
    EXPECT_FALSE(showsMovie(*tab)) << "the animation is not started by construction";

    tab->startMovie();
    ASSERT_TRUE(showsMovie(*tab));
    // Kept so the check after setIcon sees this same movie object stop.
    QMovie* movie = tab->lblIcon->movie();
    EXPECT_EQ(movie->state(), QMovie::Running);
    EXPECT_EQ(tab->lblIcon->property("type").toString(), "movie");
    // The picture format reads the animation: it goes on to further frames.
    QSignalSpy frames(movie, &QMovie::frameChanged);
    // Three frame changes rule out a movie that loads its first frame and then stalls.
    ASSERT_TRUE(test_support::waitUntil([&] { return frames.size() >= 3; }, 5000)) << "the animation does not play";

    // Setting an icon during the animation takes the movie off the label, stops it and shows the
    // new pixmap.
    tab->setIcon(kOtherIcon);
    EXPECT_FALSE(showsMovie(*tab));
    EXPECT_NE(movie->state(), QMovie::Running);
    EXPECT_EQ(tab->lblIcon->property("type").toString(), "icon");
    EXPECT_TRUE(ui_test::samePicture(tab->lblIcon->pixmap(), kOtherIcon));
    EXPECT_EQ(tab->getIconPath(), kOtherIcon);
}

TEST(TabIcon, StoppingWithoutARunningAnimationChangesNothing)
{
    auto tab = makeTab();
    // stopMovie with no movie running keeps the icon and the type property as they were.
    tab->stopMovie();
    EXPECT_EQ(tab->lblIcon->property("type").toString(), "icon");
    EXPECT_TRUE(ui_test::samePicture(tab->lblIcon->pixmap(), kIcon));
    // An empty animation name: startMovie must leave the icon in place, so stopping afterwards
    // still finds it.
    PrettyTab without(nullptr, QStringLiteral("Bob"), QStringLiteral("bob@velmora.test"), kIcon, QString());
    without.startMovie();
    without.stopMovie();
    EXPECT_TRUE(ui_test::samePicture(without.lblIcon->pixmap(), kIcon));
}

// ------------------------------------------------------------------ copy

TEST(TabCopy, TakesDataTextAndIconButNoSelectionAnimationOrBlink)
{
    ShortIntervals intervals;
    auto original = makeTab(QStringLiteral("Carol"), QStringLiteral("carol@velmora.test"));
    original->setIcon(kOtherIcon);
    original->startMovie();
    original->setSelected(true);
    // Everything the copy should not take is switched on here, so each EXPECT_FALSE below means it
    // was dropped rather than never set.
    original->showNotification(true);
    original->setToolTip(QStringLiteral("a tip"));

    // The copy gets a null parent; the original is passed by reference and only read.
    PrettyTab copy(nullptr, *original);
    EXPECT_EQ(copy.getData(), "carol@velmora.test");
    EXPECT_EQ(copy.getText(), "Carol");
    EXPECT_EQ(copy.getIconPath(), kOtherIcon);
    // The animation's name is copied even though the animation itself is not started.
    EXPECT_EQ(copy.getMovieName(), kTyping);
    EXPECT_FALSE(showsMovie(copy));
    EXPECT_TRUE(ui_test::samePicture(copy.lblIcon->pixmap(), kOtherIcon));
    EXPECT_EQ(copy.lblIcon->property("type").toString(), "icon");
    EXPECT_FALSE(copy.isSelected());
    EXPECT_FALSE(copy.frmContainer->property("selected").toBool());
    EXPECT_FALSE(copy.isNotificationOn());
    EXPECT_EQ(copy.frmContainer->property("notification").toString(), "none");
    // The original is left as it was.
    EXPECT_TRUE(showsMovie(*original));
    EXPECT_TRUE(original->isSelected());
    EXPECT_TRUE(original->isNotificationOn());
}

// ------------------------------------------------------- files held over

struct HoldCase {
    const char* name;
    int holdMs;      // how long the files rest over the tab before leaving
    int clicks;      // clicked() expected
};

void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabHold : public ::testing::TestWithParam<HoldCase>
{
};

TEST_P(TabHold, SelectsItselfOnceAfterTheHoverTime)
{
    ShortIntervals intervals;
    const HoldCase& c = GetParam();
    auto tab = makeTab();
    QSignalSpy clicked(tab.get(), &PrettyTab::clicked);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    // The drag offers copy or move; the tab accepts it and picks copy.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // Moving on over the tab does not start another wait.
    QDragEnterEvent again(QPoint(20, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &again);
    // With 0 the leave follows at once, before the hover time could pass.
    if (c.holdMs > 0)
        test_support::processEventsFor(c.holdMs);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tab.get(), &leave);
    // Four hover times after the leave give any pending timer the chance to fire, so a wait that
    // was not stopped would show as an extra click.
    test_support::waitPeriod(ShortIntervals::kHover * 4);
    // In the held case exactly one click is expected although the tab was entered twice.
    EXPECT_EQ(clicked.size(), c.clicks);
}

// kHover * 5 keeps the files over the tab well past one hover time.
INSTANTIATE_TEST_SUITE_P(Files, TabHold,
                         ::testing::Values(HoldCase{"HeldPastTheHoverTime", ShortIntervals::kHover * 5, 1},
                                           HoldCase{"LeftBeforeTheHoverTime", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TabHoldOther, DragsWithoutFilesAreLeftToTheWindow)
{
    ShortIntervals intervals;
    auto tab = makeTab();
    QSignalSpy clicked(tab.get(), &PrettyTab::clicked);
    QMimeData tabDrag;
    // A dragged tab carries this format instead of URLs.
    tabDrag.setData(QStringLiteral("text/pretty-tab"), "NewWindow");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &tabDrag, Qt::LeftButton, Qt::NoModifier);
    // A constructed event starts out accepted; clearing it first lets the check below tell whether
    // the tab accepted it.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(tab.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    test_support::waitPeriod(ShortIntervals::kHover * 4);
    EXPECT_EQ(clicked.size(), 0);
}

// ------------------------------------------------------------ files dropped

struct DropCase {
    const char* name;
    QStringList files;    // the dropped URLs: a leading "/" is a file in the folder, else a URL
    QStringList existing; // files made in the folder first
    QString reported;     // the file reported, "" for none
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabDrop : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(TabDrop, ReportsTheFirstFileOnlyWhenItExists)
{
    const DropCase& c = GetParam();
    // Each case gets a fresh folder; the names start with a slash, so folder.path() + name is a
    // path inside it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString& name : c.existing) {
        QFile file(folder.path() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QList<QUrl> urls;
    for (const QString& name : c.files)
        urls << (name.startsWith('/') ? QUrl::fromLocalFile(folder.path() + name) : QUrl(name));
    auto tab = makeTab();
    QSignalSpy dropped(tab.get(), &PrettyTab::fileDropped);
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The application delivers drops only to the target of a running drag:
    // the event goes to the tab's own handler.
    static_cast<QObject*>(tab.get())->event(&drop);
    // An empty reported name means the tab must stay silent.
    if (c.reported.isEmpty()) {
        EXPECT_EQ(dropped.size(), 0);
        return;
    }
    ASSERT_EQ(dropped.size(), 1);
    // fileDropped carries the tab's data string first, then the full local path.
    EXPECT_EQ(dropped.at(0).at(0).toString(), "alice@velmora.test");
    EXPECT_EQ(dropped.at(0).at(1).toString(), folder.path() + c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TabDrop,
    ::testing::Values(
        DropCase{"TwoFilesReportTheFirst", {"/one.txt", "/two.txt"}, {"/one.txt", "/two.txt"}, "/one.txt"},
        DropCase{"AMissingFirstFileReportsNothing", {"/gone.txt", "/two.txt"}, {"/two.txt"}, ""},
        DropCase{"AFirstAddressOnTheWebReportsNothing", {"https://www.velmora.test/a.txt", "/two.txt"}, {"/two.txt"},
                 ""},
        // A name may end in a space: the path is kept as it is.
        DropCase{"ATrailingSpaceIsPartOfTheName", {"/report.txt "}, {"/report.txt "}, "/report.txt "},
        DropCase{"ANameWithoutItsSpaceIsAnotherFile", {"/notes.txt "}, {"/notes.txt"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- clicks and blinks

struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    // Whether the click must emit clicked.
    bool clicked;
    // Whether the blink is still on after the click.
    bool blinkGoesOn;
};

void PrintTo(const ClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabClick : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(TabClick, ALeftClickReportsItselfAndStopsTheBlink)
{
    ShortIntervals intervals;
    const ClickCase& c = GetParam();
    auto tab = makeTab();
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QSignalSpy clicked(tab.get(), &PrettyTab::clicked);
    tab->showNotification(true);
    ASSERT_TRUE(tab->isNotificationOn());
    // The click lands on the name label, and the left case shows the tab still reacts to it.
    QTest::mouseClick(tab->lblText, c.button);
    EXPECT_EQ(clicked.size(), c.clicked ? 1 : 0);
    EXPECT_EQ(tab->isNotificationOn(), c.blinkGoesOn);
    if (!c.blinkGoesOn)
        EXPECT_EQ(tab->frmContainer->property("notification").toString(), "none");
}

INSTANTIATE_TEST_SUITE_P(Mouse, TabClick,
                         ::testing::Values(ClickCase{"Left", Qt::LeftButton, true, false},
                                           ClickCase{"Right", Qt::RightButton, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TabClose, TheCloseButtonAsksWithTheData)
{
    auto tab = makeTab();
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QSignalSpy close(tab.get(), &PrettyTab::closeButtonClicked);
    QSignalSpy clicked(tab.get(), &PrettyTab::clicked);
    QTest::mouseClick(tab->btnClose, Qt::LeftButton);
    ASSERT_EQ(close.size(), 1);
    // The signal carries the tab's data string.
    EXPECT_EQ(close.at(0).at(0).toString(), "alice@velmora.test");
}

// A tab that blinked while selected stops once the user leaves it in an
// active window; in an inactive window the user has not seen it.
class TabDeselect : public ::testing::TestWithParam<bool>
{
};

TEST_P(TabDeselect, StopsTheBlinkOnlyInTheActiveWindow)
{
    ShortIntervals intervals;
    const bool active = GetParam();
    // The tab lives in this window, whose activation decides the case; the other window is only
    // there to take the activation away.
    QWidget window;
    auto* tab = new PrettyTab(&window, QStringLiteral("Dan"), QStringLiteral("dan@velmora.test"), kIcon, kTyping);
    window.resize(200, 40);
    QWidget other;
    other.resize(100, 40);
    window.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Active gives activation to the tab's own window; inactive gives it to the other window, so
    // the tab's window is not active.
    QWidget& focused = active ? window : other;
    focused.activateWindow();
    // Activation goes through the window system and can arrive late, so the test waits for it
    // before acting.
    ASSERT_TRUE(test_support::waitUntil([&] { return focused.isActiveWindow(); }, 5000));

    tab->setSelected(true);
    tab->showNotification(true);
    // Deselecting is what ends the blink, and only when the tab's window is active.
    tab->setSelected(false);
    EXPECT_EQ(tab->isNotificationOn(), !active);
    // The frame's selected property clears in either case.
    EXPECT_FALSE(tab->frmContainer->property("selected").toBool());
}

INSTANTIATE_TEST_SUITE_P(Window, TabDeselect, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Active" : "Inactive"); });

} // namespace
