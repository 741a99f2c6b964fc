// The emoticon picker: where each picture stands, what a press on it
// delivers (and that its keystroke comes back as the same picture in the
// transcript), what a press between pictures delivers, the tool tips, and
// the action's grid in a menu.
#include "transcripttesting.h"

#include "ui/chat/emoticonselector.h"
#include "testsupport.h"

#include <QGridLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using desktop_ui::EmoticonSelectorAction;
using desktop_ui::EmoticonSelectorLabel;
using desktop_ui::EmoticonSelectorWidget;
using namespace transcript_test;

namespace {

struct PickerCase
{
    int row;
    int column;
    const char* keystroke;
    const char* picture;
    const char* tooltip;
};

// Google Test calls this to print a parameter in failure messages; printing only the position
// makes a failing case read "row 4, column 4" instead of a raw byte dump of the struct.
void PrintTo(const PickerCase& pickerCase, std::ostream* os)
{
    *os << "row " << pickerCase.row << ", column " << pickerCase.column;
}

// Takes 0-based grid coordinates. Returns null when the widget's layout is not a QGridLayout, when
// the cell is empty, or when the cell holds a widget that is not an EmoticonSelectorLabel. Callers
// therefore assert non-null before use.
EmoticonSelectorLabel* labelAt(EmoticonSelectorWidget& widget, int row, int column)
{
    auto* grid = qobject_cast<QGridLayout*>(widget.layout());
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<EmoticonSelectorLabel*>(item->widget()) : nullptr;
}

// An empty fixture: each instance gets one PickerCase through GetParam().
class PickerEntry : public ::testing::TestWithParam<PickerCase>
{
};

// Rows and columns counted from 1, as a person reads the grid.
TEST_P(PickerEntry, DeliversItsKeystrokeWhichShowsItsPicture)
{
    const PickerCase& entry = GetParam();
    // The action is put in a menu that is shown and exposed before its widget is requested, so the
    // picker is fetched the way a real menu would hold it.
    QWidget parent;
    EmoticonSelectorAction action(&parent);
    QMenu menu;
    menu.addAction(&action);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The cast yields null if the widget returned for this menu is of another type, and the next
    // assertion stops the case there.
    auto* widget = qobject_cast<EmoticonSelectorWidget*>(action.requestWidget(&menu));
    ASSERT_NE(widget, nullptr);
    // The table counts from 1 and the grid from 0. For example, {4, 4} looks up cell (3, 3).
    EmoticonSelectorLabel* label = labelAt(*widget, entry.row - 1, entry.column - 1);
    ASSERT_NE(label, nullptr);
    // A picker entry shows a picture with no text, a tool tip taken from the table, and a
    // pointing-hand cursor.
    EXPECT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(label->toolTip(), QString::fromUtf8(entry.tooltip));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);

    // The spies count emissions and keep their arguments. The two lambdas append to order, so the
    // sequence of the two signals can be checked, not just that each one fired.
    QSignalSpy selected(&action, &EmoticonSelectorAction::notifyEmoticonSelected);
    QSignalSpy triggered(&action, &QAction::triggered);
    QStringList order;
    QObject::connect(&action, &EmoticonSelectorAction::notifyEmoticonSelected, [&] { order << QStringLiteral("selected"); });
    // Every triggered emission must carry checked == false; the check runs inside the handler, at
    // the moment of emission.
    QObject::connect(&action, &QAction::triggered, [&](bool checked) {
        order << QStringLiteral("triggered");
        EXPECT_FALSE(checked);
    });
    // A press alone, with no release, must be enough to deliver the selection.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    ASSERT_EQ(selected.size(), 1);
    // The first argument of the one selectedEmoticon emission is the keystroke, such as ":)" for
    // row 1, column 1.
    const QString keystroke = selected.at(0).at(0).toString();
    EXPECT_EQ(keystroke, QString::fromUtf8(entry.keystroke));
    // The selection must be announced before triggered, so a listener of triggered sees a
    // selection already delivered.
    EXPECT_EQ(order, (QStringList{QStringLiteral("selected"), QStringLiteral("triggered")}));
    // The press must also close the menu that holds the picker.
    EXPECT_TRUE(menu.isHidden());

    // The transcript shows the keystroke as the picture the grid showed.
    EXPECT_EQ(styling()->processMessage(keystroke),
              TranscriptParts{TranscriptPart::emoticon(QString::fromLatin1(entry.picture))});
    // The pixmaps are compared as QImages because QPixmap has no equality operator. The resource
    // path comes from the picture name; for example "Smile" gives ":/chat/emoticons/Smile.png".
    EXPECT_EQ(label->pixmap().toImage(),
              QPixmap(QStringLiteral(":/chat/emoticons/%1.png").arg(QString::fromLatin1(entry.picture))).toImage());
}

// Twenty-five cases, five per row. The picture name and the tool tip differ only at (4, 4) and (5,
// 5), where the tool tip is the readable form. The name generator builds names such as
// "Row4Column4", because Google Test accepts only letters, digits and underscores in parameterized
// test names.
INSTANTIATE_TEST_SUITE_P(
    Table, PickerEntry,
    ::testing::Values(PickerCase{1, 1, ":)", "Smile", "Smile"}, PickerCase{1, 2, ":D", "Laugh", "Laugh"},
                      PickerCase{1, 3, ":P", "Tongue", "Tongue"}, PickerCase{1, 4, ";)", "Wink", "Wink"},
                      PickerCase{1, 5, ":|", "Speechless", "Speechless"}, PickerCase{2, 1, ":O", "Surprised", "Surprised"},
                      PickerCase{2, 2, ":S", "Confused", "Confused"}, PickerCase{2, 3, ":@", "Angry", "Angry"},
                      PickerCase{2, 4, ">)", "Evil", "Evil"}, PickerCase{2, 5, ":(", "Sad", "Sad"},
                      PickerCase{3, 1, ":'(", "Crying", "Crying"}, PickerCase{3, 2, ":x", "Kiss", "Kiss"},
                      PickerCase{3, 3, "(6)", "Devil", "Devil"}, PickerCase{3, 4, "(a)", "Angel", "Angel"},
                      PickerCase{3, 5, "(:|", "Tired", "Tired"}, PickerCase{4, 1, ":-&", "Sick", "Sick"},
                      PickerCase{4, 2, "(l)", "Love", "Love"}, PickerCase{4, 3, "(u)", "Heartbroken", "Heartbroken"},
                      PickerCase{4, 4, ":-#", "DontTell", "Don't tell"}, PickerCase{4, 5, "#:-S", "Sweat", "Sweat"},
                      PickerCase{5, 1, ":$", "Blushing", "Blushing"}, PickerCase{5, 2, "(f)", "Flower", "Flower"},
                      PickerCase{5, 3, "I-)", "Sleeping", "Sleeping"}, PickerCase{5, 4, ":-SS", "Afraid", "Afraid"},
                      PickerCase{5, 5, "8[]", "Jawdropper", "Jaw dropping"}),
    [](const ::testing::TestParamInfo<PickerCase>& info) {
        return "Row" + std::to_string(info.param.row) + "Column" + std::to_string(info.param.column);
    });

// A picker built on its own, outside any menu, must lay its 25 labels out in a 5×5 grid with 6
// pixels between columns and no margins.
TEST(EmoticonPicker, HasTwentyFiveEntriesInFiveColumns)
{
    EmoticonSelectorWidget widget;
    auto* grid = qobject_cast<QGridLayout*>(widget.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->count(), 25);
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->horizontalSpacing(), 6);
    EXPECT_EQ(grid->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(EmoticonPicker, APressBetweenPicturesDeliversNothing)
{
    EmoticonSelectorWidget widget;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy selected(&widget, &EmoticonSelectorWidget::notifyEmoticonSelected);
    EmoticonSelectorLabel* first = labelAt(widget, 0, 0);
    EmoticonSelectorLabel* second = labelAt(widget, 0, 1);
    ASSERT_TRUE(first && second);
    // QRect::right() is the last pixel inside the rectangle, so +1 gives the first pixel past the
    // first label. If right() is 23, gapStart is 24.
    const int gapStart = first->geometry().right() + 1;
    // The check only makes sense if a real gap exists, so the case stops when the labels touch.
    ASSERT_LT(gapStart, second->geometry().left()) << "no space between the pictures";
    // The point is halfway across the gap, at the first label's vertical centre. With gapStart 24
    // and the second label starting at 30, x is 27.
    const QPoint gap((gapStart + second->geometry().left()) / 2, first->geometry().center().y());
    // No child may lie at that point, so the press reaches the picker widget itself rather than a
    // label.
    ASSERT_EQ(widget.childAt(gap), nullptr);
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, gap);
    EXPECT_EQ(selected.size(), 0);
    // A press on a label after the missed press shows that the spy does record a real selection.
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, second->rect().center());
    EXPECT_EQ(selected.size(), 1);
}

// The tool tip shows while the picker's window is not the active one.
TEST(EmoticonPicker, ToolTipsShowInAnInactiveWindow)
{
    EmoticonSelectorWidget widget;
    // Qt normally shows tool tips only for the active window; this attribute must be set so the
    // picker's labels show theirs while another window has focus.
    EXPECT_TRUE(widget.testAttribute(Qt::WA_AlwaysShowToolTips));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // A second window is activated so the picker's window is verifiably inactive before the tool
    // tip is asked for.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(widget.isActiveWindow());
    // Cell (3, 3) is row 4, column 4 in the table, the entry whose tool tip ("Don't tell") differs
    // from its picture name.
    EmoticonSelectorLabel* label = labelAt(widget, 3, 3);
    ASSERT_NE(label, nullptr);
    // A ToolTip help event is sent directly instead of hovering and waiting for the tool tip
    // delay. It carries both the local and the global position of the label's centre.
    QHelpEvent help(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
    QCoreApplication::sendEvent(label, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Don't tell"));
    // The tool tip is hidden again so it does not carry over into later cases.
    QToolTip::hideText();
}

// Every menu that shows the action gets a grid of its own; a grid given
// back is hidden and goes with the event loop.
TEST(EmoticonPicker, EachMenuHasItsOwnGrid)
{
    QWidget parent;
    EmoticonSelectorAction action(&parent);
    QMenu first;
    QMenu second;
    first.addAction(&action);
    second.addAction(&action);
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // Each menu's picker is found as a child of that menu. Each search must find exactly one, so
    // the two menus hold two distinct widgets.
    const auto kept = first.findChildren<EmoticonSelectorWidget*>();
    const auto given = second.findChildren<EmoticonSelectorWidget*>();
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(given.size(), 1);
    // The QPointer turns null when the given-back widget is deleted, which lets the case wait for
    // the deferred deletion.
    QPointer<EmoticonSelectorWidget> gone = given.first();
    second.removeAction(&action);
    // Right after removeAction, the widget may already be gone or may still exist, but if it
    // exists it must be hidden.
    EXPECT_TRUE(gone.isNull() || gone->isHidden());
    // waitUntil keeps the event loop running until the deferred deletion has happened.
    ASSERT_TRUE(test_support::waitUntil([&] { return gone.isNull(); }));
    // Giving back the second menu's grid must leave the first menu's grid in place.
    EXPECT_EQ(first.findChildren<EmoticonSelectorWidget*>(), kept);
}

} // namespace
