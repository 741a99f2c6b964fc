// The framed avatar, probed pixel by pixel offscreen with the shipped
// frames and badges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "object_library/availabilitydata.h"
#include "testsupport.h"
#include "ui/toolkit/avatarwidget.h"

using desktop_ui::AvatarWidget;

namespace {

// Renders AvatarWidget offscreen with grab and checks single pixels against known colours. A solid
// or half-and-half source picture goes in through setPixmap or getRoundedAvatar, and the tests
// read back where the picture, frame, badge and the grey or darkened overlays land. The frame
// table works out the expected picture offset from the frame resource itself, so its checks follow
// the frame image that is shipped. The fixture builds a 70-pixel widget with a red picture and the
// badge image before each of its tests, while the static rounding tests need no widget. The last
// test checks only that the loading animation resource decodes and that its frames change.
const QColor kRed(220, 30, 30);

// A uniformly coloured picture, so any pixel inside the drawn picture region should read back as
// exactly this colour.
QPixmap solid(int width, int height, const QColor& colour)
{
    QPixmap picture(width, height);
    picture.fill(colour);
    return picture;
}

// Left half red, right half blue: shows which part a crop keeps.
QPixmap halves(int width, int height, Qt::Orientation split)
{
    QPixmap picture(width, height);
    picture.fill(Qt::blue);
    QPainter painter(&picture);
    // Qt::Horizontal fills the left half red and any other orientation fills the top half, so a
    // portrait picture has red on top. With an odd size, integer division gives the red part one
    // pixel less than the blue.
    if (split == Qt::Horizontal)
        painter.fillRect(0, 0, width / 2, height, kRed);
    else
        painter.fillRect(0, 0, width, height / 2, kRed);
    return picture;
}

QImage render(AvatarWidget& widget)
{
    // Converting to ARGB32 whatever format grab produced means pixelColor returns unpremultiplied
    // values that can be compared directly with kRed.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isGrey(const QColor& c)
{
    // Only red–green and green–blue are compared, each within 7, which tolerates rounding in the
    // grey conversion; red and blue may differ by up to 14, and alpha is ignored.
    return qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8;
}

} // namespace

// One row of the frame table: the widget's square side, the frame resource expected at that side,
// and the side of the picture drawn inside the frame.
struct FrameCase {
    int width;
    QString frame;
    int pictureSize;
};

// Prints only the width, so a failing row is named by its side rather than by a dump of the whole
// struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.width; }

class AvatarFrameTable : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(AvatarFrameTable, PictureSitsCentredInTheFrame)
{
    const FrameCase& c = GetParam();
    // The defaultGateway argument keeps a badge off the picture, so every probed pixel inside it
    // should be pure kRed.
    AvatarWidget widget(nullptr, false);
    widget.setFixedSize(c.width, c.width);
    widget.setPixmap(solid(200, 200, kRed), AvatarWidget::defaultGateway);
    const QImage image = render(widget);

    // The offsets follow the frame picture actually shipped.
    QPixmap frame(c.frame);
    ASSERT_FALSE(frame.isNull());
    // At 70, 105 and 60 the frame resource is used at its own width; any other side, here only 40,
    // scales the 64px frame to the widget's width first, so the offset is taken from the scaled
    // frame.
    if (c.width != 70 && c.width != 105 && c.width != 60)
        frame = frame.scaledToWidth(c.width, Qt::SmoothTransformation);
    // For the 40 row the frame is scaled to 40 wide and the picture is 40, so offset = (40 - 40) /
    // 2 = 0 and the outside-of-picture check below is skipped.
    const int offset = (frame.width() - c.pictureSize) / 2;
    const QPoint centre(offset + c.pictureSize / 2, offset + c.pictureSize / 2);
    EXPECT_EQ(image.pixelColor(centre), kRed);
    // Inside the picture near its corners, past the rounding.
    EXPECT_EQ(image.pixelColor(offset + 3, offset + c.pictureSize / 2), kRed);
    // The last column inside the picture, offset + pictureSize - 1, must still be the picture.
    EXPECT_EQ(image.pixelColor(offset + c.pictureSize - 1, offset + c.pictureSize / 2), kRed);
    // Outside the picture: the frame (or nothing), never the picture.
    if (offset > 0)
        EXPECT_NE(image.pixelColor(offset - 1, offset + c.pictureSize / 2), kRed);
    // The very corner is rounded off: not fully the picture.
    EXPECT_NE(image.pixelColor(offset, offset), kRed);
    // Expects a null pixmap to leave the rendering unchanged even when it comes with another
    // gateway string: the old picture stays and no badge appears.
    widget.setPixmap(QPixmap(), QStringLiteral("icq"));
    EXPECT_EQ(render(widget), image);
}

// Each instance is named after its width, for example PictureSitsCentredInTheFrame/40; the 40 and
// 70 rows share the 64px frame.
INSTANTIATE_TEST_SUITE_P(Widths, AvatarFrameTable,
                         ::testing::Values(FrameCase{40, QStringLiteral(":/avatars/photoframe-64px.png"), 40},
                                           FrameCase{60, QStringLiteral(":/avatars/photoframe-48px.png"), 48},
                                           FrameCase{70, QStringLiteral(":/avatars/photoframe-64px.png"), 64},
                                           FrameCase{105, QStringLiteral(":/avatars/photoframe-92px.png"), 92}),
                         [](const auto& info) { return std::to_string(info.param.width); });

class AvatarWidgetTest : public ::testing::Test
{
protected:
    // Runs before every fixture test: a 70-pixel square widget with a 128-pixel red picture under
    // the gateway string that gets a badge, plus the badge image loaded to compare against. The
    // ASSERT stops the test body from running if the badge resource is missing.
    void SetUp() override
    {
        widget.setFixedSize(70, 70);
        widget.setPixmap(solid(128, 128, kRed), QStringLiteral("icq"));
        badge = QImage(QStringLiteral(":/communities/icq-community-12.png")).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(badge.isNull());
    }
    // The badge's bottom-right pixel sits on the picture's bottom-right.
    QColor badgeCorner(const QImage& image) const { return image.pixelColor(63 - 1, 63 - 1); }

    // Built in the fixture's member initializer with true as the second constructor argument,
    // unlike the frame table's false.
    AvatarWidget widget{nullptr, true};
    QImage badge;
};

TEST_F(AvatarWidgetTest, BadgeInTheBottomRightCorner)
{
    const QImage image = render(widget);
    // Compare the badge's central pixel (opaque) with where it must be drawn.
    const QPoint inBadge(6, 6);
    // The 12-pixel badge ends at 64, so it starts at 52, and its pixel (6, 6) lands at (58, 58).
    const QPoint at(64 - 12 + inBadge.x(), 64 - 12 + inBadge.y());
    EXPECT_EQ(image.pixelColor(at), badge.pixelColor(inBadge));
    EXPECT_NE(image.pixelColor(at), kRed);
    // At (50, 50), two pixels up and left of the badge's top-left corner, the picture still shows
    // unchanged.
    EXPECT_EQ(image.pixelColor(64 - 14, 64 - 14), kRed);
}

TEST_F(AvatarWidgetTest, ServiceContactsGetNoBadgeAndSetGatewayCannotAddOne)
{
    // Switching to defaultGateway first, then calling setGateway with another name, must not bring
    // a badge back: (58, 58), inside where the badge would be, stays red.
    widget.setPixmap(solid(128, 128, kRed), AvatarWidget::defaultGateway);
    widget.setGateway(QStringLiteral("msn"));
    const QImage image = render(widget);
    EXPECT_EQ(image.pixelColor(64 - 6, 64 - 6), kRed);
}

TEST_F(AvatarWidgetTest, OfflineIsGreyPictureAndBadge)
{
    // The offline description is taken from the status enum rather than written as a literal, so
    // the test follows whatever string the library uses.
    widget.setPresenceDescription(
        object_library::PresenceStatusEnum::GetDescriptionFromEnum(object_library::STATUS_OFFLINE));
    const QImage image = render(widget);
    // (32, 32) lies in the picture and (58, 58) in the badge, and both must come out grey.
    EXPECT_TRUE(isGrey(image.pixelColor(32, 32)));
    EXPECT_TRUE(isGrey(image.pixelColor(64 - 6, 64 - 6)));
    // Every other presence, the empty one included, must restore the red picture, so greying is
    // undone as soon as the description changes.
    for (const QString& presence : {QStringLiteral("away"), QStringLiteral("dnd"), QString()}) {
        widget.setPresenceDescription(presence);
        EXPECT_EQ(render(widget).pixelColor(32, 32), kRed) << presence.toStdString();
    }
}

TEST_F(AvatarWidgetTest, OverlaysFollowTheMouse)
{
    // Shown and waited for so the enter, leave and mouse events below go to an exposed window.
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // The offscreen pointer may start over the window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    const QColor normal = render(widget).pixelColor(32, 32);
    // A synthetic enter at (5, 5) starts the hover state, yet the pixel read is still the picture
    // centre.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&widget, &enter);
    const QColor hovered = render(widget).pixelColor(32, 32);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(32, 32));
    const QColor pressed = render(widget).pixelColor(32, 32);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_EQ(normal, kRed);
    // Black of alpha 64 and 128 over the red.
    EXPECT_NEAR(hovered.red(), kRed.red() * 191 / 255, 2);
    // With integer arithmetic hover expects 220 * 191 / 255 = 164 and press expects 220 * 127 /
    // 255 = 109, each within 2.
    EXPECT_NEAR(pressed.red(), kRed.red() * 127 / 255, 2);

    // With the transparent effect on, a press must stack a further 191/255 factor on top of the
    // press darkening.
    widget.setTransparentEffect(true);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(32, 32));
    const QColor both = render(widget).pixelColor(32, 32);
    // Expected 109 * 191 / 255 = 81, within 3, because two roundings stack.
    EXPECT_NEAR(both.red(), kRed.red() * 127 / 255 * 191 / 255, 3);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(32, 32));
}

TEST_F(AvatarWidgetTest, ClickedOnlyOnALeftPress)
{
    QSignalSpy clicked(&widget, &AvatarWidget::clicked);
    // A right press emits nothing and must not leave mouseState at 2, the value a left press sets.
    QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_NE(widget.mouseState(), 2);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(widget.mouseState(), 2);
    // The release emits no second clicked, so the signal comes from the press alone.
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    // With the signal disabled a left press emits nothing; the cursor stays an arrow until
    // setHoverEffect(true) turns it into a pointing hand.
    widget.setClickedSignalEnabled(false);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    widget.setHoverEffect(true);
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
}

TEST(AvatarWidgetRounding, CropsKeepTheLeftOrTopPart)
{
    // A 128×64 picture, red on the left, is cropped to 64×64: both the centre and the last column
    // are red, so the left square is kept rather than the middle.
    const QImage landscape =
        AvatarWidget::getRoundedAvatar(64, 64, 2, halves(128, 64, Qt::Horizontal)).toImage();
    EXPECT_EQ(landscape.pixelColor(32, 32), kRed);
    EXPECT_EQ(landscape.pixelColor(63, 32), kRed);
    // A 64×128 picture, red on top: the bottom row y = 63 is still red, so the top square is kept,
    // and the corner's alpha below 255 shows the rounding.
    const QImage portrait = AvatarWidget::getRoundedAvatar(64, 64, 2, halves(64, 128, Qt::Vertical)).toImage();
    EXPECT_EQ(portrait.pixelColor(32, 63), kRed);
    EXPECT_EQ(portrait.pixelColor(0, 0).alpha() < 255, true);
}

TEST(AvatarWidgetRounding, UndecodableBytesGiveATransparentPicture)
{
    // Bytes that do not decode still yield a picture of the requested 20×10 size, fully
    // transparent at its centre.
    const QImage image = AvatarWidget::getRoundedAvatar(20, 10, 2, QByteArray("not a picture")).toImage();
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_EQ(image.pixelColor(10, 5).alpha(), 0);
}

TEST(AvatarWidgetBlank, DrawsNothingBeforeTheFirstPicture)
{
    AvatarWidget widget(nullptr, true);
    widget.setFixedSize(70, 70);
    // A translucent background and a transparent-filled target mean any painting by the widget
    // would raise the centre's alpha; without a setPixmap call it must stay 0.
    widget.setAttribute(Qt::WA_TranslucentBackground);
    QImage image(70, 70, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, so the palette background is not
    // painted into the image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(35, 35).alpha(), 0);
}

// The browser window's loading animation: an MNG, read by the image-formats
// plugin, whose frames move.
TEST(BrowserLoadingAnimation, ReadsAndMoves)
{
    // isValid fails if the MNG cannot be read, and lastErrorString is then printed with the
    // failure.
    QMovie movie(QStringLiteral(":/communities/loading_facebook_connect.mng"));
    ASSERT_TRUE(movie.isValid()) << movie.lastErrorString().toStdString();
    ASSERT_TRUE(movie.jumpToFrame(0));
    const QImage first = movie.currentImage();
    EXPECT_FALSE(first.isNull());
    int moved = 0;
    // Steps through at most 12 further frames, stopping early if jumpToNextFrame fails, and counts
    // each one that differs from the first; one change is enough.
    for (int i = 0; i < 12 && movie.jumpToNextFrame(); ++i)
        moved += movie.currentImage() != first ? 1 : 0;
    EXPECT_GT(moved, 0);
}
