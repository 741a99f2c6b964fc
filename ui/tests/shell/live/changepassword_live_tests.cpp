// The window opener's password change against the fixture's Prosody, on an
// account of its own made for each case (so that no other suite's password
// moves), with the remembered password in gnome-keyring: once the server
// took the new password the remembered one (if remembered) and the session's
// copy follow; a refused or cancelled change leaves both.
#include "../shelltestsupport.h"
#include "livetesting.h"

#include "account_manager/velmoraaccount.h"
#include "ui/preferences/changepasswordwindow.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>

using session_manager::SessionManager;

namespace {

const QString kOldPassword = QStringLiteral("Old-pass-5521-abc");
const QString kNewPassword = QStringLiteral("New-pass-8830-def");

// prosodyctl on the fixture's configuration; true when it succeeded.
bool prosodyctl(const QStringList& arguments)
{
    // The configuration is taken from the directory of the fixture's environment file, so
    // prosodyctl acts on the same server that the tests sign in to.
    const QString config = QFileInfo(peers::prosody().envFile).absolutePath() + QStringLiteral("/prosody.cfg.lua");
    QProcess run;
    // Standard error goes into the same channel as standard output, so a single stream collects
    // everything the tool prints.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("prosodyctl"), QStringList{QStringLiteral("--config"), config} + arguments);
    // A run counts as a failure if it does not finish within the scaled 30 seconds, crashes or
    // exits with a non-zero code.
    if (!run.waitForFinished(test_support::scaled(30000)))
        return false;
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// One row of the table. It says whether the old password starts out remembered, which resource the
// session signs in under, whether OK or Cancel answers the dialog, and whether the password is
// expected to be the new one afterwards.
struct ChangeCase {
    const char* name;
    bool remembered;
    const char* resource;  // "refusepassword" in it: the server refuses
    bool confirm;          // false: the dialog is cancelled
    bool changed;
};

// With this, gtest shows a row by its name in failure messages instead of dumping its bytes.
void PrintTo(const ChangeCase& row, std::ostream* os) { *os << row.name; }

class ChangePasswordLive : public own_user_live::OwnUserLive, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qgetenv("VELMORA_SECRET_SERVICE"), "keyring") << "run under run-with-secret-service.sh --keyring";
        OwnUserLive::SetUp();
        // If the base fixture failed fatally, nothing is registered on the server and made stays
        // false.
        if (HasFatalFailure())
            return;
        shell_test::installTranslation();
        // A throw-away account per case, made while the server runs.
        accountName = QStringLiteral("pwchange%1").arg(QCoreApplication::applicationPid() % 100000);
        ASSERT_TRUE(prosodyctl({QStringLiteral("register"), accountName, peers::prosody().domain, kOldPassword}))
            << "prosodyctl could not make the throw-away account";
        // Set as soon as the account exists, so TearDown deletes it even when a later assertion in
        // SetUp fails.
        made = true;
        // Settings left in the Application group by earlier cases are dropped before
        // RememberPassword is set for this row.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application"));
        settings::SettingsManager::setApplicationSetting(settings::RememberPassword, GetParam().remembered);
        // Remembered rows must store the old password successfully; the other rows clear any
        // entry, so stored() starts out empty.
        if (GetParam().remembered)
            ASSERT_TRUE(settings::SettingsManager::setAccountPassword(account(), kOldPassword));
        else
            settings::SettingsManager::setAccountPassword(account(), QVariant());
    }

    void TearDown() override
    {
        OwnUserLive::TearDown();
        // The remembered password and the Application settings are cleared after the base
        // teardown, and the account is deleted last.
        settings::SettingsManager::setAccountPassword(account(), QVariant());
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application"));
        if (made)
            EXPECT_TRUE(prosodyctl({QStringLiteral("deluser"), accountName + QLatin1Char('@') + peers::prosody().domain}));
    }

    bool signInAs(const QString& resource, const QString& password)
    {
        // The spies exist before signIn is called, so an answer that arrives quickly is not
        // missed.
        QSignalSpy established(session, &SessionManager::notifySessionEstablished);
        QSignalSpy errors(session, &SessionManager::notifySignInError);
        if (!session->signIn(std::make_shared<object_library::JabberId>(peers::prosody().jid(accountName) + '/' + resource),
                             password))
            return false;
        // The wait lasts up to 20 seconds for either outcome. The result is true only for exactly
        // one established session, so an error or a timeout gives false.
        test_support::waitUntil([&] { return established.count() > 0 || errors.count() > 0; }, 20000);
        return established.count() == 1;
    }

    void signOut()
    {
        // The wait for the connection to report disconnected lets the next signInAs start from a
        // closed connection. Its result is not checked.
        session->signOut();
        test_support::waitUntil(
            [] {
                return xmpp_connection::XMPPConnection::getInstance()->getState()
                       == xmpp_connection::XMPP_DISCONNECTED;
            },
            10000);
    }

    // The throw-away account, whose remembered password the case looks at.
    QString account() const { return peers::prosody().jid(accountName); }
    QString stored() const
    {
        // An empty string when nothing is stored, because an invalid QVariant converts to an empty
        // string.
        return settings::SettingsManager::getAccountPassword(account()).toString();
    }

    // Answers the change-password dialog from inside its own event loop:
    // the current password, the new one twice, then OK or Cancel.
    static void whenTheDialogShows(const QString& password, bool confirm)
    {
        // The timer polls every 20 ms for the dialog. It is started before the dialog opens,
        // because the dialog is answered from inside its own event loop.
        auto* timer = new QTimer();
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, password, confirm] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<desktop_ui::ChangePasswordWindow*>(widget);
                // Other top-level widgets, and a change-password window that is not visible, are
                // skipped until a later tick.
                if (!dialog || !dialog->isVisible())
                    continue;
                // Stopping first keeps a later tick from answering the same dialog a second time;
                // deleteLater then frees the timer, which has no parent.
                timer->stop();
                timer->deleteLater();
                dialog->currentPasswordInput->setText(kOldPassword);
                dialog->newPasswordInput->setText(password);
                dialog->confirmNewPasswordInput->setText(password);
                if (confirm) {
                    // With matching new passwords, OK has to be enabled; otherwise the click would
                    // do nothing and no verdict would come.
                    EXPECT_TRUE(dialog->okBtn->isEnabled());
                    dialog->okBtn->click();
                } else {
                    dialog->cancelBtn->click();
                }
                return;
            }
        });
        timer->start();
    }

    QString accountName;
    bool made = false;
};

TEST_P(ChangePasswordLive, TheRememberedAndTheSessionsPasswordFollowOnlyAnAcceptedChange)
{
    const ChangeCase& row = GetParam();
    // The row's resource decides whether the server refuses the change: only a resource containing
    // refusepassword is refused.
    ASSERT_TRUE(signInAs(QString::fromUtf8(row.resource), kOldPassword));
    const auto account = user()->getVelmoraAccount();
    ASSERT_TRUE(account);
    // The account has to reach LOADED_STATE before the dialog opens, within 10 seconds.
    ASSERT_TRUE(test_support::waitUntil([&] { return account->getState() == shared::LOADED_STATE; }, 10000));
    // Both spies exist before the dialog opens, so they see the announcement and the verdict.
    QSignalSpy announced(account_manager::AccountManager::getInstance(),
                         &account_manager::AccountManager::notifyPasswordChanged);
    QSignalSpy verdicts(user().get(), &account_manager::CurrentUser::notifySaveCompleted);

    whenTheDialogShows(kNewPassword, row.confirm);
    desktop_ui::OpenWindowsController::getInstance()->OpenChangePassword();
    // A confirmed change waits up to 15 seconds for the save verdict. A cancelled one gets no
    // verdict, so a fixed 300 ms passes instead.
    if (row.confirm)
        ASSERT_TRUE(test_support::waitUntil([&] { return verdicts.count() > 0; }, 15000)) << "no answer to the change";
    else
        test_support::waitPeriod(300);
    // A further 100 ms lets events queued after the verdict run before the checks.
    test_support::waitPeriod(100);

    // For RefusedByTheServer, changed is false, so the expected password is the old one: no
    // announcement, the session keeps the old password, and the remembered entry also holds the
    // old one because the row is remembered.
    const QString expected = row.changed ? kNewPassword : kOldPassword;
    EXPECT_EQ(announced.count(), row.changed ? 1 : 0);
    EXPECT_EQ(session->getPassword(), expected);
    // Rows that are not remembered expect nothing stored, whatever the outcome.
    EXPECT_EQ(stored(), row.remembered ? expected : QString());

    // The server agrees: the next sign-in works with that password only.
    signOut();
    // Fresh resources without refusepassword are used, so these sign-ins only test the password
    // itself.
    EXPECT_TRUE(signInAs(QStringLiteral("velmoramac7"), expected));
    signOut();
    // The other password must now fail. After an accepted change the old password is refused;
    // otherwise the new one is.
    EXPECT_FALSE(signInAs(QStringLiteral("velmoramac8"), row.changed ? kOldPassword : kNewPassword));
}

// Each row's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangePasswordLive,
    ::testing::Values(ChangeCase{"AcceptedAndRemembered", true, "velmoramac5", true, true},
                      ChangeCase{"AcceptedNotRemembered", false, "velmoramac5", true, true},
                      ChangeCase{"RefusedByTheServer", true, "velmoramac5refusepassword", true, false},
                      ChangeCase{"CancelledInTheDialog", true, "velmoramac5", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
