// The Linux platform layer against a private session bus whose desktop
// services are played by tests/peers/desktop-dbus-stub.py.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDirIterator>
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

const int kStubIdleMs = 42000;

class DesktopBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { DesktopBus::start(kStubIdleMs); }
    void TearDown() override { DesktopBus::stop(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

void saveArtifact(QWidget* widget, const QString& name)
{
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name);
}

void endSession()
{
    emit session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
}

// Counts the times a widget turns from disabled to enabled.
class EnableCounter : public QObject
{
public:
    explicit EnableCounter(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int enabledTimes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::EnabledChange && m_widget->isEnabled())
            ++enabledTimes;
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
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(box.exec(), 0);
    EXPECT_EQ(box.box(), nullptr);
    box.setText(QStringLiteral("after"));
    EXPECT_EQ(box.clickedButton(), nullptr);
    EXPECT_EQ(box.addButton(QStringLiteral("No"), QMessageBox::NoRole), nullptr);
    EXPECT_EQ(box.exec(), 0);
}

TEST(SafeMessageBoxTest, MarkupIsShownAsText)
{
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
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b>ours</b>"));
    EXPECT_EQ(label->textFormat(), Qt::RichText);
}

TEST(SafeMessageBoxTest, DefaultButtonNullLeavesTheDefault)
{
    SafeMessageBox box(nullptr);
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    box.setDefaultButton(nullptr);
    EXPECT_EQ(box.box()->defaultButton(), yes);
}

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
    const int rows = grid->rowCount();
    box.setWidth(GetParam().width);
    ASSERT_EQ(grid->rowCount(), rows + 1);
    QLayoutItem* item = grid->itemAtPosition(rows, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->spacerItem(), nullptr);
    EXPECT_EQ(item->sizeHint().width(), GetParam().spacer);
}

INSTANTIATE_TEST_SUITE_P(Widths, SafeMessageBoxWidthTest,
                         ::testing::Values(WidthCase{460, 405}, WidthCase{489, 434}, WidthCase{55, 0},
                                           WidthCase{30, 55}));

// Two nested application-modal boxes: the tray menu is off while either
// runs and comes back once, after the outer one.
TEST(SafeMessageBoxTest, NestedApplicationModalBoxesGiveTheTrayMenuBackOnce)
{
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
        QTimer::singleShot(30, [&] {
            offInOuter = !menu->isEnabled();
            SafeMessageBox inner(nullptr);
            inner.setWindowModality(Qt::ApplicationModal);
            QTimer::singleShot(30, [&] {
                offInInner = !menu->isEnabled();
                inner.reject();
            });
            inner.exec();
            offAfterInner = !menu->isEnabled();
            outer.reject();
        });
        outer.exec();
    }
    EXPECT_TRUE(offInOuter);
    EXPECT_TRUE(offInInner);
    EXPECT_TRUE(offAfterInner);
    EXPECT_TRUE(menu->isEnabled());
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
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(dialog.dialog(), nullptr);
    EXPECT_EQ(dialog.getName(), QString());
}

// --- Platform -------------------------------------------------------------

TEST(PlatformTest, TitleLinksAndCast)
{
    Platform* platform = Platform::getInstance();
    EXPECT_EQ(platform->getApplicationTitle(), QStringLiteral("Velmora for Linux"));
    EXPECT_EQ(platform->getForumsURL(), QStringLiteral("https://services.%1/redir/linux/forum"));
    EXPECT_EQ(platform->getPasswordResetURL(), QStringLiteral("https://services.%1/redir/linux/resetpassword"));
    EXPECT_EQ(platform->getMobileDownloadURL(), QStringLiteral("https://services.%1/redir/linux/downloadmobile"));
    QObject* object = platform;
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
    if (!platform->getMainWindowReference()) {
        EXPECT_EQ(loose.windowModality(), Qt::NonModal);
        EXPECT_EQ(loose.parentWidget(), nullptr);
    }
    platform->setSheetWindow(&loose, false);
    EXPECT_EQ(loose.windowModality(), Qt::WindowModal);
    EXPECT_EQ(loose.parentWidget(), nullptr);

    static QMainWindow mainWindow;
    EXPECT_EQ(platform->initMainWindowReference(&mainWindow), &mainWindow);
    EXPECT_EQ(platform->initMainWindowReference(nullptr), nullptr);
    EXPECT_EQ(platform->getMainWindowReference(), &mainWindow);
    auto* dialog = new QDialog;
    platform->setSheetWindow(dialog, true);
    EXPECT_EQ(dialog->parentWidget(), &mainWindow);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    delete dialog;
    platform->setSheetWindow(nullptr, false);
}

TEST(PlatformTest, WindowIconIsTheTypedOne)
{
    QWidget widget;
    Platform::getInstance()->setWindowIcon(&widget, desktop_ui::ImageGenerator::ONLINE_WINDOW_ICON);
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
    const QString folder = root.filePath(QStringLiteral("a#b?c"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/it's #1?.txt");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    DesktopBus::clearRecords();
    EXPECT_TRUE(Platform::getInstance()->showFolder(file));
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("ShowItems")).isEmpty(); }));
    const QJsonArray uris = DesktopBus::records(QStringLiteral("ShowItems")).first().value(QStringLiteral("uris")).toArray();
    ASSERT_EQ(uris.size(), 1);
    const QUrl url(uris.at(0).toString());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(uris.at(0).toString().contains(QStringLiteral("a%23b%3Fc")));
}

// --- Tray -----------------------------------------------------------------

class DockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helper = MacDockHelper::getInstance();
        helper->setPresenceReader([this] { return presence; });
        endSession();
        DesktopBus::clearRecords();
    }
    void TearDown() override
    {
        helper->setBounceInterval(5000);
        helper->setPresenceReader({});
        endSession();
    }
    QList<qint64> launcherCounts()
    {
        QList<qint64> counts;
        for (const QJsonObject& record : DesktopBus::records(QStringLiteral("LauncherEntry"))) {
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
    ASSERT_TRUE(test_support::waitUntil([this] { return launcherCounts().size() >= 10; }));
    EXPECT_EQ(launcherCounts().last(), 10);
    endSession();
    EXPECT_EQ(helper->notificationCount(), 0);
    EXPECT_FALSE(helper->isBouncing());
    ASSERT_TRUE(test_support::waitUntil([this] { return launcherCounts().last() == 0; }));
}

TEST_F(DockTest, SubtractAtZeroDoesNothing)
{
    helper->setBounceInterval(60000);
    helper->bounceDock();
    ASSERT_TRUE(helper->isBouncing());
    helper->substractNotification();
    EXPECT_TRUE(helper->isBouncing());
    EXPECT_EQ(helper->notificationCount(), 0);
}

TEST_F(DockTest, DoNotDisturbStopsAndStartsNoBounce)
{
    helper->setBounceInterval(60000);
    helper->bounceDock();
    ASSERT_TRUE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
    presence = object_library::STATUS_DND;
    helper->addNotification();
    EXPECT_FALSE(helper->isBouncing());
    EXPECT_FALSE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
    EXPECT_EQ(helper->notificationCount(), 1);
}

TEST_F(DockTest, BounceEndsAfterTheIntervalFromTheLastRequest)
{
    helper->setBounceInterval(300);
    helper->bounceDock();
    test_support::processEventsFor(200);
    helper->bounceDock();
    test_support::processEventsFor(200);
    EXPECT_TRUE(helper->isBouncing());
    EXPECT_TRUE(test_support::waitUntil([this] { return !helper->isBouncing(); }, 2000));
    EXPECT_FALSE(desktop_ui::DockBounce::getInstance()->isRequestOutstanding());
}

TEST_F(DockTest, NoCurrentUserNoBounceAndNoPicture)
{
    presence = -1;
    helper->bounceDock();
    EXPECT_FALSE(helper->isBouncing());
    EXPECT_TRUE(helper->getDockIcon(false).isNull());
    EXPECT_FALSE(helper->getDockIcon(true).isNull());
}

TEST(DockIconClickHandlerTest, ClickAndTerminationBecomeSignalsUntilTheHandlerGoes)
{
    auto* handler = new DockIconClickHandler;
    QSignalSpy clicks(handler, &DockIconClickHandler::dockIconClicked);
    QSignalSpy quits(handler, &DockIconClickHandler::notifyMacOsQuit);
    emit MacDockHelper::getInstance()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit MacDockHelper::getInstance()->trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(clicks.count(), 1);
    ::raise(SIGTERM);
    EXPECT_TRUE(test_support::waitUntil([&] { return quits.count() == 1; }));
    delete handler;
    // Nothing is left connected: a second termination request reaches nobody.
    ::raise(SIGTERM);
    test_support::processEventsFor(100);
}

// --- Update check ---------------------------------------------------------

struct VersionCase {
    const char* feed;
    bool newer;
};

class NewerVersionTest : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(NewerVersionTest, ComparedWithOneSevenZero)
{
    EXPECT_EQ(desktop_ui::isNewerVersion(QString::fromLatin1(GetParam().feed), QStringLiteral("1.7.0")),
              GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Versions, NewerVersionTest,
                         ::testing::Values(VersionCase{"1.7.1", true}, VersionCase{"1.8.0", true},
                                           VersionCase{"2.0.0", true}, VersionCase{"1.7.0", false},
                                           VersionCase{"1.6.9", false}, VersionCase{"0.9.9", false},
                                           VersionCase{"1.7", false}, VersionCase{"", false},
                                           VersionCase{"1.7.0.5", false}, VersionCase{"1.10.0", true}));

struct FeedCase {
    const char* name;
    const char* body;
    const char* version;
};

class FeedParseTest : public ::testing::TestWithParam<FeedCase>
{
};

TEST_P(FeedParseTest, ReadsTheEnclosureVersion)
{
    desktop_ui::SparkleVersionChecker checker(QStringLiteral("https://127.0.0.1:1/feed"), QString());
    EXPECT_EQ(checker.parseVersionFromXMLBody(QByteArray(GetParam().body)), QString::fromLatin1(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedParseTest,
    ::testing::Values(
        FeedCase{"item", "<rss><channel><item><enclosure sparkle:version=\"1.8.0\"/></item></channel></rss>", "1.8.0"},
        FeedCase{"languageFirst",
                 "<rss><channel><item><enclosure sparkle:version=\"1.8.0\"/></item>"
                 "<language><item><enclosure sparkle:version=\"2.0.0\"/></item></language></channel></rss>",
                 "2.0.0"},
        FeedCase{"noVersion", "<rss><channel><item><enclosure url=\"x\"/></item></channel></rss>", ""},
        FeedCase{"notXml", "version 9.9.9", ""},
        FeedCase{"dtd",
                 "<!DOCTYPE rss [<!ENTITY v \"9.9.9\">]><rss><channel><item>"
                 "<enclosure sparkle:version=\"&v;\"/></item></channel></rss>",
                 ""}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

TEST(UpdateCheckTest, AFailureReportedTwiceIsPassedOnOnce)
{
    desktop_ui::SparkleVersionChecker checker(QStringLiteral("https://127.0.0.1:1/feed"), QString());
    checker.checkVersion();
    ASSERT_TRUE(checker.requestStarted());
    QSignalSpy errors(&checker, &desktop_ui::SparkleVersionChecker::notifyVersionError);
    checker.onError(1);
    checker.onFinished(nullptr);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(checker.requestStarted());
    // A second check while one runs queues nothing.
    checker.checkVersion();
    checker.checkVersion();
    EXPECT_TRUE(checker.requestStarted());
    checker.onError(1);
}

TEST(UpdateCheckTest, FeedAddressOfTheDomain)
{
    EXPECT_EQ(Platform::getInstance()->getFeedURL(QStringLiteral("example.org")),
              QStringLiteral("https://services.example.org/dbrequests/vm_latest_version.php?uniqueid=linux"));
}

// Which box runs: the outcome boxes close themselves from a timer that
// also keeps their picture.
QString runAndCloseBox(const std::function<void()>& action, const QString& artifact)
{
    QString text;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String("versionCheckBox"))
                continue;
            poll.stop();
            text = box->text();
            saveArtifact(box, artifact);
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            return;
        }
    });
    poll.start();
    action();
    return text;
}

TEST(UpdateCheckTest, MenuCheckShowsLatestVersionOrErrorBoxes)
{
    Platform* platform = Platform::getInstance();
    platform->checkForNewVersions(true, QStringLiteral("example.org"), QString());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    EXPECT_EQ(runAndCloseBox([&] { platform->onVersionAvailable(QStringLiteral("1.7.0")); },
                             QStringLiteral("update-latest-version.png")),
              QStringLiteral("You are running the latest version of Velmora"));
    EXPECT_EQ(runAndCloseBox([&] { platform->onVersionError(); }, QStringLiteral("update-error.png")),
              QStringLiteral("An error has occurred while trying to get last version information"));
    // The queued request ends silently.
    platform->checkForNewVersions(false, QString(), QString());
    platform->versionChecker()->onError(1);
}

TEST(UpdateCheckTest, SilentCheckOfANewerVersionSendsOneNotification)
{
    VELMORA_REQUIRE_PEER(DesktopBus::running(), "dbus-daemon and the desktop stub");
    desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    Platform* platform = Platform::getInstance();
    platform->checkForNewVersions(false, QStringLiteral("example.org"), QString());
    platform->versionChecker()->onError(1);
    DesktopBus::clearRecords();
    platform->onVersionAvailable(QStringLiteral("1.8.0"));
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("Notify")).isEmpty(); }));
    const auto notes = DesktopBus::records(QStringLiteral("Notify"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().value(QStringLiteral("body")).toString().contains(QStringLiteral("1.8.0")));
    desktop_ui::MainWindowController::destroyInstance();
}

// --- Update check against an HTTPS feed -----------------------------------

// Stands for the desktop's web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// The feed is served over HTTPS on loopback by tests/peers/version's stub with
// a certificate of a test CA for services.example.org, reached through the
// web-host override.
class FeedCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certs.isValid());
        QProcess make;
        make.setStandardOutputFile(QProcess::nullDevice());
        make.setStandardErrorFile(QProcess::nullDevice());
        make.start(QStringLiteral("bash"), {test_support::sourceDir() + QStringLiteral("/tests/peers/make-certs.sh"),
                                            certs.path(), QStringLiteral("example.org")});
        ASSERT_TRUE(make.waitForFinished(30000));
        ASSERT_EQ(make.exitCode(), 0);
        desktop_ui::MainWindowController::initSingleton(QStringLiteral("example.org"));
        body = certs.filePath(QStringLiteral("feed.xml"));
        serve("1.7.0");
        const QString portFile = certs.filePath(QStringLiteral("port"));
        stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stub.start(QStringLiteral("/usr/bin/python3"),
                   {test_support::sourceDir() + QStringLiteral("/tests/peers/version/version_stub.py"),
                    QStringLiteral("--cert"), certs.filePath(QStringLiteral("server.crt")), QStringLiteral("--key"),
                    certs.filePath(QStringLiteral("server.key")), QStringLiteral("--port-file"), portFile,
                    QStringLiteral("--body"), body});
        ASSERT_TRUE(stub.waitForStarted(5000));
        ASSERT_TRUE(test_support::waitUntil([&] { return stub.canReadLine(); }, 10000));
        ASSERT_EQ(stub.readLine().trimmed(), QByteArray("READY"));
        port = test_support::readFile(portFile).trimmed().toInt();
        ASSERT_GT(port, 0);
        QSettings& settings = settings::SettingsManager::userSettings();
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), certs.filePath(QStringLiteral("ca.crt")));
        settings.setValue(QStringLiteral("Behavior/UseProxy"), false);
        pointAt(port);
        settings.sync();
        httpqueue::HttpQueueManager::getInstance()->startup();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        desktop_ui::MainWindowController::destroyInstance();
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/WebHostOverride"));
        stub.terminate();
        stub.waitForFinished(3000);
    }
    void serve(const char* version)
    {
        QFile out(body);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                 "<channel><item><enclosure url=\"https://example.org/v.tar\" sparkle:version=\"%1\"/>"
                                 "</item></channel></rss>")
                      .arg(QLatin1String(version))
                      .toUtf8());
    }
    static void pointAt(int to)
    {
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/WebHostOverride"),
                                                           QStringLiteral("127.0.0.1:%1").arg(to));
    }
    // Runs a menu check and answers the box of that name with the button of
    // that text; returns the box's text (empty when no box came).
    QString check(const QString& boxName, const QString& button, int* boxes = nullptr)
    {
        QString text;
        int shown = 0;
        QTimer poll;
        poll.setInterval(30);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                ++shown;
                if (box->objectName() != boxName)
                    continue;
                text = box->text();
                saveArtifact(box, QStringLiteral("update-feed-%1.png").arg(boxName));
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == button) {
                        b->click();
                        return;
                    }
                }
                box->reject();
            }
        });
        poll.start();
        Platform::getInstance()->checkForNewVersions(true, QStringLiteral("example.org"), QString());
        test_support::waitUntil([&] { return !text.isEmpty(); }, 15000);
        // A second box would come right after the first.
        test_support::processEventsFor(200);
        if (boxes)
            *boxes = shown;
        return text;
    }
    QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }
    QList<QJsonObject> requests()
    {
        QList<QJsonObject> list;
        for (const QByteArray& line : stub.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                list.append(object);
        }
        return list;
    }

    QTemporaryDir certs;
    QString body;
    QProcess stub;
    int port = 0;
    UrlCatcher opened;
};

TEST_F(FeedCheck, SameVersionNewerVersionAndAFailureFromTheMenu)
{
    EXPECT_EQ(check(QStringLiteral("versionCheckBox"), QStringLiteral("Ok")),
              QStringLiteral("You are running the latest version of Velmora"));
    const QList<QJsonObject> seen = requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().value(QStringLiteral("path")).toString(), QStringLiteral("/dbrequests/vm_latest_version.php"));
    EXPECT_EQ(seen.first().value(QStringLiteral("host")).toString(), QStringLiteral("services.example.org"));
    EXPECT_EQ(seen.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("uniqueid")).toString(),
              QStringLiteral("linux"));

    // A newer release: the page opens, nothing is downloaded.
    serve("1.8.0");
    const QStringList before = filesUnder(test_support::testHome());
    EXPECT_EQ(check(QStringLiteral("newVersionBox"), QStringLiteral("Download page")),
              QStringLiteral("Velmora 1.8.0 is available."));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl(QStringLiteral("https://services.example.org/redir/linux/download")));
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(filesUnder(test_support::testHome()), before);

    // A feed that cannot be reached: one warning box.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();
    pointAt(closedPort);
    int boxes = 0;
    EXPECT_EQ(check(QStringLiteral("versionCheckBox"), QStringLiteral("Ok"), &boxes),
              QStringLiteral("An error has occurred while trying to get last version information"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(opened.urls.size(), 1);
}

#include "platform_tests.moc"
