// The contact header's paid-call button against the fixture's Prosody: the
// credit while calls go through the paid-call service and the user has an
// account (the scripted paid-call component answers the balance), the SIP
// provider's logo and "SIP" once a SIP account is registered with the
// scripted gateway at "sip.<domain>", hidden otherwise; and the entries of
// the button's menu in each of these states.
#include "chat_translators/normalmessagetranslator.h"
#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"
#include "liveclient.h"
#include "peers.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "ui/shell/maincontactheader.h"
#include "ui/contactlist/velmoraoutactionmenu.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "velmora_out/velmoraoutmanager.h"
#include "velmora_out/velmoraoutrequests.h"
#include "xmpp_connection/xmppconnection.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using desktop_ui::VelmoraOutHelper;
using session_manager::SessionManager;

namespace {

// Signs alice in against the fixture's server with two scripted components, one answering the
// paid-call balance and one acting as the SIP gateway, then builds a MainContactHeader with its
// controller and checks what the paid-call button shows and which entries its menu lists. SetUp
// clears the login step managers and registers exactly three login steps, then shortens the
// request timeout. TearDown signs out, stops both components, and restores the timeout and the
// stored route. Each test has to set the route and start both components before signIn, because
// sign-in asks for the balance and signIn waits for that answer.
enum class Look { Hidden, Credit, Sip };

// One table row: the stored route, the balance component's options, whether a SIP account is
// registered, which look the switch checks, the credit text (read only for Look::Credit) and the
// menu entries, separators left out.
struct HeaderCase {
    const char* name;
    bool paidCallRoute;
    QStringList serviceOptions;  // the paid-call component's answer
    bool sipAccount;             // a SIP account registered with the gateway
    Look look;
    QString text;
    QStringList menu;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const HeaderCase& row, std::ostream* os) { *os << row.name; }

class HeaderLive : public ::testing::TestWithParam<HeaderCase>
{
protected:
    void SetUp() override
    {
        // An empty test home fails the ASSERT, which ends the test before any step is registered.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prepareClientForProsody());

        translator::registerSessionTranslators();
        translator::registerNormalMessageTranslators();
        translator::registerRosterPresenceTranslators();
        // Clearing first ensures only the three steps registered next run at sign-in, whatever
        // earlier tests left behind.
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        gateway_manager::GatewayManager::registerLoginStep();
        velmora_out::VelmoraOutManager::registerLoginStep();
        // A short request timeout so that a balance request left unanswered (the "--silent" row)
        // fails within signIn's wait; TearDown sets it back to 0.
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(1500);
        session = SessionManager::getInstance();
        helper = VelmoraOutHelper::getInstance();
    }

    void TearDown() override
    {
        // Signs out and waits before stopping the components, then removes the route so the next
        // test starts with it unset.
        peers::signOutAndWait(session);
        service.stop();
        gateway.stop();
        session_manager::LoginSequenceController::clearStepManagers();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(0);
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/UseVelmoraOut"));
    }

    // Signs alice in and waits until the balance asked at the start has been
    // answered (or has failed or timed out).
    void signIn()
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac41"), 20000));
        ASSERT_TRUE(test_support::waitUntil(
            [] {
                const auto balance = velmora_out::VelmoraOutManager::getInstance()->getCachedAccountBalance();
                // The balance counts as settled when it carries a currency or a non-zero response
                // code; a null balance means no answer yet. The "--error 404" row settles through
                // the code, and the "--silent" row only once the timeout has left a non-zero code.
                return balance && (!balance->getCurrency().isEmpty() || balance->getResponseCode() != 0);
            },
            10000));
        // Lets events queued by the answer run before the test builds its widgets.
        test_support::processEventsFor(100);
    }

    SessionManager* session = nullptr;
    VelmoraOutHelper* helper = nullptr;
    peers::Component service;
    peers::Component gateway;
};

// Unlike the helper in the other menu tests, this one drops separators, so the expected lists name
// only real entries.
QStringList entriesOf(const QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries.append(action->text());
    }
    return entries;
}

TEST_P(HeaderLive, TheButtonShowsTheRouteAndTheMenuFollowsIt)
{
    const HeaderCase& row = GetParam();
    // The route is stored before sign-in, since the header tests judge the button by the route
    // chosen at that time.
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, row.paidCallRoute);
    ASSERT_TRUE(service.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"), row.serviceOptions));
    // The gateway component runs under the "sip" name, matching the "sip.<domain>" gateway the
    // header comment describes.
    ASSERT_TRUE(gateway.start(QStringLiteral("icq_gateway.py"), QStringLiteral("sip")));
    signIn();
    // An ASSERT failing inside signIn leaves only signIn, so the test has to stop here on its own.
    if (HasFatalFailure())
        return;

    if (row.sipAccount) {
        const auto sip = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
        ASSERT_NE(sip, nullptr) << "the server lists no SIP gateway";
        // The spy is created before registering, so the velmoraOutChanged signal caused by the
        // registration is not missed.
        QSignalSpy changed(helper, &VelmoraOutHelper::velmoraOutChanged);
        sip->registerGateway(QStringLiteral("bob@sip.example"), QStringLiteral("sip-secret-4"));
        // Waits for the component's "register" line and requires it to carry the registered
        // address.
        ASSERT_TRUE(gateway.waitForLine("register", 10000).contains("bob@sip.example"));
        ASSERT_TRUE(test_support::waitUntil([&] { return helper->isVelmoraSip(); }, 10000));
        ASSERT_TRUE(test_support::waitUntil([&] { return changed.count() > 0; }, 10000));
    }

    // The header is built only after sign-in and any registration, so its first state is already
    // the final one.
    QWidget window;
    window.resize(400, 120);
    auto* header = new desktop_ui::MainContactHeader(&window);
    desktop_ui::MainContactHeaderController controller(header, &window);
    window.show();
    test_support::processEventsFor(50);
    // As the main window does whenever it shows the header.
    controller.updateTextSize();
    QPushButton* button = header->btnVelmoraOut;

    switch (row.look) {
    case Look::Hidden:
        // Hidden: no icon, and the name and message area gets the full window width, for example
        // 400.
        EXPECT_FALSE(button->isVisible());
        EXPECT_TRUE(button->icon().isNull());
        // The user's name and message get the whole width.
        EXPECT_EQ(controller.informationController()->availableWidth(), window.width());
        break;
    case Look::Credit:
        EXPECT_TRUE(button->isVisible());
        // The credit reads as currency and amount in hundredths: the option 1250 with EUR shows as
        // "EUR 12.50".
        EXPECT_EQ(button->text(), row.text);
        EXPECT_EQ(button->toolTip(), QStringLiteral("VelmoraOut Credits"));
        EXPECT_TRUE(button->icon().isNull());
        // With the button shown, the information area loses exactly the button's width.
        EXPECT_EQ(controller.informationController()->availableWidth(), window.width() - button->width());
        break;
    case Look::Sip:
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), QStringLiteral("SIP"));
        EXPECT_EQ(button->toolTip(), QString());
        // A login of no listed provider shows the logo of "other".
        EXPECT_FALSE(button->icon().isNull()) << "the provider's logo";
        break;
    }
    // The menu exists in every look, hidden ones included.
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(entriesOf(button->menu()), row.menu);

    // After sign-out the button is gone, with no text and no icon.
    session->signOut();
    // Sign-out is awaited until the session reports ENDED.
    ASSERT_TRUE(test_support::waitUntil([&] { return session->getState() == SessionManager::ENDED; }, 10000));
    // This wait's result is not asserted; the EXPECTs after it report a button that never hid.
    test_support::waitUntil([&] { return !button->isVisible(); });
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->icon().isNull());
}

// With credit shown, choosing the SIP route replaces the credit by the
// provider's logo and "SIP" and drops the tool tip; the menu, built with the
// header, keeps its entries.
TEST_F(HeaderLive, SwitchingFromThePaidCallRouteToASipProviderShowsSip)
{
    // Starts on the paid-call route with a GBP balance of 705, which shows as "GBP 7.05".
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    ASSERT_TRUE(service.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                              {QStringLiteral("--currency"), QStringLiteral("GBP"), QStringLiteral("--amount"),
                               QStringLiteral("705")}));
    ASSERT_TRUE(gateway.start(QStringLiteral("icq_gateway.py"), QStringLiteral("sip")));
    signIn();
    if (HasFatalFailure())
        return;
    QWidget window;
    window.resize(400, 120);
    auto* header = new desktop_ui::MainContactHeader(&window);
    desktop_ui::MainContactHeaderController controller(header, &window);
    window.show();
    QPushButton* button = header->btnVelmoraOut;
    // Waits until the credit has arrived and the button shows; the ASSERT stops the test if it
    // never does.
    test_support::waitUntil([&] { return button->isVisible(); });
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("GBP 7.05"));
    // The entries are taken before the switch so they can be compared after it.
    const QStringList menu = entriesOf(button->menu());

    const auto sip = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
    ASSERT_NE(sip, nullptr) << "the server lists no SIP gateway";
    sip->registerGateway(QStringLiteral("carol@sip.example"), QStringLiteral("sip-secret-5"));
    ASSERT_FALSE(gateway.waitForLine("register", 10000).isEmpty());
    // Waits only until the registration is no longer pending, whatever its outcome.
    ASSERT_TRUE(test_support::waitUntil([&] { return sip->getState() != gateway_manager::GATEWAY_REGISTERING; }, 10000));
    // Switching the route off is what should bring up the SIP look.
    helper->setVelmoraOut(false);
    test_support::waitUntil([&] { return button->text() == QStringLiteral("SIP"); });
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("SIP"));
    EXPECT_EQ(button->toolTip(), QString());
    EXPECT_FALSE(button->icon().isNull());
    // The menu was built with the header, so the switch leaves its entries unchanged, Check Rates
    // included.
    EXPECT_EQ(entriesOf(button->menu()), menu);
}

const QString kProvider = QStringLiteral("VoIP Provider Settings...");
const QString kCredit = QStringLiteral("Buy VelmoraOut Credit...");
const QString kRates = QStringLiteral("Check Rates...");

// Only rows with the paid-call route list Check Rates; "SipProvider" and "NeitherRouteIsHidden"
// get the same balance answer and differ in the SIP account alone.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderLive,
    ::testing::Values(
        HeaderCase{"CreditWithAnAccount",
                   true,
                   {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                    QStringLiteral("1250")},
                   false,
                   Look::Credit,
                   QStringLiteral("EUR 12.50"),
                   {kProvider, kCredit, kRates}},
        HeaderCase{"NoAccountIsHidden", true, {QStringLiteral("--error"), QStringLiteral("404")}, false, Look::Hidden,
                   QString(), {kProvider, kCredit, kRates}},
        HeaderCase{"CreditNotKnownIsHidden", true, {QStringLiteral("--silent")}, false, Look::Hidden, QString(),
                   {kProvider, kCredit, kRates}},
        HeaderCase{"SipProvider",
                   false,
                   {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                    QStringLiteral("1250")},
                   true,
                   Look::Sip,
                   QStringLiteral("SIP"),
                   {kProvider, kCredit}},
        HeaderCase{"NeitherRouteIsHidden",
                   false,
                   {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                    QStringLiteral("1250")},
                   false,
                   Look::Hidden,
                   QString(),
                   {kProvider, kCredit}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
