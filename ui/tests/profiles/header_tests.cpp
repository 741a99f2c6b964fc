// The profile header on alice's roster: the name and message elided to 160
// pixels (215 while the name is edited) with the whole text as an escaped
// tool tip only while it is cut, other people's texts shown as they are, and
// the roster name changed in place: trimmed, nothing sent when unchanged,
// Return saving like Save.
#include "profilesonthebus.h"

#include "../cards/cardstesting.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/profiles/profileheaderwidget.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/extendedlineedit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace profile_testing;
using desktop_ui::ProfileMainWindow;
using desktop_ui::ProfileMainWindowController;

// Tests the profile header of a roster contact's window, driven through the ProfilesOnTheBus
// fixture. The Header fixture loads a one-item roster, builds a window and its controller for that
// address and shows it; each test then reads the header's widgets through view() and measures the
// shown name with shownWidth(). Parameter tables feed the elision, rename and avatar tests, and
// each case prints as its name alone, so that name is what appears in test names and failure
// messages. Window and controller are held in QPointers, so a test can see whether they were
// deleted.
class Header : public ProfilesOnTheBus
{
protected:
    // The name is HTML-escaped before it goes into the roster item's XML, so a name holding markup
    // such as "<b>Eve</b>" arrives as literal text and not as child elements.
    void open(const QString& name, const QString& address = QStringLiteral("bob@velmora.test"))
    {
        loadRoster(QStringLiteral("<item jid='%1' name='%2' subscription='both'/>").arg(address, name.toHtmlEscaped()));
        window = new ProfileMainWindow(nullptr);
        controller = new ProfileMainWindowController(window, jid(address), QString(), true);
        window->show();
    }
    desktop_ui::ProfileHeaderWidget* view() const { return window->headerWidget; }
    // Measures the text the label holds now, in the label's own font, so for a cut name this is
    // the width of the elided text with its ellipsis, compared below with 160 or 215.
    int shownWidth() const { return QFontMetrics(view()->lblName->font()).horizontalAdvance(view()->lblName->text()); }

    QPointer<ProfileMainWindow> window;
    QPointer<ProfileMainWindowController> controller;
};

// cut tells whether the name is expected to be elided at the 160-pixel showing width.
struct ElisionCase {
    const char* name;
    QString contactName;
    bool cut;
};

// gtest prints a parameter through this function, so failure output names the case rather than
// dumping its fields.
void PrintTo(const ElisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Elision : public Header, public ::testing::WithParamInterface<ElisionCase>
{
};

TEST_P(Elision, TheNameFitsTheShowingAndTheEditingWidth)
{
    open(GetParam().contactName);
    const QString name = GetParam().contactName;
    // Plain text makes markup in a name show as its characters; the "Markup" case would otherwise
    // render bold.
    EXPECT_EQ(view()->lblName->textFormat(), Qt::PlainText);
    EXPECT_LE(shownWidth(), 160);
    if (GetParam().cut) {
        EXPECT_TRUE(view()->lblName->text().endsWith(QChar(0x2026)));
        // The tool tip wraps the escaped name in <qt>, so it renders as rich text while any markup
        // in the name still shows literally.
        EXPECT_EQ(view()->lblName->toolTip(), QStringLiteral("<qt>%1</qt>").arg(name.toHtmlEscaped()));
    } else {
        EXPECT_EQ(view()->lblName->text(), name);
        EXPECT_TRUE(view()->lblName->toolTip().isEmpty());
    }
    // While the name is edited a refresh uses 215 pixels.
    view()->btnEdit->click();
    // Clicking Edit alone does not show that a refresh picks the wider limit; calling
    // onContactUpdated forces the name to be laid out again while editing.
    controller->header()->onContactUpdated();
    EXPECT_LE(shownWidth(), 215);
    // A cut name has more to show than 160 pixels hold, so the wider limit must actually be used:
    // 40 W's still do not fit in 215, but more of them show.
    if (GetParam().cut)
        EXPECT_GT(shownWidth(), 160);
}

// Two short names, one plain and one with markup, stay whole; two long ones, one of them wrapped
// in <b>, must be cut.
INSTANTIATE_TEST_SUITE_P(Table, Elision,
                         ::testing::Values(ElisionCase{"Short", QStringLiteral("Bob"), false},
                                           ElisionCase{"Long", QString(40, QLatin1Char('W')), true},
                                           ElisionCase{"LongMarkup", QStringLiteral("<b>%1</b>").arg(QString(30, QLatin1Char('M'))), true},
                                           ElisionCase{"Markup", QStringLiteral("<b>Eve</b>"), false}),
                         [](const ::testing::TestParamInfo<ElisionCase>& info) { return std::string(info.param.name); });

TEST_F(Header, TheToolTipGoesOnceTheWholeNameShows)
{
    open(QString(40, QLatin1Char('W')));
    ASSERT_FALSE(view()->lblName->toolTip().isEmpty());
    // Renaming to the short "Bo" must clear the tool tip that the long name needed.
    push(QStringLiteral("<item jid='bob@velmora.test' name='Bo' subscription='both'/>"));
    EXPECT_EQ(view()->lblName->text(), QStringLiteral("Bo"));
    EXPECT_TRUE(view()->lblName->toolTip().isEmpty());
}

struct RenameCase {
    const char* name;
    QString typed;
    bool withReturn;
    // The expected lines from namesSent(), as "address name=value"; an empty list means nothing
    // was sent.
    QStringList sent;
};

void PrintTo(const RenameCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rename : public Header, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(Rename, SavingSendsTheTrimmedChangedName)
{
    open(QStringLiteral("Bob"));
    ASSERT_TRUE(view()->btnEdit->isVisible());
    // The window's Save/Cancel frame shows only while the name is being edited.
    ASSERT_FALSE(window->frmButtons->isVisible());
    view()->btnEdit->click();
    ASSERT_TRUE(view()->lnName->isVisible());
    EXPECT_TRUE(window->frmButtons->isVisible());
    view()->lnName->setCurrentText(GetParam().typed);
    // Return in the line edit and the window's Save button must take the same path and send the
    // same thing.
    if (GetParam().withReturn)
        QTest::keyClick(view()->lnName, Qt::Key_Return);
    else
        window->btnSave->click();
    EXPECT_EQ(namesSent(), GetParam().sent);
    // Back to showing, the window too.
    EXPECT_FALSE(view()->lnName->isVisible());
    EXPECT_TRUE(view()->lblName->isVisible());
    EXPECT_TRUE(view()->btnEdit->isVisible());
    EXPECT_FALSE(window->frmButtons->isVisible());
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rename,
    ::testing::Values(RenameCase{"Trimmed", QStringLiteral("  Robert  "), false, {"bob@velmora.test name=Robert"}},
                      RenameCase{"TrimmedByReturn", QStringLiteral("  Robert  "), true, {"bob@velmora.test name=Robert"}},
                      RenameCase{"UnchangedSendsNothing", QStringLiteral("Bob"), false, {}},
                      RenameCase{"UnchangedByReturnSendsNothing", QStringLiteral("Bob"), true, {}}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// With an empty roster the contact is a requester: the controller gets the name as given and false
// for its last argument, and the window then offers neither Edit nor Save, only Close.
TEST_F(Header, ARequesterOutsideTheRosterOffersNoEditAndShowsItsNameAsGiven)
{
    loadRoster(QString());
    window = new ProfileMainWindow(nullptr);
    controller = new ProfileMainWindowController(window, jid(QStringLiteral("eve@velmora.test")),
                                                 QStringLiteral("<b>Eve</b>"), false);
    window->show();
    EXPECT_FALSE(view()->btnEdit->isVisible());
    EXPECT_FALSE(window->btnSave->isVisible());
    EXPECT_FALSE(window->frmButtons->isVisible());
    EXPECT_EQ(window->btnCancel->text(), QStringLiteral("Close"));
    EXPECT_EQ(view()->lblName->text(), QStringLiteral("<b>Eve</b>"));
    EXPECT_EQ(view()->lblName->textFormat(), Qt::PlainText);
}

} // namespace

namespace {

struct AvatarCase {
    const char* name;
    // The store keys pictures by address, so each case uses its own address.
    const char* jid;  // a contact no other test made, so that it takes its picture from this store
    bool ownPicture;
};

void PrintTo(const AvatarCase& c, std::ostream* os)
{
    *os << c.name;
}

class Avatars : public Header, public ::testing::WithParamInterface<AvatarCase>
{
protected:
    // Lives as long as the fixture, so the picture set in a test stays in place while the window
    // is open.
    cards_testing::AvatarStore avatars;
};

// Only a picture of the contact's own opens the display picture.
TEST_P(Avatars, OnlyAnOwnPictureReactsToClicks)
{
    const QString address = QString::fromUtf8(GetParam().jid);
    // The small picture for this address is set before the window opens, so the header's first
    // fill already sees it.
    const auto holder = avatars.small(address);
    // The process's default picture is fixed at its first use.
    holder->setLoaded(GetParam().ownPicture ? cards_testing::picture(64, Qt::red) : holder->getDefaultData());
    open(QStringLiteral("Bob"), address);
    // The hover effect is on only for a picture of the contact's own.
    EXPECT_EQ(view()->wdgAvatar->getHoverEffect(), GetParam().ownPicture);
    QTest::mouseClick(view()->wdgAvatar, Qt::LeftButton);
    // Clicking the avatar opens one large picture window for an own picture and none for the
    // default.
    EXPECT_EQ(desktop_ui::BigAvatarOpenWindowsController::getInstance()->count(), GetParam().ownPicture ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Avatars,
                         ::testing::Values(AvatarCase{"Own", "own@velmora.test", true},
                                           AvatarCase{"Default", "plain@velmora.test", false}),
                         [](const ::testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });

} // namespace
