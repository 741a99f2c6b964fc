// The transport of a content: its kind, its candidates and the ICE user
// fragment and password. Every transport draws a fresh ufrag (4 characters)
// and pwd (22), the least ICE allows; only the ICE kinds carry them on the
// wire.
#pragma once

#include "jingle/JingleTransportCandidate.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "jingle/NcPointerArray.h"

#include <QString>

#include <optional>

class CJingleTransport
{
public:
    explicit CJingleTransport(TJingleTransportType type);
    // A deep copy with the source's ufrag and pwd; null when any part fails.
    static CJingleTransport* New(const CJingleTransport& source);

    TJingleTransportType Type() const { return iType; }
    CNcPointerArray<CJingleTransportCandidate>& TransportCandidates() { return iCandidates; }
    const CNcPointerArray<CJingleTransportCandidate>& TransportCandidates() const { return iCandidates; }

    // Never null: an absent value is replaced by "0", kept and returned.
    const QString* Ufrag();
    const QString* Pwd();
    void SetUFragPwd(const QString& ufrag, const QString& pwd);

    // The first candidate of the transport's own kind; null when none.
    CJingleTransportCandidate* GetPreferredTransportCandidate() const;

    // Each factory adds only the kind of the transport's type.
    CJingleTransportCandidateRawUdp* AddTransportCandidate(const QString& ipAddress, int port, bool peerReflexive);
    CJingleTransportCandidateDialIn* AddDialInTransportCandidate();
    int AddIceUdpTransportCandidate(const CJingleTransportCandidateIceUdp& candidate);
    CJingleTransportCandidateRemote* AddRemoteTransportCandidate(unsigned char component, const QString& ipAddress,
                                                                 unsigned int port);

private:
    template <typename T>
    T* Append(T* candidate);

    TJingleTransportType iType;
    CNcPointerArray<CJingleTransportCandidate> iCandidates{5};
    std::optional<QString> iPassword;
    std::optional<QString> iUserFragment;
};
