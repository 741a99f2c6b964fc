// What the window manager shows as the title of the program's windows, on
// the xdesktop fixture's X server (Xvfb, openbox): a message box without a
// title of its own is titled with the program's name, "Velmora", not the
// name of its file.
#include "uitestsupport.h"
#include "xdesktop.h"

#include "ui/linux/platform.h"
#include "ui/toolkit/safemessagebox.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const bool onX = platform_test::useFixtureDisplay();

// The title the window manager reads from a window (_NET_WM_NAME, UTF-8).
QString shownTitle(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(test_support::scaled(10000)))
        return QString();
    // _NET_WM_NAME(UTF8_STRING) = "Velmora"
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const int open = line.indexOf(QLatin1Char('"'));
    return open < 0 ? QString() : line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
}

struct TitleCase {
    const char* name;
    QString title;  // the box's own
    QString shown;  // what the window manager shows
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoxTitle : public ::testing::TestWithParam<TitleCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        // As the program does at its start.
        desktop_ui::Platform::getInstance()->nameApplication();
    }
    ui_test::ShippedLook look;
};

TEST_P(BoxTitle, NamesTheProgramAsItIsCalled)
{
    desktop_ui::SafeMessageBox box(nullptr, QMessageBox::Information, GetParam().title,
                                   QStringLiteral("Velmora 9.9 is available."));
    box.box()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.box()));
    EXPECT_TRUE(test_support::waitUntil([&] { return shownTitle(box.box()) == GetParam().shown; }))
        << shownTitle(box.box()).toStdString();
    const QRect frame = box.box()->frameGeometry().adjusted(-2, -2, 2, 2);
    ui_test::saveArtifact(QGuiApplication::primaryScreen()
                              ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                              .toImage(),
                          QStringLiteral("message-box-title-%1.png").arg(QString::fromLatin1(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxTitle,
    ::testing::Values(TitleCase{"Untitled", QString(), QStringLiteral("Velmora")},
                      TitleCase{"Titled", QStringLiteral("Delete history"),
                                QStringLiteral("Delete history \u2014 Velmora")}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

} // namespace
