// The ICE partner of the peer-to-peer phone: per call it gathers the local
// candidates, puts them into the offer or answer the phone hands over and
// sends it, takes the peer's candidates and credentials, runs the
// connectivity checks, gives the chosen pair to the phone and writes an ICE
// performance report at the end of the call. One object serves one call at a
// time.
#pragma once

#include "jingle/JingleP2PPhone.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "jingle/JingleTypes.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <memory>

class CJingleStanza;
class CJingleTransport;

namespace nath {
class ICECandidateGathering;
class ICEConnectivityCheck;
} // namespace nath

namespace calling {

class JingleICE : public QObject, public MJingleICEInterface
{
    Q_OBJECT
public:
    struct ICEPeerInformation {
        QList<CJingleTransportCandidateIceUdp> candidates;
        QString ufrag;
        QString pwd;
        bool chosen = false;
        QHostAddress address;
        unsigned int port = 0;
        void Clear();
    };

    JingleICE();
    ~JingleICE() override;

    int LoadCallbackInfo(CJingleP2PPhone* phone, const int& callId) override;
    int StartCandidateGathering(const int& port, bool caller) override;
    int FillTransportCandidatesAndSendStanza(CJingleStanza* stanza, MJingleXmppInterface* xmppInterface) override;
    int LoadRemoteCandidates(CJingleTransport* transport) override;
    int StartConnectivityCheck() override;
    int CallEnded() override;

    const ICEPeerInformation& localInformation() const { return m_local; }
    const ICEPeerInformation& remoteInformation() const { return m_remote; }
    nath::ICEConnectivityCheck* connectivityCheck() const { return m_check; }

public Q_SLOTS:
    void onCandidateFound(CJingleTransportCandidateIceUdp candidate);
    void onCandidateSearchEnded();
    void onProposedConnection(QHostAddress localAddress, unsigned int localPort, QHostAddress remoteAddress,
                              unsigned int remotePort, int roundTripTime, TJingleICECandidateType candidateType);
    void onConnectivityCheckFailed();
    virtual void onRemoteCheckingEnded();

private:
    enum Stamp {
        GatheringStarted,
        GatheringFinished,
        CheckingStarted,
        CheckingFinished,
        CandidatesSent,
        CandidatesReceived,
        AudioStarted,
        StampCount,
    };

    void addLocalCandidatesAndSend();
    void tryToStartSTUNServers();
    void tryToStopSTUNServers();
    void releaseCheck();
    void stamp(Stamp which);
    QString stampText(Stamp which) const;
    QString duration(Stamp from, Stamp to) const;
    void writeReport();

    CJingleStanza* m_pendingStanza = nullptr;
    MJingleXmppInterface* m_pendingXmpp = nullptr;
    bool m_gatheringRunning = false;
    bool m_initiator = false;
    int m_callId = -1;
    // Monotonic offsets in milliseconds from the clock's start (-1: never
    // set), with the time of day for the report's lines.
    QElapsedTimer m_clock;
    qint64 m_stamps[StampCount];
    QTime m_times[StampCount];
    ICEPeerInformation m_local;
    ICEPeerInformation m_remote;
    std::shared_ptr<nath::ICECandidateGathering> m_gathering;
    CJingleP2PPhone* m_phone = nullptr;
    nath::ICEConnectivityCheck* m_check = nullptr;
    int m_roundTripTime = -1;
    TJingleICECandidateType m_candidateType = EJingleIceRelay;
};

} // namespace calling
