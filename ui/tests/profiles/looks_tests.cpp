// The profile windows as the shipped look paints them: in the body every
// label stands whole to the left of its value, in line with it; in the
// phone-contact editor every row fits the window, its type is shown in
// full, and its remove and add buttons are small round signs, drawn only
// while they can be used.
#include "profilesonthebus.h"
#include "uitestsupport.h"

#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "ui/profiles/profilebodywidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace profile_testing;

const QString kLooksProfileFields = QStringLiteral(
    "<profile xmlns='http://jabber.org/protocol/profile'><x xmlns='jabber:x:data' type='result'>"
    "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/profile</value></field>"
    "<field var='gender'><value>1</value></field>"
    "<field var='birth_dayofmonth'><value>29</value></field>"
    "<field var='birth_month'><value>2</value></field>"
    "<field var='birth_year'><value>2000</value></field>"
    "<field var='locality'><value>Garmisch-Partenkirchen</value></field>"
    "<field var='region'><value>Bavaria</value></field>"
    "<field var='country'><value>Germany</value></field>"
    "</x></profile>");

// The width a label's text needs in the font the label paints with.
int textWidthOf(const QLabel* label)
{
    return QFontMetrics(label->font()).horizontalAdvance(label->text());
}

// A widget painted on white, as it shows over a light window.
QImage paintedOnWhite(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

// The commonest colour of a picture: its background.
QRgb backgroundOf(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int count = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > count) {
            count = it.value();
            most = it.key();
        }
    return most;
}

// Whether a pixel is drawn ink: it stands out from the background.
bool inkAt(const QImage& image, int x, int y, QRgb background)
{
    const QRgb pixel = image.pixel(x, y);
    return std::abs(qGray(pixel) - qGray(background)) > 40 || std::abs(qRed(pixel) - qRed(background)) > 40
           || std::abs(qBlue(pixel) - qBlue(background)) > 40;
}

// The box around everything drawn on a picture's background.
QRect inkBox(const QImage& image)
{
    const QRgb background = backgroundOf(image);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inkAt(image, x, y, background))
                box |= QRect(x, y, 1, 1);
    return box;
}

class ProfileLooks : public ProfilesOnTheBus
{
protected:
    void SetUp() override
    {
        ProfilesOnTheBus::SetUp();
        loadRoster(QStringLiteral("<item jid='bob@velmora.test' name='Bob Baker' subscription='both'/>"));
    }
    ui_test::ShippedLook look;
};

// ---- the body ------------------------------------------------------------

struct BodyCase {
    const char* name;
    bool phoneEntry;
};

void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}

class BodyRows : public ProfileLooks, public ::testing::WithParamInterface<BodyCase>
{
protected:
    desktop_ui::ProfileMainWindow* open()
    {
        if (GetParam().phoneEntry) {
            auto entry =
                std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Erin"), QStringLiteral("Stone"));
            entry->setGuid(QStringLiteral("g-looks"));
            entry->addPhonebookNumber(
                std::make_shared<object_library::PhonebookNumber>(512, QStringLiteral("+4930222222")));
            entry->addPhonebookNumber(
                std::make_shared<object_library::PhonebookNumber>(16 | 128, QStringLiteral("+4917333333")));
            entry->addPhonebookNumber(
                std::make_shared<object_library::PhonebookNumber>(24, QStringLiteral("+4917344444")));
            registry()->ShowProfileWindow(entry, false);
            return registry()->window(QStringLiteral("g-looks"));
        }
        push(QStringLiteral("<item jid='dave@velmora.test' name='Dave Baker' subscription='both'/>"));
        registry()->ShowProfileWindow(jid(QStringLiteral("dave@velmora.test")));
        desktop_ui::ProfileMainWindow* window = registry()->window(QStringLiteral("dave@velmora.test"));
        if (const auto request = lastSent(QStringLiteral("http://jabber.org/protocol/profile")))
            answer(request, kLooksProfileFields);
        test_support::waitUntil([&] { return window->bodyWidget->tableWidget->cellWidget(6, 1) != nullptr; }, 10000);
        return window;
    }
};

TEST_P(BodyRows, EachLabelStandsWholeLeftOfItsValueAndInLineWithIt)
{
    desktop_ui::ProfileMainWindow* window = open();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("profiles-body-%1.png").arg(QString::fromLatin1(GetParam().name)));
    QTableWidget* table = window->bodyWidget->tableWidget;
    QWidget* viewport = table->viewport();
    int rows = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* type = qobject_cast<QLabel*>(table->cellWidget(row, 0));
        QWidget* container = table->cellWidget(row, 1);
        auto* value = container ? container->findChild<QLabel*>(QStringLiteral("lblValue")) : nullptr;
        if (!type || !value)
            continue;
        ++rows;
        SCOPED_TRACE(type->text().toStdString());
        const QRect label(type->mapTo(viewport, type->contentsRect().topLeft()), type->contentsRect().size());
        const QRect shown(value->mapTo(viewport, value->contentsRect().topLeft()), value->contentsRect().size());
        // The whole label inside the table, its text not cut.
        EXPECT_GE(label.left(), 0);
        EXPECT_GE(label.width(), textWidthOf(type));
        // The label's text (aligned right) ends before the value begins,
        // with a gap.
        EXPECT_GE(shown.left() - label.right(), 4)
            << "label ends at " << label.right() << ", value begins at " << shown.left();
        // Both lines of text in one row: same size of type, same top.
        EXPECT_EQ(QFontInfo(type->font()).pixelSize(), QFontInfo(value->font()).pixelSize());
        EXPECT_LE(std::abs(label.top() - shown.top()), 1);
    }
    EXPECT_GE(rows, GetParam().phoneEntry ? 5 : 7);
    // The header's Edit button is drawn clear of the window's edge.
    QPushButton* edit = window->headerWidget->btnEdit;
    const QImage button = paintedOnWhite(edit);
    const int room = window->width() - edit->mapTo(window, QPoint(edit->width(), 0)).x();
    const QRect drawn = inkBox(button);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GE(room + button.width() - 1 - drawn.right(), 4);
}

INSTANTIATE_TEST_SUITE_P(Windows, BodyRows,
                         ::testing::Values(BodyCase{"Contact", false}, BodyCase{"PhoneEntry", true}),
                         [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// ---- the phone-contact editor ---------------------------------------------

// The last column holding ink of the combo box's text, its arrows left out.
int textEndOf(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    const QImage painted = paintedOnWhite(combo);
    const QRgb background = backgroundOf(painted);
    int end = -1;
    for (int x = 0; x < std::min(arrow.left(), painted.width()); ++x)
        for (int y = 0; y < painted.height(); ++y)
            if (inkAt(painted, x, y, background))
                end = x;
    return end;
}

struct EditorRowCase {
    const char* name;
    unsigned int type;
    QString text;  // the type as the row shows it
};

void PrintTo(const EditorRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorRows : public ProfileLooks, public ::testing::WithParamInterface<EditorRowCase>
{
};

TEST_P(EditorRows, FitTheWindowShowTheirTypeAndSmallSignButtons)
{
    // An entry with two numbers, the first of the case's type, opened for
    // editing.
    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Erin"), QStringLiteral("Stone"));
    entry->setGuid(QStringLiteral("g-editor"));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(GetParam().type | 128,
                                                                                QStringLiteral("+4930222222")));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(32, QStringLiteral("+4917333333")));
    registry()->ShowProfileWindow(entry, true);
    desktop_ui::ProfileMainWindow* window = registry()->window(QStringLiteral("g-editor"));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(
        window, QStringLiteral("profiles-editor-%1.png").arg(QString::fromLatin1(GetParam().name)));
    auto* controller = window->findChild<desktop_ui::ProfileMainWindowControllerBase*>();
    ASSERT_TRUE(controller && controller->editor());
    const auto rows = controller->editor()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.first()->cmbNumberType->currentText(), GetParam().text);
    for (desktop_ui::PhoneNumberDetailWidget* row : rows) {
        SCOPED_TRACE(row->cmbNumberType->currentText().toStdString());
        // The type in full: shown in a much wider box, its text ends where
        // it ends in the row's own box, well before the arrows there.
        QComboBox* type = row->cmbNumberType;
        QStyleOptionComboBox option;
        option.initFrom(type);
        const int arrowLeft =
            type->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, type).left();
        const int ownEnd = textEndOf(type);
        const int ownMinimum = type->minimumWidth();
        const int ownMaximum = type->maximumWidth();
        type->setFixedWidth(type->width() + 80);
        const int wideEnd = textEndOf(type);
        type->setMinimumWidth(ownMinimum);
        type->setMaximumWidth(ownMaximum);
        EXPECT_GT(wideEnd, 0) << "no type shown";
        EXPECT_EQ(ownEnd, wideEnd) << "the type is cut";
        EXPECT_LT(wideEnd, arrowLeft) << "the type runs under the arrows";
        // The row and both its buttons inside the part of the editor the
        // user sees.
        QWidget* seen = window->wdgPhoneEdit->scrollArea->viewport();
        const QRect place(row->frmDetailsContainer->mapTo(seen, QPoint()), row->frmDetailsContainer->size());
        EXPECT_TRUE(seen->rect().contains(place)) << "row at " << place.left() << " to " << place.right();
        for (QPushButton* button : {row->btnRemove, row->btnAdd}) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QRect at(button->mapTo(seen, QPoint()), button->size());
            EXPECT_TRUE(seen->rect().contains(at)) << at.left() << " to " << at.right();
            // A small sign while it can be used, nothing at all otherwise.
            const QRect sign = inkBox(paintedOnWhite(button));
            if (button->isEnabled()) {
                EXPECT_GE(std::min(sign.width(), sign.height()), 9) << "an empty button";
                EXPECT_LE(std::max(sign.width(), sign.height()), 12);
            } else {
                EXPECT_TRUE(sign.isEmpty()) << "a disabled button is drawn";
            }
        }
    }
    // Only the last row offers "add"; both offer "remove".
    EXPECT_FALSE(rows.first()->btnAdd->isEnabled());
    EXPECT_TRUE(rows.last()->btnAdd->isEnabled());
    EXPECT_TRUE(rows.first()->btnRemove->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Types, EditorRows,
    ::testing::Values(EditorRowCase{"Mobile", 16, QStringLiteral("Mobile")},
                      EditorRowCase{"Home", 8, QStringLiteral("Home")},
                      EditorRowCase{"Video", 1024, QStringLiteral("Video")},
                      EditorRowCase{"MobileHome", 24, QStringLiteral("Mobile (Home)")}),
    [](const ::testing::TestParamInfo<EditorRowCase>& info) { return std::string(info.param.name); });

} // namespace
