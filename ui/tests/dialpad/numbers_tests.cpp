// The number widgets offscreen: country detection by calling code over the
// shipped country list, the phone-number types, the number entry, the
// phone-book number row and the invalid-number dialog.
#include "calltesting.h"

#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "session_manager/sessionmanager.h"
#include "ui/calls/flagdetection.h"
#include "ui/calls/invalidphonenumber.h"
#include "ui/calls/phonehelper.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/toolkit/countrycodelist.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using desktop_ui::CountryCodeList;
using desktop_ui::FlagDetection;
using desktop_ui::PhoneHelper;
using desktop_ui::PhoneNumberDetailWidget;
using desktop_ui::PhoneNumberEntryWidget;

namespace {

// Spanish for the number types, loaded before anything asks for them.
class SpanishTypes : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Only texts looked up in the PhoneTypeDescriptionHelper context get Spanish. Any other
        // context returns a null QString, which Qt takes as "not translated" and passes on to the
        // next translator or the source text.
        if (qstrcmp(context, "PhoneTypeDescriptionHelper") != 0)
            return QString();
        // Built once, on the first call. The keys are the English source texts exactly as passed
        // in, so a source text that differs even in case or spacing finds nothing.
        static const QHash<QString, QString> words{{QStringLiteral("Mobile"), QStringLiteral("Móvil")},
                                                   {QStringLiteral("Home"), QStringLiteral("Casa")},
                                                   {QStringLiteral("Work"), QStringLiteral("Trabajo")},
                                                   {QStringLiteral("Other"), QStringLiteral("Otro")},
                                                   {QStringLiteral("Assistant"), QStringLiteral("Asistente")},
                                                   {QStringLiteral("Mobile (Home)"), QStringLiteral("Móvil (Casa)")}};
        // An unknown source text gives a default, null QString, so it falls through like a foreign
        // context.
        return words.value(QString::fromUtf8(source));
    }
    // A QTranslator reports itself empty when nothing is loaded, and this one never loads a file.
    // Overriding this makes it count as a translator that holds texts.
    bool isEmpty() const override { return false; }
};

// Registered with gtest as a global environment. SetUp runs once before the first test of the run,
// and TearDown runs once after the last.
class SpanishEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Installed before the call world is built and before any test runs. Every later translate
        // call in the run can then reach it, including those made while calls_testing::callWorld()
        // builds its objects.
        QCoreApplication::installTranslator(&m_translator);
        // Reached here so the call world exists before the first test; the dialog tests use its
        // manager later.
        calls_testing::callWorld();
    }
    // The translator is removed before it is destroyed with the environment, so the application
    // never keeps a pointer to a dead translator.
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }

private:
    // A member of the environment, so it lives for the whole run.
    SpanishTypes m_translator;
};

// Runs during static initialisation. gtest takes ownership of the new environment; the variable
// exists only to force the call.
const auto* const spanishEnvironment = ::testing::AddGlobalTestEnvironment(new SpanishEnvironment);

// The row of a country of the shipped list in the country model.
int rowOf(const QString& code)
{
    // The country model has one extra row 0 (the unknown country) ahead of the shipped list. So
    // list index i is model row i + 1, and the first country maps to row 1.
    const QList<CountryCodeList::Country> countries = CountryCodeList::getInstance()->getCountries();
    for (int index = 0; index < countries.size(); ++index) {
        if (countries.at(index).code == code)
            return index + 1;
    }
    // An unknown code gives -1. Passed to QComboBox::setCurrentIndex, that clears the selection
    // instead of picking a country.
    return -1;
}

QString codeOfRow(int row)
{
    const QList<CountryCodeList::Country> countries = CountryCodeList::getInstance()->getCountries();
    // The inverse of rowOf. Row 0, negative rows and rows past the list all give a null QString,
    // which compares equal to an expected empty code.
    return row >= 1 && row <= countries.size() ? countries.at(row - 1).code : QString();
}

// ------------------------------------------------------------ detection

struct DetectionCase {
    const char* digits;
    // The country code the number should detect.
    const char* code; // "" for no country
};

// All parameter cases share one detection tree, built once per suite instead of once per case.
class Detection : public ::testing::TestWithParam<DetectionCase>
{
protected:
    static void SetUpTestSuite()
    {
        tree = new FlagDetection;
        const QList<CountryCodeList::Country> countries = CountryCodeList::getInstance()->getCountries();
        // Guards against a truncated list. On failure the ASSERT returns from here before any
        // country is added.
        ASSERT_GE(countries.size(), 230);
        for (int index = 0; index < countries.size(); ++index)
            tree->addCountry(countries.at(index), index + 1);
    }
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }
    static FlagDetection* tree;
};

FlagDetection* Detection::tree = nullptr;

TEST_P(Detection, LongestCallingCodeOfTheShippedList)
{
    FlagDetection::Country country;
    const bool found = tree->getCountryForNumber(QString::fromLatin1(GetParam().digits), country);
    // Detection must succeed exactly when the case names a country. Cases with "" must report not
    // found.
    EXPECT_EQ(found, qstrlen(GetParam().code) > 0);
    if (found) {
        // The tree reports a model row, not a code, so the row is turned back into a code through
        // the shipped list.
        EXPECT_EQ(codeOfRow(country.row), QString::fromLatin1(GetParam().code));
        EXPECT_FALSE(country.name.isEmpty());
    }
}

// The cases pair numbers that share a calling code with different longer codes: 44 1534 is JE
// while 44 20 is GB, and 358 18 is AX while 358 9 is FI. A +1 number with an unlisted area such as
// 555, bare prefixes and the empty string all find nothing.
INSTANTIATE_TEST_SUITE_P(
    ShippedList, Detection,
    ::testing::Values(DetectionCase{"77012345678", "KZ"}, DetectionCase{"79161234567", "RU"},
                      DetectionCase{"441534123456", "JE"}, DetectionCase{"442079460000", "GB"},
                      DetectionCase{"35818123456", "AX"}, DetectionCase{"358912345", "FI"},
                      DetectionCase{"15551234567", ""}, DetectionCase{"1", ""}, DetectionCase{"16", ""},
                      DetectionCase{"3", ""}, DetectionCase{"", ""}, DetectionCase{"14162345678", "CA"},
                      DetectionCase{"12125551234", "US"}, DetectionCase{"31201234567", "NL"}));

// Builds a country for the tree tests. The code is the first two letters upper-cased, so "Alpha"
// gives "AL".
CountryCodeList::Country madeCountry(const QString& name, const QString& prefix, const QString& areas = QString())
{
    CountryCodeList::Country country;
    country.name = name;
    country.code = name.left(2).toUpper();
    country.prefix = prefix;
    // Only a null areas string leaves the areas unset. An empty but non-null string would still
    // create one area, with an empty code list.
    if (!areas.isNull())
        country.areas = std::make_shared<QList<CountryCodeList::CountryArea>>(
            QList<CountryCodeList::CountryArea>{CountryCodeList::CountryArea{QString(), areas}});
    return country;
}

TEST(DetectionTree, DuplicateCodeLastWinsAndChildrenSurvive)
{
    FlagDetection tree;
    // Alpha has calling code 9 with areas 12 and 34, giving codes 912 and 934.
    tree.addCountry(madeCountry(QStringLiteral("Alpha"), QStringLiteral("9"), QStringLiteral("12,34")), 1);
    // Beta and then Gamma claim the bare code 9, which Alpha already sits below.
    tree.addCountry(madeCountry(QStringLiteral("Beta"), QStringLiteral("9")), 2);
    tree.addCountry(madeCountry(QStringLiteral("Gamma"), QStringLiteral("9")), 3);
    // Delta's area list "1," splits into "1" and an empty entry. The empty entry makes 5 itself a
    // code as well as 51.
    tree.addCountry(madeCountry(QStringLiteral("Delta"), QStringLiteral("5"), QStringLiteral("1,")), 4);
    FlagDetection::Country out;
    // "9777" matches only the bare node 9. Three countries claimed that node, and the last one
    // added, Gamma at row 3, holds it.
    ASSERT_TRUE(tree.getCountryForNumber(QStringLiteral("9777"), out));
    EXPECT_EQ(out.row, 3);
    EXPECT_EQ(out.name, QStringLiteral("Gamma"));
    // The codes below the replaced node are still there.
    ASSERT_TRUE(tree.getCountryForNumber(QStringLiteral("9125"), out));
    EXPECT_EQ(out.row, 1);
    ASSERT_TRUE(tree.getCountryForNumber(QStringLiteral("934"), out));
    EXPECT_EQ(out.row, 1);
    // A trailing comma makes the bare prefix a code.
    ASSERT_TRUE(tree.getCountryForNumber(QStringLiteral("59"), out));
    // "59" has no 59 node, so it stops at 5, which the empty area made a code of Delta.
    EXPECT_EQ(out.row, 4);
    ASSERT_TRUE(tree.getCountryForNumber(QStringLiteral("51"), out));
    EXPECT_EQ(out.row, 4);
}

// ------------------------------------------------------------ number types

struct TypeCase {
    unsigned int type;
    const char* expected; // the Spanish text, or "Other" untranslated
};

class Types : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(Types, DescriptionWithSpanishLoaded)
{
    // Each number type is looked up with the Spanish translator installed. The expected text is
    // whatever the description helper yields after translation.
    EXPECT_EQ(PhoneHelper::getInstance()->getDescription(GetParam().type), QString::fromUtf8(GetParam().expected));
}

// The cases cover several types that map to the same word (16 and 144 are both "Móvil") and one
// combined description ("Mobile (Home)" for 24). Types 152, 160, 0 and 2048 come back as the
// English "Other" even though "Other" has a Spanish entry.
INSTANTIATE_TEST_SUITE_P(Table, Types,
                         ::testing::Values(TypeCase{16, "Móvil"}, TypeCase{144, "Móvil"}, TypeCase{136, "Casa"},
                                           TypeCase{640, "Trabajo"}, TypeCase{32, "Otro"}, TypeCase{152, "Other"},
                                           TypeCase{160, "Other"}, TypeCase{0, "Other"}, TypeCase{2048, "Other"},
                                           TypeCase{24, "Móvil (Casa)"}, TypeCase{129, "Asistente"}));

TEST(TypesClean, DropsOnlyTheFourSeparators)
{
    // "+31 (20) 123-45\t67/8.9" loses its space, parentheses and hyphen, giving
    // "+312012345\t67/8.9". Tab, slash and dot stay.
    QString number = QStringLiteral("+31 (20) 123-45\t67/8.9");
    // Cleans the string in place through the reference, rather than returning a copy.
    PhoneHelper::getInstance()->cleanNumber(number);
    EXPECT_EQ(number, QStringLiteral("+312012345\t67/8.9"));
    QString empty;
    PhoneHelper::getInstance()->cleanNumber(empty);
    EXPECT_TRUE(empty.isEmpty());
}

// ------------------------------------------------------------ entry

class Entry : public ::testing::Test
{
protected:
    // Each test gets a fresh parentless entry, owned by the fixture and destroyed after the test.
    void SetUp() override { entry = std::make_unique<PhoneNumberEntryWidget>(nullptr); }
    // Picks the country as a user would, through the combo index. An unknown code selects nothing
    // (index -1).
    void choose(const QString& code) { entry->cmbCountry->setCurrentIndex(rowOf(code)); }
    std::unique_ptr<PhoneNumberEntryWidget> entry;
};

struct ChoiceCase {
    const char* typed;
    const char* country;
    const char* result;
};

class EntryChoice : public Entry, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(EntryChoice, ChoosingACountryRewritesThePrefix)
{
    // The number is typed first, so choosing the country has to rewrite a prefix that is already
    // there.
    entry->setNumber(QString::fromLatin1(GetParam().typed));
    choose(QString::fromLatin1(GetParam().country));
    EXPECT_EQ(entry->getNumber(), QString::fromLatin1(GetParam().result));
    EXPECT_EQ(entry->getSelectedCountry().code, QString::fromLatin1(GetParam().country));
}

// "+44", "0044" and "0144" keep their international start and have only the calling code swapped.
// The national forms beginning 0, 1 or 8 lose that first digit and gain "+33". "612345678" just
// gains "+33", and an empty number becomes the bare "+31".
INSTANTIATE_TEST_SUITE_P(
    Table, EntryChoice,
    ::testing::Values(ChoiceCase{"+442079460000", "FR", "+332079460000"},
                      ChoiceCase{"00442079460000", "FR", "00332079460000"},
                      ChoiceCase{"01442079460000", "FR", "01332079460000"},
                      ChoiceCase{"0612345678", "FR", "+33612345678"}, ChoiceCase{"1612345678", "FR", "+33612345678"},
                      ChoiceCase{"8612345678", "FR", "+33612345678"}, ChoiceCase{"612345678", "FR", "+33612345678"},
                      ChoiceCase{"", "NL", "+31"}));

TEST_F(Entry, TypingShowsTheCountryAndLettersLockTheCombo)
{
    // The spy is attached before typing, so every emission of this test is counted.
    QSignalSpy changed(entry.get(), &PhoneNumberEntryWidget::numberChanged);
    entry->setNumber(QStringLiteral("+3120"));
    // Typing alone moves the combo to the detected country. No country is chosen by hand.
    EXPECT_EQ(entry->cmbCountry->currentIndex(), rowOf(QStringLiteral("NL")));
    EXPECT_EQ(entry->currentDialPrefix(), QStringLiteral("31"));
    // One setNumber gives one numberChanged; the combo following the number adds no second
    // emission.
    EXPECT_EQ(changed.count(), 1);
    entry->setNumber(QStringLiteral("+3120a"));
    // A letter makes the number undetectable. The combo falls back to row 0, the unknown country,
    // and is locked until the letter is gone.
    EXPECT_FALSE(entry->cmbCountry->isEnabled());
    EXPECT_EQ(entry->cmbCountry->currentIndex(), 0);
    EXPECT_EQ(entry->cmbCountry->toolTip(), QStringLiteral("Unknown country"));
    entry->setNumber(QStringLiteral("+3120"));
    EXPECT_TRUE(entry->cmbCountry->isEnabled());
}

TEST_F(Entry, SelectedNumberAndEmptiness)
{
    choose(QStringLiteral("NL"));
    // With NL chosen and nothing typed, the entry counts as empty.
    EXPECT_TRUE(entry->isEmpty());
    // An international start plus the chosen country's calling code, and nothing after it, still
    // counts as empty. "01" does not.
    entry->setNumber(QStringLiteral("0031"));
    EXPECT_TRUE(entry->isEmpty());
    entry->setNumber(QStringLiteral("01"));
    EXPECT_FALSE(entry->isEmpty());
    // A national number finds no country: it is called as typed.
    entry->setNumber(QStringLiteral("020 (123) 45-67"));
    EXPECT_FALSE(entry->isEmpty());
    EXPECT_EQ(entry->getSelectedNumber(), QStringLiteral("020 (123) 45-67"));
    // Choosing the country makes it international, separators dropped.
    choose(QStringLiteral("NL"));
    // Choosing NL drops the leading national 0 and adds "+31", but the displayed number keeps its
    // separators.
    EXPECT_EQ(entry->getNumber(), QStringLiteral("+3120 (123) 45-67"));
    EXPECT_EQ(entry->getSelectedNumber(), QStringLiteral("+31201234567"));
    entry->setNumber(QStringLiteral("+31 20 123"));
    EXPECT_EQ(entry->getSelectedNumber(), QStringLiteral("+3120123"));
}

struct ClearCase {
    const char* typed;
    bool keep;
    const char* result;
};

class EntryClear : public Entry, public ::testing::WithParamInterface<ClearCase>
{
};

TEST_P(EntryClear, KeepsTheStartAndPrefixOrNothing)
{
    // After typing, clearNumber with keep set leaves only the international start and calling
    // code. A national number ("0201234567") has neither, so it clears to nothing.
    entry->setNumber(QString::fromLatin1(GetParam().typed));
    entry->clearNumber(GetParam().keep);
    EXPECT_EQ(entry->getNumber(), QString::fromLatin1(GetParam().result));
    // Without keep, the combo goes back to row 0 as well as the text being emptied.
    if (!GetParam().keep)
        EXPECT_EQ(entry->cmbCountry->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EntryClear,
                         ::testing::Values(ClearCase{"+31201234567", true, "+31"},
                                           ClearCase{"0031201234567", true, "0031"},
                                           ClearCase{"0131201234567", true, "0131"},
                                           ClearCase{"0201234567", true, ""}, ClearCase{"+31201234567", false, ""}));

TEST_F(Entry, SecondEntrySharesTheModelAndTheBlackFlag)
{
    // A second entry built while the first still exists.
    PhoneNumberEntryWidget second(nullptr);
    // Both combos show the same model object, so the country list is built once and shared by
    // every entry.
    EXPECT_EQ(second.cmbCountry->model(), entry->cmbCountry->model());
    // One row more than the shipped list: row 0 is the unknown country.
    EXPECT_EQ(PhoneNumberEntryWidget::countryModel()->rowCount(), CountryCodeList::getInstance()->getCountries().size() + 1);
    // Changes the shared model's row 0. The icon therefore shows in every entry and stays for the
    // rest of the run.
    entry->setBlackUndefinedFlag();
    EXPECT_FALSE(PhoneNumberEntryWidget::countryModel()->item(0, 0)->icon().isNull());
}

// ------------------------------------------------------------ row

struct RowCase {
    const char* number;
    unsigned int type;
    bool preferred;
    unsigned int selected; // the type of the current item
    bool star;
    int items;
};

class RowShown : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(RowShown, TypeStarAndItems)
{
    // The row is built straight from a number, a type and the star flag, with no phone-book entry
    // involved.
    PhoneNumberDetailWidget row(nullptr, QString::fromLatin1(GetParam().number), GetParam().type, GetParam().preferred);
    // The selected item's data is the type it stands for, which can differ from the type passed
    // in.
    EXPECT_EQ(row.cmbNumberType->currentData().toUInt(), GetParam().selected);
    EXPECT_EQ(row.cmbNumberType->currentText(), PhoneHelper::getInstance()->getDescription(GetParam().selected));
    EXPECT_EQ(row.chkPrefered->isChecked(), GetParam().star);
    EXPECT_EQ(row.cmbNumberType->count(), GetParam().items);
    // The same type again selects the item it made.
    row.showNumberData(QString::fromLatin1(GetParam().number), GetParam().type, GetParam().preferred);
    EXPECT_EQ(row.cmbNumberType->count(), GetParam().items);
}

// An empty number with type 8 and the star shows type 16 and no star. Type 136 shows as 8 with the
// star, since 128 is the star part (see 512 and 640 below). Types 1 and 24 are outside the nine
// standard items, so each adds a tenth.
INSTANTIATE_TEST_SUITE_P(Table, RowShown,
                         ::testing::Values(RowCase{"", 8, true, 16, false, 9},
                                           RowCase{"+31201234567", 136, true, 8, true, 9},
                                           RowCase{"+31201234567", 1, false, 1, false, 10},
                                           RowCase{"+31201234567", 24, false, 24, false, 10}));

struct LengthCase {
    int length;
    bool valid;
};

class RowLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(RowLength, ComposedNumberOfAtMost64)
{
    PhoneNumberDetailWidget row(nullptr, QString(), 16, false);
    // Shown so that isVisible on the error label reflects the label itself; every widget of a
    // hidden window reports not visible.
    row.show();
    // "+" plus length - 1 fives makes a number exactly length characters long: 64 passes, 65
    // fails.
    row.wdgPhoneEntry->setNumber(QLatin1Char('+') + QString(GetParam().length - 1, QLatin1Char('5')));
    EXPECT_EQ(row.isValid(), GetParam().valid);
    // The error label is visible exactly when the row is invalid.
    EXPECT_EQ(row.lblError->isVisible(), !GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, RowLength, ::testing::Values(LengthCase{64, true}, LengthCase{65, false}));

TEST(Row, EmptyRowIsValid)
{
    PhoneNumberDetailWidget row(nullptr, QString(), 16, false);
    row.show();
    EXPECT_TRUE(row.isValid());
    EXPECT_FALSE(row.lblError->isVisible());
}

TEST(Row, EntryTypeWithAndWithoutStar)
{
    PhoneNumberDetailWidget row(nullptr, QStringLiteral("+31201234567"), 512, true);
    // The starred work number is stored as 640, which is 512 plus 128 for the star.
    EXPECT_EQ(row.getEntry()->getPhoneType(), 640u);
    EXPECT_EQ(row.getEntry()->getPhoneNumber(), QStringLiteral("+31201234567"));
    row.setPreferedState(false);
    // Removing the star takes the 128 off again, back to 512.
    EXPECT_EQ(row.getEntry()->getPhoneType(), 512u);
}

void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button)
{
    // The event goes to the widget's centre, in local coordinates and mapped to global ones, as a
    // real click would carry.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // During a press the button is held. On release no button is left held, which is the state a
    // release reports after the last button goes up.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    // Delivered at once, without the event queue, so the button has reacted before the next line
    // runs.
    QCoreApplication::sendEvent(widget, &event);
}

TEST(Row, PressesThatCountAndThoseThatDoNot)
{
    PhoneNumberDetailWidget row(nullptr, QStringLiteral("+31201234567"), 16, false);
    row.show();
    QSignalSpy removed(&row, &PhoneNumberDetailWidget::notifyRemovePressed);
    QSignalSpy added(&row, &PhoneNumberDetailWidget::notifyAddPressed);
    QSignalSpy preferred(&row, &PhoneNumberDetailWidget::notifyNumberPrefered);

    // A full left press and release on remove gives one remove notification.
    sendMouse(row.btnRemove, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(row.btnRemove, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(removed.count(), 1);

    // Left before the release: nothing.
    sendMouse(row.btnAdd, QEvent::MouseButtonPress, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row.btnAdd, &leave);
    sendMouse(row.btnAdd, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(added.count(), 0);

    // Only a left click triggers the add button; a right press and release do nothing.
    sendMouse(row.btnAdd, QEvent::MouseButtonPress, Qt::RightButton);
    sendMouse(row.btnAdd, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(added.count(), 0);

    row.setPreferedState(true);
    row.setPreferedState(false);
    // Starring and then unstarring gives a single notifyNumberPrefered emission.
    EXPECT_EQ(preferred.count(), 1);
}

// ------------------------------------------------------------ invalid number

struct DigitsCase {
    int digits;
    bool passes;
};

class DialogDigits : public ::testing::TestWithParam<DigitsCase>
{
};

// The dialog needs an entry that really holds the number it is given, so the number is added to a
// new entry.
std::shared_ptr<object_library::PhonebookEntry> madeEntry(const std::shared_ptr<object_library::PhonebookNumber>& number)
{
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Ann"), QStringLiteral("Smith"));
    entry->addPhonebookNumber(number);
    return entry;
}

TEST_P(DialogDigits, SixToFifteenDigitsPass)
{
    auto number = std::make_shared<object_library::PhonebookNumber>(16, QStringLiteral("201234567"));
    // Created on the heap because the dialog can end its own life. The QPointer turns null once it
    // is gone.
    auto* dialog = new desktop_ui::InvalidPhoneNumber(nullptr, madeEntry(number), number);
    QPointer<desktop_ui::InvalidPhoneNumber> guard(dialog);
    // The number is "+" followed by the given count of sevens, so only the digit count varies: 6
    // to 15 pass, 5 and 16 fail.
    dialog->phoneEntry->setNumber(QLatin1Char('+') + QString(GetParam().digits, QLatin1Char('7')));
    EXPECT_EQ(dialog->validateNumber(), GetParam().passes);
    // The error text is set exactly when validation fails.
    EXPECT_EQ(dialog->lblError->text().isEmpty(), GetParam().passes);
    if (!GetParam().passes) {
        // A change clears the error.
        dialog->phoneEntry->setNumber(dialog->phoneEntry->getNumber() + QLatin1Char('1'));
        EXPECT_TRUE(dialog->lblError->text().isEmpty());
    }
    // Deletes the dialog only if it still exists. A null pointer makes this a no-op.
    delete guard.data();
}

INSTANTIATE_TEST_SUITE_P(Table, DialogDigits,
                         ::testing::Values(DigitsCase{5, false}, DigitsCase{6, true}, DigitsCase{15, true},
                                           DigitsCase{16, false}));

TEST(Dialog, SessionEndCloses)
{
    auto number = std::make_shared<object_library::PhonebookNumber>(16, QStringLiteral("201234567"));
    QPointer<desktop_ui::InvalidPhoneNumber> dialog = new desktop_ui::InvalidPhoneNumber(nullptr, madeEntry(number), number);
    dialog->show();
    // The signal is raised directly on the session manager's instance, as a real session end
    // would.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    // The dialog must close and be destroyed on its own, within the wait's limit.
    ASSERT_TRUE(test_support::waitUntil([&] { return dialog.isNull(); }, 10000));
}

TEST(Dialog, CallDialsTheComposedNumberAndLeavesTheBookAlone)
{
    // Clears calls recorded by earlier tests, so this test counts only its own.
    calls_testing::resetCallWorld();
    auto number = std::make_shared<object_library::PhonebookNumber>(16, QStringLiteral("0201234567"));
    QPointer<desktop_ui::InvalidPhoneNumber> dialog = new desktop_ui::InvalidPhoneNumber(nullptr, madeEntry(number), number);
    dialog->show();
    // The stored number is national, so choosing NL in the dialog's entry composes "+31" plus the
    // number without its 0.
    dialog->phoneEntry->cmbCountry->setCurrentIndex(rowOf(QStringLiteral("NL")));
    EXPECT_EQ(dialog->phoneEntry->getSelectedNumber(), QStringLiteral("+31201234567"));
    // Attached before the click, so the call started by it is recorded.
    QSignalSpy dialled(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    dialog->btnCall->click();
    // Clicking Call closes and destroys the dialog.
    ASSERT_TRUE(test_support::waitUntil([&] { return dialog.isNull(); }, 10000));
    ASSERT_EQ(dialled.count(), 1);
    EXPECT_EQ(dialled.at(0).at(0).toString(), QStringLiteral("+31201234567"));
    // The phone-book number keeps its national form; only the dialled number was composed.
    EXPECT_EQ(number->getPhoneNumber(), QStringLiteral("0201234567"));
    // Closes the call window this test opened, so it does not carry over into later tests.
    calls_testing::closeCallWindowAndWait();
}

} // namespace
