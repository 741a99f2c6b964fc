// The profile of one address (field name to value), fetched with a profile
// request no more often than the holder's minimum interval allows.
#pragma once

#include "shared_holders/datacontainer.h"

#include <QMap>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
class ProfileData;
}

namespace shared {

class ProfileBase : public DataContainer
{
    Q_OBJECT
public:
    static constexpr int IMMEDIATE_REFRESH_SECONDS = 5;

    ProfileBase(std::shared_ptr<object_library::JabberId> jid, std::shared_ptr<object_library::ProfileData> profile,
                int minimumSeconds);
    ProfileBase(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds);
    ~ProfileBase() override;

    virtual QString getField(const QString& name) const;
    virtual QMap<QString, QString> getAllFields() const;
    // Creates an empty profile when there is none yet.
    std::shared_ptr<object_library::ProfileData> getProfileData();
    std::shared_ptr<object_library::JabberId> getJabberId() const { return m_jid; }

    void refresh() override;
    virtual void refreshNow();
    virtual void remove();

Q_SIGNALS:
    void notifyProfileChanged();
    void notifyProfileRemoved();

protected:
    void processSuccessfulResponse() override;
    void processErrorResponse() override;
    bool hasProfileData() const { return static_cast<bool>(m_profile); }
    void setProfileData(std::shared_ptr<object_library::ProfileData> profile) { m_profile = std::move(profile); }
    int getMinimumSeconds() const { return m_minimumSeconds; }

private:
    void requestProfile(int minimumSeconds);
    QString jidText() const;

    std::shared_ptr<object_library::JabberId> m_jid;
    std::shared_ptr<object_library::ProfileData> m_profile;
    int m_minimumSeconds;
};

} // namespace shared
