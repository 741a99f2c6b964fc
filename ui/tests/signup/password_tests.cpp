// The change-password dialog, offscreen: its seven checks, every way of
// ending it, the password it checks against, and a session end while it runs.
#include "signuptesting.h"
#include "uitestsupport.h"

#include "ui/preferences/changepasswordwindow.h"
#include "ui/shell/openwindowscontroller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::ChangePasswordWindowController;

namespace {

// This is the password every controller in this file is built with. The PasswordEnds fixture also
// clears the session password.
const QString kCurrent = QStringLiteral("Current-pw1");

// Each row sets the three fields, whether validation passes, and the exact text expected on each
// of the two message lines.
struct CheckCase {
    const char* name;
    QString current, fresh, confirmation;
    bool passes;
    const char* oldLine;  // expected text of the current password's line
    const char* newLine;  // and of the new password's line
};

// With this overload, gtest prints a row by its name.
void PrintTo(const CheckCase& row, std::ostream* os) { *os << row.name; }

class PasswordChecks : public ::testing::TestWithParam<CheckCase>
{
protected:
    // A new controller per row keeps the dialog state of one row out of the next.
    void SetUp() override { controller = std::make_unique<ChangePasswordWindowController>(nullptr, kCurrent); }
    std::unique_ptr<ChangePasswordWindowController> controller;
};

TEST_P(PasswordChecks, EnableOkOnlyForAnAllowedChange)
{
    const CheckCase& row = GetParam();
    auto* dialog = controller->dialog();
    // What a first failing check left behind stays while a field is empty.
    dialog->newPasswordInfo->setText(QStringLiteral("earlier"));
    dialog->currentPasswordInput->setText(row.current);
    dialog->newPasswordInput->setText(row.fresh);
    dialog->confirmNewPasswordInput->setText(row.confirmation);
    // The return value and the OK button's enabled state must agree on every row.
    EXPECT_EQ(controller->validatePassword(), row.passes);
    EXPECT_EQ(dialog->okBtn->isEnabled(), row.passes);
    EXPECT_EQ(dialog->oldPasswordInfo->text(), QString::fromUtf8(row.oldLine));
    EXPECT_EQ(dialog->newPasswordInfo->text(), QString::fromUtf8(row.newLine));
}

// The rows mark the limits. The ConfirmationDiffers row has a wrong current password yet reports
// only the mismatch, so the mismatch is checked first. The WrongCurrent row differs from kCurrent
// only in the case of its first letter, so the comparison is case-sensitive. Lengths 4 and 33 fail
// while 5 and 32 pass, so 5 to 32 characters are accepted. A blank or a '#' fails. Reusing the
// current password is reported on the current password's line.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordChecks,
    ::testing::Values(
        CheckCase{"AFieldIsEmpty", kCurrent, QStringLiteral("New-pw-22"), QString(), false, "", "earlier"},
        CheckCase{"ConfirmationDiffers", QStringLiteral("wrong"), QStringLiteral("New-pw-22"),
                  QStringLiteral("New-pw-23"), false, "", "The passwords you entered do not match."},
        CheckCase{"WrongCurrent", QStringLiteral("current-pw1"), QStringLiteral("New-pw-22"),
                  QStringLiteral("New-pw-22"), false, "The password you entered does not match your current password.",
                  ""},
        CheckCase{"FourCharacters", kCurrent, QStringLiteral("Ab12"), QStringLiteral("Ab12"), false, "",
                  "The password you entered is not valid."},
        CheckCase{"ThirtyThreeCharacters", kCurrent, QString(33, QLatin1Char('a')), QString(33, QLatin1Char('a')),
                  false, "", "The password you entered is not valid."},
        CheckCase{"ABlank", kCurrent, QStringLiteral("New pw22"), QStringLiteral("New pw22"), false, "",
                  "The password you entered is not valid."},
        CheckCase{"ANumberSign", kCurrent, QStringLiteral("New#pw22"), QStringLiteral("New#pw22"), false, "",
                  "The password you entered is not valid."},
        CheckCase{"SameAsTheCurrent", kCurrent, kCurrent, kCurrent, false, "The new and old password are the same.",
                  ""},
        CheckCase{"FiveAllowed", kCurrent, QStringLiteral("aB3.!"), QStringLiteral("aB3.!"), true, "", ""},
        CheckCase{"ThirtyTwoAllowed", kCurrent, QString(32, QLatin1Char('Z')), QString(32, QLatin1Char('Z')), true,
                  "", ""}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Runs the dialog; `act` answers it from inside its own loop.
int runWith(ChangePasswordWindowController& controller, std::function<void(desktop_ui::ChangePasswordWindow*)> act)
{
    // A zero-delay timer fires only once exec() below has started its event loop. The callback
    // waits for the dialog to be visible and then runs act from inside that loop.
    QTimer::singleShot(0, [&controller, act] {
        auto* dialog = controller.dialog();
        test_support::waitUntil([&] { return dialog && dialog->isVisible(); }, 30000);
        act(dialog);
    });
    // This returns exec()'s code: 1 when accepted and 0 otherwise, as the PasswordEnds table
    // expects.
    return controller.exec();
}

void typeChange(desktop_ui::ChangePasswordWindow* dialog, const QString& current, const QString& fresh)
{
    // Typing key by key, instead of calling setText, drives the same per-key handling a user
    // would.
    QTest::keyClicks(dialog->currentPasswordInput, current);
    QTest::keyClicks(dialog->newPasswordInput, fresh);
    QTest::keyClicks(dialog->confirmNewPasswordInput, fresh);
}

struct PasswordEndCase {
    const char* name;
    std::function<void(desktop_ui::ChangePasswordWindow*)> end;
    // This is the code exec() must return for this way of ending the dialog.
    int result;
};

void PrintTo(const PasswordEndCase& row, std::ostream* os) { *os << row.name; }

class PasswordEnds : public ::testing::TestWithParam<PasswordEndCase>
{
protected:
    // With no session password, the dialog checks against kCurrent, which the enabled OK button
    // below relies on.
    void SetUp() override { signup_testing::setSessionPassword(QString()); }
};

TEST_P(PasswordEnds, LeaveTheDialogEmptyForItsNextRun)
{
    ChangePasswordWindowController controller(nullptr, kCurrent);
    const int result = runWith(controller, [](desktop_ui::ChangePasswordWindow* dialog) {
        // The wrong current password first leaves a message on the current password's line. The
        // test then checks that the message is cleared after the next run.
        typeChange(dialog, QStringLiteral("wrong-one"), QStringLiteral("New-pw-22"));
        ASSERT_FALSE(dialog->oldPasswordInfo->text().isEmpty());
        dialog->currentPasswordInput->setText(kCurrent);
        ASSERT_TRUE(dialog->okBtn->isEnabled());
        GetParam().end(dialog);
    });
    EXPECT_EQ(result, GetParam().result);
    // The new password is read only when the dialog was accepted.
    if (result == 1)
        EXPECT_EQ(controller.getNewPassword(), QStringLiteral("New-pw-22"));
    auto* dialog = controller.dialog();
    ASSERT_TRUE(dialog);
    // Whatever way the dialog ended, its fields, both message lines and the OK button must be
    // reset for the next exec() on the same controller.
    for (QLineEdit* field : {dialog->currentPasswordInput, dialog->newPasswordInput, dialog->confirmNewPasswordInput})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_TRUE(dialog->oldPasswordInfo->text().isEmpty());
    EXPECT_TRUE(dialog->newPasswordInfo->text().isEmpty());
    EXPECT_FALSE(dialog->okBtn->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordEnds,
    ::testing::Values(
        PasswordEndCase{"Ok", [](auto* d) { QTest::mouseClick(d->okBtn, Qt::LeftButton); }, 1},
        PasswordEndCase{"Cancel", [](auto* d) { QTest::mouseClick(d->cancelBtn, Qt::LeftButton); }, 0},
        PasswordEndCase{"Escape", [](auto* d) { QTest::keyClick(d->confirmNewPasswordInput, Qt::Key_Escape); }, 0},
        PasswordEndCase{"CloseButton", [](auto* d) { d->close(); }, 0},
        PasswordEndCase{"CtrlW", [](auto* d) { signup_testing::pressCtrlW(d); }, 0}),
    [](const ::testing::TestParamInfo<PasswordEndCase>& info) { return std::string(info.param.name); });

TEST(PasswordDialog, ChecksTheSessionsPasswordAtEachRun)
{
    // A session password set after construction must replace kCurrent as the one the dialog
    // checks.
    signup_testing::setSessionPassword(QStringLiteral("Changed-pw2"));
    ChangePasswordWindowController controller(nullptr, kCurrent);
    bool oldRefused = false;
    bool newTaken = false;
    runWith(controller, [&](desktop_ui::ChangePasswordWindow* dialog) {
        typeChange(dialog, kCurrent, QStringLiteral("New-pw-22"));
        // kCurrent, the password given at construction, must be refused.
        oldRefused = !dialog->okBtn->isEnabled();
        dialog->currentPasswordInput->setText(QStringLiteral("Changed-pw2"));
        newTaken = dialog->okBtn->isEnabled();
        // reject() ends exec(), so runWith returns.
        dialog->reject();
    });
    // Resetting the session password keeps it out of later tests.
    signup_testing::setSessionPassword(QString());
    EXPECT_TRUE(oldRefused);
    EXPECT_TRUE(newTaken);
}

TEST(PasswordDialog, ScreenshotWithAMessageLine)
{
    ChangePasswordWindowController controller(nullptr, kCurrent);
    auto* dialog = controller.dialog();
    dialog->currentPasswordInput->setText(kCurrent);
    dialog->newPasswordInput->setText(QStringLiteral("New-pw-22"));
    // The confirmation differs by one character, which brings up the mismatch line shown in the
    // screenshot.
    dialog->confirmNewPasswordInput->setText(QStringLiteral("New-pw-23"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->newPasswordInfo->text(), QStringLiteral("The passwords you entered do not match."));
    // The dialog's size is fixed, so a layout change shows up here before the screenshot is
    // compared.
    EXPECT_EQ(dialog->size(), QSize(342, 196));
    ui_test::saveScreenshot(dialog, QStringLiteral("change-password.png"));
    dialog->hide();
}

TEST(PasswordDialog, ASessionEndWhileItRunsEndsItCleanly)
{
    // A current user is needed for OpenChangePassword to open the dialog.
    signup_testing::AccountAccess::setCurrentUser(std::make_shared<signup_testing::FakeUser>());
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    QPointer<ChangePasswordWindowController> seen;
    // The callback waits for the opener's dialog to be visible, records its controller, and then
    // ends the session with cause 1.
    QTimer::singleShot(0, [&] {
        test_support::waitUntil([&] {
            return opener->changePasswordWindowController() && opener->changePasswordWindowController()->dialog()
                   && opener->changePasswordWindowController()->dialog()->isVisible();
        }, 30000);
        seen = opener->changePasswordWindowController();
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(1));
    });
    opener->OpenChangePassword();
    // The QPointer turns null only when the controller object is deleted, which is what the
    // session end is expected to cause.
    EXPECT_TRUE(test_support::waitUntil([&] { return seen.isNull(); }, 30000)) << "the controller is released";
    EXPECT_FALSE(opener->changePasswordWindowController());
    // Clearing the current user keeps it out of later tests.
    signup_testing::AccountAccess::setCurrentUser(nullptr);
}

} // namespace
