// What a person checks by eye, on the xdesktop fixture's X server (Xvfb,
// openbox) with the shipped look: the accounts list of ten rows with one
// selected, the account sheet in its states, the window that asks again for
// refused credentials, and the re-authorization dialog.
#include "accountstesting.h"

#include "../../linux/xdesktop.h"

#include "ui/accounts/deprecatedgatewaydialog.h"
#include "ui/accounts/deprecatedgatewaydialogcontroller.h"
#include "ui/shell/openwindowscontroller.h"

namespace {

using namespace accounts_testing;

const bool onX = platform_test::useFixtureDisplay();

// Fixture shared by every desktop test: SetUp refuses to run off the fixture display, then builds
// ten gateway rows and opens the list window; icq keeps the ICQ gateway for the tests that drive
// it.
class OnTheDesktop : public AccountsBus
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp early, so AccountsBus::SetUp, the rows and the test body
        // never run off the X display.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        AccountsBus::SetUp();
        for (shared::VelmoraGateways kind :
             {shared::ICQ_GATEWAY, shared::MSN_GATEWAY, shared::GTALK_GATEWAY, shared::AIM_GATEWAY,
              shared::HYVES_GATEWAY, shared::YAHOO_GATEWAY, shared::GADUGADU_GATEWAY, shared::MYSPACE_GATEWAY,
              shared::STUDIVZ_GATEWAY, shared::SCHUELERVZ_GATEWAY})
            addGateway(kind);
        // Fetched once so each test drives the same ICQ gateway object that the list's row shows.
        icq = gateways.value(shared::ICQ_GATEWAY);
        openList();
        window->setWindowTitle(QStringLiteral("Accounts"));
    }
    // The sheet of the ICQ row, opened and drawn.
    CommunityRegistrationDetailWidget* icqSheet()
    {
        CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
        // The row is expanded before the header double-click, and the sheet is taken from the row
        // afterwards.
        row->showExpanded(true);
        row->onHeaderWidgetDblClicked();
        CommunityRegistrationDetailWidget* sheet = row->detailWidget();
        // EXPECT rather than ASSERT, because a helper returning a pointer cannot use ASSERT; the
        // sheet is still returned and shot if exposure times out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        ui_test::ShippedLook::settle();
        return sheet;
    }
    ui_test::ShippedLook look;
    std::shared_ptr<gateway_manager::GatewayImplementation> icq;
};

TEST_F(OnTheDesktop, TenRowsWithTheSelectedOne)
{
    online(gateways.value(shared::MSN_GATEWAY), QStringLiteral("bob@hotmail.com"), QStringLiteral("secret"));
    gateways.value(shared::AIM_GATEWAY)->registerGateway(QStringLiteral("bobaim"), QStringLiteral("secret"));
    // Index 1 is the second row; the click must select it for the gradient sampled below to be the
    // selected look.
    QTest::mouseClick(list->controllers().at(1)->getWidget(), Qt::LeftButton);
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(view->scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 1 online"));
    window->activateWindow();
    ui_test::ShippedLook::settle();
    const QImage shot = ui_test::saveScreenshot(window, QStringLiteral("accounts-xvfb-ten-rows-selected.png"));
    // The selected row's gradient: its top is lighter than its bottom, and blue.
    const QWidget* frame = list->controllers().at(1)->getWidget()->headerFrame;
    // Two points two pixels in from the frame's left edge, one near its top and one near its
    // bottom, in window coordinates.
    const QPoint topLeft = frame->mapTo(window, QPoint(2, 2));
    const QPoint bottomLeft = frame->mapTo(window, QPoint(2, frame->height() - 3));
    // The screenshot is in device pixels, so logical points are scaled: at a ratio of 2, (2,2) is
    // read at (4,4).
    const QColor top = shot.pixelColor(topLeft * shot.devicePixelRatio());
    const QColor bottom = shot.pixelColor(bottomLeft * shot.devicePixelRatio());
    EXPECT_GT(top.blue(), top.red());
    EXPECT_GT(top.lightness(), bottom.lightness());
}

// One sheet state: name becomes the test name and the screenshot suffix, drive picks how ICQ is
// brought into that state.
struct SheetShot {
    const char* name;
    int drive;  // 0 not registered, 1 registering, 2 online, 4 refused (401)
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const SheetShot& c, std::ostream* os) { *os << c.name; }

class SheetOnTheDesktop : public OnTheDesktop, public ::testing::WithParamInterface<SheetShot>
{
};

TEST_P(SheetOnTheDesktop, TheSheetInItsState)
{
    // Case 0 falls to default and is shaped after the sheet opens.
    switch (GetParam().drive) {
    case 1:
        icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
        break;
    case 2:
        online(icq, QStringLiteral("123456789"), QStringLiteral("secret"));
        break;
    case 4:
        // Refusing with 401 follows an accepted registration, so the refusal hits a gateway that
        // was registered and accepted.
        icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
        acceptRegistration();
        refuses(icq, QStringLiteral("401"));
        break;
    default:
        break;
    }
    CommunityRegistrationDetailWidget* sheet = icqSheet();
    // Only state 0 types "12" and clicks Connect, so its shot shows the sheet after a connect
    // attempt rather than a blank form.
    if (GetParam().drive == 0) {
        sheet->lineUsername->setText(QStringLiteral("12"));
        sheet->buttonConnect->click();  // leaves the user-id mark
        ui_test::ShippedLook::settle();
    }
    // For example "accounts-xvfb-sheet-state2-online.png".
    ui_test::saveScreenshot(sheet, QStringLiteral("accounts-xvfb-sheet-%1.png").arg(QString::fromUtf8(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(States, SheetOnTheDesktop,
                         ::testing::Values(SheetShot{"state0-not-registered", 0}, SheetShot{"state1-registering", 1},
                                           SheetShot{"state2-online", 2}, SheetShot{"state4-refused-401", 4}),
                         [](const auto& info) {
                             // gtest test names allow only letters, digits and underscores, so
                             // "state1-registering" becomes "state1_registering".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST_F(OnTheDesktop, TheWindowThatAsksAgain)
{
    CommunityRegistrationDetailWidget* sheet = icqSheet();
    sheet->lineUsername->setText(QStringLiteral("123456789"));
    sheet->linePassword->setText(QStringLiteral("wrong-pw"));
    sheet->buttonConnect->click();
    acceptRegistration();
    refuses(icq, QStringLiteral("401"));
    // The wrong-password connect is accepted and then refused with 401 before the row is asked for
    // this window.
    desktop_ui::CommunityRegistrationWrongLoginWidget* again = rowOf(shared::ICQ_GATEWAY)->wrongLoginWidget();
    // Checked before the wait so a null window is never passed to qWaitForWindowExposed.
    ASSERT_TRUE(again);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(again, QStringLiteral("accounts-xvfb-wrong-credentials.png"));
}

TEST_F(OnTheDesktop, TheReauthorizationDialog)
{
    addGateway(shared::FB_GATEWAY);
    // The controller comes from getInstance, so the alert it opens outlives this test unless
    // closed.
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    opener->OpenDeprecatedGatewayAlert();
    ASSERT_TRUE(opener->deprecatedGatewayController());
    desktop_ui::DeprecatedGatewayDialog* dialog = opener->deprecatedGatewayController()->dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(dialog, QStringLiteral("accounts-xvfb-reauthorization-dialog.png"));
    // Closes the alert so a later test in the process does not find the dialog still open.
    opener->CloseDeprecatedGatewayAlert();
}

} // namespace
