/*
 * Implements the reading helpers on top of Qt DOM. Path lookups walk down from the document to one
 * node and then collect elements of a tag name below it. Tag-name lookups search every descendant
 * of an element in document order. Both take the first match that yields text or carries the
 * attribute. The integer overloads read the string form first and convert it, so they succeed
 * exactly when the string form does. A namespace filter walks up the ancestors to find the nearest
 * "xmlns". The single instance is a function-local static and keeps no state.
 */
#include "translatorhelper.h"

namespace translator {

namespace {

// Decimal text as a number; text that is no number reads as 0.
int toInt(const QString& text)
{
    return text.toInt();
}

QString namespaceInScope(QDomNode node)
{
    // The walk stops at the first ancestor that is not an element, which is the document node, so
    // a tree with no "xmlns" yields a null string.
    for (; !node.isNull() && node.isElement(); node = node.parentNode()) {
        const QDomElement element = node.toElement();
        if (element.hasAttribute(QStringLiteral("xmlns")))
            return element.attribute(QStringLiteral("xmlns"));
    }
    return QString();
}

bool inNamespace(const QDomNode& node, const QString& ns)
{
    // When a filter is given, an element with no "xmlns" in scope never matches, because a null
    // string differs from any non-empty namespace.
    return ns.isEmpty() || namespaceInScope(node) == ns;
}

} // namespace

TranslatorHelper* TranslatorHelper::getInstance()
{
    static TranslatorHelper instance;
    return &instance;
}

TranslatorHelper::~TranslatorHelper() = default;

bool TranslatorHelper::getNodeTextChild(const QDomNode& node, QString& out) const
{
    // Only the first child counts: an element whose text follows a child element or a comment
    // fails here even though it has text.
    const QDomNode child = node.firstChild();
    if (child.isNull() || !child.isText())
        return false;
    out = child.nodeValue().trimmed();
    return true;
}

bool TranslatorHelper::getNodeTextChild(const QDomNode& node, int& out) const
{
    QString text;
    if (!getNodeTextChild(node, text))
        return false;
    out = toInt(text);
    return true;
}

QDomNodeList TranslatorHelper::getNestedNodes(const QDomDocument& document, QString path) const
{
    // For example, "iq/query/item" splits into three components: two to walk and one to collect.
    const QStringList components = path.split(QLatin1Char('/'));
    QDomNode node = document;
    // The loop stops one component short of the last. A path of one component leaves the node at
    // the document, which is not an element, so it yields an empty list; so does an empty path.
    for (int i = 0; i + 1 < components.size() && !node.isNull(); ++i) {
        const QString& name = components.at(i);
        node = name.isEmpty() ? node.firstChildElement() : node.firstChildElement(name);
    }
    if (node.isNull() || !node.isElement())
        return QDomNodeList();
    // elementsByTagName matches at every depth. For "iq/query/item", that is the root iq, then its
    // first query child, then every item anywhere below that query.
    return node.toElement().elementsByTagName(components.last());
}

bool TranslatorHelper::getNestedText(const QDomDocument& document, QString path, QString& out) const
{
    const QDomNodeList nodes = getNestedNodes(document, path);
    // Only the first element found is tried; a later element that has text is not considered.
    return !nodes.isEmpty() && getNodeTextChild(nodes.at(0), out);
}

bool TranslatorHelper::getNestedText(const QDomDocument& document, QString path, int& out) const
{
    const QDomNodeList nodes = getNestedNodes(document, path);
    return !nodes.isEmpty() && getNodeTextChild(nodes.at(0), out);
}

bool TranslatorHelper::getNestedAttribute(const QDomDocument& document, QString path, QString attribute,
                                          QString& out) const
{
    const QDomNodeList nodes = getNestedNodes(document, path);
    // Unlike the text lookup, this tries every element found and takes the first one that carries
    // the attribute.
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.hasAttribute(attribute)) {
            out = element.attribute(attribute);
            return true;
        }
    }
    return false;
}

bool TranslatorHelper::getNestedAttribute(const QDomDocument& document, QString path, QString attribute,
                                          int& out) const
{
    QString text;
    if (!getNestedAttribute(document, path, attribute, text))
        return false;
    // An attribute such as count="abc" still succeeds, and gives 0.
    out = toInt(text);
    return true;
}

bool TranslatorHelper::getElementTextChild(const QDomElement& element, QString tagName, QString& out,
                                           QString ns) const
{
    // The search covers every descendant at any depth, in document order.
    const QDomNodeList nodes = element.elementsByTagName(tagName);
    for (int i = 0; i < nodes.size(); ++i) {
        // A candidate in the wrong namespace, or without a leading text child, is skipped and the
        // next one is tried.
        if (inNamespace(nodes.at(i), ns) && getNodeTextChild(nodes.at(i), out))
            return true;
    }
    return false;
}

bool TranslatorHelper::getElementTextChild(const QDomElement& element, QString tagName, int& out, QString ns) const
{
    QString text;
    if (!getElementTextChild(element, tagName, text, ns))
        return false;
    out = toInt(text);
    return true;
}

bool TranslatorHelper::getAttribute(const QDomElement& element, QString tagName, QString attribute, QString& out,
                                    QString ns) const
{
    const QDomNodeList nodes = element.elementsByTagName(tagName);
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement candidate = nodes.at(i).toElement();
        // toElement cannot fail here, because elementsByTagName returns only elements.
        if (inNamespace(candidate, ns) && candidate.hasAttribute(attribute)) {
            out = candidate.attribute(attribute);
            return true;
        }
    }
    return false;
}

bool TranslatorHelper::getAttribute(const QDomElement& element, QString tagName, QString attribute, int& out,
                                    QString ns) const
{
    QString text;
    if (!getAttribute(element, tagName, attribute, text, ns))
        return false;
    out = toInt(text);
    return true;
}

} // namespace translator
