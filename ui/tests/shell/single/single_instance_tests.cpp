// One instance per user: starts of the probe program in a runtime folder of
// the test's own, read through their printed lines.
#include <gtest/gtest.h>

#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Starting a Qt program on a loaded machine can take seconds: the waits for
// its lines and its end are generous, and no check depends on how long the
// machine takes (the probe's hand-over waits HANDOVER_LIMIT_MS).
constexpr int PROGRAM_WAIT_MS = 30000;
// HANDOVER_LIMIT_MS is the probe's own sendMessage wait of 60000 ms; half of it, 30000 ms, is the
// bound that tells a prompt answer from a wait that ran out.
constexpr int HANDOVER_LIMIT_MS = 60000;

// One run of the probe program, with the test's folder as first argument and then the extra ones;
// nextLine reads what it prints, and the destructor kills it if it still runs, so no process
// outlives its test.
class Start
{
public:
    Start(const QString& folder, QStringList extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the probe's Qt application start without any display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // The probe's stderr goes straight to the test's stderr, so readLine only ever sees the
        // lines it prints on stdout.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(test_support::buildPath(QStringLiteral(VELMORA_SINGLE_PROBE)), QStringList{folder} + extra);
        // The result is not checked: a probe that fails to start is NotRunning, so nextLine
        // returns an empty string and the test's expectation fails there.
        process.waitForStarted(test_support::scaled(PROGRAM_WAIT_MS));
    }
    ~Start()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(test_support::scaled(5000));
        }
    }

    // Waits for the next printed line (empty on time-out or end).
    QString nextLine(int ms = PROGRAM_WAIT_MS)
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < test_support::scaled(ms)) {
            // Once the process has ended with no whole line buffered, no line can still arrive, so
            // the wait stops early instead of using up the time-out.
            if (process.state() == QProcess::NotRunning && !process.canReadLine())
                break;
            process.waitForReadyRead(50);
        }
        // trimmed drops the '\n' that say() appends; a trailing fragment without its newline stays
        // unread and gives an empty string.
        return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
    }

    // True only if the probe ended within the scaled time; its exit code is then meaningful.
    bool endsWithin(int ms) { return process.waitForFinished(test_support::scaled(ms)); }
    int exitCode() const { return process.exitCode(); }
    bool running() const { return process.state() != QProcess::NotRunning; }
    qint64 pid() const { return process.processId(); }
    void killHard() { process.kill(); process.waitForFinished(test_support::scaled(5000)); }

private:
    QProcess process;
};

class SingleInstance : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    // Each test has its own temporary folder, so the lock and socket of one test never meet
    // another's.
    QString folder() const { return runtime.path(); }
};

TEST_F(SingleInstance, ASecondStartHandsOverAndEndsWithZero)
{
    // Waiting for "serving" before the next start settles which process holds the instance.
    Start first(folder(), {});
    ASSERT_EQ(first.nextLine(), QStringLiteral("serving"));
    QElapsedTimer timer;
    // The timer starts before the second probe is launched, so the bound covers its start, its
    // hand-over and its end.
    timer.start();
    Start second(folder(), {QStringLiteral("--message"), QStringLiteral("raise")});
    EXPECT_EQ(second.nextLine(), QStringLiteral("sent"));
    ASSERT_TRUE(second.endsWithin(PROGRAM_WAIT_MS));
    // Answered at once, not when its wait for an answer ran out.
    EXPECT_LT(timer.elapsed(), HANDOVER_LIMIT_MS / 2);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.nextLine(), QStringLiteral("received:raise"));
    EXPECT_TRUE(first.running());
}

TEST_F(SingleInstance, TheEmptyMessageArrivesAsEmpty)
{
    Start first(folder(), {});
    ASSERT_EQ(first.nextLine(), QStringLiteral("serving"));
    // Without --message the probe sends an empty QString, which arrives as "received:" with
    // nothing after the colon.
    Start second(folder(), {});
    EXPECT_EQ(second.nextLine(), QStringLiteral("sent"));
    EXPECT_EQ(first.nextLine(), QStringLiteral("received:"));
}

TEST_F(SingleInstance, AfterTheHolderWasKilledANewStartServes)
{
    {
        Start first(folder(), {});
        ASSERT_EQ(first.nextLine(), QStringLiteral("serving"));
        // The kill gives the holder no normal exit; the check below expects its files to stay
        // behind.
        first.killHard();
    }
    // The lock and the socket of the dead holder are still there.
    EXPECT_FALSE(QDir(folder()).entryList(QDir::Files | QDir::System | QDir::Hidden).isEmpty());
    // A new start in the same folder has to take over the dead holder's lock and socket and serve.
    Start next(folder(), {});
    EXPECT_EQ(next.nextLine(), QStringLiteral("serving"));
    Start later(folder(), {QStringLiteral("--message"), QStringLiteral("again")});
    EXPECT_EQ(later.nextLine(), QStringLiteral("sent"));
    EXPECT_EQ(next.nextLine(), QStringLiteral("received:again"));
}

TEST_F(SingleInstance, OfSimultaneousStartsExactlyOneStays)
{
    std::vector<std::unique_ptr<Start>> starts;
    // All four are started before any line is read, so their starts overlap.
    for (int i = 0; i < 4; ++i)
        starts.push_back(std::make_unique<Start>(folder(), QStringList{}));
    int serving = 0;
    int sent = 0;
    Start* holder = nullptr;
    std::vector<Start*> senders;
    for (auto& start : starts) {
        const QString line = start->nextLine();
        if (line == QLatin1String("serving")) {
            ++serving;
            holder = start.get();
        } else if (line == QLatin1String("sent")) {
            ++sent;
            senders.push_back(start.get());
        } else {
            // An empty line from a time-out or an early end lands here too.
            ADD_FAILURE() << "unexpected line " << line.toStdString();
        }
    }
    EXPECT_EQ(serving, 1);
    EXPECT_EQ(sent, 3);
    // Each start that handed over ends with 0; the one serving stays.
    for (Start* start : senders) {
        EXPECT_TRUE(start->endsWithin(PROGRAM_WAIT_MS));
        EXPECT_EQ(start->exitCode(), 0);
    }
    ASSERT_NE(holder, nullptr);
    // One "received:" is expected per sender, each empty since none passed --message.
    for (int i = 0; i < sent; ++i)
        EXPECT_EQ(holder->nextLine(), QStringLiteral("received:"));
    EXPECT_TRUE(holder->running());
}

TEST_F(SingleInstance, ANormalStartBesideADebugOneHandsOverAndTheDebugOneIgnoresIt)
{
    // With --debug the probe skips isRunning and goes straight to initialize; here it starts
    // first, serves, and marks what it receives with "ignored:".
    Start debug(folder(), {QStringLiteral("--debug")});
    ASSERT_EQ(debug.nextLine(), QStringLiteral("serving"));
    Start normal(folder(), {QStringLiteral("--message"), QStringLiteral("raise")});
    EXPECT_EQ(normal.nextLine(), QStringLiteral("sent"));
    ASSERT_TRUE(normal.endsWithin(PROGRAM_WAIT_MS));
    EXPECT_EQ(normal.exitCode(), 0);
    EXPECT_EQ(debug.nextLine(), QStringLiteral("ignored:raise"));
}

TEST_F(SingleInstance, ADebugStartBesideANormalOneRunsWithoutServing)
{
    Start normal(folder(), {});
    ASSERT_EQ(normal.nextLine(), QStringLiteral("serving"));
    Start debug(folder(), {QStringLiteral("--debug")});
    EXPECT_EQ(debug.nextLine(), QStringLiteral("not serving"));
    // A debug start that does not serve still goes on to exec, so it must not end within 300 ms.
    EXPECT_FALSE(debug.endsWithin(300));
    // The normal one still serves later starts.
    Start third(folder(), {QStringLiteral("--message"), QStringLiteral("x")});
    EXPECT_EQ(third.nextLine(), QStringLiteral("sent"));
    EXPECT_EQ(normal.nextLine(), QStringLiteral("received:x"));
    EXPECT_TRUE(debug.running());
}

TEST_F(SingleInstance, AnotherIdentifierIsAnotherInstance)
{
    Start first(folder(), {});
    ASSERT_EQ(first.nextLine(), QStringLiteral("serving"));
    // A different identifier is a separate instance, so it serves in the same folder alongside the
    // first.
    Start other(folder(), {QStringLiteral("--id"), QStringLiteral("Another title")});
    EXPECT_EQ(other.nextLine(), QStringLiteral("serving"));
}

TEST_F(SingleInstance, TheLockAndSocketAreTheUsersAlone)
{
    Start first(folder(), {});
    ASSERT_EQ(first.nextLine(), QStringLiteral("serving"));
    const QStringList names = QDir(folder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // The two entries expected are the holder's lock and socket; the names are printed if the
    // count differs.
    ASSERT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : names) {
        const QFileInfo info(QDir(folder()).filePath(name));
        // Nobody else may write either; nobody else may reach the socket.
        EXPECT_FALSE(info.permissions() & (QFile::WriteOther | QFile::WriteGroup)) << name.toStdString();
        if (name.endsWith(QLatin1String(".socket")))
            EXPECT_FALSE(info.permissions() & (QFile::ReadOther | QFile::ReadGroup)) << name.toStdString();
        // Every file the holder creates must carry the "velmora-" prefix.
        EXPECT_TRUE(name.startsWith(QLatin1String("velmora-"))) << name.toStdString();
    }
}

} // namespace
