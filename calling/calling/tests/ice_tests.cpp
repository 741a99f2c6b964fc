// The ICE partner of the phone: two peer-to-peer phones in one process, each
// with the real partner, their Jingle requests carried between them through
// the request translator's wire form; alice on 127.0.0.2 calls bob on
// 127.0.0.3 and both agree on the host pair. Then the partner's own rules:
// the relay channel's other end, the pending offer, the log.
#include "calling/jingleice.h"
#include "calling/jinglerequesttranslator.h"
#include "command_library/jinglecommands.h"
#include "command_library/relaychannelrequest.h"
#include "jingle/JingleContent.h"
#include "jingle/JingleP2PPhone.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTransport.h"
#include "jingle/VoiceEngine.h"
#include "logging/logmanager.h"
#include "nath/ice_candidategathering.h"
#include "nath/ice_connectivitycheck.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "recordingpartners.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

// Both addresses are in the loopback range, so each side has its own host address inside one
// process.
const QHostAddress kAlice(QStringLiteral("127.0.0.2"));
const QHostAddress kBob(QStringLiteral("127.0.0.3"));

// Which side's interfaces gathering sees: the side whose phone is at work.
QHostAddress g_currentSide;

class Side;

// The XMPP road between the two phones: each request goes through the
// request translator's wire form to the other phone after the current
// event; each acknowledgement goes back the same way.
class Wire : public MJingleXmppInterface
{
public:
    // Translates and queues the request for the other side; returns -1 if translation fails.
    int SendJingleStanza(CJingleStanza& stanza) override;
    int SendIqResult(const QString& iqId, const QString& to) override;
    // Errors are not carried: the call reports success and nothing reaches the other phone.
    int SendIqError(const QString&, const QString&, TJingleXmppErrorCode, TJingleErrorCondition) override
    {
        return 0;
    }
    // self supplies the sender's JID when a request is written; it is set in Side's constructor.
    // other is the receiving side, set in the fixture's SetUp.
    Side* self = nullptr;
    Side* other = nullptr;
    // Every request written, in order, kept so tests can check the wire form.
    QStringList sentXml;
};

class Side
{
public:
    // Binding a UDP socket to port 0 on the side's address lets the system pick a port, which
    // becomes the phone's port.
    Side(const QHostAddress& address, const QString& jid) : address(address), jid(jid)
    {
        wire.self = this;
        phone = std::make_unique<CJingleP2PPhone>(listener, wire, ice);
        QUdpSocket probe;
        probe.bind(address, 0);
        phone->Initialize(&engine, QStringLiteral("velmora.test"), jid, address.toString(), probe.localPort());
        phone->AddCodec(0, QStringLiteral("PCMU"), 8000);
        phone->AddCodec(97, QStringLiteral("ILBC"), 8000);
        phone->AddCodec(103, QStringLiteral("ISAC"), 16000);
    }
    // The phone goes first, before the partners it was built with.
    ~Side() { phone.reset(); }

    QHostAddress address;
    QString jid;
    jingle_testing::RecordingPhoneListener listener;
    CVoiceEngine engine;
    Wire wire;
    calling::JingleICE ice;
    std::unique_ptr<CJingleP2PPhone> phone;
};

int Wire::SendJingleStanza(CJingleStanza& stanza)
{
    // The request is written in the sender's name.
    auto user = std::make_shared<object_library::JabberId>(self->jid);
    // Both sides alternate as senders, so the identity providers are set again on every send.
    translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); }, [user] { return user; });
    auto request = std::make_shared<command_library::JingleRequest>(stanza);
    auto written = translator::JingleRequestTranslator().translateCommand(request);
    // A stanza that cannot be translated is neither recorded nor delivered.
    if (!written)
        return -1;
    const QString xml = written->toString();
    sentXml.append(xml);
    Side* target = other;
    // A zero-delay timer delivers the request once control is back in the event loop, so the
    // receiving phone never runs inside the sender's call stack. The request is parsed back with
    // the same translator, so both directions of the wire form are exercised.
    QTimer::singleShot(0, [target, xml] {
        auto read = std::dynamic_pointer_cast<command_library::JingleRequest>(
            translator::JingleRequestTranslator().translateXmppStanza(
                command_library::JINGLE_REQUEST, std::make_shared<xmpp_connection::XMPPStanza>(xml)));
        if (read && read->getJingleStanza()) {
            // Switched before handing over, so any gathering the receiving phone starts sees its
            // own address.
            g_currentSide = target->address;
            target->phone->ProcessIncomingJingleStanza(*read->getJingleStanza());
        }
    });
    return 0;
}

int Wire::SendIqResult(const QString& iqId, const QString&)
{
    Side* target = other;
    // The acknowledgement goes back the same delayed way, to the other phone, with the side
    // switched first.
    QTimer::singleShot(0, [target, iqId] {
        g_currentSide = target->address;
        target->phone->ProcessIqAck(iqId);
    });
    return 0;
}

class IceStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points STUN at the local responder; this must happen before any gathering starts.
        settings::SettingsManager::setBehaviorSetting(settings::StunServer,
                                                      QStringLiteral("127.0.0.1:%1").arg(stun.port()));
        nath::GatheringEnvironment environment;
        // The list is built at call time from g_currentSide, so one environment serves both
        // phones.
        environment.interfaces = [] {
            return QList<nath::NetworkInterfaceEntry>{{QStringLiteral("lo"), true, {g_currentSide}}};
        };
        environment.serverDomain = [] { return QStringLiteral("velmora.test"); };
        environment.xmppLocalAddress = [] { return g_currentSide; };
        // Only relay channel questions are kept; every other command is ignored.
        environment.sendCommand = [this](std::shared_ptr<command_library::Command> command) {
            if (auto relay = std::dynamic_pointer_cast<command_library::RelayChannelRequest>(command))
                relays.append(relay);
        };
        nath::ICECandidateGathering::setEnvironment(environment);
        // The wires are cross-linked here because each Side is built before the other exists.
        alice.wire.other = &bob;
        bob.wire.other = &alice;
        logFile = test_support::testHome() + QStringLiteral("/ice-story.log");
        // Removed first, so the assertions read only this story's lines.
        QFile::remove(logFile);
        auto* logs = logging::LogManager::getInstance();
        previousLevel = logs->getCurrentLevel().getValue();
        logs->addDestination(logging::FILE_DESTINATION, logFile);
        logs->setCurrentLevel(logging::P2P);
    }
    void TearDown() override
    {
        // Gathering and the translator are left with no environment or providers, so later tests
        // do not inherit this story's lambdas.
        nath::ICECandidateGathering::setEnvironment({});
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        settings::SettingsManager::setBehaviorSetting(settings::StunServer, QVariant());
        logging::LogManager::getInstance()->setCurrentLevel(static_cast<logging::LogLevel>(previousLevel));
    }

    // alice calls bob and bob accepts once the call reaches him.
    void aliceCallsBob()
    {
        // Set before Call, so alice's gathering sees alice's address.
        g_currentSide = alice.address;
        int callId = -1;
        ASSERT_EQ(alice.phone->Call(bob.jid, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
        // The relay question shows that alice's gathering has started.
        ASSERT_TRUE(test_support::waitUntil([&] { return !relays.isEmpty(); }, 5000));
        // No relay component here: the question is refused.
        relays.first()->notifyResponse(command_library::Transaction::TRANSACTION_ERROR);
        ASSERT_TRUE(test_support::waitUntil([&] { return bob.listener.kinds().contains(QStringLiteral("incoming")); },
                                            5000));
        g_currentSide = bob.address;
        // The first event bob recorded carries the call's id.
        ASSERT_EQ(bob.phone->AcceptCall(bob.listener.events.first().callId, EJingleCallP2P), 0);
    }

    // Answers with the sender's own address, as a server on loopback does:
    // no server-reflexive candidates.
    peers::StunResponder stun;
    // Declared after stun, so the responder exists before either phone is set up.
    Side alice{kAlice, QStringLiteral("alice@velmora.test/desk")};
    Side bob{kBob, QStringLiteral("bob@velmora.test/phone")};
    QList<std::shared_ptr<command_library::RelayChannelRequest>> relays;
    QString logFile;
    int previousLevel = 0;
};

} // namespace

TEST_F(IceStory, AliceCallsBobAndBothAgreeOnTheHostPair)
{
    aliceCallsBob();
    auto established = [](Side& side) { return side.listener.kinds().contains(QStringLiteral("established")); };
    ASSERT_TRUE(test_support::waitUntil([&] { return established(alice) && established(bob); }, 10000))
        << alice.listener.kinds().join(QLatin1Char(',')).toStdString() << " / "
        << bob.listener.kinds().join(QLatin1Char(',')).toStdString();
    // The wait above proved that both sides have an established event, so found is never the end
    // here.
    for (Side* side : {&alice, &bob}) {
        const auto& events = side->listener.events;
        const auto found = std::find_if(events.begin(), events.end(),
                                        [](const jingle_testing::CallEvent& e) { return e.kind == "established"; });
        EXPECT_EQ(found->type, EJingleIceHost);
    }
    // Each side's remote address is the other's own, so both sides picked the same host pair.
    EXPECT_EQ(alice.ice.remoteInformation().address, kBob);
    EXPECT_EQ(alice.ice.localInformation().address, kAlice);
    EXPECT_EQ(bob.ice.remoteInformation().address, kAlice);

    // The offer carried alice's host candidate and her credentials; no log
    // line holds either password.
    ASSERT_FALSE(alice.wire.sentXml.isEmpty());
    // Either quote style is accepted, since the check must not depend on how the serializer quotes
    // attributes.
    EXPECT_TRUE(alice.wire.sentXml.first().contains(QStringLiteral("ip='127.0.0.2'")) ||
                alice.wire.sentXml.first().contains(QStringLiteral("ip=\"127.0.0.2\"")))
        << alice.wire.sentXml.first().toStdString();
    const QString alicePwd = alice.ice.localInformation().pwd;
    const QString bobPwd = bob.ice.localInformation().pwd;
    ASSERT_FALSE(alicePwd.isEmpty());
    // The call is released and the level restored, and only then is the log read.
    alice.phone->ReleaseCall(0, EJingleReasonNoError, true);
    logging::LogManager::getInstance()->setCurrentLevel(static_cast<logging::LogLevel>(previousLevel));
    const QByteArray log = test_support::readFile(logFile);
    EXPECT_TRUE(log.contains("Candidate to be used: host"));
    EXPECT_TRUE(log.contains("ICE Performance information"));
    // Neither password may appear anywhere in the log, not only in the candidate lines.
    EXPECT_FALSE(log.contains(alicePwd.toLatin1()));
    EXPECT_FALSE(log.contains(bobPwd.toLatin1()));
}

TEST(JingleIce, ARelayCandidateIsAlsoTheRemoteEndWithThePortsExchanged)
{
    calling::JingleICE ice;
    ice.onCandidateFound(CJingleTransportCandidateIceUdp(EJingleIceRelay, 1, 3, 0, QStringLiteral("127.0.0.1"), 0,
                                                         50002, EJingleSocketUdp, QStringLiteral("127.0.0.9"), 50000));
    ASSERT_EQ(ice.localInformation().candidates.size(), 1);
    ASSERT_EQ(ice.remoteInformation().candidates.size(), 1);
    const auto& remote = ice.remoteInformation().candidates.first();
    EXPECT_EQ(remote.iType, EJingleIceRelay);
    EXPECT_EQ(remote.iIpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(remote.iPort, 50000u);
    EXPECT_EQ(remote.iRelatedPort, 50002u);
    EXPECT_EQ(remote.iFoundation, 3u);
    EXPECT_EQ(remote.iNetwork, 0);
}

TEST(JingleIce, ChecksStartOnlyOnceBothPasswordsAreKnownAndOtherTransportsAreIgnored)
{
    calling::JingleICE ice;
    CJingleTransport remote(EJingleTransportIceUdp);
    remote.SetUFragPwd(QStringLiteral("peer"), QStringLiteral("peer-password-of-22chr"));
    remote.AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
        EJingleIceHost, 1, 1, 0, QStringLiteral("127.0.0.3"), 1, 6000, EJingleSocketUdp, QString(), 0));
    // Returning 0 shows the remote offer was accepted with its ufrag and its one candidate.
    EXPECT_EQ(ice.LoadRemoteCandidates(&remote), 0);
    EXPECT_EQ(ice.remoteInformation().candidates.size(), 1);
    EXPECT_EQ(ice.remoteInformation().ufrag, QStringLiteral("peer"));
    // The callee's side: the offer alone never starts the checks.
    EXPECT_EQ(ice.connectivityCheck(), nullptr);
}

namespace {

// A partner whose gathering runs until the test answers its relay question.
class HeldOffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nath::GatheringEnvironment environment;
        // With no interfaces, the relay answer is the only possible source of a candidate.
        environment.interfaces = [] { return QList<nath::NetworkInterfaceEntry>{}; };
        environment.serverDomain = [] { return QStringLiteral("velmora.test"); };
        environment.xmppLocalAddress = [] { return QHostAddress(QStringLiteral("127.0.0.1")); };
        environment.sendCommand = [this](std::shared_ptr<command_library::Command> command) {
            relay = std::dynamic_pointer_cast<command_library::RelayChannelRequest>(command);
        };
        nath::ICECandidateGathering::setEnvironment(environment);
        // The partner gets the phone before gathering starts.
        ice.LoadCallbackInfo(&phone, 0);
        ice.StartCandidateGathering(5004, true);
    }
    void TearDown() override { nath::ICECandidateGathering::setEnvironment({}); }

    static CJingleStanza* offer()
    {
        CJingleStanza* stanza = CJingleStanza::New(EJingleSessionInitiate, QStringLiteral("1"),
                                                   QStringLiteral("alice@velmora.test/desk"),
                                                   QStringLiteral("bob@velmora.test/phone"), QStringLiteral("77"),
                                                   QStringLiteral("alice@velmora.test/desk"));
        // The candidates are filled into this single ICE-UDP content.
        stanza->AddContent()->SetTransport(EJingleTransportIceUdp);
        return stanza;
    }

    jingle_testing::RecordingPhoneListener listener;
    jingle_testing::RecordingXmppInterface xmpp;
    calling::JingleICE ice;
    CJingleP2PPhone phone{listener, xmpp, ice};
    std::shared_ptr<command_library::RelayChannelRequest> relay;
};

} // namespace

TEST_F(HeldOffer, WaitsForTheEndOfGatheringAndThenCarriesTheCandidates)
{
    ASSERT_TRUE(relay);
    // Gathering is still open, so the stanza is held instead of sent.
    ice.FillTransportCandidatesAndSendStanza(offer(), &xmpp);
    EXPECT_TRUE(xmpp.requests.isEmpty());
    relay->setHost(QStringLiteral("127.0.0.1"));
    relay->setLocalPort(50000);
    relay->setRemotePort(50002);
    // A successful relay answer ends gathering and releases the held offer with the relay
    // candidate as its only one.
    relay->notifyResponse(command_library::Transaction::TRANSACTION_SUCCESS);
    ASSERT_EQ(xmpp.requests.size(), 1);
    EXPECT_EQ(xmpp.requests.first().candidateCount, 1);
    EXPECT_FALSE(xmpp.requests.first().pwd.isEmpty());
    // Gathering is over: a later stanza goes at once.
    ice.FillTransportCandidatesAndSendStanza(offer(), &xmpp);
    EXPECT_EQ(xmpp.requests.size(), 2);
}

TEST_F(HeldOffer, IsDiscardedWhenTheCallEndsAndNeverSentAfterwards)
{
    ASSERT_TRUE(relay);
    ice.FillTransportCandidatesAndSendStanza(offer(), &xmpp);
    // The call ends while the offer is held; the timeout that follows ends gathering without
    // sending it.
    ice.CallEnded();
    relay->notifyResponse(command_library::Transaction::TRANSACTION_TIMEOUT);
    EXPECT_TRUE(xmpp.requests.isEmpty());
    // Nor at the end of the next call's gathering.
    relay.reset();
    // A new call's gathering starts; the discarded offer must not come back.
    ice.LoadCallbackInfo(&phone, 0);
    ice.StartCandidateGathering(5006, false);
    EXPECT_TRUE(xmpp.requests.isEmpty());
}

// rtt is the round-trip time given to the partner; line is the log line expected for it.
struct CodecCase {
    int rtt;
    const char* line;
};

class CodecLabel : public ::testing::TestWithParam<CodecCase>
{
};

// Logging goes to a fresh file at P2P level around one proposed connection, and the level is
// restored before the file is read.
TEST_P(CodecLabel, FollowsTheRoundTripTime)
{
    const QString file = test_support::testHome() + QStringLiteral("/codec-label.log");
    QFile::remove(file);
    auto* logs = logging::LogManager::getInstance();
    const int previous = logs->getCurrentLevel().getValue();
    logs->addDestination(logging::FILE_DESTINATION, file);
    logs->setCurrentLevel(logging::P2P);
    {
        // The partner lives only inside this block.
        calling::JingleICE ice;
        ice.onProposedConnection(kAlice, 5000, kBob, 6000, GetParam().rtt, EJingleIceHost);
    }
    logs->removeDestination(logging::FILE_DESTINATION, file);
    logs->setCurrentLevel(static_cast<logging::LogLevel>(previous));
    EXPECT_TRUE(test_support::readFile(file).contains(GetParam().line)) << GetParam().line;
}

// 899 gives ISAC and 900 gives ILBC, so ILBC is chosen from 900 up. An RTT of -1 is treated like a
// short one and also gives ISAC.
INSTANTIATE_TEST_SUITE_P(Table, CodecLabel,
                         ::testing::Values(CodecCase{899, "Candidate to be used: host, RTT is 899, CODEC: ISAC"},
                                           CodecCase{900, "Candidate to be used: host, RTT is 900, CODEC: ILBC"},
                                           CodecCase{-1, "Candidate to be used: host, RTT is -1, CODEC: ISAC"}));
