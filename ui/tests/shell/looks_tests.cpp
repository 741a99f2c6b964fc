// The shipped style sheet as it paints: what cannot be used now looks so
// (buttons, check boxes, labels, fields, link buttons, menu entries), and
// the sign-in header shows its word once, in the logo.
#include "shelltestsupport.h"

#include "ui/shell/signinstack.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The darkest grey value painted inside rect (the whole image when empty).
int darkest(const QImage& image, QRect rect = QRect())
{
    if (rect.isEmpty())
        rect = image.rect();
    rect &= image.rect();
    int result = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 200)
                result = std::min(result, qGray(pixel));
        }
    return result;
}

class Looks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell_test::installTranslation();
        shell_test::applyApplicationStyle();
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// A widget of the interface, enabled or not, and where its text is painted.
struct LookCase {
    const char* name;
    std::function<QWidget*()> make;
};

void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisabledLooks : public Looks, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(DisabledLooks, TextIsGreyedWhileDisabled)
{
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    QWidget* enabled = GetParam().make();
    QWidget* disabled = GetParam().make();
    layout->addWidget(enabled);
    layout->addWidget(disabled);
    disabled->setEnabled(false);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const int enabledInk = darkest(enabled->grab().toImage());
    const int disabledInk = darkest(disabled->grab().toImage());
    shell_test::saveScreenshot(&frame, QStringLiteral("looks-disabled-") + QString::fromLatin1(GetParam().name));
    // Black text while usable; a clear grey, no black, while not.
    EXPECT_LT(enabledInk, 60);
    EXPECT_GT(disabledInk, 110);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, DisabledLooks,
    ::testing::Values(LookCase{"PushButton", [] { return new QPushButton(QStringLiteral("Sign In")); }},
                      LookCase{"CheckBox", [] { return new QCheckBox(QStringLiteral("Remember my password")); }},
                      LookCase{"Label", [] { return new QLabel(QStringLiteral("Sign in as:")); }},
                      LookCase{"FilledField",
                               [] {
                                   auto* field = new QLineEdit(QStringLiteral("alice"));
                                   // The look of a field with text, which the sheet paints black.
                                   field->setProperty("Empty", false);
                                   return field;
                               }},
                      LookCase{"VelmoraText",
                               [] {
                                   auto* label = new QLabel(QStringLiteral("Velmora"));
                                   label->setProperty("style", QStringLiteral("velmoraText"));
                                   return label;
                               }}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST_F(Looks, ADisabledMenuEntryIsGreyed)
{
    QMenu menu;
    QAction* usable = menu.addAction(QStringLiteral("Check for Updates"));
    QAction* unusable = menu.addAction(QStringLiteral("Application settings"));
    unusable->setEnabled(false);
    menu.ensurePolished();
    menu.adjustSize();
    const QImage painted = menu.grab().toImage();
    shell_test::saveScreenshot(&menu, QStringLiteral("looks-disabled-menu"));
    EXPECT_LT(darkest(painted, menu.actionGeometry(usable)), 60);
    EXPECT_GT(darkest(painted, menu.actionGeometry(unusable)), 110);
}

TEST_F(Looks, TheSignInHeaderShowsItsWordOnceInTheLogo)
{
    desktop_ui::SignInStack view(nullptr);
    view.resize(347, 551);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QLabel* header = view.labelVelmoraLogo;
    const QImage painted = header->grab().toImage();
    const QSize logo = header->pixmap().size();
    ASSERT_FALSE(logo.isEmpty());
    const QRect logoRect(QPoint((painted.width() - logo.width()) / 2, (painted.height() - logo.height()) / 2), logo);
    // Outside the logo only the light header bar and the window: no ink of
    // a second word.
    int ink = 255;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (!logoRect.adjusted(-1, -1, 1, 1).contains(x, y))
                ink = std::min(ink, qGray(painted.pixel(x, y)));
    shell_test::saveScreenshot(header, QStringLiteral("signin-header"));
    EXPECT_GT(ink, 150);
}

} // namespace
