// The message preview offscreen: what it shows of the sender, where its
// links and its Open go, the question before opening a program, the
// download's words, and the release of a closed window.
#include "messagestesting.h"

#include "media_translators/filestoretranslators.h"
#include "session_manager/sessionmanager.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/messages/messagepreviewwidgetcontroller.h"
#include "ui/messages/messagepreviewwidgetmanager.h"
#include "ui/messages/messagescontainertablemodel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

using namespace messages_testing;
using desktop_ui::MessagePreviewWidget;
using desktop_ui::MessagePreviewWidgetManager;
using Model = desktop_ui::MessagesContainerTableModel;

// Receives every URL the desktop would be asked to open.
class UrlSpy : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler for five schemes, so QDesktopServices::openUrl delivers
    // those URLs to the open slot and the desktop never sees them. The destructor removes the same
    // five handlers.
    UrlSpy()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlSpy() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // URLs received, in the order they were opened.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class Preview : public MessagesOnTheBus
{
protected:
    void SetUp() override
    {
        MessagesOnTheBus::SetUp();
        translator::registerFilestoreTranslators();
    }
    void TearDown() override
    {
        // Ending the session closes the open previews, and flushing DeferredDelete releases them
        // before the next test.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MessagesOnTheBus::TearDown();
    }
    // Opens the preview through the manager and looks it up by the file's key. A missing window
    // fails the check and returns nullptr, which the callers assert on.
    MessagePreviewWidget* open(const Message& m)
    {
        FilePtr file = makeFile(m, downloads.path());
        MessagePreviewWidgetManager::getInstance()->OpenMessagePreviewWindow(file);
        MessagePreviewWidget* window = MessagePreviewWidgetManager::getInstance()->windowOf(Model::keyOf(file));
        EXPECT_NE(window, nullptr);
        return window;
    }
    static desktop_ui::MessagePreviewWidgetController* controllerOf(MessagePreviewWidget* window)
    {
        // Returns the first controller found among the window's children, or nullptr.
        return window->findChild<desktop_ui::MessagePreviewWidgetController*>();
    }
    // A local copy of exactly the message's size under the download folder.
    Message withLocalCopy(const QString& name)
    {
        Message m;
        m.tags = QStringLiteral("other");
        m.name = name;
        m.size = 5;
        // The local path lies in the download folder, and five bytes are written to match size 5.
        m.localPath = QDir(downloads.path()).filePath(name);
        QFile copy(m.localPath);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("12345");
        return m;
    }
    // Created with each fixture, so the handlers are installed for exactly one test.
    UrlSpy urls;
};

TEST_F(Preview, ASenderIsShownAsPlainText)
{
    Message m;
    m.sender = QStringLiteral("eve@velmora.test");
    m.description = QStringLiteral("<img src=x> hi");
    MessagePreviewWidget* window = open(m);
    ASSERT_NE(window, nullptr);
    // With PlainText, markup in the display name is shown literally, and the title repeats the
    // same literal text.
    EXPECT_EQ(window->lblUsernameFrom->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->lblUsernameFrom->text(), QStringLiteral("<b>Eve</b>"));
    EXPECT_FALSE(window->lblUsernameFrom->toolTip().contains(QStringLiteral("<b>")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Message from <b>Eve</b>"));
    EXPECT_FALSE(window->lblContents->text().contains(QStringLiteral("<img")));
    EXPECT_TRUE(window->btnReply->isVisibleTo(window));
    EXPECT_TRUE(window->btnChat->isVisibleTo(window));
    EXPECT_EQ(window->lblReceivedText->text(), QStringLiteral("RECEIVED:"));
}

struct LinkCase {
    const char* link;
    bool opened;
};

class Links : public Preview, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(Links, OnlyWebAndMailAddressesOpen)
{
    MessagePreviewWidget* window = open(Message{});
    ASSERT_NE(window, nullptr);
    // Emits the label's signal directly, the same as clicking a link in the contents.
    Q_EMIT window->lblContents->linkActivated(QString::fromLatin1(GetParam().link));
    // The spy also handles file and javascript, so a zero count means the preview itself refused
    // those links.
    EXPECT_EQ(urls.opened.size(), GetParam().opened ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Preview, Links,
                         ::testing::Values(LinkCase{"http://example.com/a", true},
                                           LinkCase{"https://example.com/b", true},
                                           LinkCase{"mailto:ann@example.com", true},
                                           LinkCase{"file:///etc/passwd", false},
                                           LinkCase{"javascript:alert(1)", false}));

TEST_F(Preview, OpenHandsTheDesktopTheFileItself)
{
    // The name contains '#', a space and "%2F". The URL handed over must turn back into exactly
    // this path, with nothing re-encoded or cut at '#'.
    MessagePreviewWidget* window = open(withLocalCopy(QStringLiteral("a#b %2F.pdf")));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->btnFileOpen->isVisibleTo(window));
    // Because a local copy of the full size exists, Open is offered and Download is not.
    EXPECT_FALSE(window->btnFileDownload->isVisibleTo(window));
    window->btnFileOpen->click();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first().toLocalFile(), QDir(downloads.path()).filePath(QStringLiteral("a#b %2F.pdf")));
}

TEST_F(Preview, AProgramAsksFirst)
{
    MessagePreviewWidget* window = open(withLocalCopy(QStringLiteral("x.desktop")));
    ASSERT_NE(window, nullptr);
    auto* controller = controllerOf(window);
    window->btnFileOpen->click();
    EXPECT_TRUE(urls.opened.isEmpty());
    // The question is kept on the controller; answering "No", its default button, opens nothing.
    QMessageBox* box = controller->lastBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("No"));
    box->defaultButton()->click();
    EXPECT_TRUE(urls.opened.isEmpty());
    window->btnFileOpen->click();
    box = controller->lastBox();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String("Yes"))
            button->click();
    }
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_TRUE(urls.opened.first().toLocalFile().endsWith(QStringLiteral("/x.desktop")));
    // The check ignores case ("page.HTML", "game.AppImage"), while a PDF opens without asking.
    for (const char* name : {"run.sh", "tool.exe", "page.HTML", "game.AppImage"})
        EXPECT_TRUE(desktop_ui::MessagePreviewWidgetController::needsOpenConfirmation(QString::fromLatin1(name)))
            << name;
    EXPECT_FALSE(desktop_ui::MessagePreviewWidgetController::needsOpenConfirmation(QStringLiteral("a.pdf")));
}

TEST_F(Preview, DownloadWords)
{
    Message m;
    m.tags = QStringLiteral("image");
    m.name = QStringLiteral("beach.jpg");
    m.size = 3000000;
    MessagePreviewWidget* window = open(m);
    ASSERT_NE(window, nullptr);
    auto* controller = controllerOf(window);
    FilePtr file = controller->file();
    EXPECT_TRUE(window->btnFileDownload->isVisibleTo(window));
    // 3,000,000 bytes / 1,048,576 is about 2.86, shown as "2.9 MB". Halfway, 1,500,000 bytes is
    // about 1.43, shown as "1.4 MB".
    EXPECT_EQ(window->lblFileSize->text(), QStringLiteral("2.9 MB"));
    window->btnFileDownload->click();
    // The address request is on its way (nobody answers it here).
    EXPECT_EQ(file->getState(), filestore_manager::REQUESTED);
    EXPECT_TRUE(window->btnFileCancel->isVisibleTo(window));
    EXPECT_FALSE(window->btnFileDownload->isVisibleTo(window));
    Q_EMIT file->notifyDownloading(1500000, 3000000);
    EXPECT_EQ(window->lblFileStatus->text(), QStringLiteral("Downloading... (1.4 MB of 2.9 MB)"));
    Q_EMIT file->notifyError(filestore_manager::HTTP_ERROR);
    EXPECT_EQ(window->lblFileStatus->text(), QStringLiteral("Download failed"));
    EXPECT_TRUE(window->lblFileStatus->isVisibleTo(window));
    // The error removed the connections: a later signal reaches nothing.
    Q_EMIT file->notifyDownloading(1, 2);
    EXPECT_EQ(window->lblFileStatus->text(), QStringLiteral("Download failed"));

    // Starts a second attempt and cancels it. If the cancel leaves another state, an error is sent
    // instead, and either way the status label must end up hidden.
    window->btnFileDownload->click();
    window->btnFileCancel->click();
    if (file->getState() != filestore_manager::NOT_DOWNLOADED)
        Q_EMIT file->notifyError(filestore_manager::HTTP_ERROR);
    EXPECT_FALSE(window->lblFileStatus->isVisibleTo(window));

    window->btnFileDownload->click();
    // After a third attempt, finishing switches the status to its completion words.
    Q_EMIT file->notifyFinished();
    EXPECT_EQ(window->lblFileStatus->text(), QStringLiteral("Download complete"));
}

TEST_F(Preview, OneWindowPerMessageAndAClosedOneGoes)
{
    Message m;
    MessagePreviewWidget* window = open(m);
    ASSERT_NE(window, nullptr);
    QPointer<MessagePreviewWidget> kept = window;
    // Opening the same message again reuses the window, so one window stays open.
    MessagePreviewWidgetManager::getInstance()->OpenMessagePreviewWindow(makeFile(m));
    EXPECT_EQ(MessagePreviewWidgetManager::getInstance()->openCount(), 1);
    // Closing takes the window off the manager at once, and the object itself goes when
    // DeferredDelete is flushed.
    window->close();
    EXPECT_EQ(MessagePreviewWidgetManager::getInstance()->openCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    MessagePreviewWidget* again = open(m);
    EXPECT_NE(again, nullptr);
}

TEST_F(Preview, Screenshot)
{
    ui_test::ShippedLook look;
    Message m;
    m.tags = QStringLiteral("image");
    m.name = QStringLiteral("beach.jpg");
    // 1,572,864 bytes is exactly 1.5 MB in the 1,048,576-byte unit used above.
    m.size = 1572864;
    m.description = QStringLiteral("Holiday at the beach, see https://example.com/album");
    MessagePreviewWidget* window = open(m);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("messages-preview.png"));
}

} // namespace

#include "preview_tests.moc"
