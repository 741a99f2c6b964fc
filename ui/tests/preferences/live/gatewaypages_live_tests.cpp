// The Calls and Twitter pages against the fixture's Prosody with a scripted
// gateway at "sip.<domain>" or "twitter.<domain>": the login id each
// provider sends, "Other"'s domain and proxy refused before anything is
// sent, the refused login (error presence 401) shown and unregistered, the
// page following the gateway's state, and the Twitter sign-in and sign-out.
#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaymanager.h"
#include "gateway_manager/sipgateway.h"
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
#include "uitestsupport.h"
#include "ui/preferences/linux/settingtwitterwidgetcontroller.h"
#include "ui/preferences/settingcallwidget.h"
#include "ui/preferences/settingtwitterwidget.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using session_manager::SessionManager;

namespace {

// Each test signs alice in to Prosody next to one scripted gateway component and drives a
// preferences page against it.
class GatewayPagesLive : public ::testing::Test
{
protected:
    // The step managers are cleared before registering, so the login sequence runs only the
    // services step and the gateway step, in that order.
    void SetUp() override
    {
        // An empty test home would mean settings written below land outside the test's own
        // directory.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prepareClientForProsody());
        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        gateway_manager::GatewayManager::registerLoginStep();
        session = SessionManager::getInstance();
    }

    // Sign-out comes before the component stops. The UseVelmoraOut behaviour setting is removed so
    // that no test sees a value left behind by an earlier one.
    void TearDown() override
    {
        peers::signOutAndWait(session);
        gateway.stop();
        session_manager::LoginSequenceController::clearStepManagers();
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/UseVelmoraOut"));
    }

    // Starts icq_gateway.py under the label, signs in with a 20 s limit, then waits up to 30 s for
    // the gateway manager to list a gateway: "sip" maps to SIP_GATEWAY, any other label to
    // TWITTER_GATEWAY. An ASSERT failing here only leaves this helper, and the calling test goes
    // on.
    void startAndSignIn(const QString& label, const QStringList& options = {})
    {
        ASSERT_TRUE(gateway.start(QStringLiteral("icq_gateway.py"), label, options));
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac41"), 20000));
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                return gateway_manager::GatewayManager::getInstance()->getGatewayByType(
                           label == QLatin1String("sip") ? shared::SIP_GATEWAY : shared::TWITTER_GATEWAY) != nullptr;
            },
            30000))
            << "the server lists no " << label.toStdString() << " gateway";
    }

    std::shared_ptr<gateway_manager::Gateway> gatewayOf(shared::VelmoraGateways kind)
    {
        return gateway_manager::GatewayManager::getInstance()->getGatewayByType(kind);
    }

    // Polls the gateway's state for up to 30 s and returns whether the wanted state was reached.
    bool waitForState(const std::shared_ptr<gateway_manager::Gateway>& gw, gateway_manager::GatewayState state)
    {
        return test_support::waitUntil([&] { return gw->getState() == state; }, 30000);
    }

    SessionManager* session = nullptr;
    peers::Component gateway;
};

// Looks up the provider by the number stored as item data, not by its position. This returns void
// because gtest's ASSERT_GE may only be used in functions that return void.
void chooseProvider(desktop_ui::SettingCallWidget& view, int number)
{
    const int index = view.cmbSipProvider->findData(number);
    ASSERT_GE(index, 0);
    view.cmbSipProvider->setCurrentIndex(index);
}

TEST_F(GatewayPagesLive, CallsPageSendsOtherProvidersIdOnlyForHostNamesAndFollowsTheGateway)
{
    startAndSignIn(QStringLiteral("sip"));
    const auto sip = gatewayOf(shared::SIP_GATEWAY);
    desktop_ui::SettingCallWidget view(nullptr);
    auto* controller = new desktop_ui::SettingCallWidgetController(&view, true);
    view.show();
    QSignalSpy resized(controller, &desktop_ui::SettingCallWidgetController::notifyWindowSizeChanged);

    // Item 0 is the placeholder entry and the last item carries OTHER, so the listed providers sit
    // in between.
    EXPECT_EQ(view.cmbSipProvider->itemText(0), QStringLiteral("Select a provider..."));
    EXPECT_EQ(view.cmbSipProvider->itemData(view.cmbSipProvider->count() - 1).toInt(),
              int(gateway_manager::SipGateway::OTHER));
    view.radSIP->setChecked(true);
    EXPECT_FALSE(settings::SettingsManager::getBehaviorSetting(settings::UseVelmoraOut).toBool());
    EXPECT_TRUE(view.sipStackedWidget->isEnabled());

    // Choosing OTHER adds the domain and proxy rows. The page grows to 452 and reports its new
    // size once.
    chooseProvider(view, gateway_manager::SipGateway::OTHER);
    EXPECT_EQ(view.minimumHeight(), 452);
    EXPECT_EQ(resized.count(), 1);
    EXPECT_TRUE(view.txtSipDomain->isVisible());

    // Hostile domains and proxies (set as pasted text would arrive) are
    // refused on the page: the gateway hears nothing.
    const QList<QPair<QString, QString>> hostile = {
        {QStringLiteral("evil.example/res"), QString()},
        {QStringLiteral("mallory@evil.example"), QString()},
        {QString(), QString()},
        {QStringLiteral("sip.example.net"), QStringLiteral("proxy.example.net/x")},
        {QStringLiteral("sip.example.net"), QStringLiteral("a b")},
    };
    // Clearing the validators lets text the edits would block while typing reach the controller's
    // own checks. Each case must show an error and leave the gateway AVAILABLE.
    for (const auto& [domain, proxy] : hostile) {
        view.txtSipUsername->setText(QStringLiteral("carol"));
        view.txtSipPassword->setText(QStringLiteral("secret5"));
        view.txtSipDomain->setValidator(nullptr);
        view.txtSipProxy->setValidator(nullptr);
        view.txtSipDomain->setText(domain);
        view.txtSipProxy->setText(proxy);
        view.btnSipConnect->click();
        EXPECT_TRUE(view.lblError->isVisible()) << domain.toStdString() << " " << proxy.toStdString();
        EXPECT_EQ(sip->getState(), gateway_manager::GATEWAY_AVAILABLE);
    }
    // Gives any stray request 300 ms to arrive before checking that the component received no
    // lines.
    test_support::waitPeriod(300);
    EXPECT_TRUE(gateway.lines().isEmpty()) << "a hostile domain or proxy reached the gateway";

    // An error text with markup shows literally.
    view.txtSipDomain->setText(QStringLiteral("<b>x</b>"));
    view.btnSipConnect->click();
    EXPECT_EQ(view.lblError->textFormat(), Qt::PlainText);

    view.txtSipDomain->setText(QStringLiteral("sip.example.net"));
    view.txtSipProxy->setText(QStringLiteral("proxy.example.net:5060"));
    view.txtSipUsername->setText(QStringLiteral("carol"));
    view.txtSipPassword->setText(QStringLiteral("secret5"));
    view.btnSipConnect->click();
    const QByteArray line = gateway.waitForLine("register", 30000);
    EXPECT_TRUE(line.contains("carol@sip.example.net/proxy.example.net:5060")) << line.constData();
    ASSERT_TRUE(waitForState(sip, gateway_manager::GATEWAY_CONNECTED));
    // Page 1 of the stacked widget is the connected view, and page 0 is the form.
    ASSERT_TRUE(test_support::waitUntil([&] { return view.sipStackedWidget->currentIndex() == 1; }, 30000)) << "view.sipStackedWidget->currentIndex()";
    EXPECT_EQ(view.lblConnectedStatusDescription->text(), QStringLiteral("Connected"));
    EXPECT_EQ(view.lblConnectedUsername->text(), QStringLiteral("carol"));
    ui_test::saveScreenshot(&view, QStringLiteral("preferences-calls-sip-connected.png"));

    // Disconnecting sends unregister. Both the gateway state and the page go back to where they
    // were before connecting.
    view.btnSipDisconnect->click();
    ASSERT_TRUE(!gateway.waitForLine("unregister", 30000).isEmpty());
    ASSERT_TRUE(waitForState(sip, gateway_manager::GATEWAY_AVAILABLE));
    ASSERT_TRUE(test_support::waitUntil([&] { return view.sipStackedWidget->currentIndex() == 0; }, 30000)) << "view.sipStackedWidget->currentIndex()";
    EXPECT_TRUE(view.btnSipConnect->isVisible());

    // A listed provider sends its own domain and server; the rows go and
    // the height comes back with one more notice.
    const auto providers = std::dynamic_pointer_cast<gateway_manager::SipGateway>(sip)->getAvailableSipGateways();
    const auto first = providers.first();
    const auto data = std::dynamic_pointer_cast<gateway_manager::SipGateway>(sip)->getGatewayData(first);
    chooseProvider(view, first);
    // Hiding the domain and proxy rows brings the height down to 384, and the size signal fires a
    // second time.
    EXPECT_EQ(view.minimumHeight(), 384);
    EXPECT_EQ(resized.count(), 2);
    view.txtSipUsername->setText(QStringLiteral("dave"));
    view.txtSipPassword->setText(QStringLiteral("secret6"));
    view.btnSipConnect->click();
    const QByteArray listed = gateway.waitForLine("register", 30000);
    EXPECT_TRUE(listed.contains(QStringLiteral("dave@%1/%2").arg(data->domain, data->server).toUtf8()))
        << listed.constData();
    ASSERT_TRUE(waitForState(sip, gateway_manager::GATEWAY_CONNECTED));
    view.btnSipDisconnect->click();
    ASSERT_TRUE(waitForState(sip, gateway_manager::GATEWAY_AVAILABLE));
}

TEST_F(GatewayPagesLive, CallsPageShowsARefusedLoginAndRemovesTheAccount)
{
    // --refuse-node makes the scripted component refuse the login.
    startAndSignIn(QStringLiteral("sip"), {QStringLiteral("--refuse-node")});
    const auto sip = gatewayOf(shared::SIP_GATEWAY);
    desktop_ui::SettingCallWidget view(nullptr);
    new desktop_ui::SettingCallWidgetController(&view, true);
    view.show();
    view.radSIP->setChecked(true);
    chooseProvider(view, gateway_manager::SipGateway::OTHER);
    view.txtSipUsername->setText(QStringLiteral("wrong"));
    view.txtSipPassword->setText(QStringLiteral("secret5"));
    view.txtSipDomain->setText(QStringLiteral("sip.example.net"));
    view.btnSipConnect->click();
    ASSERT_FALSE(gateway.waitForLine("register", 30000).isEmpty());
    // On a timeout, the message reports the gateway state, the login-error flag and code, the
    // current page and the error text.
    ASSERT_TRUE(test_support::waitUntil([&] { return view.lblError->isVisible(); }, 30000)) << "state " << sip->getState() << " login error " << sip->hasLoginError() << " code " << sip->getErrorCode() << " page " << view.sipStackedWidget->currentIndex() << " error " << view.lblError->text().toStdString();
    // After the refusal the account is unregistered, and only then does the page go back to the
    // form.
    ASSERT_TRUE(!gateway.waitForLine("unregister", 30000).isEmpty());
    ASSERT_TRUE(test_support::waitUntil([&] { return view.sipStackedWidget->currentIndex() == 0; }, 30000)) << "view.sipStackedWidget->currentIndex()";
    ASSERT_TRUE(waitForState(sip, gateway_manager::GATEWAY_AVAILABLE));
    ASSERT_TRUE(test_support::waitUntil([&] { return view.btnSipConnect->isVisible(); }, 30000));
    // The error text stays on screen after the page goes back to the form.
    EXPECT_TRUE(view.lblError->isVisible());
    EXPECT_EQ(view.lblError->text(), QStringLiteral("Wrong username or password. Please try again."));
    EXPECT_TRUE(view.cmbSipProvider->isEnabled());
    ui_test::saveScreenshot(&view, QStringLiteral("preferences-calls-sip-refused.png"));
}

TEST_F(GatewayPagesLive, TwitterPageSignsInAndOutAndRefusesBadInput)
{
    // Clears the seen-online flag before the controller exists, so isActive starts out false.
    desktop_ui::SettingTwitterWidgetController::setTwitterDisabled();
    startAndSignIn(QStringLiteral("twitter"));
    const auto twitter = gatewayOf(shared::TWITTER_GATEWAY);
    desktop_ui::SettingTwitterWidget view(nullptr);
    auto* controller = new desktop_ui::SettingTwitterWidgetController(&view);
    view.show();
    EXPECT_FALSE(controller->isActive());

    // Without the validator, "ab" gets past the edit and is refused by the controller. The
    // one-character password "s" is under the two-character minimum.
    view.txtUsername->setValidator(nullptr);
    view.txtUsername->setText(QStringLiteral("ab"));
    view.btnConnect->click();
    EXPECT_TRUE(view.lblError->isVisible());
    EXPECT_EQ(view.lblError->text(), QStringLiteral("Please enter a valid Twitter username."));
    view.txtUsername->setText(QStringLiteral("carol"));
    view.txtPassword->setText(QStringLiteral("s"));
    view.btnConnect->click();
    EXPECT_EQ(view.lblError->text(), QStringLiteral("Pasword must have between 2 and 32 characters."));
    // Neither refused attempt may reach the component.
    test_support::waitPeriod(300);
    EXPECT_TRUE(gateway.lines().isEmpty());
    ui_test::saveScreenshot(&view, QStringLiteral("preferences-twitter-refused.png"));

    view.txtPassword->setText(QStringLiteral("secret5"));
    // Return in the password field starts the sign-in, just as the button does.
    QTest::keyClick(view.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(gateway.waitForLine("register", 30000).contains("carol"));
    ASSERT_TRUE(waitForState(twitter, gateway_manager::GATEWAY_CONNECTED));
    // The same button becomes Disconnect, and the username stays read-only while connected.
    ASSERT_TRUE(test_support::waitUntil([&] { return view.btnConnect->text() == QStringLiteral("Disconnect"); }, 30000)) << "view.btnConnect->text()";
    EXPECT_TRUE(view.btnConnect->isEnabled());
    EXPECT_TRUE(view.txtUsername->isReadOnly());
    EXPECT_EQ(view.lblStatus->text(), QStringLiteral("Connected to Twitter..."));
    EXPECT_TRUE(controller->isActive());
    ui_test::saveScreenshot(&view, QStringLiteral("preferences-twitter-connected.png"));

    view.btnConnect->click();
    ASSERT_FALSE(gateway.waitForLine("unregister", 30000).isEmpty());
    ASSERT_TRUE(waitForState(twitter, gateway_manager::GATEWAY_AVAILABLE));
    ASSERT_TRUE(test_support::waitUntil([&] { return view.btnConnect->text() == QStringLiteral("Connect"); }, 30000)) << "view.btnConnect->text()";
    EXPECT_FALSE(view.txtUsername->isReadOnly());
    // Seen online once in this session: still offered, until the session ends.
    EXPECT_TRUE(controller->isActive());
    // Clearing the flag again switches the page off straight away, without a new session.
    desktop_ui::SettingTwitterWidgetController::setTwitterDisabled();
    EXPECT_FALSE(controller->isActive());
}

} // namespace
