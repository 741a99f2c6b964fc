// A candidate of a transport, and the three small kinds: a raw-UDP media
// address, a dial-in number, and the remote candidate that the connectivity
// checks chose. The ICE-UDP candidate has its own header.
#pragma once

#include "jingle/JingleTypes.h"

#include <QString>

#include <optional>

class CJingleTransportCandidate
{
public:
    virtual ~CJingleTransportCandidate();
    // A new, independent copy; null when it could not be made.
    virtual CJingleTransportCandidate* Clone() const = 0;
    virtual TJingleTransportType Type() const = 0;
};

class CJingleTransportCandidateRawUdp : public CJingleTransportCandidate
{
public:
    // The peer-reflexive flag says the address is the user's public mapping
    // learnt from outside rather than a local interface.
    CJingleTransportCandidateRawUdp(const QString& ipAddress, int port, bool peerReflexive);
    static CJingleTransportCandidateRawUdp* New(const QString& ipAddress, int port, bool peerReflexive);

    CJingleTransportCandidate* Clone() const override;
    TJingleTransportType Type() const override { return EJingleTransportRawUdp; }

    const QString* IpAddress() const { return iIpAddress ? &*iIpAddress : nullptr; }
    int Port() const { return iPort; }
    bool IsPeerReflexivePort() const { return iPeerReflexive; }
    const QString* Id() const { return iId ? &*iId : nullptr; }

private:
    std::optional<QString> iIpAddress;
    int iPort;
    bool iPeerReflexive;
    std::optional<QString> iId;  // 10 random characters
};

class CJingleTransportCandidateDialIn : public CJingleTransportCandidate
{
public:
    CJingleTransportCandidateDialIn() = default;
    static CJingleTransportCandidateDialIn* New();

    CJingleTransportCandidate* Clone() const override;
    TJingleTransportType Type() const override { return EJingleTransportDialIn; }

    void SetDialInNumber(const QString& number, bool national);
    const QString* DialInNumber() const { return iNumber ? &*iNumber : nullptr; }
    bool DialInNumberIsNational() const { return iNational; }

private:
    std::optional<QString> iNumber;
    bool iNational = false;
};

class CJingleTransportCandidateRemote : public CJingleTransportCandidate
{
public:
    CJingleTransportCandidateRemote(unsigned char component, const QString& ipAddress, unsigned int port);
    static CJingleTransportCandidateRemote* New(unsigned char component, const QString& ipAddress, unsigned int port);

    CJingleTransportCandidate* Clone() const override;
    TJingleTransportType Type() const override { return EJingleTransportRemoteCandidate; }

    unsigned char Component() const { return iComponent; }
    const QString* IpAddress() const { return iIpAddress ? &*iIpAddress : nullptr; }
    unsigned int Port() const { return iPort; }

private:
    unsigned char iComponent;
    std::optional<QString> iIpAddress;
    unsigned int iPort;
};
