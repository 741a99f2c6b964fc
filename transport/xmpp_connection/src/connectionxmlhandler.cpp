#include "xmpp_connection/connectionxmlhandler.h"

#include "logging/logmanager.h"

#include <cstring>

namespace xmpp_connection {

namespace {

const QString streamTag = QStringLiteral("stream:stream");

// UTF-16 units that the reader will make of these UTF-8 bytes: one per
// character, two for characters outside the basic plane. Eight bytes at a
// time: a continuation byte (10xxxxxx) adds nothing, a four-byte lead
// (11110xxx) adds one more.
// How many bytes of a word have their high bit set (no other bit may be).
inline int bytesMarked(quint64 highBitsOnly)
{
    return static_cast<int>(((highBitsOnly >> 7) * Q_UINT64_C(0x0101010101010101)) >> 56);
}

qint64 utf16Units(const QByteArray& bytes)
{
    const quint64 highBits = Q_UINT64_C(0x8080808080808080);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qint64 units = 0;
    qsizetype at = 0;
    for (; at + 8 <= size; at += 8) {
        quint64 word;
        std::memcpy(&word, data + at, sizeof word);
        const quint64 continuation = word & ~(word << 1) & highBits;
        const quint64 fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & highBits;
        units += 8 - bytesMarked(continuation) + bytesMarked(fourByteLead);
    }
    for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(data[at]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

QString escapeAttribute(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

ConnectionXmlHandler::ConnectionXmlHandler(Receiver& receiver)
    : m_receiver(receiver)
    , m_names(sharedNameSlots)
{
    m_reader.setNamespaceProcessing(false);
}

void ConnectionXmlHandler::setLimits(qint64 maxStanzaSize, int maxDepth)
{
    m_maxStanzaSize = maxStanzaSize;
    m_maxDepth = maxDepth;
}

void ConnectionXmlHandler::reset()
{
    m_reader.clear();
    m_reader.setNamespaceProcessing(false);
    m_document.reset();
    m_stack.clear();
    m_pendingWhitespace.clear();
    m_failed = false;
    m_fedUnits = 0;
    m_stanzaStart = 0;
    m_lastTokenEnd = 0;
}

bool ConnectionXmlHandler::feed(const QByteArray& chunk)
{
    if (m_failed)
        return false;
    if (chunk.isEmpty())
        return true;
    m_reader.addData(chunk);
    m_fedUnits += utf16Units(chunk);

    while (!m_failed) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            characters();
            break;
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("restricted-xml"), QStringLiteral("document type declaration"));
            break;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("restricted-xml"), QStringLiteral("entity reference"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            fail(QStringLiteral("restricted-xml"), QStringLiteral("processing instruction"));
            break;
        case QXmlStreamReader::Comment:
            fail(QStringLiteral("restricted-xml"), QStringLiteral("comment"));
            break;
        case QXmlStreamReader::Invalid:
            if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                // Waiting for more bytes: whatever is held of the open stanza
                // or of a tag not yet complete must stay under the limit.
                const qint64 start = m_document ? m_stanzaStart : m_lastTokenEnd;
                if (m_fedUnits - start > m_maxStanzaSize)
                    fail(QStringLiteral("policy-violation"), QStringLiteral("stanza too large"));
                return !m_failed;
            }
            fail(QStringLiteral("not-well-formed"), m_reader.errorString());
            break;
        case QXmlStreamReader::EndDocument:
            return true;
        default:  // StartDocument (the XML declaration), NoToken
            break;
        }
        m_lastTokenEnd = currentOffset();
    }
    return false;
}

void ConnectionXmlHandler::startElement()
{
    const QStringView name = m_reader.qualifiedName();
    if (name == streamTag) {
        QString text = QStringLiteral("<stream:stream");
        for (const QXmlStreamAttribute& attribute : m_reader.attributes()) {
            text += QLatin1Char(' ') + attribute.qualifiedName().toString() + QLatin1String("=\"")
                + escapeAttribute(attribute.value()) + QLatin1Char('"');
        }
        text += QLatin1Char('>');
        m_receiver.incomingStreamXml(text);
        return;
    }
    if (!m_document) {
        m_document = std::make_shared<QDomDocument>();
        m_stack.clear();
        m_stanzaStart = m_lastTokenEnd;
    } else if (m_stack.size() >= m_maxDepth) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("elements nested too deeply"));
        return;
    } else if (currentOffset() - m_stanzaStart > m_maxStanzaSize) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("stanza too large"));
        return;
    }
    m_pendingWhitespace.clear();
    QDomElement element = m_document->createElement(sharedName(name));
    const QXmlStreamAttributes attributes = m_reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes)
        element.setAttribute(sharedName(attribute.qualifiedName()), attribute.value().toString());
    if (m_stack.isEmpty())
        m_document->appendChild(element);
    else
        m_stack.last().appendChild(element);
    m_stack.append(element);
}

QString ConnectionXmlHandler::sharedName(QStringView name)
{
    // The stream uses a small vocabulary of names: each is allocated once
    // and shared by every element and attribute that carries it. A name
    // finds its slot by a hash of its characters; a slot that holds another
    // name is taken over, so the table never grows, whatever comes in.
    quint32 hash = 2166136261u;
    for (const QChar c : name)
        hash = (hash ^ c.unicode()) * 16777619u;
    QString& slot = m_names[(hash ^ (hash >> 15)) & (sharedNameSlots - 1)];
    if (slot.size() != name.size() || QStringView(slot) != name)
        slot = name.toString();
    return slot;
}

void ConnectionXmlHandler::endElement()
{
    if (m_reader.qualifiedName() == streamTag) {
        m_receiver.incomingStreamXml(QStringLiteral("</stream:stream>"));
        return;
    }
    if (m_stack.isEmpty())
        return;  // the reader only reports balanced tags
    QDomElement element = m_stack.takeLast();
    if (!m_pendingWhitespace.isEmpty() && element.firstChildElement().isNull())
        appendText(element, m_pendingWhitespace);
    m_pendingWhitespace.clear();
    if (m_stack.isEmpty()) {
        auto stanza = std::make_shared<XMPPStanza>(m_document);
        m_document.reset();
        m_receiver.incomingStanza(stanza);
    }
}

void ConnectionXmlHandler::characters()
{
    if (m_stack.isEmpty())
        return;  // whitespace between stanzas, keep-alives
    if (currentOffset() - m_stanzaStart > m_maxStanzaSize) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("stanza too large"));
        return;
    }
    if (m_reader.isWhitespace()) {
        m_pendingWhitespace += m_reader.text();
        return;
    }
    if (m_pendingWhitespace.isEmpty()) {
        appendText(m_stack.last(), m_reader.text().toString());
    } else {
        appendText(m_stack.last(), m_pendingWhitespace + m_reader.text().toString());
        m_pendingWhitespace.clear();
    }
}

void ConnectionXmlHandler::appendText(QDomElement& element, const QString& text)
{
    // The reader may report one run of text in pieces; keep it in one node.
    QDomNode last = element.lastChild();
    if (last.isText())
        last.setNodeValue(last.nodeValue() + text);
    else
        element.appendChild(m_document->createTextNode(text));
}

void ConnectionXmlHandler::fail(const QString& condition, const QString& description)
{
    m_failed = true;
    m_document.reset();
    m_stack.clear();
    m_pendingWhitespace.clear();
    LOG_ENTRY(ERROR) << "XmppConnection: The received stream was refused (" << condition << "): " << description
                     << " at line " << m_reader.lineNumber() << ", column " << m_reader.columnNumber();
    m_receiver.streamFailed(condition, description);
}

} // namespace xmpp_connection
