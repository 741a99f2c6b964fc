#include "ui/chat/chatstylinghelper.h"

#include "chatsessions/chatroommember.h"
#include "internationalization/internationalization.h"
#include "object_library/jabberid.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace desktop_ui {

const QString ChatStylingHelper::CHAT_TIME_FORMAT = QStringLiteral("hh:mm AP");
const QString ChatStylingHelper::VIDEO_SITE_HOST = QStringLiteral("www.youtube.com");

namespace {

const QString kEmoticonOpener = QStringLiteral("[emoticon=");
const QString kUrlOpener = QStringLiteral("[url=");
const QString kNewlineOpener = QStringLiteral("[newline=");

// A resource read whole: its bytes up to the first zero byte, one
// character each; empty when it cannot be read.
QString readResource(const QString& path)
{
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
QString encodedAddress(const QUrl& url)
{
    QString address = QString::fromLatin1(url.toEncoded());
    address.replace(QLatin1Char('\''), QLatin1String("%27"));
    address.replace(QLatin1Char('"'), QLatin1String("%22"));
    address.replace(QLatin1Char('<'), QLatin1String("%3C"));
    address.replace(QLatin1Char('>'), QLatin1String("%3E"));
    return address;
}

const QRegularExpression& videoIdPattern()
{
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
    initializeEmoticonIndex();
    initializeRegex();
}

QVariantMap ChatStylingHelper::getTemplates() const
{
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
    for (const auto& emoticon : emoticons) {
        m_emoticonNames.insert(emoticon.first);
        for (const QString& shortcut : emoticon.second)
            m_emoticonIndex.insert(shortcut, emoticon.first);
    }
}

void ChatStylingHelper::initializeRegex()
{
    // The link characters besides ASCII letters and digits, each literal.
    const QString linkCharacters = QStringLiteral("\u00F1\u00E1\u00E9\u00ED\u00F3\u00FA~\u00CB\u009C#$-_.+!*'(),;/?:@=&");
    m_linkExpression = QRegularExpression(
        QStringLiteral("(?:http://|https://|ftp://|sftp://|www\\.)[A-Za-z0-9")
            + QRegularExpression::escape(linkCharacters) + QStringLiteral("]+"),
        QRegularExpression::CaseInsensitiveOption);
    m_tagExpression = QRegularExpression(QStringLiteral("\\[(url|emoticon|newline)=([^\\]]*)\\]"));

    // The longest shortcut wins at a position: alternatives are tried in
    // order, so the longer ones go first.
    QStringList shortcuts = m_emoticonIndex.keys();
    std::stable_sort(shortcuts.begin(), shortcuts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString& shortcut : shortcuts)
        alternatives << QRegularExpression::escape(shortcut);
    m_emoticonExpression = QRegularExpression(QStringLiteral("(") + alternatives.join(QLatin1Char('|'))
                                              + QStringLiteral(")"));
    m_linkExpression.optimize();
    m_tagExpression.optimize();
    m_emoticonExpression.optimize();
}

QStringList ChatStylingHelper::emoticonNames() const
{
    QStringList names;
    for (const QString& name : m_emoticonIndex)
        if (!names.contains(name))
            names << name;
    return names;
}

QString ChatStylingHelper::timeText(const QDateTime& time)
{
    return time.isValid() ? time.time().toString(CHAT_TIME_FORMAT) : QString();
}

// ------------------------------------------------------------------ markup

bool ChatStylingHelper::isAcceptedLink(const QString& word)
{
    // The scheme or "www." in lower case: the toolkit compares them as
    // written, and a scheme means the same in any case.
    QString lowered = word;
    const int schemeEnd = int(word.indexOf(QLatin1String("://")));
    const int prefixLength = word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? 4
                             : schemeEnd > 0                                            ? schemeEnd + 3
                                                                                        : 0;
    lowered.replace(0, prefixLength, word.left(prefixLength).toLower());
    return DisplayToolKit::getInstance()->isURL(lowered);
}

QString ChatStylingHelper::tagURLs(QString text) const
{
    int from = 0;
    while (from < text.size()) {
        const QRegularExpressionMatch match = m_linkExpression.match(text, from);
        if (!match.hasMatch())
            break;
        const QString word = match.captured(0);
        const QUrl url(word, QUrl::TolerantMode);
        if (!url.isValid())
            break; // this link and every later one stay text
        if (!isAcceptedLink(word)) {
            from = int(match.capturedEnd());
            continue;
        }
        const QString tag = kUrlOpener + QString::fromLatin1(url.toEncoded()) + QLatin1Char(']');
        text.replace(match.capturedStart(), match.capturedLength(), tag);
        from = int(match.capturedStart()) + int(tag.size());
    }
    return text;
}

QString ChatStylingHelper::tagEmoticonsInSubstring(const QString& text) const
{
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator it = m_emoticonExpression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(from, match.capturedStart() - from);
        out += kEmoticonOpener + m_emoticonIndex.value(match.captured(1)) + QLatin1Char(']');
        from = int(match.capturedEnd());
    }
    out += text.mid(from);
    return out;
}

QString ChatStylingHelper::tagEmoticons(const QString& text) const
{
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator it = m_tagExpression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += tagEmoticonsInSubstring(text.mid(from, match.capturedStart() - from));
        out += match.captured(0);
        from = int(match.capturedEnd());
    }
    out += tagEmoticonsInSubstring(text.mid(from));
    return out;
}

TranscriptParts ChatStylingHelper::replaceTags(const QString& text) const
{
    TranscriptParts parts;
    int from = 0;
    QRegularExpressionMatchIterator it = m_tagExpression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        appendPart(parts, TranscriptPart::text(text.mid(from, match.capturedStart() - from)));
        from = int(match.capturedEnd());
        const QString keyword = match.captured(1);
        const QString value = match.captured(2);
        if (keyword == QLatin1String("newline")) {
            appendPart(parts, TranscriptPart::lineBreak());
        } else if (keyword == QLatin1String("emoticon")) {
            // Only a picture the system has; anything else stays text.
            if (m_emoticonNames.contains(value))
                appendPart(parts, TranscriptPart::emoticon(value));
            else
                appendPart(parts, TranscriptPart::text(match.captured(0)));
        } else {
            QString address = value;
            if (!address.contains(QLatin1String("://")))
                address.prepend(QLatin1String("http://"));
            const QUrl url(address, QUrl::TolerantMode);
            const QString scheme = url.scheme();
            if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                appendPart(parts, TranscriptPart::link(encodedAddress(url),
                                                       QUrl::fromPercentEncoding(value.toUtf8())));
            else
                appendPart(parts, TranscriptPart::text(url.toString()));
        }
    }
    appendPart(parts, TranscriptPart::text(text.mid(from)));
    return parts;
}

TranscriptParts ChatStylingHelper::processMessage(QString text) const
{
    text = withoutOpeners(text, {kEmoticonOpener, kUrlOpener, kNewlineOpener});
    text = tagURLs(text);
    text = tagEmoticons(text);
    text.replace(QLatin1Char('\n'), kNewlineOpener + QLatin1Char(']'));
    return replaceTags(text);
}

QString ChatStylingHelper::processURL(QString text) const
{
    text = withoutOpeners(text, {kUrlOpener});
    return htmlOf(replaceTags(tagURLs(text)));
}

int ChatStylingHelper::countEmoticons(const QString& text) const
{
    int count = 0;
    QRegularExpressionMatchIterator it = m_emoticonExpression.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// ------------------------------------------------------------------ videos

QList<QString> ChatStylingHelper::extractVideoHashes(const QString& text) const
{
    QList<QString> ids;
    QRegularExpressionMatchIterator it = m_linkExpression.globalMatch(text);
    while (it.hasNext()) {
        const QUrl url(it.next().captured(0), QUrl::TolerantMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host() != VIDEO_SITE_HOST || url.path() != QLatin1String("/watch") || !url.hasQuery())
            continue;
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
    for (int i = 0; i < ids.size(); ++i)
        blocks.append({start + 1 + i, ids.at(i)});
    entry.setVideoBlocks(blocks);
    entry.setValue(QStringLiteral("vid-markup"), TranscriptParts());
}

// ----------------------------------------------------------------- entries

QString ChatStylingHelper::avatarKey(const QString& jid)
{
    return QStringLiteral("avatar_") + jid + QStringLiteral(".png");
}

QString ChatStylingHelper::avatarKeyOf(const std::shared_ptr<chatsessions::ChatRoomMember>& sender, bool oneToOne)
{
    const auto jid = sender ? sender->getJabberId() : nullptr;
    if (!jid)
        return avatarKey(QString());
    return avatarKey(oneToOne ? jid->getBareJabberId() : jid->toString());
}

QString ChatStylingHelper::avatarAddress(const QString& key)
{
    return QStringLiteral("avatar:") + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

void ChatStylingHelper::replaceUserData(TranscriptEntry& entry, std::shared_ptr<chatsessions::ChatRoomMember> sender)
{
    const TranscriptParts name = processMessage(sender ? sender->getNickName() : QString());
    entry.setValue(QStringLiteral("user"), name);

    // Translated once, on the first use.
    static const QString says = QCoreApplication::translate("ChatDialogMessageWidgetClass", "%0 says:");
    TranscriptParts saysParts;
    const QStringList pieces = says.split(QStringLiteral("%0"));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            appendParts(saysParts, name);
        appendPart(saysParts, TranscriptPart::text(pieces.at(i)));
    }
    entry.setValue(QStringLiteral("usersays"), saysParts);

    if (getTemplate(entry.templateName()).contains(QLatin1String("{avatar}")))
        entry.setValue(QStringLiteral("avatar"), avatarAddress(avatarKeyOf(sender, entry.isOneToOne())));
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
    const QList<QString> ids = extractVideoHashes(message);
    const TranscriptParts parts = processMessage(message);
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
        const int start = controller.getVideoHashesCount() - 1;
        controller.appendVideoHashes(ids);
        replaceVideos(entry, start, ids);
    }
    return entry;
}

TranscriptEntry ChatStylingHelper::getStyledNormalMessage(QString message, QDateTime time,
                                                           std::shared_ptr<chatsessions::ChatRoomMember> sender)
{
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
