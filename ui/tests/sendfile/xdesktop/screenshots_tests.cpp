// The two windows a person checks by eye, on the xdesktop fixture's X
// server (Xvfb, openbox) with the shipped look: the compose step with its
// recipient cards, the file's icon, name and size, "Message:" and "Send";
// and the upload dialog at 50 % of a 3,000,000-byte file.
#include "sendfiletesting.h"

#include "../../linux/xdesktop.h"

#include <gtest/gtest.h>

namespace {

using namespace sendfile_testing;

const bool onX = platform_test::useFixtureDisplay();

class OnTheDesktop : public SendFileOnTheBus
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        SendFileOnTheBus::SetUp();
    }
    SendMessageSelectionController* composeForThree()
    {
        const QString path = makeFile(dir, QStringLiteral("Holiday photos from the lake.pdf"), 3000000);
        auto* wizard = openWith(contacts({"bob", "carol", "dave"}), path);
        QTest::keyClicks(wizard->messagePage()->txtMessageData, QStringLiteral("The pictures from Saturday, enjoy!"));
        ui_test::ShippedLook::settle();
        return wizard;
    }
    ui_test::ShippedLook look;
};

TEST_F(OnTheDesktop, TheComposeStepWithThreeRecipientsAndAFile)
{
    auto* wizard = composeForThree();
    desktop_ui::SendMessageWidget* page = wizard->messagePage();
    EXPECT_EQ(page->widgetTo->cardNames(), (QStringList{"Bob,", "Carol,", "Dave"}));
    EXPECT_EQ(page->lblFileSize->text(), QStringLiteral("2.9 MB"));
    EXPECT_FALSE(page->lblFileIcon->pixmap().isNull());
    EXPECT_EQ(page->lblEnterMessage->text(), QStringLiteral("Message:"));
    EXPECT_EQ(wizard->window()->buttonOK->text(), QStringLiteral("Send"));
    EXPECT_TRUE(wizard->window()->buttonOK->isEnabled());
    ui_test::saveScreenshot(wizard->window(), QStringLiteral("sendfile-xvfb-compose-step.png"));
}

TEST_F(OnTheDesktop, TheUploadDialogAtHalfWay)
{
    auto* wizard = composeForThree();
    QString label;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        ASSERT_TRUE(test_support::waitUntil([&] { return offersSent() == 1; }));
        // Half of the blocks sent, as the upload reports it.
        dialog->onProgress(50);
        ui_test::ShippedLook::settle();
        label = dialog->lblProgress->text();
        ui_test::saveScreenshot(dialog, QStringLiteral("sendfile-xvfb-upload-dialog-half-way.png"));
        ui_test::saveScreenshot(wizard->window(), QStringLiteral("sendfile-xvfb-wizard-behind-upload-dialog.png"));
        dialog->btnCancel->click();
    });
    wizard->window()->buttonOK->click();
    EXPECT_EQ(label, QStringLiteral("Sending... 1.4 MB of 2.9 MB."));
}

} // namespace
