/*
 * Keeps one contact's avatar picture and the MD5 the server gave for it as two files in the
 * signed-in account's avatar folder. The constructor fixes the file names once from the bare
 * address. Every path method works out the folder again from the current session user, so the
 * files follow whoever is signed in at the time of the call. Reads install a changed picture and
 * announce it. Writes go through QSaveFile, so a reader finds either the old file or the new one.
 * A big avatar has no file names, and every method that touches the files returns before doing so
 * for it.
 */
#include "cachedavatar.h"

#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace avatar {

namespace {

// Keeps the bytes before the first NUL, or all of them when there is none; for example "ab\0cd"
// gives "ab". This keeps an embedded NUL out of file names, the hash file and MD5 strings.
QByteArray cutAtZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

CachedAvatar::CachedAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big)
    : shared::AvatarBase(jid, minimumSeconds)
    , m_big(big)
{
    // A null address leaves the stem empty. A big avatar still gets a stem, which the upload file
    // name uses, but it gets no cache file names, so its paths name the folder itself.
    m_stem = jid ? stemFor(jid->getBareJabberId()) : QString();
    if (!m_big) {
        m_pictureName = m_stem + QStringLiteral(".png");
        m_md5Name = m_stem + QStringLiteral(".md5");
    }
    LOG_ENTRY(MEMORY) << "CachedAvatar";
}

CachedAvatar::~CachedAvatar()
{
    LOG_ENTRY(MEMORY) << "~CachedAvatar";
}

// The address is cut at any NUL, encoded as UTF-8 and then Base64 with the URL alphabet, which
// puts '-' and '_' where '+' and '/' would be, and keeps the '=' padding; for example "ab" becomes
// "YWI=".
QString CachedAvatar::stemFor(const QString& bareJid)
{
    return QString::fromLatin1(cutAtZero(bareJid.toUtf8()).toBase64(QByteArray::Base64UrlEncoding));
}

// Each '*' in the address becomes '%' before it names the folder, which sits under "avatars" in
// the settings directory; for example "a*b@x" gives .../avatars/a%b@x. An empty address yields the
// avatars folder with a trailing separator.
QString CachedAvatar::accountDirFor(const QString& bareJid)
{
    QString account = bareJid;
    account.replace(QLatin1Char('*'), QLatin1Char('%'));
    return QDir::toNativeSeparators(settings::SettingsManager::getVelmoraDirectory() + QDir::separator() +
                                    QStringLiteral("avatars") + QDir::separator() + account);
}

QString CachedAvatar::getFileStem() const
{
    return m_stem;
}

QString CachedAvatar::getFileDir() const
{
    // With nobody signed in, the address is empty, so every avatar maps onto the avatars folder
    // itself rather than into an account folder.
    const auto user = translator::SessionIdentity::currentUser();
    return accountDirFor(user ? user->getBareJabberId() : QString());
}

QString CachedAvatar::getFilePath() const
{
    return QDir::toNativeSeparators(getFileDir() + QDir::separator() + m_pictureName);
}

QString CachedAvatar::getHashFilePath() const
{
    return QDir::toNativeSeparators(getFileDir() + QDir::separator() + m_md5Name);
}

bool CachedAvatar::md5FileExists() const
{
    return !m_big && QFile::exists(getHashFilePath());
}

bool CachedAvatar::ensureDir() const
{
    QDir dir(getFileDir());
    // mkpath(".") creates the folder and any missing parents. The result is true when the folder
    // already existed or could be made.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

// The record takes the subclass's MIME type and the default size. Both signals fire only after the
// record is set, so a listener that reads the avatar back sees the new bytes.
void CachedAvatar::installPicture(const QByteArray& bytes)
{
    setAvatarData(std::make_shared<object_library::AvatarData>(bytes, getMimeType(),
                                                               object_library::AvatarData::DEFAULT_HEIGHT,
                                                               object_library::AvatarData::DEFAULT_WIDTH, QString()));
    Q_EMIT notifyAvatarChanged(bytes, getMimeType());
    Q_EMIT notifyAvatarDataChanged(bytes);
}

bool CachedAvatar::readDataFromPersistence()
{
    QMutexLocker locker(&m_mutex);
    // An empty record is put in place before any check, so the comparison below and later callers
    // can always dereference heldRecord().
    if (!heldRecord())
        setAvatarData(std::make_shared<object_library::AvatarData>(QByteArray(), QString(),
                                                                   object_library::AvatarData::DEFAULT_HEIGHT,
                                                                   object_library::AvatarData::DEFAULT_WIDTH,
                                                                   QString()));
    const QString path = getFilePath();
    // False means nothing was read from disk; refresh then clears the stored MD5.
    if (m_big || !QFile::exists(path)) {
        LOG_ENTRY(DEBUG) << "readDataFromPersistence" << ": no file to read";
        return false;
    }
    LOG_ENTRY(DEBUG) << "readDataFromPersistence" << ": reading avatar data from '" << path << "'";
    QFile file(path);
    // A file larger than MAX_AVATAR_BYTES_SIZE is treated like one that will not open, so an
    // oversized cache file is never read into memory.
    if (file.size() > MAX_AVATAR_BYTES_SIZE || !file.open(QIODevice::ReadOnly)) {
        LOG_ENTRY(ERROR) << "readDataFromPersistence" << ": could not open the file '" << path << "' for reading";
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Only bytes that differ from the held record are installed and announced. An unchanged cache
    // still returns true, but sends no signals.
    if (bytes != heldRecord()->getData())
        installPicture(bytes);
    return true;
}

void CachedAvatar::refreshFromCache()
{
    const QString jid = getJabberId() ? getJabberId()->toString() : QString();
    LOG_ENTRY(DEBUG) << "refreshFromCache" << ": refreshing avatar from from cache for JID: " << jid;
    if (readDataFromPersistence())
        LOG_ENTRY(DEBUG) << "refreshFromCache" << ": Avatar data read from persistence for JID " << jid;
}

QString CachedAvatar::getServerMD5() const
{
    if (!getJabberId()) {
        LOG_ENTRY(ERROR) << "getServerMD5" << ": null JID in Avatar";
        return QString();
    }
    if (m_big)
        return QString();
    QFile file(getHashFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Reads only the first line, within readLine's 1024 limit, then trims white space and cuts at
    // a NUL. A missing or unreadable file gives an empty string, which the download URL sends as
    // an empty "m" value.
    const QByteArray line = file.readLine(1024).trimmed();
    return QString::fromLatin1(cutAtZero(line));
}

void CachedAvatar::setServerMD5(const QString& md5)
{
    if (!getJabberId()) {
        LOG_ENTRY(ERROR) << "setServerMD5" << ": null JID in Avatar";
        return;
    }
    if (m_big)
        return;
    const QString path = getHashFilePath();
    // An empty MD5 deletes the hash file instead of writing an empty one, so md5FileExists then
    // reports false.
    if (md5.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            LOG_ENTRY(WARNING) << "setServerMD5" << "  Unable to remove MD5 file: " << path;
        return;
    }
    // A failure here is only logged, and the write is still attempted.
    if (!ensureDir())
        LOG_ENTRY(ERROR) << "setServerMD5" << "Unable to create md5 container file " << getFileDir();
    // Written whole or not at all: a reader never finds half an MD5.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        LOG_ENTRY(ERROR) << "setServerMD5" << ": could not open file '" << path
                         << "' for writing; MD5 hash not saved";
        return;
    }
    // The file holds the MD5, cut at any NUL, followed by a newline, which getServerMD5 trims when
    // it reads the file. commit() puts the new file in place only when every write succeeded.
    if (file.write(cutAtZero(md5.toUtf8())) < 0 || file.write("\n") < 0)
        LOG_ENTRY(ERROR) << "setServerMD5" << "Unable to write into the MD5 file";
    if (!file.commit())
        LOG_ENTRY(ERROR) << "setServerMD5" << "Unable to write into the MD5 file";
}

void CachedAvatar::removeFiles()
{
    // The mutex is recursive, so remove, which already holds it, can call this method.
    QMutexLocker locker(&m_mutex);
    if (m_big)
        return;
    const QString picture = getFilePath();
    if (QFile::exists(picture)) {
        if (QFile::remove(picture))
            LOG_ENTRY(DEBUG) << "removeFiles" << ": Avatar file removed";
        else
            LOG_ENTRY(DEBUG) << "removeFiles" << ": Unable to remove avatar file";
    }
    const QString hash = getHashFilePath();
    if (QFile::exists(hash)) {
        if (QFile::remove(hash))
            LOG_ENTRY(DEBUG) << "removeFiles" << ": Avatar md5 file removed";
        else
            LOG_ENTRY(DEBUG) << "removeFiles" << ": Unable to remove md5 avatar file";
    }
    // Removing the hash file a second time does nothing: setServerMD5 with an empty string removes
    // the file only while it still exists.
    setServerMD5(QString());
}

bool CachedAvatar::saveDataToPersistence()
{
    // A big avatar reports success without touching the disk.
    if (m_big)
        return true;
    if (!heldRecord()) {
        LOG_ENTRY(WARNING) << "saveDataToPersistence" << ": no avatar data to save";
        setAvatarData(std::make_shared<object_library::AvatarData>(QByteArray(), QString(),
                                                                   object_library::AvatarData::DEFAULT_HEIGHT,
                                                                   object_library::AvatarData::DEFAULT_WIDTH,
                                                                   QString()));
    }
    const QByteArray bytes = heldRecord()->getData();
    // An empty record means there is no picture. Both cache files are deleted, and false reports
    // that nothing was saved.
    if (bytes.isEmpty()) {
        LOG_ENTRY(DEBUG) << "saveDataToPersistence" << ": empty AvatarData, removing the file";
        removeFiles();
        return false;
    }
    if (!ensureDir()) {
        LOG_ENTRY(WARNING) << "saveDataToPersistence" << " error creating avatar file";
        return false;
    }
    const QString picturePath = getFilePath();
    QSaveFile picture(picturePath);
    if (!picture.open(QIODevice::WriteOnly)) {
        LOG_ENTRY(ERROR) << "saveDataToPersistence" << ": could not open the file '" << picturePath << "' for write";
        return false;
    }
    const qint64 written = picture.write(bytes);
    // A negative write or a failed commit leaves the previous picture file in place, and the hash
    // file is left untouched too.
    if (written < 0 || !picture.commit()) {
        LOG_ENTRY(ERROR) << "saveDataToPersistence" << ": could not write to the file '" << picturePath << "'";
        return false;
    }
    if (written < bytes.size())
        LOG_ENTRY(WARNING) << "saveDataToPersistence" << ": " << bytes.size() << " bytes should be written, but only "
                           << written << " were actually saved to file";
    const QString hashPath = getHashFilePath();
    QSaveFile hash(hashPath);
    if (!hash.open(QIODevice::WriteOnly)) {
        LOG_ENTRY(ERROR) << "saveDataToPersistence" << ": could not open the file '" << hashPath << "' for write";
        return false;
    }
    // The hash file receives the record's own checksum with no trailing newline. This replaces
    // whatever setServerMD5 wrote to the same path.
    hash.write(heldRecord()->getChecksum());
    if (!hash.commit()) {
        LOG_ENTRY(DEBUG) << "saveDataToPersistence" << ": can't flush hashFile";
        return false;
    }
    return true;
}

void CachedAvatar::remove()
{
    LOG_ENTRY(DEBUG) << "remove";
    // The lock stays held through removeFiles and the base remove, and the recursive mutex lets
    // removeFiles lock it again.
    QMutexLocker locker(&m_mutex);
    if (!m_big)
        removeFiles();
    shared::AvatarBase::remove();
}

bool CachedAvatar::moveToPersistence(const QString& path)
{
    if (path.isEmpty() || m_big)
        return false;
    const QString source = QDir::toNativeSeparators(path);
    if (!ensureDir())
        LOG_ENTRY(ERROR) << "moveToPersistence" << " Error creating avatar file directory";
    // QFile::rename refuses to overwrite, so this returns false while a cached picture is already
    // at the target path.
    return QFile::rename(source, getFilePath());
}

bool CachedAvatar::replaceFromFile(const QString& path)
{
    if (path.isEmpty() || m_big)
        return false;
    QFile source(QDir::toNativeSeparators(path));
    // A missing source, or one larger than MAX_AVATAR_BYTES_SIZE, is refused before anything is
    // copied.
    if (!source.exists() || source.size() > MAX_AVATAR_BYTES_SIZE) {
        LOG_ENTRY(WARNING) << "replaceFromFile" << ": no transfer file, or one larger than " << MAX_AVATAR_BYTES_SIZE
                           << " bytes";
        return false;
    }
    if (!ensureDir())
        LOG_ENTRY(ERROR) << "replaceFromFile" << " Error creating avatar file directory";
    const QString target = getFilePath();
    const QString staged = target + QStringLiteral(".new");
    // A leftover staged copy is deleted first, because QFile::copy will not overwrite an existing
    // file. The ".new" file sits in the same folder as the target.
    QFile::remove(staged);
    if (!source.copy(staged)) {
        LOG_ENTRY(ERROR) << "replaceFromFile" << ": could not copy the transfer file beside the cached picture";
        return false;
    }
    // rename(2) replaces the old picture in one step.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        LOG_ENTRY(ERROR) << "replaceFromFile" << ": could not replace the cached picture";
        // When the rename fails, the staged copy is deleted and the cached picture stays as it
        // was.
        QFile::remove(staged);
        return false;
    }
    return true;
}

} // namespace avatar
