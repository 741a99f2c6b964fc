// The picture helpers of the display toolkit and the folders it remembers
// per account.
#include "ui/toolkit/displaytoolkit.h"

#include "persistence/persistencemanagerimplementation.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using desktop_ui::DisplayToolKit;

namespace {

// Exercises the DisplayToolKit singleton, reached through this helper, in two groups. The picture
// helpers (grayscale conversion, cover-style cropping, encoding to bytes) are checked on tiny
// synthetic pixmaps. The remembered-folder calls read and write per-account settings through the
// persistence manager, which the folder fixture points at a temporary data folder, starts and
// shuts down around each test, so loadLastDirectory and saveLastDirectory work on a fresh store
// every time. DialogAnswer drives the real file dialog from a timer while openAnyFileDialog sits
// in its modal loop, recording the start folder and filters before it accepts or cancels.
DisplayToolKit* toolKit()
{
    return DisplayToolKit::getInstance();
}

// ------------------------------------------------------------ grey pictures

struct GreyCase {
    // name becomes the gtest instance name; in is the fill colour, lighten the flag passed to
    // convertToGrayscale, and out the expected grey together with its alpha.
    const char* name;
    QRgb in;
    bool lighten;
    QRgb out;
};

class GrayscaleTest : public ::testing::TestWithParam<GreyCase>
{
};

TEST_P(GrayscaleTest, WeighsTheColoursAndKeepsAlpha)
{
    const GreyCase& c = GetParam();
    QImage image(2, 1, QImage::Format_ARGB32);
    image.fill(c.in);
    const QImage grey = ui_test::pixels(toolKit()->convertToGrayscale(QPixmap::fromImage(image), c.lighten).toImage());
    ASSERT_EQ(grey.size(), image.size());
    const QRgb pixel = grey.pixel(1, 0);
    // Pixmaps keep their pixels premultiplied: a half transparent value may
    // come back one step off.
    EXPECT_NEAR(qRed(pixel), qRed(c.out), 1);
    // The result must be a true grey, with all three channels equal, and its alpha must be kept
    // exactly.
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qRed(pixel), qBlue(pixel));
    EXPECT_EQ(qAlpha(pixel), qAlpha(c.out));
}

// The rows pin down the weighting: pure red gives 87 and pure green 127, so green counts for more
// than red. Lightening takes 100 to 150, stays capped at 255 for white, keeps a half-transparent
// alpha of 128, and leaves fully transparent black at zero.
INSTANTIATE_TEST_SUITE_P(
    Pixels, GrayscaleTest,
    ::testing::Values(GreyCase{"OpaqueWhite", qRgba(255, 255, 255, 255), false, qRgba(255, 255, 255, 255)},
                      GreyCase{"OpaqueWhiteLightenedIsCapped", qRgba(255, 255, 255, 255), true, qRgba(255, 255, 255, 255)},
                      GreyCase{"Grey", qRgba(100, 100, 100, 255), false, qRgba(100, 100, 100, 255)},
                      GreyCase{"GreyLightened", qRgba(100, 100, 100, 255), true, qRgba(150, 150, 150, 255)},
                      GreyCase{"RedWeighsLeast", qRgba(255, 0, 0, 255), false, qRgba(87, 87, 87, 255)},
                      GreyCase{"GreenWeighsMost", qRgba(0, 255, 0, 255), false, qRgba(127, 127, 127, 255)},
                      GreyCase{"HalfTransparentLightened", qRgba(100, 100, 100, 128), true, qRgba(150, 150, 150, 128)},
                      GreyCase{"TransparentIsNotLightened", qRgba(0, 0, 0, 0), true, qRgba(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.name); });

// picture is the source size, rect the target rectangle's size, and result the size cropPixmap
// must return.
struct CropCase {
    const char* name;
    QSize picture;
    QSize rect;
    QSize result;
};

class CropTest : public ::testing::TestWithParam<CropCase>
{
};

TEST_P(CropTest, ScalesToCoverTheRectangle)
{
    const CropCase& c = GetParam();
    QPixmap picture(c.picture);
    picture.fill(Qt::red);
    // Only the returned size is checked: the source is scaled, keeping its aspect ratio, until it
    // covers the whole rectangle, and the excess is not cut off.
    EXPECT_EQ(toolKit()->cropPixmap(picture, QRect(QPoint(0, 0), c.rect), Qt::SmoothTransformation).size(), c.result);
}

// Worked rows: 100×50 into 40×40 scales by 40/50 to 80×40; 30×60 into 60×60 doubles to 60×120; 3×7
// into 2×2 scales by 2/3 to 2×4.67, truncated to 2×4.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CropTest,
    ::testing::Values(CropCase{"WideIntoSquare", QSize(100, 50), QSize(40, 40), QSize(80, 40)},
                      CropCase{"TallIntoSquare", QSize(30, 60), QSize(60, 60), QSize(60, 120)},
                      CropCase{"SquareIntoWide", QSize(64, 64), QSize(32, 16), QSize(32, 32)},
                      CropCase{"SameSize", QSize(48, 48), QSize(48, 48), QSize(48, 48)},
                      CropCase{"TruncatedTowardZero", QSize(3, 7), QSize(2, 2), QSize(2, 4)}),
    [](const ::testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

TEST(CropTest, NullPictureStaysNull)
{
    // A null source gives back a null pixmap, not one of the rectangle's size.
    EXPECT_TRUE(toolKit()->cropPixmap(QPixmap(), QRect(0, 0, 10, 10), Qt::FastTransformation).isNull());
}

TEST(PixmapBytesTest, EncodesAPictureAndNothingForNull)
{
    // A null pixmap encodes to an empty array instead of a PNG of nothing.
    EXPECT_TRUE(toolKit()->pixmapToByteArray(QPixmap(), "PNG").isEmpty());
    QPixmap picture(5, 3);
    picture.fill(Qt::blue);
    const QByteArray bytes = toolKit()->pixmapToByteArray(picture, "PNG");
    // The bytes must open with the PNG signature and decode back to the same pixels as the source.
    ASSERT_TRUE(bytes.startsWith("\x89PNG"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bytes, "PNG"));
    EXPECT_EQ(ui_test::pixels(decoded), ui_test::pixels(picture.toImage()));
}

// ------------------------------------------------------ remembered folders

// The signed-in account's store: the process-wide persistence manager over
// a throw-away data folder.
class RememberedFolderTest : public ::testing::Test
{
protected:
    // Requires the singleton manager to be the implementation type so its providers can be
    // replaced: the data folder provider returns the temporary folder and the account provider a
    // fixed test identity, and startup must signal success once before any setting is used.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_work.isValid());
        auto* manager = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_NE(manager, nullptr);
        manager->setDataFolderProvider([path = m_data.path()] { return path; });
        manager->setAccountJidProvider([] { return QStringLiteral("folders@velmora.test"); });
        // The spy is attached before startup and checked straight after it without waiting, so the
        // success signal is expected during the startup call itself.
        QSignalSpy success(manager, &persistence::PersistenceManager::notifyStartupSuccess);
        manager->startup();
        ASSERT_EQ(success.count(), 1);
        // Set only after startup succeeded, so TearDown shuts down only a manager that was
        // started.
        m_manager = manager;

        m_pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // Only the throw-away home is ever changed.
        ASSERT_TRUE(m_pictures.startsWith(test_support::testHome())) << m_pictures.toStdString();
        // Created because loadLastDirectory falls back to home when the pictures folder is
        // missing, as MissingPicturesFolderGivesHome checks.
        ASSERT_TRUE(QDir().mkpath(m_pictures));
    }

    void TearDown() override
    {
        if (m_manager)
            m_manager->shutdown();
    }

    QVariant stored(persistence::UserSettingsKey key)
    {
        // Reads the raw stored value without loadLastDirectory's fallbacks, so a test can tell
        // what was actually saved; an invalid QVariant means nothing was stored.
        return m_manager->getUserSettingsContainer()->getValue(key);
    }

    QString makeFolder(const QString& name)
    {
        // Folders are made under the work directory, away from the pictures folder, so a
        // remembered folder can be told apart from the fallback.
        const QString folder = m_work.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_work;
    QString m_pictures;
    persistence::PersistenceManagerImplementation* m_manager = nullptr;
};

TEST_F(RememberedFolderTest, FreshAccountStartsInPicturesOrHome)
{
    // With nothing stored, the upload key starts at home while both picture keys start in the
    // pictures location.
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_UPLOAD_FOLDER), QDir::homePath());
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER), m_pictures);
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_SAVE_PICTURE_FOLDER), m_pictures);
}

TEST_F(RememberedFolderTest, MissingPicturesFolderGivesHome)
{
    ASSERT_TRUE(QDir(m_pictures).removeRecursively());
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER), QDir::homePath());
}

TEST_F(RememberedFolderTest, SavedFileGivesItsFolderUnderItsKeyOnly)
{
    const QString folder = makeFolder(QStringLiteral("holiday"));
    // saveLastDirectory takes a file path and stores its containing folder; the file itself need
    // not exist.
    toolKit()->saveLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER, folder + QStringLiteral("/beach.png"));

    EXPECT_EQ(stored(persistence::LAST_OPEN_PICTURE_FOLDER).toString(), folder);
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER), folder);
    // Saving under the open key leaves the save key at its fallback.
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_SAVE_PICTURE_FOLDER), m_pictures);

    // A cancelled dialog gives an empty path, which changes nothing.
    toolKit()->saveLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER, QString());
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_OPEN_PICTURE_FOLDER), folder);
}

TEST_F(RememberedFolderTest, VanishedFolderFallsBack)
{
    const QString folder = makeFolder(QStringLiteral("gone"));
    // The trailing name is not created, yet its parent folder is what gets stored.
    toolKit()->saveLastDirectory(persistence::LAST_UPLOAD_FOLDER, folder + QStringLiteral("/notes"));
    ASSERT_EQ(toolKit()->loadLastDirectory(persistence::LAST_UPLOAD_FOLDER), folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Once the remembered folder is deleted, loading falls back to home again for the upload key.
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_UPLOAD_FOLDER), QDir::homePath());
}

TEST_F(RememberedFolderTest, OtherKeysAreNoFolders)
{
    const QString folder = makeFolder(QStringLiteral("x"));
    // Captures log output so the rejection messages of both calls can be checked.
    ui_test::LogCapture log;
    // Keys that are not folder keys are refused by both calls: nothing is stored and loading
    // returns an empty string.
    for (persistence::UserSettingsKey key : {persistence::OPEN_TABBED_CHAT_WINDOW, persistence::ROSTER_HASH}) {
        toolKit()->saveLastDirectory(key, folder + QStringLiteral("/file"));
        EXPECT_FALSE(stored(key).isValid()) << int(key);
        EXPECT_EQ(toolKit()->loadLastDirectory(key), QString()) << int(key);
    }
    const QString entries = log.text();
    // Each expected text is matched verbatim, including the digit that follows the function name.
    EXPECT_TRUE(entries.contains(QStringLiteral("saveLastDirectory3: Not a valid directory type"))) << entries.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("loadLastDirectory7: Not a valid directory type"))) << entries.toStdString();
}

// Answers the next file dialog once it is open: records what it showed,
// then picks the file (or cancels with an empty path).
class DialogAnswer
{
public:
    // The zero timer fires only once an event loop runs, which here is the modal loop inside
    // openAnyFileDialog. The lambda captures this, so the object must stay alive until the dialog
    // has been answered.
    explicit DialogAnswer(QString file)
        : m_file(std::move(file))
    {
        QTimer::singleShot(0, [this] { answer(); });
    }

    // Filled in by answer(): the folder the dialog opened in, its name filters, and whether a file
    // dialog was found at all.
    QString directory;
    QStringList filters;
    bool answered = false;

private:
    void answer()
    {
        // Until a file dialog is the active modal widget, answer schedules itself again every 10
        // ms.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        answered = true;
        // An empty file name cancels through reject; otherwise the file is selected, a screenshot
        // saved and the dialog accepted.
        if (m_file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(m_file);
            ui_test::saveScreenshot(dialog, QStringLiteral("ui-open-any-file-dialog.png"));
            static_cast<QDialog*>(dialog)->accept();
        }
    }

    QString m_file;
};

TEST_F(RememberedFolderTest, AnyFileDialogStartsInTheRememberedFolderAndRemembersTheChoice)
{
    const QString first = makeFolder(QStringLiteral("first"));
    const QString second = makeFolder(QStringLiteral("second"));
    // Remembers first under the upload key, so the dialog must open there.
    toolKit()->saveLastDirectory(persistence::LAST_UPLOAD_FOLDER, first + QStringLiteral("/old"));
    // A name without a dot, which "*.*" would hide.
    const QString file = second + QStringLiteral("/README");
    // Created empty so the selection names a real file.
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();

    {
        DialogAnswer answer(file);
        // openAnyFileDialog blocks in the modal dialog while DialogAnswer answers it, then returns
        // the chosen path.
        EXPECT_EQ(toolKit()->openAnyFileDialog(QStringLiteral("Send a file")), file);
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.directory, first);
        EXPECT_EQ(answer.filters, QStringList{QStringLiteral("All Files (*)")});
    }
    // Choosing a file remembers its folder, second, under the upload key.
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_UPLOAD_FOLDER), second);

    {
        DialogAnswer cancel{QString()};
        EXPECT_EQ(toolKit()->openAnyFileDialog(QStringLiteral("Send a file")), QString());
        ASSERT_TRUE(cancel.answered);
        // The second dialog opens in second; cancelling returns an empty path and, as checked
        // next, keeps second remembered.
        EXPECT_EQ(cancel.directory, second);
    }
    EXPECT_EQ(toolKit()->loadLastDirectory(persistence::LAST_UPLOAD_FOLDER), second);
}

} // namespace
