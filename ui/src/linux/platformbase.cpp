/*
 * Holds the default platform behaviour that subclasses override. Most of it does nothing or
 * returns an empty string. What does work: naming the application, showing and raising a window,
 * choosing the layout direction from the chosen language, a country taken from the system locale,
 * opening a file's folder, and keeping a main window pointer that subclasses use.
 */
#include "ui/linux/platformbase.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QWidget>

#include "internationalization/internationalization.h"

namespace desktop_ui {

PlatformBase::PlatformBase() = default;
PlatformBase::~PlatformBase() = default;

QString PlatformBase::getApplicationTitle()
{
    return QStringLiteral("Velmora");
}

QString PlatformBase::getApplicationDisplayName()
{
    return QStringLiteral("Velmora");
}

void PlatformBase::nameApplication()
{
    QGuiApplication::setApplicationDisplayName(getApplicationDisplayName());
}

void PlatformBase::ShowWindowNoFocus(QWidget* widget)
{
    // Passes to the virtual minimized variant, so a subclass override applies here too.
    ShowWindowMinimizedNoFocus(widget);
}

void PlatformBase::deactivateWindow(QWidget*) {}

void PlatformBase::Focus(QWidget* widget)
{
    if (!widget)
        return;
    // showNormal() brings a minimized window back; any other window is just made visible, and
    // raise() then puts it on top.
    if (widget->isMinimized())
        widget->showNormal();
    else
        widget->setVisible(true);
    widget->raise();
}

void PlatformBase::setSheetWindow(QWidget*, bool) {}
void PlatformBase::removeWhatsThisIcon(QWidget*) {}
void PlatformBase::setApplicationFont() {}

QString PlatformBase::getApplicationFontName()
{
    return QString();
}

QString PlatformBase::getPlatformStylesheet()
{
    return QString();
}

void PlatformBase::setDisableInTaskBar(QWidget*) {}
void PlatformBase::cleanUpDisableInTaskBar(QWidget*) {}
void PlatformBase::setDisableWindowIcon(QWidget*) {}
void PlatformBase::activateWindowsInTaskBar() {}
void PlatformBase::setLayoutDirection(QWidget*) {}

void PlatformBase::initLayoutDirection()
{
    const int language = internationalization::International::getInstance()->getLanguage();
    const bool rightToLeft =
        language == QLocale::Arabic || language == QLocale::Hebrew || language == QLocale::Persian;
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

QString PlatformBase::getCurrentCountry()
{
    const QString name = QLocale::system().name();
    const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    // "en_US" gives "US"; a name without "_", such as "C", is returned unchanged.
    return parts.size() > 1 ? parts.at(1) : name;
}

void PlatformBase::activateEscKey(QWidget*) {}
void PlatformBase::removeSizeGrip(QMainWindow*) {}
void PlatformBase::removeSizeGrip(QWidget*) {}

bool PlatformBase::showFolder(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).dir().absolutePath()));
}

QWidget* PlatformBase::initMainWindowReference(QWidget* mainWindow)
{
    // A null argument keeps the earlier window, but the return value is still the null argument.
    if (mainWindow)
        m_mainWindow = mainWindow;
    return mainWindow;
}

} // namespace desktop_ui
