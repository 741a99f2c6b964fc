// The phone on the command bus with a stand-in connection: a peer's request
// reaches the phone and its answers go back as well-formed IQs, the outcome
// of each of the phone's own requests (acknowledgement, error answer,
// time-out) comes back into it, and nobody but a call's peer ends it.
#include "calling/callingtranslators.h"
#include "calling/jinglexmppreceiver.h"
#include "calling/jinglexmppsender.h"
#include "canonicalxml.h"
#include "command_library/jinglecommands.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "object_library/jabberid.h"
#include "recordingpartners.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

namespace {

using test_support::canonical;
using namespace jingle_testing;

// Alice is the phone's own user; bob is the peer of every call; carol is a third party whose
// stanzas must not affect bob's calls.
const QString BUS_ALICE = QStringLiteral("alice@velmora.test/desk");
const QString BUS_BOB = QStringLiteral("bob@velmora.test/phone");
const QString CAROL = QStringLiteral("carol@velmora.test/laptop");

// A session-initiate offering only PCMU and one host candidate; the sender and the named initiator
// are separate arguments, so a test can forge an offer whose sender is not its initiator.
QString offerFrom(const QString& from, const QString& initiator, const QString& id, const QString& sid)
{
    return QStringLiteral(
               "<iq from='%1' id='%3' to='alice@velmora.test/desk' type='set'>"
               "<jingle xmlns='urn:xmpp:tmp:jingle' action='session-initiate' initiator='%2' sid='%4'>"
               "<content creator='initiator' name='audio' senders='both'>"
               "<description xmlns='urn:xmpp:tmp:jingle:apps:rtp' media='audio'>"
               "<payload-type id='0' name='PCMU' clockrate='8000'/></description>"
               "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' pwd='bob-password-22-chars!' ufrag='bobu'>"
               "<candidate component='1' foundation='1' generation='0' id='c1' ip='192.0.2.20' network='0' "
               "port='9000' priority='2130706431' protocol='udp' type='host'/></transport></content></jingle></iq>")
        .arg(from, initiator, id, sid);
}

// A jingle request with no content, for actions such as session-terminate; the initiator defaults
// to bob.
QString requestFrom(const QString& from, const QString& action, const QString& id, const QString& sid,
                    const QString& initiator = BUS_BOB)
{
    return QStringLiteral("<iq from='%1' id='%3' to='alice@velmora.test/desk' type='set'>"
                          "<jingle xmlns='urn:xmpp:tmp:jingle' action='%2' initiator='%5' sid='%4'/></iq>")
        .arg(from, action, id, sid, initiator);
}

// An error IQ answering the request with this id; the stanza condition defaults to item-not-found.
QString errorFrom(const QString& from, const QString& id, const QString& condition = QStringLiteral("item-not-found"))
{
    return QStringLiteral("<iq from='%1' id='%2' to='alice@velmora.test/desk' type='error'>"
                          "<jingle xmlns='urn:xmpp:tmp:jingle'/><error type='cancel'>"
                          "<%3 xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
        .arg(from, id, condition);
}

// Wires a real command processor and phone to a fake channel. The processor is a process-wide
// instance, so SetUp and TearDown must leave its state as they found it.
class JingleBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The identity providers make alice the signed-in user on velmora.test.
        auto user = std::make_shared<object_library::JabberId>(BUS_ALICE);
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [user] { return user; });
        translator::registerCallingTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        phone = std::make_shared<CJingleP2PPhone>(listener, sender, ice);
        phone->Initialize(&engine, QStringLiteral("velmora.test"), BUS_ALICE, QStringLiteral("10.0.0.1"), -1);
        // Matches the offer's only payload type (id 0, PCMU, 8000), so the phone and bob have a
        // codec in common.
        phone->AddCodec(0, QStringLiteral("PCMU"), 8000);
        // The sender reports each request's outcome to the phone it holds; several tests clear it
        // to see outcomes dropped.
        sender.setPhone(phone);
        receiver = std::make_shared<calling::JingleXMPPReceiver>(phone);
        // The receiver takes both unsolicited errors and incoming requests from the bus.
        processor()->registerFunctor(receiver, command_library::JINGLE_ERROR, -1);
        processor()->registerFunctor(receiver, command_library::JINGLE_REQUEST, -1);
    }

    // Undoes SetUp in reverse order, unregistering the receiver before it is released, so no
    // test's channel, providers or functors reach the next test.
    void TearDown() override
    {
        processor()->unregisterFunctor(receiver, command_library::JINGLE_ERROR, -1);
        processor()->unregisterFunctor(receiver, command_library::JINGLE_REQUEST, -1);
        receiver.reset();
        sender.setPhone(nullptr);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }

    static command_processor::CommandProcessor* processor()
    {
        return command_processor::CommandProcessor::getInstance();
    }

    // The root of the n-th stanza the client sent.
    QDomElement sent(int index) const
    {
        // Past the end a null element is returned, whose attribute reads give empty strings, so a
        // missing stanza fails the comparison instead of crashing.
        if (index >= channel->sent.size())
            return QDomElement();
        return channel->sent.at(index)->getStanza()->documentElement();
    }

    QString sentText(int index) const
    {
        return index < channel->sent.size() ? channel->sent.at(index)->toString() : QString();
    }

    // bob's call, acknowledged and rung; clears what was sent.
    void bobCalls()
    {
        // ASSERT_EQ here returns only from this helper; the calling test goes on even when no
        // session was made.
        channel->deliver(offerFrom(BUS_BOB, BUS_BOB, QStringLiteral("b1"), QStringLiteral("s1")));
        ASSERT_EQ(phone->SessionCount(), 1);
        // The acknowledgement, the ringing and the incoming event are cleared, so callers count
        // sent stanzas and events from zero.
        channel->sent.clear();
        listener.clear();
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    RecordingPhoneListener listener;
    FakeIcePartner ice;
    CVoiceEngine engine;
    calling::JingleXMPPSender sender;
    std::shared_ptr<CJingleP2PPhone> phone;
    std::shared_ptr<calling::JingleXMPPReceiver> receiver;
};

TEST_F(JingleBus, OfferIsAcknowledgedThenRung)
{
    channel->deliver(offerFrom(BUS_BOB, BUS_BOB, QStringLiteral("b1"), QStringLiteral("s1")));
    // Exactly two stanzas: the result acknowledging b1, then the phone's own ringing request.
    ASSERT_EQ(channel->sent.size(), 2);
    EXPECT_EQ(canonical(sentText(0)),
              canonical(QStringLiteral("<iq from='alice@velmora.test/desk' id='b1' to='bob@velmora.test/phone' "
                                       "type='result'/>")));
    const QDomElement ringing = sent(1);
    EXPECT_EQ(ringing.attribute(QStringLiteral("type")), QStringLiteral("set"));
    EXPECT_EQ(ringing.attribute(QStringLiteral("to")), BUS_BOB);
    const QDomElement jingle = ringing.firstChildElement(QStringLiteral("jingle"));
    EXPECT_EQ(jingle.attribute(QStringLiteral("action")), QStringLiteral("session-info"));
    EXPECT_EQ(jingle.attribute(QStringLiteral("sid")), QStringLiteral("s1"));
    EXPECT_EQ(jingle.firstChildElement(QStringLiteral("ringing")).attribute(QStringLiteral("xmlns")),
              QStringLiteral("urn:xmpp:jingle:apps:rtp:0:info"));
    EXPECT_EQ(listener.kinds(), QStringList{QStringLiteral("incoming")});
    // The ringing request waits for bob's answer under the phone's own id.
    EXPECT_TRUE(processor()->isPending(ringing.attribute(QStringLiteral("id"))));
}

// Requests from carol naming bob's session id must neither end nor change the call, whatever the
// action.
TEST_F(JingleBus, ForgedRequestsEndNothing)
{
    bobCalls();
    const QStringList actions = {QStringLiteral("session-terminate"), QStringLiteral("session-accept"),
                                 QStringLiteral("session-info"), QStringLiteral("transport-info")};
    int index = 0;
    for (const QString& action : actions) {
        const QString id = QStringLiteral("c%1").arg(index);
        channel->deliver(requestFrom(CAROL, action, id, QStringLiteral("s1")));
        // Each forged request makes exactly one stanza, so the reply to request index sits at that
        // same position in the sent list.
        ASSERT_EQ(channel->sent.size(), index + 1) << action.toStdString();
        EXPECT_EQ(canonical(sentText(index)),
                  canonical(QStringLiteral("<iq from='alice@velmora.test/desk' id='%1' to='%2' type='error'>"
                                           "<error type='cancel'><bad-request "
                                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'><unknown-session "
                                           "xmlns='urn:xmpp:jingle:errors:0'/></bad-request></error></iq>")
                                .arg(id, CAROL)))
            << action.toStdString();
        ++index;
    }
    ASSERT_EQ(phone->SessionCount(), 1);
    // The session still sends to bob, so no forged request rebound it to carol.
    EXPECT_EQ(*phone->SessionAt(0)->JidToSendTo(), BUS_BOB);
    EXPECT_TRUE(listener.events.isEmpty());

    // Only the genuine peer's terminate releases the session, and the listener hears exactly one
    // release.
    channel->deliver(requestFrom(BUS_BOB, QStringLiteral("session-terminate"), QStringLiteral("b9"), QStringLiteral("s1")));
    EXPECT_EQ(phone->SessionCount(), 0);
    EXPECT_EQ(listener.kinds(), QStringList{QStringLiteral("released")});
}

TEST_F(JingleBus, OfferNamingAnotherInitiatorIsRefused)
{
    // The sender carol names bob as initiator; the offer is refused with a plain bad-request and
    // no session is made.
    channel->deliver(offerFrom(CAROL, BUS_BOB, QStringLiteral("c1"), QStringLiteral("s2")));
    ASSERT_EQ(channel->sent.size(), 1);
    EXPECT_EQ(canonical(sentText(0)),
              canonical(QStringLiteral("<iq from='alice@velmora.test/desk' id='c1' to='carol@velmora.test/laptop' "
                                       "type='error'><error type='cancel'><bad-request "
                                       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")));
    EXPECT_EQ(phone->SessionCount(), 0);
}

TEST_F(JingleBus, ErrorAnswerToTheOfferEndsTheCallOnlyFromThePeer)
{
    int callId = -1;
    // Call returns 0 on success and writes the new call's id into callId.
    ASSERT_EQ(phone->Call(BUS_BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
    ASSERT_EQ(channel->sent.size(), 1);
    const QString offerId = sent(0).attribute(QStringLiteral("id"));
    // The offer's IQ id is remembered by the session, which lets it match bob's later error to the
    // offer.
    EXPECT_EQ(offerId, *phone->SessionAt(0)->LastSentIqId());
    // Not a reply (wrong sender): it goes the road of unsolicited errors and
    // is ignored there.
    channel->deliver(errorFrom(CAROL, offerId));
    EXPECT_EQ(phone->SessionCount(), 1);
    EXPECT_TRUE(processor()->isPending(offerId));
    // Bob's error answers the pending offer: the session ends and the transaction is no longer
    // pending.
    channel->deliver(errorFrom(BUS_BOB, offerId));
    EXPECT_EQ(phone->SessionCount(), 0);
    EXPECT_EQ(listener.kinds(), QStringList{QStringLiteral("released")});
    EXPECT_FALSE(processor()->isPending(offerId));
}

TEST_F(JingleBus, LateErrorFromThePeerStillEndsAnUnansweredCall)
{
    sender.setPhone(nullptr);  // the outcome of the request itself is lost
    int callId = -1;
    ASSERT_EQ(phone->Call(BUS_BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
    const QString offerId = sent(0).attribute(QStringLiteral("id"));
    // With the transaction gone, neither error is a reply, so both reach the receiver as
    // unsolicited errors; there only the peer's error ends the call.
    processor()->removeTransaction(offerId);
    channel->deliver(errorFrom(CAROL, offerId));
    EXPECT_EQ(phone->SessionCount(), 1);
    channel->deliver(errorFrom(BUS_BOB, offerId));
    EXPECT_EQ(phone->SessionCount(), 0);
}

TEST_F(JingleBus, UnansweredOfferTimesOut)
{
    // A 50 ms request timeout, against the 5000 ms wait below, lets the unanswered offer expire
    // well within the test.
    sender.setRequestTimeout(50);
    int callId = -1;
    ASSERT_EQ(phone->Call(BUS_BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
    // The expired offer ends the call exactly as an error answer would, with a single release
    // event.
    EXPECT_TRUE(test_support::waitUntil([&] { return phone->SessionCount() == 0; }, 5000));
    EXPECT_EQ(listener.kinds(), QStringList{QStringLiteral("released")});
}

TEST_F(JingleBus, AcknowledgedAcceptStartsTheChecks)
{
    bobCalls();
    ASSERT_EQ(phone->AcceptCall(0, EJingleCallP2P), 0);
    ASSERT_EQ(channel->sent.size(), 1);
    const QDomElement accept = sent(0);
    EXPECT_EQ(accept.firstChildElement(QStringLiteral("jingle")).attribute(QStringLiteral("action")),
              QStringLiteral("session-accept"));
    // Earlier ICE calls are cleared, so only those caused by the accept's acknowledgement are
    // counted.
    ice.calls.clear();
    channel->deliver(QStringLiteral("<iq from='%1' id='%2' to='alice@velmora.test/desk' type='result'/>")
                         .arg(BUS_BOB, accept.attribute(QStringLiteral("id"))));
    // Bob's result for the accept starts exactly one connectivity check and makes the session
    // active.
    EXPECT_EQ(ice.calls, QStringList{QStringLiteral("check")});
    EXPECT_EQ(phone->SessionAt(0)->State(), EJingleSessionActive);
}

TEST_F(JingleBus, OutcomeAfterThePhoneStoppedIsDropped)
{
    int callId = -1;
    ASSERT_EQ(phone->Call(BUS_BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
    const QString offerId = sent(0).attribute(QStringLiteral("id"));
    // The phone is removed after the offer is sent, so the outcome of the request has no phone to
    // reach.
    sender.setPhone(nullptr);
    // The error is still taken as the reply and clears the pending transaction, but the session
    // survives because the outcome was dropped.
    channel->deliver(errorFrom(BUS_BOB, offerId));
    EXPECT_EQ(phone->SessionCount(), 1);
    EXPECT_FALSE(processor()->isPending(offerId));
}

TEST_F(JingleBus, ReceiverIgnoresOtherKinds)
{
    (*receiver)(std::make_shared<command_library::JingleResult>(QStringLiteral("x"), BUS_BOB));
    EXPECT_TRUE(channel->sent.isEmpty());
    EXPECT_EQ(phone->SessionCount(), 0);
}

} // namespace
