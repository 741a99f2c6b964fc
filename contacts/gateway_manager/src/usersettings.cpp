/*
 * Moves one gateway's server-side settings through NOT_LOADED, LOADING, LOADED, SAVING and FAILED,
 * announcing each change with notifyStateChanged. loadSettings and saveSettings send a get or set
 * request through the command processor, and the matching completion slot reads the answer and
 * sets the next state. Values the user sets are staged apart from the loaded ones, read first, and
 * merged only after a successful save. Each request is stamped with the current generation, and
 * onGatewayDisconnected clears both maps and increments it, so answers arriving afterwards are
 * ignored.
 */
#include "usersettings.h"

#include "command_library/gatewaycommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"

#include <QVariant>

namespace gateway_manager {

using command_library::Transaction;

namespace {
// Name of the dynamic property that carries the generation on each request object.
constexpr const char* kGeneration = "velmoraSettingsGeneration";
}

const GatewayUserSettings GatewayUserSettingsInitializer::defaultValue = POST_AVATAR;
const QString GatewayUserSettingsInitializer::defaultDescription = QStringLiteral("post.avatar");

// getValue and setValue turn a key into its description, and those strings key both settings maps,
// so two keys given the same string would share one value.
void GatewayUserSettingsInitializer::initDescriptions(QMap<GatewayUserSettings, QString>& map)
{
    map.insert(POST_AVATAR, QStringLiteral("post.avatar"));
    map.insert(POST_NICKNAME, QStringLiteral("post.nickname"));
    map.insert(POST_PERSONAL_MESSAGE, QStringLiteral("post.personal.message"));
    map.insert(RECEIVE_MAIL_NOTIFICATIONS, QStringLiteral("receive.mail.notifications"));
    map.insert(APPEAR_OFFLINE, QStringLiteral("appear.offline"));
}

UserSettings::UserSettings(std::shared_ptr<object_library::JabberId> gatewayJid)
    : m_gatewayJid(std::move(gatewayJid))
{
    // Registration lets the state type travel through QVariant and queued signal connections.
    qRegisterMetaType<UserSettings::UserSettingsState>();
}

QString UserSettings::jidText() const
{
    return m_gatewayJid ? m_gatewayJid->toString() : QStringLiteral("NULL");
}

void UserSettings::changeState(UserSettingsState to)
{
    const UserSettingsState from = m_state;
    m_state = to;
    // Emits even when to equals from, so listeners can see repeated states.
    Q_EMIT notifyStateChanged(from, to);
}

bool UserSettings::isStale(const QObject* request) const
{
    // An answer to a request sent before the gateway was last unregistered
    // belongs to the old registration.
    return request && request->property(kGeneration).toInt() != m_generation;
}

void UserSettings::loadSettings()
{
    // Ignored without a gateway address or outside NOT_LOADED, so after a FAILED load nothing
    // reloads until onGatewayDisconnected puts the state back to NOT_LOADED.
    if (!m_gatewayJid || m_state != NOT_LOADED)
        return;
    auto request = std::make_shared<command_library::GetGatewayUserSettings>(m_gatewayJid);
    request->setProperty(kGeneration, m_generation);
    connect(request.get(), &Transaction::notifyResponseReady, this, &UserSettings::onLoadTransactionCompleted);
    // The state changes before the command is queued, so listeners see LOADING before any answer
    // is handled.
    changeState(LOADING);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void UserSettings::onLoadTransactionCompleted(Transaction::TransactionResult result)
{
    // A sender of another type casts to null and takes the failure path below, unless it is stale.
    const auto* request = dynamic_cast<command_library::GetGatewayUserSettings*>(sender());
    if (isStale(sender()))
        return;
    if (result == Transaction::TRANSACTION_SUCCESS && request) {
        m_settings = request->getUserSettings();
        changeState(LOADED);
        LOG_ENTRY(DEBUG) << "onLoadTransactionCompleted" << " Users settings for gateway " << jidText()
                         << " were loaded successfully";
        return;
    }
    LOG_ENTRY(ERROR) << "onLoadTransactionCompleted" << " Error loading user settings for gateway: " << jidText();
    changeState(FAILED);
}

bool UserSettings::getValue(GatewayUserSettings key) const
{
    // Reading during SAVING still returns the staged values, because they stay in
    // m_modifiedSettings until the save succeeds.
    if (m_state != LOADED && m_state != SAVING) {
        LOG_ENTRY(WARNING) << "getValue" << " was called on a not expected state: " << static_cast<int>(m_state);
        return false;
    }
    const QString text = GatewayUserSettingsEnum(key).getDescription();
    const auto staged = m_modifiedSettings.constFind(text);
    if (staged != m_modifiedSettings.constEnd())
        return staged.value();
    // A setting the server did not send reads as false.
    return m_settings.value(text, false);
}

void UserSettings::setValue(GatewayUserSettings key, bool value)
{
    // Writes outside LOADED, SAVING included, are dropped without notice.
    if (m_state != LOADED)
        return;
    m_modifiedSettings.insert(GatewayUserSettingsEnum(key).getDescription(), value);
}

void UserSettings::saveSettings()
{
    // Unlike loadSettings, this checks neither the state nor the address. Every staged value goes
    // into the request, and an empty staging map yields a request with no settings.
    auto request = std::make_shared<command_library::SetGatewayUserSettings>(m_gatewayJid);
    request->setProperty(kGeneration, m_generation);
    connect(request.get(), &Transaction::notifyResponseReady, this, &UserSettings::onSaveTransactionCompleted);
    for (auto it = m_modifiedSettings.constBegin(); it != m_modifiedSettings.constEnd(); ++it)
        request->addSetting(it.key(), it.value());
    changeState(SAVING);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void UserSettings::onSaveTransactionCompleted(Transaction::TransactionResult result)
{
    if (isStale(sender()))
        return;
    if (result != Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(ERROR) << "onSaveTransactionCompleted" << " Error saving user settings for gateway: " << jidText();
        // The staged values survive a failed save, but in FAILED getValue refuses to read them and
        // setValue drops new writes.
        changeState(FAILED);
        return;
    }
    // Staged values are merged into the loaded ones before the staging map is cleared, so getValue
    // returns the same answers before and after the save.
    for (auto it = m_modifiedSettings.constBegin(); it != m_modifiedSettings.constEnd(); ++it)
        m_settings.insert(it.key(), it.value());
    m_modifiedSettings.clear();
    changeState(LOADED);
    LOG_ENTRY(DEBUG) << "onSaveTransactionCompleted" << " Users settings for gateway: " << jidText()
                     << " were saved successfully";
}

void UserSettings::onGatewayDisconnected()
{
    m_settings.clear();
    m_modifiedSettings.clear();
    // The increment makes every request still in flight stale, and NOT_LOADED lets loadSettings
    // run again for the next registration.
    ++m_generation;
    changeState(NOT_LOADED);
}

} // namespace gateway_manager
