// The system's zone named in TZ: when it is named, and local times following
// the zone file as it is changed the ways systems change it. The zones are
// compiled by the C library's own zic into a folder of the test's.
#include "internationalization/localtimezone.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>

#include <unistd.h>

using internationalization::LocalTimeZone;

namespace {

const qint64 NOON_2024 = 1718452800000; // 2024-06-15T12:00:00Z

int localOffsetHours()
{
    return QDateTime::fromMSecsSinceEpoch(NOON_2024, Qt::LocalTime).offsetFromUtc() / 3600;
}

class ZoneFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_tz = qgetenv("TZ");
        qunsetenv("TZ");
        ASSERT_TRUE(m_dir.isValid());
        const QString zic = QStandardPaths::findExecutable(QStringLiteral("zic"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                            QStringLiteral("/usr/bin")});
        ASSERT_FALSE(zic.isEmpty()) << "zic (the C library's zone compiler) is missing";
        QFile rules(m_dir.filePath(QStringLiteral("rules")));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        rules.write("Zone Test/Plus3 3:00 - +03\nZone Test/Minus5 -5:00 - -05\n");
        rules.close();
        ASSERT_EQ(QProcess::execute(zic, {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("zones")),
                                          rules.fileName()}),
                  0);
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("etc"))));
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
    }

    QString zone(const char* name) const { return m_dir.filePath(QStringLiteral("zones/Test/") + QLatin1String(name)); }
    QString localtime() const { return m_dir.filePath(QStringLiteral("etc/localtime")); }
    QString folder() const { return m_dir.filePath(QStringLiteral("etc")); }

    QTemporaryDir m_dir;
    bool m_hadTz = false;
    QByteArray m_tz;
};

TEST_F(ZoneFile, IsNamedOnlyWhenTzIsUnsetAndTheFileExists)
{
    ASSERT_TRUE(QFile::link(zone("Plus3"), localtime()));

    qputenv("TZ", "");
    EXPECT_FALSE(LocalTimeZone::pinSystemZone(localtime()));
    EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
    EXPECT_EQ(qgetenv("TZ"), QByteArray());

    qputenv("TZ", "Europe/Madrid");
    EXPECT_FALSE(LocalTimeZone::pinSystemZone(localtime()));
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Madrid"));
    EXPECT_FALSE(LocalTimeZone(nullptr, localtime()).isFollowing());

    qunsetenv("TZ");
    EXPECT_FALSE(LocalTimeZone::pinSystemZone(m_dir.filePath(QStringLiteral("etc/missing"))));
    EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));

    EXPECT_TRUE(LocalTimeZone::pinSystemZone(localtime()));
    EXPECT_EQ(qgetenv("TZ"), ':' + QFile::encodeName(localtime()));
    EXPECT_TRUE(LocalTimeZone::isPinned(localtime()));
    EXPECT_EQ(localOffsetHours(), 3);
}

// How a zone file is changed: made anew beside it and renamed over it (as
// the system's time settings do with the link), removed and made again, or
// rewritten in place.
struct ZoneChange {
    const char* name;
    bool asLink;
    void (*change)(const QString& localtime, const QString& newZone);
};

void PrintTo(const ZoneChange& c, std::ostream* os)
{
    *os << c.name;
}

void makeZoneFile(const QString& at, const QString& zone, bool asLink)
{
    if (asLink) {
        ASSERT_TRUE(QFile::link(zone, at));
    } else {
        ASSERT_TRUE(QFile::copy(zone, at));
    }
}

// Made anew beside the old file and renamed over it.
void renameOver(const QString& localtime, const QString& zone, bool asLink)
{
    const QString fresh = localtime + QStringLiteral(".new");
    makeZoneFile(fresh, zone, asLink);
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(localtime).constData()), 0);
}

const ZoneChange ZONE_CHANGES[] = {
    {"LinkRenamedOver", true, [](const QString& localtime, const QString& zone) { renameOver(localtime, zone, true); }},
    {"LinkRemovedAndMadeAgain", true,
     [](const QString& localtime, const QString& zone) {
         ASSERT_TRUE(QFile::remove(localtime));
         QCoreApplication::processEvents();
         ASSERT_TRUE(QFile::link(zone, localtime));
     }},
    {"CopyRenamedOver", false, [](const QString& localtime, const QString& zone) { renameOver(localtime, zone, false); }},
    {"FileRewrittenInPlace", false,
     [](const QString& localtime, const QString& zone) {
         QFile source(zone);
         ASSERT_TRUE(source.open(QIODevice::ReadOnly));
         const QByteArray bytes = source.readAll();
         QFile target(localtime);
         ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
         ASSERT_EQ(target.write(bytes), bytes.size());
         ASSERT_TRUE(target.flush());
         // The library tells a rewritten file by its whole second of change:
         // each rewrite here is a later second, as one by hand would be.
         static int rewrites = 0;
         ASSERT_TRUE(target.setFileTime(QDateTime::currentDateTime().addSecs(10 * ++rewrites),
                                        QFileDevice::FileModificationTime));
     }},
};

class ZoneFileChanged : public ZoneFile, public ::testing::WithParamInterface<ZoneChange>
{
};

TEST_P(ZoneFileChanged, LocalTimesFollowTheNewZone)
{
    const ZoneChange& c = GetParam();
    makeZoneFile(localtime(), zone("Plus3"), c.asLink);
    ASSERT_TRUE(LocalTimeZone::pinSystemZone(localtime()));
    ASSERT_EQ(localOffsetHours(), 3);

    LocalTimeZone follower(nullptr, localtime());
    ASSERT_TRUE(follower.isFollowing());
    QSignalSpy changed(&follower, &LocalTimeZone::zoneChanged);

    // Another file of the folder changing is not a change of zone.
    QFile other(folder() + QStringLiteral("/hostname"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("somewhere\n");
    other.close();
    test_support::waitPeriod(200);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(localOffsetHours(), 3);

    c.change(localtime(), zone("Minus5"));
    EXPECT_TRUE(test_support::waitUntil([&] { return localOffsetHours() == -5; }))
        << "TZ=" << qgetenv("TZ").toStdString();
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(LocalTimeZone::isPinned(localtime()));

    // And back again: the second change is seen as well.
    c.change(localtime(), zone("Plus3"));
    EXPECT_TRUE(test_support::waitUntil([&] { return localOffsetHours() == 3; }))
        << "TZ=" << qgetenv("TZ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, ZoneFileChanged, ::testing::ValuesIn(ZONE_CHANGES),
                         [](const ::testing::TestParamInfo<ZoneChange>& info) { return info.param.name; });

} // namespace
