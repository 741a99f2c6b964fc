// The avatar of an address outside the service's own domain (or of every
// address when only in-band avatars are used). The avatar component answers
// a request with the picture's MD5 and a stream id, and then sends the
// picture over an in-band bytestream; the finished file becomes the cached
// picture. A stream that fails keeps the picture and MD5 known before.
#pragma once

#include "avatar/cachedavatar.h"

namespace ibb {
class TransferSession;
}

namespace avatar {

class IbbAvatar : public CachedAvatar
{
    Q_OBJECT
public:
    static constexpr int requestTimeoutEmpty = 5;
    static constexpr int requestTimeout = 10;

    IbbAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big);
    ~IbbAvatar() override;

    // "avatar." and the session's server domain.
    static QString getAvatarServiceDomain();

    void refresh() override;
    void remove() override;
    void removeFromServer() override;
    bool readDataFromTransfer();
    std::shared_ptr<ibb::TransferSession> currentSession() const { return m_session; }

public Q_SLOTS:
    virtual void onSessionEnded(QString sid, bool ok);

protected:
    void processErrorResponse() override;
    void processSuccessfulResponse() override;
    void processTimeoutResponse() override;

private:
    QString transferFilePath() const;
    void dropSession();

    std::shared_ptr<ibb::TransferSession> m_session;
};

} // namespace avatar
