// Fonts, pictures and screenshots shared by the interface tests.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include "logging/logmanager.h"
#include "testsupport.h"
#include "ui/linux/platform.h"

#include <gtest/gtest.h>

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

// ------------------------------------------------------------ screenshots

// The style sheet the running client applies at start: the shipped one, read
// as Latin-1, followed by this platform's own rules. Empty (and a failure of
// the test) when the program does not link the shipped trees
// (velmora_resources), whose font mapping the style sheet's families need.
inline QString shippedStyleSheet()
{
    QFile style(QStringLiteral(":/styles/velmora.qss"));
    if (!style.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no shipped style sheet: the program must link velmora_resources";
        return QString();
    }
    return QString::fromLatin1(style.readAll()) + desktop_ui::Platform::getInstance()->getPlatformStylesheet();
}

// While it lives, the application looks as the running client does: the
// shipped style sheet and the application font the client sets at start
// (the style sheet's families come out as the shipped font through the
// trees' mapping). What was in force before comes back when it goes.
class ShippedLook
{
public:
    ShippedLook()
        : m_styleSheet(qApp->styleSheet())
        , m_font(QApplication::font())
    {
        desktop_ui::Platform::getInstance()->setApplicationFont();
        const QString shipped = shippedStyleSheet();
        m_changed = qApp->styleSheet() != shipped;
        if (m_changed)
            qApp->setStyleSheet(shipped);
        settle();
    }
    ~ShippedLook()
    {
        if (m_changed)
            qApp->setStyleSheet(m_styleSheet);
        if (QApplication::font() != m_font)
            QApplication::setFont(m_font);
        settle();
    }
    ShippedLook(const ShippedLook&) = delete;
    ShippedLook& operator=(const ShippedLook&) = delete;

    // Lets the widgets take the new look: polish, then lay out again.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

private:
    QString m_styleSheet;
    QFont m_font;
    bool m_changed = false;
};

inline QString artifactsFolder()
{
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    return folder;
}

// The widget as a user sees it: grabbed with the shipped look in force (for
// the grab alone when the test did not put it in force itself).
inline QImage screenshot(QWidget* widget)
{
    if (!widget)
        return QImage();
    ShippedLook look;
    widget->ensurePolished();
    return widget->grab().toImage();
}

// Saves a picture under the build folder's artifacts/ for a person to look
// at; the name ends in ".png".
inline bool saveArtifact(const QImage& picture, const QString& name)
{
    const bool saved = !picture.isNull() && picture.save(artifactsFolder() + QLatin1Char('/') + name);
    EXPECT_TRUE(saved) << "artifact " << name.toStdString();
    return saved;
}

// The screenshot of a window (or of a widget in it) as artifacts/<name>.
inline QImage saveScreenshot(QWidget* widget, const QString& name)
{
    const QImage shot = screenshot(widget);
    saveArtifact(shot, name);
    return shot;
}

// Whether the characters of the text from position `from` to its end are laid
// out one after the other from left to right, as a left-to-right sentence
// reads, when the whole text is one left-to-right line: what a name before
// them must not be able to turn around.
inline bool restReadsLeftToRight(const QString& text, int from)
{
    QTextLayout layout(text, monospacedFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return false;
    line.setLineWidth(100000);
    layout.endLayout();
    for (int at = from; at + 1 < text.size(); ++at) {
        if (!(line.cursorToX(at) < line.cursorToX(at + 1)))
            return false;
    }
    return true;
}

// The same for the text after the first occurrence of a sentence's tail:
// "…%1 from your contact list ?" checked from " from your…" on.
inline bool tailReadsLeftToRight(const QString& text, const QString& tail)
{
    const int at = int(text.lastIndexOf(tail));
    return at >= 0 && restReadsLeftToRight(text, at + 1);
}

} // namespace ui_test
