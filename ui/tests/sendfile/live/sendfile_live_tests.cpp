// The send-file-or-message wizard against the fixture's Prosody, with the
// file store played by tests/peers/components/filestore_service.py at
// "saf.<domain>": alice's roster (bob, carol, dave) set by her second
// session (ui/tests/pickers/live/pickers-peer.py). A file reaches the store
// byte for byte for the chosen recipients while the dialog shows its
// progress, and the dialog and the wizard close a second after the end; a
// text alone arrives as "message.txt"; cancelling, a refusal, a hidden
// file, no upload and the end of the session each leave the right window.
#include "filestore_manager/filestoremanager.h"
#include "liveclient.h"
#include "liveroster.h"
#include "media_translators/filestoretranslators.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/sendmessageprogresswidget.h"
#include "ui/pickers/sendmessageselectioncontroller.h"
#include "ui/pickers/sendmessagewidget.h"
#include "ui/pickers/sentfilenotice.h"
#include "ui/shell/openwindowscontroller.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktop_ui::SendMessageProgressWidget;
using desktop_ui::SendMessageSelectionController;
using State = desktop_ui::ContactSelectionWindowController::SelectionState;

// Turns a user name into that user's address on the fixture's Prosody server, the form in which
// the store reports recipients.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

// Returns a lowercase hex digest, the same form as the store's "sha256" field that the tests
// compare it with.
QString sha256Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Alice's second session, which gives her the roster and then waits.
class RosterSession
{
public:
    // Starts the peer script in "serve" mode with the fixture's environment file and waits up to
    // 120 seconds for it to print READY.
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/pickers/live/pickers-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        // Output is gathered into m_all on every poll. READY is then found even if it arrives
        // split across reads, and output() can report all of it on failure.
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains("READY"); }, 120000);
    }
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// A user's client (components/message_peer.py) subscribed with alice both
// ways, so that she may send to it.
class Friend
{
public:
    // Starts message_peer.py for the user, asking it to befriend alice, and waits up to 120
    // seconds for READY.
    bool start(const QString& user)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // PYTHONPATH points at the components folder so the script can import the modules beside
        // it.
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        m_peer.process().setProcessEnvironment(environment);
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {peers::scriptsDir() + QStringLiteral("/components/message_peer.py"), QStringLiteral("--env"),
                      peers::prosody().envFile, QStringLiteral("--user"), user, QStringLiteral("--befriend"),
                      QStringLiteral("alice")});
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains("READY"); }, 120000);
    }
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// Runs the action once the wizard's upload dialog is shown, inside its
// modal run.
void whenDialogShown(SendMessageSelectionController* wizard, std::function<void(SendMessageProgressWidget*)> action)
{
    // The timer has no parent; it deletes itself with deleteLater once it has fired for the last
    // time.
    auto* poll = new QTimer();
    poll->setInterval(5);
    // The QPointer notices if the wizard is destroyed while polling. The timer then stops without
    // running the action.
    QPointer<SendMessageSelectionController> alive(wizard);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, alive, action] {
        SendMessageProgressWidget* dialog = alive ? alive->progressWidget() : nullptr;
        // Polling continues while the wizard lives and its dialog is not yet visible. The click
        // that starts a send returns only after the modal dialog ends, so the action can run only
        // from a timer inside that modal loop.
        if (alive && (!dialog || !dialog->isVisible()))
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog)
            action(dialog);
    });
    poll->start();
}

class SendFileLive : public ::testing::Test
{
protected:
    // Order matters: the roster session and both friends must be ready before alice signs in, so
    // that her roster and subscriptions exist at sign-in. Each failing step prints that peer's
    // output.
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());
        ASSERT_TRUE(roster.start()) << roster.output();
        ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output();
        ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.output();
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        translator::registerFilestoreTranslators();
        session = session_manager::SessionManager::getInstance();
        // Without this, notes from earlier tests would show up in the notes() checks.
        desktop_ui::SentFileNotice::getInstance()->clearNotes();
    }
    void TearDown() override
    {
        // Every window is closed and deleted first, so that nothing is still talking to the store
        // or the session while they are stopped.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.stop();
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }

    // Store options go to filestore_service.py, such as the refusal that FailureLive uses. The
    // store runs as the "saf" component.
    void startAndSignIn(const QStringList& storeOptions = {})
    {
        ASSERT_TRUE(store.start(QStringLiteral("filestore_service.py"), QStringLiteral("saf"), storeOptions));
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("sendfile")));
        // Both subscribed, so both able to take file-store messages.
        ASSERT_TRUE(test_support::waitUntil([] {
            for (const char* user : {"bob", "carol"}) {
                const auto found = contact(QString::fromLatin1(user));
                if (!found || !found->hasCapability(0x40))
                    return false;
            }
            return true;
        }, 20000));
    }
    static std::shared_ptr<roster::Contact> contact(const QString& user)
    {
        return roster::RosterManager::getInstance()->getContact(std::make_shared<object_library::JabberId>(jid(user)));
    }
    // Hands the contacts and the file to the send window, then finds the wizard among the shown
    // windows. With a file already chosen, the wizard is expected on its compose step.
    SendMessageSelectionController* open(const QStringList& users, const QString& file)
    {
        QList<std::shared_ptr<shared::ContactBase>> list;
        for (const QString& user : users)
            list << contact(user);
        desktop_ui::OpenWindowsController::getInstance()->OpenSendMessageWindow(list, file);
        return openWizard();
    }
    SendMessageSelectionController* openFor(const QString& user)
    {
        desktop_ui::OpenWindowsController::getInstance()->OpenSendMessageWindow(contact(user));
        return openWizard();
    }
    // Returns the wizard inside the first visible contact selection window, or nullptr when none
    // is shown, which the tests catch with ASSERT_TRUE.
    static SendMessageSelectionController* openWizard()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<desktop_ui::ContactSelectionWindow*>(widget);
            if (window && window->isVisible()) {
                if (auto* wizard = window->findChild<SendMessageSelectionController*>())
                    return wizard;
            }
        }
        return nullptr;
    }
    // Random bytes make the store's digest check meaningful. The size is cast to int, which holds
    // the 3,000,000 and 5,000,000 used here.
    QByteArray randomBytes(qint64 size)
    {
        QByteArray data(int(size), Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(QRandomGenerator::global()->bounded(256));
        return data;
    }
    // Writes into the test's temporary folder and returns the path. It uses EXPECT rather than
    // ASSERT because gtest's ASSERT macros only work in functions returning void.
    QString file(const QString& name, const QByteArray& data)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return path;
    }
    // Every event the store printed so far.
    QList<QJsonObject> events(int settleMs = 300)
    {
        // Sleeps settleMs so the store can print its latest events, then adds the lines read to
        // m_events, which keeps everything gathered during the test.
        test_support::waitPeriod(settleMs);
        for (const QByteArray& line : store.lines())
            m_events.append(QJsonDocument::fromJson(line).object());
        return m_events;
    }
    // A settle of 0 suits a second call right after one that already waited, as in FailureLive.
    QList<QJsonObject> ofKind(const QString& kind, int settleMs = 300)
    {
        QList<QJsonObject> list;
        for (const QJsonObject& event : events(settleMs))
            if (event.value(QStringLiteral("event")).toString() == kind)
                list.append(event);
        return list;
    }
    static QStringList recipientsOf(const QJsonObject& start)
    {
        QStringList list;
        for (const QJsonValue& address : start.value(QStringLiteral("recipients")).toArray())
            list << address.toObject().value(QStringLiteral("jid")).toString();
        return list;
    }
    // Takes its own copy of the pointer and waits up to 5 seconds, flushing deferred deletes on
    // each round, because closed windows are deleted later.
    static bool closed(QPointer<QWidget> window)
    {
        return test_support::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }, 5000);
    }

    QTemporaryDir folder;
    RosterSession roster;
    Friend bob;
    Friend carol;
    peers::Component store;
    session_manager::SessionManager* session = nullptr;
    QList<QJsonObject> m_events;
};

TEST_F(SendFileLive, AFileReachesTheStoreForBobAndCarolAndTheWindowsCloseASecondAfterTheEnd)
{
    startAndSignIn();
    // For a 3,000,000-byte file the dialog shows the total as 2.9 MB and half of it as 1.4 MB.
    // That fits 1 MB = 1,048,576 bytes: 2.86 and 1.43, rounded.
    const QByteArray data = randomBytes(3000000);
    const QString path = file(QStringLiteral("holiday photos.bin"), data);
    // The recipients are chosen as carol then bob, yet the store's start lists bob first.
    auto* wizard = open({QStringLiteral("carol"), QStringLiteral("bob")}, path);
    ASSERT_TRUE(wizard);
    // Giving a file up front puts the wizard straight on its compose step, with OK enabled.
    ASSERT_EQ(wizard->state(), State::SECOND_PAGE);
    ASSERT_TRUE(wizard->window()->buttonOK->isEnabled());
    QPointer<QWidget> window = wizard->window();

    QString atHalf;
    bool cancelEnabledAtEnd = true;
    bool cancelShownAfterEnd = true;
    QList<bool> finished;
    qint64 endedAt = -1;
    qint64 finishedAt = -1;
    QElapsedTimer clock;
    clock.start();
    // The hooks are installed from inside the modal run, before any progress, because the click
    // below returns only after that run ends.
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        // The label is set before the bar.
        QObject::connect(dialog->progressBar, &QProgressBar::valueChanged, dialog, [&, dialog](int value) {
            if (value == 50)
                atHalf = dialog->lblProgress->text();
        });
        // Read once the dialog has handled the step.
        QObject::connect(
            dialog->progressBar, &QProgressBar::valueChanged, dialog,
            [&, dialog](int value) {
                if (value == 100)
                    cancelEnabledAtEnd = dialog->btnCancel->isEnabled();
            },
            Qt::QueuedConnection);
        // The end of the upload is taken from SentFileNotice's signal. The zero-delay timer reads
        // the cancel button after the dialog has reacted to that end.
        QObject::connect(desktop_ui::SentFileNotice::getInstance(), &desktop_ui::SentFileNotice::notifyFileMessageSent,
                         dialog, [&, dialog] {
                             endedAt = clock.elapsed();
                             QTimer::singleShot(0, dialog, [&, dialog] { cancelShownAfterEnd = dialog->btnCancel->isVisible(); });
                         });
        // back is false for a finish that moves on; the cancel and failure tests expect true, a
        // return to the compose step.
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) {
            finishedAt = clock.elapsed();
            finished << back;
        });
    });
    wizard->window()->buttonOK->click();

    EXPECT_EQ(atHalf, QStringLiteral("Sending... 1.4 MB of 2.9 MB."));
    EXPECT_FALSE(cancelEnabledAtEnd);
    EXPECT_FALSE(cancelShownAfterEnd);
    EXPECT_EQ(finished, QList<bool>{false});
    ASSERT_GE(endedAt, 0);
    // The dialog should finish a second after the end: at least 900 ms later, and at most 2,500 ms
    // as adjusted by test_support::scaled.
    EXPECT_GE(finishedAt - endedAt, 900);
    EXPECT_LE(finishedAt - endedAt, test_support::scaled(2500));
    EXPECT_TRUE(closed(window));

    // Exactly one upload was offered and closed, and its digest matches the bytes written, so the
    // file arrived whole.
    const QList<QJsonObject> starts = ofKind(QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().value(QStringLiteral("name")).toString(), QStringLiteral("holiday photos.bin"));
    EXPECT_EQ(recipientsOf(starts.first()), (QStringList{jid("bob"), jid("carol")}));
    const QList<QJsonObject> closes = ofKind(QStringLiteral("close"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.first().value(QStringLiteral("sha256")).toString(), sha256Of(data));
    const QString id = starts.first().value(QStringLiteral("id")).toString();
    EXPECT_FALSE(id.isEmpty());
    // The note joins the recipients with commas, then adds the path and the store's id, separated
    // by bars.
    EXPECT_EQ(desktop_ui::SentFileNotice::getInstance()->notes(),
              QStringList{jid("bob") + QLatin1Char(',') + jid("carol") + QLatin1Char('|') + path + QLatin1Char('|') + id});
}

// A text alone goes as "message.txt" holding the text; a long one cut at a
// character boundary, a too long one not at all.
struct TextCase {
    const char* name;
    // The text is asciiBefore 'a's, then the UTF-8 bytes of middle, then asciiAfter 'b's.
    // storedBytes is how many of its UTF-8 bytes the store should receive.
    int asciiBefore;
    const char* middle;
    int asciiAfter;
    int storedBytes;  // -1: refused, nothing offered
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextAlone : public SendFileLive, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(TextAlone, ArrivesAsMessageTxt)
{
    const TextCase& c = GetParam();
    startAndSignIn();
    const QString text = QString(c.asciiBefore, QLatin1Char('a')) + QString::fromUtf8(c.middle)
                         + QString(c.asciiAfter, QLatin1Char('b'));
    auto* wizard = openFor(QStringLiteral("bob"));
    ASSERT_TRUE(wizard);
    // Raising the editor's limit to 5000 lets the 2101-character text in, so the limit under test
    // is the one applied when sending.
    wizard->messagePage()->txtMessageData->setMaximumTextLength(5000);
    wizard->messagePage()->txtMessageData->setPlainText(text);
    QPointer<QWidget> window = wizard->window();
    QString shown;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        // For a refusal the action records the dialog's message and presses OK. Otherwise it does
        // nothing and the upload runs.
        if (c.storedBytes < 0) {
            shown = dialog->lblMessage->text();
            dialog->btnOk->click();
        }
    });
    wizard->window()->buttonOK->click();
    if (c.storedBytes < 0) {
        EXPECT_EQ(shown, QStringLiteral("Your message text reached the maximum length."));
        // A refused text leaves the wizard on the compose step, and a 1-second wait shows that no
        // start reached the store.
        EXPECT_EQ(wizard->state(), State::SECOND_PAGE);
        EXPECT_TRUE(ofKind(QStringLiteral("start"), 1000).isEmpty());
        return;
    }
    EXPECT_TRUE(closed(window));
    const QList<QJsonObject> starts = ofKind(QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().value(QStringLiteral("name")).toString(), QStringLiteral("message.txt"));
    EXPECT_TRUE(starts.first().value(QStringLiteral("message")).toBool());
    EXPECT_EQ(recipientsOf(starts.first()), QStringList{jid("bob")});
    // The store's "desc" carries the text. Comparing it with the first storedBytes of the UTF-8
    // shows where the cut fell.
    const QByteArray stored = text.toUtf8().left(c.storedBytes);
    EXPECT_EQ(starts.first().value(QStringLiteral("desc")).toString().toUtf8(), stored);
    const QList<QJsonObject> closes = ofKind(QStringLiteral("close"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.first().value(QStringLiteral("sha256")).toString(), sha256Of(stored));
    const QStringList notes = desktop_ui::SentFileNotice::getInstance()->notes();
    ASSERT_EQ(notes.size(), 1);
    // A text alone has no file, so the path between the two bars is empty.
    EXPECT_TRUE(notes.first().startsWith(jid("bob") + QStringLiteral("||"))) << notes.first().toStdString();
}

// In ThreeByteCharacterAcrossByte2000 the text is 2,041 bytes, and the three-byte character
// occupies bytes 1998 to 2000. A cut inside it drops the whole character and keeps the 1,998 'a's.
// Bytes2101 is 2,101 ASCII bytes and is refused outright.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextAlone,
    ::testing::Values(TextCase{"Short", 3, " Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80 <b>&", 0, 29},
                      TextCase{"ThreeByteCharacterAcrossByte2000", 1998, "\xe2\x82\xac", 40, 1998},
                      TextCase{"Bytes2101", 2101, "", 0, -1}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Cancelling part way: the store gets no further block and no close, the
// wizard is back on its compose step with the file and the text.
struct CancelCase {
    const char* name;
    std::function<void(SendMessageProgressWidget*)> leave;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelPartWay : public SendFileLive, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(CancelPartWay, StopsTheUploadAndReturnsToTheComposeStep)
{
    startAndSignIn();
    // 5,000,000 bytes leave time to act while the upload is part way.
    const QString path = file(QStringLiteral("big.bin"), randomBytes(5000000));
    auto* wizard = openFor(QStringLiteral("carol"));
    ASSERT_TRUE(wizard);
    // The file is set after opening the window for a contact, and text is typed, so the test can
    // check that both survive the cancel.
    wizard->messageController()->setFilePath(path);
    QTest::keyClicks(wizard->messagePage()->txtMessageData, QStringLiteral("for you"));
    QList<bool> finished;
    int progressAtCancel = -1;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finished << back; });
        QObject::connect(dialog->progressBar, &QProgressBar::valueChanged, dialog, [&, dialog](int value) {
            // Acts once, at the first value of 10 or more. The zero-delay timer runs leave outside
            // the valueChanged handler, after the dialog has processed that step.
            if (value >= 10 && progressAtCancel < 0) {
                progressAtCancel = value;
                QTimer::singleShot(0, dialog, [dialog] { GetParam().leave(dialog); });
            }
        });
    });
    wizard->window()->buttonOK->click();
    EXPECT_GE(progressAtCancel, 10);
    // A cancel finishes with back set to true, returning to the compose step.
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(wizard->state(), State::SECOND_PAGE);
    EXPECT_EQ(wizard->file(), path);
    EXPECT_EQ(wizard->messageController()->getMessage(), QStringLiteral("for you"));
    // Blocks are counted twice, a second apart. Equal counts show that no block arrived after the
    // cancel; fewer than 5,000,000 / 4096 = 1220 shows the upload stopped short.
    const int blocks = int(ofKind(QStringLiteral("data"), 1000).size());
    EXPECT_EQ(int(ofKind(QStringLiteral("data"), 1000).size()), blocks);
    EXPECT_LT(blocks, 5000000 / 4096);
    // The settle is 0 because the previous call already waited.
    EXPECT_TRUE(ofKind(QStringLiteral("close"), 0).isEmpty());
    EXPECT_TRUE(desktop_ui::SentFileNotice::getInstance()->notes().isEmpty());
}

// Both ways out, the Cancel button and Escape on the dialog, must have the same effect.
INSTANTIATE_TEST_SUITE_P(
    Ways, CancelPartWay,
    ::testing::Values(CancelCase{"CancelButton", [](SendMessageProgressWidget* d) { d->btnCancel->click(); }},
                      CancelCase{"Escape", [](SendMessageProgressWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Failures: the text on the message page, OK back to the compose step.
struct FailureCase {
    const char* name;
    const char* storeOption;  // given to the store, if any
    const char* fileName;     // none: a text alone
    // brokenTemporaryFolder points TMPDIR and XDG_CACHE_HOME at a plain file during the send.
    // offered tells whether the store should see a start or a refusal.
    bool brokenTemporaryFolder;
    const char* shown;
    bool offered;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureLive : public SendFileLive, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailureLive, IsShownAndOkGoesBack)
{
    const FailureCase& c = GetParam();
    QStringList options;
    // The store is told to refuse a start, with the case's option following --refuse-start.
    if (c.storeOption)
        options << QStringLiteral("--refuse-start") << QString::fromLatin1(c.storeOption);
    startAndSignIn(options);
    auto* wizard = openFor(QStringLiteral("bob"));
    ASSERT_TRUE(wizard);
    if (c.fileName)
        wizard->messageController()->setFilePath(file(QString::fromLatin1(c.fileName), "some bytes"));
    QTest::keyClicks(wizard->messagePage()->txtMessageData, QStringLiteral("see this"));
    // The old values are saved so the variables can be restored afterwards, or unset if they were
    // not set before.
    const QByteArray before = qgetenv("TMPDIR");
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    if (c.brokenTemporaryFolder) {
        // Neither the temporary folder nor the cache can hold the text.
        const QByteArray notAFolder = file(QStringLiteral("not-a-folder"), "x").toUtf8();
        qputenv("TMPDIR", notAFolder);
        qputenv("XDG_CACHE_HOME", notAFolder);
    }
    QString shown;
    QList<bool> finished;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finished << back; });
        // Waits up to 20 seconds for the dialog to reach its message page, since the failure may
        // come from the store after the upload was offered.
        EXPECT_TRUE(test_support::waitUntil([&] { return dialog->stackedWidget->currentWidget() == dialog->messagePage; },
                                            20000));
        shown = dialog->lblMessage->text();
        dialog->btnOk->click();
    });
    wizard->window()->buttonOK->click();
    // The variables are restored only after the click returns, that is, after the modal run in
    // which the send needed the broken folders.
    if (c.brokenTemporaryFolder) {
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
        if (cacheBefore.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", cacheBefore);
    }
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(wizard->state(), State::SECOND_PAGE);
    EXPECT_EQ(wizard->messageController()->getMessage(), QStringLiteral("see this"));
    // The store records a send either as a start or, when refusing, as a "refused" event. In the
    // cases where offered is false, it must see neither.
    EXPECT_EQ(!ofKind(QStringLiteral("start"), 500).isEmpty() || !ofKind(QStringLiteral("refused"), 0).isEmpty(),
              c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureLive,
    ::testing::Values(FailureCase{"StoreRefusesTheStart", "forbidden", "a.txt", false,
                                  "We cannot send this message at the moment. Please try again later.", true},
                      FailureCase{"HiddenFile", nullptr, ".notes", false, "You cannot send hidden files.", false},
                      FailureCase{"NoUpload", nullptr, nullptr, true,
                                  "We cannot send this message at the moment. Please try again later.", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SendFileLive, SigningOutDuringTheUploadClosesDialogAndWizard)
{
    startAndSignIn();
    auto* wizard = openFor(QStringLiteral("bob"));
    ASSERT_TRUE(wizard);
    wizard->messageController()->setFilePath(file(QStringLiteral("big.bin"), randomBytes(5000000)));
    QPointer<QWidget> window = wizard->window();
    QPointer<SendMessageProgressWidget> shown;
    QList<bool> finished;
    bool signingOut = false;
    whenDialogShown(wizard, [&](SendMessageProgressWidget* dialog) {
        shown = dialog;
        QObject::connect(dialog, &SendMessageProgressWidget::notifyFinished, [&](bool back) { finished << back; });
        QObject::connect(dialog->progressBar, &QProgressBar::valueChanged, dialog, [&](int value) {
            // Signs out once, at the first value of 5 or more. The zero-delay timer makes it run
            // outside the handler.
            if (value >= 5 && !signingOut) {
                signingOut = true;
                QTimer::singleShot(0, [&] { session->signOut(); });
            }
        });
    });
    wizard->window()->buttonOK->click();
    // Signing out closes the dialog without a finish signal, unlike a cancel or a failure.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(closed(window));
    EXPECT_TRUE(shown.isNull());
    // After a 500 ms wait, the absence of a close shows the store never saw the upload completed.
    EXPECT_TRUE(ofKind(QStringLiteral("close"), 500).isEmpty());
}

} // namespace
