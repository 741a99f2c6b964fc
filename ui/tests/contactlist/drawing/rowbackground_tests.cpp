// The backgrounds of every kind of row in one table: the alternating fills
// (contact rows start white, phone-book rows tinted), the selection
// gradients with their top lines in the active and in an inactive window,
// the group header's band with its lines, and the drop target of a drag.
#include "rowdrawingtesting.h"

#include "ui/contactlist/linux/contactpainter.h"
#include "ui/contactlist/linux/grouppainter.h"
#include "ui/contactlist/linux/phonepainter.h"

namespace {

using namespace row_drawing;

// Which painter a case draws with; Normal and Phone rows are 36 high, Compact and Group rows 20.
enum class Kind { Normal, Compact, Group, Phone };

// One background case: the painter kind, the row number that picks the alternating fill, the
// option state, and the window-active, dragging and drop-enabled flags given to the painter and
// the item.
struct BackgroundCase {
    QString label;
    Kind kind;
    int row;
    QStyle::State state;
    bool windowActive;
    bool dragging;
    bool dropEnabled;
    // Expected colours, each at the left of the row (x 3), when valid: the
    // top pixel row and the bottom one (within 3 per channel: the ends of a
    // gradient), and the middle one exactly.
    QColor top;
    QColor middle;
    QColor bottom;
};

std::ostream& operator<<(std::ostream& os, const BackgroundCase& c)
{
    return os << c.label.toStdString();
}

// Fills shared by many cases: WHITE and TINT alternate from row to row, and DROP is the drop
// target's fill.
const QColor WHITE(255, 255, 255);
const QColor TINT(244, 247, 251);
const QColor DROP(209, 223, 244);

// Contact rows are white at row 0 and phone rows tinted, so the two kinds alternate in opposite
// phase. A pressed (Sunken) row expects the active-window selection ends even in an inactive
// window. An invalid QColor() skips that spot, so selections check only their gradient ends and
// drops only the middle.
const BackgroundCase CASES[] = {
    {"first contact row white", Kind::Normal, 0, QStyle::State_None, true, false, false, WHITE, WHITE, WHITE},
    {"second contact row tinted", Kind::Normal, 1, QStyle::State_None, true, false, false, TINT, TINT, TINT},
    {"first compact contact row white", Kind::Compact, 0, QStyle::State_None, true, false, false, WHITE, WHITE, WHITE},
    {"selected in the active window", Kind::Normal, 0, QStyle::State_Selected, true, false, false,
     QColor(69, 128, 200), QColor(), QColor(0, 86, 175)},
    {"selected in an inactive window", Kind::Normal, 0, QStyle::State_Selected, false, false, false,
     QColor(200, 200, 200), QColor(), QColor(141, 173, 201)},
    {"compact selected in the active window", Kind::Compact, 1, QStyle::State_Selected, true, false, false,
     QColor(69, 128, 200), QColor(), QColor(0, 86, 175)},
    {"pressed in an inactive window", Kind::Compact, 0, QStyle::State_Sunken, false, false, false,
     QColor(69, 128, 200), QColor(), QColor(0, 86, 175)},
    {"drop target under a drag", Kind::Normal, 1, QStyle::State_MouseOver, true, true, true, QColor(), DROP, QColor()},
    {"hovered without a drag", Kind::Normal, 1, QStyle::State_MouseOver, true, false, true, TINT, TINT, TINT},
    {"dragged over a row that takes no drop", Kind::Normal, 0, QStyle::State_MouseOver, true, true, false, WHITE,
     WHITE, WHITE},
    {"first phone row tinted", Kind::Phone, 0, QStyle::State_None, true, false, false, TINT, TINT, TINT},
    {"second phone row white", Kind::Phone, 1, QStyle::State_None, true, false, false, WHITE, WHITE, WHITE},
    {"phone selected in the active window", Kind::Phone, 0, QStyle::State_Selected, true, false, false,
     QColor(91, 150, 217), QColor(), QColor(0, 86, 175)},
    {"phone selected in an inactive window has an outline", Kind::Phone, 0, QStyle::State_Selected, false, false,
     false, QColor(200, 200, 200), QColor(), QColor(200, 200, 200)},
    {"group header", Kind::Group, 0, QStyle::State_None, true, false, false, QColor(246, 246, 246), QColor(),
     QColor(189, 189, 189)},
    {"selected group header", Kind::Group, 0, QStyle::State_Selected, true, false, false, QColor(208, 208, 208),
     QColor(), QColor(189, 189, 189)},
    {"group header under a drag", Kind::Group, 0, QStyle::State_MouseOver, true, true, true, QColor(), DROP,
     QColor()},
};

class RowBackgroundTest : public RowDrawingTest, public ::testing::WithParamInterface<BackgroundCase>
{
};

// Compares channel by channel within the tolerance, while alpha must match exactly; e.g. (70, 127,
// 201) is near (69, 128, 200) at tolerance 3.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() == b.alpha();
}

TEST_P(RowBackgroundTest, FillsTheRowAsItsStateCallsFor)
{
    const BackgroundCase& c = GetParam();
    Rows rows;
    // Compact contacts differ from normal ones only in COMPACT_ROLE and the painter that draws
    // them.
    const bool compact = c.kind == Kind::Compact;
    // Only the background is checked here, so the name roles are present but empty.
    Roles roles{{desktop_ui::NAME_ROLE, QString()}, {desktop_ui::COMPACT_ROLE, compact}};
    QModelIndex index;
    // Group headers are top-level rows: topLevel pads the model with empty rows up to c.row and
    // gives the header no children.
    if (c.kind == Kind::Group) {
        roles.insert(desktop_ui::TYPE_ROLE, desktop_ui::GROUP_ITEM_TYPE);
        roles.insert(desktop_ui::GROUP_NAME_ROLE, QString());
        index = rows.topLevel(roles, c.row, 0);
    } else {
        roles.insert(desktop_ui::TYPE_ROLE,
                     c.kind == Kind::Phone ? desktop_ui::PHONE_ITEM_TYPE : desktop_ui::CONTACT_ITEM_TYPE);
        // Every other kind becomes child c.row of a new top-level row, preceded by c.row empty
        // siblings.
        index = rows.child(roles, c.row);
    }
    auto* item = rows.model().itemFromIndex(index);
    Qt::ItemFlags flags = item->flags();
    // setFlag both sets and clears, so a case with dropEnabled false also removes a drop flag the
    // item may carry by default.
    flags.setFlag(Qt::ItemIsDropEnabled, c.dropEnabled);
    item->setFlags(flags);

    // All four painters are built after SetUp has set the application font, which they take when
    // they are made.
    desktop_ui::NormalContactPainter normal;
    desktop_ui::CompactContactPainter compactPainter;
    desktop_ui::GroupPainter group;
    desktop_ui::PhonePainter phone;
    // The middle sample is at TOP + height / 2, e.g. 8 + 18 = 26 for a 36-high row and 8 + 10 = 18
    // for a 20-high one.
    const int height = c.kind == Kind::Normal || c.kind == Kind::Phone ? 36 : 20;
    const QImage image = render(
        [&](QPainter* p, const QStyleOptionViewItem& option) {
            switch (c.kind) {
            case Kind::Normal:
                normal.paint(p, option, index, WIDTH, c.windowActive, c.dragging);
                break;
            case Kind::Compact:
                compactPainter.paint(p, option, index, WIDTH, c.windowActive, c.dragging);
                break;
            case Kind::Group:
                group.paint(p, option, index, WIDTH, c.windowActive, c.dragging);
                break;
            case Kind::Phone:
                // The phone painter takes no dragging flag, so the drag cases use the other kinds.
                phone.paint(p, option, index, WIDTH, c.windowActive);
                break;
            }
        },
        height, c.state);
    saveArtifact(image, QString::fromStdString(testName(QStringLiteral("background ") + c.label)));

    // Above the row nothing is touched; the row itself is covered.
    EXPECT_EQ(colourAt(image, 3, TOP - 1), QColor(255, 0, 255));
    // The top and bottom are the ends of gradients, compared within 3 per channel; the middle is
    // compared exactly.
    if (c.top.isValid())
        EXPECT_TRUE(near(colourAt(image, 3, TOP), c.top, 3)) << "top " << colourAt(image, 3, TOP).name().toStdString();
    if (c.middle.isValid())
        EXPECT_EQ(colourAt(image, 3, TOP + height / 2), c.middle) << "middle";
    if (c.bottom.isValid())
        EXPECT_TRUE(near(colourAt(image, 3, TOP + height - 1), c.bottom, 3))
            << "bottom " << colourAt(image, 3, TOP + height - 1).name().toStdString();
    // The whole middle line, from x 0 to WIDTH - 1, must be drawn over; ASSERT stops at the first
    // magenta pixel, so a gap yields one message.
    for (int x = 0; x < WIDTH; ++x)
        ASSERT_NE(colourAt(image, x, TOP + height / 2), QColor(255, 0, 255)) << "uncovered at x " << x;
}

// Instance names come from the labels through testName.
INSTANTIATE_TEST_SUITE_P(Rows, RowBackgroundTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) {
                             return testName(info.param.label);
                         });

} // namespace
