// The text helpers of the display toolkit: links in plain text, cutting to a
// width or a number of lines, and the "Last seen:" line.
#include "ui/toolkit/displaytoolkit.h"

#include "testsupport.h"
#include "uitestsupport.h"

#include <QLabel>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using desktop_ui::DisplayToolKit;

namespace {

// Every test reaches the toolkit through this one shared instance returned by getInstance and
// never constructs its own.
DisplayToolKit* toolKit()
{
    return DisplayToolKit::getInstance();
}

// ---------------------------------------------------------------- urlized

struct UrlizedCase {
    // The lambda at the end of the instantiation turns this into the gtest case name, so it must
    // be a unique identifier made of letters, digits and underscores.
    const char* name;
    const char* text;
    const char* target;
    // Limits only the shown characters, never the href. Zero on plain text gives an empty string,
    // while a negative value on an address still gives an anchor with no text.
    int length;
    const char* expected;
};

class UrlizedTest : public ::testing::TestWithParam<UrlizedCase>
{
};

// The result is compared as a whole string, so the attribute order, the double quotes and
// target="blank" are all pinned by these cases.
TEST_P(UrlizedTest, GivesTheLinkOrTheEscapedText)
{
    const UrlizedCase& c = GetParam();
    EXPECT_EQ(toolKit()->urlized(QString::fromUtf8(c.text), QString::fromUtf8(c.target), c.length),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Words, UrlizedTest,
    ::testing::Values(
        UrlizedCase{"WwwWordGetsHttp", "www.velmora.test", "", 100,
                    "<a href=\"http://www.velmora.test\" target=\"blank\">www.velmora.test</a>"},
        UrlizedCase{"TextAroundTheAddressIsDropped", "see:https://a.test/x!\"now", "", 100,
                    "<a href=\"https://a.test/x!\" target=\"blank\">https://a.test/x!</a>"},
        UrlizedCase{"ShownTextIsCutNotTheTarget", "https://a.test/abcdef", "", 10,
                    "<a href=\"https://a.test/abcdef\" target=\"blank\">https://a.</a>"},
        UrlizedCase{"PlainTextIsCut", "plain", "", 3, "pla"},
        UrlizedCase{"ZeroLengthGivesNothing", "plain", "", 0, ""},
        UrlizedCase{"NegativeLengthGivesNothing", "www.a.test", "", -2,
                    "<a href=\"http://www.a.test\" target=\"blank\"></a>"},
        UrlizedCase{"GivenTargetGetsHttp", "piece", "velmora.test/x", 5,
                    "<a href=\"http://velmora.test/x\" target=\"blank\">piece</a>"},
        UrlizedCase{"PlainTextIsEscaped", "x<y>&\"'", "", 10, "x&lt;y&gt;&amp;&quot;&#39;"},
        UrlizedCase{"TargetAndShownTextAreEscaped", "it's", "https://a.test/'><b>", 10,
                    "<a href=\"https://a.test/&#39;&gt;&lt;b&gt;\" target=\"blank\">it&#39;s</a>"},
        UrlizedCase{"PercentSignsStayOneValue", "http://a.test/%2%1", "", 100,
                    "<a href=\"http://a.test/%2%1\" target=\"blank\">http://a.test/%2%1</a>"},
        UrlizedCase{"FtpIsNoLink", "ftp://a.test/x", "", 100, "ftp://a.test/x"},
        UrlizedCase{"SftpIsNoLink", "sftp://a.test/x", "", 100, "sftp://a.test/x"}),
    [](const ::testing::TestParamInfo<UrlizedCase>& info) { return std::string(info.param.name); });

struct IsUrlCase {
    const char* word;
    bool url;
};

class IsUrlTest : public ::testing::TestWithParam<IsUrlCase>
{
};

// These parameters have no name generator, so gtest numbers them; streaming the word tells which
// one failed.
TEST_P(IsUrlTest, MatchesOnlyWholeAddresses)
{
    EXPECT_EQ(toolKit()->isURL(QString::fromUtf8(GetParam().word)), GetParam().url) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(Words, IsUrlTest,
                         ::testing::Values(IsUrlCase{"http://a.test", true}, IsUrlCase{"https://a.test/x?y=1&z=%41", true},
                                           IsUrlCase{"www.x", true}, IsUrlCase{"www.", false},
                                           IsUrlCase{"(http://a.test", false}, IsUrlCase{"http://a.test/<", false},
                                           IsUrlCase{"http://a.test/[x]", false}, IsUrlCase{"http://a.test/\\", false},
                                           IsUrlCase{"http://a.test/~me", true}, IsUrlCase{"sftp://a.test", false},
                                           IsUrlCase{"HTTP://A.TEST", false}, IsUrlCase{"", false}));

// ------------------------------------------------------------ processURLs

// What a rich-text reader finds in processURLs output.
struct Markup {
    // Stays false unless the XML pass finishes without error, so a default Markup counts as
    // broken.
    bool wellFormed = false;
    QStringList elements;    // every element other than the wrapper
    QStringList attributes;  // every attribute name
    QStringList hrefs;       // the link targets, as a label's document reads them
    QString text;            // the shown text
};

// Reads the same string twice: once strictly as XML, to see which elements and attributes exist,
// and once through QTextDocument, to see the links and text as rendered. The wrapper gives the XML
// reader the single root it needs when the html is plain text or several sibling nodes.
Markup readMarkup(const QString& html)
{
    Markup markup;
    // Strictly, as XML: an unescaped "<", "&" or quote breaks it.
    QXmlStreamReader reader(QStringLiteral("<wrapper>") + html + QStringLiteral("</wrapper>"));
    while (!reader.atEnd()) {
        // Only start elements are gathered; text and end tags are skipped. Any element named
        // "wrapper" inside the html would also be skipped.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != QLatin1String("wrapper")) {
            markup.elements << reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                markup.attributes << attribute.name().toString();
        }
    }
    // hasError also covers input that ends before every element is closed, so unbalanced tags make
    // it false.
    markup.wellFormed = !reader.hasError();

    // As a QLabel does.
    QTextDocument document;
    // setHtml is lenient and decodes entities, which is why the hrefs and text gathered below are
    // the decoded values.
    document.setHtml(html);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString href = fragment.fragment().charFormat().anchorHref();
            // A repeat is dropped whenever it equals the last href recorded, even with unlinked
            // text between them. A link split into several fragments therefore yields one entry,
            // while two different adjacent addresses yield two.
            if (!href.isEmpty() && (markup.hrefs.isEmpty() || markup.hrefs.last() != href))
                markup.hrefs << href;
        }
    }
    // Entities come back decoded here, so a shown "&lt;" means the input "&lt;" was itself escaped
    // to "&amp;lt;".
    markup.text = document.toPlainText();
    return markup;
}

class ProcessUrlsTest : public ::testing::Test
{
protected:
    // Widths below are counted in character cells of the monospaced font, so every case assumes
    // these fonts are present; the check runs before each test.
    void SetUp() override { VELMORA_REQUIRE_PEER(ui_test::fontsLoaded(), "the DejaVu fonts (fonts-dejavu-core)"); }

    // ui_test::cells turns the cell count into pixels, while maxLines is passed through unchanged.
    QString process(const QString& text, int widthCells, int maxLines)
    {
        return toolKit()->processURLs(text, QFontMetrics(ui_test::monospacedFont()), ui_test::cells(widthCells),
                                      maxLines);
    }
};

struct ProcessCase {
    const char* name;
    const char* text;
    int widthCells;
    int maxLines;
    const char* expected;
};

class ProcessUrlsTableTest : public ProcessUrlsTest, public ::testing::WithParamInterface<ProcessCase>
{
};

TEST_P(ProcessUrlsTableTest, WrapsAndLinks)
{
    const ProcessCase& c = GetParam();
    EXPECT_EQ(process(QString::fromUtf8(c.text), c.widthCells, c.maxLines), QString::fromUtf8(c.expected));
}

// Traced: in WidthBreaksWithNewline, "aaaa bbbb " fills the ten cells, so a bare "\n" is inserted,
// whereas a newline in the input becomes " <br />". In ThreeLinesIntoTwo, the second kept line
// ends with " ...<br />". In WordCutOnTheLastLine, "abc de..." is nine cells, inside ten.
// LiteralNlCannotBeRebuilt shows "[nl]" is removed in a single pass, so the "[nl]" it leaves
// behind is not removed again. In AddressInBrackets, the "(" is dropped but the ")" stays in the
// address.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProcessUrlsTableTest,
    ::testing::Values(
        ProcessCase{"PlainWords", "good morning", 40, 3, "good morning"},
        ProcessCase{"WwwWordBetweenPlainWords", "see www.velmora.test now", 40, 3,
                    "see <a href=\"http://www.velmora.test\" target=\"blank\">www.velmora.test</a> now"},
        ProcessCase{"AddressInBrackets", "(http://a.test/x) ok", 40, 3,
                    "<a href=\"http://a.test/x)\" target=\"blank\">http://a.test/x)</a> ok"},
        ProcessCase{"RunsOfBlanksSurvive", "a   b", 40, 3, "a   b"},
        ProcessCase{"LiteralNlIsDropped", "a [nl] b", 40, 3, "a  b"},
        ProcessCase{"LiteralNlCannotBeRebuilt", "a[n[nl]l]b", 40, 3, "a[nl]b"},
        ProcessCase{"NewlineGivesBreak", "a\nb", 40, 3, "a <br />b"},
        ProcessCase{"NoiseCharacterIsNoBreak", "a\xef\xbf\xbf" "b", 40, 3, "ab"},
        ProcessCase{"WidthBreaksWithNewline", "aaaa bbbb cccc", 10, 3, "aaaa bbbb \ncccc"},
        ProcessCase{"ThreeLinesIntoTwo", "a\nb\nc", 40, 2, "a <br />b ...<br />"},
        ProcessCase{"WordCutOnTheLastLine", "abc defghijklmnop qrs", 10, 1, "abc de..."},
        ProcessCase{"ZeroLinesGiveNothing", "a b c", 40, 0, ""},
        ProcessCase{"NegativeLinesGiveNothing", "a b c", 40, -1, ""},
        ProcessCase{"EscapedPlainWords", "1 < 2 & \"x\" 'y'", 40, 3, "1 &lt; 2 &amp; &quot;x&quot; &#39;y&#39;"},
        ProcessCase{"FtpStaysText", "ftp://a.test/x", 40, 3, "ftp://a.test/x"}),
    [](const ::testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

// The address is 60 characters against a 20-cell width, so at least three pieces follow the "go"
// line. Each piece must be exactly one well-formed anchor whose href is the whole address.
TEST_F(ProcessUrlsTest, LongAddressIsSplitAndEveryPieceLinksToTheWhole)
{
    const QString address = QStringLiteral("http://velmora.test/") + QString(40, QLatin1Char('a'));
    const QString out = process(QStringLiteral("go ") + address, 20, 10);

    // Splitting on bare newlines relies on processURLs marking width breaks with "\n", as the
    // table above pins.
    const QStringList lines = out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << out.toStdString();
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("go"));
    QString shown;
    // Starts at 1 to skip the "go" line. Joining the trimmed pieces must rebuild the address with
    // no character lost or doubled.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const Markup piece = readMarkup(lines.at(i));
        ASSERT_TRUE(piece.wellFormed) << lines.at(i).toStdString();
        EXPECT_EQ(piece.elements, QStringList{QStringLiteral("a")}) << lines.at(i).toStdString();
        EXPECT_EQ(piece.hrefs, QStringList{address}) << lines.at(i).toStdString();
        shown += piece.text.trimmed();
    }
    EXPECT_EQ(shown, address);
}

TEST_F(ProcessUrlsTest, NarrowWidthStillEnds)
{
    // Narrower than one character: each line carries one character.
    QString out = process(QStringLiteral("abcdef"), 0, 1000);
    // Removing the inserted breaks must give back exactly the input, so a zero width neither drops
    // a character nor loops without end.
    EXPECT_EQ(out.remove(QLatin1Char('\n')), QStringLiteral("abcdef"));
}

struct HostileCase {
    const char* name;
    const char* text;
    // Link targets as QTextDocument reads them, after entity decoding, in the order the links
    // appear.
    QStringList hrefs;
    const char* shown;
};

class ProcessUrlsHostileTest : public ProcessUrlsTest, public ::testing::WithParamInterface<HostileCase>
{
};

// Whatever the words, the result holds links and breaks only, and each link
// goes to the whole address it came from.
TEST_P(ProcessUrlsHostileTest, AddsNothingButLinks)
{
    const HostileCase& c = GetParam();
    // Eighty cells and three lines leave these short inputs unwrapped and uncut, so only escaping
    // and linking shape the result.
    const QString out = process(QString::fromUtf8(c.text), 80, 3);
    const Markup markup = readMarkup(out);
    // Asserted first, because element and attribute lists from a broken read would be partial.
    ASSERT_TRUE(markup.wellFormed) << out.toStdString();
    for (const QString& element : markup.elements)
        EXPECT_TRUE(element == QLatin1String("a") || element == QLatin1String("br")) << out.toStdString();
    for (const QString& attribute : markup.attributes)
        EXPECT_TRUE(attribute == QLatin1String("href") || attribute == QLatin1String("target")) << out.toStdString();
    EXPECT_EQ(markup.hrefs, c.hrefs) << out.toStdString();
    EXPECT_EQ(markup.text, QString::fromUtf8(c.shown)) << out.toStdString();
}

// Single quotes stay inside the address and come back in the href, so they must be escaped inside
// the attribute. A double quote, "<", "\" or "[" ends the address right there. Tag-like plain text
// comes back as text only, and "&" in a query comes back as "&" once decoded.
INSTANTIATE_TEST_SUITE_P(
    Words, ProcessUrlsHostileTest,
    ::testing::Values(
        HostileCase{"SingleQuotesInAddress", "http://a/'onmouseover='x",
                    {QStringLiteral("http://a/'onmouseover='x")}, "http://a/'onmouseover='x"},
        HostileCase{"DoubleQuoteEndsAddress", "http://a/\"><b>", {QStringLiteral("http://a/")}, "http://a/"},
        HostileCase{"ScriptTagEndsAddress", "http://a/<script>", {QStringLiteral("http://a/")}, "http://a/"},
        HostileCase{"EntityTextStaysText", "www.a.b/&lt;", {QStringLiteral("http://www.a.b/&lt;")}, "www.a.b/&lt;"},
        HostileCase{"BracketsAndBackslashEndAddress", "http://a/\\[x]", {QStringLiteral("http://a/")}, "http://a/"},
        HostileCase{"TagInPlainText", "<img src=x onerror=alert(1)>", {}, "<img src=x onerror=alert(1)>"},
        HostileCase{"ClosingAnchorInPlainText", "</a><a href=\"javascript:x'>y", {}, "</a><a href=\"javascript:x'>y"},
        HostileCase{"AmpersandInQuery", "http://a.test/?x=1&y=2", {QStringLiteral("http://a.test/?x=1&y=2")},
                    "http://a.test/?x=1&y=2"},
        HostileCase{"TwoAddresses", "http://a.test/1 and https://b.test/2",
                    {QStringLiteral("http://a.test/1"), QStringLiteral("https://b.test/2")},
                    "http://a.test/1 and https://b.test/2"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------ cutting to a width

// The cut as the loop over every prefix gives it, the reference for the
// faster search.
QString cutByEveryPrefix(const QString& text, int width, const QFont& font, bool* cut)
{
    // Only the text before the first newline is measured. For empty text, split still gives one
    // empty string, so first() is valid.
    const QString line = text.split(QLatin1Char('\n')).first();
    const QFontMetrics metrics(font);
    // The comparison is strict, so a line exactly as wide as the width counts as not fitting;
    // ExactWidthDoesNotFit depends on this.
    if (metrics.horizontalAdvance(line) < width) {
        *cut = false;
        return line;
    }
    // The "..." is left off when the first four characters alone reach the width. Traced with
    // "abcdefghij" at three cells: "abcd" is four cells, three or more, so there is no suffix.
    // Then "a" (1) fits, keeping ""; "ab" (2) fits, keeping "a"; "abc" (3) does not fit, so the
    // loop stops with "a".
    const QString suffix = metrics.horizontalAdvance(line.left(4)) >= width ? QString() : QStringLiteral("...");
    QString result;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Each test measures one character more than is kept, so the kept text always leaves room
        // for another character. At ten cells with "abcdefghij": "abcdef..." (9) keeps "abcde...",
        // then "abcdefg..." (10) stops the loop.
        if (metrics.horizontalAdvance(line.left(i + 1) + suffix) < width)
            result = line.left(i) + suffix;
        else
            break;
    }
    *cut = true;
    // The flag is true even when nothing fits and the result is empty.
    return result;
}

struct FixedLengthCase {
    const char* name;
    const char* text;
    const char* widthText;  // the width is this text's width...
    int widthExtra;         // ...plus this many pixels
    bool monospaced;
    const char* expected;  // null: only the loop over every prefix decides
    // The expected value of the flag the function writes.
    bool cut;
};

class FixedLengthTest : public ::testing::TestWithParam<FixedLengthCase>
{
protected:
    void SetUp() override { VELMORA_REQUIRE_PEER(ui_test::fontsLoaded(), "the DejaVu fonts (fonts-dejavu-core)"); }
};

TEST_P(FixedLengthTest, CutsTheFirstLineToTheWidth)
{
    const FixedLengthCase& c = GetParam();
    const QFont font = c.monospaced ? ui_test::monospacedFont() : ui_test::proportionalFont();
    // Measuring a sample text makes the width exact for either font; for example, ten "x" in the
    // monospaced font is exactly ten cells.
    const int width = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(c.widthText)) + c.widthExtra;
    const QString text = QString::fromUtf8(c.text);

    // Starting at the opposite of the expected value makes the check fail if the function never
    // writes the flag.
    bool cut = !c.cut;
    const QString result = toolKit()->cutStringToFixedLength(text, width, font, &cut);
    if (c.expected) {
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(cut, c.cut);
    bool referenceCut = false;
    // The overload without a flag must return the same string as the reference; the reference's
    // flag is not checked here.
    EXPECT_EQ(toolKit()->cutStringToFixedLength(text, width, font), cutByEveryPrefix(text, width, font, &referenceCut));
}

// In NarrowerThanOneCharacterAndSuffix, four "i" fit one pixel inside the width, so the suffix is
// kept, yet even "i..." does not fit, giving an empty cut. In NothingFitsAtAll, the width is zero
// and no prefix is under zero. In EmptyText, zero width is under the width, so nothing is cut.
INSTANTIATE_TEST_SUITE_P(
    Texts, FixedLengthTest,
    ::testing::Values(
        FixedLengthCase{"FitsAndKeepsOnlyTheFirstLine", "short\nsecond line", "xxxxxxxxxx", 0, true, "short", false},
        FixedLengthCase{"ExactWidthDoesNotFit", "abcdefghij", "xxxxxxxxxx", 0, true, "abcde...", true},
        FixedLengthCase{"CutKeepsOneCharacterFewer", "abcdefghijklmnopqrstuvwxyz", "xxxxxxxxxx", 0, true,
                        "abcde...", true},
        FixedLengthCase{"NarrowWidthDropsTheSuffix", "abcdefghij", "xxx", 0, true, "a", true},
        FixedLengthCase{"NarrowerThanOneCharacterAndSuffix", "iiiiiiiiiiii", "iiii", 1, false, "", true},
        FixedLengthCase{"NothingFitsAtAll", "abc", "", 0, true, "", true},
        FixedLengthCase{"EmptyText", "", "xx", 0, true, "", false},
        FixedLengthCase{"ProportionalText", "Wide Mammoths and little ideas", "MMMMMMMM", 0, false, nullptr,
                        true}),
    [](const ::testing::TestParamInfo<FixedLengthCase>& info) { return std::string(info.param.name); });

TEST(FixedLengthSearchTest, AgreesWithEveryPrefixAtEveryWidth)
{
    VELMORA_REQUIRE_PEER(ui_test::fontsLoaded(), "the DejaVu fonts (fonts-dejavu-core)");
    const QFont font = ui_test::proportionalFont();
    QString text;
    // The text grows by numbered phrases until it reaches at least 600 characters, mixing wide and
    // narrow letters.
    for (int i = 0; text.size() < 600; ++i)
        text += QStringLiteral("Lorem ipsum %1 WWW iii, ").arg(i);
    // Widths run from 0 to 689 in steps of 13, so 54 widths are compared, checking both the string
    // and the flag.
    for (int width = 0; width < 700; width += 13) {
        bool cut = false;
        bool referenceCut = false;
        const QString expected = cutByEveryPrefix(text, width, font, &referenceCut);
        EXPECT_EQ(toolKit()->cutStringToFixedLength(text, width, font, &cut), expected) << width;
        EXPECT_EQ(cut, referenceCut) << width;
    }
}

struct MultipleLinesCase {
    const char* name;
    const char* text;
    int widthCells;
    int maxLines;
    const char* expected;
    // The line count the function is expected to write.
    int lines;
};

class MultipleLinesTest : public ::testing::TestWithParam<MultipleLinesCase>
{
protected:
    void SetUp() override { VELMORA_REQUIRE_PEER(ui_test::fontsLoaded(), "the DejaVu fonts (fonts-dejavu-core)"); }
};

TEST_P(MultipleLinesTest, BreaksIntoLines)
{
    const MultipleLinesCase& c = GetParam();
    // Starting at -1 makes the check fail if the count is never written.
    int lines = -1;
    EXPECT_EQ(toolKit()->cutStringToMultipleLines(QString::fromUtf8(c.text), ui_test::cells(c.widthCells),
                                                  ui_test::monospacedFont(), c.maxLines, lines),
              QString::fromUtf8(c.expected));
    EXPECT_EQ(lines, c.lines);
    bool multiLine = false;
    // The same call with a bool selects the overload that reports only whether more than one line
    // resulted.
    toolKit()->cutStringToMultipleLines(QString::fromUtf8(c.text), ui_test::cells(c.widthCells),
                                        ui_test::monospacedFont(), c.maxLines, multiLine);
    EXPECT_EQ(multiLine, c.lines > 1);
}

// ZeroLinesLeaveOnlyTheEllipsis and NarrowerThanOneCharacter both give "..." and count one line,
// even though 1000 lines are allowed in the second. This differs from processURLs, which puts one
// character per line at zero width. ShortTailMovesOn pins "a" alone on the first line and "ij" on
// its own last line.
INSTANTIATE_TEST_SUITE_P(
    Texts, MultipleLinesTest,
    ::testing::Values(
        MultipleLinesCase{"Fits", "hello", 10, 3, "hello", 1},
        MultipleLinesCase{"BreaksAtBlanks", "hello world again", 10, 3, "hello\nworld\nagain", 3},
        MultipleLinesCase{"TooManyLinesEndWithEllipsis", "hello world again", 10, 2, "hello\nworld...", 2},
        MultipleLinesCase{"KeepsTheTextsOwnLines", "ab\ncd", 10, 3, "ab\ncd", 2},
        MultipleLinesCase{"ShortTailMovesOn", "a bcdefgh ij", 10, 3, "a\nbcdefgh\nij", 3},
        MultipleLinesCase{"ZeroLinesLeaveOnlyTheEllipsis", "abc", 10, 0, "...", 1},
        MultipleLinesCase{"EmptyText", "", 10, 3, "", 1},
        MultipleLinesCase{"NarrowerThanOneCharacter", "abc", 1, 1000, "...", 1}),
    [](const ::testing::TestParamInfo<MultipleLinesCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- labels

TEST(LabelTest, ShowsTheCutTextPlainWithTheWholeTextAsToolTip)
{
    VELMORA_REQUIRE_PEER(ui_test::fontsLoaded(), "the DejaVu fonts (fonts-dejavu-core)");
    // The markup and the "&" show whether the label treats the name as text or as rich text.
    const QString name = QStringLiteral("<b>Eve</b> & a very long name that cannot fit");
    QLabel label;
    label.setFont(ui_test::monospacedFont());
    // Fourteen cells wide is far less than the name, so cutting is certain.
    label.resize(ui_test::cells(14), 20);
    toolKit()->cutStringToWidgetLength(name, &label);

    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // Pins the cut to elidedText over the contents width minus two pixels.
    EXPECT_EQ(label.text(), toolKit()->elidedText(name, label.contentsRect().width() - 2, label.font()));
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("<b>Eve"))) << label.text().toStdString();
    QTextDocument tip;
    // Parsed as HTML, the tooltip gives back the full name with its markup as text, so the tooltip
    // escapes the name.
    tip.setHtml(label.toolTip());
    EXPECT_EQ(tip.toPlainText(), name);

    // The same label is reused with a two-line limit, and its format and tooltip are checked
    // again.
    toolKit()->cutStringToWidgetMultipleLines(name, &label, 2);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.text().contains(QLatin1Char('\n'))) << label.text().toStdString();
    tip.setHtml(label.toolTip());
    EXPECT_EQ(tip.toPlainText(), name);
}

// ------------------------------------------------------------ last seen

TEST(LastSeenTest, NamesTodayAndYesterdayAndOtherwiseTheDate)
{
    // Times and dates are expected in the system locale's short format, matching what
    // formatDateLastSeen produces.
    const QLocale locale = QLocale::system();
    const QDate today = QDate::currentDate();
    const QTime morning(8, 30);
    const QTime evening(21, 15);
    const QString morningText = locale.toString(morning, QLocale::ShortFormat);
    const QString eveningText = locale.toString(evening, QLocale::ShortFormat);

    // Today and yesterday are named in words; any older date, such as longAgo below, is shown as
    // the locale's short date.
    EXPECT_EQ(toolKit()->formatDateLastSeen(QDateTime(today, morning)),
              QStringLiteral("Last seen: Today ") + morningText);
    EXPECT_EQ(toolKit()->formatDateLastSeen(QDateTime(today.addDays(-1), evening)),
              QStringLiteral("Last seen: Yesterday ") + eveningText);
    const QDate longAgo(2020, 3, 4);
    EXPECT_EQ(toolKit()->formatDateLastSeen(QDateTime(longAgo, evening)),
              QStringLiteral("Last seen: %1 %2").arg(locale.toString(longAgo, QLocale::ShortFormat), eveningText));
}

} // namespace

namespace {

// ------------------------------------------------------- names in a text

struct IsolatedCase {
    const char* label;
    const char16_t* name;
};

// gtest prints parameters through this in failure messages; printing only the label keeps the
// direction marks out of the output.
void PrintTo(const IsolatedCase& c, std::ostream* out)
{
    *out << c.label;
}

class IsolatedNameTest : public ::testing::TestWithParam<IsolatedCase>
{
};

// Whatever marks a name carries, the sentence after it still reads from left
// to right, and the name keeps every letter it had.
TEST_P(IsolatedNameTest, TheRestOfTheSentenceKeepsItsOrder)
{
    const QString name = QString::fromUtf16(GetParam().name);
    const QString tail = QStringLiteral(" from your contact list ?");
    const QString sentence = QStringLiteral("Are you sure you want to remove %1") + tail;
    // The isolated name is placed mid-sentence through arg, and only the tail after it is checked
    // for reading order.
    const QString shown = sentence.arg(DisplayToolKit::isolated(name));
    EXPECT_TRUE(ui_test::tailReadsLeftToRight(shown, tail)) << GetParam().label;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Are you sure you want to remove ")));
    EXPECT_TRUE(shown.endsWith(tail));

    const QString isolated = DisplayToolKit::isolated(name);
    // The result opens with U+2068 (first strong isolate) and closes with U+2069 (pop directional
    // isolate), which keep the name's direction from reaching the tail.
    EXPECT_EQ(isolated.front(), QChar(0x2068));
    EXPECT_EQ(isolated.back(), QChar(0x2069));
    // Only letters are required to survive; control marks may be removed, as the balanced-isolates
    // test shows for a stray U+2069.
    for (const QChar c : name) {
        if (c.isLetter()) {
            EXPECT_TRUE(isolated.contains(c)) << GetParam().label;
        }
    }
    // Under Unicode bidi rules, a paragraph break ends any open isolate, so a newline kept inside
    // the name would let a later override escape the marks.
    EXPECT_FALSE(isolated.contains(QLatin1Char('\n')));
}

// Covers overrides and embeddings, an unclosed isolate, a stray close, line and paragraph
// separators, and leading pop-formatting marks (U+202C).
INSTANTIATE_TEST_SUITE_P(
    Names, IsolatedNameTest,
    ::testing::Values(IsolatedCase{"Plain", u"Bob"},
                      IsolatedCase{"RightToLeftOverride", u"\u202Eevil"},
                      IsolatedCase{"RightToLeftEmbedding", u"\u202Bevil"},
                      IsolatedCase{"HebrewName", u"\u05D3\u05E0\u05D4 12"},
                      IsolatedCase{"ArabicWithOverride", u"\u0633\u0627\u0631\u0629\u202E"},
                      IsolatedCase{"OpenRightToLeftIsolate", u"\u2067evil\u202E"},
                      IsolatedCase{"StrayCloseThenOverride", u"Bob\u2069\u202Eevil"},
                      IsolatedCase{"OverrideAfterALineBreak", u"Bob\n\u202Eevil"},
                      IsolatedCase{"ParagraphSeparator", u"Bob\u2029\u202Eevil"},
                      IsolatedCase{"PopFormattingFirst", u"\u202C\u202C\u202Eevil"}),
    [](const ::testing::TestParamInfo<IsolatedCase>& info) { return std::string(info.param.label); });

// A control case showing that tailReadsLeftToRight does catch an override when the name goes in
// unmarked.
TEST(IsolatedNameTest, WithoutTheMarksAnOverrideTurnsTheRestAround)
{
    // What the check above would see of a name put in as it came.
    const QString tail = QStringLiteral(" from your contact list ?");
    EXPECT_FALSE(ui_test::tailReadsLeftToRight(
        QStringLiteral("Are you sure you want to remove %1").arg(QStringLiteral("\u202Eevil")) + tail, tail));
}

TEST(IsolatedNameTest, BalancedIsolatesOfTheNameStay)
{
    // A balanced inner isolate is kept as it is. A stray close is removed (next line). An unclosed
    // U+2066 gets its own U+2069 before the outer one. An empty name gives just the outer pair.
    EXPECT_EQ(DisplayToolKit::isolated(QStringLiteral("a\u2067b\u2069c")), QStringLiteral("\u2068a\u2067b\u2069c\u2069"));
    EXPECT_EQ(DisplayToolKit::isolated(QStringLiteral("a\u2069b")), QStringLiteral("\u2068ab\u2069"));
    EXPECT_EQ(DisplayToolKit::isolated(QStringLiteral("\u2066a")), QStringLiteral("\u2068\u2066a\u2069\u2069"));
    EXPECT_EQ(DisplayToolKit::isolated(QString()), QStringLiteral("\u2068\u2069"));
}

} // namespace
