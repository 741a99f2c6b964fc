// What the phone does with each received request: the offers that make a
// call and those refused, and every request for an existing call, from its
// peer and from anybody else. Each row names the answers, the requests the
// phone sent, the call events, and what is left of the call.
#include "phonesupport.h"

namespace {

using namespace phone_test;

// Turns a list of literals into a QStringList via Latin-1. Rows that expect nothing write {}
// instead.
QStringList tableWords(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list)
        result << QString::fromLatin1(word);
    return result;
}

// One received session-initiate together with everything it should leave behind.
struct InitiateCase {
    const char* name;
    QString from;
    QString initiator;
    Body body;
    QString contentName;
    QStringList answers;
    QStringList requests;
    bool incoming;         // the listener heard of a new call
    QString caller;        // its caller text
    // Compared with the number field of the incoming event; the rows fill it with the gateway the
    // phone chose.
    int route;
    QStringList ice;       // what the ICE partner was asked
};

// Makes gtest print a row by its name rather than as raw bytes.
void PrintTo(const InitiateCase& row, std::ostream* os) { *os << row.name; }

class SessionInitiate : public PhoneFixture, public ::testing::WithParamInterface<InitiateCase>
{
};

TEST_P(SessionInitiate, AnswersAndReports)
{
    const InitiateCase& row = GetParam();
    // Every row uses session id s1 and the default iq id peer-iq.
    auto offer = makeRequest(EJingleSessionInitiate, row.from, QStringLiteral("s1"), row.initiator, row.body,
                             row.contentName);
    EXPECT_EQ(receive(*offer), 0);
    EXPECT_EQ(answerWords(xmpp), row.answers);
    EXPECT_EQ(requestWords(xmpp), row.requests);
    EXPECT_EQ(phone.SessionCount(), row.incoming ? 1 : 0);
    EXPECT_EQ(ice.calls, row.ice);
    // Each answer replies to the offer's own iq id and goes to its sender, even where the named
    // initiator is someone else.
    for (const SentAnswer& answer : xmpp.answers) {
        EXPECT_EQ(answer.iqId, QStringLiteral("peer-iq"));
        EXPECT_EQ(answer.to, row.from);
    }
    if (!row.incoming) {
        EXPECT_TRUE(listener.events.isEmpty());
        return;
    }
    // ASSERT, so the events[0] reads below run only when exactly one event arrived. The first call
    // on a fresh fixture gets id 0.
    ASSERT_EQ(listener.kinds(), tableWords({"incoming"}));
    EXPECT_EQ(listener.events[0].callId, 0);
    EXPECT_EQ(listener.events[0].text, row.caller);
    EXPECT_EQ(listener.events[0].initiator, row.initiator);
    EXPECT_EQ(listener.events[0].number, row.route);
    // Ringing goes back to the caller's own address.
    EXPECT_EQ(xmpp.requests.last().to, row.from);
    // The call's requests go to the sender, not to the initiator. In
    // ComponentMayNameAnotherInitiator the offer comes from JINGLE and names BOB, so the call
    // sends to JINGLE.
    EXPECT_EQ(*phone.SessionAt(0)->JidToSendTo(), row.from);
}

// MALLORY is a user address whose node begins with the SIP component's name, so it looks like a
// component without being one.
const QString SIP = QStringLiteral("sip.velmora.test");
const QString MALLORY = QStringLiteral("sip.mallory@velmora.test/x");

// An accepted offer is answered "result" and rung with "info 1". ICE rows also drive the ICE
// partner through load, gather and remote; raw rows leave it alone. The route follows the sender:
// JINGLE gives the Jingle gateway, sip.velmora.test the SIP gateway, a same-domain user peer to
// peer, and another server or the conference service Unknown. Refused offers leave no call. A
// missing common codec also sends a terminate.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionInitiate,
    ::testing::Values(
        InitiateCase{"IceOfferFromUser", BOB, BOB, ICE_OFFER, QString(), tableWords({"result"}), tableWords({"info 1"}), true,
                     BOB, EJingleGatewayP2P, tableWords({"load 0", "gather 5004 callee", "remote 1"})},
        InitiateCase{"EmptyContentNameGivesTheInitiator", BOB, BOB, ICE_OFFER, QStringLiteral(""), tableWords({"result"}),
                     tableWords({"info 1"}), true, BOB, EJingleGatewayP2P, tableWords({"load 0", "gather 5004 callee", "remote 1"})},
        InitiateCase{"ContentNameIsTheCallerText", BOB, BOB, ICE_OFFER, QStringLiteral("Conference from Dora"),
                     tableWords({"result"}), tableWords({"info 1"}), true, QStringLiteral("Conference from Dora"),
                     EJingleGatewayP2P, tableWords({"load 0", "gather 5004 callee", "remote 1"})},
        InitiateCase{"RawOfferFromJingleComponent", JINGLE, NUMBER + QStringLiteral("@jingle.velmora.test"), RAW_OFFER,
                     QString(), tableWords({"result"}), tableWords({"info 1"}), true,
                     NUMBER + QStringLiteral("@jingle.velmora.test"), EJingleGatewayJingle, {}},
        InitiateCase{"RawOfferFromSipGateway", SIP, NUMBER + QStringLiteral("@sip.velmora.test"), RAW_OFFER, QString(),
                     tableWords({"result"}), tableWords({"info 1"}), true, NUMBER + QStringLiteral("@sip.velmora.test"),
                     EJingleGatewaySip, {}},
        InitiateCase{"UserNamedLikeTheSipGatewayIsAUser", MALLORY, MALLORY, ICE_OFFER, QString(), tableWords({"result"}),
                     tableWords({"info 1"}), true, MALLORY, EJingleGatewayP2P,
                     tableWords({"load 0", "gather 5004 callee", "remote 1"})},
        InitiateCase{"UserOfAnotherServerTakesTheJingleCodecs", QStringLiteral("dora@other.test/x"),
                     QStringLiteral("dora@other.test/x"), RAW_OFFER, QString(), tableWords({"result"}), tableWords({"info 1"}),
                     true, QStringLiteral("dora@other.test/x"), EJingleGatewayUnknown, {}},
        InitiateCase{"InitiatorOnAnotherResourceOfTheSender", BOB, QStringLiteral("Bob@Velmora.test/tablet"),
                     ICE_OFFER, QString(), tableWords({"result"}), tableWords({"info 1"}), true,
                     QStringLiteral("Bob@Velmora.test/tablet"), EJingleGatewayP2P,
                     tableWords({"load 0", "gather 5004 callee", "remote 1"})},
        InitiateCase{"ComponentMayNameAnotherInitiator", JINGLE, BOB, RAW_OFFER, QString(), tableWords({"result"}),
                     tableWords({"info 1"}), true, BOB, EJingleGatewayJingle, {}},
        InitiateCase{"WithoutContent", BOB, BOB, NO_CONTENT, QString(), tableWords({"error 400/0"}), {}, false, QString(), 0,
                     {}},
        InitiateCase{"WithoutCommonCodec", BOB, BOB, ICE_UNKNOWN_CODEC, QString(), tableWords({"error 501/3"}),
                     tableWords({"terminate 6"}), false, QString(), 0, {}},
        InitiateCase{"InitiatorIsNotTheSender", CAROL, BOB, ICE_OFFER, QString(), tableWords({"error 400/0"}), {}, false,
                     QString(), 0, {}},
        // Only the service's own components call for others; an address
        // without a node is not one of them for that alone.
        InitiateCase{"BareDomainOfAnotherServerNamingAUser", QStringLiteral("evil.example"), BOB, RAW_OFFER, QString(),
                     tableWords({"error 400/0"}), {}, false, QString(), 0, {}},
        InitiateCase{"ComponentOfAnotherServerNamingTheConferenceService", QStringLiteral("rp.evil.example"),
                     QStringLiteral("rp.velmora.test"), RAW_OFFER, QString(), tableWords({"error 400/0"}), {}, false,
                     QString(), 0, {}},
        InitiateCase{"LookAlikeOfTheJingleComponentNamingAUser", QStringLiteral("jingle.velmora.test.evil.example"), BOB,
                     RAW_OFFER, QString(), tableWords({"error 400/0"}), {}, false, QString(), 0, {}},
        InitiateCase{"LookAlikeOfTheConferenceServiceNamingItself", QStringLiteral("rp.velmora.test.evil.example"),
                     QStringLiteral("rp.velmora.test"), RAW_OFFER, QString(), tableWords({"error 400/0"}), {}, false,
                     QString(), 0, {}},
        InitiateCase{"TheConferenceServiceCallsBack", QStringLiteral("rp.velmora.test"), QStringLiteral("rp.velmora.test"),
                     RAW_OFFER, QString(), tableWords({"result"}), tableWords({"info 1"}), true,
                     QStringLiteral("rp.velmora.test"), EJingleGatewayUnknown, {}}),
    [](const ::testing::TestParamInfo<InitiateCase>& info) { return std::string(info.param.name); });

// Each value is the call that exists before the probe request arrives; the state numbers are those
// in the comments.
enum CallSetup {
    INCOMING_FROM_BOB,   // bob's offer, unanswered (state 0)
    OUTGOING_TO_BOB,     // alice's offer to bob, unanswered (state 0)
    ACTIVE_WITH_BOB,     // alice's offer to bob, accepted (state 3)
    OUTGOING_TO_JINGLE,  // alice's raw-UDP call through the Jingle component (state 0)
};

// One request for an existing call. knownSession false replaces the session id with "unknown".
// state and sendTo are checked only when one call remains.
struct ExistingCase {
    const char* name;
    CallSetup setup;
    TJingleAction action;
    QString from;
    bool knownSession;
    Body body;
    QStringList answers;
    QStringList requests;
    QStringList events;
    int sessions;
    int state;             // of the call afterwards, when it is left
    QString sendTo;        // where the call's requests go afterwards
    QStringList ice;
    TJingleSessionInfoType info = EJingleSessionInfoNone;
};

void PrintTo(const ExistingCase& row, std::ostream* os) { *os << row.name; }

class ExistingSession : public PhoneFixture, public ::testing::WithParamInterface<ExistingCase>
{
protected:
    // Builds the call and records who started it: BOB for the incoming call, ALICE otherwise. That
    // initiator then goes into the probe request. Records are cleared last, so the row sees only
    // the probe's effects.
    QString prepare(CallSetup setup)
    {
        QString sessionId;
        int callId = -1;
        switch (setup) {
        case INCOMING_FROM_BOB:
            incomingCall();
            sessionId = QStringLiteral("s1");
            break;
        case OUTGOING_TO_BOB:
            sessionId = outgoingCall();
            break;
        case ACTIVE_WITH_BOB: {
            // The active call is alice's offer accepted by BOB, who names ALICE as the initiator.
            sessionId = outgoingCall();
            auto accept = makeRequest(EJingleSessionAccept, BOB, sessionId, ALICE, ICE_OFFER);
            receive(*accept);
            break;
        }
        case OUTGOING_TO_JINGLE:
            // A raw UDP call to NUMBER through the Jingle component. Its session id is taken from
            // the initiate just sent.
            EXPECT_EQ(phone.Call(NUMBER, callId, EJingleGatewayJingle, EJingleCallRawUdp), 0);
            sessionId = xmpp.requests.last().sessionId;
            break;
        }
        initiator = setup == INCOMING_FROM_BOB ? BOB : ALICE;
        clearRecords();
        return sessionId;
    }

    QString initiator;
};

TEST_P(ExistingSession, OnlyThePeerSpeaksForTheCall)
{
    const ExistingCase& row = GetParam();
    const QString sessionId = prepare(row.setup);
    ASSERT_EQ(phone.SessionCount(), 1);
    auto request = makeRequest(row.action, row.from, row.knownSession ? sessionId : QStringLiteral("unknown"),
                               initiator, row.body);
    // Every probe carries an info type, the decline reason and a responder equal to its sender,
    // whatever its action. Rows then differ only in action, sender and body. The responder check
    // below relies on this.
    request->SetSessionInfoType(row.info);
    request->SetTerminationReason(EJingleReasonDecline);
    request->SetResponder(row.from);
    EXPECT_EQ(receive(*request), 0);
    EXPECT_EQ(answerWords(xmpp), row.answers);
    EXPECT_EQ(requestWords(xmpp), row.requests);
    EXPECT_EQ(listener.kinds(), row.events);
    EXPECT_EQ(ice.calls, row.ice);
    // ASSERT, so SessionAt(0) is read only when the count matches the row.
    ASSERT_EQ(phone.SessionCount(), row.sessions);
    if (row.sessions == 1) {
        EXPECT_EQ(phone.SessionAt(0)->State(), row.state);
        EXPECT_EQ(*phone.SessionAt(0)->JidToSendTo(), row.sendTo);
        // A refused party does not become the responder either.
        if (!row.answers.isEmpty() && row.answers.first() == QLatin1String("error 400/2")) {
            EXPECT_NE(phone.SessionAt(0)->Responder(), row.from);
        }
    }
    // Any release in these rows is for call 0, the only call that exists.
    if (!listener.events.isEmpty() && listener.events.last().kind == QLatin1String("released")) {
        EXPECT_EQ(listener.events.last().callId, 0);
    }
}

// BOB_OTHER has BOB's bare address on another resource, and BOB_CAPITALS differs from BOB only in
// letter case. The rows show the first retargets the call and the second is still taken as the
// peer.
const QString BOB_OTHER = QStringLiteral("bob@velmora.test/other");
const QString BOB_CAPITALS = QStringLiteral("BOB@Velmora.TEST/phone");

// A stranger or an unknown session id gets "error 400/2" and leaves the call untouched.
// Transport-info with a candidate list, content-add and unknown actions get 503. A failed accept
// sends "terminate 6" and releases the call. A raw accept from any same-domain component, even one
// other than the one called, makes the call active and becomes where it sends.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistingSession,
    ::testing::Values(
        // bob's unanswered call.
        ExistingCase{"RingingFromPeer", INCOMING_FROM_BOB, EJingleSessionInfo, BOB, true, NO_CONTENT,
                     tableWords({"result"}), {}, tableWords({"alerted"}), 1, 0, BOB, {}, EJingleSessionInfoRinging},
        ExistingCase{"InfoWithoutKindFromPeer", INCOMING_FROM_BOB, EJingleSessionInfo, BOB, true, NO_CONTENT,
                     tableWords({"result"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"InfoFromAnotherResourceOfThePeerRetargets", INCOMING_FROM_BOB, EJingleSessionInfo, BOB_OTHER,
                     true, NO_CONTENT, tableWords({"result"}), {}, tableWords({"alerted"}), 1, 0, BOB_OTHER, {},
                     EJingleSessionInfoRinging},
        ExistingCase{"InfoFromStranger", INCOMING_FROM_BOB, EJingleSessionInfo, CAROL, true, NO_CONTENT,
                     tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}, EJingleSessionInfoRinging},
        ExistingCase{"InfoForUnknownSession", INCOMING_FROM_BOB, EJingleSessionInfo, BOB, false, NO_CONTENT,
                     tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}, EJingleSessionInfoRinging},
        ExistingCase{"TerminateFromPeer", INCOMING_FROM_BOB, EJingleSessionTerminate, BOB, true, NO_CONTENT,
                     tableWords({"result"}), {}, tableWords({"released"}), 0, 0, QString(), tableWords({"ended"})},
        ExistingCase{"TerminateFromPeerInCapitals", INCOMING_FROM_BOB, EJingleSessionTerminate, BOB_CAPITALS, true,
                     NO_CONTENT, tableWords({"result"}), {}, tableWords({"released"}), 0, 0, QString(), tableWords({"ended"})},
        ExistingCase{"TerminateFromStranger", INCOMING_FROM_BOB, EJingleSessionTerminate, CAROL, true, NO_CONTENT,
                     tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"TerminateForUnknownSession", INCOMING_FROM_BOB, EJingleSessionTerminate, BOB, false,
                     NO_CONTENT, tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"RemoteCandidateFromPeer", INCOMING_FROM_BOB, EJingleTransportInfo, BOB, true,
                     REMOTE_CANDIDATE, tableWords({"result"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"CandidateListInTransportInfo", INCOMING_FROM_BOB, EJingleTransportInfo, BOB, true, ICE_OFFER,
                     tableWords({"error 503/0"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"RemoteCandidateFromStranger", INCOMING_FROM_BOB, EJingleTransportInfo, CAROL, true,
                     REMOTE_CANDIDATE, tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"TransportInfoForUnknownSession", INCOMING_FROM_BOB, EJingleTransportInfo, BOB, false,
                     REMOTE_CANDIDATE, tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"ContentAdd", INCOMING_FROM_BOB, EJingleContentAdd, BOB, true, RAW_OFFER,
                     tableWords({"error 503/0"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"UnknownAction", INCOMING_FROM_BOB, EJingleActionUnknown, BOB, true, NO_CONTENT,
                     tableWords({"error 503/0"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"OfferRepeatedByPeerIsIgnored", INCOMING_FROM_BOB, EJingleSessionInitiate, BOB, true, ICE_OFFER,
                     {}, {}, {}, 1, 0, BOB, {}},
        ExistingCase{"OfferWithABorrowedSessionId", INCOMING_FROM_BOB, EJingleSessionInitiate, CAROL, true,
                     ICE_OFFER, tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        // alice's call to bob.
        ExistingCase{"AcceptFromPeer", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, ICE_OFFER,
                     tableWords({"result"}), {}, {}, 1, EJingleSessionActive, BOB, tableWords({"remote 1", "check"})},
        ExistingCase{"AcceptFromStranger", OUTGOING_TO_BOB, EJingleSessionAccept, CAROL, true, ICE_OFFER,
                     tableWords({"error 400/2"}), {}, {}, 1, 0, BOB, {}},
        ExistingCase{"AcceptWithoutContent", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, NO_CONTENT,
                     tableWords({"error 400/0"}), tableWords({"terminate 6"}), tableWords({"released"}), 0, 0, QString(),
                     tableWords({"ended"})},
        ExistingCase{"AcceptWithoutCodecs", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, ICE_WITHOUT_CODECS,
                     tableWords({"error 501/3"}), tableWords({"terminate 6"}), tableWords({"released"}), 0, 0, QString(),
                     tableWords({"ended"})},
        // An answer whose codecs none of ours matches is refused as one
        // without codecs, before any connection check.
        ExistingCase{"AcceptWithoutCommonCodec", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, ICE_UNKNOWN_CODEC,
                     tableWords({"error 501/3"}), tableWords({"terminate 6"}), tableWords({"released"}), 0, 0, QString(),
                     tableWords({"ended"})},
        ExistingCase{"AcceptWithoutTransport", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, WITHOUT_TRANSPORT,
                     tableWords({"error 501/3"}), tableWords({"terminate 6"}), tableWords({"released"}), 0, 0, QString(),
                     tableWords({"ended"})},
        ExistingCase{"RawAnswerToAnIceOfferHasNoChannel", OUTGOING_TO_BOB, EJingleSessionAccept, BOB, true, RAW_OFFER,
                     tableWords({"result"}), tableWords({"terminate 5"}), tableWords({"released"}), 0, 0, QString(),
                     tableWords({"ended"})},
        ExistingCase{"AcceptWhenActive", ACTIVE_WITH_BOB, EJingleSessionAccept, BOB, true, ICE_OFFER,
                     tableWords({"error 400/1"}), {}, {}, 1, EJingleSessionActive, BOB, {}},
        ExistingCase{"TerminateOfActiveCallFromStranger", ACTIVE_WITH_BOB, EJingleSessionTerminate, CAROL, true,
                     NO_CONTENT, tableWords({"error 400/2"}), {}, {}, 1, EJingleSessionActive, BOB, {}},
        // alice's call through the Jingle component.
        ExistingCase{"RawAcceptFromComponent", OUTGOING_TO_JINGLE, EJingleSessionAccept, JINGLE, true, RAW_OFFER,
                     tableWords({"result"}), {}, tableWords({"answered"}), 1, EJingleSessionActive, JINGLE, {}},
        ExistingCase{"RawAcceptFromAnotherComponent", OUTGOING_TO_JINGLE, EJingleSessionAccept,
                     QStringLiteral("sip.velmora.test"), true, RAW_OFFER, tableWords({"result"}), {}, tableWords({"answered"}), 1,
                     EJingleSessionActive, QStringLiteral("sip.velmora.test"), {}},
        ExistingCase{"RawAcceptFromUserNamedLikeAComponent", OUTGOING_TO_JINGLE, EJingleSessionAccept,
                     QStringLiteral("sip.mallory@velmora.test/x"), true, RAW_OFFER, tableWords({"error 400/2"}), {}, {}, 1, 0,
                     JINGLE, {}},
        ExistingCase{"RawAcceptFromLookalikeDomain", OUTGOING_TO_JINGLE, EJingleSessionAccept,
                     QStringLiteral("jingle.velmora.test.evil"), true, RAW_OFFER, tableWords({"error 400/2"}), {}, {}, 1, 0,
                     JINGLE, {}},
        ExistingCase{"RawAcceptWithoutCommonCodec", OUTGOING_TO_JINGLE, EJingleSessionAccept, JINGLE, true,
                     RAW_UNKNOWN_CODEC, tableWords({"error 501/3"}), tableWords({"terminate 6"}), tableWords({"released"}), 0, 0,
                     QString(), {}},
        ExistingCase{"ContentAddOnServiceCall", OUTGOING_TO_JINGLE, EJingleContentAdd, JINGLE, true, RAW_OFFER,
                     tableWords({"error 503/0"}), {}, {}, 1, 0, JINGLE, {}},
        ExistingCase{"TerminateFromComponent", OUTGOING_TO_JINGLE, EJingleSessionTerminate, JINGLE, true, NO_CONTENT,
                     tableWords({"result"}), {}, tableWords({"released"}), 0, 0, QString(), {}}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) { return std::string(info.param.name); });

// The release event carries the terminate's reason as its number and its reason text as its text.
TEST_F(PhoneFixture, TerminateCarriesReasonAndText)
{
    incomingCall();
    clearRecords();
    auto terminate = makeRequest(EJingleSessionTerminate, BOB, QStringLiteral("s1"), BOB, NO_CONTENT);
    terminate->SetTerminationReason(EJingleReasonDecline);
    terminate->SetTerminationReasonText(QStringLiteral("not now"));
    receive(*terminate);
    // ASSERT, so events[0] is read only after exactly one release.
    ASSERT_EQ(listener.kinds(), tableWords({"released"}));
    EXPECT_EQ(listener.events[0].number, EJingleReasonDecline);
    EXPECT_EQ(listener.events[0].text, QStringLiteral("not now"));
    // Acknowledged before the call ended.
    EXPECT_EQ(answerWords(xmpp), tableWords({"result"}));
}

// An error that arrives outside a pending request ends an unanswered call
// only when it comes from the call's peer; the phone's own outcomes (an
// error answer the command bus matched, a time-out) are taken as they come.
struct ErrorCase {
    const char* name;
    // true places the call to NUMBER through the Jingle component; false places a peer-to-peer
    // call to BOB.
    bool service;   // the call goes through the Jingle component
    QString from;
    // true sends the error through ProcessReceivedIqError; false sends it through ProcessIqError,
    // the path of errors and time-outs matched to a pending request.
    bool received;  // outside a pending request
    bool ends;
};

void PrintTo(const ErrorCase& row, std::ostream* os) { *os << row.name; }

class IqErrors : public PhoneFixture, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(IqErrors, EndOnlyFromThePeer)
{
    const ErrorCase& row = GetParam();
    int callId = -1;
    if (row.service)
        ASSERT_EQ(phone.Call(NUMBER, callId, EJingleGatewayJingle, EJingleCallRawUdp), 0);
    else
        outgoingCall();
    // The error refers to the call's offer, the last request sent. The returned bool must match
    // whether the call ended.
    const QString iqId = xmpp.requests.last().iqId;
    clearRecords();
    const bool ended = row.received ? phone.ProcessReceivedIqError(iqId, row.from, EJingleXmppServiceUnavailable)
                                    : phone.ProcessIqError(iqId, row.from, EJingleXmppServiceUnavailable);
    EXPECT_EQ(ended, row.ends);
    EXPECT_EQ(phone.SessionCount(), row.ends ? 0 : 1);
    EXPECT_EQ(listener.kinds(), row.ends ? tableWords({"released"}) : QStringList());
    if (row.ends) {
        // A release caused by an error has no reason; the service-unavailable error appears only
        // as the text "503".
        EXPECT_EQ(listener.events[0].number, EJingleReasonNone);
        // The error's code is the release's text, for the call window.
        EXPECT_EQ(listener.events[0].text, QStringLiteral("503"));
    }
}

// Any resource of the peer ends the call; a stranger or an empty sender does not. The time-out
// path ends it even when it names ALICE. On the component call, an error from another same-domain
// component ends it, but one from a user address does not.
INSTANTIATE_TEST_SUITE_P(
    Table, IqErrors,
    ::testing::Values(ErrorCase{"FromPeer", false, BOB, true, true},
                      ErrorCase{"FromPeerOtherResource", false, QStringLiteral("bob@velmora.test/x"), true, true},
                      ErrorCase{"FromStranger", false, CAROL, true, false},
                      ErrorCase{"WithoutSender", false, QString(), true, false},
                      ErrorCase{"TimeOutNamesTheInitiator", false, ALICE, false, true},
                      ErrorCase{"FromComponent", true, QStringLiteral("sip.velmora.test"), true, true},
                      ErrorCase{"FromUserNamedLikeAComponent", true, QStringLiteral("sip.mallory@velmora.test"), true,
                                false}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// After the accept, an error for the call's last sent iq id returns false, leaves the call in
// place and reports nothing.
TEST_F(PhoneFixture, IqErrorForAnActiveCallChangesNothing)
{
    const QString sessionId = outgoingCall();
    auto accept = makeRequest(EJingleSessionAccept, BOB, sessionId, ALICE, ICE_OFFER);
    receive(*accept);
    const QString lastId = *phone.SessionAt(0)->LastSentIqId();
    clearRecords();
    EXPECT_FALSE(phone.ProcessIqError(lastId, BOB, EJingleXmppServiceUnavailable));
    EXPECT_EQ(phone.SessionCount(), 1);
    EXPECT_TRUE(listener.events.isEmpty());
}

} // namespace
