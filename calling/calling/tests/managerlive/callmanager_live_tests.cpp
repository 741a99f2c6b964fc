// The call manager signed in at the fixture's Prosody through the login
// sequence (step 9), on WAV file devices: the phone starts after the STUN
// test, a caller rings through notifyIncomingCall, a second caller finds the
// line busy, and sign-out takes the receiver off the command bus; the echo
// test is carried by the scripted Jingle component; an offer rings only in
// its sender's own name, unless a call component of the service sent it.
#include "calling/call.h"
#include "calling/callingtranslators.h"
#include "calling/callmanagerimplementation.h"
#include "calling/fakecontact.h"
#include "jinglepeer.h"
#include "liveclient.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "voice/voiceengine.h"
#include "voice/wavfile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using calling::CallBase;
using calling::CallManagerImplementation;
using phone_harness::JinglePeer;

QString str(const QJsonObject& object, const char* key)
{
    return object.value(QString::fromLatin1(key)).toString();
}

QString offer(const QString& to, const QString& initiator, const QString& id, const QString& sid)
{
    return QStringLiteral(
               "<iq to='%1' id='%3' type='set'>"
               "<jingle xmlns='urn:xmpp:tmp:jingle' action='session-initiate' initiator='%2' sid='%4'>"
               "<content creator='initiator' name='%2' senders='both'>"
               "<description xmlns='urn:xmpp:tmp:jingle:apps:rtp' media='audio'>"
               "<payload-type id='0' name='PCMU' clockrate='8000'/></description>"
               "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' pwd='peer-password-of-22chr' ufrag='peer'>"
               "<candidate component='1' foundation='1' generation='0' id='c1' ip='127.0.0.1' network='0' "
               "port='9000' priority='2130706431' protocol='udp' type='host'/></transport></content></jingle></iq>")
        .arg(to, initiator, id, sid);
}

// Relative power of one frequency in `count` samples from `from` of an 8 kHz
// recording: a sine of amplitude A (full scale 1) gives A*A/4.
double goertzel(const std::vector<int16_t>& s, size_t from, size_t count, double frequency)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 8000.0);
    double q1 = 0, q2 = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const double q0 = coefficient * q1 - q2 + s[i] / 32768.0;
        q2 = q1;
        q1 = q0;
    }
    return (q1 * q1 + q2 * q2 - q1 * q2 * coefficient) / double(count * count);
}

// A speaker's turn for the echo test, 8 kHz mono: 1 s of a sine at half
// scale, then 3 s of silence (the microphone plays it in a loop).
bool writeToneTurn(const QString& path, double frequency)
{
    voice::WavWriter writer;
    if (!writer.open(path))
        return false;
    std::vector<int16_t> samples(4 * 8000, 0);
    for (size_t i = 0; i < 8000; ++i)
        samples[i] = int16_t(16384 * std::sin(2 * M_PI * frequency * double(i) / 8000.0));
    writer.write(samples.data(), int(samples.size()));
    writer.close();
    return true;
}

class ManagerLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        voice::DeviceOptions options;
        options.wavFiles = true;
        options.wavOutput = folder.filePath(QStringLiteral("speaker.wav"));
        voice::DeviceOptions::setProcessDefault(options);
        ASSERT_TRUE(peers::prepareClientForProsody());
        translator::registerSessionTranslators();
        translator::registerCallingTranslators();
        translator::SessionIdentity::setProviders(
            [] { return session_manager::SessionManager::getInstance()->getServerDomain(); },
            [] { return session_manager::SessionManager::getInstance()->getJabberId(); });
        session_manager::LoginSequenceController::clearStepManagers();
        CallManagerImplementation::registerLoginStep();
        manager = static_cast<CallManagerImplementation*>(calling::CallManager::getInstance());
    }

    void TearDown() override
    {
        bob.stop();
        carol.stop();
        signOut();
        session_manager::LoginSequenceController::clearStepManagers();
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        voice::DeviceOptions::setProcessDefault(voice::DeviceOptions());
    }

    // Signs alice in and waits for her phone: the STUN test asks the tests'
    // loopback responder, which answers with alice's own address.
    void signIn()
    {
        ASSERT_TRUE(peers::signInAndWait(session_manager::SessionManager::getInstance(), QStringLiteral("alice"),
                                         QStringLiteral("callmanager")));
        signedIn = true;
        ASSERT_TRUE(test_support::waitUntil([&] { return manager->phone() != nullptr && manager->hasReceiver(); },
                                            20000));
        alice = session_manager::SessionManager::getInstance()->getJabberId()->toString();
    }

    void signOut()
    {
        if (!signedIn)
            return;
        peers::signOutAndWait(session_manager::SessionManager::getInstance());
        signedIn = false;
    }

    QTemporaryDir folder;
    CallManagerImplementation* manager = nullptr;
    JinglePeer bob;
    JinglePeer carol;
    QString alice;
    bool signedIn = false;
};

TEST_F(ManagerLive, ACallerRingsASecondFindsTheLineBusyAndSignOutStopsThePhone)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(manager->isVoipEnabled()) << "the loopback STUN responder answers the STUN test";
    ASSERT_TRUE(manager->getSoundController());

    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    QSignalSpy incoming(manager, &calling::CallManager::notifyIncomingCall);
    ASSERT_TRUE(bob.send(offer(alice, bob.fullJid(), QStringLiteral("offer-b"), QStringLiteral("mgr-b"))));
    ASSERT_TRUE(test_support::waitUntil([&] { return incoming.count() == 1; }, 10000)) << bob.output().toStdString();
    auto call = incoming.first().first().value<std::shared_ptr<CallBase>>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->getCallState(), CallBase::Ringing);
    EXPECT_TRUE(call->isIncomingCall());
    EXPECT_FALSE(call->isRosterCall());

    // carol calls while bob's call rings: busy, and nobody sees her call.
    ASSERT_TRUE(carol.send(offer(alice, carol.fullJid(), QStringLiteral("offer-c"), QStringLiteral("mgr-c"))));
    const QJsonObject busy = carol.waitForIq([](const QJsonObject& iq) {
        return str(iq, "action") == QLatin1String("session-terminate");
    });
    ASSERT_FALSE(busy.isEmpty()) << carol.output().toStdString();
    EXPECT_EQ(str(busy, "sid"), QStringLiteral("mgr-c"));
    EXPECT_TRUE(str(busy, "xml").contains(QStringLiteral("busy"))) << str(busy, "xml").toStdString();
    EXPECT_EQ(incoming.count(), 1);
    EXPECT_EQ(call->getCallState(), CallBase::Ringing);

    // alice declines: bob hears the end of the session.
    EXPECT_TRUE(call->rejectCall());
    const QJsonObject ended = bob.waitForIq([](const QJsonObject& iq) {
        return str(iq, "action") == QLatin1String("session-terminate");
    });
    ASSERT_FALSE(ended.isEmpty()) << bob.output().toStdString();
    EXPECT_EQ(str(ended, "sid"), QStringLiteral("mgr-b"));

    // Sign-out stops the phone; the released call lives on without volumes.
    signOut();
    EXPECT_TRUE(test_support::waitUntil([&] { return manager->phone() == nullptr; }, 10000));
    EXPECT_FALSE(manager->hasReceiver());
    EXPECT_FALSE(manager->getSoundController());
    EXPECT_EQ(call->MicrophoneVolume(), -1);
    EXPECT_FALSE(call->SetSpeakerVolume(10));

    // A second sign-in starts a new phone that takes calls again.
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(bob.send(offer(alice, bob.fullJid(), QStringLiteral("offer-b2"), QStringLiteral("mgr-b2"))));
    EXPECT_TRUE(test_support::waitUntil([&] { return incoming.count() == 2; }, 10000)) << bob.output().toStdString();
}

// An offer rings only in its sender's own name, unless the sender is one
// of the service's call components: a gateway of the server (an address
// without a node, as another server's would be) naming a user or the
// conference service is refused and rings nothing.
struct OfferCase {
    const char* name;
    const char* label;     // the component that sends the offer
    const char* initiator; // whom it names; "%1" is the server's domain
    bool rings;
};

void PrintTo(const OfferCase& row, std::ostream* os) { *os << row.name; }

class OfferInAName : public ManagerLive, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(OfferInAName, RingsOnlyWhenTheSenderMayCallForIt)
{
    const OfferCase& c = GetParam();
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    peers::Component sender;
    ASSERT_TRUE(sender.start(QStringLiteral("call_service.py"), QString::fromLatin1(c.label)));
    QSignalSpy incoming(manager, &calling::CallManager::notifyIncomingCall);
    const QString initiator =
        QString::fromLatin1(c.initiator).arg(session_manager::SessionManager::getInstance()->getServerDomain());
    sender.peer().process().write(QStringLiteral("offer %1 %2 s-%3\n").arg(alice, initiator, QString::fromLatin1(c.label))
                                      .toUtf8());
    const QByteArray line = sender.waitForLine(QByteArrayLiteral("\"answer\""), 15000);
    ASSERT_FALSE(line.isEmpty()) << sender.lines().join('\n').toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    EXPECT_EQ(str(answer, "type"), c.rings ? QStringLiteral("result") : QStringLiteral("error"));
    if (c.rings) {
        ASSERT_TRUE(test_support::waitUntil([&] { return incoming.count() == 1; }, 15000));
        auto call = incoming.first().first().value<std::shared_ptr<CallBase>>();
        EXPECT_EQ(call->getContact()->getName(), initiator.section(QLatin1Char('@'), 0, 0));
        call->rejectCall();
    } else {
        // The phone decides in the same step as it answers: with the
        // refusal here, any call it would have made would be here too.
        EXPECT_EQ(incoming.count(), 0);
        EXPECT_FALSE(manager->currentCall() && manager->currentCall()->isCallInProgress());
    }
}

INSTANTIATE_TEST_SUITE_P(
    CallManagerLive, OfferInAName,
    ::testing::Values(OfferCase{"TheJingleComponentForANumber", "jingle", "+31205550100@jingle.%1", true},
                      OfferCase{"AGatewayInAUsersName", "icq", "bob@%1/phone", false},
                      OfferCase{"AGatewayInTheConferenceServicesName", "icq", "rp.%1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The echo test: the call to the voicemail's help bot goes through the
// Jingle component, which answers with a media port of its own and sends the
// voice back; the call is established, the component hears the client's
// media, the client's speaker plays its own tone back, and hanging up ends
// the session there.
TEST_F(ManagerLive, TheEchoTestGoesThroughTheJingleComponentAndIsEstablished)
{
    // The microphone says 1 s of a 1000 Hz tone every 4 s; the component
    // sends it back 2 s later, while the microphone is quiet (as a user of
    // the echo test speaks, then listens); the speaker's file records it.
    const QString microphone = folder.filePath(QStringLiteral("microphone.wav"));
    const QString speaker = folder.filePath(QStringLiteral("speaker.wav"));
    ASSERT_TRUE(writeToneTurn(microphone, 1000));
    voice::DeviceOptions options;
    options.wavFiles = true;
    options.wavInput = microphone;
    options.wavOutput = speaker;
    voice::DeviceOptions::setProcessDefault(options);
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    peers::Component jingle;
    ASSERT_TRUE(jingle.start(QStringLiteral("call_service.py"), QStringLiteral("jingle"),
                             {QStringLiteral("--echo-delay"), QStringLiteral("2")}));
    const auto call = manager->testCall();
    ASSERT_TRUE(call);
    const QByteArray initiate = jingle.waitForLine(QByteArrayLiteral("\"initiate\""), 15000);
    ASSERT_FALSE(initiate.isEmpty()) << jingle.lines().join('\n').toStdString();
    const QJsonObject offered = QJsonDocument::fromJson(initiate).object();
    EXPECT_EQ(str(offered, "from"), alice);
    EXPECT_EQ(str(offered, "responder"), QStringLiteral("helpbot@voicemail.")
                                                   + session_manager::SessionManager::getInstance()->getServerDomain());
    EXPECT_FALSE(str(offered, "port").isEmpty());
    ASSERT_TRUE(test_support::waitUntil([&] { return call->getCallState() == CallBase::Established; }, 15000))
        << int(call->getCallState());
    EXPECT_FALSE(jingle.waitForLine(QByteArrayLiteral("\"media\""), 15000).isEmpty())
        << "the client's voice reaches the component";
    // The call stays up until two seconds of the echo have come back and the
    // speaker has played out two and a half seconds more (and at least 4.5 s
    // in all): on a loaded machine the echo may start late in the playout.
    ASSERT_FALSE(jingle.waitForLine(QByteArrayLiteral("\"echoed\""), 30000).isEmpty())
        << "the component sends the voice back";
    const qint64 echoedAt = QFileInfo(speaker).size();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            const qint64 size = QFileInfo(speaker).size();
            return size > 44 + 9 * 4000 * 2 && size > echoedAt + 5 * 4000 * 2;
        },
        30000))
        << QFileInfo(speaker).size();
    call->hangup();
    const QByteArray ended = jingle.waitForLine(QByteArrayLiteral("\"terminate\""), 15000);
    ASSERT_FALSE(ended.isEmpty());
    EXPECT_EQ(str(QJsonDocument::fromJson(ended).object(), "sid"), str(offered, "sid"));
    EXPECT_TRUE(test_support::waitUntil([&] { return call->getCallState() == CallBase::Released; }, 15000));

    // The tone came back: at the speaker, the loudest half second is the
    // 1000 Hz tone, well above its neighbours, at about the level sent (half
    // scale, PCMU both ways, the voice processing on).
    signOut();
    const auto heard = voice::readWavMono8k(speaker);
    ASSERT_TRUE(heard.has_value()) << "the speaker's recording is complete";
    ASSERT_GT(heard->size(), 4u * 8000u) << "more than 4 s played out";
    size_t loudest = 0;
    double loudestPower = 0;
    for (size_t from = 0; from + 4000 <= heard->size(); from += 400) {
        const double power = goertzel(*heard, from, 4000, 1000);
        if (power > loudestPower) {
            loudestPower = power;
            loudest = from;
        }
    }
    const double amplitude = 2 * std::sqrt(loudestPower);
    EXPECT_GT(amplitude, 0.3) << "the echoed tone's level, at " << loudest / 8000.0 << " s";
    EXPECT_LT(amplitude, 0.7);
    EXPECT_GT(loudest, 8000u * 3 / 2) << "heard after the component's pause, not before";
    for (double other : {600.0, 800.0, 1200.0, 1500.0, 2000.0, 3000.0})
        EXPECT_GT(loudestPower, 100 * goertzel(*heard, loudest, 4000, other)) << other << " Hz";
}

// A call to a user of the service that the callee turns down goes on to
// the voicemail component (state "calling voicemail"), which answers it.
TEST_F(ManagerLive, ADeclinedCallToAUserGoesOnToVoicemail)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    peers::Component jingle;
    ASSERT_TRUE(jingle.start(QStringLiteral("call_service.py"), QStringLiteral("jingle"), {QStringLiteral("--decline")}));
    peers::Component voicemail;
    ASSERT_TRUE(voicemail.start(QStringLiteral("call_service.py"), QStringLiteral("voicemail")));
    const QString bobJid = QStringLiteral("bob@") + session_manager::SessionManager::getInstance()->getServerDomain();
    QSignalSpy states(manager, &calling::CallManager::notifyCallStatusUpdated);
    const auto call = manager->call(std::make_shared<calling::FakeContact>(bobJid, QStringLiteral("bob"), false));
    ASSERT_TRUE(call);
    const QByteArray declined = jingle.waitForLine(QByteArrayLiteral("\"initiate\""), 15000);
    ASSERT_FALSE(declined.isEmpty()) << jingle.lines().join('\n').toStdString();
    EXPECT_EQ(str(QJsonDocument::fromJson(declined).object(), "responder"), bobJid);
    const QByteArray redirected = voicemail.waitForLine(QByteArrayLiteral("\"initiate\""), 15000);
    ASSERT_FALSE(redirected.isEmpty()) << voicemail.lines().join('\n').toStdString();
    const QJsonObject offered = QJsonDocument::fromJson(redirected).object();
    EXPECT_EQ(str(offered, "from"), alice);
    EXPECT_TRUE(str(offered, "responder").startsWith(bobJid)) << str(offered, "responder").toStdString();
    ASSERT_TRUE(test_support::waitUntil([&] { return call->getCallState() == CallBase::Established; }, 15000))
        << int(call->getCallState());
    QList<int> seen;
    for (const auto& arguments : states)
        seen << arguments.first().toInt();
    EXPECT_TRUE(seen.contains(int(CallBase::OutgoingVoicemail))) << seen.size();
    call->hangup();
    EXPECT_FALSE(voicemail.waitForLine(QByteArrayLiteral("\"terminate\""), 15000).isEmpty());
    EXPECT_TRUE(test_support::waitUntil([&] { return call->getCallState() == CallBase::Released; }, 15000));
}

// A conference: the request goes to the conference component, which
// answers with a call of its own; the client takes that call at once and
// the conference is established.
TEST_F(ManagerLive, TheConferenceComponentCallsBackAndTheCallIsTaken)
{
    // The service list of the sign-in names the conference component.
    services_manager::ServicesManager::registerLoginStep();
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test_support::waitUntil(
        [] {
            return services_manager::ServicesManager::getInstance()->isServiceAvailable(
                shared::ServiceEnums::RP_SERVICE);
        },
        15000));
    ASSERT_FALSE(HasFatalFailure());
    peers::Component rp;
    ASSERT_TRUE(rp.start(QStringLiteral("call_service.py"), QStringLiteral("rp")));
    const QString domain = session_manager::SessionManager::getInstance()->getServerDomain();
    const auto conference = manager->conferenceCall(
        {std::make_shared<calling::FakeContact>(QStringLiteral("bob@") + domain, QStringLiteral("bob"), false),
         std::make_shared<calling::FakeContact>(QStringLiteral("carol@") + domain, QStringLiteral("carol"), false)});
    ASSERT_TRUE(conference);
    const QByteArray asked = rp.waitForLine(QByteArrayLiteral("\"conference\""), 15000);
    ASSERT_FALSE(asked.isEmpty()) << rp.lines().join('\n').toStdString();
    const QJsonObject request = QJsonDocument::fromJson(asked).object();
    EXPECT_EQ(str(request, "initiator"), alice);
    EXPECT_EQ(request.value(QStringLiteral("recipients")).toArray().size(), 2);
    EXPECT_FALSE(rp.waitForLine(QByteArrayLiteral("\"accepted\""), 15000).isEmpty()) << "the call-back is taken";
    ASSERT_TRUE(test_support::waitUntil([&] { return conference->getCallState() == CallBase::Established; }, 15000))
        << int(conference->getCallState());
    conference->hangup();
    EXPECT_FALSE(rp.waitForLine(QByteArrayLiteral("\"terminate\""), 15000).isEmpty());
}

} // namespace
