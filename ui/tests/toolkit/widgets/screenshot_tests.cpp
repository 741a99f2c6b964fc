// The screenshot helper of the interface tests: a window grabbed through it
// looks as the running client draws it (the shipped style sheet, its fonts
// mapped to the shipped family), whatever style the test itself runs with,
// and the test's own style is back afterwards.
#include "resource_trees/resourcetrees.h"
#include "uitestsupport.h"

#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// How many pixels of the picture are clearly red.
int redPixels(const QImage& picture)
{
    int count = 0;
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = QColor::fromRgb(pixels.pixel(x, y));
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    return count;
}

TEST(Screenshot, ShowsTheWindowAsTheClientDrawsItAndLeavesTheTestsStyle)
{
    qApp->setStyleSheet(QString());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* error = new QLabel(QStringLiteral("Wrong password"), &window);
    error->setProperty("style", QStringLiteral("errorMessage"));
    layout->addWidget(error);
    window.resize(240, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Without the shipped style the message is plain black text.
    EXPECT_EQ(redPixels(window.grab().toImage()), 0);
    const QImage shot = ui_test::screenshot(&window);
    EXPECT_GT(redPixels(shot), 10) << "the style sheet's red error message";
    EXPECT_EQ(shot.size(), window.size());
    // The test's own look is back.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(redPixels(window.grab().toImage()), 0);

    // Under the shipped look the family the style sheet names comes out as
    // the shipped font.
    const ui_test::ShippedLook look;
    EXPECT_EQ(QFontInfo(error->font()).family(), resource_trees::fontFamily());
    EXPECT_EQ(error->font().pixelSize(), 11);
}

} // namespace
