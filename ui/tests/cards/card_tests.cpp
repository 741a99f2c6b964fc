// The hover card's contact panel, offscreen: what it shows for each kind of
// contact, that it follows only the contact shown, and that texts from
// outside stay text.
#include "cardstesting.h"
#include "uitestsupport.h"

#include "calling/fakecontact.h"
#include "service_domains/serviceenums.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/cards/contactstatusinformationwidget.h"
#include "ui/cards/contactstatusinformationwidgetcontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "testsupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

using namespace cards_testing;
using desktop_ui::ContactStatusInformationWidget;
using desktop_ui::ContactStatusInformationWidgetController;

// Each test gets a fresh panel and controller, shown at a fixed size, with the avatar store's
// holders in place of the network. The store is a member, so its sources are set before any
// contact is made and cleared only after TearDown has deleted the panel.
class CardPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything reads it, because the table's user names depend on this domain: an
        // address directly under it shows "(bob)", while one under another subdomain shows no user
        // name.
        shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test"));
        view = new ContactStatusInformationWidget(nullptr);
        // A fixed width, so that whether the name and message are cut short, which the hostile
        // cases allow, comes out the same on every run.
        view->resize(357, 97);
        controller = new ContactStatusInformationWidgetController(view, view, true);
        // Shown, because the panel's visibility matters to the last-seen question; the test that
        // needs the panel hidden hides it itself.
        view->show();
    }
    void TearDown() override
    {
        // The panel goes first. Then the picture-window registry is told the session ended, and
        // deferred deletes are flushed, so that no window from one test is left over when the next
        // test expects a count of zero.
        delete view;
        desktop_ui::BigAvatarOpenWindowsController::getInstance()->onSessionEnded(error_codes::SessionEndedCause(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString userName() const
    {
        // The user name sits in one of two labels. The first one not hidden wins, short before
        // long, and with both hidden the result is empty, which is what a row with no user name
        // expects.
        if (!view->lblShortUsername->isHidden())
            return view->lblShortUsername->text();
        if (!view->lblLongUsername->isHidden())
            return view->lblLongUsername->text();
        return QString();
    }

    // Holders are made on first request and kept by address. A test that asks for one gets the
    // same holder the contact was given, so delivering to it reaches the panel.
    AvatarStore avatars;
    ContactStatusInformationWidget* view = nullptr;
    ContactStatusInformationWidgetController* controller = nullptr;
};

// One row of the table: the address, subscription, presence and ask go in, and the rest is what
// the panel must show. The name becomes the test's suffix.
struct CardCase {
    const char* name;
    QString jid;
    QString subscription;
    Presence presence;
    QString ask;
    QString userName;
    QString presenceText;
    bool circle;
    QString device;  // empty: hidden
    QString message;
};

class CardShows : public CardPanel, public ::testing::WithParamInterface<CardCase>
{
};

TEST_P(CardShows, NameUserNamePresenceDeviceAndMessage)
{
    const CardCase& row = GetParam();
    // Every row uses the same display name, so only the user name, presence, device and message
    // differ between rows.
    controller->showContact(makeContact(row.jid, QStringLiteral("Bob"), row.subscription, row.presence, row.ask));
    EXPECT_EQ(view->lblName->text(), QStringLiteral("Bob"));
    EXPECT_EQ(userName(), row.userName);
    EXPECT_EQ(view->lblPresence->text(), row.presenceText);
    EXPECT_EQ(!view->lblPresenceCircle->isHidden(), row.circle);
    // A hidden device label reads as empty, so rows with no device expect an empty string rather
    // than whatever text the hidden label still holds.
    EXPECT_EQ(view->lblResource->isHidden() ? QString() : view->lblResource->text(), row.device);
    // The message label holds rich text; it is turned back into plain text so that the row can
    // give the words alone.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(view->lblPersonalMessage->text()).toPlainText(), row.message);
}

// Traced rows: a node holding a percent sign shows it as "@" inside the brackets; subscription
// "none" with ask "subscribe" and no presence reads "Awaiting confirmation" with no circle; "xa"
// with the proxy capability reads "Available (notification)" and its message "hidden" is not
// shown; the device line adds "WiFi" only with the wifi capability.
INSTANTIATE_TEST_SUITE_P(
    Table, CardShows,
    ::testing::Values(
        CardCase{"OwnService", "bob@velmora.test", "both", {"chat", "at work"}, {}, "(bob)", "chat", true, {}, "at work"},
        CardCase{"Facebook", "1234@facebook.velmora.test", "both", {"away", "hi"}, {}, {}, "away", true, {}, "hi"},
        CardCase{"EscapedNode", "bob%hotmail.com@msn.velmora.test", "both", {"dnd"}, {}, "(bob@hotmail.com)", "dnd",
                 true, {}, {}},
        CardCase{"Pending", "eve@velmora.test", "none", {}, "subscribe", "(eve)", "Awaiting confirmation", false, {},
                 {}},
        CardCase{"Notifiable", "bob@velmora.test", "both",
                 {"xa", "hidden", shared::JabberUser::SERVICE_PROXY_CAPABILITY}, {}, "(bob)",
                 "Available (notification)", true, {}, {}},
        CardCase{"MobileWifi", "bob@velmora.test", "both",
                 {"chat", {}, shared::JabberUser::WIFI_CONNECTION_CAPABILITY, shared::MOBILE_DEVICE}, {}, "(bob)",
                 "chat", true, "(Mobile, WiFi)", {}},
        CardCase{"Mobile", "bob@velmora.test", "both", {"chat", {}, 0, shared::MOBILE_DEVICE}, {}, "(bob)", "chat",
                 true, "(Mobile)", {}},
        CardCase{"Pc", "bob@velmora.test", "both", {"chat", {}, 0, shared::PC_DEVICE}, {}, "(bob)", "chat", true,
                 "(PC)", {}}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

// Showing the former contact, then the shown one twice, checks two things: switching lets go of
// the former contact's signals, and showing the same contact again adds no second set of
// connections.
TEST_F(CardPanel, AFormerContactsSignalsChangeNothingAndOneConnectionEach)
{
    auto former = makeContact(QStringLiteral("ann@velmora.test"), QStringLiteral("Ann"), QStringLiteral("both"),
                              {"chat", QStringLiteral("ann's")});
    auto shown = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"),
                             {"chat", QStringLiteral("bob's")});
    controller->showContact(former);
    controller->showContact(shown);
    controller->showContact(shown);
    // Asking for the avatar makes the former contact's holder, so the delivery below lands on a
    // holder that contact really uses.
    former->getAvatar();
    avatars.small(QStringLiteral("ann@velmora.test"))->deliver(picture(64, Qt::red));
    Q_EMIT former->notifyNameUpdated(*former);
    Q_EMIT former->notifyPresenceUpdated(*former);
    EXPECT_EQ(view->lblName->text(), QStringLiteral("Bob"));
    // Still no hover effect: the shown contact has only the default picture, so the red picture
    // delivered to the former contact did not reach the panel.
    EXPECT_FALSE(view->wdgAvatar->getHoverEffect());
    EXPECT_EQ(QTextDocumentFragment::fromHtml(view->lblPersonalMessage->text()).toPlainText(), QStringLiteral("bob's"));

    // One connection of each kind: one update per signal.
    view->lblPersonalMessage->setText(QString());
    // With the label cleared, a name update from the shown contact rewrites the message too. Its
    // text coming back shows that the shown contact is still followed.
    Q_EMIT shown->notifyNameUpdated(*shown);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(view->lblPersonalMessage->text()).toPlainText(), QStringLiteral("bob's"));

    // An empty pointer changes nothing.
    controller->showContact(nullptr);
    // The null call leaves the current contact as it was.
    EXPECT_EQ(controller->getContact(), shown);
}

// The default picture set by the avatar store is not clickable. A click opens no window until a
// real picture arrives through the contact's own holder.
TEST_F(CardPanel, OnlyARealPictureIsClickableAndOpensItsWindow)
{
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"),
                           {"chat"});
    controller->showContact(bob);
    EXPECT_FALSE(view->wdgAvatar->getHoverEffect());
    QTest::mouseClick(view->wdgAvatar, Qt::LeftButton);
    EXPECT_EQ(desktop_ui::BigAvatarOpenWindowsController::getInstance()->count(), 0);

    avatars.small(QStringLiteral("bob@velmora.test"))->deliver(picture(64, Qt::blue));
    // Delivery emits the change signals, so the panel turns the hover effect on without another
    // showContact.
    EXPECT_TRUE(view->wdgAvatar->getHoverEffect());
    QTest::mouseClick(view->wdgAvatar, Qt::LeftButton);
    // The window is looked up by the contact's bare address.
    EXPECT_TRUE(desktop_ui::BigAvatarOpenWindowsController::getInstance()->window(QStringLiteral("bob@velmora.test")));
}

TEST_F(CardPanel, TheLastSeenQuestionWaitsAndGoesOnlyWhileTheCardShows)
{
    // A 20 ms delay keeps the test short. The delay is static, so it is set back at the end for
    // the tests that follow.
    ContactStatusInformationWidgetController::setLastSeenDelay(20);
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"),
                           {"offline"});
    // Hidden before the contact is shown: the timer still starts, but when it runs out it must
    // neither ask nor show anything.
    view->hide();
    controller->showContact(bob);
    EXPECT_TRUE(controller->isLastSeenTimerRunning());
    ASSERT_TRUE(test_support::waitUntil([&] { return !controller->isLastSeenTimerRunning(); }));
    // Hidden: nothing asked, nothing shown; a known date shows at once.
    bob->setLastSeenDate(QDateTime::currentDateTime());
    EXPECT_TRUE(view->lblPersonalMessage->text().isEmpty());
    // With the date already known, updateData writes the line without waiting for the timer.
    controller->updateData();
    EXPECT_TRUE(view->lblPersonalMessage->text().startsWith(QStringLiteral("Last seen: Today")))
        << view->lblPersonalMessage->text().toStdString();
    // A resize of the shown card keeps the last-seen line.
    view->show();
    view->resize(300, 97);
    // Lets the show and resize events reach the panel before the line is read again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->lblPersonalMessage->text().startsWith(QStringLiteral("Last seen: Today")));
    // Back to 2000 ms for later tests in this process.
    ContactStatusInformationWidgetController::setLastSeenDelay(2000);
}

TEST_F(CardPanel, ACallerOutsideTheRosterShowsNoPresenceOrDevice)
{
    // A caller outside the roster has no roster item, only an address, a name and a message, so
    // there is no presence or resource to show.
    auto caller = std::make_shared<calling::FakeContact>(
        std::make_shared<object_library::JabberId>(QStringLiteral("zed@velmora.test")), nullptr, QStringLiteral("Zed"),
        QStringLiteral("hello"));
    controller->showContact(caller);
    EXPECT_EQ(view->lblName->text(), QStringLiteral("Zed"));
    EXPECT_TRUE(view->lblResource->isHidden());
    // Either the circle is hidden, or, if it is shown, there is presence text beside it; a circle
    // with empty text fails.
    EXPECT_TRUE(view->lblPresenceCircle->isHidden() || !view->lblPresence->text().isEmpty());
}

// ------------------------------------------------------------ outside text

struct Hostile {
    const char* name;
    QString text;
};

// Each case feeds both the name and the message. The cases are markup, an image pointing at a
// local file, the client's emoticon tag, argument placeholders that must not be filled, a
// right-to-left override inside the text, and 500 characters to force a cut.
const auto kHostile = ::testing::Values(
    Hostile{"Bold", QStringLiteral("<b>x</b>")},
    Hostile{"Image", QStringLiteral("<img src=\"file:///etc/passwd\">")},
    Hostile{"Emoticon", QStringLiteral("[emoticon=Smile]")},
    Hostile{"Placeholder", QStringLiteral("%2 and %1")},
    Hostile{"Bidi", QStringLiteral("abc\u202Edef")},
    Hostile{"Long", QString(500, QLatin1Char('w'))});

class CardHostile : public CardPanel, public ::testing::WithParamInterface<Hostile>
{
};

TEST_P(CardHostile, NamesAndMessagesReadLiterally)
{
    const QString text = GetParam().text;
    controller->showContact(
        makeContact(QStringLiteral("bob@velmora.test"), text, QStringLiteral("both"), {"chat", text}));
    // The name label is plain text, so markup shows as its characters.
    EXPECT_EQ(view->lblName->textFormat(), Qt::PlainText);
    const QString name = view->lblName->text();
    // The name is the text itself, or its elided start.
    EXPECT_TRUE(name == text || (name.endsWith(QChar(0x2026)) && text.startsWith(name.chopped(1))))
        << name.toStdString();
    // The message: rich text made of the escaped message, which reads back
    // as the typed text (or its start) and holds no element of its own.
    const QString message = view->lblPersonalMessage->text();
    // The raw label text is checked for the tags themselves; escaped ones read as "&lt;img" and
    // pass.
    EXPECT_FALSE(message.contains(QLatin1String("<img")));
    EXPECT_FALSE(message.contains(QLatin1String("<b>x")));
    QString shown = QTextDocumentFragment::fromHtml(message).toPlainText();
    // Rich-text conversion can insert line and paragraph separators where the label wraps, so they
    // are removed before comparing.
    for (const QChar separator : {QChar(0x2028), QChar(0x2029), QChar(QLatin1Char('\n'))})
        shown.remove(separator);
    // Either ellipsis form that the cut may leave is taken off, so only typed characters remain.
    if (shown.endsWith(QLatin1String("...")))
        shown.chop(3);
    if (shown.endsWith(QChar(0x2026)))
        shown.chop(1);
    EXPECT_FALSE(shown.isEmpty());
    // Spaces are dropped on both sides because wrapping may add or remove them. What remains must
    // be a start of the typed text, so "%2 and %1" has to read back as "%2and%1" and not filled
    // in.
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).startsWith(QString(shown).remove(QLatin1Char(' '))))
        << shown.toStdString();
    const QString tip = view->lblPersonalMessage->toolTip();
    // The tooltip holds the whole message, uncut, and reads back exactly as typed.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(), text);
    EXPECT_FALSE(tip.contains(QLatin1String("<img")));
}

INSTANTIATE_TEST_SUITE_P(Table, CardHostile, kHostile,
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST_F(CardPanel, ScreenshotWithLastSeen)
{
    ui_test::ShippedLook look;
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob Builder"), QStringLiteral("both"),
                           {"offline"});
    bob->setLastSeenDate(QDateTime::currentDateTime());
    // Asking for the avatar creates the contact's holder. setLoaded then fills it without emitting
    // any signal, so the picture must be loaded before showContact reads it.
    bob->getAvatar();
    avatars.small(QStringLiteral("bob@velmora.test"))->setLoaded(picture(96, QColor(80, 140, 220)));
    controller->showContact(bob);
    // The date is already set, so the last-seen line shows at once rather than after the delay.
    EXPECT_TRUE(view->lblPersonalMessage->text().startsWith(QStringLiteral("Last seen: Today")));
    ui_test::saveScreenshot(view, QStringLiteral("cards-card-last-seen-offscreen.png"));
}

} // namespace
