/*
 * Implements the stanza building helpers, the namespaces derived from the service's base
 * namespace, the streaming TextWriter and the address comparisons. Every text and attribute value
 * passes through xmlSafe before it enters a DOM document or the writer's text. TextWriter keeps a
 * stack of open element names and flags for a start tag still awaiting its ">". This lets
 * attributes follow writeStartElement until content, another element or an end tag closes the tag.
 */
#include "stanzabuilder.h"

#include "namespaces.h"
#include "object_library/jabberid.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <utility>

namespace translator {

namespace ns {

// Each namespace is rebuilt from serviceNamespaceBase on every call.
QString rosterHash()
{
    return serviceNamespaceBase() + QStringLiteral("/protocols/rosterhash");
}

QString validate()
{
    return serviceNamespaceBase() + QStringLiteral("/protocol/validate");
}

QString correct()
{
    return serviceNamespaceBase() + QStringLiteral("/protocol/correct");
}

} // namespace ns

namespace stanza {

namespace {

// True for tab, line feed, carriage return and the listed ranges. All other control characters,
// the surrogate block and U+FFFE and U+FFFF are rejected. Called with single UTF-16 units, so the
// range above 0xFFFF is never reached here.
bool isXmlCharacter(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

QString xmlSafe(const QString& text)
{
    // Fast path: the text is returned unchanged when no unit is forbidden. Any surrogate, even one
    // in a valid pair, sends the text to the copying pass.
    bool clean = true;
    for (const QChar c : text) {
        if (c.isSurrogate() || !isXmlCharacter(c.unicode())) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;
    QString safe;
    safe.reserve(text.size());
    // A high surrogate is kept only when a low one follows, and both are taken together; lone
    // surrogates and forbidden units are dropped. For example, "a", U+0001, "b" becomes "ab".
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe += c;
            safe += text.at(++i);
        } else if (!c.isSurrogate() && isXmlCharacter(c.unicode())) {
            safe += c;
        }
    }
    return safe;
}

std::shared_ptr<QDomDocument> newDocument(const QString& rootName, const QString& ns)
{
    auto document = std::make_shared<QDomDocument>();
    QDomElement element = document->createElement(rootName);
    if (!ns.isEmpty())
        element.setAttribute(QStringLiteral("xmlns"), ns);
    document->appendChild(element);
    return document;
}

QDomElement root(const std::shared_ptr<QDomDocument>& document)
{
    return document ? document->documentElement() : QDomElement();
}

QDomElement appendElement(QDomElement parent, const QString& name, const QString& ns)
{
    // Created through the parent's owner document, so the new element belongs to the same document
    // as its parent.
    QDomElement element = parent.ownerDocument().createElement(name);
    if (!ns.isEmpty())
        element.setAttribute(QStringLiteral("xmlns"), ns);
    parent.appendChild(element);
    return element;
}

QDomElement appendTextElement(QDomElement parent, const QString& name, const QString& text)
{
    QDomElement element = appendElement(parent, name);
    appendText(element, text);
    return element;
}

void setAttribute(QDomElement element, const QString& name, const QString& value)
{
    element.setAttribute(name, xmlSafe(value));
}

void appendText(QDomElement element, const QString& text)
{
    const QString safe = xmlSafe(text);
    // Text that is empty after cleaning adds no node, which leaves the element empty.
    if (!safe.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(safe));
}

std::shared_ptr<xmpp_connection::XMPPStanza> toStanza(const std::shared_ptr<QDomDocument>& document)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(document);
}

// A pending empty element closes with "/>" and its name is popped, because no end tag will follow;
// any other start tag closes with ">".
void TextWriter::finishStartTag()
{
    if (!m_inStartTag)
        return;
    if (m_inEmptyElement) {
        m_text += QLatin1String("/>");
        m_open.removeLast();
    } else {
        m_text += QLatin1Char('>');
    }
    m_inStartTag = false;
    m_inEmptyElement = false;
}

// Any earlier pending start tag is closed first, so attributes can no longer be added to it.
void TextWriter::writeStartElement(const QString& name)
{
    finishStartTag();
    m_text += QLatin1Char('<');
    m_text += name;
    m_open.append(name);
    m_inStartTag = true;
}

void TextWriter::writeEmptyElement(const QString& name)
{
    writeStartElement(name);
    m_inEmptyElement = true;
}

void TextWriter::writeAttribute(const QString& name, const QString& value)
{
    // Outside a start tag the attribute is dropped silently.
    if (!m_inStartTag)
        return;
    m_text += QLatin1Char(' ');
    m_text += name;
    m_text += QLatin1String("=\"");
    appendEscaped(m_text, xmlSafe(value), true);
    m_text += QLatin1Char('"');
}

// Text that is empty after cleaning gives "<name/>"; otherwise the writer emits the start tag, the
// escaped text and the end tag.
void TextWriter::writeTextElement(const QString& name, const QString& text)
{
    writeStartElement(name);
    const QString safe = xmlSafe(text);
    if (safe.isEmpty()) {
        m_inEmptyElement = true;
        finishStartTag();
        return;
    }
    finishStartTag();
    appendEscaped(m_text, safe, false);
    writeEndElement();
}

// If a start tag is open with no content, the element closes as "<name/>". After
// writeEmptyElement, the empty element closes itself and this call then ends its parent. With
// nothing open, nothing is written.
void TextWriter::writeEndElement()
{
    if (m_inStartTag && !m_inEmptyElement) {
        // Nothing was written into it.
        m_inEmptyElement = true;
        finishStartTag();
        return;
    }
    finishStartTag(); // an empty element before it
    if (m_open.isEmpty())
        return;
    m_text += QLatin1String("</");
    m_text += m_open.takeLast();
    m_text += QLatin1Char('>');
}

// Closes every element still open and hands over the text, leaving the writer empty for reuse.
QString TextWriter::take()
{
    finishStartTag();
    while (!m_open.isEmpty())
        writeEndElement();
    return std::exchange(m_text, QString());
}

// Copies runs of plain characters in one piece. "plain" marks where the current run starts, and
// each special character flushes the run before it, then its replacement. For example, a<b gives
// a&lt;b. Tab and line feed are replaced only in attributes.
void TextWriter::appendEscaped(QString& out, QStringView value, bool attribute)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QLatin1String replacement;
        switch (value.at(i).unicode()) {
        case '&': replacement = QLatin1String("&amp;"); break;
        case '<': replacement = QLatin1String("&lt;"); break;
        case '>': replacement = QLatin1String("&gt;"); break;
        case '"': replacement = QLatin1String("&quot;"); break;
        case '\t':
            if (attribute)
                replacement = QLatin1String("&#9;");
            break;
        case '\n':
            if (attribute)
                replacement = QLatin1String("&#10;");
            break;
        case '\r':
            // Everywhere: a reader turns a carriage return written as it is
            // into a line feed, in text as in attributes.
            replacement = QLatin1String("&#13;");
            break;
        default: break;
        }
        if (replacement.isEmpty())
            continue;
        out += value.mid(plain, i - plain);
        out += replacement;
        plain = i + 1;
    }
    out += value.mid(plain);
}

bool sameDomain(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameAccount(const std::shared_ptr<object_library::JabberId>& a,
                 const std::shared_ptr<object_library::JabberId>& b)
{
    // A missing address never matches, not even another missing one.
    if (!a || !b)
        return false;
    return a->getNode().compare(b->getNode(), Qt::CaseInsensitive) == 0 && sameDomain(a->getDomain(), b->getDomain());
}

} // namespace stanza
} // namespace translator
