// The two windows a person checks by eye, on the xdesktop fixture's X
// server (Xvfb, openbox) with the shipped look: the group-call wizard with
// seven chosen ("Add >>" off, "Start group call"), and the create-group
// window refusing a name ("The group name is not valid").
#include "pickertesting.h"

#include "../../linux/xdesktop.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using namespace picker_testing;

// Initialized at namespace scope, so useFixtureDisplay runs during static initialization, ahead of
// every test's SetUp and its onFixtureDisplay check.
const bool onX = platform_test::useFixtureDisplay();

class OnTheDesktop : public PickersOnTheBus
{
protected:
    // Bob and Yves come in one roster load; the eight members are pushed one at a time, and every
    // contact gets a presence with VOICE caps.
    void SetUp() override
    {
        // A failed ASSERT in SetUp leaves SetUp at once, so PickersOnTheBus::SetUp and the roster
        // below are skipped.
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        PickersOnTheBus::SetUp();
        QString items = item(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"))
                        + item(QStringLiteral("yves@aim.velmora.test"), QStringLiteral("Yves"));
        loadRoster(items);
        presence(QStringLiteral("bob@velmora.test/a"), QString(), caps(VOICE));
        presence(QStringLiteral("yves@aim.velmora.test/a"), QString(), caps(VOICE));
        // Eight members so that the group-call test can choose m1 to m7 and still have Member 8 in
        // the available list.
        for (int i = 1; i <= 8; ++i) {
            push(item(QStringLiteral("m%1@velmora.test").arg(i), QStringLiteral("Member %1").arg(i)), QString(),
                 QStringLiteral("m%1").arg(i));
            presence(QStringLiteral("m%1@velmora.test/a").arg(i), QString(), caps(VOICE));
        }
    }
    // Kept as a fixture member so it lives for the whole test, screenshots included.
    ui_test::ShippedLook look;
};

TEST_F(OnTheDesktop, TheGroupCallWithSevenChosen)
{
    QList<std::shared_ptr<shared::ContactBase>> seven;
    for (int i = 1; i <= 7; ++i)
        seven << contact(QStringLiteral("m%1").arg(i));
    auto* call = openWizard<desktop_ui::ConferenceCallSelectionController>(seven);
    auto* picker = call->window()->contactSelection;
    // Member 8 is highlighted so that Add has a candidate; with seven already chosen the test
    // still expects Add to be off.
    highlight(picker->listAvailableContacts, {"Member 8"});
    EXPECT_FALSE(picker->buttonAddContact->isEnabled());
    EXPECT_TRUE(call->window()->buttonOK->isEnabled());
    EXPECT_EQ(call->window()->buttonOK->text(), QStringLiteral("Start group call"));
    // settle() runs just before each capture, after all widget changes, so the saved image shows
    // the final state.
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(call->window(), QStringLiteral("pickers-xvfb-group-call-seven-selected.png"));
}

TEST_F(OnTheDesktop, TheCreateGroupWindowRefusingAName)
{
    auto* window = new desktop_ui::GroupWindow(nullptr);
    new desktop_ui::CreateGroupController(window, {contact("bob")});
    show(window);
    // Typed key by key, as a person would. OK must be enabled at this point; the name is refused
    // only when OK is clicked.
    QTest::keyClicks(window->groupNameEdit->textGroupName, QStringLiteral("Friends@home"));
    ASSERT_TRUE(window->buttonOK->isEnabled());
    window->buttonOK->click();
    EXPECT_EQ(window->groupNameEdit->labelErrorMessage->text(), QStringLiteral("The group name is not valid"));
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(window, QStringLiteral("pickers-xvfb-create-group-invalid-name.png"));
}

} // namespace
