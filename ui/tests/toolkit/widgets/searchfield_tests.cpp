// The search field as the contact list uses it: one filterChanged per
// change, Down handed over, the caret put at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "testsupport.h"
#include "ui/toolkit/searchfieldwrapper.h"

using desktop_ui::SearchFieldWrapper;

// The spy is declared after the field, so it is built after it and is already listening when SetUp
// runs. Anything SetUp itself emits would therefore count in every test, and
// OneFilterPerKeystroke's exact count of 3 depends on that.
class SearchFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.setDefaultText(QStringLiteral("Search contacts"));
        field.show();
        field.activateWindow();
        // Key clicks only reach a field in the active window. A failed wait is fatal here, so the
        // test body is skipped rather than run against an unfocused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
        field.setFocus();
    }
    // Collects the first argument of each recorded filterChanged, in the order the signals came.
    QStringList filters() const
    {
        QStringList out;
        for (const QList<QVariant>& args : spy)
            out.append(args.at(0).toString());
        return out;
    }

    SearchFieldWrapper field;
    QSignalSpy spy{&field, &SearchFieldWrapper::filterChanged};
};

TEST_F(SearchFieldTest, OneFilterPerKeystroke)
{
    QTest::keyClicks(&field, QStringLiteral("an"));
    // Each typed character gives one signal carrying the whole text so far: "a", then "an".
    EXPECT_EQ(filters(), (QStringList{QStringLiteral("a"), QStringLiteral("an")}));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(filters().last(), QStringLiteral("a"));
    // Two keystrokes plus one Backspace make exactly three signals, so no keystroke may emit
    // twice.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(SearchFieldTest, ClearButtonGivesEmptyFilterOnce)
{
    QTest::keyClicks(&field, QStringLiteral("an"));
    spy.clear();
    QToolButton* clearButton = nullptr;
    // Finds the clear button by the object name of its default action, the one QLineEdit's
    // built-in clear action carries; none found fails at once.
    for (QToolButton* button : field.findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction"))
            clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_EQ(filters(), QStringList{QString()});
    EXPECT_EQ(field.text(), field.getEmptyText());
}

TEST_F(SearchFieldTest, SetTextAndClearReportOnce)
{
    field.setText(QStringLiteral("bob"));
    field.clear();
    // setText and clear each report once, clear with an empty string.
    EXPECT_EQ(filters(), (QStringList{QStringLiteral("bob"), QString()}));
}

TEST_F(SearchFieldTest, DownIsHandedOverWithoutMovingTheCaret)
{
    QSignalSpy down(&field, &SearchFieldWrapper::cursorDownPressed);
    QTest::keyClicks(&field, QStringLiteral("ab"));
    // Puts the caret at 1, between the two letters, so the check after Down can see whether Down
    // moved it.
    field.setCursorPosition(1);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(field.cursorPosition(), 1);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(down.count(), 1);
}

TEST_F(SearchFieldTest, DeselectPutsTheCaretAtTheEnd)
{
    field.setText(QStringLiteral("ab"));
    field.selectAll();
    field.deselect();
    // With "ab" the caret goes to 2, the text's length; on an empty field it goes to 0.
    EXPECT_EQ(field.cursorPosition(), 2);
    EXPECT_FALSE(field.hasSelectedText());
    field.clear();
    field.deselect();
    EXPECT_EQ(field.cursorPosition(), 0);
}

TEST_F(SearchFieldTest, PlaceholderIsNeverText)
{
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search contacts"));
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(field.getEmptyText(), QString());
    EXPECT_EQ(field.sizeHint(), QSize(100, 30));
}

TEST_F(SearchFieldTest, NonAsciiTextUnchanged)
{
    // Mixes accented Latin, a CJK character, an emoji outside the basic plane and right-to-left
    // Arabic; text and the reported filter must both come back unchanged.
    const QString text = QStringLiteral("Zoë 李 😀 ملك");
    field.setText(text);
    EXPECT_EQ(field.text(), text);
    EXPECT_EQ(filters().last(), text);
}
