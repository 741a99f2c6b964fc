#pragma once
// The application object of a program that runs once per user. The first
// start holds a lock file in the user's runtime folder and serves a local
// socket beside it; a later start finds the lock held, hands its message to
// that socket and ends. A lock left by a process that no longer runs is
// recovered, so a crash never keeps the program from starting again.
#include <QApplication>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace desktop_ui {

class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // `identifier` names the instance (the application title): the lock and
    // the socket are named by a hash of it in `runtimeFolder` (empty: the
    // user's runtime folder, $XDG_RUNTIME_DIR).
    QtSingleApplication(const QString& identifier, int& argc, char** argv,
                        const QString& runtimeFolder = QString());
    ~QtSingleApplication() override;

    // True while another process of this user holds the identifier. When
    // nobody does, this process takes the lock (and answers false from then on).
    bool isRunning();

    // Hands `message` to the running instance, retrying until it answers or
    // `timeoutMs` have passed (the holder may not serve yet). True when the
    // running instance took it.
    bool sendMessage(const QString& message, int timeoutMs = 5000);

    // Serves later starts when this process holds the lock (or can take it
    // now); a process that finds the lock held by another serves nothing.
    // `activateOnMessage` is kept for the caller's own use.
    bool initialize(bool activateOnMessage = true);

    // Whether this process is the one serving later starts.
    bool isServing() const;

    QString id() const { return identifier; }
    QString lockFilePath() const { return lockPath; }
    QString serverPath() const { return socketPath; }

signals:
    void messageReceived(const QString& message);

private:
    bool takeLock();
    void acceptConnection();

    QString identifier;
    QString lockPath;
    QString socketPath;
    std::unique_ptr<QLockFile> lock;
    bool lockHeld = false;
    QLocalServer* server = nullptr;
};

} // namespace desktop_ui
