// The small widgets, touched as a user touches them, offscreen.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/toolkit/clickablelabel.h"
#include "ui/toolkit/confirmclosedialog.h"
#include "uitestsupport.h"
#include "ui/toolkit/extendedlineedit.h"
#include "ui/toolkit/flowlayout.h"
#include "ui/toolkit/hideablepopupcombobox.h"
#include "ui/toolkit/windowdragenabler.h"

using namespace desktop_ui;

namespace {

// A widget of a fixed size for a layout to place.
QWidget* fixedBox(QWidget* parent, int width, int height)
{
    // The parent takes ownership, and the fixed size gives the layout the same minimum and
    // maximum, so positions depend only on the layout.
    auto* box = new QWidget(parent);
    box->setFixedSize(width, height);
    return box;
}

} // namespace

// --- FlowLayout -----------------------------------------------------------

struct FlowCase {
    const char* name;
    // The width the layout is given, both for heightForWidth and for setGeometry.
    int width;
    QList<QSize> items;
    // The expected top-left of each item, in the order the items were added.
    QList<QPoint> positions;
    int heightForWidth;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FlowLayoutTable : public ::testing::TestWithParam<FlowCase>
{
};

TEST_P(FlowLayoutTable, PlacesItemsAndWraps)
{
    const FlowCase& c = GetParam();
    QWidget host;
    // A margin of 0, a horizontal gap of 6 and a vertical gap of 2, as the table's numbers show.
    // For example, 60-wide items sit at x 0, 66 and 132, and 20-high lines start 22 apart.
    auto* layout = new FlowLayout(&host, 0, 6, 2);
    QList<QWidget*> boxes;
    for (const QSize& size : c.items) {
        boxes.append(fixedBox(&host, size.width(), size.height()));
        layout->addWidget(boxes.last());
    }
    // The height is asked before any geometry is set, so heightForWidth must compute it alone
    // rather than reuse the last layout pass.
    EXPECT_EQ(layout->heightForWidth(c.width), c.heightForWidth);
    // The 400 height is more than any case needs, so only the width decides wrapping.
    layout->setGeometry(QRect(0, 0, c.width, 400));
    for (int i = 0; i < c.positions.size(); ++i)
        EXPECT_EQ(boxes.at(i)->geometry().topLeft(), c.positions.at(i)) << "item " << i;
}

// Traced with width 200. The fourth 60-wide item would end at 192+60 and so wraps to y 22, giving
// a height of 22+20=42. A 67-wide item at 132 reaches 199 and stays, while a 68-wide one reaches
// 200 and wraps. A 150-wide first item stays at 0 even in width 100, and the next one wraps to
// 10+2=12, giving 12+30=42. A line is as tall as its tallest item: the 30-high item puts the third
// item at 32, giving 32+5=37.
INSTANTIATE_TEST_SUITE_P(
    Rows, FlowLayoutTable,
    ::testing::Values(
        FlowCase{"FourItemsWrapAfterThree", 200, {{60, 20}, {60, 20}, {60, 20}, {60, 20}},
                 {{0, 0}, {66, 0}, {132, 0}, {0, 22}}, 42},
        FlowCase{"ItemEndingOnLastColumnStays", 200, {{60, 20}, {60, 20}, {67, 20}}, {{0, 0}, {66, 0}, {132, 0}}, 20},
        FlowCase{"ItemOnePixelTooWideWraps", 200, {{60, 20}, {60, 20}, {68, 20}}, {{0, 0}, {66, 0}, {0, 22}}, 42},
        FlowCase{"WideItemAloneThenWrap", 100, {{150, 10}, {20, 30}}, {{0, 0}, {0, 12}}, 42},
        FlowCase{"LineHeightIsTallestItem", 200, {{60, 10}, {60, 30}, {100, 5}}, {{0, 0}, {66, 0}, {0, 32}}, 37},
        FlowCase{"Empty", 200, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlowLayout, EmptyLayoutSizes)
{
    FlowLayout bare(0, 6, 2);
    // An empty layout gives a minimum size of (-1,-1) and height 0. With margin 7 the height is 7
    // top plus 7 bottom, which is 14. Out-of-range and negative indexes give nullptr rather than
    // crashing.
    EXPECT_EQ(bare.minimumSize(), QSize(-1, -1));
    EXPECT_EQ(bare.heightForWidth(100), 0);
    FlowLayout withMargins(7, 6, 2);
    EXPECT_EQ(withMargins.heightForWidth(100), 14);
    EXPECT_EQ(withMargins.itemAt(0), nullptr);
    EXPECT_EQ(withMargins.takeAt(-1), nullptr);
    EXPECT_EQ(withMargins.takeAt(0), nullptr);
}

TEST(FlowLayout, SpacingFromStyleWithoutOwnValue)
{
    QWidget host;
    // A spacing of -1 means the gap comes from the parent widget's style; a layout with no parent
    // reports -1.
    FlowLayout* layout = new FlowLayout(&host, 0, -1, -1);
    EXPECT_EQ(layout->horizontalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    FlowLayout orphan(0, -1, -1);
    EXPECT_EQ(orphan.horizontalSpacing(), -1);
}

TEST(FlowLayout, ClearKeepsWidgetsDestructorDeletesThem)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 6, 2);
    QPointer<QWidget> kept = fixedBox(&host, 10, 10);
    layout->addWidget(kept);
    // clear() empties the layout but leaves the widgets alive, still children of the host.
    // Deleting the layout, by contrast, deletes the widgets it holds, which the QPointer sees as
    // null.
    layout->clear();
    EXPECT_EQ(layout->count(), 0);
    EXPECT_FALSE(kept.isNull());

    QPointer<QWidget> owned = fixedBox(&host, 10, 10);
    layout->addWidget(owned);
    delete layout;
    EXPECT_TRUE(owned.isNull());
}

// --- ExtendedLineEdit -----------------------------------------------------

class ExtendedLineEditTest : public ::testing::Test
{
protected:
    // The button exists so that focus can leave the line edit. SetUp ends with focus on it, so
    // each test starts with the edit unfocused.
    void SetUp() override
    {
        window.resize(200, 80);
        auto* layout = new QVBoxLayout(&window);
        edit = new ExtendedLineEdit(&window);
        other = new QPushButton(QStringLiteral("other"), &window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setDefaultText(QStringLiteral("First name"));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focusOther();
    }
    void focusOther()
    {
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test_support::waitUntil([this] { return other->hasFocus(); }));
    }
    void focusEdit()
    {
        // Focus comes from a real click, as a user gives it, so the edit's focus-in handling runs.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(test_support::waitUntil([this] { return edit->hasFocus(); }));
    }

    QWidget window;
    ExtendedLineEdit* edit = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(ExtendedLineEditTest, ClearTextShowsDefaultAndReadsEmpty)
{
    // With no text, text() shows the hint while getText() reads empty, and the Empty property
    // marks the hint state.
    edit->clearText();
    EXPECT_EQ(edit->text(), QStringLiteral("First name"));
    EXPECT_EQ(edit->getText(), QString());
    EXPECT_EQ(edit->property("Empty").toBool(), true);
}

TEST_F(ExtendedLineEditTest, ClickingIntoTheHintEmptiesTheField)
{
    // Focusing the field while the hint shows removes the hint, so typing does not append to it.
    edit->clearText();
    focusEdit();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->property("Empty").toBool(), false);
    QTest::keyClicks(edit, QStringLiteral("Ann"));
    EXPECT_EQ(edit->getText(), QStringLiteral("Ann"));
}

TEST_F(ExtendedLineEditTest, LeavingWithBlanksShowsTheHintAgain)
{
    edit->clearText();
    focusEdit();
    // Text made only of blanks counts as empty when focus leaves, and the hint returns.
    QTest::keyClicks(edit, QStringLiteral("   "));
    focusOther();
    EXPECT_EQ(edit->text(), QStringLiteral("First name"));
    EXPECT_EQ(edit->getText(), QString());
    EXPECT_TRUE(edit->property("Empty").toBool());
}

TEST_F(ExtendedLineEditTest, LeavingWithAWordKeepsItsBlanks)
{
    edit->clearText();
    focusEdit();
    QTest::keyClicks(edit, QStringLiteral("  Ann "));
    focusOther();
    EXPECT_EQ(edit->getText(), QStringLiteral("  Ann "));
    EXPECT_FALSE(edit->property("Empty").toBool());
}

TEST_F(ExtendedLineEditTest, TypedTextThatEqualsTheHintIsStillText)
{
    // Text equal to the hint, when set as current text, stays real text. An empty string brings
    // the hint back.
    edit->setCurrentText(QStringLiteral("First name"));
    EXPECT_EQ(edit->getText(), QStringLiteral("First name"));
    edit->setCurrentText(QString());
    EXPECT_EQ(edit->getText(), QString());
    EXPECT_EQ(edit->text(), QStringLiteral("First name"));
}

TEST_F(ExtendedLineEditTest, StyleSheetSeesTheEmptyProperty)
{
    // The two property selectors colour the text. The palette is read straight after each call,
    // with no event loop turn, so the style must be reapplied as the property changes.
    window.setStyleSheet(QStringLiteral("QLineEdit[Empty=\"true\"] { color: rgb(1, 2, 3); }"
                                        "QLineEdit[Empty=\"false\"] { color: rgb(200, 0, 0); }"));
    edit->clearText();
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(1, 2, 3));
    edit->setCurrentText(QStringLiteral("Ann"));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(200, 0, 0));
}

// --- ClickableLabel -------------------------------------------------------

TEST(ClickableLabel, EveryButtonClicks)
{
    ClickableLabel label;
    label.resize(50, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    // Left and right clicks each emit clicked, two in all.
    QTest::mouseClick(&label, Qt::LeftButton);
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 2);
}

// --- HideablePopupComboBox ------------------------------------------------

class HideablePopupComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
        combo.setEditable(false);
        combo.resize(160, 30);
        combo.show();
        combo.activateWindow();
        // The combo must be the active window before a click can open its list.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
    }
    HideablePopupComboBox combo;
};

TEST_F(HideablePopupComboBoxTest, NoListWhenTheListIsSwitchedOff)
{
    combo.setVisiblePopup(false);
    QTest::mouseClick(&combo, Qt::LeftButton);
    // Waits 50 ms so that a list which was going to open has time to show.
    test_support::waitPeriod(50);
    EXPECT_FALSE(combo.view()->isVisible());
    combo.setVisiblePopup(true);
    combo.showPopup();
    EXPECT_TRUE(test_support::waitUntil([this] { return combo.view()->isVisible(); }));
    combo.hidePopup();
}

TEST_F(HideablePopupComboBoxTest, NoArrowIsDrawnWhenTheListIsSwitchedOff)
{
    // A style that draws the arrow as a sub-control (Fusion draws it always).
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    // The combo does not own the style. It is reset to nullptr before the unique_ptr deletes the
    // style at scope end.
    combo.setStyle(windows.get());
    const QImage withArrow = combo.grab().toImage();
    combo.setVisiblePopup(false);
    const QImage withoutArrow = combo.grab().toImage();
    // The arrow sits at the right end: the left half stays the same.
    bool differs = false;
    for (int x = 0; x < withArrow.width(); ++x)
        for (int y = 0; y < withArrow.height(); ++y)
            if (withArrow.pixel(x, y) != withoutArrow.pixel(x, y))
                differs = true;
    EXPECT_TRUE(differs);
    // The 60x30 left part holds only the text, so it must not change when the arrow goes.
    EXPECT_EQ(withArrow.copy(0, 0, 60, 30), withoutArrow.copy(0, 0, 60, 30));
    combo.setStyle(nullptr);
}

// In the application's own style too: the arrow's place shows the box's
// plain background, the text stays where it was.
TEST_F(HideablePopupComboBoxTest, NoArrowInTheDefaultStyleEither)
{
    const QImage withArrow = combo.grab().toImage();
    combo.setVisiblePopup(false);
    const QImage withoutArrow = combo.grab().toImage();
    combo.setVisiblePopup(true);
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    // SC_All makes the style lay out every sub-control, so the arrow's rect is computed.
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo);
    ASSERT_TRUE(arrow.isValid());
    EXPECT_NE(withArrow.copy(arrow), withoutArrow.copy(arrow));
    EXPECT_EQ(withArrow.copy(0, 0, 40, withArrow.height()), withoutArrow.copy(0, 0, 40, withArrow.height()));
    // Inside the arrow's place every pixel of a row is one colour.
    const QImage place = withoutArrow.copy(arrow.adjusted(2, arrow.height() / 2, -2, -arrow.height() / 2 + 1));
    for (int x = 1; x < place.width(); ++x)
        EXPECT_EQ(place.pixel(x, 0), place.pixel(0, 0)) << "x " << x;
    combo.setVisiblePopup(false);
    // Takes the screenshot with the list switched off, then switches it back on for the fixture.
    ui_test::saveScreenshot(&combo, QStringLiteral("ui-combo-without-list.png"));
    combo.setVisiblePopup(true);
}

TEST_F(HideablePopupComboBoxTest, ReturnIsReportedAndStillReachesTheBox)
{
    QSignalSpy returns(&combo, &HideablePopupComboBox::returnPressed);
    QSignalSpy activated(&combo, qOverload<int>(&QComboBox::activated));
    // The box is editable, so Return and Enter reach its own handling (activated) as well as
    // giving returnPressed; the key A gives no returnPressed.
    combo.setEditable(true);
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Return);
    QTest::keyClick(&combo, Qt::Key_Enter);
    QTest::keyClick(&combo, Qt::Key_A);
    EXPECT_EQ(returns.count(), 2);
    EXPECT_GE(activated.count(), 1);
}

// --- WindowDragEnabler ----------------------------------------------------

class WindowDragEnablerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A known geometry lets the move be checked as an exact offset from the start position.
        window.setGeometry(100, 100, 200, 300);
        auto* layout = new QVBoxLayout(&window);
        header = new QLabel(QStringLiteral("name"), &window);
        header->setObjectName(QStringLiteral("labelDisplayName"));
        plain = new QLabel(QStringLiteral("plain"), &window);
        layout->addWidget(header);
        layout->addWidget(plain);
        enabler.enableWindowDrag(header, &window);
        enabler.enableWindowDrag(plain, &window);
        // A null handle is also passed; SetUp must get past it.
        enabler.enableWindowDrag(nullptr, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool send(QWidget* target, QEvent::Type type, QPoint global, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A release carries no held buttons, while a press or move carries the left one. The
        // result reports whether the receiver accepted the event.
        QMouseEvent event(type, QPointF(5, 5), QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    QWidget window;
    QLabel* header = nullptr;
    QLabel* plain = nullptr;
    WindowDragEnabler enabler;
};

TEST_F(WindowDragEnablerTest, HeaderDragMovesAndCapsTheHeight)
{
    const int maximum = window.maximumHeight();
    const QPoint start = window.pos();
    send(header, QEvent::MouseButtonPress, QPoint(300, 300));
    EXPECT_TRUE(enabler.isDragging());
    // While the labelDisplayName header is held, the maximum height is 298; the release restores
    // the old maximum.
    EXPECT_EQ(window.maximumHeight(), 298);
    send(header, QEvent::MouseMove, QPoint(320, 310));
    // The window moves by the cursor's global movement since the press: (320,310) minus (300,300)
    // is (20,10).
    EXPECT_EQ(window.pos(), start + QPoint(20, 10));
    send(header, QEvent::MouseButtonRelease, QPoint(320, 310));
    EXPECT_FALSE(enabler.isDragging());
    EXPECT_EQ(window.maximumHeight(), maximum);
}

TEST_F(WindowDragEnablerTest, PlainHandleDragsWithoutCap)
{
    const int maximum = window.maximumHeight();
    // A handle with any other name drags without changing the maximum height.
    send(plain, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_EQ(window.maximumHeight(), maximum);
    send(plain, QEvent::MouseButtonRelease, QPoint(10, 10));
}

namespace {
struct CountingLabel : QLabel {
    int presses = 0;
    // Counts the presses that actually reach the label, to show which ones the enabler lets
    // through.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        QLabel::mousePressEvent(event);
    }
};
} // namespace

TEST_F(WindowDragEnablerTest, ShiftPressIsNotConsumedPlainPressIs)
{
    CountingLabel target;
    enabler.enableWindowDrag(&target, &window);
    // A Shift press passes to the label and starts no drag; a plain press is consumed and starts
    // one.
    send(&target, QEvent::MouseButtonPress, QPoint(0, 0), Qt::ShiftModifier);
    EXPECT_EQ(target.presses, 1);
    EXPECT_FALSE(enabler.isDragging());
    send(&target, QEvent::MouseButtonPress, QPoint(0, 0));
    EXPECT_EQ(target.presses, 1);
    EXPECT_TRUE(enabler.isDragging());
}

// --- ConfirmCloseDialog ---------------------------------------------------

struct CloseCase {
    const char* name;
    // Run once the dialog's event loop is going; result is the value exec() must return.
    std::function<void(ConfirmCloseDialog*)> answer;
    int result;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ConfirmCloseTable : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(ConfirmCloseTable, GivesTheResult)
{
    ConfirmCloseDialog dialog;
    dialog.lblMessage->setText(QStringLiteral("<b>Anna</b> has 3 open tabs."));
    dialog.chkBoxDoNotAskAgain->setText(QStringLiteral("Do not ask me again"));
    // A zero-delay timer fires inside exec()'s own loop, so the answer acts on the dialog while it
    // is showing.
    QTimer::singleShot(0, &dialog, [&dialog] {
        const CloseCase& c = GetParam();
        c.answer(&dialog);
    });
    EXPECT_EQ(dialog.exec(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmCloseTable,
    ::testing::Values(
        CloseCase{"CloseAll", [](ConfirmCloseDialog* d) { QTest::mouseClick(d->btnCloseAll, Qt::LeftButton); }, 1},
        CloseCase{"Cancel", [](ConfirmCloseDialog* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); }, 0},
        CloseCase{"SessionEnd",
                  [](ConfirmCloseDialog*) {
                      // Ending the session closes the dialog with 1, the same result as Close all.
                      Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(
                          error_codes::SessionEndedCause(3));
                  },
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmCloseDialog, FormAndScreenshot)
{
    ConfirmCloseDialog dialog;
    dialog.lblMessage->setText(QStringLiteral("<b>Anna</b> has 3 open tabs. Close them all?"));
    dialog.chkBoxDoNotAskAgain->setText(QStringLiteral("Do not ask me again"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Confirm close"));
    EXPECT_EQ(dialog.btnCloseAll->text(), QStringLiteral("Close all"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    // Plain text format makes the label show the markup tags literally instead of bold text.
    EXPECT_EQ(dialog.lblMessage->textFormat(), Qt::PlainText);
    EXPECT_FALSE(dialog.isDoNotAskNextTimeChecked());
    dialog.chkBoxDoNotAskAgain->setChecked(true);
    EXPECT_TRUE(dialog.isDoNotAskNextTimeChecked());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The button frame must be 45 pixels high once the dialog is shown and laid out.
    EXPECT_EQ(dialog.frmButtons->height(), 45);
    EXPECT_FALSE(ui_test::saveScreenshot(&dialog, QStringLiteral("ui-confirm-close-dialog.png")).isNull());
}
