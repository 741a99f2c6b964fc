// A new account from the sign-in screen against the sign-up stub, which
// makes the account in the fixture's Prosody: the link opens the wizard,
// one Continue is one request, the screen signs in and the wizard moves on;
// the password goes to the keyring only. A 200 for an account that does not
// exist ends in a refused sign-in, which closes the wizard.
#include "shelltestsupport.h"
#include "livetesting.h"

#include "registration/registrationimplementation.h"
#include "settings/settingsmanager.h"
#include "ui/preferences/linux/firstrunwizard.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/signinstack.h"
#include "ui/signup/createaccountwidget.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using desktop_ui::SignInStackControllerBase;

namespace {

QString prosodyConfig()
{
    return QFileInfo(peers::prosody().envFile).absolutePath() + QStringLiteral("/prosody.cfg.lua");
}

bool signupProsodyctl(const QStringList& arguments)
{
    QProcess run;
    // Standard error is merged into standard output, so a single channel carries all of
    // prosodyctl's output.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The tool is pointed at the fixture's own configuration, found beside its environment file,
    // so that commands act on the fixture's Prosody rather than on any system-wide instance.
    run.start(QStringLiteral("prosodyctl"), QStringList{QStringLiteral("--config"), prosodyConfig()} + arguments);
    // This returns true only when the process ends within the scaled 30 seconds, exits normally
    // and returns code 0. A timeout, a crash or a non-zero code all give false, and TearDown
    // reports that as a failed account removal.
    return run.waitForFinished(test_support::scaled(30000)) && run.exitStatus() == QProcess::NormalExit
           && run.exitCode() == 0;
}

// The sign-up stub, serving real pictures and making accounts in Prosody.
class SignupStub
{
public:
    SignupStub()
    {
        const QString script = test_support::sourceDir() + QStringLiteral("/tests/peers/signup/signup_server.py");
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {script, m_folder.path(), QStringLiteral("--png"), QStringLiteral("--create-in"),
                         prosodyConfig(), peers::prosody().domain});
        // next() gives an empty object if no line arrives in time. The port then reads as 0 and ok
        // stays false.
        const QJsonObject ready = next();
        registration::RegistrationOptions options;
        options.customServer = QStringLiteral("127.0.0.1:%1").arg(ready.value(QStringLiteral("ready")).toInt());
        options.extraTrustAnchors = QSslCertificate::fromPath(ready.value(QStringLiteral("ca")).toString());
        // ok needs a positive port and at least one loaded certificate. The options are installed
        // even when ok is false, and SetUp asserts on ok afterwards.
        ok = ready.value(QStringLiteral("ready")).toInt() > 0 && !options.extraTrustAnchors.isEmpty();
        registration::RegistrationManager::getInstance()->setOptions(options);
    }
    // The default registration options are restored first, so later tests no longer reach this
    // stub. The destructor then closes the stub's input and waits a scaled 2 seconds. If the stub
    // is still running, it is killed and waited for again.
    ~SignupStub()
    {
        registration::RegistrationManager::getInstance()->setOptions(registration::RegistrationOptions());
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(test_support::scaled(2000))) {
            m_process.kill();
            m_process.waitForFinished(test_support::scaled(2000));
        }
    }
    QList<QJsonObject> entries()
    {
        // This waits at most 50 ms for new output. Every complete line is then parsed and
        // appended, so the list grows across calls and earlier requests are never lost. A line
        // that is not JSON becomes an empty object.
        m_process.waitForReadyRead(50);
        while (m_process.canReadLine())
            m_entries << QJsonDocument::fromJson(m_process.readLine()).object();
        return m_entries;
    }
    int posts()
    {
        int count = 0;
        for (const QJsonObject& entry : entries())
            count += entry.value(QStringLiteral("method")).toString() == QLatin1String("POST");
        return count;
    }
    // This is set only by the constructor. SetUp refuses to go on while it is false.
    bool ok = false;

private:
    QJsonObject next()
    {
        // Each wait lasts up to a scaled 15 seconds. The first wait that times out ends the read
        // with an empty object.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(test_support::scaled(15000)))
                return {};
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    // m_folder is declared before m_process, so its path already exists when the process starts in
    // the constructor. Because members are destroyed in reverse order, the folder outlives the
    // process.
    QTemporaryDir m_folder;
    QProcess m_process;
    // These are the parsed log lines read so far, kept for the whole life of the stub.
    QList<QJsonObject> m_entries;
};

class SignUpLive : public own_user_live::OwnUserLive
{
protected:
    void SetUp() override
    {
        // The test needs a real keyring session, because the first test checks that the password
        // lands there.
        ASSERT_EQ(qgetenv("VELMORA_SECRET_SERVICE"), "keyring") << "run under run-with-secret-service.sh --keyring";
        OwnUserLive::SetUp();
        // If the base fixture already failed fatally, nothing more is built and TearDown still
        // runs.
        if (HasFatalFailure())
            return;
        shell_test::installTranslation();
        // Clearing the application group and the stored password means no earlier run can pre-fill
        // the sign-in screen or supply a password.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application"));
        settings::SettingsManager::setApplicationSetting(settings::Password, QVariant());
        // The stub starts before the controller exists, so the registration options already point
        // at it when the wizard is created.
        stub = std::make_unique<SignupStub>();
        ASSERT_TRUE(stub->ok) << "the sign-up stub did not start";
        view = std::make_unique<desktop_ui::SignInStack>(nullptr);
        controller = std::make_unique<desktop_ui::SignInStackController>(view.get(), peers::prosody().domain);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The wizard's window is closed first, while the controller is still alive to give access to
    // it.
    void TearDown() override
    {
        if (controller && controller->wizard() && controller->wizard()->window())
            controller->wizard()->window()->close();
        OwnUserLive::TearDown();
        // The controller is reset before the view because it was given the view's raw pointer.
        controller.reset();
        view.reset();
        // Dropping the stub also restores the default registration options.
        stub.reset();
        settings::SettingsManager::setApplicationSetting(settings::Password, QVariant());
        settings::SettingsManager::setApplicationSetting(settings::RunOnStartup, false);
        if (!made.isEmpty())
            settings::SettingsManager::setAccountPassword(peers::prosody().jid(made), QVariant());
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application"));
        // The account is deleted only when a test recorded it in made. That happens after the
        // wizard reached the communities page.
        if (!made.isEmpty())
            EXPECT_TRUE(signupProsodyctl({QStringLiteral("deluser"), made + QLatin1Char('@') + peers::prosody().domain}));
    }

    // Opens the wizard by the link and fills its form once a picture is up.
    CreateAccountWidget* openAndFill(const QString& user, const QString& password)
    {
        QTest::mouseClick(view->signinButtonCreateAccount, Qt::LeftButton);
        // A null result means the link did not open a wizard. The callers assert on it.
        if (!controller->wizard())
            return nullptr;
        auto* page = controller->wizard()->createAccountPage();
        CreateAccountWidget* form = page->view();
        // The form is filled only once the captcha stack shows the picture page, waiting up to 15
        // seconds. If it never appears, the result is null.
        if (!test_support::waitUntil([&] { return form->widgetCaptcha->currentWidget() == form->pageCaptchaPicture; },
                                     15000))
            return nullptr;
        form->lineUsername->setText(user);
        form->linePassword->setText(password);
        form->lineRepeatPassword->setText(password);
        form->lineCaptchaCode->setText(QStringLiteral("x7Kq2"));
        // Emitting this makes the wizard re-read the page's completeness, so the commit button
        // reflects the filled fields before the test looks at it.
        Q_EMIT page->completeChanged();
        return form;
    }

    std::unique_ptr<SignupStub> stub;
    std::unique_ptr<desktop_ui::SignInStack> view;
    std::unique_ptr<desktop_ui::SignInStackController> controller;
    // This is the user name of the account the first test created. It stays empty otherwise, so
    // TearDown leaves Prosody alone.
    QString made;
};

TEST_F(SignUpLive, TheLinkEndsSignedInOnTheCommunitiesPage)
{
    // The process id modulo 100000 varies the name between runs. For example, pid 1234567 gives
    // "newbie34567".
    const QString user = QStringLiteral("newbie%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString password = QStringLiteral("Fresh-pw-417");
    CreateAccountWidget* form = openAndFill(user, password);
    ASSERT_TRUE(form) << "no wizard with a picture";
    QPointer<QWizard> window = controller->wizard()->window();
    // Signing in from the screen is blocked while the wizard is open.
    EXPECT_FALSE(view->signinButtonSignIn->isEnabled());
    QAbstractButton* commit = window->button(QWizard::CommitButton);
    ASSERT_TRUE(commit->isEnabled());
    QTest::mouseClick(commit, Qt::LeftButton);
    // The second click checks that a single Continue sends a single request, as the POST count of
    // 1 confirms below.
    QTest::mouseClick(commit, Qt::LeftButton);
    // The QPointer turns null if the wizard's window is deleted, so the check cannot touch a dead
    // window. Page 1 is the communities page.
    ASSERT_TRUE(test_support::waitUntil([&] { return window && window->currentId() == 1; }, 30000))
        << "the wizard did not reach the communities page";
    made = user;
    EXPECT_EQ(stub->posts(), 1);
    EXPECT_FALSE(window->button(QWizard::BackButton)->isVisible() && window->button(QWizard::BackButton)->isEnabled());
    EXPECT_EQ(session->getState(), session_manager::SessionManager::ESTABLISHED);

    // The password is in the keyring, as the new account's own, and in no
    // settings file.
    const QString account = session->getJabberId()->getBareJabberId();
    // The keyring is polled for up to 30 seconds.
    EXPECT_TRUE(test_support::waitUntil(
        [&] { return settings::SettingsManager::getAccountPassword(account).toString() == password; }, 30000));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RememberPassword), QVariant(true));
    // Syncing writes pending settings to disk, so the file scan below sees them.
    settings::SettingsManager::userSettings().sync();
    QDirIterator files(test_support::testHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Keyring files are expected to hold the password, so any path containing "keyrings" is
        // skipped.
        if (path.contains(QLatin1String("keyrings")))
            continue;
        EXPECT_FALSE(test_support::readFile(path).contains(password.toUtf8())) << path.toStdString();
    }
    // The start-at-login entry is a valid desktop entry.
    const QString entry = test_support::testConfigHome() + QStringLiteral("/autostart");
    QDirIterator autostart(entry, {QStringLiteral("*.desktop")}, QDir::Files);
    ASSERT_TRUE(autostart.hasNext()) << "no autostart entry";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // desktop-file-validate exits with 0 only for a valid entry. Its merged output is attached to
    // the failure message.
    validate.start(QStringLiteral("desktop-file-validate"), {autostart.next()});
    ASSERT_TRUE(validate.waitForFinished(test_support::scaled(10000)));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
}

TEST_F(SignUpLive, AnAccountThatDoesNotExistClosesTheWizard)
{
    // The process id modulo 1000 varies the name between runs.
    CreateAccountWidget* form = openAndFill(QStringLiteral("ghost%1").arg(QCoreApplication::applicationPid() % 1000),
                                            QStringLiteral("Fresh-pw-417"));
    ASSERT_TRUE(form);
    QPointer<QWizard> window = controller->wizard()->window();
    QTest::mouseClick(window->button(QWizard::CommitButton), Qt::LeftButton);
    // Success means the window object was deleted, not just hidden.
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 30000)) << "the wizard stayed";
    // made stays empty here, so TearDown deletes no account.
    EXPECT_EQ(stub->posts(), 1);
    // Once the wizard is gone, the sign-in button is usable again and the controller holds no
    // wizard.
    EXPECT_TRUE(view->signinButtonSignIn->isEnabled());
    EXPECT_FALSE(controller->wizard());
}

} // namespace
