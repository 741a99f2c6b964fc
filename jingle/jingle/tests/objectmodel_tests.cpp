// The object model: codecs, candidates and their priorities, the transport's
// factories and credentials, deep copies, the owning array's growth, and the
// base voice engine's answers.
#include "jingle/Codec.h"
#include "jingle/JingleContent.h"
#include "jingle/JingleSession.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTransport.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "jingle/NcPointerArray.h"
#include "jingle/VoiceEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Payload types from 96 up count as dynamic, the RTP range agreed per session; 95 is still static.
// A codec built from number and rate alone has a null name, and its remote payload type reads -1
// until SetRemotePayloadType is called. New copies both the name and the remote number.
TEST(Codec, DynamicFrom96)
{
    EXPECT_TRUE(CCodec(96, 8000).IsDynamicPayloadType());
    EXPECT_FALSE(CCodec(95, 8000).IsDynamicPayloadType());
    EXPECT_EQ(CCodec(0, 8000).Name(), nullptr);
    EXPECT_EQ(CCodec(0, 8000).RemotePayloadType(), -1);
    CCodec named(97, QStringLiteral("ILBC"), 8000);
    named.SetRemotePayloadType(102);
    std::unique_ptr<CCodec> copy(CCodec::New(named));
    EXPECT_EQ(*copy->Name(), QStringLiteral("ILBC"));
    EXPECT_EQ(copy->RemotePayloadType(), 102);
}

// One row of the priority table: the candidate type as the int CalculatePriority takes, the
// component id, and the expected 32-bit priority.
struct PriorityCase {
    int type;
    unsigned char component;
    unsigned int priority;
};

class CandidatePriority : public ::testing::TestWithParam<PriorityCase>
{
};

// The expected values follow the ICE layout: type preference times 2^24, plus local preference
// 65535 times 256, plus a component byte. For type 0 and component 1 that is 126*16777216 +
// 65535*256 + 255 = 2130706431.
TEST_P(CandidatePriority, FollowsTheIceFormula)
{
    EXPECT_EQ(CJingleTransportCandidateIceUdp::CalculatePriority(GetParam().type, GetParam().component),
              GetParam().priority);
}

// Types 0, 1 and 2 get preferences 126, 100 and 110. Types 3 and 4 get preference 0, which leaves
// 65535*256 + 255 = 16777215, and type 5 gives 0 outright. Component 2 lowers the last byte to
// 254, and component 0 leaves it at 0.
INSTANTIATE_TEST_SUITE_P(Table, CandidatePriority,
                         ::testing::Values(PriorityCase{0, 1, 126u * 16777216u + 65535u * 256u + 255u},
                                           PriorityCase{0, 2, 126u * 16777216u + 65535u * 256u + 254u},
                                           PriorityCase{1, 1, 100u * 16777216u + 65535u * 256u + 255u},
                                           PriorityCase{2, 1, 110u * 16777216u + 65535u * 256u + 255u},
                                           PriorityCase{3, 1, 16777215u}, PriorityCase{4, 1, 16777215u},
                                           PriorityCase{5, 1, 0u}, PriorityCase{0, 0, 126u * 16777216u + 65535u * 256u}));

// A default candidate and one built from read values with null texts both hold "0" in their id and
// address fields, so readers never meet a null string. The read form keeps the priority it is
// given (99). The gathered form takes no priority: it gets a 22-character id and the computed host
// priority, and Clone keeps that id.
TEST(IceCandidate, TextsAreNeverAbsent)
{
    const CJingleTransportCandidateIceUdp empty;
    EXPECT_EQ(empty.iId, QStringLiteral("0"));
    EXPECT_EQ(empty.iIpAddress, QStringLiteral("0"));
    EXPECT_EQ(empty.iRelatedAddress, QStringLiteral("0"));
    EXPECT_EQ(empty.iProtocol, EJingleSocketUdp);
    const CJingleTransportCandidateIceUdp read(EJingleIceSrflx, 1, 7, 0, QString(), QString(), 0, 4000, 99,
                                               EJingleSocketUdp, QString(), 0);
    EXPECT_EQ(read.iId, QStringLiteral("0"));
    EXPECT_EQ(read.iPriority, 99u);
    const CJingleTransportCandidateIceUdp gathered(EJingleIceHost, 1, 7, 0, QStringLiteral("10.0.0.1"), 0, 5004,
                                                   EJingleSocketUdp, QStringLiteral("10.0.0.1"), 0);
    EXPECT_EQ(gathered.iId.size(), 22);
    EXPECT_EQ(gathered.iPriority, CJingleTransportCandidateIceUdp::CalculatePriority(0, 1));
    std::unique_ptr<CJingleTransportCandidate> clone(gathered.Clone());
    EXPECT_EQ(static_cast<CJingleTransportCandidateIceUdp*>(clone.get())->iId, gathered.iId);
}

// Each factory works only on a transport of its own type. On raw-UDP the dial-in, remote and ICE
// factories refuse with nullptr or -1, and only AddTransportCandidate adds. On ICE-UDP,
// AddIceUdpTransportCandidate returns the new index 0.
TEST(Transport, FactoriesAddOnlyTheirOwnKind)
{
    CJingleTransport raw(EJingleTransportRawUdp);
    EXPECT_EQ(raw.AddDialInTransportCandidate(), nullptr);
    EXPECT_EQ(raw.AddRemoteTransportCandidate(1, QStringLiteral("10.0.0.1"), 5000), nullptr);
    EXPECT_EQ(raw.AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp()), -1);
    EXPECT_NE(raw.AddTransportCandidate(QStringLiteral("10.0.0.1"), 5000, false), nullptr);
    EXPECT_EQ(raw.TransportCandidates().Count(), 1);

    CJingleTransport ice(EJingleTransportIceUdp);
    EXPECT_EQ(ice.AddRemoteTransportCandidate(1, QStringLiteral("10.0.0.1"), 5000), nullptr);
    EXPECT_EQ(ice.AddTransportCandidate(QStringLiteral("10.0.0.1"), 5000, false), nullptr);
    EXPECT_EQ(ice.AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp()), 0);

    CJingleTransport remote(EJingleTransportRemoteCandidate);
    EXPECT_NE(remote.AddRemoteTransportCandidate(1, QStringLiteral("10.0.0.1"), 5000), nullptr);
}

// A dial-in transport has no preferred candidate until one is added, and then it is that same
// object.
TEST(Transport, PreferredCandidate)
{
    CJingleTransport dialIn(EJingleTransportDialIn);
    EXPECT_EQ(dialIn.GetPreferredTransportCandidate(), nullptr);
    CJingleTransportCandidateDialIn* candidate = dialIn.AddDialInTransportCandidate();
    EXPECT_EQ(dialIn.GetPreferredTransportCandidate(), candidate);
}

// Each ICE-UDP transport draws its own 4-character ufrag and 22-character pwd, so two transports
// differ. New copies both credentials and clones the candidates into new objects rather than
// sharing pointers.
TEST(Transport, CredentialsAreFreshAndCopiesKeepThem)
{
    CJingleTransport first(EJingleTransportIceUdp);
    CJingleTransport second(EJingleTransportIceUdp);
    EXPECT_EQ(first.Ufrag()->size(), 4);
    EXPECT_EQ(first.Pwd()->size(), 22);
    EXPECT_NE(*first.Ufrag(), *second.Ufrag());
    EXPECT_NE(*first.Pwd(), *second.Pwd());
    first.AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp());
    std::unique_ptr<CJingleTransport> copy(CJingleTransport::New(first));
    EXPECT_EQ(*copy->Ufrag(), *first.Ufrag());
    EXPECT_EQ(*copy->Pwd(), *first.Pwd());
    EXPECT_EQ(copy->TransportCandidates().Count(), 1);
    EXPECT_NE(copy->TransportCandidates()[0], first.TransportCandidates()[0]);
}

// A raw-UDP candidate gets a 10-character id. Clone keeps the id and the peer-reflexive flag given
// as true, and a dial-in clone keeps its number.
TEST(Candidates, RawUdpCloneKeepsTheId)
{
    CJingleTransportCandidateRawUdp candidate(QStringLiteral("10.0.0.1"), 5000, true);
    EXPECT_EQ(candidate.Id()->size(), 10);
    std::unique_ptr<CJingleTransportCandidate> clone(candidate.Clone());
    auto* raw = static_cast<CJingleTransportCandidateRawUdp*>(clone.get());
    EXPECT_EQ(*raw->Id(), *candidate.Id());
    EXPECT_TRUE(raw->IsPeerReflexivePort());
    CJingleTransportCandidateDialIn dialIn;
    dialIn.SetDialInNumber(QStringLiteral("+3120"), true);
    std::unique_ptr<CJingleTransportCandidate> dialInClone(dialIn.Clone());
    EXPECT_EQ(*static_cast<CJingleTransportCandidateDialIn*>(dialInClone.get())->DialInNumber(),
              QStringLiteral("+3120"));
}

// Copying a bare content keeps its null transport and name. Copying a filled one clones the
// codecs, so the copy's codec pointer differs, and keeps the transport type.
TEST(Content, CopiesWithAndWithoutParts)
{
    CJingleContent bare;
    std::unique_ptr<CJingleContent> copy(CJingleContent::New(bare));
    EXPECT_EQ(copy->Transport(), nullptr);
    EXPECT_EQ(copy->Name(), nullptr);
    bare.SetName(QStringLiteral("audio"));
    bare.AddCodec(CCodec::New(0, QStringLiteral("PCMU"), 8000));
    bare.SetTransport(EJingleTransportRawUdp)->AddTransportCandidate(QStringLiteral("10.0.0.1"), 5000, false);
    copy.reset(CJingleContent::New(bare));
    EXPECT_EQ(*copy->Name(), QStringLiteral("audio"));
    EXPECT_EQ(copy->Codecs().Count(), 1);
    EXPECT_NE(copy->Codecs()[0], bare.Codecs()[0]);
    EXPECT_EQ(copy->GetTransportType(), EJingleTransportRawUdp);
}

// Capacity grows in steps of the granularity and drops a step only when more than a full step is
// free. With step 2, three adds give 4; two items left keep 4, and one left gives 2. Delete
// destroys and shifts later items down, so session "2" ends at index 0.
TEST(PointerArray, GrowsAndShrinksByItsGranularity)
{
    CNcPointerArray<CJingleSession> sessions(2);
    for (int i = 0; i < 3; ++i)
        sessions.Add(CJingleSession::New(QStringLiteral("a"), QStringLiteral("a"), QString::number(i),
                                         QStringLiteral("b"), QStringLiteral("a"), EJingleGatewayP2P));
    EXPECT_EQ(sessions.Capacity(), 4);
    sessions.Delete(0);
    EXPECT_EQ(sessions.Capacity(), 4);
    sessions.Delete(0);
    EXPECT_EQ(sessions.Count(), 1);
    EXPECT_EQ(sessions.Capacity(), 2);
    EXPECT_EQ(sessions[0]->SessionId(), QStringLiteral("2"));

    // With step 5, six adds give 10; five left keep 10, and four give 5. Remove hands the codec to
    // the caller, hence the unique_ptr, while Delete destroys it.
    CNcPointerArray<CCodec> codecs(5);
    for (int i = 0; i < 6; ++i)
        codecs.Add(CCodec::New(i, 8000));
    EXPECT_EQ(codecs.Capacity(), 10);
    std::unique_ptr<CCodec> removed(codecs.Remove(0));
    EXPECT_EQ(removed->PayloadType(), 0);
    EXPECT_EQ(codecs.Capacity(), 10);
    codecs.Delete(0);
    EXPECT_EQ(codecs.Count(), 4);
    EXPECT_EQ(codecs.Capacity(), 5);
}

// Responder and reason text stay null until set. Setting an empty string gives a non-null empty
// value, so null and empty stay distinct.
TEST(Stanza, ResponderAndTextAreAbsentUntilSet)
{
    CJingleStanza stanza(EJingleSessionTerminate, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("s"), QStringLiteral("a"));
    EXPECT_EQ(stanza.Responder(), nullptr);
    EXPECT_EQ(stanza.TerminationReasonText(), nullptr);
    stanza.SetResponder(QString(""));
    ASSERT_NE(stanza.Responder(), nullptr);
    EXPECT_TRUE(stanza.Responder()->isEmpty());
}

// The base engine has no audio device: Initialize fails and opening the local channel answers -4,
// while RTP calls succeed on channel 0 and the port 5004 is reported back. Defaults are
// attenuation 28, gain mode 2 and voice detection off. The third and fourth
// SetEchoCancellationProperties arguments become the AES mode and the attenuation.
TEST(VoiceEngineBase, DefaultAnswers)
{
    CVoiceEngine engine;
    EXPECT_FALSE(engine.Initialize(false, nullptr));
    EXPECT_EQ(engine.OpenLocalAudioChannel(), -4);
    EXPECT_EQ(engine.OpenRtpChannel(5004), 0);
    EXPECT_EQ(engine.OpenRtpChannel(QStringLiteral("10.0.0.1"), 5004), 0);
    EXPECT_EQ(engine.GetLocalRtpPort(0), 5004);
    CCodec codec(0, 8000);
    EXPECT_EQ(engine.StartRtpStream(codec, 0, QStringLiteral("10.0.0.2"), 7000), 0);
    EXPECT_TRUE(engine.DeleteChannel(0));
    EXPECT_EQ(engine.EchoCancellationAttenuation(), 28);
    EXPECT_EQ(engine.GainControlMode(), 2);
    EXPECT_FALSE(engine.VoiceActivityDetectionEnable());
    engine.SetEchoCancellationProperties(1, 2, 3, 4);
    EXPECT_EQ(engine.EchoCancellationAesMode(), 3);
    EXPECT_EQ(engine.EchoCancellationAttenuation(), 4);
}

} // namespace
