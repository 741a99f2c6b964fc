// The call window on a real call: this client signed in as bob at the
// fixture's Prosody with the call manager (WAV file sound devices), and alice
// as a velmora-callpeer process or carol as a slixmpp client, and the
// service's voicemail played by the scripted call component. alice calls and
// bob answers in the window: its duration runs, the speaker slider reaches
// the sound controller, alice hangs up and the window ends the call and
// closes; bob's Decline ends the ringing and sends alice's call on to
// voicemail; bob calls alice from the window and she hangs up; carol turns
// bob's call down, voicemail does too, and the window says the call was
// declined.
#include "calling/call.h"
#include "calling/callingtranslators.h"
#include "calling/callmanagerimplementation.h"
#include "calling/soundcontroller.h"
#include "jinglepeer.h"
#include "liveclient.h"
#include "peers.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanagerimplementation.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "testhome.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/linux/simplecalldialogcontroller.h"
#include "ui/calls/simplecalldialog.h"
#include "uitestsupport.h"
#include "voice/voiceengine.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::CallWindowManager;
using desktop_ui::SimpleCallDialog;

namespace {

QString str(const QJsonObject& object, const char* key)
{
    return object.value(QString::fromLatin1(key)).toString();
}

// A velmora-callpeer process; killed and reaped when it goes, whatever
// happened.
class CallPeer
{
public:
    ~CallPeer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(test_support::scaled(5000));
        }
    }
    void start(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(test_support::buildPath(QStringLiteral(VELMORA_CALLPEER)), arguments);
    }
    QString output()
    {
        m_all += QString::fromUtf8(process.readAllStandardOutput());
        return m_all;
    }
    bool waitFor(const QString& text, int timeoutMs)
    {
        return test_support::waitUntil([&] { return output().contains(text); }, timeoutMs);
    }
    // The word after the first occurrence of the text (the peer's log
    // entries may share its lines).
    QString wordAfter(const QString& text)
    {
        const auto match =
            QRegularExpression(QRegularExpression::escape(text) + QStringLiteral("(\\S+)")).match(output());
        return match.hasMatch() ? match.captured(1) : QString();
    }
    std::string report()
    {
        return (output() + QStringLiteral("\n--- stderr ---\n")
                + QString::fromUtf8(process.readAllStandardError()).right(4000))
            .toStdString();
    }
    QProcess process;

private:
    QString m_all;
};

// A party outside the roster whose one resource takes peer-to-peer calls,
// with a picture holder as the call window needs.
class PeerContact : public shared::ContactBase
{
public:
    PeerContact(const QString& fullJid, const QString& name)
        : shared::ContactBase(std::make_shared<object_library::JabberId>(fullJid), name, nullptr,
                              std::make_shared<shared::AvatarBase>(std::make_shared<object_library::JabberId>(fullJid), 0))
    {
        updatePresence(std::make_shared<object_library::JabberId>(fullJid),
                       std::make_shared<object_library::AvailabilityData>(
                           object_library::STATUS_CHAT, QString(),
                           shared::JabberUser::VOICE_CAPABILITY | shared::JabberUser::JINGLE_V2_CAPABILITY, 0,
                           QString()));
    }
};

bool makeTone(const QString& file, int frequency)
{
    return QProcess::execute(QStringLiteral("sox"),
                             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), file,
                              QStringLiteral("synth"), QStringLiteral("60"), QStringLiteral("sine"),
                              QString::number(frequency), QStringLiteral("vol"), QStringLiteral("0.3")})
           == 0;
}

class CallWindowLive : public ::testing::Test
{
protected:
    // bob signs in once for the whole suite; each case checks that he did.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_ready = false;
        if (settings_test::testHome().isEmpty() || !makeTone(s_dir->filePath(QStringLiteral("bob-mic.wav")), 440)
            || !makeTone(s_dir->filePath(QStringLiteral("alice-mic.wav")), 660)) {
            s_problem = "no test home or no sox";
            return;
        }
        voice::DeviceOptions devices;
        devices.wavFiles = true;
        devices.wavInput = s_dir->filePath(QStringLiteral("bob-mic.wav"));
        devices.wavOutput = s_dir->filePath(QStringLiteral("bob-speaker.wav"));
        voice::DeviceOptions::setProcessDefault(devices);
        if (!peers::prepareClientForProsody()) {
            s_problem = "the prosody fixture is not running";
            return;
        }
        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerCallingTranslators();
        translator::SessionIdentity::setProviders(
            [] { return session_manager::SessionManager::getInstance()->getServerDomain(); },
            [] { return session_manager::SessionManager::getInstance()->getJabberId(); });
        session_manager::LoginSequenceController::clearStepManagers();
        s_storage = s_dir->filePath(QStringLiteral("storage"));
        QDir().mkpath(s_storage);
        peers::useScratchStorage(s_storage, QStringLiteral("bob"));
        calling::CallManagerImplementation::registerLoginStep();
        auto* session = session_manager::SessionManager::getInstance();
        if (!peers::signInAndWait(session, QStringLiteral("bob"), QStringLiteral("callwindow"), 60000)) {
            s_problem = "bob could not sign in";
            return;
        }
        peers::becomeAvailable();
        auto* manager = implementation();
        if (!test_support::waitUntil([&] { return manager->phone() && manager->hasReceiver(); }, 40000)) {
            s_problem = "bob's phone did not start";
            return;
        }
        s_bob = session->getJabberId()->toString();
        // As the main window does once the session is established.
        CallWindowManager::getInstance();
        // Questions are answered as a user who wants the call would.
        CallWindowManager::setAsker([](const CallWindowManager::Box& box) {
            s_boxes << box.title;
            if (box.title == QLatin1String("Connection  Problem"))
                return 0; // "Yes": start anyway
            if (box.title == QLatin1String("Audio Problem"))
                return 1; // "No": go on with the default devices
            return -1;
        });
        CallWindowManager::setTimerIntervals(1000, 400);
        s_ready = true;
    }

    static void TearDownTestSuite()
    {
        CallWindowManager::getInstance()->closeCallWindow();
        test_support::processEventsFor(200);
        peers::signOutAndWait(session_manager::SessionManager::getInstance());
        session_manager::LoginSequenceController::clearStepManagers();
        CallWindowManager::setAsker(nullptr);
        CallWindowManager::setTimerIntervals(1000, 5000);
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_problem;
        s_boxes.clear();
    }

    void TearDown() override
    {
        if (auto* controller = windows()->dialogController()) {
            QPointer<SimpleCallDialog> window = controller->view();
            windows()->closeCallWindow();
            test_support::waitUntil([&] { return window.isNull(); }, 10000);
        }
        // The phone is free again before the next case calls.
        test_support::waitUntil([] { auto c = implementation()->currentCall(); return !c || !c->isCallInProgress(); },
                                20000);
        carol.stop();
        voicemail.stop();
    }

    static calling::CallManagerImplementation* implementation()
    {
        return static_cast<calling::CallManagerImplementation*>(calling::CallManager::getInstance());
    }
    static CallWindowManager* windows() { return CallWindowManager::getInstance(); }
    static desktop_ui::SimpleCallDialogController* controller() { return windows()->dialogController(); }
    static SimpleCallDialog* view() { return controller() ? controller()->view() : nullptr; }

    // alice's callpeer process with her own tone.
    void startAlice(CallPeer& alice, const QStringList& more)
    {
        QStringList arguments{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--mic"),
                              s_dir->filePath(QStringLiteral("alice-mic.wav")), QStringLiteral("--speaker"),
                              s_dir->filePath(QStringLiteral("alice-speaker.wav")), QStringLiteral("--wait"),
                              QStringLiteral("90000")};
        alice.start(arguments + more);
    }

    // Rows of bob's call history, as sqlite3 reads them: "result|direction".
    static QStringList history()
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {s_storage + QLatin1Char('/')
                          + persistence::PersistenceManagerImplementation::databaseFileName(
                              session_manager::SessionManager::getInstance()->getJabberId()->getBareJabberId()),
                      QStringLiteral("SELECT result, direction FROM callhistory;")});
        sqlite.waitForFinished(test_support::scaled(10000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits until the window shows alice's ringing call.
    void waitForIncomingWindow()
    {
        ASSERT_TRUE(test_support::waitUntil([] { return view() && view()->isVisible(); }, 60000))
            << "no incoming call window";
        EXPECT_EQ(view()->windowTitle(), QStringLiteral("Incoming call (Ringing...)"));
        EXPECT_EQ(view()->stkCallDirection->currentWidget(), view()->pagIncomming);
        EXPECT_TRUE(view()->btnYes->isVisible());
        EXPECT_TRUE(view()->btnNo->isVisible());
        EXPECT_EQ(view()->btnYes->text(), QStringLiteral("Accept"));
        EXPECT_EQ(view()->btnNo->text(), QStringLiteral("Decline"));
    }

    static QTemporaryDir* s_dir;
    static QString s_storage;
    static QString s_bob;
    static bool s_ready;
    static const char* s_problem;
    static QStringList s_boxes;
    phone_harness::JinglePeer carol;
    peers::Component voicemail;
};

QTemporaryDir* CallWindowLive::s_dir = nullptr;
QString CallWindowLive::s_storage;
QString CallWindowLive::s_bob;
bool CallWindowLive::s_ready = false;
const char* CallWindowLive::s_problem = "not set up";
QStringList CallWindowLive::s_boxes;

const QRegularExpression kRunning(QStringLiteral("^\\d\\d:\\d\\d$"));

TEST_F(CallWindowLive, BobAnswersAlicesCallSeesItsDurationAndItsEnd)
{
    const int rowsBefore = history().size();
    CallPeer alice;
    startAlice(alice, {QStringLiteral("--call"), s_bob, QStringLiteral("--hangup-after"), QStringLiteral("5000")});
    ASSERT_NO_FATAL_FAILURE(waitForIncomingWindow()) << alice.report();
    ui_test::saveScreenshot(view(), QStringLiteral("callwindow-live-incoming.png"));

    QPointer<SimpleCallDialog> window = view();
    QTest::mouseClick(view()->btnYes, Qt::LeftButton);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallStatus->text() == QLatin1String("Calling"); }, 30000))
        << alice.report();
    EXPECT_EQ(window->stkCallDirection->currentWidget(), window->pagOutgoing);
    EXPECT_TRUE(window->btnHang->isEnabled());
    // A second call meanwhile is refused with the box, and this one goes on.
    EXPECT_FALSE(windows()->startNewSingleCall(std::make_shared<PeerContact>(
        peers::prosody().jid(QStringLiteral("carol")) + QStringLiteral("/phone"), QStringLiteral("Carol"))));
    // (The device check is passed over while a call runs; the fixture's
    // network check may ask first.)
    ASSERT_FALSE(s_boxes.isEmpty());
    EXPECT_EQ(s_boxes.last(), QStringLiteral("Calling Error."));
    EXPECT_FALSE(s_boxes.contains(QStringLiteral("Audio Problem")));
    EXPECT_EQ(view(), window.data());
    EXPECT_EQ(window->lblCallStatus->text(), QStringLiteral("Calling"));
    EXPECT_EQ(window->labelRecipientName->text(), QStringLiteral("alice"));
    // The duration runs: it shows and moves on.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallTime->isVisible() && window->lblCallTime->text() != QLatin1String("00:00"); },
        15000));
    const QString first = window->lblCallTime->text();
    EXPECT_TRUE(kRunning.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(test_support::waitUntil([&] { return window && window->lblCallTime->text() != first; }, 10000));

    // The speaker slider, released at 200, sets the sound controller's speaker.
    calling::SoundController* sound = implementation()->getSoundController();
    ASSERT_NE(sound, nullptr);
    window->sliderSpeakerVol->setValue(200);
    EXPECT_EQ(sound->GetVolume(calling::SoundController::SPEAKER), 200);
    ui_test::saveScreenshot(window, QStringLiteral("callwindow-live-running.png"));

    // alice hangs up 5 s after the answer.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallStatus->text() == QLatin1String("Call ended"); }, 30000))
        << alice.report();
    const QString ended = window->lblCallTime->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(00:0[4-9]\\)$")).match(ended).hasMatch()) << ended.toStdString();
    EXPECT_FALSE(window->btnHang->isEnabled());
    // bob took part: the window closes by itself after the (shortened) delay.
    EXPECT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 15000));
    EXPECT_EQ(controller(), nullptr);

    ASSERT_TRUE(alice.process.waitForFinished(test_support::scaled(60000))) << alice.report();
    EXPECT_EQ(alice.process.exitCode(), 0) << alice.report();
    EXPECT_TRUE(test_support::waitUntil([&] { return history().size() == rowsBefore + 1; }, 10000))
        << history().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(s_boxes.count(QStringLiteral("Calling Error.")), 1);
}

TEST_F(CallWindowLive, BobsDeclineEndsTheRingingAndAlicesCallGoesToVoicemail)
{
    ASSERT_TRUE(voicemail.start(QStringLiteral("call_service.py"), QStringLiteral("voicemail")));
    CallPeer alice;
    startAlice(alice, {QStringLiteral("--call"), s_bob, QStringLiteral("--hangup-after"), QStringLiteral("1000")});
    ASSERT_NO_FATAL_FAILURE(waitForIncomingWindow()) << alice.report();
    QPointer<SimpleCallDialog> window = view();
    QTest::mouseClick(view()->btnNo, Qt::LeftButton);
    // bob's window leaves the ringing look at once.
    EXPECT_TRUE(window.isNull() || window->stkCallDirection->currentWidget() != window->pagIncomming);
    // alice's call, turned down while ringing, goes on to bob's voicemail,
    // which answers; she hangs up a second later.
    EXPECT_TRUE(alice.waitFor(QStringLiteral("state 1 "), 30000)) << alice.report();
    EXPECT_FALSE(voicemail.waitForLine("\"initiate\"", 30000).isEmpty());
    EXPECT_TRUE(alice.waitFor(QStringLiteral("state 3 "), 30000)) << alice.report();
    ASSERT_TRUE(alice.process.waitForFinished(test_support::scaled(60000))) << alice.report();
    // bob acted on the call: its window ends and closes by itself.
    EXPECT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 15000));
}

TEST_F(CallWindowLive, BobCallsAliceFromTheWindowAndSheHangsUp)
{
    CallPeer alice;
    startAlice(alice, {QStringLiteral("--accept"), QStringLiteral("--hangup-after"), QStringLiteral("4000")});
    ASSERT_TRUE(alice.waitFor(QStringLiteral("ready "), 60000)) << alice.report();
    const QString aliceJid = alice.wordAfter(QStringLiteral("ready "));
    ASSERT_FALSE(aliceJid.isEmpty()) << alice.report();

    ASSERT_TRUE(windows()->startNewSingleCall(std::make_shared<PeerContact>(aliceJid, QStringLiteral("Alice"))))
        << s_boxes.join(QLatin1Char(',')).toStdString();
    QPointer<SimpleCallDialog> window = view();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->labelRecipientName->text(), QStringLiteral("Alice"));
    EXPECT_EQ(window->stkCallDirection->currentWidget(), window->pagOutgoing);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallStatus->text() == QLatin1String("Calling"); }, 30000))
        << alice.report();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Calling"));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallTime->isVisible() && window->lblCallTime->text() != QLatin1String("00:00"); },
        15000));
    // The far end hangs up.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallStatus->text() == QLatin1String("Call ended"); }, 30000))
        << alice.report();
    const QString ended = window->lblCallTime->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(00:0[3-9]\\)$")).match(ended).hasMatch()) << ended.toStdString();
    // A normal end: no message and no Details.
    EXPECT_TRUE(window->lblErrorMessage->text().isEmpty()) << window->lblErrorMessage->text().toStdString();
    EXPECT_FALSE(window->btnDetails->isVisible());
    EXPECT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 15000));
    ASSERT_TRUE(alice.process.waitForFinished(test_support::scaled(60000))) << alice.report();
    EXPECT_EQ(alice.process.exitCode(), 0) << alice.report();
}

TEST_F(CallWindowLive, CarolAndHerVoicemailTurnBobsCallDownAndTheWindowSaysSo)
{
    ASSERT_TRUE(voicemail.start(QStringLiteral("call_service.py"), QStringLiteral("voicemail"),
                                {QStringLiteral("--decline")}));
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    ASSERT_TRUE(windows()->startNewSingleCall(std::make_shared<PeerContact>(carol.fullJid(), QStringLiteral("Carol"))))
        << s_boxes.join(QLatin1Char(',')).toStdString();
    QPointer<SimpleCallDialog> window = view();
    ASSERT_TRUE(window);
    const QJsonObject offer = carol.waitForIq(
        [](const QJsonObject& iq) { return str(iq, "action") == QLatin1String("session-initiate"); }, 30000);
    ASSERT_FALSE(offer.isEmpty()) << carol.output().toStdString();
    // Every status the window shows, as it relays each refresh.
    QStringList statuses;
    QObject context;
    QObject::connect(windows(), &CallWindowManager::notifyCallStatusUpdated, &context, [&] {
        if (window && (statuses.isEmpty() || statuses.last() != window->lblCallStatus->text()))
            statuses << window->lblCallStatus->text();
    });
    ASSERT_TRUE(carol.send(QStringLiteral("<iq to='%1' id='no-thanks' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' "
                                          "action='session-terminate' initiator='%2' sid='%3'><reason><condition>"
                                          "<decline/></condition></reason></jingle></iq>")
                               .arg(str(offer, "from"), str(offer, "initiator"), str(offer, "sid"))));
    // The call goes on to carol's voicemail, which turns it down too.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window && window->lblCallStatus->text() == QLatin1String("Call declined"); },
        30000))
        << statuses.join(QLatin1String(" | ")).toStdString();
    // The voicemail was asked, and turned the call down; the window said so
    // while it asked.
    EXPECT_FALSE(voicemail.waitForLine("\"initiate\"", 10000).isEmpty());
    EXPECT_TRUE(statuses.contains(QStringLiteral("Connecting to Voicemail...")))
        << statuses.join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(window->lblErrorMessage->text(), QStringLiteral("The operator declined the call"));
    EXPECT_TRUE(window->frmBuyCredit->isVisible());
    EXPECT_FALSE(window->stkCallDirection->isVisible());
    EXPECT_EQ(window->lblCallStatus->property("style").toString(), QStringLiteral("error"));
    // A declined call stays on its message until bob closes the window.
    test_support::waitPeriod(1000);
    EXPECT_FALSE(window.isNull());
    ui_test::saveScreenshot(window, QStringLiteral("callwindow-live-declined.png"));
}

} // namespace
