/*
 * Builds and copies transports, and every candidate lives in the transport's own array. A
 * transport's kind is fixed at construction and decides which candidate factory may add to it. All
 * factories go through Append, which deletes a candidate the array cannot take. The ICE user
 * fragment and password are drawn when the transport is made; if drawing failed, they are filled
 * with "0" on first read.
 */
#include "jingle/JingleTransport.h"

#include "jingle/JingleRandomUtil.h"

#include <memory>
#include <new>

namespace {

// Yields no value when the random text could not be made, which leaves the field absent until
// Ufrag or Pwd fills it with "0".
std::optional<QString> randomText(unsigned short length)
{
    std::unique_ptr<QString> text(CJingleRandomUtil::GenerateRandomString(length));
    return text ? std::optional<QString>(*text) : std::nullopt;
}

} // namespace

CJingleTransport::CJingleTransport(TJingleTransportType type)
    : iType(type), iPassword(randomText(22)), iUserFragment(randomText(4))
{
}

CJingleTransport* CJingleTransport::New(const CJingleTransport& source)
{
    // The copy's constructor draws its own random ufrag and pwd; both are overwritten just below
    // with the source's values.
    std::unique_ptr<CJingleTransport> copy(new (std::nothrow) CJingleTransport(source.iType));
    if (!copy)
        return nullptr;
    copy->iPassword = source.iPassword;
    copy->iUserFragment = source.iUserFragment;
    for (int i = 0; i < source.iCandidates.Count(); ++i) {
        std::unique_ptr<CJingleTransportCandidate> clone(source.iCandidates[i]->Clone());
        // On a failed clone or append, the early return destroys copy, and with it every candidate
        // already added to its array. A clone that was not appended is freed by its own holder.
        if (!clone || copy->iCandidates.Add(clone.get()) != KNcErrNone)
            return nullptr;
        // Only after a successful Add does the array own the clone, so the holder lets go here and
        // not before.
        clone.release();
    }
    return copy.release();
}

const QString* CJingleTransport::Ufrag()
{
    if (!iUserFragment)
        iUserFragment = QStringLiteral("0");
    return &*iUserFragment;
}

const QString* CJingleTransport::Pwd()
{
    if (!iPassword)
        iPassword = QStringLiteral("0");
    return &*iPassword;
}

void CJingleTransport::SetUFragPwd(const QString& ufrag, const QString& pwd)
{
    iUserFragment = ufrag;
    iPassword = pwd;
}

CJingleTransportCandidate* CJingleTransport::GetPreferredTransportCandidate() const
{
    // Scans in insertion order, so the earliest matching candidate wins.
    for (int i = 0; i < iCandidates.Count(); ++i) {
        if (iCandidates[i]->Type() == iType)
            return iCandidates[i];
    }
    return nullptr;
}

template <typename T>
T* CJingleTransport::Append(T* candidate)
{
    if (!candidate)
        return nullptr;
    if (iCandidates.Add(candidate) != KNcErrNone) {
        delete candidate;
        return nullptr;
    }
    return candidate;
}

CJingleTransportCandidateRawUdp* CJingleTransport::AddTransportCandidate(const QString& ipAddress, int port,
                                                                         bool peerReflexive)
{
    if (iType != EJingleTransportRawUdp)
        return nullptr;
    return Append(CJingleTransportCandidateRawUdp::New(ipAddress, port, peerReflexive));
}

CJingleTransportCandidateDialIn* CJingleTransport::AddDialInTransportCandidate()
{
    if (iType != EJingleTransportDialIn)
        return nullptr;
    return Append(CJingleTransportCandidateDialIn::New());
}

int CJingleTransport::AddIceUdpTransportCandidate(const CJingleTransportCandidateIceUdp& candidate)
{
    if (iType != EJingleTransportIceUdp)
        return KNcErrGeneral;
    return Append(new (std::nothrow) CJingleTransportCandidateIceUdp(candidate)) ? KNcErrNone : KNcErrGeneral;
}

CJingleTransportCandidateRemote* CJingleTransport::AddRemoteTransportCandidate(unsigned char component,
                                                                               const QString& ipAddress,
                                                                               unsigned int port)
{
    if (iType != EJingleTransportRemoteCandidate)
        return nullptr;
    return Append(CJingleTransportCandidateRemote::New(component, ipAddress, port));
}
