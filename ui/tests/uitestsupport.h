// Fonts and pictures shared by the toolkit tests.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace ui_test {

// The fonts the tests measure with, loaded from their files so that every
// machine lays the texts out alike; a family that fails to load is empty.
inline QString loadedFamily(const QString& file)
{
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// A monospaced font: every character, the ellipsis included, is one cell.
inline QFont monospacedFont()
{
    static const QString family =
        loadedFamily(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    QFont font(family);
    font.setPixelSize(10);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

inline QFont proportionalFont()
{
    static const QString family = loadedFamily(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(family);
    font.setPixelSize(20);
    return font;
}

inline bool fontsLoaded()
{
    return !monospacedFont().family().isEmpty() && !proportionalFont().family().isEmpty()
           && QFontInfo(monospacedFont()).fixedPitch();
}

// The width of n cells of the monospaced font.
inline int cells(int n)
{
    return QFontMetrics(monospacedFont()).horizontalAdvance(QString(n, QLatin1Char('x')));
}

inline QImage pixels(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture is the one at the resource path (both null counts).
inline bool samePicture(const QPixmap& picture, const QString& path)
{
    if (path.isEmpty())
        return picture.isNull();
    const QImage expected(path);
    return !expected.isNull() && !picture.isNull() && pixels(picture.toImage()) == pixels(expected);
}

} // namespace ui_test
