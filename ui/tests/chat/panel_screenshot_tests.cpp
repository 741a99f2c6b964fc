// The whole chat panel as a person sees it on the xdesktop fixture's X
// display: a wallpaper behind the transcript (a page of history with the
// block offering earlier messages, live bubbles, a system line; the bubbles
// opaque over it, the system line on a light backing), the
// emoticon grid open above its button and the input bubble focused with a
// text in it (artifacts/chatpanel.png, grabbed from the screen so that the
// grid's own window is in it).
#include "paneltesting.h"

#include "object_library/chathistorydata.h"
#include "ui/chat/emoticonselector.h"
#include "ui/toolkit/safemessagebox.h"
#include "uitestsupport.h"
#include "xdesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace panel_test;
using object_library::ChatHistoryData;

namespace {

[[maybe_unused]] const bool g_panelFixtureDisplay = platform_test::useFixtureDisplay();

// A wallpaper no transcript colour could be taken for: diagonal bands.
QPixmap bands()
{
    QImage image(900, 700, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 900, 700);
    gradient.setColorAt(0, QColor(0x1f, 0x6f, 0x8b));
    gradient.setColorAt(0.5, QColor(0x99, 0xd5, 0xc9));
    gradient.setColorAt(1, QColor(0xf2, 0xa5, 0x41));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 18));
    for (int x = -700; x < 900; x += 60)
        painter.drawLine(x, 0, x + 700, 700);
    return QPixmap::fromImage(image);
}

TEST(ChatPanelScreenshot, WallpaperEmoticonGridAndFocusedInput)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    auto session = std::make_shared<FakeSession>();
    const auto bob = member(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("Bob"));
    ChatDialogMessageWidget panel;
    auto* controller = new ChatDialogMessageWidgetController(&panel, session, 2048);
    session->participants = {bob};
    // All of it on the fixture's small screen, the grid included.
    panel.resize(520, 500);
    panel.move(20, 30);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(waitReady(*panel.webChatTranscript));
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(QColor(0x2a, 0x7f, 0xd4)));
    controller->onAvatarDataChanged(picture(QColor(0xe0, 0x8a, 0x1e), 64));

    const QDate today = QDate::currentDate();
    const auto stored = [&](const QString& text, int minute, bool outgoing) {
        return std::make_shared<ChatHistoryData>(QStringLiteral("bob@velmora.test"), text,
                                                 QDateTime(today, QTime(9, minute)),
                                                 ChatHistoryData::CHAT_MESSAGE_ENTRY, outgoing, minute, QString(),
                                                 object_library::NOTIFICATION_STATE_WAITING);
    };
    controller->insertChatHistory({stored(QStringLiteral("See you at the station then :)"), 5, false),
                                   stored(QStringLiteral("Ten past nine works for me"), 4, true),
                                   stored(QStringLiteral("Which train are you taking?"), 3, false)},
                                  64, true);
    controller->insertSystemMessages(QStringLiteral("Bob is online again"), QDateTime::currentDateTime(), false);
    controller->messageReceived(QStringLiteral("I'm on the platform"), QDateTime::currentDateTime(), bob);
    controller->messageReceived(QStringLiteral("Coach 4, near the front"), QDateTime::currentDateTime(), bob);
    controller->updateWallpaper(QSharedPointer<QPixmap>::create(bands()));

    QApplication::setCursorFlashTime(0);
    panel.activateWindow();
    panel.txtSendMessage->setFocus();
    QTest::keyClicks(panel.txtSendMessage, QStringLiteral("On my way "));
    ASSERT_TRUE(panel.txtSendMessage->hasFocus());
    ASSERT_EQ(panel.speechbubblewidget->property("Focused"), QVariant(true));

    // The grid opens where the button opens it, without blocking the test.
    QPushButton* button = panel.btnEmoticon;
    controller->emoticonMenu()->popup(button->mapToGlobal(QPoint(-88, button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->emoticonMenu()));
    ASSERT_NE(controller->emoticonMenu()->findChild<desktop_ui::EmoticonSelectorWidget*>(), nullptr);
    ASSERT_TRUE(settle(*panel.webChatTranscript));

    // The wallpaper shows through the page: the frame's top right corner,
    // beside the bubbles, is the picture's colour, not the page's grey.
    const QRect area = panel.frameGeometry().united(controller->emoticonMenu()->frameGeometry());
    QImage shot;
    const QPoint besideBubbles = panel.frame->mapTo(&panel, QPoint(panel.frame->width() - 6, 6))
                                 + panel.geometry().topLeft() - area.topLeft();
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    const auto avatarPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(0x2a, 0x7f, 0xd4) ? 1 : 0;
        return n;
    };
    // The frame behind the page holds the wallpaper.
    QPixmap behind(panel.frame->size());
    panel.frame->render(&behind, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QColor corner = behind.toImage().pixelColor(panel.frame->width() - 6, 6);
    EXPECT_TRUE(corner.blue() > corner.red() && corner != QColor(Qt::white)) << qPrintable(corner.name());
    // Settled: the avatars drawn, the wallpaper showing through the page
    // beside the bubbles, and two grabs a page round trip apart agree (the
    // input's cursor does not blink).
    const QPoint belowBubbles = panel.frame->mapTo(&panel, QPoint(panel.frame->width() / 3, panel.frame->height() - 12))
                                + panel.geometry().topLeft() - area.topLeft();
    const auto wallpaperBeside = [&](const QImage& image) {
        for (const QPoint& at : {besideBubbles, belowBubbles}) {
            const QColor seen = image.pixelColor(at);
            if (seen == QColor(0xEC, 0xEC, 0xEC) || seen == QColor(Qt::white) || seen.green() < 100)
                return false;
        }
        return true;
    };
    // Every picture of the page has arrived.
    EXPECT_TRUE(test_support::waitUntil([&] {
        for (const QVariant& found : elements(*panel.webChatTranscript, QStringLiteral("img[src]")))
            if (!found.toMap().value(QStringLiteral("complete")).toBool())
                return false;
        return true;
    }));
    EXPECT_TRUE(test_support::waitUntil([&] {
        const QImage first = grab();
        inspect(*panel.webChatTranscript, QStringLiteral("body"));
        shot = grab();
        return shot == first && avatarPixels(shot) > 3 * 32 * 32 / 2 && wallpaperBeside(shot);
    }, 20000)) << "the page not drawn over the wallpaper";
    ui_test::saveArtifact(shot, QStringLiteral("chatpanel.png"));
    controller->emoticonMenu()->close();

    // Over the wallpaper every bubble is opaque: down its left inside edge
    // (the padding before its text) it is one light colour, where the
    // wallpaper's bands would show through a see-through bubble.
    const QPoint page = panel.webChatTranscript->mapTo(&panel, QPoint()) + panel.geometry().topLeft() - area.topLeft();
    int bubbles = 0;
    for (const QString& kind : {QStringLiteral(".bubblei"), QStringLiteral(".bubbleo")}) {
        for (const QVariant& found : elements(*panel.webChatTranscript, kind)) {
            const QVariantMap box = found.toMap();
            const int x = page.x() + qRound(box.value(QStringLiteral("x")).toDouble()) + 2;
            const int top = page.y() + qRound(box.value(QStringLiteral("y")).toDouble()) + 5;
            const int bottom = top + qRound(box.value(QStringLiteral("height")).toDouble()) - 10;
            if (top < 0 || bottom >= shot.height() || bottom <= top)
                continue;
            ++bubbles;
            const QColor first = shot.pixelColor(x, top);
            for (int y = top; y <= bottom; ++y) {
                const QColor seen = shot.pixelColor(x, y);
                EXPECT_LE(std::abs(seen.red() - first.red()) + std::abs(seen.green() - first.green())
                              + std::abs(seen.blue() - first.blue()),
                          12)
                    << qPrintable(kind) << " shows the wallpaper through at " << y - top << ": "
                    << qPrintable(seen.name()) << " after " << qPrintable(first.name());
                EXPECT_GE(seen.lightness(), 200) << qPrintable(kind) << " " << qPrintable(seen.name());
            }
        }
    }
    EXPECT_GE(bubbles, 4);
    // A system line sits on a light backing of its own.
    const QVariantMap line = element(*panel.webChatTranscript, QStringLiteral(".system"));
    ASSERT_FALSE(line.isEmpty());
    const QPoint beside(page.x() + qRound(line.value(QStringLiteral("x")).toDouble()) + 3,
                        page.y() + qRound(line.value(QStringLiteral("y")).toDouble()
                                          + line.value(QStringLiteral("height")).toDouble() / 2));
    EXPECT_GE(shot.pixelColor(beside).lightness(), 200) << qPrintable(shot.pixelColor(beside).name());
}

} // namespace
