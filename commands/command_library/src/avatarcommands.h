// Avatar exchanges: a contact's picture from its vCard, the user's own
// picture into the vCard, pictures kept by the service's avatar component,
// the HTTP upload address, and the service's notice that the user's own
// picture changed. A big-picture request sizes itself by the contact's
// network.
#pragma once

#include "command_library/transaction.h"
#include "service_domains/velmoragateways.h"

#include <QMap>

#include <memory>

namespace object_library {
class AvatarData;
}

namespace command_library {

class AvatarRequest : public Transaction
{
public:
    AvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid,
                  std::shared_ptr<object_library::AvatarData> avatar);
    AvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid, bool big);

    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }
    std::shared_ptr<object_library::AvatarData> getAvatarData() const { return m_avatar; }

    // The rest of a vCard beside its photo: a fetch keeps what the server
    // held, a store writes it back with the new photo, so that storing the
    // photo does not wipe the name and nickname. A "vCard" element as XML
    // text, written and read only by the vCard translators; empty for none.
    QString getOtherVCardElements() const { return m_otherVCardElements; }
    void setOtherVCardElements(const QString& xml) { m_otherVCardElements = xml; }

    static constexpr int STORE_TIMEOUT = 360000;
    static constexpr int FETCH_TIMEOUT = 60000;
    // Size used for a network without an entry of its own.
    static constexpr int FALLBACK_BIG_SIZE = 128;

    // Square picture size of a big avatar by the contact's network.
    static QMap<shared::VelmoraGatewaysEnum, int> avatarSizes;
    static void fillAvatarSizes();
    // The size asked for a big avatar of this address.
    static int bigAvatarSize(const std::shared_ptr<object_library::JabberId>& jid);

private:
    std::shared_ptr<object_library::JabberId> m_jid;
    std::shared_ptr<object_library::AvatarData> m_avatar;
    QString m_otherVCardElements;
};

class GetAvatar : public AvatarRequest
{
public:
    GetAvatar(std::shared_ptr<object_library::JabberId> jid, bool big);
};

class SetAvatar : public AvatarRequest
{
public:
    SetAvatar(std::shared_ptr<object_library::AvatarData> avatar, std::shared_ptr<object_library::JabberId> jid);
};

class VelmoraAvatarRequest : public AvatarRequest
{
public:
    VelmoraAvatarRequest(const CommandType& type, std::shared_ptr<object_library::JabberId> jid, bool big);

    virtual QString getServerMD5() const { return m_serverMd5; }
    void setServerMD5(const QString& md5) { m_serverMd5 = md5; }
    QString getSid() const { return m_sid; }
    void setSid(const QString& sid) { m_sid = sid; }

private:
    QString m_serverMd5;
    QString m_sid;
};

class GetVelmoraAvatar : public VelmoraAvatarRequest
{
public:
    GetVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid, QString md5);
    GetVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid, QString md5, bool big);
};

class RemoveVelmoraAvatar : public VelmoraAvatarRequest
{
public:
    explicit RemoveVelmoraAvatar(std::shared_ptr<object_library::JabberId> jid);
};

class GetAvatarUploadURL : public Transaction
{
public:
    explicit GetAvatarUploadURL(const CommandType& type);
    QString getUrl() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

private:
    QString m_url;
};

class CurrentUserAvatarChangedCommand : public Command
{
public:
    CurrentUserAvatarChangedCommand();

    QString getMd5() const { return m_md5; }
    void setMd5(const QString& md5) { m_md5 = md5; }
    void setFromJid(std::shared_ptr<object_library::JabberId> jid) { m_from = std::move(jid); }
    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_from; }

private:
    QString m_md5;
    std::shared_ptr<object_library::JabberId> m_from;
};

} // namespace command_library
