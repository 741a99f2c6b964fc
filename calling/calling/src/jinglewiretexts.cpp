/*
 * Gives each Jingle library enumeration its text on the wire, together with a default value and a
 * default text for lookups that find nothing. Each Initializer fills a map that the StringEnum
 * aliases use in both directions.
 */
#include "calling/jinglewiretexts.h"

namespace translator {

const TJingleAction JingleActionInitializer::defaultValue = EJingleActionUnknown;
// An action without text, EJingleActionUnknown among them, is written as "unknown-action"; reading
// that text back finds no entry and so gives the default value.
const QString JingleActionInitializer::defaultDescription = QStringLiteral("unknown-action");

void JingleActionInitializer::initDescriptions(QMap<TJingleAction, QString>& map)
{
    map.insert(EJingleSessionAccept, QStringLiteral("session-accept"));
    map.insert(EJingleSessionInfo, QStringLiteral("session-info"));
    map.insert(EJingleSessionInitiate, QStringLiteral("session-initiate"));
    map.insert(EJingleSessionTerminate, QStringLiteral("session-terminate"));
    map.insert(EJingleTransportInfo, QStringLiteral("transport-info"));
    // Only these six actions have texts; any other action text read from the wire becomes
    // EJingleActionUnknown.
    map.insert(EJingleContentAdd, QStringLiteral("content-add"));
}

// EJingleReasonNone has no entry, so writing it produces the default text
// "unknown-termination-reason" as the condition element's child.
const TJingleTerminationReason JingleTerminationReasonInitializer::defaultValue = EJingleReasonNone;
const QString JingleTerminationReasonInitializer::defaultDescription = QStringLiteral("unknown-termination-reason");

void JingleTerminationReasonInitializer::initDescriptions(QMap<TJingleTerminationReason, QString>& map)
{
    map.insert(EJingleReasonNoError, QStringLiteral("no-error"));
    map.insert(EJingleReasonDecline, QStringLiteral("decline"));
    map.insert(EJingleReasonBusy, QStringLiteral("busy"));
    map.insert(EJingleReasonConnectivityError, QStringLiteral("connectivity-error"));
    map.insert(EJingleReasonGeneralError, QStringLiteral("general-error"));
    map.insert(EJingleReasonMediaError, QStringLiteral("media-error"));
    map.insert(EJingleReasonStreamNotStarted, QStringLiteral("connectivity-error"));
    map.insert(EJingleReasonSecurityError, QStringLiteral("security-error"));
    map.insert(EJingleReasonTimeout, QStringLiteral("timeout"));
}

// The host default means an unknown or missing candidate type is read as host, and the writer then
// sends no related address.
const TJingleICECandidateType JingleICECandidateTypeInitializer::defaultValue = EJingleIceHost;
const QString JingleICECandidateTypeInitializer::defaultDescription = QStringLiteral("host");

void JingleICECandidateTypeInitializer::initDescriptions(QMap<TJingleICECandidateType, QString>& map)
{
    map.insert(EJingleIceHost, QStringLiteral("host"));
    map.insert(EJingleIceSrflx, QStringLiteral("srflx"));
    map.insert(EJingleIcePrflx, QStringLiteral("prflx"));
    map.insert(EJingleIceRelay, QStringLiteral("relay"));
}

// An unknown protocol text reads as UDP.
const TJingleSocketType JingleSocketTypeInitializer::defaultValue = EJingleSocketUdp;
const QString JingleSocketTypeInitializer::defaultDescription = QStringLiteral("udp");

void JingleSocketTypeInitializer::initDescriptions(QMap<TJingleSocketType, QString>& map)
{
    map.insert(EJingleSocketTcp, QStringLiteral("tcp"));
    map.insert(EJingleSocketUdp, QStringLiteral("udp"));
}

const TJingleSessionInfoType SessionInfoTypeInitializer::defaultValue = EJingleSessionInfoNone;
const QString SessionInfoTypeInitializer::defaultDescription = QStringLiteral("unknown-session-type");

void SessionInfoTypeInitializer::initDescriptions(QMap<TJingleSessionInfoType, QString>& map)
{
    // Ringing is the only session-info type that has a text.
    map.insert(EJingleSessionInfoRinging, QStringLiteral("ringing"));
}

} // namespace translator
