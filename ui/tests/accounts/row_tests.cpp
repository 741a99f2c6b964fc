// One community account row and its sheet over a real gateway object: the
// header and the sheet in every gateway state, the form's rules and keys,
// the window that asks again for refused credentials, the removal question
// and outside text shown as typed.
#include "accountstesting.h"

#include "ui/toolkit/communityhelper.h"

#include <QKeyEvent>
#include <QMovie>
#include <QSignalSpy>

namespace {

using namespace accounts_testing;

// The message the sheet and the window that asks again both show for a password outside 2 to 32
// characters.
const QString kPasswordRule = QStringLiteral("Password must have between 2 and 32 characters.");

// Fixture with ICQ and MSN rows, both added before openList so the list is built with them.
class Row : public AccountsBus
{
protected:
    void SetUp() override
    {
        // The bus's own setup runs first, before any gateway is added.
        AccountsBus::SetUp();
        icq = addGateway(shared::ICQ_GATEWAY);
        msn = addGateway(shared::MSN_GATEWAY);
        openList();
    }
    // The row's sheet, opened as a user opens it (Return on the selected row).
    CommunityRegistrationDetailWidget* openSheet(shared::VelmoraGateways kind)
    {
        CommunityRegistrationController* row = rowOf(kind);
        // Records a failure and returns null when the kind has no row, so callers ASSERT on the
        // result.
        EXPECT_TRUE(row);
        if (!row)
            return nullptr;
        // Expanding the row first makes it the row that Return on the scroll area opens.
        row->showExpanded(true);
        QTest::keyClick(view->scrollArea, Qt::Key_Return);
        EXPECT_TRUE(row->detailWidget()->isVisible());
        return row->detailWidget();
    }
    QString userIdRule(shared::VelmoraGateways kind) const
    {
        // Builds the expected message from CommunityHelper's user-id word for the kind's gateway
        // object: "Please enter a valid ", that word and a full stop.
        return QStringLiteral("Please enter a valid %1.")
            .arg(desktop_ui::CommunityHelper::getInstance()->getUserIdType(gateways.value(kind)));
    }

    // The gateway objects addGateway returned, which tests drive through register, unregister and
    // the bus helpers.
    std::shared_ptr<gateway_manager::GatewayImplementation> icq;
    std::shared_ptr<gateway_manager::GatewayImplementation> msn;
};

// ------------------------------------------------------------ the form's rules

struct FormCase {
    const char* name;
    shared::VelmoraGateways kind;  // ICQ takes user names, Msn e-mail addresses
    const char* user;
    const char* password;
    // Which single mark is expected; None means the form is accepted and sent.
    enum Mark { None, UserId, Password } mark;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ConnectForm : public Row, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(ConnectForm, OnlyAcceptableInputIsSentElseOneMarkSays)
{
    const FormCase& c = GetParam();
    CommunityRegistrationDetailWidget* sheet = openSheet(c.kind);
    ASSERT_TRUE(sheet);
    sheet->lineUsername->setText(QString::fromUtf8(c.user));
    sheet->linePassword->setText(QString::fromUtf8(c.password));
    sheet->buttonConnect->click();

    // Registration stanzas captured so far; none exist before this click.
    const QList<QDomElement> sent = sentIn(kRegister);
    // An accepted form sends exactly one registration with the typed user id, hides the sheet and
    // leaves the gateway registering.
    if (c.mark == FormCase::None) {
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(usernameOf(sent.first()), QString::fromUtf8(c.user));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(gateways.value(c.kind)->getState(), gateway_manager::GATEWAY_REGISTERING);
        return;
    }
    // A rejected form sends nothing and stays open, showing one field mark, the message icon and
    // the matching message.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->labelUsernameValidationErrorIcon->isVisible(), c.mark == FormCase::UserId);
    EXPECT_EQ(sheet->labelPasswordValidationErrorIcon->isVisible(), c.mark == FormCase::Password);
    EXPECT_TRUE(sheet->labelValidationErrorMessageIcon->isVisible());
    EXPECT_EQ(sheet->labelValidationErrorMessage->text(),
              c.mark == FormCase::UserId ? userIdRule(c.kind) : kPasswordRule);
}

// For password length, one character fails while two and 32 pass (26 letters plus 6 digits). MSN
// needs an address, so "bob" and "bob@" fail and a full address passes. When both fields are wrong
// only the user id is marked, so the user id is checked first.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectForm,
    ::testing::Values(FormCase{"EmptyUserId", shared::ICQ_GATEWAY, "", "secret", FormCase::UserId},
                      FormCase{"PlainNameWhereANameIsTaken", shared::ICQ_GATEWAY, "123456789", "secret", FormCase::None},
                      FormCase{"PlainNameWhereAnAddressIsNeeded", shared::MSN_GATEWAY, "bob", "secret",
                               FormCase::UserId},
                      FormCase{"MalformedAddress", shared::MSN_GATEWAY, "bob@", "secret", FormCase::UserId},
                      FormCase{"Address", shared::MSN_GATEWAY, "bob@hotmail.com", "secret", FormCase::None},
                      FormCase{"PasswordOfOne", shared::ICQ_GATEWAY, "123456789", "s", FormCase::Password},
                      FormCase{"PasswordOfTwo", shared::ICQ_GATEWAY, "123456789", "s2", FormCase::None},
                      FormCase{"PasswordOf32", shared::ICQ_GATEWAY, "123456789", "abcdefghijklmnopqrstuvwxyz012345",
                               FormCase::None},
                      FormCase{"BothWrongMarksTheUserIdOnly", shared::MSN_GATEWAY, "", "s", FormCase::UserId}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Row, ThePasswordBoxRefusesA33rdCharacter)
{
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    sheet->linePassword->setFocus();
    // Thirty-three keystrokes leave 32 characters, the box's limit matching the password rule.
    QTest::keyClicks(sheet->linePassword, QString(33, QLatin1Char('x')));
    EXPECT_EQ(sheet->linePassword->text().size(), 32);
}

struct FocusCase {
    const char* name;
    const char* user;
    const char* password;
    bool leavePassword;  // else the user-id box is left
    // Whether the user-id mark is expected after leaving the box.
    bool userMark;
    // Whether the password mark is expected after leaving the box.
    bool passwordMark;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class LeavingABox : public Row, public ::testing::WithParamInterface<FocusCase>
{
};

TEST_P(LeavingABox, MarksOnlyWhatIsWrongAndTyped)
{
    const FocusCase& c = GetParam();
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::MSN_GATEWAY);
    ASSERT_TRUE(sheet);
    sheet->lineUsername->setText(QString::fromUtf8(c.user));
    sheet->linePassword->setText(QString::fromUtf8(c.password));
    QWidget* left = c.leavePassword ? static_cast<QWidget*>(sheet->linePassword) : sheet->lineUsername;
    // The FocusOut event goes straight to the box, so no real focus change is needed. isVisibleTo
    // judges the marks relative to the sheet.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(left, &out);
    EXPECT_EQ(sheet->labelUsernameValidationErrorIcon->isVisibleTo(sheet), c.userMark);
    EXPECT_EQ(sheet->labelPasswordValidationErrorIcon->isVisibleTo(sheet), c.passwordMark);
}

// Leaving a box marks only a typed, wrong value. An empty box is never marked, and a short
// password is marked only once the user id is valid for MSN.
INSTANTIATE_TEST_SUITE_P(
    Table, LeavingABox,
    ::testing::Values(FocusCase{"EmptyUserId", "", "", false, false, false},
                      FocusCase{"InvalidUserId", "bob", "", false, true, false},
                      FocusCase{"ValidUserId", "bob@hotmail.com", "", false, false, false},
                      FocusCase{"ShortPasswordAfterAValidUserId", "bob@hotmail.com", "s", true, false, true},
                      FocusCase{"ShortPasswordAfterAnInvalidUserId", "bob", "s", true, false, false},
                      FocusCase{"EmptyPassword", "bob@hotmail.com", "", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ row and sheet per state

enum class Drive { NotRegistered, Registering, Online, Unregistering, Refused401, Refused503, Reconnecting };

struct StateCase {
    const char* name;
    Drive drive;
    // Whether the header shows the connected user id, the spinner and the state icon.
    bool userShown, spinnerShown, iconShown;
    const char* iconPath;  // the state icon's picture when shown
    const char* status;    // the header's status text
    int feedbackPage;      // 0 error line, 1 transition
    const char* feedback;  // the error line's or the transition's text
    QStringList buttons;   // the sheet's buttons shown
    // Whether the sheet's user-id and password boxes are enabled.
    bool userIdEditable, passwordEditable;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Fixture that drives the ICQ gateway into a state by replaying the steps a user and the server
// take, starting from unregistered.
class Driven : public Row
{
protected:
    void drive(Drive to)
    {
        switch (to) {
        case Drive::NotRegistered:
            break;
        case Drive::Registering:
            icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
            break;
        case Drive::Online:
            online(icq, QStringLiteral("123456789"), QStringLiteral("secret"));
            break;
        case Drive::Unregistering:
            online(icq, QStringLiteral("123456789"), QStringLiteral("secret"));
            // Unregistering right after going online, with no reply yet, leaves the gateway
            // unregistering.
            icq->unregisterGateway();
            break;
        case Drive::Refused401:
        case Drive::Refused503:
            icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
            acceptRegistration();
            // The registration is accepted and then refused with the case's error code.
            refuses(icq, to == Drive::Refused401 ? QStringLiteral("401") : QStringLiteral("503"));
            break;
        // Registered and accepted but never online, so the gateway is still connecting.
        case Drive::Reconnecting:
            icq->registerGateway(QStringLiteral("123456789"), QStringLiteral("secret"));
            acceptRegistration();
            break;
        }
    }
};

class EveryState : public Driven, public ::testing::WithParamInterface<StateCase>
{
};

// Lists the shown buttons by object name in this fixed order, whatever the layout. isVisibleTo
// reads visibility relative to the sheet, so this works whether or not the sheet is shown.
QStringList shownButtons(CommunityRegistrationDetailWidget* sheet)
{
    QStringList shown;
    for (QPushButton* button : {sheet->buttonRemoveAccount, sheet->buttonClose, sheet->buttonCancel, sheet->buttonOk,
                                sheet->buttonConnect, sheet->buttonCancelConnection})
        if (button->isVisibleTo(sheet))
            shown << button->objectName();
    return shown;
}

TEST_P(EveryState, TheHeaderAndTheSheetShowIt)
{
    const StateCase& c = GetParam();
    // Drives the state first, then reads the header, then opens the sheet.
    drive(c.drive);
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    ASSERT_TRUE(row);
    desktop_ui::CommunityRegistrationWidget* header = row->getWidget();
    EXPECT_EQ(header->labelConnectedUsername->isVisibleTo(header), c.userShown);
    if (c.userShown)
        EXPECT_EQ(header->labelConnectedUsername->text(), QStringLiteral("123456789"));
    EXPECT_EQ(header->labelMovie->isVisibleTo(header), c.spinnerShown);
    // The spinner's movie runs exactly when the spinner shows.
    EXPECT_EQ(row->movie()->state() == QMovie::Running, c.spinnerShown);
    EXPECT_EQ(header->labelConnectionStatusIcon->isVisibleTo(header), c.iconShown);
    if (c.iconShown)
        EXPECT_TRUE(ui_test::samePicture(header->labelConnectionStatusIcon->pixmap(), QString::fromUtf8(c.iconPath)));
    EXPECT_EQ(header->labelConnectionSatusMessage->text(), QString::fromUtf8(c.status));

    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->stackedWidgetConnectionFeedback->currentIndex(), c.feedbackPage);
    // The gateway's own words where the state has them.
    const QString feedback = QString::fromUtf8(c.feedback) == QLatin1String("gateway")
                                 ? desktop_ui::CommunityHelper::getInstance()->getGatewayError(icq)
                                 : QString::fromUtf8(c.feedback);
    // Keeps the 503 case from passing on an empty helper text matched against an empty label.
    EXPECT_FALSE(feedback.isEmpty() && c.drive == Drive::Refused503);
    // Stack page 0 holds the error line and page 1 the transition text.
    EXPECT_EQ(c.feedbackPage == 0 ? sheet->labelConnectionError->text() : sheet->labelConnectionTransition->text(),
              feedback);
    EXPECT_EQ(shownButtons(sheet), c.buttons);
    EXPECT_EQ(sheet->lineUsername->isEnabled(), c.userIdEditable);
    EXPECT_EQ(sheet->linePassword->isEnabled(), c.passwordEditable);
    // Only the online state sets the error label's "online" property.
    EXPECT_EQ(sheet->labelConnectionError->property("online").toBool(), c.drive == Drive::Online);
}

// For example, Online shows the user id and the ok icon, offers Remove, Cancel and OK, and locks
// the user id while the password stays editable. Refused401 unlocks both boxes, and Unregistering
// hides the user id and offers only Close.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryState,
    ::testing::Values(
        StateCase{"NotRegistered", Drive::NotRegistered, false, false, false, "", "", 0, "",
                  {"buttonCancel", "buttonConnect"}, true, true},
        StateCase{"Registering", Drive::Registering, true, true, false, "", "", 1, "Connecting...",
                  {"buttonClose", "buttonCancelConnection"}, false, false},
        StateCase{"Online", Drive::Online, true, false, true, ":/settings/icon_mac_ok.png", "", 0, "Online",
                  {"buttonRemoveAccount", "buttonCancel", "buttonOk"}, false, true},
        StateCase{"Unregistering", Drive::Unregistering, false, true, false, "", "Disconnecting", 1,
                  "Disconnecting...", {"buttonClose"}, false, false},
        StateCase{"Refused401", Drive::Refused401, true, false, true, ":/settings/icon_mac_error.png", "", 0,
                  "Offline (incorrect username/password)", {"buttonRemoveAccount", "buttonCancel", "buttonOk"}, true,
                  true},
        StateCase{"Refused503", Drive::Refused503, true, false, true, ":/settings/icon_mac_error.png", "", 0,
                  "gateway",
                  {"buttonRemoveAccount", "buttonCancel", "buttonOk"}, true, true},
        // The cancel-connection button keeps what registering gave it.
        StateCase{"ReconnectingWithoutErrorText", Drive::Reconnecting, true, true, false, "", "", 1, "Connecting...",
                  {"buttonClose", "buttonCancelConnection"}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------- the sheet's keys

struct KeyCase {
    const char* name;
    Drive drive;
    // This comment covers the whole struct.
    bool returnSends;  // Return in the password box sends the registration
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SheetKeys : public Driven, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(SheetKeys, ReturnActsAsTheFormsButtonOnlyWhereItMayAndEscapeCloses)
{
    const KeyCase& c = GetParam();
    drive(c.drive);
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    // The unregistered form gets credentials and the online one gets a changed password, so Return
    // has something to send.
    if (c.drive == Drive::NotRegistered) {
        sheet->lineUsername->setText(QStringLiteral("987654321"));
        sheet->linePassword->setText(QStringLiteral("secret"));
    } else if (c.drive == Drive::Online) {
        sheet->linePassword->setText(QStringLiteral("changed"));
    }
    // Counted from here, so registrations made while driving are left out.
    const auto before = sentIn(kRegister).size();
    QTest::keyClick(sheet->linePassword, Qt::Key_Return);
    // A Return that sends also closes the sheet. Otherwise the sheet stays open and Escape closes
    // it, so every case ends with the sheet hidden.
    EXPECT_EQ(sentIn(kRegister).size() - before, c.returnSends ? 1 : 0);
    if (!c.returnSends) {
        EXPECT_TRUE(sheet->isVisible());
        sheet->setFocus();
        QTest::keyClick(sheet, Qt::Key_Escape);
    }
    EXPECT_FALSE(sheet->isVisible());
}

// While registering or unregistering, Return is swallowed; once refused, Return sends the
// unchanged credentials again.
INSTANTIATE_TEST_SUITE_P(
    Table, SheetKeys,
    ::testing::Values(KeyCase{"NotRegisteredConnects", Drive::NotRegistered, true},
                      KeyCase{"RegisteringSwallowsIt", Drive::Registering, false},
                      KeyCase{"OnlineWithAChangedPasswordRegistersAgain", Drive::Online, true},
                      KeyCase{"UnregisteringSwallowsIt", Drive::Unregistering, false},
                      KeyCase{"RefusedRegistersAgainUnchanged", Drive::Refused401, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Row, OkOnAnOnlineAccountWithUnchangedBoxesOnlyCloses)
{
    online(icq, QStringLiteral("123456789"), QStringLiteral("secret"));
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    // With both boxes as they were, OK sends nothing and only closes the sheet.
    const auto before = sentIn(kRegister).size();
    sheet->buttonOk->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sentIn(kRegister).size(), before);
}

// ------------------------------------------------- refused credentials

enum class Before { Nothing, CancelledConnection, WasOnline };

struct RefusalCase {
    const char* name;
    Before before;
    // The error code delivered as the refusal.
    const char* code;
    // Whether the window that asks again should be showing afterwards.
    bool asksAgain;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public Row, public ::testing::WithParamInterface<RefusalCase>
{
};

// The window asks again only for a 401 that answers a connection the user sent and did not cancel,
// and only before the account was ever online.
TEST_P(Refusal, OnlyWhatWasJustSentIsAskedAgain)
{
    const RefusalCase& c = GetParam();
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    sheet->lineUsername->setText(QStringLiteral("123456789"));
    sheet->linePassword->setText(QStringLiteral("wrong-pw"));
    sheet->buttonConnect->click();
    ASSERT_EQ(icq->getState(), gateway_manager::GATEWAY_REGISTERING);
    if (c.before == Before::CancelledConnection) {
        // The cancel goes through a reopened sheet, as a user would do it.
        sheet = openSheet(shared::ICQ_GATEWAY);
        sheet->buttonCancelConnection->click();
    }
    // The registration is accepted before the refusal arrives.
    acceptRegistration();
    if (c.before == Before::WasOnline)
        comesOnline(icq);
    refuses(icq, QString::fromUtf8(c.code));

    desktop_ui::CommunityRegistrationWrongLoginWidget* again = row->wrongLoginWidget();
    EXPECT_EQ(again && again->isVisible(), c.asksAgain);
    if (!c.asksAgain)
        return;
    // The window uses the helper's user-id word both in its message and as its field label.
    const QString userIdWord = desktop_ui::CommunityHelper::getInstance()->getUserIdType(icq);
    EXPECT_EQ(again->labelMessage->text(), QStringLiteral("Wrong %1 or password. Please try again.").arg(userIdWord));
    EXPECT_EQ(again->labelUsername->text(), userIdWord + QLatin1Char(':'));
    // The window is prefilled with the refused credentials.
    EXPECT_EQ(again->lineUsername->text(), QStringLiteral("123456789"));
    EXPECT_EQ(again->linePassword->text(), QStringLiteral("wrong-pw"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase{"RightAfterConnect", Before::Nothing, "401", true},
                      RefusalCase{"AfterTheUserCancelled", Before::CancelledConnection, "401", false},
                      RefusalCase{"AfterBeingOnline", Before::WasOnline, "401", false},
                      RefusalCase{"AnotherCode", Before::Nothing, "503", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Row, TheRefusedWindowSendsOnlyWhatTheFormWouldAccept)
{
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    sheet->lineUsername->setText(QStringLiteral("123456789"));
    sheet->linePassword->setText(QStringLiteral("wrong-pw"));
    sheet->buttonConnect->click();
    acceptRegistration();
    refuses(icq, QStringLiteral("401"));
    desktop_ui::CommunityRegistrationWrongLoginWidget* again = row->wrongLoginWidget();
    ASSERT_TRUE(again && again->isVisible());
    // Counted after the first registration, so only sends from the window are measured.
    const auto before = sentIn(kRegister).size();

    // Bad input is answered in the window, not sent.
    again->linePassword->setText(QStringLiteral("x"));
    QTest::keyClick(again->linePassword, Qt::Key_Return);
    EXPECT_EQ(sentIn(kRegister).size(), before);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->labelMessage->text(), kPasswordRule);

    again->linePassword->setText(QStringLiteral("right-pw"));
    // A valid password sends one registration and hides the window.
    again->buttonOk->click();
    ASSERT_EQ(sentIn(kRegister).size(), before + 1);
    EXPECT_FALSE(again->isVisible());
    acceptRegistration();
    comesOnline(icq);
    // After acceptance and coming online, the gateway keeps the corrected password and the row
    // shows online.
    EXPECT_EQ(icq->getPassword(), QStringLiteral("right-pw"));
    EXPECT_EQ(row->getWidget()->labelConnectionStatusIcon->isVisibleTo(row->getWidget()), true);
    EXPECT_EQ(view->labelAccountsOnline->text(), QStringLiteral("1 account, 1 online"));
}

TEST_F(Row, OpeningTheRowWhileTheWindowAsksClosesTheWindow)
{
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    sheet->lineUsername->setText(QStringLiteral("123456789"));
    sheet->linePassword->setText(QStringLiteral("wrong-pw"));
    sheet->buttonConnect->click();
    acceptRegistration();
    refuses(icq, QStringLiteral("401"));
    // Held in a QPointer so the check below can tell whether the window was destroyed, not just
    // hidden.
    QPointer<desktop_ui::CommunityRegistrationWrongLoginWidget> again = row->wrongLoginWidget();
    ASSERT_TRUE(again && again->isVisible());
    // Opening the row's sheet while the window is asking destroys that window.
    row->onHeaderWidgetDblClicked();
    EXPECT_FALSE(again);
    EXPECT_TRUE(row->detailWidget()->isVisible());
}

// ------------------------------------------------------------ the removal

struct RemovalCase {
    const char* name;
    int answer;  // 0 Return, 1 Escape, 2 click Remove
    // Whether the answer sends the removal.
    bool removes;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class Removal : public Row, public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P(Removal, OnlyTheRemoveButtonRemovesTheAccount)
{
    // The user id carries markup and a %1 placeholder so the question can be checked to show it
    // verbatim.
    online(icq, QStringLiteral("<b>x</b>%1"), QStringLiteral("secret"));
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    // Expanding the row makes ICQ the row that Delete on the scroll area acts on.
    row->showExpanded(true);
    QString question;
    Qt::TextFormat format = Qt::AutoText;
    const int answer = GetParam().answer;
    // Reads the question's text and format, then answers it from inside its modal loop.
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        question = box->text();
        format = box->textFormat();
        if (answer == 0)
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == 1)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QLatin1String("Remove"))
                    button->click();
    });
    QTest::keyClick(view->scrollArea, Qt::Key_Delete);
    // The id appears exactly as registered, with markup not rendered and %1 not filled in, and the
    // box uses PlainText.
    EXPECT_EQ(question, QStringLiteral("Are you sure you want to remove your ICQ account \"<b>x</b>%1\"?"));
    EXPECT_EQ(format, Qt::PlainText);
    const QList<QDomElement> sent = sentIn(kRegister);
    // Only the Remove button makes the last captured stanza a removal and the state unregistering;
    // Return and Escape keep the account connected.
    EXPECT_EQ(!sent.isEmpty() && isRemoval(sent.last()), GetParam().removes);
    EXPECT_EQ(icq->getState(),
              GetParam().removes ? gateway_manager::GATEWAY_UNREGISTERING : gateway_manager::GATEWAY_CONNECTED);
    // The sheet is closed afterwards in every case.
    EXPECT_FALSE(row->detailWidget()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, Removal,
                         ::testing::Values(RemovalCase{"ReturnKeepsIt", 0, false},
                                           RemovalCase{"EscapeKeepsIt", 1, false},
                                           RemovalCase{"RemoveRemovesIt", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------- a refused registration

// The account the user sent is not added: the sheet comes back saying why,
// with the user id and password as typed, and Connect sends them again.
struct RegistrationRefusalCase {
    const char* name;
    const char* condition;  // the gateway's error
    const char* why;        // the gateway's message before its names are filled in
};

void PrintTo(const RegistrationRefusalCase& c, std::ostream* os) { *os << c.name; }

class RegistrationRefused : public Row, public ::testing::WithParamInterface<RegistrationRefusalCase>
{
};

TEST_P(RegistrationRefused, TheSheetComesBackWithWhyAndWhatWasTyped)
{
    const RegistrationRefusalCase& c = GetParam();
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    ASSERT_TRUE(sheet);
    sheet->lineUsername->setText(QStringLiteral("123456789"));
    sheet->linePassword->setText(QStringLiteral("secret"));
    sheet->buttonConnect->click();
    ASSERT_FALSE(sheet->isVisible());
    QList<QDomElement> sent = sentIn(kRegister);
    ASSERT_EQ(sent.size(), 1);
    // An error reply carrying the registration's id and the case's stanza condition, as the
    // gateway's domain would send it.
    channel->deliver(QStringLiteral("<iq type='error' id='%1' from='icq.velmora.test'><error type='cancel'><%2 "
                                    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                         .arg(sent.first().attribute(QStringLiteral("id")), QString::fromLatin1(c.condition)));

    // The refusal returns the gateway to available rather than to an error state, and the sheet
    // reopens.
    ASSERT_EQ(icq->getState(), gateway_manager::GATEWAY_AVAILABLE);
    EXPECT_TRUE(sheet->isVisible());
    // The stored message keeps its placeholders. The label shows the helper's text with them
    // filled in, so no brace remains.
    EXPECT_EQ(icq->getErrorMessage(), QString::fromUtf8(c.why));
    EXPECT_EQ(sheet->labelConnectionError->text(), desktop_ui::CommunityHelper::getInstance()->getGatewayError(icq));
    EXPECT_FALSE(sheet->labelConnectionError->text().contains(QLatin1Char('{')));
    EXPECT_EQ(sheet->lineUsername->text(), QStringLiteral("123456789"));
    EXPECT_EQ(sheet->linePassword->text(), QStringLiteral("secret"));
    // Offers Cancel and Connect, as for an account that was never registered.
    EXPECT_EQ(shownButtons(sheet), (QStringList{"buttonCancel", "buttonConnect"}));
    desktop_ui::CommunityRegistrationWidget* header = rowOf(shared::ICQ_GATEWAY)->getWidget();
    // The header shows the error icon while the refusal stands.
    EXPECT_TRUE(header->labelConnectionStatusIcon->isVisibleTo(header));
    EXPECT_TRUE(ui_test::samePicture(header->labelConnectionStatusIcon->pixmap(), ":/settings/icon_mac_error.png"));
    // Saves screenshots of the window and of the sheet, named after the case.
    ui_test::saveScreenshot(window, QStringLiteral("accounts-registration-refused-%1.png").arg(QString::fromLatin1(c.name)));
    ui_test::saveScreenshot(sheet,
                            QStringLiteral("accounts-registration-refused-%1-sheet.png").arg(QString::fromLatin1(c.name)));

    // Connect again sends what was typed; the error goes with the new try.
    sheet->buttonConnect->click();
    sent = sentIn(kRegister);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(usernameOf(sent.last()), QStringLiteral("123456789"));
    // Sending again clears registrationFailed.
    EXPECT_FALSE(icq->registrationFailed());
    acceptRegistration();
    comesOnline(icq);
    // Once online, the header icon changes to the ok picture.
    EXPECT_FALSE(header->labelConnectionStatusIcon->pixmap().isNull());
    EXPECT_TRUE(ui_test::samePicture(header->labelConnectionStatusIcon->pixmap(), ":/settings/icon_mac_ok.png"));
}

// Each stanza condition maps to its own message text.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationRefused,
    ::testing::Values(
        RegistrationRefusalCase{"ServiceMissing", "service-unavailable",
                                "The {community} service is not available. Please try again later."},
        RegistrationRefusalCase{"CredentialsRefused", "not-authorized", "Wrong {userid} or password. Please try again."},
        RegistrationRefusalCase{"OtherwiseRefused", "not-allowed",
                                "The {community} service is not working. Please try again later."}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ outside text

TEST_F(Row, AUserIdAndAnErrorTextInMarkupAreShownAsTyped)
{
    // The header's user-id label shows the id as typed, in plain format, so the markup is not
    // rendered.
    online(icq, QStringLiteral("<b>x</b>"), QStringLiteral("secret"));
    CommunityRegistrationController* row = rowOf(shared::ICQ_GATEWAY);
    QLabel* user = row->getWidget()->labelConnectedUsername;
    EXPECT_EQ(user->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(user->textFormat(), Qt::PlainText);
    // A custom error code with markup text; the sheet shows that text as its error line, verbatim
    // and in plain format.
    refuses(icq, QStringLiteral("x-custom"), QStringLiteral("<b>x</b>"));
    CommunityRegistrationDetailWidget* sheet = openSheet(shared::ICQ_GATEWAY);
    EXPECT_EQ(sheet->labelConnectionError->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(sheet->labelConnectionError->textFormat(), Qt::PlainText);
}

} // namespace
