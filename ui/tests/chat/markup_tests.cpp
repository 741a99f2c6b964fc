// Message markup as typed parts: emoticons, links and line breaks, what a
// typed tag opener becomes, which words become links and with what address,
// the link-only rich text of tool tips, the emoticon count and the video ids
// of watch links.
#include "transcripttesting.h"

#include <QStringList>

using namespace transcript_test;

namespace {

// The helpers build expected parts through the same TranscriptPart factories the styling uses, so
// the table compares like with like; text and link read UTF-8, so cases can carry letters outside
// ASCII.
TranscriptPart text(const char* value)
{
    return TranscriptPart::text(QString::fromUtf8(value));
}

TranscriptPart link(const char* address, const char* shown)
{
    return TranscriptPart::link(QString::fromUtf8(address), QString::fromUtf8(shown));
}

// Emoticon names are read as Latin-1, which is enough because every name used in the tables is
// plain ASCII.
TranscriptPart emoticon(const char* name)
{
    return TranscriptPart::emoticon(QString::fromLatin1(name));
}

// A line break carries no text, so describe() prints it as the bare word "break".
TranscriptPart lineBreak()
{
    return TranscriptPart::lineBreak();
}

// Flattens the parts into one string, for example "text(a) break text(b) ", so a failing
// comparison prints both whole sequences side by side. A link shows address() then text(), and an
// emoticon shows address(), where the emoticon factory is given its name. An empty list gives an
// empty string, which is what the Empty case compares against.
std::string describe(const TranscriptParts& parts)
{
    std::string out;
    for (const TranscriptPart& part : parts) {
        switch (part.kind()) {
        case TranscriptPart::TEXT:
            out += "text(" + part.text().toStdString() + ") ";
            break;
        case TranscriptPart::LINK:
            out += "link(" + part.address().toStdString() + " | " + part.text().toStdString() + ") ";
            break;
        case TranscriptPart::EMOTICON:
            out += "emoticon(" + part.address().toStdString() + ") ";
            break;
        case TranscriptPart::LINE_BREAK:
            out += "break ";
            break;
        }
    }
    return out;
}

// The name also becomes the gtest case name through the generator at the end of the table, so it
// must stay a plain identifier: letters and digits, with no spaces.
struct MarkupCase
{
    const char* name;
    const char* input;
    TranscriptParts expected;
};

// Without this overload gtest would print a failing parameter as raw bytes; with it, the parameter
// prints as its case name.
void PrintTo(const MarkupCase& markupCase, std::ostream* os)
{
    *os << markupCase.name;
}

class MessageMarkup : public ::testing::TestWithParam<MarkupCase>
{
};

// Runs the full processMessage pipeline on one input and compares the flattened forms of the
// actual and expected parts.
TEST_P(MessageMarkup, GivesTheseParts)
{
    const TranscriptParts parts = styling()->processMessage(QString::fromUtf8(GetParam().input));
    EXPECT_EQ(describe(parts), describe(GetParam().expected));
}

// Worked cases: ":((" is one Crying emoticon, not Sad plus text, because the longest shortcut wins
// at each position; with a space, ":( (" is Sad and then text. "max(" shows that shortcuts match
// inside words ("x(" is Angry). A www word gets an http address while keeping its shown text. A
// typed opener such as "[url=" is removed, even when it only forms after an inner opener is
// removed. Only http(s) words become links; a single quote is encoded as %27, and a double quote
// or angle bracket ends the link.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageMarkup,
    ::testing::Values(
        MarkupCase{"LongestShortcutWins", ":((", {emoticon("Crying")}},
        MarkupCase{"SadThenText", ":( (", {emoticon("Sad"), text(" (")}},
        MarkupCase{"AfraidBeforeConfused", ":-SS", {emoticon("Afraid")}},
        MarkupCase{"HeartbrokenBeforeSad", "=((", {emoticon("Heartbroken")}},
        MarkupCase{"UpperXIsDontTell", ":X", {emoticon("DontTell")}},
        MarkupCase{"LowerXIsKiss", ":x", {emoticon("Kiss")}},
        MarkupCase{"DollarIsBlushing", ":-$", {emoticon("Blushing")}},
        MarkupCase{"QuoteShortcutIsBlushing", ":\">", {emoticon("Blushing")}},
        MarkupCase{"ShortcutInsideAWord", "max(", {text("ma"), emoticon("Angry")}},
        MarkupCase{"WwwGetsHttp", "see www.example.com now",
                   {text("see "), link("http://www.example.com", "www.example.com"), text(" now")}},
        MarkupCase{"WwwInUpperCase", "WWW.EXAMPLE.COM", {link("http://www.example.com", "WWW.EXAMPLE.COM")}},
        MarkupCase{"SchemeInUpperCase", "HTTP://example.com/Path",
                   {link("http://example.com/Path", "http://example.com/Path")}},
        MarkupCase{"ShortcutInsideALinkStaysLink", "http://example.com/:p",
                   {link("http://example.com/:p", "http://example.com/:p")}},
        MarkupCase{"WwwWithSchemeFurtherOnIsText", "www.example.com/?u=http://b.example",
                   {text("www.example.com/?u=http://b.example")}},
        MarkupCase{"EntitiesStayCharacters", "< > & \" '", {text("< > & \" '")}},
        MarkupCase{"LineFeedIsABreak", "a\nb", {text("a"), lineBreak(), text("b")}},
        MarkupCase{"TypedUrlOpenerGoes", "a [url=b] c", {text("a b] c")}},
        MarkupCase{"JoinedUrlOpenerGoesToo", "[ur[url=l=x]", {text("x]")}},
        MarkupCase{"JoinedAcrossKinds", "[emo[url=ticon=Smile]", {text("Smile]")}},
        MarkupCase{"PathAsEmoticonNameIsText", "[emoticon=../x]", {text("../x]")}},
        MarkupCase{"OtherSchemeTagIsText", "[url=httpx://example.com]", {text("httpx://example.com]")}},
        MarkupCase{"TypedNewlineOpenerGoes", "a[newline=]b", {text("a]b")}},
        MarkupCase{"FtpStaysText", "ftp://files.example.com/a", {text("ftp://files.example.com/a")}},
        MarkupCase{"SftpStaysText", "sftp://files.example.com/a", {text("sftp://files.example.com/a")}},
        // The display toolkit takes no word with letters outside ASCII.
        MarkupCase{"WordTheToolkitRefusesStaysText", "http://example.com/caf\u00e9", {text("http://example.com/caf\u00e9")}},
        MarkupCase{"JavascriptWordIsText", "javascript:alert(1)", {text("javascript:alert(1)")}},
        MarkupCase{"DataWordIsText", "data:text/html,<b>x</b>", {text("data:text/html,<b>x</b>")}},
        MarkupCase{"FileWordIsText", "file:///etc/passwd", {text("file:///etc/passwd")}},
        MarkupCase{"SingleQuoteIsEncodedInTheAddress", "http://example.com/a'b",
                   {link("http://example.com/a%27b", "http://example.com/a'b")}},
        MarkupCase{"DoubleQuoteEndsTheLink", "http://example.com/a\"onmouseover=",
                   {link("http://example.com/a", "http://example.com/a"), text("\"onmouseover=")}},
        MarkupCase{"AngleBracketEndsTheLink", "https://example.com/<script>",
                   {link("https://example.com/", "https://example.com/"), text("<script>")}},
        MarkupCase{"PlaceholdersStayText", "{message} {avatar} {deliveryId} %1",
                   {text("{message} {avatar} {deliveryId} %1")}},
        MarkupCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// Every typed opener is gone however it was put together, so the only
// tags are the tagging's own: no picture but the 25, no link but http(s).
TEST(MessageMarkupOpeners, NoTypedTagSurvives)
{
    // The names list is the only set an emoticon part may name; any other address would be a typed
    // picture that got through.
    const QStringList names = styling()->emoticonNames();
    // Each input hides one opener inside another, so removing the inner one joins the outer pieces
    // into a new opener. For example, removing "[newline=" from "[newl[newline=ine=]" leaves
    // "[newl" + "ine=]", which is "[newline=]" again; the checks show that nothing left holds one.
    for (const char* input : {"[[url=url=javascript:x]", "[emoticon[emoticon==../../x]", "[newl[newline=ine=]",
                              "[e[url=moticon=x' onerror='y]", "[url=[url=[url=http://a.example]]]"}) {
        // Inputs are plain ASCII, so Latin-1 reads them exactly.
        for (const TranscriptPart& part : styling()->processMessage(QString::fromLatin1(input))) {
            if (part.kind() == TranscriptPart::EMOTICON)
                EXPECT_TRUE(names.contains(part.address())) << input;
            if (part.kind() == TranscriptPart::LINK)
                EXPECT_TRUE(part.address().startsWith(QLatin1String("http"))) << input;
            // These checks run on every part, whatever its kind, so no opener can survive inside a
            // link's shown text either.
            EXPECT_FALSE(part.text().contains(QLatin1String("[url="))) << input;
            EXPECT_FALSE(part.text().contains(QLatin1String("[emoticon="))) << input;
            EXPECT_FALSE(part.text().contains(QLatin1String("[newline="))) << input;
        }
    }
}

// Pins the size of the emoticon set: 25 names but 110 entries in the shortcut index, so most names
// have several shortcuts. The table shows this, for example ":-$" and ":\">" both reaching
// Blushing.
TEST(MessageMarkupNames, AreTheTwentyFive)
{
    EXPECT_EQ(styling()->emoticonNames().size(), 25);
    EXPECT_EQ(styling()->emoticonIndex().size(), 110);
}

// ----------------------------------------------------------- link-only

struct RichTextCase
{
    // The name doubles as the gtest case name, as in MarkupCase.
    const char* name;
    const char* input;
    const char* expected;
};

class LinkOnlyMarkup : public ::testing::TestWithParam<RichTextCase>
{
};

// processURL returns rich text as one string; converting both sides to std::string makes a
// mismatch print readably.
TEST_P(LinkOnlyMarkup, GivesThisRichText)
{
    EXPECT_EQ(styling()->processURL(QString::fromUtf8(GetParam().input)).toStdString(),
              std::string(GetParam().expected));
}

// Unlike processMessage, processURL turns a typed [emoticon=Name] into an img only for a known
// name and leaves shortcuts as text. It escapes markup into entities, with a single quote as &#39;
// in text but %27 inside an address. It removes typed url openers, including joined ones. It turns
// a typed newline opener into <br />, whereas processMessage reduces "a[newline=]b" to "a]b".
INSTANTIATE_TEST_SUITE_P(
    Table, LinkOnlyMarkup,
    ::testing::Values(
        RichTextCase{"TypedSmileTagIsAPicture", "[emoticon=Smile]", "<img src=\"qrc:/chat/emoticons/Smile.png\">"},
        RichTextCase{"OtherNameIsText", "[emoticon=../x]", "[emoticon=../x]"},
        RichTextCase{"AttributeBreakoutIsText", "[emoticon=x' onerror='y]", "[emoticon=x&#39; onerror=&#39;y]"},
        RichTextCase{"ShortcutsStayText", ":) :(", ":) :("},
        RichTextCase{"Link", "see www.example.com", "see <a href=\"http://www.example.com\" target=\"blank\">www.example.com</a>"},
        RichTextCase{"QuoteInLink", "http://example.com/a'b",
                     "<a href=\"http://example.com/a%27b\" target=\"blank\">http://example.com/a&#39;b</a>"},
        RichTextCase{"Markup", "<b>\"x\" & y</b>", "&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;"},
        RichTextCase{"TypedUrlTagGoes", "[url=javascript:x]", "javascript:x]"},
        RichTextCase{"JoinedUrlTagGoes", "[ur[url=l=javascript:x]", "javascript:x]"},
        RichTextCase{"TypedNewlineIsABreak", "a[newline=]b", "a<br />b"}),
    [](const ::testing::TestParamInfo<RichTextCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ counting

TEST(EmoticonCount, CountsEveryShortcutLinksIncluded)
{
    // Seventeen spaced ":)" shortcuts must count 17, one per shortcut with none merged.
    QString text;
    for (int i = 0; i < 17; ++i)
        text += QStringLiteral(":) ");
    EXPECT_EQ(styling()->countEmoticons(text), 17);
    // Counting looks at the raw text, so the ":p" inside a link counts even though processMessage
    // keeps that word a single link.
    EXPECT_EQ(styling()->countEmoticons(QStringLiteral("http://example.com/:p")), 1);
    // Two, not three: ":((" counts once as Crying, the same longest-match rule the markup table
    // shows.
    EXPECT_EQ(styling()->countEmoticons(QStringLiteral(":(( :-SS")), 2);
    EXPECT_EQ(styling()->countEmoticons(QStringLiteral("plain")), 0);
}

// -------------------------------------------------------------- videos

struct VideoCase
{
    const char* name;
    const char* text;
    // Ids come in order of appearance, and a repeated link keeps its duplicate.
    QStringList expected;
};

class VideoIds : public ::testing::TestWithParam<VideoCase>
{
};

TEST_P(VideoIds, AreThese)
{
    // The result is wrapped in QStringList, so the comparison and failure output use QStringList
    // directly.
    EXPECT_EQ(QStringList(styling()->extractVideoHashes(QString::fromUtf8(GetParam().text))), GetParam().expected);
}

// Worked cases: an id is the first eleven characters after v=, drawn from letters, digits, '_' and
// '-'. Ten is too few, and twelve are cut to eleven. An id broken by another character inside
// those eleven is none, but bad characters after eleven good ones are ignored. The link needs an
// http or https scheme, exactly that host, and exactly the watch path. v= may follow other query
// items, and each link counts.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoIds,
    ::testing::Values(
        VideoCase{"ElevenCharacters", "http://www.youtube.com/watch?v=abcdefghi_-", {"abcdefghi_-"}},
        VideoCase{"TenCharactersAreNoId", "http://www.youtube.com/watch?v=abcdefghij", {}},
        VideoCase{"TwelveAreCut", "http://www.youtube.com/watch?v=abcdefghijkl", {"abcdefghijk"}},
        VideoCase{"ScriptInTheIdIsNoId", "http://www.youtube.com/watch?v='+alert()+'", {}},
        VideoCase{"ScriptAfterElevenGoodOnes", "http://www.youtube.com/watch?v=abcdefghijk'+alert()+'", {"abcdefghijk"}},
        VideoCase{"HttpsCounts", "https://www.youtube.com/watch?feature=x&v=ABCDEFGHIJK", {"ABCDEFGHIJK"}},
        VideoCase{"OtherPathIsNone", "http://www.youtube.com/watchx?v=abcdefghijk", {}},
        VideoCase{"NoQueryIsNone", "http://www.youtube.com/watch", {}},
        VideoCase{"OtherHostIsNone", "http://www.youtube.com.example/watch?v=abcdefghijk", {}},
        VideoCase{"WithoutSchemeIsNone", "www.youtube.com/watch?v=abcdefghijk", {}},
        VideoCase{"TwiceIsTwice", "http://www.youtube.com/watch?v=abcdefghijk and http://www.youtube.com/watch?v=abcdefghijk",
                  {"abcdefghijk", "abcdefghijk"}}),
    [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

// The blocks continue the controller's numbering; the message shows no
// block (there is no player), the link itself stays.
TEST(VideoBlocks, ContinueTheControllersNumbering)
{
    // Controllers supplies the partner and the one-to-one and group chat controllers; this
    // one-to-one controller holds the video numbering the test checks.
    Controllers controllers;
    const QString watch = QStringLiteral("http://www.youtube.com/watch?v=abcdefghijk");
    // The first message takes one block number from the controller, so the second message's blocks
    // start after it.
    styling()->getSytledChatMessage(watch, QDateTime::currentDateTime(), controllers.partner, true, true,
                                    controllers.oneToOne, QString());
    const TranscriptEntry entry = styling()->getSytledChatMessage(
        watch + QStringLiteral(" ") + watch, QDateTime::currentDateTime(), controllers.partner, true, false,
        controllers.oneToOne, QString());
    // Three in all: one from the first message and two from the second, which are numbered 1 and
    // 2.
    EXPECT_EQ(controllers.oneToOne.getVideoHashesCount(), 3);
    const QList<QPair<int, QString>> expected = {{1, QStringLiteral("abcdefghijk")}, {2, QStringLiteral("abcdefghijk")}};
    EXPECT_EQ(entry.videoBlocks(), expected);
    // The vid-markup value exists but is empty, so no player markup is added, while the watch link
    // is still the message's first part.
    EXPECT_TRUE(entry.hasValue(QStringLiteral("vid-markup")));
    EXPECT_TRUE(entry.value(QStringLiteral("vid-markup")).isEmpty());
    EXPECT_EQ(entry.value(QStringLiteral("message")).first().kind(), TranscriptPart::LINK);
}

} // namespace
