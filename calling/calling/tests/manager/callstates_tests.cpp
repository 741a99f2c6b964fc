// The real call, driven through the phone's events on a real peer-to-peer
// phone with recording partners: how its states follow what the other side
// does (a failed media start, late or misplaced notices, a decline and
// voicemail), a busy refusal that leaves its tone alone, and the end of a
// call whose peer is gone (its presence offline, its media silent, its
// answer never acknowledged).
#include "managerfixture.h"

#include "jingle/JingleSession.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QSignalSpy>

#include <map>

namespace {

using namespace manager_test;

const QString DORA = QStringLiteral("dora@other.example");
const QString VOICEMAIL = QStringLiteral("voicemail.velmora.test");

class CallStory : public ManagerFixture
{
protected:
    // Resets the media clock before the fixture's own teardown. MediaSilence installs a lambda
    // that captures a local of the test by reference, so leaving it installed would let later code
    // call into a dead stack frame.
    void TearDown() override
    {
        calling::Call::setMediaClock(nullptr);
        ManagerFixture::TearDown();
    }

    // Returns the manager's current call. callId() dereferences it, so callId() and fromPeer()
    // hold only while a current call exists.
    std::shared_ptr<calling::Call> current() const { return manager.currentCall(); }
    int callId() const { return current()->getCallID(); }

    // A request of the other side for the current call's session.
    void fromPeer(TJingleAction action, const QString& from, Body body = NO_CONTENT,
                  TJingleTerminationReason reason = EJingleReasonNone)
    {
        // The session is found by the current call's id. A call that moved on to voicemail keeps
        // its id, so this then finds the voicemail session. ASSERT_TRUE in a void helper returns
        // only from the helper, so callers check HasFatalFailure() afterwards.
        const CJingleSession* session = phone->SessionAt(callId());
        ASSERT_TRUE(session);
        // The request carries the session's own id and initiator, so the phone matches it to this
        // session rather than treating it as a new one.
        auto request = makeRequest(action, from, session->SessionId(), session->Initiator(), body);
        if (action == EJingleSessionTerminate)
            request->SetTerminationReason(reason);
        // Every session-info sent through this helper is a ringing notice; no other info type can
        // be produced here.
        if (action == EJingleSessionInfo)
            request->SetSessionInfoType(EJingleSessionInfoRinging);
        phone->ProcessIncomingJingleStanza(*request);
    }

    // bob's peer-to-peer offer, ringing at alice's.
    void ringingFromBob()
    {
        // incoming() returns a negative value on failure, so any value of zero or more passes. The
        // offer carries ICE_OFFER as its body, and the call must be Ringing before any test goes
        // on.
        ASSERT_GE(incoming(BOB, QStringLiteral("s-bob"), QString(), QString(), ICE_OFFER), 0);
        ASSERT_EQ(current()->getCallState(), CallBase::Ringing);
    }

    // bob's offer accepted, the answer acknowledged, the checks' pair chosen
    // and the media started: an established call with a channel.
    void establishedWithBob()
    {
        ringingFromBob();
        ASSERT_EQ(current()->acceptCall(), EJingleReasonNoError);
        const CJingleSession* session = phone->SessionAt(callId());
        ASSERT_TRUE(session && session->LastSentIqId());
        // Acknowledging the accept settles it. UnacknowledgedAnswer shows that an error on this
        // same id releases the call instead.
        ASSERT_EQ(phone->ProcessIqAck(*session->LastSentIqId()), 1);
        ASSERT_EQ(phone->StartRTPStream(callId(), QStringLiteral("10.0.0.1"), 5004, QStringLiteral("192.0.2.20"),
                                        9000, 40, EJingleIceHost),
                  0);
        ASSERT_EQ(current()->getCallState(), CallBase::Established);
        // A non-negative audio channel is what MediaSilence and PeerPresence later report on and
        // expect to see deleted.
        ASSERT_GE(phone->SessionAt(callId())->AudioChannel(), 0);
    }

    // alice calls bob's phone peer to peer; not answered yet.
    void callingBob()
    {
        // The contact gets one resource with the same capability flags that presence() announces.
        // The call must then sit in OutgoingSetup until the peer says something.
        auto bob = std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test"));
        bob->addResource(QStringLiteral("phone"), 0x8 | 0x20000);
        ASSERT_TRUE(manager.call(bob));
        ASSERT_EQ(current()->getCallState(), CallBase::OutgoingSetup);
    }

    // alice calls a contact through the Jingle component.
    void callingThroughTheComponent(const QString& bare)
    {
        // The contact gets no resource at all, and the test asserts that the phone routed the call
        // through the Jingle gateway.
        ASSERT_TRUE(manager.call(std::make_shared<CapableContact>(bare)));
        ASSERT_EQ(phone->getGateway(callId()), EJingleGatewayJingle);
    }

    // Returns -1 when the call has no session. Callers read a negative value as "no channel" and
    // skip the channel checks.
    int channelOfTheCall() const
    {
        const CJingleSession* session = phone->SessionAt(callId());
        return session ? session->AudioChannel() : -1;
    }

    // A roster contact's presence as the roster manager announces it.
    void presence(const QString& full, object_library::PresenceStatus show)
    {
        // Contacts are cached by bare id, so a second resource or a later change for the same bare
        // id updates the same Contact. The roster would otherwise hold two unrelated objects for
        // one person.
        auto jid = std::make_shared<object_library::JabberId>(full);
        auto& contact = contacts[jid->getBareJabberId()];
        if (!contact)
            contact = std::make_shared<roster::Contact>(
                std::make_shared<object_library::JabberId>(jid->getBareJabberId()), nullptr);
        contact->updatePresence(jid, std::make_shared<object_library::AvailabilityData>(show, QString(), 0x8 | 0x20000,
                                                                                        0, QString()));
        // Fired through the roster manager's singleton, so the call manager hears it exactly as it
        // would hear a real presence change.
        roster::RosterManager::getInstance()->firePresenceUpdated(contact);
    }

    // A prefix scan over the recording engine's calls, each kept as text. "play" matches any play
    // call, whatever its channel or tone.
    bool anyCallStartsWith(const QString& prefix) const
    {
        for (const QString& call : engine.calls)
            if (call.startsWith(prefix))
                return true;
        return false;
    }

    // Kept for the fixture's lifetime, so each contact outlives the presence() call that fired it
    // and is reused by later updates.
    std::map<QString, std::shared_ptr<roster::Contact>> contacts;
};

// Busy: refusing a second caller leaves the current call's tone playing.

enum class Current { IncomingRinging, OutgoingDialling, OutgoingRingBack };

// The name serves both as the printed parameter and as the suffix of the generated test name.
struct BusyCase {
    const char* name;
    Current current;
};

// gtest uses this to print a failing parameter by its name instead of as raw bytes.
void PrintTo(const BusyCase& row, std::ostream* os) { *os << row.name; }

class BusyRefusal : public CallStory, public ::testing::WithParamInterface<BusyCase>
{
};

TEST_P(BusyRefusal, LeavesTheCurrentCallsToneAlone)
{
    start();
    switch (GetParam().current) {
    case Current::IncomingRinging:
        ringingFromBob();
        break;
    case Current::OutgoingDialling:
        callingBob();
        break;
    case Current::OutgoingRingBack:
        callingBob();
        // A ringing notice from BOB moves the outgoing setup to Ringing, the ring-back phase.
        fromPeer(EJingleSessionInfo, BOB);
        ASSERT_EQ(current()->getCallState(), CallBase::Ringing);
        break;
    }
    // The helpers' ASSERTs return only from the helpers; this line stops the test itself when one
    // of them failed.
    ASSERT_FALSE(HasFatalFailure());
    // The tone plays on the local audio channel: the call has none yet.
    ASSERT_TRUE(anyCallStartsWith(QStringLiteral("play 7 "))) << engine.calls.join(QLatin1Char(',')).toStdString();
    // The state and the call are captured and the records cleared first, so whatever is recorded
    // afterwards comes only from CAROL's offer.
    const auto state = current()->getCallState();
    const auto call = current();
    engine.calls.clear();
    xmpp.clear();
    // A second offer while a call exists must be answered to CAROL with the busy reason, while the
    // current call keeps its identity and its state.
    incoming(CAROL, QStringLiteral("s-carol"));
    ASSERT_FALSE(xmpp.requests.isEmpty());
    EXPECT_EQ(xmpp.requests.last().to, CAROL);
    EXPECT_EQ(xmpp.requests.last().reason, EJingleReasonBusy);
    EXPECT_EQ(current(), call);
    EXPECT_EQ(call->getCallState(), state);
    // Neither a closed local channel nor a stopped ringtone may appear: refusing the second
    // session must not touch the tone of the first.
    EXPECT_FALSE(anyCallStartsWith(QStringLiteral("local close")))
        << "the tone's channel stays: " << engine.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(anyCallStartsWith(QStringLiteral("stop ringtone")));
    // Its own end stops it.
    call->hangup();
    EXPECT_TRUE(anyCallStartsWith(QStringLiteral("stop ringtone")));
}

// Each case is named by its name field, so a test reads, for example,
// CallStates/BusyRefusal.LeavesTheCurrentCallsToneAlone/WhileTheRingBackPlays.
INSTANTIATE_TEST_SUITE_P(CallStates, BusyRefusal,
                         ::testing::Values(BusyCase{"WhileAnIncomingCallRings", Current::IncomingRinging},
                                           BusyCase{"WhileTheDialTonePlays", Current::OutgoingDialling},
                                           BusyCase{"WhileTheRingBackPlays", Current::OutgoingRingBack}),
                         [](const auto& info) { return std::string(info.param.name); });

// A media start that fails when the call is taken shows as a failure with
// its reason, never as a connected call.

enum class Route { ServiceRoute, PeerToPeer };

struct MediaFailureCase {
    const char* name;
    Route route;
    // This is what the recording engine returns for the stream start. The table pairs -5 with
    // EJingleReasonStreamNotStarted and -1 with EJingleReasonGeneralError.
    int streamResult;
    // Makes the engine refuse every port, so no channel is opened even though the stream result is
    // 0.
    bool refuseChannel;
    int reason;              // what the user is shown
    CallBase::CallState end; // the call's state afterwards
};

void PrintTo(const MediaFailureCase& row, std::ostream* os) { *os << row.name; }

class FailedMediaStart : public CallStory, public ::testing::WithParamInterface<MediaFailureCase>
{
};

TEST_P(FailedMediaStart, ShowsAsAFailureNotAsConnected)
{
    const MediaFailureCase& c = GetParam();
    start();
    std::shared_ptr<calling::Call> call;
    if (c.route == Route::ServiceRoute) {
        // A number calls through the Jingle component: the stream starts as
        // the call is taken.
        ASSERT_GE(incoming(JINGLE, QStringLiteral("s-j"), QString(), NUMBER + QStringLiteral("@jingle.velmora.test")), 0);
        call = current();
        QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
        // Set before acceptCall, because on this route the stream starts inside acceptCall. The
        // failure then comes back as acceptCall's return value and no release signal is emitted.
        engine.streamResult = c.streamResult;
        engine.refuseEveryPort = c.refuseChannel;
        EXPECT_EQ(call->acceptCall(), c.reason);
        EXPECT_TRUE(released.isEmpty()) << "the one who accepted is told by the result";
    } else {
        // bob's peer-to-peer call is taken; its media start when the checks
        // chose the pair.
        ringingFromBob();
        call = current();
        ASSERT_EQ(call->acceptCall(), EJingleReasonNoError);
        const CJingleSession* session = phone->SessionAt(callId());
        // The accept is acknowledged before the engine is set to fail, so the answer itself
        // succeeds and only the media start fails.
        ASSERT_EQ(phone->ProcessIqAck(*session->LastSentIqId()), 1);
        QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
        engine.streamResult = c.streamResult;
        engine.refuseEveryPort = c.refuseChannel;
        // Cleared so the last request recorded is the terminate caused by the failed start.
        xmpp.clear();
        EXPECT_NE(phone->StartRTPStream(callId(), QStringLiteral("10.0.0.1"), 5004, QStringLiteral("192.0.2.20"), 9000,
                                        40, EJingleIceHost),
                  0);
        // On this route the failure surfaces from StartRTPStream. The call is released once, with
        // the same reason that is sent to the peer in the terminate, and one history row is
        // written.
        ASSERT_EQ(released.count(), 1);
        EXPECT_EQ(released.first().first().toInt(), c.reason);
        ASSERT_FALSE(xmpp.requests.isEmpty());
        EXPECT_EQ(xmpp.requests.last().action, EJingleSessionTerminate);
        EXPECT_EQ(xmpp.requests.last().reason, c.reason);
        EXPECT_EQ(newHistoryRows().size(), 1);
    }
    EXPECT_EQ(call->getCallState(), c.end);
    // On both routes the phone has no session left. On the service route this holds even though
    // the call still reads Ringing.
    EXPECT_EQ(phone->SessionCount(), 0) << "nothing of the call is left on the phone";
    call->hangup();
}

// Example: in ServiceRouteSoundDevice, -5 makes acceptCall return EJingleReasonStreamNotStarted
// and leaves the call Ringing. In PeerToPeerSoundDevice, the same -5 releases the call with that
// reason.
INSTANTIATE_TEST_SUITE_P(
    CallStates, FailedMediaStart,
    ::testing::Values(
        MediaFailureCase{"ServiceRouteSoundDevice", Route::ServiceRoute, -5, false, EJingleReasonStreamNotStarted,
                         CallBase::Ringing},
        MediaFailureCase{"ServiceRouteOtherFailure", Route::ServiceRoute, -1, false, EJingleReasonGeneralError,
                         CallBase::Ringing},
        MediaFailureCase{"ServiceRouteNoChannel", Route::ServiceRoute, 0, true, EJingleReasonGeneralError,
                         CallBase::Ringing},
        MediaFailureCase{"PeerToPeerSoundDevice", Route::PeerToPeer, -5, false, EJingleReasonStreamNotStarted,
                         CallBase::Released},
        MediaFailureCase{"PeerToPeerOtherFailure", Route::PeerToPeer, -1, false, EJingleReasonGeneralError,
                         CallBase::Released},
        MediaFailureCase{"PeerToPeerNoChannel", Route::PeerToPeer, 0, true, EJingleReasonGeneralError,
                         CallBase::Released}),
    [](const auto& info) { return std::string(info.param.name); });

// Notices that come at the wrong time change nothing.

TEST_F(CallStory, ARingingNoticeDuringAnEstablishedCallDoesNotMakeItRingAgain)
{
    start();
    callingBob();
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy alerted(current().get(), &CallBase::notifyCallAlerted);
    QSignalSpy answered(current().get(), &CallBase::notifyCallAnswered);
    // The accept carries ICE_OFFER, and the call becomes Established only after the media start
    // below; the answer is counted once.
    fromPeer(EJingleSessionAccept, BOB, ICE_OFFER);
    ASSERT_EQ(phone->StartRTPStream(callId(), QStringLiteral("10.0.0.1"), 5004, QStringLiteral("192.0.2.20"), 9000, 40,
                                    EJingleIceHost),
              0);
    ASSERT_EQ(current()->getCallState(), CallBase::Established);
    EXPECT_EQ(answered.count(), 1);
    // Cleared so that any "play" found afterwards could only have come from the late ringing
    // notice.
    engine.calls.clear();
    fromPeer(EJingleSessionInfo, BOB);
    EXPECT_EQ(current()->getCallState(), CallBase::Established);
    EXPECT_EQ(alerted.count(), 0);
    EXPECT_FALSE(anyCallStartsWith(QStringLiteral("play"))) << "no ring-back over the conversation";
    // A second word of the answer does not answer it again.
    manager.HandleCallAnswered(callId());
    EXPECT_EQ(answered.count(), 1);
    EXPECT_EQ(current()->getCallState(), CallBase::Established);
    current()->hangup();
}

enum class Ending { HungUp, Rejected, RemoteRelease };
enum class LateEvent { Answer, Alert, Release };

struct LateCase {
    const char* name;
    Ending ending;
    LateEvent event;
};

void PrintTo(const LateCase& row, std::ostream* os) { *os << row.name; }

class LateNotice : public CallStory, public ::testing::WithParamInterface<LateCase>
{
};

// The call is ended one of three ways, then a manager event for the same id arrives late. The
// spies are created only after the release, so they count only what the late event causes.
TEST_P(LateNotice, DoesNotReviveAReleasedCall)
{
    const LateCase& c = GetParam();
    start();
    ringingFromBob();
    ASSERT_FALSE(HasFatalFailure());
    auto call = current();
    // Captured while the call is still current, because callId() goes through the manager's
    // current call.
    const int id = callId();
    switch (c.ending) {
    case Ending::HungUp:
        call->hangup();
        break;
    case Ending::Rejected:
        call->rejectCall();
        break;
    case Ending::RemoteRelease:
        // The caller gives up: a terminate from BOB with EJingleReasonNoError.
        fromPeer(EJingleSessionTerminate, BOB, NO_CONTENT, EJingleReasonNoError);
        break;
    }
    ASSERT_EQ(call->getCallState(), CallBase::Released);
    QSignalSpy states(call.get(), &CallBase::notifyCallStatusUpdated);
    QSignalSpy answered(call.get(), &CallBase::notifyCallAnswered);
    QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
    switch (c.event) {
    case LateEvent::Answer:
        manager.HandleCallAnswered(id);
        break;
    case LateEvent::Alert:
        manager.HandleCallAlerted(id);
        break;
    case LateEvent::Release:
        manager.HandleCallReleased(id, EJingleReasonDecline, QString());
        break;
    }
    EXPECT_EQ(call->getCallState(), CallBase::Released);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_TRUE(released.isEmpty());
    // Still exactly one history row: the release wrote it, and the late event added none.
    EXPECT_EQ(newHistoryRows().size(), 1);
}

// Only the HungUp ending is paired with the late alert and the late release; all three endings are
// paired with the late answer.
INSTANTIATE_TEST_SUITE_P(
    CallStates, LateNotice,
    ::testing::Values(LateCase{"AnswerAfterHangUp", Ending::HungUp, LateEvent::Answer},
                      LateCase{"AnswerAfterRejection", Ending::Rejected, LateEvent::Answer},
                      LateCase{"AnswerAfterTheCallerGaveUp", Ending::RemoteRelease, LateEvent::Answer},
                      LateCase{"AlertAfterHangUp", Ending::HungUp, LateEvent::Alert},
                      LateCase{"ReleaseAfterHangUp", Ending::HungUp, LateEvent::Release}),
    [](const auto& info) { return std::string(info.param.name); });

// A declined call goes to voicemail only when it is an unanswered outgoing
// call to a user of the service itself.

enum class DeclineStory {
    ServiceUserRinging,
    ServiceUserBeforeRinging,
    OtherNetworkUser,
    AnsweredThenEnded,
    IncomingCallerGivesUp,
    // The voicemail session itself is declined, which ends the call instead of sending it to
    // voicemail again.
    VoicemailDeclinesToo,
};

struct DeclineCase {
    const char* name;
    DeclineStory story;
    bool voicemail;          // a call to voicemail went out
    // The call's state after the decline or, in VoicemailDeclinesToo, after both declines.
    CallBase::CallState end;
};

void PrintTo(const DeclineCase& row, std::ostream* os) { *os << row.name; }

class Decline : public CallStory, public ::testing::WithParamInterface<DeclineCase>
{
};

TEST_P(Decline, ReachesVoicemailOnlyWhereItShould)
{
    const DeclineCase& c = GetParam();
    start();
    // Declines come from the component, except in the incoming story, where the caller BOB ends
    // his own offer.
    QString peer = JINGLE;
    switch (c.story) {
    case DeclineStory::ServiceUserRinging:
    case DeclineStory::VoicemailDeclinesToo:
        callingThroughTheComponent(QStringLiteral("bob@velmora.test"));
        fromPeer(EJingleSessionInfo, JINGLE);
        ASSERT_EQ(current()->getCallState(), CallBase::Ringing);
        break;
    case DeclineStory::ServiceUserBeforeRinging:
        callingThroughTheComponent(QStringLiteral("bob@velmora.test"));
        break;
    case DeclineStory::OtherNetworkUser:
        callingThroughTheComponent(DORA);
        fromPeer(EJingleSessionInfo, JINGLE);
        break;
    case DeclineStory::AnsweredThenEnded:
        callingThroughTheComponent(QStringLiteral("bob@velmora.test"));
        // An answer through the component carries RAW_OFFER. Unlike the peer-to-peer path, the
        // call reads Established here without any media start.
        fromPeer(EJingleSessionAccept, JINGLE, RAW_OFFER);
        ASSERT_EQ(current()->getCallState(), CallBase::Established);
        break;
    case DeclineStory::IncomingCallerGivesUp:
        ringingFromBob();
        peer = BOB;
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    auto call = current();
    QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
    // Cleared so the scan below sees only requests sent after the decline.
    xmpp.clear();
    fromPeer(EJingleSessionTerminate, peer, NO_CONTENT, EJingleReasonDecline);
    // The first decline moved the call to OutgoingVoicemail with the voicemail gateway. fromPeer
    // then finds the voicemail session under the same call id, and VOICEMAIL sends its own
    // decline.
    if (c.story == DeclineStory::VoicemailDeclinesToo) {
        ASSERT_EQ(call->getCallState(), CallBase::OutgoingVoicemail);
        ASSERT_EQ(phone->getGateway(callId()), EJingleGatewayVoicemail);
        fromPeer(EJingleSessionTerminate, VOICEMAIL, NO_CONTENT, EJingleReasonDecline);
    }
    EXPECT_EQ(call->getCallState(), c.end);
    bool toVoicemail = false;
    // Any session-initiate to VOICEMAIL counts, wherever it falls among the requests.
    for (const SentRequest& request : xmpp.requests)
        toVoicemail = toVoicemail || (request.action == EJingleSessionInitiate && request.to == VOICEMAIL);
    EXPECT_EQ(toVoicemail, c.voicemail);
    // A released call gets one release signal carrying the decline and one history row. Otherwise
    // the call is alive on voicemail, has no release signal, and is hung up here.
    if (c.end == CallBase::Released) {
        ASSERT_EQ(released.count(), 1);
        EXPECT_EQ(released.first().first().toInt(), EJingleReasonDecline);
        EXPECT_EQ(newHistoryRows().size(), 1);
    } else {
        EXPECT_TRUE(released.isEmpty());
        EXPECT_EQ(phone->getGateway(callId()), EJingleGatewayVoicemail);
        call->hangup();
    }
}

// Voicemail is reached in three rows: ServiceUserRinging, ServiceUserBeforeRinging and
// VoicemailDeclinesToo. Only the last of them ends Released.
INSTANTIATE_TEST_SUITE_P(
    CallStates, Decline,
    ::testing::Values(
        DeclineCase{"ServiceUserRinging", DeclineStory::ServiceUserRinging, true, CallBase::OutgoingVoicemail},
        DeclineCase{"ServiceUserBeforeRinging", DeclineStory::ServiceUserBeforeRinging, true,
                    CallBase::OutgoingVoicemail},
        DeclineCase{"OtherNetworkUser", DeclineStory::OtherNetworkUser, false, CallBase::Released},
        DeclineCase{"AnsweredThenEnded", DeclineStory::AnsweredThenEnded, false, CallBase::Released},
        DeclineCase{"IncomingCallerGivesUp", DeclineStory::IncomingCallerGivesUp, false, CallBase::Released},
        DeclineCase{"VoicemailDeclinesToo", DeclineStory::VoicemailDeclinesToo, true, CallBase::Released}),
    [](const auto& info) { return std::string(info.param.name); });

// A call whose peer is gone ends: the session goes with its media, the peer
// is told, the user sees the call ended (time-out) and the history has it.

enum class Setup { Established, Ringing, Calling };
enum class Presence { ResourceInCallOffline, OtherResourceOffline, PeerAway, OtherContactOffline };

struct PresenceCase {
    const char* name;
    Setup setup;
    Presence presence;
    bool ends;
    CallBase::CallState end; // when it ends
};

void PrintTo(const PresenceCase& row, std::ostream* os) { *os << row.name; }

class PeerPresence : public CallStory, public ::testing::WithParamInterface<PresenceCase>
{
};

TEST_P(PeerPresence, EndsTheCallOnlyWhenTheResourceInTheCallGoes)
{
    const PresenceCase& c = GetParam();
    // All three presences are announced before start(): BOB, a second resource under the same bare
    // id, and CAROL.
    presence(BOB, object_library::STATUS_CHAT);
    presence(QStringLiteral("bob@velmora.test/tablet"), object_library::STATUS_CHAT);
    presence(CAROL, object_library::STATUS_CHAT);
    start();
    switch (c.setup) {
    case Setup::Established:
        establishedWithBob();
        break;
    case Setup::Ringing:
        ringingFromBob();
        break;
    case Setup::Calling:
        callingBob();
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    auto call = current();
    const auto before = call->getCallState();
    // Read while the session still exists, since ending the call removes the session this value is
    // read from.
    const int channel = channelOfTheCall();
    QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
    xmpp.clear();
    engine.calls.clear();
    switch (c.presence) {
    case Presence::ResourceInCallOffline:
        presence(BOB, object_library::STATUS_OFFLINE);
        break;
    case Presence::OtherResourceOffline:
        presence(QStringLiteral("bob@velmora.test/tablet"), object_library::STATUS_OFFLINE);
        break;
    case Presence::PeerAway:
        presence(BOB, object_library::STATUS_AWAY);
        // Away, then extended away: two drops that are not offline, so the call must keep its
        // state.
        presence(BOB, object_library::STATUS_XA);
        break;
    case Presence::OtherContactOffline:
        presence(CAROL, object_library::STATUS_OFFLINE);
        break;
    }
    // Cases that do not end the call must leave it untouched and send nothing at all.
    if (!c.ends) {
        EXPECT_EQ(call->getCallState(), before);
        EXPECT_TRUE(released.isEmpty());
        EXPECT_TRUE(xmpp.requests.isEmpty());
        call->hangup();
        return;
    }
    // BOB must be sent a terminate with EJingleReasonTimeout.
    bool told = false;
    for (const SentRequest& request : xmpp.requests)
        told = told
               || (request.action == EJingleSessionTerminate && request.to == BOB
                   && request.reason == EJingleReasonTimeout);
    EXPECT_TRUE(told) << "bob hears of it, should he come back";
    EXPECT_EQ(call->getCallState(), c.end);
    // Checked only when the call had a channel. Ringing and calling setups may have none, giving
    // -1.
    if (channel >= 0)
        EXPECT_TRUE(engine.calls.contains(QStringLiteral("delete %1").arg(channel))) << "the media go";
    if (c.end == CallBase::Released) {
        ASSERT_EQ(released.count(), 1);
        EXPECT_EQ(released.first().first().toInt(), EJingleReasonTimeout);
        const auto rows = newHistoryRows();
        ASSERT_EQ(rows.size(), 1);
        // The history row's first column is "1" when the call had been Established and "2"
        // otherwise. For example, RingingCallWhoseCallerGoesOffline expects "2".
        EXPECT_EQ(rows.first().value(0), before == CallBase::Established ? QStringLiteral("1") : QStringLiteral("2"));
    } else {
        // An unanswered call to a user of the service goes on to voicemail.
        EXPECT_EQ(phone->getGateway(callId()), EJingleGatewayVoicemail);
        call->hangup();
    }
}

// CallingACalleeWhoGoesOffline is the only ending row that goes to OutgoingVoicemail instead of
// Released.
INSTANTIATE_TEST_SUITE_P(
    CallStates, PeerPresence,
    ::testing::Values(
        PresenceCase{"EstablishedCallWhoseResourceGoesOffline", Setup::Established, Presence::ResourceInCallOffline,
                     true, CallBase::Released},
        PresenceCase{"RingingCallWhoseCallerGoesOffline", Setup::Ringing, Presence::ResourceInCallOffline, true,
                     CallBase::Released},
        PresenceCase{"CallingACalleeWhoGoesOffline", Setup::Calling, Presence::ResourceInCallOffline, true,
                     CallBase::OutgoingVoicemail},
        PresenceCase{"AnotherResourceOfThePeerGoesOffline", Setup::Established, Presence::OtherResourceOffline, false,
                     CallBase::Established},
        PresenceCase{"ThePeerGoesAwayAndStays", Setup::Established, Presence::PeerAway, false, CallBase::Established},
        PresenceCase{"AnotherContactGoesOffline", Setup::Established, Presence::OtherContactOffline, false,
                     CallBase::Established}),
    [](const auto& info) { return std::string(info.param.name); });

// The voice engine's reports on the call's media: silence for the bound
// ends an established call with a user; anything heard, RTCP of a muted
// peer included, starts the bound again. Time runs on the test's own clock.

struct Report {
    // An offset from the clock's start at 1000; the test sets the clock to 1000 + atMs before each
    // report.
    qint64 atMs;     // on the test's clock
    // Whether the report says media were heard on the channel.
    bool alive;
    bool ownChannel; // of the call's channel, or of another one
};

enum class MediaSetup { Established, Ringing, ThroughTheComponent };

struct MediaCase {
    const char* name;
    MediaSetup setup;
    std::vector<Report> reports;
    bool ends;
};

void PrintTo(const MediaCase& row, std::ostream* os) { *os << row.name; }

class MediaSilence : public CallStory, public ::testing::WithParamInterface<MediaCase>
{
};

TEST_P(MediaSilence, EndsTheCallAfterTheBound)
{
    const MediaCase& c = GetParam();
    // The table's times are written against this 25000 ms bound, so a different bound would make
    // the rows meaningless.
    ASSERT_EQ(calling::Call::MEDIA_TIMEOUT, 25000) << "the bound the user gets";
    qint64 now = 1000;
    // The lambda reads now by reference, so every report is judged at the time set just before it.
    calling::Call::setMediaClock([&now] { return now; });
    start();
    switch (c.setup) {
    case MediaSetup::Established:
        establishedWithBob();
        break;
    case MediaSetup::Ringing:
        ringingFromBob();
        break;
    case MediaSetup::ThroughTheComponent:
        callingThroughTheComponent(QStringLiteral("bob@velmora.test"));
        fromPeer(EJingleSessionAccept, JINGLE, RAW_OFFER);
        ASSERT_EQ(current()->getCallState(), CallBase::Established);
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    auto call = current();
    const auto before = call->getCallState();
    // A ringing call has no channel, so 0 stands in as a channel number for its reports.
    const int channel = c.setup == MediaSetup::Ringing ? 0 : channelOfTheCall();
    ASSERT_GE(channel, 0);
    QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
    xmpp.clear();
    for (const Report& report : c.reports) {
        now = 1000 + report.atMs;
        // channel + 5 is simply a channel that is not the call's.
        manager.onMediaReport(report.ownChannel ? channel : channel + 5, report.alive);
    }
    if (!c.ends) {
        EXPECT_EQ(call->getCallState(), before);
        EXPECT_TRUE(released.isEmpty());
        call->hangup();
        return;
    }
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.first().first().toInt(), EJingleReasonTimeout);
    EXPECT_EQ(call->getCallState(), CallBase::Released);
    ASSERT_FALSE(xmpp.requests.isEmpty());
    EXPECT_EQ(xmpp.requests.last().action, EJingleSessionTerminate);
    EXPECT_EQ(xmpp.requests.last().to, BOB);
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("delete %1").arg(channel)));
    const auto rows = newHistoryRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0), QStringLiteral("1"));
}

// Worked examples: silence at 0 and at 25000 reaches the bound, while 24999 falls short. In
// AMutedPeerWhoseRtcpArrives, the report heard at 20000 restarts the bound, so the silence at
// 44000 is only 24000 later. In SilenceAfterMediaWereHeard, 27000 is 25000 after the silence seen
// at 2000.
INSTANTIATE_TEST_SUITE_P(
    CallStates, MediaSilence,
    ::testing::Values(
        MediaCase{"SilenceForTheBound", MediaSetup::Established, {{0, false, true}, {25000, false, true}}, true},
        MediaCase{"SilenceJustShortOfTheBound", MediaSetup::Established, {{0, false, true}, {24999, false, true}},
                  false},
        MediaCase{"SilenceAfterMediaWereHeard",
                  MediaSetup::Established,
                  {{0, true, true}, {2000, false, true}, {27000, false, true}},
                  true},
        MediaCase{"AMutedPeerWhoseRtcpArrives",
                  MediaSetup::Established,
                  {{0, false, true}, {20000, true, true}, {40000, false, true}, {44000, false, true}},
                  false},
        MediaCase{"ReportsOfAnotherChannel", MediaSetup::Established, {{0, false, false}, {30000, false, false}},
                  false},
        MediaCase{"ARingingCallHasNoMediaYet", MediaSetup::Ringing, {{0, false, true}, {30000, false, true}}, false},
        // Voicemail taking a message, for one, says nothing.
        MediaCase{"AComponentMayBeSilent", MediaSetup::ThroughTheComponent, {{0, false, true}, {30000, false, true}},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer to a caller who is gone is never acknowledged: its error or
// time-out ends the call instead of leaving it connected in silence.

struct AnswerCase {
    const char* name;
    bool timeOut;
};

void PrintTo(const AnswerCase& row, std::ostream* os) { *os << row.name; }

class UnacknowledgedAnswer : public CallStory, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(UnacknowledgedAnswer, EndsTheCall)
{
    start();
    ringingFromBob();
    ASSERT_FALSE(HasFatalFailure());
    auto call = current();
    ASSERT_EQ(call->acceptCall(), EJingleReasonNoError);
    ASSERT_EQ(call->getCallState(), CallBase::Established);
    QSignalSpy released(call.get(), &CallBase::notifyCallReleased);
    // The accept's IQ id is copied before the error arrives, because the error removes the session
    // it is read from.
    const QString acceptId = *phone->SessionAt(callId())->LastSentIqId();
    // The time-out case reports the error as coming from ALICE, and the error case as coming from
    // BOB. Both must release the call once, remove its session and write one history row.
    EXPECT_TRUE(phone->ProcessIqError(acceptId, GetParam().timeOut ? ALICE : BOB, EJingleXmppServiceUnavailable));
    EXPECT_EQ(call->getCallState(), CallBase::Released);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(phone->SessionCount(), 0);
    EXPECT_EQ(newHistoryRows().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(CallStates, UnacknowledgedAnswer,
                         ::testing::Values(AnswerCase{"ErrorAnswer", false}, AnswerCase{"TimeOut", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
