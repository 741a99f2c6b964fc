// Built on first use: the dial pad of the main container (on its page's
// first showing, or with the first call's status) and the sound effect of a
// sound player (on its first play). Before that they cost the start nothing.
#include "calltesting.h"
#include "uitestsupport.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactpopoutwidget.h"
#include "ui/contactlist/contactpopoutwidgetcontroller.h"
#include "ui/shell/linux/maincontainercontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/toolkit/soundplayer.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSoundEffect>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using desktop_ui::CallWindowManager;
using desktop_ui::DialPadContainerWidget;
using desktop_ui::DialPadContainerWidgetController;
using desktop_ui::MainContainerControllerBase;

namespace {

class LazyDialPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls_testing::callWorld();
        // The program's own looks, as the start-up sets them.
        QFile style(QStringLiteral(":/styles/velmora.qss"));
        if (qApp->styleSheet().isEmpty() && style.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromLatin1(style.readAll()));
        view = new desktop_ui::MainContainer(nullptr);
        controller = new desktop_ui::MainContainerController(view);
        view->resize(284, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    void TearDown() override { delete view; }

    DialPadContainerWidget* padInView() const { return view->findChild<DialPadContainerWidget*>(); }

    desktop_ui::MainContainer* view = nullptr;
    desktop_ui::MainContainerController* controller = nullptr;
};

} // namespace

TEST_F(LazyDialPad, ANewContainerHasItsPageButNoPadUntilThePageIsShown)
{
    EXPECT_NE(view->pageDialpad, nullptr);
    EXPECT_EQ(view->dialpadContainer, nullptr);
    EXPECT_EQ(padInView(), nullptr);
    controller->setCurrentView(MainContainerControllerBase::MESSAGES_VIEW);
    controller->setCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    EXPECT_EQ(padInView(), nullptr);

    QTest::mouseClick(view->btnDialpad, Qt::LeftButton);
    DialPadContainerWidget* pad = view->dialpadContainer;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(padInView(), pad);
    EXPECT_EQ(pad->parentWidget(), view->pageDialpad);
    EXPECT_EQ(view->mainContainerStack->currentWidget(), view->pageDialpad);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->findChildren<DialPadContainerWidgetController*>().size(), 1);
    // Built late, it still takes the program's looks: the number box's own
    // rules (dark box, large digits), in the container and on its own.
    {
        DialPadContainerWidget alone(nullptr);
        alone.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
        EXPECT_EQ(alone.pewPhone->cmbNumber->font().pixelSize(), 20) << "a pad of its own";
    }
    EXPECT_EQ(pad->pewPhone->cmbNumber->font().pixelSize(), 20) << "the container's pad";
    ui_test::saveScreenshot(view, QStringLiteral("startup-dialpad-built-on-first-showing.png"));

    // Shown again: the same pad, one controller.
    controller->setCurrentView(MainContainerControllerBase::CONTACTS_VIEW);
    controller->setCurrentView(MainContainerControllerBase::DIALPAD_VIEW);
    EXPECT_EQ(view->dialpadContainer, pad);
    EXPECT_EQ(view->findChildren<DialPadContainerWidget*>().size(), 1);
    EXPECT_EQ(pad->findChildren<DialPadContainerWidgetController*>().size(), 1);
}

// A call of a session while the user never opened the pad: the pad is built
// with that status, so opening it shows the call as an eager pad would.
TEST_F(LazyDialPad, TheFirstCallStatusOfASessionBuildsThePadAndShowsTheCall)
{
    controller->onEstablished();
    EXPECT_EQ(padInView(), nullptr);
    auto call = std::make_shared<calls_testing::CallDouble>(nullptr, calling::CallBase::OutgoingSetup, false);
    Q_EMIT CallWindowManager::getInstance()->notifyCallStatusUpdated(call, 1);
    DialPadContainerWidget* pad = view->dialpadContainer;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->lblCallStatus->text(), CallWindowManager::getStatusMessage(calling::CallBase::OutgoingSetup));
    EXPECT_EQ(pad->lblCallStatus->property("style").toString(), QStringLiteral("message"));
    // A second status goes to the pad's own controller, once.
    controller->onEstablished();
    call->answer();
    Q_EMIT CallWindowManager::getInstance()->notifyCallStatusUpdated(call, 1);
    EXPECT_EQ(view->findChildren<DialPadContainerWidget*>().size(), 1);
    EXPECT_TRUE(pad->lblCallStatus->text().startsWith(
        CallWindowManager::getStatusMessage(calling::CallBase::Established)));
}

TEST(LazySoundPlayer, MakesItsSoundEffectWithTheFirstPlayWithTheLoopsSetBefore)
{
    desktop_ui::SoundPlayer player(desktop_ui::SoundPlayer::CALL_RING_TONE, QStringLiteral("/nonexistent/ring.wav"));
    player.setLoops(-1);
    EXPECT_EQ(player.loops(), -1);
    EXPECT_TRUE(player.isFinished());
    EXPECT_EQ(player.loopsRemaining(), 0);
    EXPECT_EQ(player.findChild<QSoundEffect*>(), nullptr);
    player.stop();
    EXPECT_EQ(player.loops(), 0);
    EXPECT_EQ(player.findChild<QSoundEffect*>(), nullptr);

    player.setLoops(3);
    player.play();
    auto* effect = player.findChild<QSoundEffect*>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->source(), QUrl::fromLocalFile(QStringLiteral("/nonexistent/ring.wav")));
    EXPECT_EQ(effect->loopCount(), 3);
    player.setLoops(-1);
    EXPECT_EQ(effect->loopCount(), int(QSoundEffect::Infinite));
    player.play();
    EXPECT_EQ(player.findChildren<QSoundEffect*>().size(), 1);
    player.stop();
    EXPECT_EQ(player.loops(), 0);
    EXPECT_EQ(effect->loopCount(), 1);
}

// The contact list's hover card is not part of the first window: the list's
// controller builds it the first time a card is asked for, and keeps it.
TEST_F(LazyDialPad, TheHoverCardIsBuiltTheFirstTimeItIsAskedFor)
{
    auto* list = desktop_ui::ContactListController::getInstance();
    EXPECT_FALSE(list->popoutBuilt());
    EXPECT_TRUE(view->findChildren<desktop_ui::ContactPopoutWidget*>().isEmpty());
    desktop_ui::ContactPopoutWidgetControllerBase* card = list->getPopoutController();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(list->popoutBuilt());
    EXPECT_EQ(list->getPopoutController(), card);
    ASSERT_NE(card->getWidget(), nullptr);
    EXPECT_FALSE(card->getWidget()->isVisible());
}
