// The release query over HTTPS against a python3 stub on loopback that
// serves with the fixture's certificate for "services.<domain>" (reached
// through the web-host override, the certificate checked against the real
// name): which records count as newer than the running 1.7.0, that the
// identity arrives exactly as it was given, that hostile or missing records
// and a refused connection announce nothing newer, and that a query cut off
// by a shutdown does not block the next start.
#include "peers.h"
#include "session_manager/clientinformationfunctor.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "version_manager/versionmanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using version_manager::Version;
using version_manager::VersionManager;

namespace {

// Builds a one-release record. The date is millisecond text, so the default becomes 1226433600
// seconds, the running release's value, once xmlToVersion drops its last three digits.
QByteArray record(int major, int minor, int build, const char* releaseDate = "1226433600000")
{
    return QStringLiteral("<?xml version='1.0'?><versions><version><major>%1</major><minor>%2</minor>"
                          "<build>%3</build><releasedate>%4</releasedate><tested>true</tested>"
                          "<language>en</language><descriptive_url>https://download.velmora.test/</descriptive_url>"
                          "<description>Fixes</description></version></versions>")
        .arg(major)
        .arg(minor)
        .arg(build)
        .arg(QLatin1String(releaseDate))
        .toUtf8();
}

class VersionLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prosody().valid) << "the prosody fixture is not running";
        QSettings& settings = settings::SettingsManager::userSettings();
        // Trust is pointed at the fixture's CA file so that the stub's certificate is accepted.
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), peers::prosody().caFile);
        // Proxy use is turned off both in settings and in the environment, so the query goes
        // straight to loopback.
        settings.setValue(QStringLiteral("Behavior/UseProxy"), false);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"})
            qunsetenv(name);
    }

    void TearDown() override
    {
        // Removing the override keeps later tests from being sent to a stub that no longer runs.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/WebHostOverride"));
        stub.stop();
    }

    // Starts the stub serving `body` with `status` and points every web host
    // at it.
    void serve(const QByteArray& body, int status = 200)
    {
        // Any earlier stub is stopped first, so each serve replaces the body rather than adding a
        // second server.
        stub.stop();
        const QString bodyFile = dir.filePath(QStringLiteral("body"));
        QFile out(bodyFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(body);
        out.close();
        // A fresh port file for each start, so the port of a previous stub is never read back.
        const QString portFile = dir.filePath(QStringLiteral("port%1").arg(++started));
        const QString certs = peers::prosody().certsDir;
        const int port = stub.start(QStringLiteral("/usr/bin/python3"),
                                    {peers::scriptsDir() + QStringLiteral("/version/version_stub.py"),
                                     QStringLiteral("--cert"), certs + QStringLiteral("/server.crt"),
                                     QStringLiteral("--key"), certs + QStringLiteral("/server.key"),
                                     QStringLiteral("--port-file"), portFile, QStringLiteral("--body"), bodyFile,
                                     QStringLiteral("--status"), QString::number(status)},
                                    portFile);
        ASSERT_GT(port, 0);
        pointAt(port);
    }

    static void pointAt(int port)
    {
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/WebHostOverride"),
                                                           QStringLiteral("127.0.0.1:%1").arg(port));
    }

    // What one notifyVersionReceived carried; arrived stays false when nothing came within the
    // wait.
    struct Announcement {
        bool arrived = false;
        std::shared_ptr<Version> version;
        bool newer = false;
    };

    static Announcement query(VersionManager& manager)
    {
        // The spy exists before checkVersion, so an announcement emitted at once is not missed.
        QSignalSpy received(&manager, &VersionManager::notifyVersionReceived);
        manager.checkVersion(peers::prosody().domain, QString());
        Announcement announcement;
        // Waits up to 10 s; only the first announcement is read.
        announcement.arrived = test_support::waitUntil([&] { return received.count() > 0; }, 10000);
        if (announcement.arrived) {
            announcement.version = received.first().at(0).value<std::shared_ptr<Version>>();
            announcement.newer = received.first().at(1).toBool();
        }
        return announcement;
    }

    // The query strings the stub saw since the last call.
    QList<QJsonObject> requests()
    {
        output += stub.output();
        QList<QJsonObject> list;
        for (const QByteArray& line : output.split('\n')) {
            // Lines that are not JSON objects, including the empty piece after the last newline,
            // parse to an empty object and are skipped.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                list.append(object);
        }
        output.clear();
        return list;
    }

    QTemporaryDir dir;
    peers::ScriptedPeer stub;
    QByteArray output;
    int started = 0;
};

// One record served with a status, whether a release should be read from it, and whether it should
// count as newer than 1.7.0.
struct RecordCase {
    const char* name;
    QByteArray body;
    int status;
    bool read;
    bool newer;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class VersionRecord : public VersionLive, public ::testing::WithParamInterface<RecordCase>
{
};

TEST_P(VersionRecord, IsNewerOnlyWhenItsNumbersAreHigher)
{
    serve(GetParam().body, GetParam().status);
    // A fresh manager for each case, so no release from an earlier case can be announced again on
    // failure.
    VersionManager manager(QStringLiteral("Linux"), QStringLiteral("debian"), QStringLiteral("Debian 12"));
    manager.setQueryTimeout(test_support::scaled(5000));
    manager.startup();
    const Announcement announcement = query(manager);
    ASSERT_TRUE(announcement.arrived);
    EXPECT_EQ(announcement.newer, GetParam().newer);
    EXPECT_EQ(static_cast<bool>(announcement.version), GetParam().read);
    // One request per case: none of these outcomes is a host-not-found or refused error, so no
    // alternative-domain retry follows.
    EXPECT_EQ(requests().size(), 1);
    // Every ending path, successful or refused, must clear the in-flight mark.
    EXPECT_FALSE(manager.isQueryInFlight());
}

// SameNumbersLaterDate has a larger date but equal numbers, so it is read and still not newer.
// DocumentType fails the DTD check, NotFoundPage fails as a network error and the oversized record
// exceeds 65536 bytes. None of the three yields a release, because a fresh manager has none to
// repeat.
const RecordCase recordCases[] = {
    {"NextBuild", record(1, 7, 1), 200, true, true},
    {"NextMajor", record(2, 0, 0), 200, true, true},
    {"SameRelease", record(1, 7, 0), 200, true, false},
    {"OlderRelease", record(1, 6, 9), 200, true, false},
    {"SameNumbersLaterDate", record(1, 7, 0, "1893456000000"), 200, true, false},
    {"DocumentType", QByteArray("<?xml version='1.0'?><!DOCTYPE v [<!ENTITY n '9'>]><versions><version><major>&n;"
                                "</major><minor>0</minor><build>0</build></version></versions>"),
     200, false, false},
    {"NotFoundPage", QByteArray("<html><body><h1>404 Not Found</h1></body></html>"), 404, false, false},
    {"OverSixtyFourKibibytes", record(9, 0, 0).replace("<description>Fixes", "<description>" + QByteArray(70000, 'x')),
     200, false, false},
};

// Each case's test name is its name field.
INSTANTIATE_TEST_SUITE_P(Records, VersionRecord, ::testing::ValuesIn(recordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionLive, IdentityArrivesExactlyAsGiven)
{
    serve(record(1, 7, 0));
    // The singleton carries this system's identity, compared against the same source it was built
    // from.
    VersionManager* system = VersionManager::getInstance();
    EXPECT_EQ(system->getModel(), session_manager::ClientInformationFunctor::osModel());
    EXPECT_EQ(system->getBrand(), session_manager::ClientInformationFunctor::osBrand());
    EXPECT_EQ(system->getBranch(), session_manager::ClientInformationFunctor::osBranch());
    system->setQueryTimeout(test_support::scaled(5000));
    system->startup();
    ASSERT_TRUE(query(*system).arrived);
    system->shutdown();

    // Reserved query characters (&, =, #, +, % and spaces) that would split or cut the query if
    // they were sent unencoded.
    VersionManager odd(QStringLiteral("Linux"), QStringLiteral("a&b=c"),
                       QStringLiteral("Debian GNU/Linux 12 (bookworm) #1+2 100%"));
    odd.setQueryTimeout(test_support::scaled(5000));
    odd.startup();
    ASSERT_TRUE(query(odd).arrived);

    const QList<QJsonObject> seen = requests();
    // One request from each manager, in order.
    ASSERT_EQ(seen.size(), 2);
    for (const QJsonObject& request : seen) {
        EXPECT_EQ(request.value("path").toString(), QStringLiteral("/dbrequests/vm_latest_version.php"));
        // startsWith, because the Host header carries the stub's non-default port.
        EXPECT_TRUE(request.value("host").toString().startsWith(QStringLiteral("services.velmora.test")))
            << request.value("host").toString().toStdString();
    }
    const QJsonObject first = seen.at(0).value("query").toObject();
    EXPECT_EQ(first.value("model").toString(), session_manager::ClientInformationFunctor::osModel());
    EXPECT_EQ(first.value("brand").toString(), session_manager::ClientInformationFunctor::osBrand());
    EXPECT_EQ(first.value("branch").toString(), session_manager::ClientInformationFunctor::osBranch());
    const QJsonObject second = seen.at(1).value("query").toObject();
    // The stub decodes each value, so equality shows that the percent-encoding round-trips.
    EXPECT_EQ(second.value("model").toString(), QStringLiteral("Debian GNU/Linux 12 (bookworm) #1+2 100%"));
    EXPECT_EQ(second.value("brand").toString(), QStringLiteral("a&b=c"));
    EXPECT_EQ(second.value("branch").toString(), QStringLiteral("Linux"));
}

TEST_F(VersionLive, RefusedConnectionIsNothingNewer)
{
    // Nothing listens on a free port, so the connection is refused and the failure branch
    // announces the still-empty last release.
    pointAt(peers::freePort());
    VersionManager manager(QStringLiteral("Linux"), QStringLiteral("debian"), QStringLiteral("Debian 12"));
    manager.setQueryTimeout(test_support::scaled(5000));
    manager.startup();
    const Announcement announcement = query(manager);
    ASSERT_TRUE(announcement.arrived);
    EXPECT_FALSE(announcement.newer);
    EXPECT_FALSE(announcement.version);
}

TEST_F(VersionLive, ShutdownDuringAQueryThenStartupQueriesAgain)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    // The operating system completes TCP connects into the listen backlog, so the query stalls
    // after connecting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    pointAt(silent.serverPort());
    VersionManager manager(QStringLiteral("Linux"), QStringLiteral("debian"), QStringLiteral("Debian 12"));
    // Long enough that the transfer timeout cannot end the query before shutdown does.
    manager.setQueryTimeout(30000);
    manager.startup();
    QSignalSpy received(&manager, &VersionManager::notifyVersionReceived);
    manager.checkVersion(peers::prosody().domain, QString());
    ASSERT_TRUE(manager.isQueryInFlight());
    // Waiting for the connection makes sure the query is really under way when shutdown runs.
    ASSERT_TRUE(test_support::waitUntil([&] { return silent.hasPendingConnections(); }, 30000));
    manager.shutdown();
    // Gives the aborted reply time to emit; abortQuery disconnected it first, so nothing may
    // arrive.
    test_support::waitPeriod(100);
    EXPECT_EQ(received.count(), 0);

    serve(record(1, 8, 0));
    // A stale in-flight mark would make this query return at once; shutdown must have cleared it.
    manager.startup();
    const Announcement announcement = query(manager);
    ASSERT_TRUE(announcement.arrived);
    // 1.8.0 sorts above the running 1.7.0.
    EXPECT_TRUE(announcement.newer);
    ASSERT_TRUE(announcement.version);
    EXPECT_EQ(announcement.version->versioToString(), QStringLiteral("1.8.0"));
}

} // namespace
