/*
 * Builds stanzas in three ways: from a parsed document, from text parsed at once, or from written
 * text parsed only when asked. It reads their type, id and namespaces off the document's first
 * top-level element. The type, id and namespace getters all go through root(), and root() goes
 * through getStanza(), so a written-text stanza is parsed on first read, and one whose text never
 * parsed answers with empty strings. The rest of the file decides whether a stanza carries
 * credentials and builds its log text from a deep copy, so the document that is sent or read keeps
 * its values.
 */
#include "xmpp_connection/xmppstanza.h"

#include "logging/logmanager.h"

namespace xmpp_connection {

const char* const XMPPStanza::saslNamespace = "urn:ietf:params:xml:ns:xmpp-sasl";
const char* const XMPPStanza::iceUdpNamespace = "urn:xmpp:jingle:transports:ice-udp:1";

namespace {

// Without namespace processing a declaration is an ordinary attribute of this name, so every
// namespace test below reads it.
const QString xmlnsAttribute = QStringLiteral("xmlns");

// Attributes that only route or frame a stanza and so stay readable in the
// log text of a secret stanza.
bool isStructuralAttribute(const QString& name)
{
    // Built once, on the first call. Prefix declarations such as xmlns:stream count as structural
    // too, through the startsWith test.
    static const QStringList names = {QStringLiteral("xmlns"), QStringLiteral("id"), QStringLiteral("type"),
                                      QStringLiteral("to"), QStringLiteral("from"), QStringLiteral("xml:lang")};
    return names.contains(name) || name.startsWith(QLatin1String("xmlns:"));
}

// Blanks a whole subtree while the element names stay. Each non-empty text or CDATA value becomes
// "***", and so does each non-structural attribute of each element. Empty text stays empty, so an
// empty element still reads as empty in the log. The handle points into a DOM, so changes land in
// that document; toLogString hands it a deep copy.
void hideSecrets(QDomNode node)
{
    if (node.isCharacterData()) {
        if (!node.nodeValue().isEmpty())
            node.setNodeValue(QStringLiteral("***"));
        return;
    }
    if (node.isElement()) {
        QDomNamedNodeMap attributes = node.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            QDomAttr attribute = attributes.item(i).toAttr();
            if (!isStructuralAttribute(attribute.name()))
                attribute.setValue(QStringLiteral("***"));
        }
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        hideSecrets(child);
}

// A data-form field that holds a password: "text-private" by its kind, or a
// room's secret whatever kind the sender gave it.
bool isSecretFormField(const QDomElement& element)
{
    // Either test is enough: a field with var muc#roomconfig_roomsecret is hidden even when its
    // type is text-single.
    return element.tagName() == QLatin1String("field")
        && (element.attribute(QStringLiteral("type")) == QLatin1String("text-private")
            || element.attribute(QStringLiteral("var")) == QLatin1String("muc#roomconfig_roomsecret"));
}

// A call's ICE-UDP transport: its "pwd" is the password of the call's
// connectivity checks. Only that attribute is a secret; the candidates stay
// readable in the log.
bool isIceTransport(const QDomElement& element)
{
    // All three must hold: a transport of another namespace, or one without pwd, is not a
    // credential element.
    return element.tagName() == QLatin1String("transport")
        && element.attribute(xmlnsAttribute) == QLatin1String(XMPPStanza::iceUdpNamespace)
        && element.hasAttribute(QStringLiteral("pwd"));
}

// The Facebook gateway's connect address carries the user's key.
bool isFacebookConnectAnswer(const QDomElement& element)
{
    return element.attribute(xmlnsAttribute) == QLatin1String("velmora:facebook:connect");
}

bool isCredentialElement(const QDomElement& element)
{
    // Tests this element alone; holdsCredentials and hideCredentials do the descent.
    return element.attribute(xmlnsAttribute) == QLatin1String(XMPPStanza::saslNamespace)
        || isFacebookConnectAnswer(element)
        || element.tagName() == QLatin1String("password") || isSecretFormField(element) || isIceTransport(element);
}

// Depth-first search that stops at the first credential element at any depth. A null element, the
// root of a stanza with no document, has an empty tag and no attributes, so it yields false.
bool holdsCredentials(const QDomElement& element)
{
    if (isCredentialElement(element))
        return true;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (holdsCredentials(child))
            return true;
    }
    return false;
}

} // namespace

XMPPStanza::XMPPStanza(std::shared_ptr<QDomDocument> document)
    : m_document(std::move(document))
{
}

// Parsed without namespace processing. A text that fails to parse leaves m_document null: the
// stanza exists, but every getter then returns empty values.
XMPPStanza::XMPPStanza(const QString& xml)
{
    auto document = std::make_shared<QDomDocument>();
    if (document->setContent(xml, false)) {
        m_document = document;
        return;
    }
    // The text may hold credentials (a hand-built authentication element):
    // log its length, never the text itself.
    LOG_ENTRY(WARNING) << "XmppConnection: Unable to create a stanza from an xml string. Invalid XML: "
                       << logging::secret(xml) << " (" << xml.size() << " characters)";
}

std::shared_ptr<XMPPStanza> XMPPStanza::fromWrittenText(QString text)
{
    // The private default constructor leaves m_document null; getStanza parses the text on demand.
    std::shared_ptr<XMPPStanza> stanza(new XMPPStanza());
    stanza->m_text = std::move(text);
    return stanza;
}

std::shared_ptr<QDomDocument> XMPPStanza::getStanza() const
{
    // Parses only when no document is held and there is text. The mutable member lets this const
    // getter keep the result. After releaseDocument both are empty, so this returns null.
    if (!m_document && !m_text.isEmpty()) {
        auto document = std::make_shared<QDomDocument>();
        if (document->setContent(m_text, false))
            m_document = document;
    }
    return m_document;
}

void XMPPStanza::releaseDocument()
{
    // Both are cleared: a text left behind would let getStanza rebuild the document on the next
    // read.
    m_document.reset();
    m_text.clear();
}

QDomElement XMPPStanza::root() const
{
    const auto document = getStanza();
    if (!document)
        return QDomElement();
    return document->firstChildElement();
}

QString XMPPStanza::getStanzaType() const
{
    return root().tagName();
}

QString XMPPStanza::getStanzaId() const
{
    return root().attribute(QStringLiteral("id"));
}

QString XMPPStanza::getType() const
{
    return root().attribute(QStringLiteral("type"));
}

// Ignores the root's own xmlns and returns the first child element that declares one. For example,
// a stream:features holding a starttls with the TLS namespace answers that namespace, as the tests
// check.
QString XMPPStanza::getNamespace() const
{
    for (QDomElement child = root().firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.hasAttribute(xmlnsAttribute))
            return child.attribute(xmlnsAttribute);
    }
    return QString();
}

QString XMPPStanza::getNamespaceX() const
{
    // The same search, limited to children named x: an x without xmlns is skipped and the next x
    // is tried.
    for (QDomElement child = root().firstChildElement(QStringLiteral("x")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("x"))) {
        if (child.hasAttribute(xmlnsAttribute))
            return child.attribute(xmlnsAttribute);
    }
    return QString();
}

// Pre-order depth-first: the element itself, then each child subtree in document order, so the
// first match in document order wins. The hasAttribute test keeps an empty ns from matching
// elements that declare no namespace.
QDomElement XMPPStanza::findElementContainingNamespace(const QDomElement& element, const QString& ns)
{
    if (element.isNull())
        return QDomElement();
    if (element.hasAttribute(xmlnsAttribute) && element.attribute(xmlnsAttribute) == ns)
        return element;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        QDomElement found = findElementContainingNamespace(child, ns);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

QString XMPPStanza::getTagNameContainingNamespace(const QString& ns) const
{
    // No match gives a null element, whose tag name is empty.
    return findElementContainingNamespace(root(), ns).tagName();
}

QString XMPPStanza::toString() const
{
    // Text wins over the document: a stanza written as text keeps its exact text even after its
    // document was built on demand. toString(0) writes without indentation.
    if (!m_text.isEmpty())
        return m_text;
    if (!m_document)
        return QString();
    return m_document->toString(0);
}

bool XMPPStanza::isSecret() const
{
    // An explicit mark decides at once; otherwise the whole tree is searched on every call.
    return m_secret || holdsCredentials(root());
}

void XMPPStanza::hideCredentials(QDomElement element)
{
    if (element.isNull())
        return;
    // Checked before isCredentialElement, which also matches ICE transports. This way only pwd is
    // replaced and the candidates below stay readable. An element found to be a credential is
    // blanked whole and not descended further.
    if (isIceTransport(element)) {
        element.setAttribute(QStringLiteral("pwd"), QStringLiteral("***"));
        return;
    }
    if (isCredentialElement(element)) {
        hideSecrets(element);
        return;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        hideCredentials(child);
}

QString XMPPStanza::toLogString() const
{
    // getStanza runs first so that a written-text stanza has its document before m_document is
    // cloned below. A stanza with no document, or with no secret, logs its plain text.
    if (!getStanza() || !isSecret())
        return toString();
    QDomDocument copy = m_document->cloneNode(true).toDocument();
    // A marked stanza is blanked whole, from the document node down; an unmarked one only at its
    // credential elements.
    if (m_secret)
        hideSecrets(copy);
    else
        hideCredentials(copy.firstChildElement());
    return copy.toString(0);
}

} // namespace xmpp_connection
