// The phone the call manager creates: the call-signalling engine plus calls
// between two users of the service's own server, carried directly between
// the two clients. Such a call is signalled to the peer's own JID, offers
// ICE-UDP candidates gathered by an ICE partner, tells the peer the remote
// candidate its checks chose, starts the audio on that address pair and
// picks the codec from the measured round-trip time. Calls over the service
// routes are placed and accepted by the base unchanged; every received
// request passes through this class's dispatch, which answers
// transport-info and content-add itself.
#pragma once

#include "jingle/JinglePhone.h"

class CJingleP2PPhone;

// Call events of the phone, with the start of a peer-to-peer stream.
class MJingleP2PPhoneListener : public MJinglePhoneListener
{
public:
    // The type of the candidate pair in use, the codec's name and the
    // round-trip time in milliseconds; once per call, when the audio
    // stream of a peer-to-peer call has started.
    virtual int HandleP2PCallEstablished(TJingleICECandidateType type, const QString& codec, const int& rtt) = 0;
};

// Candidate gathering and connectivity checks for one call at a time.
class MJingleICEInterface
{
public:
    // Forget the previous call's ICE state and report to this phone for
    // this call id from now on.
    virtual int LoadCallbackInfo(CJingleP2PPhone* phone, const int& callId) = 0;
    // Start gathering local candidates for the port; the caller's side
    // gathers a relay candidate as well.
    virtual int StartCandidateGathering(const int& port, bool caller) = 0;
    // Takes ownership of the offer or answer; once gathering has ended it
    // adds every local candidate to the first content's ICE-UDP transport,
    // sends the stanza through the interface and destroys it.
    virtual int FillTransportCandidatesAndSendStanza(CJingleStanza* stanza, MJingleXmppInterface* xmppInterface) = 0;
    // Copies the peer's candidates and credentials.
    virtual int LoadRemoteCandidates(CJingleTransport* transport) = 0;
    virtual int StartConnectivityCheck() = 0;
    // Drops every piece of per-call ICE state.
    virtual int CallEnded() = 0;
    virtual ~MJingleICEInterface();
};

class CJingleP2PPhone : public CJinglePhone
{
public:
    CJingleP2PPhone(MJingleP2PPhoneListener& listener, MJingleXmppInterface& xmppInterface,
                    MJingleICEInterface& iceInterface);
    ~CJingleP2PPhone() override;

    int Call(const QString& callee, int& callId, TJingleGateway route, TJingleCallType callType) override;
    int AcceptCall(int callId, TJingleCallType callType) override;
    int ProcessIncomingJingleStanza(CJingleStanza& stanza) override;
    int ProcessSessionAcceptTransport(int& callId, CJingleStanza& stanza, CJingleContent& content,
                                      TJingleTransportType transportType) override;
    int EndSession(int callId, bool notify, TJingleTerminationReason reason, const QString& text) override;
    TJingleGateway DetermineGatewayID(const QString& jid) override;

    // The peer acknowledged the IQ of that id: 1 when a session took it.
    int ProcessIqAck(const QString& iqId);
    // The remote candidate the checks chose, sent to the peer.
    int AcceptICECandidate(const int& callId, unsigned char component, const QString& ipAddress, const int& port);
    // Starts the media of the call on the address pair the checks chose.
    int StartRTPStream(const int& callId, const QString& localIp, const int& localPort, const QString& remoteIp,
                       const int& remotePort, const int& roundTripTime, TJingleICECandidateType type);

    // ISAC when 1 <= rtt <= 899 ms, else ILBC, else AMR; none otherwise.
    CCodec* PickCodecFromRTT(CNcPointerArray<CCodec>& codecs, TJingleICECandidateType type, const int& rtt);

protected:
    int ProcessSessionAcceptIceUdpTransport(const int& callId, CJingleStanza& stanza, CJingleContent& content);
    int AddIceUdpTransport(CJingleStanza& stanza, CNcPointerArray<CCodec>& codecs);

private:
    int ProcessTransportInfo(CJingleStanza& stanza);
    // Sends session-terminate with the reason and ends the session; with
    // notify the listener hears of the release with that reason.
    void TerminateAndEnd(const QString& sessionId, TJingleTerminationReason reason, bool notify = false);

    MJingleICEInterface& iIceInterface;
    MJingleP2PPhoneListener& iP2PListener;
};
