// Start-up work after the first paint: not before the window is shown, once
// it is exposed, once only, and at the latest after its time when the window
// never shows.
#include "afterfirstpaint.h"
#include "testsupport.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace afterfirstpaint_tests {

class PaintCountingWidget : public QWidget
{
public:
    int paints = 0;
    int paintsWhenWorkRan = -1;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstPaint, RunsOnceAfterTheWindowIsShownAndPaintedNotBefore)
{
    PaintCountingWidget window;
    window.resize(200, 120);
    int runs = 0;
    desktop_ui::AfterFirstPaint::run(&window, [&] {
        ++runs;
        window.paintsWhenWorkRan = window.paints;
    }, 60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, test_support::scaled(20000)));
    EXPECT_EQ(runs, 1);
    EXPECT_GE(window.paintsWhenWorkRan, 1);

    // Later exposures run nothing more.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(0);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AWindowThatNeverShowsGetsItsWorkDoneAfterTheLatestTime)
{
    QWidget window;
    int runs = 0;
    desktop_ui::AfterFirstPaint::run(&window, [&] { ++runs; }, 10);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, test_support::scaled(20000)));
    EXPECT_EQ(runs, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(0);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AWindowClosedForGoodBeforeItsWorkDropsIt)
{
    int runs = 0;
    auto* window = new QWidget;
    desktop_ui::AfterFirstPaint::run(window, [&] { ++runs; }, 10);
    QPointer<QObject> watcher = window->findChild<desktop_ui::AfterFirstPaint*>();
    ASSERT_TRUE(watcher);
    delete window;
    EXPECT_FALSE(watcher);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

} // namespace afterfirstpaint_tests
