// Tabs dragged with a real mouse (xdotool) on the fixture's X desktop (Xvfb
// with openbox): within the bar, out onto the desktop, onto another tab
// window, and onto a window that holds the tab already. The dragged page is
// a web page, which must go on rendering wherever it lands. Last, the
// screenshot of a crowded bar with its drop-down menu open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWebEngineView>

#include "tabstestsupport.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "xdesktop.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabbar.h"
#include "ui/chat/prettytabwidget.h"
#include "ui/toolkit/browsermodule.h"

using desktop_ui::PrettyTab;
using desktop_ui::PrettyTabBar;
using desktop_ui::PrettyTabWidget;

namespace {

[[maybe_unused]] const bool g_fixtureDisplay = [] {
    // The web pages are written in place; Chromium resolves no name.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "\"--host-resolver-rules=MAP * ~NOTFOUND\" --disable-background-networking --no-proxy-server");
    return platform_test::useFixtureDisplay();
}();

const QColor kPageColour(40, 120, 200);

// ----------------------------------------------------------- the mouse

// Runs xdotool with the arguments while the event loop (and any drag loop
// inside it) goes on.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(test_support::scaled(5000)))
        return false;
    const bool finished = test_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    test_support::processEventsFor(300);
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Presses the left button at `from`, moves past the drag distance and on to
// `to` in small steps, rests there and releases.
bool dragWithTheMouse(const QPoint& from, const QPoint& to)
{
    const auto point = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList arguments{QStringLiteral("mousemove")};
    arguments << point(from) << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousedown")
              << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps + (i < steps ? QPoint(0, 2) : QPoint());
        arguments << QStringLiteral("mousemove") << point(at) << QStringLiteral("sleep") << QStringLiteral("0.12");
    }
    arguments << QStringLiteral("mousemove") << point(to) << QStringLiteral("sleep") << QStringLiteral("0.5")
              << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.3");
    return xdotool(arguments);
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// ------------------------------------------------------------- the pages

// A web page of one colour, loaded.
QWebEngineView* makeWebPage(const QString& name)
{
    // Readied as the client readies it before its first page.
    desktop_ui::BrowserModule::prepareWebEngine();
    auto* view = new QWebEngineView;
    view->setObjectName(name);
    view->setMinimumSize(120, 80);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(QStringLiteral("<html><body style=\"margin:0;background:rgb(%1,%2,%3)\">"
                                 "<p style=\"color:white\">%4</p></body></html>")
                      .arg(kPageColour.red())
                      .arg(kPageColour.green())
                      .arg(kPageColour.blue())
                      .arg(name));
    loaded.wait(test_support::scaled(20000));
    return view;
}

// Whether most of the page shows its colour, as its window draws it.
bool renders(QWidget* page)
{
    if (!page || !page->isVisible())
        return false;
    const QImage image = page->grab().toImage();
    if (image.isNull())
        return false;
    qint64 coloured = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - kPageColour.red()) < 8 && std::abs(pixel.green() - kPageColour.green()) < 8
                && std::abs(pixel.blue() - kPageColour.blue()) < 8)
                ++coloured;
        }
    }
    const qint64 samples = qint64((image.height() + 3) / 4) * ((image.width() + 3) / 4);
    return coloured * 2 > samples;
}

bool keepsRendering(QWidget* page)
{
    return test_support::waitUntil([page] { return renders(page); }, 15000);
}

// ------------------------------------------------------------ the windows

// A tab window of the given tabs at a place on the screen; the first tab's
// page may be a web page. The windows never own their pages: what they let
// go is deleted here, and so is every window made by a drag.
class Desk
{
public:
    ~Desk()
    {
        for (const QPointer<PrettyTabWidget>& window : std::as_const(windows))
            delete window.data();
        for (const QPointer<QWidget>& page : std::as_const(pages))
            delete page.data();
    }

    PrettyTabWidget* open(const QStringList& tabs, const QRect& geometry, bool webFirst)
    {
        auto* window = new PrettyTabWidget;
        windows << window;
        for (int i = 0; i < tabs.size(); ++i) {
            QWidget* page = i == 0 && webFirst ? static_cast<QWidget*>(makeWebPage(tabs.at(i)))
                                               : tabs_test::makePage(tabs.at(i));
            pages << page;
            window->addTab(page, tabs.at(i).section('@', 0, 0), tabs.at(i));
        }
        QObject::connect(window, &PrettyTabWidget::notifyNewTabWidget, [this](PrettyTabWidget* made) {
            windows << made;
            made_ << made;
        });
        window->setGeometry(geometry);
        window->show();
        return window;
    }

    static bool settled(PrettyTabWidget* window)
    {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        test_support::processEventsFor(400);
        return true;
    }

    static QStringList order(const PrettyTabWidget* window)
    {
        QStringList order;
        for (int i = 0; i < window->getTabCount(); ++i)
            order << window->getTabData(i);
        return order;
    }

    static bool gone(const QPointer<PrettyTabWidget>& window)
    {
        return test_support::waitUntil([&window] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }, 5000);
    }

    QList<PrettyTabWidget*> made() const { return made_; }

    QList<QPointer<PrettyTabWidget>> windows;
    QList<QPointer<QWidget>> pages;

private:
    QList<PrettyTabWidget*> made_;
};

const QString kAlice = QStringLiteral("alice@velmora.test");
const QString kBob = QStringLiteral("bob@velmora.test");
const QString kCarol = QStringLiteral("carol@velmora.test");
const QString kDan = QStringLiteral("dan@velmora.test");

class TabDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
        VELMORA_REQUIRE_PEER(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0,
                             "xdotool");
    }
    Desk desk;
};

// ------------------------------------------------------------------ cases

// Dropped in its own window over the last tab, on the bar or on the web
// page above it (which would take every drag for itself).
class TabDragWithin : public TabDrag, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TabDragWithin, TheTabMovesWhereItIsDropped)
{
    const bool onThePage = GetParam();
    PrettyTabWidget* window = desk.open({kAlice, kBob, kCarol}, QRect(40, 60, 450, 220), true);
    ASSERT_TRUE(Desk::settled(window));
    QWidget* web = window->getPage(0);
    ASSERT_TRUE(keepsRendering(web));
    QSignalSpy made(window, &PrettyTabWidget::notifyNewTabWidget);
    QSignalSpy removed(window, &PrettyTabWidget::notifyTabRemoved);
    const PrettyTabBar* bar = window->tabBar();
    const PrettyTab* last = bar->getTabAt(2);
    const QPoint drop = onThePage ? QPoint(centreOf(last).x(), centreOf(web).y()) : centreOf(last);

    ASSERT_TRUE(dragWithTheMouse(centreOf(bar->getTabAt(0)), drop));
    ASSERT_EQ(Desk::order(window), QStringList({kBob, kCarol, kAlice}));
    EXPECT_EQ(window->getCurrentTabData(), kAlice);
    EXPECT_EQ(window->getCurrentPage(), web);
    EXPECT_FALSE(bar->hasSpace());
    EXPECT_TRUE(bar->getTabAt(2)->isVisible());
    EXPECT_EQ(made.size(), 0) << "the tab left its window";
    EXPECT_EQ(removed.size(), 0);
    EXPECT_TRUE(keepsRendering(web)) << "the web page went blank after the move";
}

INSTANTIATE_TEST_SUITE_P(OwnWindow, TabDragWithin, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OnTheWebPage" : "OnTheBar"); });

// Out onto the desktop: a window of its own under the cursor; the old
// window closes when that was its last tab.
class TabDragOut : public TabDrag, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TabDragOut, OntoTheDesktopItOpensANewWindowAtTheCursor)
{
    const bool lastTab = GetParam();
    QPointer<PrettyTabWidget> window =
        desk.open(lastTab ? QStringList{kAlice} : QStringList{kAlice, kBob}, QRect(40, 60, 360, 220), true);
    ASSERT_TRUE(Desk::settled(window));
    QPointer<QWidget> web = window->getPage(0);
    ASSERT_TRUE(keepsRendering(web));
    QSignalSpy made(window.data(), &PrettyTabWidget::notifyNewTabWidget);
    QSignalSpy removed(window.data(), &PrettyTabWidget::notifyTabRemoved);
    const PrettyTab* tab = window->tabBar()->getTabAt(0);
    const QPoint from = centreOf(tab);
    // The hot spot: where the tab was grabbed, from its top left corner.
    const QPoint hotSpot = tab->mapFromGlobal(from);
    const QPoint drop(300, 470);

    ASSERT_TRUE(dragWithTheMouse(from, drop));
    ASSERT_EQ(made.size(), 1);
    auto* fresh = made.at(0).at(0).value<PrettyTabWidget*>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Desk::order(fresh), QStringList{kAlice});
    EXPECT_EQ(fresh->getCurrentPage(), web.data());
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(fresh->windowTitle(), "alice");
    EXPECT_TRUE(test_support::waitUntil([&] { return fresh->frameGeometry().left() == drop.x() - hotSpot.x(); }, 5000))
        << "frame left " << fresh->frameGeometry().left() << ", cursor " << drop.x() << ", hot spot " << hotSpot.x();
    EXPECT_NEAR(fresh->frameGeometry().bottom(), drop.y() + hotSpot.y(), 1);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(fresh->frameGeometry()));
    EXPECT_EQ(removed.size(), 0) << "a tab dragged away is not a removed tab";
    if (lastTab) {
        EXPECT_TRUE(Desk::gone(window)) << "the emptied window stays";
    } else {
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(Desk::order(window), QStringList{kBob});
        EXPECT_EQ(window->getCurrentTabData(), kBob);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(keepsRendering(web)) << "the web page went blank in its new window";
}

INSTANTIATE_TEST_SUITE_P(Desktop, TabDragOut, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "LastTab" : "OneOfTwo"); });

// Onto another tab window: appended there and selected; the source loses
// it without a removal.
class TabDragAcross : public TabDrag, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TabDragAcross, OntoAnotherWindowItIsAppendedAndSelected)
{
    const bool lastTab = GetParam();
    QPointer<PrettyTabWidget> source =
        desk.open(lastTab ? QStringList{kAlice} : QStringList{kAlice, kBob}, QRect(20, 60, 360, 220), true);
    PrettyTabWidget* target = desk.open({kCarol}, QRect(420, 60, 360, 220), false);
    ASSERT_TRUE(Desk::settled(source));
    ASSERT_TRUE(Desk::settled(target));
    ASSERT_FALSE(source->frameGeometry().intersects(target->frameGeometry())) << "the windows overlap";
    QPointer<QWidget> web = source->getPage(0);
    ASSERT_TRUE(keepsRendering(web));
    QSignalSpy added(target, &PrettyTabWidget::notifyTabAdded);
    QSignalSpy removed(source.data(), &PrettyTabWidget::notifyTabRemoved);
    QSignalSpy made(source.data(), &PrettyTabWidget::notifyNewTabWidget);
    const PrettyTab* last = target->tabBar()->getTabAt(0);
    const QPoint beyondTheLastTab = last->mapToGlobal(QPoint(last->width() + 60, last->height() / 2));

    ASSERT_TRUE(dragWithTheMouse(centreOf(source->tabBar()->getTabAt(0)), beyondTheLastTab));
    EXPECT_EQ(Desk::order(target), QStringList({kCarol, kAlice}));
    EXPECT_EQ(target->getCurrentTabData(), kAlice);
    EXPECT_EQ(target->getCurrentPage(), web.data());
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), kAlice);
    EXPECT_FALSE(target->tabBar()->hasSpace());
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(made.size(), 0);
    if (lastTab) {
        EXPECT_TRUE(Desk::gone(source)) << "the emptied window stays";
    } else {
        ASSERT_FALSE(source.isNull());
        EXPECT_EQ(Desk::order(source), QStringList{kBob});
        EXPECT_FALSE(source->tabBar()->hasSpace());
    }
    EXPECT_TRUE(keepsRendering(web)) << "the web page went blank in the other window";
}

INSTANTIATE_TEST_SUITE_P(Windows, TabDragAcross, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "LastTab" : "OneOfTwo"); });

// A window that holds the tab's data already refuses it, and the source
// keeps tab and page: otherwise the page would leave one window and join
// none.
TEST_F(TabDrag, OntoAWindowHoldingItsDataNothingMoves)
{
    PrettyTabWidget* source = desk.open({kAlice, kBob}, QRect(20, 60, 360, 220), true);
    PrettyTabWidget* target = desk.open({kAlice, kDan}, QRect(420, 60, 360, 220), false);
    ASSERT_TRUE(Desk::settled(source));
    ASSERT_TRUE(Desk::settled(target));
    ASSERT_FALSE(source->frameGeometry().intersects(target->frameGeometry())) << "the windows overlap";
    QPointer<QWidget> web = source->getPage(0);
    QWidget* targetsOwn = target->getPage(0);
    ASSERT_TRUE(keepsRendering(web));
    QSignalSpy added(target, &PrettyTabWidget::notifyTabAdded);
    QSignalSpy made(source, &PrettyTabWidget::notifyNewTabWidget);
    const PrettyTab* last = target->tabBar()->getTabAt(1);

    ASSERT_TRUE(dragWithTheMouse(centreOf(source->tabBar()->getTabAt(0)),
                                 last->mapToGlobal(QPoint(last->width() + 40, last->height() / 2))));
    EXPECT_EQ(Desk::order(source), QStringList({kAlice, kBob}));
    EXPECT_EQ(source->getPage(0), web.data());
    EXPECT_EQ(web->window(), source);
    EXPECT_TRUE(source->tabBar()->getTabAt(0)->isVisible()) << "the tab stayed hidden as if dragged";
    EXPECT_EQ(Desk::order(target), QStringList({kAlice, kDan}));
    EXPECT_EQ(target->getPage(0), targetsOwn);
    EXPECT_FALSE(target->tabBar()->hasSpace());
    EXPECT_EQ(added.size(), 0);
    EXPECT_EQ(made.size(), 0) << "a refused drop made a window";
    EXPECT_TRUE(keepsRendering(web));
}

// ------------------------------------------------------------ screenshot

TEST_F(TabDrag, ScreenshotOfACrowdedBarWithItsMenuOpen)
{
    tabs_test::ShortIntervals intervals;
    ui_test::ShippedLook look;
    auto* window = new PrettyTabWidget;
    desk.windows << window;
    window->setDefaultIcon(QStringLiteral(":/window-icons/active-chat-window-icon-16.png"));
    window->setDefaultMovie(QStringLiteral(":/controls/typing-indicator.mng"));
    const QStringList names{"Alice Liddell", "Bob Marlowe", "Carol Danvers", "Dan Ellery", "Eve Moneypenny",
                            "Frank Hollis"};
    for (int i = 0; i < names.size(); ++i) {
        const QString data = names.at(i).section(' ', 0, 0).toLower() + QStringLiteral("@velmora.test");
        QLabel* page = tabs_test::makePage(data);
        page->setText(QStringLiteral("Conversation with ") + names.at(i));
        desk.pages << page;
        window->addTab(page, names.at(i), data);
    }
    window->setGeometry(60, 120, 300, 160);
    window->show();
    ASSERT_TRUE(Desk::settled(window));
    window->activateTab(0);
    window->startMovie(QStringLiteral("bob@velmora.test"));
    // Blinking while another window is active, so that nothing moves.
    QWidget other;
    other.setGeometry(500, 400, 120, 60);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test_support::waitUntil([&] { return other.isActiveWindow(); }, 5000));
    window->showNotification(QStringLiteral("carol@velmora.test"));
    window->showNotification(QStringLiteral("frank@velmora.test"));
    const PrettyTabBar* bar = window->tabBar();
    ASSERT_EQ(bar->getDropdownIndex(), 3);
    ASSERT_TRUE(bar->isDropDownNotificationOn());
    // Let the blinks come to rest lit.
    test_support::waitPeriod(tabs_test::ShortIntervals::kStep * 10);
    EXPECT_TRUE(bar->getTab(QStringLiteral("bob@velmora.test"))->isMoviePlaying());

    auto* button = window->findChild<QPushButton*>(QStringLiteral("dropDownButton"));
    ASSERT_TRUE(button && button->isVisible());
    ui_test::ShippedLook::settle();
    // As the button opens it, without the button's own modal loop.
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button->menu()));
    test_support::processEventsFor(500);

    const QRect area = window->frameGeometry().united(button->menu()->geometry()).adjusted(-10, -10, 10, 10);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    ASSERT_TRUE(ui_test::saveArtifact(screen, QStringLiteral("chat-tabs-overflow-menu.png")));
    ui_test::saveScreenshot(window, QStringLiteral("chat-tabs-window.png"));

    // The blinking tab and the drop-down button wear the lit look; a quiet
    // tab does not.
    const auto colourOf = [&screen, &area](const QWidget* widget, const QPoint& at) {
        return QColor(screen.pixel(widget->mapToGlobal(at) - area.topLeft()));
    };
    const PrettyTab* blinking = bar->getTab(QStringLiteral("carol@velmora.test"));
    const PrettyTab* quiet = bar->getTab(QStringLiteral("dan@velmora.test"));
    const QPoint inside(blinking->width() / 2, 4);
    EXPECT_EQ(colourOf(blinking, inside), QColor(255, 186, 84));
    EXPECT_NE(colourOf(quiet, inside), QColor(255, 186, 84));
    EXPECT_EQ(colourOf(button, QPoint(2, 2)), QColor(255, 186, 84));
    EXPECT_TRUE(button->menu()->isVisible());
    button->menu()->hide();
}

} // namespace
