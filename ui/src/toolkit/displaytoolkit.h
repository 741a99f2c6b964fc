// The text and picture helpers that every window shares: fitting text into a
// width or a number of lines, turning web addresses in plain text into links,
// the "Last seen:" line, grey and scaled pixmaps, and the three file dialogs
// that remember, per account, the folder the user chose last.
//
// processURLs and urlized take plain text and return rich text: everything
// they return is HTML-escaped, so callers pass the text as it came and must
// not escape it first.
#pragma once

#include "persistence/usersettingscontainer.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QString>

class QLabel;
class QStatusBar;

namespace desktop_ui {

class DisplayToolKit : public QObject
{
    Q_OBJECT
public:
    static DisplayToolKit* getInstance();

    // True when the whole word is a web address (http://, https:// or www.).
    bool isURL(QString word) const;

    // A link to the target (or, with an empty target, to the first web
    // address inside the text) showing at most length characters; plain text
    // cut to length when there is no address. The result is escaped HTML.
    QString urlized(QString text, QString target, int length) const;
    QString urlized(QString text, int length) const;

    // The plain text wrapped into lines of the width, its web addresses
    // turned into links (an address cut over lines links each piece to the
    // whole address), at most maxLines lines; width breaks are "\n", the
    // text's own breaks "<br />". Returns escaped HTML.
    QString processURLs(QString text, const QFontMetrics& metrics, int width, int maxLines) const;

    QString elidedText(QString text, int width, QFont font) const;

    // A name from outside (a contact's or group's name, a nickname, a file
    // name, a version from a feed) as it may stand inside a sentence or a
    // title: set apart from the text around it by a first-strong isolate and
    // its closing mark, so that direction marks and right-to-left letters in
    // it reorder nothing but the name. Isolates the name opens are closed
    // inside it, closing marks it has no opening for are dropped (the last
    // closing mark is always the one opened here), and line and paragraph
    // breaks become blanks, since an isolate ends with its paragraph.
    // Every place that puts such a name into a text goes through here.
    static QString isolated(const QString& name);
    void cutStringToWidgetLength(QString text, QLabel* label) const;
    QString cutStringToStatusBar(QString text, QStatusBar* statusBar, QString other) const;

    // The first line of the text, cut with "..." to fit the width.
    QString cutStringToFixedLength(QString text, int width, QFont font, bool* cut = nullptr) const;
    // The text broken into at most maxLines lines joined by "\n", ending in
    // "..." when it needed more.
    QString cutStringToMultipleLines(QString text, int width, QFont font, int maxLines, int& lines) const;
    QString cutStringToMultipleLines(QString text, int width, QFont font, int maxLines, bool& multiLine) const;
    void cutStringToWidgetMultipleLines(QString text, QLabel* label, int maxLines) const;

    QString formatDateLastSeen(const QDateTime& moment) const;

    QPixmap cropPixmap(const QPixmap& pixmap, const QRect& rect, const Qt::TransformationMode& mode) const;
    QPixmap convertToGrayscale(const QPixmap& pixmap, bool lighten) const;
    QByteArray pixmapToByteArray(const QPixmap& pixmap, const char* format) const;

    // The folder remembered under one of the three folder keys
    // (LAST_UPLOAD_FOLDER, LAST_OPEN_PICTURE_FOLDER, LAST_SAVE_PICTURE_FOLDER).
    QString loadLastDirectory(persistence::UserSettings key) const;
    void saveLastDirectory(persistence::UserSettings key, QString path) const;

    QString openAnyFileDialog(const QString& caption) const;
    QString openMyPicturesDialog(const QString& caption) const;
    QString saveMyPicturesDialog(const QString& caption, QString& selectedFilter) const;

private:
    DisplayToolKit();
    ~DisplayToolKit() override;

    QRegularExpression m_urlPattern;
    QRegularExpression m_wholeUrlPattern;
};

} // namespace desktop_ui
