// The registries of the display-picture windows, the location dialogs and
// the add-contact window on every road a window leaves by: opened twice,
// Escape, reopened, the contact removed, the session's end, a close while a
// message box runs. Also run under AddressSanitizer.
#include "cardstesting.h"

#include "geolocation/geolocationmanager.h"
#include "service_domains/serviceenums.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/cards/addcontactwindow.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/cards/getlocationdialog.h"
#include "ui/cards/receivecontactsdialog.h"
#include "ui/shell/openwindowscontroller.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace cards_testing;
using desktop_ui::BigAvatarOpenWindowsController;
using desktop_ui::BigAvatarWindow;
using desktop_ui::GetLocationWindowsController;

// Emits the session-ended signal straight from the singleton, then delivers the pending
// DeferredDelete events. Any window that called deleteLater in answer is then already destroyed
// when the caller reads its QPointer. Without that flush the pointers would still be set.
void endSession()
{
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The registries are process-wide singletons, so one test's windows stay in them until the
// fixture's TearDown ends the session.
BigAvatarOpenWindowsController* pictures()
{
    return BigAvatarOpenWindowsController::getInstance();
}

GetLocationWindowsController* locations()
{
    return GetLocationWindowsController::getInstance();
}

std::shared_ptr<object_library::JabberId> address(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// Every test starts with the server domain set to velmora.test. Every test ends with a session end
// and a short event run, which empties the shared registries and lets queued cleanup finish before
// the next test.
class Windows : public ::testing::Test
{
protected:
    Windows() { shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test")); }
    void TearDown() override
    {
        endSession();
        test_support::processEventsFor(10);
    }
    AvatarStore avatars;
};

TEST_F(Windows, PictureRegistryRoads)
{
    // The same bare address twice, the second with a resource. The picture registry gives them
    // separate windows, as the count of 2 below shows.
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"), {"chat", {}});
    auto onPhone = makeContact(QStringLiteral("bob@velmora.test/phone"), QStringLiteral("Bob"), QStringLiteral("both"),
                               {"chat", {}});
    // Open twice: one window; two resources: two windows.
    pictures()->OpenBigAvatarWindow(bob);
    QPointer<BigAvatarWindow> first = pictures()->window(QStringLiteral("bob@velmora.test"));
    // Minimizing first lets the second open show that it brings the existing window back rather
    // than building another.
    first->showMinimized();
    pictures()->OpenBigAvatarWindow(bob);
    EXPECT_EQ(pictures()->window(QStringLiteral("bob@velmora.test")), first.data());
    EXPECT_FALSE(first->isMinimized());
    pictures()->OpenBigAvatarWindow(onPhone);
    EXPECT_EQ(pictures()->count(), 2);

    // Escape closes and forgets; reopening makes a new window.
    QTest::keyClick(first, Qt::Key_Escape);
    // Escape closes through deleteLater, so the queued delete must be delivered before the
    // QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(pictures()->window(QStringLiteral("bob@velmora.test")));
    pictures()->OpenBigAvatarWindow(bob);
    QPointer<BigAvatarWindow> second = pictures()->window(QStringLiteral("bob@velmora.test"));
    ASSERT_TRUE(second);

    // The contact removed closes its window.
    bob->setState(shared::REMOVED_STATE);
    // Setting the removed state on the contact is enough for the registry to close that window.
    // The resource's window stays, which leaves a count of 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(pictures()->count(), 1);

    // The session's end closes the rest.
    endSession();
    EXPECT_EQ(pictures()->count(), 0);
    // The registry still works after the session end: a new open registers again.
    pictures()->OpenBigAvatarWindow(onPhone);
    EXPECT_EQ(pictures()->count(), 1);
}


TEST_F(Windows, LocationRegistryRoads)
{
    auto bob = makeContact(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("both"), {"chat", {}});
    auto bobOnPhone = makeContact(QStringLiteral("bob@velmora.test/phone"), QStringLiteral("Bob"),
                                  QStringLiteral("both"), {"chat", {}});
    // The location registry keys by bare address, so the phone resource reuses Bob's dialog and
    // the count stays 1.
    locations()->ShowLocationWindow(bob);
    locations()->ShowLocationWindow(bobOnPhone);
    EXPECT_EQ(locations()->count(), 1);
    QPointer<desktop_ui::GetLocationDialog> dialog =
        locations()->controller(QStringLiteral("bob@velmora.test"))->dialog();
    // While the location is being retrieved, the close button reads Cancel.
    EXPECT_EQ(dialog->btnClose->text(), QStringLiteral("Cancel"));

    // Escape closes and forgets.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(locations()->count(), 0);
    // A late answer finds nobody.
    Q_EMIT geolocation::GeoLocationManager::getInstance()->notifyResponseReady(
        command_library::Transaction::TRANSACTION_SUCCESS, address(QStringLiteral("bob@velmora.test/desk")), 1, 2);

    // Reopen, Cancel button, reopen, session end.
    locations()->ShowLocationWindow(bob);
    dialog = locations()->controller(QStringLiteral("bob@velmora.test"))->dialog();
    dialog->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(locations()->count(), 0);
    locations()->ShowLocationWindow(bob);
    dialog = locations()->controller(QStringLiteral("bob@velmora.test"))->dialog();
    // endSession flushes the deferred deletes itself, so the dialog reads null right after it.
    endSession();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(locations()->count(), 0);
}


TEST_F(Windows, TheSessionEndingDuringAMessageBoxLeavesNothingBehind)
{
    // The window has no parent and is handed to the controller. The QPointer is how the test
    // learns that the window was deleted.
    auto* window = new desktop_ui::AddContactWindow(nullptr);
    auto* controller = new desktop_ui::AddContactWindowController(window);
    QPointer<desktop_ui::AddContactWindow> watched = window;
    window->show();
    // Row 1 is chosen and its handler called directly. A text with spaces is then entered, so the
    // Add click is refused with a message box.
    window->cmbGateway->setCurrentIndex(1);
    controller->onGatewayChange(1);
    window->txtContactJid->setText(QStringLiteral("no spaces allowed"));
    // While the refusal shows, the window goes and the session ends.
    bool shown = false;
    // The box runs while click() is still running, so the test can only act from a timer. shown
    // latches so the close and the session end happen once, though the timer keeps firing.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shown)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) {
                shown = true;
                break;
            }
        }
        if (!shown)
            return;
        // The window may already be gone by the time the box is found, hence the guard.
        if (watched)
            watched->close();
        endSession();
    });
    poll.start();
    // These two checks make sure the click reaches the add page's input check and not the
    // invitation page.
    ASSERT_TRUE(window->btnAdd->isEnabled());
    ASSERT_EQ(window->stkAddWidget->currentWidget(), window->pageAdd);
    // While this click is still running, the timer's handler closes the window and ends the
    // session under the open box.
    window->btnAdd->click();
    poll.stop();
    EXPECT_TRUE(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the flush nothing of the window may remain; under AddressSanitizer any later touch of
    // it would also show.
    EXPECT_TRUE(watched.isNull());
}


TEST_F(Windows, AddContactRegistryRoads)
{
    // The opener keeps at most one add-contact controller; a second open hands back the same one.
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    opener->OpenAddContactWindow();
    QPointer<desktop_ui::AddContactWindowController> first = opener->addContactWindowController();
    ASSERT_TRUE(first);
    QPointer<desktop_ui::AddContactWindow> window = first->window();
    opener->OpenAddContactWindow();
    EXPECT_EQ(opener->addContactWindowController(), first.data());

    // Escape closes; the window and its controller go, the opener forgets.
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape deletes both the window and its controller through deleteLater. After the flush the
    // opener's accessor returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(opener->addContactWindowController());

    // Reopened: a new one, which the session's end closes.
    opener->OpenAddContactWindow();
    window = opener->addContactWindowController()->window();
    endSession();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(opener->addContactWindowController());
}

TEST_F(Windows, TheReceivedContactsDialogGoesWithTheSession)
{
    // The controller is created with new and not kept; the test watches only the dialog.
    auto* dialog = new desktop_ui::ReceiveContactsDialog(nullptr);
    new desktop_ui::ReceiveContactsDialogController(dialog, nullptr, {{QStringLiteral("zed@velmora.test"), QStringLiteral("Zed")}},
                                                    QStringLiteral("hi"));
    QPointer<desktop_ui::ReceiveContactsDialog> watched = dialog;
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());

    dialog = new desktop_ui::ReceiveContactsDialog(nullptr);
    // An empty contact list and an empty message still make a dialog that the session's end
    // closes.
    new desktop_ui::ReceiveContactsDialogController(dialog, nullptr, {}, QString());
    watched = dialog;
    dialog->show();
    endSession();
    EXPECT_TRUE(watched.isNull());
}

} // namespace
