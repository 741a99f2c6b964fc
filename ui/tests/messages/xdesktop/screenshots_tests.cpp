// The pane and the preview a person checks by eye, on the xdesktop
// fixture's X server (Xvfb, openbox) with the shipped look: the pane under
// "INBOX - Photos" with an unread, an attachment and a selected row, the
// empty page, and a preview window.
#include "messagestesting.h"

#include "../../linux/xdesktop.h"

#include "ui/messages/linux/messagescontainerwidgetcontroller.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/messages/messagepreviewwidgetmanager.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/messages/messagescontainerwidget.h"
#include "session_manager/sessionmanager.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace messages_testing;
using Model = desktop_ui::MessagesContainerTableModel;

// Evaluated during static initialization, so it runs before main and before any test's SetUp.
const bool onX = platform_test::useFixtureDisplay();

// Runs each test on the fixture's X display, on top of the bus set up by MessagesOnTheBus, with
// the model's clock pinned to fixedNow().
class OnTheDesktop : public MessagesOnTheBus
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp ends the test here, before the base SetUp runs, when the
        // display is not the fixture's.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        MessagesOnTheBus::SetUp();
        // Relative times in the rows are computed against this clock, so the pictures come out the
        // same on every run.
        Model::setClock([] { return fixedNow(); });
    }
    void TearDown() override
    {
        // Ending the session first lets anything that reacts to it schedule its deletion; the
        // following line then deletes everything queued with deleteLater before the clock is reset
        // and the base fixture is torn down.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Model::setClock(nullptr);
        MessagesOnTheBus::TearDown();
    }
    static Message message(const QString& tags, const QString& name, const QString& description, int minutesAgo,
                           bool read)
    {
        Message m;
        m.tags = tags;
        m.name = name;
        m.description = description;
        m.read = read;
        // The time goes back from fixedNow() in whole minutes: for example, minutesAgo 3 gives
        // -180 seconds.
        m.when = fixedNow().addSecs(-60 * minutesAgo);
        return m;
    }
    // A member, so it is constructed before SetUp and lives until after TearDown, covering every
    // picture the test takes.
    ui_test::ShippedLook look;
};

TEST_F(OnTheDesktop, ThePaneUnderPhotosAndEmpty)
{
    desktop_ui::MessagesContainerWidget view(nullptr);
    auto* controller = new desktop_ui::MessagesContainerWidgetController(&view);
    view.resize(338, 428);
    // Three "image" rows and one "video" row, two of them unread (beach.jpg and clip.mp4), so the
    // Photos filter should leave three rows.
    controller->sourceModel()->addItems({makeFile(message("image", "beach.jpg", "Holiday", 1, false)),
                                         makeFile(message("image", "sunset.png", "", 2, true)),
                                         makeFile(message("image", "family.jpg", "At grandma's", 3, true)),
                                         makeFile(message("video", "clip.mp4", "Clip", 4, false))});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The filter is chosen by the action's visible text; the next assertion catches a menu that
    // has no "Photos" action.
    for (QAction* action : view.btnSelectFilter->menu()->actions()) {
        if (action->text() == QLatin1String("Photos"))
            action->trigger();
    }
    ASSERT_EQ(view.btnSelectFilter->text(), QStringLiteral("INBOX - Photos"));
    ASSERT_EQ(controller->proxyModel()->rowCount(), 3);
    view.tableMessages->setFocus();
    // The index comes from the proxy because the table shows the filtered rows, so row 1 is the
    // second row that passed the filter.
    view.tableMessages->selectionModel()->select(controller->proxyModel()->index(1, 0),
                                                 QItemSelectionModel::ClearAndSelect);
    QTest::qWait(50);
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(&view, QStringLiteral("messages-xvfb-pane-photos.png"));

    // The switch to the empty page is made by onRowCountModified, which is called here right after
    // the clear; the expectation checks that it chose pageNoMessages.
    controller->sourceModel()->clear();
    controller->onRowCountModified();
    ui_test::ShippedLook::settle();
    EXPECT_EQ(view.stkMessages->currentWidget(), view.pageNoMessages);
    ui_test::saveScreenshot(&view, QStringLiteral("messages-xvfb-pane-empty.png"));
}

TEST_F(OnTheDesktop, APreviewWindow)
{
    // 1572864 bytes is 1.5 × 1024 × 1024, so the preview shows a size in the MiB range.
    Message m = message("image", "beach.jpg", "Holiday at the beach, see https://example.com/album", 1, false);
    m.size = 1572864;
    FilePtr file = makeFile(m, downloads.path());
    desktop_ui::MessagePreviewWidgetManager::getInstance()->OpenMessagePreviewWindow(file);
    // The window is looked up by the model's key for the same file; a null result means the
    // manager opened none for it.
    auto* window = desktop_ui::MessagePreviewWidgetManager::getInstance()->windowOf(Model::keyOf(file));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("messages-xvfb-preview.png"));
}

} // namespace
