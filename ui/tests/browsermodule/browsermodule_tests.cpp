// The browser module on demand, in a program that does not link its classes
// (as the client): no web engine in the process until the first transcript;
// then the module brings it, the page gets ready, takes entries and shows
// the avatar pictures of the "avatar:" scheme, registered as the module
// loads, after the application object exists. On the xdesktop fixture's
// X display, as the client runs: the page as a person sees it is grabbed
// from the screen (artifacts/browsermodule-transcript.png).
#include "uitestsupport.h"
#include "xdesktop.h"

#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionbase.h"
#include "object_library/jabberid.h"
#include "testsupport.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/transcriptview.h"
#include "ui/toolkit/browsermodule.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace {

using desktop_ui::AvatarCacheNetworkAccessManager;
using desktop_ui::BrowserModule;
using desktop_ui::ChatDialogMessageWidget;
using desktop_ui::ChatDialogMessageWidgetController;

[[maybe_unused]] const bool g_browserModuleFixtureDisplay = platform_test::useFixtureDisplay();

bool mapped(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

QByteArray picture(const QColor& colour)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-to-one session with bob that sends nothing.
class QuietSession : public chatsessions::ChatSessionBase
{
public:
    QuietSession()
        : ChatSessionBase(OPEN_STATE)
    {
    }
    void addContact(std::shared_ptr<roster::Contact>) override {}
    QString sendMessage(const QString&) override { return QString(); }
    QString getId() const override { return QStringLiteral("bob@velmora.test"); }
    void sendInactive() override {}
    void sendComposing() override {}
    void receivedMessage(std::shared_ptr<object_library::ChatMessageData>) override {}
    QList<std::shared_ptr<chatsessions::ChatRoomMember>> getParticipants() override { return {bob}; }
    bool isSimpleChatsession() const override { return true; }
    QList<QString> getParticipantListJid() override { return {}; }
    std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString&) override { return nullptr; }
    bool isOffTheRecord() override { return false; }

    std::shared_ptr<chatsessions::ChatRoomMember> bob = std::make_shared<chatsessions::ChatRoomMember>(
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/desk")), QStringLiteral("Bob"),
        nullptr, nullptr, chatsessions::ChatRoomMember::ACTIVE, nullptr);
};

TEST(BrowserModule, LoadsWithTheFirstTranscriptAndShowsItsPage)
{
    VELMORA_REQUIRE_PEER(platform_test::onFixtureDisplay(), "the xdesktop fixture's X display");
    ASSERT_FALSE(BrowserModule::isLoaded());
    EXPECT_FALSE(mapped("libQt6WebEngineCore")) << "the web engine is in the process before any page";
    EXPECT_FALSE(mapped("libvelmora_browser"));
    // Nothing of the test's own chooses how the engine starts.
    ASSERT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    ui_test::LogCapture log;

    auto session = std::make_shared<QuietSession>();
    ChatDialogMessageWidget panel;
    auto* controller = new ChatDialogMessageWidgetController(&panel, session, 2048);
    ASSERT_TRUE(BrowserModule::isLoaded());
    EXPECT_TRUE(mapped("libvelmora_browser"));
    EXPECT_TRUE(mapped("libQt6WebEngineCore"));
    EXPECT_EQ(panel.webChatTranscript->objectName(), QStringLiteral("webChatTranscript"));

    panel.resize(480, 420);
    panel.move(20, 30);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(test_support::waitUntil([&] { return panel.webChatTranscript->isPageReady(); }, 60000));

    QSignalSpy served(controller->avatarCache(), &AvatarCacheNetworkAccessManager::avatarServed);
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(QColor(0x2a, 0x7f, 0xd4)));
    controller->insertChatMessageIntoDOM(QStringLiteral("bob@velmora.test"), session->bob,
                                         QStringLiteral("hello through the module"), QDateTime::currentDateTime(),
                                         true, QString());
    EXPECT_TRUE(test_support::waitUntil([&] { return !panel.webChatTranscript->topLevelClasses().isEmpty(); }, 20000));
    // The page fetched bob's picture through the scheme and got its bytes.
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            for (const QList<QVariant>& call : std::as_const(served))
                if (call.value(0).toString().contains(QStringLiteral("bob@velmora.test")) && call.value(1).toInt() > 0)
                    return true;
            return false;
        },
        20000))
        << "no avatar picture was served to the page";

    // The same module serves every later transcript.
    ChatDialogMessageWidget second;
    EXPECT_NE(second.webChatTranscript->content(), second.webChatTranscript) << "the second transcript has no page";
    // Run as root (as CI and `make run` on a fresh machine are), the client
    // itself starts the engine without its sandbox and says so once; any
    // other user keeps the sandbox.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), root);
    EXPECT_EQ(log.text().count(QStringLiteral("[WARNING]: BrowserModule running as root: the web engine's sandbox")),
              root ? 1 : 0)
        << log.text().toStdString();
    // The page as a person sees it shows bob's picture.
    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    const auto avatarPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += qAbs(c.red() - 0x2a) < 12 && qAbs(c.green() - 0x7f) < 12 && qAbs(c.blue() - 0xd4) < 12;
            }
        return count;
    };
    QImage shot;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            return avatarPixels(shot) > 16 * 16;
        },
        20000))
        << "bob's picture is not on the screen";
    ui_test::saveArtifact(shot, QStringLiteral("browsermodule-transcript.png"));
}

} // namespace
