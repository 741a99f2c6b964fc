// The send-file-or-message wizard offscreen on alice's roster over the
// command bus: its steps and buttons as the user meets them, the text limit
// chosen by the first character, the file dialog, and the upload dialog's
// ways back to the compose step or out, with what went on the wire.
#include "sendfiletesting.h"

#include "session_manager/sessionmanager.h"
#include "ui/shell/openwindowscontroller.h"
#include "testsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace sendfile_testing;
using picker_testing::rows;
using State = desktop_ui::ContactSelectionWindowController::SelectionState;

// Adds helpers to the bus fixture for reading the wizard's compose page, buttons and state, and
// for typing the way a user does.
class SendFileWizard : public SendFileOnTheBus
{
protected:
    // These are the names as the recipient cards show them. The rows below expect them sorted,
    // with each but the last ending in a comma, as in "Bob," and "Carol".
    static QStringList recipients(SendMessageSelectionController* wizard)
    {
        return wizard->messagePage()->widgetTo->cardNames();
    }
    // Typed key by key; each key carries its character (one or two UTF-16
    // units), as a keyboard of any script delivers it.
    static void type(SendMessageSelectionController* wizard, const QString& text)
    {
        QWidget* box = wizard->messagePage()->txtMessageData;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A high surrogate followed by another unit starts a two-unit character, which is sent
            // as one key. A lone high surrogate at the end goes alone.
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString key = text.mid(i, length);
            // Skips the low surrogate that was already sent with its high one.
            i += length - 1;
            // The event carries no key code, only the text, so the character itself is what the
            // box receives.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
            QCoreApplication::sendEvent(box, &release);
        }
    }
    static QPushButton* ok(SendMessageSelectionController* wizard) { return wizard->window()->buttonOK; }
    static QPushButton* cancel(SendMessageSelectionController* wizard) { return wizard->window()->buttonCancel; }
    static bool onComposeStep(SendMessageSelectionController* wizard)
    {
        // The state alone is not enough: the stacked widget must show the compose page as well.
        return wizard->state() == State::SECOND_PAGE
               && wizard->window()->mainStackedWidget->currentWidget() == wizard->messagePage();
    }
    static bool closedAfterwards(QPointer<QWidget> window)
    {
        // Deletion of a closed window is deferred, so each poll flushes DeferredDelete events. The
        // QPointer turns null once the window is deleted.
        return test_support::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        });
    }
};

// ------------------------------------------------------------ steps

TEST_F(SendFileWizard, OpenedWithContactsAndAFileStartsOnTheComposeStepReadyToSend)
{
    // The "<b>" in the name checks that the label shows it as plain text; 1572864 bytes read "1.5
    // MB".
    const QString path = makeFile(dir, QStringLiteral("holiday <b>photo.png"), 1572864);
    // With contacts and a file the wizard skips the contact step, so it cannot go back and its
    // left button reads Cancel.
    auto* wizard = openWith(contacts({"carol", "bob"}), path);
    EXPECT_TRUE(onComposeStep(wizard));
    EXPECT_FALSE(wizard->canGoBack());
    EXPECT_EQ(cancel(wizard)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(ok(wizard)->text(), QStringLiteral("Send"));
    EXPECT_TRUE(ok(wizard)->isEnabled());
    EXPECT_EQ(wizard->window()->windowTitle(), QStringLiteral("Send File"));
    // The contacts are passed as carol then bob and shown sorted.
    EXPECT_EQ(recipients(wizard), (QStringList{"Bob,", "Carol"}));
    desktop_ui::SendMessageWidget* page = wizard->messagePage();
    EXPECT_EQ(page->lblFileSize->text(), QStringLiteral("1.5 MB"));
    EXPECT_EQ(page->lblFilename->textFormat(), Qt::PlainText);
    // The label may be elided with a trailing ellipsis (U+2026). What is left after removing it
    // must be a start of the full name.
    EXPECT_TRUE(QStringLiteral("holiday <b>photo.png").startsWith(page->lblFilename->text().remove(QChar(0x2026))));
    EXPECT_FALSE(page->lblFilename->toolTip().contains(QLatin1String("<b>")));
    ASSERT_TRUE(page->lblFileIcon->pixmap().toImage().width() > 0);
    EXPECT_EQ(page->lblEnterMessage->text(), QStringLiteral("Message:"));
    EXPECT_EQ(wizard->file(), path);
}

TEST_F(SendFileWizard, BackAndNextKeepTheSelectionTheFileAndTheText)
{
    auto* wizard = openWith(contacts({"bob"}));
    ASSERT_EQ(wizard->state(), State::CONTACT_PAGE);
    EXPECT_EQ(ok(wizard)->text(), QStringLiteral("Next"));
    ASSERT_TRUE(ok(wizard)->isEnabled());
    ok(wizard)->click();
    ASSERT_TRUE(onComposeStep(wizard));
    EXPECT_EQ(cancel(wizard)->text(), QStringLiteral("Back"));
    EXPECT_EQ(recipients(wizard), QStringList{"Bob"});
    const QString path = makeFile(dir, QStringLiteral("notes.txt"), 2048);
    // Blanks and a newline around the path are stripped: getFilePath later gives the bare path.
    wizard->messageController()->setFilePath(QStringLiteral("  ") + path + QStringLiteral("\n"));
    type(wizard, QStringLiteral("see you"));

    // Back returns to the contact page with bob still selected, and Dave is then added before
    // Next.
    cancel(wizard)->click();
    ASSERT_EQ(wizard->state(), State::CONTACT_PAGE);
    EXPECT_EQ(wizard->window()->mainStackedWidget->currentWidget(), wizard->window()->pageContacts);
    EXPECT_EQ(rows(wizard->window()->contactSelection->listSelectedContacts), QStringList{"Bob"});
    picker_testing::highlight(wizard->window()->contactSelection->listAvailableContacts, {"Dave"});
    wizard->window()->contactSelection->buttonAddContact->click();

    ok(wizard)->click();
    ASSERT_TRUE(onComposeStep(wizard));
    EXPECT_EQ(recipients(wizard), (QStringList{"Bob,", "Dave"}));
    EXPECT_EQ(wizard->messageController()->getFilePath(), path);
    EXPECT_EQ(wizard->messagePage()->lblFileSize->text(), QStringLiteral("2 KB"));
    EXPECT_EQ(wizard->messageController()->getMessage(), QStringLiteral("see you"));
    EXPECT_TRUE(ok(wizard)->isEnabled());
}

TEST_F(SendFileWizard, OnlyContactsAbleToTakeFileMessagesAreOffered)
{
    // With no contacts given, the wizard opens on the contact step. It lists only bob, carol and
    // dave even though yves is on the roster, and with nothing selected Next stays disabled.
    auto* wizard = openWith({});
    EXPECT_EQ(rows(wizard->window()->contactSelection->listAvailableContacts),
              (QStringList{"Bob", "Carol", "Dave"}));
    EXPECT_TRUE(manager()->getContact(QStringLiteral("yves@aim.velmora.test")));
    EXPECT_FALSE(ok(wizard)->isEnabled());
}

TEST_F(SendFileWizard, CancelClosesTheWindowFromEitherFirstStep)
{
    for (bool oneContact : {false, true}) {
        // openFor gives the one-contact form, which opens on the compose step. openWith with no
        // contacts opens on the contact step. Cancel must close both.
        auto* wizard = oneContact ? openFor(QStringLiteral("bob")) : openWith({});
        EXPECT_EQ(wizard->state(), oneContact ? State::SECOND_PAGE : State::CONTACT_PAGE);
        QPointer<QWidget> window = wizard->window();
        cancel(wizard)->click();
        // The bool streamed into the message tells which form failed.
        EXPECT_TRUE(closedAfterwards(window)) << oneContact;
    }
}

TEST_F(SendFileWizard, ManyRecipientsScrollAndTheTextBoxIsThen80High)
{
    QList<std::shared_ptr<shared::ContactBase>> many;
    // Sixteen members are enough to make the card area scroll.
    for (int i = 1; i <= 16; ++i) {
        // Each member is put on the roster before contact() looks it up.
        push(picker_testing::item(QStringLiteral("member%1@velmora.test").arg(i), QStringLiteral("Member number %1").arg(i)),
             QString(), QStringLiteral("m%1").arg(i));
        many << contact(QStringLiteral("member%1").arg(i));
    }
    auto* wizard = openWith(many, makeFile(dir, QStringLiteral("a.txt"), 10));
    ASSERT_TRUE(onComposeStep(wizard));
    EXPECT_EQ(recipients(wizard).size(), 16);
    // With many recipients, the card area has a nonzero minimum height and the text box is fixed
    // at 80. With one recipient the minimum is 0 and the box may grow to 380.
    EXPECT_GT(wizard->messagePage()->widgetTo->minimumHeight(), 0);
    EXPECT_EQ(wizard->messagePage()->txtMessageData->height(), 80);
    EXPECT_EQ(wizard->messagePage()->txtMessageData->maximumHeight(), 80);

    // A few recipients fit the plain area: the text box may grow.
    auto* few = openWith(contacts({"bob"}), makeFile(dir, QStringLiteral("b.txt"), 10));
    EXPECT_EQ(few->messagePage()->widgetTo->minimumHeight(), 0);
    EXPECT_EQ(few->messagePage()->txtMessageData->maximumHeight(), 380);
}

TEST_F(SendFileWizard, AContactThatCannotTakeFileMessagesIsNotARecipient)
{
    // yves is on the roster but cannot take file messages, so the compose step opens with no cards
    // and an empty selection.
    auto* wizard = openFor(QStringLiteral("yves@aim.velmora.test"));
    EXPECT_TRUE(onComposeStep(wizard));
    EXPECT_TRUE(recipients(wizard).isEmpty());
    EXPECT_TRUE(wizard->getBaseContactSelectedList().isEmpty());
}

// ------------------------------------------------------------ "Send" enabled

struct EnableCase {
    const char* name;
    const char* user;   // the one-contact form for this contact; none: contacts bob and carol
    bool file;
    const char* typed;
    bool enabled;
};

// gtest prints this name for a failing row instead of the struct's bytes.
void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class SendEnabled : public SendFileWizard, public ::testing::WithParamInterface<EnableCase>
{
};

TEST_P(SendEnabled, FollowsRecipientsFileAndText)
{
    const EnableCase& c = GetParam();
    const QString path = c.file ? makeFile(dir, QStringLiteral("a.txt"), 10) : QString();
    SendMessageSelectionController* wizard = nullptr;
    // The one-contact form opens straight on the compose step, so the file is set afterwards
    // through the controller.
    if (c.user) {
        wizard = openFor(QString::fromLatin1(c.user));
        if (c.file)
            wizard->messageController()->setFilePath(path);
    } else {
        // The list form opens on the compose step only when a file is given. Without one, Next is
        // clicked to get there.
        wizard = openWith(contacts({"bob", "carol"}), path);
        if (!c.file)
            ok(wizard)->click();
    }
    ASSERT_TRUE(onComposeStep(wizard));
    type(wizard, QString::fromUtf8(c.typed));
    // By the rows, Send needs at least one recipient and either a file or a text with a non-blank
    // character. Blanks alone enable it only beside a file.
    EXPECT_EQ(ok(wizard)->isEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendEnabled,
    ::testing::Values(EnableCase{"NothingChosen", nullptr, false, "", false},
                      EnableCase{"OnlyBlanksTyped", nullptr, false, "   ", false},
                      EnableCase{"ATextTyped", nullptr, false, " hi ", true},
                      EnableCase{"AFile", nullptr, true, "", true},
                      EnableCase{"AFileAndBlanks", nullptr, true, "  ", true},
                      EnableCase{"OneContactWithAText", "bob", false, "hi", true},
                      // yves, offline on a gateway, cannot take file-store
                      // messages: the picker does not list him and nobody
                      // would receive the send.
                      EnableCase{"NoRecipientWithAFile", "yves@aim.velmora.test", true, "", false},
                      EnableCase{"NoRecipientWithAText", "yves@aim.velmora.test", false, "hi", false}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.name); });

TEST_F(SendFileWizard, EnteringTheComposeStepWithBlanksEnablesSend)
{
    auto* wizard = openWith(contacts({"bob"}));
    ok(wizard)->click();
    type(wizard, QStringLiteral("  "));
    EXPECT_FALSE(ok(wizard)->isEnabled());
    // Blanks typed on the step leave Send disabled, yet coming back to the step through Back and
    // Next enables it with the same blanks.
    cancel(wizard)->click();
    ok(wizard)->click();
    EXPECT_TRUE(ok(wizard)->isEnabled());
}

// ------------------------------------------------------------ text limit

struct LimitCase {
    const char* name;
    const char* first;
    int limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TextLimit : public SendFileWizard, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(TextLimit, IsSetByTheFirstCharacterOnly)
{
    auto* wizard = openFor(QStringLiteral("bob"));
    desktop_ui::SendMessageTextEdit* box = wizard->messagePage()->txtMessageData;
    // Before any typing the box allows 1500.
    EXPECT_EQ(box->maximumTextLength(), 1500);
    // The first character's UTF-8 length picks the limit: 1600 for one byte, 800 for two, 533 for
    // three and 800 for four.
    type(wizard, QString::fromUtf8(GetParam().first));
    EXPECT_EQ(box->maximumTextLength(), GetParam().limit);
    // Later characters, even three-byte ones, leave the limit alone. Clearing the box does too, so
    // the x typed after it keeps the limit set by the first character.
    type(wizard, QStringLiteral("\u20ac\u20ac abc"));
    box->clear();
    type(wizard, QStringLiteral("x"));
    EXPECT_EQ(box->maximumTextLength(), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLimit,
                         ::testing::Values(LimitCase{"OneByte", "a", 1600}, LimitCase{"TwoBytes", "\xc3\xa9", 800},
                                           LimitCase{"ThreeBytes", "\xe2\x82\xac", 533},
                                           LimitCase{"FourBytes", "\xf0\x9f\x98\x80", 800}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ file dialog

TEST_F(SendFileWizard, ACancelledSecondFileDialogKeepsTheFirstFile)
{
    auto* wizard = openFor(QStringLiteral("bob"));
    const QString first = makeFile(dir, QStringLiteral("first.pdf"), 3000000);
    int dialogs = 0;
    // Queues a zero-delay timer before the click. The click opens a modal file dialog whose event
    // loop runs the timer; the timer waits for the dialog to become the active modal widget, then
    // accepts the first file or rejects. The lambda captures first and dialogs by reference, and
    // both outlive the two clicks.
    auto answerDialog = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            QFileDialog* dialog = nullptr;
            test_support::waitUntil([&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            });
            ASSERT_TRUE(dialog);
            ++dialogs;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a file to send"));
            EXPECT_EQ(dialog->nameFilters(), QStringList{"All Files (*)"});
            if (accept) {
                dialog->selectFile(first);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
    };
    answerDialog(true);
    wizard->messagePage()->btnChooseFile->click();
    ASSERT_EQ(wizard->file(), first);
    EXPECT_EQ(wizard->messagePage()->lblFileSize->text(), QStringLiteral("2.9 MB"));
    // A rejected second dialog must leave the file, its size text and Send as they were.
    answerDialog(false);
    wizard->messagePage()->btnChooseFile->click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(wizard->file(), first);
    EXPECT_EQ(wizard->messagePage()->lblFileSize->text(), QStringLiteral("2.9 MB"));
    EXPECT_TRUE(ok(wizard)->isEnabled());
}

// ------------------------------------------------------------ the upload dialog

TEST_F(SendFileWizard, OkAndCancelWhileSendingOnlyLog)
{
    ui_test::LogCapture log;
    auto* wizard = openFor(QStringLiteral("bob"));
    wizard->messageController()->setFilePath(makeFile(dir, QStringLiteral("report.pdf"), 100000));
    int finishedBack = -1;
    // The callback runs once the upload dialog is shown, while the Send click below has not yet
    // returned.
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finishedBack = back; });
        EXPECT_EQ(wizard->state(), State::SENDING);
        EXPECT_EQ(dialog->stackedWidget->currentWidget(), dialog->progressPage);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sending File/Message"));
        // While sending, the wizard's own OK and Cancel handlers only log the state (3 in the log)
        // and change nothing.
        wizard->on_buttonOKClicked();
        wizard->on_buttonCancelClicked();
        EXPECT_EQ(wizard->state(), State::SENDING);
        // The dialog's Cancel finishes it with back set, so the wizard returns to the compose
        // step.
        dialog->btnCancel->click();
    });
    ok(wizard)->click();
    EXPECT_EQ(finishedBack, 1);
    EXPECT_TRUE(onComposeStep(wizard));
    // The path is compared through QFileInfo, so its form matches what the wizard keeps.
    EXPECT_EQ(wizard->file(), QFileInfo(dir.filePath(QStringLiteral("report.pdf"))).filePath());
    EXPECT_TRUE(log.text().contains(QLatin1String("ok button clicked invalid state 3")));
    EXPECT_TRUE(log.text().contains(QLatin1String("cancel button clicked invalid state 3")));
    EXPECT_TRUE(wizard->window()->isVisible());
}

// How the user leaves a dialog whose upload is under way (the offer sent,
// not answered yet).
struct LeaveCase {
    const char* name;
    std::function<void(SendMessageProgressWidget*)> leave;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingARunningUpload : public SendFileWizard, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(LeavingARunningUpload, CancelsItAndReturnsToTheComposeStep)
{
    auto* wizard = openFor(QStringLiteral("bob"));
    const QString path = makeFile(dir, QStringLiteral("report.pdf"), 100000);
    wizard->messageController()->setFilePath(path);
    type(wizard, QStringLiteral("the report"));
    QList<bool> finished;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finished << back; });
        // The user leaves only after the offer is on the wire, so the upload is under way.
        ASSERT_TRUE(test_support::waitUntil([&] { return offersSent() == 1; }));
        GetParam().leave(dialog);
    });
    ok(wizard)->click();
    // Each way of leaving finishes the dialog exactly once, going back.
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_TRUE(onComposeStep(wizard));
    EXPECT_FALSE(wizard->progressWidget()->isVisible());
    EXPECT_EQ(wizard->file(), path);
    EXPECT_EQ(wizard->messageController()->getMessage(), QStringLiteral("the report"));
    // The store's answer to the offer comes late: nothing more goes out.
    const int sent = int(channel->sent.size());
    answer(lastSent(QStringLiteral("/protocol/si")), QString());
    // Gives the late answer time to cause traffic before the count is checked.
    test_support::waitPeriod(100);
    EXPECT_EQ(int(channel->sent.size()), sent);
    // No sent-file note is left behind either.
    EXPECT_TRUE(desktop_ui::SentFileNotice::getInstance()->notes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingARunningUpload,
    ::testing::Values(LeaveCase{"CancelButton", [](SendMessageProgressWidget* d) { d->btnCancel->click(); }},
                      LeaveCase{"Escape", [](SendMessageProgressWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
                      LeaveCase{"CloseButton", [](SendMessageProgressWidget* d) { d->close(); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// Failures shown on the message page; "OK", Escape or the close button go
// back to the compose step.
struct FailureCase {
    const char* name;
    const char* file;    // made in the folder; none: a text-only send
    qint64 fileSize;
    bool fileRemoved;    // removed after it was chosen
    int textBytes;       // a text of that many UTF-8 bytes: "a", then "€" and "a"
    const char* shown;
    bool offered;        // whether an offer went out
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureOnTheMessagePage : public SendFileWizard, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailureOnTheMessagePage, IsShownAndOkGoesBackToTheComposeStep)
{
    const FailureCase& c = GetParam();
    // Each row runs three times: way 0 leaves by OK, 1 by Escape and 2 by closing.
    for (int way = 0; way < 3; ++way) {
        auto* wizard = openFor(QStringLiteral("bob"));
        const QString path = c.file ? makeFile(dir, QString::fromLatin1(c.file), c.fileSize) : QString();
        if (c.file)
            wizard->messageController()->setFilePath(path);
        // The file is removed after setFilePath, so only the check at send time can find it gone.
        if (c.fileRemoved)
            QFile::remove(path);
        // Builds a text of exactly textBytes UTF-8 bytes: "a" (1 byte), then three-byte euros
        // while they fit, then "a" to pad. 2101 gives "a" and 700 euros (1 + 2100); 5 gives "a€a"
        // (1 + 3 + 1).
        QString text = QStringLiteral("a");
        while (text.toUtf8().size() + 3 <= c.textBytes)
            text += QStringLiteral("\u20ac");
        while (text.toUtf8().size() < c.textBytes)
            text += QStringLiteral("a");
        // The limit is raised above every first-character limit so the box does not stand in the
        // way of the long text.
        wizard->messagePage()->txtMessageData->setMaximumTextLength(5000);
        wizard->messagePage()->txtMessageData->setPlainText(text);
        QString shown;
        QList<bool> finished;
        whenDialogShown(wizard, [&, way](SendMessageProgressWidget* dialog) {
            QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finished << back; });
            // Failures show on the dialog's message page, so the text is read only once that page
            // is current.
            test_support::waitUntil([&] { return dialog->stackedWidget->currentWidget() == dialog->messagePage; });
            shown = dialog->lblMessage->text();
            if (way == 0)
                dialog->btnOk->click();
            else if (way == 1)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        ok(wizard)->click();
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << way;
        EXPECT_EQ(finished, QList<bool>{true}) << way;
        EXPECT_TRUE(onComposeStep(wizard)) << way;
        EXPECT_EQ(wizard->messageController()->getMessage(), text) << way;
        // No row sends an offer: each one fails before an offer goes out.
        EXPECT_EQ(offersSent() > 0, c.offered) << way;
        EXPECT_TRUE(desktop_ui::SentFileNotice::getInstance()->notes().isEmpty());
        // The window is closed and the channel's record cleared, so the next way counts its offers
        // from zero.
        wizard->window()->close();
        channel->sent.clear();
    }
}

// A file of 5242881 bytes (one over 5 MiB) and an empty file fail with the same size text. 2101
// text bytes fail with or without a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureOnTheMessagePage,
    ::testing::Values(
        FailureCase{"TextOverTheLimit", nullptr, 0, false, 2101, "Your message text reached the maximum length.", false},
        FailureCase{"FileWithTextOverTheLimit", "a.txt", 10, false, 2101,
                    "Your message text reached the maximum length.", false},
        FailureCase{"HiddenFile", ".notes", 10, false, 5, "You cannot send hidden files.", false},
        FailureCase{"EmptyFile", "empty.txt", 0, false, 5, "Please select a non-empty file that is 5Mb or smaller.",
                    false},
        FailureCase{"FileOverFiveMebibytes", "big.bin", 5242881, false, 5,
                    "Please select a non-empty file that is 5Mb or smaller.", false},
        FailureCase{"FileGoneSinceChosen", "gone.txt", 10, true, 5,
                    "The selected file does not exist anymore. Please choose another file.", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SendFileWizard, AStoreRefusalIsShownAndOkGoesBack)
{
    auto* wizard = openFor(QStringLiteral("bob"));
    wizard->messageController()->setFilePath(makeFile(dir, QStringLiteral("a.txt"), 10));
    QString shown;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        ASSERT_TRUE(test_support::waitUntil([&] { return offersSent() == 1; }));
        // Answers the offer as a refusal, which the dialog words with the service text.
        answer(lastSent(QStringLiteral("/protocol/si")), QString(), true);
        ASSERT_TRUE(test_support::waitUntil([&] { return dialog->stackedWidget->currentWidget() == dialog->messagePage; }));
        shown = dialog->lblMessage->text();
        // A language change clears the text shown.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(dialog, &change);
        EXPECT_TRUE(dialog->lblMessage->text().isEmpty());
        dialog->btnOk->click();
    });
    ok(wizard)->click();
    EXPECT_EQ(shown, QStringLiteral("We cannot send this message at the moment. Please try again later."));
    EXPECT_TRUE(onComposeStep(wizard));
}

TEST_F(SendFileWizard, WithoutAnUploadTheDialogSaysSoAndOkGoesBack)
{
    // Both variables are saved for restoring after the run; a null value means the variable was
    // unset.
    const QByteArray before = qgetenv("TMPDIR");
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    // Neither a temporary folder nor the cache can hold files: a plain file
    // stands in the place of both.
    const QByteArray notAFolder = makeFile(dir, QStringLiteral("not-a-folder"), 1).toUtf8();
    qputenv("TMPDIR", notAFolder);
    qputenv("XDG_CACHE_HOME", notAFolder);
    auto* wizard = openFor(QStringLiteral("bob"));
    type(wizard, QStringLiteral("hello"));
    QString shown;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        shown = dialog->lblMessage->text();
        dialog->btnOk->click();
    });
    ok(wizard)->click();
    // Restored right after the run, before the checks, so later tests see the environment as it
    // was.
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    if (cacheBefore.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cacheBefore);
    EXPECT_EQ(shown, QStringLiteral("We cannot send this message at the moment. Please try again later."));
    EXPECT_TRUE(onComposeStep(wizard));
    // With nowhere to put a file, the text-only send fails before any offer goes out.
    EXPECT_EQ(offersSent(), 0);
}

TEST_F(SendFileWizard, TheEndOfTheSessionClosesDialogAndWizardAfterTheRun)
{
    auto* wizard = openFor(QStringLiteral("bob"));
    wizard->messageController()->setFilePath(makeFile(dir, QStringLiteral("a.txt"), 10));
    QPointer<QWidget> window = wizard->window();
    QPointer<SendMessageProgressWidget> shownDialog;
    QSignalSpy finished(wizard, &SendMessageSelectionController::notifyStateChanged);
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        shownDialog = dialog;
        // The session ends while the upload dialog is up.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    });
    ok(wizard)->click();
    // The window is still here right after the run; it goes from the event loop.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(closedAfterwards(window));
    // The dialog is deleted along with the wizard's window.
    EXPECT_TRUE(shownDialog.isNull());
}

// ------------------------------------------------------------ the opener

TEST_F(SendFileWizard, TheOpenerOpensBothForms)
{
    // One call with carol and one with no contact and an empty path; each opens its own window.
    desktop_ui::OpenWindowsController::getInstance()->OpenSendMessageWindow(contact(QStringLiteral("carol")));
    desktop_ui::OpenWindowsController::getInstance()->OpenSendMessageWindow({}, QString());
    QStringList found;
    // Only visible selection windows count. Each yields its state as a number followed by its card
    // names.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<desktop_ui::ContactSelectionWindow*>(widget);
        if (!window || !window->isVisible())
            continue;
        auto* wizard = window->findChild<SendMessageSelectionController*>();
        ASSERT_TRUE(wizard);
        found << QString::number(int(wizard->state())) + QLatin1Char(' ') + recipients(wizard).join(QLatin1Char(','));
    }
    found.sort();
    // Sorted so the order of the windows does not matter: the empty form is at state 0 with no
    // cards, and the carol form is at 1 with Carol.
    EXPECT_EQ(found, (QStringList{"0 ", "1 Carol"}));
}

} // namespace
