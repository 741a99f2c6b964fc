// What the phone tables share: a phone with recording partners, the account
// alice@velmora.test/desk, one codec list on every route, and builders for
// the requests a peer or a component sends.
#pragma once

#include "jingle/JingleP2PPhone.h"
#include "recordingpartners.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace phone_test {

using namespace jingle_testing;

// ALICE is the phone's own account and the recipient of every request makeRequest builds; JINGLE
// and NUMBER are the component route and the number dialled through it in the component rows.
inline const QString DOMAIN = QStringLiteral("velmora.test");
inline const QString ALICE = QStringLiteral("alice@velmora.test/desk");
inline const QString BOB = QStringLiteral("bob@velmora.test/phone");
inline const QString CAROL = QStringLiteral("carol@velmora.test/laptop");
inline const QString JINGLE = QStringLiteral("jingle.velmora.test");
inline const QString NUMBER = QStringLiteral("+31205550100");

// The phone with its protected helpers in reach.
class TestPhone : public CJingleP2PPhone
{
public:
    using CJingleP2PPhone::CJingleP2PPhone;
    using CJinglePhone::FindLocalCodec;
};

// A phone built directly on the base class, with its constructors inherited as they are.
class BasePhone : public CJinglePhone
{
public:
    using CJinglePhone::CJinglePhone;
};

// Selects what makeRequest puts in the request's single content: NO_CONTENT adds no content at
// all, while WITHOUT_TRANSPORT adds a content with neither codecs nor transport, because both
// switches below fall through to their default.
enum Body {
    NO_CONTENT,
    ICE_OFFER,          // ILBC at 102 and PCMU, ufrag, pwd, one candidate
    ICE_WITHOUT_CODECS,
    ICE_UNKNOWN_CODEC,  // G729 only
    REMOTE_CANDIDATE,
    RAW_OFFER,          // PCMU at 192.0.2.10:7078
    RAW_UNKNOWN_CODEC,
    DIAL_IN,            // "+3120555" national
    WITHOUT_TRANSPORT,
};

// Builds a request addressed to ALICE that the caller owns. Codecs and transport are chosen by two
// separate switches, so a body can share one half with another: ICE_UNKNOWN_CODEC takes the G729
// codec from the first switch and the full ICE transport from the second.
inline std::unique_ptr<CJingleStanza> makeRequest(TJingleAction action, const QString& from, const QString& sessionId,
                                                  const QString& initiator, Body body,
                                                  const QString& contentName = QString(),
                                                  const QString& iqId = QStringLiteral("peer-iq"))
{
    // From here the unique_ptr owns the new stanza, so every return hands it to the caller.
    std::unique_ptr<CJingleStanza> stanza(CJingleStanza::New(action, iqId, from, ALICE, sessionId, initiator));
    if (body == NO_CONTENT)
        return stanza;
    CJingleContent* content = stanza->AddContent();
    // isNull rather than isEmpty: a default QString() leaves the name unset, but
    // QStringLiteral("") is not null and is still set. The row EmptyContentNameGivesTheInitiator
    // depends on this difference.
    if (!contentName.isNull())
        content->SetName(contentName);
    // ICE_WITHOUT_CODECS, REMOTE_CANDIDATE and WITHOUT_TRANSPORT add no codec here.
    switch (body) {
    case ICE_OFFER:
        // ILBC is offered at payload 102, while the fixture registers it locally at 97.
        content->AddCodec(CCodec::New(102, QStringLiteral("ILBC"), 8000));
        content->AddCodec(CCodec::New(0, QStringLiteral("PCMU"), 8000));
        break;
    case ICE_UNKNOWN_CODEC:
    case RAW_UNKNOWN_CODEC:
        content->AddCodec(CCodec::New(18, QStringLiteral("G729"), 8000));
        break;
    case RAW_OFFER:
        content->AddCodec(CCodec::New(0, QStringLiteral("PCMU"), 8000));
        break;
    case DIAL_IN:
        content->AddCodec(CCodec::New(0, QStringLiteral("PCMU"), 8000));
        break;
    default:
        break;
    }
    // Transport half: ICE bodies get credentials and one candidate, REMOTE_CANDIDATE a single
    // remote candidate, raw bodies a plain address and port, and DIAL_IN a number.
    switch (body) {
    case ICE_OFFER:
    case ICE_WITHOUT_CODECS:
    case ICE_UNKNOWN_CODEC: {
        CJingleTransport* transport = content->SetTransport(EJingleTransportIceUdp);
        transport->SetUFragPwd(QStringLiteral("bobu"), QStringLiteral("bob-password-22-chars!"));
        transport->AddIceUdpTransportCandidate(CJingleTransportCandidateIceUdp(
            EJingleIceHost, 1, 1, 0, QStringLiteral("c1"), QStringLiteral("192.0.2.20"), 0, 9000, 2130706431,
            EJingleSocketUdp, QString(), 0));
        break;
    }
    case REMOTE_CANDIDATE:
        content->SetTransport(EJingleTransportRemoteCandidate)
            ->AddRemoteTransportCandidate(1, QStringLiteral("192.0.2.20"), 9000);
        break;
    case RAW_OFFER:
    case RAW_UNKNOWN_CODEC:
        content->SetTransport(EJingleTransportRawUdp)->AddTransportCandidate(QStringLiteral("192.0.2.10"), 7078, false);
        break;
    case DIAL_IN:
        content->SetTransport(EJingleTransportDialIn)
            ->AddDialInTransportCandidate()
            ->SetDialInNumber(QStringLiteral("+3120555"), true);
        break;
    default:
        break;
    }
    return stanza;
}

// Reduces a recorded request to the word the tables compare. Info and terminate keep their number,
// so a ringing info reads "info 1" and a terminate with reason 6 reads "terminate 6". Any other
// action reads "action N".
inline QString actionWord(const SentRequest& request)
{
    switch (request.action) {
    case EJingleSessionAccept:
        return QStringLiteral("accept");
    case EJingleSessionInfo:
        return QStringLiteral("info %1").arg(request.info);
    case EJingleSessionInitiate:
        return QStringLiteral("initiate");
    case EJingleSessionTerminate:
        return QStringLiteral("terminate %1").arg(request.reason);
    case EJingleTransportInfo:
        return QStringLiteral("transport-info");
    default:
        return QStringLiteral("action %1").arg(request.action);
    }
}

// One word per request the phone sent, in sending order.
inline QStringList requestWords(const RecordingXmppInterface& xmpp)
{
    QStringList words;
    for (const SentRequest& request : xmpp.requests)
        words << actionWord(request);
    return words;
}

// A successful answer reads "result"; an error reads "error code/condition", for example code 400
// with condition 2 gives "error 400/2".
inline QStringList answerWords(const RecordingXmppInterface& xmpp)
{
    QStringList words;
    for (const SentAnswer& answer : xmpp.answers)
        words << (answer.error ? QStringLiteral("error %1/%2").arg(answer.code).arg(answer.condition)
                               : QStringLiteral("result"));
    return words;
}

// Partners, the peer-to-peer phone and a recording voice engine over the
// base, with PCMU, ILBC, ISAC and telephone-event on every route.
class PhoneFixture : public ::testing::Test
{
protected:
    // Each test starts with a phone on the recording engine and four local codecs: PCMU 0, ILBC
    // 97, ISAC 103 and telephone-event 101. These are the codecs every offer in the tables is
    // matched against.
    void SetUp() override
    {
        phone.Initialize(&engine, DOMAIN, ALICE, QStringLiteral("10.0.0.1"), -1);
        phone.AddCodec(0, QStringLiteral("PCMU"), 8000);
        phone.AddCodec(97, QStringLiteral("ILBC"), 8000);
        phone.AddCodec(103, QStringLiteral("ISAC"), 16000);
        phone.AddCodec(101, QStringLiteral("telephone-event"), 8000);
    }

    // Empties all four recorders so a check sees only what happens after setup. The phone's
    // sessions are left as they are.
    void clearRecords()
    {
        xmpp.clear();
        listener.clear();
        ice.calls.clear();
        engine.calls.clear();
    }

    // Returns the phone's own result code. The tables expect 0 even for requests the phone
    // refuses; a refusal shows only in the recorded answers.
    int receive(CJingleStanza& stanza) { return phone.ProcessIncomingJingleStanza(stanza); }

    // bob calls alice with an ICE offer; the call id.
    int incomingCall(const QString& sessionId = QStringLiteral("s1"), const QString& iqId = QStringLiteral("peer-iq"))
    {
        // The call id is taken as SessionCount() - 1, which assumes the new session is the last
        // one. If the offer is refused with no other sessions, this gives -1.
        auto offer = makeRequest(EJingleSessionInitiate, BOB, sessionId, BOB, ICE_OFFER, QString(), iqId);
        receive(*offer);
        return phone.SessionCount() - 1;
    }

    // alice calls bob peer to peer; the session id of the offer.
    QString outgoingCall(int* callIdOut = nullptr)
    {
        int callId = -1;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a helper that
        // returns a value.
        EXPECT_EQ(phone.Call(BOB, callId, EJingleGatewayP2P, EJingleCallP2P), 0);
        if (callIdOut)
            *callIdOut = callId;
        // The offer is the last recorded request; an empty id means Call sent nothing.
        return xmpp.requests.isEmpty() ? QString() : xmpp.requests.last().sessionId;
    }

    RecordingPhoneListener listener;
    RecordingXmppInterface xmpp;
    FakeIcePartner ice;
    ScriptedVoiceEngine engine;
    // Declared last, because members are built in declaration order and the phone takes the
    // listener, xmpp and ice recorders when it is constructed. The engine is only handed over in
    // SetUp.
    TestPhone phone{listener, xmpp, ice};
};

} // namespace phone_test
