// Group headers and phone-book entries as their painters draw them: the
// arrow of a collapsed and an expanded group, the bold name, the count
// (online/total, or the phone book's shown entries), and an entry's name,
// number colours and default avatar in both row modes.
#include "rowdrawingtesting.h"

#include "ui/contactlist/linux/grouppainter.h"
#include "ui/contactlist/linux/phonepainter.h"

#include <QCoreApplication>

namespace {

using namespace row_drawing;

// Group header inputs, then the count text, arrow resource and arrow position the header must
// show.
struct GroupCase {
    QString label;
    QString name;
    int online;
    int total;
    // Passed to the row helper as the group's rows. For the phone book it is the number countText
    // must report.
    int shownRows;
    bool open;
    // What the header must show.
    QString count;
    QString arrow;
    QPoint arrowAt;
};

std::ostream& operator<<(std::ostream& os, const GroupCase& c)
{
    return os << c.label.toStdString();
}

// The group name for which the count is the shown rows rather than online/total: 3 rather than
// "0/0".
const QString PHONE_NUMBERS = QStringLiteral("Phone Numbers");

// A collapsed group gets the left arrow at (9, 7) and an expanded one the up arrow at (7, 7).
const GroupCase GROUP_CASES[] = {
    {"collapsed group counts online of total", "Work", 1, 2, 2, false, "1/2", ":/controls/dropdown-arrow-left.png",
     QPoint(9, 7)},
    {"expanded group", "Family", 3, 10, 10, true, "3/10", ":/controls/dropdown-arrow-up.png", QPoint(7, 7)},
    {"phone book counts its shown entries", PHONE_NUMBERS, 0, 0, 3, true, "3", ":/controls/dropdown-arrow-up.png",
     QPoint(7, 7)},
    {"long group name elided", QString(80, QLatin1Char('g')), 0, 4, 4, false, "0/4",
     ":/controls/dropdown-arrow-left.png", QPoint(9, 7)},
};

class GroupRowTest : public RowDrawingTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(GroupRowTest, ShowsArrowNameAndCount)
{
    const GroupCase& c = GetParam();
    Rows rows;
    const QModelIndex index = rows.topLevel({{desktop_ui::TYPE_ROLE, desktop_ui::GROUP_ITEM_TYPE},
                                             {desktop_ui::GROUP_NAME_ROLE, c.name},
                                             {desktop_ui::GROUP_ONLINE_COUNT_ROLE, c.online},
                                             {desktop_ui::GROUP_COUNT_ROLE, c.total}},
                                            0, c.shownRows);
    // The count text is checked straight from the index before any drawing.
    EXPECT_EQ(desktop_ui::GroupPainter::countText(index), c.count);
    desktop_ui::GroupPainter painter;
    const QImage image = render(
        [&](QPainter* p, const QStyleOptionViewItem& option) { painter.paint(p, option, index, WIDTH, true, false); },
        20, c.open ? QStyle::State_Open : QStyle::State_None);
    saveArtifact(image, QString::fromStdString(testName(QStringLiteral("group ") + c.label)));

    // Built from x WIDTH - 2, near the right edge, not column 3 as in the contact tests.
    QImage expected = backgroundFrom(image, WIDTH - 2);
    QPainter reference(&expected);
    prepare(reference);
    reference.drawPixmap(c.arrowAt + QPoint(0, TOP), QPixmap(c.arrow));
    QFont bold = applicationFont();
    bold.setBold(true);
    reference.setFont(bold);
    // This grey pen is used for both the name and the count.
    reference.setPen(QColor(104, 104, 104));
    // The room is WIDTH - 60, which the 80-character name overflows.
    const QString name = QFontMetrics(bold).elidedText(c.name, Qt::ElideRight, WIDTH - 60);
    // Only the long-name case is long enough to need eliding.
    if (c.name.size() > 40)
        EXPECT_TRUE(name.endsWith(QChar(0x2026)));
    reference.drawText(QPoint(22, TOP + 14), name);
    reference.setFont(applicationFont());
    // The count is right-aligned 4 pixels from the edge, in the regular font but the same grey
    // pen.
    reference.drawText(QPoint(WIDTH - 4 - reference.fontMetrics().horizontalAdvance(c.count), TOP + 14), c.count);
    reference.end();
    // The whole row is compared, so the arrow, name and count leave nothing else drawn.
    EXPECT_EQ(differenceIn(image, expected, QRect(0, TOP, WIDTH, 20)), QString());
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupRowTest, ::testing::ValuesIn(GROUP_CASES),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return testName(info.param.label); });

// One phone-book row: the mode, selection and window activity, and the colours expected for the
// name and number.
struct PhoneCase {
    QString label;
    bool compact;
    QStyle::State state;
    bool windowActive;
    QColor nameColour;
    QColor numberColour;  // invalid: no number
};

std::ostream& operator<<(std::ostream& os, const PhoneCase& c)
{
    return os << c.label.toStdString();
}

// The number's colour follows the selection and the window: blue in an active window, black in an
// inactive one, half-transparent white when selected in an active window, and plain white when
// selected in an inactive one.
const PhoneCase PHONE_CASES[] = {
    {"normal entry in the active window", false, QStyle::State_None, true, Qt::black, QColor(51, 102, 153)},
    {"normal entry in an inactive window", false, QStyle::State_None, false, Qt::black, Qt::black},
    {"selected entry in the active window", false, QStyle::State_Selected, true, Qt::white,
     QColor(255, 255, 255, 128)},
    {"selected entry in an inactive window", false, QStyle::State_Selected, false, Qt::white, Qt::white},
    {"compact entry shows no number", true, QStyle::State_None, true, Qt::black, QColor()},
};

class PhoneRowTest : public RowDrawingTest, public ::testing::WithParamInterface<PhoneCase>
{
};

TEST_P(PhoneRowTest, ShowsAvatarNameAndNumber)
{
    const PhoneCase& c = GetParam();
    Rows rows;
    const QString name = QStringLiteral("Ann Lee");
    const QString number = QStringLiteral("+4930111");
    // The number is padded with spaces, but the expected drawing uses it bare.
    const QModelIndex index = rows.child({{desktop_ui::TYPE_ROLE, desktop_ui::PHONE_ITEM_TYPE},
                                          {desktop_ui::NAME_ROLE, name},
                                          {desktop_ui::PHONE_NUMBER_ROLE, QStringLiteral(" ") + number + QStringLiteral(" ")},
                                          {desktop_ui::COMPACT_ROLE, c.compact}},
                                         0);
    desktop_ui::PhonePainter painter;
    const int height = c.compact ? 20 : 36;
    const QImage image = render(
        [&](QPainter* p, const QStyleOptionViewItem& option) { painter.paint(p, option, index, WIDTH, c.windowActive); },
        height, c.state);
    saveArtifact(image, QString::fromStdString(testName(QStringLiteral("phone ") + c.label)));

    const int textX = c.compact ? 30 : 48;
    QImage expected = backgroundFrom(image, 3);
    QPainter reference(&expected);
    prepare(reference);
    const QFont font = applicationFont();
    reference.setFont(font);
    reference.setPen(c.nameColour);
    // The name's baseline is 15 in compact mode and 16 in normal mode.
    reference.drawText(QPoint(textX, TOP + (c.compact ? 15 : 16)), name);
    if (c.numberColour.isValid()) {
        QFont small = font;
        small.setPointSize(font.pointSize() - 2);
        reference.setFont(small);
        reference.setPen(c.numberColour);
        // The number is drawn only in normal mode, on a second line at x 48 and baseline 30.
        reference.drawText(QPoint(48, TOP + 30), number);
    }
    reference.end();
    // Starts at the text column and leaves a pixel on each edge, so the avatar is not part of this
    // comparison.
    EXPECT_EQ(differenceIn(image, expected, QRect(textX, TOP + 1, WIDTH - textX - 1, height - 2)), QString());

    // The default phone avatar of the row mode, left at 6, 2 below the top.
    const int size = c.compact ? 16 : 32;
    const QImage avatar(QStringLiteral(":/avatars/default-avatar-phone-%1.png").arg(size));
    ASSERT_FALSE(avatar.isNull());
    const QColor centre = QColor::fromRgba(avatar.pixel(size / 2, size / 2));
    // An opaque centre cannot blend with the background, so the drawn pixel must equal it exactly.
    ASSERT_EQ(centre.alpha(), 255);
    // Example: the normal avatar's centre is at (22, TOP + 18), the compact one's at (14, TOP +
    // 10).
    EXPECT_EQ(colourAt(image, 6 + size / 2, TOP + 2 + size / 2), centre);
    if (c.compact)
        EXPECT_EQ(colourAt(image, 26, TOP + 10), colourAt(expected, 26, TOP + 10)) << "beyond the small avatar";
}

INSTANTIATE_TEST_SUITE_P(Entries, PhoneRowTest, ::testing::ValuesIn(PHONE_CASES),
                         [](const ::testing::TestParamInfo<PhoneCase>& info) { return testName(info.param.label); });

} // namespace
