// The own-profile window, offscreen, over a recording current user: what it
// shows, what it stages and when, what OK and the other ends do, the avatar
// it uploads, and a session end while its file dialog is open.
#include "signuptesting.h"
#include "object_library/avatardata.h"
#include "shared_holders/avatarbase.h"
#include "uitestsupport.h"

#include "ui/calls/phonenumberentrywidget.h"
#include "ui/preferences/settingprofilewidget.h"
#include "ui/preferences/settingprofilewidgetcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::SettingProfileWidget;
using desktop_ui::SettingProfileWidgetController;
using signup_testing::FakeUser;

namespace {

class Profile : public ::testing::Test
{
protected:
    // The FakeUser holds the stored fields and is made the current user before the view and
    // controller exist, so both find it. The view and controller are created with new and deleted
    // by the window's own close handling, which is why they are held by QPointer.
    void open(const QMap<QString, QString>& fields = {})
    {
        user = std::make_shared<FakeUser>(fields);
        signup_testing::AccountAccess::setCurrentUser(user);
        view = new SettingProfileWidget(nullptr);
        controller = new SettingProfileWidgetController(view);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    // Closing the view and waiting for its deletion lets the window finish its own teardown. Only
    // then is the current user cleared, so the closing window still finds its user.
    void TearDown() override
    {
        if (view)
            view->close();
        test_support::waitUntil([&] { return view.isNull(); }, 30000);
        signup_testing::AccountAccess::setCurrentUser(nullptr);
    }

    std::shared_ptr<FakeUser> user;
    QPointer<SettingProfileWidget> view;
    QPointer<SettingProfileWidgetController> controller;
};

TEST_F(Profile, AWrongPhoneNumberIsToldAndNothingIsStagedOrSent)
{
    open();
    // BoxAnswerer records the title and text of each message box shown while it lives and answers
    // it, so OK does not block.
    signup_testing::BoxAnswerer boxes;
    view->phoneEntry->setNumber(QStringLiteral("00 12345"));
    QTest::mouseClick(view->btnOk, Qt::LeftButton);
    // At least one message box must have been shown.
    ASSERT_EQ(boxes.titles.size() + boxes.texts.size() > 0, true);
    EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("Incorrect phone number")));
    // A rejected number must not be staged or saved, and the window must stay open for correction.
    EXPECT_FALSE(user->getPhoneNumber()->isModified());
    EXPECT_EQ(user->saves, 0);
    EXPECT_TRUE(view && view->isVisible());
}

struct AvatarCase {
    const char* name;
    // file is the size of the JPEG written to disk, and uploaded is the size expected in the
    // uploaded PNG.
    QSize file;
    QSize uploaded;
};

void PrintTo(const AvatarCase& row, std::ostream* os) { *os << row.name; }

class ProfileAvatar : public Profile, public ::testing::WithParamInterface<AvatarCase>
{
};

TEST_P(ProfileAvatar, IsUploadedAtOnceAsAPngAtMost320Wide)
{
    open();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    QImage image(GetParam().file, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "JPG"));
    // Choosing a file uploads it straight away. avatarSaves is 1 before any OK, while saves stays
    // 0 because the profile itself is not saved.
    ASSERT_TRUE(controller->useAvatarFile(path));
    ASSERT_TRUE(user->stagedAvatar());
    EXPECT_EQ(user->avatarSaves, 1);
    QImage uploaded;
    // The staged bytes must decode as a PNG, even though the source file is a JPEG.
    ASSERT_TRUE(uploaded.loadFromData(user->stagedAvatar()->getData(), "PNG"));
    EXPECT_EQ(uploaded.size(), GetParam().uploaded);
    EXPECT_EQ(user->saves, 0);
}

// A 640x480 picture is halved to 320x240, keeping its aspect. A 200x800 picture is left alone
// because only the width is capped.
INSTANTIATE_TEST_SUITE_P(Table, ProfileAvatar,
                         ::testing::Values(AvatarCase{"Wide", QSize(640, 480), QSize(320, 240)},
                                           AvatarCase{"Tall", QSize(200, 800), QSize(200, 800)}),
                         [](const ::testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });

TEST_F(Profile, AFileThatIsNoPictureIsDroppedSilently)
{
    open();
    QTemporaryDir folder;
    // The .png extension is not trusted. The contents decide.
    const QString path = folder.filePath(QStringLiteral("notes.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // The file is refused with no upload.
    EXPECT_FALSE(controller->useAvatarFile(path));
    EXPECT_EQ(user->avatarSaves, 0);
}

struct ProfileEndCase {
    const char* name;
    std::function<void(SettingProfileWidget*)> end;
    // These are the expected numbers of save and discard calls on the user.
    int saves;
    int discards;
};

void PrintTo(const ProfileEndCase& row, std::ostream* os) { *os << row.name; }

class ProfileEnds : public Profile, public ::testing::WithParamInterface<ProfileEndCase>
{
};

TEST_P(ProfileEnds, CommitOnOkAndDiscardOtherwise)
{
    // The stored gender is "female". Index 1 stages "male", which gives every ending below a
    // pending change to commit or drop.
    open({{QStringLiteral("gender"), QStringLiteral("female")}});
    view->cmbGender->setCurrentIndex(1);
    ASSERT_EQ(user->staged(QStringLiteral("gender")), QStringLiteral("male"));
    GetParam().end(view);
    // Every ending must delete both the window and its controller.
    ASSERT_TRUE(test_support::waitUntil([&] { return view.isNull(); }, 30000));
    EXPECT_TRUE(controller.isNull());
    EXPECT_EQ(user->saves, GetParam().saves);
    EXPECT_EQ(user->discards, GetParam().discards);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileEnds,
    ::testing::Values(ProfileEndCase{"Ok", [](auto* v) { QTest::mouseClick(v->btnOk, Qt::LeftButton); }, 1, 0},
                      ProfileEndCase{"Cancel", [](auto* v) { QTest::mouseClick(v->btnCancel, Qt::LeftButton); }, 0, 1},
                      ProfileEndCase{"CloseButton", [](auto* v) { v->close(); }, 0, 1},
                      ProfileEndCase{"CtrlW", [](auto* v) { signup_testing::pressCtrlW(v); }, 0, 1}),
    [](const ::testing::TestParamInfo<ProfileEndCase>& info) { return std::string(info.param.name); });

TEST_F(Profile, OkStagesTheEditedTextsAndTheAddress)
{
    open({{QStringLiteral("locality"), QStringLiteral("Vigo")}});
    view->txtCity->setFocus();
    // Pressing End appends the typed text to the stored city instead of replacing it.
    QTest::keyClick(view->txtCity, Qt::Key_End);
    QTest::keyClicks(view->txtCity, QStringLiteral(" Centro"));
    view->txtEmail->setFocus();
    QTest::keyClicks(view->txtEmail, QStringLiteral("alice@example.org"));
    QTest::mouseClick(view->btnOk, Qt::LeftButton);
    EXPECT_EQ(user->saves, 1);
    // The stored city plus the typed text, such as "Vigo" and " Centro", is staged as "Vigo
    // Centro".
    EXPECT_EQ(user->staged(QStringLiteral("locality")), QStringLiteral("Vigo Centro"));
    // The e-mail address is staged on the account object, not among the profile fields.
    EXPECT_TRUE(user->getVelmoraAccount()->isModified());
}

// OK waits for the save's verdict: a success closes the window, a failure is
// told in the window's message box and leaves the window open with what the
// user typed, for OK to try again.
struct SaveVerdictCase {
    const char* name;
    // ok and error are the verdict handed to answerSave. error is a set of error_codes bits.
    bool ok;
    int error;
    QString told;  // the message's text; empty: the window closes
};

void PrintTo(const SaveVerdictCase& row, std::ostream* os) { *os << row.name; }

class ProfileSaveVerdicts : public Profile, public ::testing::WithParamInterface<SaveVerdictCase>
{
};

TEST_P(ProfileSaveVerdicts, CloseTheWindowOrTellAndKeepWhatWasTyped)
{
    const SaveVerdictCase& row = GetParam();
    open({{QStringLiteral("locality"), QStringLiteral("Vigo")}});
    // Holding the save's answer back keeps the window in its waiting state, so that state can be
    // checked.
    user->answerSavesAtOnce = false;
    view->txtCity->setFocus();
    QTest::keyClick(view->txtCity, Qt::Key_End);
    QTest::keyClicks(view->txtCity, QStringLiteral(" Centro"));
    view->txtDisplayName->setFocus();
    QTest::keyClicks(view->txtDisplayName, QStringLiteral("Alice L."));
    QTest::mouseClick(view->btnOk, Qt::LeftButton);
    ASSERT_EQ(user->saves, 1);
    // Waiting: still open, nothing to type into, OK not twice.
    EXPECT_TRUE(view && view->isVisible());
    EXPECT_TRUE(controller->isSaving());
    EXPECT_FALSE(view->btnOk->isEnabled());
    EXPECT_FALSE(view->txtCity->isEnabled());

    // The BoxAnswerer is created before the verdict, so it catches the failure box. Each box is
    // captured as a screenshot before it is answered.
    signup_testing::BoxAnswerer boxes;
    boxes.beforeAnswer = [&](QMessageBox* box) {
        ui_test::saveScreenshot(box, QStringLiteral("own-profile-not-saved-%1.png").arg(QString::fromLatin1(row.name)));
    };
    user->answerSave(row.ok, row.error);
    // A success must close the window without discarding anything.
    if (row.told.isEmpty()) {
        EXPECT_TRUE(test_support::waitUntil([&] { return view.isNull(); }, 30000));
        EXPECT_EQ(user->discards, 0);
        return;
    }
    ASSERT_TRUE(test_support::waitUntil([&] { return !boxes.texts.isEmpty(); }, 30000));
    EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("Profile not saved")));
    // The informative text lists one line per failed part, followed by the advice line.
    EXPECT_EQ(boxes.informativeTexts.first(), row.told);
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_EQ(view->txtCity->text(), QStringLiteral("Vigo Centro"));
    EXPECT_EQ(view->txtDisplayName->text(), QStringLiteral("Alice L."));
    // A failure keeps both the typed texts and the staged values, so a second OK can retry without
    // retyping.
    EXPECT_EQ(user->staged(QStringLiteral("locality")), QStringLiteral("Vigo Centro"));
    EXPECT_TRUE(view->btnOk->isEnabled());
    EXPECT_TRUE(view->txtCity->isEnabled());
    EXPECT_EQ(user->discards, 0);

    // OK again, answered this time.
    user->answerSavesAtOnce = true;
    QTest::mouseClick(view->btnOk, Qt::LeftButton);
    EXPECT_TRUE(test_support::waitUntil([&] { return view.isNull(); }, 30000));
    EXPECT_EQ(user->saves, 2);
    EXPECT_EQ(user->discards, 0);
}

// Combining the phone-number and account-data bits gives the phone line, then the e-mail line,
// then the advice line, in that order.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileSaveVerdicts,
    ::testing::Values(
        SaveVerdictCase{"Saved", true, error_codes::NO_SAVE_ERROR, QString()},
        SaveVerdictCase{"ProfileRefused", false, error_codes::PROFILE_SAVE_ERROR,
                        QStringLiteral("Your profile could not be saved.\nPlease check your connection and try again.")},
        SaveVerdictCase{"PhoneAndEmailRefused", false,
                        error_codes::PHONE_NUMBER_SAVE_ERROR | error_codes::ACCOUNT_DATA_SAVE_ERROR,
                        QStringLiteral("Your phone number could not be saved.\nYour email address could not be saved.\n"
                                       "Please check your connection and try again.")}),
    [](const ::testing::TestParamInfo<SaveVerdictCase>& info) { return std::string(info.param.name); });

// A failed upload or removal of the display picture is told; the window
// shows the picture the user still has.
struct AvatarFailureCase {
    const char* name;
    // An empty size means the remove button is clicked instead of a file being chosen.
    QSize picture;  // empty: the picture is removed
    bool noise;     // a picture that does not compress
    QString told;
};

void PrintTo(const AvatarFailureCase& row, std::ostream* os) { *os << row.name; }

class ProfileAvatarFailures : public Profile, public ::testing::WithParamInterface<AvatarFailureCase>
{
};

TEST_P(ProfileAvatarFailures, AreToldInTheWindow)
{
    const AvatarFailureCase& row = GetParam();
    // The user's avatar holder, as the avatar manager gives it.
    shared::ContactBase::setAvatarSource([](std::shared_ptr<object_library::JabberId> jid) {
        return std::make_shared<shared::AvatarBase>(std::move(jid), 0);
    });
    open();
    shared::ContactBase::setAvatarSource(nullptr);
    signup_testing::BoxAnswerer boxes;
    boxes.beforeAnswer = [&](QMessageBox* box) {
        ui_test::saveScreenshot(box, QStringLiteral("own-profile-picture-%1.png").arg(QString::fromLatin1(row.name)));
    };
    if (row.picture.isEmpty()) {
        QTest::mouseClick(view->btnAvatarRemove, Qt::LeftButton);
    } else {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        QImage image(row.picture, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (row.noise) {
            // A fixed seed makes the noise the same on each run.
            QRandomGenerator random(7);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, random.generate());
        }
        // The folder is deleted at the end of this block. useAvatarFile has already read the file
        // by then.
        ASSERT_TRUE(image.save(path, "PNG"));
        ASSERT_TRUE(controller->useAvatarFile(path));
    }
    // Either path starts exactly one avatar request, even for the oversized picture.
    ASSERT_EQ(user->avatarSaves, 1);
    // Failing the pending request must bring up the "Display Picture" box with the row's text.
    user->answerAvatarSave(false);
    ASSERT_TRUE(test_support::waitUntil([&] { return !boxes.texts.isEmpty(); }, 30000));
    EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("Display Picture")));
    EXPECT_EQ(boxes.informativeTexts.first(), row.told);
    EXPECT_TRUE(view && view->isVisible());
    // The change button stays usable after the failure, so the user can try again.
    EXPECT_TRUE(view->btnAvatarChange->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileAvatarFailures,
    ::testing::Values(
        AvatarFailureCase{"UploadRefused", QSize(200, 200), false,
                          QStringLiteral("Your display picture could not be changed. Please try again later.")},
        AvatarFailureCase{"LargerThanFiveMegabytes", QSize(320, 6000), true,
                          QStringLiteral("The picture is larger than 5 MB. Please choose a smaller picture.")},
        AvatarFailureCase{"RemovalRefused", QSize(), false,
                          QStringLiteral("Your display picture could not be removed. Please try again later.")}),
    [](const ::testing::TestParamInfo<AvatarFailureCase>& info) { return std::string(info.param.name); });

struct BirthCase {
    const char* name;
    QMap<QString, QString> stored;
    std::function<void(SettingProfileWidget*)> act;
    // dateShown tells whether the date editor is visible. The plain date line is expected to be
    // visible exactly when the editor is not.
    bool dateShown;
    std::optional<QString> stagedYear;  // none: nothing staged for the year
};

void PrintTo(const BirthCase& row, std::ostream* os) { *os << row.name; }

class ProfileBirthDates : public Profile, public ::testing::WithParamInterface<BirthCase>
{
};

const QMap<QString, QString> kBirthday{{QStringLiteral("birth_dayofmonth"), QStringLiteral("7")},
                                       {QStringLiteral("birth_month"), QStringLiteral("3")},
                                       {QStringLiteral("birth_year"), QStringLiteral("1990")}};

// The window must be active before acting, because the acts move keyboard focus.
TEST_P(ProfileBirthDates, ShowAndStageTheDate)
{
    const BirthCase& row = GetParam();
    open(row.stored);
    ASSERT_TRUE(test_support::waitUntil([&] { return view->isActiveWindow(); }));
    if (row.act)
        row.act(view);
    // Events are processed for a short time, so focus changes and the editor swaps they cause take
    // effect before visibility is read.
    test_support::processEventsFor(20);
    EXPECT_EQ(view->cmbDate->isVisible(), row.dateShown);
    EXPECT_EQ(view->lineDate->isVisible(), !row.dateShown);
    EXPECT_EQ(user->staged(QStringLiteral("birth_year")), row.stagedYear);
}

// The rows behave as follows. With no date, or with the 30th of February, the plain line is shown.
// A loaded date shows the editor. Escape keeps the date and moves focus to the city. Backspace
// hides the editor and stages an empty year, which is an empty string rather than nothing.
// Focusing the plain line swaps in the editor, and leaving it unchanged swaps back and stages
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileBirthDates,
    ::testing::Values(
        BirthCase{"None", {}, nullptr, false, std::nullopt},
        BirthCase{"ThirtiethOfFebruary",
                  {{QStringLiteral("birth_dayofmonth"), QStringLiteral("30")},
                   {QStringLiteral("birth_month"), QStringLiteral("2")},
                   {QStringLiteral("birth_year"), QStringLiteral("1990")}},
                  nullptr, false, std::nullopt},
        BirthCase{"Loaded", kBirthday, nullptr, true, std::nullopt},
        BirthCase{"EscapeKeepsALoadedDate", kBirthday,
                  [](SettingProfileWidget* v) {
                      v->cmbDate->setFocus();
                      ASSERT_TRUE(test_support::waitUntil([&] { return v->cmbDate->hasFocus(); }));
                      QTest::keyClick(v->cmbDate, Qt::Key_Escape);
                      ASSERT_TRUE(test_support::waitUntil([&] { return v->txtCity->hasFocus(); }));
                  },
                  true, std::nullopt},
        BirthCase{"BackspaceRemovesIt", kBirthday,
                  [](SettingProfileWidget* v) {
                      v->cmbDate->setFocus();
                      ASSERT_TRUE(test_support::waitUntil([&] { return v->cmbDate->hasFocus(); }));
                      QTest::keyClick(v->cmbDate, Qt::Key_Backspace);
                  },
                  false, QString()},
        BirthCase{"OpeningTheEditorAndLeavingTakesItOutAgain", {},
                  [](SettingProfileWidget* v) {
                      v->lineDate->setFocus();
                      ASSERT_TRUE(test_support::waitUntil([&] { return v->cmbDate->hasFocus(); }));
                      v->txtState->setFocus();
                  },
                  false, std::nullopt}),
    [](const ::testing::TestParamInfo<BirthCase>& info) { return std::string(info.param.name); });

TEST_F(Profile, ChoosingTheLoadedGenderAgainUndoesTheChange)
{
    open({{QStringLiteral("gender"), QStringLiteral("female")}});
    view->cmbGender->setCurrentIndex(1);
    ASSERT_EQ(user->staged(QStringLiteral("gender")), QStringLiteral("male"));
    // Index 2 shows the stored "female" again, so the staged gender is removed instead of set to
    // its loaded value.
    view->cmbGender->setCurrentIndex(2);
    EXPECT_EQ(user->staged(QStringLiteral("gender")), std::nullopt);
}

TEST_F(Profile, ShowsTheStoredValuesAndTheUserIdAsPlainText)
{
    // A stored gender of "1" is shown as "Female".
    open({{QStringLiteral("gender"), QStringLiteral("1")},
          {QStringLiteral("locality"), QStringLiteral("Vigo")},
          {QStringLiteral("region"), QStringLiteral("Galicia")}});
    EXPECT_EQ(view->cmbGender->currentText(), QStringLiteral("Female"));
    EXPECT_EQ(view->txtCity->text(), QStringLiteral("Vigo"));
    EXPECT_EQ(view->txtState->text(), QStringLiteral("Galicia"));
    // The user id label must use plain text, so its text is never read as rich text.
    EXPECT_EQ(view->txtVelmoraId->textFormat(), Qt::PlainText);
    // Filling the fields from stored values must not count as editing.
    EXPECT_FALSE(view->txtCity->isModified());
    // Filling the window staged nothing.
    EXPECT_FALSE(user->profileModified());
    ui_test::saveScreenshot(view, QStringLiteral("own-profile.png"));
}

TEST_F(Profile, ASessionEndWithTheFileDialogOpenIsClean)
{
    user = std::make_shared<FakeUser>();
    signup_testing::AccountAccess::setCurrentUser(user);
    auto* opener = desktop_ui::OpenWindowsController::getInstance();
    // Opening through the shared opener, unlike open(), makes the opener own the controller, so
    // its release at the session end can be checked.
    opener->OpenCurrentUserProfileWindow();
    QPointer<SettingProfileWidgetController> held = opener->profileController();
    ASSERT_TRUE(held);
    view = held->view();
    bool dialogSeen = false;
    // The timer callback waits until a visible QFileDialog exists and then ends the session with
    // cause 1. dialogSeen records whether the file dialog appeared at all.
    QTimer::singleShot(0, [&] {
        dialogSeen = test_support::waitUntil([] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog*>(widget) && widget->isVisible())
                    return true;
            return false;
        }, 30000);
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(1));
    });
    // The timer's callback, with the session end, has already run by the time onChangeAvatar
    // returns.
    held->onChangeAvatar();
    EXPECT_TRUE(dialogSeen);
    // The session end must delete both the controller and its window, and the opener must drop its
    // reference.
    EXPECT_TRUE(test_support::waitUntil([&] { return held.isNull() && view.isNull(); }, 30000));
    EXPECT_FALSE(opener->profileController());
    // A close at the session's end drops nothing.
    EXPECT_EQ(user->discards, 0);
}

} // namespace
