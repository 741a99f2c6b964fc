// One XMPP stanza: a DOM document holding one top-level element, shared
// between copies, plus the send priority that goes with it to the transport.
//
// The document is never namespace-processed: elements and attributes keep
// their qualified names and "xmlns" declarations are plain attributes, so the
// namespace of an element is the value of its own "xmlns" attribute.
//
// A stanza that carries credentials (SASL data, a password, a session key) is
// secret: its log text keeps the element structure and hides every text and
// attribute value that could hold the secret. Stanzas of the SASL namespace
// and stanzas holding a "password" element or a data-form field of a password
// (type "text-private", or a room's secret) are secret without being marked;
// so are stanzas holding a call's ICE-UDP transport, whose "pwd" alone is
// hidden.
#pragma once

#include "xmpp_connection/stanzapriority.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMetaType>
#include <QString>

#include <memory>

namespace xmpp_connection {

class XMPPStanza
{
public:
    explicit XMPPStanza(std::shared_ptr<QDomDocument> document);
    explicit XMPPStanza(const QString& xml);
    // A stanza written as text by QXmlStreamWriter, which escapes every value:
    // it is sent as it stands, and its document is read from the text only
    // when somebody asks for it (a busy chat sends thousands no one reads).
    static std::shared_ptr<XMPPStanza> fromWrittenText(QString text);

    std::shared_ptr<QDomDocument> getStanza() const;
    // Lets the document go once everything has been read out of it (an
    // answer its translator has read): a large one, such as a whole roster,
    // is then not held while its listeners build what it describes. A
    // reader after it finds no document, as for a text that could not be
    // read; a copy of the document taken before keeps it whole.
    void releaseDocument();

    QString getStanzaType() const;
    QString getStanzaId() const;
    QString getType() const;
    QString getNamespace() const;
    QString getNamespaceX() const;
    static QDomElement findElementContainingNamespace(const QDomElement& element, const QString& ns);
    QString getTagNameContainingNamespace(const QString& ns) const;

    QString toString() const;

    void setPriority(const shared::StanzaPriority& priority) { m_priority = priority; }
    shared::StanzaPriority getPriority() const { return m_priority; }

    // Marks the stanza as carrying a secret, whatever its content.
    void setSecret(bool secret) { m_secret = secret; }
    // Whether the stanza was marked secret or holds credentials by its nature.
    bool isSecret() const;
    // The text to log: toString(), or for a secret stanza the same structure
    // with every text and non-structural attribute value replaced by "***".
    QString toLogString() const;

    // Hides, in place, the content of every element below (and including)
    // the given one that carries credentials: SASL elements, "password"
    // elements and the "pwd" of ICE-UDP transports. Used for the log text of
    // anything that may hold stanzas.
    static void hideCredentials(QDomElement element);

    static const char* const saslNamespace;
    static const char* const iceUdpNamespace;

private:
    QDomElement root() const;

    XMPPStanza() = default;

    // Made from m_text on first use when the stanza was written as text.
    mutable std::shared_ptr<QDomDocument> m_document;
    QString m_text;
    shared::StanzaPriority m_priority = shared::STANZA_PRIORITY_LOW;
    bool m_secret = false;
};

} // namespace xmpp_connection

Q_DECLARE_METATYPE(std::shared_ptr<xmpp_connection::XMPPStanza>)
