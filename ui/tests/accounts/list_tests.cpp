// The accounts list: which gateways get a row and in which order, the
// height of at most nine rows, the count line, selection by mouse and keys,
// the row's context menu, and the preferences window's Accounts page.
#include "accountstesting.h"

#include "ui/contactlist/communityactionmenu.h"
#include "ui/preferences/linux/settingwindowcontroller.h"
#include "ui/preferences/settingwindow.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTranslator>

namespace {

using namespace accounts_testing;

// The order numbers the shipped translations give ("GatewayOrder").
class GatewayOrderTranslation : public QTranslator
{
public:
    // Answers only the "GatewayOrder" context by mapping a gateway description to its order
    // number. Any other context, or a description not in the map, gets a null QString, which
    // QCoreApplication::translate treats as no translation from this translator.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The map is built once, on the first call. Numbers run from 1 to 18 with 15 absent. A
        // description outside the map, such as the OVI kind's, gets a null string and so has no
        // order number.
        static const QMap<QString, QString> numbers{
            {"Velmora", "1"}, {"Facebook", "2"},   {"Yahoo", "3"},    {"Msn", "4"},      {"Skype", "5"},
            {"GTalk", "6"},   {"AIM", "7"},        {"MySpace", "8"},  {"ICQ", "9"},      {"Hyves", "10"},
            {"GaduGadu", "11"}, {"StudiVZ", "12"}, {"SchuelerVZ", "13"}, {"Twitter", "14"}, {"Gayet", "16"},
            {"Azbuz", "17"},  {"Jabber", "18"}};
        if (QLatin1String(context) != QLatin1String("GatewayOrder"))
            return QString();
        return numbers.value(QString::fromLatin1(source));
    }
    // This translator loads no .qm data, so without this override QTranslator would report itself
    // empty.
    bool isEmpty() const override { return false; }
};

// Fixture that adds readers over the list's rows; the list and view pointers they use are filled
// by AccountsBus once openList has run.
class List : public AccountsBus
{
protected:
    // Returns the rows' descriptions in the list's own order, which is the form every ordering
    // expectation is written in.
    QStringList rowKinds() const
    {
        QStringList kinds;
        for (CommunityRegistrationController* row : list->controllers())
            kinds << row->getGwType().getDescription();
        return kinds;
    }
    // Reads the selection from the "selected" property each header frame carries, independently of
    // selectedIndex, so ListKeys can check the two against each other.
    QStringList selectedRows() const
    {
        QStringList selected;
        for (CommunityRegistrationController* row : list->controllers())
            if (row->getWidget()->headerFrame->property("selected").toBool())
                selected << row->getGwType().getDescription();
        return selected;
    }
    // Adds ten distinct kinds, one more than the list shows without scrolling.
    void addTen()
    {
        for (shared::VelmoraGateways kind :
             {shared::ICQ_GATEWAY, shared::MSN_GATEWAY, shared::GTALK_GATEWAY, shared::AIM_GATEWAY,
              shared::HYVES_GATEWAY, shared::YAHOO_GATEWAY, shared::GADUGADU_GATEWAY, shared::MYSPACE_GATEWAY,
              shared::STUDIVZ_GATEWAY, shared::SCHUELERVZ_GATEWAY})
            addGateway(kind);
    }
};

// Twelve kinds go in and six rows come out. The rest, among them Skype, Twitter and Jabber, which
// the translator does number, get no row, so dropping a kind does not rest on its order number.
TEST_F(List, RowsComeInTheGatewayOrderWithoutTheUnsupportedKinds)
{
    GatewayOrderTranslation order;
    // Installed before openList because the rows are ordered while the list is built, and removed
    // before this stack-allocated translator goes out of scope.
    QCoreApplication::installTranslator(&order);
    // Listed by the server in the order of their addresses.
    for (shared::VelmoraGateways kind :
         {shared::AIM_GATEWAY, shared::BOT_GATEWAY, shared::FACEBOOK_GATEWAY, shared::FB_GATEWAY, shared::ICQ_GATEWAY,
          shared::MSN_GATEWAY, shared::SIP_GATEWAY, shared::SKYPE_GATEWAY, shared::TWITTER_GATEWAY,
          shared::JABBER_GATEWAY, shared::YAHOO_GATEWAY, shared::GAYET_GATEWAY})
        addGateway(kind);
    openList();
    QCoreApplication::removeTranslator(&order);
    // Rows are sorted by order number (Facebook 2, Yahoo 3, Msn 4, AIM 7, ICQ 9, Gayet 16),
    // whatever order the kinds were added in.
    EXPECT_EQ(rowKinds(), (QStringList{"Facebook", "Yahoo", "Msn", "AIM", "ICQ", "Gayet"}));
    // Each row's header widget must sit inside the scroll area's contents widget.
    for (CommunityRegistrationController* row : list->controllers())
        EXPECT_EQ(row->getWidget()->parentWidget(), view->scrollAreaWidgetContents);
}

TEST_F(List, KindsWithoutAnOrderNumberFollowInTheOrderTheyCameAcrossLists)
{
    GatewayOrderTranslation order;
    QCoreApplication::installTranslator(&order);
    // OVI has no entry in the translator's map, so it falls back to a generated position.
    addGateway(shared::OVI_GATEWAY);
    addGateway(shared::ICQ_GATEWAY);
    openList();
    // Unnumbered kinds get positions of at least 100, which keeps them after every numbered kind;
    // ICQ's 9 sorts first here.
    const int first = rowOf(shared::OVI_GATEWAY)->getPosition();
    EXPECT_GE(first, 100);
    EXPECT_EQ(rowKinds(),
              (QStringList{"ICQ", shared::VelmoraGatewaysEnum(shared::OVI_GATEWAY).getDescription()}));
    // A second list gives the same kind a fresh number.
    CommunitiesWidget second(nullptr);
    // A second controller over a fresh widget, built while the translator is still installed so
    // ICQ is numbered the same way.
    CommunitiesWidgetController secondList(&second);
    secondList.init();
    QCoreApplication::removeTranslator(&order);
    ASSERT_EQ(secondList.controllers().size(), 2);
    // Generated numbers are not reused per kind: the second list's OVI row, its last row after
    // ICQ, gets one more than the first list gave it, for example 100 and then 101.
    EXPECT_EQ(secondList.controllers().last()->getPosition(), first + 1);
}

struct HeightCase {
    const char* name;
    // Rows added, from 0 to 10, taken from the front of the kinds array.
    int rows;
    // Whether the vertical scroll bar policy is expected to be ScrollBarAlwaysOn.
    bool scrollBar;
    // Rows the scroll area's height is sized for, never more than nine.
    int visibleRows;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class ListHeight : public List, public ::testing::WithParamInterface<HeightCase>
{
};

TEST_P(ListHeight, AtMostNineRowsShowAndTheRestScrolls)
{
    const HeightCase& c = GetParam();
    const shared::VelmoraGateways kinds[] = {shared::ICQ_GATEWAY, shared::MSN_GATEWAY, shared::GTALK_GATEWAY,
                                             shared::AIM_GATEWAY, shared::HYVES_GATEWAY, shared::YAHOO_GATEWAY,
                                             shared::GADUGADU_GATEWAY, shared::MYSPACE_GATEWAY,
                                             shared::STUDIVZ_GATEWAY, shared::SCHUELERVZ_GATEWAY};
    // c.rows must not exceed the ten entries of kinds.
    for (int i = 0; i < c.rows; ++i)
        addGateway(kinds[i]);
    openList();
    // The scroll area's frame line is counted once for the top edge and once for the bottom.
    const int frame = 2 * view->scrollArea->lineWidth();
    const int rowHeight = 44;  // the rows' minimum height
    // Without rows nothing at all shows, not even the frame.
    EXPECT_EQ(view->scrollArea->height(), c.rows == 0 ? 0 : frame + c.visibleRows * rowHeight);
    // Nine and Ten both come to frame + 9 × 44 = frame + 396 px; only Ten turns the bar on. None
    // expects AlwaysOn as well, even though its height is 0.
    EXPECT_EQ(view->scrollArea->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.scrollBar);
    const QMargins margins = view->scrollArea->contentsMargins();
    // The view's height stacks the scroll area, its top and bottom contents margins, the count
    // line and 6 more pixels.
    EXPECT_EQ(view->height(), view->scrollArea->height() + margins.top() + margins.bottom()
                                  + view->labelAccountsOnline->height() + 6);
    // None of these rows is registered, so the count stays at zero whatever the number of rows.
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("0 accounts, 0 online"));
}

// Nine is the most rows that fit without the bar; Ten keeps nine rows' height and switches the bar
// on.
INSTANTIATE_TEST_SUITE_P(Table, ListHeight,
                         ::testing::Values(HeightCase{"None", 0, true, 0}, HeightCase{"One", 1, false, 1},
                                           HeightCase{"Nine", 9, false, 9}, HeightCase{"Ten", 10, true, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step moves one number at a time, and the word is singular only for a count of one.
TEST_F(List, TheCountLineFollowsTheAccounts)
{
    auto icq = addGateway(shared::ICQ_GATEWAY);
    auto msn = addGateway(shared::MSN_GATEWAY);
    openList();
    icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
    // A registration that has been sent but not yet answered is not counted.
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("0 accounts, 0 online"));
    acceptRegistration();
    // The accepted registration counts as an account but not yet as online.
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 0 online"));
    comesOnline(icq);
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 1 online"));
    // online() takes MSN through both steps at once, so both numbers rise together to 2 and 2.
    online(msn, QStringLiteral("bob@hotmail.com"), QStringLiteral("secret"));
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("2 accounts, 2 online"));
}

// One key sequence and the rows expected selected after it, by description; an empty list means
// nothing is selected.
struct KeyRun {
    const char* name;
    QList<int> keys;
    QStringList selected;
};

void PrintTo(const KeyRun& c, std::ostream* os) { *os << c.name; }

class ListKeys : public List, public ::testing::WithParamInterface<KeyRun>
{
};

TEST_P(ListKeys, MoveTheSelectionWithinTheRows)
{
    addGateway(shared::ICQ_GATEWAY);
    addGateway(shared::MSN_GATEWAY);
    addGateway(shared::AIM_GATEWAY);
    openList();
    // Keys go to the scroll area, which handles the list's navigation.
    for (int key : GetParam().keys)
        QTest::keyClick(view->scrollArea, static_cast<Qt::Key>(key));
    EXPECT_EQ(selectedRows(), GetParam().selected);
    // selectedIndex must agree with the header property: -1 when nothing is selected, otherwise
    // the row's index in list order.
    EXPECT_EQ(list->selectedIndex(), GetParam().selected.isEmpty()
                                         ? -1
                                         : rowKinds().indexOf(GetParam().selected.first()));
}

// The rows show as ICQ, Msn, AIM, so four Downs select ICQ, Msn and AIM in turn and then stay on
// AIM. Delete on an unregistered row leaves the selection as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, ListKeys,
    ::testing::Values(KeyRun{"DownFromNothingSelectsTheFirst", {Qt::Key_Down}, {"ICQ"}},
                      KeyRun{"UpFromNothingSelectsTheFirst", {Qt::Key_Up}, {"ICQ"}},
                      KeyRun{"UpAtTheFirstStays", {Qt::Key_Down, Qt::Key_Up}, {"ICQ"}},
                      KeyRun{"DownAtTheLastStays", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {"AIM"}},
                      KeyRun{"EscapeDeselects", {Qt::Key_Down, Qt::Key_Escape}, {}},
                      KeyRun{"DeleteOnAnAccountNotRegisteredDoesNothing", {Qt::Key_Down, Qt::Key_Delete}, {"ICQ"}},
                      KeyRun{"OtherKeysDoNothing", {Qt::Key_Down, Qt::Key_A}, {"ICQ"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(List, AClickSelectsAndADoubleClickOpensTheSheet)
{
    addGateway(shared::ICQ_GATEWAY);
    addGateway(shared::MSN_GATEWAY);
    openList();
    CommunityRegistrationController* msn = rowOf(shared::MSN_GATEWAY);
    // A single click only selects; the sheet stays closed until the double click.
    QTest::mouseClick(msn->getWidget(), Qt::LeftButton);
    EXPECT_EQ(selectedRows(), QStringList{"Msn"});
    QTest::mouseDClick(msn->getWidget(), Qt::LeftButton);
    EXPECT_TRUE(msn->detailWidget()->isVisible());
    EXPECT_TRUE(list->isShowingWidgetOnTopOfCommunities());
    // The sheet opens as its own window-modal window parented to the view, and the list reports
    // that it is showing something over the rows.
    EXPECT_TRUE(msn->detailWidget()->isWindow());
    EXPECT_EQ(msn->detailWidget()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(msn->detailWidget()->parentWidget(), view);
    // Escape closes the sheet and clears that report.
    QTest::keyClick(msn->detailWidget(), Qt::Key_Escape);
    EXPECT_FALSE(msn->detailWidget()->isVisible());
    EXPECT_FALSE(list->isShowingWidgetOnTopOfCommunities());

    // Ctrl+W closes the sheet as well, and the list knows.
    msn->onHeaderWidgetDblClicked();
    // Opening through the handler skips the mouse, so the test waits until the window is exposed
    // before sending the shortcut to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(msn->detailWidget()));
    EXPECT_TRUE(list->isShowingWidgetOnTopOfCommunities());
    QTest::keyClick(msn->detailWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(msn->detailWidget()->isVisible());
    EXPECT_FALSE(list->isShowingWidgetOnTopOfCommunities());
}

TEST_F(List, RowsAlternateTheirBackground)
{
    addTen();
    openList();
    // Odd indices carry the oddColor property: with ten rows, indices 1, 3, 5, 7 and 9 are true
    // and 0, 2, 4, 6 and 8 are false.
    for (int i = 0; i < list->controllers().size(); ++i)
        EXPECT_EQ(list->controllers().at(i)->getWidget()->headerFrame->property("oddColor").toBool(), i % 2 == 1) << i;
}

struct MenuCase {
    const char* name;
    bool registered;
    // Text of the menu's first action, which depends on whether the account is registered.
    QString firstEntry;
    // Whether the second action, Remove Account, is enabled.
    bool removeEnabled;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class RowMenu : public List, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(RowMenu, ARightClickSelectsTheRowAndOffersWhatItsStateAllows)
{
    auto icq = addGateway(shared::ICQ_GATEWAY);
    addGateway(shared::MSN_GATEWAY);
    openList();
    // online() takes ICQ to connected; otherwise the account stays unregistered.
    if (GetParam().registered)
        online(icq, QStringLiteral("123456789"), QStringLiteral("secret"));
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    QStringList entries;
    bool removeEnabled = false;
    QAction* first = nullptr;
    // The menu runs modally, so its contents are read inside the callback and it is closed there,
    // which lets the click below return.
    whenModalOpens([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            entries << action->text();
        // value(1) yields null when the menu has fewer than two actions, so the check becomes
        // false instead of reading past the end.
        removeEnabled = menu->actions().value(1) && menu->actions().at(1)->isEnabled();
        first = menu->actions().value(0);
        menu->close();
    });
    // The right click both selects ICQ and opens the menu.
    QTest::mouseClick(row->getWidget(), Qt::RightButton);
    EXPECT_EQ(selectedRows(), QStringList{"ICQ"});
    EXPECT_EQ(entries, (QStringList{GetParam().firstEntry, QStringLiteral("Remove Account")}));
    EXPECT_EQ(removeEnabled, GetParam().removeEnabled);
    ASSERT_TRUE(first);
    // Triggered after the menu has closed, the first entry opens the row's sheet in both states.
    first->trigger();
    EXPECT_TRUE(row->detailWidget()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, RowMenu,
                         ::testing::Values(MenuCase{"Registered", true, QStringLiteral("Edit Account"), true},
                                           MenuCase{"NotRegistered", false, QStringLiteral("Add Account..."), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(List, ThePreferencesWindowShowsTheListOnItsAccountsPageAndOpensAGatewaysRow)
{
    addGateway(shared::ICQ_GATEWAY);
    auto msn = addGateway(shared::MSN_GATEWAY);
    auto* settings = new desktop_ui::SettingWindow(nullptr);
    // The settings window is kept in the fixture's window pointer.
    window = settings;
    auto* controller = new desktop_ui::SettingWindowController(settings);
    settings->show();
    controller->setCurrentIndex(desktop_ui::SETTINGS_GENERAL, false);
    // While the General page is current, the Accounts page is hidden.
    EXPECT_FALSE(settings->pageAccounts->isVisible());
    controller->setCurrentIndex(desktop_ui::SETTINGS_ACCOUNTS, false);
    EXPECT_TRUE(settings->pageAccounts->isVisible());
    // The list controller exists once the Accounts page has been shown, and it holds one row per
    // gateway added.
    ASSERT_TRUE(controller->communitiesController());
    ASSERT_EQ(controller->communitiesController()->controllers().size(), 2);
    controller->setCurrentIndex(desktop_ui::SETTINGS_GENERAL, false);
    // setGateway switches from General back to Accounts and selects that gateway's row; MSN was
    // added last, so it is the last row.
    controller->setGateway(msn);
    EXPECT_TRUE(settings->pageAccounts->isVisible());
    const auto& rows = controller->communitiesController()->controllers();
    EXPECT_EQ(controller->communitiesController()->selectedIndex(), rows.indexOf(rows.last()));
    EXPECT_EQ(rows.at(controller->communitiesController()->selectedIndex())->getGwType().getValue(),
              shared::MSN_GATEWAY);
}

} // namespace
