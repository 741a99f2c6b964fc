// The call manager on a real peer-to-peer phone whose partners record what
// it sent: call conditions, routes, incoming calls, busy, the conference's
// call-back, the quality rule, the call's transitions and its history rows.
#include "managerfixture.h"

#include "calling/call.h"
#include "calling/callingtranslators.h"
#include "calling/callmanagerimplementation.h"
#include "calling/conferencecalltranslator.h"
#include "calling/fakecontact.h"
#include "calling/outgoingconferencecall.h"
#include "command_library/conferencecall.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanagerimplementation.h"
#include "phonesupport.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/contactbase.h"
#include "shared_holders/resource.h"
#include "translator/sessionidentity.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace manager_test;

// Call conditions.

TEST_F(ManagerFixture, CallsAreRefusedBeforeStartAndWhileACallRuns)
{
    // bob has no resource, which still lets a call be placed here.
    auto bob = std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test"));
    // Before start() the manager refuses, and nothing reaches the recording XMPP partner.
    EXPECT_FALSE(manager.call(bob)) << "not started";
    EXPECT_TRUE(xmpp.requests.isEmpty());
    start();
    auto first = manager.call(bob);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getCallState(), CallBase::OutgoingSetup);
    // With a call in progress, both another call and the echo test are refused. Only the first
    // call's request was sent.
    EXPECT_FALSE(manager.call(bob)) << "a call is in progress";
    EXPECT_FALSE(manager.testCall());
    EXPECT_EQ(xmpp.requests.size(), 1);
    // After hangup the line is free again, and the next call is a new object.
    EXPECT_TRUE(first->hangup());
    auto second = manager.call(bob);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    second->hangup();
}

TEST_F(ManagerFixture, CallToANullContactIsRefused)
{
    start();
    // Refused before anything is sent.
    EXPECT_FALSE(manager.call(nullptr));
    EXPECT_TRUE(xmpp.requests.isEmpty());
}

// Routes.

struct RouteCase {
    // Becomes the test's name suffix through the lambda in the instantiation.
    const char* name;
    unsigned long capabilities; // of bob's one resource; 0 for none
    bool sipServer;             // the last operation left the SIP gateway as server
    // The gateway the phone must record for the placed call.
    TJingleGateway route;
    // Only read for the peer-to-peer route, where the session-initiate must go to this full JID.
    const char* target;
};

class Routes : public ManagerFixture, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(Routes, TheContactsCapabilitiesAndTheServerChooseTheRoute)
{
    const RouteCase& c = GetParam();
    start();
    auto bob = std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test"));
    // A zero mask adds no resource, so bob has no resource at all.
    if (c.capabilities)
        bob->addResource(QStringLiteral("phone"), c.capabilities);
    std::shared_ptr<CallBase> placed;
    // With the SIP gateway as server, the test calls makeCall instead of call.
    if (c.sipServer) {
        manager.setSipServer();
        placed = manager.makeCall(bob);
    } else {
        placed = manager.call(bob);
    }
    ASSERT_TRUE(placed);
    // The gateway is looked up by the current call's id, not by the returned object.
    const int callId = manager.currentCall()->getCallID();
    EXPECT_EQ(phone->getGateway(callId), c.route);
    ASSERT_FALSE(xmpp.requests.isEmpty());
    EXPECT_EQ(xmpp.requests.first().action, EJingleSessionInitiate);
    // The peer-to-peer route offers ICE-UDP to bob's full JID. Every other route in these rows
    // offers raw UDP.
    if (c.route == EJingleGatewayP2P) {
        EXPECT_EQ(xmpp.requests.first().to, QString::fromLatin1(c.target));
        EXPECT_EQ(xmpp.requests.first().transport, EJingleTransportIceUdp);
    } else {
        EXPECT_EQ(xmpp.requests.first().transport, EJingleTransportRawUdp);
    }
    // None of these contacts is in the roster.
    EXPECT_EQ(placed->isRosterCall(), false) << "bob is not in the roster of this test";
    placed->hangup();
}

// The rows cover both capability bits, each bit alone, no resource, and the SIP server with both
// bits. Only the first row expects the peer-to-peer route and a target.
INSTANTIATE_TEST_SUITE_P(
    CallManager, Routes,
    ::testing::Values(RouteCase{"JingleAndP2PGoPeerToPeer", 0x8 | 0x20000, false, EJingleGatewayP2P,
                                "bob@velmora.test/phone"},
                      RouteCase{"JingleOnlyGoesThroughTheComponent", 0x8, false, EJingleGatewayJingle, ""},
                      RouteCase{"P2PBitAloneIsNoVoiceResource", 0x20000, false, EJingleGatewayJingle, ""},
                      RouteCase{"NoResourceGoesThroughTheComponent", 0, false, EJingleGatewayJingle, ""},
                      RouteCase{"SipServerTakesTheSipRoute", 0x8 | 0x20000, true, EJingleGatewaySip, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerFixture, EchoTestCallsHelpbotAtVoicemailOnTheComponentRoute)
{
    start();
    // The echo test goes to the "voicemail." server on the component route, under a contact named
    // Echo test.
    auto test = manager.testCall();
    ASSERT_TRUE(test);
    EXPECT_EQ(manager.getCurrentCallServer(), QStringLiteral("voicemail."));
    EXPECT_EQ(test->getContact()->getName(), QStringLiteral("Echo test"));
    EXPECT_EQ(phone->getGateway(manager.currentCall()->getCallID()), EJingleGatewayJingle);
    test->hangup();
}

TEST_F(ManagerFixture, DialThroughVelmoraOutShowsTheNumberWhenNoNameIsGiven)
{
    start();
    // An empty number is refused even with the Velmora Out flag set.
    EXPECT_FALSE(manager.dial(QString(), QString(), true));
    auto dialled = manager.dial(NUMBER, QString(), true);
    ASSERT_TRUE(dialled);
    // With no name given, the contact is named by the number.
    EXPECT_EQ(dialled->getContact()->getName(), NUMBER);
    EXPECT_TRUE(dialled->isSipCall());
    EXPECT_FALSE(dialled->isRosterCall());
    EXPECT_EQ(phone->getGateway(manager.currentCall()->getCallID()), EJingleGatewayVelmoraOut);
    dialled->hangup();
}

TEST_F(ManagerFixture, DialThroughTheSipGatewayNeedsAConnectedGateway)
{
    start();
    // The fixture has connected no SIP gateway, so a dial through it is refused before any
    // request.
    EXPECT_FALSE(manager.dial(NUMBER, QStringLiteral("Office"), false));
    EXPECT_TRUE(xmpp.requests.isEmpty());
}

// Incoming calls and busy.

TEST_F(ManagerFixture, AStrangersCallRingsOnceUnderAFakeContact)
{
    start();
    QSignalSpy incomingSpy(&manager, &calling::CallManager::notifyIncomingCall);
    QSignalSpy states(&manager, &calling::CallManager::notifyCallStatusUpdated);
    // The fixture's incoming() delivers an offer and returns the call id the phone assigned.
    const int callId = incoming(BOB, QStringLiteral("s-bob"));
    // A stranger's call is announced exactly once, and the announced call becomes the current
    // call.
    ASSERT_EQ(incomingSpy.count(), 1);
    auto call = incomingSpy.first().first().value<std::shared_ptr<CallBase>>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call, manager.currentCall());
    EXPECT_EQ(manager.currentCall()->getCallID(), callId);
    EXPECT_EQ(call->getCallState(), CallBase::Ringing);
    EXPECT_TRUE(call->isIncomingCall());
    EXPECT_FALSE(call->isRosterCall());
    // The fake contact is named after the caller's user part.
    EXPECT_EQ(call->getContact()->getName(), QStringLiteral("bob"));
    EXPECT_EQ(call->acceptCall(), EJingleReasonNoError);
    EXPECT_EQ(call->getCallState(), CallBase::Established);
    // A second accept returns EJingleReasonNone and leaves the state unchanged.
    EXPECT_EQ(call->acceptCall(), EJingleReasonNone) << "accepting twice changes nothing";
    ASSERT_FALSE(states.isEmpty());
    // The last status update carries the Established state.
    EXPECT_EQ(states.last().first().value<CallBase::CallState>(), CallBase::Established);
    call->hangup();
}

TEST_F(ManagerFixture, ASecondCallerFindsTheLineBusy)
{
    start();
    QSignalSpy incomingSpy(&manager, &calling::CallManager::notifyIncomingCall);
    incoming(BOB, QStringLiteral("s-bob"));
    auto current = manager.currentCall();
    ASSERT_TRUE(current);
    // Cleared so that the last recorded request can only be the answer to carol.
    xmpp.clear();
    incoming(CAROL, QStringLiteral("s-carol"));
    // carol's call is never announced, and bob's stays current and ringing.
    EXPECT_EQ(incomingSpy.count(), 1) << "carol's call is not shown";
    EXPECT_EQ(manager.currentCall(), current);
    EXPECT_EQ(current->getCallState(), CallBase::Ringing);
    ASSERT_FALSE(xmpp.requests.isEmpty());
    // carol receives a session-terminate with reason busy.
    EXPECT_EQ(xmpp.requests.last().action, EJingleSessionTerminate);
    EXPECT_EQ(xmpp.requests.last().to, CAROL);
    EXPECT_EQ(xmpp.requests.last().reason, EJingleReasonBusy);
    current->hangup();
}

TEST_F(ManagerFixture, ACallAfterTheReleasedOneRingsAgain)
{
    start();
    QSignalSpy incomingSpy(&manager, &calling::CallManager::notifyIncomingCall);
    incoming(BOB, QStringLiteral("s-1"));
    // Rejecting releases bob's call, so carol's offer rings as a new current call.
    manager.currentCall()->rejectCall();
    incoming(CAROL, QStringLiteral("s-2"));
    EXPECT_EQ(incomingSpy.count(), 2);
    EXPECT_EQ(manager.currentCall()->getContact()->getName(), QStringLiteral("carol"));
    manager.currentCall()->hangup();
}

TEST_F(ManagerFixture, AForgedTerminateFromAnotherUserEndsNothing)
{
    start();
    incoming(BOB, QStringLiteral("s-bob"));
    auto call = manager.currentCall();
    ASSERT_EQ(call->acceptCall(), EJingleReasonNoError);
    // Same sid and initiator as bob's call; only the second argument differs, CAROL here and BOB
    // in the real terminate below.
    auto forged = makeRequest(EJingleSessionTerminate, CAROL, QStringLiteral("s-bob"), BOB, NO_CONTENT);
    phone->ProcessIncomingJingleStanza(*forged);
    // The established call survives carol's terminate and is released only by bob's.
    EXPECT_EQ(call->getCallState(), CallBase::Established);
    auto real = makeRequest(EJingleSessionTerminate, BOB, QStringLiteral("s-bob"), BOB, NO_CONTENT);
    phone->ProcessIncomingJingleStanza(*real);
    EXPECT_EQ(call->getCallState(), CallBase::Released);
}

// Events for another call id change nothing.
enum class PhoneEvent { Alert, Answer, Release };

class UnknownCallIds : public ManagerFixture, public ::testing::WithParamInterface<PhoneEvent>
{
};

TEST_P(UnknownCallIds, AreIgnored)
{
    start();
    auto bob = std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test"));
    auto placed = manager.call(bob);
    ASSERT_TRUE(placed);
    // Adding 7 gives an id that is not the current call's.
    const int other = manager.currentCall()->getCallID() + 7;
    switch (GetParam()) {
    case PhoneEvent::Alert:
        manager.HandleCallAlerted(other);
        break;
    case PhoneEvent::Answer:
        manager.HandleCallAnswered(other);
        break;
    case PhoneEvent::Release:
        manager.HandleCallReleased(other, EJingleReasonDecline, QString());
        break;
    }
    // The placed call stays in OutgoingSetup whichever event arrived.
    EXPECT_EQ(placed->getCallState(), CallBase::OutgoingSetup);
    placed->hangup();
}

INSTANTIATE_TEST_SUITE_P(CallManager, UnknownCallIds,
                         ::testing::Values(PhoneEvent::Alert, PhoneEvent::Answer, PhoneEvent::Release));

// A conference waiting for the service's call-back.

// What becomes of a session offered while the conference waits.
enum class CallBackOutcome {
    Taken,   // the conference takes it as its call-back
    Busy,    // refused as busy
    Refused, // the phone refused the offer itself: nothing rings, no session
};

// One offer arriving while a conference waits, and what must become of it.
struct CallBackCase {
    const char* name;
    // The JID the offer is sent from.
    const char* caller;
    const char* initiator; // null: the caller itself
    CallBackOutcome outcome;
};

// Without this, gtest would print the row as raw bytes in failure messages.
void PrintTo(const CallBackCase& row, std::ostream* os) { *os << row.name; }

class ConferenceCallBackFixture : public ManagerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the processor below works alongside its phone
        // and manager.
        ManagerFixture::SetUp();
        auto user = std::make_shared<object_library::JabberId>(ALICE);
        // Translators take the domain and alice's JID from these providers when they build
        // stanzas.
        translator::SessionIdentity::setProviders([] { return DOMAIN; }, [user] { return user; });
        translator::registerCallingTranslators();
        // Stanzas sent through the processor land in the FakeChannel, where tests read them and
        // deliver answers.
        processor()->setChannel(channel);
        processor()->startup();
    }
    void TearDown() override
    {
        // Shut down before the channel is cleared and the providers reset, in the reverse order of
        // SetUp; the base fixture is torn down last.
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        ManagerFixture::TearDown();
    }
    static command_processor::CommandProcessor* processor()
    {
        // A process-wide instance, which is why SetUp and TearDown must restore it for the next
        // test.
        return command_processor::CommandProcessor::getInstance();
    }

    // Records every stanza sent through the processor and can deliver stanzas back.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

class ConferenceCallBack : public ConferenceCallBackFixture, public ::testing::WithParamInterface<CallBackCase>
{
};

TEST_P(ConferenceCallBack, OnlyTheConferenceServiceIsTaken)
{
    const CallBackCase& c = GetParam();
    start();
    // A conference with bob and erin. Creating it sends its request to the conference service
    // through the processor.
    auto conference = std::make_shared<calling::OutgoingConferenceCall>(
        QList<std::shared_ptr<shared::ContactBase>>{std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test")),
                                                    std::make_shared<CapableContact>(QStringLiteral("erin@velmora.test"))},
        phone, std::weak_ptr<calling::SoundController>());
    ASSERT_EQ(conference->getCallState(), CallBase::OutgoingSetup);
    // Until the call-back arrives, the conference carries the default conference id.
    ASSERT_EQ(conference->getCallID(), calling::OutgoingConferenceCall::DEFAULT_CONFERENCE_ID);
    // The request is sent asynchronously, so the test waits up to a scaled 5 s for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !channel->sent.isEmpty(); }, test_support::scaled(5000)));
    EXPECT_EQ(channel->sent.first()->getStanza()->documentElement().attribute(QStringLiteral("to")),
              QStringLiteral("rp.velmora.test"));
    // The manager takes the conference as its current call, so the offer below meets a busy line.
    manager.adoptCall(conference);
    QSignalSpy incomingSpy(&manager, &calling::CallManager::notifyIncomingCall);
    xmpp.clear();
    // The offer has the subject "Conference from alice". An initiator is passed only when the row
    // names one.
    const int callId = incoming(QString::fromLatin1(c.caller), QStringLiteral("s-conf"),
                                QStringLiteral("Conference from alice"),
                                c.initiator ? QString::fromLatin1(c.initiator) : QString());
    // In every outcome nothing is announced, and the conference stays the current call.
    EXPECT_EQ(incomingSpy.count(), 0);
    EXPECT_EQ(manager.currentCall(), conference);
    switch (c.outcome) {
    case CallBackOutcome::Taken:
        ASSERT_FALSE(xmpp.requests.isEmpty());
        // When taken, the conference takes over the offer's call id, becomes Established and sends
        // session-accept.
        EXPECT_EQ(conference->getCallID(), callId);
        EXPECT_EQ(conference->getCallState(), CallBase::Established);
        EXPECT_EQ(xmpp.requests.last().action, EJingleSessionAccept);
        break;
    case CallBackOutcome::Busy:
        ASSERT_FALSE(xmpp.requests.isEmpty());
        EXPECT_EQ(conference->getCallID(), calling::OutgoingConferenceCall::DEFAULT_CONFERENCE_ID);
        EXPECT_EQ(conference->getCallState(), CallBase::OutgoingSetup);
        EXPECT_EQ(xmpp.requests.last().action, EJingleSessionTerminate);
        EXPECT_EQ(xmpp.requests.last().reason, EJingleReasonBusy);
        break;
    case CallBackOutcome::Refused:
        // incoming() returns -1 when the phone refused the offer itself. Only an error answer to
        // the offer IQ was recorded, and no media stream was opened.
        EXPECT_EQ(callId, -1);
        EXPECT_EQ(conference->getCallID(), calling::OutgoingConferenceCall::DEFAULT_CONFERENCE_ID);
        EXPECT_EQ(conference->getCallState(), CallBase::OutgoingSetup);
        EXPECT_TRUE(xmpp.requests.isEmpty()) << "no answer, no ringing, no media";
        ASSERT_EQ(xmpp.answers.size(), 1);
        EXPECT_TRUE(xmpp.answers.first().error);
        EXPECT_FALSE(engine.calls.contains(QStringLiteral("stream 0 192.0.2.10:7078 pt 0")));
        break;
    }
    conference->hangup();
}

// In these rows, an offer whose initiator differs from its sender is refused unless the sender is
// a component of velmora.test. Otherwise only the exact sender rp.velmora.test is taken, and every
// other sender gets busy.
INSTANTIATE_TEST_SUITE_P(
    CallManager, ConferenceCallBack,
    ::testing::Values(CallBackCase{"TheRpComponent", "rp.velmora.test", nullptr, CallBackOutcome::Taken},
                      CallBackCase{"AUserIsBusy", "carol@velmora.test/laptop", nullptr, CallBackOutcome::Busy},
                      CallBackCase{"AnotherComponentIsBusy", "jingle.velmora.test", nullptr, CallBackOutcome::Busy},
                      CallBackCase{"ANodeAtRpIsBusy", "carol@rp.velmora.test/x", nullptr, CallBackOutcome::Busy},
                      // The call-back is known by its sender, never by the
                      // initiator an offer names.
                      CallBackCase{"TheRpComponentNamingSomeoneElseIsTaken", "rp.velmora.test",
                                   "carol@velmora.test/laptop", CallBackOutcome::Taken},
                      CallBackCase{"AnotherComponentNamingTheConferenceServiceIsBusy", "jingle.velmora.test",
                                   "rp.velmora.test", CallBackOutcome::Busy},
                      CallBackCase{"AUserNamingTheConferenceServiceIsRefused", "carol@velmora.test/laptop",
                                   "rp.velmora.test", CallBackOutcome::Refused},
                      CallBackCase{"AnotherServersComponentNamingTheConferenceServiceIsRefused", "rp.evil.example",
                                   "rp.velmora.test", CallBackOutcome::Refused},
                      CallBackCase{"ALookAlikeOfTheConferenceServiceIsRefused", "rp.velmora.test.evil.example",
                                   "rp.velmora.test", CallBackOutcome::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the service answers the conference request with an error instead of calling back.
TEST_F(ConferenceCallBackFixture, AnErrorAnswerEndsTheWaitingConferenceWithOneRow)
{
    start();
    auto conference = std::make_shared<calling::OutgoingConferenceCall>(
        QList<std::shared_ptr<shared::ContactBase>>{std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test")),
                                                    std::make_shared<CapableContact>(QStringLiteral("erin@velmora.test"))},
        phone, std::weak_ptr<calling::SoundController>());
    QSignalSpy released(conference.get(), &CallBase::notifyCallReleased);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !channel->sent.isEmpty(); }, test_support::scaled(5000)));
    // The error answer must carry the id of the conference request to be matched to it.
    const QString id = channel->sent.first()->getStanza()->documentElement().attribute(QStringLiteral("id"));
    channel->deliver(QStringLiteral("<iq type='error' id='%1' from='rp.velmora.test' to='%2'><error type='cancel'>"
                                    "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                         .arg(id, ALICE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return conference->getCallState() == CallBase::Released; },
                                test_support::scaled(5000)));
    ASSERT_EQ(released.count(), 1);
    // The conference is released once, with reason NoError.
    EXPECT_EQ(released.first().first().toInt(), EJingleReasonNoError);
    const auto rows = newHistoryRows();
    ASSERT_EQ(rows.size(), 1);
    // One history row, whose first column matches the row of an outgoing call hung up in setup.
    EXPECT_EQ(rows.first().value(0), QStringLiteral("5"));
}

// The quality rule.

struct QualityCase {
    // The candidate type of the selected pair.
    TJingleICECandidateType type;
    const char* codec;
    int rtt;
    CallBase::CallQuality quality;
};

class QualityRule : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(QualityRule, FollowsRoundTripCodecAndRelay)
{
    const QualityCase& c = GetParam();
    // A static rule, so it is tested without a fixture.
    EXPECT_EQ(CallManagerImplementation::qualityOf(c.type, QString::fromLatin1(c.codec), c.rtt), c.quality);
}

// The host rows put the ISAC boundary between round trips 899 and 900, while ILBC on a host pair
// is already Quality1 at 899. The srflx and prflx rows place the next step at 1600. A relay pair
// gives Quality4Relayed even at a round trip of 10.
INSTANTIATE_TEST_SUITE_P(CallManager, QualityRule,
                         ::testing::Values(QualityCase{EJingleIceHost, "ISAC", 899, CallBase::Quality0},
                                           QualityCase{EJingleIceHost, "ISAC", 900, CallBase::Quality1},
                                           QualityCase{EJingleIceHost, "ILBC", 899, CallBase::Quality1},
                                           QualityCase{EJingleIceSrflx, "ILBC", 1599, CallBase::Quality2},
                                           QualityCase{EJingleIcePrflx, "ILBC", 1600, CallBase::Quality3},
                                           QualityCase{EJingleIceRelay, "ISAC", 10, CallBase::Quality4Relayed}));

TEST_F(ManagerFixture, MediaPathUpReachesTheCurrentCall)
{
    start();
    incoming(BOB, QStringLiteral("s-bob"));
    auto call = manager.currentCall();
    QSignalSpy established(call.get(), &CallBase::notifyPeerConnectionEstablished);
    QSignalSpy quality(call.get(), &CallBase::notifyCallQualityChanged);
    const int rtt = 40;
    // The manager forwards the established media path to the current call, which has an accepted
    // or ringing incoming offer here.
    manager.HandleP2PCallEstablished(EJingleIceRelay, QStringLiteral("ILBC"), rtt);
    ASSERT_EQ(established.count(), 1);
    // The call receives the candidate type as the text "relay", and exactly one quality change.
    EXPECT_EQ(established.first().first().toString(), QStringLiteral("relay"));
    ASSERT_EQ(quality.count(), 1);
    EXPECT_EQ(quality.first().first().value<CallBase::CallQuality>(), CallBase::Quality4Relayed);
    call->hangup();
}

// History rows: one per call, with the call's outcome.

enum class Story { AcceptedThenHungUp, Rejected, RemoteGaveUpRinging, OutgoingHungUpInSetup, OutgoingAlerted,
                   VoicemailNeverAnswered };

// The expected result and direction, compared with columns 0 and 1 of the single new history row.
struct HistoryCase {
    const char* name;
    Story story;
    const char* result;
    const char* direction;
};

class HistoryRows : public ManagerFixture, public ::testing::WithParamInterface<HistoryCase>
{
};

TEST_P(HistoryRows, OneRowPerCallWithItsResult)
{
    const HistoryCase& c = GetParam();
    start();
    // The static voicemail timeout is saved so that one story can shorten it and restore it.
    const int savedTimeout = calling::Call::VOICEMAIL_TIMEOUT;
    // velmora.com rather than velmora.test: the service's own user, whose unanswered call goes to
    // voicemail.
    auto bob = std::make_shared<CapableContact>(QStringLiteral("bob@velmora.com"));
    std::shared_ptr<CallBase> call;
    switch (c.story) {
    case Story::AcceptedThenHungUp:
        incoming(BOB, QStringLiteral("s-h"));
        call = manager.currentCall();
        ASSERT_EQ(call->acceptCall(), EJingleReasonNoError);
        EXPECT_TRUE(call->hangup());
        break;
    case Story::Rejected:
        incoming(BOB, QStringLiteral("s-h"));
        call = manager.currentCall();
        call->rejectCall();
        break;
    case Story::RemoteGaveUpRinging: {
        const int callId = incoming(BOB, QStringLiteral("s-h"));
        call = manager.currentCall();
        // Releasing with no error while the call is still ringing is logged like a rejection.
        manager.HandleCallReleased(callId, EJingleReasonNoError, QString());
        break;
    }
    case Story::OutgoingHungUpInSetup:
        call = manager.call(std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test")));
        ASSERT_TRUE(call);
        call->hangup();
        break;
    case Story::OutgoingAlerted:
        call = manager.call(std::make_shared<CapableContact>(QStringLiteral("bob@velmora.test")));
        ASSERT_TRUE(call);
        // The alert turns the outgoing call from setup to Ringing before hangup.
        manager.HandleCallAlerted(manager.currentCall()->getCallID());
        EXPECT_EQ(call->getCallState(), CallBase::Ringing);
        call->hangup();
        break;
    case Story::VoicemailNeverAnswered:
        // The service's own user: the unanswered call goes to voicemail.
        calling::Call::VOICEMAIL_TIMEOUT = 50;
        call = manager.call(bob);
        // Restored right after the call is placed, before any ASSERT can return, so other tests
        // keep the default.
        calling::Call::VOICEMAIL_TIMEOUT = savedTimeout;
        ASSERT_TRUE(call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return call->getCallState() == CallBase::OutgoingVoicemail; },
                                    test_support::scaled(5000)));
        // After the timeout the call is in OutgoingVoicemail on the voicemail gateway.
        EXPECT_EQ(phone->getGateway(manager.currentCall()->getCallID()), EJingleGatewayVoicemail);
        call->hangup();
        break;
    }
    // Every story ends Released, and a second hangup returns false.
    EXPECT_EQ(call->getCallState(), CallBase::Released);
    EXPECT_FALSE(call->hangup()) << "a released call is not hung up again";
    const auto rows = newHistoryRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0), QString::fromLatin1(c.result));
    EXPECT_EQ(rows.first().value(1), QString::fromLatin1(c.direction));
    // Column 3 is "0" in every row.
    EXPECT_EQ(rows.first().value(3), QStringLiteral("0"));
}

// The incoming stories expect direction "0" and the outgoing ones "1".
INSTANTIATE_TEST_SUITE_P(
    CallManager, HistoryRows,
    ::testing::Values(HistoryCase{"AcceptedThenHungUp", Story::AcceptedThenHungUp, "1", "0"},
                      HistoryCase{"Rejected", Story::Rejected, "2", "0"},
                      HistoryCase{"RemoteGaveUpRinging", Story::RemoteGaveUpRinging, "2", "0"},
                      HistoryCase{"OutgoingHungUpInSetup", Story::OutgoingHungUpInSetup, "5", "1"},
                      HistoryCase{"OutgoingAlerted", Story::OutgoingAlerted, "2", "1"},
                      HistoryCase{"VoicemailNeverAnswered", Story::VoicemailNeverAnswered, "4", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The call keeps the sound controller only weakly.

TEST_F(ManagerFixture, VolumesOfACallWithoutSoundControllerAnswerMinusOneAndFalse)
{
    start();
    incoming(BOB, QStringLiteral("s-v"));
    auto call = manager.currentCall();
    // The call holds no sound controller, so both volumes read -1 and both setters return false.
    EXPECT_EQ(call->MicrophoneVolume(), -1);
    EXPECT_EQ(call->SpeakerVolume(), -1);
    EXPECT_FALSE(call->SetMicrophoneVolume(50));
    EXPECT_FALSE(call->SetSpeakerVolume(50));
    call->hangup();
}

// The conference request.

class ConferenceRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server domain and the identity providers are set for the translator. Only the
        // providers are reset in TearDown.
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN);
        auto user = std::make_shared<object_library::JabberId>(ALICE);
        translator::SessionIdentity::setProviders([] { return DOMAIN; }, [user] { return user; });
    }
    void TearDown() override { translator::SessionIdentity::setProviders(nullptr, nullptr); }
};

TEST_F(ConferenceRequest, NamesTheInitiatorAndEachRecipientWithItsNetwork)
{
    auto request =
        std::make_shared<command_library::ConferenceCall>(std::make_shared<object_library::JabberId>(ALICE));
    // The request's timeout is 30000.
    EXPECT_EQ(request->getTimeout(), 30000);
    // A plain user, a JID on the live. component and a JID on the skype. component, added in that
    // order.
    for (const char* jid : {"bob@velmora.test", "frank%hotmail.com@live.velmora.test", "erin@skype.velmora.test"})
        request->addDestination(std::make_shared<object_library::JabberId>(QString::fromLatin1(jid)));
    auto stanza = translator::ConferenceCallTranslator().translateCommand(request);
    ASSERT_TRUE(stanza && stanza->getStanza());
    const QDomElement iq = stanza->getStanza()->documentElement();
    EXPECT_EQ(iq.attribute(QStringLiteral("type")), QStringLiteral("set"));
    // The set IQ goes to rp.velmora.test from alice, and its id is the request's transaction id.
    EXPECT_EQ(iq.attribute(QStringLiteral("to")), QStringLiteral("rp.velmora.test"));
    EXPECT_EQ(iq.attribute(QStringLiteral("from")), ALICE);
    EXPECT_EQ(iq.attribute(QStringLiteral("id")), request->getTransactionId());
    const QDomElement rp = iq.firstChildElement(QStringLiteral("rp"));
    ASSERT_FALSE(rp.isNull());
    // The rp child's namespace is built from the service namespace base.
    EXPECT_EQ(rp.attribute(QStringLiteral("xmlns")), translator::serviceNamespaceBase() + QStringLiteral("/protocol/rp"));
    const QDomElement initiator = rp.firstChildElement();
    // The first child is the initiator, typed velmora, whose text is alice's JID.
    EXPECT_EQ(initiator.tagName(), QStringLiteral("initiator"));
    EXPECT_EQ(initiator.attribute(QStringLiteral("type")), QStringLiteral("velmora"));
    EXPECT_EQ(initiator.text(), ALICE);
    QStringList types;
    for (QDomElement r = rp.firstChildElement(QStringLiteral("recipient")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("recipient")))
        types << r.attribute(QStringLiteral("type"));
    // Recipient types follow the order of adding: velmora for the plain user, msn for the live.
    // JID, skype for the skype. JID.
    EXPECT_EQ(types, (QStringList{QStringLiteral("velmora"), QStringLiteral("msn"), QStringLiteral("skype")}));
}

TEST_F(ConferenceRequest, AnErrorAnswerFailsTheRequestAnyOtherSucceeds)
{
    using command_library::Transaction;
    auto request =
        std::make_shared<command_library::ConferenceCall>(std::make_shared<object_library::JabberId>(ALICE));
    auto error = std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<iq type='error' id='x' from='rp.velmora.test'><error type='cancel'>"
                       "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"));
    // An error answer fails the transaction, and a result answer from the same service succeeds.
    EXPECT_EQ(translator::ConferenceCallTranslator().translateResult(request, error), Transaction::TRANSACTION_ERROR);
    auto result = std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<iq type='result' id='x' from='rp.velmora.test'/>"));
    EXPECT_EQ(translator::ConferenceCallTranslator().translateResult(request, result),
              Transaction::TRANSACTION_SUCCESS);
}

} // namespace
