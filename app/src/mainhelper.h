// The start-up driver: makes the one application object, reads the command
// line (the only code that does), prepares style sheet, translation, data
// folder, settings and built-in avatars, hands a second start over to the
// running instance, starts the release checks, configures logging and the
// connection, and runs the main window until the event loop ends.
#pragma once

#include "logging/logmanager.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace desktop_ui {

class MainWindow;
class QtSingleApplication;

class MainHelper : public QObject
{
    Q_OBJECT
public:
    static MainHelper* getInstance();

    bool initializeApplication(int argc, char** argv);
    // True when the process must end now.
    bool runOnlyReport();
    bool isSingleInstance();
    void fireActivationSignal();
    // The release checks. Asked for before the main window stands, they
    // start once it is painted: preparing the feed's request reads the
    // system's authorities, which the first window does not need.
    void checkUpdates();
    // The first half of runApplication: everything up to the event loop.
    // The window is the caller's.
    MainWindow* prepareApplication();
    // Runs the loop and tears the window down.
    void runApplication();

    bool hasArgument(const QString& name) const;
    QString getOption(const QString& name, const QString& defaultValue) const;

    // Reading the options without an application object (the tables of
    // the tests): the arguments as the process got them.
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }

    // The log threshold the options choose.
    logging::LogLevel logThreshold() const;

    // The options a restart from the crash reporter goes on with: this run's
    // own, without what belongs to this run alone (the report it shows,
    // "--report" and its value, and "--generateonecrash", which would only
    // crash the restarted client again).
    QStringList restartOptions() const;

    // The bytes of one of the program's own PNG pictures (the default and
    // announcement avatars) as shipped, or none when the file is missing or
    // holds no PNG.
    static QByteArray shippedPngBytes(const QString& resource);

    QtSingleApplication* application() const { return m_application; }
    QString domain() const { return m_domain; }
    QString logFilePath() const { return m_logFilePath; }
    bool singleInstanceEnabled() const { return m_singleInstanceEnabled; }

    static const char* const defaultDomain;
    static const char* const defaultAlternativeUpdateDomain;

private:
    MainHelper() = default;
    ~MainHelper() override;

    QtSingleApplication* m_application = nullptr;
    int m_argc = 0;
    bool m_singleInstanceEnabled = true;
    QString m_domain;
    QString m_alternativeUpdateDomain;
    QString m_logFilePath;
    QString m_crashedLogFilePath;
    QStringList m_arguments;
    bool m_updateCheckWanted = false;

    void startUpdateCheck();
};

// The whole start of the program, as main runs it; returns the exit status.
int runVelmora(int argc, char** argv);

} // namespace desktop_ui
