// What the translator tests share: a signed-in session to translate for,
// stanzas from text, comparison of XML as parsed trees, and the check that
// every produced stanza is well-formed XML for xmllint too.
#pragma once

#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

namespace translator_testing {

// The values that break pasted XML: both quotes, the ampersand, angle
// brackets and a placeholder.
inline const QString HOSTILE = QStringLiteral("a'b\"c&d<e>f%1g");

// Signs "user" in for the translators, with the server domain of the
// address (empty user: nobody signed in).
inline void signIn(const QString& user)
{
    if (user.isEmpty()) {
        translator::SessionIdentity::setProviders([] { return QString(); }, [] { return nullptr; });
        return;
    }
    const auto jid = std::make_shared<object_library::JabberId>(user);
    translator::SessionIdentity::setProviders([jid] { return jid->getDomain(); }, [jid] { return jid; });
}

inline std::shared_ptr<xmpp_connection::XMPPStanza> stanzaFrom(const QString& xml)
{
    return std::make_shared<xmpp_connection::XMPPStanza>(xml);
}

inline QDomDocument parse(const QString& xml)
{
    QDomDocument document;
    document.setContent(xml, false);
    return document;
}

// A readable difference between two elements, or empty when they match.
// Attribute order does not count; text that is only white space between
// elements does not either.
inline QString differenceOf(const QDomElement& expected, const QDomElement& actual, const QString& path = QString())
{
    const QString here = path + QLatin1Char('/') + expected.tagName();
    if (expected.tagName() != actual.tagName())
        return here + QStringLiteral(": element ") + actual.tagName();
    const QDomNamedNodeMap a = expected.attributes();
    const QDomNamedNodeMap b = actual.attributes();
    if (a.count() != b.count())
        return here + QStringLiteral(": %1 attributes, expected %2").arg(b.count()).arg(a.count());
    for (int i = 0; i < a.count(); ++i) {
        const QDomAttr attribute = a.item(i).toAttr();
        if (!actual.hasAttribute(attribute.name()))
            return here + QStringLiteral(": missing attribute ") + attribute.name();
        if (actual.attribute(attribute.name()) != attribute.value())
            return here + QStringLiteral(": attribute ") + attribute.name() + QStringLiteral("=\"")
                   + actual.attribute(attribute.name()) + QStringLiteral("\", expected \"") + attribute.value()
                   + QLatin1Char('"');
    }
    auto children = [](const QDomElement& element) {
        QList<QDomNode> nodes;
        const bool hasElements = !element.firstChildElement().isNull();
        for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (node.isText() && hasElements && node.nodeValue().trimmed().isEmpty())
                continue;
            nodes.append(node);
        }
        return nodes;
    };
    const QList<QDomNode> x = children(expected);
    const QList<QDomNode> y = children(actual);
    if (x.size() != y.size())
        return here + QStringLiteral(": %1 children, expected %2").arg(y.size()).arg(x.size());
    for (int i = 0; i < x.size(); ++i) {
        if (x.at(i).isElement() != y.at(i).isElement())
            return here + QStringLiteral(": child %1 differs in kind").arg(i);
        if (x.at(i).isElement()) {
            const QString inner = differenceOf(x.at(i).toElement(), y.at(i).toElement(), here);
            if (!inner.isEmpty())
                return inner;
        } else if (x.at(i).nodeValue() != y.at(i).nodeValue()) {
            return here + QStringLiteral(": text \"") + y.at(i).nodeValue() + QStringLiteral("\", expected \"")
                   + x.at(i).nodeValue() + QLatin1Char('"');
        }
    }
    return QString();
}

inline bool isWellFormed(const QString& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// xmllint's verdict on the text; the message when it refuses.
inline QString xmllintComplaint(const QString& xml)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    if (!lint.waitForStarted(10000))
        return QStringLiteral("xmllint did not start");
    lint.write(xml.toUtf8());
    lint.closeWriteChannel();
    lint.waitForFinished(10000);
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0)
        return QString();
    return QString::fromUtf8(lint.readAllStandardError());
}

// The produced stanza's text is well-formed (for Qt's reader and for
// xmllint) and, read back, equals the expected XML as a tree.
inline ::testing::AssertionResult producesXml(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza,
                                              const QString& expected)
{
    if (!stanza)
        return ::testing::AssertionFailure() << "no stanza";
    const QString text = stanza->toString();
    if (!isWellFormed(text))
        return ::testing::AssertionFailure() << "not well-formed: " << text.toStdString();
    const QString lint = xmllintComplaint(text);
    if (!lint.isEmpty())
        return ::testing::AssertionFailure() << "xmllint: " << lint.toStdString() << " in " << text.toStdString();
    const QDomDocument expectedDocument = parse(expected);
    if (expectedDocument.isNull())
        return ::testing::AssertionFailure() << "the expected XML does not parse: " << expected.toStdString();
    const QString difference = differenceOf(expectedDocument.documentElement(), parse(text).documentElement());
    if (!difference.isEmpty())
        return ::testing::AssertionFailure() << difference.toStdString() << "\n  produced: " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// The produced stanza read back as it would arrive at a peer.
inline QDomDocument readBack(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    return stanza ? parse(stanza->toString()) : QDomDocument();
}

// A fixture that signs a user in for each case and out afterwards.
class SignedInTest : public ::testing::Test
{
protected:
    void SetUp() override { signIn(QStringLiteral("alice@velmora.test/desk")); }
    void TearDown() override { signIn(QString()); }
};

} // namespace translator_testing
