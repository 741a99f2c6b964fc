// The dial pad as the shipped look paints it: the number field is a sharp
// dark field with small rounded corners (not a picture stretched into a
// blurred pill), and no text of the panel speaks of the Mac.
#include "calltesting.h"
#include "uitestsupport.h"

#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"
#include "ui/calls/phonenumberentrywidget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktop_ui::DialPadContainerWidget;

class DialPadLooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls_testing::callWorld();
        panel = new DialPadContainerWidget(nullptr);
        panel->resize(282, 566);
        new desktop_ui::DialPadContainerWidgetController(panel);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        ui_test::ShippedLook::settle();
    }
    void TearDown() override { delete panel; }

    ui_test::ShippedLook look;
    DialPadContainerWidget* panel = nullptr;
};

// Whether two colours are alike within a small tolerance per channel.
bool alike(const QColor& one, const QColor& other)
{
    return std::abs(one.red() - other.red()) <= 12 && std::abs(one.green() - other.green()) <= 12
           && std::abs(one.blue() - other.blue()) <= 12;
}

TEST_F(DialPadLooks, TheNumberFieldIsSharpWithSmallRoundedEnds)
{
    const QImage painted = ui_test::saveScreenshot(panel, QStringLiteral("dialpad-number-field.png"))
                               .convertToFormat(QImage::Format_RGB32);
    const qreal ratio = painted.devicePixelRatio();
    for (QWidget* field : {static_cast<QWidget*>(panel->pewPhone->cmbCountry),
                           static_cast<QWidget*>(panel->pewPhone->cmbNumber)}) {
        SCOPED_TRACE(field->objectName().toStdString());
        const QRect place(field->mapTo(panel, QPoint()), field->size());
        const auto at = [&](int x, int y) { return painted.pixelColor(qRound(x * ratio), qRound(y * ratio)); };
        // The field's own colour, above the flag and the (empty) number.
        const QColor inside = at(place.center().x(), place.top() + 4);
        // Along the middle of the number's part, the field is its colour
        // from just inside its edge on: no soft ramp of a stretched picture.
        const int middle = place.center().y();
        if (field == panel->pewPhone->cmbNumber)
            for (int x = place.left() + 3; x <= place.left() + 16; ++x)
                EXPECT_TRUE(alike(at(x, middle), inside))
                    << "x " << x - place.left() << ": " << qPrintable(at(x, middle).name());
        // Three pixels below the top, the field starts within its corner's
        // small radius, as it does three pixels above the bottom.
        for (const int y : {place.top() + 3, place.bottom() - 3}) {
            int start = place.left();
            while (start < place.right() && !alike(at(start, y), inside))
                ++start;
            EXPECT_LE(start - place.left(), 8) << "row " << y - place.top();
        }
    }
}

TEST_F(DialPadLooks, NoTextSpeaksOfTheMac)
{
    static const QRegularExpression mac(QStringLiteral("\\bMac\\b"));
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>())
        texts << label->text() << label->toolTip();
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(mac)) << text.toStdString();
    EXPECT_TRUE(panel->lblBuyCredit->text().contains(QStringLiteral("from your computer")))
        << panel->lblBuyCredit->text().toStdString();
}

} // namespace
