// The avatar pictures of transcript pages. A page shows a sender's picture
// through the address "avatar:" + key ("avatar_" + JID + ".png", the key
// percent-encoded); such addresses are not files and never reach the
// network: the transcripts' browser profile answers them with
// AvatarSchemeHandler from the pictures the live caches hold. A transcript's
// controller keeps one cache and stores each participant's picture in it,
// put into the chat photo frame.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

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

// Answers the "avatar:" requests of every transcript page: a GET for a
// key gets the newest picture any live cache holds ("image/png"), or an
// empty answer and a WARNING; any other method is refused.
class AvatarSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    // Usable from static initializers, before any other static is made.
    static constexpr char SCHEME[] = "avatar";

    explicit AvatarSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The key an address asks for: its path, percent-decoded.
    static QString keyOf(const QUrl& address);
};

} // namespace desktop_ui
