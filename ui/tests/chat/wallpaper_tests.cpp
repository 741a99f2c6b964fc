// Chat wallpapers on a real account database (the process's persistence
// manager over a throw-away folder): the size bounds of a picked file and
// the message a refused one shows, keys with "*", saving twice, a save the
// database refuses, the global wallpaper's signals, the cache's budget and
// its eviction, and a picture larger than the budget.
#include "testsupport.h"

#include "object_library/jabberid.h"
#include "persistence/chatwallpapercontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "ui/chat/chatwallpapercontroller.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using desktop_ui::ChatWallpaperController;

namespace {

// Builds a shared address from text, the form every controller call here takes for a contact or
// the signed-in account.
std::shared_ptr<object_library::JabberId> jid(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// A pixmap filled with one colour; its size is what the tests compare after a save, a read or a
// cache insert.
QPixmap picture(int width, int height, const QColor& colour = Qt::darkCyan)
{
    QPixmap made(width, height);
    made.fill(colour);
    return made;
}

// The controller is a process-wide singleton, so its cache, file picker and address provider
// outlive each test; the fixture clears them on both ends.
ChatWallpaperController* wallpapers()
{
    return ChatWallpaperController::getInstance();
}

// The account the database is opened for; per the global-save test, it is also the key under which
// the global wallpaper's row and cache entry are stored.
const QString kAccount = QStringLiteral("me@velmora.test");

class Wallpapers : public ::testing::Test
{
protected:
    // Points the persistence manager at the throw-away folder and the test account, starts it,
    // then resets the controller's shared state.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // The folder and account setters are on the implementation type, so a manager of any other
        // type fails the cast and the test stops here.
        auto* manager = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_NE(manager, nullptr);
        manager->setDataFolderProvider([path = m_data.path()] { return path; });
        manager->setAccountJidProvider([] { return kAccount; });
        QSignalSpy success(manager, &persistence::PersistenceManager::notifyStartupSuccess);
        manager->startup();
        // The spy is read right after startup with no wait, so success must be signalled inside
        // the startup call itself.
        ASSERT_EQ(success.count(), 1);
        // Kept only after a successful startup, so TearDown shuts down only a manager that
        // started.
        m_manager = manager;
        wallpapers()->clearCache();
        // The lambda reads m_signedIn at every call, so a test that resets that member changes
        // what the controller sees from then on.
        wallpapers()->setSignedInAddressProvider([this] { return m_signedIn; });
    }

    // The providers are cleared because the address lambda captures this fixture, which is
    // destroyed after TearDown; fixture-less tests later in the run must not call it.
    void TearDown() override
    {
        wallpapers()->clearCache();
        wallpapers()->setSignedInAddressProvider(nullptr);
        wallpapers()->setFilePicker(nullptr);
        if (m_manager)
            m_manager->shutdown();
        // Drops the test's own connection name, so the next test's run adds a fresh connection to
        // its own folder.
        QSqlDatabase::removeDatabase(QStringLiteral("wallpaper-test"));
    }

    // The database file the manager keeps for kAccount inside the throw-away folder; run opens the
    // same file beside the manager's own connection.
    QString databasePath() const
    {
        return m_data.path() + QLatin1Char('/') + persistence::PersistenceManagerImplementation::databaseFileName(kAccount);
    }

    // Runs a statement over a connection of the test's own.
    QVariant run(const QString& statement)
    {
        // One named connection per test: added on the first call, reused on later ones.
        QSqlDatabase database = QSqlDatabase::contains(QStringLiteral("wallpaper-test"))
                                    ? QSqlDatabase::database(QStringLiteral("wallpaper-test"))
                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wallpaper-test"));
        database.setDatabaseName(databasePath());
        if (!database.isOpen())
            EXPECT_TRUE(database.open());
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        // Returns the first column of the first row, or an invalid QVariant for statements with no
        // rows, such as CREATE TRIGGER or DELETE; "SELECT count(*) ..." after one save gives 1.
        return query.next() ? query.value(0) : QVariant();
    }

    QTemporaryDir m_data;
    persistence::PersistenceManagerImplementation* m_manager = nullptr;
    // A full address with a resource; the stored global row carries the bare kAccount instead.
    std::shared_ptr<object_library::JabberId> m_signedIn = jid(kAccount + QStringLiteral("/desk"));
};

// ------------------------------------------------------------------ bounds

struct BoundsCase
{
    const char* name;
    int width;
    int height;
    ChatWallpaperController::WallpaperFileError verdict;
    // The message a person sees; empty: none.
    const char* message;
};

// Lets GoogleTest print a case by its name rather than as raw bytes.
void PrintTo(const BoundsCase& bounds, std::ostream* os)
{
    *os << bounds.name;
}

// A plain parameterised test without the database fixture: only the file check and the dialog are
// exercised.
class WallpaperFile : public ::testing::TestWithParam<BoundsCase>
{
protected:
    QTemporaryDir folder;
};

TEST_P(WallpaperFile, IsJudgedByItsSize)
{
    const BoundsCase& bounds = GetParam();
    const QString path = folder.filePath(QStringLiteral("picked.png"));
    // A width of zero marks the not-an-image case, for which a text file is written under a
    // picture's name.
    if (bounds.width > 0)
        ASSERT_TRUE(picture(bounds.width, bounds.height).save(path, "PNG"));
    else {
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all");
    }
    EXPECT_EQ(wallpapers()->isFileValid(path), bounds.verdict);

    // The picker stands in for the person's choice and returns this path to the dialog.
    wallpapers()->setFilePicker([path] { return path; });
    QString shown;
    // A refused file is expected to raise a modal box while openWallpaperDialog blocks; the queued
    // callback runs inside that box's loop, records "title|text" and accepts it, e.g. "Image
    // error|...larger than 48x48 pixels." for OneTooNarrow.
    if (bounds.verdict != ChatWallpaperController::Acceptable)
        QTimer::singleShot(0, [&shown] {
        ASSERT_TRUE(test_support::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->windowTitle() + QLatin1Char('|') + box->text();
        box->accept();
    });
    const QPixmap picked = wallpapers()->openWallpaperDialog();
    wallpapers()->setFilePicker(nullptr);
    if (bounds.verdict == ChatWallpaperController::Acceptable) {
        EXPECT_EQ(picked.size(), QSize(bounds.width, bounds.height));
        // An accepted file must leave no modal box open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    } else {
        EXPECT_TRUE(picked.isNull());
        EXPECT_EQ(shown, QString::fromUtf8(bounds.message));
    }
}

// Both bounds are inclusive: 48x48 and 1440x900 pass, and one pixel past either dimension fails.
// At 30x1000 the width is too small and the height too large at once, and the expected verdict is
// TooSmall. A file that is not a picture gets the box without a size line.
INSTANTIATE_TEST_SUITE_P(
    Table, WallpaperFile,
    ::testing::Values(
        BoundsCase{"SmallestIn", 48, 48, ChatWallpaperController::Acceptable, ""},
        BoundsCase{"LargestIn", 1440, 900, ChatWallpaperController::Acceptable, ""},
        BoundsCase{"OneTooNarrow", 47, 48, ChatWallpaperController::TooSmall,
                   "Image error|The image you selected cannot be set as a wallpaper.\nThe image must be larger than 48x48 pixels."},
        BoundsCase{"OneTooWide", 1441, 900, ChatWallpaperController::TooLarge,
                   "Image error|The image you selected cannot be set as a wallpaper.\nThe image must be smaller than 1440x900 pixels."},
        BoundsCase{"OneTooHigh", 1440, 901, ChatWallpaperController::TooLarge,
                   "Image error|The image you selected cannot be set as a wallpaper.\nThe image must be smaller than 1440x900 pixels."},
        BoundsCase{"NarrowAndHighIsTooSmall", 30, 1000, ChatWallpaperController::TooSmall,
                   "Image error|The image you selected cannot be set as a wallpaper.\nThe image must be larger than 48x48 pixels."},
        BoundsCase{"NotAnImage", 0, 0, ChatWallpaperController::NotAnImage,
                   "Image error|The image you selected cannot be set as a wallpaper."}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// An empty path is judged Acceptable by isFileValid, yet the dialog still gives a null picture and
// shows no box; cancelling is told apart by the empty path, not by the verdict.
TEST(WallpaperDialog, CancellingShowsNothingAndGivesNoPicture)
{
    wallpapers()->setFilePicker([] { return QString(); });
    EXPECT_EQ(wallpapers()->isFileValid(QString()), ChatWallpaperController::Acceptable);
    EXPECT_TRUE(wallpapers()->openWallpaperDialog().isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    wallpapers()->setFilePicker(nullptr);
}

// ------------------------------------------------------------------ stored

TEST_F(Wallpapers, AStarInTheAddressIsStoredAsPercent)
{
    // The address has both a "*" and a resource; the stored key drops the resource and turns the
    // star into "%".
    const auto starred = jid(QStringLiteral("a*b@velmora.test/x"));
    ASSERT_TRUE(wallpapers()->saveContactWallpaper(picture(60, 50), starred));
    EXPECT_EQ(run(QStringLiteral("SELECT contactBareJid FROM chatWallpapers")).toString(), QStringLiteral("a%b@velmora.test"));
    // A cold cache makes the lookup below read the row back through the same key mapping, from the
    // bare starred address.
    wallpapers()->clearCache();
    const auto back = wallpapers()->getContactWallpaper(jid(QStringLiteral("a*b@velmora.test")));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back->size(), QSize(60, 50));
}

TEST_F(Wallpapers, TwoGlobalSavesLeaveOneRowAndOneCacheEntry)
{
    QSignalSpy saved(wallpapers(), &ChatWallpaperController::notifyGobalWallpaperSaved);
    wallpapers()->saveGlobalWallpaper(picture(100, 80, Qt::red));
    wallpapers()->saveGlobalWallpaper(picture(120, 90, Qt::blue));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    EXPECT_TRUE(saved.at(1).at(0).toBool());
    EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM chatWallpapers")).toInt(), 1);
    EXPECT_EQ(run(QStringLiteral("SELECT contactBareJid FROM chatWallpapers")).toString(), kAccount);
    EXPECT_TRUE(wallpapers()->isCached(kAccount));
    // The cache is charged the stored blob's byte length, not the pixmap's pixel memory.
    const int stored = run(QStringLiteral("SELECT length(wallpaper) FROM chatWallpapers")).toInt();
    EXPECT_EQ(wallpapers()->usedCacheMemory(), stored);
    ASSERT_FALSE(wallpapers()->getGlobalWallpaper().isNull());
    EXPECT_EQ(wallpapers()->getGlobalWallpaper()->size(), QSize(120, 90));
}

// The database refuses the new row: the old one stays, stored and shown.
TEST_F(Wallpapers, ARefusedSaveKeepsTheOldWallpaperAndSaysSo)
{
    wallpapers()->saveGlobalWallpaper(picture(100, 80, Qt::red));
    const QByteArray before = run(QStringLiteral("SELECT wallpaper FROM chatWallpapers")).toByteArray();
    ASSERT_FALSE(before.isEmpty());
    // Created over the test's connection to the same SQLite file, so the manager's later inserts
    // into that table abort.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON chatWallpapers BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    QSignalSpy saved(wallpapers(), &ChatWallpaperController::notifyGobalWallpaperSaved);
    wallpapers()->saveGlobalWallpaper(picture(120, 90, Qt::blue));
    ASSERT_EQ(saved.size(), 1);
    // The single signal carries false; the row bytes, the cached picture and, after a cold reload,
    // the stored picture all stay the old 100x80.
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(run(QStringLiteral("SELECT wallpaper FROM chatWallpapers")).toByteArray(), before);
    ASSERT_FALSE(wallpapers()->getGlobalWallpaper().isNull());
    EXPECT_EQ(wallpapers()->getGlobalWallpaper()->size(), QSize(100, 80));
    wallpapers()->clearCache();
    ASSERT_TRUE(wallpapers()->hasGlobalWallpaper());
    ASSERT_FALSE(wallpapers()->getGlobalWallpaper().isNull());
    EXPECT_EQ(wallpapers()->getGlobalWallpaper()->size(), QSize(100, 80));
}

TEST_F(Wallpapers, RemovingTheGlobalOneAlwaysSignals)
{
    QSignalSpy removed(wallpapers(), &ChatWallpaperController::notifyGlobalWallpaperRemoved);
    // Signalled even when nothing was stored.
    wallpapers()->removeGlobalWallpaper();
    EXPECT_EQ(removed.size(), 1);
    wallpapers()->saveGlobalWallpaper(picture(100, 80));
    wallpapers()->removeGlobalWallpaper();
    EXPECT_EQ(removed.size(), 2);
    EXPECT_FALSE(wallpapers()->hasGlobalWallpaper());
    EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM chatWallpapers")).toInt(), 0);
    EXPECT_EQ(wallpapers()->usedCacheMemory(), 0);
}

TEST_F(Wallpapers, WithoutASignedInAddressThereIsNone)
{
    // The provider now returns null: no global wallpaper is found, and a save signals false and
    // writes no row.
    m_signedIn.reset();
    QSignalSpy saved(wallpapers(), &ChatWallpaperController::notifyGobalWallpaperSaved);
    EXPECT_FALSE(wallpapers()->hasGlobalWallpaper());
    EXPECT_TRUE(wallpapers()->getGlobalWallpaper().isNull());
    wallpapers()->saveGlobalWallpaper(picture(100, 80));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM chatWallpapers")).toInt(), 0);
}

// A cold cache reads the stored picture once and answers from memory after.
TEST_F(Wallpapers, AColdCacheLoadsTheStoredPictureOnce)
{
    wallpapers()->saveGlobalWallpaper(picture(100, 80));
    wallpapers()->clearCache();
    ASSERT_TRUE(wallpapers()->hasGlobalWallpaper());
    // hasGlobalWallpaper on a cold cache already loads the picture into the cache.
    EXPECT_TRUE(wallpapers()->isCached(kAccount));
    const auto first = wallpapers()->getGlobalWallpaper();
    run(QStringLiteral("DELETE FROM chatWallpapers"));
    // The row is gone, yet the same shared pointer comes back, so the second read never reaches
    // the database.
    EXPECT_EQ(wallpapers()->getGlobalWallpaper(), first);
}

// ------------------------------------------------------------------- cache

TEST_F(Wallpapers, TheBudgetIsFilledExactlyThenTheLeastRecentlyUsedGoes)
{
    const int budget = ChatWallpaperController::MaxWallpaperCachePixmapDataMem;
    const QString a = QStringLiteral("a@velmora.test");
    const QString b = QStringLiteral("b@velmora.test");
    const QString c = QStringLiteral("c@velmora.test");
    const QString d = QStringLiteral("d@velmora.test");
    // Costs are passed explicitly and are independent of the pixmap's size: budget/2 + (budget/2 -
    // 728) + 728 equals the budget, and nothing is evicted, so a full budget is allowed.
    wallpapers()->insertIntoCache(a, picture(50, 50), budget / 2);
    wallpapers()->insertIntoCache(b, picture(50, 50), budget / 2 - 728);
    // 728 bytes below the budget: 728 more fill it exactly.
    wallpapers()->insertIntoCache(c, picture(50, 50), 728);
    EXPECT_EQ(wallpapers()->usedCacheMemory(), budget);
    EXPECT_TRUE(wallpapers()->isCached(a) && wallpapers()->isCached(b) && wallpapers()->isCached(c));

    // Reading "a" makes "b" the least recently used; one byte more makes it
    // go, and only it.
    ASSERT_FALSE(wallpapers()->getContactWallpaper(jid(a)).isNull());
    // The total would be budget + 1; evicting b, the least recently used, frees budget/2 - 728,
    // which is enough, so a, c and d stay.
    wallpapers()->insertIntoCache(d, picture(50, 50), 1);
    EXPECT_FALSE(wallpapers()->isCached(b));
    EXPECT_TRUE(wallpapers()->isCached(a));
    EXPECT_TRUE(wallpapers()->isCached(c));
    EXPECT_TRUE(wallpapers()->isCached(d));
    EXPECT_EQ(wallpapers()->usedCacheMemory(), budget / 2 + 728 + 1);

    // An entry replaced under its key counts once.
    wallpapers()->insertIntoCache(d, picture(50, 50), 5);
    EXPECT_EQ(wallpapers()->usedCacheMemory(), budget / 2 + 728 + 5);
    wallpapers()->removeFromCache(d);
    // Removing a key that is no longer cached changes nothing.
    wallpapers()->removeFromCache(d);
    EXPECT_EQ(wallpapers()->usedCacheMemory(), budget / 2 + 728);
}

TEST_F(Wallpapers, ReadingAPictureMakesItRecent)
{
    const int budget = ChatWallpaperController::MaxWallpaperCachePixmapDataMem;
    wallpapers()->saveContactWallpaper(picture(60, 60), jid(QStringLiteral("old@velmora.test")));
    wallpapers()->insertIntoCache(QStringLiteral("other"), picture(50, 50), 1000);
    ASSERT_FALSE(wallpapers()->getContactWallpaper(jid(QStringLiteral("old@velmora.test"))).isNull());
    // The cost is chosen to overshoot the budget by exactly one byte; evicting "other" (1000
    // bytes, least recent since the read) frees enough, so the saved wallpaper stays.
    wallpapers()->insertIntoCache(QStringLiteral("big"), picture(50, 50), budget - wallpapers()->usedCacheMemory() + 1);
    EXPECT_FALSE(wallpapers()->isCached(QStringLiteral("other")));
    EXPECT_TRUE(wallpapers()->isCached(QStringLiteral("old@velmora.test")));
}

// A picture larger than the whole budget still shows; it is only not kept.
TEST_F(Wallpapers, APictureOverTheBudgetStillShows)
{
    const int budget = ChatWallpaperController::MaxWallpaperCachePixmapDataMem;
    wallpapers()->insertIntoCache(QStringLiteral("kept"), picture(50, 50), 100);
    // A cost above the whole budget returns the picture but caches nothing and evicts nothing:
    // "kept" and its 100 bytes remain.
    const auto shown = wallpapers()->insertIntoCache(QStringLiteral("huge"), picture(70, 40), budget + 1);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->size(), QSize(70, 40));
    EXPECT_FALSE(wallpapers()->isCached(QStringLiteral("huge")));
    EXPECT_TRUE(wallpapers()->isCached(QStringLiteral("kept")));
    EXPECT_EQ(wallpapers()->usedCacheMemory(), 100);
}

// A stored picture whose bytes exceed the budget (a row written by other
// means: a wallpaper picked here is never that large) is read from the
// store every time, and shown every time.
TEST_F(Wallpapers, AStoredPictureOverTheBudgetIsShownUncached)
{
    // Random pixels from a fixed-seed linear congruential generator keep a quality-100 JPEG from
    // compressing below the budget; the same seed gives the same bytes on every run.
    QImage noise(2600, 1600, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The alpha byte is forced opaque; the upper bits of the seed fill the colour
            // channels.
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(noise.save(&buffer, "JPG", 100));
    ASSERT_GT(bytes.size(), ChatWallpaperController::MaxWallpaperCachePixmapDataMem) << "the noise compressed too well";
    // Written through the container directly, past the controller's size checks, which would
    // refuse a picture this large.
    ASSERT_TRUE(m_manager->getChatWallpaperContainer()->replaceWallpaper(QStringLiteral("wide@velmora.test"), bytes));

    wallpapers()->insertIntoCache(QStringLiteral("kept"), picture(50, 50), 100);
    EXPECT_TRUE(wallpapers()->hasContactWallpaper(jid(QStringLiteral("wide@velmora.test"))));
    const auto shown = wallpapers()->getContactWallpaper(jid(QStringLiteral("wide@velmora.test")));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->size(), QSize(2600, 1600));
    // Read and shown from the store, yet not cached, and the earlier entry is untouched.
    EXPECT_FALSE(wallpapers()->isCached(QStringLiteral("wide@velmora.test")));
    EXPECT_TRUE(wallpapers()->isCached(QStringLiteral("kept")));
    EXPECT_EQ(wallpapers()->usedCacheMemory(), 100);
}

} // namespace
