// The registry of profile windows: one window per key (the address as
// given, the entry's global id, or the unsaved entry itself), the mode an
// entry's window was opened in, the cascade inside the screen, and the
// roads a window leaves by: closed, deleted without a close event, the end
// of the session. Also run under AddressSanitizer.
#include "profilesonthebus.h"

#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"

#include <QScreen>

namespace {

using namespace profile_testing;
using desktop_ui::ProfileMainWindow;

// Builds the same "Erin Stone" entry with one number on each call. An empty guid makes it unsaved,
// so the registry can only key it by the entry object itself; a non-empty guid becomes the key
// that window() looks it up by.
std::shared_ptr<object_library::PhonebookEntry> entry(const QString& guid)
{
    auto made = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Erin"), QStringLiteral("Stone"));
    made->setGuid(guid);
    made->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(8, QStringLiteral("+4930111111")));
    return made;
}

// Every test here starts with bob in alice's roster, so his window takes its title from his roster
// name, as in "Bob profile".
class Registry : public ProfilesOnTheBus
{
protected:
    void SetUp() override
    {
        ProfilesOnTheBus::SetUp();
        loadRoster(QStringLiteral("<item jid='bob@velmora.test' name='Bob' subscription='both'/>"));
    }
};

TEST_F(Registry, TheSameContactHasOneWindowWhichTheSecondRequestRestores)
{
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    QPointer<ProfileMainWindow> first = registry()->window(QStringLiteral("bob@velmora.test"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Bob profile"));
    // Minimizing first shows that the second request does more than find the window: it must
    // restore and show it, and keep count() at one.
    first->showMinimized();
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    EXPECT_EQ(registry()->window(QStringLiteral("bob@velmora.test")), first.data());
    EXPECT_FALSE(first->isMinimized());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(registry()->count(), 1);
}

// One row of the key table: name labels the generated test, open makes the requests, windows is
// the expected count() and shown is the sorted list of descriptions from shownProfiles().
struct KeyCase {
    const char* name;
    std::function<void(desktop_ui::ProfileWindowController*)> open;
    int windows;
    QStringList shown;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Keys : public Registry, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, OneWindowPerKey)
{
    GetParam().open(registry());
    EXPECT_EQ(registry()->count(), GetParam().windows);
    EXPECT_EQ(shownProfiles(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"BareAndFullAddressAreTwoWindows",
                [](auto* r) {
                    // A bare and a full address are different keys, though both windows describe
                    // themselves by the same bare address, so shown holds it twice.
                    r->ShowProfileWindow(std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test")));
                    r->ShowProfileWindow(
                        std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/desk")));
                },
                2, {"jid:bob@velmora.test", "jid:bob@velmora.test"}},
        KeyCase{"TwoUnsavedEntriesAreTwoWindows",
                [](auto* r) {
                    // Two separate unsaved entries are two objects and so two keys, even with
                    // equal contents.
                    r->ShowProfileWindow(entry(QString()), false);
                    r->ShowProfileWindow(entry(QString()), false);
                },
                2, {"entry:read-only", "entry:read-only"}},
        KeyCase{"OneUnsavedEntryAskedTwiceIsOneWindow",
                [](auto* r) {
                    const auto unsaved = entry(QString());
                    // Asking twice with the very same object finds its window again.
                    r->ShowProfileWindow(unsaved, false);
                    r->ShowProfileWindow(unsaved, false);
                },
                1, {"entry:read-only"}},
        KeyCase{"TheSameGlobalIdIsOneWindow",
                [](auto* r) {
                    r->ShowProfileWindow(entry(QStringLiteral("g-1")), false);
                    r->ShowProfileWindow(entry(QStringLiteral("g-1")), false);
                },
                1, {"entry:read-only"}},
        KeyCase{"EditThenViewStaysEditing",
                [](auto* r) {
                    const auto saved = entry(QStringLiteral("g-2"));
                    // The view request for an entry already open for editing finds that window and
                    // leaves it editable.
                    r->ShowProfileWindow(saved, true);
                    r->ShowProfileWindow(saved, false);
                },
                1, {"entry:editable"}},
        KeyCase{"ANewContactTwiceIsOneWindow",
                [](auto* r) {
                    // count() stays 0 because the new-contact window is not one of the keyed
                    // windows. The second request reuses that window, so it keeps the first
                    // number.
                    r->ShowNewProfileWindow(QStringLiteral("+4930555555"));
                    r->ShowNewProfileWindow(QStringLiteral("+4930666666"));
                },
                0, {"new:+4930555555"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Registry, NewWindowsCascadeFromTheLastOneOnlyInsideTheScreen)
{
    registry()->ShowProfileWindow(entry(QStringLiteral("g-a")), false);
    ProfileMainWindow* first = registry()->window(QStringLiteral("g-a"));
    ASSERT_TRUE(first);
    const QRect available = first->screen()->availableGeometry();
    // Worked numbers: with first at (left+100, top+100), the second must land 18 to the right and
    // 44 down, at (left+118, top+144).
    first->move(available.left() + 100, available.top() + 100);
    registry()->ShowProfileWindow(entry(QStringLiteral("g-b")), false);
    ProfileMainWindow* second = registry()->window(QStringLiteral("g-b"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->geometry().topLeft(), QPoint(first->x() + 18, first->y() + 44));

    // The next place would leave the screen: the window keeps its own.
    second->move(available.right() - 20, available.bottom() - 20);
    // With second 20 pixels from the bottom-right corner, the cascade point lies outside
    // available, so the third goes elsewhere but keeps its top-left inside the available area.
    registry()->ShowProfileWindow(entry(QStringLiteral("g-c")), false);
    ProfileMainWindow* third = registry()->window(QStringLiteral("g-c"));
    ASSERT_TRUE(third);
    EXPECT_NE(third->geometry().topLeft(), QPoint(second->x() + 18, second->y() + 44));
    EXPECT_TRUE(available.contains(third->geometry().topLeft()));

    // After the most recent closes, the next cascades from the one before.
    third->close();
    second->close();
    // Closed windows are deleted later. Flushing deferred deletes lets the registry drop them
    // before the fourth request, so that request cascades from first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    registry()->ShowProfileWindow(entry(QStringLiteral("g-d")), false);
    ProfileMainWindow* fourth = registry()->window(QStringLiteral("g-d"));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->geometry().topLeft(), QPoint(first->x() + 18, first->y() + 44));
}

TEST_F(Registry, AClosedWindowIsForgottenAndTheNextRequestOpensAnother)
{
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    QPointer<ProfileMainWindow> first = registry()->window(QStringLiteral("bob@velmora.test"));
    ASSERT_TRUE(first);
    // Escape closes the window. The QPointer turns null once deferred deletes run, which shows the
    // window is deleted on close and is no longer counted.
    QTest::keyClick(first, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(registry()->count(), 0);
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    EXPECT_EQ(registry()->count(), 1);
}

TEST_F(Registry, AWindowDeletedWithoutCloseEventIsForgotten)
{
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    registry()->ShowProfileWindow(entry(QStringLiteral("g-x")), false);
    // Deleting bypasses the close event, so the registry has to notice the destruction itself. The
    // g-x window keeps count() at 1.
    delete registry()->window(QStringLiteral("bob@velmora.test"));
    EXPECT_EQ(registry()->window(QStringLiteral("bob@velmora.test")), nullptr);
    EXPECT_EQ(registry()->count(), 1);
    // A new window is made (and placed) without touching the deleted one.
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    // A count() of 2 afterwards means the new window joins g-x's rather than filling a stale entry
    // left by the deleted one.
    ASSERT_NE(registry()->window(QStringLiteral("bob@velmora.test")), nullptr);
    EXPECT_TRUE(registry()->window(QStringLiteral("bob@velmora.test"))->isVisible());
    EXPECT_EQ(registry()->count(), 2);
}

TEST_F(Registry, TheEndOfTheSessionClosesEveryWindowTheNewContactToo)
{
    registry()->ShowProfileWindow(jid(QStringLiteral("bob@velmora.test")));
    registry()->ShowProfileWindow(entry(QStringLiteral("g-y")), true);
    // An empty number still opens the new-contact window, which is tracked on its own through
    // newContactController().
    registry()->ShowNewProfileWindow(QString());
    QPointer<ProfileMainWindow> contact = registry()->window(QStringLiteral("bob@velmora.test"));
    QPointer<ProfileMainWindow> phone = registry()->window(QStringLiteral("g-y"));
    QPointer<desktop_ui::ProfileMainWindowControllerBase> fresh = registry()->newContactController();
    ASSERT_TRUE(contact && phone && fresh);
    // endSession emits the session-ended signal and then flushes deferred deletes, so all three
    // QPointers can be checked right away.
    endSession();
    EXPECT_FALSE(contact);
    EXPECT_FALSE(phone);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(registry()->count(), 0);
    EXPECT_EQ(registry()->newContactController(), nullptr);
    EXPECT_TRUE(shownProfiles().isEmpty());
    // A new contact can be opened again.
    registry()->ShowNewProfileWindow(QStringLiteral("+4930777777"));
    EXPECT_EQ(shownProfiles(), QStringList{QStringLiteral("new:+4930777777")});
}

} // namespace
