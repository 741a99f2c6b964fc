// What a person checks by eye, on the xdesktop fixture's X server (Xvfb,
// openbox) with the shipped look: the first-run wizard's three pages, the
// own-profile window and the change-password dialog, opened the way the
// client opens them and taken from the screen with ImageMagick's import, so
// the pictures are what the X server shows. Each named control must be drawn
// where the window lays it out.
#include "signuptesting.h"
#include "uitestsupport.h"

#include "../../linux/xdesktop.h"

#include "ui/accounts/communitieswidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/preferences/changepasswordwindow.h"
#include "ui/preferences/linux/firstrunwizard.h"
#include "ui/preferences/preferenceswidget.h"
#include "ui/preferences/settingprofilewidget.h"
#include "ui/preferences/settingprofilewidgetcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/signup/createaccountwidget.h"
#include "ui/signup/linux/createaccountwidgetcontroller.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using desktop_ui::OpenWindowsController;

const bool onX = platform_test::useFixtureDisplay();

// Generous: import starts slowly on a loaded two-core machine.
constexpr int TOOL_WAIT_MS = 60000;
constexpr int WINDOW_WAIT_MS = 30000;

// The window as the X server shows it (import -window, without the window
// manager's frame), also saved as artifacts/<name>; a null picture when
// import failed.
QImage shootFromScreen(QWidget* window, const QString& name)
{
    window->raise();
    window->activateWindow();
    ui_test::ShippedLook::settle();
    window->repaint();
    QGuiApplication::sync();
    // Taken into a folder of the test's own, then kept under artifacts/.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(name);
    QProcess import;
    import.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window->winId()), path});
    const bool finished = import.waitForFinished(test_support::scaled(TOOL_WAIT_MS));
    if (import.state() != QProcess::NotRunning) {
        import.kill();
        import.waitForFinished(test_support::scaled(5000));
    }
    EXPECT_TRUE(finished && import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0)
        << "import of " << name.toStdString();
    const QImage shot = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (!shot.isNull())
        ui_test::saveArtifact(shot, name);
    return shot;
}

// Where the part of a widget that its parents let show lies in the window's
// picture (a list larger than its page is cut at the page's edge).
QRect placeIn(QWidget* window, QWidget* widget)
{
    const QRect shown = widget->visibleRegion().boundingRect();
    return QRect(widget->mapTo(window, shown.topLeft()), shown.size());
}

// Whether the widget is shown and drawn in the picture: what shows of it
// lies in the window and its place holds more than one colour.
::testing::AssertionResult drawn(const QImage& shot, QWidget* window, QWidget* widget)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no such control";
    const std::string name = widget->objectName().toStdString();
    if (!widget->isVisible())
        return ::testing::AssertionFailure() << name << " is not shown";
    const QRect place = placeIn(window, widget);
    if (place.isEmpty() || !shot.rect().contains(place))
        return ::testing::AssertionFailure() << name << " lies outside the picture (" << place.x() << ", " << place.y()
                                             << ", " << place.width() << " x " << place.height() << ")";
    const QImage part = shot.copy(place);
    const QRgb first = part.pixel(0, 0);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (part.pixel(x, y) != first)
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is one plain colour on the screen";
}

// Whether some pixel of the widget's place is red (the messages' colour).
bool redIn(const QImage& shot, QWidget* window, QWidget* widget)
{
    const QImage part = shot.copy(placeIn(window, widget));
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QColor c = part.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

// The share of pixels the screen and the window's own painting agree on:
// the X server shows what the window painted, not a blank or covered area.
double agreement(const QImage& shot, QWidget* window)
{
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.size() != painted.size())
        return 0.0;
    qint64 same = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == painted.pixel(x, y))
                ++same;
    return double(same) / (double(shot.width()) * shot.height());
}

void fill(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setModified(!text.isEmpty());
}

// Checks the picture of a window as a whole: its size and that the screen
// shows what the window painted.
void expectWholeWindow(const QImage& shot, QWidget* window)
{
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window->size());
    EXPECT_GT(agreement(shot, window), 0.95);
}

// ------------------------------------------------------------------ wizard

class ScriptedSignUp
{
public:
    ScriptedSignUp()
    {
        desktop_ui::CreateAccountWidgetControllerBase::setRegistrationMaker([this](const QString&, int, int) {
            last = std::make_shared<signup_testing::FakeRegistration>();
            return last;
        });
    }
    ~ScriptedSignUp() { desktop_ui::CreateAccountWidgetControllerBase::setRegistrationMaker(nullptr); }
    std::shared_ptr<signup_testing::FakeRegistration> last;
};

struct WizardShot {
    const char* name;
    int page;
    // The named controls the page must show, found by object name in it.
    std::vector<const char*> controls;
};

void PrintTo(const WizardShot& c, std::ostream* os) { *os << c.name; }

class WizardOnTheDesktop : public ::testing::TestWithParam<WizardShot>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        signup_testing::setSessionState(session_manager::SessionManager::ENDED);
        wizard = new desktop_ui::FirstRunWizard(std::make_shared<object_library::JabberId>(QStringLiteral("velmora.test")));
        window = wizard->window();
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, WINDOW_WAIT_MS));
        signUp.last->pictureReady();
    }
    void TearDown() override
    {
        signup_testing::setSessionState(session_manager::SessionManager::ENDED);
        if (window)
            window->close();
        test_support::waitUntil([&] { return window.isNull(); }, WINDOW_WAIT_MS);
    }

    // The form as a person leaves it after typing wrong values: the picture
    // to copy and red lines under the fields.
    void showMessages()
    {
        CreateAccountWidget* form = wizard->createAccountPage()->view();
        fill(form->lineUsername, QStringLiteral("ab"));
        fill(form->linePassword, QStringLiteral("Secret-12"));
        fill(form->lineRepeatPassword, QStringLiteral("Secret-13"));
        fill(form->lineEmail, QStringLiteral("new@example.o"));
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        wizard->createAccountPage()->controller()->isValid();
    }
    // Signed in with the new account: the wizard moves on by itself.
    void establish()
    {
        signup_testing::setSessionState(session_manager::SessionManager::ESTABLISHED);
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    }

    ui_test::ShippedLook look;
    signup_testing::BoxAnswerer boxes;
    ScriptedSignUp signUp;
    QPointer<desktop_ui::FirstRunWizard> wizard;
    QPointer<QWizard> window;
};

TEST_P(WizardOnTheDesktop, ThePageWithItsControls)
{
    const WizardShot& shot = GetParam();
    QWidget* page = nullptr;
    if (shot.page == desktop_ui::FirstRunWizardBase::PAGE_CREATE_ACCOUNT) {
        showMessages();
        page = wizard->createAccountPage();
    } else {
        establish();
        ASSERT_EQ(window->currentId(), int(desktop_ui::FirstRunWizardBase::PAGE_COMMUNITIES));
        if (shot.page == desktop_ui::FirstRunWizardBase::PAGE_PREFERENCES)
            window->next();
        page = window->currentPage();
    }
    ASSERT_EQ(window->currentId(), shot.page);
    const QImage picture = shootFromScreen(window, QStringLiteral("signup-xvfb-%1.png").arg(QLatin1String(shot.name)));
    expectWholeWindow(picture, window);
    for (const char* name : shot.controls)
        EXPECT_TRUE(drawn(picture, window, page->findChild<QWidget*>(QLatin1String(name)))) << name;

    if (shot.page == desktop_ui::FirstRunWizardBase::PAGE_CREATE_ACCOUNT) {
        CreateAccountWidget* form = wizard->createAccountPage()->view();
        EXPECT_FALSE(form->labelRepeatPasswordError->text().isEmpty());
        EXPECT_TRUE(redIn(picture, window, form->labelRepeatPasswordError)) << "no red message on the screen";
        EXPECT_TRUE(redIn(picture, window, form->labelUsernameError)) << "no red message on the screen";
        EXPECT_EQ(form->widgetCaptcha->currentWidget(), form->pageCaptchaPicture);
        EXPECT_FALSE(form->labelCaptcha->pixmap().isNull());
    } else if (shot.page == desktop_ui::FirstRunWizardBase::PAGE_PREFERENCES) {
        auto* view = wizard->preferencesPage()->view();
        EXPECT_EQ(view->groupBox->title(), QStringLiteral("Startup"));
        EXPECT_EQ(view->groupBox_2->title(), QStringLiteral("View Mode"));
        EXPECT_TRUE(drawn(picture, window, window->button(QWizard::FinishButton)));
    } else {
        EXPECT_TRUE(drawn(picture, window, window->button(QWizard::NextButton)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WizardOnTheDesktop,
    ::testing::Values(
        WizardShot{"page0-form",
                   desktop_ui::FirstRunWizardBase::PAGE_CREATE_ACCOUNT,
                   {"lineUsername", "labelUsernameError", "linePassword", "lineRepeatPassword",
                    "labelRepeatPasswordError", "lineEmail", "labelEmailError", "labelCaptcha", "buttonReloadCaptcha",
                    "lineCaptchaCode", "lblTermsAndConditions"}},
        WizardShot{"page1-communities", desktop_ui::FirstRunWizardBase::PAGE_COMMUNITIES,
                   {"labelAccountsOnline"}},
        WizardShot{"page2-preferences",
                   desktop_ui::FirstRunWizardBase::PAGE_PREFERENCES,
                   {"groupBox", "checkAutomaticLaunch", "checkAutomaticSignin", "checkShowOffline", "groupBox_2",
                    "checkDoubleLayout", "checkSingleLayout", "labelDoubleLayout", "labelSingleLayout"}}),
    [](const auto& info) { return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString(); });

// ----------------------------------------------------- profile and password

class AccountWindowsOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform_test::onFixtureDisplay()) << "the xdesktop fixture's X display";
        user = std::make_shared<signup_testing::FakeUser>(QMap<QString, QString>{
            {QStringLiteral("gender"), QStringLiteral("1")},
            {QStringLiteral("locality"), QStringLiteral("Vigo")},
            {QStringLiteral("region"), QStringLiteral("Galicia")}});
        user->setAccount(QStringLiteral("alice"), QStringLiteral("alice@example.org"));
        signup_testing::AccountAccess::setCurrentUser(user);
    }
    void TearDown() override
    {
        signup_testing::setSessionPassword(QString());
        signup_testing::AccountAccess::setCurrentUser(nullptr);
    }

    ui_test::ShippedLook look;
    signup_testing::BoxAnswerer boxes;
    std::shared_ptr<signup_testing::FakeUser> user;
};

// Account > "My Profile...".
TEST_F(AccountWindowsOnTheDesktop, TheOwnProfileWindowWithItsFields)
{
    auto* opener = OpenWindowsController::getInstance();
    opener->OpenCurrentUserProfileWindow();
    QPointer<desktop_ui::SettingProfileWidgetController> controller = opener->profileController();
    ASSERT_TRUE(controller);
    QPointer<desktop_ui::SettingProfileWidget> view = controller->view();
    ASSERT_TRUE(view);
    QWidget* window = view->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, WINDOW_WAIT_MS));
    const QImage picture = shootFromScreen(window, QStringLiteral("own-profile-xvfb.png"));
    expectWholeWindow(picture, window);
    for (QWidget* control : std::initializer_list<QWidget*>{
             view->lblPublicText, view->txtVelmoraId, view->txtDisplayName, view->txtPersonalMessage,
             view->cmbGender, view->wdgContainer, view->btnAvatarChange, view->txtCity, view->txtState,
             view->cmbMyCountry, view->lblPrivateText, view->txtEmail, view->phoneEntry, view->btnCancel,
             view->btnOk})
        EXPECT_TRUE(drawn(picture, window, control));
    EXPECT_EQ(view->txtVelmoraId->text(), QStringLiteral("alice"));
    EXPECT_EQ(view->txtEmail->text(), QStringLiteral("alice@example.org"));
    EXPECT_EQ(view->txtCity->text(), QStringLiteral("Vigo"));
    EXPECT_EQ(view->cmbGender->currentText(), QStringLiteral("Female"));
    // The close button discards, as a person leaving it would.
    QTest::mouseClick(view->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(test_support::waitUntil([&] { return view.isNull() || !view->isVisible(); }, WINDOW_WAIT_MS));
}

// Account > "Change Password...": the dialog runs exec(), so it is taken
// from the screen while it runs, with a message line under the new password.
TEST_F(AccountWindowsOnTheDesktop, TheChangePasswordDialogWithAMessageLine)
{
    const QString current = QStringLiteral("Current-pw1");
    signup_testing::setSessionPassword(current);
    auto* opener = OpenWindowsController::getInstance();
    QImage picture;
    QSize size;
    bool shown = false;
    QString message;
    std::function<void()> whileItRuns = [&] {
        auto* controller = opener->changePasswordWindowController();
        desktop_ui::ChangePasswordWindow* dialog = controller ? controller->dialog() : nullptr;
        shown = dialog && QTest::qWaitForWindowExposed(dialog, WINDOW_WAIT_MS);
        if (!shown) {
            if (dialog)
                dialog->reject();
            return;
        }
        QTest::keyClicks(dialog->currentPasswordInput, current);
        QTest::keyClicks(dialog->newPasswordInput, QStringLiteral("New-pw-22"));
        QTest::keyClicks(dialog->confirmNewPasswordInput, QStringLiteral("New-pw-23"));
        dialog->currentPasswordInput->setFocus();
        message = dialog->newPasswordInfo->text();
        picture = shootFromScreen(dialog, QStringLiteral("change-password-xvfb.png"));
        size = dialog->size();
        expectWholeWindow(picture, dialog);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 dialog->currentPasswordLbl, dialog->currentPasswordInput, dialog->newPasswordLbl_0,
                 dialog->newPasswordInput, dialog->newPasswordLbl_1, dialog->confirmNewPasswordInput,
                 dialog->newPasswordInfo, dialog->cancelBtn, dialog->okBtn})
            EXPECT_TRUE(drawn(picture, dialog, control));
        EXPECT_FALSE(dialog->okBtn->isEnabled());
        QTest::mouseClick(dialog->cancelBtn, Qt::LeftButton);
    };
    QTimer::singleShot(0, whileItRuns);
    opener->OpenChangePassword();
    EXPECT_TRUE(shown) << "the dialog did not show";
    EXPECT_EQ(message, QStringLiteral("The passwords you entered do not match."));
    EXPECT_EQ(size, QSize(342, 196));
    // Cancelled: nothing staged or saved.
    EXPECT_EQ(user->saves, 0);
}

} // namespace
