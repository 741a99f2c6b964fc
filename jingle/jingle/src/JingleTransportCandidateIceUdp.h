// An ICE-UDP candidate (RFC 5245). Its data are public members, read and
// written directly by the ICE code and the request translator. The three
// texts are never absent once a candidate is built: a text not given is
// stored as "0".
#pragma once

#include "jingle/JingleTransportCandidate.h"

#include <QString>

class CJingleTransportCandidateIceUdp : public CJingleTransportCandidate
{
public:
    CJingleTransportCandidateIceUdp();
    // A candidate read from the wire: every member as passed; a null text
    // becomes "0".
    CJingleTransportCandidateIceUdp(TJingleICECandidateType type, unsigned char component, unsigned int foundation,
                                    unsigned int generation, const QString& id, const QString& ipAddress,
                                    unsigned char network, unsigned int port, unsigned int priority,
                                    TJingleSocketType protocol, const QString& relatedAddress,
                                    unsigned int relatedPort);
    // A locally gathered candidate: a fresh 22-character id and the priority
    // of its type and component.
    CJingleTransportCandidateIceUdp(TJingleICECandidateType type, unsigned char component, unsigned int foundation,
                                    unsigned int generation, const QString& ipAddress, unsigned char network,
                                    unsigned int port, TJingleSocketType protocol, const QString& relatedAddress,
                                    unsigned int relatedPort);
    CJingleTransportCandidateIceUdp(const CJingleTransportCandidateIceUdp& other) = default;
    CJingleTransportCandidateIceUdp& operator=(const CJingleTransportCandidateIceUdp& other) = default;

    CJingleTransportCandidate* Clone() const override;
    TJingleTransportType Type() const override { return EJingleTransportIceUdp; }

    // RFC 5245 with local preference 65535; 0 for a type above 4.
    static unsigned int CalculatePriority(int type, unsigned char component);

    TJingleICECandidateType iType = EJingleIceHost;
    unsigned char iComponent = 0;
    unsigned int iFoundation = 0;
    unsigned int iGeneration = 0;
    QString iId;
    QString iIpAddress;
    unsigned char iNetwork = 0;
    unsigned int iPort = 0;
    unsigned int iPriority = 0;
    TJingleSocketType iProtocol = EJingleSocketUdp;
    QString iRelatedAddress;
    unsigned int iRelatedPort = 0;
};
