// The contact of a party outside the roster: a caller or a called address
// the roster does not know, a dialled number or SIP address, the echo test,
// a conference call's identity, a user whose profile is shown without being
// a contact. It always answers as available and able to take a call; its
// picture comes from the avatar manager, or is the telephone picture for
// numbers and SIP addresses.
#pragma once

#include "shared_holders/contactbase.h"

#include <QString>

#include <memory>

namespace calling {

class FakeContact : public shared::ContactBase
{
    Q_OBJECT
public:
    // A user outside the roster whose profile is shown.
    FakeContact(std::shared_ptr<object_library::JabberId> jid, std::shared_ptr<shared::ProfileBase> profile,
                QString name, QString personalMessage);
    // A dialled number or SIP address.
    FakeContact(QString jid, QString name, bool velmoraOut);
    // A caller outside the roster, the echo test, a conference call.
    FakeContact(std::shared_ptr<object_library::JabberId> jid, QString name, bool sip, bool velmoraOut);
    ~FakeContact() override;

    std::shared_ptr<object_library::AvailabilityData> getAvailabilityData() const override;
    AvatarPtr getAvatar() override;
    QString getShowDescription() const override;
    int getShowValue() const override;
    bool getIsVelmoraOutContact() const override { return m_velmoraOut; }
    QString getPersonalMessage() const override { return m_personalMessage; }
    bool getIsSipContact() override { return m_sip; }

    // Does not rebuild the picture.
    void setIsSipContact(const bool& sip) { m_sip = sip; }
    void initFakeAvatar();

    static const char* const phonePicture;

private:
    bool m_sip = false;
    AvatarPtr m_avatar;
    bool m_velmoraOut = false;
    QString m_personalMessage;
};

} // namespace calling
