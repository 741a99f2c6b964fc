#include "localtimezone.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <ctime>

#include <sys/stat.h>

namespace internationalization {

const char* const LocalTimeZone::systemZoneFile = "/etc/localtime";

namespace {

// The two names TZ takes for one file. The library reads the file again only
// when TZ's text changed, so a change of the file is made known by switching
// to the other name.
QByteArray pinnedName(const QString& zoneFile)
{
    return ':' + QFile::encodeName(zoneFile);
}

QByteArray otherName(const QString& zoneFile)
{
    const QFileInfo info(zoneFile);
    return ':' + QFile::encodeName(info.path() + QStringLiteral("/./") + info.fileName());
}

} // namespace

bool LocalTimeZone::pinSystemZone(const QString& zoneFile)
{
    // An empty TZ means UTC to the library, so any value set is left alone.
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(zoneFile))
        return false;
    qputenv("TZ", pinnedName(zoneFile));
    tzset();
    return true;
}

bool LocalTimeZone::isPinned(const QString& zoneFile)
{
    const QByteArray tz = qgetenv("TZ");
    return tz == pinnedName(zoneFile) || tz == otherName(zoneFile);
}

LocalTimeZone::LocalTimeZone(QObject* parent, const QString& zoneFile)
    : QObject(parent)
    , m_zoneFile(zoneFile)
{
    if (!isPinned(zoneFile))
        return;
    m_signature = signature();
    m_watcher = new QFileSystemWatcher(this);
    // The folder tells of the file replaced (a link made anew and renamed
    // over it); the file of its content rewritten in place.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &LocalTimeZone::check);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LocalTimeZone::check);
    watch();
}

LocalTimeZone::~LocalTimeZone() = default;

void LocalTimeZone::watch()
{
    const QString folder = QFileInfo(m_zoneFile).path();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(m_zoneFile) && QFileInfo::exists(m_zoneFile))
        m_watcher->addPath(m_zoneFile);
}

// Where the file leads and what it holds, as far as a change shows: the file
// reached through any link, its size and time of change.
QByteArray LocalTimeZone::signature() const
{
    struct stat target {};
    if (::stat(QFile::encodeName(m_zoneFile).constData(), &target) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(target.st_dev)) + ' ' + QByteArray::number(qulonglong(target.st_ino)) + ' '
           + QByteArray::number(qlonglong(target.st_size)) + ' ' + QByteArray::number(qlonglong(target.st_mtim.tv_sec))
           + '.' + QByteArray::number(qlonglong(target.st_mtim.tv_nsec)) + ' '
           + QFile::encodeName(QFileInfo(m_zoneFile).symLinkTarget());
}

void LocalTimeZone::check()
{
    watch();
    const QByteArray now = signature();
    // A file gone for a moment (removed before its new one is made) is
    // waited for: the zone is read again when it is back.
    if (now.isEmpty() || now == m_signature)
        return;
    m_signature = now;
    if (!isPinned(m_zoneFile))
        return;
    const QByteArray pinned = pinnedName(m_zoneFile);
    qputenv("TZ", qgetenv("TZ") == pinned ? otherName(m_zoneFile) : pinned);
    tzset();
    emit zoneChanged();
}

} // namespace internationalization
