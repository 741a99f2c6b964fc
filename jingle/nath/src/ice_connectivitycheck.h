// The connectivity checks of one peer-to-peer call: one check agent on every
// local host candidate, every local host candidate paired with every remote
// candidate, the pairs checked in ascending pair priority 200 ms apart, the
// peer's own checks turned into peer-reflexive pairs, and the remote relay
// candidates kept as the last resort. The first pair whose check succeeds is
// proposed; when every check failed the first relay pair is proposed all the
// same (round-trip time -1); without one the failure is signalled.
#pragma once

#include "jingle/JingleTransportCandidateIceUdp.h"
#include "jingle/JingleTypes.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace nath {

class STUNUdpICEClient;

class ICECandidateCheckListItem
{
public:
    enum State {
        WAITING = 0,
        IN_PROGRESS = 1,
        SUCCEEDED = 2,
        FAILED = 3,
        FROZEN = 4,
    };

    CJingleTransportCandidateIceUdp localCandidate;
    CJingleTransportCandidateIceUdp remoteCandidate;
    unsigned int priority = 0;
    int state = FROZEN;
    int checkId = -1;

    static bool LessPriorityThan(const ICECandidateCheckListItem& a, const ICECandidateCheckListItem& b)
    {
        return a.priority < b.priority;
    }
};

class ICEConnectivityCheck : public QObject
{
    Q_OBJECT
public:
    struct PrlfxCandidate {
        QHostAddress localAddress;
        unsigned int localPort = 0;
        QHostAddress remoteAddress;
        unsigned int remotePort = 0;
        unsigned int priority = 0;
    };

    ICEConnectivityCheck(const QList<CJingleTransportCandidateIceUdp>& localCandidates,
                         const QList<CJingleTransportCandidateIceUdp>& remoteCandidates, bool controlling,
                         const QString& localUfrag, const QString& localPwd, const QString& remoteUfrag,
                         const QString& remotePwd);
    ~ICEConnectivityCheck() override;

    virtual void sendNATPunches();
    virtual void start();
    void stop();

    // The pair priority of the controlling side's candidate priority G and
    // the controlled side's D, in 32 bits: 34 min + 2 max + (G > D).
    static unsigned int pairPriority(unsigned int controllingPriority, unsigned int controlledPriority);

    const QList<ICECandidateCheckListItem>& checkList() const { return m_checkList; }
    int agentCount() const { return static_cast<int>(m_agents.size()); }

Q_SIGNALS:
    void proposedConnection(QHostAddress localAddress, unsigned int localPort, QHostAddress remoteAddress,
                            unsigned int remotePort, int roundTripTime, TJingleICECandidateType candidateType);
    void connectivityCheckFailed();
    void remoteCheckingEnded();

protected Q_SLOTS:
    void onCheckSuccess(int checkingID, int roundTripTime);
    void onCheckFailed(int checkingID);
    void onCheckEnded();
    void onRemoteSTUNArrived(const QHostAddress& localAddress, unsigned int localPort,
                             const QHostAddress& remoteAddress, unsigned int remotePort, unsigned int priority);

private:
    void listenForChecks(const QHostAddress& address, unsigned int port, bool udp, const QString& incomingUser,
                         const QString& incomingPassword);
    void generatePairs(const CJingleTransportCandidateIceUdp& local,
                       const QList<CJingleTransportCandidateIceUdp>& remotes);
    void startPairCheck(ICECandidateCheckListItem& pair, int delay);
    void checkCandidates();
    void addPrflxCandidate(const PrlfxCandidate& candidate);
    std::shared_ptr<STUNUdpICEClient> agentFor(const CJingleTransportCandidateIceUdp& local) const;
    int pairIndexOf(int checkingID) const;

    bool m_controlling;
    QList<ICECandidateCheckListItem> m_checkList;
    QList<std::shared_ptr<STUNUdpICEClient>> m_agents;
    QString m_outgoingUserName;
    QString m_outgoingPassword;
};

} // namespace nath
