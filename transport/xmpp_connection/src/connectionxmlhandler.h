// Turns the bytes of the server's side of the stream, in chunks split
// anywhere, into one stream-XML text per start or end of the "stream:stream"
// element and one stanza per complete child element of the stream.
//
// The stream is read incrementally with namespace processing off, so
// qualified names and "xmlns" declarations reach the stanzas unchanged. Text
// belongs to the element that holds it. Whitespace between elements is kept
// in mixed content (an element with text of its own, a message body, an
// XHTML-IM "html" element) and dropped between the child elements of an
// element that holds only elements. The bytes are checked as UTF-8 before
// the reader sees them, a sequence split between chunks included. Input a
// client must never accept from a server (a bad UTF-8 sequence, a DTD, an
// entity reference, a processing instruction, a comment, a stanza over the
// size limit or nested beyond the depth limit) or any well-formedness error
// ends the stream: the receiver hears one stream error and the handler stays
// failed until it is reset.
#pragma once

#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QPair>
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

    // A roster result of 10,000 contacts is over 1 MiB.
    static const qint64 defaultMaxStanzaSize = 8 * 1024 * 1024;
    static const int defaultMaxDepth = 100;
    // Each element and attribute costs the document far more than its
    // bytes: 8 MiB of small elements with an attribute each would take
    // gigabytes. This many (a roster of 10,000 contacts has 60,000) keeps a
    // stanza within the memory an 8 MiB roster result takes.
    static const int defaultMaxNodes = 250000;

    explicit ConnectionXmlHandler(Receiver& receiver);

    // Starts a new document: the next chunk begins a new stream. Anything half
    // received is dropped.
    void reset();

    // Parses one chunk; false once the stream has failed.
    bool feed(const QByteArray& chunk);

    bool hasFailed() const { return m_failed; }
    bool isInsideStanza() const { return m_document != nullptr; }

    // The limits of one stanza: its size in characters (the unfinished tag
    // included), the depth of its elements and the number of its elements
    // and attributes together.
    void setLimits(qint64 maxStanzaSize, int maxDepth, int maxNodes = defaultMaxNodes);

private:
    // An element of the open stanza. Whitespace met before one of its child
    // elements is held back until it is known whether the element has text
    // of its own (then the whitespace is put back in place) or not (then it
    // is dropped when the element ends).
    struct OpenElement {
        QDomElement element;
        bool isMessage = false;
        bool keepsWhitespace = false;  // inside a message body or XHTML-IM "html"
        bool holdsText = false;
        bool hasChildElement = false;
        QVector<QPair<QString, QDomElement>> heldWhitespace;  // text, the child it stands before
    };

    bool readTokens();
    qsizetype checkUtf8(const QByteArray& bytes, qint64& units);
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
    QVector<OpenElement> m_stack;
    // Whitespace seen since the last tag, placed when the next tag shows
    // where it stands.
    QString m_pendingWhitespace;
    // The UTF-8 sequence left open at the end of the last chunk: how many
    // continuation bytes are still due, and the range the next one must
    // fall in.
    int m_utf8Pending = 0;
    uchar m_utf8Low = 0x80;
    uchar m_utf8High = 0xBF;
    bool m_failed = false;
    // Characters given to the reader since the last reset, in UTF-16 units,
    // and the offset at which the open stanza (or the unread rest) begins.
    qint64 m_fedUnits = 0;
    qint64 m_stanzaStart = 0;
    qint64 m_lastTokenEnd = 0;
    qint64 m_maxStanzaSize = defaultMaxStanzaSize;
    int m_maxDepth = defaultMaxDepth;
    int m_maxNodes = defaultMaxNodes;
    int m_stanzaNodes = 0;
};

} // namespace xmpp_connection
