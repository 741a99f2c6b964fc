// Reads elements, texts and attributes of a stanza's document by a
// "/"-separated path or by tag name. Every reading operation leaves the
// document alone and reports success; "out" is written only on success.
//
// A path's first component names the root element, each further one the
// first child element of that name (an empty component: the first child
// element whatever its name), and the last one every element of that name
// below the node reached.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QString>
#include <QStringList>

namespace translator {

class TranslatorHelper
{
public:
    static TranslatorHelper* getInstance();
    virtual ~TranslatorHelper();

    bool getNodeTextChild(const QDomNode& node, QString& out) const;
    bool getNodeTextChild(const QDomNode& node, int& out) const;
    QDomNodeList getNestedNodes(const QDomDocument& document, QString path) const;
    bool getNestedText(const QDomDocument& document, QString path, QString& out) const;
    bool getNestedText(const QDomDocument& document, QString path, int& out) const;
    bool getNestedAttribute(const QDomDocument& document, QString path, QString attribute, QString& out) const;
    bool getNestedAttribute(const QDomDocument& document, QString path, QString attribute, int& out) const;
    // An empty namespace means any; otherwise the element's namespace in
    // scope (its own or its nearest ancestor's "xmlns") must equal it.
    bool getElementTextChild(const QDomElement& element, QString tagName, QString& out,
                             QString ns = QString()) const;
    bool getElementTextChild(const QDomElement& element, QString tagName, int& out, QString ns = QString()) const;
    bool getAttribute(const QDomElement& element, QString tagName, QString attribute, QString& out,
                      QString ns = QString()) const;
    bool getAttribute(const QDomElement& element, QString tagName, QString attribute, int& out,
                      QString ns = QString()) const;

private:
    TranslatorHelper() = default;
};

} // namespace translator
