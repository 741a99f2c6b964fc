// Building outgoing stanzas element by element. Every value goes into the
// document as a DOM text or attribute value, so the serialiser escapes it and
// no outside text can change the structure; characters that XML 1.0 cannot
// carry are dropped on the way in. Namespaces are plain "xmlns" attributes,
// as in the documents the connection parses.
//
// Also the address comparisons the translators share: servers stamp
// addresses with node and domain in their own letter case, so node and
// domain compare without regard to case.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <memory>

namespace object_library {
class JabberId;
}

namespace xmpp_connection {
class XMPPStanza;
}

namespace translator {
namespace stanza {

// The text without the characters XML 1.0 forbids.
QString xmlSafe(const QString& text);

// A new document whose root element has the given name and, when the
// namespace is not empty, the given "xmlns".
std::shared_ptr<QDomDocument> newDocument(const QString& rootName, const QString& ns = QString());
QDomElement root(const std::shared_ptr<QDomDocument>& document);

// Appends a child element, with "xmlns" when the namespace is not empty.
QDomElement appendElement(QDomElement parent, const QString& name, const QString& ns = QString());
// Appends a child element holding the text; an empty text gives an empty
// element.
QDomElement appendTextElement(QDomElement parent, const QString& name, const QString& text);
void setAttribute(QDomElement element, const QString& name, const QString& value);
void appendText(QDomElement element, const QString& text);

std::shared_ptr<xmpp_connection::XMPPStanza> toStanza(const std::shared_ptr<QDomDocument>& document);

// Writes a stanza straight to text, for the stanzas sent most (chat texts,
// receipts), whose document is seldom asked for. It escapes as a document's
// serialiser would: "&", "<", ">", the quote and the carriage return
// everywhere, and in attribute values the tab and line feed too, so the peer
// reads back every value as given. Values pass through xmlSafe(). Names are
// the caller's own words. An element left without content closes as
// "<name/>".
class TextWriter
{
public:
    void writeStartElement(const QString& name);
    // An element that takes attributes and no content.
    void writeEmptyElement(const QString& name);
    // Belongs to the element just started.
    void writeAttribute(const QString& name, const QString& value);
    // An element holding the text; an empty text gives an empty element.
    void writeTextElement(const QString& name, const QString& text);
    // Closes the innermost open element.
    void writeEndElement();
    QString take();

private:
    void finishStartTag();
    static void appendEscaped(QString& out, QStringView value, bool attribute);

    QString m_text;
    QStringList m_open;
    bool m_inStartTag = false;
    bool m_inEmptyElement = false;
};

// Node and domain equal without regard to letter case; the resource is not
// compared. False when either address is missing.
bool sameAccount(const std::shared_ptr<object_library::JabberId>& a,
                 const std::shared_ptr<object_library::JabberId>& b);
bool sameDomain(const QString& a, const QString& b);

} // namespace stanza
} // namespace translator
