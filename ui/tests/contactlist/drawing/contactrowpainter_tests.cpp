// Contact rows as the two contact painters draw them into an offscreen
// image, one table over the contact's state: where the presence circle sits,
// the name's colour, place and eliding, the personal message, the avatar's
// colours, the gateway badge and the bot mark.
#include "rowdrawingtesting.h"

#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/contactlist/linux/contactpainter.h"

#include <QPixmap>

namespace {

using namespace row_drawing;
using desktop_ui::CompactContactPainter;
using desktop_ui::ContactPainter;
using desktop_ui::NormalContactPainter;

// Expected name colours: BLACK for contacts shown in colour, GREY for offline and pending
// ("unknown") contacts that are not notifiable.
const QColor BLACK(0, 0, 0);
const QColor GREY(160, 160, 164);
// Fill of the test avatar, and the colour expected at the avatar's centre when the contact is
// drawn in colour.
const QColor RED(255, 0, 0);
// The red avatar in grey: (11 × 255) / 32.
const QColor GREY_RED(87, 87, 87);
// Sixty characters is wider than either row mode's text room, so every case that uses this name
// must come out elided with a trailing U+2026.
const QString LONG_NAME = QString(60, QLatin1Char('x'));

// A plain red 32 by 32 avatar, as the contact items hand it over: a pixmap
// decoded once.
QVariant redAvatar()
{
    // Fully opaque, so any pixel inside the drawn avatar reads exactly RED, or GREY_RED once
    // greyed.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(RED);
    return QVariant::fromValue(QPixmap::fromImage(image));
}

// One row of the contact table: the model data first, then what the drawn row must show. The
// fields are filled by position, so their order must match CONTACT_CASES.
struct ContactCase {
    QString label;
    // Picks CompactContactPainter and the 20-pixel layout when true, and NormalContactPainter and
    // the 36-pixel layout when false.
    bool compact;
    QString presence;    // role 39
    QString gateway;     // role 40
    bool notifiable;
    bool bot;
    QString message;     // role 38; empty: none
    QString name;
    bool avatar;         // role 36 holds the red avatar
    // What the row must show.
    QColor nameColour;
    // In normal mode, 16 when a message line follows and 23 when the name sits alone. In compact
    // mode it is always 14, because the message shares the name's line.
    int nameBaseline;    // from the row's top
    bool messageShown;
    QColor avatarColour; // invalid: no avatar
    QString badge;       // resource path; empty: none
    // True for the offline and pending cases that are not notifiable; the expected badge is then
    // passed through the same grayscale conversion the painter is checked against.
    bool badgeGrey;
};

// Lets gtest print a failing case by its label instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ContactCase& c)
{
    return os << c.label.toStdString();
}

// Example: "normal away without message" has no message role, so messageShown is false and the
// name moves from baseline 16 to 23. "normal offline" has a message, but it is not shown because
// the contact is offline.
const ContactCase CONTACT_CASES[] = {
    {"normal online with message", false, "chat", "msnchat.png", false, false, "At lunch", "Bob", false,
     BLACK, 16, true, QColor(), ":/communities/msn-community-12.png", false},
    {"normal away without message drops the name 7", false, "away", "msnaway.png", false, false, "", "Bob", false,
     BLACK, 23, false, QColor(), ":/communities/msn-community-12.png", false},
    {"normal offline is grey without message", false, "offline", "msnoffline.png", false, false, "Gone", "Carol",
     false, GREY, 23, false, QColor(), ":/communities/msn-community-12.png", true},
    {"normal pending is grey", false, "unknown", "msnunknown.png", false, false, "Hi", "Dave", false, GREY, 23, false,
     QColor(), ":/communities/msn-community-12.png", true},
    {"normal notifiable keeps colours without message", false, "offline", "msnoffline.png", true, false, "Hi",
     "Erin", false, BLACK, 23, false, QColor(), ":/communities/msn-community-12.png", false},
    {"normal own network has no badge", false, "dnd", "velmoradnd.png", false, false, "Busy", "Frank", false, BLACK,
     16, true, QColor(), "", false},
    {"normal bot has the bot mark and no badge", false, "chat", "msnchat.png", false, true, "", "Helper", false, BLACK,
     23, false, QColor(), "", false},
    {"normal avatar in colour", false, "chat", "velmorachat.png", false, false, "", "Bob", true, BLACK, 23, false, RED,
     "", false},
    {"normal offline avatar in grey", false, "offline", "velmoraoffline.png", false, false, "", "Carol", true, GREY,
     23, false, GREY_RED, "", false},
    {"normal pending avatar in grey", false, "unknown", "velmoraunknown.png", false, false, "", "Dave", true, GREY, 23,
     false, GREY_RED, "", false},
    {"normal notifiable avatar in colour", false, "offline", "velmoraoffline.png", true, false, "", "Erin", true,
     BLACK, 23, false, RED, "", false},
    {"normal long name elided", false, "chat", "velmorachat.png", false, false, "", LONG_NAME, false, BLACK, 23, false,
     QColor(), "", false},
    {"compact online with message on the name's line", true, "chat", "msnchat.png", false, false, "At lunch", "Bob",
     false, BLACK, 14, true, QColor(), ":/communities/msn-community-16.png", false},
    {"compact offline is grey with a grey badge", true, "offline", "msnoffline.png", false, false, "Gone", "Carol",
     false, GREY, 14, false, QColor(), ":/communities/msn-community-16.png", true},
    {"compact own network shows its icon", true, "away", "velmoraaway.png", false, false, "", "Frank", false, BLACK,
     14, false, QColor(), ":/communities/velmora-community-16.png", false},
    {"compact bot shows the service's icon", true, "chat", "msnchat.png", false, true, "", "Helper", false, BLACK, 14,
     false, QColor(), ":/communities/velmora-community-16.png", false},
    {"compact long name elided leaves no room for the message", true, "chat", "velmorachat.png", false, false,
     "At lunch", LONG_NAME, false, BLACK, 14, false, QColor(), ":/communities/velmora-community-16.png", false},
};

// Parameterised over CONTACT_CASES, and also used as a plain fixture by the selected-offline test
// at the end.
class ContactRowTest : public RowDrawingTest, public ::testing::WithParamInterface<ContactCase>
{
protected:
    // Where each row mode puts things: circle, text column, eliding reserve,
    // message line and badge.
    struct Layout {
        // circleTop and circleMargin place the presence circle from the row's top and right edge.
        // textLeft is the name's x, reserve is the width taken off WIDTH for eliding, and gateway
        // with gatewaySize is the badge's square.
        int height, circleSize, circleTop, circleMargin, textLeft, reserve, messageBaseline, gatewaySize;
        QPoint gateway;
    };
    // Worked numbers: normal mode puts the circle at x WIDTH - 9 - 10 and y 13, compact mode at x
    // WIDTH - 8 - 8 and y 6. ContactRowInTheViewsFont repeats these values, so keep both in step.
    static Layout layout(bool compact)
    {
        return compact ? Layout{20, 8, 6, 8, 30, 59, 14, 16, QPoint(6, 2)}
                       : Layout{36, 10, 13, 9, 48, 77, 30, 12, QPoint(29, 22)};
    }

    // Builds the item's roles from the case, makes a child index, picks the painter for the row
    // mode and renders one row of the layout's height. By default the row is unselected and the
    // window is active.
    QImage draw(const ContactCase& c, QStyle::State state = QStyle::State_None, bool windowActive = true)
    {
        Roles roles{{desktop_ui::TYPE_ROLE, desktop_ui::CONTACT_ITEM_TYPE},
                    {desktop_ui::NAME_ROLE, c.name},
                    {desktop_ui::PRESENCE_ROLE, c.presence},
                    {desktop_ui::GATEWAY_IMAGE_ROLE, c.gateway},
                    {desktop_ui::COMPACT_ROLE, c.compact},
                    {desktop_ui::NOTIFIABLE_ROLE, c.notifiable},
                    {desktop_ui::BOT_ROLE, c.bot}};
        // An empty message leaves the role out. The padding of two spaces and a newline mirrors
        // the items, but the expected text is the bare message, so the row matches only if the
        // painter drops the padding.
        if (!c.message.isEmpty())
            roles.insert(desktop_ui::PERSONAL_MESSAGE_ROLE, QStringLiteral("  ") + c.message + QStringLiteral("\n"));
        if (c.avatar)
            roles.insert(desktop_ui::AVATAR_ROLE, redAvatar());
        // Row 0 under a group, which the white-background checks below rely on.
        const QModelIndex index = m_rows.child(roles, 0);
        std::unique_ptr<ContactPainter> painter;
        if (c.compact)
            painter = std::make_unique<CompactContactPainter>();
        else
            painter = std::make_unique<NormalContactPainter>();
        // The painter is captured by reference, so it must stay alive until render returns, which
        // it does within this function.
        return render(
            [&](QPainter* p, const QStyleOptionViewItem& option) {
                painter->paint(p, option, index, WIDTH, windowActive, false);
            },
            layout(c.compact).height, state);
    }

    // Owns the rows that the indexes from draw point into, for the life of the fixture.
    Rows m_rows;
};

TEST_P(ContactRowTest, ShowsWhatTheContactsStateCallsFor)
{
    const ContactCase& c = GetParam();
    const Layout l = layout(c.compact);
    const QImage row = draw(c);
    // Writes the drawn row under a name made from the case's label, for looking at by eye.
    saveArtifact(row, QString::fromStdString(testName(QStringLiteral("contact ") + c.label)));

    // The first row under a group is white, all across the row.
    EXPECT_EQ(colourAt(row, 3, TOP + 1), QColor(Qt::white));
    // Checks the bottom-right pixel too, so the white spans the full width and height of the row.
    EXPECT_EQ(colourAt(row, WIDTH - 1, TOP + l.height - 1), QColor(Qt::white));
    // Each expected image starts from this empty row and adds only the part under test, so the
    // other parts must leave the compared region untouched.
    const QImage background = backgroundFrom(row, 3);

    // Presence circle: its right edge at the row width less the margin.
    {
        // The right-most 28 pixels hold only the circle: normal mode at x WIDTH - 19 and compact
        // mode at WIDTH - 16 both fall inside them.
        QImage expected = background;
        QPainter painter(&expected);
        prepare(painter);
        const QPixmap circle =
            desktop_ui::ImageGenerator::getInstance()->GetPresenceCirclePixmap(c.presence, l.circleSize);
        // Without the pixmap the comparison would test nothing, so the case stops here.
        ASSERT_FALSE(circle.isNull());
        painter.drawPixmap(WIDTH - l.circleMargin - l.circleSize, TOP + l.circleTop, circle);
        painter.end();
        EXPECT_EQ(differenceIn(row, expected, QRect(WIDTH - 28, TOP, 28, l.height)), QString()) << "presence circle";
    }

    // Name, personal message and bot mark.
    {
        QImage expected = background;
        QPainter painter(&expected);
        prepare(painter);
        const QFont font = applicationFont();
        painter.setFont(font);
        painter.setPen(c.nameColour);
        // Elides to WIDTH - reserve, e.g. WIDTH - 77 in normal mode and WIDTH - 59 in compact
        // mode.
        const QString name = QFontMetrics(font).elidedText(c.name, Qt::ElideRight, WIDTH - l.reserve);
        // Only LONG_NAME is wide enough to need eliding; the short names must be drawn whole.
        if (c.name == LONG_NAME)
            EXPECT_TRUE(name.endsWith(QChar(0x2026))) << name.toStdString();
        painter.drawText(QPoint(l.textLeft, TOP + c.nameBaseline), name);
        // Used both to place the bot mark and, in compact mode, to start the message after the
        // name.
        int nameWidth = painter.fontMetrics().horizontalAdvance(name);
        if (c.bot) {
            // The bot mark sits 6 pixels after the name and 8 above its baseline. The extra 14
            // pixels push a compact message past it.
            painter.drawPixmap(l.textLeft + nameWidth + 6, TOP + c.nameBaseline - 8,
                               QPixmap(QStringLiteral(":/communities/bot-icon-10.png")));
            nameWidth += 14;
        }
        // False even with a message for offline, pending and notifiable contacts, and for the long
        // compact name that leaves no room.
        if (c.messageShown) {
            QFont small = font;
            small.setPointSize(font.pointSize() - 2);
            painter.setFont(small);
            painter.setPen(QColor(51, 102, 153));
            const int offset = c.compact ? nameWidth + 5 : 0;
            painter.drawText(
                QPoint(l.textLeft + offset, TOP + l.messageBaseline),
                QFontMetrics(small).elidedText(c.message, Qt::ElideRight, WIDTH - offset - l.reserve));
        }
        painter.end();
        // Covers the text column up to WIDTH - 28, leaving out the strip already checked for the
        // circle.
        EXPECT_EQ(differenceIn(row, expected, QRect(l.textLeft, TOP, WIDTH - 28 - l.textLeft, l.height)), QString())
            << "name and message";
    }

    // Avatar, or the gateway badge where no avatar covers it.
    if (c.avatarColour.isValid())
        EXPECT_EQ(colourAt(row, 14, TOP + 10), c.avatarColour) << "avatar";
    // Checked only without an avatar. With no badge expected, expected stays the plain background,
    // so the badge's square must be empty.
    if (!c.avatar) {
        QImage expected = background;
        if (!c.badge.isEmpty()) {
            QPixmap badge(c.badge);
            // A missing resource would make the badge check pass against nothing, so the case
            // stops here.
            ASSERT_FALSE(badge.isNull()) << c.badge.toStdString();
            if (c.badgeGrey)
                badge = desktop_ui::DisplayToolKit::getInstance()->convertToGrayscale(badge, false);
            QPainter painter(&expected);
            prepare(painter);
            painter.drawPixmap(l.gateway + QPoint(0, TOP), badge);
        }
        // The square of gatewaySize at the gateway offset: 12 pixels at (29, 22) in normal mode,
        // 16 at (6, 2) in compact mode.
        EXPECT_EQ(differenceIn(row, expected, QRect(l.gateway + QPoint(0, TOP), QSize(l.gatewaySize, l.gatewaySize))),
                  QString())
            << "gateway badge";
    }
}

// Names each instance from its label through testName.
INSTANTIATE_TEST_SUITE_P(States, ContactRowTest, ::testing::ValuesIn(CONTACT_CASES),
                         [](const ::testing::TestParamInfo<ContactCase>& info) { return testName(info.param.label); });

// The view draws its rows in its own font, which the style sheet makes wider
// than the application font the painters start with: a long name is cut to
// the width it has in the font it is drawn in, and so never reaches the room
// kept for the presence dot.
class ContactRowInTheViewsFont : public RowDrawingTest, public ::testing::WithParamInterface<bool>
{
};

// The application font is set to 8 points while the painter carries a 17-pixel bold font. The row
// passes only if the painter elides with the font it actually draws in.
TEST_P(ContactRowInTheViewsFont, ALongNameIsCutInTheFontItIsDrawnIn)
{
    const bool compact = GetParam();
    QFont application = applicationFont();
    application.setPointSize(8);
    QApplication::setFont(application);
    QFont view = applicationFont();
    view.setPixelSize(17);
    view.setBold(true);
    std::unique_ptr<ContactPainter> painter;
    if (compact)
        painter = std::make_unique<CompactContactPainter>();
    else
        painter = std::make_unique<NormalContactPainter>();
    // These copy the values from ContactRowTest::layout.
    const int reserve = compact ? 59 : 77;
    const int textLeft = compact ? 30 : 48;
    const int baseline = compact ? 14 : 23;
    const int height = compact ? 20 : 36;
    // WIDTH - 16 in compact mode and WIDTH - 19 in normal mode: the circle's left edge.
    const int circleLeft = compact ? WIDTH - 8 - 8 : WIDTH - 9 - 10;

    Rows rows;
    const QModelIndex index = rows.child({{desktop_ui::TYPE_ROLE, desktop_ui::CONTACT_ITEM_TYPE},
                                          {desktop_ui::NAME_ROLE, LONG_NAME},
                                          {desktop_ui::PRESENCE_ROLE, QStringLiteral("chat")},
                                          {desktop_ui::GATEWAY_IMAGE_ROLE, QStringLiteral("velmorachat.png")},
                                          {desktop_ui::COMPACT_ROLE, compact}},
                                         0);
    const QImage row = render(
        [&](QPainter* p, const QStyleOptionViewItem& option) {
            p->setFont(view);  // as the view's painter carries it
            painter->paint(p, option, index, WIDTH, true, false);
        },
        height, QStyle::State_None);
    saveArtifact(row, compact ? QStringLiteral("contact-compact-long-name-view-font")
                              : QStringLiteral("contact-normal-long-name-view-font"));

    const QImage background = backgroundFrom(row, 3);
    // Nothing of the name between the end of its room (the row width less
    // the reserve, from the text column on) and the dot.
    const int roomEnd = textLeft + WIDTH - reserve;
    // Guards the rectangle below against a zero or negative width.
    ASSERT_LT(roomEnd, circleLeft);
    EXPECT_EQ(differenceIn(row, background, QRect(roomEnd + 1, TOP, circleLeft - roomEnd - 1, height)), QString())
        << "the name runs on towards the presence dot";
    // The name as the view's font cuts it.
    QImage expected = background;
    QPainter on(&expected);
    prepare(on);
    on.setFont(view);
    on.setPen(BLACK);
    // Cut to the same WIDTH - reserve, but measured in the view's font.
    const QString name = QFontMetrics(view).elidedText(LONG_NAME, Qt::ElideRight, WIDTH - reserve);
    ASSERT_TRUE(name.endsWith(QChar(0x2026)));
    on.drawText(QPoint(textLeft, TOP + baseline), name);
    on.end();
    // Runs from the text column to the circle's edge, so a name cut in the wrong font shows up as
    // a difference.
    EXPECT_EQ(differenceIn(row, expected, QRect(textLeft, TOP, circleLeft - textLeft, height)), QString()) << "the name";
}

INSTANTIATE_TEST_SUITE_P(Modes, ContactRowInTheViewsFont, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Compact" : "Normal");
                         });

// A selected offline contact keeps its grey name on the selection gradient.
TEST_F(ContactRowTest, ASelectedOfflineContactKeepsItsGreyName)
{
    // Case 2 is the normal offline row ("Carol"), whose message is not shown.
    ContactCase offline = CONTACT_CASES[2];
    const QImage row = draw(offline, QStyle::State_Selected, true);
    saveArtifact(row, QStringLiteral("contact-selected-offline"));
    QImage expected = backgroundFrom(row, 3);
    QPainter painter(&expected);
    prepare(painter);
    painter.setFont(applicationFont());
    painter.setPen(GREY);
    // Normal mode's textLeft and name-only baseline; GREY must survive the selection.
    painter.drawText(QPoint(48, TOP + 23), offline.name);
    painter.end();
    // Starts one pixel below the row's top and is 100 pixels wide, covering the name only.
    EXPECT_EQ(differenceIn(row, expected, QRect(48, TOP + 1, 100, 35)), QString());
}

} // namespace
