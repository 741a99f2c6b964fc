// The recipients panel and its one-line cards on alice's roster: names in
// the short and the full form, commas between cards, the signed-in user and
// addresses outside the roster, and the switch to the scrolling area.
#include "sendfiletesting.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "ui/cards/contacttinystatus.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using desktop_ui::ContactTinyStatus;
using desktop_ui::RecipientsWidget;

// Wraps text in a shared JabberId, the form in which both ContactTinyStatus and RecipientsWidget
// take addresses.
std::shared_ptr<object_library::JabberId> jidOf(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

class Recipients : public sendfile_testing::SendFileOnTheBus
{
protected:
    // ShortForm sets the application-wide layout direction, so it is put back to left to right
    // here; otherwise a right-to-left case would carry over into the tests run after it.
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        SendFileOnTheBus::TearDown();
    }
    // A contact of alice's roster renamed by a push, so names of any length
    // can be tried.
    void rename(const QString& user, const QString& name)
    {
        // Pushes bob (or another user) back into the Family group under the new name; the events
        // are then processed for a few milliseconds so that the roster holds the new name before
        // the test reads it.
        push(picker_testing::item(user + QStringLiteral("@velmora.test"), name, QStringLiteral("Family")), QString(),
             QStringLiteral("rename-") + user);
        test_support::processEventsFor(5);
    }
};

// One short-form check: a name of `length` copies of "n", whether the card is asked for a trailing
// comma, the layout direction, and the expected end and size of the shown text.
struct ShortFormCase {
    int length;
    bool comma;
    Qt::LayoutDirection direction;
    QString shownTail;  // what the shown text ends with
    int shownLength;
};

class ShortForm : public Recipients, public ::testing::WithParamInterface<ShortFormCase>
{
};

// Worked case: 41 characters, comma and left to right gives 40 kept characters, then "...", then
// ",", which is 44. The same name right to left drops the comma and gives 43. A 40-character name
// is never cut.
TEST_P(ShortForm, CutsAtFortyAndAddsTheCommaOnlyLeftToRight)
{
    const ShortFormCase c = GetParam();
    QGuiApplication::setLayoutDirection(c.direction);
    const QString name = QString(c.length, QLatin1Char('n'));
    rename(QStringLiteral("bob"), name);
    // Unlike the other tests, the third argument here is true, and the fourth argument is the
    // comma flag taken from the case.
    ContactTinyStatus card(jidOf(QStringLiteral("bob@velmora.test")), true, true, c.comma, nullptr);
    EXPECT_EQ(card.lblUsername->text().size(), c.shownLength) << card.lblUsername->text().toStdString();
    EXPECT_TRUE(card.lblUsername->text().endsWith(c.shownTail)) << card.lblUsername->text().toStdString();
    // A refresh keeps the rule.
    card.updateData();
    EXPECT_EQ(card.lblUsername->text().size(), c.shownLength);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortForm,
    ::testing::Values(ShortFormCase{40, false, Qt::LeftToRight, QStringLiteral("n"), 40},
                      ShortFormCase{41, false, Qt::LeftToRight, QStringLiteral("n..."), 43},
                      ShortFormCase{40, true, Qt::LeftToRight, QStringLiteral("n,"), 41},
                      ShortFormCase{41, true, Qt::LeftToRight, QStringLiteral("...,"), 44},
                      ShortFormCase{40, true, Qt::RightToLeft, QStringLiteral("n"), 40},
                      ShortFormCase{41, true, Qt::RightToLeft, QStringLiteral("..."), 43}));

TEST_F(Recipients, TheSignedInUserShowsHerOwnNameAndFollowsIt)
{
    // The signed-in user is alice. A card for another of her resources shows her own name, and its
    // tip still holds the bare address.
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    ASSERT_TRUE(user);
    ContactTinyStatus card(jidOf(QStringLiteral("alice@velmora.test/other")), true, false, false, nullptr);
    EXPECT_EQ(card.lblUsername->text(), user->getName());
    EXPECT_TRUE(card.lblUsername->toolTip().contains(QStringLiteral("alice@velmora.test")));
}

TEST_F(Recipients, ARosterContactsRenameReachesTheCardWithoutAComma)
{
    ContactTinyStatus card(jidOf(QStringLiteral("bob@velmora.test")), true, false, false, nullptr);
    EXPECT_EQ(card.lblUsername->text(), QStringLiteral("Bob"));
    rename(QStringLiteral("bob"), QStringLiteral("Robert"));
    EXPECT_EQ(card.lblUsername->text(), QStringLiteral("Robert"));
    EXPECT_FALSE(card.lblUsername->text().endsWith(QLatin1Char(',')));
}

TEST_F(Recipients, AGatewayAddressOutsideTheRosterShowsTheForeignAddressAndAFullTip)
{
    // The foreign address is written with "%" before the gateway domain. The card shows it with
    // "@" again, shows a gateway icon, and gives that icon the same tip as the name.
    ContactTinyStatus card(jidOf(QStringLiteral("zed%example.net@icq.velmora.test")), true, false, false, nullptr);
    EXPECT_EQ(card.lblUsername->text(), QStringLiteral("zed@example.net"));
    EXPECT_FALSE(card.lblGatewayIcon->pixmap().isNull());
    const QString tip = card.lblUsername->toolTip();
    // The tip has the form "<qt>shown name (...), address</qt>".
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<qt>zed@example.net (")));
    EXPECT_TRUE(tip.endsWith(QStringLiteral("), zed@example.net</qt>"))) << tip.toStdString();
    EXPECT_EQ(card.lblGatewayIcon->toolTip(), tip);
}

TEST_F(Recipients, NamesInTheTipAreTextNotMarkup)
{
    // The pushed name is entity-escaped; the ASSERT shows that the roster holds it decoded. The
    // tip must escape it again, and "%1" must reach the tip unchanged.
    rename(QStringLiteral("bob"), QStringLiteral("&lt;b&gt;Eve&lt;/b&gt; %1"));
    ASSERT_EQ(contact(QStringLiteral("bob"))->getName(), QStringLiteral("<b>Eve</b> %1"));
    ContactTinyStatus card(jidOf(QStringLiteral("bob@velmora.test")), true, false, false, nullptr);
    EXPECT_EQ(card.lblUsername->textFormat(), Qt::PlainText);
    EXPECT_TRUE(card.lblUsername->toolTip().startsWith(QStringLiteral("<qt>&lt;b&gt;Eve&lt;/b&gt; %1 (")))
        << card.lblUsername->toolTip().toStdString();
}

// 200 characters cannot fit, so the full form ends in an ellipsis.
TEST_F(Recipients, TheFullFormElidesToTheWidthGiven)
{
    rename(QStringLiteral("bob"), QString(200, QLatin1Char('w')));
    ContactTinyStatus card(jidOf(QStringLiteral("bob@velmora.test")), true, false, false, nullptr);
    // At least 300 pixels wide before the name is elided.
    EXPECT_GE(card.lblUsername->width(), 300);
    EXPECT_TRUE(card.lblUsername->text().endsWith(QChar(0x2026)));
    const QString at300 = card.lblUsername->text();
    // A wider size lets more of the name show. A narrower one is held at 300 pixels, which gives
    // back exactly the first text.
    card.onSizeUpdate(500);
    EXPECT_GT(card.lblUsername->text().size(), at300.size());
    card.onSizeUpdate(100);
    EXPECT_EQ(card.lblUsername->width(), 300);
    EXPECT_EQ(card.lblUsername->text(), at300);
}

// A language change clears the name and the gateway picture, and updateData fills them in again.
TEST_F(Recipients, ALanguageChangeEmptiesBothLabelsUntilTheNextRefresh)
{
    ContactTinyStatus card(jidOf(QStringLiteral("bob@velmora.test")), true, false, false, nullptr);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&card, &change);
    EXPECT_TRUE(card.lblUsername->text().isEmpty()) << card.lblUsername->text().toStdString();
    EXPECT_TRUE(card.lblGatewayIcon->pixmap().isNull());
    card.updateData();
    EXPECT_EQ(card.lblUsername->text(), QStringLiteral("Bob"));
}

// An empty string in `jids` becomes a null pointer in the list given to the panel.
struct CommaCase {
    QStringList jids;  // "" for an empty entry
    QStringList shown;
};

class Commas : public Recipients, public ::testing::WithParamInterface<CommaCase>
{
};

TEST_P(Commas, EveryCardButTheLastOfTheListEndsWithAComma)
{
    RecipientsWidget panel(nullptr);
    panel.resize(600, 80);
    QList<std::shared_ptr<object_library::JabberId>> jids;
    for (const QString& jid : GetParam().jids)
        jids << (jid.isEmpty() ? nullptr : jidOf(jid));
    panel.initToContacts(jids, true);
    // In the third case the null last entry gets no card, yet Carol still ends with a comma,
    // because the comma depends on position in the list, not on the number of cards.
    EXPECT_EQ(panel.cardNames(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Commas,
    ::testing::Values(CommaCase{{QStringLiteral("bob@velmora.test")}, {QStringLiteral("Bob")}},
                      CommaCase{{QStringLiteral("bob@velmora.test"), QStringLiteral("carol@velmora.test"),
                                 QStringLiteral("dave@velmora.test")},
                                {QStringLiteral("Bob,"), QStringLiteral("Carol,"), QStringLiteral("Dave")}},
                      // An empty last entry still counts in the list's length.
                      CommaCase{{QStringLiteral("bob@velmora.test"), QStringLiteral("carol@velmora.test"), QString()},
                                {QStringLiteral("Bob,"), QStringLiteral("Carol,")}}));

// Twelve long names in a 300-pixel panel overflow the plain frame.
TEST_F(Recipients, ManyCardsScrollWithoutAHorizontalBarAndFitAgainWhenWider)
{
    QWidget window;
    window.resize(300, 200);
    auto* panel = new RecipientsWidget(&window);
    panel->setGeometry(0, 0, 300, 80);
    window.show();
    rename(QStringLiteral("bob"), QStringLiteral("Bob Robertson of the Long Names"));
    rename(QStringLiteral("carol"), QStringLiteral("Carol Carolsdottir of the Hills"));
    QList<std::shared_ptr<object_library::JabberId>> jids;
    for (int i = 0; i < 12; ++i)
        jids << jidOf(i % 2 ? QStringLiteral("carol@velmora.test") : QStringLiteral("bob@velmora.test"));
    panel->initToContacts(jids, true);
    // The height check is called directly after the cards are set, so the switch to scrolling does
    // not wait for a layout pass.
    panel->checkContactsHeight();
    EXPECT_TRUE(panel->isScrolling());
    // While scrolling, the panel keeps a minimum height of 79, hides the plain frame and turns the
    // horizontal bar off, so the cards wrap rather than run sideways.
    EXPECT_EQ(panel->minimumHeight(), 79);
    EXPECT_FALSE(panel->frmTo->isVisible());
    EXPECT_EQ(panel->scrollAreaFrmTo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(panel->cardNames().size(), 12);
    for (QWidget* card : panel->frmToWithScroll->findChildren<ContactTinyStatus*>())
        EXPECT_TRUE(card->isVisible());

    // At 4000 pixels all twelve cards fit again. They move back into the plain frame, and the
    // minimum height returns to 0.
    panel->resize(4000, 80);
    EXPECT_FALSE(panel->isScrolling());
    EXPECT_EQ(panel->minimumHeight(), 0);
    EXPECT_TRUE(panel->frmTo->isVisible());
    EXPECT_EQ(panel->frmTo->findChildren<ContactTinyStatus*>().size(), 12);
}

// An empty list leaves the current cards in place, and a non-empty one replaces them.
TEST_F(Recipients, AnEmptyListKeepsThePreviousCards)
{
    RecipientsWidget panel(nullptr);
    panel.initToContacts({jidOf(QStringLiteral("bob@velmora.test"))}, false);
    panel.initToContacts({}, false);
    EXPECT_EQ(panel.cardNames(), QStringList{QStringLiteral("Bob")});
    panel.initToContacts({jidOf(QStringLiteral("carol@velmora.test"))}, false);
    EXPECT_EQ(panel.cardNames(), QStringList{QStringLiteral("Carol")});
    // Without pictures for the preview.
    const auto cards = panel.findChildren<ContactTinyStatus*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_FALSE(cards.first()->lblGatewayIcon->isVisibleTo(cards.first()));
}

TEST_F(Recipients, ASingleRecipientFollowsThePanelsWidthAfterTheFirstLayout)
{
    // With a single recipient, the card's width follows the panel's width.
    rename(QStringLiteral("bob"), QString(200, QLatin1Char('w')));
    RecipientsWidget panel(nullptr);
    panel.resize(300, 80);
    panel.initToContacts({jidOf(QStringLiteral("bob@velmora.test"))}, true);
    // The panel is shown before `before` is read, so the first layout has sized the card. Widening
    // the panel to 900 must then reveal more of the elided name.
    panel.show();
    const QString before = panel.cardNames().value(0);
    panel.resize(900, 80);
    EXPECT_GT(panel.cardNames().value(0).size(), before.size());
}

} // namespace
