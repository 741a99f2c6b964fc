#include "ui/toolkit/displaytoolkit.h"

#include "logging/logmanager.h"
#include "persistence/persistencemanager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace desktop_ui {

namespace {

// Characters an address runs on over after its prefix, besides letters and
// digits. Every one is literal ("-" included); "%" carries escaped bytes.
const QString kAddressCharacters = QStringLiteral("~&#$%-_.+!*'(),;/?:@=");

// Only the schemes a link may open start an address.
QString addressPattern()
{
    return QStringLiteral("((?:http:\\/\\/|https:\\/\\/|www\\.)(?:[a-zA-Z0-9")
           + QRegularExpression::escape(kAddressCharacters) + QStringLiteral("]+))");
}

// Double quotes: Qt's rich text reads entities only in double-quoted values.
const QString kLinkTemplate = QStringLiteral("<a href=\"%1\" target=\"blank\">%2</a>");
const QString kEllipsis = QStringLiteral("...");

// A text's own line break while processURLs wraps it: a word of its own made
// of a noncharacter, which is taken out of the text first, so nothing the
// user typed can turn into a break.
const QChar kLineBreakMark(0xFFFF);

// HTML-escapes plain text for element content and for attribute values in
// either kind of quotes.
QString escapedHtml(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

QString cutToLength(const QString& text, int length)
{
    return length > 0 ? text.left(length) : QString();
}

// A tool tip that always shows the text as it is, whatever it looks like.
QString plainToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// Whether the text is narrower than the width. Long texts are measured by
// growing prefixes first, so a text far wider than any line is not laid out
// whole.
bool narrowerThan(const QFontMetrics& metrics, const QString& text, int width)
{
    for (qsizetype probe = 256; probe < text.size(); probe *= 4) {
        if (metrics.horizontalAdvance(text.left(probe)) >= width)
            return false;
    }
    return metrics.horizontalAdvance(text) < width;
}

// The first i whose prefix of i + 1 characters reaches the width, as one
// layout of the text's head measures the prefixes; the text's length when
// none does. Only as many characters are laid out as can possibly fit.
qsizetype estimateFirstOverflow(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    qsizetype head = std::min<qsizetype>(text.size(), 64);
    while (head < text.size() && metrics.horizontalAdvance(text.left(head)) < width)
        head = std::min<qsizetype>(text.size(), head * 4);

    QTextLayout layout(text.left(head), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return 0;
    }
    line.setLineWidth(std::numeric_limits<int>::max() / 2);
    layout.endLayout();
    qsizetype low = 0;
    qsizetype high = head;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (line.cursorToX(int(middle + 1)) < width)
            low = middle + 1;
        else
            high = middle;
    }
    return low < head ? low : text.size();
}

} // namespace

DisplayToolKit* DisplayToolKit::getInstance()
{
    static DisplayToolKit instance;
    return &instance;
}

DisplayToolKit::DisplayToolKit()
    : m_urlPattern(addressPattern())
    , m_wholeUrlPattern(QRegularExpression::anchoredPattern(addressPattern()))
{
    LOG_ENTRY(MEMORY) << "DisplayToolKit::DisplayToolKit";
}

DisplayToolKit::~DisplayToolKit()
{
    LOG_ENTRY(MEMORY) << "DisplayToolKit::~DisplayToolKit";
}

bool DisplayToolKit::isURL(QString word) const
{
    return m_wholeUrlPattern.match(word).hasMatch();
}

QString DisplayToolKit::urlized(QString text, QString target, int length) const
{
    QString shown = text;
    if (target.isEmpty()) {
        const QRegularExpressionMatch match = m_urlPattern.match(text);
        if (!match.hasMatch())
            return escapedHtml(cutToLength(text, length));
        target = match.captured(1);
        shown = target;
    }
    if (!target.contains(QLatin1String("://")))
        target.prepend(QLatin1String("http://"));
    return kLinkTemplate.arg(escapedHtml(target), escapedHtml(cutToLength(shown, length)));
}

QString DisplayToolKit::urlized(QString text, int length) const
{
    return urlized(text, QString(), length);
}

QString DisplayToolKit::processURLs(QString text, const QFontMetrics& metrics, int width, int maxLines) const
{
    if (maxLines < 1)
        return QString();

    text.remove(kLineBreakMark);
    text.remove(QLatin1String("[nl]"));
    text.replace(QLatin1Char('\n'), QString(QLatin1Char(' ')) + kLineBreakMark + QLatin1Char(' '));
    QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const QString lineBreak(kLineBreakMark);

    QString out;
    QString line;
    QString pending;
    int counter = 1;
    qsizetype next = 0;
    while (counter <= maxLines && next < words.size()) {
        const QString word = words.at(next++);
        if (word == lineBreak) {
            if (counter == maxLines)
                out += kEllipsis;
            out += QLatin1String("<br />");
            line.clear();
            ++counter;
            continue;
        }

        line += word;
        const QString elided = metrics.elidedText(line, Qt::ElideRight, width);
        if (elided == line) {
            out += urlized(word, pending, int(word.size())) + QLatin1Char(' ');
            pending.clear();
            line += QLatin1Char(' ');
        } else if (counter == maxLines) {
            const int shown = int(word.size() - (line.size() - elided.size())) - 3;
            out += urlized(word, pending, shown) + kEllipsis + QLatin1Char(' ');
            pending.clear();
            line += QLatin1Char(' ');
            counter = maxLines + 1;
        } else if (line == word) {
            // A word wider than a line goes on in pieces, at least one
            // character to a line so that the text always runs out.
            const int shown = std::max(1, int(elided.size()) - 2);
            out += urlized(word, pending, shown) + QLatin1Char('\n');
            line.clear();
            ++counter;
            words[--next] = word.mid(shown);
            if (pending.isEmpty() && isURL(word))
                pending = word;
        } else {
            out += QLatin1Char('\n');
            line.clear();
            ++counter;
            words[--next] = word;
            pending.clear();
        }
    }
    return out.trimmed();
}

QString DisplayToolKit::elidedText(QString text, int width, QFont font) const
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width, 0);
}

QString DisplayToolKit::isolated(const QString& name)
{
    const QChar firstStrongIsolate(0x2068);
    const QChar popDirectionalIsolate(0x2069);
    QString out;
    out.reserve(name.size() + 2);
    out.append(firstStrongIsolate);
    int open = 0;
    for (const QChar c : name) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++open;
            out.append(c);
            break;
        case QChar::DirPDI:
            if (open > 0) {
                --open;
                out.append(c);
            }
            break;
        case QChar::DirB:
            out.append(QLatin1Char(' '));
            break;
        default:
            out.append(c);
            break;
        }
    }
    // Embeddings and overrides the name leaves open end with its isolate.
    out.append(QString(open + 1, popDirectionalIsolate));
    return out;
}

void DisplayToolKit::cutStringToWidgetLength(QString text, QLabel* label) const
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(elidedText(text, label->contentsRect().width() - 2, label->font()));
    label->setToolTip(plainToolTip(text));
}

QString DisplayToolKit::cutStringToStatusBar(QString text, QStatusBar* statusBar, QString other) const
{
    if (!statusBar)
        return text;
    const QFontMetrics metrics(statusBar->font());
    return elidedText(text, statusBar->width() - metrics.horizontalAdvance(other) - 4, statusBar->font());
}

QString DisplayToolKit::cutStringToFixedLength(QString text, int width, QFont font, bool* cut) const
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString line = lineEnd < 0 ? text : text.left(lineEnd);
    const QFontMetrics metrics(font);
    if (narrowerThan(metrics, line, width)) {
        if (cut)
            *cut = false;
        return line;
    }
    if (cut)
        *cut = true;

    const QString suffix = metrics.horizontalAdvance(line.left(4)) >= width ? QString() : kEllipsis;
    // The result keeps one character fewer than the first prefix (of i + 1
    // characters) that no longer fits with the suffix. One layout of the
    // line's head gives every prefix's position, which points close to that
    // prefix; the exact widths then settle it in a step or two. Prefix widths
    // grow with their length, so the first prefix that does not fit is the
    // one after the last that does.
    const auto fits = [&](qsizetype i) { return metrics.horizontalAdvance(line.left(i + 1) + suffix) < width; };
    const qsizetype length = line.size();
    qsizetype failing = estimateFirstOverflow(line, font, width - metrics.horizontalAdvance(suffix));
    while (failing > 0 && !fits(failing - 1))
        --failing;
    while (failing < length && fits(failing))
        ++failing;
    return failing == 0 ? QString() : line.left(failing - 1) + suffix;
}

QString DisplayToolKit::cutStringToMultipleLines(QString text, int width, QFont font, int maxLines, int& lines) const
{
    lines = 1;
    QString result;
    if (maxLines > 0 && !text.isEmpty()) {
        int k = 1;
        do {
            bool cut = false;
            QString piece = cutStringToFixedLength(text, width, font, &cut);
            if (piece == text) {
                result += piece;
                text.clear();
            } else {
                const qsizetype before = text.size();
                if (cut)
                    piece.chop(kEllipsis.size());
                text.remove(0, piece.size());
                if (text.startsWith(QLatin1Char('\n')))
                    text.remove(0, 1);
                // Not even one character fits: the rest can never be shown,
                // and trying again would only add empty lines.
                if (text.size() == before)
                    break;
                if (k >= maxLines) {
                    result += piece;
                } else {
                    if (cut) {
                        // Mend the break: a word's last one or two characters
                        // follow it onto this line, and a short tail of this
                        // line moves on with the next word.
                        const qsizetype blank = text.indexOf(QLatin1Char(' '));
                        if (blank >= 0 && blank <= 2) {
                            piece += text.left(blank);
                            text.remove(0, blank + 1);
                        } else if (blank >= 0) {
                            const qsizetype lastBlank = piece.lastIndexOf(QLatin1Char(' '));
                            if (lastBlank >= 0 && piece.size() - lastBlank <= 4) {
                                text.prepend(piece.mid(lastBlank + 1));
                                piece.truncate(lastBlank);
                            }
                        }
                    }
                    result += piece + QLatin1Char('\n');
                    ++lines;
                }
            }
            ++k;
        } while (k <= maxLines && !text.isEmpty());
    }
    if (!text.isEmpty())
        result += kEllipsis;
    return result;
}

QString DisplayToolKit::cutStringToMultipleLines(QString text, int width, QFont font, int maxLines,
                                                 bool& multiLine) const
{
    int lines = 0;
    const QString result = cutStringToMultipleLines(text, width, font, maxLines, lines);
    multiLine = lines > 1;
    return result;
}

void DisplayToolKit::cutStringToWidgetMultipleLines(QString text, QLabel* label, int maxLines) const
{
    if (!label)
        return;
    int lines = 0;
    label->setTextFormat(Qt::PlainText);
    label->setText(cutStringToMultipleLines(text, label->width() - 2 * label->margin() - 2, label->font(),
                                            maxLines, lines));
    label->setToolTip(plainToolTip(text));
}

QString DisplayToolKit::formatDateLastSeen(const QDateTime& moment) const
{
    const QLocale locale = QLocale::system();
    const QString time = locale.toString(moment.time(), QLocale::ShortFormat);
    const QDate today = QDate::currentDate();
    QString day;
    if (moment.date() == today)
        day = QCoreApplication::translate("Date", "Today");
    else if (moment.date() == today.addDays(-1))
        day = QCoreApplication::translate("Date", "Yesterday");
    else
        day = locale.toString(moment.date(), QLocale::ShortFormat);
    return QStringLiteral("%1 %2 %3").arg(QCoreApplication::translate("Date", "Last seen:"), day, time);
}

QPixmap DisplayToolKit::cropPixmap(const QPixmap& pixmap, const QRect& rect, const Qt::TransformationMode& mode) const
{
    if (pixmap.isNull())
        return QPixmap();
    const float scale = std::max(float(rect.width()) / float(pixmap.width()),
                                 float(rect.height()) / float(pixmap.height()));
    return pixmap.scaled(int(float(pixmap.width()) * scale), int(float(pixmap.height()) * scale),
                         Qt::IgnoreAspectRatio, mode);
}

QPixmap DisplayToolKit::convertToGrayscale(const QPixmap& pixmap, bool lighten) const
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
            if (lighten && alpha != 0)
                grey = std::min(grey + 50, 255);
            row[x] = qRgba(grey, grey, grey, alpha);
        }
    }
    return QPixmap::fromImage(image);
}

QByteArray DisplayToolKit::pixmapToByteArray(const QPixmap& pixmap, const char* format) const
{
    QByteArray bytes;
    if (pixmap.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, format, -1);
    return bytes;
}

namespace {

bool isFolderKey(const persistence::UserSettings& key)
{
    switch (key.getValue()) {
    case persistence::LAST_UPLOAD_FOLDER:
    case persistence::LAST_OPEN_PICTURE_FOLDER:
    case persistence::LAST_SAVE_PICTURE_FOLDER:
        return true;
    default:
        return false;
    }
}

bool isUsableFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir(folder).exists();
}

} // namespace

QString DisplayToolKit::loadLastDirectory(persistence::UserSettings key) const
{
    if (!isFolderKey(key)) {
        LOG_ENTRY(DEBUG) << "loadLastDirectory" << int(key.getValue()) << ": Not a valid directory type";
        return QString();
    }
    QString folder;
    const QVariant stored =
        persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->getValue(key);
    if (stored.canConvert<QString>())
        folder = stored.toString();
    if (!isUsableFolder(folder)) {
        const QStandardPaths::StandardLocation fallback = key.getValue() == persistence::LAST_UPLOAD_FOLDER
                                                              ? QStandardPaths::HomeLocation
                                                              : QStandardPaths::PicturesLocation;
        folder = QStandardPaths::writableLocation(fallback);
    }
    if (!isUsableFolder(folder))
        folder = QDir::homePath();
    return folder;
}

void DisplayToolKit::saveLastDirectory(persistence::UserSettings key, QString path) const
{
    if (!isFolderKey(key)) {
        LOG_ENTRY(DEBUG) << "saveLastDirectory" << int(key.getValue()) << ": Not a valid directory type";
        return;
    }
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!folder.isEmpty())
        persistence::PersistenceManager::getInstance()->getUserSettingsContainer()->setValue(key, folder);
}

QString DisplayToolKit::openAnyFileDialog(const QString& caption) const
{
    const persistence::UserSettings key(persistence::LAST_UPLOAD_FOLDER);
    // "*" and not "*.*": on Linux many file names have no dot.
    const QString path = QFileDialog::getOpenFileName(
        nullptr, caption, loadLastDirectory(key),
        QCoreApplication::translate("SendMessageWidgetClass", "All Files (*)"));
    saveLastDirectory(key, path);
    return path;
}

QString DisplayToolKit::openMyPicturesDialog(const QString& caption) const
{
    const persistence::UserSettings key(persistence::LAST_OPEN_PICTURE_FOLDER);
    const QString path = QFileDialog::getOpenFileName(
        nullptr, caption, loadLastDirectory(key),
        QCoreApplication::translate("FileDialog", "Image Files") + QLatin1String(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    saveLastDirectory(key, path);
    return path;
}

QString DisplayToolKit::saveMyPicturesDialog(const QString& caption, QString& selectedFilter) const
{
    const persistence::UserSettings key(persistence::LAST_SAVE_PICTURE_FOLDER);
    const QString path = QFileDialog::getSaveFileName(nullptr, caption, loadLastDirectory(key),
                                                      QStringLiteral("*.png;;*.jpg;;*.bmp"), &selectedFilter);
    saveLastDirectory(key, path);
    return path;
}

} // namespace desktop_ui
