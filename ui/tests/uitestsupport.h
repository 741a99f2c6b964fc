// Fonts and pictures shared by the toolkit tests.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

#include "logging/logmanager.h"
#include "testsupport.h"

namespace ui_test {

// Captures the log entries written while it lives, DEBUG and above.
class LogCapture
{
public:
    LogCapture()
        : m_path(m_folder.filePath(QStringLiteral("ui.log")))
    {
        m_previous = logging::LogManager::getInstance()->getCurrentLevel();
        logging::LogManager::getInstance()->setCurrentLevel(logging::DEBUG);
        logging::LogManager::getInstance()->addDestination(logging::FILE_DESTINATION, m_path);
    }
    ~LogCapture()
    {
        logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, m_path);
        logging::LogManager::getInstance()->setCurrentLevel(m_previous);
    }
    QString text() const { return QString::fromUtf8(test_support::readFile(m_path)); }

private:
    QTemporaryDir m_folder;
    QString m_path;
    logging::LogLevelEnum m_previous;
};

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
