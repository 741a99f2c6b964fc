// The client's Jingle requests on the wire: an outgoing request becomes a set
// IQ, a received set IQ becomes an incoming request whose stanza the phone
// processes, and the peer's answer to an outgoing request becomes its
// result. The stanzas are built element by element, so every value from the
// other side (ids, addresses, codec names, candidate fields) stays a value.
//
// Received values the phone could not use are left out: a payload type
// without id or outside 0 to 127, and a candidate whose port is outside 1 to
// 65535.
#pragma once

#include "jingle/JingleContent.h"
#include "jingle/JingleStanza.h"
#include "translator/translatorbase.h"

#include <QDomElement>

namespace translator {

class JingleRequestTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // Writers: each appends its element to the parent.
    static void appendJingleElement(QDomElement parent, const CJingleStanza& stanza);
    static void appendSessionInfoElement(QDomElement jingle, const CJingleStanza& stanza);
    static void appendReasonElement(QDomElement jingle, const CJingleStanza& stanza);
    static void appendContentElement(QDomElement jingle, CJingleContent* content);
    static void appendTransportElement(QDomElement content, CJingleTransport* transport);

    // Readers: each fills the stanza or the content.
    static void translateReason(CJingleStanza& stanza, const QDomElement& jingle);
    static void translateSessionInfo(CJingleStanza& stanza, const QDomElement& jingle);
    static void translateContents(CJingleStanza& stanza, const QDomElement& jingle);
    static void translateContentDescription(CJingleContent* content, const QDomElement& element);
    static void translateContentTransport(CJingleContent* content, const QDomElement& element);
    static void translateICETransport(CJingleContent* content, const QDomElement& transport);

private:
    // A session-initiate through the SIP gateway makes it the current call
    // server; any other makes it the Jingle component.
    void reportCallServer(const QString& from) const;
};

} // namespace translator
