// The paid-call, community-account and display-picture menus offscreen:
// their entries for each state, where each entry leads (the window opener's
// stand-ins record it, the system browser is caught per scheme), and the
// header's paid-call menu as a screenshot.
#include "shelltestsupport.h"
#include "uitestsupport.h"
#include "../../profiles/profiletesting.h"

#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/contactlist/bigavataractionmenu.h"
#include "ui/contactlist/communityactionmenu.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"
#include "ui/contactlist/velmoraoutactionmenu.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/shell/maincontactheader.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/contactlist/phonebookgroupitem.h"
#include "ui/contactlist/velmoraoutactionmenu.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using desktop_ui::OpenWindowsController;
using desktop_ui::VelmoraOutActionMenu;
using desktop_ui::VelmoraOutHelper;

namespace {

// Checks the paid-call menu, the community account menu and the display-picture menu without a
// main window: which entries each builds for a given route or row, where triggering each entry
// leads, and which picture reaches the clipboard. While a BrowserCatcher lives, it is the handler
// for every scheme listed here and records each address instead of opening it. setRoute writes or
// clears the stored call route, and the fixtures and tests clear it again afterwards so the unset
// state of a first start is the default. Window outcomes are read back through the
// OpenWindowsController singleton and the profile test helpers.
const char* const kSchemes[] = {"http", "https", "file", "javascript", "velmora"};

// Takes every address the system browser would get, whatever its scheme.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    BrowserCatcher()
    {
        // The handler is registered by slot name, so open must remain a slot for QDesktopServices
        // to invoke it.
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserCatcher() override
    {
        // Unsets every scheme again so the handlers do not outlive this catcher.
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Addresses in the order they were opened.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// -1 leaves the call route unset (a first start), 0 a SIP or no route, 1
// the paid-call service.
void setRoute(int route)
{
    // Removing the key rather than storing false keeps "not chosen yet" apart from the SIP-or-none
    // route.
    if (route < 0)
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/UseVelmoraOut"));
    else
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, route == 1);
}

// The entries as they read, separators as "-".
QStringList entriesOf(const QMenu& menu)
{
    QStringList entries;
    for (QAction* action : menu.actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// The first action whose text matches exactly, or nullptr when none does.
QAction* entryNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

struct PaidCallMenuCase {
    const char* name;
    // The route as setRoute takes it, with addPhoneContact handed to the menu's constructor.
    int route;
    bool addPhoneContact;
    QStringList entries;
};

void PrintTo(const PaidCallMenuCase& row, std::ostream* os) { *os << row.name; }

class PaidCallMenuEntries : public ::testing::TestWithParam<PaidCallMenuCase>
{
protected:
    void TearDown() override { setRoute(-1); }
};

TEST_P(PaidCallMenuEntries, FollowTheRouteWhenBuiltAndTheRowsFlag)
{
    const PaidCallMenuCase& row = GetParam();
    // The route is stored before the menu is built, since the entries follow the route at
    // construction.
    setRoute(row.route);
    VelmoraOutActionMenu menu(nullptr, row.addPhoneContact);
    EXPECT_EQ(entriesOf(menu), row.entries);
    // Built once: a later change of route leaves the entries as they were.
    setRoute(row.route == 1 ? 0 : 1);
    EXPECT_EQ(entriesOf(menu), row.entries);

    // What shows: the leading separator of the header's menu takes no room,
    // so the first entry drawn is the first one named.
    menu.popup(QPoint(40, 40));
    // Geometry is only meaningful once the menu is shown, hence the wait for visibility.
    ASSERT_TRUE(test_support::waitUntil([&] { return menu.isVisible(); }, 2000));
    QAction* topmost = nullptr;
    for (QAction* action : menu.actions()) {
        const QRect place = menu.actionGeometry(action);
        // Actions with an empty rectangle are skipped, so the topmost entry found is the first
        // with a drawn place.
        if (!place.isEmpty() && (!topmost || place.top() < menu.actionGeometry(topmost).top()))
            topmost = action;
    }
    ASSERT_NE(topmost, nullptr);
    EXPECT_FALSE(topmost->isSeparator());
    EXPECT_EQ(topmost->text(), row.addPhoneContact ? QStringLiteral("Add Phone Contact...")
                                                   : QStringLiteral("VoIP Provider Settings..."));
    menu.close();
}

// The menu texts the tables compare against.
const QString kAdd = QStringLiteral("Add Phone Contact...");
const QString kProvider = QStringLiteral("VoIP Provider Settings...");
const QString kCredit = QStringLiteral("Buy VelmoraOut Credit...");
const QString kRates = QStringLiteral("Check Rates...");
const QString kSeparator = QStringLiteral("-");

// A route never chosen (-1) builds the same entries as route 0; only route 1 adds Check Rates, and
// a phone-book row puts Add Phone Contact before the separator.
INSTANTIATE_TEST_SUITE_P(
    Table, PaidCallMenuEntries,
    ::testing::Values(
        PaidCallMenuCase{"HeaderPaidCallRoute", 1, false, {kSeparator, kProvider, kCredit, kRates}},
        PaidCallMenuCase{"HeaderOtherRoute", 0, false, {kSeparator, kProvider, kCredit}},
        PaidCallMenuCase{"HeaderRouteNotChosenYet", -1, false, {kSeparator, kProvider, kCredit}},
        PaidCallMenuCase{"PhoneBookRowPaidCallRoute", 1, true, {kAdd, kSeparator, kProvider, kCredit, kRates}},
        PaidCallMenuCase{"PhoneBookRowOtherRoute", 0, true, {kAdd, kSeparator, kProvider, kCredit}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PaidCallActionCase {
    const char* name;
    QString entry;
    // Checks what the entry did, given the addresses the browser got.
    std::function<void(const QList<QUrl>& opened)> check;
};

void PrintTo(const PaidCallActionCase& row, std::ostream* os) { *os << row.name; }

class PaidCallMenuActions : public ::testing::TestWithParam<PaidCallActionCase>
{
protected:
    void TearDown() override
    {
        setRoute(-1);
        shell_test::closeAllWindows();
    }
};

TEST_P(PaidCallMenuActions, EachEntryReachesItsWindowOrPage)
{
    OpenWindowsController::getInstance();  // lets the service pages out
    setRoute(1);
    // Route 1 with the new phone contact enabled, so all four entries exist for the table to pick
    // from.
    VelmoraOutActionMenu menu(nullptr, true);
    QAction* action = entryNamed(menu, GetParam().entry);
    ASSERT_NE(action, nullptr);
    // The catcher is set up after the menu is built and before the trigger, so it records only
    // what the entry itself opens.
    BrowserCatcher catcher;
    action->trigger();
    // Lets queued work from the trigger run before the check.
    test_support::waitPeriod(20);
    GetParam().check(catcher.urls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaidCallMenuActions,
    ::testing::Values(
        PaidCallActionCase{"AddPhoneContactOpensAnEmptyNewEntry", kAdd,
                           [](const QList<QUrl>& opened) {
                               // Adding a contact opens nothing in the browser and shows exactly
                               // one profile, an empty new one.
                               EXPECT_TRUE(opened.isEmpty());
                               EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("new:")});
                       desktop_ui::ProfileWindowController::getInstance()->onSessionEnded(error_codes::SessionEndedCause(0));
                           }},
        PaidCallActionCase{"ProviderSettingsOpenTheCallsPage", kProvider,
                           [](const QList<QUrl>& opened) {
                               EXPECT_TRUE(opened.isEmpty());
                               auto* settings = OpenWindowsController::getInstance()->settingWindowController();
                               ASSERT_NE(settings, nullptr);
                               // The settings window must be shown on page index 6, the same index
                               // the raise test below expects.
                               EXPECT_EQ(settings->currentIndex(), 6);
                               ASSERT_NE(settings->window(), nullptr);
                               EXPECT_TRUE(settings->window()->isVisible());
                           }},
        // Without a session the service names no refill page: the public
        // site, over https.
        PaidCallActionCase{"BuyCreditWithoutAnAnswerOpensThePublicSite", kCredit,
                           [](const QList<QUrl>& opened) {
                               // Exactly one address, the public site, and over https.
                               ASSERT_EQ(opened.size(), 1);
                               EXPECT_EQ(opened.first(), QUrl(VelmoraOutHelper::publicSiteUrl));
                               EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
                           }},
        PaidCallActionCase{"CheckRatesOpensTheRatesPageOfTheServiceDomain", kRates,
                           [](const QList<QUrl>& opened) {
                               ASSERT_EQ(opened.size(), 1);
                               // The rates address is built from the default domain of the window
                               // opener.
                               EXPECT_EQ(opened.first(),
                                         QUrl(QStringLiteral("https://services.%1/redir/velmoraout/rates")
                                                  .arg(OpenWindowsController::defaultDomain)));
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaidCallMenu, TheProviderSettingsRaiseAnOpenPreferencesWindowOnItsCallsPage)
{
    // A settings window is opened on another page first, so the test can see it reused.
    OpenWindowsController::getInstance()->OpenSettingsWindow(desktop_ui::SETTINGS_GENERAL);
    QPointer<desktop_ui::SettingWindowController> first =
        OpenWindowsController::getInstance()->settingWindowController();
    ASSERT_FALSE(first.isNull());
    VelmoraOutActionMenu menu(nullptr, false);
    entryNamed(menu, kProvider)->trigger();
    // The provider entry reuses the open controller, moves it to page 6 and leaves a single window
    // with that title.
    EXPECT_EQ(OpenWindowsController::getInstance()->settingWindowController(), first.data());
    EXPECT_EQ(first->currentIndex(), 6);
    EXPECT_EQ(shell_test::windowsTitled(first->window()->windowTitle()).size(), 1);
    shell_test::closeAllWindows();
}

TEST(PaidCallMenu, TheHeaderButtonCarriesAMenuWithoutTheNewPhoneContact)
{
    setRoute(1);
    QWidget window;
    auto* header = new desktop_ui::MainContactHeader(&window);
    desktop_ui::MainContactHeaderController controller(header, &window);
    // The header's button menu must be a VelmoraOutActionMenu parented to the button itself,
    // without the new phone contact.
    auto* menu = qobject_cast<VelmoraOutActionMenu*>(header->btnVelmoraOut->menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), header->btnVelmoraOut);
    EXPECT_EQ(entriesOf(*menu), (QStringList{kSeparator, kProvider, kCredit, kRates}));
    setRoute(-1);
}

TEST(PaidCallMenu, ThePhoneBookRowOffersTheNewPhoneContactFirst)
{
    // Route 0, so the phone-book row's menu lacks Check Rates.
    setRoute(0);
    desktop_ui::PhoneBookGroupItem row(nullptr);
    QWidget view;
    // The row hands its menu out as a shared pointer built for the given view.
    const QSharedPointer<QMenu> menu = row.getMenu(&view);
    ASSERT_TRUE(qobject_cast<VelmoraOutActionMenu*>(menu.data()));
    EXPECT_EQ(entriesOf(*menu), (QStringList{kAdd, kSeparator, kProvider, kCredit}));
    setRoute(-1);
}

TEST(PaidCallMenu, ClosesItselfWhenTheSessionEnds)
{
    VelmoraOutActionMenu menu(nullptr, true);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(test_support::waitUntil([&] { return menu.isVisible(); }, 2000));
    // The session-end handler is called directly, without a session; it must hide the open popup.
    menu.onSessionEnded(error_codes::SessionEndedCause{});
    EXPECT_FALSE(menu.isVisible());
}

TEST(PaidCallMenu, Screenshot)
{
    shell_test::installTranslation();
    shell_test::applyApplicationStyle();
    setRoute(1);
    VelmoraOutActionMenu menu(nullptr, true);
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(test_support::waitUntil([&] { return menu.isVisible(); }, 2000));
    test_support::processEventsFor(50);
    // The saved path must load back as an image, which shows the screenshot was actually written.
    const QString path = shell_test::saveScreenshot(&menu, QStringLiteral("paid_call_menu"));
    EXPECT_FALSE(QImage(path).isNull());
    menu.close();
    setRoute(-1);
}

// The community account row's menu alone (the row's own use of it is tested
// with the accounts list).
TEST(CommunityMenuAlone, WithoutAControllerItIsEmptyAndSaysSo)
{
    ui_test::LogCapture log;
    // With no controller the menu builds no actions, and each setter logs that its action is
    // missing instead of acting on it.
    desktop_ui::CommunityActionMenu menu(nullptr, nullptr);
    menu.setActionAddEditAccountText(QStringLiteral("Edit Account"));
    menu.setActionRemoveAccoutEnabled(true);
    EXPECT_TRUE(menu.actions().isEmpty());
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("initialize pController is null."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("setActionAddEditAccountText actionAddEditAccount is null.")));
    EXPECT_TRUE(text.contains(QStringLiteral("setActionRemoveAccoutEnabled actionRemoveAccount is null.")));
}

TEST(CommunityMenuAlone, AnAmpersandInTheTextIsShownNotTakenAsAShortcut)
{
    desktop_ui::CommunityRegistrationWidget row(nullptr);
    // Unlike the case above, a real controller is handed in, so the menu has an add/edit action to
    // rename.
    desktop_ui::CommunityRegistrationController controller(&row, shared::VelmoraGatewaysEnum(shared::ICQ_GATEWAY),
                                                           nullptr);
    desktop_ui::CommunityActionMenu menu(&row, &controller);
    menu.setActionAddEditAccountText(QStringLiteral("Edit R&D Account"));
    // A single "&" would mark "D" as the accelerator and vanish from the
    // entry; doubled it reads as typed.
    EXPECT_EQ(menu.addEditAccountAction()->text(), QStringLiteral("Edit R&&D Account"));
    // The icon text keeps the single ampersand, as the user typed it.
    EXPECT_EQ(menu.addEditAccountAction()->iconText(), QStringLiteral("Edit R&D Account"));
}

// The display-picture menu: which picture reaches the clipboard.
QByteArray pngOf(Qt::GlobalColor color)
{
    // An 8 by 8 picture of one colour, encoded as PNG bytes.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::shared_ptr<shared::AvatarBase> avatarOf(const QByteArray& png)
{
    // Empty bytes give an avatar with no data, which the table rows treat as the default picture.
    auto data = png.isEmpty() ? nullptr
                              : std::make_shared<object_library::AvatarData>(png, QStringLiteral("image/png"), 8, 8,
                                                                             QString());
    return std::make_shared<shared::AvatarBase>(std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test")),
                                                data, 0);
}

struct PictureCase {
    const char* name;
    Qt::GlobalColor big;     // Qt::transparent: the default picture
    bool bigSource;          // whether large pictures can be had at all
    Qt::GlobalColor normal;  // Qt::transparent: the default picture
    // The colour expected at the centre of the copied picture.
    Qt::GlobalColor copied;
};

void PrintTo(const PictureCase& row, std::ostream* os) { *os << row.name; }

class PictureCopy : public ::testing::TestWithParam<PictureCase>
{
protected:
    // The default picture is made blue so a copied default can be told apart from the red and
    // green pictures.
    void SetUp() override { shared::AvatarBase::setDefaultData(pngOf(Qt::blue)); }
    // Clears the large-picture source so no later test calls this test's lambda.
    void TearDown() override { shared::ContactBase::setBigAvatarSource({}); }
};

TEST_P(PictureCopy, TheLargePictureOrElseTheNormalAvatar)
{
    const PictureCase& row = GetParam();
    // Qt::transparent in the table means no bytes, that is, the default picture.
    const QByteArray big = row.big == Qt::transparent ? QByteArray() : pngOf(row.big);
    if (row.bigSource)
        shared::ContactBase::setBigAvatarSource([big](std::shared_ptr<object_library::JabberId>) { return avatarOf(big); });
    else
        shared::ContactBase::setBigAvatarSource({});
    auto contact = std::make_shared<shared::ContactBase>(
        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test")), QStringLiteral("Bob"), nullptr,
        avatarOf(row.normal == Qt::transparent ? QByteArray() : pngOf(row.normal)));
    // The clipboard is emptied first so a picture left by an earlier row cannot pass the checks.
    QApplication::clipboard()->clear();
    QWidget window;
    desktop_ui::BigAvatarActionMenu menu(&window, contact);
    ASSERT_EQ(entriesOf(menu), QStringList{QStringLiteral("Copy to clipboard")});
    menu.actions().first()->trigger();
    const QImage copied = QApplication::clipboard()->image(QClipboard::Clipboard);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(8, 8));
    // The centre pixel decides which of the pictures was copied.
    EXPECT_EQ(copied.pixelColor(4, 4), QColor(row.copied));
}

// Traced: a red large picture is copied; a default large picture or no source falls back to the
// green avatar; with both default, the blue default picture is copied.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureCopy,
    ::testing::Values(PictureCase{"LargePicture", Qt::red, true, Qt::green, Qt::red},
                      PictureCase{"DefaultLargePictureGivesTheAvatar", Qt::transparent, true, Qt::green, Qt::green},
                      PictureCase{"NoLargePicturesGivesTheAvatar", Qt::transparent, false, Qt::green, Qt::green},
                      PictureCase{"NeitherGivesTheDefaultPicture", Qt::transparent, true, Qt::transparent, Qt::blue}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "menu_tests.moc"
