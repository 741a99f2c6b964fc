// What the transcript page is given: typed data, never markup. A marked-up
// text is a list of parts (plain text, a link, an emoticon, a line break);
// an entry names the template it fills (a bubble, a continuation row, a
// system line, a file line, a date separator or the block offering earlier
// messages) and the value of each placeholder it fills. The page puts every
// value into the document as text or as an attribute value, so nothing a
// value holds is ever read as HTML or script.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace desktop_ui {

class TranscriptPart
{
public:
    enum Kind { TEXT, LINK, EMOTICON, LINE_BREAK };

    static TranscriptPart text(const QString& text);
    // A web link: the address is already checked and encoded by the caller
    // (ChatStylingHelper makes these only for http and https).
    static TranscriptPart link(const QString& address, const QString& text);
    // An emoticon by its picture name (one of the 25 names).
    static TranscriptPart emoticon(const QString& name);
    static TranscriptPart lineBreak();
    // The link of a file in the file store: "filestore:" and the key, every
    // character of the key but the unreserved ones percent-encoded.
    static TranscriptPart fileStoreLink(const QString& key, const QString& name);
    // The link of a local file the user sent.
    static TranscriptPart localFileLink(const QString& path, const QString& name);

    Kind kind() const { return m_kind; }
    // The shown text (empty for an emoticon and a line break).
    QString text() const { return m_text; }
    // The link address, or the emoticon name.
    QString address() const { return m_address; }

    bool operator==(const TranscriptPart& other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_address == other.m_address;
    }
    bool operator!=(const TranscriptPart& other) const { return !(*this == other); }

private:
    friend void appendPart(QList<TranscriptPart>& parts, const TranscriptPart& part);

    TranscriptPart(Kind kind, const QString& text, const QString& address)
        : m_kind(kind)
        , m_text(text)
        , m_address(address)
    {
    }

    Kind m_kind;
    QString m_text;
    QString m_address;
};

using TranscriptParts = QList<TranscriptPart>;

// Appends a part, joining neighbouring texts into one.
void appendPart(TranscriptParts& parts, const TranscriptPart& part);
void appendParts(TranscriptParts& parts, const TranscriptParts& more);

// The text a reader sees: texts and link texts, nothing for pictures and
// line breaks.
QString plainTextOf(const TranscriptParts& parts);

// Rich text for Qt's own widgets (a tool tip): every value HTML-escaped,
// attribute values in double quotes.
QString htmlOf(const TranscriptParts& parts);

class TranscriptEntry
{
public:
    enum Kind { EMPTY, MESSAGE, SYSTEM_LINE, FILE_LINE, DATE_SEPARATOR, SHOW_MORE };

    // The message templates, indexed 4 x new bubble + 2 x incoming + 1 x
    // one-to-one.
    static const int MESSAGE_TEMPLATE_COUNT = 8;
    static QString messageTemplateName(int index);
    static QString systemTemplateName();
    static QString dateSeparatorTemplateName();

    TranscriptEntry() = default;
    static TranscriptEntry message(int templateIndex);
    static TranscriptEntry systemLine();
    static TranscriptEntry fileLine(const QString& fileId);
    static TranscriptEntry dateSeparator();
    // The block that offers earlier messages: a link "history:more" with
    // the text and the tool tip.
    static TranscriptEntry showMore(const QString& text, const QString& toolTip);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == EMPTY; }
    // 0..7 for a message, -1 otherwise.
    int messageTemplateIndex() const { return m_templateIndex; }
    bool isNewBubble() const { return m_templateIndex >= 4; }
    bool isIncoming() const { return m_templateIndex >= 0 && (m_templateIndex & 2) != 0; }
    bool isOneToOne() const { return m_templateIndex >= 0 && (m_templateIndex & 1) != 0; }
    // The resource name of the template (without ".html"); empty for the
    // show-more block, which has none.
    QString templateName() const;
    // The class of the outermost element the entry puts into the page.
    QString outerClass() const;

    // Fills a placeholder ("message" for "{message}") with parts, or with
    // one plain text. A placeholder left unfilled stays in the page as it
    // stands in the template; one filled with nothing is removed.
    void setValue(const QString& placeholder, const TranscriptParts& parts);
    void setValue(const QString& placeholder, const QString& text);
    bool hasValue(const QString& placeholder) const { return m_values.contains(placeholder); }
    TranscriptParts value(const QString& placeholder) const { return m_values.value(placeholder); }
    QString valueText(const QString& placeholder) const { return plainTextOf(value(placeholder)); }
    QMap<QString, TranscriptParts> values() const { return m_values; }

    QString fileId() const { return m_fileId; }
    // Whether the class "invisiblenonimagebubble" becomes "nonimagebubble".
    bool switchesBubbleClass() const { return m_switchesBubbleClass; }
    void setSwitchesBubbleClass(bool switches) { m_switchesBubbleClass = switches; }

    QString showMoreText() const { return m_showMoreText; }
    QString showMoreToolTip() const { return m_showMoreToolTip; }

    // The video blocks of a message: (block index, video id).
    QList<QPair<int, QString>> videoBlocks() const { return m_videoBlocks; }
    void setVideoBlocks(const QList<QPair<int, QString>>& blocks) { m_videoBlocks = blocks; }

    // The form the page takes over the bridge.
    QVariantMap toVariant() const;

private:
    Kind m_kind = EMPTY;
    int m_templateIndex = -1;
    QMap<QString, TranscriptParts> m_values;
    QString m_fileId;
    bool m_switchesBubbleClass = false;
    QString m_showMoreText;
    QString m_showMoreToolTip;
    QList<QPair<int, QString>> m_videoBlocks;
};

} // namespace desktop_ui
