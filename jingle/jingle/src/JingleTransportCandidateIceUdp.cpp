/*
 * Builds ICE-UDP candidates either from received values or from local values with a generated id
 * and a computed priority, and copies them through the defaulted copy constructor. Texts pass
 * through orZero, so every constructor leaves the three texts non-null. Clone checks them again
 * because the members are public and may have been reassigned.
 */
#include "jingle/JingleTransportCandidateIceUdp.h"

#include "jingle/JingleLog.h"
#include "jingle/JingleRandomUtil.h"

#include <memory>
#include <new>

namespace {

// Only a null text is replaced; an empty but non-null text is kept as empty.
QString orZero(const QString& text)
{
    return text.isNull() ? QStringLiteral("0") : text;
}

} // namespace

CJingleTransportCandidateIceUdp::CJingleTransportCandidateIceUdp()
    : iId(QStringLiteral("0")), iIpAddress(QStringLiteral("0")), iRelatedAddress(QStringLiteral("0"))
{
}

CJingleTransportCandidateIceUdp::CJingleTransportCandidateIceUdp(
    TJingleICECandidateType type, unsigned char component, unsigned int foundation, unsigned int generation,
    const QString& id, const QString& ipAddress, unsigned char network, unsigned int port, unsigned int priority,
    TJingleSocketType protocol, const QString& relatedAddress, unsigned int relatedPort)
    : iType(type)
    , iComponent(component)
    , iFoundation(foundation)
    , iGeneration(generation)
    , iId(orZero(id))
    , iIpAddress(orZero(ipAddress))
    , iNetwork(network)
    , iPort(port)
    , iPriority(priority)
    , iProtocol(protocol)
    , iRelatedAddress(orZero(relatedAddress))
    , iRelatedPort(relatedPort)
{
}

CJingleTransportCandidateIceUdp::CJingleTransportCandidateIceUdp(
    TJingleICECandidateType type, unsigned char component, unsigned int foundation, unsigned int generation,
    const QString& ipAddress, unsigned char network, unsigned int port, TJingleSocketType protocol,
    const QString& relatedAddress, unsigned int relatedPort)
    : iType(type)
    , iComponent(component)
    , iFoundation(foundation)
    , iGeneration(generation)
    , iIpAddress(orZero(ipAddress))
    , iNetwork(network)
    , iPort(port)
    , iPriority(CalculatePriority(type, component))
    , iProtocol(protocol)
    , iRelatedAddress(orZero(relatedAddress))
    , iRelatedPort(relatedPort)
{
    // A failed generation falls back to "0", so the id stays non-null.
    std::unique_ptr<QString> id(CJingleRandomUtil::GenerateRandomString(22));
    iId = id ? *id : QStringLiteral("0");
}

CJingleTransportCandidate* CJingleTransportCandidateIceUdp::Clone() const
{
    // Each null text is logged and refused separately, so the log names which field was null.
    if (iId.isNull()) {
        JINGLE_LOG("JingleTransportCandidateIceUdp") << "CJingleTransportCandidateIceUdp::Clone null iId";
        return nullptr;
    }
    if (iIpAddress.isNull()) {
        JINGLE_LOG("JingleTransportCandidateIceUdp") << "CJingleTransportCandidateIceUdp::Clone null iIpAddress";
        return nullptr;
    }
    if (iRelatedAddress.isNull()) {
        JINGLE_LOG("JingleTransportCandidateIceUdp")
            << "CJingleTransportCandidateIceUdp::Clone null iRelatedAddress";
        return nullptr;
    }
    return new (std::nothrow) CJingleTransportCandidateIceUdp(*this);
}

unsigned int CJingleTransportCandidateIceUdp::CalculatePriority(int type, unsigned char component)
{
    // Type preferences of host, srflx, prflx, relay and the unused fifth.
    static const unsigned int typePreference[5] = {126, 100, 110, 0, 0};
    if (type < 0 || type > 4)
        return 0;
    // The type preference goes in the top byte, local preference 65535 in the next two bytes, and
    // 256 minus the component in the lowest byte. For a host candidate of component 1: 126 << 24 =
    // 2113929216, plus 65535 << 8 = 16776960, plus 255, gives 2130706431. Component 0 gives 0 in
    // the low byte through the modulo.
    return (typePreference[type] << 24) + (65535u << 8) + ((256u - component) % 256u);
}
