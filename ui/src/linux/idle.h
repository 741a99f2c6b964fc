// How long the user has been away from keyboard and mouse, polled and
// emitted as seconds. The X server's screen-saver extension answers when
// there is an X display; otherwise the desktop's idle monitor over D-Bus
// (Mutter's, then the freedesktop screen saver's); last, the mouse alone.
#pragma once

#include <QObject>
#include <QPoint>

class IdlePlatform
{
public:
    enum Source {
        NoSource,
        XScreenSaver,
        MutterIdleMonitor,
        FreedesktopScreenSaver,
    };

    IdlePlatform();
    ~IdlePlatform();
    IdlePlatform(const IdlePlatform&) = delete;
    IdlePlatform& operator=(const IdlePlatform&) = delete;

    bool init();
    // 0 when the idle time cannot be read.
    int secondsIdle();
    Source source() const { return m_source; }

private:
    Source m_source = NoSource;
    void* m_display = nullptr;
};

class Idle : public QObject
{
    Q_OBJECT
public:
    Idle();
    ~Idle() override;

    void start();
    void stop();
    bool usingPlatform() const;
    bool isActive() const;
    // The poll interval (10000 ms unless set).
    void setInterval(int ms);

    // The shared system source, null when none could be opened.
    static IdlePlatform* platform();

Q_SIGNALS:
    void secondsIdle(int seconds);

public Q_SLOTS:
    void doCheck();

private:
    class Private;
    Private* d;
};
