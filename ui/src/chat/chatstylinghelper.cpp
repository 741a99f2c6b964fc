/*
 * Turns chat text into transcript parts and builds the transcript entries for messages, system
 * lines, file lines and date separators. Text goes through three string passes that leave bracket
 * tags in it (user-typed tag openers removed, links marked as "[url=...]", emoticon shortcuts as
 * "[emoticon=Name]", line ends as "[newline=]"), and replaceTags then reads the tags back into
 * parts. Link parts made in the link pass are kept by encoded address and reused when the tags are
 * read. The single instance reads its stylesheet, scripts and templates in the constructor, and
 * builds the emoticon index before the shortcut lookup table that is derived from it. Video ids
 * found in a message are appended to the controller's list, and the entry's blocks are numbered by
 * their place in that list.
 */
#include "ui/chat/chatstylinghelper.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "chatsessions/chatroommember.h"
#include "internationalization/internationalization.h"
#include "object_library/jabberid.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace desktop_ui {

// Twelve-hour clock with AM/PM, so 14:05 shows as "02:05 PM".
const QString ChatStylingHelper::CHAT_TIME_FORMAT = QStringLiteral("hh:mm AP");
const QString ChatStylingHelper::VIDEO_SITE_HOST = QStringLiteral("www.youtube.com");

namespace {

// The three tag openers: processMessage strips them from user text first, so that only the passes
// below can create tags.
const QString kEmoticonOpener = QStringLiteral("[emoticon=");
const QString kUrlOpener = QStringLiteral("[url=");
const QString kNewlineOpener = QStringLiteral("[newline=");

// A resource read whole: its bytes up to the first zero byte, one
// character each; empty when it cannot be read.
QString readResource(const QString& path)
{
    // A missing resource gives an empty string, so the template stored under that name is empty
    // rather than absent.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int zero = int(bytes.indexOf('\0'));
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

// Takes the openers out until none is left: removing one can join the text
// around it into a new one ("[ur" + "[url=" + "l=").
QString withoutOpeners(QString text, const QStringList& openers)
{
    bool removed = true;
    while (removed) {
        removed = false;
        for (const QString& opener : openers) {
            if (text.contains(opener)) {
                text.remove(opener);
                removed = true;
            }
        }
    }
    return text;
}

// An address as an attribute value: the quotes and angle brackets that
// QUrl leaves or could leave are percent-encoded as well.
QString encodedAddress(QString address)
{
    // Each replacement adds only '%', digits and letters, so it cannot create another character
    // that would need replacing.
    address.replace(QLatin1Char('\''), QLatin1String("%27"));
    address.replace(QLatin1Char('"'), QLatin1String("%22"));
    address.replace(QLatin1Char('<'), QLatin1String("%3C"));
    address.replace(QLatin1Char('>'), QLatin1String("%3E"));
    return address;
}

QString encodedAddress(const QUrl& url)
{
    return encodedAddress(QString::fromLatin1(url.toEncoded()));
}

// A tag value shown as text: percent-decoded as UTF-8.
QString decodedValue(const QString& value)
{
    // Text without '%' is returned unchanged, so plain addresses are not decoded at all.
    return value.contains(QLatin1Char('%')) ? QUrl::fromPercentEncoding(value.toUtf8()) : value;
}

// One tag: "[", a keyword ("url", "emoticon" or "newline"), "=", a value
// without "]", and "]".
struct Tag
{
    // start is the '[' position; end is one past the ']', so the next search resumes at end.
    int start = -1; // -1: no tag
    int end = 0;
    // keyword is the name without its '=' ("url", "emoticon", "newline"); value may contain '[',
    // because it runs to the first ']' only; whole includes both brackets.
    QStringView keyword;
    QStringView value;
    QStringView whole;
};

// The leftmost tag at or after `from`.
Tag nextTag(QStringView text, int from)
{
    static const QString keywords[] = {QStringLiteral("url="), QStringLiteral("emoticon="), QStringLiteral("newline=")};
    // Every '[' is tried in turn, so "[[url=a]" gives a tag that starts at index 1. For
    // "x[url=a]y" the result is start 1, value "a" and end 8.
    for (int at = int(text.indexOf(QLatin1Char('['), from)); at >= 0; at = int(text.indexOf(QLatin1Char('['), at + 1))) {
        const QStringView rest = text.mid(at + 1);
        for (const QString& keyword : keywords) {
            if (!rest.startsWith(keyword))
                continue;
            const int valueStart = at + 1 + int(keyword.size());
            const int close = int(text.indexOf(QLatin1Char(']'), valueStart));
            // If no ']' follows this value, none follows any later '[' either, so the search can
            // stop here.
            if (close < 0)
                return Tag(); // no "]" further on: no tag at all
            Tag tag;
            tag.start = at;
            tag.end = close + 1;
            tag.keyword = QStringView(keyword).chopped(1);
            tag.value = text.mid(valueStart, close - valueStart);
            tag.whole = text.mid(at, tag.end - at);
            return tag;
        }
    }
    return Tag();
}

// Whether a text starts with an ASCII word in any case; quick for ASCII,
// and for other characters as QString compares without regard to case.
bool startsWithIgnoringCase(QStringView text, QLatin1String start)
{
    if (text.size() < start.size())
        return false;
    for (int i = 0; i < start.size(); ++i) {
        // The text's ASCII capitals are lowered one at a time and compared with start, which is
        // assumed to be lower case, as every caller's start is.
        char16_t c = text.at(i).unicode();
        if (c >= 128)
            return text.startsWith(start, Qt::CaseInsensitive);
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(uchar(start.at(i).toLatin1())))
            return false;
    }
    return true;
}

const QRegularExpression& videoIdPattern()
{
    // Exactly eleven letters, digits, '_' or '-'; anything shorter or longer does not match.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern;
}

} // namespace

ChatStylingHelper* ChatStylingHelper::getInstance()
{
    // Made once, on the first call (a function-local static is guarded).
    static ChatStylingHelper instance;
    return &instance;
}

// Templates are keyed by name: the system line, the date separator and each message template
// index, each read from "<name>.html" in the style folder.
ChatStylingHelper::ChatStylingHelper()
{
    const QString folder = QStringLiteral(":/chat/chatstyles/");
    m_styleSheet = readResource(folder + QStringLiteral("chatstylesheet.css"));
    m_videoScripts = readResource(QStringLiteral(":/chat/scripts/video.js"));
    for (const QString& name : {TranscriptEntry::systemTemplateName(), TranscriptEntry::dateSeparatorTemplateName()})
        m_templates.insert(name, readResource(folder + name + QStringLiteral(".html")));
    for (int index = 0; index < TranscriptEntry::MESSAGE_TEMPLATE_COUNT; ++index) {
        const QString name = TranscriptEntry::messageTemplateName(index);
        m_templates.insert(name, readResource(folder + name + QStringLiteral(".html")));
    }
    m_videoTemplate = readResource(folder + QStringLiteral("videomarkup.html"));
    // Must run before initializeRegex, whose head table is built from the index filled here.
    initializeEmoticonIndex();
    initializeRegex();
}

QVariantMap ChatStylingHelper::getTemplates() const
{
    // Each value is stored in the map as a QString of the template's text.
    QVariantMap templates;
    for (auto it = m_templates.cbegin(); it != m_templates.cend(); ++it)
        templates.insert(it.key(), it.value());
    return templates;
}

void ChatStylingHelper::initializeEmoticonIndex()
{
    const QList<QPair<QString, QStringList>> emoticons = {
        {QStringLiteral("Evil"), {">:D", ">)", ">D", "}:-)", "]:)", ">:)"}},
        {QStringLiteral("Smile"), {":)", ":=)", "=)", ":-)"}},
        {QStringLiteral("Wink"), {";)", ";-)", ";^)"}},
        {QStringLiteral("Laugh"), {":D", ":=D", ":=d", "=D", ":-D", ":d", ":-d"}},
        {QStringLiteral("Sad"), {":(", ":=(", ":-(", "=("}},
        {QStringLiteral("Tongue"), {":P", ":=P", ":=p", ":-P", "=P", "=p", ":p", ":-p"}},
        {QStringLiteral("Angry"), {":@", ":-@", ":=@", "x-(", "X-(", "x=(", "X=(", "x(", "X(", ">(", ">:O"}},
        {QStringLiteral("Confused"), {":S", ":s", ":-S", ":-s", ":=S", ":=s"}},
        {QStringLiteral("Crying"), {":'(", ";(", ";-(", ";=(", ":(("}},
        {QStringLiteral("Surprised"), {":O", ":o", "=-O", ":-O", ":-o", ":=O", ":=o"}},
        {QStringLiteral("Speechless"), {":|", ":=|", ":-|"}},
        {QStringLiteral("Kiss"), {":x", ":*", ":-*", "(K)", "(k)", ":-{}"}},
        {QStringLiteral("Devil"), {"(6)", "]:->", "(devil)"}},
        {QStringLiteral("Angel"), {"O:-)", "(A)", "(a)", "(angel)"}},
        {QStringLiteral("Tired"), {"(:|", "|-)", "(yawn)", "*TIRED*"}},
        {QStringLiteral("Sick"), {":-&", ":-!", "+o(", "(puke)"}},
        {QStringLiteral("Love"), {"<3", "(L)", "(l)", "*IN LOVE*"}},
        {QStringLiteral("Heartbroken"), {"=((", "(U)", "(u)", "</3"}},
        {QStringLiteral("DontTell"), {":X", ":-#", ":-X"}},
        {QStringLiteral("Sweat"), {"#:-S", "(sweat)", "(whew)"}},
        {QStringLiteral("Blushing"), {":-$", ":$", ":\">", ":-["}},
        {QStringLiteral("Flower"), {"@};-", "@}-->--", "(F)", "(f)"}},
        {QStringLiteral("Sleeping"), {"I-)"}},
        {QStringLiteral("Afraid"), {":-SS"}},
        {QStringLiteral("Jawdropper"), {"8[]"}},
    };
    // The index maps each shortcut to its emoticon name, and m_emoticonNames holds the names that
    // replaceTags accepts.
    for (const auto& emoticon : emoticons) {
        m_emoticonNames.insert(emoticon.first);
        for (const QString& shortcut : emoticon.second)
            m_emoticonIndex.insert(shortcut, emoticon.first);
    }
}

void ChatStylingHelper::initializeRegex()
{
    // The link characters: ASCII letters and digits and these, compared
    // without regard to case as the rest of a link is.
    m_linkCharacters = QVector<bool>(128, false);
    // Entries 0–127 start false, then ASCII letters, digits and the listed punctuation are set
    // true; this is the set nextLink lets a link run through.
    for (ushort c = 0; c < 128; ++c)
        m_linkCharacters[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    for (const char c : QByteArrayLiteral("~#$-_.+!*'(),;/?:@=&"))
        if (c)
            m_linkCharacters[uchar(c)] = true;
    const QString others = QStringLiteral("\u00F1\u00E1\u00E9\u00ED\u00F3\u00FA\u00CB\u009C");
    // Non-ASCII link characters are checked by a linear search through this string, in upper- and
    // lower-case forms as well.
    m_otherLinkCharacters = others + others.toUpper() + others.toLower();

    // The longest shortcut wins at a position: the shortcuts of each head
    // are tried longest first.
    m_shortcutsByHead = QVector<QList<QPair<QString, QString>>>(128 * 128);
    // Shortcuts are bucketed by their first two characters at index first*128+second; only
    // shortcuts of two or more ASCII-headed characters are placed, and every listed shortcut
    // qualifies.
    for (auto it = m_emoticonIndex.cbegin(); it != m_emoticonIndex.cend(); ++it) {
        const QString& shortcut = it.key();
        if (shortcut.size() >= 2 && shortcut.at(0).unicode() < 128 && shortcut.at(1).unicode() < 128)
            m_shortcutsByHead[shortcut.at(0).unicode() * 128 + shortcut.at(1).unicode()].append({shortcut, it.value()});
    }
    // Sorting longest first makes ":((" (Crying) win over ":(" (Sad), and ":-SS" over ":-S", at
    // the same position. Two different shortcuts of equal length cannot both match at one
    // position, so their order does not matter.
    for (auto& shortcuts : m_shortcutsByHead)
        std::stable_sort(shortcuts.begin(), shortcuts.end(),
                         [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) {
                             return a.first.size() > b.first.size();
                         });
}

QStringList ChatStylingHelper::emoticonNames() const
{
    // Names come in the index's iteration order, each once, and only names that have at least one
    // shortcut.
    QStringList names;
    for (const QString& name : m_emoticonIndex)
        if (!names.contains(name))
            names << name;
    return names;
}

QString ChatStylingHelper::timeText(const QDateTime& time)
{
    // An invalid time gives an empty string rather than a formatted placeholder.
    return time.isValid() ? time.time().toString(CHAT_TIME_FORMAT) : QString();
}

// ------------------------------------------------------------------ markup

bool ChatStylingHelper::isAcceptedLink(const QString& word)
{
    // The scheme or "www." in lower case: the toolkit compares them as
    // written, and a scheme means the same in any case.
    const int schemeEnd = int(word.indexOf(QLatin1String("://")));
    const int prefixLength = word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? 4
                             : schemeEnd > 0                                            ? schemeEnd + 3
                                                                                        : 0;
    const QString prefix = word.left(prefixLength);
    const QString lowerPrefix = prefix.toLower();
    if (lowerPrefix == prefix)
        return DisplayToolKit::getInstance()->isURL(word);
    QString lowered = word;
    lowered.replace(0, prefixLength, lowerPrefix);
    return DisplayToolKit::getInstance()->isURL(lowered);
}

bool ChatStylingHelper::isLinkCharacter(QChar c) const
{
    const ushort code = c.unicode();
    return code < 128 ? m_linkCharacters.at(code) : m_otherLinkCharacters.contains(c);
}

QPair<int, int> ChatStylingHelper::nextLink(const QString& text, int from) const
{
    // The link expression: a link starts with one of these, in any case,
    // and goes on with one or more link characters, as many as there are.
    static const QLatin1String starts[] = {QLatin1String("http://"), QLatin1String("https://"),
                                           QLatin1String("ftp://"), QLatin1String("sftp://"), QLatin1String("www.")};
    const QStringView view(text);
    for (int at = from; at < view.size(); ++at) {
        // OR-ing with 0x20 lowers ASCII capitals, so 'H' and 'h' both pass this quick filter for
        // the start letters of the link prefixes.
        const char16_t first = view.at(at).unicode() | 0x20; // ASCII letters in lower case
        if (first != u'h' && first != u'f' && first != u's' && first != u'w')
            continue;
        if (view.at(at).unicode() >= 128)
            continue;
        const QStringView rest = view.mid(at);
        for (const QLatin1String& start : starts) {
            if (!startsWithIgnoringCase(rest, start))
                continue;
            int end = at + int(start.size());
            while (end < view.size() && isLinkCharacter(view.at(end)))
                ++end;
            // A prefix with no link characters after it is not a link; the other prefixes are
            // tried, then the next position.
            if (end > at + start.size())
                return {at, end - at};
        }
    }
    // A length of zero means no link was found; callers stop on it.
    return {int(text.size()), 0};
}

QString ChatStylingHelper::tagURLs(QString text) const
{
    return tagURLs(text, nullptr);
}

QString ChatStylingHelper::tagURLs(const QString& text, LinkParts* made) const
{
    QString out;
    out.reserve(text.size() + 64);
    int from = 0;
    while (from < text.size()) {
        const QPair<int, int> found = nextLink(text, from);
        if (found.second == 0)
            break;
        const QString word = text.mid(found.first, found.second);
        const QUrl url(word, QUrl::TolerantMode);
        // The break leaves from where it was, so the tail appended after the loop is copied
        // unchanged, with this word and all later links in it.
        if (!url.isValid())
            break; // this link and every later one stay text
        const int end = found.first + found.second;
        // A word the toolkit rejects is copied as text, and the search resumes after it.
        if (!isAcceptedLink(word)) {
            out += QStringView(text).mid(from, end - from);
            from = end;
            continue;
        }
        const QString value = QString::fromLatin1(url.toEncoded());
        // The first part made for an encoded address is kept; later occurrences of the same
        // address reuse it.
        if (made && !made->contains(value)) {
            const QString scheme = url.scheme();
            made->insert(value, scheme == QLatin1String("http") || scheme == QLatin1String("https")
                                    ? TranscriptPart::link(encodedAddress(value), decodedValue(value))
                                    : linkPartOf(value));
        }
        out += QStringView(text).mid(from, found.first - from);
        // The tag holds the QUrl-encoded form of the word, and replaceTags looks that value up in
        // made.
        out += kUrlOpener + value + QLatin1Char(']');
        from = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

QPair<int, int> ChatStylingHelper::nextEmoticon(QStringView text, int from) const
{
    // Stops one short of the end, since every shortcut in the table has at least two characters.
    for (int at = from; at + 1 < text.size(); ++at) {
        const ushort first = text.at(at).unicode();
        const ushort second = text.at(at + 1).unicode();
        if (first >= 128 || second >= 128)
            continue;
        for (const auto& shortcut : m_shortcutsByHead.at(first * 128 + second)) {
            // At the leftmost position with any match, the longest shortcut there wins, because
            // the bucket is sorted longest first.
            if (text.mid(at).startsWith(shortcut.first))
                return {at, int(shortcut.first.size())};
        }
    }
    return {int(text.size()), 0};
}

void ChatStylingHelper::appendEmoticonsTagged(QString& out, QStringView text) const
{
    int from = 0;
    for (QPair<int, int> found = nextEmoticon(text, 0); found.second > 0; found = nextEmoticon(text, from)) {
        out += text.mid(from, found.first - from);
        out += kEmoticonOpener;
        const QStringView shortcut = text.mid(found.first, found.second);
        // The name is looked up again by exact match in the same bucket that nextEmoticon used, so
        // a match found there always has a name.
        for (const auto& known : m_shortcutsByHead.at(shortcut.at(0).unicode() * 128 + shortcut.at(1).unicode())) {
            if (known.first == shortcut) {
                out += known.second;
                break;
            }
        }
        out += QLatin1Char(']');
        from = found.first + found.second;
    }
    out += text.mid(from);
}

QString ChatStylingHelper::tagEmoticonsInSubstring(const QString& text) const
{
    QString out;
    appendEmoticonsTagged(out, text);
    return out;
}

QString ChatStylingHelper::tagEmoticons(const QString& text) const
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    int from = 0;
    const QStringView view(text);
    // Only the text between tags is searched, and each tag is copied whole, so shortcuts inside
    // "[url=...]" values are left alone and no match can span a tag.
    for (Tag tag = nextTag(text, 0); tag.start >= 0; tag = nextTag(text, from)) {
        appendEmoticonsTagged(out, view.mid(from, tag.start - from));
        out += tag.whole;
        from = tag.end;
    }
    appendEmoticonsTagged(out, view.mid(from));
    return out;
}

TranscriptPart ChatStylingHelper::linkPartOf(const QString& value)
{
    QString address = value;
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return TranscriptPart::link(encodedAddress(url), decodedValue(value));
    // Schemes other than http and https, and values that do not form a valid URL, become plain
    // text in QUrl's display form.
    return TranscriptPart::text(url.toString());
}

TranscriptParts ChatStylingHelper::replaceTags(const QString& text) const
{
    return replaceTags(text, nullptr);
}

TranscriptParts ChatStylingHelper::replaceTags(const QString& text, const LinkParts* made) const
{
    TranscriptParts parts;
    int from = 0;
    for (Tag tag = nextTag(text, 0); tag.start >= 0; tag = nextTag(text, from)) {
        // Text between tags, which may be empty, is passed to appendPart as is.
        appendPart(parts, TranscriptPart::text(text.mid(from, tag.start - from)));
        from = tag.end;
        if (tag.keyword == QLatin1String("newline")) {
            appendPart(parts, TranscriptPart::lineBreak());
        } else if (tag.keyword == QLatin1String("emoticon")) {
            // Only a picture the system has; anything else stays text.
            const QString name = tag.value.toString();
            if (m_emoticonNames.contains(name))
                appendPart(parts, TranscriptPart::emoticon(name));
            else
                appendPart(parts, TranscriptPart::text(tag.whole.toString()));
        } else {
            const QString value = tag.value.toString();
            // Without made, or when the address is not in it, the part is rebuilt from the tag's
            // value by linkPartOf.
            const auto known = made ? made->constFind(value) : LinkParts::const_iterator();
            appendPart(parts, made && known != made->constEnd() ? *known : linkPartOf(value));
        }
    }
    appendPart(parts, TranscriptPart::text(text.mid(from)));
    return parts;
}

TranscriptParts ChatStylingHelper::processMessage(QString text) const
{
    text = withoutOpeners(text, {kEmoticonOpener, kUrlOpener, kNewlineOpener});
    LinkParts links;
    // Links are tagged before emoticons, so the emoticon pass skips over link text.
    text = tagURLs(text, &links);
    text = tagEmoticons(text);
    text.replace(QLatin1Char('\n'), kNewlineOpener + QLatin1Char(']'));
    return replaceTags(text, &links);
}

QString ChatStylingHelper::processURL(QString text) const
{
    // Only the link opener is stripped and only links are tagged, and the parts are returned as
    // HTML rather than as parts.
    text = withoutOpeners(text, {kUrlOpener});
    LinkParts links;
    text = tagURLs(text, &links);
    return htmlOf(replaceTags(text, &links));
}

int ChatStylingHelper::countEmoticons(const QString& text) const
{
    int count = 0;
    // Matches are counted left to right without overlap, as the tagging pass finds them, but over
    // the raw text, including any inside links. For example, ":):(" counts 2.
    for (QPair<int, int> found = nextEmoticon(text, 0); found.second > 0;
         found = nextEmoticon(text, found.first + found.second))
        ++count;
    return count;
}

// ------------------------------------------------------------------ videos

QList<QString> ChatStylingHelper::extractVideoHashes(const QString& text) const
{
    QList<QString> ids;
    // Links are found by the same scanner as in tagURLs; every link is checked, even after one
    // that is invalid.
    for (QPair<int, int> found = nextLink(text, 0); found.second > 0;
         found = nextLink(text, found.first + found.second)) {
        const QUrl url(text.mid(found.first, found.second), QUrl::TolerantMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host() != VIDEO_SITE_HOST || url.path() != QLatin1String("/watch") || !url.hasQuery())
            continue;
        // The first eleven characters of the decoded "v" value are taken: "v=abcdefghijkXYZ" gives
        // "abcdefghijk", while a shorter or missing value fails the pattern and is skipped.
        const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded).left(11);
        if (videoIdPattern().match(id).hasMatch())
            ids.append(id);
    }
    return ids;
}

void ChatStylingHelper::replaceVideos(TranscriptEntry& entry, const int& start, const QList<QString>& ids) const
{
    // The blocks keep the controller's numbering. The page has no player
    // and fetches no description, so a block shows nothing and the
    // placeholder goes.
    QList<QPair<int, QString>> blocks;
    // Block numbers start at start + 1, so they match the positions the ids are given in the
    // controller's list.
    for (int i = 0; i < ids.size(); ++i)
        blocks.append({start + 1 + i, ids.at(i)});
    entry.setVideoBlocks(blocks);
    entry.setValue(QStringLiteral("vid-markup"), TranscriptParts());
}

// ----------------------------------------------------------------- entries

QString ChatStylingHelper::avatarKey(const QString& jid)
{
    // An empty JID gives "avatar_.png", the key used for senders without one.
    return QStringLiteral("avatar_") + jid + QStringLiteral(".png");
}

QString ChatStylingHelper::avatarKeyOf(const std::shared_ptr<chatsessions::ChatRoomMember>& sender, bool oneToOne)
{
    const auto jid = sender ? sender->getJabberId() : nullptr;
    if (!jid)
        return avatarKey(QString());
    // One-to-one sessions use the bare JID and rooms use the member's full JID, so room members
    // with the same bare JID keep separate pictures.
    return avatarKey(oneToOne ? jid->getBareJabberId() : jid->toString());
}

QString ChatStylingHelper::ownAvatarKey()
{
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    const auto jid = user ? user->getJabberId() : nullptr;
    // Empty when there is no current user or the user has no JID; replaceUserData then falls back
    // to the sender's key.
    return jid ? avatarKey(jid->getBareJabberId()) : QString();
}

QString ChatStylingHelper::avatarAddress(const QString& key)
{
    return QStringLiteral("avatar:") + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

void ChatStylingHelper::replaceUserData(TranscriptEntry& entry, std::shared_ptr<chatsessions::ChatRoomMember> sender)
{
    // The nickname goes through the same processing as a message, so links and emoticon shortcuts
    // in it become parts.
    const TranscriptParts name = processMessage(sender ? sender->getNickName() : QString());
    entry.setValue(QStringLiteral("user"), name);

    // Translated once, on the first use.
    static const QString says = QCoreApplication::translate("ChatDialogMessageWidgetClass", "%0 says:");
    TranscriptParts saysParts;
    // The name is put between the pieces, once at each "%0": "%0 says:" splits into "" and "
    // says:", giving an empty text part, the name, then " says:".
    const QStringList pieces = says.split(QStringLiteral("%0"));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            appendParts(saysParts, name);
        appendPart(saysParts, TranscriptPart::text(pieces.at(i)));
    }
    entry.setValue(QStringLiteral("usersays"), saysParts);

    // The avatar value is set only when the entry's template has the placeholder.
    if (getTemplate(entry.templateName()).contains(QLatin1String("{avatar}"))) {
        // One's own messages show one's own picture, kept under one's bare
        // JID in every window: in a room the sender is one's occupant
        // address, which no picture is stored under.
        QString key = entry.isIncoming() ? QString() : ownAvatarKey();
        if (key.isEmpty())
            key = avatarKeyOf(sender, entry.isOneToOne());
        entry.setValue(QStringLiteral("avatar"), avatarAddress(key));
    }
}

void ChatStylingHelper::replaceSystemBubbleClass(TranscriptEntry& entry)
{
    entry.setSwitchesBubbleClass(true);
}

TranscriptEntry ChatStylingHelper::getSytledChatMessage(QString message, QDateTime time,
                                                         std::shared_ptr<chatsessions::ChatRoomMember> sender,
                                                         bool incoming, bool newBubble,
                                                         ChatDialogMessageWidgetController& controller,
                                                         QString deliveryId)
{
    // Video ids are taken from the raw text, before the tag passes change it.
    const QList<QString> ids = extractVideoHashes(message);
    const TranscriptParts parts = processMessage(message);
    // The template index is 4 for a new bubble, plus 2 for incoming, plus 1 for a one-to-one
    // session, in the range 0–7. For example, a new incoming bubble in a room gives 6.
    TranscriptEntry entry = TranscriptEntry::message((newBubble ? 4 : 0) + (incoming ? 2 : 0)
                                                     + (controller.isSimpleChatSession() ? 1 : 0));
    entry.setValue(QStringLiteral("time"), timeText(time));
    entry.setValue(QStringLiteral("message"), parts);
    replaceUserData(entry, sender);
    // An empty id leaves the placeholder standing.
    if (!deliveryId.isEmpty())
        entry.setValue(QStringLiteral("deliveryId"), deliveryId);
    if (ids.isEmpty()) {
        entry.setValue(QStringLiteral("vid-markup"), TranscriptParts());
    } else {
        // With two ids already listed, start is 1 and three new ids get blocks 2, 3 and 4, the
        // positions they are appended at.
        const int start = controller.getVideoHashesCount() - 1;
        controller.appendVideoHashes(ids);
        replaceVideos(entry, start, ids);
    }
    return entry;
}

TranscriptEntry ChatStylingHelper::getStyledNormalMessage(QString message, QDateTime time,
                                                           std::shared_ptr<chatsessions::ChatRoomMember> sender)
{
    // Index 7 is the same one a new incoming bubble gets in a one-to-one session; no video ids are
    // recorded for this entry.
    TranscriptEntry entry = TranscriptEntry::message(7);
    entry.setValue(QStringLiteral("time"), timeText(time));
    entry.setValue(QStringLiteral("message"), processMessage(message));
    entry.setValue(QStringLiteral("vid-markup"), TranscriptParts());
    replaceUserData(entry, sender);
    return entry;
}

TranscriptEntry ChatStylingHelper::getStyledSystemMessage(QString message, QDateTime time, bool wallpaper)
{
    TranscriptEntry entry = TranscriptEntry::systemLine();
    entry.setValue(QStringLiteral("time"), timeText(time));
    entry.setValue(QStringLiteral("message"), processMessage(message));
    if (wallpaper)
        replaceSystemBubbleClass(entry);
    return entry;
}

TranscriptEntry ChatStylingHelper::getStyledFileMessage(TranscriptParts message, QDateTime time, bool wallpaper,
                                                         QString id)
{
    TranscriptEntry entry = TranscriptEntry::fileLine(id);
    // The file line's parts are used as given, without the tag passes.
    entry.setValue(QStringLiteral("message"), message);
    entry.setValue(QStringLiteral("time"), timeText(time));
    if (wallpaper)
        replaceSystemBubbleClass(entry);
    return entry;
}

TranscriptEntry ChatStylingHelper::getStyledDateSeparatorMessage(QDate date, bool wallpaper)
{
    TranscriptEntry entry = TranscriptEntry::dateSeparator();
    entry.setValue(QStringLiteral("message"), internationalization::International::getInstance()->getStringDateLong(
                                                  date.isValid() ? date : QDate::currentDate()));
    if (wallpaper)
        replaceSystemBubbleClass(entry);
    return entry;
}

} // namespace desktop_ui
