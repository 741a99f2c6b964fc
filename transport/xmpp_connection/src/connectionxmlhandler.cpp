#include "xmpp_connection/connectionxmlhandler.h"

#include "logging/logmanager.h"

#include <cstring>

namespace xmpp_connection {

namespace {

const QString streamTag = QStringLiteral("stream:stream");
const quint64 highBits = Q_UINT64_C(0x8080808080808080);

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

void ConnectionXmlHandler::setLimits(qint64 maxStanzaSize, int maxDepth, int maxNodes)
{
    m_maxStanzaSize = maxStanzaSize;
    m_maxDepth = maxDepth;
    m_maxNodes = maxNodes;
}

void ConnectionXmlHandler::reset()
{
    m_reader.clear();
    m_reader.setNamespaceProcessing(false);
    m_document.reset();
    m_stack.clear();
    m_pendingWhitespace.clear();
    m_utf8Pending = 0;
    m_utf8Low = 0x80;
    m_utf8High = 0xBF;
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
    qint64 units = 0;
    const qsizetype valid = checkUtf8(chunk, units);
    m_fedUnits += units;
    if (valid == chunk.size()) {
        m_reader.addData(chunk);
        return readTokens();
    }
    // What stands before the bad sequence is read as usual, so the stream
    // ends at the same place however its bytes were split.
    if (valid > 0) {
        m_reader.addData(chunk.left(valid));
        readTokens();
    }
    if (!m_failed)
        fail(QStringLiteral("not-well-formed"), QStringLiteral("invalid UTF-8 sequence"));
    return false;
}

qsizetype ConnectionXmlHandler::checkUtf8(const QByteArray& bytes, qint64& units)
{
    // Counts on the way the UTF-16 units the reader will make of the bytes:
    // one per character, two for a character outside the basic plane.
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    int pending = m_utf8Pending;
    uchar low = m_utf8Low;
    uchar high = m_utf8High;
    qint64 count = 0;
    qsizetype at = 0;
    while (at < size) {
        const uchar byte = data[at];
        if (pending > 0) {
            if (byte < low || byte > high)
                break;
            low = 0x80;
            high = 0xBF;
            --pending;
            ++at;
            continue;
        }
        if (byte < 0x80) {
            // Most of a stream is ASCII: skip it eight bytes at a time.
            ++at;
            ++count;
            while (at + 8 <= size) {
                quint64 word;
                std::memcpy(&word, data + at, sizeof word);
                if (word & highBits)
                    break;
                at += 8;
                count += 8;
            }
            continue;
        }
        // A lead byte. A continuation byte cannot stand here, C0 and C1
        // could only start overlong forms, F5 and up lie beyond U+10FFFF.
        // The first continuation byte rules out the overlong three- and
        // four-byte forms (after E0, F0), the surrogates (after ED) and what
        // lies beyond U+10FFFF (after F4).
        if (byte < 0xC2) {
            break;
        } else if (byte < 0xE0) {
            pending = 1;
        } else if (byte < 0xF0) {
            pending = 2;
            if (byte == 0xE0)
                low = 0xA0;
            else if (byte == 0xED)
                high = 0x9F;
        } else if (byte < 0xF5) {
            pending = 3;
            if (byte == 0xF0)
                low = 0x90;
            else if (byte == 0xF4)
                high = 0x8F;
        } else {
            break;
        }
        count += pending == 3 ? 2 : 1;
        ++at;
    }
    m_utf8Pending = pending;
    m_utf8Low = low;
    m_utf8High = high;
    units = count;
    return at;
}

bool ConnectionXmlHandler::readTokens()
{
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
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (!m_document) {
        m_document = std::make_shared<QDomDocument>();
        m_stack.clear();
        m_stanzaStart = m_lastTokenEnd;
        m_stanzaNodes = 0;
    } else if (m_stack.size() >= m_maxDepth) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("elements nested too deeply"));
        return;
    } else if (currentOffset() - m_stanzaStart > m_maxStanzaSize) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("stanza too large"));
        return;
    }
    m_stanzaNodes += 1 + static_cast<int>(attributes.size());
    if (m_stanzaNodes > m_maxNodes) {
        fail(QStringLiteral("policy-violation"), QStringLiteral("too many elements and attributes in one stanza"));
        return;
    }
    OpenElement open;
    open.element = m_document->createElement(sharedName(name));
    for (const QXmlStreamAttribute& attribute : attributes)
        open.element.setAttribute(sharedName(attribute.qualifiedName()), attribute.value().toString());
    open.isMessage = name == QLatin1String("message");
    if (m_stack.isEmpty()) {
        m_document->appendChild(open.element);
    } else {
        OpenElement& parent = m_stack.last();
        if (!m_pendingWhitespace.isEmpty()) {
            if (parent.holdsText || parent.keepsWhitespace)
                appendText(parent.element, m_pendingWhitespace);
            else
                parent.heldWhitespace.append(qMakePair(m_pendingWhitespace, open.element));
        }
        parent.element.appendChild(open.element);
        parent.hasChildElement = true;
        open.keepsWhitespace = parent.keepsWhitespace
            || (parent.isMessage && (name == QLatin1String("body") || name == QLatin1String("html")));
    }
    m_pendingWhitespace.clear();
    m_stack.append(std::move(open));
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
    OpenElement open = m_stack.takeLast();
    // Whitespace after the last child element stays only in mixed content
    // or in an element without children; held whitespace of an element that
    // never got text of its own only separated its children.
    if (!m_pendingWhitespace.isEmpty() && (open.holdsText || open.keepsWhitespace || !open.hasChildElement))
        appendText(open.element, m_pendingWhitespace);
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
    OpenElement& open = m_stack.last();
    if (!open.holdsText) {
        // The element turns out to hold text: the whitespace between its
        // children is part of that text.
        open.holdsText = true;
        for (const auto& held : std::as_const(open.heldWhitespace))
            open.element.insertBefore(m_document->createTextNode(held.first), held.second);
        open.heldWhitespace.clear();
    }
    if (m_pendingWhitespace.isEmpty()) {
        appendText(open.element, m_reader.text().toString());
    } else {
        appendText(open.element, m_pendingWhitespace + m_reader.text().toString());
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
