// The start-up driver's reading of the command line, where a saved window
// rectangle goes on a screen, and the status menu's entries.
#include "internationalization/internationalization.h"
#include "mainhelper.h"
#include "ui/mainwindowcontroller.h"
#include "ui/statusmenuactionhandler.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using desktop_ui::MainHelper;
using desktop_ui::MainWindowControllerBase;

const QString kProgram = QStringLiteral("/opt/velmora/velmora");

struct OptionCase {
    const char* name;
    QStringList arguments;
    QString option;
    QString expected;  // getOption(option, "default")
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Options : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(Options, AValueIsTheArgumentAfterTheFirstOccurrence)
{
    MainHelper::getInstance()->setArguments(QStringList{kProgram} + GetParam().arguments);
    EXPECT_EQ(MainHelper::getInstance()->getOption(GetParam().option, QStringLiteral("default")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        OptionCase{"Given", {"--domain", "example.org"}, "--domain", "example.org"},
        OptionCase{"Missing", {"--debug"}, "--domain", "default"},
        OptionCase{"LastArgumentTakesTheDefault", {"--debug", "--domain"}, "--domain", "default"},
        OptionCase{"AValueMayLookLikeAnOption", {"--domain", "--debug"}, "--domain", "--debug"},
        OptionCase{"EqualsSignIsNotRecognised", {"--domain=example.org"}, "--domain", "default"},
        OptionCase{"RepetitionsAreIgnored", {"--logname", "a.log", "--logname", "b.log"}, "--logname", "a.log"},
        OptionCase{"CaseSensitive", {"--Domain", "example.org"}, "--domain", "default"},
        OptionCase{"CallStatsLastIsEmpty", {"--callstats"}, "--callstats", "default"},
        OptionCase{"CustomServerWithPort", {"--customXmppServer", "127.0.0.1:5222"}, "--customXmppServer",
                   "127.0.0.1:5222"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(OptionsFlags, AFlagIsAWholeArgumentAndTheProgramPathTakesPart)
{
    MainHelper* helper = MainHelper::getInstance();
    helper->setArguments({kProgram, QStringLiteral("--domain"), QStringLiteral("--debug")});
    EXPECT_TRUE(helper->hasArgument(QStringLiteral("--debug")));
    EXPECT_FALSE(helper->hasArgument(QStringLiteral("--deb")));
    EXPECT_TRUE(helper->hasArgument(kProgram));
}

struct ThresholdCase {
    const char* name;
    QStringList arguments;
    logging::LogLevel expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.name;
}

class Thresholds : public ::testing::TestWithParam<ThresholdCase>
{
};

TEST_P(Thresholds, FullLogBeforeXmppLogBeforeHttpLog)
{
    MainHelper::getInstance()->setArguments(QStringList{kProgram} + GetParam().arguments);
    EXPECT_EQ(MainHelper::getInstance()->logThreshold(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Thresholds,
    ::testing::Values(ThresholdCase{"None", {}, logging::INFO},
                      ThresholdCase{"HttpLog", {"--httplog"}, logging::HTTP},
                      ThresholdCase{"XmppWinsOverHttp", {"--httplog", "--xmpplog"}, logging::XMPP},
                      ThresholdCase{"FullWinsOverXmpp", {"--xmpplog", "--fulllog"}, logging::ENABLE_ALL}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

struct GeometryCase {
    const char* name;
    QRect saved;
    QRect expected;  // invalid: the window stays where it is
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

// A screen of 1000 x 700 below a 30-pixel panel; the window is 320 x 560 now.
TEST_P(SavedGeometry, GoesInsideTheAvailableArea)
{
    const QRect area(0, 30, 1000, 700);
    EXPECT_EQ(MainWindowControllerBase::fitGeometry(GetParam().saved, area, QSize(320, 560)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screen, SavedGeometry,
    ::testing::Values(
        GeometryCase{"InsideStays", QRect(100, 100, 320, 560), QRect(100, 100, 320, 560)},
        GeometryCase{"TheWholeAreaStays", QRect(0, 30, 1000, 700), QRect(0, 30, 1000, 700)},
        GeometryCase{"LeftOfTheAreaMovesRight", QRect(-50, 100, 320, 560), QRect(0, 100, 320, 560)},
        GeometryCase{"UnderThePanelMovesDown", QRect(100, 0, 320, 560), QRect(100, 30, 320, 560)},
        GeometryCase{"BelowTheBottomMovesUp", QRect(100, 500, 320, 560), QRect(100, 170, 320, 560)},
        GeometryCase{"RightOfTheAreaMovesLeft", QRect(900, 100, 320, 560), QRect(680, 100, 320, 560)},
        GeometryCase{"TallerThanTheAreaTakesTheCurrentSize", QRect(100, 40, 320, 900), QRect(100, 40, 320, 560)},
        GeometryCase{"OnAScreenNoLongerThereComesBack", QRect(2000, 900, 320, 560), QRect(680, 170, 320, 560)}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(SavedGeometryTooLarge, ARectangleThatCannotFitIsDropped)
{
    EXPECT_FALSE(MainWindowControllerBase::fitGeometry(QRect(0, 0, 400, 400), QRect(0, 0, 300, 300), QSize(350, 350))
                     .isValid());
}

TEST(StatusMenu, FourStatusesInOrderThenSignOutWithUpperCaseLabels)
{
    internationalization::International::getInstance()->installTranslator(QString());
    desktop_ui::StatusMenuActionHandler handler(nullptr, true);
    QMenu* menu = handler.getMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "statusMenu");
    QStringList data;
    QStringList labels;
    for (QAction* action : menu->actions()) {
        data << action->data().toString();
        labels << action->text();
    }
    EXPECT_EQ(data, QStringList({"chat", "away", "dnd", "offline", "sign out"}));
    for (const QString& label : labels)
        EXPECT_TRUE(label.at(0).isUpper()) << label.toStdString();
    EXPECT_FALSE(menu->actions().last()->isCheckable());

    desktop_ui::StatusMenuActionHandler withoutSignOut(nullptr, false);
    EXPECT_EQ(withoutSignOut.getMenu()->actions().size(), 4);
}

TEST(StatusMenu, AStatusWithoutACurrentUserChangesNothing)
{
    desktop_ui::StatusMenuActionHandler handler(nullptr, false);
    QAction* away = handler.getMenu()->actions().at(1);
    handler.onMenuActionTriggered(away);
    EXPECT_FALSE(away->isChecked());
}

} // namespace
