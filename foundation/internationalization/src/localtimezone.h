// Local times without a look at the zone file on every conversion.
//
// With TZ unset, the C library checks the system's zone file (a stat of
// /etc/localtime) on each conversion between UTC and local time, and Qt
// converts through it for every local QDateTime it makes or reads: 3 to 9 us
// each, several times for every chat text sent or received. Naming the same
// file in TZ gives the same zone, and lets the library keep what it has read.
//
// So that times still follow the system's zone while the client runs (the
// zone changed in the system's settings, or by a laptop on its travels), a
// follower watches the file and its folder; when the file's target or content
// changed, it makes the library read the file again.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace internationalization {

class LocalTimeZone : public QObject
{
    Q_OBJECT
public:
    static const char* const systemZoneFile;

    // Names zoneFile in TZ when TZ is unset and the file exists; returns
    // whether it did. Call it first thing, before a thread is started: the
    // environment is changed.
    static bool pinSystemZone(const QString& zoneFile = QString::fromLatin1(systemZoneFile));
    // Whether TZ names zoneFile because pinSystemZone set it.
    static bool isPinned(const QString& zoneFile = QString::fromLatin1(systemZoneFile));

    // Follows changes of the pinned zone file; does nothing when TZ was not
    // pinned to it (the library then looks at the zone by itself).
    explicit LocalTimeZone(QObject* parent = nullptr,
                           const QString& zoneFile = QString::fromLatin1(systemZoneFile));
    ~LocalTimeZone() override;

    bool isFollowing() const { return m_watcher != nullptr; }

signals:
    // The zone file changed and local times are now worked out from it.
    void zoneChanged();

private:
    void check();
    void watch();
    QByteArray signature() const;

    QString m_zoneFile;
    QByteArray m_signature;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace internationalization
