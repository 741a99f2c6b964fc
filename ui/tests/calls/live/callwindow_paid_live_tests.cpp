// The call window on a paid call to a telephone number: the call is a double
// (the phone network is out of reach), the rate and the balance are real
// requests of this client, signed in as bob at the fixture's Prosody, to the
// scripted paid-call component at "voutservice.<domain>" asking 5 cents a
// minute. The header shows the rate; a call refused for lack of credit
// says so with the buy link, which leads to the component's refill page; a
// call cut for lack of credit keeps its duration and has the balance asked
// again.
#include "calltesting.h"
#include "calling/fakecontact.h"
#include "chat_translators/normalmessagetranslator.h"
#include "liveclient.h"
#include "peers.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/calls/simplecalldialog.h"
#include "uitestsupport.h"
#include "velmora_out/velmoraoutmanager.h"
#include "velmora_out/velmoraoutrequests.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using calling::CallBase;
using calls_testing::CallDouble;
using calls_testing::callWorld;
using desktop_ui::CallWindowManager;
using desktop_ui::SimpleCallDialog;
using velmora_out::VelmoraOutManager;

namespace {

// Catches the pages that would go to the system browser.
class PageCatcher : public QObject
{
    Q_OBJECT
public:
    PageCatcher()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~PageCatcher() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

const QString kNumber = QStringLiteral("+4930123456");

class PaidCallWindowLive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_ready = false;
        if (settings_test::testHome().isEmpty() || !peers::prepareClientForProsody()) {
            s_problem = "the prosody fixture is not running";
            return;
        }
        translator::registerSessionTranslators();
        translator::registerNormalMessageTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        VelmoraOutManager::registerLoginStep();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(5000);
        s_service = new peers::Component;
        if (!s_service->start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                              {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                               QStringLiteral("5")})) {
            s_problem = "the paid-call component did not start";
            return;
        }
        if (!peers::signInAndWait(session_manager::SessionManager::getInstance(), QStringLiteral("bob"),
                                  QStringLiteral("paidcall"), 60000)) {
            s_problem = "bob could not sign in";
            return;
        }
        // One second of the balance refresh lasts 50 ms here.
        VelmoraOutManager::getInstance()->setSecondLength(50);
        s_ready = true;
    }

    static void TearDownTestSuite()
    {
        calls_testing::resetCallWorld();
        peers::signOutAndWait(session_manager::SessionManager::getInstance());
        session_manager::LoginSequenceController::clearStepManagers();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(0);
        VelmoraOutManager::getInstance()->setSecondLength(1000);
        if (s_service)
            s_service->stop();
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_problem;
        calls_testing::resetCallWorld();
    }
    void TearDown() override { calls_testing::resetCallWorld(); }

    static CallWindowManager* windows() { return CallWindowManager::getInstance(); }
    static SimpleCallDialog* view()
    {
        auto* controller = windows()->dialogController();
        return controller ? controller->view() : nullptr;
    }

    // A number dialled through the paid-call service, as the call manager
    // makes it.
    std::shared_ptr<CallDouble> dialNumber(CallBase::CallState state)
    {
        auto call = std::make_shared<CallDouble>(std::make_shared<calling::FakeContact>(kNumber, QString(), true),
                                                 state, false);
        call->roster = false;
        call->sip = true;
        callWorld().manager.nextCall = call;
        EXPECT_TRUE(windows()->startSipCall(kNumber, QString()));
        return call;
    }

    // Every line the component printed so far.
    static const QList<QByteArray>& printed()
    {
        s_printed += s_service->lines();
        return s_printed;
    }
    static int queries(const char* kind)
    {
        int count = 0;
        for (const QByteArray& line : printed())
            if (line.contains("\"event\": \"query\"") && line.contains(QByteArray("\"kind\": \"") + kind + '"'))
                ++count;
        return count;
    }

    static bool s_ready;
    static const char* s_problem;
    static peers::Component* s_service;
    static QList<QByteArray> s_printed;
};

bool PaidCallWindowLive::s_ready = false;
const char* PaidCallWindowLive::s_problem = "not set up";
peers::Component* PaidCallWindowLive::s_service = nullptr;
QList<QByteArray> PaidCallWindowLive::s_printed;

TEST_F(PaidCallWindowLive, TheHeaderShowsTheServiceAndItsRate)
{
    const int asked = queries("callrate");
    auto call = dialNumber(CallBase::OutgoingSetup);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(callWorld().manager.requests, QStringList{QStringLiteral("dial %1  paid").arg(kNumber)});
    EXPECT_TRUE(view()->frmVelmoraOut->isVisible());
    EXPECT_EQ(view()->lblVelmoraOut->text(), QStringLiteral("VelmoraOut"));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return view() && view()->lblCallRate->text() == QLatin1String("(EUR 0.05/min)"); }, 20000))
        << (view() ? view()->lblCallRate->text().toStdString() : std::string());
    EXPECT_TRUE(view()->lblCallRate->isVisible());
    EXPECT_EQ(queries("callrate"), asked + 1);
    // The number was asked about, as the service knows it.
    bool numberAsked = false;
    for (const QByteArray& line : printed())
        numberAsked = numberAsked || (line.contains("callrate") && line.contains("4930123456"));
    EXPECT_TRUE(numberAsked);
    EXPECT_TRUE(view()->lblPhoneNumber->isVisible());
    EXPECT_EQ(view()->lblPhoneNumber->text(), kNumber);

    call->answer();
    ui_test::ShippedLook look;
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(view(), QStringLiteral("callwindow-paid-running.png"));
}

TEST_F(PaidCallWindowLive, RefusedForLackOfCreditOffersTheRefillPage)
{
    PageCatcher pages;
    auto call = dialNumber(CallBase::OutgoingSetup);
    ASSERT_NE(view(), nullptr);
    // As the phone does: the call manager relays the release (the error
    // tone starts), then the call reports it.
    callWorld().manager.relay(CallBase::Released, 5);
    call->release(5, QStringLiteral("402 Payment Required"));
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("No VelmoraOut Credits"));
    EXPECT_EQ(view()->lblCallStatus->property("style").toString(), QStringLiteral("error"));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QStringLiteral("You have no credit to make a phone call.")));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QStringLiteral("<a href=\"#buy\">Click here to buy credit.</a>")));
    EXPECT_FALSE(view()->btnDetails->isVisible());
    EXPECT_FALSE(view()->lblCallTime->isVisible());
    // The error tone was stopped for the credit message.
    ASSERT_FALSE(callWorld().players.isEmpty());
    EXPECT_TRUE(callWorld().players.last().expired());
    ui_test::saveScreenshot(view(), QStringLiteral("callwindow-paid-nocredit.png"));

    Q_EMIT view()->lblErrorMessage->linkActivated(QStringLiteral("#buy"));
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.opened.isEmpty(); }, 20000));
    EXPECT_EQ(pages.opened.first(), QUrl(QStringLiteral("https://shop.velmora.test/refill?user=alice")));
    EXPECT_GE(queries("refillurl"), 1);
}

TEST_F(PaidCallWindowLive, CutForLackOfCreditKeepsTheDurationAndAsksTheBalanceAgain)
{
    auto call = dialNumber(CallBase::OutgoingSetup);
    ASSERT_NE(view(), nullptr);
    const QDateTime start = QDateTime::currentDateTime();
    call->initiated = start;
    callWorld().now = start.addSecs(65);
    call->answer();
    ASSERT_TRUE(test_support::waitUntil([&] { return view()->lblCallTime->text() == QLatin1String("01:05"); }, 5000));
    // No refresh of an earlier case is still going on.
    ASSERT_TRUE(test_support::waitUntil([] { return VelmoraOutManager::getInstance()->getRoundsLeft() == 0; }, 10000));
    test_support::waitPeriod(500);
    const int balanceAsked = queries("accountbalance");
    call->release(5, QStringLiteral("402 Payment Required"));
    EXPECT_EQ(view()->lblCallStatus->text(), QStringLiteral("Call ended"));
    EXPECT_EQ(view()->lblCallStatus->property("style").toString(), QStringLiteral("message"));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QStringLiteral("You ran out of VelmoraOut credit.")));
    EXPECT_TRUE(view()->lblErrorMessage->text().contains(QStringLiteral("href=\"#buy\"")));
    EXPECT_TRUE(view()->lblCallTime->isVisible());
    EXPECT_EQ(view()->lblCallTime->text(), QStringLiteral("01:05"));
    // The balance is asked at once and again five times, five (scaled)
    // seconds apart, then no more.
    EXPECT_TRUE(test_support::waitUntil([&] { return queries("accountbalance") >= balanceAsked + 6; }, 30000))
        << queries("accountbalance") - balanceAsked;
    test_support::waitPeriod(1000);
    EXPECT_EQ(queries("accountbalance"), balanceAsked + 6);
}

} // namespace

#include "callwindow_paid_live_tests.moc"
