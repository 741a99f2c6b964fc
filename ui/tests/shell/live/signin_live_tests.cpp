// The sign-in screen, the sleep and wake and the window opener's removals
// against the fixture's Prosody, with a secret service of their own
// (gnome-keyring under a private session bus) and slixmpp as bob and as
// alice's second resource.
#include "../shelltestsupport.h"
#include "livetesting.h"

#include "account_manager/accountmanager.h"
#include "chat_translators/normalmessagetranslator.h"
#include "services_manager/servicesmanager.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/shell/maincontactheader.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "velmora_out/velmoraoutmanager.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/shell/invisiblewarningmessagebox.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/shell/signinstack.h"
#include "testsupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using desktop_ui::SignInStackControllerBase;
using session_manager::SessionManager;

namespace {

// The text the error page must show after the server rejects the credentials.
const QString kAuthenticationMessage =
    QStringLiteral("Unknown username/password combination. Please note that your password is case-sensitive");

class SignInLive : public own_user_live::OwnUserLive
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qgetenv("VELMORA_SECRET_SERVICE"), "keyring") << "run under run-with-secret-service.sh --keyring";
        OwnUserLive::SetUp();
        shell_test::installTranslation();
        QSettings& settings = settings::SettingsManager::userSettings();
        // The Application group is removed both before and after the clearing calls, so the second
        // removal drops anything those calls left in it.
        settings.remove(QStringLiteral("Application"));
        // Nothing remembered by an earlier case, in either form.
        settings::SettingsManager::setApplicationSetting(settings::Password, QVariant());
        for (const char* user : {"alice", "bob"})
            settings::SettingsManager::setAccountPassword(account(QLatin1String(user)), QVariant());
        settings.remove(QStringLiteral("Application"));
        // Retries come every 50 ms and the network always counts as up, so retry behaviour is fast
        // and does not depend on the machine. TearDown restores the default options.
        SignInStackControllerBase::RetryOptions retry;
        retry.intervalMs = 50;
        retry.networkUp = [] { return true; };
        SignInStackControllerBase::setRetryOptions(retry);
    }

    void TearDown() override
    {
        OwnUserLive::TearDown();
        // The controller was given a raw pointer to the view, so it is destroyed before the view.
        controller.reset();
        view.reset();
        SignInStackControllerBase::setRetryOptions(SignInStackControllerBase::RetryOptions());
    }

    void openScreen()
    {
        view = std::make_unique<desktop_ui::SignInStack>(nullptr);
        // The controller drives the parentless view and signs in on the fixture's domain.
        controller = std::make_unique<desktop_ui::SignInStackController>(view.get(), peers::prosody().domain);
        view->show();
    }

    void typeAndSignIn(const QString& username, const QString& password)
    {
        view->signinLineUsername->setText(username);
        view->signinLinePassword->setText(password);
        // Pressing Return in the password field starts the sign-in, as a user would.
        QTest::keyClick(view->signinLinePassword, Qt::Key_Return);
    }

    bool waitForState(desktop_ui::SignInStackState state, int timeoutMs = 20000)
    {
        // Polls the controller's state, for 20 seconds by default.
        return test_support::waitUntil([&] { return controller->getState() == state; }, timeoutMs);
    }

    static QString alicePassword() { return peers::prosody().passwords.value(QStringLiteral("alice")); }
    static QString account(const QString& user) { return peers::prosody().jid(user); }
    static QString storedPassword(const QString& user = QStringLiteral("alice"))
    {
        return settings::SettingsManager::getAccountPassword(account(user)).toString();
    }
    // Alice remembered, her password stored in the form the case names.
    static void rememberAlice(const QString& password, bool earlierForm = false)
    {
        using settings::SettingsManager;
        SettingsManager::setApplicationSetting(settings::RememberUsername, true);
        SettingsManager::setApplicationSetting(settings::Username, QStringLiteral("alice"));
        SettingsManager::setApplicationSetting(settings::RememberPassword, true);
        // The earlier form writes the single Password setting after removing PasswordEntryOwner.
        // The current form writes alice's own account entry.
        if (earlierForm) {
            // As an earlier version left it: one entry for the remembered
            // user, and settings that say nothing about it.
            SettingsManager::userSettings().remove(QStringLiteral("Application/PasswordEntryOwner"));
            ASSERT_TRUE(SettingsManager::setApplicationSetting(settings::Password, password));
        } else {
            ASSERT_TRUE(SettingsManager::setAccountPassword(account(QStringLiteral("alice")), password));
        }
    }

    std::unique_ptr<desktop_ui::SignInStack> view;
    std::unique_ptr<desktop_ui::SignInStackController> controller;
};

TEST_F(SignInLive, NamePasswordAndReturnSignAliceInAndRememberThePassword)
{
    openScreen();
    // Remember is checked before signing in, so a successful sign-in stores alice's password.
    view->signinCheckRememberPassword->setChecked(true);
    QSignalSpy states(controller.get(), &SignInStackControllerBase::notifyStateChanged);
    // The pages in the order shown: on a loaded machine the first attempt may
    // already have moved on (to a retried error) when the click returns.
    QList<QWidget*> pages;
    QObject::connect(view.get(), &QStackedWidget::currentChanged,
                     [&pages, this](int index) { pages.append(view->widget(index)); });
    // The name is typed as "Alice". The progress label shows it as typed, while the stored
    // username and the bare JID checked below are lowercase.
    typeAndSignIn(QStringLiteral("Alice"), alicePassword());
    // At least one page change must already have happened by the time the key click returns.
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first(), view->pageSignInProgress);
    EXPECT_EQ(view->signinprogressLabelUsername->text(), "Alice");
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    ASSERT_GE(states.count(), 2);
    // The second argument of the first state change is the state it moved to, and that must be
    // in-progress.
    EXPECT_EQ(states.at(0).at(1).value<desktop_ui::SignInStackState>(), desktop_ui::SIGNIN_IN_PROGRESS);
    EXPECT_EQ(session->getJabberId()->getBareJabberId(), peers::prosody().jid(QStringLiteral("alice")));
    EXPECT_TRUE(session->getJabberId()->getResource().startsWith(QStringLiteral("velmoramac")));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::Username).toString(), "alice");
    EXPECT_EQ(storedPassword(), alicePassword());
    // A sign-in with a remembered password also turns on LoginOnStartup.
    EXPECT_TRUE(settings::SettingsManager::getApplicationSetting(settings::LoginOnStartup).toBool());

    // Signed out, the form is back with the remembered password.
    session->signOut();
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_READY));
    EXPECT_EQ(view->currentWidget(), view->pageSignIn);
    EXPECT_EQ(view->signinLineUsername->text(), "alice");
    // The password field is filled again without blocking, so the check waits for it.
    EXPECT_TRUE(test_support::waitUntil([&] { return view->signinLinePassword->text() == alicePassword(); }));
    EXPECT_EQ(storedPassword(), alicePassword());
}

// The password stored as this version stores it (an entry of the account's
// own) or as earlier versions did (one entry for the remembered user): both
// sign alice in at start, and the earlier form becomes her own entry.
class SignInRememberedLive : public SignInLive, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SignInRememberedLive, TheRememberedPasswordArrivesWithoutWaitingAndSignsInAtStart)
{
    using settings::SettingsManager;
    const bool earlierForm = GetParam();
    rememberAlice(alicePassword(), earlierForm);
    SettingsManager::setApplicationSetting(settings::LoginOnStartup, true);
    openScreen();
    // The form is up before the secret service has answered.
    EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
    EXPECT_TRUE(view->signinLinePassword->text().isEmpty());
    // LoginOnStartup makes the screen sign in by itself once the password arrives.
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    EXPECT_EQ(view->signinLinePassword->text(), alicePassword());
    // One entry, alice's own, holds it now.
    EXPECT_TRUE(test_support::waitUntil(
        [] { return !SettingsManager::getApplicationSetting(settings::Password).isValid(); }, 20000));
    EXPECT_EQ(storedPassword(), alicePassword());
}

INSTANTIATE_TEST_SUITE_P(Forms, SignInRememberedLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The parameter true stands for the earlier form, and false for
                             // alice's own entry.
                             return std::string(info.param ? "EarlierForm" : "OwnEntry");
                         });

// Another account signing in on the same form without "Remember" forgets
// only its own password: alice's stays remembered, in either form.
TEST_P(SignInRememberedLive, AnotherAccountSigningInWithoutRememberLeavesAlicesPassword)
{
    rememberAlice(alicePassword(), GetParam());
    openScreen();
    // The form fills in alice's password once the secret service answers.
    ASSERT_TRUE(test_support::waitUntil([&] { return view->signinLinePassword->text() == alicePassword(); }));
    view->signinLineUsername->setText(QStringLiteral("bob"));
    view->signinLinePassword->setText(peers::prosody().passwords.value(QStringLiteral("bob")));
    // With Remember unchecked, bob's password must not be stored, and alice's entry must not
    // change.
    view->signinCheckRememberPassword->setChecked(false);
    QTest::keyClick(view->signinLinePassword, Qt::Key_Return);
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    EXPECT_EQ(session->getJabberId()->getBareJabberId(), account(QStringLiteral("bob")));
    EXPECT_EQ(storedPassword(), alicePassword());
    EXPECT_TRUE(storedPassword(QStringLiteral("bob")).isEmpty());
}

TEST_F(SignInLive, AWrongPasswordForgetsTheRememberedOneAndAWakeSignsNobodyIn)
{
    using settings::SettingsManager;
    rememberAlice(QStringLiteral("not-the-password"));
    openScreen();
    // The wrong remembered password has to be in the field before Return signs in with it.
    ASSERT_TRUE(test_support::waitUntil([&] { return !view->signinLinePassword->text().isEmpty(); }));
    QTest::keyClick(view->signinLinePassword, Qt::Key_Return);
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ERROR));
    EXPECT_EQ(view->labelSignInErrorMessage->text(), kAuthenticationMessage);
    EXPECT_EQ(view->currentWidget(), view->pageSignInError);
    // After the failure the field is empty, Remember stays checked and alice's stored entry is
    // gone.
    EXPECT_TRUE(view->signinLinePassword->text().isEmpty());
    EXPECT_TRUE(view->signinCheckRememberPassword->isChecked());
    EXPECT_FALSE(SettingsManager::getAccountPassword(account(QStringLiteral("alice"))).isValid());

    // No wrong password again after a wake or a returning network.
    QSignalSpy established(session, &SessionManager::notifySessionEstablished);
    QSignalSpy errors(session, &SessionManager::notifySignInError);
    controller->startResuming();
    controller->onNetworkConnected();
    test_support::waitPeriod(500);
    EXPECT_FALSE(controller->isRetryTimerRunning());
    EXPECT_EQ(session->getState(), SessionManager::ENDED);
    EXPECT_EQ(established.count() + errors.count(), 0);
    EXPECT_EQ(view->labelSignInErrorMessage->text(), kAuthenticationMessage);
}

TEST_F(SignInLive, SleepAndWakeBringAliceBackAwayUnderANewResource)
{
    prepare(false);
    // Bob reports alice's presences as JSON objects with from, type and show fields.
    own_user_live::Watcher bob;
    ASSERT_TRUE(bob.start()) << bob.output().toStdString();
    openScreen();
    // The entry in the status combo whose data is "away" is selected, so alice signs in away.
    view->signinComboShowStatus->setCurrentIndex(view->signinComboShowStatus->findData(QStringLiteral("away")));
    QSignalSpy sequence(session, &SessionManager::notifyLoginSequenceEnded);
    typeAndSignIn(QStringLiteral("alice"), alicePassword());
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    // The check waits for the login sequence to end, so alice's first presence has been sent
    // before bob looks for it.
    ASSERT_TRUE(test_support::waitUntil([&] { return sequence.count() > 0; }, 20000));
    const QString firstResource = session->getJabberId()->getResource();
    const QString first = peers::prosody().jid(QStringLiteral("alice")) + '/' + firstResource;
    ASSERT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == first && p.value("type").toString() == "available"
               && p.value("show").toString() == "away";
    })) << bob.output().toStdString();

    // This spy exists before the suspend, so it collects the reasons for both the suspend and the
    // resume.
    QSignalSpy states(controller.get(), &SignInStackControllerBase::notifyStateChanged);
    controller->prepareToSuspend();
    // The suspend takes effect at once. Bob then sees alice unavailable, and InitialAvailability
    // keeps "away" for the resume.
    EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_SUSPENDED);
    ASSERT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == first && p.value("type").toString() == "unavailable";
    })) << bob.output().toStdString();
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::InitialAvailability).toString(), "away");

    // Resuming signs in again under a different velmoramac resource, and alice is still away.
    controller->startResuming();
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    const QString secondResource = session->getJabberId()->getResource();
    EXPECT_NE(secondResource, firstResource);
    EXPECT_TRUE(secondResource.startsWith(QStringLiteral("velmoramac")));
    const QString second = peers::prosody().jid(QStringLiteral("alice")) + '/' + secondResource;
    EXPECT_TRUE(bob.waitFor([&](const QJsonObject& p) {
        return p.value("from").toString() == second && p.value("type").toString() == "available"
               && p.value("show").toString() == "away";
    })) << bob.output().toStdString();
    QStringList reasons;
    // The third argument of each state change is its reason text.
    for (const auto& change : states)
        reasons << change.at(2).toString();
    EXPECT_TRUE(reasons.contains("Prepare to suspend called"));
    EXPECT_TRUE(reasons.contains("Resuming"));
}

// Alice signs in somewhere else under the resource this session holds: the
// server ends the session, and the screen says why instead of going back to
// the form without a word. No renewed sign-in fights the other client.
TEST_F(SignInLive, WhenTheServerEndsTheSessionTheScreenSaysWhy)
{
    openScreen();
    typeAndSignIn(QStringLiteral("alice"), alicePassword());
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ESTABLISHED)) << view->labelSignInErrorMessage->text().toStdString();
    QSignalSpy ended(session, &SessionManager::notifySessionEnded);
    // The script signs in as alice under this session's resource, and the server then ends this
    // session with a stream error.
    peers::ScriptedPeer other;
    other.start(QStringLiteral("/usr/bin/python3"),
                {test_support::sourceDir() + QStringLiteral("/ui/tests/shell/live/resource-taker.py"),
                 peers::prosody().envFile, session->getJabberId()->getResource()});
    ASSERT_TRUE(waitForState(desktop_ui::SIGNIN_ERROR)) << other.output().toStdString();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<error_codes::SessionEndedCause>(), error_codes::SERVER_STREAM_ERROR);
    EXPECT_EQ(view->currentWidget(), view->pageSignInError);
    EXPECT_EQ(view->labelSignInErrorMessage->text(),
              "The server ended the session, for instance because this account signed in somewhere else. Please "
              "sign in again.");
    // After the server has ended the session, a returning network starts no retry. Return goes
    // back to the form in the READY state.
    controller->onNetworkConnected();
    EXPECT_FALSE(controller->isRetryTimerRunning());
    view->signinErrorButtonReturn->click();
    EXPECT_EQ(view->currentWidget(), view->pageSignIn);
    EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
}

// Alice's second resource, reading her roster pushes.
class RosterWatcher
{
public:
    bool start(const QString& contact, const QString& name)
    {
        // The script gets the server's environment file, the contact and the name to watch for.
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/shell/live/roster-watcher.py"),
                      peers::prosody().envFile, contact, name});
        // Waits up to 20 seconds for READY, stopping early if the script exits. The result is true
        // only if READY was seen.
        return test_support::waitUntil(
            [&] {
                read();
                return m_ready || m_peer.process().state() == QProcess::NotRunning;
            },
            20000)
               && m_ready;
    }
    // Pushes seen after READY.
    QStringList pushes()
    {
        read();
        return m_pushes;
    }
    QByteArray output() const { return m_all; }

private:
    void read()
    {
        // All output is kept and parsed again from the start each time, so m_ready and m_pushes
        // are rebuilt and never hold stale data. Pushes before READY are ignored. For example,
        // "PUSH carol@domain remove" becomes "carol@domain remove" once the first five characters
        // are dropped.
        m_all += m_peer.output();
        const QList<QByteArray> lines = m_all.split('\n');
        m_ready = false;
        m_pushes.clear();
        for (const QByteArray& line : lines) {
            if (line.trimmed() == "READY")
                m_ready = true;
            else if (m_ready && line.startsWith("PUSH "))
                m_pushes << QString::fromUtf8(line.mid(5).trimmed());
        }
    }

    peers::ScriptedPeer m_peer;
    QByteArray m_all;
    bool m_ready = false;
    QStringList m_pushes;
};

// How the test answers the confirmation box: No, Escape, signing out while the box is open, or
// Yes.
enum class BoxAnswer { No, Escape, SessionEnd, Yes };

struct DeleteCase {
    const char* name;
    BoxAnswer answer;
    bool removes;
};

class DeleteContactLive : public SignInLive, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteContactLive, OnlyYesRemovesTheContact)
{
    const DeleteCase& row = GetParam();
    const QString contactJid = peers::prosody().jid(QStringLiteral("carol"));
    // The markup and the ampersand in the name check that the box shows it as plain text.
    const QString name = QStringLiteral("<b>Eve</b> & co");
    RosterWatcher watcher;
    ASSERT_TRUE(watcher.start(contactJid, name)) << watcher.output().toStdString();
    ASSERT_TRUE(signIn());
    auto item = std::make_shared<object_library::RosterItemData>(std::make_shared<object_library::JabberId>(contactJid));
    item->setNickname(name);
    auto contact = std::make_shared<roster::Contact>(std::make_shared<object_library::JabberId>(contactJid), item);

    QString text;
    QString defaultButton;
    Qt::TextFormat format = Qt::AutoText;
    // The handler records the box's text, its format and its default button, then answers as the
    // row says.
    shell_test::whenMessageBoxShows([&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        switch (row.answer) {
        case BoxAnswer::No:
            // The second button in the box's list is taken to be No.
            box->buttons().at(1)->click();
            break;
        case BoxAnswer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case BoxAnswer::SessionEnd:
            // Signing out while the box is open must not remove the contact either.
            session->signOut();
            break;
        case BoxAnswer::Yes:
            // Yes is found by its text rather than by its position.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == "Yes")
                    button->click();
            }
            break;
        }
    });
    desktop_ui::OpenWindowsController::getInstance()->OpenDeleteContact(contact);
    // The question shows the name wrapped by DisplayToolKit::isolated, and No is the default
    // button.
    EXPECT_EQ(text, "Are you sure you want to remove " + desktop_ui::DisplayToolKit::isolated(name) + " from your contact list ?");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(defaultButton, "No");
    const QString removal = contactJid + " remove";
    // A removal is awaited for up to 10 seconds. The other answers must let a whole second pass
    // with no removal push.
    if (row.removes) {
        EXPECT_TRUE(test_support::waitUntil([&] { return watcher.pushes().contains(removal); }, 10000))
            << watcher.output().toStdString();
    } else {
        test_support::waitPeriod(1000);
        EXPECT_FALSE(watcher.pushes().contains(removal)) << watcher.output().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteContactLive,
                         ::testing::Values(DeleteCase{"No", BoxAnswer::No, false},
                                           DeleteCase{"Escape", BoxAnswer::Escape, false},
                                           DeleteCase{"SessionEnd", BoxAnswer::SessionEnd, false},
                                           DeleteCase{"Yes", BoxAnswer::Yes, true}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(SignInLive, WithThePrivacyListTheInvisibleNoteNamesTheService)
{
    prepare(true);
    ASSERT_TRUE(signIn());
    // The lists' answer may come after the sign-in is established.
    ASSERT_TRUE(test_support::waitUntil([] { return privacylist::PrivacyListManager::getInstance()->getEnabled(); },
                                        10000));
    desktop_ui::InvisibleWarningMessageBox box(nullptr);
    EXPECT_EQ(box.widgets().lblInvisible->text(),
              "You now appear as offline on:\nVelmora, Windows Live Messenger, Yahoo, Google Talk, AOL, MySpace.");
}

TEST_F(SignInLive, TheHeaderShowsTheCreditWhileCallsGoThroughThePaidServiceAndNothingAfterSignOut)
{
    peers::Component service;
    // The service reports 1250 in EUR, and the header shows that as "EUR 12.50".
    ASSERT_TRUE(service.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                              {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                               QStringLiteral("1250")}));
    // The translators and both login steps are registered before signing in, so the sign-in
    // includes them.
    translator::registerNormalMessageTranslators();
    services_manager::ServicesManager::registerLoginStep();
    velmora_out::VelmoraOutManager::registerLoginStep();
    // Credit requests time out after 1500 ms. The end of the test sets the timeout back to 0 and
    // turns VelmoraOut off again.
    velmora_out::VelmoraOutRequestBase::setRequestTimeout(1500);
    auto* helper = desktop_ui::VelmoraOutHelper::getInstance();
    helper->setVelmoraOut(true);

    QWidget window;
    window.resize(400, 120);
    auto* header = new desktop_ui::MainContactHeader(&window);
    desktop_ui::MainContactHeaderController controller(header, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No account known yet: hidden, and the user's texts get the whole width.
    EXPECT_FALSE(header->btnVelmoraOut->isVisible());
    EXPECT_EQ(controller.informationController()->availableWidth(), window.width());
    EXPECT_TRUE(header->btnVelmoraOut->menu());

    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return header->btnVelmoraOut->isVisible(); }, 10000));
    EXPECT_EQ(header->btnVelmoraOut->text(), "EUR 12.50");
    EXPECT_EQ(header->btnVelmoraOut->toolTip(), "VelmoraOut Credits");
    // Once the credit shows, the information area loses exactly the button's width.
    EXPECT_EQ(controller.informationController()->availableWidth(), window.width() - header->btnVelmoraOut->width());
    shell_test::saveScreenshot(&window, QStringLiteral("header-credit"));

    session->signOut();
    ASSERT_TRUE(test_support::waitUntil([&] { return session->getState() == SessionManager::ENDED; }));
    // After sign-out the button is hidden, and its text and icon are cleared.
    EXPECT_FALSE(header->btnVelmoraOut->isVisible());
    EXPECT_TRUE(header->btnVelmoraOut->text().isEmpty());
    EXPECT_TRUE(header->btnVelmoraOut->icon().isNull());
    velmora_out::VelmoraOutRequestBase::setRequestTimeout(0);
    helper->setVelmoraOut(false);
    service.stop();
}

} // namespace
