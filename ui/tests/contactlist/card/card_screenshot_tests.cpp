// The card beside a plain main window, with the shipped style sheet and
// fonts, on the left and on the right side: the screenshots under artifacts/.
#include "cardtesting.h"

#include "testsupport.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace card_testing;

class CardScreenshot : public CardTest
{
protected:
    void SetUp() override
    {
        // The card is made and shown with the look the client has.
        look = std::make_unique<ui_test::ShippedLook>();
        CardTest::SetUp();
    }
    void TearDown() override
    {
        CardTest::TearDown();
        look.reset();
    }

    // A plain main window and, beside it, the frameless popout window that
    // holds the card, placed as the main window places it; the picture
    // shows both windows where they stand on the screen.
    QImage besideMainWindow(bool left)
    {
        const int margin = 20;
        QMainWindow main;
        auto* content = new QLabel(QStringLiteral("Main window"), &main);
        content->setAlignment(Qt::AlignCenter);
        main.setCentralWidget(content);
        main.resize(260, 360);
        QMainWindow popout(nullptr, Qt::FramelessWindowHint | Qt::Tool);
        popout.setCentralWidget(card);
        controller->changeSide(left);
        popout.resize(card->minimumSize());

        const QPoint origin(100, 100);
        main.move(origin + QPoint(left ? popout.width() : 0, 0));
        popout.move(left ? origin + QPoint(0, 60) : origin + QPoint(main.width(), 60));
        main.show();
        popout.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&popout));
        // The style timer (no interval here) applies the property rules.
        QCoreApplication::processEvents();

        QImage shot(popout.width() + main.width() + 2 * margin, main.height() + 2 * margin,
                    QImage::Format_ARGB32);
        shot.fill(QColor(96, 110, 128));
        QPainter painter(&shot);
        const QPoint offset = QPoint(margin, margin) - origin;
        painter.drawImage(main.pos() + offset, ui_test::screenshot(&main));
        painter.drawImage(popout.pos() + offset, ui_test::screenshot(&popout));
        painter.end();
        // The card goes back to the controller.
        popout.takeCentralWidget();
        card->setParent(nullptr);
        return shot;
    }

    static void save(const QImage& shot, const QString& name) { ui_test::saveArtifact(shot, name); }

    std::unique_ptr<ui_test::ShippedLook> look;
};

TEST_F(CardScreenshot, ContactCardLeftOfTheMainWindow)
{
    controller->showItem(contactRow(makeContact("bob@velmora.com", "Bob", "both", "chat",
                                                shared::JabberUser::VOICE_CAPABILITY, "Out for lunch")));
    const QImage shot = besideMainWindow(true);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(controller->isLeftSide(), true);
    save(shot, QStringLiteral("ui-card-left.png"));
}

TEST_F(CardScreenshot, PhoneEntryCardRightOfTheMainWindow)
{
    RateService rates;
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    controller->showItem(phoneRow(makeEntry(
        "Erin", "Stone",
        {{PhonebookNumber::HOME, "+4930111111"},
         {PhonebookNumber::MOBILE | PhonebookNumber::PREFERRED, "+4917222222"},
         {PhonebookNumber::WORK, "+4930333333"}})));
    ASSERT_TRUE(QTest::qWaitFor([&rates] { return rates.askedNumbers().size() == 3; }, test_support::scaled(2000)));
    rates.answer(QStringLiteral("+4930111111"), QStringLiteral("EUR"), 2);
    rates.answer(QStringLiteral("+4917222222"), QStringLiteral("EUR"), 19);
    const QImage shot = besideMainWindow(false);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(card->stackPage->currentWidget(), card->pagePhone);
    save(shot, QStringLiteral("ui-card-right.png"));
}

} // namespace
