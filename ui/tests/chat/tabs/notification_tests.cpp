// The blinking notification: the phases it steps through, what a second
// start or a stop does, and that the style sheet follows every phase.
#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QTest>

#include "tabstestsupport.h"
#include "testsupport.h"
#include "ui/chat/notification.h"

using desktop_ui::Notification;
using tabs_test::PropertyRecorder;
using tabs_test::ShortIntervals;

namespace {

// Drives a Notification attached to a plain widget and checks the values it writes to the widget's
// notification property, read through a PropertyRecorder. The tests cover the order and timing of
// those values, what start and stop return, and the frame colour each value picks from a style
// sheet. Each fixture test builds a fresh widget, notification and recorder, so the recorded
// values start empty, and every wait is counted in ShortIntervals::kStep. A full blink is the
// seven values below: bright first, then regular and notification taking turns, ending lit on
// notification.
const QStringList kFullBlink = {"bright", "regular", "notification", "regular", "notification", "regular",
                                "notification"};

class BlinkTest : public ::testing::Test
{
protected:
    // Long enough for a timer that should have stopped to show itself.
    static void waitSeveralSteps() { test_support::waitPeriod(ShortIntervals::kStep * 5); }

    ShortIntervals intervals;
    QWidget widget;
    // Declared after the widget it takes as parent, so the widget exists when it is built. As a
    // member it is destroyed before the widget, and a destroyed QObject removes itself from its
    // parent's children, so the widget never deletes it a second time.
    Notification notification{&widget};
    // Built last, so it sees only the changes made after the notification exists.
    PropertyRecorder recorder{&widget, Notification::NOTIFICATION_PROPERTY};
};

TEST_F(BlinkTest, AfterConstructionTheWidgetReadsNoneAndStoppingChangesNothing)
{
    // A plain QWidget has no such property, so the notification writes this resting value itself
    // when it is built, before any start.
    EXPECT_EQ(widget.property("notification").toString(), "none");
    EXPECT_FALSE(notification.isNotificationOn());
    // Stop reports whether there was a blink to stop; with none running it answers false, and the
    // wait below shows it starts no timer.
    EXPECT_FALSE(notification.stopNotification());
    waitSeveralSteps();
    EXPECT_TRUE(recorder.values().isEmpty());
    EXPECT_EQ(notification.parent(), &widget);
}

TEST_F(BlinkTest, BlinksSevenPhasesAStepApartAndStaysLit)
{
    EXPECT_TRUE(notification.startNotification());
    // The first phase is set inside startNotification itself, not on the first timer tick.
    EXPECT_EQ(recorder.values(), QStringList{"bright"}) << "the first phase shows at once";
    // Waits for all seven phases with a generous cap; the few further steps then prove the timer
    // stopped after the seventh.
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 7; }, 5000));
    waitSeveralSteps();
    EXPECT_EQ(recorder.values(), kFullBlink) << "no phase after the seventh";
    EXPECT_EQ(recorder.current(), "notification");
    EXPECT_TRUE(notification.isNotificationOn());
    // Six steps from the first phase to the last (a coarse timer may make
    // one step a little shorter to keep the pace).
    const QList<qint64> times = recorder.times();
    // Seven phases are six gaps of kStep, and the 9/10 factor is the allowance named above; if
    // kStep were 20 ms the span would need at least 6 * 20 * 9 / 10 = 108 ms.
    EXPECT_GE(times.last() - times.first(), 6 * ShortIntervals::kStep * 9 / 10);
}

TEST_F(BlinkTest, StartingTwiceNeitherRestartsNorProlongsTheBlink)
{
    ASSERT_TRUE(notification.startNotification());
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 2; }, 5000));
    const QStringList before = recorder.values();
    // A start while the blink runs returns false and leaves the phase alone, so the sequence still
    // ends after exactly seven values.
    EXPECT_FALSE(notification.startNotification());
    EXPECT_EQ(recorder.values(), before) << "the second start touched the phase";
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 7; }, 5000));
    waitSeveralSteps();
    EXPECT_EQ(recorder.values(), kFullBlink);
}

// As a stop at 1200 ms of the shipped 500 ms step: after the third phase.
TEST_F(BlinkTest, StoppingDuringTheBlinkShowsNoneAtOnceAndForGood)
{
    ASSERT_TRUE(notification.startNotification());
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 3; }, 5000));
    // Makes sure the stop really lands mid-blink; on a machine slow enough to finish the blink
    // first, the rest would not test a stop during it.
    ASSERT_LT(recorder.values().size(), 7);
    EXPECT_TRUE(notification.stopNotification());
    // The stop writes none at once, as the last recorded value.
    EXPECT_EQ(recorder.current(), "none");
    EXPECT_FALSE(notification.isNotificationOn());
    const int changes = int(recorder.values().size());
    // Eight steps outlast the rest of any blink, so a timer left running would have added a value.
    test_support::waitPeriod(ShortIntervals::kStep * 8);
    EXPECT_EQ(recorder.values().size(), changes) << "a step came after the stop: " << recorder.values().join(',').toStdString();
    EXPECT_EQ(recorder.current(), "none");
}

TEST_F(BlinkTest, StartStopStartBlinksFromBrightAgain)
{
    ASSERT_TRUE(notification.startNotification());
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 2; }, 5000));
    ASSERT_TRUE(notification.stopNotification());
    // Drops the values of the first run, including the none written by the stop, so the restart
    // must produce the whole sequence from bright.
    recorder.clear();
    ASSERT_TRUE(notification.startNotification());
    ASSERT_TRUE(test_support::waitUntil([&] { return recorder.values().size() >= 7; }, 5000));
    waitSeveralSteps();
    EXPECT_EQ(recorder.values(), kFullBlink);
}

// The widget's look follows each phase at once: the style is applied again.
TEST(BlinkLook, EveryPhaseTakesItsStyleSheetRule)
{
    ShortIntervals intervals;
    QFrame frame;
    // Each value maps to its own background, so a grabbed pixel tells which phase is in effect.
    frame.setStyleSheet(QStringLiteral("QFrame[notification=\"none\"] { background: rgb(255, 255, 255); }"
                                       "QFrame[notification=\"bright\"] { background: rgb(250, 0, 0); }"
                                       "QFrame[notification=\"regular\"] { background: rgb(0, 0, 250); }"
                                       "QFrame[notification=\"notification\"] { background: rgb(0, 160, 0); }"));
    frame.resize(40, 20);
    Notification notification(&frame);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Samples the centre of the 40 by 20 frame.
    const auto colour = [&frame] { return QColor(frame.grab().toImage().pixel(20, 10)); };
    EXPECT_EQ(colour(), QColor(255, 255, 255));

    // The frame's colour right after each phase is set.
    QList<QColor> colours;
    // Grabs the frame on each dynamic property change. The grab is posted with a zero timer so
    // that it runs after the change event has been delivered, which is when the test expects the
    // new style to show, not inside the filter while the old look may still be in place.
    class Looker : public QObject
    {
    public:
        Looker(QFrame* frame, QList<QColor>* colours)
            : m_frame(frame)
            , m_colours(colours)
        {
            frame->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::DynamicPropertyChange)
                QTimer::singleShot(0, this, [this] { m_colours->append(QColor(m_frame->grab().toImage().pixel(20, 10))); });
            // Returning false lets the frame receive the event as well.
            return false;
        }

    private:
        QFrame* m_frame;
        QList<QColor>* m_colours;
    } looker(&frame, &colours);

    notification.startNotification();
    // Only the first three changes are checked: bright, then one regular and one notification.
    ASSERT_TRUE(test_support::waitUntil([&] { return colours.size() >= 3; }, 5000));
    EXPECT_EQ(colours.at(0), QColor(250, 0, 0)) << "bright";
    EXPECT_EQ(colours.at(1), QColor(0, 0, 250)) << "regular";
    EXPECT_EQ(colours.at(2), QColor(0, 160, 0)) << "notification";
    notification.stopNotification();
    // After the stop the frame is grabbed at once: the stop's none must already be in effect.
    EXPECT_EQ(colour(), QColor(255, 255, 255)) << "none";
}

} // namespace
