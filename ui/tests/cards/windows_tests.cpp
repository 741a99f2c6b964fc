// The display-picture windows, the location dialog, the received-contacts
// dialog, the own-status header and the add-contact window, offscreen: their
// registries on every road, the picture sizes and the map address, and texts
// from outside read literally.
#include "cardstesting.h"
#include "uitestsupport.h"

#include "geolocation/geolocationmanager.h"
#include "service_domains/serviceenums.h"
#include "session_manager/sessionmanager.h"
#include "ui/cards/addcontactwindow.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/cards/dynamiccurrentcontactinformationwidget.h"
#include "ui/cards/getlocationdialog.h"
#include "ui/cards/linux/dcurrentcontactinformationwidgetcontroller.h"
#include "ui/cards/receivecontactsdialog.h"
#include "ui/toolkit/avatarwidget.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace cards_testing;
using desktop_ui::BigAvatarOpenWindowsController;
using desktop_ui::BigAvatarWindow;
using desktop_ui::BigAvatarWindowController;
using desktop_ui::GetLocationWindowsController;

// Emits the session end, then delivers DeferredDelete events, so windows closed in answer are
// destroyed before any QPointer check.
void endSession()
{
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BigAvatarOpenWindowsController* pictures()
{
    return BigAvatarOpenWindowsController::getInstance();
}

class Windows : public ::testing::Test
{
protected:
    // Sets the server domain before each test. TearDown ends the session so the singleton
    // registries start empty for the next test.
    Windows() { shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test")); }
    void TearDown() override
    {
        endSession();
        test_support::processEventsFor(10);
    }
    AvatarStore avatars;
};

// ------------------------------------------------------------- pictures

struct SizeCase {
    // Becomes the test's name suffix through the name generator below.
    const char* name;
    // The contact's address; its domain picks the kind whose opening size applies.
    QString jid;
    // The expected width in pixels, which is also the height of the picture area.
    int size;
};

class PictureSizes : public Windows, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(PictureSizes, TheWindowOpensAtItsKindsSizeWhichIsItsMinimum)
{
    const SizeCase& row = GetParam();
    pictures()->OpenBigAvatarWindow(
        makeContact(row.jid, QStringLiteral("Bob"), QStringLiteral("both"), {"chat"}));
    BigAvatarWindow* window = pictures()->window(row.jid);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), row.size);
    // The status bar sits under the square picture, so the height is the size plus the bar. For
    // the service row that is 480 plus the bar's own height.
    EXPECT_EQ(window->height(), row.size + window->statusBar()->height());
    // The opening size is also the minimum, so the window cannot be shrunk below it.
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Bob"));
}

// Each row pairs an address domain with a size. The Msn row keeps a '%' in the user part. The
// Jabber row expects 128 though the kind has no row of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureSizes,
    ::testing::Values(SizeCase{"Service", "bob@velmora.test", 480}, SizeCase{"Aim", "bob@aim.velmora.test", 96},
                      SizeCase{"Icq", "123@icq.velmora.test", 128}, SizeCase{"Msn", "b%x.com@live.velmora.test", 192},
                      SizeCase{"JabberWithoutRow", "bob@jabber.velmora.test", 128}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(Windows, AKindWithoutARowLeavesTheTableAlone)
{
    // openingSize for the Jabber kind answers 128 before and after a window of that kind opens.
    // Opening therefore neither adds a row nor changes the answer.
    const int before = BigAvatarWindowController::openingSize(shared::JABBER_GATEWAY);
    pictures()->OpenBigAvatarWindow(makeContact(QStringLiteral("bob@jabber.velmora.test"), QStringLiteral("Bob"),
                                                QStringLiteral("both"), {"chat"}));
    EXPECT_EQ(before, 128);
    EXPECT_EQ(BigAvatarWindowController::openingSize(shared::JABBER_GATEWAY), 128);
}

TEST_F(Windows, TheBigPictureReplacesTheStandInUnlessItIsTheDefault)
{
    const QString jid = QStringLiteral("bob@velmora.test");
    // Only the small picture is loaded, at 96 pixels, so the window shows it while the big one is
    // awaited.
    avatars.small(jid)->setLoaded(picture(96, Qt::blue));
    auto bob = makeContact(jid, QStringLiteral("Bob"), QStringLiteral("both"), {"chat"});
    pictures()->OpenBigAvatarWindow(bob);
    BigAvatarWindow* window = pictures()->window(jid);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->loadingLabel()->isVisible());
    EXPECT_EQ(window->lblAvatar->pixmap().width(), 96);
    // Opening asks for at least one refresh of the small picture.
    EXPECT_GE(avatars.small(jid)->refreshes, 1);

    // The default big picture stops the indicator but is not drawn.
    avatars.big(jid)->deliver(defaultPicture());
    EXPECT_FALSE(window->loadingLabel()->isVisible());
    EXPECT_EQ(window->lblAvatar->pixmap().width(), 96) << "the default big picture leaves the stand-in";

    // A real big picture replaces the small one, and the label stays square.
    avatars.big(jid)->deliver(picture(480, Qt::green));
    EXPECT_EQ(window->lblAvatar->pixmap().width(), 480);
    EXPECT_EQ(window->lblAvatar->width(), window->lblAvatar->height());
}

TEST_F(Windows, AnAlreadyLoadedBigPictureShowsAtOnceAndANotLoadedStandInStopsTheIndicator)
{
    const QString loaded = QStringLiteral("ann@velmora.test");
    // With the big picture already loaded there is nothing to wait for: no indicator, and 480
    // pixels at once.
    avatars.big(loaded)->setLoaded(picture(480, Qt::green));
    pictures()->OpenBigAvatarWindow(makeContact(loaded, QStringLiteral("Ann"), QStringLiteral("both"), {"chat"}));
    ASSERT_TRUE(pictures()->window(loaded));
    EXPECT_FALSE(pictures()->window(loaded)->loadingLabel()->isVisible());
    EXPECT_EQ(pictures()->window(loaded)->lblAvatar->pixmap().width(), 480);

    const QString waiting = QStringLiteral("cid@velmora.test");
    // A small picture still in the refreshing state, with no big one, also leaves the indicator
    // off.
    avatars.small(waiting)->setLoaded(picture(64, Qt::red), shared::REFRESHING_STATE);
    pictures()->OpenBigAvatarWindow(makeContact(waiting, QStringLiteral("Cid"), QStringLiteral("both"), {"chat"}));
    ASSERT_TRUE(pictures()->window(waiting));
    EXPECT_FALSE(pictures()->window(waiting)->loadingLabel()->isVisible());
}

TEST_F(Windows, TheIndicatorStopsAfterTheTimeOutAndThePictureStays)
{
    // The timeout is a static setting shared by the whole process. 30 lets waitUntil see the
    // indicator stop quickly; the end of the test puts back 20000 for later tests.
    BigAvatarWindowController::setLoadingTimeout(30);
    const QString jid = QStringLiteral("bob@velmora.test");
    avatars.small(jid)->setLoaded(picture(96, Qt::blue));
    pictures()->OpenBigAvatarWindow(makeContact(jid, QStringLiteral("Bob"), QStringLiteral("both"), {"chat"}));
    BigAvatarWindow* window = pictures()->window(jid);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->loadingLabel()->isVisible());
    ASSERT_TRUE(test_support::waitUntil([&] { return !window->loadingLabel()->isVisible(); }));
    // After the timeout the small picture remains.
    EXPECT_EQ(window->lblAvatar->pixmap().width(), 96);
    BigAvatarWindowController::setLoadingTimeout(20000);
}

TEST_F(Windows, PictureScreenshotsAt480And96)
{
    // Held for the whole test, so both windows are painted and saved in the shipped look.
    ui_test::ShippedLook look;
    avatars.big(QStringLiteral("bob@velmora.test"))->setLoaded(picture(480, QColor(80, 140, 220)));
    pictures()->OpenBigAvatarWindow(makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob Builder"),
                                                QStringLiteral("both"), {"chat"}));
    // The aim address opens at its kind's size of 96, so the two screenshots show both ends of the
    // table.
    avatars.big(QStringLiteral("carol@aim.velmora.test"))->setLoaded(picture(480, QColor(220, 120, 60)));
    pictures()->OpenBigAvatarWindow(makeContact(QStringLiteral("carol@aim.velmora.test"), QStringLiteral("Carol"),
                                                QStringLiteral("both"), {"chat"}));
    ui_test::saveScreenshot(pictures()->window(QStringLiteral("bob@velmora.test")),
                            QStringLiteral("cards-picture-480-offscreen.png"));
    ui_test::saveScreenshot(pictures()->window(QStringLiteral("carol@aim.velmora.test")),
                            QStringLiteral("cards-picture-96-offscreen.png"));
}

// ------------------------------------------------------------- location

GetLocationWindowsController* locations()
{
    // The process-wide location registry, emptied by each TearDown.
    return GetLocationWindowsController::getInstance();
}

// Catches what would leave for the desktop's browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Routes QDesktopServices::openUrl for web and mail addresses to the open slot by name. That
    // needs the Q_OBJECT class run through moc, which the .moc include at the file's end supplies.
    BrowserCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unsets the handlers so later tests go back to the desktop's handling and never call into a
    // destroyed catcher.
    ~BrowserCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL handed over, in the order it came.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

std::shared_ptr<object_library::JabberId> address(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

TEST(MapAddress, HttpsOnTheMapHostWithThePositionAsPrintfWritesIt)
{
    // The position is printed with six significant digits: 52.370216 becomes 52.3702 and 4.895168
    // becomes 4.89517, latitude first.
    const QUrl url = desktop_ui::GetLocationDialogControllerBase::mapAddress(52.370216, 4.895168);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/maps"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("daddr")), QStringLiteral("52.3702,4.89517"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sll")), QStringLiteral("52.3702,4.89517"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("z")), QStringLiteral("13"));
    // A sign and short values pass as written: -0.1275 and 51.5 stay unchanged.
    EXPECT_EQ(QUrlQuery(desktop_ui::GetLocationDialogControllerBase::mapAddress(-0.1275, 51.5))
                  .queryItemValue(QStringLiteral("daddr")),
              QStringLiteral("-0.1275,51.5"));
    // A NaN, a latitude of 200 (outside ±90), a longitude of 181 (outside ±180) and an infinite
    // latitude each give an empty URL.
    for (const auto& bad : {std::make_pair(std::nan(""), 4.0), std::make_pair(200.0, 4.0), std::make_pair(52.0, 181.0),
                            std::make_pair(std::numeric_limits<double>::infinity(), 0.0)})
        EXPECT_TRUE(desktop_ui::GetLocationDialogControllerBase::mapAddress(bad.first, bad.second).isEmpty());
}

struct AnswerCase {
    const char* name;
    // Cast to TransactionResult when the signal is emitted.
    int result;
    double latitude;
    double longitude;
    // Whether Bob's dialog is expected to close and hand the map address to the browser.
    bool opens;
};

class LocationAnswers : public Windows, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(LocationAnswers, OnlyTheAskedContactsDialogActs)
{
    const AnswerCase& row = GetParam();
    // Installed first, so an opened map never leaves the test.
    BrowserCatcher browser;
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"), {"chat"});
    // Carol's name carries markup to show that it is printed literally.
    auto carol = makeContact(QStringLiteral("carol@velmora.test"), QStringLiteral("Carol <b>x</b>"),
                             QStringLiteral("both"), {"chat"});
    locations()->ShowLocationWindow(bob);
    locations()->ShowLocationWindow(carol);
    QPointer<desktop_ui::GetLocationDialog> bobs = locations()->controller(QStringLiteral("bob@velmora.test"))->dialog();
    QPointer<desktop_ui::GetLocationDialog> carols =
        locations()->controller(QStringLiteral("carol@velmora.test"))->dialog();
    EXPECT_EQ(carols->lblRetrieving->text(),
              QStringLiteral("Velmora is trying to retrieve the location of Carol <b>x</b>."));
    EXPECT_EQ(carols->lblRetrieving->textFormat(), Qt::PlainText);

    // The answer comes from Bob's desk resource. The registry matches it to the dialog of the bare
    // address, while Carol's dialog stays on its retrieving page.
    Q_EMIT geolocation::GeoLocationManager::getInstance()->notifyResponseReady(
        command_library::Transaction::TransactionResult(row.result), address(QStringLiteral("bob@velmora.test/desk")),
        row.latitude, row.longitude);
    // A dialog that opened the map closes through deleteLater, so the delete is delivered before
    // the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(carols);
    EXPECT_EQ(carols->stackedWidget->currentWidget(), carols->pageRetrieving);
    if (row.opens) {
        EXPECT_TRUE(bobs.isNull());
        EXPECT_FALSE(locations()->controller(QStringLiteral("bob@velmora.test")));
        ASSERT_EQ(browser.opened.size(), 1);
        // The browser got the same six-digit position that mapAddress produces.
        EXPECT_EQ(QUrlQuery(browser.opened.first()).queryItemValue(QStringLiteral("daddr")),
                  QStringLiteral("52.3702,4.89517"));
    } else {
        // Any other row leaves Bob's dialog open on the error page with a Close button.
        ASSERT_TRUE(bobs);
        EXPECT_EQ(bobs->stackedWidget->currentWidget(), bobs->pageError);
        EXPECT_EQ(bobs->lblError->text(), QStringLiteral("Cannot retrieve location"));
        EXPECT_EQ(bobs->btnClose->text(), QStringLiteral("Close"));
        EXPECT_EQ(bobs->windowTitle(), QStringLiteral("Retrieving location"));
        EXPECT_TRUE(browser.opened.isEmpty());
    }
}

// NotANumber and Latitude200 share Position's result, so only the position check sends them to the
// error page.
INSTANTIATE_TEST_SUITE_P(
    Table, LocationAnswers,
    ::testing::Values(AnswerCase{"Position", 0, 52.370216, 4.895168, true},
                      AnswerCase{"NotANumber", 0, std::nan(""), 4.0, false},
                      AnswerCase{"Latitude200", 0, 200.0, 4.0, false}, AnswerCase{"TimeOut", 2, 52.0, 4.0, false},
                      AnswerCase{"Refused", 1, 0.0, 0.0, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(Windows, AnErrorForAContactGoneFromTheRosterNamesTheDialogsContact)
{
    auto gone = makeContact(QStringLiteral("gone@velmora.test"), QStringLiteral("Gone <i>"), QStringLiteral("both"),
                            {"chat"});
    locations()->ShowLocationWindow(gone);
    auto* dialog = locations()->controller(QStringLiteral("gone@velmora.test"))->dialog();
    // The error names a resource of the contact. The dialog still picks it up by bare address and
    // names its own contact.
    Q_EMIT geolocation::GeoLocationManager::getInstance()->notifyResponseError(
        QStringLiteral("item-not-found"), address(QStringLiteral("gone@velmora.test/x")));
    EXPECT_EQ(dialog->stackedWidget->currentWidget(), dialog->pageError);
    EXPECT_EQ(dialog->lblErrorDescription->text(),
              QStringLiteral("Retrieving the location failed or Gone <i> has not responded to your request."));
    // Plain text, so the markup in the name is shown as written.
    EXPECT_EQ(dialog->lblErrorDescription->textFormat(), Qt::PlainText);
    ui_test::saveScreenshot(dialog, QStringLiteral("cards-location-error-offscreen.png"));
}

// ------------------------------------------------------ received contacts

TEST_F(Windows, ReceivedContactsSortedOneEachWithoutOwnOrMalformedAndTheSenderLiteral)
{
    // Alice is the current user, so her own address in the list must be dropped.
    AccountAccess::setCurrentUser(std::make_shared<account_manager::CurrentUserImplementation>(
        address(QStringLiteral("alice@velmora.test/desk")), QStringLiteral("Alice")));
    auto sender = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("<b>Bob</b>"), QStringLiteral("both"),
                              {"chat"});
    auto* dialog = new desktop_ui::ReceiveContactsDialog(nullptr);
    // The list holds two Dave entries with the same bare address (one with a resource, one
    // without), the user's own address, a malformed one, and a name with a format marker and
    // markup.
    new desktop_ui::ReceiveContactsDialogController(
        dialog, sender,
        {{QStringLiteral("zed@velmora.test"), QStringLiteral("Zed")},
         {QStringLiteral("alice@velmora.test"), QStringLiteral("Me")},
         {QStringLiteral("@@"), QStringLiteral("Broken")},
         {QStringLiteral("dave@velmora.test/phone"), QStringLiteral("Dave")},
         {QStringLiteral("dave@velmora.test"), QStringLiteral("Dave again")},
         {QStringLiteral("carl@velmora.test"), QStringLiteral("%1 <img>")}},
        QString());
    // Each row's UserRole data holds the bare address it would add.
    QStringList rows;
    for (int row = 0; row < dialog->listWidget->count(); ++row)
        rows << dialog->listWidget->item(row)->data(Qt::UserRole).toString();
    // Sorted by address as carl, dave, zed. The own address and "@@" are gone, and the two Daves
    // collapse to one row.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("carl@velmora.test"), QStringLiteral("dave@velmora.test"),
                                 QStringLiteral("zed@velmora.test")}));
    // The name goes in as written, with "%1" unreplaced, followed by the address.
    EXPECT_EQ(dialog->listWidget->item(0)->text(), QStringLiteral("%1 <img> carl@velmora.test"));
    EXPECT_EQ(dialog->receivedLbl->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog->receivedLbl->text().startsWith(QStringLiteral("<b>Bob</b> sent you the following contacts.")));
    // With an empty message, its title is hidden.
    EXPECT_TRUE(dialog->messageTitleLbl->isHidden());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Received Contacts"));
    QPointer<desktop_ui::ReceiveContactsDialog> watched = dialog;
    dialog->show();
    endSession();
    EXPECT_TRUE(watched.isNull());
    // Resets the current user so later tests do not inherit Alice.
    AccountAccess::setCurrentUser(nullptr);
}

// The dialog as the shipped look paints it: each row's name and address
// stand apart, the address in grey, and the three buttons show whole.
TEST_F(Windows, ReceivedContactsShowNameAndAddressApartAndWholeButtons)
{
    // Held for the whole test, so every grab below uses the shipped look.
    ui_test::ShippedLook look;
    auto sender = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"),
                              {"chat"});
    auto* dialog = new desktop_ui::ReceiveContactsDialog(nullptr);
    new desktop_ui::ReceiveContactsDialogController(
        dialog, sender,
        {{QStringLiteral("carol@velmora.test/phone"), QStringLiteral("Carol")},
         {QStringLiteral("maximilian@velmora.test"), QStringLiteral("Maximilian van der Berg")},
         {QStringLiteral("zoe.kowalczyk-abernathy.from-the-conference@velmora.test"),
          QStringLiteral("Zoe Kowalczyk-Abernathy")}},
        QStringLiteral("from the conference"));
    dialog->show();
    // Waits for exposure and lets the look settle, so the grab below holds painted rows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(dialog, QStringLiteral("cards-received-contacts-offscreen.png"));
    QListWidget* list = dialog->listWidget;
    // One grab of the viewport, converted to RGB32 so pixelColor reads plain colours.
    const QImage painted = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(list->item(row)->text().toStdString());
        const QRect place = list->visualRect(list->model()->index(row, 0));
        // The row's ink by column, from the text's start (after the check
        // box) on: its darkest grey where it has any.
        const int textStart = place.left() + 24;
        // The background is sampled two pixels inside the row's right end, at mid-height.
        const QColor background = painted.pixelColor(place.right() - 2, place.center().y());
        QList<int> darkest;
        for (int x = textStart; x < place.right(); ++x) {
            // 256 is above any lightness and marks a column with no ink. A pixel counts as ink
            // only when its lightness differs from the background's by more than 60.
            int dark = 256;
            for (int y = place.top() + 1; y < place.bottom(); ++y) {
                const QColor seen = painted.pixelColor(x, y);
                if (std::abs(seen.lightness() - background.lightness()) > 60)
                    dark = std::min(dark, seen.lightness());
            }
            darkest << dark;
        }
        // The widest run of blank columns between two inked ones: the gap
        // that parts the name from the address.
        int first = 0;
        // Blank columns at both ends are trimmed, so only gaps between inked columns count.
        while (first < darkest.size() && darkest.at(first) == 256)
            ++first;
        int last = darkest.size() - 1;
        while (last > first && darkest.at(last) == 256)
            --last;
        int widest = 0;
        int widestEnd = -1;
        // run counts consecutive blank columns, and widestEnd keeps the last column of the widest
        // run. For darkest values 40, 256, 256, 70 the widest run is 2 and ends at index 2.
        for (int x = first, run = 0; x <= last; ++x) {
            run = darkest.at(x) == 256 ? run + 1 : 0;
            if (run > widest) {
                widest = run;
                widestEnd = x;
            }
        }
        EXPECT_GE(widest, 10) << "the name and the address run together";
        // The address reads lighter than the name.
        int nameInk = 256;
        int addressInk = 256;
        // Columns up to the gap's end belong to the name, the rest to the address. Each side keeps
        // its darkest value, so a grey address has the higher lightness.
        for (int x = first; x <= last; ++x) {
            int& ink = x <= widestEnd ? nameInk : addressInk;
            ink = std::min(ink, darkest.at(x));
        }
        EXPECT_GT(addressInk - nameInk, 40) << "name ink " << nameInk << ", address ink " << addressInk;
        // The address ends inside the list, shortened where it is long.
        EXPECT_LT(textStart + last, list->viewport()->width() - 2) << "the address runs off the list";
    }
    // A sideways scroll bar would mean rows wider than the list.
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "the list scrolls sideways";
    for (QPushButton* button : {dialog->buttonAddAll, dialog->buttonAddSelected, dialog->buttonCancel}) {
        SCOPED_TRACE(button->text().toStdString());
        // Each button must be at least its size hint, and its visible region must be its whole
        // rectangle.
        EXPECT_GE(button->height(), button->sizeHint().height());
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << "the button is cut";
    }
    // Closed by hand because this test does not end the session itself.
    dialog->close();
}

// ------------------------------------------------------------------ header

class Header : public Windows
{
protected:
    void SetUp() override
    {
        // The alias and the message both hold an '&' to test how it is shown.
        user = std::make_shared<account_manager::CurrentUserImplementation>(
            address(QStringLiteral("alice@velmora.test/desk")), QStringLiteral("Alice"));
        user->setSavedAlias(QStringLiteral("R&D"));
        user->setSavedPersonalMessage(QStringLiteral("Fish & chips"));
        AccountAccess::setCurrentUser(user);
        view = new desktop_ui::DynamicCurrentContactInformationWidget(nullptr);
        // The widget and the controller get the same width of 381, so elision works against a
        // known space.
        view->resize(381, 55);
        controller = new desktop_ui::DCurrentContactInformationWidgetController(view, view);
        controller->setAvailableWidth(381);
        view->show();
        // Emitted last, once the user and the controller are in place, so the establishment fills
        // the header from them.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    }
    void TearDown() override
    {
        // The view is deleted before the user is cleared and the session is ended.
        delete view;
        AccountAccess::setCurrentUser(nullptr);
        Windows::TearDown();
    }
    std::shared_ptr<account_manager::CurrentUserImplementation> user;
    desktop_ui::DynamicCurrentContactInformationWidget* view = nullptr;
    desktop_ui::DCurrentContactInformationWidgetController* controller = nullptr;
};

TEST_F(Header, AmpersandsShowOnceAndTheMenuHoldsTheStatusesAndSignOut)
{
    // Each '&' is doubled in the label text, so "R&D" becomes "R&&D".
    EXPECT_EQ(view->labelDisplayName->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(view->labelPersonalMessage->text(), QStringLiteral("Fish && chips"));
    ASSERT_TRUE(controller->statusMenu());
    QStringList entries;
    // Separators read as "-" and other actions by their data. The menu therefore reads as four
    // statuses, a separator, then sign out.
    for (QAction* action : controller->statusMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("chat"), QStringLiteral("away"), QStringLiteral("dnd"),
                                    QStringLiteral("offline"), QStringLiteral("-"), QStringLiteral("Sign out")}));
    // A second establishment reuses the menu.
    QMenu* menu = controller->statusMenu();
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    EXPECT_EQ(controller->statusMenu(), menu);
}

TEST_F(Header, TheEditComparesWithTheStoredMessageAndEscapeRestoresIt)
{
    // 200 'm' characters are too wide for 381 pixels, so updateTextSize elides the label with an
    // ellipsis.
    user->setSavedPersonalMessage(QString(200, QLatin1Char('m')));
    controller->updateTextSize();
    const QString shown = view->labelPersonalMessage->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "elided";
    QTest::mouseClick(view->labelPersonalMessage, Qt::LeftButton);
    ASSERT_FALSE(view->personalMessageLineEdit->isHidden());
    // The editor starts from the stored message, cut to its first 96 characters, not from the
    // elided label.
    EXPECT_EQ(view->personalMessageLineEdit->text(), user->getPersonalMessage().left(96));
    view->personalMessageLineEdit->setText(QStringLiteral("changed"));
    // Escape drops the typed text: the editor hides, the label comes back and the stored message
    // keeps its 200 characters.
    QTest::keyClick(view->personalMessageLineEdit, Qt::Key_Escape);
    EXPECT_TRUE(view->personalMessageLineEdit->isHidden());
    EXPECT_FALSE(view->labelPersonalMessage->isHidden());
    EXPECT_EQ(user->getPersonalMessage(), QString(200, QLatin1Char('m')));
}

TEST_F(Header, AnAccountWithoutAPictureShowsTheDefaultOne)
{
    // The session's end keeps the last picture; the next account without
    // one shows the default picture instead.
    endSession();
    // The session's end empties the name and status texts.
    EXPECT_TRUE(view->labelDisplayName->text().isEmpty());
    EXPECT_TRUE(view->btnStatus->text().isEmpty());
    auto other = std::make_shared<account_manager::CurrentUserImplementation>(
        address(QStringLiteral("carol@velmora.test/desk")), QStringLiteral("Carol"));
    // The new user has no picture set.
    AccountAccess::setCurrentUser(other);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    // The grab only shows that something is painted.
    const QImage shown = view->avatarwidget->grab().toImage();
    EXPECT_FALSE(shown.isNull());
    // Compared through the same doubling of '&'. "Carol" has none, so it reads unchanged.
    EXPECT_EQ(view->labelDisplayName->text(), other->getName().replace(QLatin1Char('&'), QLatin1String("&&")));
}

TEST_F(Header, ScreenshotWithTheMenuOpen)
{
    ui_test::ShippedLook look;
    controller->updateTextSize();
    ui_test::saveScreenshot(view, QStringLiteral("cards-header-offscreen.png"));
    // Opened two pixels inside the status button, then hidden at the end so it does not outlive
    // the test.
    controller->statusMenu()->popup(view->btnStatus->mapToGlobal(QPoint(2, 2)));
    ui_test::saveScreenshot(controller->statusMenu(), QStringLiteral("cards-header-menu-offscreen.png"));
    controller->statusMenu()->hide();
}

// ------------------------------------------------------------- add contact

TEST_F(Windows, AddContactOpensOnRowZeroWithTheServiceAndTheInviteRow)
{
    auto* window = new desktop_ui::AddContactWindow(nullptr);
    auto* controller = new desktop_ui::AddContactWindowController(window);
    QPointer<desktop_ui::AddContactWindow> watched = window;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add/Invite Contact"));
    EXPECT_EQ(window->cmbGateway->currentIndex(), 0);
    EXPECT_EQ(window->stkAddWidget->currentWidget(), window->pageAdd);
    // On row 0 the address field and the OK button start disabled.
    EXPECT_FALSE(window->txtContactJid->isEnabled());
    EXPECT_FALSE(window->btnAdd->isEnabled());
    EXPECT_EQ(window->btnAdd->text(), QStringLiteral("OK"));
    ASSERT_EQ(window->cmbGateway->count(), 3);
    // Row 2's data reads Other; it is the row that leads to the invitation page.
    EXPECT_EQ(window->cmbGateway->itemData(2).toString(), QStringLiteral("Other"));
    EXPECT_EQ(controller->invitePage(), window->pageInviteProgress);

    // "Bot weather" is no bot and no user name: refused with a message.
    window->cmbGateway->setCurrentIndex(1);
    // The test calls the handler itself after changing the row. "Bot weather" then enables OK.
    controller->onGatewayChange(1);
    window->txtContactJid->setText(QStringLiteral("Bot weather"));
    EXPECT_TRUE(window->btnAdd->isEnabled());
    // Collects each box's title and informative text. The refusal must produce exactly one box,
    // titled Error, and leave the window open.
    BoxAnswerer answerer;
    window->btnAdd->click();
    ASSERT_EQ(answerer.informativeTexts.size(), 1);
    EXPECT_EQ(answerer.titles.first(), QStringLiteral("Error"));
    EXPECT_TRUE(answerer.informativeTexts.first().startsWith(QStringLiteral("Please enter a valid ")));
    EXPECT_TRUE(watched);

    // The invite row shows the invitation page, still downloading.
    window->cmbGateway->setCurrentIndex(2);
    controller->onGatewayChange(2);
    EXPECT_EQ(window->stkAddWidget->currentWidget(), window->pageInviteProgress);
    EXPECT_EQ(window->btnAdd->text(), QStringLiteral("Send"));
    EXPECT_TRUE(window->lblConnectCommunity->isHidden());

    // A failed download moves to the error page, for good.
    controller->onTransactionError(QStringLiteral("timeout"));
    EXPECT_EQ(window->stkAddWidget->currentWidget(), window->pageInviteError);
    // Closing through the controller deletes the window later, hence the flush.
    controller->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace

#include "windows_tests.moc"
