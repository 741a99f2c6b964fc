// The user's on/off preferences that the server keeps for one IM gateway
// (such as posting the personal message to the other network): read once
// the gateway is registered and available, changed values staged and sent
// together, everything forgotten when the gateway is unregistered.
#pragma once

#include "command_library/transaction.h"
#include "stringenum/stringenum.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace gateway_manager {

enum GatewayUserSettings : int {
    POST_AVATAR = 0,
    POST_PERSONAL_MESSAGE = 1,
    APPEAR_OFFLINE = 2,
    POST_NICKNAME = 3,
    RECEIVE_MAIL_NOTIFICATIONS = 4,
};

struct GatewayUserSettingsInitializer {
    static void initDescriptions(QMap<GatewayUserSettings, QString>& map);
    static const GatewayUserSettings defaultValue;
    static const QString defaultDescription;
};

using GatewayUserSettingsEnum = shared::StringEnum<GatewayUserSettingsInitializer>;

class UserSettings : public QObject
{
    Q_OBJECT
public:
    enum UserSettingsState : int {
        NOT_LOADED = 0,
        LOADING = 1,
        LOADED = 2,
        FAILED = 3,
        SAVING = 4,
    };
    Q_ENUM(UserSettingsState)

    explicit UserSettings(std::shared_ptr<object_library::JabberId> gatewayJid);

    UserSettingsState getState() const { return m_state; }
    // Only from NOT_LOADED: the values are read once per registration.
    void loadSettings();
    // The staged value, else the loaded one, else false; only while LOADED
    // or SAVING.
    bool getValue(GatewayUserSettings key) const;
    // Stages a value; only while LOADED.
    void setValue(GatewayUserSettings key, bool value);
    void saveSettings();
    void onGatewayDisconnected();

Q_SIGNALS:
    void notifySaveSuccessful();
    void notifySaveFailed();
    void notifyStateChanged(gateway_manager::UserSettings::UserSettingsState from,
                            gateway_manager::UserSettings::UserSettingsState to);

protected Q_SLOTS:
    void onLoadTransactionCompleted(command_library::Transaction::TransactionResult result);
    void onSaveTransactionCompleted(command_library::Transaction::TransactionResult result);

private:
    void changeState(UserSettingsState to);
    QString jidText() const;
    bool isStale(const QObject* request) const;

    UserSettingsState m_state = NOT_LOADED;
    QMap<QString, bool> m_settings;
    QMap<QString, bool> m_modifiedSettings;
    std::shared_ptr<object_library::JabberId> m_gatewayJid;
    int m_generation = 0;
};

} // namespace gateway_manager

Q_DECLARE_METATYPE(gateway_manager::UserSettings::UserSettingsState)
