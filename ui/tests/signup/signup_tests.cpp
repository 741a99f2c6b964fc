// The new-account form and the first-run wizard, offscreen, with a scripted
// sign-up object: what the form accepts and says, how it follows the
// sign-up's states, and how the wizard hands over to the session.
#include "signuptesting.h"
#include "uitestsupport.h"

#include "settings/settingsmanager.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/preferences/linux/firstrunwizard.h"
#include "ui/preferences/preferenceswidget.h"
#include "ui/signup/createaccountwidget.h"
#include "ui/signup/linux/createaccountwidgetcontroller.h"
#include "ui/signup/progressdialog.h"
#include "ui/toolkit/countrycodelist.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMovie>
#include <QRadioButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::CreateAccountWidgetControllerBase;
using registration::Registration;
using signup_testing::FakeRegistration;

namespace {

// Every new form gets a fresh scripted sign-up object.
class ScriptedSignUp
{
public:
    // Installs a maker on the controller base, so every controller built while this object lives
    // gets a new FakeRegistration instead of a real one, and the domain and picture size it asked
    // for are recorded in call order.
    ScriptedSignUp()
    {
        // The lambda captures this, so the maker must be reset before this object dies; the
        // destructor does that.
        CreateAccountWidgetControllerBase::setRegistrationMaker([this](const QString& domain, int width, int height) {
            domains << domain;
            sizes << QSize(width, height);
            // Only the newest object is kept in last; an earlier one lives on only as long as the
            // controller that received it holds its shared pointer.
            last = std::make_shared<FakeRegistration>();
            return last;
        });
    }
    // Clears the maker so a controller made after this test cannot call into a destroyed object.
    ~ScriptedSignUp() { CreateAccountWidgetControllerBase::setRegistrationMaker(nullptr); }
    std::shared_ptr<FakeRegistration> last;
    // One entry per controller built, in order; a form built once gives exactly one entry.
    QStringList domains;
    QList<QSize> sizes;
};

// Puts text into a field as if typed, and leaves it.
void fill(QLineEdit* field, const QString& text)
{
    // setText clears the modified flag, so it is set afterwards; an empty text leaves the field
    // unmodified, like a field never typed into.
    field->setText(text);
    field->setModified(!text.isEmpty());
}

// Each test gets its own shown form and controller, with a picture already delivered so the form
// can be submitted.
class Form : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller is built after signUp exists, because building it calls the maker and
        // fills signUp.last.
        view = new CreateAccountWidget(nullptr);
        controller = new desktop_ui::CreateAccountWidgetController(
            view, std::make_shared<object_library::JabberId>(QStringLiteral("velmora.test")));
        view->show();
        // Focus and visibility checks need the window to be exposed, even offscreen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // A new FakeRegistration starts in CAPTCHA_REQUESTED, and its registerAccount only posts
        // from CAPTCHA_READY or REGISTRATION_REFUSED; pictureReady moves it to CAPTCHA_READY with
        // a 120x40 PNG.
        signUp.last->pictureReady();
    }
    // view is a QPointer, so if the form was already destroyed, data() is null and the delete does
    // nothing.
    void TearDown() override { delete view.data(); }

    // Each value passes the table's rules: a 7-letter user within 3 to 64, a 9-character password
    // within 5 to 32, an identical repeat, a 5-character code.
    void fillValid()
    {
        fill(view->lineUsername, QStringLiteral("newuser"));
        fill(view->linePassword, QStringLiteral("Secret-12"));
        fill(view->lineRepeatPassword, QStringLiteral("Secret-12"));
        fill(view->lineEmail, QStringLiteral("new@example.org"));
        fill(view->lineCaptchaCode, QStringLiteral("x7Kq2"));
    }

    // Gathers only the non-empty error labels in a fixed order, each prefixed with its object
    // name, so a test compares all messages, their places and their order in one list.
    QStringList shownMessages() const
    {
        QStringList shown;
        for (QLabel* label : {view->labelUsernameError, view->labelPasswordError, view->labelRepeatPasswordError,
                              view->labelEmailError, view->labelCaptchaCodeError, view->labelPhoneError})
            if (!label->text().isEmpty())
                shown << label->objectName() + QStringLiteral(": ") + label->text();
        return shown;
    }

    // Declared before view, so the maker is in place before SetUp builds the controller and is
    // removed only after the form is gone.
    ScriptedSignUp signUp;
    QPointer<CreateAccountWidget> view;
    desktop_ui::CreateAccountWidgetController* controller = nullptr;
};

// The maker ran once, for the domain given to the controller. The form is invalid, yet no field
// was modified, so no label speaks.
TEST_F(Form, AnUntouchedFormIsNotValidAndSaysNothing)
{
    EXPECT_EQ(signUp.domains, QStringList{QStringLiteral("velmora.test")});
    EXPECT_EQ(signUp.sizes.value(0), QSize(120, 40));
    EXPECT_FALSE(controller->isValid());
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(view->labelPhoneInstructions->isVisible());
    EXPECT_EQ(view->widgetCaptcha->currentWidget(), view->pageCaptchaPicture);
    EXPECT_TRUE(view->lineCaptchaCode->isEnabled());
}

// One row changes one field of an otherwise valid form.
struct FieldCase {
    const char* name;
    // Looked up with findChild by object name; the word phone routes the text to the phone widget
    // instead.
    const char* field;  // object name of the line edit, or "phone"
    QString text;
    // A value of -1 keeps the phone widget's default country.
    int country;        // phone only: row of the country list, -1 none
    bool valid;
    // Several expected messages are joined with '|', in the order shownMessages reports them;
    // nullptr means no label speaks.
    const char* message;  // label: text, or none
};

// Lets gtest print a failing row by its name instead of by its bytes.
void PrintTo(const FieldCase& row, std::ostream* os) { *os << row.name; }

class FormFields : public Form, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(FormFields, AreCheckedWithTheirMessage)
{
    // The form starts valid, so any verdict or message comes from the one field the row changes.
    const FieldCase& row = GetParam();
    fillValid();
    const QString field = QString::fromLatin1(row.field);
    if (field == QLatin1String("phone")) {
        if (row.country >= 0)
            view->widgetPhone->cmbCountry->setCurrentIndex(row.country);
        QString number = row.text;
        // For example, with country row 1, +%prefix becomes a plus followed by that country's own
        // prefix, so the row does not depend on which code the list holds there.
        if (number.contains(QLatin1String("%prefix")))
            number.replace(QLatin1String("%prefix"), view->widgetPhone->getSelectedCountry().prefix);
        view->widgetPhone->setNumber(number);
    } else {
        // A misspelt object name gives a null pointer here.
        fill(view->findChild<QLineEdit*>(field), row.text);
    }
    // Left, not being edited.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Focus is cleared first because a field still being edited stays silent. isValid also fills
    // the error labels read on the next lines.
    EXPECT_EQ(controller->isValid(), row.valid);
    // With no message, the expected list is empty and any shown label fails the row.
    const QStringList expected =
        row.message ? QString::fromUtf8(row.message).split(QLatin1Char('|')) : QStringList();
    EXPECT_EQ(shownMessages(), expected);
}

// Rows mark the limits: 2 and 65 letters fail, 3 and 64 pass, and a blank in the name fails. A
// short password also trips the repeat, which still holds Secret-12. The repeat compares case. An
// empty e-mail is allowed. An empty code is invalid but silent. A phone must begin with a plus,
// not 00.
INSTANTIATE_TEST_SUITE_P(
    Table, FormFields,
    ::testing::Values(
        FieldCase{"UserOfTwo", "lineUsername", QStringLiteral("ab"), -1, false,
                  "labelUsernameError: Must contain between 3 and 64 characters"},
        FieldCase{"UserOfThree", "lineUsername", QStringLiteral("abc"), -1, true, nullptr},
        FieldCase{"UserOf64", "lineUsername", QString(64, QLatin1Char('u')), -1, true, nullptr},
        FieldCase{"UserOf65", "lineUsername", QString(65, QLatin1Char('u')), -1, false,
                  "labelUsernameError: Must contain between 3 and 64 characters"},
        FieldCase{"UserWithABlank", "lineUsername", QStringLiteral("new user"), -1, false,
                  "labelUsernameError: Must contain between 3 and 64 characters"},
        FieldCase{"ShortPassword", "linePassword", QStringLiteral("Ab1"), -1, false,
                  "labelPasswordError: Must contain between 5 and 32 characters|"
                  "labelRepeatPasswordError: Must be equal to Password"},
        FieldCase{"RepeatDiffersInCase", "lineRepeatPassword", QStringLiteral("secret-12"), -1, false,
                  "labelRepeatPasswordError: Must be equal to Password"},
        FieldCase{"EmptyEmail", "lineEmail", QString(), -1, true, nullptr},
        FieldCase{"OneLetterLastLabel", "lineEmail", QStringLiteral("new@example.o"), -1, false,
                  "labelEmailError: Invalid email address"},
        FieldCase{"EmptyCaptchaSaysNothing", "lineCaptchaCode", QString(), -1, false, nullptr},
        FieldCase{"ShortCaptcha", "lineCaptchaCode", QStringLiteral("x7"), -1, false,
                  "labelCaptchaCodeError: Not the same code as in the picture"},
        FieldCase{"PhoneInGroups", "phone", QStringLiteral("+49 301 234 5678"), -1, true, nullptr},
        FieldCase{"PhoneWithDoubleZero", "phone", QStringLiteral("0049 301 234 5678"), -1, false,
                  "labelPhoneError: Must be in international form"},
        FieldCase{"PlusAndThePrefixOnly", "phone", QStringLiteral("+%prefix"), 1, true, nullptr}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// A modified but focused field is invalid without saying why; the message appears only once focus
// leaves it.
TEST_F(Form, AFieldBeingEditedSaysNothingYet)
{
    fill(view->lineUsername, QStringLiteral("ab"));
    view->lineUsername->setFocus();
    // Focus only sticks on an active window, so activation is awaited before checking focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    ASSERT_TRUE(test_support::waitUntil([&] { return view->lineUsername->hasFocus(); }));
    EXPECT_FALSE(controller->isValid());
    EXPECT_TRUE(view->labelUsernameError->text().isEmpty());
    // Leaving it says it.
    view->linePassword->setFocus();
    const QString tooShort = QStringLiteral("Must contain between 3 and 64 characters");
    // The result of waiting is not asserted here; the assertion on the label text follows.
    test_support::waitUntil([&] { return view->labelUsernameError->text() == tooShort; });
    ASSERT_EQ(view->labelUsernameError->text(), tooShort);
}

// Checks the request FakeRegistration recorded against the typed values. Blanks are removed from
// the phone, so +49 301 234 5678 is sent as +493012345678.
TEST_F(Form, WhatIsSentIsWhatWasTypedAndThePhoneWithoutBlanks)
{
    fillValid();
    view->widgetPhone->setNumber(QStringLiteral("+49 301 234 5678"));
    ASSERT_TRUE(controller->isValid());
    // The spy must exist before registerAccount for the emission to be counted.
    QSignalSpy complete(controller, &CreateAccountWidgetControllerBase::completeChanged);
    controller->registerAccount();
    ASSERT_EQ(signUp.last->requests.size(), 1);
    const auto& sent = signUp.last->requests.first();
    EXPECT_EQ(sent.user, QStringLiteral("newuser"));
    EXPECT_EQ(sent.password, QStringLiteral("Secret-12"));
    EXPECT_EQ(sent.captcha, QStringLiteral("x7Kq2"));
    EXPECT_EQ(sent.email, QStringLiteral("new@example.org"));
    EXPECT_EQ(sent.phone, QStringLiteral("+493012345678"));
    EXPECT_EQ(complete.count(), 1);
    // While the request is posted the data widget is disabled and isValid turns false, so a second
    // press cannot send again.
    EXPECT_FALSE(view->widgetRegistrationData->isEnabled());
    // Posted: the form is no longer valid, so nothing goes a second time.
    EXPECT_FALSE(controller->isValid());
    ASSERT_TRUE(controller->progressDialog());
    EXPECT_TRUE(controller->progressDialog()->isVisible());
    // The progress dialog shows the creating text while the request is posted.
    EXPECT_EQ(controller->progressDialog()->ui()->labelProgressText->text(), QStringLiteral("Creating new account..."));
}

TEST_F(Form, ARefusedCallShowsTheRegistrationErrorBox)
{
    fillValid();
    // With refuseCalls set, registerAccount still records the request but returns false.
    signUp.last->refuseCalls = true;
    // The answerer is made before the call, so its 10 ms timer is already polling when the box
    // appears and clicks its first button.
    signup_testing::BoxAnswerer boxes;
    controller->registerAccount();
    ASSERT_EQ(boxes.titles.size(), 1);
    EXPECT_EQ(boxes.titles.first(), QStringLiteral("Registration error"));
    // After a refused call the form is enabled again, so the user can retry.
    EXPECT_TRUE(view->widgetRegistrationData->isEnabled());
}

TEST_F(Form, ReturnInTheCodeFieldAsksForTheNextPageAndStaysThere)
{
    // Both Return and Enter in the code field emit notifyNextId once each, and neither clears the
    // typed code.
    QSignalSpy next(controller, &CreateAccountWidgetControllerBase::notifyNextId);
    view->lineCaptchaCode->setText(QStringLiteral("abc"));
    QTest::keyClick(view->lineCaptchaCode, Qt::Key_Return);
    EXPECT_EQ(next.count(), 1);
    QTest::keyClick(view->lineCaptchaCode, Qt::Key_Enter);
    EXPECT_EQ(next.count(), 2);
    EXPECT_EQ(view->lineCaptchaCode->text(), QStringLiteral("abc"));
}

// An answer that is no picture is said in the picture's place, beside the
// button that fetches another; the code field waits for a picture.
TEST_F(Form, AnUndecodablePictureIsSaidBesideTheButtonForAnother)
{
    // The bytes go through REQUESTED to READY like a real picture, but cannot be decoded.
    signUp.last->pictureReady(QByteArray("not a picture"));
    EXPECT_EQ(view->widgetCaptcha->currentWidget(), view->pageCaptchaPicture);
    EXPECT_TRUE(view->labelCaptcha->text().contains(QStringLiteral("could not be shown")));
    ui_test::saveScreenshot(view, QStringLiteral("signup-picture-not-shown.png"));
    // isVisibleTo judges visibility relative to widgetCaptcha, so the check holds whatever the
    // state of the top-level window.
    EXPECT_TRUE(view->buttonReloadCaptcha->isVisibleTo(view->widgetCaptcha));
    EXPECT_FALSE(view->lineCaptchaCode->isEnabled());
    // With no picture to show, the movie is not left running.
    EXPECT_NE(controller->movie()->state(), QMovie::Running);
}

// One row drives a posted request to a final state and says where its outcome must appear.
struct StateCase {
    const char* name;
    registration::RegistrationErrorValue error;
    Registration::RegistrationState state;
    // If set, the test delivers a new picture after the state change, as the sign-up would.
    bool newPicture;      // the sign-up fetches a new picture after it
    const char* message;  // label: text
    const char* box;      // title of the box, or none
    bool closes;          // closeWizard is emitted
    // If set, the request first reaches REGISTRATION_DONE, so the failure comes after the account
    // exists.
    bool doneFirst;       // the account was created before
};

void PrintTo(const StateCase& row, std::ostream* os) { *os << row.name; }

class FormStates : public Form, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(FormStates, AreShownWhereTheyBelong)
{
    const StateCase& row = GetParam();
    fillValid();
    QSignalSpy closes(controller, &CreateAccountWidgetControllerBase::closeWizard);
    QSignalSpy done(controller, &CreateAccountWidgetControllerBase::notifyRegistrationDone);
    signup_testing::BoxAnswerer boxes;
    controller->registerAccount();
    // The picture from SetUp left the sign-up in CAPTCHA_READY, so the call posts.
    ASSERT_EQ(signUp.last->getState(), Registration::REGISTRATION_POSTED);
    if (row.doneFirst) {
        signUp.last->moveTo(Registration::REGISTRATION_DONE);
        EXPECT_EQ(done.count(), 1);
    }
    // moveTo stores the error before changing state, so handlers of the state change can read it.
    signUp.last->moveTo(row.state, row.error);
    if (row.newPicture)
        signUp.last->pictureReady(signup_testing::png(120, 40, Qt::darkGreen));
    // Runs the event loop long enough for queued handling and the answerer's 10 ms poll to run.
    test_support::processEventsFor(100);

    const QStringList expected = row.message ? QStringList{QString::fromUtf8(row.message)} : QStringList();
    EXPECT_EQ(shownMessages(), expected);
    EXPECT_EQ(boxes.titles, row.box ? QStringList{QString::fromUtf8(row.box)} : QStringList());
    EXPECT_EQ(closes.count(), row.closes ? 1 : 0);
    // A refusal hands the form back: enabled again, and the progress dialog gone.
    if (row.state == Registration::REGISTRATION_REFUSED) {
        EXPECT_TRUE(view->widgetRegistrationData->isEnabled());
        EXPECT_FALSE(controller->progressDialog());
    }
    // A new picture empties the code field and enables it, since the old code no longer matches.
    if (row.newPicture) {
        EXPECT_TRUE(view->lineCaptchaCode->text().isEmpty());
        EXPECT_TRUE(view->lineCaptchaCode->isEnabled());
        EXPECT_EQ(view->widgetCaptcha->currentWidget(), view->pageCaptchaPicture);
    }
}

// A wrong code or a timeout speaks under the code field and brings a new picture. A taken name
// speaks under the user name. A bad request shows a box. A service failure shows a box and closes
// the wizard; once the account exists, the same failure closes it with no box.
INSTANTIATE_TEST_SUITE_P(
    Table, FormStates,
    ::testing::Values(
        StateCase{"WrongCode403", registration::CAPTCHA_MISMATCH, Registration::REGISTRATION_REFUSED, true,
                  "labelCaptchaCodeError: The picture does not matches with the entered code", nullptr, false, false},
        StateCase{"Timeout408", registration::REQUEST_TIMEOUT, Registration::REGISTRATION_REFUSED, true,
                  "labelCaptchaCodeError: Request timeout", nullptr, false, false},
        StateCase{"Taken409", registration::DUPLICATED_USERNAME, Registration::REGISTRATION_REFUSED, false,
                  "labelUsernameError: Duplicated username", nullptr, false, false},
        StateCase{"BadRequest400", registration::BAD_REQUEST, Registration::REGISTRATION_REFUSED, false, nullptr,
                  "Registration Error", false, false},
        StateCase{"ServiceFailure", registration::SERVICE_UNAVAILABLE, Registration::REGISTRATION_FAILED, false,
                  nullptr, "Service unavailable", true, false},
        StateCase{"NoBoxAfterTheAccountExists", registration::SERVICE_UNAVAILABLE, Registration::REGISTRATION_FAILED,
                  false, nullptr, nullptr, true, true}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// REGISTRATION_DONE emits notifyRegistrationDone once and turns the progress text to Signing in.
TEST_F(Form, AccountCreatedSaysSigningInAndAnnouncesIt)
{
    fillValid();
    QSignalSpy done(controller, &CreateAccountWidgetControllerBase::notifyRegistrationDone);
    controller->registerAccount();
    signUp.last->moveTo(Registration::REGISTRATION_DONE);
    EXPECT_EQ(done.count(), 1);
    ASSERT_TRUE(controller->progressDialog());
    EXPECT_EQ(controller->progressDialog()->ui()->labelProgressText->text(), QStringLiteral("Signing in..."));
    // Cancelling the sheet closes the wizard.
    QSignalSpy closes(controller, &CreateAccountWidgetControllerBase::closeWizard);
    // Cancelling at this point emits closeWizard and hides the dialog.
    controller->progressDialog()->ui()->buttonCancel->click();
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(controller->progressDialog()->isVisible());
}

// Modifies fields with errors and leaves the code empty, so the screenshot shows the picture with
// several red messages.
TEST_F(Form, ScreenshotWithThePictureAndRedMessages)
{
    fill(view->lineUsername, QStringLiteral("ab"));
    fill(view->linePassword, QStringLiteral("Secret-12"));
    fill(view->lineRepeatPassword, QStringLiteral("Secret-13"));
    fill(view->lineEmail, QStringLiteral("new@example.o"));
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Called only so the error labels are filled before the shot.
    controller->isValid();
    ui_test::ShippedLook look;
    const QImage shot = ui_test::saveScreenshot(view, QStringLiteral("signup-page0-form.png"));
    ASSERT_FALSE(shot.isNull());
    // The messages are drawn red.
    const QRect message = view->labelRepeatPasswordError->geometry().translated(
        view->labelRepeatPasswordError->parentWidget()->mapTo(view, QPoint(0, 0)));
    bool red = false;
    const QImage part = shot.copy(message);
    // Stops at the first pixel that counts as red: red above 150 and both green and blue below
    // 100.
    for (int y = 0; y < part.height() && !red; ++y)
        for (int x = 0; x < part.width() && !red; ++x) {
            const QColor c = part.pixelColor(x, y);
            red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_TRUE(red) << "no red message";
}

// ------------------------------------------------------------------ wizard

class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session's private state is set to ENDED before the wizard exists, and both settings
        // groups are removed, so each test sees only what this wizard writes.
        signup_testing::setSessionState(session_manager::SessionManager::ENDED);
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application"));
        settings::SettingsManager::userSettings().remove(QStringLiteral("Behavior"));
        // Building the wizard builds its account page's controller, which calls the maker and
        // fills signUp.last.
        wizard = new desktop_ui::FirstRunWizard(std::make_shared<object_library::JabberId>(QStringLiteral("velmora.test")));
        window = wizard->window();
        // The spy exists before anything can emit deleteWizard, so every emission is counted.
        deleted = std::make_unique<QSignalSpy>(wizard.data(), &desktop_ui::FirstRunWizardBase::deleteWizard);
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The sign-up is moved to CAPTCHA_READY, so the commit button can post.
        signUp.last->pictureReady();
    }
    void TearDown() override
    {
        // The session state is reset because the session manager is a single instance shared by
        // every test.
        signup_testing::setSessionState(session_manager::SessionManager::ENDED);
        if (window)
            window->close();
        // Waits up to 30 seconds for the window's QPointer to go null before the next test starts.
        test_support::waitUntil([&] { return window.isNull(); }, 30000);
    }

    CreateAccountWidget* form() const { return wizard->createAccountPage()->view(); }
    void fillValid()
    {
        fill(form()->lineUsername, QStringLiteral("newuser"));
        fill(form()->linePassword, QStringLiteral("Secret-12"));
        fill(form()->lineRepeatPassword, QStringLiteral("Secret-12"));
        // An empty e-mail is valid, so this fill still completes the page.
        fill(form()->lineEmail, QString());
        fill(form()->lineCaptchaCode, QStringLiteral("x7Kq2"));
        // Writing the fields directly does not tell the wizard, so completeChanged is emitted to
        // have the commit button's state recomputed.
        Q_EMIT wizard->createAccountPage()->completeChanged();
    }
    QAbstractButton* commit() const { return window->button(QWizard::CommitButton); }

    // Declared before wizard, for the same reason as in the form fixture.
    ScriptedSignUp signUp;
    QPointer<desktop_ui::FirstRunWizard> wizard;
    QPointer<QWizard> window;
    std::unique_ptr<QSignalSpy> deleted;
};

// nextId may be called any number of times without posting; it keeps answering 0.
TEST_F(Wizard, AskingForTheNextPageSendsNothing)
{
    fillValid();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wizard->createAccountPage()->nextId(), 0);
    EXPECT_TRUE(signUp.last->requests.isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Setup Assistant"));
    EXPECT_EQ(commit()->text(), QStringLiteral("Continue"));
}

// The commit button is off until the page is complete. One click posts one request and the wizard
// stays on page 0. After that the button is off and Return in the code field sends nothing more.
TEST_F(Wizard, OnePressIsOneSignUp)
{
    EXPECT_FALSE(commit()->isEnabled());
    fillValid();
    ASSERT_TRUE(commit()->isEnabled());
    QTest::mouseClick(commit(), Qt::LeftButton);
    EXPECT_EQ(signUp.last->requests.size(), 1);
    EXPECT_EQ(window->currentId(), 0);
    EXPECT_FALSE(commit()->isEnabled());
    QTest::keyClick(form()->lineCaptchaCode, Qt::Key_Return);
    EXPECT_EQ(signUp.last->requests.size(), 1);
}

TEST_F(Wizard, ReturnInTheCodeFieldIsContinue)
{
    fillValid();
    // Return in the code field posts like a press of Continue.
    QTest::keyClick(form()->lineCaptchaCode, Qt::Key_Return);
    EXPECT_EQ(signUp.last->requests.size(), 1);
}

TEST_F(Wizard, AnEstablishedSessionLeadsToTheCommunitiesPageWithoutBack)
{
    signup_testing::BoxAnswerer boxes;
    fillValid();
    QSignalSpy done(wizard.data(), &desktop_ui::FirstRunWizardBase::notifyRegistrationDone);
    QTest::mouseClick(commit(), Qt::LeftButton);
    // Once the account exists, the wizard keeps the typed name and password for signing in.
    signUp.last->moveTo(Registration::REGISTRATION_DONE);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(wizard->getRegisteredUsername(), QStringLiteral("newuser"));
    EXPECT_EQ(wizard->getRegisteredPassword(), QStringLiteral("Secret-12"));
    wizard->signinStarted();
    // No real session exists, so the state is set through the private member and the signal is
    // emitted by hand.
    signup_testing::setSessionState(session_manager::SessionManager::ESTABLISHED);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    EXPECT_EQ(window->currentId(), 1);
    // On page 1 the Back button must not be both visible and enabled.
    EXPECT_FALSE(window->button(QWizard::BackButton)->isVisible() && window->button(QWizard::BackButton)->isEnabled());
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts), QVariant(false));
    // Another established session does not move it; the last page goes
    // back to page 1.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    EXPECT_EQ(window->currentId(), 1);
    window->next();
    EXPECT_EQ(window->currentId(), 2);
    EXPECT_TRUE(window->button(QWizard::FinishButton)->isVisible());
    window->back();
    EXPECT_EQ(window->currentId(), 1);
}

// Without a secret service here the password cannot be kept: the box is
// unticked, nothing claims a remembered password, and the user hears it once.
TEST_F(Wizard, APasswordTheKeyringRefusesIsNotClaimedAsRemembered)
{
    signup_testing::BoxAnswerer boxes;
    // The session must hold a password for the wizard to try to keep it.
    signup_testing::setSessionPassword(QStringLiteral("Secret-12"));
    signup_testing::setSessionState(session_manager::SessionManager::ESTABLISHED);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    ASSERT_EQ(window->currentId(), 1);
    // The box that reports the outcome may come late, so up to 30 seconds are allowed.
    test_support::waitUntil([&] { return !boxes.titles.isEmpty(); }, 30000);
    test_support::processEventsFor(50);
    // Cleared because the session manager outlives this test.
    signup_testing::setSessionPassword(QString());
    EXPECT_FALSE(wizard->preferencesPage()->view()->checkAutomaticSignin->isChecked());
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::LoginOnStartup), QVariant(false));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RememberPassword), QVariant(false));
    EXPECT_EQ(boxes.titles, QStringList{QStringLiteral("Password not remembered")});
}

// Once the wizard has left the account page, signinStarted must not show the progress dialog.
TEST_F(Wizard, SigningInStartedOnlyOnTheAccountPage)
{
    signup_testing::BoxAnswerer boxes;
    signup_testing::setSessionState(session_manager::SessionManager::ESTABLISHED);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    ASSERT_EQ(window->currentId(), 1);
    wizard->signinStarted();
    EXPECT_FALSE(wizard->createAccountPage()->controller()->progressDialog()
                 && wizard->createAccountPage()->controller()->progressDialog()->isVisible());
}

// Picks which session signal is emitted: signInError for notifySignInError, otherwise
// notifySessionEnded.
struct EndCase {
    const char* name;
    bool signInError;
};

class WizardEnds : public Wizard, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(WizardEnds, TheSessionsEndOrFailureClosesTheWizard)
{
    if (GetParam().signInError)
        Q_EMIT session_manager::SessionManager::getInstance()->notifySignInError(error_codes::SignInError(1));
    else
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(1));
    // Both signals must destroy the window, destroy the wizard and emit deleteWizard exactly once.
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 30000));
    EXPECT_TRUE(wizard.isNull());
    EXPECT_EQ(deleted->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, WizardEnds,
                         ::testing::Values(EndCase{"SessionEnded", false}, EndCase{"SignInError", true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The failure's box is answered first, and only after that is the wizard's window destroyed.
TEST_F(Wizard, AServiceFailureClosesTheWizardAfterItsBox)
{
    signup_testing::BoxAnswerer boxes;
    fillValid();
    QTest::mouseClick(commit(), Qt::LeftButton);
    signUp.last->moveTo(Registration::REGISTRATION_FAILED, registration::SERVICE_UNAVAILABLE);
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 30000));
    EXPECT_EQ(boxes.titles, QStringList{QStringLiteral("Service unavailable")});
}

TEST_F(Wizard, DeletingTheWizardTakesItsWindow)
{
    // Deleting the wizard object also destroys its window at once and emits deleteWizard.
    delete wizard.data();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(deleted->count(), 1);
}

// SetUp removed both groups, so these values exist only because building the wizard wrote them.
TEST_F(Wizard, CreatingItWritesThePreferencesPagesFirstValues)
{
    // Kept as it stands: written when the wizard is made, cancelled or not.
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::UseVelmoraOut), QVariant(true));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::VelmoraOutInformation), QVariant(true));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RunOnStartup), QVariant(true));
    auto* page = wizard->preferencesPage()->view();
    EXPECT_TRUE(page->checkDoubleLayout->isChecked());
    EXPECT_TRUE(page->checkAutomaticLaunch->isChecked());
    EXPECT_TRUE(page->checkShowOffline->isChecked());
    EXPECT_FALSE(page->checkAutomaticSignin->isChecked());
    // The box and the setting are inverted: unticking Show Offline stores HideOfflineContacts as
    // true.
    page->checkShowOffline->setChecked(false);
    EXPECT_EQ(settings::SettingsManager::getBehaviorSetting(settings::HideOfflineContacts), QVariant(true));
    page->checkAutomaticLaunch->setChecked(false);
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RunOnStartup), QVariant(false));
}

TEST_F(Wizard, UncheckingRememberClearsTheCredentials)
{
    auto* box = wizard->preferencesPage()->view()->checkAutomaticSignin;
    // Everything is stored as remembered, so the untick below has something to clear.
    for (auto key : {settings::LoginOnStartup, settings::RememberUsername, settings::RememberPassword})
        settings::SettingsManager::setApplicationSetting(key, true);
    settings::SettingsManager::setApplicationSetting(settings::Username, QStringLiteral("newuser"));
    {
        // Ticking with signals blocked puts the box in the checked state without writing settings;
        // only the untick that follows reaches the handler.
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
    // Unticking clears the login and remember settings and empties the stored name.
    box->setChecked(false);
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::LoginOnStartup), QVariant(false));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RememberUsername), QVariant(false));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::RememberPassword), QVariant(false));
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::Username).toString(), QString());
}

TEST_F(Wizard, ScreenshotOfThePreferencesPage)
{
    signup_testing::BoxAnswerer boxes;
    signup_testing::setSessionState(session_manager::SessionManager::ESTABLISHED);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    // Goes from page 1 to the preferences page and back, saving a screenshot of each page.
    window->next();
    ASSERT_EQ(window->currentId(), 2);
    auto* page = wizard->preferencesPage()->view();
    EXPECT_EQ(page->groupBox->title(), QStringLiteral("Startup"));
    EXPECT_EQ(page->groupBox_2->title(), QStringLiteral("View Mode"));
    ui_test::saveScreenshot(window, QStringLiteral("signup-page2-preferences.png"));
    window->back();
    ui_test::saveScreenshot(window, QStringLiteral("signup-page1-communities.png"));
}

} // namespace
