// One Jingle request, one IQ of type set, as an object: action, addresses,
// session id, contents, session-info kind and termination reason. The
// request translator turns it into the wire's XML and back.
#pragma once

#include "jingle/JingleContent.h"
#include "jingle/JingleTypes.h"
#include "jingle/NcPointerArray.h"

#include <QString>

#include <optional>

class CJingleStanza
{
public:
    CJingleStanza(TJingleAction action, const QString& iqId, const QString& from, const QString& to,
                  const QString& sessionId, const QString& initiator);
    static CJingleStanza* New(TJingleAction action, const QString& iqId, const QString& from, const QString& to,
                              const QString& sessionId, const QString& initiator);

    TJingleAction Action() const { return iAction; }
    const QString& IqId() const { return iIqId; }
    const QString& From() const { return iFrom; }
    const QString& To() const { return iTo; }
    const QString& SessionId() const { return iSessionId; }
    const QString& Initiator() const { return iInitiator; }
    const QString* Responder() const { return iResponder ? &*iResponder : nullptr; }
    TJingleSessionInfoType SessionInfoType() const { return iSessionInfoType; }
    TJingleTerminationReason TerminationReason() const { return iTerminationReason; }
    const QString* TerminationReasonText() const { return iTerminationReasonText ? &*iTerminationReasonText : nullptr; }
    CNcPointerArray<CJingleContent>& Contents() { return iContents; }
    const CNcPointerArray<CJingleContent>& Contents() const { return iContents; }

    void SetResponder(const QString& responder) { iResponder = responder; }
    void SetSessionInfoType(TJingleSessionInfoType type) { iSessionInfoType = type; }
    void SetTerminationReason(TJingleTerminationReason reason) { iTerminationReason = reason; }
    void SetTerminationReasonText(const QString& text) { iTerminationReasonText = text; }

    // Appends a new empty content; null when it could not be made.
    CJingleContent* AddContent();
    // Takes ownership; KNcErrNoMemory when it cannot be appended.
    int AddContent(CJingleContent* content);

    // A new IQ id owned by the caller (free it with COsa::StringFree): the
    // decimal text of one random number.
    static QString* NewIqId();

private:
    TJingleAction iAction;
    QString iIqId;
    QString iFrom;
    QString iTo;
    QString iSessionId;
    QString iInitiator;
    std::optional<QString> iResponder;
    CNcPointerArray<CJingleContent> iContents{5};
    TJingleTerminationReason iTerminationReason = EJingleReasonNone;
    std::optional<QString> iTerminationReasonText;
    TJingleSessionInfoType iSessionInfoType = EJingleSessionInfoNone;
};
