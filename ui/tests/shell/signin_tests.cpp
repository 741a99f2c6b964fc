// The sign-in screen and its controller without a server: the user names
// the form takes, the check boxes, and the states of the retry after sleep or
// network loss with the retry timer and the network check injected.
#include "shelltestsupport.h"

#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/preferences/linux/firstrunwizard.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/signinstack.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using desktop_ui::SignInStackControllerBase;
using session_manager::SessionManager;

namespace {

// The domain the controller is built with. An accepted name is sent as its lower-cased local part
// at this domain.
const QString kDomain = QStringLiteral("velmora.test");
// The error text expected on every refused username.
const QString kUsernameMessage =
    QStringLiteral("The provided username is invalid, please change the username and try again");
// The text expected when the retry timer uses up its ticks without the network coming up.
const QString kReconnectMessage = QStringLiteral("A network connection error occured while we were trying to reconnect");
// A certificate problem names itself and tells a self-hosting user the way
// out; it is no network error that trying later could cure.
const char* const kCertificateMessage =
    "The server's security certificate could not be verified, so you were not signed in. If you run this server "
    "yourself, add its certificate authority to the system's trusted certificates.";
// The text expected when a sign-in fails on the network, as it does against the closed port.
const QString kNetworkMessage =
    QStringLiteral("A network error occurred while we tried to sign you in. Please try again later...");

class SignInScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings& settings = settings::SettingsManager::userSettings();
        // Removing the Application group clears stored usernames and check box settings, so each
        // test starts with nothing stored. Several tests check that those keys stay unset.
        settings.remove(QStringLiteral("Application"));
        shell_test::installTranslation();
        // Any sign-in that does get started fails against a local port nobody listens on.
        shell_test::pointSignInAtClosedPort();
        // Ticks every 5 ms and gives up after 10, so the retry tests finish quickly. The network
        // check is a lambda that reads the fixture's networkUp and counts its calls, so each test
        // decides the answer and can see how often it was asked.
        SignInStackControllerBase::RetryOptions retry;
        retry.intervalMs = 5;
        retry.tickLimit = 10;
        retry.networkUp = [this] {
            ++networkChecks;
            return networkUp;
        };
        // The retry options are static and shared by every controller. They are set before the
        // controller is built, and TearDown puts the defaults back so later tests get the real
        // timer.
        SignInStackControllerBase::setRetryOptions(retry);
        view = std::make_unique<desktop_ui::SignInStack>(nullptr);
        controller = std::make_unique<desktop_ui::SignInStackController>(view.get(), kDomain);
    }

    void TearDown() override
    {
        // The session is ended while the controller still exists. The controller is then reset
        // before the view, because the controller was given the view's pointer.
        endSession();
        controller.reset();
        view.reset();
        SignInStackControllerBase::setRetryOptions(SignInStackControllerBase::RetryOptions());
        // Removes the password reader that RememberedPassword injects, so later tests do not
        // collect answers into a vector that no longer exists.
        SignInStackControllerBase::setPasswordReader(nullptr);
    }

    // The screen built again, as at a start with the settings now stored.
    void reopen()
    {
        // Same order as TearDown: the controller goes before the view it was given. The new pair
        // reads whatever settings the test has stored by now.
        controller.reset();
        view.reset();
        view = std::make_unique<desktop_ui::SignInStack>(nullptr);
        controller = std::make_unique<desktop_ui::SignInStackController>(view.get(), kDomain);
    }

    static void endSession()
    {
        // Signs out only when the session is not already ENDED, then waits for ENDED, because the
        // state does not necessarily reach ENDED within the call.
        if (SessionManager::getInstance()->getState() != SessionManager::ENDED)
            SessionManager::getInstance()->signOut();
        test_support::waitUntil([] { return SessionManager::getInstance()->getState() == SessionManager::ENDED; });
    }

    void typeAndSignIn(const QString& username, const QString& password)
    {
        view->signinLineUsername->setText(username);
        view->signinLinePassword->setText(password);
        // Submits by pressing Return in the password field, not by clicking Sign In.
        QTest::keyClick(view->signinLinePassword, Qt::Key_Return);
    }

    QString errorText() const { return view->labelSignInErrorMessage->text(); }

    // The answer the injected network check gives. It is false by default, so a retry finds no
    // network unless the test says otherwise.
    bool networkUp = false;
    // How many times the retry has asked the network check.
    int networkChecks = 0;
    std::unique_ptr<desktop_ui::SignInStack> view;
    std::unique_ptr<desktop_ui::SignInStackController> controller;
};

TEST_F(SignInScreen, StartsOnTheFormWithTheStatusList)
{
    EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
    EXPECT_EQ(view->currentWidget(), view->pageSignIn);
    QStringList data;
    // Collects the data stored for each status entry, not the text it shows.
    for (int i = 0; i < view->signinComboShowStatus->count(); ++i)
        data << view->signinComboShowStatus->itemData(i).toString();
    EXPECT_EQ(data, (QStringList{"chat", "away", "dnd", "offline"}));
    // This platform shows "Remember my password" alone.
    EXPECT_TRUE(view->signinCheckRunStartup->isHidden());
    EXPECT_TRUE(view->signinCheckRememberUsername->isHidden());
    EXPECT_FALSE(view->signinCheckRememberPassword->isHidden());
}

TEST_F(SignInScreen, ScreenshotsOfTheFormAndTheErrorPage)
{
    // The style sheet is applied only for the screenshots and reset at the end, so other tests
    // paint with the default style.
    shell_test::applyApplicationStyle();
    view->resize(347, 551);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->signinLabelUsername->text(), "Velmora Username:");
    EXPECT_EQ(view->label_2->text(), "Password:");
    EXPECT_EQ(view->signinCheckRememberPassword->text(), "Remember my password");
    EXPECT_EQ(view->signinButtonSignIn->text(), "Sign In");
    EXPECT_EQ(view->signinLabelShowStatusSelection->text(), "Sign in as:");
    EXPECT_EQ(view->signinComboShowStatus->currentText(), "Online");
    EXPECT_FALSE(view->labelVelmoraLogo->pixmap().isNull());
    shell_test::saveScreenshot(view.get(), QStringLiteral("signin-form"));

    // A one-character name is refused locally, which reaches the error page without any network.
    typeAndSignIn(QStringLiteral("a"), QStringLiteral("secret"));
    EXPECT_EQ(view->currentWidget(), view->pageSignInError);
    shell_test::saveScreenshot(view.get(), QStringLiteral("signin-error"));
    qApp->setStyleSheet(QString());
}

struct UsernameCase {
    const char* name;
    // What is typed into the username field.
    const char* typed;
    // The local part sent, empty when the name is refused.
    const char* sent;
};

class SignInUsernames : public SignInScreen, public ::testing::WithParamInterface<UsernameCase>
{
};

TEST_P(SignInUsernames, RefusedOrSentLowerCased)
{
    const UsernameCase& row = GetParam();
    // Connected before typing, so the first change out of READY is recorded.
    QSignalSpy states(controller.get(), &SignInStackControllerBase::notifyStateChanged);
    typeAndSignIn(QString::fromUtf8(row.typed), QStringLiteral("secret"));
    // An empty sent value marks a name the row expects to be refused.
    if (QByteArray(row.sent).isEmpty()) {
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_ERROR);
        EXPECT_EQ(errorText(), kUsernameMessage);
        // No sign-in started, so nothing was opened.
        EXPECT_EQ(SessionManager::getInstance()->getState(), SessionManager::ENDED);
        // A refused name must not be stored as the username setting.
        EXPECT_TRUE(settings::SettingsManager::getApplicationSetting(settings::Username).toString().isEmpty());
        return;
    }
    // At least one change is expected. The first goes from READY to IN_PROGRESS, and later changes
    // may follow from the closed port refusing.
    ASSERT_GE(states.count(), 1);
    EXPECT_EQ(states.first().at(0).value<desktop_ui::SignInStackState>(), desktop_ui::SIGNIN_READY);
    EXPECT_EQ(states.first().at(1).value<desktop_ui::SignInStackState>(), desktop_ui::SIGNIN_IN_PROGRESS);
    // Shown as typed, sent lower-cased under the service's domain.
    EXPECT_EQ(view->signinprogressLabelUsername->text(), QString::fromUtf8(row.typed));
    const auto jid = SessionManager::getInstance()->getJabberId();
    ASSERT_TRUE(jid);
    EXPECT_EQ(jid->getBareJabberId(), QString::fromUtf8(row.sent) + QLatin1Char('@') + kDomain);
    // Only the prefix of the resource is compared.
    EXPECT_TRUE(jid->getResource().startsWith(QStringLiteral("velmoramac")));
}

// Two characters are the shortest accepted name. The service domain is stripped in any case, while
// another domain, a slash, a blank, an angle bracket, a quote, an empty local part or an empty
// domain is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInUsernames,
    ::testing::Values(UsernameCase{"OneCharacter", "a", ""}, UsernameCase{"TwoCharacters", "ab", "ab"},
                      UsernameCase{"Capitals", "Alice", "alice"},
                      UsernameCase{"WithServiceDomain", "alice@velmora.test", "alice"},
                      UsernameCase{"WithServiceDomainInCapitals", "Alice@Velmora.TEST", "alice"},
                      UsernameCase{"OtherDomain", "bob@other.example", ""}, UsernameCase{"Slash", "a/b", ""},
                      UsernameCase{"Blank", "a b", ""}, UsernameCase{"AngleBracket", "a<b", ""},
                      UsernameCase{"Quote", "a'b", ""}, UsernameCase{"DomainOnly", "@velmora.test", ""},
                      UsernameCase{"TrailingAt", "alice@", ""}),
    [](const ::testing::TestParamInfo<UsernameCase>& info) { return std::string(info.param.name); });

TEST_F(SignInScreen, EmptyPasswordIsRefused)
{
    // A valid name with an empty password is refused before any session starts, so the session
    // stays ENDED.
    typeAndSignIn(QStringLiteral("alice"), QString());
    EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_ERROR);
    EXPECT_EQ(errorText(), "The provided password is invalid, please insert a valid password and try again");
    EXPECT_EQ(SessionManager::getInstance()->getState(), SessionManager::ENDED);
}

TEST_F(SignInScreen, CheckBoxesCascadeAndRememberPasswordSignsInAtStart)
{
    using settings::SettingsManager;
    // Checking run-at-startup also checks both remember boxes, and unchecking remember-username
    // unchecks the other two.
    view->signinCheckRunStartup->setChecked(true);
    EXPECT_TRUE(view->signinCheckRememberPassword->isChecked());
    EXPECT_TRUE(view->signinCheckRememberUsername->isChecked());
    view->signinCheckRememberUsername->setChecked(false);
    EXPECT_FALSE(view->signinCheckRememberPassword->isChecked());
    EXPECT_FALSE(view->signinCheckRunStartup->isChecked());
    // On this platform remembering the password is signing in at start.
    view->signinCheckRememberPassword->setChecked(true);
    // The setting is written as soon as the box changes, with no Sign In needed.
    EXPECT_TRUE(SettingsManager::getApplicationSetting(settings::LoginOnStartup).toBool());
    view->signinCheckRememberPassword->setChecked(false);
    EXPECT_FALSE(SettingsManager::getApplicationSetting(settings::LoginOnStartup).toBool());
}

TEST_F(SignInScreen, CheckBoxesOutsideTheFormChangeNoSetting)
{
    // In a state other than the form, here SUSPENDED, toggling remember-password writes neither
    // key. isValid is false because SetUp removed the group and nothing wrote the key since.
    controller->setState(desktop_ui::SIGNIN_SUSPENDED, QStringLiteral("test"));
    view->signinCheckRememberPassword->setChecked(true);
    EXPECT_FALSE(settings::SettingsManager::getApplicationSetting(settings::RememberPassword).isValid());
    EXPECT_FALSE(settings::SettingsManager::getApplicationSetting(settings::LoginOnStartup).isValid());
}

TEST_F(SignInScreen, FocusMovesOnceToThePasswordWithARememberedName)
{
    // A name already in the field, as when one was remembered.
    view->signinLineUsername->setText(QStringLiteral("alice"));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    // Showing the error page and then handing the form back through setWidget is the moment focus
    // is expected to move to the password field.
    view->setCurrentWidget(view->pageSignInError);
    controller->setWidget(view->pageSignIn);
    // Focus depends on window activation, so the test waits for it for up to two seconds.
    test_support::waitUntil([&] { return view->signinLinePassword->hasFocus(); }, 2000);
    EXPECT_TRUE(view->signinLinePassword->hasFocus());
    // firstTimeShowing is expected false afterwards, in keeping with the focus move happening only
    // once.
    EXPECT_FALSE(view->firstTimeShowing());
}

// One row of the retry's transitions: a start, an event, and what follows.
struct TransitionCase {
    const char* name;
    // Brings the controller into the starting state of the row.
    std::function<void(SignInScreen&)> start;
    // The event under test. It may also make its own expectations along the way.
    std::function<void(SignInScreen&)> event;
    // The controller state expected after the event.
    desktop_ui::SignInStackState state;
    // Whether the retry timer is expected to be running after the event.
    bool timerRunning;
    const char* message;  // on the error page; null when not looked at
};

// Makes the fixture's protected members reachable from the table's free functions and lambdas.
// Those get the fixture as SignInScreen& and cast it down.
class SignInRetry : public SignInScreen, public ::testing::WithParamInterface<TransitionCase>
{
public:
    desktop_ui::SignInStackController& c() { return *controller; }
    desktop_ui::SignInStack& v() { return *view; }
    void setNetwork(bool up) { networkUp = up; }
    int checks() const { return networkChecks; }
    void type(const QString& name, const QString& password) { typeAndSignIn(name, password); }
};

TEST_P(SignInRetry, Transition)
{
    const TransitionCase& row = GetParam();
    row.start(*this);
    row.event(*this);
    EXPECT_EQ(controller->getState(), row.state);
    EXPECT_EQ(controller->isRetryTimerRunning(), row.timerRunning);
    // The error text is compared only for rows that give one, because a null message means not
    // looked at.
    if (row.message)
        EXPECT_EQ(errorText(), QString::fromUtf8(row.message));
}

void suspended(SignInScreen& screen)
{
    // The static_cast holds because every row of this table runs inside a SignInRetry fixture.
    static_cast<SignInRetry&>(screen).c().setState(desktop_ui::SIGNIN_SUSPENDED, QStringLiteral("test"));
}

// The start for rows that begin on the form in READY.
void nothing(SignInScreen&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, SignInRetry,
    ::testing::Values(
        TransitionCase{"TenTicksWithoutNetworkEndOnTheReconnectMessage", suspended,
                       [](SignInScreen& s) {
                           auto& r = static_cast<SignInRetry&>(s);
                           // The network stays down, so each tick asks the check once. After
                           // tickLimit, 10 ticks, the retry gives up on the error page, giving
                           // exactly 10 checks.
                           r.c().startResuming();
                           test_support::waitUntil([&] { return r.c().getState() == desktop_ui::SIGNIN_ERROR; });
                           EXPECT_EQ(r.checks(), 10);
                       },
                       desktop_ui::SIGNIN_ERROR, false, "A network connection error occured while we were trying to reconnect"},
        TransitionCase{"WakeWhileTheTimerRunsChangesNothing", suspended,
                       [](SignInScreen& s) {
                           auto& r = static_cast<SignInRetry&>(s);
                           r.c().startResuming();
                           // Waits until at least three ticks have passed. A second wake and a
                           // network event must then neither restart nor finish the count, which
                           // stays between its earlier value and 10.
                           test_support::waitUntil([&] { return r.c().retryCount() >= 3; });
                           const int counted = r.c().retryCount();
                           r.c().startResuming();
                           r.c().onNetworkConnected();
                           EXPECT_GE(r.c().retryCount(), counted);
                           EXPECT_LT(r.c().retryCount(), 10);
                       },
                       desktop_ui::SIGNIN_SUSPENDED, true, nullptr},
        TransitionCase{"AfterAnAuthenticationErrorAWakeStartsNothing",
                       [](SignInScreen& s) {
                           // A refused password is not something waiting cures, so a later wake
                           // leaves the error page with no timer. The TIMEOUT row further down is
                           // the opposite case.
                           static_cast<SignInRetry&>(s).c().onSignInError(error_codes::AUTHENTICATION_ERROR);
                       },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().startResuming(); },
                       desktop_ui::SIGNIN_ERROR, false,
                       "Unknown username/password combination. Please note that your password is case-sensitive"},
        TransitionCase{"AfterARefusedUserNameAWakeStartsNothing",
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).type("a", "secret"); },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().onNetworkConnected(); },
                       desktop_ui::SIGNIN_ERROR, false,
                       "The provided username is invalid, please change the username and try again"},
        TransitionCase{"AfterAnotherRefusalAWakeStartsNothing",
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().onSignInError(error_codes::CONFLICT_ERROR); },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().startResuming(); },
                       desktop_ui::SIGNIN_ERROR, false, nullptr},
        TransitionCase{"AfterATimeOutAWakeRetries",
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().onSignInError(error_codes::TIMEOUT_ERROR); },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().startResuming(); },
                       desktop_ui::SIGNIN_ERROR, true,
                       "A network error occurred while we tried to sign you in. Please try again later..."},
        TransitionCase{"AfterARefusedCertificateAWakeStartsNothing",
                       [](SignInScreen& s) {
                           // A refused certificate is handled the same way: a wake starts no
                           // retry.
                           static_cast<SignInRetry&>(s).c().onSignInError(error_codes::CERTIFICATE_ERROR);
                       },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().startResuming(); },
                       desktop_ui::SIGNIN_ERROR, false, kCertificateMessage},
        TransitionCase{"ARenewedSignInMeetingARefusedCertificateStopsOnTheCertificateMessage",
                       [](SignInScreen& s) {
                           // A renewed sign-in from suspension: state IN_PROGRESS with the reason
                           // Resuming.
                           suspended(s);
                           static_cast<SignInRetry&>(s).c().setState(desktop_ui::SIGNIN_IN_PROGRESS,
                                                                     QStringLiteral("Resuming"));
                       },
                       [](SignInScreen& s) {
                           // A certificate error during a renewed sign-in does not go back to
                           // SUSPENDED. It stops on the certificate message.
                           static_cast<SignInRetry&>(s).c().onSignInError(error_codes::CERTIFICATE_ERROR);
                       },
                       desktop_ui::SIGNIN_ERROR, false, kCertificateMessage},
        TransitionCase{"ARenewedSignInThatTimesOutGoesBackToSuspended",
                       [](SignInScreen& s) {
                           // The same renewed start, but here the stream ends. That counts as a
                           // network loss, so the controller returns to SUSPENDED with the timer
                           // on.
                           suspended(s);
                           static_cast<SignInRetry&>(s).c().setState(desktop_ui::SIGNIN_IN_PROGRESS,
                                                                     QStringLiteral("Resuming"));
                       },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().onSignInError(error_codes::STREAM_ENDED_ERROR); },
                       desktop_ui::SIGNIN_SUSPENDED, true, nullptr},
        TransitionCase{"SleepOnTheFormChangesNothing", nothing,
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().prepareToSuspend(); },
                       desktop_ui::SIGNIN_READY, false, nullptr},
        TransitionCase{"WakeOnTheFormChangesNothing", nothing,
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).c().startResuming(); },
                       desktop_ui::SIGNIN_READY, false, nullptr},
        TransitionCase{"SignInWhileSuspendedStopsTheTimer",
                       [](SignInScreen& s) {
                           // Suspended with the timer running. The user's own sign-in then takes
                           // over and stops the timer, even though it fails at once on the empty
                           // password.
                           suspended(s);
                           static_cast<SignInRetry&>(s).c().startResuming();
                       },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).type("alice", ""); },
                       desktop_ui::SIGNIN_ERROR, false,
                       "The provided password is invalid, please insert a valid password and try again"},
        TransitionCase{"BackFromTheErrorPage",
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).type("a", "x"); },
                       [](SignInScreen& s) { static_cast<SignInRetry&>(s).v().signinErrorButtonReturn->click(); },
                       desktop_ui::SIGNIN_READY, false, nullptr}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });

TEST_F(SignInScreen, SignInStillWorksAfterTheSignUpWizardWasOpenedAndClosed)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Opening the sign-up wizard is expected to create it through the controller.
    QTest::mouseClick(view->signinButtonCreateAccount, Qt::LeftButton);
    ASSERT_TRUE(controller->wizard());
    QPointer<QWidget> wizard = controller->wizard()->window();
    ASSERT_TRUE(wizard && wizard->isVisible());
    // The wizard signs the new account in itself.
    EXPECT_FALSE(view->signinButtonSignIn->isEnabled());
    wizard->close();
    // Closing the wizard window gives Sign In back.
    EXPECT_TRUE(view->signinButtonSignIn->isEnabled());

    view->signinLineUsername->setText(QStringLiteral("alice"));
    view->signinLinePassword->setText(QStringLiteral("secret"));
    // Connected before the click, so the first state change is the one the click causes.
    QSignalSpy states(controller.get(), &SignInStackControllerBase::notifyStateChanged);
    QTest::mouseClick(view->signinButtonSignIn, Qt::LeftButton);
    // Started (the closed port may already have refused it).
    ASSERT_GE(states.count(), 1);
    EXPECT_EQ(states.first().at(1).value<desktop_ui::SignInStackState>(), desktop_ui::SIGNIN_IN_PROGRESS);
    ASSERT_TRUE(SessionManager::getInstance()->getJabberId());
    // The name is sent at the controller's domain, showing that the form still signs in after the
    // wizard.
    EXPECT_EQ(SessionManager::getInstance()->getJabberId()->getBareJabberId(), "alice@velmora.test");
    endSession();
    // Once the session has ended the controller reaches ERROR, either through the closed port or
    // through the sign-out. Return then brings the form back for the second round.
    test_support::waitUntil([&] { return controller->getState() == desktop_ui::SIGNIN_ERROR; });
    view->signinErrorButtonReturn->click();

    // Opened again, the wizard takes Sign In away again.
    QTest::mouseClick(view->signinButtonCreateAccount, Qt::LeftButton);
    ASSERT_TRUE(controller->wizard());
    EXPECT_TRUE(controller->wizard()->isVisible());
    EXPECT_FALSE(view->signinButtonSignIn->isEnabled());
    // The second round must give Sign In back as the first one did.
    controller->wizard()->window()->close();
    EXPECT_TRUE(view->signinButtonSignIn->isEnabled());
}

// The remembered password is read without waiting; an answer that a later
// event has made stale (here the server refusing the password, which forgets
// the remembered one) must not bring that password back or sign in with it.
struct PasswordAnswerCase {
    const char* name;
    // Whether the server refuses the password before the stored password's answer arrives.
    bool refusedBeforeTheAnswer;
    // Whether that answer is expected to fill the field and start a sign-in.
    bool taken;
};

void PrintTo(const PasswordAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class RememberedPassword : public SignInScreen, public ::testing::WithParamInterface<PasswordAnswerCase>
{
};

TEST_P(RememberedPassword, OnlyTheNewestAnswerCounts)
{
    using settings::SettingsManager;
    // Keeps the callback of each read request, so the test decides when, and whether, to answer.
    std::vector<std::function<void(QVariant)>> answers;
    SignInStackControllerBase::setPasswordReader(
        [&](QObject*, std::function<void(QVariant)> answer) { answers.push_back(std::move(answer)); });
    // Stored as an earlier run would have left them: remembered name, remembered password, and
    // sign-in at start.
    SettingsManager::setApplicationSetting(settings::RememberUsername, true);
    SettingsManager::setApplicationSetting(settings::Username, QStringLiteral("alice"));
    SettingsManager::setApplicationSetting(settings::RememberPassword, true);
    SettingsManager::setApplicationSetting(settings::LoginOnStartup, true);
    // Rebuilding reads the stored settings and asks the reader once for the password. With no
    // answer yet, the form stays READY with an empty password field.
    reopen();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
    ASSERT_TRUE(view->signinLinePassword->text().isEmpty());

    if (GetParam().refusedBeforeTheAnswer) {
        // Refusing the password forgets the remembered one, and Return brings the controller back
        // to READY. That is the same state as before, so only the answer's staleness tells the two
        // rows apart.
        controller->onSignInError(error_codes::AUTHENTICATION_ERROR);
        view->signinErrorButtonReturn->click();
        ASSERT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
    }
    // The single kept answer arrives now, after the refusal in the second row.
    answers.front()(QVariant(QStringLiteral("remembered-password")));
    if (GetParam().taken) {
        EXPECT_EQ(view->signinLinePassword->text(), "remembered-password");
        // Remembering the password signs in at start on this platform.
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_IN_PROGRESS);
    } else {
        // A stale answer must leave the field empty, the form READY and no session started.
        EXPECT_TRUE(view->signinLinePassword->text().isEmpty());
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
        EXPECT_EQ(SessionManager::getInstance()->getState(), SessionManager::ENDED);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RememberedPassword,
                         ::testing::Values(PasswordAnswerCase{"TheOnlyAnswer", false, true},
                                           PasswordAnswerCase{"AnAnswerOvertakenByARefusal", true, false}),
                         [](const ::testing::TestParamInfo<PasswordAnswerCase>& info) {
                             return std::string(info.param.name);
                         });

// How an established session's end shows: the user's own sign-out returns
// to the form; any other end says why, and only a lost connection is
// signed in again when the network is back.
struct SessionEndCase {
    const char* name;
    error_codes::SessionEndedCause cause;
    const char* message;  // empty: the form, no message
    // Whether a later network-connected event is expected to start the retry timer.
    bool retried;
};

void PrintTo(const SessionEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionEnd : public SignInScreen, public ::testing::WithParamInterface<SessionEndCase>
{
};

TEST_P(SessionEnd, TheScreenSaysWhy)
{
    const SessionEndCase& row = GetParam();
    // Set directly to ESTABLISHED, so onSessionEnded sees a live session without any connection.
    controller->setState(desktop_ui::SIGNIN_ESTABLISHED, QStringLiteral("test"));
    controller->onSessionEnded(row.cause);
    const QString message = QString::fromUtf8(row.message);
    if (message.isEmpty()) {
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
        EXPECT_EQ(view->currentWidget(), view->pageSignIn);
    } else {
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_ERROR);
        EXPECT_EQ(view->currentWidget(), view->pageSignInError);
        EXPECT_EQ(errorText(), message);
        // Plain text, so the message is shown exactly as written.
        EXPECT_EQ(view->labelSignInErrorMessage->textFormat(), Qt::PlainText);
    }
    // The network event runs for every cause, but only CONNECTION_LOST is expected to start the
    // timer.
    controller->onNetworkConnected();
    EXPECT_EQ(controller->isRetryTimerRunning(), row.retried);
    // Only this cause, the one with the longest message, is also captured as a styled screenshot.
    // The style is reset afterwards.
    if (row.cause == error_codes::SERVER_STREAM_ERROR) {
        shell_test::applyApplicationStyle();
        view->resize(347, 551);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        shell_test::saveScreenshot(view.get(), QStringLiteral("signin-session-ended"));
        qApp->setStyleSheet(QString());
    }
    // Back to the form from the message.
    if (!message.isEmpty()) {
        // Return leaves the message page for the form, whatever the cause.
        view->signinErrorButtonReturn->click();
        EXPECT_EQ(controller->getState(), desktop_ui::SIGNIN_READY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cause, SessionEnd,
    ::testing::Values(SessionEndCase{"SignedOut", error_codes::SIGNED_OUT, "", false},
                      SessionEndCase{"ConnectionLost", error_codes::CONNECTION_LOST,
                                     "The connection with the server was lost. Please sign in again.", true},
                      SessionEndCase{"ServerStreamError", error_codes::SERVER_STREAM_ERROR,
                                     "The server ended the session, for instance because this account signed in "
                                     "somewhere else. Please sign in again.",
                                     false},
                      SessionEndCase{"OtherCause", error_codes::OTHER_CAUSE,
                                     "The session with the server ended. Please sign in again.", false}),
    [](const ::testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.name); });

TEST_F(SignInScreen, ATickWithANetworkSignsInAgainWithTheLastIdentity)
{
    // A sign-in that fails against the closed port leaves the identity.
    typeAndSignIn(QStringLiteral("alice"), QStringLiteral("secret"));
    // The closed port fails the sign-in, and up to 10 s is allowed for that. The error text is
    // printed if the state is not reached.
    test_support::waitUntil([&] { return controller->getState() == desktop_ui::SIGNIN_ERROR; }, 10000);
    ASSERT_EQ(controller->getState(), desktop_ui::SIGNIN_ERROR) << errorText().toStdString();
    // A network error, not a refusal, so the last identity is kept for a retry.
    EXPECT_EQ(errorText(), kNetworkMessage);
    // The session is ended first, so the retry's sign-in starts a new one.
    endSession();
    // The network is reported up, so the first tick signs in again instead of counting down.
    networkUp = true;
    QSignalSpy states(controller.get(), &SignInStackControllerBase::notifyStateChanged);
    controller->startResuming();
    ASSERT_TRUE(test_support::waitUntil([&] { return !states.isEmpty(); }));
    // The third argument of the state signal is the reason, and a retry gives Resuming.
    EXPECT_EQ(states.first().at(2).toString(), "Resuming");
    const auto jid = SessionManager::getInstance()->getJabberId();
    ASSERT_TRUE(jid);
    // The same identity as the failed sign-in, built again from the name and domain used last.
    EXPECT_EQ(jid->getBareJabberId(), "alice@velmora.test");
}

} // namespace
