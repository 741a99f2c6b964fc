// The placement and attention parts of the chat windows, offscreen: the
// placement mixin, the attention flags, the registry's cascade over plain
// windows and its attention stack over recording controllers.
#include "calltesting.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/needingattentiondialogcontroller.h"
#include "chatsessions/chatroommember.h"
#include "object_library/jabberid.h"
#include "ui/chat/chattabbarcontroller.h"
#include "ui/chat/contactinformationwidget.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabwidget.h"
#include "ui/chat/positiondialog.h"
#include "ui/chat/sendfileprogress.h"
#include "ui/linux/dock.h"
#include "ui/shell/mainwindowcontroller.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using desktop_ui::ChatWindowController;
using desktop_ui::NeedingAttentionDialogController;
using desktop_ui::PositionDialog;

namespace {

// A chat window as the cascade sees it: a plain window of a given size
// under a chat window's object name.
class FakeChat : public PositionDialog
{
public:
    // The object name is set before initializePosition, and the move cases below show that the
    // name decides whether a user's move is recorded; initializePosition runs only once getDialog
    // already returns a named, sized window.
    explicit FakeChat(const char* name = "SimpleChatDialog", QSize size = QSize(400, 100))
    {
        window.setObjectName(QLatin1String(name));
        window.resize(size);
        initializePosition();
    }
    // The mixin works on this member widget, so the placed window lives exactly as long as the
    // FakeChat that holds it.
    QWidget* getDialog() override { return &window; }
    QWidget window;
};

// A chat controller that records being shown.
class RecordingChat : public NeedingAttentionDialogController
{
public:
    // Only the activate flag of each show request is kept, in call order, so tests can compare the
    // whole history with a vector literal.
    void ShowDialog(bool activate) override { shown.push_back(activate); }
    std::vector<bool> shown;
};

// The controller is a process-wide singleton whose slots and attention stack outlive a test, which
// is why tests here call closeAllChats before they start.
ChatWindowController* chats()
{
    return ChatWindowController::getInstance();
}

class Cascade : public ::testing::Test
{
protected:
    // Clearing on both sides keeps cascade slots and stacked controllers from one test out of the
    // next; TearDown runs before the windows vector is destroyed, so the registry lets go while
    // the windows still exist.
    void SetUp() override { chats()->closeAllChats(); }
    void TearDown() override { chats()->closeAllChats(); }

    // Each call builds one more window, owned by the fixture, and asks the registry to place it
    // from the given start point; the raw pointer stays valid until the fixture is destroyed.
    FakeChat* place(const char* name = "SimpleChatDialog", QPoint start = QPoint(70, 160),
                    QSize size = QSize(400, 100))
    {
        windows.push_back(std::make_unique<FakeChat>(name, size));
        // The registry, not the window, chooses the slot, so the stored position can differ from
        // start, as the cascade tests below check.
        chats()->setPosition(windows.back().get(), start);
        return windows.back().get();
    }

    std::vector<std::unique_ptr<FakeChat>> windows;
};

} // namespace

// A window that was never given a position reports no move for any point, the origin included.
TEST(PositionDialogTest, AWindowNeverPlacedIsNeverMoved)
{
    FakeChat chat;
    EXPECT_FALSE(chat.isMoved(QPoint(0, 0)));
    EXPECT_FALSE(chat.isMoved(QPoint(5, 5)));
}

// Placing sets the geometry at the point with the size kept; after that every other point counts
// as moved, for example (90, 180) after (70, 160), until placing at (0, 0) makes isMoved false for
// every point again.
TEST(PositionDialogTest, APlacedWindowIsMovedForEveryOtherPointUntilPlacedAtTheOrigin)
{
    FakeChat chat;
    chat.setPosition(QPoint(70, 160));
    EXPECT_EQ(chat.window.geometry(), QRect(QPoint(70, 160), QSize(400, 100)));
    EXPECT_FALSE(chat.isMoved(QPoint(70, 160)));
    EXPECT_TRUE(chat.isMoved(QPoint(90, 180)));
    EXPECT_TRUE(chat.isMoved(QPoint(0, 0)));
    chat.setPosition(QPoint(0, 0));
    EXPECT_FALSE(chat.isMoved(QPoint(70, 160)));
    EXPECT_FALSE(chat.isMoved(QPoint(0, 0)));
}

// objectName goes to the window, and recorded tells whether a user's move should change the stored
// position.
struct MoveCase {
    const char* name;
    const char* objectName;
    bool recorded;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PositionDialogMoves : public ::testing::TestWithParam<MoveCase>
{
};

// The user's move of a chat window frees its place; the window still
// moves.
TEST_P(PositionDialogMoves, AMoveByTheUserCountsOnlyForChatWindows)
{
    // The window is shown before the move so that Qt delivers a move event, and processEvents
    // flushes that event before the checks.
    FakeChat chat(GetParam().objectName);
    chat.setPosition(QPoint(200, 360));
    chat.window.show();
    chat.window.move(QPoint(333, 222));
    QCoreApplication::processEvents();
    EXPECT_EQ(chat.window.pos(), QPoint(333, 222)) << "the move was swallowed";
    if (GetParam().recorded) {
        // For chat window names the stored position becomes (2, 2), not the place the window now
        // stands at, so the old slot at (200, 360) reads as moved away.
        EXPECT_EQ(chat.storedPosition(), QPoint(2, 2));
        EXPECT_TRUE(chat.isMoved(QPoint(200, 360)));
        EXPECT_FALSE(chat.isMoved(QPoint(2, 2)));
    } else {
        // For any other name the user's move leaves the stored position and the slot untouched.
        EXPECT_EQ(chat.storedPosition(), QPoint(200, 360));
        EXPECT_FALSE(chat.isMoved(QPoint(200, 360)));
    }
}

// The lambda names each instance after its case, so a failure reads as, for example,
// Windows/PositionDialogMoves.AMoveByTheUserCountsOnlyForChatWindows/GroupChatWindow.
INSTANTIATE_TEST_SUITE_P(Windows, PositionDialogMoves,
                         ::testing::Values(MoveCase{"GroupChatWindow", "GroupChatDialogClass", true},
                                           MoveCase{"OneToOneWindow", "SimpleChatDialog", true},
                                           MoveCase{"OtherWindow", "SomethingElse", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh controller needs no attention; setting either flag alone is enough for checkForAttention
// to answer true.
TEST(NeedingAttentionTest, EitherFlagAsksForAttention)
{
    RecordingChat chat;
    EXPECT_FALSE(chat.checkForAttention());
    chat.setActiveNeedsAttention(true);
    EXPECT_TRUE(chat.checkForAttention());
    chat.setActiveNeedsAttention(false);
    chat.setNeedsAttention(true);
    EXPECT_TRUE(chat.checkForAttention());
}

// Each new window takes the next slot, 20 pixels right and down of the last: (70, 160), then (90,
// 180), then (110, 200), and the window's own geometry follows; three windows make three slots.
TEST_F(Cascade, NewWindowsStepDownAndRightFromTheStart)
{
    EXPECT_EQ(place()->storedPosition(), QPoint(70, 160));
    EXPECT_EQ(place()->storedPosition(), QPoint(90, 180));
    EXPECT_EQ(place()->storedPosition(), QPoint(110, 200));
    EXPECT_EQ(windows.back()->window.geometry().topLeft(), QPoint(110, 200));
    EXPECT_EQ(chats()->cascadeSlotCount(), 3);
}

// After the user moves the second window, its slot at (90, 180) counts as free, so the fourth
// window reuses it and the slot count stays at three instead of growing to four.
TEST_F(Cascade, TheSlotOfAMovedWindowIsTakenAgain)
{
    place();
    FakeChat* second = place();
    place();
    second->window.show();
    // The move only counts once the window is shown and the event has been processed.
    second->window.move(QPoint(500, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(place()->storedPosition(), QPoint(90, 180));
    EXPECT_EQ(chats()->cascadeSlotCount(), 3);
}

TEST_F(Cascade, AGroupWindowTakesTheFirstSlotAtItsOwnStartAndTheNextChatTakesItBack)
{
    FakeChat* first = place();
    FakeChat* group = place("GroupChatDialogClass", QPoint(200, 360), QSize(300, 100));
    EXPECT_EQ(first->storedPosition(), QPoint(70, 160));
    // Slot 0 holds a window that does not stand at (200, 360): free for
    // the group window.
    EXPECT_EQ(group->storedPosition(), QPoint(200, 360));
    // And the group window does not stand at (70, 160): free for a chat.
    FakeChat* chat = place();
    EXPECT_EQ(chat->storedPosition(), QPoint(70, 160));
    // Each of the three placements landed in slot 0, so no second slot was ever opened.
    EXPECT_EQ(chats()->cascadeSlotCount(), 1);
}

TEST_F(Cascade, AWindowThatWouldCrossTheRightMarginStartsTheCascadeOver)
{
    // The offscreen platform may report no screen; the assertion stops the test there rather than
    // reading a null pointer.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // Windows only 20 pixels high keep the bottom check from ending the run early on most screens,
    // so the right margin usually decides where the cascade wraps.
    const int width = 400;
    // The last slot whose window keeps left of the margin, and whose
    // bottom stays on the screen.
    int fitting = 0;
    // Slot k stands at (70 + 20k, 160 + 20k); the loop counts the further slots whose right edge,
    // left + 399 for a width of 400, stays within the margin and whose bottom stays on the screen,
    // for example slot 1 ends at x = 489.
    while (QRect(QPoint(70 + 20 * (fitting + 1), 160 + 20 * (fitting + 1)), QSize(width, 20)).right()
               <= area.right() - ChatWindowController::CascadeRightMargin
           && 160 + 20 * (fitting + 1) + 20 <= area.bottom())
        ++fitting;
    // Placements 0 through fitting fill the fitting slots in order, each 20 pixels further than
    // the last.
    for (int n = 0; n <= fitting; ++n)
        EXPECT_EQ(place("SimpleChatDialog", QPoint(70, 160), QSize(width, 20))->storedPosition(),
                  QPoint(70 + 20 * n, 160 + 20 * n));
    // The next window would cross the margin, so it goes back to the start and the cascade is left
    // with a single slot.
    EXPECT_EQ(place("SimpleChatDialog", QPoint(70, 160), QSize(width, 20))->storedPosition(), QPoint(70, 160));
    EXPECT_EQ(chats()->cascadeSlotCount(), 1);
}

TEST(AttentionStack, TrayClicksBringTheNewestWaitingChatFirstThenAnswerFalse)
{
    // This test uses the singleton directly, without the fixture, so it clears the registry
    // itself.
    chats()->closeAllChats();
    RecordingChat a;
    RecordingChat b;
    // One controller is flagged by each of the two flags, so the stack is shown to honour both.
    a.setNeedsAttention(true);
    b.setActiveNeedsAttention(true);
    // Two notifications go onto the dock badge first, so that the badge has something to drop by
    // when the two chats are shown.
    auto* dock = desktop_ui::MacDockHelper::getInstance();
    dock->addNotification();
    dock->addNotification();
    const int badge = dock->notificationCount();
    chats()->addChatDialogControllerToAttentionStack(&a);
    chats()->addChatDialogControllerToAttentionStack(&b);
    // A null controller is not stacked: the size stays at two.
    chats()->addChatDialogControllerToAttentionStack(nullptr);
    EXPECT_EQ(chats()->attentionStackSize(), 2);

    // The stack is last in, first out: b, pushed last, is shown first with activate true, and
    // showing it clears its attention.
    EXPECT_TRUE(chats()->showWindowNeedingAttention());
    EXPECT_EQ(b.shown, std::vector<bool>{true});
    EXPECT_FALSE(b.checkForAttention());
    EXPECT_TRUE(chats()->showWindowNeedingAttention());
    EXPECT_EQ(a.shown, std::vector<bool>{true});
    // With both chats shown the stack is empty and the call answers false.
    EXPECT_FALSE(chats()->showWindowNeedingAttention());
    // Each chat that was shown took one notification off the badge.
    EXPECT_EQ(dock->notificationCount(), badge - 2);
}

TEST(AttentionStack, AChatOnTheStackTwiceMovesToTheTopAndAStaleTopAnswersFalseOnce)
{
    chats()->closeAllChats();
    RecordingChat a;
    RecordingChat b;
    a.setNeedsAttention(true);
    chats()->addChatDialogControllerToAttentionStack(&a);
    chats()->addChatDialogControllerToAttentionStack(&b);
    // Pushing a again moves it to the top instead of adding a second entry, so the size stays at
    // two.
    chats()->addChatDialogControllerToAttentionStack(&a);
    EXPECT_EQ(chats()->attentionStackSize(), 2);
    // a is on top and shown exactly once.
    EXPECT_TRUE(chats()->showWindowNeedingAttention());
    EXPECT_EQ(a.shown.size(), 1u);
    // b never needed attention: its entry goes, the answer is false.
    EXPECT_FALSE(chats()->showWindowNeedingAttention());
    EXPECT_TRUE(b.shown.empty());
    // The stale entry for b is dropped, leaving the stack empty.
    EXPECT_EQ(chats()->attentionStackSize(), 0);
}

// ------------------------------------------------------ file-send strips

namespace {

// A file of the given size in a folder of the test's own.
QString fileOf(QTemporaryDir& folder, const QString& name, qint64 size)
{
    // The file sits in the test's temporary folder, which removes it when the folder object is
    // destroyed.
    const QString path = folder.path() + QLatin1Char('/') + name;
    QFile file(path);
    // Opening write-only creates the file; a failure is reported but the test goes on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The size is cast to int for QByteArray; every size used here is far below that limit.
    file.write(QByteArray(int(size), 'x'));
    // The QFile closes, and so flushes, when the function returns, so the caller finds the file at
    // its full size.
    return path;
}

std::shared_ptr<object_library::JabberId> bob()
{
    // Each call builds a fresh id for the partner, so no test shares the object with another.
    return std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test"));
}

} // namespace

// size is the file's byte count, progress the percentage given to onProgress, and text the line
// the strip should then show.
struct ProgressCase {
    const char* name;
    qint64 size;
    int progress;
    const char* text;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendFileStripProgress : public ::testing::TestWithParam<ProgressCase>
{
};

// With 40960 bytes, 40 KB, at 30 percent the sent part is 12 KB; with 2097152 bytes, 2.0 MB, at 50
// percent it is 1.0 MB, shown with one decimal as the cases expect.
TEST_P(SendFileStripProgress, TheProgressLineTellsWhatIsSentOfTheWhole)
{
    // The folder is declared before the strip, so it is destroyed after it and the file exists for
    // the strip's whole life.
    QTemporaryDir folder;
    desktop_ui::SendFileProgress strip(nullptr, bob(), fileOf(folder, QStringLiteral("notes.txt"), GetParam().size));
    EXPECT_EQ(strip.lblFileName->text(), QStringLiteral("notes.txt"));
    // The bar takes the percentage as its value, and the label is built from it and the file's
    // size.
    strip.onProgress(GetParam().progress);
    EXPECT_EQ(strip.lblProgress->text(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(strip.progressBar->value(), GetParam().progress);
    // A negative value changes nothing.
    strip.onProgress(-1);
    EXPECT_EQ(strip.lblProgress->text(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(strip.progressBar->value(), GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendFileStripProgress,
                         ::testing::Values(ProgressCase{"FortyKilobytesAtThirty", 40960, 30, "Sending 12 KB of 40 KB."},
                                           ProgressCase{"TwoMegabytesAtHalf", 2097152, 50, "Sending 1.0 MB of 2.0 MB."}),
                         [](const auto& info) { return std::string(info.param.name); });

// code goes to onUploadError, and retry tells whether the retry button should then be visible.
struct FailureCase {
    const char* name;
    error_codes::UploadError code;
    bool retry;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendFileStripFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(SendFileStripFailure, AFailureShowsTheErrorPageWithRetryOnlyWhereItMayHelp)
{
    QTemporaryDir folder;
    // The file name is full of markup, so the cancel page can be checked to show it literally.
    desktop_ui::SendFileProgress strip(nullptr, bob(), fileOf(folder, QStringLiteral("<b>x<img src=x onerror=alert(1)>.txt"), 10));
    // The strip is sized and shown so that the error page is laid out as a real strip would be.
    strip.resize(600, 43);
    strip.show();
    strip.onUploadError(GetParam().code);
    // An upload error switches the stacked widget to the cancel page with a non-empty error text.
    EXPECT_EQ(strip.stackedWidget->currentWidget(), strip.pageCancel);
    EXPECT_FALSE(strip.lblError->text().isEmpty());
    // isVisibleTo measures visibility relative to the strip itself, so the check holds whatever
    // the window system does with the top level.
    EXPECT_EQ(strip.btnFailRetry->isVisibleTo(&strip), GetParam().retry);
    EXPECT_EQ(strip.btnFailCancel->text(), QStringLiteral("Close"));
    // The name is shown as text.
    EXPECT_EQ(strip.lblFileNameCancelPage->textFormat(), Qt::PlainText);
    EXPECT_EQ(strip.lblFileNameCancelPage->text(), QStringLiteral("<b>x<img src=x onerror=alert(1)>.txt"));
    if (GetParam().retry) {
        // Retrying goes back to the progress page and starts a new upload of the same file.
        strip.onRetry();
        EXPECT_EQ(strip.stackedWidget->currentWidget(), strip.pageProgress);
        EXPECT_NE(strip.upload(), nullptr) << "a fresh upload of the same file";
    }
}

// Of the four codes only the service's refusal offers a retry; the size, missing file and
// executable errors do not.
INSTANTIATE_TEST_SUITE_P(
    Codes, SendFileStripFailure,
    ::testing::Values(FailureCase{"EmptyOrTooBig", error_codes::UPLOAD_FILE_SIZE, false},
                      FailureCase{"Missing", error_codes::UPLOAD_FILE_NOT_FOUND, false},
                      FailureCase{"Executable", error_codes::UPLOAD_EXECUTABLE, false},
                      FailureCase{"RefusedByTheService", error_codes::UPLOAD_SERVICE_REFUSED, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendFileStrip, AnEmptyFileFailsAtOnceWithoutRetry)
{
    QTemporaryDir folder;
    // The strip is created with new and no parent because it deletes itself; the QPointer turns
    // null when that happens, and the test never deletes it.
    auto* strip = new desktop_ui::SendFileProgress(nullptr, bob(), fileOf(folder, QStringLiteral("empty.txt"), 0));
    QPointer<desktop_ui::SendFileProgress> alive(strip);
    strip->show();
    strip->startUpload();
    // The failure for an empty file arrives asynchronously, so the test polls until the cancel
    // page is current.
    ASSERT_TRUE(test_support::waitUntil([&] { return strip->stackedWidget->currentWidget() == strip->pageCancel; }));
    EXPECT_FALSE(strip->btnFailRetry->isVisibleTo(strip));
    // Close folds it away, then it is gone.
    strip->btnFailCancel->click();
    // Closing starts at once, but the deletion comes later, so the test waits up to five seconds
    // for the pointer to clear.
    EXPECT_TRUE(strip->isClosing());
    EXPECT_TRUE(test_support::waitUntil([&] { return alive.isNull(); }, 5000));
}

TEST(SendFileStrip, CancelSaysSoEmptiesTheBarAndFoldsAwayAfterTheDelay)
{
    QTemporaryDir folder;
    // The finished delay is static and shared by every strip, so it is set back to 0 at the end of
    // the test.
    desktop_ui::SendFileProgress::setFinishedDelay(200);
    auto* strip = new desktop_ui::SendFileProgress(nullptr, bob(), fileOf(folder, QStringLiteral("big.bin"), 4096));
    QPointer<desktop_ui::SendFileProgress> alive(strip);
    // The spy counts notifyFinished emissions from here on.
    QSignalSpy finished(strip, &desktop_ui::SendFileProgress::notifyFinished);
    strip->show();
    // Some progress first, so that the cancel visibly empties the bar.
    strip->onProgress(40);
    // The cancel button answers the mouse itself: press, then release.
    QTest::mousePress(strip->btnCancel, Qt::LeftButton);
    // The button sets its own Pressed property on the press, before any release arrives.
    EXPECT_TRUE(strip->btnCancel->property("Pressed").toBool());
    QTest::mouseRelease(strip->btnCancel, Qt::LeftButton);
    // After the release the label says Cancelled, the bar is at 0, finished has fired once and the
    // strip holds no upload.
    EXPECT_EQ(strip->lblProgress->text(), QStringLiteral("Cancelled"));
    EXPECT_EQ(strip->progressBar->value(), 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(strip->upload(), nullptr);
    // The strip deletes itself after the 200 ms delay; the wait allows up to five seconds.
    EXPECT_TRUE(test_support::waitUntil([&] { return alive.isNull(); }, 5000));
    desktop_ui::SendFileProgress::setFinishedDelay(0);
}

// ------------------------------------------- hostile names and messages

namespace {

// The name is markup meant to stay text: every check below expects to see it literally or escaped.
const QString kHostileName = QStringLiteral("<b>x</b><img src=x onerror=alert(1)>");

std::shared_ptr<chatsessions::ChatRoomMember> hostileBob()
{
    // The member has a resource id, the marked-up display name and the ACTIVE state, with every
    // other part null.
    return std::make_shared<chatsessions::ChatRoomMember>(
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/pc")), kHostileName, nullptr,
        nullptr, chatsessions::ChatRoomMember::ACTIVE, nullptr);
}

// The tab controller's message slot, reached as the chat controllers reach
// it.
class TabsProbe : public desktop_ui::ChatTabbarController
{
public:
    // The using declarations make the two protected slots callable from the test, as the chat
    // controllers call them.
    TabsProbe() : ChatTabbarController(nullptr) {}
    using ChatTabbarController::onMessageReceived;
    using ChatTabbarController::onNewTabWidget;
};

} // namespace

TEST(HostileChat, TheHeaderShowsThePartnersNameAsText)
{
    // The controller fills the header from the member; processEvents below lets any pending
    // updates land before the checks.
    desktop_ui::StaticOtherContactInformationWidget header;
    desktop_ui::ContactInformationWidgetController controller(&header, hostileBob());
    header.resize(700, 60);
    header.show();
    QCoreApplication::processEvents();
    // The label shows the name as plain text and whole, while its tool tip is rich text with the
    // name escaped, so it contains &lt;img and never a raw img tag.
    EXPECT_EQ(header.labelDisplayName->textFormat(), Qt::PlainText);
    EXPECT_EQ(header.labelDisplayName->text(), kHostileName) << "the whole name fits";
    EXPECT_FALSE(header.labelDisplayName->toolTip().contains(QStringLiteral("<img")));
    EXPECT_TRUE(header.labelDisplayName->toolTip().contains(QStringLiteral("&lt;img")));
}

TEST(HostileChat, TheTabToolTipShowsTheSendersNameAndWordsAsText)
{
    TabsProbe tabs;
    // The tab window is created on the heap and handed to the tab controller, which closes it at
    // the end of the test.
    auto* tabWindow = new desktop_ui::PrettyTabWidget(nullptr);
    // The controller learns of the tab window before any message arrives, so the message can reach
    // its tab.
    tabs.onNewTabWidget(tabWindow);
    QWidget page;
    tabWindow->addTab(&page, QStringLiteral("bob"), QStringLiteral("bob@velmora.test"));
    // The message's words carry markup and an ampersand, which must come out escaped in the tool
    // tip.
    tabs.onMessageReceived(QStringLiteral("<script>x()</script> & <img src=y>"), QDateTime::currentDateTime(),
                           hostileBob());
    QString tip;
    // Every PrettyTab under the window is scanned and the last non-empty tool tip is kept as the
    // one the message produced.
    for (auto* tab : tabWindow->findChildren<desktop_ui::PrettyTab*>()) {
        if (!tab->toolTip().isEmpty())
            tip = tab->toolTip();
    }
    // The expected tip is the escaped sender name in bold with a colon, a line break, then the
    // escaped words.
    EXPECT_EQ(tip, QStringLiteral("<b style='white-space:nowrap;'>%1:</b><br>%2")
                       .arg(kHostileName.toHtmlEscaped(),
                            QStringLiteral("<script>x()</script> & <img src=y>").toHtmlEscaped()));
    tabs.closeAllTabWindows();
    // Flushing DeferredDelete runs the deletions queued by closing the tab windows before the
    // test's local widgets go away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tray click goes to a waiting chat before it raises the main window.
TEST(AttentionStack, TheTrayClickShowsTheWaitingChatFirst)
{
    chats()->closeAllChats();
    // The shell singleton is created for this test only and destroyed at its end.
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("velmora.test"));
    auto* shell = desktop_ui::MainWindowController::getInstance();
    ASSERT_NE(shell, nullptr);
    RecordingChat waiting;
    waiting.setNeedsAttention(true);
    chats()->addChatDialogControllerToAttentionStack(&waiting);
    // The click slot is reached by name through the meta-object; invokeMethod answers false if no
    // such invokable member exists.
    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "onDockIconClicked"));
    // The first click shows the waiting chat with activate true and empties the stack.
    EXPECT_EQ(waiting.shown, std::vector<bool>{true});
    EXPECT_EQ(chats()->attentionStackSize(), 0);
    // A second click does not show the chat again: its stack entry is gone.
    ASSERT_TRUE(QMetaObject::invokeMethod(shell, "onDockIconClicked"));
    EXPECT_EQ(waiting.shown.size(), 1u) << "shown again";
    desktop_ui::MainWindowController::destroyInstance();
}

// ------------------------------------------------------------ the toolbar

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "object_library/availabilitydata.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/contactlist/contactactionmenu.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

namespace {

// The partner as a roster contact with the presence it announced (none:
// offline) and the capability bits of that presence.
std::shared_ptr<chatsessions::ChatRoomMember> partner(const char* show, unsigned long capabilities, bool inRoster = true)
{
    // The member is built with no role and with the contact, so presence comes from the roster
    // contact.
    const QString text = QStringLiteral("bob@velmora.test");
    const auto jid = std::make_shared<object_library::JabberId>(text);
    // Outside the roster the member carries its capabilities on a ROLE_NONE role and has no
    // contact at all.
    if (!inRoster) {
        auto role = std::make_shared<chatsessions::Role>(object_library::ROLE_NONE, capabilities);
        return std::make_shared<chatsessions::ChatRoomMember>(jid, QStringLiteral("bob"), nullptr, role,
                                                              chatsessions::ChatRoomMember::ACTIVE, nullptr);
    }
    auto item = std::make_shared<object_library::RosterItemData>(jid);
    item->setSubscription(QStringLiteral("both"));
    item->setNickname(QStringLiteral("bob"));
    auto contact = std::make_shared<roster::Contact>(jid, item);
    // A null show leaves the contact without presence, which the cases treat as offline.
    if (show) {
        auto data = std::make_shared<object_library::AvailabilityData>(QString::fromLatin1(show), QString(),
                                                                       capabilities, 0, QString());
        // The presence comes from a resource of the partner's id, as a real presence would.
        const auto resource = std::make_shared<object_library::JabberId>(text + QStringLiteral("/desk"));
        data->setFromJid(resource);
        contact->setAvailabilityData(data);
        contact->onUpdatePresence(resource, data);
    }
    return std::make_shared<chatsessions::ChatRoomMember>(jid, QStringLiteral("bob"), nullptr, nullptr,
                                                          chatsessions::ChatRoomMember::ACTIVE, contact);
}

// The account manager keeps its user for its subclasses only.
struct SignedInUser : account_manager::AccountManager {
    static void set(std::shared_ptr<account_manager::CurrentUser> user)
    {
        // Naming m_currentUser through the derived class is allowed in its own scope and yields a
        // pointer to the base's member, which ->* then applies to the singleton.
        account_manager::AccountManager::getInstance()->*(&SignedInUser::m_currentUser) = std::move(user);
    }
};

// Alice signed in, with the call bit or without it, for one test.
struct AliceSignedIn {
    // Construction signs the user in and destruction signs them out, so one test's user cannot
    // reach the next.
    explicit AliceSignedIn(bool canCall)
    {
        auto user = std::make_shared<account_manager::CurrentUserImplementation>(
            std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk")),
            QStringLiteral("Alice"));
        // The call bit is set only when the case says the signed-in user can call.
        user->setCapabilities(canCall ? 0x8 : 0);
        SignedInUser::set(user);
    }
    // Setting null leaves later tests with no signed-in user.
    ~AliceSignedIn() { SignedInUser::set(nullptr); }
};

// call, send and add are the expected visibilities of each button, checked together with its
// label.
struct ToolbarCase {
    const char* name;
    bool userCanCall;
    const char* show;  // null: offline
    unsigned long capabilities;
    bool inRoster;
    bool call;
    bool send;
    bool add;
};

void PrintTo(const ToolbarCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChatToolbarButtons : public ::testing::TestWithParam<ToolbarCase>
{
};

} // namespace

TEST_P(ChatToolbarButtons, ThePartnersPresenceAndCapabilitiesDecideTheButtons)
{
    const ToolbarCase& c = GetParam();
    // The user is signed in before the view and toolbar exist and signed out after they are
    // destroyed, since locals die in reverse order.
    AliceSignedIn alice(c.userCanCall);
    desktop_ui::ButtonChatWidget view;
    desktop_ui::ButtonSimpleChatWidgetController toolbar(&view, partner(c.show, c.capabilities, c.inRoster), nullptr);
    // Until the first update the form's buttons stand; the show pair never
    // belongs to a one-to-one chat.
    EXPECT_TRUE(view.btnShow->isHidden());
    EXPECT_TRUE(view.lblShow->isHidden());
    // The buttons follow the case only after updateData; before it the form's defaults apply.
    toolbar.updateData();
    // Comparing the negation of isHidden with the expected flag checks both directions in one
    // line.
    EXPECT_EQ(!view.btnCall->isHidden(), c.call);
    EXPECT_EQ(!view.lblCall->isHidden(), c.call) << "the label goes with its button";
    EXPECT_EQ(!view.btnSend->isHidden(), c.send);
    EXPECT_EQ(!view.lblSend->isHidden(), c.send);
    EXPECT_EQ(!view.btnAdd->isHidden(), c.add);
    EXPECT_EQ(!view.lblAdd->isHidden(), c.add);
    // The history button stays visible in every case.
    EXPECT_FALSE(view.btnChatTools->isHidden());
}

// Outside the roster only the add button can show, and only with group chat; an offline partner
// keeps send but loses the call even with the call bit set.
INSTANTIATE_TEST_SUITE_P(
    Partners, ChatToolbarButtons,
    ::testing::Values(
        // Contacts of the service's own network take files and messages
        // whatever they announce, even offline (the file store keeps them).
        ToolbarCase{"OnlineWithoutCapabilities", true, "chat", 0, true, false, true, false},
        ToolbarCase{"OnlineVoice", true, "chat", 0x8, true, true, true, false},
        ToolbarCase{"OnlineVoiceButAliceCannotCall", false, "chat", 0x8, true, false, true, false},
        // Group chat, but nobody else in the roster could be added.
        ToolbarCase{"OnlineGroupChatNobodyToAdd", true, "chat", 0x4, true, false, true, false},
        ToolbarCase{"AwayKeepsItsCapabilities", true, "away", 0x4c, true, true, true, false},
        ToolbarCase{"OfflineCannotBeCalled", true, nullptr, 0x4c, true, false, true, false},
        ToolbarCase{"OutsideTheRosterWithGroupChat", true, nullptr, 0x4, false, false, false, true},
        ToolbarCase{"OutsideTheRosterWithNothing", true, nullptr, 0, false, false, false, false}),
    [](const ::testing::TestParamInfo<ToolbarCase>& info) { return std::string(info.param.name); });

TEST(ChatToolbar, AReleaseOnALabelActsAsItsButtonAndAPressAloneDoesNothing)
{
    desktop_ui::ButtonChatWidget view;
    AliceSignedIn alice(true);
    desktop_ui::ButtonSimpleChatWidgetController toolbar(&view, partner("chat", 0x4c), nullptr);
    // The recording call world is reset so the spy counts only the call started here.
    calls_testing::resetCallWorld();
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifySingleCallStarted);
    // notifyShow carries the button's new checked state as its first argument.
    QSignalSpy shows(&toolbar, &desktop_ui::ButtonChatWidgetControllerBase::notifyShow);
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, view.lblShow->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent hands each event straight to the label, so this works although the show pair is
    // hidden in one-to-one chats.
    QCoreApplication::sendEvent(view.lblShow, &press);
    EXPECT_EQ(shows.count(), 0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.lblShow->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A release acts as a click: the show button becomes checked and notifyShow fires with true.
    QCoreApplication::sendEvent(view.lblShow, &release);
    ASSERT_EQ(shows.count(), 1);
    EXPECT_TRUE(shows.first().first().toBool());
    EXPECT_TRUE(view.btnShow->isChecked());
    // The same release event is sent again to toggle the button back, with notifyShow firing
    // false.
    QCoreApplication::sendEvent(view.lblShow, &release);
    EXPECT_FALSE(view.btnShow->isChecked());
    ASSERT_EQ(shows.count(), 2);
    EXPECT_FALSE(shows.last().first().toBool());

    QMouseEvent callRelease(QEvent::MouseButtonRelease, at, view.lblCall->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
    // One release on the call label starts one call; it needs the signed-in user's call bit and a
    // partner whose capabilities, 0x4c, include 0x8.
    QCoreApplication::sendEvent(view.lblCall, &callRelease);
    EXPECT_EQ(calls.count(), 1) << "the call label did not call";
}

TEST(ChatToolbar, TheSendMenuOffersFilesContactsAndAGroupChatButNoChatCallOrProfile)
{
    desktop_ui::ButtonChatWidget view;
    desktop_ui::ButtonSimpleChatWidgetController toolbar(&view, partner("chat", 0x4c), nullptr);
    // The menu is returned to the caller, which owns it; the unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<desktop_ui::ContactActionMenu> menu(toolbar.buildSendMenu());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Separators have no text, so they are left out of the list compared below.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // On failure the message lists every entry of the menu, joined by bars.
    EXPECT_TRUE(texts.contains(QStringLiteral("Send File..."))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Send Contacts..."))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Start Groupchat"))) << texts.join(QLatin1Char('|')).toStdString();
    // Entries a chat's send menu must not carry, each checked on its own so a failure names it.
    for (const char* gone : {"Start Chat", "Call", "View Profile", "Send File/Message...", "Delete"})
        EXPECT_FALSE(texts.contains(QLatin1String(gone))) << gone;
}

TEST(ChatToolbar, TheButtonsCarryTheirPicturesAndTheLabelsTheirWords)
{
    desktop_ui::ButtonChatWidget view;
    // Each picture must be present among the application's resources.
    for (const char* picture : {":/buttons/toolbar-call.png", ":/buttons/toolbar-send-dropdown.png",
                                ":/buttons/toolbar-add-dropdown.png", ":/buttons/toolbar-history-dropdown.png",
                                ":/buttons/toggle-drawer-button_show.png"})
        EXPECT_TRUE(QFile::exists(QLatin1String(picture))) << picture;
    // The two trailing spaces of the label texts are part of what is expected.
    EXPECT_EQ(view.lblSend->text(), QStringLiteral("Send  "));
    EXPECT_EQ(view.lblAdd->text(), QStringLiteral("Add  "));
    EXPECT_EQ(view.lblChatTools->text(), QStringLiteral("History"));
    EXPECT_EQ(view.btnSend->toolTip(), QStringLiteral("Send a file and / or a message"));
    // The icon is set on the button itself, so it shows without any style sheet.
    EXPECT_FALSE(view.btnCall->icon().isNull()) << "a strip without a style sheet shows no pictures";
    EXPECT_FALSE(view.btnChatTools->icon().isNull());
    // The call button is square while the add button is wider, 42 by 32.
    EXPECT_EQ(view.btnCall->size(), QSize(32, 32));
    EXPECT_EQ(view.btnAdd->size(), QSize(42, 32));
}

namespace {

// How many pixels of the picture's middle differ clearly from the face
// colour at its left edge: the symbol drawn on the face.
int symbolPixels(const QImage& picture)
{
    // Converting first lets pixelColor read every picture the same way.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The face colour is sampled 3 pixels in from the left edge at mid height.
    const QColor face = image.pixelColor(3, image.height() / 2);
    int marked = 0;
    // Only the middle half in each direction is scanned: for a 32 by 32 picture, x and y run from
    // 8 to 23, 256 pixels.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as symbol when its lightness differs from the face's by more than 60.
            if (qAbs(c.lightness() - face.lightness()) > 60)
                ++marked;
        }
    }
    return marked;
}

} // namespace

// Each button of the strip shows what it does: its normal and pressed
// pictures carry a symbol, and no two buttons look alike.
TEST(ChatToolbar, EveryButtonPictureShowsItsOwnSymbol)
{
    const QStringList names = {QStringLiteral("toolbar-call"), QStringLiteral("toolbar-send-dropdown"),
                               QStringLiteral("toolbar-add-dropdown"), QStringLiteral("toolbar-history-dropdown")};
    QList<QImage> normal;
    for (const QString& name : names) {
        // Each button is checked in its normal form and in its pressed form, named with a -down
        // suffix.
        for (const QString& form : {name, name + QStringLiteral("-down")}) {
            const QImage picture(QStringLiteral(":/buttons/") + form + QStringLiteral(".png"));
            ASSERT_FALSE(picture.isNull()) << form.toStdString();
            // More than 12 marked pixels in the middle count as a symbol; fewer means a bare face.
            EXPECT_GT(symbolPixels(picture), 12) << form.toStdString() << " is a bare face";
        }
        // The normal pictures are kept in one format so that the comparison below rests on their
        // pixels.
        normal << QImage(QStringLiteral(":/buttons/") + name + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
    }
    // Each pair is compared once: four pictures give six comparisons.
    for (int i = 0; i < normal.size(); ++i)
        for (int j = i + 1; j < normal.size(); ++j)
            EXPECT_NE(normal.at(i), normal.at(j)) << names.at(i).toStdString() << " looks like " << names.at(j).toStdString();
}

// The picture of the history button carries its own menu arrow: the button
// with its menu draws exactly as without one (no second arrow).
TEST(ChatToolbar, TheHistoryButtonDrawsNoMenuArrowOfItsOwn)
{
    // The shipped look stays in force for the test's scope, so the buttons draw as they would in
    // use.
    ui_test::ShippedLook look;
    desktop_ui::ButtonChatWidget view;
    view.show();
    // The window must be exposed before grabbing, so the picture shows the button as drawn.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage bare = view.btnChatTools->grab().toImage();
    QMenu menu;
    menu.addAction(QStringLiteral("Keep Chat history"));
    view.btnChatTools->setMenu(&menu);
    // Unpolishing and polishing makes the style apply again now that the button has a menu.
    view.btnChatTools->style()->unpolish(view.btnChatTools);
    view.btnChatTools->style()->polish(view.btnChatTools);
    // A second arrow would change the grab, so the two pictures must be identical.
    EXPECT_EQ(view.btnChatTools->grab().toImage(), bare);
    // The menu is detached before it is destroyed, since it is declared after the view and goes
    // first.
    view.btnChatTools->setMenu(nullptr);
}
