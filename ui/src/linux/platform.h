// The Linux desktop behind PlatformBase: the tray stands in for the dock,
// attention goes through the window manager, "show in folder" through the
// file manager's D-Bus service.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "ui/linux/platformbase.h"

class QMessageBox;
class FeedAutoUpdater;

namespace desktop_ui {

class SparkleVersionChecker;

class Platform : public QObject, public PlatformBase
{
    Q_OBJECT
    Q_INTERFACES(desktop_ui::PlatformBase)
public:
    static Platform* getInstance();

    QString getApplicationTitle() override;
    QString getForumsURL() override;
    QString getMobileDownloadURL() override;
    QString getPasswordResetURL() override;
    void setWindowIcon(QWidget* widget, ImageGenerator::WindowIconType type) override;
    virtual void setWindowIcon(QMessageBox* box, ImageGenerator::WindowIconType type);
    void resetWindowIcon(QWidget* widget) override;
    void setWindowShortcuts(QWidget* widget) override;
    void ShowWindowMinimizedNoFocus(QWidget* widget) override;
    void FocusAndFlash(QWidget* widget) override;
    void setSheetWindow(QWidget* widget, bool parentToMainWindow) override;
    void checkForNewVersions(bool showResult, const QString& feed, const QString& version) override;
    QString getApplicationFontName() override;
    QString getCurrentCountry() override;
    void removeSizeGrip(QMainWindow* window) override;
    void removeSizeGrip(QWidget* widget) override;
    bool showFolder(const QString& path) override;

    // The country code of a locale: empty for the C locale and for a
    // locale without a territory.
    static QString countryOf(const QLocale& locale);

    // The update feed of a service domain.
    static const QString RSS_URL;
    // The page a newer release is offered from.
    static const QString RELEASE_PAGE_URL;
    QString getFeedURL(const QString& domain);
    SparkleVersionChecker* versionChecker() const { return m_versionChecker.get(); }
    FeedAutoUpdater* autoUpdater() const { return m_autoUpdater.get(); }

    // A check the user asked for is answered within this time: a feed that
    // has not answered by then counts as a failed check (milliseconds;
    // shorter in tests).
    static constexpr int UPDATE_ANSWER_TIMEOUT_MS = 30000;
    static void setUpdateAnswerTimeout(int milliseconds);
    static int updateAnswerTimeout();

public Q_SLOTS:
    void onVersionAvailable(QString newVersion);
    void onVersionNotFound();
    void onVersionError();

private Q_SLOTS:
    void onUpdateAnswerLate();

private:
    Platform();
    ~Platform() override;

    bool m_showResult = false;
    // Runs while a check the user asked for waits for the feed.
    QTimer m_updateAnswerTimer;
    std::shared_ptr<SparkleVersionChecker> m_versionChecker;
    std::unique_ptr<FeedAutoUpdater> m_autoUpdater;
};

} // namespace desktop_ui

