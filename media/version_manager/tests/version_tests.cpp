// Reading a release record and ordering releases: which texts give a
// release and with what fields, and that only the numbers order them.
#include "version_manager/version.h"
#include "version_manager/versionmanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using version_manager::Version;
using version_manager::VersionManager;

namespace {

// One record and what reading it should give; when read is false, the remaining fields are not
// checked.
struct RecordCase {
    const char* name;
    const char* xml;
    bool read;
    int major;
    int minor;
    int build;
    qint64 releaseSeconds;
    bool tested;
};

// Lets gtest show a case by its name field instead of dumping the struct's bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordReading : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(RecordReading, GivesTheReleaseOrNone)
{
    const auto version = VersionManager::xmlToVersion(QByteArray(GetParam().xml));
    // First checks whether a release came back at all; the ASSERT ends the case, so the fields of
    // a missing release are never read.
    ASSERT_EQ(static_cast<bool>(version), GetParam().read);
    if (!version)
        return;
    EXPECT_EQ(version->getMajor(), GetParam().major);
    EXPECT_EQ(version->getMinor(), GetParam().minor);
    EXPECT_EQ(version->getBuild(), GetParam().build);
    // The date is compared in whole seconds: the Full record's 1226433600123 is expected as
    // 1226433600, while ShortDate's 12 is expected back as 12.
    EXPECT_EQ(version->getReleaseDate().toSecsSinceEpoch(), GetParam().releaseSeconds);
    EXPECT_EQ(version->isTested(), GetParam().tested);
}

// Missing fields are expected as 0 and false. Only the lowercase text "true" marks a release
// tested. A field that is not a number reads as 0 without losing its neighbours. The version
// element must sit below the root and appear exactly once. Any document type declaration makes the
// whole record unreadable.
const RecordCase recordCases[] = {
    {"Full", "<r><version><major>1</major><minor>7</minor><build>1</build><releasedate>1226433600123</releasedate>"
             "<tested>true</tested><language>es</language></version></r>", true, 1, 7, 1, 1226433600, true},
    {"Nested", "<a><b><version><major>2</major></version></b></a>", true, 2, 0, 0, 0, false},
    {"TestedInCapitals", "<r><version><major>1</major><tested>TRUE</tested></version></r>", true, 1, 0, 0, 0, false},
    {"TestedAsDigit", "<r><version><tested>1</tested></version></r>", true, 0, 0, 0, 0, false},
    {"ShortDate", "<r><version><releasedate>12</releasedate></version></r>", true, 0, 0, 0, 12, false},
    {"NotANumber", "<r><version><major>x</major><minor>3</minor></version></r>", true, 0, 3, 0, 0, false},
    {"RootIsTheVersion", "<version><major>3</major></version>", false, 0, 0, 0, 0, false},
    {"TwoVersions", "<r><version/><version/></r>", false, 0, 0, 0, 0, false},
    {"NoVersion", "<r><release/></r>", false, 0, 0, 0, 0, false},
    {"NotXml", "404 Not Found", false, 0, 0, 0, 0, false},
    {"DocumentType", "<!DOCTYPE r [<!ENTITY big 'x'>]><r><version><major>&big;</major></version></r>", false, 0,
     0, 0, 0, false},
    {"ExternalEntity", "<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><r><version>&e;</version></r>", false,
     0, 0, 0, 0, false},
};

// The name generator makes each case's name the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Records, RecordReading, ::testing::ValuesIn(recordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The release date, the tested flag and the language vary alongside the numbers, to show that only
// major, minor and build decide the order.
TEST(VersionOrder, OnlyTheNumbersCount)
{
    const QDateTime early = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDateTime late = QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
    const Version running(1, 7, 0, early, true, "en", QUrl(), QString());
    EXPECT_TRUE(running < Version(1, 7, 1, early, true, "en", QUrl(), QString()));
    EXPECT_TRUE(running < Version(2, 0, 0, early, true, "en", QUrl(), QString()));
    // The same 1.7.0 with a later date, untested and in another language, is not greater than the
    // running version.
    EXPECT_FALSE(running < Version(1, 7, 0, late, false, "de", QUrl(), QString()));
    // 1.6.9 stays below 1.7.0 even with the later date, checked from both sides of the comparison.
    EXPECT_FALSE(running < Version(1, 6, 9, late, true, "en", QUrl(), QString()));
    EXPECT_TRUE(Version(1, 6, 9, late, true, "en", QUrl(), QString()) < running);
    // versioToString joins all three numbers. toString shows major.minor and the build apart, NOT
    // TESTED for an untested release, and ends with the url followed by two spaces and a dash.
    EXPECT_EQ(running.versioToString(), QStringLiteral("1.7.0"));
    EXPECT_EQ(Version(1, 7, 0, early, false, "en", QUrl("https://d.velmora.test/"), QString()).toString(),
              QStringLiteral("Version: 1.7 - Build: 0 - NOT TESTED - Language: en - Url: https://d.velmora.test/  - "));
}

// Covers the manager's built-in running version and a check on a freshly built manager, which is
// expected to start no query, store no version and emit nothing.
TEST(VersionManagerState, RunningVersionAndRefusalsWhileStopped)
{
    VersionManager manager(QStringLiteral("Linux"), QStringLiteral("debian"), QStringLiteral("Debian 12"));
    const Version running = manager.getCurrentVersion();
    EXPECT_EQ(running.versioToString(), QStringLiteral("1.7.0"));
    EXPECT_EQ(running.getReleaseDate().toSecsSinceEpoch(), 1226433600);
    EXPECT_TRUE(running.isTested());
    QSignalSpy received(&manager, &VersionManager::notifyVersionReceived);
    manager.checkVersion(QStringLiteral("velmora.test"), QString());
    EXPECT_FALSE(manager.isQueryInFlight());
    EXPECT_FALSE(manager.getLastVersion());
    EXPECT_EQ(received.count(), 0);
}

} // namespace
