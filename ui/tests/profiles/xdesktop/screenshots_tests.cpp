// The profile windows a person checks by eye, on the xdesktop fixture's X
// server (Xvfb, openbox) with the shipped look: a roster contact's profile
// with its seven rows filled from the profile service's answer, a phone
// entry with its starred number, the new-contact editor with five rows, the
// contact-request dialog and the recipient cards in their scrolling form.
#include "profilesonthebus.h"

#include "../../linux/xdesktop.h"
#include "uitestsupport.h"

#include "account_manager/accountmanager.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "ui/cards/confirmfrienddialog.h"
#include "ui/cards/contacttinystatus.h"
#include "ui/cards/recipientswidget.h"
#include "ui/profiles/profilebodywidget.h"
#include "ui/shell/openwindowscontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace profile_testing;

const bool onX = platform_test::useFixtureDisplay();

// The profile service's answer is a result form: a hidden FORM_TYPE followed by seven fields, one
// for each row the window fills. The locality holds markup escaped as text, so the screenshot
// shows how that row renders it.
const QString kProfileFields = QStringLiteral(
    "<profile xmlns='http://jabber.org/protocol/profile'><x xmlns='jabber:x:data' type='result'>"
    "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/profile</value></field>"
    "<field var='gender'><value>1</value></field>"
    "<field var='birth_dayofmonth'><value>29</value></field>"
    "<field var='birth_month'><value>2</value></field>"
    "<field var='birth_year'><value>2000</value></field>"
    "<field var='locality'><value>&lt;b&gt;x&lt;/b&gt;</value></field>"
    "<field var='region'><value>Bavaria</value></field>"
    "<field var='country'><value>Germany</value></field>"
    "</x></profile>");

// The fixture puts bob in the roster. Each test opens its own window, checks a few sizes or texts
// and saves a screenshot.
class OnTheDesktop : public ProfilesOnTheBus
{
protected:
    void SetUp() override
    {
        // Fails with a message, instead of drawing on some other display, when the fixture's X
        // server is not the one in use.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        ProfilesOnTheBus::SetUp();
        loadRoster(QStringLiteral("<item jid='bob@velmora.test' name='Bob Baker' subscription='both'/>"));
    }
    // As a member, the look is constructed before SetUp and destroyed after TearDown, so it spans
    // the whole test.
    ui_test::ShippedLook look;
};

TEST_F(OnTheDesktop, AContactsProfileWithSevenRows)
{
    // A contact that arrives now: its profile request goes out now.
    push(QStringLiteral("<item jid='dave@velmora.test' name='Dave Baker' subscription='both'/>"));
    registry()->ShowProfileWindow(jid(QStringLiteral("dave@velmora.test")));
    desktop_ui::ProfileMainWindow* window = registry()->window(QStringLiteral("dave@velmora.test"));
    ASSERT_TRUE(window);
    // lastSent picks the outgoing stanza in the profile namespace, and answer replies to it with
    // kProfileFields as if from the service.
    const auto request = lastSent(QStringLiteral("http://jabber.org/protocol/profile"));
    ASSERT_TRUE(request);
    answer(request, kProfileFields);
    // Row index 6, column 1 is the seventh row's value cell. It exists only once all seven rows
    // are built, and the test waits for it up to 10 seconds.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->bodyWidget->tableWidget->cellWidget(6, 1) != nullptr; }, 10000));
    ui_test::ShippedLook::settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dave Baker profile"));
    ui_test::saveScreenshot(window, QStringLiteral("profiles-xvfb-contact.png"));
    // The Edit button switches the same window into editing, which is captured as a second image.
    window->headerWidget->btnEdit->click();
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("profiles-xvfb-contact-editing.png"));
}

TEST_F(OnTheDesktop, APhoneEntryWithAStarredNumber)
{
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Erin"), QStringLiteral("Stone"));
    entry->setGuid(QStringLiteral("g-shot"));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(512, QStringLiteral("+4930222222")));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(16 | 128, QStringLiteral("+4917333333")));
    // The entry is opened for viewing, not editing, and keyed by the guid "g-shot" for the lookup
    // below.
    registry()->ShowProfileWindow(entry, false);
    desktop_ui::ProfileMainWindow* window = registry()->window(QStringLiteral("g-shot"));
    ASSERT_TRUE(window);
    ui_test::ShippedLook::settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Erin Stone profile"));
    ui_test::saveScreenshot(window, QStringLiteral("profiles-xvfb-phone-entry.png"));
    window->headerWidget->btnEdit->click();
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("profiles-xvfb-phone-entry-editing.png"));
}

TEST_F(OnTheDesktop, TheNewContactEditorWithFiveRows)
{
    registry()->ShowNewProfileWindow(QStringLiteral("+4930111111"));
    auto* controller = registry()->newContactController();
    ASSERT_TRUE(controller);
    auto* editor = controller->editor();
    // The editor opens with one row for the given number. Each add signal emitted on the last row
    // adds one more, so four signals give five rows.
    for (int i = 0; i < 4; ++i)
        Q_EMIT editor->rows().last()->notifyAddPressed();
    ui_test::ShippedLook::settle();
    // Five rows make the phone edit area 278 pixels high and the window 32 pixels taller than
    // that.
    EXPECT_EQ(controller->window()->wdgPhoneEdit->height(), 278);
    EXPECT_EQ(controller->window()->height(), 278 + 32);
    ui_test::saveScreenshot(controller->window(), QStringLiteral("profiles-xvfb-new-contact-five-rows.png"));
}

TEST_F(OnTheDesktop, TheContactRequestDialogWithARequestWaiting)
{
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    opener->OpenConfirmFriendWindow(jid(QStringLiteral("eve@velmora.test")), QStringLiteral("<b>Eve</b> Evans"), nullptr);
    // The second request arrives while the first is shown. The single dialog keeps showing Eve's
    // request, as the label check below confirms.
    opener->OpenConfirmFriendWindow(jid(QStringLiteral("carol@velmora.test")), QStringLiteral("Carol"), nullptr);
    desktop_ui::ConfirmFriendDialog* dialog = opener->confirmFriendDialog();
    ASSERT_TRUE(dialog);
    ui_test::ShippedLook::settle();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Contact request"));
    // text() holds the name string exactly as passed, tags included.
    EXPECT_EQ(dialog->lblJabber->text(), QStringLiteral("<b>Eve</b> Evans"));
    EXPECT_TRUE(dialog->btnYes->isVisible() && dialog->btnNo->isVisible() && dialog->btnProfile->isVisible());
    EXPECT_EQ(dialog->size(), QSize(381, 181));
    ui_test::saveScreenshot(dialog, QStringLiteral("contact-request-xvfb.png"));
    dialog->close();
    dialog->close();
}

TEST_F(OnTheDesktop, RecipientCardsInTheirScrollingForm)
{
    // The cards resolve their addresses for a signed-in user.
    account_manager::AccountManager::getInstance()->startup();
    // Fourteen members are pushed, each with its own id m1 to m14, as the cards to show.
    for (int i = 1; i <= 14; ++i)
        push(QStringLiteral("<item jid='member%1@velmora.test' name='Member number %1' subscription='both'/>").arg(i),
             QString(), QStringLiteral("m%1").arg(i));
    // In a window of its own until the send window shows it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Recipients"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("To:"), &window);
    layout->addWidget(label);
    auto* cards = new desktop_ui::RecipientsWidget(&window);
    layout->addWidget(cards);
    window.resize(420, 120);
    window.show();
    QList<std::shared_ptr<object_library::JabberId>> jids;
    for (int i = 1; i <= 14; ++i)
        jids << jid(QStringLiteral("member%1@velmora.test").arg(i));
    cards->initToContacts(jids, true);
    cards->checkContactsHeight();
    ui_test::ShippedLook::settle();
    EXPECT_TRUE(cards->isScrolling());
    EXPECT_EQ(cards->minimumHeight(), 79);
    EXPECT_EQ(cards->cardNames().size(), 14);
    // The first name carries a trailing comma and the last does not, so the names read as a
    // comma-separated list.
    EXPECT_TRUE(cards->cardNames().first().endsWith(QLatin1Char(',')));
    EXPECT_FALSE(cards->cardNames().last().endsWith(QLatin1Char(',')));
    ui_test::saveScreenshot(&window, QStringLiteral("recipient-cards-xvfb.png"));
    // Only EXPECT checks come before this line, so the account manager started above is always
    // shut down, even when a check fails.
    account_manager::AccountManager::getInstance()->shutdown();
}

} // namespace
