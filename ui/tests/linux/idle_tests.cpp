// Idle time from the X server of an Xvfb started here, and from the
// desktop stub's screen saver when there is no X display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include "desktopbus.h"
#include "testsupport.h"
#include "ui/linux/idle.h"

using platform_test::DesktopBus;

namespace {

// Only tears the bus down; the bus is started by the test that needs it, so a run that uses only
// Xvfb never starts dbus-daemon.
class DesktopBusEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { DesktopBus::stop(); }
};

// The registration call runs during static initialisation, and gtest takes ownership of the
// environment; the variable only exists to make that call.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

// An Xvfb of its own for the case; DISPLAY points at it while it lives.
class Xvfb
{
public:
    // Saves DISPLAY so the destructor can restore it; any failure below leaves m_display empty, so
    // running() returns false.
    Xvfb()
    {
        m_previous = qgetenv("DISPLAY");
        // -displayfd 1 makes Xvfb pick a free display number and write it to stdout; -noreset
        // keeps the server from resetting when its last client leaves.
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                                  QStringLiteral("640x480x24")});
        if (!m_process.waitForStarted(test_support::scaled(5000)))
            return;
        // Reads until a whole line has arrived or Xvfb has exited.
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(test_support::scaled(10000));
        const QByteArray number = m_process.readLine().trimmed();
        if (number.isEmpty())
            return;
        // Example: the line "3" becomes ":3".
        m_display = ":" + number;
        qputenv("DISPLAY", m_display);
    }
    ~Xvfb()
    {
        m_process.terminate();
        m_process.waitForFinished(test_support::scaled(3000));
        // A DISPLAY that was unset before the case is unset again afterwards.
        if (m_previous.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_previous);
    }
    bool running() const { return !m_display.isEmpty(); }

    // Returns -1 when the program does not finish within the timeout; otherwise returns its exit
    // code, with stdout copied into output when one is given.
    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(test_support::scaled(5000)))
            return -1;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode();
    }

private:
    QProcess m_process;
    QByteArray m_display;
    QByteArray m_previous;
};

int xprintidleSeconds()
{
    QByteArray output;
    if (Xvfb::run(QStringLiteral("xprintidle"), {}, &output) != 0)
        return -1;
    // xprintidle prints milliseconds, and the integer division truncates, so 2999 gives 2 seconds.
    return output.trimmed().toInt() / 1000;
}

} // namespace

TEST(IdleTest, XServerIdleTimeGrowsAndDropsAfterTheMouseMoves)
{
    Xvfb x;
    VELMORA_REQUIRE_PEER(x.running(), "Xvfb");
    Idle idle;
    ASSERT_TRUE(idle.usingPlatform());
    ASSERT_EQ(Idle::platform()->source(), IdlePlatform::XScreenSaver);
    // Moving the pointer resets the server's idle counter, so counting starts near zero.
    ASSERT_EQ(Xvfb::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}), 0);
    QSignalSpy values(&idle, &Idle::secondsIdle);
    idle.setInterval(250);
    idle.start();
    // Every signal is kept, so the loop below can check that the reported values never decrease.
    ASSERT_TRUE(test_support::waitUntil([&] { return !values.isEmpty() && values.last().at(0).toInt() >= 2; }, 8000));
    EXPECT_LE(values.first().at(0).toInt(), 1);
    for (int i = 1; i < values.size(); ++i)
        EXPECT_GE(values.at(i).at(0).toInt(), values.at(i - 1).at(0).toInt());
    const int reference = xprintidleSeconds();
    ASSERT_GE(reference, 0);
    // An independent reader cross-checks the value; one second of slack covers truncation and the
    // time between the two reads.
    EXPECT_LE(std::abs(Idle::platform()->secondsIdle() - reference), 1);

    // A second move must bring the next report back to 0.
    ASSERT_EQ(Xvfb::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")}), 0);
    values.clear();
    ASSERT_TRUE(test_support::waitUntil([&] { return !values.isEmpty(); }, 3000));
    EXPECT_EQ(values.last().at(0).toInt(), 0);
    idle.stop();
    EXPECT_FALSE(idle.isActive());
}

// A user idle for long before start() starts from zero: the first poll
// gives at most one interval.
TEST(IdleTest, WithoutXTheScreenSaverAnswersAndTheFirstPollIsShort)
{
    // The stub answers the idle query with 42000 ms, which must come back as 42 seconds.
    VELMORA_REQUIRE_PEER(DesktopBus::start(42000), "dbus-daemon and the desktop stub");
    const QByteArray display = qgetenv("DISPLAY");
    // Without DISPLAY the X source is unusable, so Idle must fall back to the screen saver on the
    // bus.
    qunsetenv("DISPLAY");
    {
        Idle idle;
        ASSERT_TRUE(idle.usingPlatform());
        EXPECT_EQ(Idle::platform()->source(), IdlePlatform::FreedesktopScreenSaver);
        EXPECT_EQ(Idle::platform()->secondsIdle(), 42);
        // A second Idle exists alongside the first; once both leave the block, platform() must be
        // null.
        Idle second;
        QSignalSpy values(&idle, &Idle::secondsIdle);
        idle.setInterval(200);
        idle.start();
        ASSERT_TRUE(values.wait(test_support::scaled(3000)));
        EXPECT_LE(values.first().at(0).toInt(), 1);
    }
    EXPECT_EQ(Idle::platform(), nullptr);
    // Restores DISPLAY only when it had a value before.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}
