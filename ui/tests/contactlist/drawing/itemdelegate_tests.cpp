// The tree view's delegate: row sizes by kind and row mode (group headers
// vanish during a search), and the hand-off of each row to its painter at
// the view's width less the scroll bar's room.
#include "rowdrawingtesting.h"

#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/contactlist/itemdelegate.h"
#include "ui/contactlist/linux/contactpainter.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

using namespace row_drawing;

// One row of the size table: the item type and COMPACT_ROLE value given to a child row, whether a
// search filter is applied first, and the height expected alongside a width of exactly WIDTH.
struct SizeCase {
    QString label;
    int type;
    bool compact;
    bool searching;
    int height;  // -1: the invalid size
};

// Lets gtest print a case by its label rather than as raw bytes when a parameterized check fails.
std::ostream& operator<<(std::ostream& os, const SizeCase& c)
{
    return os << c.label.toStdString();
}

// Each entry becomes one RowSizeTest instance. For example, "compact contact" makes a
// CONTACT_ITEM_TYPE child with COMPACT_ROLE true and expects QSize(300, 20). A search only changes
// group headers, which drop to height 0, while a contact keeps 36.
const SizeCase SIZE_CASES[] = {
    {"normal contact", desktop_ui::CONTACT_ITEM_TYPE, false, false, 36},
    {"compact contact", desktop_ui::CONTACT_ITEM_TYPE, true, false, 20},
    {"normal phone entry", desktop_ui::PHONE_ITEM_TYPE, false, false, 36},
    {"compact phone entry", desktop_ui::PHONE_ITEM_TYPE, true, false, 20},
    {"group header", desktop_ui::GROUP_ITEM_TYPE, false, false, 20},
    {"group header during a search", desktop_ui::GROUP_ITEM_TYPE, false, true, 0},
    {"contact during a search", desktop_ui::CONTACT_ITEM_TYPE, false, true, 36},
    {"unknown row", 99, false, false, -1},
};

// A view as wide as the rows plus the scroll bar's room.
class DelegateTest : public RowDrawingTest
{
protected:
    void SetUp() override
    {
        RowDrawingTest::SetUp();
        // The view is 15 wider than WIDTH, so a delegate that takes the scroll bar's room off the
        // view width hands its painters exactly WIDTH (315 - 15 = 300).
        m_view.resize(WIDTH + 15, 200);
        // The view is the delegate's Qt parent and frees it with itself, so the raw pointer is
        // never deleted by the fixture.
        m_delegate = new desktop_ui::ItemDelegate(&m_view);
    }
    void TearDown() override
    {
        // The search filter lives on the process-wide controller singleton; clearing it here keeps
        // a searching case from carrying over into the next case.
        desktop_ui::ContactListController::getInstance()->removeFilter();
        RowDrawingTest::TearDown();
    }
    // A normal-height row rectangle at TOP whose widget is the fixture view, the form of option
    // that sizeHint is called with.
    QStyleOptionViewItem option() const
    {
        QStyleOptionViewItem option;
        option.widget = &m_view;
        option.rect = QRect(0, TOP, WIDTH, 36);
        return option;
    }

    desktop_ui::ContactListTreeView m_view;
    desktop_ui::ItemDelegate* m_delegate = nullptr;  // a child of the view
    Rows m_rows;
};

class RowSizeTest : public DelegateTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(RowSizeTest, HeightByKindModeAndSearch)
{
    const SizeCase& c = GetParam();
    // The filter goes on before the index is made, so sizeHint sees the search mode for this row.
    if (c.searching)
        desktop_ui::ContactListController::getInstance()->applyFilter(QStringLiteral("bo"));
    // Child row 0 of a fresh top-level row, with only the type and compact roles set, so the size
    // can depend on nothing else.
    const QModelIndex index =
        m_rows.child({{desktop_ui::TYPE_ROLE, c.type}, {desktop_ui::COMPACT_ROLE, c.compact}}, 0);
    const QSize size = m_delegate->sizeHint(option(), index);
    // A negative expected height stands for a default-constructed QSize, which is (-1, -1) and
    // reports itself invalid.
    if (c.height < 0) {
        EXPECT_FALSE(size.isValid());
        EXPECT_EQ(size, QSize(-1, -1));
    } else {
        EXPECT_EQ(size, QSize(WIDTH, c.height));
    }
}

// Each instance is named after its label, with every non-alphanumeric character turned into an
// underscore, e.g. "normal contact" becomes normal_contact.
INSTANTIATE_TEST_SUITE_P(Rows, RowSizeTest, ::testing::ValuesIn(SIZE_CASES),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return testName(info.param.label); });

// The row mode of a contact row picks its painter; the row is drawn as wide
// as the view less 15.
TEST_F(DelegateTest, AContactRowIsDrawnByThePainterOfItsMode)
{
    // Both modes use the same roles, so COMPACT_ROLE is the only difference between the two
    // delegate images.
    for (const bool compact : {false, true}) {
        const QModelIndex index = m_rows.child({{desktop_ui::TYPE_ROLE, desktop_ui::CONTACT_ITEM_TYPE},
                                                {desktop_ui::NAME_ROLE, QStringLiteral("Bob")},
                                                {desktop_ui::PRESENCE_ROLE, QStringLiteral("dnd")},
                                                {desktop_ui::GATEWAY_IMAGE_ROLE, QStringLiteral("msndnd.png")},
                                                {desktop_ui::PERSONAL_MESSAGE_ROLE, QStringLiteral("In a call")},
                                                {desktop_ui::COMPACT_ROLE, compact}},
                                               0);
        // 36 and 20 match the normal and compact heights in the size table.
        const int height = compact ? 20 : 36;
        // Read once so the reference painter gets the same active-window flag as the view's own
        // window.
        const bool active = m_view.window()->isActiveWindow();
        const QImage byDelegate = render(
            [&](QPainter* p, const QStyleOptionViewItem& o) {
                // render() builds its option without a widget; the delegate is handed the fixture
                // view through option.widget, as a real view passes it.
                QStyleOptionViewItem withView = o;
                withView.widget = &m_view;
                m_delegate->paint(p, withView, index);
            },
            height, QStyle::State_None);
        // The reference draws straight through the painter for this mode, at WIDTH and with
        // dragging false; any pixel difference means the delegate chose another painter, width or
        // flag.
        std::unique_ptr<desktop_ui::ContactPainter> painter;
        if (compact)
            painter = std::make_unique<desktop_ui::CompactContactPainter>();
        else
            painter = std::make_unique<desktop_ui::NormalContactPainter>();
        const QImage byPainter = render(
            [&](QPainter* p, const QStyleOptionViewItem& o) { painter->paint(p, o, index, WIDTH, active, false); },
            height, QStyle::State_None);
        saveArtifact(byDelegate, compact ? QStringLiteral("delegate-compact") : QStringLiteral("delegate-normal"));
        // differenceIn returns the first differing pixel, or empty when the images match; the
        // streamed label says which mode failed.
        EXPECT_EQ(differenceIn(byDelegate, byPainter, byDelegate.rect()), QString()) << (compact ? "compact" : "normal");
    }
}

// While something is dragged over the view, the hovered row that takes a
// drop is drawn as the drop target; once the drag leaves, as before.
TEST_F(DelegateTest, TheHoveredRowTakingADropIsTheDropTargetDuringADrag)
{
    // Row 1 of its group; hovered without a drag, it shows the tinted fill checked below.
    const QModelIndex index = m_rows.child({{desktop_ui::TYPE_ROLE, desktop_ui::CONTACT_ITEM_TYPE},
                                            {desktop_ui::NAME_ROLE, QStringLiteral("Bob")},
                                            {desktop_ui::PRESENCE_ROLE, QStringLiteral("chat")}},
                                           1);
    auto* item = m_rows.model().itemFromIndex(index);
    // Only a drop-enabled row is drawn as the drop target, so this flag is what lets the drag
    // change its colour.
    item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
    // The view gets the model and drag-and-drop mode so that its viewport accepts the synthetic
    // drag-enter event.
    m_view.setModel(&m_rows.model());
    m_view.setDragDropMode(QAbstractItemView::DragDrop);
    // Each call renders again with MouseOver, so the result follows whatever drag state the view
    // has at that moment.
    const auto drawn = [&] {
        return render([&](QPainter* p, const QStyleOptionViewItem& o) { m_delegate->paint(p, o, index); }, 36,
                      QStyle::State_MouseOver);
    };
    // Before any drag, pixel (3, TOP + 18), the middle of a 36-high row, has the plain tinted
    // fill.
    EXPECT_EQ(colourAt(drawn(), 3, TOP + 18), QColor(244, 247, 251));

    QMimeData data;
    // The payload is empty and carries the model's first mime type; the isDragging assertion below
    // confirms the view took the enter event.
    data.setData(m_rows.model().mimeTypes().first(), QByteArray());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.viewport(), &enter);
    // ASSERT stops here if the view is not tracking a drag, since the colour checks that follow
    // would then mean nothing.
    ASSERT_TRUE(m_view.isDragging());
    const QImage target = drawn();
    saveArtifact(target, QStringLiteral("delegate-drop-target"));
    EXPECT_EQ(colourAt(target, 3, TOP + 18), QColor(209, 223, 244));

    // Leaving ends the drag, and the same hovered row returns to its tinted fill.
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_view.viewport(), &leave);
    EXPECT_FALSE(m_view.isDragging());
    EXPECT_EQ(colourAt(drawn(), 3, TOP + 18), QColor(244, 247, 251));
    // m_rows is declared after m_view, so it is destroyed first; detaching the model here keeps
    // the view from holding a destroyed model.
    m_view.setModel(nullptr);
}

TEST_F(DelegateTest, AnUnknownRowIsLoggedAndLeftEmpty)
{
    // Captures log output for the length of this case so the delegate's message can be checked.
    ui_test::LogCapture log;
    // Type 99 matches none of the item types listed in the size table.
    const QModelIndex index = m_rows.child({{desktop_ui::TYPE_ROLE, 99}, {desktop_ui::NAME_ROLE, QStringLiteral("x")}}, 0);
    const QImage image = render([&](QPainter* p, const QStyleOptionViewItem& o) { m_delegate->paint(p, o, index); },
                                36, QStyle::State_None);
    // The reference is the magenta that render() fills first, so any pixel the delegate drew
    // anywhere in the image fails the check.
    QImage untouched(image.size(), QImage::Format_ARGB32);
    untouched.fill(QColor(255, 0, 255));
    EXPECT_EQ(differenceIn(image, untouched, image.rect()), QString());
    EXPECT_TRUE(log.text().contains(QStringLiteral("paint: the type 99 isn't define"))) << log.text().toStdString();
}

TEST_F(DelegateTest, NothingIsDrawnOnceTheViewIsGone)
{
    const QModelIndex index = m_rows.child({{desktop_ui::TYPE_ROLE, desktop_ui::CONTACT_ITEM_TYPE},
                                            {desktop_ui::NAME_ROLE, QStringLiteral("Bob")}},
                                           0);
    // A separate view and delegate, so the fixture's own pair is left alone.
    auto* view = new desktop_ui::ContactListTreeView;
    std::unique_ptr<desktop_ui::ItemDelegate> delegate(new desktop_ui::ItemDelegate(view));
    // Unparented first so that deleting the view does not delete the delegate as well; from here
    // on the unique_ptr alone owns it.
    delegate->setParent(nullptr);
    // The delegate now outlives its view, and the check below expects paint to leave every pixel
    // untouched.
    delete view;
    const QImage image = render([&](QPainter* p, const QStyleOptionViewItem& o) { delegate->paint(p, o, index); }, 36,
                                QStyle::State_None);
    QImage untouched(image.size(), QImage::Format_ARGB32);
    untouched.fill(QColor(255, 0, 255));
    EXPECT_EQ(differenceIn(image, untouched, image.rect()), QString());
}

} // namespace
