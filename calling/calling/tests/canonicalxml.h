// XML compared as parsed trees: attributes sorted, blank text between
// elements dropped, so attribute order and indentation do not matter.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace calling_test {

// Two elements give equal strings when they have the same tag, the same set of attributes and the
// same children in the same order. Attribute order and whitespace-only text between children make
// no difference. For example, <a y="2" x="1"> and <a x="1" y="2"> both render as <a x="1" y="2">.
inline QString canonical(const QDomElement& element)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes << attribute.name() + QLatin1String("=\"") + attribute.value() + QLatin1Char('"');
    }
    // The rendered name="value" strings are sorted, not the map, so the result does not depend on
    // the order in which the parser stored the attributes.
    attributes.sort();
    QString text = QLatin1Char('<') + element.tagName();
    for (const QString& attribute : attributes)
        text += QLatin1Char(' ') + attribute;
    text += QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Only elements and text are rendered, so other node kinds, such as comments, are left
        // out.
        if (child.isElement())
            text += canonical(child.toElement());
        else if (child.isText() && !child.nodeValue().trimmed().isEmpty())
            text += child.nodeValue();
    }
    return text + QLatin1String("</") + element.tagName() + QLatin1Char('>');
}

// A parse failure is a non-fatal test failure that reports the input. The function still returns,
// rendering whatever root the failed parse left.
inline QString canonical(const QString& xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return canonical(document.documentElement());
}

} // namespace calling_test
