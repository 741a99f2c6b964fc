// The preferences pages as the shipped look paints them: a combo box's open
// list shows its highlighted entry readable (light text on the highlight),
// the folder for received files has its picture, and the Contact List page
// previews each row layout with a picture of it.
#include "uitestsupport.h"
#include "testsupport.h"

#include "chatsessions/chathistorymanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "ui/preferences/linux/settingwindowcontroller.h"
#include "ui/preferences/settingcontactlistwidget.h"
#include "ui/preferences/settinggeneralwidget.h"
#include "ui/preferences/settingwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace desktop_ui;

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility rules define them (1 for equal colours, 21 for black on
// white).
double luminanceOf(const QColor& colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double contrastOf(const QColor& one, const QColor& other)
{
    const double a = luminanceOf(one);
    const double b = luminanceOf(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colours of a painted row: its background (the commonest colour) and
// its ink (of the colours that cover a few pixels, the one that stands out
// most from the background).
struct RowColours {
    QColor background;
    QColor ink;
};

RowColours coloursOf(const QImage& image, const QRect& row)
{
    std::map<QRgb, int> counts;
    const QRect inside = row.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    RowColours result;
    int most = 0;
    for (const auto& [rgb, count] : counts)
        if (count > most) {
            most = count;
            result.background = QColor(rgb);
        }
    result.ink = result.background;
    double farthest = 1;
    for (const auto& [rgb, count] : counts) {
        const double contrast = contrastOf(QColor(rgb), result.background);
        if (count >= 4 && contrast > farthest) {
            farthest = contrast;
            result.ink = QColor(rgb);
        }
    }
    return result;
}

class PreferencesLooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        auto* storage = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_NE(storage, nullptr);
        storage->setDataFolderProvider([path = data.path()] { return path; });
        storage->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        storage->startup();
        chatsessions::ChatHistoryManager::getInstance()->startup();
        view = new SettingWindow(nullptr);
        controller = new SettingWindowController(view);
    }

    void TearDown() override
    {
        delete view.data();
        chatsessions::ChatHistoryManager::getInstance()->shutdown();
        persistence::PersistenceManager::getInstance()->shutdown();
    }

    void showPage(int tab)
    {
        controller->setCurrentIndex(tab, false);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        ui_test::ShippedLook::settle();
    }

    ui_test::ShippedLook look;
    QTemporaryDir data;
    QPointer<SettingWindow> view;
    SettingWindowController* controller = nullptr;
};

// ---- the open list of a combo box ----------------------------------------

struct ComboCase {
    const char* name;
    int tab;
    const char* combo;
    int highlighted;  // the entry under the mouse
};

void PrintTo(const ComboCase& c, std::ostream* os)
{
    *os << c.name;
}

class ComboList : public PreferencesLooks, public ::testing::WithParamInterface<ComboCase>
{
};

TEST_P(ComboList, ShowsTheHighlightedEntryReadable)
{
    showPage(GetParam().tab);
    auto* combo = view->stackedWidget->currentWidget()->findChild<QComboBox*>(QString::fromLatin1(GetParam().combo));
    ASSERT_TRUE(combo) << GetParam().combo;
    ASSERT_GT(combo->count(), GetParam().highlighted);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The entry the mouse rests on, as hovering makes it.
    const QModelIndex entry = list->model()->index(GetParam().highlighted, combo->modelColumn());
    list->setCurrentIndex(entry);
    list->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    const QImage painted = list->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ui_test::saveArtifact(painted, QStringLiteral("preferences-combo-list-%1.png").arg(QString::fromLatin1(GetParam().name)));
    const QRect row = list->visualRect(entry).translated(list->viewport()->mapTo(list->window(), QPoint()));
    const RowColours highlighted = coloursOf(painted, row);
    const RowColours plain = coloursOf(painted, list->visualRect(list->model()->index(0, combo->modelColumn()))
                                                    .translated(list->viewport()->mapTo(list->window(), QPoint())));
    combo->hidePopup();
    // The highlight stands out from the other entries, and its text from
    // the highlight as well as plain text does from its white.
    EXPECT_GT(contrastOf(highlighted.background, plain.background), 1.5)
        << qPrintable(highlighted.background.name()) << " on " << qPrintable(plain.background.name());
    EXPECT_GE(contrastOf(highlighted.ink, highlighted.background), 4.5)
        << qPrintable(highlighted.ink.name()) << " on " << qPrintable(highlighted.background.name());
    EXPECT_GE(contrastOf(plain.ink, plain.background), 4.5);
}

INSTANTIATE_TEST_SUITE_P(Pages, ComboList,
                         ::testing::Values(ComboCase{"ChatsMessageCount", SETTINGS_CHATS, "cmbMessagesCount", 3},
                                           ComboCase{"GeneralFileLocation", SETTINGS_GENERAL, "cmbFileLocation", 2}),
                         [](const ::testing::TestParamInfo<ComboCase>& info) { return std::string(info.param.name); });

// The folder for received files shows with a folder's picture beside its
// name (the space for it stayed empty).
TEST_F(PreferencesLooks, TheReceivedFilesFolderShowsAFolderPicture)
{
    showPage(SETTINGS_GENERAL);
    QComboBox* folder = view->pageGeneral->cmbFileLocation;
    ASSERT_GT(folder->count(), 0);
    const QPixmap picture = folder->itemIcon(0).pixmap(folder->iconSize());
    ASSERT_FALSE(picture.isNull());
    const QImage painted = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            drawn += qAlpha(painted.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(drawn, 20);
}

// ---- the Contact List page's preview -------------------------------------

// The pixels of a picture dark enough to be drawn lines, names or pictures
// rather than a plain background.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 120 && qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    return ink;
}

TEST_F(PreferencesLooks, TheContactListPagePreviewsEachLayout)
{
    showPage(SETTINGS_CONTACT_LIST);
    SettingContactListWidget* page = view->pageContactList;
    QLabel* preview = page->labelDoubleLayout;
    QImage normal;
    QImage compact;
    for (const bool isNormal : {true, false}) {
        (isNormal ? page->checkDoubleLayout : page->checkSingleLayout)->setChecked(true);
        // The preview follows the layout as the page sets it.
        preview->setProperty("normal", isNormal);
        preview->style()->unpolish(preview);
        preview->style()->polish(preview);
        QCoreApplication::processEvents();
        QImage& shot = isNormal ? normal : compact;
        shot = preview->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ui_test::saveScreenshot(page, QStringLiteral("preferences-contact-list-%1.png")
                                          .arg(isNormal ? QStringLiteral("normal") : QStringLiteral("compact")));
        // Rows with names and presence marks, not an empty box.
        EXPECT_GT(inkOf(shot), 300) << (isNormal ? "normal" : "compact");
    }
    EXPECT_NE(normal, compact) << "both layouts show the same picture";
}

} // namespace
