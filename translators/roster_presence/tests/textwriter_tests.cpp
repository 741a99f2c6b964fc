// The text writer of outgoing stanzas: the text each sequence of calls gives,
// and that a parser reads back every value as it was given, whatever
// characters it holds.
#include "roster_presence/stanzabuilder.h"

#include <QDomDocument>

#include <functional>

#include <gtest/gtest.h>

using translator::stanza::TextWriter;

namespace {

// Tests the text writer that outgoing stanzas are written with. Each WriterCase pairs a sequence
// of writer calls with the exact text that take() must then return. Each parameterized run starts
// from a fresh writer. The second test writes tricky values into an attribute and a text element,
// parses the result with QDomDocument and expects every value to come back exactly as given.
struct WriterCase {
    const char* name;
    // Receives the writer by reference, so each lambda drives the same instance that take() then
    // reads.
    std::function<void(TextWriter&)> write;
    // Compared as plain text, so attribute quoting and self-closing forms must match exactly.
    QString expected;
};

class Writes : public ::testing::TestWithParam<WriterCase>
{
};

// A new writer per case, so open elements from one case never close into the next.
TEST_P(Writes, TheText)
{
    TextWriter writer;
    GetParam().write(writer);
    // take() returns the whole text, and, as the last case shows, first closes any elements still
    // open.
    EXPECT_EQ(writer.take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextWriter, Writes,
    ::testing::Values(
        WriterCase{"ElementWithoutContentClosesItself",
                   [](TextWriter& w) {
                       // An element given only an attribute and then closed is written in
                       // self-closing form.
                       w.writeStartElement(QStringLiteral("message"));
                       w.writeAttribute(QStringLiteral("to"), QStringLiteral("bob@velmora.test"));
                       w.writeEndElement();
                   },
                   QStringLiteral("<message to=\"bob@velmora.test\"/>")},
        WriterCase{"EmptyElementThenTheParentsEnd",
                   [](TextWriter& w) {
                       w.writeStartElement(QStringLiteral("message"));
                       // The attribute attaches to the empty element, which stays open for
                       // attributes until the next write.
                       w.writeEmptyElement(QStringLiteral("received"));
                       w.writeAttribute(QStringLiteral("id"), QStringLiteral("r-1"));
                       w.writeEndElement();
                   },
                   QStringLiteral("<message><received id=\"r-1\"/></message>")},
        WriterCase{"TextElementsAndAnEmptyText",
                   [](TextWriter& w) {
                       w.writeStartElement(QStringLiteral("message"));
                       // An empty text element is written as <thread/>, not as an open and close
                       // pair.
                       w.writeTextElement(QStringLiteral("thread"), QString());
                       w.writeTextElement(QStringLiteral("body"), QStringLiteral("hi"));
                       w.writeEmptyElement(QStringLiteral("active"));
                       w.writeEndElement();
                   },
                   QStringLiteral("<message><thread/><body>hi</body><active/></message>")},
        WriterCase{"EscapesMarkupInTextAndAttributes",
                   [](TextWriter& w) {
                       w.writeStartElement(QStringLiteral("message"));
                       // Inside double quotes the apostrophe stays literal; the double quote, both
                       // angle brackets and the ampersand become references.
                       w.writeAttribute(QStringLiteral("id"), QStringLiteral("a\"b<c>&d'e"));
                       // Text that already looks like an entity is escaped again: &amp; becomes
                       // &amp;amp;, so it reads back as written.
                       w.writeTextElement(QStringLiteral("body"), QStringLiteral("</body><x/>&amp;"));
                       w.writeEndElement();
                   },
                   QStringLiteral("<message id=\"a&quot;b&lt;c&gt;&amp;d'e\"><body>&lt;/body&gt;&lt;x/&gt;&amp;amp;</body>"
                                  "</message>")},
        WriterCase{"LineEndsAndTabsOfAttributesAsReferences",
                   [](TextWriter& w) {
                       // A parser turns tab, newline and carriage return in attribute values into
                       // spaces, so only character references keep them.
                       w.writeEmptyElement(QStringLiteral("x"));
                       w.writeAttribute(QStringLiteral("v"), QStringLiteral("a\tb\nc\rd"));
                   },
                   QStringLiteral("<x v=\"a&#9;b&#10;c&#13;d\"/>")},
        WriterCase{"CarriageReturnsOfTextAsReferences",
                   [](TextWriter& w) {
                       // Parsers convert CR and CRLF to LF in text, so each CR becomes &#13;,
                       // while a tab and a lone LF stay as they are.
                       w.writeTextElement(QStringLiteral("body"), QStringLiteral("a\rb\r\nc\td\ne"));
                   },
                   QStringLiteral("<body>a&#13;b&#13;\nc\td\ne</body>")},
        WriterCase{"CharactersXmlCannotCarryAreDropped",
                   [](TextWriter& w) {
                       w.writeStartElement(QStringLiteral("body"));
                       // U+0001 cannot appear in XML 1.0 even as a reference, so it is dropped,
                       // leaving "ab".
                       w.writeAttribute(QStringLiteral("v"), QStringLiteral("a") + QChar(0x1) + QStringLiteral("b"));
                       w.writeEndElement();
                       // U+FFFF is not an XML character either; with nothing left, the text
                       // element self-closes.
                       w.writeTextElement(QStringLiteral("t"), QString(QChar(0xFFFF)));
                   },
                   QStringLiteral("<body v=\"ab\"/><t/>")},
        WriterCase{"TakeClosesWhatIsOpen",
                   [](TextWriter& w) {
                       // Nothing closes a or b explicitly; take() closes them innermost first.
                       w.writeStartElement(QStringLiteral("a"));
                       w.writeStartElement(QStringLiteral("b"));
                       w.writeTextElement(QStringLiteral("c"), QStringLiteral("x"));
                   },
                   QStringLiteral("<a><b><c>x</c></b></a>")}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(TextWriter, ValuesReadBackAsGiven)
{
    // Beyond markup characters: a CRLF pair, lone CRs including one at the very end, surrounding
    // spaces, the CDATA end sequence, entity-like text, a surrogate-pair emoji and a bidi
    // override.
    const QStringList values = {QStringLiteral("plain"),
                                QStringLiteral("quote \" apostrophe ' amp & lt < gt >"),
                                QStringLiteral("tab\there\nnewline\r\ncrlf"),
                                QStringLiteral("lone\rreturn\r\r\nand one at the end\r"),
                                QStringLiteral("  leading and trailing  "),
                                QStringLiteral("]]> &lt; entity-like"),
                                QStringLiteral("emoji \U0001F600 and \u202Ebidi")};
    // Each value is used as both an attribute and text, because the two follow different escaping
    // rules.
    for (const QString& value : values) {
        TextWriter writer;
        writer.writeStartElement(QStringLiteral("message"));
        writer.writeAttribute(QStringLiteral("id"), value);
        writer.writeTextElement(QStringLiteral("body"), value);
        writer.writeEndElement();
        QDomDocument document;
        // The streamed value names the failing case if the text does not parse.
        ASSERT_TRUE(document.setContent(writer.take())) << value.toStdString();
        const QDomElement root = document.documentElement();
        EXPECT_EQ(root.attribute(QStringLiteral("id")), value);
        EXPECT_EQ(root.firstChildElement(QStringLiteral("body")).text(), value);
    }
}

} // namespace
