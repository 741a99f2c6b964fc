// The numbers of the Jingle library's enumerations. The texts that stand for
// them on the wire belong to the request, result and error translators of
// the call management; here they are plain numbers with a meaning.
#pragma once

// The library's result codes: 0 success, -1 failure, -2 no memory, -3 a call
// id or an index out of range. The voice engine's -5 (the sound device could
// not start) is passed through as it is.
const int KNcErrNone = 0;
const int KNcErrGeneral = -1;
const int KNcErrNoMemory = -2;
const int KNcErrOutOfRange = -3;
const int KNcErrSoundDevice = -5;

enum TJingleAction {
    EJingleActionUnknown = 0,
    EJingleSessionAccept = 1,
    EJingleSessionInfo = 2,
    EJingleSessionInitiate = 3,
    EJingleSessionTerminate = 4,
    EJingleTransportInfo = 5,
    EJingleContentAdd = 6,
};

enum TJingleSessionInfoType {
    EJingleSessionInfoNone = 0,
    EJingleSessionInfoRinging = 1,
};

enum TJingleTerminationReason {
    EJingleReasonNone = 0,
    EJingleReasonNoError = 1,
    EJingleReasonDecline = 2,
    EJingleReasonBusy = 3,
    EJingleReasonConnectivityError = 4,
    EJingleReasonGeneralError = 5,
    EJingleReasonMediaError = 6,
    // Sent when the voice engine could not start sending; the same wire text
    // as EJingleReasonConnectivityError.
    EJingleReasonStreamNotStarted = 7,
    EJingleReasonSecurityError = 8,
    EJingleReasonTimeout = 9,
};

// The route of a call.
enum TJingleGateway {
    EJingleGatewayJingle = 0,      // the service's Jingle component, "jingle."
    EJingleGatewaySip = 1,         // the SIP gateway, "sip."
    EJingleGatewayVelmoraOut = 2,  // the telephone gateway, "vout."
    EJingleGatewayVoicemail = 3,   // "voicemail."
    EJingleGatewayP2P = 4,         // a user of the service's own server
    EJingleGatewayUnknown = 5,
};
const int KJingleGatewayCount = 6;

enum TJingleCallType {
    EJingleCallRawUdp = 0,  // one raw-UDP media address
    EJingleCallDialIn = 1,  // negotiated with the "rp." component
    EJingleCallP2P = 2,     // peer to peer with ICE-UDP
};

enum TJingleTransportType {
    EJingleTransportNone = 0,
    EJingleTransportRawUdp = 1,
    EJingleTransportDialIn = 2,
    EJingleTransportIceUdp = 3,
    // An ICE-UDP transport that carries only the remote candidate chosen by
    // the sender's connectivity checks.
    EJingleTransportRemoteCandidate = 4,
};

enum TJingleICECandidateType {
    EJingleIceHost = 0,
    EJingleIceSrflx = 1,
    EJingleIcePrflx = 2,
    EJingleIceRelay = 3,
};

enum TJingleSocketType {
    EJingleSocketTcp = 0,
    EJingleSocketUdp = 1,
};

enum TJingleSessionState {
    EJingleSessionNew = 0,
    EJingleSessionEarlyMedia = 1,
    // A peer-to-peer session-accept was handed on; waiting for its
    // acknowledgement before the checks start.
    EJingleSessionAcceptSent = 2,
    EJingleSessionActive = 3,
};

// The numeric (legacy) XMPP error codes.
enum TJingleXmppErrorCode {
    EJingleXmppErrorNone = -1,
    EJingleXmppBadRequest = 400,
    EJingleXmppNotAuthorized = 401,
    EJingleXmppForbidden = 403,
    EJingleXmppItemNotFound = 404,
    EJingleXmppNotAllowed = 405,
    EJingleXmppRegistrationRequired = 407,
    EJingleXmppConflict = 409,
    EJingleXmppInternalServerError = 500,
    EJingleXmppFeatureNotImplemented = 501,
    EJingleXmppServiceUnavailable = 503,
};

enum TJingleErrorCondition {
    EJingleConditionNone = 0,
    EJingleConditionOutOfOrder = 1,
    EJingleConditionUnknownSession = 2,
    EJingleConditionUnsupportedInfo = 3,
};
