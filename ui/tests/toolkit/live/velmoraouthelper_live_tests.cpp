// The paid-call helper against the fixture's Prosody, with the paid-call
// component played by the scripted component at "voutservice.<domain>":
// the credit as the windows show it, the user without an account, the
// credit kept when an answer fails, where buying credit leads, and the logo
// of the SIP provider of a login registered with the scripted gateway at
// "sip.<domain>".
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
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "velmora_out/velmoraoutmanager.h"
#include "xmpp_connection/xmppconnection.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

using desktop_ui::VelmoraOutHelper;
using session_manager::SessionManager;
using velmora_out::VelmoraOutManager;
using velmora_out::VelmoraOutRequestBase;

namespace {

// Catches what would go to the system browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Installs itself as the handler for these four schemes, so QDesktopServices::openUrl reaches
    // the open slot instead of a browser.
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Handlers are removed on destruction so a later test's openUrl calls are not routed to a dead
    // object.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL handed to the catcher, in order, so a test can check both what was opened and how
    // many times.
    QList<QUrl> opened;

public Q_SLOTS:
    // The slot name must match the "open" string given to setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

class VelmoraOutHelperLive : public ::testing::Test
{
protected:
    // Probed once for the suite; running stays false when the fixture is invalid or no connection
    // is made within the scaled two seconds.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    void SetUp() override
    {
        // Without the fixture every test is skipped here rather than failing.
        VELMORA_REQUIRE_PEER(running, "the prosody fixture");
        peers::pointClientAtProsody();

        translator::registerSessionTranslators();
        translator::registerNormalMessageTranslators();
        // Cleared before registering, and again in TearDown, so each test starts from the login
        // steps registered right below.
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        VelmoraOutManager::registerLoginStep();
        // The timeout the unanswered-refresh test waits on; TearDown puts it back to 0.
        VelmoraOutRequestBase::setRequestTimeout(1500);
        session = SessionManager::getInstance();
        helper = VelmoraOutHelper::getInstance();
    }

    void TearDown() override
    {
        // Signs out before the component stops so the session does not lose its service
        // mid-session.
        peers::signOutAndWait(session);
        service.stop();
        session_manager::LoginSequenceController::clearStepManagers();
        VelmoraOutRequestBase::setRequestTimeout(0);
    }

    void startService(const QStringList& options = {})
    {
        // Runs voutservice.py as the component "voutservice"; the options choose how it answers.
        ASSERT_TRUE(service.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"), options));
    }

    // Signs alice in and waits until the balance asked at the start has been
    // answered (or has failed).
    void signInAndWaitForBalance()
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("velmoramac3"), 20000));
        // The balance counts as settled when it has a currency or a non-zero response code, i.e.
        // it was answered or it failed.
        ASSERT_TRUE(test_support::waitUntil(
            [] {
                const auto balance = VelmoraOutManager::getInstance()->getCachedAccountBalance();
                return balance && (!balance->getCurrency().isEmpty() || balance->getResponseCode() != 0);
            },
            10000));
        // Lets queued signals reach the helper after the balance has arrived.
        test_support::processEventsFor(100);
    }

    // Shared across the suite and set once in SetUpTestSuite.
    static bool running;
    SessionManager* session = nullptr;
    VelmoraOutHelper* helper = nullptr;
    peers::Component service;
};

bool VelmoraOutHelperLive::running = false;

} // namespace

TEST_F(VelmoraOutHelperLive, CreditShownInTheCurrency)
{
    startService({QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                  QStringLiteral("1250")});
    QSignalSpy changed(helper, &VelmoraOutHelper::velmoraOutChanged);
    signInAndWaitForBalance();
    // The amount is in hundredths: 1250 is shown as "EUR 12.50".
    EXPECT_EQ(helper->getVelmoraOutCredit(), QStringLiteral("EUR 12.50"));
    EXPECT_TRUE(helper->isVelmoraOutUser());
    // At least two change signals: one for the establishment and one for the credit.
    EXPECT_GE(changed.count(), 2);  // the establishment and the credit
    // The same balance again announces nothing.
    const int before = changed.count();
    helper->getVelmoraOutCredit();
    EXPECT_EQ(changed.count(), before);
}

TEST_F(VelmoraOutHelperLive, NoAccountIsNoUser)
{
    startService({QStringLiteral("--error"), QStringLiteral("404")});
    signInAndWaitForBalance();
    EXPECT_FALSE(helper->isVelmoraOutUser());
    // A 404 leaves no currency, so the credit is shown as a space and "0.00".
    EXPECT_EQ(helper->getVelmoraOutCredit(), QStringLiteral(" 0.00"));
}

TEST_F(VelmoraOutHelperLive, UnansweredRefreshKeepsTheShownCredit)
{
    // A component that answers no question but pushes a balance on cue.
    startService({QStringLiteral("--silent")});
    signInAndWaitForBalance();
    QSignalSpy updated(VelmoraOutManager::getInstance(), &VelmoraOutManager::notifyCacheUpdated);
    // The scripted component's push line: the full address, a currency and an amount in
    // hundredths, 705 becoming "GBP 7.05".
    const QByteArray push = QStringLiteral("push %1/velmoramac3 GBP 705\n")
                                .arg(peers::prosody().jid(QStringLiteral("alice")))
                                .toUtf8();
    service.peer().process().write(push);
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() > 0; }, 10000));
    ASSERT_EQ(helper->getVelmoraOutCredit(), QStringLiteral("GBP 7.05"));

    // Cleared so the wait below sees only the update from the refresh that times out.
    updated.clear();
    // Starts a balance question the silent component never answers, so it ends with
    // RESPONSE_TIMEOUT after the timeout set in SetUp.
    VelmoraOutManager::getInstance()->updateAccountBalanceCache(0, 0);
    // While the question is open, and after it has timed out.
    EXPECT_EQ(helper->getVelmoraOutCredit(), QStringLiteral("GBP 7.05"));
    ASSERT_TRUE(test_support::waitUntil([&] { return updated.count() > 0; }, 10000));
    EXPECT_EQ(VelmoraOutManager::getInstance()->getCachedAccountBalance()->getResponseCode(),
              velmora_out::RESPONSE_TIMEOUT);
    EXPECT_EQ(helper->getVelmoraOutCredit(), QStringLiteral("GBP 7.05"));
    EXPECT_TRUE(helper->isVelmoraOutUser());
}

struct RefillCase {
    const char* name;
    // The refill URL the component hands out; opened is the URL the catcher must receive.
    QString refillUrl;
    QString opened;
};

// Lets gtest print a case by its name instead of the bytes of its QString fields.
void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class VelmoraOutRefill : public VelmoraOutHelperLive, public ::testing::WithParamInterface<RefillCase>
{
};

TEST_P(VelmoraOutRefill, OpensOnlyAnHttpsPage)
{
    startService({QStringLiteral("--url"), GetParam().refillUrl});
    signInAndWaitForBalance();
    // Created after sign-in, so only URLs opened by openBuyCredit are caught.
    UrlCatcher catcher;
    helper->openBuyCredit();
    ASSERT_TRUE(test_support::waitUntil([&] { return !catcher.opened.isEmpty(); }, 10000));
    // A short wait after the first URL so a second, unwanted opening would still be counted.
    test_support::waitPeriod(100);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first().toString(QUrl::FullyEncoded), GetParam().opened);
}

// An https page is opened exactly as given, while http and javascript URLs are replaced by the
// public site.
INSTANTIATE_TEST_SUITE_P(
    Pages, VelmoraOutRefill,
    ::testing::Values(
        RefillCase{"Https", QStringLiteral("https://shop.velmora.test/refill?user=alice&t=1"),
                   QStringLiteral("https://shop.velmora.test/refill?user=alice&t=1")},
        RefillCase{"HttpGoesToThePublicSite", QStringLiteral("http://shop.velmora.test/refill"),
                   VelmoraOutHelper::publicSiteUrl},
        RefillCase{"JavascriptGoesToThePublicSite", QStringLiteral("javascript:alert(1)"),
                   VelmoraOutHelper::publicSiteUrl}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VelmoraOutHelperLive, BuyingCreditWithoutTheServiceOpensThePublicSite)
{
    // No session: the manager is not started and hands out no request.
    UrlCatcher catcher;
    helper->openBuyCredit();
    // Without a session the public site is opened at once, with no wait needed.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(VelmoraOutHelper::publicSiteUrl));
}

TEST_F(VelmoraOutHelperLive, AccountAndRatesGoThroughTheWindowOpener)
{
    QStringList patterns;
    // The opener receives patterns still holding %1, not finished URLs.
    VelmoraOutHelper::setUrlOpener([&](const QString& pattern) { patterns.append(pattern); });
    helper->openAccount();
    helper->openRates();
    // Reset before the checks so a failing expectation does not leave the lambda, and the local
    // list it captures, installed.
    VelmoraOutHelper::setUrlOpener(nullptr);
    EXPECT_EQ(patterns, (QStringList{QStringLiteral("https://services.%1/redir/velmoraout/my_account"),
                                     QStringLiteral("https://services.%1/redir/velmoraout/rates")}));
}

TEST_F(VelmoraOutHelperLive, RouteChoice)
{
    QSignalSpy changed(helper, &VelmoraOutHelper::velmoraOutChanged);
    helper->setVelmoraOut(false);
    helper->setVelmoraOut(false);
    // The signal fires on every call, even when the value does not change.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(helper->isVelmoraOut());
    // Without a SIP gateway the SIP route is not set up.
    EXPECT_FALSE(helper->isVelmoraSip());
    EXPECT_FALSE(helper->isSipConnected());
    EXPECT_TRUE(helper->getSipIcon().isNull());
    helper->setVelmoraOut(true);
    EXPECT_TRUE(helper->isVelmoraOut());
    EXPECT_FALSE(helper->isVelmoraSip());
}

// A SIP login registered with the gateway shows its provider's own logo (a
// login at no listed provider the logo of "other"), as the shipped tree
// holds it.
struct SipLogoCase {
    const char* name;
    const char* login;
    const char* logo;
};

void PrintTo(const SipLogoCase& c, std::ostream* os) { *os << c.name; }

class SipProviderLogo : public VelmoraOutHelperLive, public ::testing::WithParamInterface<SipLogoCase>
{
protected:
    void SetUp() override
    {
        VelmoraOutHelperLive::SetUp();
        // The base may have skipped the test or failed; nothing more is registered then.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Roster presence and gateway login steps are needed on top of the base steps for the SIP
        // gateway to be listed.
        translator::registerRosterPresenceTranslators();
        gateway_manager::GatewayManager::registerLoginStep();
    }
    void TearDown() override
    {
        VelmoraOutHelperLive::TearDown();
        gateway.stop();
        // Removes the UseVelmoraOut setting written by the test so later tests read the default.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior/UseVelmoraOut"));
    }
    peers::Component gateway;
};

TEST_P(SipProviderLogo, IsTheLogoOfTheLoginsProvider)
{
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, false);
    startService();
    // The same gateway script is run under the component name "sip".
    ASSERT_TRUE(gateway.start(QStringLiteral("icq_gateway.py"), QStringLiteral("sip")));
    signInAndWaitForBalance();
    const auto sip = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::SIP_GATEWAY);
    ASSERT_NE(sip, nullptr) << "the server lists no SIP gateway";
    sip->registerGateway(QString::fromUtf8(GetParam().login), QStringLiteral("sip-secret-7"));
    // Waits until the script reports a "register" line carrying the login.
    ASSERT_TRUE(gateway.waitForLine("register", 10000).contains(GetParam().login));
    ASSERT_TRUE(test_support::waitUntil([&] { return helper->isVelmoraSip(); }, 10000));

    const QIcon icon = helper->getSipIcon();
    ASSERT_FALSE(icon.isNull()) << "no logo for " << GetParam().login;
    // The expected logo is the provider's name plus "_logo_32" in the sip_providers folder.
    const QPixmap logo = desktop_ui::ImageGenerator::getInstance()->GetPixmap(
        QString::fromUtf8(GetParam().logo) + QStringLiteral("_logo_32"), QStringLiteral(":/sip_providers/"));
    ASSERT_FALSE(logo.isNull());
    // Both sides are converted to ARGB32 so only pixels are compared, not storage formats.
    EXPECT_EQ(icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
              logo.toImage().convertToFormat(QImage::Format_ARGB32));
}

// The provider comes from the login's domain; a domain of no listed provider gives the "other"
// logo.
INSTANTIATE_TEST_SUITE_P(
    Logins, SipProviderLogo,
    ::testing::Values(SipLogoCase{"ListedProvider", "bob@fastvoip.example", "fastvoip"},
                      SipLogoCase{"AnotherListedProvider", "bob@vyke.example", "vyke"},
                      SipLogoCase{"NoListedProvider", "bob@sip.example", "other"}),
    [](const auto& info) { return std::string(info.param.name); });

#include "velmoraouthelper_live_tests.moc"
