// The phone's own decisions: routes, codec matching and the numbers written
// back, the RTP port walk, codec choice by round-trip time, the
// peer-to-peer call from offer to media, the acknowledgement that starts the
// callee's checks, and the service-route states (early media, dial-in).
#include "phonesupport.h"

namespace {

using namespace phone_test;

// Builds a QStringList from Latin-1 literals, so expected record lists fit on one line.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list)
        result << QString::fromLatin1(word);
    return result;
}

// Routes come from the parsed address: a component is its exact address
// without node, a user has a node at the server's own domain.
struct RouteCase {
    const char* name;
    QString jid;
    int route;
};

// Gives gtest a printer for the row, so a failing case shows its name instead of a byte dump of
// the struct.
void PrintTo(const RouteCase& row, std::ostream* os) { *os << row.name; }

class Routes : public PhoneFixture, public ::testing::WithParamInterface<RouteCase>
{
};

// Row names give the route numbers: 0 is the Jingle component, 1 SIP, 2 the telephone gateway, 3
// voicemail, 4 a peer and 5 unknown. The domain's case and a resource do not change the route. A
// node at a gateway host, a label under another server, a lookalike domain, the bare server domain
// and an empty address all give 5.
TEST_P(Routes, FromTheParsedAddress)
{
    EXPECT_EQ(phone.DetermineGatewayID(GetParam().jid), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    ::testing::Values(RouteCase{"JingleComponent", QStringLiteral("jingle.velmora.test"), 0},
                      RouteCase{"SipGateway", QStringLiteral("sip.velmora.test"), 1},
                      RouteCase{"SipGatewayWithResource", QStringLiteral("sip.velmora.test/gw"), 1},
                      RouteCase{"TelephoneGateway", QStringLiteral("vout.velmora.test"), 2},
                      RouteCase{"Voicemail", QStringLiteral("voicemail.velmora.test"), 3},
                      RouteCase{"DomainInCapitals", QStringLiteral("SIP.Velmora.Test"), 1},
                      RouteCase{"UserNamedLikeTheGateway", QStringLiteral("sip.mallory@velmora.test/x"), 4},
                      RouteCase{"UserAtTheGateway", QStringLiteral("mallory@sip.velmora.test"), 5},
                      RouteCase{"LabelOfAnotherServer", QStringLiteral("jingle.x.evil"), 5},
                      RouteCase{"LookalikeDomain", QStringLiteral("jingle.velmora.test.evil"), 5},
                      RouteCase{"PeerOfThisServer", QStringLiteral("bob@velmora.test/phone"), 4},
                      RouteCase{"PeerInCapitals", QStringLiteral("bob@VELMORA.test"), 4},
                      RouteCase{"UserOfAnotherServer", QStringLiteral("bob@other.test/phone"), 5},
                      RouteCase{"ServerItself", QStringLiteral("velmora.test"), 5},
                      RouteCase{"Empty", QString(), 5}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// Initialized with a null server domain, the phone cannot tell components from users, so both a
// component address and a peer resolve to unknown.
TEST_F(PhoneFixture, WithoutServerDomainEveryRouteIsUnknown)
{
    phone.Initialize(&engine, QString(), ALICE, QStringLiteral("10.0.0.1"), -1);
    EXPECT_EQ(phone.DetermineGatewayID(QStringLiteral("jingle.velmora.test")), EJingleGatewayUnknown);
    EXPECT_EQ(phone.DetermineGatewayID(BOB), EJingleGatewayUnknown);
}

TEST_F(PhoneFixture, ListedComponentsCountAsServices)
{
    EXPECT_FALSE(phone.IsServiceComponent(QStringLiteral("gateway.example.net")));
    phone.SetServiceJids({QStringLiteral("gateway.example.net")});
    EXPECT_TRUE(phone.IsServiceComponent(QStringLiteral("gateway.example.net/r")));
    EXPECT_FALSE(phone.IsServiceComponent(QStringLiteral("user@gateway.example.net")));
    EXPECT_TRUE(phone.IsServiceComponent(QStringLiteral("rp.velmora.test")));
}

// One matching case: the route whose list is searched, the remote codec's number, name (null for a
// number-only codec) and rate, and the local payload type expected back.
struct CodecCase {
    const char* name;
    TJingleGateway route;
    int payloadType;
    QString codecName;
    int clockRate;
    int match;  // the local payload type, -1 for none
};

void PrintTo(const CodecCase& row, std::ostream* os) { *os << row.name; }

class CodecMatching : public ::testing::TestWithParam<CodecCase>
{
protected:
    // Every row searches these lists: Jingle-route ILBC 97 and PCMU 0, and a SIP-route ISAC 103
    // with rate 0.
    void SetUp() override
    {
        phone.Initialize(&engine, DOMAIN, ALICE, QStringLiteral("10.0.0.1"), -1);
        phone.AddCodec(EJingleGatewayJingle, 97, QStringLiteral("ILBC"), 8000);
        phone.AddCodec(EJingleGatewayJingle, 0, QStringLiteral("PCMU"), 8000);
        phone.AddCodec(EJingleGatewaySip, 103, QStringLiteral("ISAC"), 0);
    }
    RecordingPhoneListener listener;
    RecordingXmppInterface xmpp;
    FakeIcePartner ice;
    CVoiceEngine engine;
    // Declared after the listener, XMPP recorder and ICE fake, so those members are built before
    // the phone that takes them and outlive it.
    TestPhone phone{listener, xmpp, ice};
};

// Static numbers match by number alone, and a remote rate of 0 still matches, but a differing rate
// fails even with a name. Dynamic numbers match only by name, case folded, plus rate, and a local
// rate of 0 accepts any rate. A dynamic number without a name fails even when it equals a local
// number.
TEST_P(CodecMatching, ByNumberOrByNameAndRate)
{
    const CodecCase& row = GetParam();
    const CCodec remote = row.codecName.isNull() ? CCodec(row.payloadType, row.clockRate)
                                                 : CCodec(row.payloadType, row.codecName, row.clockRate);
    const CCodec* local = phone.FindLocalCodec(row.route, remote);
    EXPECT_EQ(local ? local->PayloadType() : -1, row.match);
}

// A static number absent from the list fails even though its name is listed. The unknown route
// searches the Jingle list, and voicemail has its own list, which is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CodecMatching,
    ::testing::Values(
        CodecCase{"StaticByNumber", EJingleGatewayJingle, 0, QString(), 8000, 0},
        CodecCase{"StaticWithoutRate", EJingleGatewayJingle, 0, QString(), 0, 0},
        CodecCase{"StaticWithOtherRate", EJingleGatewayJingle, 0, QStringLiteral("PCMU"), 16000, -1},
        CodecCase{"StaticNumberNotListed", EJingleGatewayJingle, 18, QStringLiteral("ILBC"), 8000, -1},
        CodecCase{"DynamicByName", EJingleGatewayJingle, 102, QStringLiteral("ILBC"), 8000, 97},
        CodecCase{"DynamicByNameInLowerCase", EJingleGatewayJingle, 102, QStringLiteral("ilbc"), 8000, 97},
        CodecCase{"DynamicWithOtherRate", EJingleGatewayJingle, 102, QStringLiteral("ILBC"), 16000, -1},
        CodecCase{"DynamicWithoutName", EJingleGatewayJingle, 97, QString(), 8000, -1},
        CodecCase{"DynamicAgainstLocalRateZero", EJingleGatewaySip, 110, QStringLiteral("isac"), 16000, 103},
        CodecCase{"UnknownRouteUsesTheJingleList", EJingleGatewayUnknown, 102, QStringLiteral("ILBC"), 8000, 97},
        CodecCase{"OtherRouteHasItsOwnList", EJingleGatewayVoicemail, 0, QString(), 8000, -1}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// The offer's ILBC at 102 is stored with local number 97 and remote 102, while PCMU, matched by
// its static number, keeps remote -1. The session-accept writes back 102, the peer's own number,
// and 0 for PCMU. The session then waits in AcceptSent for the caller's acknowledgement.
TEST_F(PhoneFixture, AnswerCarriesThePeersPayloadNumbers)
{
    const int callId = incomingCall();
    CJingleSession* session = phone.SessionAt(callId);
    ASSERT_EQ(session->Codecs().Count(), 2);
    EXPECT_EQ(session->Codecs()[0]->PayloadType(), 97);
    EXPECT_EQ(session->Codecs()[0]->RemotePayloadType(), 102);
    EXPECT_EQ(session->Codecs()[1]->RemotePayloadType(), -1);
    clearRecords();
    ASSERT_EQ(phone.AcceptCall(callId, EJingleCallP2P), 0);
    ASSERT_EQ(xmpp.requests.size(), 1);
    const SentRequest& accept = xmpp.requests.first();
    EXPECT_EQ(accept.action, EJingleSessionAccept);
    EXPECT_EQ(accept.to, BOB);
    EXPECT_EQ(accept.responder, ALICE);
    EXPECT_EQ(accept.transport, EJingleTransportIceUdp);
    ASSERT_EQ(accept.codecs.size(), 2);
    EXPECT_EQ(accept.codecs[0].payloadType, 102);
    EXPECT_EQ(accept.codecs[0].name, QStringLiteral("ILBC"));
    EXPECT_EQ(accept.codecs[1].payloadType, 0);
    EXPECT_EQ(phone.SessionAt(callId)->State(), EJingleSessionAcceptSent);
}

// Calls through the Jingle component open their channel before the offer.
class PortWalk : public PhoneFixture
{
protected:
    // Places a raw-UDP call through the Jingle component to NUMBER and returns Call's result; the
    // call id is dropped.
    int call()
    {
        int callId = -1;
        return phone.Call(NUMBER, callId, EJingleGatewayJingle, EJingleCallRawUdp);
    }
};

// Each call moves the next port on by two, so three calls open 5004, 5006 and 5008, and the third
// offer carries the local address with 5008.
TEST_F(PortWalk, SuccessiveCallsTakeSuccessiveEvenPorts)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call(), 0);
    EXPECT_EQ(engine.openedPorts, (QList<int>{5004, 5006, 5008}));
    ASSERT_EQ(xmpp.requests.size(), 3);
    EXPECT_EQ(xmpp.requests[2].candidateIp, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(xmpp.requests[2].candidatePort, 5008);
    EXPECT_EQ(xmpp.requests[2].to, JINGLE);
    EXPECT_EQ(phone.SessionCount(), 3);
}

// With every port refused, the walk covers 5004 to 14998 in steps of 2 once: (14998-5004)/2+1 =
// 4998 tries, then -1. The next port is back at 5004, and no session or request is left.
TEST_F(PortWalk, EveryPortTakenFailsAfterOnePass)
{
    engine.refuseEveryPort = true;
    EXPECT_EQ(call(), -1);
    ASSERT_EQ(engine.openedPorts.size(), (14998 - 5004) / 2 + 1);
    EXPECT_EQ(engine.openedPorts.first(), 5004);
    EXPECT_EQ(engine.openedPorts.last(), 14998);
    EXPECT_EQ(phone.NextRtpPort(), 5004);
    EXPECT_EQ(phone.SessionCount(), 0);
    EXPECT_TRUE(xmpp.requests.isEmpty());
}

// After one call the walk starts at 5006 and wraps past 14998 to end on 5004, still 4998 tries.
// The failed walk leaves the next port at 5006.
TEST_F(PortWalk, WalkFromTheMiddleWrapsOnce)
{
    ASSERT_EQ(call(), 0);
    engine.openedPorts.clear();
    engine.refuseEveryPort = true;
    EXPECT_EQ(call(), -1);
    ASSERT_EQ(engine.openedPorts.size(), (14998 - 5004) / 2 + 1);
    EXPECT_EQ(engine.openedPorts.first(), 5006);
    EXPECT_EQ(engine.openedPorts.last(), 5004);
    EXPECT_EQ(phone.NextRtpPort(), 5006);
}

// Given a STUN port of 7000, that port is tried before the walk; when it is refused, the walk
// takes 5004 as usual.
TEST_F(PortWalk, TheStunPortIsTriedFirst)
{
    phone.Initialize(&engine, DOMAIN, ALICE, QStringLiteral("10.0.0.1"), 7000);
    engine.refusedPorts = {7000};
    ASSERT_EQ(call(), 0);
    EXPECT_EQ(engine.openedPorts, (QList<int>{7000, 5004}));
}

// After SetPublicIp the offer carries that address and port unchanged, marked peer-reflexive.
TEST_F(PortWalk, PublicAddressIsOfferedAsItStands)
{
    phone.SetPublicIp(QStringLiteral("203.0.113.5"), 40000);
    ASSERT_EQ(call(), 0);
    EXPECT_EQ(xmpp.requests[0].candidateIp, QStringLiteral("203.0.113.5"));
    EXPECT_EQ(xmpp.requests[0].candidatePort, 40000);
    EXPECT_TRUE(xmpp.requests[0].peerReflexive);
}

// Accepting a raw-UDP offer that lists telephone-event at 101 sets up out-of-band DTMF on channel
// 0 with 101. The session is active at once, and only the accept is sent.
TEST_F(PortWalk, TelephoneEventEnablesDtmfOnTheChannel)
{
    auto offer = makeRequest(EJingleSessionInitiate, JINGLE, QStringLiteral("s9"), NUMBER, RAW_OFFER);
    offer->Contents()[0]->AddCodec(CCodec::New(101, QStringLiteral("telephone-event"), 8000));
    receive(*offer);
    clearRecords();
    ASSERT_EQ(phone.AcceptCall(0, EJingleCallRawUdp), 0);
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("dtmf 0 101"))) << engine.calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(phone.SessionAt(0)->State(), EJingleSessionActive);
    EXPECT_EQ(requestWords(xmpp), words({"accept"}));
}

// A round-trip case: codec names that get payloads 96 upward in order, the round-trip time, and
// the expected pick, null when none.
struct RttCase {
    const char* name;
    QStringList codecs;
    int rtt;
    QString picked;  // null: none
};

void PrintTo(const RttCase& row, std::ostream* os) { *os << row.name; }

class CodecByRoundTrip : public PhoneFixture, public ::testing::WithParamInterface<RttCase>
{
};

// A null pick or a pick with a null name reads as a null QString, which is how the rows say none.
TEST_P(CodecByRoundTrip, IsacOnlyForShortTrips)
{
    CNcPointerArray<CCodec> codecs(5);
    int payload = 96;
    for (const QString& name : GetParam().codecs)
        codecs.Add(CCodec::New(payload++, name, 8000));
    CCodec* picked = phone.PickCodecFromRTT(codecs, EJingleIceHost, GetParam().rtt);
    EXPECT_EQ(picked && picked->Name() ? *picked->Name() : QString(), GetParam().picked);
}

// PCMU, ILBC and iSAC, shared by the rows that only vary the trip time.
const QStringList BOTH = {QStringLiteral("PCMU"), QStringLiteral("ILBC"), QStringLiteral("iSAC")};

// Times from 1 to 899 pick iSAC, while 0, the relay fallback -1 and 900 or more pick ILBC. With no
// ILBC, the lower-case amr is picked, and with none of the three the result is null.
INSTANTIATE_TEST_SUITE_P(
    Table, CodecByRoundTrip,
    ::testing::Values(RttCase{"RelayFallback", BOTH, -1, QStringLiteral("ILBC")},
                      RttCase{"Zero", BOTH, 0, QStringLiteral("ILBC")},
                      RttCase{"One", BOTH, 1, QStringLiteral("iSAC")},
                      RttCase{"LongestShortTrip", BOTH, 899, QStringLiteral("iSAC")},
                      RttCase{"LongTrip", BOTH, 900, QStringLiteral("ILBC")},
                      RttCase{"AmrWithoutIlbc", {QStringLiteral("PCMU"), QStringLiteral("amr")}, 50,
                              QStringLiteral("amr")},
                      RttCase{"NoneOfTheThree", {QStringLiteral("PCMU")}, 50, QString()}),
    [](const ::testing::TestParamInfo<RttCase>& info) { return std::string(info.param.name); });

// With gathering held back, the offer is built and filled but not sent until finishGathering. The
// earlier incoming call makes this call id 1, so the ICE fake sees load 1 and the first port 5004.
// The content is named after the caller's jid. The session's last sent iq id equals the offer's,
// so a later acknowledgement can find the session.
TEST_F(PhoneFixture, PeerToPeerOfferLeavesWhenGatheringEnds)
{
    ice.sendAtOnce = false;
    incomingCall(QStringLiteral("other"));
    clearRecords();
    int callId = -1;
    ASSERT_EQ(phone.Call(BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
    EXPECT_EQ(callId, 1);
    EXPECT_EQ(phone.SessionCount(), 2);
    EXPECT_EQ(ice.calls, words({"load 1", "gather 5004 caller", "fill"}));
    EXPECT_TRUE(xmpp.requests.isEmpty());
    ice.finishGathering();
    ASSERT_EQ(xmpp.requests.size(), 1);
    const SentRequest& offer = xmpp.requests.first();
    EXPECT_EQ(offer.action, EJingleSessionInitiate);
    EXPECT_EQ(offer.to, BOB);
    EXPECT_EQ(offer.initiator, ALICE);
    EXPECT_EQ(offer.responder, BOB);
    EXPECT_EQ(offer.contentName, ALICE);
    EXPECT_EQ(offer.transport, EJingleTransportIceUdp);
    EXPECT_EQ(offer.ufrag.size(), 4);
    EXPECT_EQ(offer.pwd.size(), 22);
    EXPECT_EQ(offer.candidateCount, 1);
    EXPECT_EQ(offer.codecs.size(), 4);
    EXPECT_EQ(*phone.SessionAt(1)->LastSentIqId(), offer.iqId);
}

// Route 6 is out of range and fails with -1 for either call type, and raw UDP on the peer or
// unknown route fails with -2. After Uninitialize every call fails with -1. None of them leaves a
// session or a request.
TEST_F(PhoneFixture, CallsThatCannotBePlacedLeaveNothing)
{
    int callId = -1;
    EXPECT_EQ(phone.Call(BOB, callId, static_cast<TJingleGateway>(6), EJingleCallP2P), -1);
    EXPECT_EQ(phone.Call(BOB, callId, EJingleGatewayP2P, EJingleCallRawUdp), -2);
    EXPECT_EQ(phone.Call(BOB, callId, EJingleGatewayUnknown, EJingleCallRawUdp), -2);
    EXPECT_EQ(phone.Call(BOB, callId, static_cast<TJingleGateway>(6), EJingleCallRawUdp), -1);
    EXPECT_EQ(phone.SessionCount(), 0);
    phone.Uninitialize();
    EXPECT_EQ(phone.Call(BOB, callId, EJingleGatewayP2P, EJingleCallP2P), -1);
    EXPECT_EQ(phone.Call(NUMBER, callId, EJingleGatewayJingle, EJingleCallRawUdp), -1);
    EXPECT_EQ(phone.SessionCount(), 0);
    EXPECT_TRUE(xmpp.requests.isEmpty());
}

// Acknowledgements are matched by iq id. An unknown id does nothing and returns 0. The second
// accept's id makes only that session active, starts the ICE checks once and returns 1.
TEST_F(PhoneFixture, AcknowledgedAcceptStartsTheChecks)
{
    const int first = incomingCall(QStringLiteral("s1"));
    const int second = incomingCall(QStringLiteral("s2"));
    ASSERT_EQ(phone.AcceptCall(first, EJingleCallP2P), 0);
    ASSERT_EQ(phone.AcceptCall(second, EJingleCallP2P), 0);
    const QString secondAccept = xmpp.requests.last().iqId;
    ice.calls.clear();
    EXPECT_EQ(phone.ProcessIqAck(QStringLiteral("no such id")), 0);
    EXPECT_EQ(phone.ProcessIqAck(secondAccept), 1);
    EXPECT_EQ(phone.SessionAt(first)->State(), EJingleSessionAcceptSent);
    EXPECT_EQ(phone.SessionAt(second)->State(), EJingleSessionActive);
    EXPECT_EQ(ice.calls, words({"check"}));
    // Once active, the same acknowledgement finds nothing to do.
    EXPECT_EQ(phone.ProcessIqAck(secondAccept), 0);
    // Nor does that of an offer still unanswered.
    const QString offerId = outgoingCall();
    // outgoingCall adds session 2. The acknowledgement of its offer returns 0, because the offer
    // is still awaiting an answer.
    EXPECT_EQ(phone.ProcessIqAck(*phone.SessionAt(2)->LastSentIqId()), 0);
    EXPECT_FALSE(offerId.isEmpty());
}

// The pair chosen by ICE goes to the peer as a transport-info with a remote-candidate transport
// that holds the address and port and no codecs. The initiator and content name stay the caller's.
// An unknown call id answers -3.
TEST_F(PhoneFixture, ChosenCandidateGoesToThePeer)
{
    const int callId = incomingCall();
    clearRecords();
    ASSERT_EQ(phone.AcceptICECandidate(callId, 1, QStringLiteral("192.0.2.20"), 9000), 0);
    ASSERT_EQ(xmpp.requests.size(), 1);
    const SentRequest& info = xmpp.requests.first();
    EXPECT_EQ(info.action, EJingleTransportInfo);
    EXPECT_EQ(info.to, BOB);
    EXPECT_EQ(info.initiator, BOB);
    EXPECT_EQ(info.contentName, BOB);
    EXPECT_EQ(info.transport, EJingleTransportRemoteCandidate);
    EXPECT_EQ(info.candidateIp, QStringLiteral("192.0.2.20"));
    EXPECT_EQ(info.candidatePort, 9000);
    EXPECT_TRUE(info.codecs.isEmpty());
    EXPECT_EQ(phone.AcceptICECandidate(5, 1, QStringLiteral("192.0.2.20"), 9000), -3);
}

// A failure after the call was reported answered ends it with notification
// and the reason it sent: the call shows as failed, not as connected.
struct StreamCase {
    const char* name;
    int engineResult;
    bool refuseChannel;
    int result;
    QStringList requests;
    QStringList events;
};

void PrintTo(const StreamCase& row, std::ostream* os) { *os << row.name; }

class PeerToPeerMedia : public PhoneFixture, public ::testing::WithParamInterface<StreamCase>
{
};

// After accepting, StartRTPStream opens a channel on the local address and port, then streams to
// the remote pair with the local payload 97. On success the listener gets codec ILBC, round trip
// 40 and the candidate type. On failure the session is removed, ICE is told the call ended, one
// terminate is sent, and the released event carries its reason.
TEST_P(PeerToPeerMedia, StartsOnTheChosenPair)
{
    const StreamCase& row = GetParam();
    const int callId = incomingCall();
    ASSERT_EQ(phone.AcceptCall(callId, EJingleCallP2P), 0);
    clearRecords();
    engine.streamResult = row.engineResult;
    engine.refuseEveryPort = row.refuseChannel;
    EXPECT_EQ(phone.StartRTPStream(callId, QStringLiteral("10.0.0.1"), 5004, QStringLiteral("192.0.2.20"), 9000, 40,
                                   EJingleIceSrflx),
              row.result);
    EXPECT_EQ(requestWords(xmpp), row.requests);
    EXPECT_EQ(listener.kinds(), row.events);
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("open 10.0.0.1:5004")));
    if (row.result == 0) {
        EXPECT_EQ(listener.events.last().text, QStringLiteral("ILBC"));
        EXPECT_EQ(listener.events.last().number, 40);
        EXPECT_EQ(listener.events.last().type, EJingleIceSrflx);
        EXPECT_EQ(phone.SessionAt(callId)->State(), EJingleSessionActive);
        EXPECT_TRUE(engine.calls.contains(QStringLiteral("stream 0 192.0.2.20:9000 pt 97")));
    } else {
        EXPECT_EQ(phone.SessionCount(), 0);
        EXPECT_EQ(ice.calls, words({"ended"}));
        ASSERT_EQ(xmpp.requests.size(), 1);
        EXPECT_EQ(listener.events.last().callId, callId);
        EXPECT_EQ(listener.events.last().number, xmpp.requests.last().reason);
    }
}

// A sound device failure (-5) is passed back and terminates with reason 7. Any other stream
// failure, or a refused channel that returns -1, terminates with reason 5.
INSTANTIATE_TEST_SUITE_P(
    Table, PeerToPeerMedia,
    ::testing::Values(StreamCase{"Started", 0, false, 0, {}, words({"answered", "established"})},
                      StreamCase{"SoundDeviceFailed", -5, false, -5, words({"terminate 7"}),
                                 words({"answered", "released"})},
                      StreamCase{"OtherFailure", -1, false, -1, words({"terminate 5"}), words({"answered", "released"})},
                      StreamCase{"ChannelNotOpened", 0, true, -1, words({"terminate 5"}),
                                 words({"answered", "released"})}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Refusing the second, waiting call sends a terminate with reason 3 and touches neither ICE, the
// listener nor the local audio channel, which carries the first call's tone. Ending the first call
// with notification tells ICE and the listener, and closes the local channel once no call is left.
TEST_F(PhoneFixture, BusyRefusalLeavesTheCurrentIceWorkAlone)
{
    incomingCall(QStringLiteral("s1"));
    incomingCall(QStringLiteral("s2"));
    clearRecords();
    EXPECT_EQ(phone.RejectCall(1), 0);
    EXPECT_EQ(requestWords(xmpp), words({"terminate 3"}));
    EXPECT_TRUE(ice.calls.isEmpty());
    EXPECT_TRUE(listener.events.isEmpty());
    // The current call's tone plays on the local audio channel: it stays.
    EXPECT_FALSE(engine.calls.contains(QStringLiteral("local close"))) << engine.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(phone.ReleaseCall(0, EJingleReasonDecline, true), 0);
    EXPECT_EQ(ice.calls, words({"ended"}));
    EXPECT_EQ(listener.kinds(), words({"released"}));
    EXPECT_EQ(phone.SessionCount(), 0);
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("local close"))) << "it goes with the last call";
}

// An answer the caller never acknowledges would leave the callee waiting in
// silence for checks that never start: its error or time-out ends the call,
// as for an offer. Once acknowledged, the call no longer hangs on it.
struct AnswerErrorCase {
    const char* name;
    bool acknowledged;  // the caller acknowledged the answer first
    bool received;      // an error outside a pending request
    QString from;
    bool ends;
};

void PrintTo(const AnswerErrorCase& row, std::ostream* os) { *os << row.name; }

class AnswerErrors : public PhoneFixture, public ::testing::WithParamInterface<AnswerErrorCase>
{
};

// The pending accept's error or time-out ends the call, whichever sender it names. A received
// error stanza ends it only when it comes from the caller. After the acknowledgement, neither ends
// it. Ending tells both the listener and the ICE partner.
TEST_P(AnswerErrors, EndTheCallThatWaitsForItsAcknowledgement)
{
    const AnswerErrorCase& row = GetParam();
    const int callId = incomingCall();
    ASSERT_EQ(phone.AcceptCall(callId, EJingleCallP2P), 0);
    ASSERT_EQ(phone.SessionAt(callId)->State(), EJingleSessionAcceptSent);
    const QString acceptId = *phone.SessionAt(callId)->LastSentIqId();
    if (row.acknowledged)
        ASSERT_EQ(phone.ProcessIqAck(acceptId), 1);
    clearRecords();
    const bool ended = row.received ? phone.ProcessReceivedIqError(acceptId, row.from, EJingleXmppServiceUnavailable)
                                    : phone.ProcessIqError(acceptId, row.from, EJingleXmppServiceUnavailable);
    EXPECT_EQ(ended, row.ends);
    EXPECT_EQ(phone.SessionCount(), row.ends ? 0 : 1);
    EXPECT_EQ(listener.kinds(), row.ends ? words({"released"}) : QStringList());
    EXPECT_EQ(ice.calls, row.ends ? words({"ended"}) : QStringList());
}

// The timed-out row names the phone's own jid as sender, and the stranger's error leaves the call
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerErrors,
    ::testing::Values(AnswerErrorCase{"RefusedForTheGoneCaller", false, false, BOB, true},
                      AnswerErrorCase{"TimedOut", false, false, ALICE, true},
                      AnswerErrorCase{"ErrorFromTheCaller", false, true, BOB, true},
                      AnswerErrorCase{"ErrorFromAStranger", false, true, CAROL, false},
                      AnswerErrorCase{"AfterTheAcknowledgement", true, false, BOB, false}),
    [](const ::testing::TestParamInfo<AnswerErrorCase>& info) { return std::string(info.param.name); });

// Call ids are indexes into the session list: ending call 0 moves s2 down to 0, and an id past the
// end answers -3.
TEST_F(PhoneFixture, EndingACallMovesLaterCallsDown)
{
    incomingCall(QStringLiteral("s1"));
    incomingCall(QStringLiteral("s2"));
    EXPECT_EQ(phone.EndSession(0, false, EJingleReasonNone, QString()), 0);
    ASSERT_EQ(phone.SessionCount(), 1);
    EXPECT_EQ(phone.SessionAt(0)->SessionId(), QStringLiteral("s2"));
    EXPECT_EQ(phone.EndSession(3, false, EJingleReasonNone, QString()), -3);
}

// A base phone on the service routes, where content-add and dial-in live.
class ServiceRoutes : public ::testing::Test
{
protected:
    // A BasePhone has no ICE partner, and its codecs go into one list without a route.
    void SetUp() override
    {
        phone.Initialize(&engine, DOMAIN, ALICE, QStringLiteral("10.0.0.1"), -1);
        phone.AddCodec(0, QStringLiteral("PCMU"), 8000);
        phone.AddCodec(97, QStringLiteral("ILBC"), 8000);
    }
    // Places the call, keeps its offer's session id and clears every record, so a test sees only
    // what later stanzas cause. It uses EXPECT because gtest's ASSERT macros work only in
    // functions that return void.
    QString call(TJingleGateway route, TJingleCallType type = EJingleCallRawUdp)
    {
        int callId = -1;
        EXPECT_EQ(phone.Call(NUMBER, callId, route, type), 0);
        const QString sessionId = xmpp.requests.last().sessionId;
        xmpp.clear();
        listener.clear();
        engine.calls.clear();
        return sessionId;
    }
    RecordingPhoneListener listener;
    RecordingXmppInterface xmpp;
    ScriptedVoiceEngine engine;
    BasePhone phone{listener, xmpp};
};

// A content-add from the SIP gateway puts the call into early media and starts the stream. The
// later accept stops the stream, restarts it on the same address and makes the call active. Each
// stanza gets its own IQ result.
TEST_F(ServiceRoutes, EarlyMediaThenAnswer)
{
    const QString sid = call(EJingleGatewaySip);
    const QString sip = QStringLiteral("sip.velmora.test");
    auto early = makeRequest(EJingleContentAdd, sip, sid, ALICE, RAW_OFFER);
    phone.ProcessIncomingJingleStanza(*early);
    EXPECT_EQ(listener.kinds(), words({"early"}));
    EXPECT_EQ(phone.SessionAt(0)->State(), EJingleSessionEarlyMedia);
    auto answer = makeRequest(EJingleSessionAccept, sip, sid, ALICE, RAW_OFFER);
    phone.ProcessIncomingJingleStanza(*answer);
    EXPECT_EQ(listener.kinds(), words({"early", "answered"}));
    EXPECT_EQ(phone.SessionAt(0)->State(), EJingleSessionActive);
    EXPECT_EQ(engine.calls, words({"stream 0 192.0.2.10:7078 pt 0", "stop 0", "stream 0 192.0.2.10:7078 pt 0"}));
    EXPECT_EQ(answerWords(xmpp), words({"result", "result"}));
}

// A dial-in number on content-add reaches the listener with its national flag as 1. It makes the
// call active, and the number can be read back by call id.
TEST_F(ServiceRoutes, DialInNumberOnContentAdd)
{
    const QString sid = call(EJingleGatewayJingle, EJingleCallDialIn);
    auto dialIn = makeRequest(EJingleContentAdd, QStringLiteral("rp.velmora.test"), sid, ALICE, DIAL_IN);
    phone.ProcessIncomingJingleStanza(*dialIn);
    ASSERT_EQ(listener.kinds(), words({"dialin"}));
    EXPECT_EQ(listener.events[0].text, QStringLiteral("+3120555"));
    EXPECT_EQ(listener.events[0].number, 1);
    EXPECT_EQ(phone.SessionAt(0)->State(), EJingleSessionActive);
    EXPECT_EQ(*phone.GetDialInNumber(0), QStringLiteral("+3120555"));
}

// The same number on a session-accept is refused with error 501/3; the call is terminated with
// reason 6 and released.
TEST_F(ServiceRoutes, DialInOnSessionAcceptIsRefused)
{
    const QString sid = call(EJingleGatewayJingle, EJingleCallDialIn);
    auto dialIn = makeRequest(EJingleSessionAccept, QStringLiteral("rp.velmora.test"), sid, ALICE, DIAL_IN);
    phone.ProcessIncomingJingleStanza(*dialIn);
    EXPECT_EQ(answerWords(xmpp), words({"error 501/3"}));
    EXPECT_EQ(requestWords(xmpp), words({"terminate 6"}));
    EXPECT_EQ(listener.kinds(), words({"released"}));
}

// The accept is acknowledged before the stream fails. The terminate then carries 7, and the
// released event reports EJingleReasonStreamNotStarted.
TEST_F(ServiceRoutes, SoundDeviceFailureAfterAcceptEndsWithItsReason)
{
    const QString sid = call(EJingleGatewayJingle);
    engine.streamResult = -5;
    auto answer = makeRequest(EJingleSessionAccept, JINGLE, sid, ALICE, RAW_OFFER);
    phone.ProcessIncomingJingleStanza(*answer);
    EXPECT_EQ(answerWords(xmpp), words({"result"}));
    EXPECT_EQ(requestWords(xmpp), words({"terminate 7"}));
    ASSERT_EQ(listener.kinds(), words({"released"}));
    EXPECT_EQ(listener.events[0].number, EJingleReasonStreamNotStarted);
}

// The base phone answers transport-info with error 503/0.
TEST_F(ServiceRoutes, TransportInfoIsNotServed)
{
    const QString sid = call(EJingleGatewayJingle);
    auto info = makeRequest(EJingleTransportInfo, JINGLE, sid, ALICE, REMOTE_CANDIDATE);
    phone.ProcessIncomingJingleStanza(*info);
    EXPECT_EQ(answerWords(xmpp), words({"error 503/0"}));
}

// When the engine refuses to delete the channel, EndSession returns -1 and the call stays, with no
// event.
TEST_F(ServiceRoutes, ChannelTheEngineKeepsKeepsTheCall)
{
    call(EJingleGatewayJingle);
    engine.refuseDelete = true;
    EXPECT_EQ(phone.EndSession(0, true, EJingleReasonNone, QString()), -1);
    EXPECT_EQ(phone.SessionCount(), 1);
    EXPECT_TRUE(listener.events.isEmpty());
}

// An offer not yet accepted has no channel, so DTMF, mute and volume all answer -3.
TEST_F(ServiceRoutes, MediaControlsWithoutChannel)
{
    auto offer = makeRequest(EJingleSessionInitiate, JINGLE, QStringLiteral("s5"), NUMBER, RAW_OFFER);
    phone.ProcessIncomingJingleStanza(*offer);
    ASSERT_EQ(phone.SessionCount(), 1);
    EXPECT_EQ(phone.SendDTMFTone(0, 1, false), -3);
    EXPECT_EQ(phone.MuteMicrophone(0, true), -3);
    EXPECT_EQ(phone.SetOutputVolumeScale(0, 0.5f), -3);
}

// With no call present, a ringtone uses the local channel, 7 from the scripted engine. Stopping
// opens, stops and closes it, while starting leaves it open. If that channel cannot be opened,
// both ringtone starts answer -3.
TEST_F(ServiceRoutes, RingtonesOutsideACallUseTheLocalChannel)
{
    EXPECT_EQ(phone.StopRingtone(4), 0);
    EXPECT_EQ(engine.calls, words({"local open", "stop ringtone 7", "local close"}));
    engine.calls.clear();
    EXPECT_EQ(phone.StartRingtone(4, QStringLiteral("/ring.wav"), true), 0);
    EXPECT_EQ(engine.calls, words({"local open", "play 7 /ring.wav loop"}));
    engine.localChannelResult = -4;
    EXPECT_EQ(phone.StartRingtone(4, QStringLiteral("/ring.wav"), true), -3);
    EXPECT_EQ(phone.StartOutgoingRingtone(4, true), -3);
}

// Unavailable presence for another resource of the contact leaves the call in place; the bare
// address ends the call and reports it released.
TEST_F(ServiceRoutes, ContactGoingOfflineEndsItsFirstCall)
{
    call(EJingleGatewayJingle);
    EXPECT_EQ(phone.ProcessPresenceUnavailable(NUMBER + QStringLiteral("/x")), 0);
    EXPECT_EQ(phone.SessionCount(), 1);
    phone.ProcessPresenceUnavailable(NUMBER);
    EXPECT_EQ(phone.SessionCount(), 0);
    EXPECT_EQ(listener.kinds(), words({"released"}));
}

} // namespace
