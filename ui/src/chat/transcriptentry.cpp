/*
 * Prepares transcript content for the page that renders it. Text is kept as lists of parts: plain
 * text, links, emoticons and line breaks. A list can be turned into plain text, into HTML, or into
 * nested variant lists tagged with short codes. A TranscriptEntry records its kind, the page
 * template it uses, and placeholder values made of such parts. toVariant packs all of this into
 * one map. appendPart keeps part lists short by dropping empty text and joining neighbouring text
 * parts.
 */
#include "ui/chat/transcriptentry.h"

#include <QUrl>
#include <QVariantList>

namespace desktop_ui {

namespace {

QString escapedHtml(const QString& text)
{
    // The apostrophe is escaped as well, so the result can also go inside a single-quoted
    // attribute. For example, "it's <b>" becomes "it&#39;s &lt;b&gt;".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

// The short codes of the page's part kinds.
const QString kTextCode = QStringLiteral("t");
const QString kLinkCode = QStringLiteral("a");
const QString kEmoticonCode = QStringLiteral("e");
const QString kLineBreakCode = QStringLiteral("n");

// Each part becomes a small list that starts with its code: a text part gives [t, text], a link
// gives [a, address, text], an emoticon gives [e, name] and a line break gives [n].
QVariantList variantOf(const TranscriptParts& parts)
{
    QVariantList list;
    list.reserve(parts.size());
    for (const TranscriptPart& part : parts) {
        switch (part.kind()) {
        case TranscriptPart::TEXT:
            list.append(QVariant(QVariantList{kTextCode, part.text()}));
            break;
        case TranscriptPart::LINK:
            list.append(QVariant(QVariantList{kLinkCode, part.address(), part.text()}));
            break;
        case TranscriptPart::EMOTICON:
            list.append(QVariant(QVariantList{kEmoticonCode, part.address()}));
            break;
        case TranscriptPart::LINE_BREAK:
            list.append(QVariant(QVariantList{kLineBreakCode}));
            break;
        }
    }
    return list;
}

} // namespace

TranscriptPart TranscriptPart::text(const QString& text)
{
    return TranscriptPart(TEXT, text, QString());
}

TranscriptPart TranscriptPart::link(const QString& address, const QString& text)
{
    return TranscriptPart(LINK, text, address);
}

TranscriptPart TranscriptPart::emoticon(const QString& name)
{
    // The emoticon name goes in the address slot, which is where htmlOf and variantOf read it.
    return TranscriptPart(EMOTICON, QString(), name);
}

TranscriptPart TranscriptPart::lineBreak()
{
    return TranscriptPart(LINE_BREAK, QString(), QString());
}

TranscriptPart TranscriptPart::fileStoreLink(const QString& key, const QString& name)
{
    // The key is percent-encoded. For example, "a b/c" becomes "filestore:a%20b%2Fc".
    return TranscriptPart(LINK, name, QStringLiteral("filestore:") + QString::fromLatin1(QUrl::toPercentEncoding(key)));
}

TranscriptPart TranscriptPart::localFileLink(const QString& path, const QString& name)
{
    return TranscriptPart(LINK, name, QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
}

void appendPart(TranscriptParts& parts, const TranscriptPart& part)
{
    // Empty text is dropped. Text that follows text is joined to it: adding "lo" to [text "hel"]
    // gives [text "hello"]. Other parts are always appended, even when they repeat.
    if (part.kind() == TranscriptPart::TEXT) {
        if (part.text().isEmpty())
            return;
        if (!parts.isEmpty() && parts.last().kind() == TranscriptPart::TEXT) {
            parts.last().m_text += part.m_text;
            return;
        }
    }
    parts.append(part);
}

void appendParts(TranscriptParts& parts, const TranscriptParts& more)
{
    for (const TranscriptPart& part : more)
        appendPart(parts, part);
}

QString plainTextOf(const TranscriptParts& parts)
{
    QString text;
    // Emoticons and line breaks have empty text, so they add nothing. For example, "a", a break
    // and "b" give "ab".
    for (const TranscriptPart& part : parts)
        text += part.text();
    return text;
}

QString htmlOf(const TranscriptParts& parts)
{
    QString html;
    for (const TranscriptPart& part : parts) {
        switch (part.kind()) {
        case TranscriptPart::TEXT:
            html += escapedHtml(part.text());
            break;
        case TranscriptPart::LINK:
            html += QStringLiteral("<a href=\"") + escapedHtml(part.address()) + QStringLiteral("\" target=\"blank\">")
                    + escapedHtml(part.text()) + QStringLiteral("</a>");
            break;
        case TranscriptPart::EMOTICON:
            // The emoticon name picks a resource image. For example, "smile" gives
            // qrc:/chat/emoticons/smile.png.
            html += QStringLiteral("<img src=\"qrc:/chat/emoticons/") + escapedHtml(part.address())
                    + QStringLiteral(".png\">");
            break;
        case TranscriptPart::LINE_BREAK:
            html += QStringLiteral("<br />");
            break;
        }
    }
    return html;
}

QString TranscriptEntry::messageTemplateName(int index)
{
    static const char* const names[MESSAGE_TEMPLATE_COUNT] = {
        "outgoingextragruopmessage", "outgoingextramessage",       "incomingextragruopmessage",
        "incomingextramessage",      "outgoinggruopmessagemarkup", "outgoingmessagemarkup",
        "incominggruopmessagemarkup", "incomingmessagemarkup"};
    // Any index outside the eight names gives an empty name.
    if (index < 0 || index >= MESSAGE_TEMPLATE_COUNT)
        return QString();
    return QString::fromLatin1(names[index]);
}

QString TranscriptEntry::systemTemplateName()
{
    return QStringLiteral("systemmessagemarkup");
}

QString TranscriptEntry::dateSeparatorTemplateName()
{
    return QStringLiteral("dateseparatormarkup");
}

TranscriptEntry TranscriptEntry::message(int templateIndex)
{
    TranscriptEntry entry;
    // With an out-of-range index, the entry stays default-constructed and is not made a message.
    if (templateIndex < 0 || templateIndex >= MESSAGE_TEMPLATE_COUNT)
        return entry;
    entry.m_kind = MESSAGE;
    entry.m_templateIndex = templateIndex;
    return entry;
}

TranscriptEntry TranscriptEntry::systemLine()
{
    TranscriptEntry entry;
    entry.m_kind = SYSTEM_LINE;
    return entry;
}

TranscriptEntry TranscriptEntry::fileLine(const QString& fileId)
{
    TranscriptEntry entry;
    entry.m_kind = FILE_LINE;
    entry.m_fileId = fileId;
    return entry;
}

TranscriptEntry TranscriptEntry::dateSeparator()
{
    TranscriptEntry entry;
    entry.m_kind = DATE_SEPARATOR;
    return entry;
}

TranscriptEntry TranscriptEntry::showMore(const QString& text, const QString& toolTip)
{
    TranscriptEntry entry;
    entry.m_kind = SHOW_MORE;
    entry.m_showMoreText = text;
    entry.m_showMoreToolTip = toolTip;
    return entry;
}

QString TranscriptEntry::templateName() const
{
    switch (m_kind) {
    case MESSAGE:
        return messageTemplateName(m_templateIndex);
    // System and file lines share the system template. Empty and show-more entries have no
    // template.
    case SYSTEM_LINE:
    case FILE_LINE:
        return systemTemplateName();
    case DATE_SEPARATOR:
        return dateSeparatorTemplateName();
    case EMPTY:
    case SHOW_MORE:
        break;
    }
    return QString();
}

QString TranscriptEntry::outerClass() const
{
    switch (m_kind) {
    case MESSAGE:
        // isNewBubble decides between the bubble class and the plain message class.
        return isNewBubble() ? QStringLiteral("chatbubble") : QStringLiteral("chatmessage");
    case SHOW_MORE:
        return QStringLiteral("showMore");
    case EMPTY:
    case SYSTEM_LINE:
    case FILE_LINE:
    case DATE_SEPARATOR:
        break;
    }
    return QString();
}

void TranscriptEntry::setValue(const QString& placeholder, const TranscriptParts& parts)
{
    // Setting the same placeholder again replaces its earlier parts.
    m_values.insert(placeholder, parts);
}

void TranscriptEntry::setValue(const QString& placeholder, const QString& text)
{
    TranscriptParts parts;
    // Because this goes through appendPart, empty text gives an empty part list, not a part
    // holding empty text.
    appendPart(parts, TranscriptPart::text(text));
    m_values.insert(placeholder, parts);
}

QVariantMap TranscriptEntry::toVariant() const
{
    // This list is indexed by m_kind, so its order must follow the order of the kind values.
    static const QString kinds[] = {QString(),          QStringLiteral("message"), QStringLiteral("system"),
                                    QStringLiteral("file"), QStringLiteral("date"),  QStringLiteral("more")};
    QVariantMap map;
    map.insert(QStringLiteral("kind"), kinds[m_kind]);
    switch (m_kind) {
    // An empty entry carries only its kind. A show-more entry carries its text and title, but no
    // template or values.
    case EMPTY:
        return map;
    case SHOW_MORE:
        map.insert(QStringLiteral("text"), m_showMoreText);
        map.insert(QStringLiteral("title"), m_showMoreToolTip);
        return map;
    case FILE_LINE:
        map.insert(QStringLiteral("fileId"), m_fileId);
        break;
    case MESSAGE:
    case SYSTEM_LINE:
    case DATE_SEPARATOR:
        break;
    }
    // Every other kind also gets its template name and its values, converted part by part. The
    // wallpaper flag is added only when it is set.
    map.insert(QStringLiteral("template"), templateName());
    QVariantMap values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        values.insert(it.key(), variantOf(it.value()));
    map.insert(QStringLiteral("values"), values);
    if (m_switchesBubbleClass)
        map.insert(QStringLiteral("wallpaper"), true);
    return map;
}

} // namespace desktop_ui
