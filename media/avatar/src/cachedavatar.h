// An avatar with a disk cache: the picture and the MD5 the server named for
// it, kept in two files of the signed-in account's avatar folder, so that a
// restarted client shows known pictures at once and only asks the server
// whether they changed. The HTTP and in-band avatars build on it.
//
// The file stem is the contact's bare address in UTF-8, Base64 with the URL
// alphabet, so it never holds a "/". A big avatar (a separate, large picture)
// has no cache files.
#pragma once

#include "shared_holders/avatarbase.h"

#include <QRecursiveMutex>
#include <QString>

namespace avatar {

class CachedAvatar : public shared::AvatarBase
{
    Q_OBJECT
public:
    CachedAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big);
    ~CachedAvatar() override;

    // The stem of the cache files of one bare address.
    static QString stemFor(const QString& bareJid);
    // The avatar folder of an account, named after its bare address.
    static QString accountDirFor(const QString& bareJid);

    bool isBig() const { return m_big; }
    QString getFileStem() const;
    QString getFileDir() const;
    QString getFilePath() const;
    QString getHashFilePath() const;
    bool md5FileExists() const;
    virtual QString getMimeType() const { return QStringLiteral("image/*"); }

    bool readDataFromPersistence();
    void refreshFromCache() override;
    QString getServerMD5() const;
    void setServerMD5(const QString& md5);
    void removeFiles();
    bool saveDataToPersistence();
    void remove() override;
    bool moveToPersistence(const QString& path);
    // Puts a finished download beside the cached picture and replaces it with
    // one rename, so a whole picture is on disk at every moment. The file is
    // read only when it is no larger than MAX_AVATAR_BYTES_SIZE.
    bool replaceFromFile(const QString& path);

protected:
    // Installs a record read from the cache or the server and announces it.
    void installPicture(const QByteArray& bytes);
    QRecursiveMutex m_mutex;
    QString m_receivedMd5;

private:
    bool ensureDir() const;

    bool m_big;
    QString m_stem;
    QString m_pictureName;
    QString m_md5Name;
};

} // namespace avatar
