// The phone-contact editor: the three refusals with their marks, at most one
// star, the heights by the number of rows (told only on a change), remove on
// the only row, what an edited entry holds when it goes to the phone book,
// the entry put back when the phone book refuses the update, and a window
// that goes while a warning shows.
#include "profilesonthebus.h"

#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "ui/toolkit/extendedlineedit.h"
#include "uitestsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using namespace profile_testing;
using desktop_ui::EditPhoneContactWidget;
using desktop_ui::EditPhoneContactWidgetController;

// Lists the numbers as "type:number", for example "136:+4930111111", so both the flags and the
// text are compared in the order the entry holds them.
QStringList numbersOf(const std::shared_ptr<object_library::PhonebookEntry>& entry)
{
    QStringList numbers;
    for (const auto& number : entry->getPhonebookNumbers())
        numbers << QStringLiteral("%1:%2").arg(number->getPhoneType()).arg(number->getPhoneNumber());
    return numbers;
}

class Editor : public ::testing::Test
{
protected:
    // The view has no parent, so TearDown deletes it. Both pointers are QPointers and become null
    // if their object is destroyed during the case.
    void SetUp() override
    {
        view = new EditPhoneContactWidget(nullptr);
        editor = new EditPhoneContactWidgetController(view, true);
    }
    // If the view is already gone, data() is null and deleting null does nothing.
    void TearDown() override { delete view.data(); }
    // The first number goes through addPhoneEntry; each further row is made the way the user makes
    // it, by emitting add on the last row and then typing into the row that appears. The names are
    // set after the numbers.
    void fill(const QString& first, const QString& last, const QStringList& numbers)
    {
        editor->addPhoneEntry(numbers.value(0));
        for (int i = 1; i < numbers.size(); ++i) {
            Q_EMIT editor->rows().last()->notifyAddPressed();
            editor->rows().last()->wdgPhoneEntry->setNumber(numbers.at(i));
        }
        view->txtFirstName->setCurrentText(first);
        view->txtLastName->setCurrentText(last);
    }
    QPointer<EditPhoneContactWidget> view;
    QPointer<EditPhoneContactWidgetController> editor;
};

// One refusal case: box is the expected warning text, empty when the save must succeed; nameMarks
// covers both name error labels; rowMarks lists the indices of the rows that must show their error
// mark.
struct RefusalCase {
    const char* name;
    QString first;
    QStringList numbers;
    QString box;  // empty: saved
    bool nameMarks;
    QList<int> rowMarks;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusals : public Editor, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, SavingChecksNamesAndNumbers)
{
    fill(GetParam().first, QString(), GetParam().numbers);
    // The phone book is not started in these tests, so each save that gets through ends in one
    // notifyPhonebookEntryAddFailed, which counts the saves that were sent.
    QSignalSpy added(phonebook::PhonebookManager::getInstance(), &phonebook::PhonebookManager::notifyPhonebookEntryAddFailed);
    Boxes boxes;
    const bool saved = editor->saveData();
    EXPECT_EQ(saved, GetParam().box.isEmpty());
    EXPECT_EQ(boxes.texts, GetParam().box.isEmpty() ? QStringList() : QStringList{GetParam().box});
    // isVisibleTo(view) asks whether the label would be visible with the view, which works even
    // though the view is never shown.
    EXPECT_EQ(view->lblGivenNameError->isVisibleTo(view), GetParam().nameMarks);
    EXPECT_EQ(view->lblFamilyNameError->isVisibleTo(view), GetParam().nameMarks);
    for (int i = 0; i < editor->rows().size(); ++i)
        EXPECT_EQ(editor->rows().at(i)->lblError->isVisibleTo(view), GetParam().rowMarks.contains(i)) << i;
    EXPECT_FALSE(view->lblValidationError->isVisibleTo(view));
    EXPECT_EQ(added.count(), saved ? 1 : 0);
}

// "+49" followed by 62 ones makes 65 characters, the length the SixtyFiveCharacters case expects
// to be refused.
const QString kLong = QStringLiteral("+49") + QString(62, QLatin1Char('1'));

// A first name of only spaces counts as blank, both invalid rows of three are marked rather than
// only the first, and a single empty row counts as no number at all.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(RefusalCase{"NamesBlank", QStringLiteral("   "), {"+4930111111"}, "A contact name is required", true, {}},
                      RefusalCase{"SixtyFiveCharacters", QStringLiteral("Erin"), {kLong}, "The number is not valid", false, {0}},
                      RefusalCase{"TwoInvalidRowsBothMarked", QStringLiteral("Erin"), {kLong, "+4930111111", kLong},
                                  "The number is not valid", false, {0, 2}},
                      RefusalCase{"NoNumber", QStringLiteral("Erin"), {""}, "At least one phone number is required", false, {}},
                      RefusalCase{"AFirstNameAloneIsEnough", QStringLiteral("Erin"), {"+4930111111"}, QString(), false, {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Editor, ANewContactIsStoredWithItsNamesAndTheStarredNumber)
{
    // The second row is left empty and must not be stored.
    fill(QStringLiteral("Erin"), QStringLiteral("Stone"), {"+4930111111", ""});
    std::shared_ptr<object_library::PhonebookEntry> stored;
    QObject guard;
    // The phone book is not started, so it refuses the add at once and the signal hands over the
    // entry that was built; the guard object ends the connection when the case returns.
    QObject::connect(phonebook::PhonebookManager::getInstance(), &phonebook::PhonebookManager::notifyPhonebookEntryAddFailed,
                     &guard, [&](std::shared_ptr<object_library::PhonebookEntry> entry) { stored = entry; });
    ASSERT_TRUE(editor->saveData());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getFirstName(), QStringLiteral("Erin"));
    EXPECT_EQ(stored->getLastName(), QStringLiteral("Stone"));
    // Only the filled number is kept, and it goes out with type 136, although it was typed without
    // a type.
    EXPECT_EQ(numbersOf(stored), QStringList{QStringLiteral("136:+4930111111")});
    EXPECT_EQ(editor->rows().size(), 1);
}

TEST_F(Editor, AtMostOneStar)
{
    fill(QStringLiteral("Erin"), QString(), {"+4930111111", "+4930222222", "+4930333333"});
    // After fill, the first row is starred by default.
    ASSERT_TRUE(editor->rows().at(0)->chkPrefered->isChecked());
    editor->rows().at(2)->chkPrefered->click();
    EXPECT_FALSE(editor->rows().at(0)->chkPrefered->isChecked());
    EXPECT_TRUE(editor->rows().at(2)->chkPrefered->isChecked());
    // Clicking the starred box again clears it, so it is possible to have no star at all.
    editor->rows().at(2)->chkPrefered->click();
    for (auto* row : editor->rows())
        EXPECT_FALSE(row->chkPrefered->isChecked());
}

TEST_F(Editor, HeightsFollowTheRowsAndAreToldOnlyOnAChange)
{
    editor->addPhoneEntry(QString());
    // The spy starts after the first row exists, so only changes made by the later rows are
    // recorded.
    QSignalSpy sizes(editor.data(), &EditPhoneContactWidgetController::notifyUpdateSize);
    QList<int> heights{view->maximumHeight()};
    for (int rows = 2; rows <= 12; ++rows) {
        Q_EMIT editor->rows().last()->notifyAddPressed();
        heights << view->maximumHeight();
    }
    // From one to four rows the height stays at 248; rows five to ten each add 30 (5 → 278, 10 →
    // 428); from ten rows on it stays at 428.
    EXPECT_EQ(heights, (QList<int>{248, 248, 248, 248, 278, 308, 338, 368, 398, 428, 428, 428}));
    QList<int> told;
    for (const auto& arguments : sizes)
        told << arguments.at(0).toInt();
    // Heights repeat for rows two to four and eleven to twelve, so only the six real changes are
    // signalled.
    EXPECT_EQ(told, (QList<int>{278, 308, 338, 368, 398, 428}));
    // Only the last row's add button is enabled.
    for (int i = 0; i < editor->rows().size(); ++i)
        EXPECT_EQ(editor->rows().at(i)->btnAdd->isEnabled(), i == editor->rows().size() - 1);
}

TEST_F(Editor, RemoveEmptiesTheOnlyRowAndTakesAMiddleOne)
{
    fill(QStringLiteral("Erin"), QString(), {"+4930111111"});
    // Removing the only row empties it and clears its star instead of taking the row away.
    Q_EMIT editor->rows().first()->notifyRemovePressed();
    ASSERT_EQ(editor->rows().size(), 1);
    EXPECT_TRUE(editor->rows().first()->isEmpty());
    EXPECT_FALSE(editor->rows().first()->chkPrefered->isChecked());

    fill(QStringLiteral("Erin"), QString(), {"+4930111111", "+4930222222", "+4930333333"});
    auto* last = editor->rows().at(2);
    // Removing a middle row moves the last row up to index 1 as the same object, with both of its
    // buttons still enabled.
    Q_EMIT editor->rows().at(1)->notifyRemovePressed();
    ASSERT_EQ(editor->rows().size(), 2);
    EXPECT_EQ(editor->rows().at(1), last);
    EXPECT_TRUE(last->btnAdd->isEnabled());
    EXPECT_TRUE(last->btnRemove->isEnabled());
}

TEST_F(Editor, AnEditedEntryHoldsTheFilledNumbersAndARefusedUpdateIsPutBack)
{
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Erin"), QStringLiteral("Stone"));
    // The entry has a GUID, which the assertions below treat as an existing entry to update rather
    // than a new contact to add.
    entry->setGuid(QStringLiteral("g-1"));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(8, QStringLiteral("+4930111111")));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(16, QStringLiteral("+4917222222")));
    editor->editPhoneEntry(entry);
    ASSERT_EQ(editor->rows().size(), 2);
    // A third, empty row is added, and it must not reach the entry.
    Q_EMIT editor->rows().last()->notifyAddPressed();
    editor->rows().at(0)->wdgPhoneEntry->setNumber(QStringLiteral("+4930999999"));
    view->txtFirstName->setCurrentText(QStringLiteral("Erika"));

    // What the entry holds when it goes out; the phone book (not started
    // here) refuses the update at once.
    QStringList sent;
    QObject guard;
    // Only the first update notification is recorded, because restoring the entry after the
    // refusal can send the signal again.
    QObject::connect(entry.get(), &object_library::PhonebookEntry::notifyPhonebookEntryUpdated, &guard, [&] {
        if (sent.isEmpty())
            sent << entry->getFirstName() << numbersOf(entry);
    });
    QSignalSpy refused(phonebook::PhonebookManager::getInstance(),
                       &phonebook::PhonebookManager::notifyPhonebookEntryUpdateFailed);
    ASSERT_TRUE(editor->saveData());
    // The edited number in row 0 goes out as 136, the untouched second number keeps its type 16,
    // and the empty row is dropped.
    EXPECT_EQ(sent, (QStringList{"Erika", "136:+4930999999", "16:+4917222222"}));
    EXPECT_EQ(editor->rows().size(), 2);
    ASSERT_EQ(refused.count(), 1);
    // After the refusal, the entry is back to its original first name and numbers, while the
    // editor keeps its two filled rows.
    EXPECT_EQ(entry->getFirstName(), QStringLiteral("Erin"));
    EXPECT_EQ(numbersOf(entry), (QStringList{"8:+4930111111", "16:+4917222222"}));
}

// A phone contact the phone book does not store is told, and the editor
// stays with what the user typed (here the phone-book service never started:
// the phone book refuses at once).
struct UnstoredCase {
    const char* name;
    // true: an existing entry is edited; false: a new contact is started from a number.
    bool existing;  // an entry edited, else a new contact from a number
};

void PrintTo(const UnstoredCase& c, std::ostream* os) { *os << c.name; }

class UnstoredPhoneContact : public ::testing::TestWithParam<UnstoredCase>
{
};

TEST_P(UnstoredPhoneContact, IsToldAndTheEditorKeepsWhatWasTyped)
{
    const UnstoredCase& c = GetParam();
    // The window has no parent and is deleted at the end; the QPointer shows whether something
    // else destroyed it while the warning was open.
    auto* window = new desktop_ui::ProfileMainWindow(nullptr);
    QPointer<desktop_ui::ProfileMainWindow> alive(window);
    std::shared_ptr<object_library::PhonebookEntry> entry;
    if (c.existing) {
        entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Ann"), QStringLiteral("Doe"));
        entry->setGuid(QStringLiteral("g-7"));
        entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(16, QStringLiteral("+4930111111")));
        new desktop_ui::ProfileMainWindowController(window, entry, true);
    } else {
        new desktop_ui::ProfileMainWindowController(window, QStringLiteral("+4930111111"));
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->wdgPhoneEdit->txtFirstName->setCurrentText(QStringLiteral("Anna"));
    window->wdgPhoneEdit->txtLastName->setCurrentText(QStringLiteral("Stone"));

    // Each warning is captured as an image, then closed by clicking its first button, so the save
    // can finish.
    Boxes boxes([&](QMessageBox* box) {
        ui_test::saveScreenshot(box, QStringLiteral("phone-contact-not-saved-%1.png").arg(QString::fromLatin1(c.name)));
        box->buttons().first()->click();
    });
    window->btnSave->click();
    // The refusal may arrive later than the click, so the case waits up to 30 seconds for a
    // warning to be recorded.
    ASSERT_TRUE(test_support::waitUntil([&] { return !boxes.texts.isEmpty(); }, 30000));
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("The phone book is not available now, so the phone contact could not "
                                                  "be saved. Please try again later."));
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->stackedWidget->currentWidget(), window->wdgPhoneEdit);
    EXPECT_EQ(window->wdgPhoneEdit->txtFirstName->getText(), QStringLiteral("Anna"));
    EXPECT_EQ(window->wdgPhoneEdit->txtLastName->getText(), QStringLiteral("Stone"));
    // The controller is found with findChild, so the assertion below also requires it to be a
    // child of the window.
    auto* controller = window->findChild<desktop_ui::ProfileMainWindowController*>();
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->editor()->rows().size(), 1);
    EXPECT_EQ(controller->editor()->rows().first()->wdgPhoneEntry->getNumber(), QStringLiteral("+4930111111"));
    // The save must be over, and the button enabled again, so the user can try again.
    EXPECT_FALSE(controller->isSavingPhone());
    EXPECT_TRUE(window->btnSave->isEnabled());
    ui_test::saveScreenshot(window, QStringLiteral("phone-contact-not-saved-%1-window.png").arg(QString::fromLatin1(c.name)));
    if (entry)
        EXPECT_EQ(entry->getFirstName(), QStringLiteral("Ann"));
    delete window;
}

INSTANTIATE_TEST_SUITE_P(Table, UnstoredPhoneContact,
                         ::testing::Values(UnstoredCase{"NewContact", false}, UnstoredCase{"EditedEntry", true}),
                         [](const ::testing::TestParamInfo<UnstoredCase>& info) { return std::string(info.param.name); });

TEST(EditorWindow, AWindowClosedWhileAWarningShowsIsLeftAlone)
{
    auto* window = new desktop_ui::ProfileMainWindow(nullptr);
    // An empty string gives a new contact with no name, so saving is refused with the name
    // warning.
    new desktop_ui::ProfileMainWindowController(window, QString());
    window->show();
    // The editor is part of the window, not a window of its own, so deleting the window also
    // removes the editor that raised the warning.
    EXPECT_FALSE(window->wdgPhoneEdit->isWindow());
    EXPECT_TRUE(window->wdgPhoneEdit->isVisible());
    QPointer<desktop_ui::ProfileMainWindow> alive(window);
    // The handler deletes the window while its warning is still open, and the case then requires
    // only that the click returns and the window is gone.
    Boxes boxes([window](QMessageBox*) { delete window; });
    window->btnSave->click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("A contact name is required")});
    EXPECT_FALSE(alive);
}

} // namespace
