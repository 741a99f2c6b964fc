// Turns the bytes of the server's side of the stream, in chunks split
// anywhere, into one stream-XML text per start or end of the "stream:stream"
// element and one stanza per complete child element of the stream.
//
// The stream is read incrementally with namespace processing off, so
// qualified names and "xmlns" declarations reach the stanzas unchanged. Text
// belongs to the element that holds it; whitespace that only separates child
// elements is dropped. Input a client must never accept from a server (a DTD,
// an entity reference, a processing instruction, a comment, a stanza over the
// size limit or nested beyond the depth limit) or any well-formedness error
// ends the stream: the receiver hears one stream error and the handler stays
// failed until it is reset.
#pragma once

#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

#include <memory>

namespace xmpp_connection {

class ConnectionXmlHandler
{
public:
    // Where the results go. The connection posts them as events; benchmarks
    // and tests count or record them.
    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        virtual void incomingStanza(std::shared_ptr<XMPPStanza> stanza) = 0;
        virtual void incomingStreamXml(const QString& xml) = 0;
        // condition is the stream error condition to answer with
        // ("not-well-formed", "restricted-xml", "policy-violation").
        virtual void streamFailed(const QString& condition, const QString& description) = 0;
    };

    static const qint64 defaultMaxStanzaSize = 1024 * 1024;
    static const int defaultMaxDepth = 100;

    explicit ConnectionXmlHandler(Receiver& receiver);

    // Starts a new document: the next chunk begins a new stream. Anything half
    // received is dropped.
    void reset();

    // Parses one chunk; false once the stream has failed.
    bool feed(const QByteArray& chunk);

    bool hasFailed() const { return m_failed; }
    bool isInsideStanza() const { return m_document != nullptr; }

    void setLimits(qint64 maxStanzaSize, int maxDepth);

private:
    void startElement();
    void endElement();
    void characters();
    void appendText(QDomElement& element, const QString& text);
    QString sharedName(QStringView name);
    void fail(const QString& condition, const QString& description);
    qint64 currentOffset() const { return m_reader.characterOffset(); }

    static const int sharedNameSlots = 256;  // a power of two

    Receiver& m_receiver;
    QVector<QString> m_names;
    QXmlStreamReader m_reader;
    std::shared_ptr<QDomDocument> m_document;
    QVector<QDomElement> m_stack;
    // Whitespace seen since the last tag: kept only if the element it stands
    // in turns out to hold no child element.
    QString m_pendingWhitespace;
    bool m_failed = false;
    // Characters given to the reader since the last reset, in UTF-16 units,
    // and the offset at which the open stanza (or the unread rest) begins.
    qint64 m_fedUnits = 0;
    qint64 m_stanzaStart = 0;
    qint64 m_lastTokenEnd = 0;
    qint64 m_maxStanzaSize = defaultMaxStanzaSize;
    int m_maxDepth = defaultMaxDepth;
};

} // namespace xmpp_connection
