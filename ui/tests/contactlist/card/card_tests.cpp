// The hover card as the contact list drives it: what it shows for each kind
// of row, its sizes and sides, the paid-call rates of the numbers, and what
// its buttons start.
#include "calltesting.h"
#include "cardtesting.h"

#include "uitestsupport.h"
#include "../../profiles/profiletesting.h"

#include "ui/chat/chatwindowcontroller.h"
#include "ui/toolkit/clickablelabel.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/cards/contactstatusinformationwidget.h"
#include "ui/cards/contactwindowstandins.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/toolkit/safemessagebox.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

using namespace card_testing;
using desktop_ui::ContactListItemBase;

// Short aliases for the capability and number-type flags, so the tables below fit on a line;
// PREFERRED is ORed into a type, as in MOBILE | PREFERRED, to mark that number as the entry's
// preferred one.
constexpr unsigned long VOICE = shared::JabberUser::VOICE_CAPABILITY;
constexpr unsigned long HOME = PhonebookNumber::HOME;
constexpr unsigned long MOBILE = PhonebookNumber::MOBILE;
constexpr unsigned long WORK = PhonebookNumber::WORK;
constexpr unsigned long PREFERRED = PhonebookNumber::PREFERRED;

// ---------------------------------------------------------------------------
// What the card shows, row kind by row kind.

struct Shown {
    // Shown both as the generated test's name and by PrintTo in failure messages.
    const char* name;
    // A factory rather than a row: it is called inside the test body, after the fixture's SetUp,
    // so each run builds its own row.
    std::function<std::shared_ptr<ContactListItemBase>()> row;
    // Passed to setCompactMode before the row is shown; it also picks the expected header height,
    // 40 when compact and 36 otherwise.
    bool compact;
    // expected
    bool phonePage;
    bool chat;
    bool call;
    QStringList texts;  // contact: name, address, presence, message; entry: name, then type and number per row
    // The fixed height the card must take; the width is 322 in every case.
    int height;
};

// gtest prints a parameter with this overload, which it finds by argument-dependent lookup, so
// failures name the case instead of dumping the struct's bytes.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << shown.name;
}

// Adds parameter access to the CardTest fixture; it has no members of its own.
class CardShows : public CardTest, public ::testing::WithParamInterface<Shown>
{
};

// The name, the user name shown (beside the name or on its own line), the
// presence and the personal message as it reads.
QStringList contactTexts(const desktop_ui::ContactStatusInformationWidget* panel)
{
    // isHidden is used rather than isVisible: the card is never shown here, so isVisible would be
    // false for every label, while isHidden reflects only an explicit hide.
    const QString userName = !panel->lblShortUsername->isHidden() ? panel->lblShortUsername->text()
                             : !panel->lblLongUsername->isHidden() ? panel->lblLongUsername->text()
                                                                   : QString();
    // The personal message is rich text, so it is compared as the plain text a reader sees, not as
    // its markup.
    return {panel->lblName->text(), userName, panel->lblPresence->text(),
            QTextDocumentFragment::fromHtml(panel->lblPersonalMessage->text()).toPlainText()};
}

TEST_P(CardShows, TheRowsDetailsAndItsButtons)
{
    const Shown& shown = GetParam();
    // Set before showItem, so the row is laid out in the mode the case asks for.
    controller->setCompactMode(shown.compact);
    const auto row = shown.row();
    controller->showItem(row);
    // EXPECT_EQ on shared pointers compares addresses: the controller must keep the very row it
    // was given.
    EXPECT_EQ(controller->getItem(), row);

    EXPECT_EQ(card->stackPage->currentWidget(), shown.phonePage ? card->pagePhone : card->pageContact);
    EXPECT_EQ(!card->btnChat->isHidden(), shown.chat);
    EXPECT_EQ(!card->btnCall->isHidden(), shown.call);
    // Both buttons stay enabled in every case; the card takes Chat or Call away by hiding it,
    // never by disabling it.
    EXPECT_TRUE(card->btnChat->isEnabled());
    EXPECT_TRUE(card->btnCall->isEnabled());
    EXPECT_FALSE(card->btnMore->isHidden());
    // Builds the entry's texts in the order the table lists them: the name, then type and number
    // for each row, e.g. {"Erin Stone", "Home", "+4930111111", "Mobile", "+4917222222"}.
    if (shown.phonePage) {
        QStringList texts{card->lblPhoneEntryName->text()};
        const auto types = typeLabels();
        const auto buttons = numberButtons();
        EXPECT_EQ(types.size(), buttons.size());
        // qMin keeps the loop inside the shorter list when the size check above has already
        // failed.
        for (int i = 0; i < qMin(types.size(), buttons.size()); ++i)
            texts << types[i]->text() << buttons[i]->text();
        EXPECT_EQ(texts, shown.texts);
    } else {
        EXPECT_EQ(contactTexts(card->contactStatus), shown.texts);
    }
    // Size, minimum and maximum all equal: the card's height is fixed for the row, not left to the
    // layout.
    EXPECT_EQ(card->size(), QSize(322, shown.height));
    EXPECT_EQ(card->minimumSize(), QSize(322, shown.height));
    EXPECT_EQ(card->maximumSize(), QSize(322, shown.height));
    EXPECT_EQ(controller->getContactPopoutWidth(), 322);

    // 36 is also what the contact list's own card reports in normal mode at the end of this file.
    const int header = shown.compact ? 40 : 36;
    EXPECT_EQ(card->wdgHeader->minimumHeight(), header);
    EXPECT_EQ(card->wdgHeader->maximumHeight(), header);
    // The CompactMode property is checked on both the header and the page stack, the two widgets
    // that carry it.
    EXPECT_EQ(card->wdgHeader->property("CompactMode").toBool(), shown.compact);
    EXPECT_EQ(card->stackPage->property("CompactMode").toBool(), shown.compact);
}

// A subscribed contact with presence "chat", the voice capability and a status text; many tests
// below reuse it.
std::shared_ptr<ContactListItemBase> bobOnline()
{
    return contactRow(makeContact("bob@velmora.com", "Bob", "both", "chat", VOICE, "Out for lunch"));
}

// Field order after the name: the row, compact, phonePage, chat, call, texts, height; every case
// here, the two-number entry included, expects a height of 134.
INSTANTIATE_TEST_SUITE_P(
    Rows, CardShows,
    ::testing::Values(
        Shown{"OnlineWithStatusText", bobOnline, false, false, true, true,
              {"Bob", "(bob)", "chat", "Out for lunch"}, 134},
        // The service's own network keeps chat open to offline contacts.
        Shown{"Offline",
              [] { return contactRow(makeContact("bob@velmora.com", "Bob", "both", nullptr)); }, false, false, true,
              false, {"Bob", "(bob)", "offline", ""}, 134},
        Shown{"OfflineWithCallCapabilityCannotBeCalled",
              [] { return contactRow(makeContact("bob@velmora.com", "Bob", "both", "chat", VOICE)); }, false, false,
              true, true, {"Bob", "(bob)", "chat", ""}, 134},
        Shown{"PendingHasNeitherChatNorCall",
              [] { return contactRow(makeContact("carol@velmora.com", "Carol", "none", "chat", VOICE)); }, false,
              false, false, false, {"Carol", "(carol)", "Awaiting confirmation", ""}, 134},
        Shown{"GatewayContactOnline",
              [] { return contactRow(makeContact("dave@icq.velmora.com", "Dave", "both", "away")); }, false, false,
              true, false, {"Dave", "(dave)", "away", ""}, 134},
        // ICQ keeps offline chat, Gadu-Gadu does not.
        Shown{"GatewayContactOfflineWithOfflineChat",
              [] { return contactRow(makeContact("dave@icq.velmora.com", "Dave", "both", nullptr)); }, false, false,
              true, false, {"Dave", "(dave)", "offline", ""}, 134},
        Shown{"GatewayContactOfflineWithoutOfflineChat",
              [] { return contactRow(makeContact("gus@gadugadu.velmora.com", "Gus", "both", nullptr)); }, false,
              false, false, false, {"Gus", "(gus)", "offline", ""}, 134},
        Shown{"Bot", [] { return contactRow(makeContact("helper@bot.velmora.com", "Helper", "both", "chat")); },
              false, false, true, false, {"Helper", "(helper)", "chat", ""}, 134},
        Shown{"PhoneEntryWithTwoNumbers",
              [] {
                  // The types show as words, "Home" and "Mobile", in the rows' order, each
                  // followed by its number.
                  return phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}}));
              },
              false, true, false, true, {"Erin Stone", "Home", "+4930111111", "Mobile", "+4917222222"}, 134},
        Shown{"CompactMode", bobOnline, true, false, true, true,
              {"Bob", "(bob)", "chat", "Out for lunch"}, 134}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardTest, OfflineContactIsNotCalledEvenWithTheCapabilityAnnouncedBefore)
{
    // The call bit needs a present contact: the same contact without
    // presence shows no Call button.
    controller->showItem(contactRow(makeContact("bob@velmora.com", "Bob", "both", "chat", VOICE)));
    // With presence "chat" and the voice bit, Call is shown.
    EXPECT_FALSE(card->btnCall->isHidden());
    // The same contact with a null presence keeps VOICE set, yet Call disappears.
    controller->showItem(contactRow(makeContact("bob@velmora.com", "Bob", "both", nullptr, VOICE)));
    EXPECT_TRUE(card->btnCall->isHidden());
}

TEST_F(CardTest, ContactAfterEntryTurnsBackToTheContactPageAndItsButtons)
{
    // A phone entry hides Chat; the contact shown next must bring it back.
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    EXPECT_TRUE(card->btnChat->isHidden());
    controller->showItem(bobOnline());
    EXPECT_EQ(card->stackPage->currentWidget(), card->pageContact);
    EXPECT_FALSE(card->btnChat->isHidden());
    // The height returns to the contact page's 134 after the entry.
    EXPECT_EQ(card->size(), QSize(322, 134));
}

// ---------------------------------------------------------------------------
// Heights of a phone-book entry by its number of numbers.

struct Height {
    // How many numbers the generated entry gets.
    int numbers;
    // The card's expected fixed height for that many numbers.
    int height;
};

// Prints "3 numbers" and so on in failure messages.
void PrintTo(const Height& height, std::ostream* out)
{
    *out << height.numbers << " numbers";
}

// Adds the Height parameter to the CardTest fixture.
class CardHeight : public CardTest, public ::testing::WithParamInterface<Height>
{
};

TEST_P(CardHeight, GrowsWithTheNumbersUpToItsMaximum)
{
    QList<QPair<unsigned long, QString>> numbers;
    // arg(i, 2, 10, '0') pads the index to two digits, so i = 3 gives "+4930100003": every number
    // differs and all have the same length.
    for (int i = 0; i < GetParam().numbers; ++i)
        numbers << qMakePair(MOBILE, QStringLiteral("+49301000%1").arg(i, 2, 10, QLatin1Char('0')));
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", numbers)));
    // The height grows with the rows: 134 for one or two numbers, 135 for three, 297 for twelve,
    // and stops at 300 from thirteen on.
    EXPECT_EQ(card->size(), QSize(322, GetParam().height));
    EXPECT_EQ(card->maximumSize(), QSize(322, GetParam().height));
    // Even past the height cap, with 20 numbers, every number still gets its button.
    EXPECT_EQ(numberButtons().size(), GetParam().numbers);
    // The reported popout height follows the card's contents rect, 12 less than its height.
    EXPECT_EQ(controller->getContactPopoutHeight(), card->contentsRect().height() - 12);
}

// The cases straddle the cap: 12 and 13 numbers on either side of it, 20 well beyond.
INSTANTIATE_TEST_SUITE_P(Numbers, CardHeight,
                         ::testing::Values(Height{1, 134}, Height{2, 134}, Height{3, 135}, Height{12, 297},
                                           Height{13, 300}, Height{20, 300}),
                         [](const auto& info) { return std::to_string(info.param.numbers) + "Numbers"; });

// ---------------------------------------------------------------------------
// The number rows.

TEST_F(CardTest, TheStarMarksThePreferredNumberOnlyAndOnlyWithSeveralNumbers)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    // With a single number no star labels are built at all, not merely hidden ones.
    EXPECT_TRUE(starLabels().isEmpty());

    controller->showItem(phoneRow(makeEntry(
        "Erin", "Stone", {{HOME, "+4930111111"}, {WORK | PREFERRED, "+4930333333"}, {MOBILE, "+4917222222"}})));
    const auto stars = starLabels();
    // With several numbers each row gets a star label, three here.
    ASSERT_EQ(stars.size(), 3);
    // Only the preferred row, the second (WORK | PREFERRED), shows its star.
    EXPECT_EQ(QList<bool>({stars[0]->isHidden(), stars[1]->isHidden(), stars[2]->isHidden()}),
              QList<bool>({true, false, true}));
    const auto types = typeLabels();
    ASSERT_EQ(types.size(), 3);
    // The preferred row's type label also carries checked = true, the others false.
    EXPECT_EQ(QList<bool>({types[0]->property("checked").toBool(), types[1]->property("checked").toBool(),
                           types[2]->property("checked").toBool()}),
              QList<bool>({false, true, false}));
}

TEST_F(CardTest, ShowingAnotherEntryReplacesTheRows)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}})));
    controller->showItem(phoneRow(makeEntry("Finn", "Lake", {{WORK, "+4930444444"}})));
    const auto buttons = numberButtons();
    // One button, not three: the earlier entry's rows are removed rather than kept beside the new
    // ones.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("+4930444444"));
    EXPECT_EQ(card->lblPhoneEntryName->text(), QStringLiteral("Finn Lake"));
}

TEST_F(CardTest, EachNumberButtonKeepsItsPlaceInTheEntry)
{
    controller->showItem(phoneRow(
        makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}, {WORK, "+4930333333"}})));
    const auto buttons = numberButtons();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < buttons.size(); ++i) {
        // NUMBER_INDEX_PROPERTY holds the row's position in the entry, 0, 1, 2 here; the click
        // tests below show the call is chosen by this index.
        EXPECT_EQ(buttons[i]->property(ContactPopoutWidgetController::NUMBER_INDEX_PROPERTY).toInt(), i);
        // Each number shows as a flat button with a pointing-hand cursor.
        EXPECT_TRUE(buttons[i]->isFlat());
        EXPECT_EQ(buttons[i]->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(CardTest, ANumberClickCallsThatNumberWhateverTheButtonsText)
{
    const auto entry = makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}});
    controller->showItem(phoneRow(entry));
    // Each notifyCallStarted carries the number first and the display name second.
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    auto buttons = numberButtons();
    ASSERT_EQ(buttons.size(), 2);

    // Looked up by its text, the second button would now call the first number.
    buttons[1]->setText(QStringLiteral("+4930111111"));
    // The second button now reads like the first number, yet it calls the mobile number: its
    // stored index decides, not its text.
    buttons[1]->click();
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(calls[0][0].toString(), QStringLiteral("+4917222222"));
    // The name sits between U+2068 and U+2069, Unicode's first-strong-isolate and pop-isolate
    // marks, followed by the number's type in parentheses.
    EXPECT_EQ(calls[0][1].toString(), QStringLiteral("\u2068Erin Stone\u2069 (Mobile)"));

    buttons[0]->setText(QStringLiteral("nothing like a number"));
    // A text that is no number at all still calls the home number at place 0.
    buttons[0]->click();
    ASSERT_EQ(calls.count(), 2);
    EXPECT_EQ(calls[1][0].toString(), QStringLiteral("+4930111111"));
}

TEST_F(CardTest, TwoNumbersOfTheSameTextAreCalledEachByItsOwnButton)
{
    const auto entry = makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {WORK, "+4930111111"}});
    controller->showItem(phoneRow(entry));
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    const auto buttons = numberButtons();
    ASSERT_EQ(buttons.size(), 2);
    // Both numbers read "+4930111111"; only the index tells them apart, and the second button
    // calls the Work one.
    buttons[1]->click();
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(calls[0][1].toString(), QStringLiteral("\u2068Erin Stone\u2069 (Work)"));
}

TEST_F(CardTest, ANumberTheEntryNoLongerHoldsAtThatPlaceIsNotCalled)
{
    const auto entry = makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}});
    controller->showItem(phoneRow(entry));
    QSignalSpy calls(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    const auto buttons = numberButtons();
    ASSERT_EQ(buttons.size(), 2);
    // The first number leaves the entry: the second button's place now
    // holds nothing, the first button's place the other number.
    entry->removePhonebookNumber(entry->getPhonebookNumbers().first());
    // Place 1 is now past the end of the entry's numbers.
    buttons[1]->click();
    // Place 0 holds a number again, but not the one this button was built for, and no call starts
    // from either click.
    buttons[0]->click();
    EXPECT_EQ(calls.count(), 0);
}

TEST_F(CardTest, NumberTextsShowAsTheyAre)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+49 & 30"}})));
    // One button for the one number; its text is checked below.
    const auto buttons = numberButtons();
    ASSERT_EQ(buttons.size(), 1);
    // "&" would mark a mnemonic and vanish from the shown text.
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("+49 && 30"));
}

// ---------------------------------------------------------------------------
// Texts from outside stay text.

TEST_F(CardTest, NamesNumbersTypesAndRatesArePlainText)
{
    // Turns on the paid-call route, without which no rate column is built (see the test further
    // down).
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    const QString markup = QStringLiteral("<b>x</b>");
    // An empty first name leaves the last name alone, with no leading space: the label must read
    // exactly the markup.
    controller->showItem(phoneRow(makeEntry(QString(), markup, {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}})));
    EXPECT_EQ(card->lblPhoneEntryName->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->lblPhoneEntryName->text(), markup);
    ASSERT_EQ(typeLabels().size(), 2);
    ASSERT_EQ(rateLabels().size(), 2);
    // Type and rate labels together, two of each for the two numbers.
    for (QLabel* label : typeLabels() + rateLabels())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // A contact whose name and personal message are both the markup, with no capabilities.
    controller->showItem(contactRow(makeContact("bob@velmora.com", markup, "both", "chat", 0, markup)));
    const auto* panel = card->contactStatus;
    // All four plain labels of the contact panel must keep PlainText, named by objectName when one
    // fails.
    for (QLabel* label : {panel->lblName, panel->lblShortUsername, panel->lblLongUsername, panel->lblPresence})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    // The name shows the tags themselves, not a bold "x".
    EXPECT_EQ(panel->lblName->text(), markup);
    // The message is rich text made of the escaped message: it reads as typed.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(panel->lblPersonalMessage->text()).toPlainText(), markup);
    // Shown literally, the name is wider than the bold "x" alone.
    EXPECT_GT(panel->lblName->sizeHint().width(),
              QFontMetrics(panel->lblName->font()).horizontalAdvance(QStringLiteral("xxx")));
}

TEST_F(CardTest, ALongNameIsElidedOnTheRightInTheCardsFont)
{
    // 80 wide letters, far more than the label can hold.
    const QString name = QString(80, QLatin1Char('W'));
    controller->showItem(phoneRow(makeEntry(QString(), name, {{HOME, "+4930111111"}})));
    const QString shown = card->lblPhoneEntryName->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("WWW")));
    // U+2026 is the single-character horizontal ellipsis the elision ends with.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // Measured in the card's font: the cut text fits in 225 pixels, inside the label's fixed
    // width.
    EXPECT_LE(QFontMetrics(card->font()).horizontalAdvance(shown), 225);
    // The label's width is fixed at 235, minimum and maximum alike.
    EXPECT_EQ(card->lblPhoneEntryName->minimumWidth(), 235);
    EXPECT_EQ(card->lblPhoneEntryName->maximumWidth(), 235);
}

// With the shipped style sheet the name label draws in a bold font larger
// than the card's own: a long name is cut to the label's width in the font
// the label draws it in, so it is never clipped without its ellipsis.
TEST_F(CardTest, ALongNameIsCutInTheFontOfItsLabel)
{
    // Kept for the whole test, so the shipped style sheet is in force while the card lays out the
    // name.
    ui_test::ShippedLook look;
    const QString name = QString(80, QLatin1Char('W'));
    controller->showItem(phoneRow(makeEntry(QString(), name, {{HOME, "+4930111111"}})));
    const QLabel* label = card->lblPhoneEntryName;
    // ASSERT, not EXPECT: if the style sheet did not make the font bold, the width checks below
    // would prove nothing about the label's own font.
    ASSERT_TRUE(label->font().bold()) << "the style sheet's font for the name";
    const QString shown = label->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("WWW")));
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    // The label's font, not the card's, which is where this test differs from the one above.
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(shown), 225);
    // As much of the name as fits: one letter more would not.
    const QString longer = shown.left(shown.size() - 1) + QLatin1Char('W') + QChar(0x2026);
    EXPECT_GT(metrics.horizontalAdvance(longer), 225);
}

// ---------------------------------------------------------------------------
// Paid-call rates of the numbers.

struct RateText {
    // Names the case in the test name and in PrintTo.
    const char* name;
    const char* currency;
    // Given to the fake service in hundredths; 7 is shown as 0.07.
    int amount;
    // The exact text the rate label must then read.
    const char* text;
};

void PrintTo(const RateText& rate, std::ostream* out)
{
    *out << rate.name;
}

// One fake rate service per test; it records the numbers asked for and answers one when told to.
class CardRates : public CardTest, public ::testing::WithParamInterface<RateText>
{
protected:
    RateService rates;
};

TEST_P(CardRates, ArriveAfterShowingAndRebuildTheRows)
{
    // Without this setting no rate labels exist to check.
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}})));
    auto labels = rateLabels();
    ASSERT_EQ(labels.size(), 2);
    // Before any answer both rate labels are empty.
    EXPECT_EQ(labels[0]->text(), QString());
    EXPECT_EQ(labels[1]->text(), QString());

    // The card's timers ask for each number's rate.
    const QStringList both{QStringLiteral("+4930111111"), QStringLiteral("+4917222222")};
    // Waits until both numbers are asked for, in the entry's order, with a timeout scaled for slow
    // machines.
    ASSERT_TRUE(QTest::qWaitFor([this, &both] { return rates.askedNumbers() == both; }, test_support::scaled(2000)));

    // Only the mobile number, the second row, gets an answer.
    rates.answer(QStringLiteral("+4917222222"), QString::fromLatin1(GetParam().currency), GetParam().amount);
    // Fetched again after the answer, since the answer rebuilds the rows and the earlier labels
    // need not be the current ones.
    labels = rateLabels();
    ASSERT_EQ(labels.size(), 2);
    // The home number, still unanswered, keeps an empty label.
    EXPECT_EQ(labels[0]->text(), QString());
    EXPECT_EQ(labels[1]->text(), QString::fromLatin1(GetParam().text));
    // A filled rate label carries the rateLabel property.
    EXPECT_TRUE(labels[1]->property("rateLabel").toBool());
}

// Amounts are hundredths of the currency per minute: 7 gives "EUR0.07/m", 1234 gives "USD12.34/m",
// 0 gives "GBP0.00/m"; an empty currency leaves a single space.
INSTANTIATE_TEST_SUITE_P(Answers, CardRates,
                         ::testing::Values(RateText{"SevenCents", "EUR", 7, "EUR0.07/m"},
                                           RateText{"Euros", "USD", 1234, "USD12.34/m"},
                                           RateText{"Free", "GBP", 0, "GBP0.00/m"},
                                           RateText{"NoCurrency", "", 7, " "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardTest, WithoutThePaidCallRouteNoRateColumnIsBuilt)
{
    // A rate service exists, so the missing column comes from the unset paid-call setting alone.
    RateService rates;
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    EXPECT_TRUE(rateLabels().isEmpty());
    // The number itself is still shown, only the rate column is left out.
    EXPECT_EQ(numberButtons().size(), 1);
}

TEST_F(CardTest, ANumberWithItsRateIsNotAskedAgain)
{
    RateService rates;
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    const auto row = phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE, "+4917222222"}}));
    controller->showItem(row);
    // Both numbers are asked for on the first showing.
    ASSERT_TRUE(QTest::qWaitFor([&rates] { return rates.askedNumbers().size() == 2; }, test_support::scaled(2000)));
    // 9 hundredths gives "EUR0.09/m" on the home row.
    rates.answer(QStringLiteral("+4930111111"), QStringLiteral("EUR"), 9);
    ASSERT_EQ(rateLabels().size(), 2);
    EXPECT_EQ(rateLabels()[0]->text(), QStringLiteral("EUR0.09/m"));

    // Shown again, only the number still without rate is asked for.
    rates.sent.clear();
    controller->showItem(row);
    // Waits for the second showing's first request before checking what was asked.
    ASSERT_TRUE(QTest::qWaitFor([&rates] { return !rates.sent.empty(); }, test_support::scaled(2000)));
    // The home number already has its rate, so only the mobile number is asked for again.
    EXPECT_EQ(rates.askedNumbers(), QStringList{QStringLiteral("+4917222222")});
    // The earlier label stays filled while the other rate is pending.
    EXPECT_EQ(rateLabels()[0]->text(), QStringLiteral("EUR0.09/m"));
    // 12 hundredths fills the mobile row with "EUR0.12/m".
    rates.answer(QStringLiteral("+4917222222"), QStringLiteral("EUR"), 12);
    EXPECT_EQ(rateLabels()[1]->text(), QStringLiteral("EUR0.12/m"));
}

TEST_F(CardTest, AContactAsksForNoRate)
{
    RateService rates;
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    // A contact row, with the paid-call route on and a rate service ready.
    controller->showItem(bobOnline());
    // The zero-interval timers fire on the next passes of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Not one rate request went out for a contact.
    EXPECT_TRUE(rates.sent.empty());
    EXPECT_EQ(card->stackPage->currentWidget(), card->pageContact);
}

// ---------------------------------------------------------------------------
// The side of the main window the card stands on.

struct Side {
    // The case's name in the test name and in PrintTo.
    const char* name;
    // True puts the card on the main window's left.
    bool left;
};

// Prints "Left" or "Right" in failure messages.
void PrintTo(const Side& side, std::ostream* out)
{
    *out << side.name;
}

// Adds the Side parameter to the CardTest fixture.
class CardSide : public CardTest, public ::testing::WithParamInterface<Side>
{
};

TEST_P(CardSide, PutsMoreAtTheOuterEdgeAndChatAndCallNextToTheMainWindow)
{
    const bool left = GetParam().left;
    controller->showItem(bobOnline());
    // Flips to the other side first and then back, so the test sees a real change and not just the
    // starting side, which is the right (see the construction test).
    controller->changeSide(!left);
    controller->changeSide(left);
    // Shown, because isVisible and the mapped button positions below need a laid-out, visible
    // window.
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));

    EXPECT_EQ(controller->isLeftSide(), left);
    const QString side = left ? QStringLiteral("left") : QStringLiteral("right");
    // All three buttons carry "left" or "right" in their side property.
    for (QPushButton* button : {card->btnMore, card->btnChat, card->btnCall})
        EXPECT_EQ(button->property("side").toString(), side) << button->objectName().toStdString();
    // Only the outer spacer is visible: the left one on the left side, the right one on the right.
    EXPECT_EQ(card->wdgSpacerLeft->isVisible(), left);
    EXPECT_EQ(card->wdgSpacerRight->isVisible(), !left);
    // More is moved into that visible outer spacer.
    EXPECT_EQ(card->btnMore->parentWidget(), left ? card->wdgSpacerLeft : card->wdgSpacerRight);
    EXPECT_TRUE(card->btnMore->isVisible());

    // The button's x in the card's own coordinates.
    const auto x = [this](QWidget* widget) { return widget->mapTo(card, QPoint(0, 0)).x(); };
    const int more = x(card->btnMore);
    const int chat = x(card->btnChat);
    const int callRight = x(card->btnCall) + card->btnCall->width();
    // Left side: More near the card's left edge, before Chat, and Call's right edge within 20
    // pixels of the card's right edge.
    if (left) {
        EXPECT_LT(more, chat);
        EXPECT_GT(callRight, card->width() - 20);  // Call at the right edge
        EXPECT_LT(more, 20);
    } else {
        EXPECT_GT(more, callRight);
        EXPECT_LT(chat, 20);  // Chat at the left edge
        EXPECT_GT(more + card->btnMore->width(), card->width() - 20);
    }
    card->hide();
}

INSTANTIATE_TEST_SUITE_P(Sides, CardSide, ::testing::Values(Side{"Left", true}, Side{"Right", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Buttons.

TEST_F(CardTest, ChatOpensTheContactsChatInTheRegistry)
{
    controller->showItem(bobOnline());
    // Watches the chat controller's singleton for chat requests.
    QSignalSpy chats(desktop_ui::ChatWindowController::getInstance(),
                     &desktop_ui::ChatWindowController::notifyChatRequested);
    // A real mouse click on the button, not a direct slot call.
    QTest::mouseClick(card->btnChat, Qt::LeftButton);
    ASSERT_EQ(chats.count(), 1);
    // The request carries the contact's bare address.
    EXPECT_EQ(chats[0][0].toString(), QStringLiteral("bob@velmora.com"));
    // The controller also records the chat among its requested ones.
    EXPECT_EQ(desktop_ui::ChatWindowController::getInstance()->requestedChats().last(),
              QStringLiteral("bob@velmora.com"));
}

TEST_F(CardTest, ChatDoesNothingForAPhoneEntry)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    QSignalSpy chats(desktop_ui::ChatWindowController::getInstance(),
                     &desktop_ui::ChatWindowController::notifyChatRequested);
    // The slot is called directly, because an entry's Chat button is hidden; for an entry it must
    // request nothing.
    controller->onChatClicked();
    EXPECT_EQ(chats.count(), 0);
}

TEST_F(CardTest, CallCallsTheContactOrTheEntrysPreferredNumber)
{
    auto* calls = &calls_testing::callWorld().manager;
    // A contact call and a number call are told apart by two different signals of the call
    // manager.
    QSignalSpy contactCalls(calls, &calls_testing::RecordingCallManager::notifySingleCallStarted);
    QSignalSpy numberCalls(calls, &calls_testing::RecordingCallManager::notifyCallStarted);

    controller->showItem(bobOnline());
    QTest::mouseClick(card->btnCall, Qt::LeftButton);
    ASSERT_EQ(contactCalls.count(), 1);
    // The contact call carries the contact's bare address, and no number call starts.
    EXPECT_EQ(contactCalls[0][0].toString(), QStringLiteral("bob@velmora.com"));
    EXPECT_EQ(numberCalls.count(), 0);

    // Two numbers, the second marked preferred.
    controller->showItem(phoneRow(
        makeEntry("Erin", "Stone", {{HOME, "+4930111111"}, {MOBILE | PREFERRED, "+4917222222"}})));
    QTest::mouseClick(card->btnCall, Qt::LeftButton);
    ASSERT_EQ(numberCalls.count(), 1);
    // Call starts the preferred mobile number, not the first in the entry.
    EXPECT_EQ(numberCalls[0][0].toString(), QStringLiteral("+4917222222"));
    // The contact-call count stays at the one from before.
    EXPECT_EQ(contactCalls.count(), 1);
}

TEST_F(CardTest, ThePhonePictureOpensTheEntrysReadOnlyProfile)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    // The entry's picture shows a pointing-hand cursor, as a clickable label does.
    EXPECT_EQ(card->lblPhoneAvatar->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(card->lblPhoneAvatar, Qt::LeftButton);
    // The click opens the entry's profile read-only, as the profile testing helper records it.
    EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("entry:read-only")});
    desktop_ui::ProfileWindowController::getInstance()->onSessionEnded(error_codes::SessionEndedCause(0));
}

// ---------------------------------------------------------------------------
// The More menu.

// A row whose menu records what the card removes from it.
class RecordingMenu : public desktop_ui::SafeMenu
{
public:
    // One action per type 2, 4 and 32, labelled "type N" and kept by type, so a removal can be
    // matched and traced.
    explicit RecordingMenu(QWidget* parent)
        : SafeMenu(parent)
    {
        for (int type : {2, 4, 32}) {
            QAction* action = addAction(QStringLiteral("type %1").arg(type));
            actions.insert(type, action);
        }
    }
    // Records every type the card asks to remove, in order; a type already taken has no action
    // left, so asking again records it but removes nothing.
    void remAction(const SafeMenu::ActionType& type) override
    {
        removed << static_cast<int>(type);
        if (QAction* action = actions.take(static_cast<int>(type)))
            removeAction(action);
    }
    // The types asked for, in call order.
    QList<int> removed;
    // The actions still in the menu, by type.
    QMap<int, QAction*> actions;
};

// A contact row whose menu is a RecordingMenu, or none, so the tests see what the card asks of the
// row's menu.
class MenuRow : public ContactListItemBase
{
public:
    // The row has no parent item or model; the contact is fixed to a subscribed bob with presence
    // "chat".
    explicit MenuRow(bool withMenu)
        : ContactListItemBase(nullptr, 0, nullptr)
        , m_withMenu(withMenu)
        , m_contact(makeContact("bob@velmora.com", "Bob", "both", "chat"))
    {
    }
    // Both type() and the TYPE_ROLE data report a contact item, so the card treats the row as a
    // contact.
    int type() const override { return desktop_ui::CONTACT_ITEM_TYPE; }
    QVariant data(int role) const override
    {
        return role == desktop_ui::TYPE_ROLE ? QVariant(desktop_ui::CONTACT_ITEM_TYPE) : QVariant();
    }
    std::shared_ptr<roster::Contact> getContact() override { return m_contact; }
    // Records each parent it is asked for; without a menu it returns null, otherwise a new
    // RecordingMenu parented to that widget and remembered in made.
    QSharedPointer<QMenu> getMenu(QWidget* parent) override
    {
        parents << parent;
        if (!m_withMenu)
            return nullptr;
        auto* menu = new RecordingMenu(parent);
        made = menu;
        return QSharedPointer<QMenu>(menu);
    }
    // Every parent getMenu was called with, in order.
    QList<QWidget*> parents;
    // A QPointer, so it turns null once the menu is deleted; the tests use this to see when the
    // card lets it go.
    QPointer<RecordingMenu> made;

private:
    bool m_withMenu;
    std::shared_ptr<roster::Contact> m_contact;
};

TEST_F(CardTest, MoreHoldsTheRowsMenuWithoutChatAndCall)
{
    auto row = std::make_shared<MenuRow>(true);
    controller->showItem(row);
    // The menu was built while the row was shown.
    ASSERT_TRUE(row->made);
    // The menu was asked for once, with the More button as its parent.
    EXPECT_EQ(row->parents, QList<QWidget*>{card->btnMore});
    // The card removes exactly two types, 4 and then 2, in that order.
    EXPECT_EQ(row->made->removed, (QList<int>{4, 2}));
    // The same menu hangs on the More button and is what the controller reports.
    EXPECT_EQ(card->btnMore->menu(), row->made.data());
    EXPECT_EQ(controller->getMoreMenu().data(), row->made.data());
    QStringList texts;
    for (QAction* action : card->btnMore->menu()->actions())
        texts << action->text();
    // Only the type 32 action is left for the user.
    EXPECT_EQ(texts, QStringList{QStringLiteral("type 32")});

    // The next row's menu takes its place; the earlier one is released.
    QPointer<RecordingMenu> earlier = row->made;
    auto next = std::make_shared<MenuRow>(true);
    controller->showItem(next);
    // Showing the next row deletes the earlier menu.
    EXPECT_TRUE(earlier.isNull());
    EXPECT_EQ(card->btnMore->menu(), next->made.data());
}

TEST_F(CardTest, AContactsRealMenuLacksStartChatAndCall)
{
    controller->showItem(bobOnline());
    ASSERT_NE(card->btnMore->menu(), nullptr);
    // A real contact row hands over a ContactActionMenu.
    EXPECT_NE(qobject_cast<desktop_ui::ContactActionMenu*>(card->btnMore->menu()), nullptr);
    for (QAction* action : card->btnMore->menu()->actions()) {
        // Checked by the English texts of the actions.
        EXPECT_NE(action->text(), QStringLiteral("Start Chat"));
        EXPECT_NE(action->text(), QStringLiteral("Call"));
    }

    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    ASSERT_NE(card->btnMore->menu(), nullptr);
    // A phone entry hands over a PhoneItemActionMenu instead, also without Call.
    EXPECT_NE(qobject_cast<desktop_ui::PhoneItemActionMenu*>(card->btnMore->menu()), nullptr);
    for (QAction* action : card->btnMore->menu()->actions())
        EXPECT_NE(action->text(), QStringLiteral("Call"));
}

TEST_F(CardTest, ARowWithoutMenuLeavesMoreWithoutOne)
{
    controller->showItem(std::make_shared<MenuRow>(true));
    ASSERT_NE(card->btnMore->menu(), nullptr);
    // Collects log output from here on.
    ui_test::LogCapture log;
    controller->showItem(std::make_shared<MenuRow>(false));
    // The earlier menu does not linger: More ends up with none.
    EXPECT_EQ(card->btnMore->menu(), nullptr);
    EXPECT_TRUE(controller->getMoreMenu().isNull());
    // The null menu is also reported in the log.
    EXPECT_TRUE(log.text().contains(QStringLiteral("setMoreMenu: moreMenu is null"))) << log.text().toStdString();
}

TEST_F(CardTest, TheCardStaysWhileItsMoreMenuIsOpen)
{
    auto row = std::make_shared<MenuRow>(true);
    controller->showItem(row);
    // Away from the pointer: the card alone does not hold itself open.
    QCursor::setPos(QPoint(5, 5));
    // Placed well clear of the pointer at (5, 5).
    card->move(300, 300);
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    // Neither the pointer nor a menu holds the card open yet.
    EXPECT_FALSE(controller->needToKeepShowingPopout());
    // Opened at the card's top-left corner.
    row->made->popup(card->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&row] { return row->made->isVisible(); }, test_support::scaled(2000)));
    // An open More menu keeps the popout showing.
    EXPECT_TRUE(controller->needToKeepShowingPopout());
    row->made->hide();
    // Once the menu is hidden the card is free to close again.
    EXPECT_FALSE(controller->needToKeepShowingPopout());
    card->hide();
}

TEST_F(CardTest, TheMenuOutlivesACardTheMainWindowDeleted)
{
    auto row = std::make_shared<MenuRow>(true);
    controller->showItem(row);
    // Deleted behind the controller's back.
    delete card;  // as the popout window does with its central widget
    // The controller sees the card is gone and reports no widget.
    EXPECT_EQ(controller->getWidget(), nullptr);
    // The menu does not die with the card.
    EXPECT_FALSE(row->made.isNull());
    // Showing another row has nothing to act on and changes nothing.
    controller->showItem(bobOnline());  // ignored without a card
    EXPECT_FALSE(controller->needToKeepShowingPopout());
    controller.reset();
    // Destroying the controller is what finally deletes the menu.
    EXPECT_TRUE(row->made.isNull());
}

// ---------------------------------------------------------------------------
// Construction.

TEST(CardConstruction, WithoutACardTheControllerStaysInert)
{
    ui_test::LogCapture log;
    // A controller built without a card.
    ContactPopoutWidgetController controller(nullptr);
    EXPECT_EQ(controller.getWidget(), nullptr);
    // Each call below must do nothing and not crash.
    controller.showItem(bobOnline());
    controller.changeSide(true);
    controller.setCompactMode(true);
    EXPECT_FALSE(controller.needToKeepShowingPopout());
    // Building it without a widget is reported in the log.
    EXPECT_TRUE(log.text().contains(QStringLiteral("ContactPopoutWidgetControllerBase: Widget was null")));
}

TEST(CardConstruction, TheFormStartsOnThePhonePageWithItsTexts)
{
    // Made with new: the controller below takes it over and deletes it.
    auto* card = new ContactPopoutWidget(nullptr);
    EXPECT_EQ(card->stackPage->currentWidget(), card->pagePhone);
    EXPECT_EQ(card->btnMore->text(), QStringLiteral("More"));
    EXPECT_EQ(card->btnChat->text(), QStringLiteral("Chat"));
    EXPECT_EQ(card->btnCall->text(), QStringLiteral("Call"));
    // The form's own limits, before any controller touches them: 320 wide, 119 to 230 high.
    EXPECT_EQ(card->minimumSize(), QSize(320, 119));
    EXPECT_EQ(card->maximumSize(), QSize(320, 230));
    EXPECT_TRUE(card->updatesEnabled());
    // Every child also has updates enabled, named by objectName when one does not.
    for (QWidget* child : card->findChildren<QWidget*>())
        EXPECT_TRUE(child->updatesEnabled()) << child->objectName().toStdString();

    // The controller fixes the size, and owns the card from now on.
    QPointer<ContactPopoutWidget> watched(card);
    {
        ContactPopoutWidgetController controller(card);
        // The controller fixes the size at 322 by 134.
        EXPECT_EQ(card->minimumSize(), QSize(322, 134));
        EXPECT_EQ(card->maximumSize(), QSize(322, 134));
        EXPECT_EQ(controller.getWidget(), card);
        EXPECT_EQ(controller.getContactPopoutWidth(), 322);
        // A new controller starts on the right side, and More's side property says so.
        EXPECT_FALSE(controller.isLeftSide());
        EXPECT_EQ(card->btnMore->property("side").toString(), QStringLiteral("right"));
    }
    // The controller's destructor deleted the card.
    EXPECT_TRUE(watched.isNull());
}

TEST_F(CardTest, ALanguageChangeRetranslatesTheButtonsAndKeepsTheEntrysName)
{
    controller->showItem(phoneRow(makeEntry("Erin", "Stone", {{HOME, "+4930111111"}})));
    // A stale text, to see that the retranslation really rewrites it.
    card->btnChat->setText(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    // Sent straight to the card, as a language switch would send it.
    QCoreApplication::sendEvent(card, &change);
    // The button reads its translated text again.
    EXPECT_EQ(card->btnChat->text(), QStringLiteral("Chat"));
    // The entry's name, not a translated text, survives the retranslation.
    EXPECT_EQ(card->lblPhoneEntryName->text(), QStringLiteral("Erin Stone"));
}

TEST(CardOfTheContactList, IsThisCardInNormalMode)
{
    // The contact list controller's own singleton and its popout controller, not a test fixture.
    auto* popout = desktop_ui::ContactListController::getInstance()->getPopoutController();
    ASSERT_NE(popout, nullptr);
    // qobject_cast yields null if the popout's widget is some other type than the card.
    auto* card = qobject_cast<ContactPopoutWidget*>(popout->getWidget());
    ASSERT_NE(card, nullptr);
    // The real card runs in normal mode, with the 36-pixel header.
    EXPECT_EQ(card->wdgHeader->maximumHeight(), 36);
    EXPECT_EQ(popout->getContactPopoutWidth(), 322);
}

} // namespace
