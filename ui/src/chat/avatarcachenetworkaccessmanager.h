// The avatar pictures of transcript pages. A page shows a sender's picture
// through the address "avatar:" + key ("avatar_" + JID + ".png", the key
// percent-encoded); such addresses are not files and never reach the
// network: the transcripts' browser profile answers them with
// AvatarSchemeHandler (avatarschemehandler.h, in the browser module) from
// the pictures the live caches hold. A transcript's controller keeps one
// cache and stores each participant's picture in it, put into the chat
// photo frame.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QList>

namespace desktop_ui {

class AvatarCacheNetworkAccessManager : public QObject
{
    Q_OBJECT
public:
    explicit AvatarCacheNetworkAccessManager(QObject* parent);
    ~AvatarCacheNetworkAccessManager() override;

    // Stores the picture under the key, framed (36 pixels, the picture
    // scaled to 32); a picture that cannot be framed is stored as it is.
    void addAvatar(QString key, QByteArray picture);
    // Stores a picture under the key as it is (a wallpaper), or forgets one.
    void addPicture(const QString& key, const QByteArray& picture);
    void removePicture(const QString& key) { m_pictures.remove(key); }
    // The stored bytes; empty, after a WARNING, for a key not stored.
    QByteArray getAvatar(QString key);
    bool hasAvatar(const QString& key) const { return m_pictures.contains(key); }
    // When the key's picture was stored, counted across all caches (0 when
    // it is not stored): the newest picture of a key wins.
    quint64 storedAt(const QString& key) const { return m_pictures.value(key).stamp; }

    // The caches alive now, oldest first.
    static const QList<AvatarCacheNetworkAccessManager*>& live();

Q_SIGNALS:
    // A page was given the key's picture (size 0: none was stored).
    void avatarServed(const QString& key, int size);

private:
    struct Picture
    {
        QByteArray bytes;
        quint64 stamp = 0;
    };
    QMap<QString, Picture> m_pictures;
};

} // namespace desktop_ui
