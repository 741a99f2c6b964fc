/*
 * Creates and copies the three small candidate kinds. Each New uses nothrow allocation and returns
 * null on failure. Each Clone builds a fresh object through its New and then carries over the
 * fields that New does not take.
 */
#include "jingle/JingleTransportCandidate.h"

#include "jingle/JingleRandomUtil.h"
#include "jingle/Osa.h"

#include <memory>
#include <new>

CJingleTransportCandidate::~CJingleTransportCandidate() = default;

CJingleTransportCandidateRawUdp::CJingleTransportCandidateRawUdp(const QString& ipAddress, int port,
                                                                 bool peerReflexive)
    : iIpAddress(ipAddress), iPort(port), iPeerReflexive(peerReflexive)
{
    // An id that cannot be generated leaves iId absent, so Id() then returns null.
    std::unique_ptr<QString> id(CJingleRandomUtil::GenerateRandomString(10));
    if (id)
        iId = *id;
}

CJingleTransportCandidateRawUdp* CJingleTransportCandidateRawUdp::New(const QString& ipAddress, int port,
                                                                      bool peerReflexive)
{
    return new (std::nothrow) CJingleTransportCandidateRawUdp(ipAddress, port, peerReflexive);
}

CJingleTransportCandidate* CJingleTransportCandidateRawUdp::Clone() const
{
    // With no address there is no copy: Clone returns null rather than a candidate without one.
    if (!iIpAddress)
        return nullptr;
    auto* copy = New(*iIpAddress, iPort, iPeerReflexive);
    if (copy)
        copy->iId = iId;  // the copy is the same candidate, not a new one
    return copy;
}

CJingleTransportCandidateDialIn* CJingleTransportCandidateDialIn::New()
{
    return new (std::nothrow) CJingleTransportCandidateDialIn();
}

CJingleTransportCandidate* CJingleTransportCandidateDialIn::Clone() const
{
    auto* copy = New();
    // The number and its national flag travel together; with no number, the copy keeps the default
    // of not national.
    if (copy && iNumber)
        copy->SetDialInNumber(*iNumber, iNational);
    return copy;
}

void CJingleTransportCandidateDialIn::SetDialInNumber(const QString& number, bool national)
{
    iNumber = number;
    iNational = national;
}

CJingleTransportCandidateRemote::CJingleTransportCandidateRemote(unsigned char component, const QString& ipAddress,
                                                                 unsigned int port)
    : iComponent(component), iIpAddress(ipAddress), iPort(port)
{
}

CJingleTransportCandidateRemote* CJingleTransportCandidateRemote::New(unsigned char component,
                                                                      const QString& ipAddress, unsigned int port)
{
    return new (std::nothrow) CJingleTransportCandidateRemote(component, ipAddress, port);
}

CJingleTransportCandidate* CJingleTransportCandidateRemote::Clone() const
{
    if (!iIpAddress)
        return nullptr;
    // Component, address and port are all a remote candidate holds, so New rebuilds it whole.
    return New(iComponent, *iIpAddress, iPort);
}
