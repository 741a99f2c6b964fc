// The contact cards against the fixture's Prosody, on the X desktop of the
// xdesktop fixture for their screenshots: alice sees bob's last-seen time on
// his card, adds the contacts he sends, asks bob and carol where they are,
// adds contacts, bots and invites friends, and sets her presence and
// personal message from the header.
#include "messaginglive.h"
#include "../cardstesting.h"
#include "uitestsupport.h"
#include "xdesktop.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "command_library/contactcommands.h"
#include "command_library/transaction.h"
#include "contact_manager/contactmanager.h"
#include "roster/contact.h"
#include "roster_presence/translatorgroups.h"
#include "ui/cards/addcontactwindow.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/cards/contactstatusinformationwidget.h"
#include "ui/cards/contactstatusinformationwidgetcontroller.h"
#include "ui/cards/dynamiccurrentcontactinformationwidget.h"
#include "ui/cards/getlocationdialog.h"
#include "ui/cards/linux/dcurrentcontactinformationwidgetcontroller.h"
#include "ui/cards/receivecontactsdialog.h"
#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/contactpopoutwidget.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "testsupport.h"

#include <QComboBox>
#include <QScreen>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>

namespace {

using messaging_live::jid;
using messaging_live::UserPeer;

// Read once, at program start; SetUp fails every test at once if the fixture's display is not in
// use.
const bool onXDesktop = platform_test::useFixtureDisplay();

desktop_ui::OpenWindowsController* opener()
{
    return desktop_ui::OpenWindowsController::getInstance();
}

// The roster's own contact for a user on the test server, looked up by the full address built from
// the user name.
std::shared_ptr<roster::Contact> rosterContact(const QString& user)
{
    return roster::RosterManager::getInstance()->getContact(
        std::make_shared<object_library::JabberId>(jid(user)));
}

// A user's client that prints the presences it gets (presence_peer.py).
class PresencePeer
{
public:
    // The script finds its shared components through PYTHONPATH. start waits up to two minutes for
    // the peer to print READY.
    bool start(const QString& user)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        m_peer.process().setProcessEnvironment(environment);
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/cards/live/presence_peer.py"),
                      QStringLiteral("--env"), peers::prosody().envFile, QStringLiteral("--user"), user});
        // Each read is appended to m_all, which this wait and later searches scan as a whole.
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains("READY"); }, 120000);
    }
    // Scans every line seen so far as one JSON event each; a line that is not JSON gives an empty
    // object and matches nothing. The sender is matched by prefix, so a bare address matches
    // presence from any of its resources.
    bool sawShow(const QString& from, const QString& show, int timeoutMs)
    {
        return test_support::waitUntil(
            [&] {
                m_all += m_peer.output();
                for (const QByteArray& line : m_all.split('\n')) {
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    if (event.value("from").toString().startsWith(from) && event.value("show").toString() == show)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    QByteArray output() const { return m_all; }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// Catches what would leave for the desktop's browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Takes the place of the browser for http, https and mailto. QDesktopServices calls open by
    // its name, which is why the class needs Q_OBJECT and the moc include at the end of the file.
    BrowserCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserCatcher() override
    {
        // The handlers are removed again, so later links are not sent to a deleted object.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class CardsLive : public messaging_live::MessagingLive
{
protected:
    void SetUp() override
    {
        // Checked before the base setup, so nothing signs in when the display is missing.
        ASSERT_TRUE(onXDesktop && platform_test::onFixtureDisplay()) << "the xdesktop fixture is not running";
        MessagingLive::SetUp();
        // As the client registers them: the own profile is read at sign-in
        // and before a save.
        translator::registerRosterPresenceTranslators();
        translator::registerContactTranslators();
        account_manager::AccountManager::registerLoginSteps();
        contact_manager::ContactManager::registerLoginStep();
    }
    void TearDown() override
    {
        // The session ends first, so whatever follows it can let go, and the deletes that posts
        // run before the base teardown. Any window still open is then closed, and the flush is
        // repeated for those windows.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MessagingLive::TearDown();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Alice signed in with bob (and carol) on her roster.
    bool signInWith(const QStringList& users)
    {
        if (!signIn())
            return false;
        // Waits up to 15 s until every listed user is on the roster, since the roster fills in
        // after signIn returns.
        return test_support::waitUntil(
            [&] {
                for (const QString& user : users)
                    if (!roster::RosterManager::getInstance()->isJidInRoster(jid(user)))
                        return false;
                return true;
            },
            15000);
    }
    bool inRoster(const QString& bare, int timeoutMs = 10000)
    {
        return test_support::waitUntil([&] { return roster::RosterManager::getInstance()->isJidInRoster(bare); },
                                       timeoutMs);
    }
    // Removes a contact left over from an earlier run against the same server, then waits up to 10
    // s for the roster to drop it.
    void removeIfThere(const QString& bare)
    {
        auto* manager = roster::RosterManager::getInstance();
        if (manager->isJidInRoster(bare)) {
            manager->removeContact(std::make_shared<object_library::JabberId>(bare));
            test_support::waitUntil([&] { return !manager->isJidInRoster(bare); }, 10000);
        }
    }
    // The pictures come from the test, not from the avatar service.
    cards_testing::AvatarStore avatars;
};

// bob's peer runs only inside the block below: it makes alice his friend and then goes away, so
// she finds him offline and his card asks when he was last seen.
TEST_F(CardsLive, BobsCardShowsWhenHeWasLastSeenAfterOneQuestion)
{
    {
        UserPeer bob;
        ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    }
    // The log is captured to count how many last-seen questions went out.
    ui_test::LogCapture log;
    // 500 ms before the question goes; the delay is set back to 2000 at the end of the test.
    desktop_ui::ContactStatusInformationWidgetController::setLastSeenDelay(500);
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    auto bob = rosterContact(QStringLiteral("bob"));
    ASSERT_TRUE(bob);
    // Waits until his show value reaches 4 before the card reads it.
    ASSERT_TRUE(test_support::waitUntil([&] { return bob->getShowValue() == 4; }, 10000));

    // Loaded before the card is made, so the card shows his picture from the start.
    avatars.small(jid(QStringLiteral("bob")))->setLoaded(cards_testing::picture(96, QColor(80, 140, 220)));
    auto* view = new desktop_ui::ContactStatusInformationWidget(nullptr);
    view->resize(357, 97);
    auto* card = new desktop_ui::ContactStatusInformationWidgetController(view, view, true);
    view->show();
    card->showContact(bob);
    // He is offline, so the timer starts, and the line appears only once the question has been
    // answered.
    EXPECT_TRUE(card->isLastSeenTimerRunning());
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return view->lblPersonalMessage->text().startsWith(QStringLiteral("Last seen: Today")); }, 10000))
        << view->lblPersonalMessage->text().toStdString();
    // 700 ms is past the 500 ms delay, so a second question would already be in the log; there
    // must be exactly one.
    test_support::waitPeriod(700);
    EXPECT_EQ(log.text().count(QStringLiteral("onLastSeenResponseReady: transaction")), 1);
    EXPECT_EQ(view->lblPresence->text(), QStringLiteral("offline"));
    ui_test::saveScreenshot(view, QStringLiteral("cards-card-last-seen.png"));

    // The same in the contact list's hover card, as the running client shows it.
    {
        // The hover card's own status panel follows the same contact through a list item that
        // wraps it.
        auto* popout = new desktop_ui::ContactPopoutWidget(nullptr);
        desktop_ui::ContactPopoutWidgetController popoutController(popout);
        popoutController.showItem(std::make_shared<desktop_ui::ContactItem>(nullptr, 0, nullptr, bob));
        popout->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popout));
        EXPECT_TRUE(test_support::waitUntil(
            [&] {
                return popout->contactStatus->lblPersonalMessage->text().startsWith(
                    QStringLiteral("Last seen: Today"));
            },
            5000));
        ui_test::saveScreenshot(popout, QStringLiteral("cards-hover-card-last-seen.png"));
        delete popout;
    }

    // His real picture is clickable and opens his display-picture window.
    avatars.big(jid(QStringLiteral("bob")))->setLoaded(cards_testing::picture(480, QColor(80, 140, 220)));
    // The big holder is loaded first, so the click opens a window sized by its 480-pixel picture.
    QTest::mouseClick(view->wdgAvatar, Qt::LeftButton);
    // Windows are kept by bare address; the QPointer turns null if the window is deleted.
    auto* pictures = desktop_ui::BigAvatarOpenWindowsController::getInstance();
    QPointer<desktop_ui::BigAvatarWindow> big = pictures->window(jid(QStringLiteral("bob")));
    ASSERT_TRUE(big);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(big));
    EXPECT_EQ(big->width(), 480);
    ui_test::saveScreenshot(big, QStringLiteral("cards-picture-480.png"));
    // A contact under another subdomain, even with a 480-pixel big picture loaded, gets a window
    // only 96 pixels wide.
    const auto aim = cards_testing::makeContact(QStringLiteral("carol@aim.velmora.test"), QStringLiteral("Carol"),
                                                QStringLiteral("both"), {"chat"});
    avatars.big(QStringLiteral("carol@aim.velmora.test"))->setLoaded(cards_testing::picture(480, QColor(220, 120, 60)));
    pictures->OpenBigAvatarWindow(aim);
    QPointer<desktop_ui::BigAvatarWindow> small = pictures->window(QStringLiteral("carol@aim.velmora.test"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(small));
    EXPECT_EQ(small->width(), 96);
    ui_test::saveScreenshot(small, QStringLiteral("cards-picture-96.png"));
    delete view;
    // Back to 2000 ms for later tests in this process.
    desktop_ui::ContactStatusInformationWidgetController::setLastSeenDelay(2000);
}

TEST_F(CardsLive, TheContactsBobSendsAreListedAndTheCheckedOnesAdded)
{
    // bob stays signed in for the whole test, so his command can send the list.
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    // Removed first, so each can be added again and erin's absence at the end means something.
    for (const char* user : {"carol", "dave", "erin"})
        removeIfThere(jid(QString::fromLatin1(user)));
    // The main window opens the dialog for every list the manager hears of.
    QObject::connect(contact_manager::ContactManager::getInstance(),
                     &contact_manager::ContactManager::notifyContacsReceived, opener(),
                     &desktop_ui::OpenWindowsController::OpenReceiveContactsWindow);

    // The list holds alice's own address, a malformed address, carol with a resource, erin, then
    // dave. The body is escaped XML that reads "friends <b>".
    ASSERT_TRUE(bob.command(QStringLiteral("send ") + QStringLiteral(
        "<message to='%1'><x xmlns='http://jabber.org/protocol/rosterx'>"
        "<item action='add' jid='%2' name='Me'/><item action='add' jid='@@' name='Broken'/>"
        "<item action='add' jid='%3/phone' name='Carol'/><item action='add' jid='%4' name='Erin'/>"
        "<item action='add' jid='%5' name='Dave'/></x><body>friends &lt;b&gt;</body></message>")
                             .arg(jid(QStringLiteral("alice")) + QStringLiteral("/desk"), jid(QStringLiteral("alice")),
                                  jid(QStringLiteral("carol")), jid(QStringLiteral("erin")),
                                  jid(QStringLiteral("dave")))));
    desktop_ui::ReceiveContactsDialog* dialog = nullptr;
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<desktop_ui::ReceiveContactsDialog*>(window))
                    dialog = found;
            return dialog != nullptr;
        },
        10000));
    // Each row keeps its address under Qt::UserRole.
    QStringList rows;
    for (int row = 0; row < dialog->listWidget->count(); ++row)
        rows << dialog->listWidget->item(row)->data(Qt::UserRole).toString();
    // Only three rows remain: her own address and the malformed one are dropped, carol's resource
    // is gone, and the rows come as carol, dave, erin rather than in the order sent.
    EXPECT_EQ(rows, (QStringList{jid(QStringLiteral("carol")), jid(QStringLiteral("dave")), jid(QStringLiteral("erin"))}));
    EXPECT_EQ(dialog->messageLbl->text(), QStringLiteral("friends <b>"));
    // Plain text, so the sender's "<b>" shows as typed.
    EXPECT_EQ(dialog->messageLbl->textFormat(), Qt::PlainText);
    ui_test::saveScreenshot(dialog, QStringLiteral("cards-received-contacts.png"));

    // Row 2 is erin's, so only carol and dave stay checked.
    dialog->listWidget->item(2)->setCheckState(Qt::Unchecked);
    QPointer<desktop_ui::ReceiveContactsDialog> watched = dialog;
    dialog->buttonAddSelected->click();
    // The dialog deletes itself later; flushing deferred deletes lets the QPointer show that it is
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // Prosody took both subscriptions: the two are on alice's roster.
    EXPECT_TRUE(inRoster(jid(QStringLiteral("carol"))));
    EXPECT_TRUE(inRoster(jid(QStringLiteral("dave"))));
    // A half-second wait gives an unwanted add of erin time to show up before she is checked to be
    // absent.
    test_support::waitPeriod(500);
    EXPECT_FALSE(roster::RosterManager::getInstance()->isJidInRoster(jid(QStringLiteral("erin"))));
}

TEST_F(CardsLive, OnlyBobsDialogClosesOnHisAnswerAndCarolsShowsTheErrorPage)
{
    UserPeer bob;
    // Both peers announce the same extensions. bob answers location requests with fixed
    // coordinates, while carol's peer stays silent.
    ASSERT_TRUE(bob.start(QStringLiteral("bob"),
                          {QStringLiteral("--befriend"), QStringLiteral("alice"), QStringLiteral("--ext"),
                           QStringLiteral("voice-v1 gps-v1"), QStringLiteral("--geoloc"),
                           QStringLiteral("52.370216 4.895168")}));
    UserPeer carol;
    ASSERT_TRUE(carol.start(QStringLiteral("carol"),
                            {QStringLiteral("--befriend"), QStringLiteral("alice"), QStringLiteral("--ext"),
                             QStringLiteral("voice-v1 gps-v1"), QStringLiteral("--geoloc"), QStringLiteral("silent")}));
    ASSERT_TRUE(signInWith({QStringLiteral("bob"), QStringLiteral("carol")}));
    std::shared_ptr<roster::Contact> bobContact;
    std::shared_ptr<roster::Contact> carolContact;
    // Both contacts need a locatable resource and capability 1024 before the windows are opened.
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            bobContact = rosterContact(QStringLiteral("bob"));
            carolContact = rosterContact(QStringLiteral("carol"));
            return bobContact && carolContact && bobContact->getLocatableResourceJid()
                   && carolContact->getLocatableResourceJid() && bobContact->hasCapability(1024)
                   && carolContact->hasCapability(1024);
        },
        15000));
    // 3 s, so that carol's silence turns into the error page within the 10 s wait below; the
    // timeout is set back at the end.
    geolocation::GeoLocationManager::getInstance()->setTimeout(3000);
    BrowserCatcher browser;
    auto* registry = desktop_ui::GetLocationWindowsController::getInstance();
    opener()->OpenGeoLocationWindow(bobContact);
    opener()->OpenGeoLocationWindow(carolContact);
    // One window per contact.
    ASSERT_EQ(registry->count(), 2);
    QPointer<desktop_ui::GetLocationDialog> carols = registry->controller(jid(QStringLiteral("carol")))->dialog();

    // bob's answer goes out as a link, which the catcher takes instead of a browser.
    ASSERT_TRUE(test_support::waitUntil([&] { return !browser.opened.isEmpty(); }, 10000)) << bob.output().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // His controller is gone once his answer has been handled, while carol's dialog is still on
    // the retrieving page.
    EXPECT_FALSE(registry->controller(jid(QStringLiteral("bob"))));
    ASSERT_TRUE(carols);
    EXPECT_EQ(carols->stackedWidget->currentWidget(), carols->pageRetrieving);
    const QUrlQuery query(browser.opened.first());
    EXPECT_EQ(browser.opened.first().scheme(), QStringLiteral("https"));
    // The link carries the coordinates to six significant digits: 52.370216 becomes 52.3702 and
    // 4.895168 becomes 4.89517, in both fields.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("daddr")), QStringLiteral("52.3702,4.89517"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sll")), QStringLiteral("52.3702,4.89517"));

    // After the 3 s timeout, carol's dialog turns to its error page; the QPointer is checked first
    // in case the dialog has been deleted.
    ASSERT_TRUE(test_support::waitUntil([&] { return carols && carols->stackedWidget->currentWidget() == carols->pageError; },
                                        10000));
    // The message names carol by her contact name.
    EXPECT_EQ(carols->lblErrorDescription->text(),
              QStringLiteral("Retrieving the location failed or %1 has not responded to your request.")
                  .arg(carolContact->getName()));
    ui_test::saveScreenshot(carols, QStringLiteral("cards-location-error.png"));
    geolocation::GeoLocationManager::getInstance()->setTimeout(command_library::GetGeoLocation::TIMEOUT);
}

TEST_F(CardsLive, AUserABotAndARefusalFromTheAddContactWindow)
{
    // Only alice signs in; the test works from the add-contact window alone.
    ASSERT_TRUE(signIn());
    // Cleared first, so each successful row adds a contact that is not already there.
    removeIfThere(QStringLiteral("alice2@velmora.test"));
    removeIfThere(QStringLiteral("weather@bot.velmora.test"));
    struct Row {
        QString typed;
        QString added;  // empty: refused
    };
    // Three inputs: surrounding spaces are trimmed and the domain is added; "bot weather" becomes
    // an address on the bot subdomain; the same text with a capital B is refused with an error.
    for (const Row& row : {Row{QStringLiteral("  alice2 "), QStringLiteral("alice2@velmora.test")},
                           Row{QStringLiteral("bot weather"), QStringLiteral("weather@bot.velmora.test")},
                           Row{QStringLiteral("Bot weather"), QString()}}) {
        // A fresh window for each row, since a successful add closes it.
        opener()->OpenAddContactWindow();
        desktop_ui::AddContactWindowController* controller = opener()->addContactWindowController();
        ASSERT_TRUE(controller);
        QPointer<desktop_ui::AddContactWindow> window = controller->window();
        window->cmbGateway->setCurrentIndex(1);
        controller->onGatewayChange(1);
        window->txtContactJid->setText(row.typed);
        // Created just before the Return key, so it answers the one box this row raises and is
        // gone before the next row.
        cards_testing::BoxAnswerer answerer;
        QTest::keyClick(window->txtContactJid, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Exactly one box per row, whether the add worked or not.
        ASSERT_EQ(answerer.titles.size(), 1) << row.typed.toStdString();
        if (row.added.isEmpty()) {
            EXPECT_EQ(answerer.titles.first(), QStringLiteral("Error"));
            ASSERT_TRUE(window);
            // A refusal leaves the window open with the typed text kept.
            EXPECT_EQ(window->txtContactJid->text(), row.typed);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        EXPECT_EQ(answerer.titles.first(), QStringLiteral("Contact added"));
        // The success box uses rich text.
        EXPECT_EQ(answerer.formats.first(), Qt::RichText);
        // A successful add closes the window.
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(inRoster(row.added)) << row.added.toStdString();
    }
    EXPECT_EQ(rosterContact(QStringLiteral("alice2")) ? 1 : 0, 1);
    const auto bot = roster::RosterManager::getInstance()->getContact(QStringLiteral("weather@bot.velmora.test"));
    ASSERT_TRUE(bot);
    // The bot's contact belongs to the bot gateway.
    EXPECT_EQ(bot->getGateway().getValue(), shared::BOT_GATEWAY);
}

TEST_F(CardsLive, AnInvitationWithTheSendersAliasIsSentThenTheWindowCloses)
{
    peers::Component invite;
    // The invite component offers two languages and a text with a sender marker and angle
    // brackets.
    ASSERT_TRUE(invite.start(QStringLiteral("invite_service.py"), QStringLiteral("invite"),
                             {QStringLiteral("--languages"), QStringLiteral("eng=English,fin=Suomi"),
                              QStringLiteral("--text"), QStringLiteral("Join me! #sender# <here>")}));
    ASSERT_TRUE(signIn());
    // An alias with angle brackets, which must appear as typed in the message.
    account_manager::AccountManager::getInstance()->getCurrentUser()->setSavedAlias(QStringLiteral("Alice <A>"));
    opener()->OpenAddContactWindow();
    desktop_ui::AddContactWindowController* controller = opener()->addContactWindowController();
    ASSERT_TRUE(controller);
    QPointer<desktop_ui::AddContactWindow> window = controller->window();
    // The invite entry is the last one in the gateway list.
    const int inviteRow = window->cmbGateway->count() - 1;
    window->cmbGateway->setCurrentIndex(inviteRow);
    controller->onGatewayChange(inviteRow);
    // The page changes only after the component has answered with its languages and text.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->stkAddWidget->currentWidget() == window->pageInvite; },
                                        10000));
    // "#sender#" is replaced by a line break and the alias, and the angle brackets stay as typed:
    // "Join me! #sender# <here>" becomes "Join me! \nAlice <A> <here>".
    EXPECT_EQ(window->txtMessage->toPlainText(), QStringLiteral("Join me! \nAlice <A> <here>"));
    // The first language offered, "eng", is the one chosen.
    EXPECT_EQ(controller->inviteLanguage(), QStringLiteral("eng"));
    window->txtEmailInvite->setText(QStringLiteral("friend@mail.test"));
    ui_test::saveScreenshot(window, QStringLiteral("cards-invite-page.png"));
    cards_testing::BoxAnswerer answerer;
    window->btnAdd->click();
    // Cancel is disabled while the invitation is on its way.
    EXPECT_FALSE(window->btnCancel->isEnabled());
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 10000));
    // One box, the confirmation, answered by the answerer; by then the window has closed.
    ASSERT_EQ(answerer.titles.size(), 1);
    EXPECT_EQ(answerer.titles.first(), QStringLiteral("Invite a Friend"));
    // The component received the invitation for the typed address.
    EXPECT_FALSE(invite.waitForLine("friend@mail.test").isEmpty());
}

TEST_F(CardsLive, ARefusedInvitationTextShowsTheErrorPage)
{
    peers::Component invite;
    // The component answers with a service-unavailable error instead of languages and text.
    ASSERT_TRUE(invite.start(QStringLiteral("invite_service.py"), QStringLiteral("invite"),
                             {QStringLiteral("--error"), QStringLiteral("service-unavailable")}));
    ASSERT_TRUE(signIn());
    opener()->OpenAddContactWindow();
    desktop_ui::AddContactWindowController* controller = opener()->addContactWindowController();
    ASSERT_TRUE(controller);
    QPointer<desktop_ui::AddContactWindow> window = controller->window();
    const int inviteRow = window->cmbGateway->count() - 1;
    window->cmbGateway->setCurrentIndex(inviteRow);
    controller->onGatewayChange(inviteRow);
    // The refusal sends the window to its error page rather than to the invite page.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->stkAddWidget->currentWidget() == window->pageInviteError; }, 10000));
    EXPECT_EQ(window->lblInviteError->text(),
              QStringLiteral("We were not able to send the invitations.\nPlease try again later."));
}

TEST_F(CardsLive, TheHeaderSetsAwayStoresTheMessageAndSignsOut)
{
    {
        // As in the first test, this peer only makes the two friends; a separate peer then listens
        // as bob.
        UserPeer befriend;
        ASSERT_TRUE(befriend.start(QStringLiteral("bob"), {QStringLiteral("--befriend"), QStringLiteral("alice")}));
    }
    PresencePeer bob;
    // This client only prints the presences bob receives.
    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    peers::Component uprofile;
    // The profile store answers alice's own profile, so her edits are saved
    // over what it holds.
    ASSERT_TRUE(uprofile.start(QStringLiteral("profile_service.py"), QStringLiteral("uprofile"),
                               {QStringLiteral("--store"), QStringLiteral("alice")}));

    // The header is built before sign-in, so it must fill itself in as the session starts.
    auto* view = new desktop_ui::DynamicCurrentContactInformationWidget(nullptr);
    view->resize(381, 55);
    auto* header = new desktop_ui::DCurrentContactInformationWidgetController(view, view);
    // The width the header lays its texts out in, matching its size.
    header->setAvailableWidth(381);
    view->show();
    ASSERT_TRUE(signInWith({QStringLiteral("bob")}));
    // The status menu exists only once the session is up.
    ASSERT_TRUE(test_support::waitUntil([&] { return header->statusMenu() != nullptr; }, 10000));
    auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    user->setSavedAlias(QStringLiteral("R&D"));
    // Laid out again after the alias change; the label's text shows the "&" doubled.
    header->updateTextSize();
    EXPECT_EQ(view->labelDisplayName->text(), QStringLiteral("R&&D"));

    // Away reaches bob.
    QAction* away = nullptr;
    // Actions are found by their data, not by their text.
    for (QAction* action : header->statusMenu()->actions())
        if (action->data().toString() == QLatin1String("away"))
            away = action;
    ASSERT_TRUE(away);
    away->trigger();
    // bob's peer must print a presence from alice with show "away" within 10 s.
    EXPECT_TRUE(bob.sawShow(jid(QStringLiteral("alice")), QStringLiteral("away"), 10000)) << bob.output().toStdString();
    EXPECT_TRUE(away->isChecked());

    // A new message reaches the profile component; Escape restores.
    QTest::mouseClick(view->labelPersonalMessage, Qt::LeftButton);
    // The click above turns the label into this line edit.
    view->personalMessageLineEdit->setText(QStringLiteral("Gone fishing & back"));
    QTest::keyClick(view->personalMessageLineEdit, Qt::Key_Return);
    // The profile component must log the new message.
    EXPECT_FALSE(uprofile.waitForLine("Gone fishing").isEmpty());
    // Shown with the "&" doubled, as with the alias.
    EXPECT_EQ(view->labelPersonalMessage->text(), QStringLiteral("Gone fishing && back"));
    QTest::mouseClick(view->labelPersonalMessage, Qt::LeftButton);
    view->personalMessageLineEdit->setText(QStringLiteral("not kept"));
    // Escape drops the edit, so the stored message stays the one saved with Return.
    QTest::keyClick(view->personalMessageLineEdit, Qt::Key_Escape);
    EXPECT_EQ(user->getPersonalMessage(), QStringLiteral("Gone fishing & back"));

    // Popped up at the status button so it can be captured.
    header->statusMenu()->popup(view->btnStatus->mapToGlobal(QPoint(2, 2)));
    QTest::qWait(100);
    ui_test::saveScreenshot(view, QStringLiteral("cards-header.png"));
    QImage menu = header->statusMenu()->grab().toImage();
    ui_test::saveArtifact(menu, QStringLiteral("cards-header-menu.png"));
    // The header and its open menu together, as the X desktop shows them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(header->statusMenu()));
    QTest::qWait(200);
    // The header's frame and the menu together, with 4 pixels of margin on each side, are grabbed
    // from the screen, so both appear as drawn.
    const QRect both = view->frameGeometry().united(header->statusMenu()->geometry()).adjusted(-4, -4, 4, 4);
    ui_test::saveArtifact(QGuiApplication::primaryScreen()
                              ->grabWindow(0, both.x(), both.y(), both.width(), both.height())
                              .toImage(),
                          QStringLiteral("cards-header-menu-open.png"));
    header->statusMenu()->hide();

    // Sign Out ends the session and empties the header.
    QSignalSpy ended(session_manager::SessionManager::getInstance(),
                     &session_manager::SessionManager::notifySessionEnded);
    // The sign-out action is also found by its data.
    for (QAction* action : header->statusMenu()->actions())
        if (action->data().toString() == QLatin1String("Sign out"))
            action->trigger();
    // The spy catches the session end that the action causes.
    ASSERT_TRUE(test_support::waitUntil([&] { return ended.count() > 0; }, 10000));
    // With the session over, the header's display name is cleared.
    EXPECT_TRUE(view->labelDisplayName->text().isEmpty());
    delete view;
}

} // namespace

#include "cards_live_tests.moc"
