// velmora-callpeer: one headless client of the fixture's Prosody with the
// real stack from sign-in up (scratch home and storage of its own, the call
// manager in login step 9, WAV file devices), driven by its command line:
//
//   --user U [--resource R]      sign in as U (resource "callpeer")
//   --mic FILE --speaker FILE    the microphone's and the speaker's WAV files
//   --accept                     accept every incoming call
//   --call JID                   call this full JID (a peer-to-peer contact)
//   --dtmf DIGIT --dtmf-after MS send one DTMF key this long after answer
//   --hangup-after MS            hang up this long after the call is answered
//   --wait MS                    give up after this long (default 60000; scaled
//                                by VELMORA_TEST_TIME_SCALE like the tests' waits)
//   --callstats FILE             the call-statistics report file
//   --stun HOST:PORT             the STUN server of the phone's test and gathering
//   --mic-device ID --speaker-device ID
//                                the machine's devices (by id or name) in place
//                                of the WAV files
//   --calls N                    place (with --call) or take N calls in a row,
//                                each after the previous one was released (a
//                                call not answered is placed again)
//   --roster                     sign in with the account's roster, so that
//                                calls follow their peers' presence
//   --media-timeout MS           how long an established call goes on without
//                                a sound from its peer (the client's bound
//                                when not given)
//   --signout-after MS           sign out this long after a call is answered
//
// It prints "ready" once the phone runs, "placing" and "calling" around each
// call it places, "state N" for each state change,
// "sid S lastiq I" when a call is established, "quality Q" for each quality
// the call reports,
// the rows of the account's call history ("history result|direction") and
// "done" before it signs out; the exit code is 0 when every call was
// established and released.
#include "calling/call.h"
#include "calling/callingtranslators.h"
#include "calling/callmanagerimplementation.h"
#include "calling/jingleice.h"
#include "calling/soundcontroller.h"
#include "jingle/JingleSession.h"
#include "liveclient.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanagerimplementation.h"
#include "roster/rostermanager.h"
#include "services_manager/servicesmanager.h"
#include "roster_presence/translatorgroups.h"
#include "settings/settingsmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "voice/voiceengine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The called party as a contact whose one resource takes peer-to-peer calls.
class PeerContact : public shared::ContactBase
{
public:
    explicit PeerContact(const QString& fullJid)
        : shared::ContactBase(std::make_shared<object_library::JabberId>(fullJid),
                              fullJid.section(QLatin1Char('@'), 0, 0))
    {
        updatePresence(std::make_shared<object_library::JabberId>(fullJid),
                       std::make_shared<object_library::AvailabilityData>(
                           object_library::STATUS_CHAT, QString(),
                           shared::JabberUser::VOICE_CAPABILITY | shared::JabberUser::JINGLE_V2_CAPABILITY, 0,
                           QString()));
    }
};

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

calling::SoundDevice findDevice(const std::vector<calling::SoundDevice>& devices, const QString& wanted, bool& found)
{
    for (const calling::SoundDevice& device : devices)
        if (device.getId() == wanted || device.getName() == wanted) {
            found = true;
            return device;
        }
    found = wanted.isEmpty();
    return calling::SoundDevice::DefaultDevice;
}

// The phone's sound controller on the named devices, kept as the preferred
// ones for every call.
bool useDevices(calling::CallManagerImplementation& manager, const QString& microphone, const QString& speaker)
{
    const auto controller = manager.getSoundController();
    if (!controller)
        return false;
    bool micFound = false;
    bool speakerFound = false;
    const calling::SoundDevice mic = findDevice(controller->ListMicrophones(), microphone, micFound);
    const calling::SoundDevice out = findDevice(controller->ListSpeakers(), speaker, speakerFound);
    if (!micFound || !speakerFound)
        return false;
    controller->SavePreferedSoundDevices(mic, out);
    return controller->SetSoundDevices(mic, out);
}

} // namespace

int main(int argc, char** argv)
{
    test_support::useThrowAwayHome();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* option : {"user", "resource", "mic", "speaker", "call", "dtmf", "dtmf-after", "hangup-after",
                               "wait", "callstats", "log", "stun", "mic-device", "speaker-device", "calls",
                               "media-timeout", "signout-after"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(option), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("accept")));
    parser.addOption(QCommandLineOption(QStringLiteral("roster")));
    parser.process(app);

    // The client's log with its XMPP and peer-to-peer entries, for the tests
    // that read what it wrote.
    if (parser.isSet(QStringLiteral("log"))) {
        logging::LogManager* logs = logging::LogManager::getInstance();
        logs->addDestination(logging::FILE_DESTINATION, parser.value(QStringLiteral("log")));
        logs->setCurrentLevel(logging::XMPP);
    }

    const bool machineDevices =
        parser.isSet(QStringLiteral("mic-device")) || parser.isSet(QStringLiteral("speaker-device"));
    if (!machineDevices) {
        voice::DeviceOptions devices;
        devices.wavFiles = true;
        devices.wavInput = parser.value(QStringLiteral("mic"));
        devices.wavOutput = parser.value(QStringLiteral("speaker"));
        voice::DeviceOptions::setProcessDefault(devices);
    }
    const int calls = std::max(1, parser.value(QStringLiteral("calls")).toInt());
    if (parser.isSet(QStringLiteral("media-timeout")))
        calling::Call::MEDIA_TIMEOUT = parser.value(QStringLiteral("media-timeout")).toInt();
    // As the program's "--callstats" does: each call's report goes there.
    calling::CallManager::CallStatisticsFilename = parser.value(QStringLiteral("callstats"));

    if (parser.isSet(QStringLiteral("stun")))
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, parser.value(QStringLiteral("stun")));

    if (!peers::prepareClientForProsody()) {
        say(QStringLiteral("no prosody"));
        return 2;
    }
    const QString user = parser.value(QStringLiteral("user"));
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    translator::registerCallingTranslators();
    translator::SessionIdentity::setProviders(
        [] { return session_manager::SessionManager::getInstance()->getServerDomain(); },
        [] { return session_manager::SessionManager::getInstance()->getJabberId(); });
    session_manager::LoginSequenceController::clearStepManagers();
    const QString storage = QDir::homePath() + QStringLiteral("/storage");
    QDir().mkpath(storage);
    peers::useScratchStorage(storage, user);
    if (parser.isSet(QStringLiteral("roster"))) {
        services_manager::ServicesManager::registerLoginStep();
        roster::RosterManager::registerLoginSteps();
    }
    calling::CallManagerImplementation::registerLoginStep();
    auto* manager = static_cast<calling::CallManagerImplementation*>(calling::CallManager::getInstance());

    int establishedCalls = 0;
    int releasedCalls = 0; // of the established ones
    int unansweredCalls = 0;
    bool established = false; // the current call
    // Once the media path is chosen: this end's ICE credentials, for the
    // tests that look for them where they must not be.
    const calling::CallBase* watched = nullptr;
    const auto watchPeerConnection = [&](const std::shared_ptr<calling::CallBase>& call) {
        if (!call || call.get() == watched)
            return;
        watched = call.get();
        QObject::connect(call.get(), &calling::CallBase::notifyCallQualityChanged, &app,
                         [](calling::CallBase::CallQuality quality) {
                             say(QStringLiteral("quality %1").arg(int(quality)));
                         });
        QObject::connect(call.get(), &calling::CallBase::notifyPeerConnectionEstablished, &app,
                         [manager](const QString& type, const QString& codec, int) {
                             const auto& local =
                                 static_cast<calling::JingleICE&>(manager->iceInterface()).localInformation();
                             say(QStringLiteral("peer %1 %2 ice ufrag %3 pwd %4").arg(type, codec, local.ufrag, local.pwd));
                         });
    };
    // "placing" is printed right before call(), for the set-up time (the
    // answer may already be taken while call() runs), "calling" after it.
    std::function<bool()> placeCall = [&] {
        say(QStringLiteral("placing"));
        const auto call = manager->call(std::make_shared<PeerContact>(parser.value(QStringLiteral("call"))));
        watchPeerConnection(call);
        say(call ? QStringLiteral("calling") : QStringLiteral("call refused"));
        return bool(call);
    };
    QObject::connect(manager, &calling::CallManager::notifyIncomingCall, &app,
                     [&](std::shared_ptr<calling::CallBase> call) {
                         say(QStringLiteral("incoming"));
                         watchPeerConnection(call);
                         if (parser.isSet(QStringLiteral("accept")))
                             say(QStringLiteral("accept %1").arg(call->acceptCall()));
                     });
    QObject::connect(manager, &calling::CallManager::notifyCallStatusUpdated, &app,
                     [&](calling::CallBase::CallState state, int reason) {
                         say(QStringLiteral("state %1 %2").arg(int(state)).arg(reason));
                         watchPeerConnection(manager->currentCall());
                         if (state == calling::CallBase::Established && !established) {
                             established = true;
                             ++establishedCalls;
                             const auto call = manager->currentCall();
                             // The session's id and the last request sent in it, for
                             // the tests that forge requests of the call.
                             if (const CJingleSession* session =
                                     call ? manager->phone()->SessionAt(call->getCallID()) : nullptr)
                                 say(QStringLiteral("sid %1 lastiq %2")
                                         .arg(session->SessionId(),
                                              session->LastSentIqId() ? *session->LastSentIqId() : QString()));
                             if (parser.isSet(QStringLiteral("dtmf")))
                                 QTimer::singleShot(parser.value(QStringLiteral("dtmf-after")).toInt(), &app, [&] {
                                     manager->SendDTMFEvent(static_cast<calling::CallBase::DTMFEvent>(
                                         parser.value(QStringLiteral("dtmf")).toInt()));
                                     say(QStringLiteral("dtmf sent"));
                                 });
                             if (parser.isSet(QStringLiteral("signout-after")))
                                 QTimer::singleShot(parser.value(QStringLiteral("signout-after")).toInt(), &app, [] {
                                     say(QStringLiteral("signing out"));
                                     session_manager::SessionManager::getInstance()->signOut();
                                 });
                             if (parser.isSet(QStringLiteral("hangup-after")))
                                 QTimer::singleShot(parser.value(QStringLiteral("hangup-after")).toInt(), &app,
                                                    [call] {
                                                        if (call)
                                                            call->hangup();
                                                    });
                         }
                         if (state == calling::CallBase::Released) {
                             // A call that ended before it was answered (the
                             // callee still busy with the last one) is placed
                             // again, a few times at most.
                             const bool answered = established;
                             established = false;
                             if (answered)
                                 ++releasedCalls;
                             else
                                 ++unansweredCalls;
                             if (releasedCalls >= calls || unansweredCalls > calls) {
                                 QTimer::singleShot(500, &app, &QCoreApplication::quit);
                             } else if (parser.isSet(QStringLiteral("call"))) {
                                 QTimer::singleShot(answered ? 500 : 1000, &app, [&] { placeCall(); });
                             }
                         }
                     });

    auto* session = session_manager::SessionManager::getInstance();
    const QString resource = parser.value(QStringLiteral("resource")).isEmpty()
                                 ? QStringLiteral("callpeer")
                                 : parser.value(QStringLiteral("resource"));
    if (!peers::signInAndWait(session, user, resource, 30000)) {
        say(QStringLiteral("sign-in failed"));
        return 2;
    }
    // A phone: its presence says it takes calls, so that a client that has
    // it as a contact offers to call it.
    peers::becomeAvailable(shared::JabberUser::VOICE_CAPABILITY | shared::JabberUser::JINGLE_V2_CAPABILITY);
    if (!test_support::waitUntil([&] { return manager->phone() && manager->hasReceiver(); }, 20000)) {
        say(QStringLiteral("no phone"));
        return 2;
    }
    say(QStringLiteral("ready %1").arg(session->getJabberId()->toString()));
    if (machineDevices && !useDevices(*manager, parser.value(QStringLiteral("mic-device")),
                                      parser.value(QStringLiteral("speaker-device")))) {
        say(QStringLiteral("no such device"));
        return 2;
    }
    if (parser.isSet(QStringLiteral("call")) && !placeCall())
        return 3;
    const int wait = parser.isSet(QStringLiteral("wait")) ? parser.value(QStringLiteral("wait")).toInt() : 60000;
    QTimer::singleShot(test_support::scaled(wait), &app, [] {
        say(QStringLiteral("gave up"));
        QCoreApplication::quit();
    });
    app.exec();
    // The account's call history, as sqlite3 reads it: "history result|direction".
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {storage + QLatin1Char('/')
                      + persistence::PersistenceManagerImplementation::databaseFileName(
                          session->getJabberId()->getBareJabberId()),
                  QStringLiteral("SELECT result, direction FROM callhistory;")});
    sqlite.waitForFinished(test_support::scaled(10000));
    for (const QString& row : QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        say(QStringLiteral("history ") + row);
    say(QStringLiteral("done"));
    peers::signOutAndWait(session);
    return establishedCalls == calls && releasedCalls == calls ? 0 : 1;
}
