// What the user interface asks of the desktop: focus and attention, dialogs
// tied to their window, icons, shortcuts, fonts, layout direction, the
// user's country, showing a file and the help links. Every operation that
// can have a body has a default one here.
#pragma once

#include <QObject>
#include <QString>

#include "ui/toolkit/imagegenerator.h"

class QMainWindow;
class QWidget;

namespace desktop_ui {

class PlatformBase
{
public:
    PlatformBase();
    virtual ~PlatformBase();

    virtual QString getApplicationTitle();
    // The name the desktop shows for the program: the title of a window
    // without one of its own (a message box) and the end of the others'.
    virtual QString getApplicationDisplayName();
    // Gives the running application its display name; called once at start.
    void nameApplication();
    virtual QString getForumsURL() = 0;
    virtual QString getMobileDownloadURL() = 0;
    virtual QString getPasswordResetURL() = 0;
    virtual void setWindowIcon(QWidget* widget, ImageGenerator::WindowIconType type) = 0;
    virtual void resetWindowIcon(QWidget* widget) = 0;
    virtual void setWindowShortcuts(QWidget* widget) = 0;
    virtual void ShowWindowMinimizedNoFocus(QWidget* widget) = 0;
    virtual void ShowWindowNoFocus(QWidget* widget);
    virtual void deactivateWindow(QWidget* widget);
    virtual void FocusAndFlash(QWidget* widget) = 0;
    virtual void Focus(QWidget* widget);
    virtual void setSheetWindow(QWidget* widget, bool parentToMainWindow);
    virtual void removeWhatsThisIcon(QWidget* widget);
    virtual void checkForNewVersions(bool showResult, const QString& feed, const QString& version) = 0;
    virtual void setApplicationFont();
    virtual QString getApplicationFontName();
    virtual QString getPlatformStylesheet();
    virtual void setDisableInTaskBar(QWidget* widget);
    virtual void cleanUpDisableInTaskBar(QWidget* widget);
    virtual void setDisableWindowIcon(QWidget* widget);
    virtual void activateWindowsInTaskBar();
    virtual void setLayoutDirection(QWidget* widget);
    virtual void initLayoutDirection();
    virtual QString getCurrentCountry();
    virtual void activateEscKey(QWidget* widget);
    virtual void removeSizeGrip(QMainWindow* window);
    virtual void removeSizeGrip(QWidget* widget);
    virtual bool showFolder(const QString& path);

    // Keeps a non-null window as the main window (the parent of sheets) and
    // returns its argument.
    QWidget* initMainWindowReference(QWidget* mainWindow);
    QWidget* getMainWindowReference() const { return m_mainWindow; }

protected:
    QWidget* m_mainWindow = nullptr;
};

} // namespace desktop_ui

Q_DECLARE_INTERFACE(desktop_ui::PlatformBase, "PlatformBase")
