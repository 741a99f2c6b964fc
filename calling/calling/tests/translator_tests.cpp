// The Jingle dialect on the wire, both ways: each request the phone sends as
// the set IQ it becomes, each received IQ as the request the phone gets,
// the answers and errors, and values from the other side that must stay
// values.
#include "calling/callserverhook.h"
#include "calling/jingleanswertranslators.h"
#include "calling/jinglerequesttranslator.h"
#include "canonicalxml.h"
#include "command_library/jinglecommands.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <functional>

namespace {

using test_support::canonical;
using translator::JingleErrorTranslator;
using translator::JingleRequestTranslator;
using translator::JingleResultTranslator;

// The first constant is the local user's full JID, which the identity provider also returns. The
// second is the peer that requests are written to and read from.
const QString ALICE = QStringLiteral("alice@velmora.test/desk");
const QString BOB = QStringLiteral("bob@velmora.test/phone");
const QString JINGLE_NS = QStringLiteral("urn:xmpp:tmp:jingle");

// Fixture that installs the identity providers and a call-server hook. TearDown clears both, so no
// test leaves process-wide state behind.
class TranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto user = std::make_shared<object_library::JabberId>(ALICE);
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [user] { return user; });
        // The hook appends every reported server to servers. Tests can then see both which kind
        // each read request was classed as and how many times the hook ran.
        calling::CallServerHook::setHook([this](calling::CallServerHook::CallServer server) { servers << server; });
    }
    void TearDown() override
    {
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        calling::CallServerHook::setHook(nullptr);
    }

    // Wraps a copy of the stanza in a JingleRequest and runs translateCommand. When nothing is
    // written it returns an empty string, and the EXPECT has already marked the test as failed.
    QString write(CJingleStanza& stanza)
    {
        auto request = std::make_shared<command_library::JingleRequest>(stanza);
        auto written = JingleRequestTranslator().translateCommand(request);
        EXPECT_TRUE(written && written->getStanza()) << "no stanza written";
        return written ? written->toString() : QString();
    }

    // Parses the text, then translates it as a JINGLE_REQUEST. dynamic_pointer_cast yields null
    // both when nothing is returned and when another class comes back, so callers only test the
    // pointer.
    std::shared_ptr<command_library::JingleRequest> read(const QString& xml)
    {
        auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(xml);
        EXPECT_TRUE(stanza->getStanza()) << xml.toStdString();
        return std::dynamic_pointer_cast<command_library::JingleRequest>(
            JingleRequestTranslator().translateXmppStanza(command_library::JINGLE_REQUEST, stanza));
    }

    QList<calling::CallServerHook::CallServer> servers;
};

// The iq around a jingle element of the given attributes and children.
QString iq(const QString& to, const QString& id, const QString& jingle)
{
    // The sender is always the local user and the type is always set. The multi-argument arg fills
    // %1, %2 and %3 in one pass, so a '%' inside the values is not substituted again.
    return QStringLiteral("<iq from='alice@velmora.test/desk' id='%1' to='%2' type='set'>%3</iq>").arg(id, to, jingle);
}

struct WriteCase {
    const char* name;
    // Returns a new stanza that the caller owns and deletes.
    std::function<CJingleStanza*()> build;
    QString expected;
};

void PrintTo(const WriteCase& row, std::ostream* os) { *os << row.name; }

class Writing : public TranslatorTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(Writing, GivesTheSetIq)
{
    // The unique_ptr takes ownership of the built stanza. Both sides go through canonical, so the
    // comparison is made on the normalised form rather than the raw text.
    std::unique_ptr<CJingleStanza> stanza(GetParam().build());
    EXPECT_EQ(canonical(write(*stanza)), canonical(GetParam().expected));
}

// A stanza with iq id "42", sent from the local user to the peer, with sid "s1" and the local user
// as initiator. The peer is set as responder unless responder is false, and that matches HEAD.
CJingleStanza* stanzaOf(TJingleAction action, bool responder = true)
{
    auto* stanza = CJingleStanza::New(action, QStringLiteral("42"), ALICE, BOB, QStringLiteral("s1"), ALICE);
    if (responder)
        stanza->SetResponder(BOB);
    return stanza;
}

// %1 is the action and %2 the children. With no children, the jingle element is written empty.
const QString HEAD = QStringLiteral("<jingle xmlns='urn:xmpp:tmp:jingle' action='%1' initiator='alice@velmora.test/desk' "
                                    "responder='bob@velmora.test/phone' sid='s1'>%2</jingle>");

QString jingle(const char* action, const QString& children = QString())
{
    // Every expected stanza goes to the peer with id "42", matching what stanzaOf builds.
    return iq(BOB, QStringLiteral("42"), HEAD.arg(QString::fromLatin1(action), children));
}

const QString RTP = QStringLiteral("<description xmlns='urn:xmpp:tmp:jingle:apps:rtp' media='audio'>%1</description>");

// The rows show what is written. A ringing child appears only on session-info and is dropped on
// session-accept. The responder attribute is left out when none is set. A content without a name
// is written as name='audio' with creator='initiator' and senders='both'.
INSTANTIATE_TEST_SUITE_P(
    Table, Writing,
    ::testing::Values(
        WriteCase{"SessionInfoRinging",
                  [] {
                      auto* stanza = stanzaOf(EJingleSessionInfo);
                      stanza->SetSessionInfoType(EJingleSessionInfoRinging);
                      return stanza;
                  },
                  jingle("session-info", QStringLiteral("<ringing xmlns='urn:xmpp:jingle:apps:rtp:0:info'/>"))},
        WriteCase{"SessionInfoWithoutKind", [] { return stanzaOf(EJingleSessionInfo); }, jingle("session-info")},
        WriteCase{"RingingOnlyInSessionInfo",
                  [] {
                      auto* stanza = stanzaOf(EJingleSessionAccept);
                      stanza->SetSessionInfoType(EJingleSessionInfoRinging);
                      return stanza;
                  },
                  jingle("session-accept")},
        WriteCase{"WithoutResponder",
                  [] { return stanzaOf(EJingleSessionAccept, false); },
                  iq(BOB, QStringLiteral("42"),
                     QStringLiteral("<jingle xmlns='urn:xmpp:tmp:jingle' action='session-accept' "
                                    "initiator='alice@velmora.test/desk' sid='s1'/>"))},
        WriteCase{"IceOfferWithHostAndRelay",
                  [] {
                      auto* stanza = stanzaOf(EJingleSessionInitiate);
                      CJingleContent* content = stanza->AddContent();
                      // A codec with payload 103, a name and clock rate 16000 becomes a
                      // payload-type with id, name and clockrate inside the RTP description.
                      content->AddCodec(CCodec::New(103, QStringLiteral("ISAC"), 16000));
                      CJingleTransport* transport = content->SetTransport(EJingleTransportIceUdp);
                      transport->SetUFragPwd(QStringLiteral("abcd"), QStringLiteral("0123456789abcdefghijkl"));
                      // The constructor arguments map to attributes as the expected text shows:
                      // type, component, foundation, generation, id, ip, network, port, priority,
                      // protocol, related address and related port. This host candidate's related
                      // address is not written.
                      transport->AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
                          EJingleIceHost, 1, 7, 0, QStringLiteral("h1"), QStringLiteral("10.0.0.1"), 2, 5004, 2130706431,
                          EJingleSocketUdp, QStringLiteral("10.0.0.1"), 0));
                      // The relay candidate's related address and related port come out as
                      // rel-addr and rel-port.
                      transport->AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
                          EJingleIceRelay, 1, 9, 1, QStringLiteral("r1"), QStringLiteral("198.51.100.7"), 0, 40000,
                          16777215, EJingleSocketUdp, QStringLiteral("203.0.113.5"), 5004));
                      return stanza;
                  },
                  jingle("session-initiate",
                         QStringLiteral("<content creator='initiator' name='audio' senders='both'>")
                             + RTP.arg(QStringLiteral("<payload-type id='103' name='ISAC' clockrate='16000'/>"))
                             + QStringLiteral(
                                 "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' pwd='0123456789abcdefghijkl' "
                                 "ufrag='abcd'>"
                                 "<candidate component='1' foundation='7' generation='0' id='h1' ip='10.0.0.1' "
                                 "network='2' port='5004' priority='2130706431' protocol='udp' type='host'/>"
                                 "<candidate component='1' foundation='9' generation='1' id='r1' ip='198.51.100.7' "
                                 "network='0' port='40000' priority='16777215' protocol='udp' rel-addr='203.0.113.5' "
                                 "rel-port='5004' type='relay'/></transport></content>"))},
        WriteCase{"RemoteCandidateWithoutDescription",
                  [] {
                      auto* stanza = stanzaOf(EJingleTransportInfo);
                      CJingleContent* content = stanza->AddContent();
                      content->SetName(ALICE);
                      // A codec is added, yet no description is written for a transport-info
                      // carrying a remote candidate. Only the transport with its remote-candidate
                      // is.
                      content->AddCodec(CCodec::New(0, 8000));
                      CJingleTransport* transport = content->SetTransport(EJingleTransportRemoteCandidate);
                      transport->SetUFragPwd(QStringLiteral("abcd"), QStringLiteral("0123456789abcdefghijkl"));
                      transport->AddRemoteTransportCandidate(1, QStringLiteral("192.0.2.20"), 9000);
                      return stanza;
                  },
                  jingle("transport-info",
                         QStringLiteral("<content creator='initiator' name='alice@velmora.test/desk' senders='both'>"
                                        "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' "
                                        "pwd='0123456789abcdefghijkl' ufrag='abcd'>"
                                        "<remote-candidate component='1' ip='192.0.2.20' port='9000'/>"
                                        "</transport></content>"))},
        WriteCase{"DialInHasNoTransportOnTheWire",
                  [] {
                      auto* stanza = stanzaOf(EJingleSessionInitiate);
                      CJingleContent* content = stanza->AddContent();
                      content->AddCodec(CCodec::New(0, QStringLiteral("PCMU"), 8000));
                      // A dial-in number is set on the candidate, but the content carries only its
                      // description. No transport element appears on the wire.
                      content->SetTransport(EJingleTransportDialIn)
                          ->AddDialInTransportCandidate()
                          ->SetDialInNumber(QStringLiteral("+3120555"), true);
                      return stanza;
                  },
                  jingle("session-initiate",
                         QStringLiteral("<content creator='initiator' name='audio' senders='both'>")
                             + RTP.arg(QStringLiteral("<payload-type id='0' name='PCMU' clockrate='8000'/>"))
                             + QStringLiteral("</content>"))}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Raw UDP candidates are written with generation '0'. The public flag adds type='prflx'. A codec
// with payload 0, no name and clock rate 0 is written as a payload-type with only its id.
TEST_F(TranslatorTest, RawUdpCandidatesCarryTheirIdAndPeerReflexiveType)
{
    std::unique_ptr<CJingleStanza> stanza(stanzaOf(EJingleSessionInitiate));
    CJingleContent* content = stanza->AddContent();
    content->SetName(ALICE);
    content->AddCodec(CCodec::New(97, QStringLiteral("ILBC"), 8000));
    content->AddCodec(CCodec::New(0, 0));
    CJingleTransport* transport = content->SetTransport(EJingleTransportRawUdp);
    // The transport generates the candidate ids, so the test reads them back instead of fixing
    // them.
    const QString plainId = *transport->AddTransportCandidate(QStringLiteral("10.0.0.1"), 5004, false)->Id();
    const QString publicId = *transport->AddTransportCandidate(QStringLiteral("203.0.113.5"), 40000, true)->Id();
    // The two ids are filled in one pass, so neither can disturb the other's placeholder.
    const QString expected = jingle(
        "session-initiate",
        QStringLiteral("<content creator='initiator' name='alice@velmora.test/desk' senders='both'>")
            + RTP.arg(QStringLiteral("<payload-type id='97' name='ILBC' clockrate='8000'/><payload-type id='0'/>"))
            + QStringLiteral("<transport xmlns='urn:xmpp:tmp:jingle:transports:raw-udp'>"
                             "<candidate id='%1' generation='0' ip='10.0.0.1' port='5004'/>"
                             "<candidate id='%2' generation='0' ip='203.0.113.5' port='40000' type='prflx'/>"
                             "</transport></content>")
                  .arg(plainId, publicId));
    EXPECT_EQ(canonical(write(*stanza)), canonical(expected));
}

// Every action and every reason, out and back.
struct ActionCase {
    TJingleAction action;
    const char* text;
};

class Actions : public TranslatorTest, public ::testing::WithParamInterface<ActionCase>
{
};

// Writes each action and reads the action attribute from the parsed document. It then reads the
// same text back and expects the same action. EJingleActionUnknown and "unknown-action" map to
// each other both ways.
TEST_P(Actions, BothWays)
{
    std::unique_ptr<CJingleStanza> stanza(stanzaOf(GetParam().action));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(write(*stanza)));
    EXPECT_EQ(document.documentElement().firstChildElement(QStringLiteral("jingle")).attribute(QStringLiteral("action")),
              QString::fromLatin1(GetParam().text));
    auto request = read(jingle(GetParam().text));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->getJingleAction(), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Table, Actions,
                         ::testing::Values(ActionCase{EJingleSessionAccept, "session-accept"},
                                           ActionCase{EJingleSessionInfo, "session-info"},
                                           ActionCase{EJingleSessionInitiate, "session-initiate"},
                                           ActionCase{EJingleSessionTerminate, "session-terminate"},
                                           ActionCase{EJingleTransportInfo, "transport-info"},
                                           ActionCase{EJingleContentAdd, "content-add"},
                                           ActionCase{EJingleActionUnknown, "unknown-action"}));

struct ReasonCase {
    // The written and read values differ only where two reasons share one condition text.
    int written;   // the reason the phone sends
    const char* text;
    int read;      // what the same text reads as
};

class Reasons : public TranslatorTest, public ::testing::WithParamInterface<ReasonCase>
{
};

TEST_P(Reasons, ConditionElementBothWays)
{
    // The reason text "not written" must not appear on the wire. The expected stanza holds only
    // reason, condition and the condition's element.
    std::unique_ptr<CJingleStanza> stanza(stanzaOf(EJingleSessionTerminate));
    stanza->SetTerminationReason(static_cast<TJingleTerminationReason>(GetParam().written));
    stanza->SetTerminationReasonText(QStringLiteral("not written"));
    const QString reason = QStringLiteral("<reason><condition><%1/></condition></reason>")
                               .arg(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(canonical(write(*stanza)), canonical(jingle("session-terminate", reason)));
    auto request = read(jingle("session-terminate", reason));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->getJingleStanza()->TerminationReason(), GetParam().read);
}

// Reason 0 is written as unknown-termination-reason. Reasons 4 and 7 are both written as
// connectivity-error, and that text reads back as 7, so 4 does not survive the round trip. Every
// other value comes back as itself.
INSTANTIATE_TEST_SUITE_P(Table, Reasons,
                         ::testing::Values(ReasonCase{0, "unknown-termination-reason", 0}, ReasonCase{1, "no-error", 1},
                                           ReasonCase{2, "decline", 2}, ReasonCase{3, "busy", 3},
                                           ReasonCase{4, "connectivity-error", 7}, ReasonCase{5, "general-error", 5},
                                           ReasonCase{6, "media-error", 6}, ReasonCase{7, "connectivity-error", 7},
                                           ReasonCase{8, "security-error", 8}, ReasonCase{9, "timeout", 9}));

// Received requests as the phone gets them.
struct ReadCase {
    const char* name;
    QString xml;
    // Receives the raw request pointer, which may be null. Each row asserts on it as it needs.
    std::function<void(const command_library::JingleRequest*)> check;
};

void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.name; }

class Reading : public TranslatorTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(Reading, GivesTheRequest)
{
    auto request = read(GetParam().xml);
    GetParam().check(request.get());
}

// A set iq from the peer to the local user with id "b7", initiator the peer and sid "s1". extra is
// pasted into the jingle start tag as raw attribute text. The three arguments are filled in one
// pass.
QString received(const QString& action, const QString& children, const QString& extra = QString())
{
    return QStringLiteral("<iq from='bob@velmora.test/phone' id='b7' to='alice@velmora.test/desk' type='set'>"
                          "<jingle xmlns='urn:xmpp:tmp:jingle' action='%1' initiator='bob@velmora.test/phone' "
                          "sid='s1' %3>%2</jingle></iq>")
        .arg(action, children, extra);
}

// Null when there is no request or no content. Otherwise it returns the first content's transport.
CJingleTransport* firstTransport(const command_library::JingleRequest* request)
{
    if (!request || request->getJingleStanza()->Contents().Count() == 0)
        return nullptr;
    return request->getJingleStanza()->Contents()[0]->Transport();
}

// Besides the rows with checks, the rows without sid, without initiator and without a jingle child
// must give no request at all.
INSTANTIATE_TEST_SUITE_P(
    Table, Reading,
    ::testing::Values(
        ReadCase{"Addresses", received(QStringLiteral("session-accept"), QString(), QStringLiteral("responder='bob@velmora.test'")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(r);
                     CJingleStanza* s = r->getJingleStanza();
                     // The iq id becomes both the stanza's IqId and the request's transaction id.
                     // The responder attribute is kept exactly as sent, here a bare JID.
                     EXPECT_EQ(s->IqId(), QStringLiteral("b7"));
                     EXPECT_EQ(r->getTransactionId(), QStringLiteral("b7"));
                     EXPECT_EQ(s->From(), BOB);
                     EXPECT_EQ(s->To(), ALICE);
                     EXPECT_EQ(s->Initiator(), BOB);
                     EXPECT_EQ(*s->Responder(), QStringLiteral("bob@velmora.test"));
                     EXPECT_EQ(s->SessionId(), QStringLiteral("s1"));
                 }},
        ReadCase{"RingingInAnyNamespace",
                 received(QStringLiteral("session-info"), QStringLiteral("<ringing xmlns='urn:other'/>")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(r);
                     // A ringing child is recognised whatever its namespace.
                     EXPECT_EQ(r->getJingleStanza()->SessionInfoType(), EJingleSessionInfoRinging);
                 }},
        ReadCase{"ReasonWithoutConditionAndText",
                 received(QStringLiteral("session-terminate"),
                          QStringLiteral("<reason><busy/><text>on the other line</text></reason>")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(r);
                     // A busy element directly under reason, with no condition wrapper, still
                     // reads as busy, and the text child becomes the reason text.
                     EXPECT_EQ(r->getJingleStanza()->TerminationReason(), EJingleReasonBusy);
                     EXPECT_EQ(*r->getJingleStanza()->TerminationReasonText(), QStringLiteral("on the other line"));
                 }},
        ReadCase{"UnknownReason",
                 received(QStringLiteral("session-terminate"),
                          QStringLiteral("<reason><condition><alternative-session/></condition></reason>")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(r);
                     // A condition the table does not know reads as EJingleReasonNone.
                     EXPECT_EQ(r->getJingleStanza()->TerminationReason(), EJingleReasonNone);
                 }},
        ReadCase{"RawUdpCandidates",
                 received(QStringLiteral("session-initiate"),
                          QStringLiteral("<content name='bob'><description xmlns='urn:xmpp:tmp:jingle:apps:rtp'>"
                                         "<payload-type id='0' name='PCMU' clockrate='8000'/><payload-type name='x'/>"
                                         "<payload-type id='128' name='big'/><payload-type id='-1' name='neg'/>"
                                         "<payload-type id='97' name='ILBC'/></description>"
                                         "<transport xmlns='urn:xmpp:tmp:jingle:transports:raw-udp'>"
                                         "<candidate ip=' 192.0.2.10 ' port='7078' type=' prflx ' id='zz'/>"
                                         "<candidate ip='192.0.2.11' port=''/>"
                                         "<candidate ip='192.0.2.12' port='0'/>"
                                         "<candidate ip='192.0.2.13' port='70000'/>"
                                         "<candidate ip='192.0.2.14' port='7080'/></transport></content>")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(r);
                     CJingleContent* content = r->getJingleStanza()->Contents()[0];
                     EXPECT_EQ(*content->Name(), QStringLiteral("bob"));
                     // Of five payload-types, only ids 0 and 97 are kept. The ones with no id, id
                     // 128 and id -1 are dropped. A payload-type without clockrate reads as clock
                     // rate 0.
                     ASSERT_EQ(content->Codecs().Count(), 2);
                     EXPECT_EQ(content->Codecs()[1]->PayloadType(), 97);
                     EXPECT_EQ(content->Codecs()[1]->ClockRate(), 0);
                     CJingleTransport* transport = content->Transport();
                     ASSERT_EQ(transport->Type(), EJingleTransportRawUdp);
                     // Of five candidates, those with an empty port, port 0 and port 70000 are
                     // dropped, leaving two.
                     ASSERT_EQ(transport->TransportCandidates().Count(), 2);
                     auto* first = static_cast<CJingleTransportCandidateRawUdp*>(transport->TransportCandidates()[0]);
                     EXPECT_EQ(*first->IpAddress(), QStringLiteral("192.0.2.10"));
                     EXPECT_TRUE(first->IsPeerReflexivePort());
                     // The candidate's ip and type are trimmed, so ' prflx ' still marks it peer
                     // reflexive. The received id 'zz' is replaced by one the reader makes.
                     EXPECT_NE(*first->Id(), QStringLiteral("zz"));
                     auto* second = static_cast<CJingleTransportCandidateRawUdp*>(transport->TransportCandidates()[1]);
                     EXPECT_EQ(second->Port(), 7080);
                     EXPECT_FALSE(second->IsPeerReflexivePort());
                 }},
        ReadCase{"UnknownTransportIsRawUdp",
                 received(QStringLiteral("session-initiate"),
                          QStringLiteral("<content><transport xmlns='urn:other'><candidate ip='192.0.2.10' "
                                         "port='7078'/></transport></content>")),
                 [](const command_library::JingleRequest* r) {
                     ASSERT_TRUE(firstTransport(r));
                     // A transport in an unknown namespace is read as raw UDP. A content with no
                     // name attribute has a null Name.
                     EXPECT_EQ(firstTransport(r)->Type(), EJingleTransportRawUdp);
                     EXPECT_EQ(r->getJingleStanza()->Contents()[0]->Name(), nullptr);
                 }},
        ReadCase{"IceCandidates",
                 received(QStringLiteral("session-initiate"),
                          QStringLiteral(
                              "<content><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' ufrag=' bobu ' "
                              "pwd=' bob-password-22-chars! '>"
                              "<candidate component='257' foundation='x' generation='2' id='c1' ip='192.0.2.20' "
                              "network='3' port='9000' priority='2130706431' protocol='UDP' type='SRFLX' "
                              "rel-addr='10.0.0.9' rel-port='5004'/>"
                              "<candidate component='1' foundation='4' id='c2' ip='192.0.2.21' port='9002' "
                              "protocol='tcp' type='relay' rel-addr='10.0.0.9' rel-port='5004'/>"
                              "<candidate component='1' ip='192.0.2.22' port='0'/>"
                              "<candidate component='1' ip='192.0.2.23' port='65536'/>"
                              "</transport></content>")),
                 [](const command_library::JingleRequest* r) {
                     CJingleTransport* transport = firstTransport(r);
                     ASSERT_TRUE(transport);
                     EXPECT_EQ(transport->Type(), EJingleTransportIceUdp);
                     // ufrag and pwd are trimmed of their outer blanks.
                     EXPECT_EQ(*transport->Ufrag(), QStringLiteral("bobu"));
                     EXPECT_EQ(*transport->Pwd(), QStringLiteral("bob-password-22-chars!"));
                     ASSERT_EQ(transport->TransportCandidates().Count(), 2);
                     auto* srflx = static_cast<CJingleTransportCandidateIceUdp*>(transport->TransportCandidates()[0]);
                     // Type 'SRFLX' and protocol 'UDP' are read without regard to case. Component
                     // 257 reads as 1. The non-numeric foundation 'x' reads as 0. The candidates
                     // with port 0 and port 65536 are dropped.
                     EXPECT_EQ(srflx->iType, EJingleIceSrflx);
                     EXPECT_EQ(srflx->iComponent, 1);
                     EXPECT_EQ(srflx->iFoundation, 0u);
                     EXPECT_EQ(srflx->iGeneration, 2u);
                     EXPECT_EQ(srflx->iNetwork, 3);
                     EXPECT_EQ(srflx->iProtocol, EJingleSocketUdp);
                     EXPECT_EQ(srflx->iRelatedAddress, QStringLiteral("10.0.0.9"));
                     EXPECT_EQ(srflx->iRelatedPort, 5004u);
                     auto* relay = static_cast<CJingleTransportCandidateIceUdp*>(transport->TransportCandidates()[1]);
                     EXPECT_EQ(relay->iType, EJingleIceRelay);
                     EXPECT_EQ(relay->iProtocol, EJingleSocketTcp);
                     // The TCP relay candidate reads back with related address "0" and related
                     // port 0, even though it was sent with rel-addr and rel-port.
                     EXPECT_EQ(relay->iRelatedAddress, QStringLiteral("0"));
                     EXPECT_EQ(relay->iRelatedPort, 0u);
                 }},
        ReadCase{"RemoteCandidate",
                 received(QStringLiteral("transport-info"),
                          QStringLiteral("<content><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1'>"
                                         "<remote-candidate component='1' ip=' 192.0.2.20 ' port='9000'/>"
                                         "<remote-candidate component='1' ip='192.0.2.21' port='99999'/>"
                                         "</transport></content>")),
                 [](const command_library::JingleRequest* r) {
                     CJingleTransport* transport = firstTransport(r);
                     ASSERT_TRUE(transport);
                     EXPECT_EQ(transport->Type(), EJingleTransportRemoteCandidate);
                     // The second remote-candidate, with port 99999, is dropped. The first keeps
                     // its trimmed ip and port 9000.
                     ASSERT_EQ(transport->TransportCandidates().Count(), 1);
                     auto* remote = static_cast<CJingleTransportCandidateRemote*>(transport->TransportCandidates()[0]);
                     EXPECT_EQ(*remote->IpAddress(), QStringLiteral("192.0.2.20"));
                     EXPECT_EQ(remote->Port(), 9000u);
                 }},
        ReadCase{"WithoutSid",
                 QStringLiteral("<iq from='bob@velmora.test/phone' id='b7' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' "
                                "action='session-initiate' initiator='bob@velmora.test/phone'/></iq>"),
                 [](const command_library::JingleRequest* r) { EXPECT_FALSE(r); }},
        ReadCase{"WithoutInitiator",
                 QStringLiteral("<iq from='bob@velmora.test/phone' id='b7' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' "
                                "action='session-initiate' sid='s1'/></iq>"),
                 [](const command_library::JingleRequest* r) { EXPECT_FALSE(r); }},
        ReadCase{"WithoutJingle", QStringLiteral("<iq from='bob@velmora.test/phone' id='b7' type='set'/>"),
                 [](const command_library::JingleRequest* r) { EXPECT_FALSE(r); }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Values from the other side that look like markup or carry characters XML
// cannot hold come out as well-formed stanzas and read back as themselves.
TEST_F(TranslatorTest, HostileValuesStayValues)
{
    // The text mixes both quote kinds, angle brackets, an ampersand and %1 and %2 placeholders.
    // Missing escaping or a second arg pass would change it.
    const QString hostile = QStringLiteral("a' b\" <c> & %1 %2");
    // Holds U+0001 and U+FFFE, which XML 1.0 cannot carry. Values ending in it read back ending in
    // "xyz", so those two characters do not survive the round trip.
    const QString forbidden = QStringLiteral("x\x01y\xFFFEz");
    // In order: action, iq id, sender, receiver, sid and initiator. Every field but the sender
    // carries the text.
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(EJingleSessionInitiate, hostile, ALICE,
                                                             BOB + hostile, hostile + QStringLiteral("sid"),
                                                             hostile + forbidden));
    stanza->SetResponder(hostile);
    CJingleContent* content = stanza->AddContent();
    content->SetName(hostile);
    content->AddCodec(CCodec::New(97, hostile + forbidden, 8000));
    CJingleTransport* transport = content->SetTransport(EJingleTransportIceUdp);
    transport->SetUFragPwd(hostile, hostile);
    transport->AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
        EJingleIceHost, 1, 1, 0, hostile, hostile, 0, 5004, 1, EJingleSocketUdp, QString(), 0));

    const QString text = write(*stanza);
    QDomDocument document;
    // The written text must parse. The iq keeps its id and receiver exactly, has exactly one
    // child, and contains no element named c, so "<c>" stayed text.
    ASSERT_TRUE(document.setContent(text)) << text.toStdString();
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("iq"));
    EXPECT_EQ(root.attribute(QStringLiteral("id")), hostile);
    EXPECT_EQ(root.attribute(QStringLiteral("to")), BOB + hostile);
    EXPECT_EQ(root.childNodes().count(), 1);
    EXPECT_EQ(document.elementsByTagName(QStringLiteral("c")).count(), 0);

    // Read back as the peer would send it.
    QDomElement iqElement = root;
    // A QDomElement copy shares its node, so this change to the sender alters the document before
    // it is serialised and read.
    iqElement.setAttribute(QStringLiteral("from"), BOB);
    auto request = read(document.toString());
    ASSERT_TRUE(request);
    CJingleStanza* back = request->getJingleStanza();
    EXPECT_EQ(back->IqId(), hostile);
    EXPECT_EQ(back->SessionId(), hostile + QStringLiteral("sid"));
    EXPECT_EQ(back->Initiator(), hostile + QStringLiteral("xyz"));
    EXPECT_EQ(*back->Responder(), hostile);
    ASSERT_EQ(back->Contents().Count(), 1);
    EXPECT_EQ(*back->Contents()[0]->Name(), hostile);
    EXPECT_EQ(*back->Contents()[0]->Codecs()[0]->Name(), hostile + QStringLiteral("xyz"));
    // Read values are trimmed; the hostile text has no blanks at its ends.
    auto* candidate = static_cast<CJingleTransportCandidateIceUdp*>(
        back->Contents()[0]->Transport()->TransportCandidates()[0]);
    EXPECT_EQ(candidate->iId, hostile);
    EXPECT_EQ(candidate->iIpAddress, hostile);
    // The password written from the text reads back unchanged.
    EXPECT_EQ(*back->Contents()[0]->Transport()->Pwd(), hostile);
}

// The call server is SIP_SERVER only when the sender is the gateway domain of the first row, in
// any letter case, with or without a resource. A user part, a longer domain, another "sip."
// domain, an ordinary peer and another component all give JINGLE_SERVER.
TEST_F(TranslatorTest, OnlyTheSipGatewayItselfBecomesTheCallServer)
{
    struct Row {
        QString from;
        calling::CallServerHook::CallServer server;
    };
    const QList<Row> rows = {
        {QStringLiteral("sip.velmora.test"), calling::CallServerHook::SIP_SERVER},
        {QStringLiteral("SIP.Velmora.test/gw"), calling::CallServerHook::SIP_SERVER},
        {QStringLiteral("sip.mallory@velmora.test/x"), calling::CallServerHook::JINGLE_SERVER},
        {QStringLiteral("sip.velmora.test.evil"), calling::CallServerHook::JINGLE_SERVER},
        {QStringLiteral("sip.evil.test"), calling::CallServerHook::JINGLE_SERVER},
        {QStringLiteral("bob@velmora.test/phone"), calling::CallServerHook::JINGLE_SERVER},
        {QStringLiteral("jingle.velmora.test"), calling::CallServerHook::JINGLE_SERVER},
    };
    for (const Row& row : rows) {
        servers.clear();
        const QString xml = QStringLiteral("<iq from='%1' id='b7' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' "
                                           "action='session-initiate' initiator='x@velmora.test' sid='s1'/></iq>")
                                .arg(row.from);
        ASSERT_TRUE(read(xml)) << row.from.toStdString();
        // The list must hold exactly one entry, so the hook runs once per read request.
        EXPECT_EQ(servers, QList<calling::CallServerHook::CallServer>{row.server}) << row.from.toStdString();
    }
    // A session-initiate without sid is not read, and a session-accept reports no server. Neither
    // adds to the list.
    servers.clear();
    read(QStringLiteral("<iq from='sip.velmora.test' id='b7' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' "
                        "action='session-initiate' initiator='x@velmora.test'/></iq>"));
    read(received(QStringLiteral("session-accept"), QString()));
    EXPECT_TRUE(servers.isEmpty());
}

TEST_F(TranslatorTest, WithoutHookNothingHappens)
{
    calling::CallServerHook::setHook(nullptr);
    // With no hook installed, reading still gives a request.
    EXPECT_TRUE(read(received(QStringLiteral("session-initiate"), QString())));
}

// Answers.
TEST_F(TranslatorTest, ResultAcknowledgesTheRequest)
{
    // The result is a bare type='result' iq from the local user that echoes the id and goes to the
    // peer. The result translator gives nothing for a JingleError.
    auto result = std::make_shared<command_library::JingleResult>(QStringLiteral("abc"), BOB);
    auto stanza = JingleResultTranslator().translateCommand(result);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(canonical(stanza->toString()),
              canonical(QStringLiteral("<iq from='alice@velmora.test/desk' id='abc' to='bob@velmora.test/phone' "
                                       "type='result'/>")));
    EXPECT_FALSE(JingleResultTranslator().translateCommand(
        std::make_shared<command_library::JingleError>(QStringLiteral("a"), false, BOB, EJingleXmppBadRequest,
                                                       EJingleConditionNone)));
}

TEST_F(TranslatorTest, HostileIdsInAnswersStayValues)
{
    // The result's id gets a trailing U+0001 that does not appear in the reparsed id. The peer
    // address carries a quote, brackets, an ampersand and a placeholder of its own.
    const QString hostile = QStringLiteral("a' b\" <c> & %1 %2");
    const QString peer = QStringLiteral("bob@velmora.test/ph' <x> & %1");
    auto result = JingleResultTranslator().translateCommand(
        std::make_shared<command_library::JingleResult>(hostile + QStringLiteral("\x01"), peer));
    auto error = JingleErrorTranslator().translateCommand(std::make_shared<command_library::JingleError>(
        hostile, false, peer, EJingleXmppBadRequest, EJingleConditionUnknownSession));
    // The result stanza and the error stanza must each parse, keep id and receiver as given, and
    // hold no injected element.
    for (const auto& stanza : {result, error}) {
        ASSERT_TRUE(stanza && stanza->getStanza());
        QDomDocument reparsed;
        ASSERT_TRUE(reparsed.setContent(stanza->toString())) << stanza->toString().toStdString();
        EXPECT_EQ(reparsed.documentElement().attribute(QStringLiteral("id")), hostile);
        EXPECT_EQ(reparsed.documentElement().attribute(QStringLiteral("to")), peer);
        EXPECT_EQ(reparsed.elementsByTagName(QStringLiteral("c")).count(), 0);
        EXPECT_EQ(reparsed.elementsByTagName(QStringLiteral("x")).count(), 0);
    }
}

struct ErrorWriteCase {
    const char* name;
    int code;
    int condition;
    QString inner;
};

void PrintTo(const ErrorWriteCase& row, std::ostream* os) { *os << row.name; }

class ErrorWriting : public TranslatorTest, public ::testing::WithParamInterface<ErrorWriteCase>
{
};

TEST_P(ErrorWriting, NestsTheJingleCondition)
{
    // The integer code and condition of each row are cast to the two enums.
    auto error = std::make_shared<command_library::JingleError>(
        QStringLiteral("abc"), false, BOB, static_cast<TJingleXmppErrorCode>(GetParam().code),
        static_cast<TJingleErrorCondition>(GetParam().condition));
    auto stanza = JingleErrorTranslator().translateCommand(error);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(canonical(stanza->toString()),
              canonical(QStringLiteral("<iq from='alice@velmora.test/desk' id='abc' to='bob@velmora.test/phone' "
                                       "type='error'><error type='cancel'>%1</error></iq>")
                            .arg(GetParam().inner)));
}

// Codes 503, 400, 501 and 500 become service-unavailable, bad-request, feature-not-implemented and
// internal-server-error. Code -1 and code 406, which the table lacks, become undefined-condition.
// Conditions 2, 1 and 3 are nested as unknown-session, out-of-order and unsupported-info, and 0
// nests nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorWriting,
    ::testing::Values(
        ErrorWriteCase{"UnknownSession", 503, 2,
                       QStringLiteral("<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
                                      "<unknown-session xmlns='urn:xmpp:jingle:errors:0'/></service-unavailable>")},
        ErrorWriteCase{"OutOfOrder", 400, 1,
                       QStringLiteral("<bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
                                      "<out-of-order xmlns='urn:xmpp:jingle:errors:0'/></bad-request>")},
        ErrorWriteCase{"UnsupportedInfo", 501, 3,
                       QStringLiteral("<feature-not-implemented xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
                                      "<unsupported-info xmlns='urn:xmpp:jingle:errors:0'/></feature-not-implemented>")},
        ErrorWriteCase{"WithoutJingleCondition", 501, 0,
                       QStringLiteral("<feature-not-implemented xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>")},
        ErrorWriteCase{"InternalServerError", 500, 0,
                       QStringLiteral("<internal-server-error xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>")},
        ErrorWriteCase{"NoCode", -1, 0,
                       QStringLiteral("<undefined-condition xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>")},
        ErrorWriteCase{"CodeOutsideTheTable", 406, 0,
                       QStringLiteral("<undefined-condition xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>")}),
    [](const ::testing::TestParamInfo<ErrorWriteCase>& info) { return std::string(info.param.name); });

struct ErrorReadCase {
    const char* name;
    QString error;
    int code;
    int condition;
};

void PrintTo(const ErrorReadCase& row, std::ostream* os) { *os << row.name; }

class ErrorReading : public TranslatorTest, public ::testing::WithParamInterface<ErrorReadCase>
{
};

// Reads an error iq from the peer. The error must be marked received and carry the iq id, the
// sender and the code and condition from the row.
TEST_P(ErrorReading, CodeAndJingleCondition)
{
    const QString xml = QStringLiteral("<iq from='bob@velmora.test/phone' id='e1' type='error'>"
                                       "<jingle xmlns='urn:xmpp:tmp:jingle'/>%1</iq>")
                            .arg(GetParam().error);
    auto command = JingleErrorTranslator().translateXmppStanza(command_library::JINGLE_ERROR,
                                                               std::make_shared<xmpp_connection::XMPPStanza>(xml));
    auto error = std::dynamic_pointer_cast<command_library::JingleError>(command);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->received);
    EXPECT_EQ(error->iqId, QStringLiteral("e1"));
    EXPECT_EQ(error->getFromJid()->toString(), BOB);
    EXPECT_EQ(error->errorCode, GetParam().code);
    EXPECT_EQ(error->condition, GetParam().condition);
}

// item-not-found reads as 404, and both remote-server conditions read as 503. not-acceptable and
// an empty error read as -1. The Jingle condition is found whether it is nested in or beside the
// standard one, with the same numbers as when written. The capitalised Unknown-Session is not
// recognised and reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReading,
    ::testing::Values(
        ErrorReadCase{"ItemNotFound",
                      QStringLiteral("<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
                      404, 0},
        ErrorReadCase{"NotAcceptableHasNoCode",
                      QStringLiteral("<error type='modify'><not-acceptable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
                      -1, 0},
        ErrorReadCase{"WithoutCondition", QStringLiteral("<error type='cancel'/>"), -1, 0},
        // What the server answers for a service component that is not running.
        ErrorReadCase{"ComponentNotRunning",
                      QStringLiteral("<error type='wait' by='vout.velmora.test'><remote-server-timeout "
                                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>Component unavailable</text>"
                                     "<not-connected xmlns='xmpp:prosody.im/protocol/component'/></error>"),
                      503, 0},
        ErrorReadCase{"RemoteServerNotFound",
                      QStringLiteral("<error type='cancel'><remote-server-not-found "
                                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
                      503, 0},
        ErrorReadCase{"JingleConditionNested",
                      QStringLiteral("<error type='cancel'><bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
                                     "<unsupported-info xmlns='urn:xmpp:jingle:errors:0'/></bad-request></error>"),
                      400, 3},
        ErrorReadCase{"JingleConditionBeside",
                      QStringLiteral("<error type='cancel'><bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                     "<out-of-order xmlns='urn:xmpp:jingle:errors:0'/></error>"),
                      400, 1},
        ErrorReadCase{"JingleConditionInCapitals",
                      QStringLiteral("<error type='cancel'><bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                     "<Unknown-Session xmlns='urn:xmpp:jingle:errors:0'/></error>"),
                      400, 0}),
    [](const ::testing::TestParamInfo<ErrorReadCase>& info) { return std::string(info.param.name); });

TEST_F(TranslatorTest, ReceivedErrorWithoutSender)
{
    auto command = JingleErrorTranslator().translateXmppStanza(
        command_library::JINGLE_ERROR,
        std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral("<iq id='e1' type='error'><error/></iq>")));
    ASSERT_TRUE(command);
    // An error without a sender is still read into a command, but its sender JID is null.
    EXPECT_FALSE(command->getFromJid());
}

TEST_F(TranslatorTest, ReplyToARequest)
{
    std::unique_ptr<CJingleStanza> stanza(stanzaOf(EJingleSessionInitiate));
    auto request = std::make_shared<command_library::JingleRequest>(*stanza);
    JingleRequestTranslator translator;
    // A result reply gives success and leaves the error code at -1.
    EXPECT_EQ(translator.translateResult(request, std::make_shared<xmpp_connection::XMPPStanza>(
                                                      QStringLiteral("<iq from='bob@velmora.test/phone' id='42' "
                                                                     "type='result'/>"))),
              command_library::Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(request->errorCode, -1);
    EXPECT_EQ(translator.translateResult(
                  request, std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral(
                               "<iq from='bob@velmora.test/other' id='42' type='error'><error type='cancel'>"
                               "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"))),
              command_library::Transaction::TRANSACTION_ERROR);
    // An error reply sets the code from its condition, and the request's sender becomes whoever
    // replied.
    EXPECT_EQ(request->errorCode, 404);
    EXPECT_EQ(request->getFromJid()->toString(), QStringLiteral("bob@velmora.test/other"));
    translator.translateResult(request, std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral(
                                            "<iq id='42' type='error'><error type='cancel'>"
                                            "<gone xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")));
    // Each reply replaces both fields. An error whose condition is not in the table resets the
    // code to -1, and a reply with no sender clears the sender JID.
    EXPECT_EQ(request->errorCode, -1);
    EXPECT_FALSE(request->getFromJid());
}

} // namespace
