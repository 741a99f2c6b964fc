// The Linux platform layer against a private session bus whose desktop
// services are played by tests/peers/desktop-dbus-stub.py.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>

#include "desktopbus.h"
#include "httpqueue/httpqueuemanager.h"
#include "settings/settingsmanager.h"
#include "object_library/availabilitydata.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/linux/dock.h"
#include "ui/linux/platform.h"
#include "ui/linux/updatecheck.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/safemessagebox.h"

using desktop_ui::MacDockHelper;
using desktop_ui::Platform;
using desktop_ui::SafeMessageBox;
using platform_test::DesktopBus;

namespace {

// The idle value, in milliseconds, that the stub hands out for the screen saver.
const int kStubIdleMs = 42000;

class DesktopBusEnvironment : public ::testing::Environment
{
public:
    // Starts the bus once before all tests and ignores failure; tests that need the bus check
    // DesktopBus::running() first.
    void SetUp() override { DesktopBus::start(kStubIdleMs); }
    void TearDown() override { DesktopBus::stop(); }
};

// Registered during static initialisation; gtest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

void saveArtifact(QWidget* widget, const QString& name)
{
    ui_test::saveScreenshot(widget, name);
}

// Emits the session-ended signal straight from the singleton, so every listener reacts without a
// real session ending.
void endSession()
{
    emit session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
}

// Counts the times a widget turns from disabled to enabled.
class EnableCounter : public QObject
{
public:
    // Installs itself as an event filter at construction, so only changes after that are counted.
    explicit EnableCounter(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int enabledTimes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // EnabledChange arrives after the flag has changed, so isEnabled() separates a turn to
        // enabled from a turn to disabled.
        if (watched == m_widget && event->type() == QEvent::EnabledChange && m_widget->isEnabled())
            ++enabledTimes;
        // Returning false lets the widget still receive every event.
        return false;
    }

private:
    QWidget* m_widget;
};

} // namespace

// --- Session-bound message boxes ----------------------------------------

TEST(SafeMessageBoxTest, SessionEndDuringExecRejectsTheBox)
{
    QWidget window;
    window.show();
    SafeMessageBox box(&window);
    box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.setText(QStringLiteral("Leave?"));
    // The timer fires inside the event loop of exec, so the session ends while the box is open.
    QTimer::singleShot(50, [] { endSession(); });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
    EXPECT_EQ(box.clickedButton(), nullptr);
}

TEST(SafeMessageBoxTest, ParentDestroyedDuringExecLeavesAHarmlessWrapper)
{
    auto* window = new QWidget;
    window->show();
    SafeMessageBox box(window);
    box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    // Deleting the parent also deletes the box it owns, and the wrapper must notice this.
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(box.exec(), 0);
    // From here on, every call on the wrapper returns null or 0 instead of touching the deleted
    // box.
    EXPECT_EQ(box.box(), nullptr);
    box.setText(QStringLiteral("after"));
    EXPECT_EQ(box.clickedButton(), nullptr);
    EXPECT_EQ(box.addButton(QStringLiteral("No"), QMessageBox::NoRole), nullptr);
    EXPECT_EQ(box.exec(), 0);
}

TEST(SafeMessageBoxTest, MarkupIsShownAsText)
{
    // Text that looks like markup and comes from another party must be shown literally.
    SafeMessageBox box(nullptr, QMessageBox::Information, QStringLiteral("Contact"),
                       QStringLiteral("<b>Eve</b><img src=x>"));
    box.setInformativeText(QStringLiteral("<i>from a server</i>"));
    ASSERT_NE(box.box(), nullptr);
    EXPECT_EQ(box.box()->textFormat(), Qt::PlainText);
    auto* label = box.box()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    auto* informative = box.box()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    box.box()->show();
    saveArtifact(box.box(), QStringLiteral("safemessagebox-markup-as-text.png"));
    // Plain text is only the default; an explicit RichText request is honoured for text the
    // program writes itself.
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b>ours</b>"));
    EXPECT_EQ(label->textFormat(), Qt::RichText);
}

TEST(SafeMessageBoxTest, DefaultButtonNullLeavesTheDefault)
{
    SafeMessageBox box(nullptr);
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    // A null default button is ignored, so the earlier default stays.
    box.setDefaultButton(nullptr);
    EXPECT_EQ(box.box()->defaultButton(), yes);
}

// The requested box width and the width of the spacer the wrapper is expected to add for it.
struct WidthCase {
    int width;
    int spacer;
};

class SafeMessageBoxWidthTest : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(SafeMessageBoxWidthTest, AddsABottomSpacer)
{
    SafeMessageBox box(nullptr);
    box.setText(QStringLiteral("text"));
    auto* grid = qobject_cast<QGridLayout*>(box.box()->layout());
    ASSERT_NE(grid, nullptr);
    // The row count before setWidth, which is also the index of the row the spacer must occupy.
    const int rows = grid->rowCount();
    box.setWidth(GetParam().width);
    ASSERT_EQ(grid->rowCount(), rows + 1);
    QLayoutItem* item = grid->itemAtPosition(rows, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->spacerItem(), nullptr);
    EXPECT_EQ(item->sizeHint().width(), GetParam().spacer);
}

// Cases: 460 gives 405 and 489 gives 434, each 55 less; 55 gives 0, while 30 gives 55 rather than
// a negative width.
INSTANTIATE_TEST_SUITE_P(Widths, SafeMessageBoxWidthTest,
                         ::testing::Values(WidthCase{460, 405}, WidthCase{489, 434}, WidthCase{55, 0},
                                           WidthCase{30, 55}));

// Two nested application-modal boxes: the tray menu is off while either
// runs and comes back once, after the outer one.
TEST(SafeMessageBoxTest, NestedApplicationModalBoxesGiveTheTrayMenuBackOnce)
{
    // The controller singleton and its dock menu handler supply the tray menu that the boxes turn
    // off.
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
    auto* handler = new desktop_ui::DockMenuActionHandler(nullptr);
    desktop_ui::MainWindowController::getInstance()->setDockMenuActionHandler(handler);
    QMenu* menu = handler->dockMenu();
    ASSERT_NE(menu, nullptr);
    EnableCounter counter(menu);
    bool offInOuter = false;
    bool offInInner = false;
    bool offAfterInner = false;
    {
        SafeMessageBox outer(nullptr);
        outer.setWindowModality(Qt::ApplicationModal);
        // Runs inside the outer box's event loop; the inner exec then nests a further loop within
        // this lambda.
        QTimer::singleShot(30, [&] {
            offInOuter = !menu->isEnabled();
            SafeMessageBox inner(nullptr);
            inner.setWindowModality(Qt::ApplicationModal);
            QTimer::singleShot(30, [&] {
                offInInner = !menu->isEnabled();
                inner.reject();
            });
            inner.exec();
            // The menu staying off between the two ends shows that the application-modal depth,
            // not each box, decides when it comes back.
            offAfterInner = !menu->isEnabled();
            outer.reject();
        });
        outer.exec();
    }
    EXPECT_TRUE(offInOuter);
    EXPECT_TRUE(offInInner);
    EXPECT_TRUE(offAfterInner);
    EXPECT_TRUE(menu->isEnabled());
    // Exactly one re-enable, so the inner box's end did not turn the menu on early.
    EXPECT_EQ(counter.enabledTimes, 1);
    EXPECT_EQ(SafeMessageBox::applicationModalDepth(), 0);
    desktop_ui::MainWindowController::destroyInstance();
}

TEST(SafeMessageBoxTest, WindowModalBoxLeavesTheTrayMenuAlone)
{
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
    auto* handler = new desktop_ui::DockMenuActionHandler(nullptr);
    desktop_ui::MainWindowController::getInstance()->setDockMenuActionHandler(handler);
    QWidget window;
    window.show();
    bool enabledDuring = false;
    SafeMessageBox box(&window);
    // A box with a parent window is window-modal by default, so it does not count towards the
    // application-modal depth.
    EXPECT_EQ(box.box()->windowModality(), Qt::WindowModal);
    QTimer::singleShot(30, [&] {
        enabledDuring = handler->dockMenu()->isEnabled();
        box.reject();
    });
    box.exec();
    EXPECT_TRUE(enabledDuring);
    desktop_ui::MainWindowController::destroyInstance();
}

TEST(SafeMenuTest, SessionEndClosesAnOpenMenu)
{
    desktop_ui::SafeMenu menu;
    menu.addAction(QStringLiteral("Remove"));
    // popup is asynchronous, so the test waits until the menu is visible before ending the
    // session.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(test_support::waitUntil([&] { return menu.isVisible(); }));
    endSession();
    EXPECT_TRUE(test_support::waitUntil([&] { return !menu.isVisible(); }));
}

TEST(ShowFileDialogTest, ParentDestroyedDuringExecRejectsAndDeletes)
{
    auto* window = new QWidget;
    window->show();
    desktop_ui::ShowFileDialog dialog(window, QStringLiteral("Open"), QDir::tempPath(), QString(), nullptr);
    // A non-native dialog keeps the test independent of the desktop's file chooser.
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(dialog.dialog(), nullptr);
    // A dialog that was deleted reports an empty name.
    EXPECT_EQ(dialog.getName(), QString());
}

// --- Platform -------------------------------------------------------------

TEST(PlatformTest, TitleLinksAndCast)
{
    Platform* platform = Platform::getInstance();
    EXPECT_EQ(platform->getApplicationTitle(), QStringLiteral("Velmora for Linux"));
    // The expected URLs still carry an unfilled %1 placeholder.
    EXPECT_EQ(platform->getForumsURL(), QStringLiteral("https://services.%1/redir/linux/forum"));
    EXPECT_EQ(platform->getPasswordResetURL(), QStringLiteral("https://services.%1/redir/linux/resetpassword"));
    EXPECT_EQ(platform->getMobileDownloadURL(), QStringLiteral("https://services.%1/redir/linux/downloadmobile"));
    QObject* object = platform;
    // Both qobject_cast and the string-based qt_metacast must reach the base, so the meta-object
    // chain has to name PlatformBase.
    EXPECT_EQ(qobject_cast<desktop_ui::PlatformBase*>(object), static_cast<desktop_ui::PlatformBase*>(platform));
    EXPECT_NE(object->qt_metacast("PlatformBase"), nullptr);
}

struct CountryCase {
    const char* locale;
    const char* country;
};

class PlatformCountryTest : public ::testing::TestWithParam<CountryCase>
{
};

TEST_P(PlatformCountryTest, CountryCodeAlone)
{
    // "C" has no country-bearing name, so QLocale::c() is used; its expected country is empty.
    const QLocale locale = QString::fromLatin1(GetParam().locale) == QLatin1String("C")
                               ? QLocale::c()
                               : QLocale(QString::fromLatin1(GetParam().locale));
    EXPECT_EQ(Platform::countryOf(locale), QString::fromLatin1(GetParam().country));
}

INSTANTIATE_TEST_SUITE_P(Locales, PlatformCountryTest,
                         ::testing::Values(CountryCase{"de_DE", "DE"}, CountryCase{"en_US", "US"},
                                           CountryCase{"pt_BR", "BR"}, CountryCase{"C", ""}));

TEST(PlatformTest, SheetsAreWindowModalDialogsOfTheirWindow)
{
    Platform* platform = Platform::getInstance();
    QWidget loose;
    platform->setSheetWindow(&loose, true);
    // The result of a true flag without a main window is checked only when none is set yet,
    // because the static main window below persists once set.
    if (!platform->getMainWindowReference()) {
        EXPECT_EQ(loose.windowModality(), Qt::NonModal);
        EXPECT_EQ(loose.parentWidget(), nullptr);
    }
    // A false flag makes the widget window-modal without giving it a parent.
    platform->setSheetWindow(&loose, false);
    EXPECT_EQ(loose.windowModality(), Qt::WindowModal);
    EXPECT_EQ(loose.parentWidget(), nullptr);

    // Static, so the reference the platform keeps stays valid after the test returns.
    static QMainWindow mainWindow;
    EXPECT_EQ(platform->initMainWindowReference(&mainWindow), &mainWindow);
    // A null argument returns null and leaves the earlier reference in place.
    EXPECT_EQ(platform->initMainWindowReference(nullptr), nullptr);
    EXPECT_EQ(platform->getMainWindowReference(), &mainWindow);
    auto* dialog = new QDialog;
    // With a main window set, the dialog is reparented to it but stays a top-level window.
    platform->setSheetWindow(dialog, true);
    EXPECT_EQ(dialog->parentWidget(), &mainWindow);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    delete dialog;
    // A call with a null widget must be harmless.
    platform->setSheetWindow(nullptr, false);
}

TEST(PlatformTest, WindowIconIsTheTypedOne)
{
    QWidget widget;
    Platform::getInstance()->setWindowIcon(&widget, desktop_ui::ImageGenerator::ONLINE_WINDOW_ICON);
    // The icons are compared as 32-pixel images, since QIcon objects cannot be compared directly.
    EXPECT_EQ(widget.windowIcon().pixmap(32).toImage(),
              desktop_ui::ImageGenerator::getInstance()
                  ->GetWindowIcon(desktop_ui::ImageGenerator::ONLINE_WINDOW_ICON, 32)
                  .pixmap(32)
                  .toImage());
    Platform::getInstance()->resetWindowIcon(&widget);
    EXPECT_TRUE(widget.windowIcon().isNull());
}

TEST(PlatformTest, FocusShowsAndRestores)
{
    QWidget widget;
    // A hidden widget gets shown, a minimized one is restored, and a null one is ignored.
    Platform::getInstance()->Focus(&widget);
    EXPECT_TRUE(widget.isVisible());
    widget.showMinimized();
    Platform::getInstance()->Focus(&widget);
    EXPECT_FALSE(widget.isMinimized());
    Platform::getInstance()->Focus(nullptr);
}

TEST(PlatformTest, RemoveSizeGripLeavesAZeroHeightStatusBar)
{
    QMainWindow window;
    Platform::getInstance()->removeSizeGrip(&window);
    EXPECT_EQ(window.statusBar()->maximumHeight(), 0);
}

TEST(PlatformTest, ShowFolderSendsTheFileAsItsUri)
{
    VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
    QTemporaryDir root;
    // # and ? would be read as a fragment and a query unless percent-encoded; the file name adds
    // an apostrophe and a space.
    const QString folder = root.filePath(QStringLiteral("a#b?c"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/it's #1?.txt");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    // Clearing first makes the first ShowItems record the one from this call.
    DesktopBus::clearRecords();
    EXPECT_TRUE(Platform::getInstance()->showFolder(file));
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("ShowItems")).isEmpty(); }));
    const QJsonArray uris = DesktopBus::records(QStringLiteral("ShowItems")).first().value(QStringLiteral("uris")).toArray();
    ASSERT_EQ(uris.size(), 1);
    const QUrl url(uris.at(0).toString());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QFileInfo(file).absoluteFilePath());
    // The raw string must contain the encoded folder name, which shows the encoding really
    // happened.
    EXPECT_TRUE(uris.at(0).toString().contains(QStringLiteral("a%23b%3Fc")));
}

// --- Tray -----------------------------------------------------------------

class DockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helper = MacDockHelper::getInstance();
        // The reader returns the fixture's presence field, so a test can change presence after
        // SetUp.
        helper->setPresenceReader([this] { return presence; });
        // Ending the session in both SetUp and TearDown resets the helper singleton's count and
        // bounce between tests.
        endSession();
        DesktopBus::clearRecords();
    }
    void TearDown() override
    {
        // Puts back the interval that other tests expect, since the helper is a singleton.
        helper->setBounceInterval(5000);
        helper->setPresenceReader({});
        endSession();
    }
    QList<qint64> launcherCounts()
    {
        QList<qint64> counts;
        for (const QJsonObject& record : DesktopBus::records(QStringLiteral("LauncherEntry"))) {
            // Each record must name the launcher URI.
            EXPECT_EQ(record.value(QStringLiteral("uri")).toString(), MacDockHelper::launcherUri());
            counts.append(record.value(QStringLiteral("props")).toObject().value(QStringLiteral("count")).toInteger());
        }
        return counts;
    }

    MacDockHelper* helper = nullptr;
    int presence = 0;
};

TEST_F(DockTest, TenItemsGiveBadgeTenAndTheSessionEndClearsIt)
{
    VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
    const QImage plain = helper->getDockIcon(false).toImage();
    for (int i = 0; i < 10; ++i)
        helper->addNotification();
    EXPECT_EQ(helper->notificationCount(), 10);
    const QImage badged = helper->currentPicture().toImage();
    EXPECT_EQ(badged.size(), QSize(512, 512));
    EXPECT_NE(badged, plain.scaled(512, 512));
    {
        const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
        QDir().mkpath(folder);
        badged.save(folder + QStringLiteral("/tray-badge-10.png"));
    }
    // Each change produces one LauncherEntry record, so ten adds give at least ten, and the last
    // must carry 10.
    ASSERT_TRUE(test_support::waitUntil([this] { return launcherCounts().size() >= 10; }));
    EXPECT_EQ(launcherCounts().last(), 10);
    endSession();
    EXPECT_EQ(helper->notificationCount(), 0);
    EXPECT_FALSE(helper->isBouncing());
    // The session end must publish a count of 0.
    ASSERT_TRUE(test_support::waitUntil([this] { return launcherCounts().last() == 0; }));
}

TEST_F(DockTest, SubtractAtZeroDoesNothing)
{
    // A long interval keeps the bounce from ending on its own during the test.
    helper->setBounceInterval(60000);
    helper->bounceDock();
    ASSERT_TRUE(helper->isBouncing());
    // Subtracting with nothing counted leaves the count at 0 and the bounce running.
    helper->substractNotification();
    EXPECT_TRUE(helper->isBouncing());
    EXPECT_EQ(helper->notificationCount(), 0);
}

TEST_F(DockTest, DoNotDisturbStopsAndStartsNoBounce)
{
    helper->setBounceInterval(60000);
    helper->bounceDock();
    ASSERT_TRUE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
    // Do not disturb must stop the running bounce and keep the new notification from starting one,
    // while still counting it.
    presence = object_library::STATUS_DND;
    helper->addNotification();
    EXPECT_FALSE(helper->isBouncing());
    EXPECT_FALSE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
    EXPECT_EQ(helper->notificationCount(), 1);
}

TEST_F(DockTest, BounceEndsAfterTheIntervalFromTheLastRequest)
{
    // The end is timed from the second request: at least the interval after
    // it (a load only makes it later), where one timed from the first would
    // come a third of the interval after it.
    const int interval = 300;
    helper->setBounceInterval(interval);
    helper->bounceDock();
    // Waits two-thirds of the interval before the second request.
    test_support::processEventsFor(interval * 2 / 3);
    QElapsedTimer sinceLastRequest;
    helper->bounceDock();
    sinceLastRequest.start();
    EXPECT_TRUE(helper->isBouncing());
    EXPECT_TRUE(test_support::waitUntil([this] { return !helper->isBouncing(); }, 2000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceLastRequest.elapsed(), interval * 95 / 100);
    EXPECT_FALSE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
}

TEST_F(DockTest, NoCurrentUserNoBounceAndNoPicture)
{
    // -1 stands for no current user; no bounce starts and the unforced icon is null.
    presence = -1;
    helper->bounceDock();
    EXPECT_FALSE(helper->isBouncing());
    EXPECT_TRUE(helper->getDockIcon(false).isNull());
    // Asking with true still yields an icon.
    EXPECT_FALSE(helper->getDockIcon(true).isNull());
}

TEST(DockIconClickHandlerTest, ClickAndTerminationBecomeSignalsUntilTheHandlerGoes)
{
    auto* handler = new DockIconClickHandler;
    QSignalSpy clicks(handler, &DockIconClickHandler::dockIconClicked);
    QSignalSpy quits(handler, &DockIconClickHandler::notifyMacOsQuit);
    // Only Trigger counts as a click; Context does not.
    emit MacDockHelper::getInstance()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit MacDockHelper::getInstance()->trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(clicks.count(), 1);
    ::raise(SIGTERM);
    EXPECT_TRUE(test_support::waitUntil([&] { return quits.count() == 1; }));
    delete handler;
    // Nothing is left connected: a second termination request reaches nobody.
    ::raise(SIGTERM);
    // Events are processed so that any leftover delivery would happen within this test.
    test_support::processEventsFor(100);
}
