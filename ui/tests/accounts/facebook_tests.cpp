// The Facebook row and the re-authorization dialog over real gateway
// objects: the connect page is asked for once per request and opens only
// for an https answer; the key the address carries reaches no log line and
// no file; the row follows the older gateway while only that account exists;
// "Later" postpones the dialog by storing the time.
#include "accountstesting.h"

#include "logging/logmanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/usersettingscontainer.h"
#include "ui/accounts/deprecatedgatewaydialog.h"
#include "ui/accounts/deprecatedgatewaydialogcontroller.h"
#include "ui/accounts/linux/facebookregistrationcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using namespace accounts_testing;

// The embedded browser resolves no name at all: nothing leaves the machine.
struct NoNameResolution {
    NoNameResolution()
    {
        // Set from a global object's constructor, so it is in place before any test starts the web
        // engine; the last argument makes it replace any value already in the environment.
        setenv("QTWEBENGINE_CHROMIUM_FLAGS",
               "\"--host-resolver-rules=MAP * ~NOTFOUND\" --disable-background-networking --no-proxy-server", 1);
    }
} noNameResolution;

// The SECRET in the query string is what the log and file scans below look for.
const QString kConnectAddress = QStringLiteral("https://fbconnect.velmora.test:9/connect?key=SECRET#frag");

desktop_ui::OpenWindowsController* opener()
{
    return desktop_ui::OpenWindowsController::getInstance();
}

class Facebook : public AccountsBus
{
protected:
    void SetUp() override
    {
        AccountsBus::SetUp();
        // The cast succeeds because addGateway builds a FacebookGateway for this kind.
        fb = std::dynamic_pointer_cast<gateway_manager::FacebookGateway>(addGateway(shared::FB_GATEWAY));
        // The address asked at sign-in has not come: the gateway failed.
        ASSERT_EQ(sentIn(kFacebookConnect).size(), 1);
        // Answered with an error so that every test starts with no address and the next click has
        // to ask again.
        answerLast(kFacebookConnect, QString(), true);
        ASSERT_TRUE(fb->getUrl().isEmpty());
    }
    void TearDown() override
    {
        // The browser and the alert go before the base teardown, with an event pass so their
        // deletions finish first.
        closeBrowser();
        opener()->CloseDeprecatedGatewayAlert();
        test_support::processEventsFor(20);
        AccountsBus::TearDown();
    }
    static void closeBrowser()
    {
        if (QWidget* browser = opener()->facebookWebBrowser()) {
            browser->close();
            // Deleted explicitly after closing, so no browser outlives the test whether or not
            // closing deletes it.
            delete browser;
        }
        test_support::processEventsFor(20);
    }
    void answerAddress(const QString& address, bool error = false)
    {
        // The address is escaped because it goes inside XML text; an & in a query string, for
        // example, is sent as &amp;.
        answerLast(kFacebookConnect,
                   error ? QString()
                         : QStringLiteral("<query xmlns='velmora:facebook:connect'>%1</query>").arg(address.toHtmlEscaped()),
                   error);
    }
    desktop_ui::FacebookRegistrationController* facebookRow() const
    {
        return dynamic_cast<desktop_ui::FacebookRegistrationController*>(rowOf(shared::FB_GATEWAY));
    }

    std::shared_ptr<gateway_manager::FacebookGateway> fb;
};

TEST_F(Facebook, TwoClicksSendOneRequestAndTheAnswerOpensOneWindowWithoutTheKeyInAnyLog)
{
    ui_test::LogCapture log;
    logging::LogManager::getInstance()->setCurrentLevel(logging::ENABLE_ALL);
    openList();
    desktop_ui::FacebookRegistrationController* row = facebookRow();
    ASSERT_TRUE(row);
    QTest::mouseDClick(row->getWidget(), Qt::LeftButton);
    QTest::mouseDClick(row->getWidget(), Qt::LeftButton);
    // One request from SetUp plus one from the first click; the second click finds a request
    // pending and sends nothing.
    EXPECT_EQ(sentIn(kFacebookConnect).size(), 2);
    // Before the answer neither the detail sheet nor the browser is shown.
    EXPECT_FALSE(row->detailWidget()->isVisible());
    EXPECT_FALSE(opener()->isFacebookWebBrowserOpen());

    answerAddress(kConnectAddress);
    ASSERT_TRUE(test_support::waitUntil([] { return opener()->isFacebookWebBrowserOpen(); }, 5000));
    QPointer<QWidget> browser = opener()->facebookWebBrowser();
    // A later answer to another request only brings the same window forward.
    QTest::mouseDClick(row->getWidget(), Qt::LeftButton);
    EXPECT_EQ(sentIn(kFacebookConnect).size(), 2);
    EXPECT_EQ(opener()->facebookWebBrowser(), browser.data());
    // The open window gets 300 ms of events before it is closed and the logs and files are
    // scanned.
    test_support::processEventsFor(300);
    closeBrowser();

    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("fbconnect.velmora.test"))) << "the opening is logged";
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET")));
    // Walks the whole test home recursively, hidden and system files included.
    QDirIterator files(test_support::testHome(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // Files over 50 MiB (52,428,800 bytes) and files that cannot be opened are skipped.
        if (file.size() > 50 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(file.readAll().contains("SECRET")) << path.toStdString();
        // No file may be named like a cookie store, as the browser's profile is meant to leave
        // none on disk.
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1String("Cookies"))) << path.toStdString();
    }
}

struct AnswerCase {
    const char* name;
    const char* address;  // nullptr: an error answer
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class FacebookAnswer : public Facebook, public ::testing::WithParamInterface<AnswerCase>
{
};

// Each case (an error, a plain http address, a non-web scheme) must end in the same message box
// and no browser.
TEST_P(FacebookAnswer, NoWebAddressIsToldOpensNothingAndALaterClickAsksAgain)
{
    openList();
    desktop_ui::FacebookRegistrationController* row = facebookRow();
    ASSERT_TRUE(row);
    row->getWidget();
    QTest::mouseDClick(row->getWidget(), Qt::LeftButton);
    // One request from SetUp plus the one this click sent.
    ASSERT_EQ(sentIn(kFacebookConnect).size(), 2);
    if (GetParam().address)
        answerAddress(QString::fromUtf8(GetParam().address));
    else
        answerAddress(QString(), true);
    // The user is told, in a box over the accounts window.
    QPointer<QMessageBox> box;
    // qobject_cast yields null for a widget of that name that is not a QMessageBox, so the wait
    // goes on until a real box is found.
    ASSERT_TRUE(test_support::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("connectPageError") && widget->isVisible())
                box = qobject_cast<QMessageBox*>(widget);
        return !box.isNull();
    }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("not available")));
    // The file is named after the case, e.g. accounts-connect-page-unavailable-PlainHttp.png.
    ui_test::saveScreenshot(box, QStringLiteral("accounts-connect-page-unavailable-%1.png")
                                     .arg(QString::fromLatin1(GetParam().name)));
    EXPECT_FALSE(opener()->facebookWebBrowser());
    // Nothing is pending once the box shows, which is why the click below sends a third request.
    EXPECT_FALSE(row->isUrlPending());
    box->close();
    QTest::mouseDClick(row->getWidget(), Qt::LeftButton);
    EXPECT_EQ(sentIn(kFacebookConnect).size(), 3);
}

// The last argument names each instance by its case, giving test names such as
// Table/FacebookAnswer.NoWebAddressIsToldOpensNothingAndALaterClickAsksAgain/Error.
INSTANTIATE_TEST_SUITE_P(Table, FacebookAnswer,
                         ::testing::Values(AnswerCase{"Error", nullptr},
                                           AnswerCase{"PlainHttp", "http://fbconnect.velmora.test/connect?key=SECRET"},
                                           AnswerCase{"Script", "javascript:alert(1)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ the older Facebook gateway

class OlderFacebook : public Facebook
{
protected:
    // Facebook::SetUp runs first so fb exists and its address request is already failed; the older
    // gateway is then listed after it.
    void SetUp() override
    {
        Facebook::SetUp();
        older = addGateway(shared::FACEBOOK_GATEWAY);
        // online's acceptRegistration answers this account's registration, being the last register
        // request sent.
        online(older, QStringLiteral("bob@facebook.example"), QStringLiteral("secret"));
    }
    std::shared_ptr<gateway_manager::GatewayImplementation> older;
};

TEST_F(OlderFacebook, TheRowAsksToReauthorizeAndRemovingTheOlderAccountMovesOn)
{
    openList();
    // Both Facebook kinds share this one row.
    ASSERT_EQ(list->controllers().size(), 1);  // one Facebook row for both kinds
    desktop_ui::FacebookRegistrationController* row =
        dynamic_cast<desktop_ui::FacebookRegistrationController*>(list->controllers().first());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->followsOlderGateway());
    desktop_ui::CommunityRegistrationWidget* header = row->getWidget();
    EXPECT_TRUE(header->labelReauthorize->isVisibleTo(header));
    // Calls the header's double-click handler directly instead of sending a mouse event.
    row->onHeaderWidgetDblClicked();
    CommunityRegistrationDetailWidget* sheet = row->detailWidget();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->stackedWidget->currentWidget(), sheet->pageFacebookConnect);
    EXPECT_TRUE(sheet->frameReauthorize->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->buttonRemoveAccount->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->buttonClose->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->buttonConnect->isVisibleTo(sheet));

    // Opened before the removal so the check below can see the removal close it.
    opener()->OpenDeprecatedGatewayAlert();
    QPointer<desktop_ui::DeprecatedGatewayDialogController> dialog = opener()->deprecatedGatewayController();
    ASSERT_TRUE(dialog);
    // Must be armed before the click, since the confirmation's own loop blocks that click until a
    // button is pressed; this clicks the button labeled Remove.
    whenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to remove your Facebook account?"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QLatin1String("Remove"))
                button->click();
    });
    sheet->buttonRemoveAccount->click();
    test_support::processEventsFor(20);
    EXPECT_FALSE(dialog);
    const QList<QDomElement> sent = sentIn(kRegister);
    ASSERT_FALSE(sent.isEmpty());
    // The last register request must be a removal addressed to the older gateway's address,
    // facebook.velmora.test.
    EXPECT_TRUE(isRemoval(sent.last()));
    EXPECT_EQ(sent.last().attribute(QStringLiteral("to")), QStringLiteral("facebook.velmora.test"));
    EXPECT_FALSE(row->followsOlderGateway());
    EXPECT_FALSE(header->labelReauthorize->isVisibleTo(header));
}

// ------------------------------------------------ the re-authorization dialog

class Reauthorization : public Facebook
{
protected:
    void SetUp() override
    {
        Facebook::SetUp();
        // The temporary directory must exist, as the data folder provider below points settings
        // into it.
        ASSERT_TRUE(m_data.isValid());
        auto* manager = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_NE(manager, nullptr);
        manager->setDataFolderProvider([path = m_data.path()] { return path; });
        manager->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        // The spy is connected before startup so a success signal emitted during startup is
        // counted; exactly one is expected.
        QSignalSpy success(manager, &persistence::PersistenceManager::notifyStartupSuccess);
        manager->startup();
        ASSERT_EQ(success.count(), 1);
        m_manager = manager;
    }
    void TearDown() override
    {
        // Shut down only when SetUp got as far as startup.
        if (m_manager)
            m_manager->shutdown();
        Facebook::TearDown();
    }
    desktop_ui::DeprecatedGatewayDialog* open()
    {
        opener()->OpenDeprecatedGatewayAlert();
        desktop_ui::DeprecatedGatewayDialogController* controller = opener()->deprecatedGatewayController();
        // Null when no controller exists after the open call.
        return controller ? controller->dialog() : nullptr;
    }

    QTemporaryDir m_data;
    persistence::PersistenceManagerImplementation* m_manager = nullptr;
};

TEST_F(Reauthorization, LaterStoresTheTimeAndCloses)
{
    QPointer<desktop_ui::DeprecatedGatewayDialog> dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Facebook Connect"));
    // One second back because the stored time keeps only whole seconds, as the pattern below
    // checks.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dialog->btnLater->click();
    test_support::processEventsFor(20);
    EXPECT_FALSE(dialog);
    const QVariant stored = m_manager->getUserSettingsContainer()->getValue(
        persistence::UserSettings(persistence::LAST_FB_DEPRECATED_ALERT));
    ASSERT_TRUE(stored.isValid());
    // The setting is read back as ISO text; a string that does not parse fails here, printing what
    // was stored.
    const QDateTime at = QDateTime::fromString(stored.toString(), Qt::ISODate);
    ASSERT_TRUE(at.isValid()) << stored.toString().toStdString();
    EXPECT_GE(at, before);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"))
                    .match(stored.toString())
                    .hasMatch());
}

TEST_F(Reauthorization, AuthorizeBeforeTheAddressCameOpensThePageWhenItComes)
{
    QPointer<desktop_ui::DeprecatedGatewayDialog> dialog = open();
    ASSERT_TRUE(dialog);
    // SetUp's failed request plus the one sent as the dialog opened.
    const auto asked = sentIn(kFacebookConnect).size();
    EXPECT_EQ(asked, 2);  // asked as the dialog opened
    dialog->btnAuthorize->click();
    test_support::processEventsFor(20);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(sentIn(kFacebookConnect).size(), asked);  // the pending request serves
    EXPECT_FALSE(opener()->facebookWebBrowser());
    // The answer to the request left pending opens the browser even though the dialog has already
    // closed.
    answerAddress(kConnectAddress);
    EXPECT_TRUE(test_support::waitUntil([] { return opener()->isFacebookWebBrowserOpen(); }, 5000));
}

TEST_F(Reauthorization, AnOpenDialogIsBroughtForwardNotDoubled)
{
    QPointer<desktop_ui::DeprecatedGatewayDialog> dialog = open();
    ASSERT_TRUE(dialog);
    // A second open returns the same dialog instead of a new one.
    EXPECT_EQ(open(), dialog.data());
    int dialogs = 0;
    // Counts visible dialogs among all top-level widgets, so a hidden second dialog would not be
    // counted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<desktop_ui::DeprecatedGatewayDialog*>(widget) && widget->isVisible())
            ++dialogs;
    EXPECT_EQ(dialogs, 1);
}

} // namespace
