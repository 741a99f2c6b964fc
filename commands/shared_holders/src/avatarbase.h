// The avatar picture of one address, with a process-wide default picture for
// whoever has none and the picture shown for announcement senders. The
// avatar subsystem derives its kinds (HTTP, in-band, cached, missing) from
// this class.
#pragma once

#include "shared_holders/datacontainer.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
class AvatarData;
}

namespace shared {

class AvatarBase : public DataContainer
{
    Q_OBJECT
public:
    using AvatarDataPtr = std::shared_ptr<object_library::AvatarData>;

    // The largest picture that may be uploaded, in bytes.
    static constexpr int MAX_AVATAR_BYTES_SIZE = 5242880;

    AvatarBase(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds);
    AvatarBase(std::shared_ptr<object_library::JabberId> jid, AvatarDataPtr avatar, int minimumSeconds);
    ~AvatarBase() override;

    static void setDefaultData(const QByteArray& data);
    static void setAnnouncementData(const QByteArray& data);
    static QByteArray getDefaultAvatarData();
    // The announcement picture, or the default one while none is set.
    static QByteArray getAnnouncementData();
    static bool isDefaultAvatarData(QByteArray data);
    // Built on first use from the default bytes of that moment; the same
    // record ever after.
    static AvatarDataPtr getDefault();

    // The held record when it has a picture, else the default record.
    AvatarDataPtr getAvatar() const;
    QByteArray getData() const;
    QString getMime() const;
    QByteArray getDefaultData() const;
    QString getDefaultMime() const;
    bool isDefaultAvatar() const;
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    int getMinimumSeconds() const { return m_minimumSeconds; }

    void refresh() override;
    virtual void refreshFromCache() {}
    virtual void remove();
    virtual void removeFromServer() {}
    virtual void save(AvatarDataPtr avatar) {}
    // Whether save() uploads and answers with notifyAvatarSaved; the base
    // class's does neither.
    virtual bool canUpload() const { return false; }

Q_SIGNALS:
    void notifyAvatarDataChanged(QByteArray data);
    void notifyAvatarChanged(QByteArray data, QString mime);
    void notifyAvatarRemoved(bool ok);
    void notifyAvatarSaved(bool ok);
    void notifyAvatarRefreshed();

protected:
    void processSuccessfulResponse() override;
    void setAvatarData(AvatarDataPtr avatar) { m_avatar = std::move(avatar); }
    // The record as held, null or empty included.
    AvatarDataPtr heldRecord() const { return m_avatar; }

private:
    bool hasPicture() const;

    std::shared_ptr<object_library::JabberId> m_jid;
    AvatarDataPtr m_avatar;
    int m_minimumSeconds;
};

} // namespace shared
