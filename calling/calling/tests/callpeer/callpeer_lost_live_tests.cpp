// Two velmora-callpeer processes in a call through the fixture's Prosody;
// then one of them goes: killed, frozen or signed off. The other end ends
// the call on its own, records it in its history and exits; a frozen peer
// that comes back finds its call ended too.
#include "callpeertools.h"
#include "peers.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using callpeer_tools::makeTone;
using callpeer_tools::Peer;

enum class Gone { Callee, Caller };
enum class How { Killed, Frozen, SignsOff };

struct LostCase {
    const char* name;
    Gone gone;
    How how;
    bool contacts;      // alice and bob are contacts, and the peers sign in with their rosters
    // The bound given to both ends; 0 for the one the client ships with.
    // Among contacts it is far beyond the test's patience: only the peer's
    // presence can end the call in time.
    int mediaTimeoutMs;
};

void PrintTo(const LostCase& row, std::ostream* os) { *os << row.name; }

// alice and bob in each other's roster, subscribed both ways; written while
// neither is signed in.
bool makeContacts(const QTemporaryDir& folder)
{
    const QString domain = peers::prosody().domain;
    const QString spec = folder.filePath(QStringLiteral("roster.json"));
    QFile out(spec);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QStringLiteral("{\"alice\": [{\"jid\": \"bob@%1\", \"name\": \"Bob\", \"groups\": [\"Friends\"]}],"
                             " \"bob\": [{\"jid\": \"alice@%1\", \"name\": \"Alice\", \"groups\": [\"Friends\"]}]}")
                  .arg(domain)
                  .toUtf8());
    out.close();
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {test_support::sourcePath(QStringLiteral("tests/peers/write-roster.py")),
                              peers::prosodyDir() + QStringLiteral("/data"), domain, spec})
           == 0;
}

class LostPeer : public ::testing::TestWithParam<LostCase>
{
};

TEST_P(LostPeer, TheOtherEndEndsTheCall)
{
    const LostCase& c = GetParam();
    ASSERT_TRUE(peers::prosody().valid);
    QTemporaryDir folder;
    const QString aliceMic = folder.filePath(QStringLiteral("alice-mic.wav"));
    const QString bobMic = folder.filePath(QStringLiteral("bob-mic.wav"));
    ASSERT_TRUE(makeTone(aliceMic, 1000));
    ASSERT_TRUE(makeTone(bobMic, 600));
    if (c.contacts)
        ASSERT_TRUE(makeContacts(folder));
    const QString aliceLog = folder.filePath(QStringLiteral("alice.log"));
    const QString bobLog = folder.filePath(QStringLiteral("bob.log"));
    QStringList common = {QStringLiteral("--wait"), QStringLiteral("240000")};
    if (c.contacts)
        common << QStringLiteral("--roster");
    if (c.mediaTimeoutMs > 0)
        common << QStringLiteral("--media-timeout") << QString::number(c.mediaTimeoutMs);

    Peer bob;
    QStringList bobArguments = {QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--accept"),
                                QStringLiteral("--mic"), bobMic, QStringLiteral("--speaker"),
                                folder.filePath(QStringLiteral("bob-speaker.wav")), QStringLiteral("--log"), bobLog};
    if (c.how == How::SignsOff)
        bobArguments << QStringLiteral("--signout-after") << QStringLiteral("2000");
    bob.start(bobArguments + common);
    ASSERT_TRUE(bob.waitFor(QStringLiteral("ready "), 60000)) << bob.report();
    const QString bobJid = QRegularExpression(QStringLiteral("ready (\\S+)")).match(bob.output()).captured(1);
    Peer alice;
    alice.start(QStringList{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--call"), bobJid,
                            QStringLiteral("--mic"), aliceMic, QStringLiteral("--speaker"),
                            folder.filePath(QStringLiteral("alice-speaker.wav")), QStringLiteral("--log"), aliceLog}
                + common);
    // The media run at both ends.
    const QRegularExpression mediaUp(QStringLiteral("peer \\S+ \\S+ ice ufrag"));
    ASSERT_TRUE(test_support::waitUntil([&] { return alice.output().contains(mediaUp); }, 90000)) << alice.report();
    ASSERT_TRUE(test_support::waitUntil([&] { return bob.output().contains(mediaUp); }, 90000)) << bob.report();

    Peer& gone = c.gone == Gone::Callee ? bob : alice;
    Peer& remaining = c.gone == Gone::Callee ? alice : bob;
    const QString remainingLog = c.gone == Gone::Callee ? aliceLog : bobLog;
    switch (c.how) {
    case How::Killed:
        ASSERT_EQ(::kill(pid_t(gone.process.processId()), SIGKILL), 0);
        break;
    case How::Frozen:
        ASSERT_EQ(::kill(pid_t(gone.process.processId()), SIGSTOP), 0);
        break;
    case How::SignsOff:
        break;
    }

    // However long it takes: the remaining end decides on its own.
    ASSERT_TRUE(remaining.process.waitForFinished(240000)) << remaining.report();
    EXPECT_EQ(remaining.process.exitCode(), 0) << remaining.report();
    const QString out = remaining.output();
    if (c.how == How::SignsOff)
        EXPECT_TRUE(out.contains(QStringLiteral("state 4 "))) << remaining.report();
    else
        EXPECT_TRUE(out.contains(QStringLiteral("state 4 9\n"))) << "ended as lost: " << remaining.report();
    // One established call in its history: outgoing at alice's, incoming at bob's.
    EXPECT_EQ(out.count(QStringLiteral("history ")), 1) << remaining.report();
    EXPECT_TRUE(out.contains(c.gone == Gone::Callee ? QStringLiteral("history 1|1\n") : QStringLiteral("history 1|0\n")))
        << remaining.report();
    if (c.how != How::SignsOff) {
        // The gone end was told, should it come back: a session-terminate
        // with the reason time-out.
        const QString log = QString::fromUtf8(test_support::readFile(remainingLog));
        const QRegularExpression told(QStringLiteral("action=\"session-terminate\"[\\s\\S]*<timeout/>"));
        EXPECT_TRUE(log.contains(told)) << log.right(4000).toStdString();
    }

    if (c.how == How::Frozen) {
        // Back again, it finds the end of the call waiting for it.
        ASSERT_EQ(::kill(pid_t(gone.process.processId()), SIGCONT), 0);
        ASSERT_TRUE(gone.process.waitForFinished(240000)) << gone.report();
        EXPECT_TRUE(gone.output().contains(QStringLiteral("state 4 "))) << gone.report();
        EXPECT_EQ(gone.process.exitCode(), 0) << gone.report();
    }
    if (c.how == How::SignsOff) {
        ASSERT_TRUE(gone.process.waitForFinished(60000)) << gone.report();
        EXPECT_TRUE(gone.output().contains(QStringLiteral("signing out"))) << gone.report();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CallPeerLive, LostPeer,
    ::testing::Values(
        // The bound the user gets.
        LostCase{"CalleeKilledWithTheShippedBound", Gone::Callee, How::Killed, false, 0},
        LostCase{"CallerKilled", Gone::Caller, How::Killed, false, 5000},
        // Its connection stays open: only the silence tells.
        LostCase{"CalleeFrozenThenThawed", Gone::Callee, How::Frozen, false, 5000},
        // Among contacts the server's word that the peer is offline ends
        // the call.
        LostCase{"CalleeKilledAmongContacts", Gone::Callee, How::Killed, true, 600000},
        LostCase{"CallerKilledAmongContacts", Gone::Caller, How::Killed, true, 600000},
        LostCase{"CalleeSignsOff", Gone::Callee, How::SignsOff, true, 600000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
