/*
 * Stores the program's settings in one per-user QSettings file, made owner-only on first use. Each
 * settings group maps its enum keys to "Group/Name" texts through an initializer's
 * initDescriptions. The get and set methods turn a key into its text and read or write the shared
 * store. Password is the exception, routed to the encrypted helpers, and so is RunOnStartup, which
 * is the autostart entry rather than a stored value. setDefaults fills in absent keys, and the
 * folder methods derive data and download locations from the standard locations, with home-based
 * fallbacks.
 */
#include "settingsmanager.h"

#include "settings/linux/runonstartuphandler.h"
#include "settings/privatefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <vector>

namespace settings {

// Used as the initial speaker and microphone device in setDefaults.
const char* const SettingsManager::defaultSoundDevice = "-1|Default";
const char* const SettingsManager::secretServiceName = "Velmora";

// ---- key texts ------------------------------------------------------------

const ApplicationSettings ApplicationSettingsInitializer::defaultValue = static_cast<ApplicationSettings>(0);
const QString ApplicationSettingsInitializer::defaultDescription = QStringLiteral("Unknown");

// The text before '/' becomes the QSettings group, so "Application/Language" is stored as Language
// under Application. Changing a text leaves values stored under the old text unread.
void ApplicationSettingsInitializer::initDescriptions(QMap<ApplicationSettings, QString>& map)
{
    const QString group = QStringLiteral("Application/");
    map.insert(Language, group + QStringLiteral("Language"));
    map.insert(RememberUsername, group + QStringLiteral("RememberUsername"));
    map.insert(RememberPassword, group + QStringLiteral("RememberPassword"));
    map.insert(Username, group + QStringLiteral("Username"));
    map.insert(Password, group + QStringLiteral("Password"));
    map.insert(InitialAvailability, group + QStringLiteral("InitialAvailability"));
    map.insert(LoginOnStartup, group + QStringLiteral("LoginOnStartup"));
    map.insert(RunOnStartup, group + QStringLiteral("RunOnStartup"));
    map.insert(WindowGeometry, group + QStringLiteral("WindowGeometry"));
    map.insert(ScreenNumber, group + QStringLiteral("ScreenNumber"));
    map.insert(WindowState, group + QStringLiteral("WindowState"));
    map.insert(InvisibleModeWarning, group + QStringLiteral("InvisibleModeWarning"));
    map.insert(GrowlInstallationWarning, group + QStringLiteral("GrowlInstallationWarning"));
    map.insert(VelmoraOutInformation, group + QStringLiteral("VelmoraOutInformation"));
    map.insert(StartMinimized, group + QStringLiteral("StartMinimized"));
    map.insert(SupressApplicationMoveWarning, group + QStringLiteral("SupressApplicationMoveWarning"));
}

const VoiceSettings VoiceSettingsInitializer::defaultValue = static_cast<VoiceSettings>(0);
const QString VoiceSettingsInitializer::defaultDescription = QStringLiteral("Unknown");

void VoiceSettingsInitializer::initDescriptions(QMap<VoiceSettings, QString>& map)
{
    const QString group = QStringLiteral("Voice/");
    map.insert(VoiceEnabled, group + QStringLiteral("VoiceEnabled"));
    map.insert(Ringtone, group + QStringLiteral("Ringtone"));
    map.insert(SpeakerVolume, group + QStringLiteral("SpeakerVolume"));
    map.insert(MicVolume, group + QStringLiteral("MicVolume"));
    map.insert(NetworkType, group + QStringLiteral("NetworkType"));
    map.insert(SpeakerDevice, group + QStringLiteral("SpeakerDevice"));
    map.insert(MicDevice, group + QStringLiteral("MicDevice"));
}

const NotificationSettings NotificationSettingsInitializer::defaultValue = static_cast<NotificationSettings>(0);
const QString NotificationSettingsInitializer::defaultDescription = QStringLiteral("Unknown");

void NotificationSettingsInitializer::initDescriptions(QMap<NotificationSettings, QString>& map)
{
    const QString group = QStringLiteral("Notification/");
    map.insert(IncomingChatMessageSound, group + QStringLiteral("IncomingChatMessageSound"));
    map.insert(IncomingMessageSound, group + QStringLiteral("IncomingMessageSound"));
    map.insert(IncomingNudgeSound, group + QStringLiteral("IncomingNudgeSound"));
}

const BehaviorSettings BehaviorSettingsInitializer::defaultValue = static_cast<BehaviorSettings>(0);
const QString BehaviorSettingsInitializer::defaultDescription = QStringLiteral("Unknown");

void BehaviorSettingsInitializer::initDescriptions(QMap<BehaviorSettings, QString>& map)
{
    // HandshakeKey1 to HandshakeKey3 get no default in setDefaults; getBehaviorSettingOrBuiltIn
    // supplies their values when nothing is stored.
    const QString group = QStringLiteral("Behavior/");
    map.insert(AwayTimeout, group + QStringLiteral("AwayTimeout"));
    map.insert(PathToReceivedFiles, group + QStringLiteral("PathToReceivedFiles"));
    map.insert(ShowPhonebook, group + QStringLiteral("ShowPhonebook"));
    map.insert(ShowVisitedChatrooms, group + QStringLiteral("ShowVisitedChatrooms"));
    map.insert(ContactListOrdering, group + QStringLiteral("ContactListOrdering"));
    map.insert(HideOfflineContacts, group + QStringLiteral("HideOfflineContacts"));
    map.insert(PlaySound, group + QStringLiteral("PlaySound"));
    map.insert(ContactListViewMode, group + QStringLiteral("ContactListViewMode"));
    map.insert(ShowContactlistPopout, group + QStringLiteral("ShowContactlistPopout"));
    map.insert(UseVelmoraOut, group + QStringLiteral("UseVelmoraOut"));
    map.insert(UseProxy, group + QStringLiteral("UseProxy"));
    map.insert(AskCloseAllTabs, group + QStringLiteral("AskCloseAllTabs"));
    map.insert(TrustAnchors, group + QStringLiteral("TrustAnchors"));
    map.insert(BoshServer, group + QStringLiteral("BoshServer"));
    map.insert(HandshakeKey1, group + QStringLiteral("HandshakeKey1"));
    map.insert(HandshakeKey2, group + QStringLiteral("HandshakeKey2"));
    map.insert(HandshakeKey3, group + QStringLiteral("HandshakeKey3"));
    map.insert(WebHostOverride, group + QStringLiteral("WebHostOverride"));
    map.insert(StunServer, group + QStringLiteral("StunServer"));
}

// ---- the store ------------------------------------------------------------

namespace {

// The store's folder and file are the user's alone. The file is made before
// the store first writes it: the store keeps the mode of an existing file,
// but would create a new one readable by everyone.
QSettings& makePrivate(QSettings& store)
{
    const QString file = store.fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // If the folder cannot be made, nothing is narrowed and the store is returned as it is.
    if (createPrivateFolder(folder)) {
        keepPrivate(folder);
        // The file is created before keepPrivate runs, so a fresh file starts owner-only and an
        // older, wider file is still narrowed. Creating leaves an existing file unchanged.
        createPrivateFile(file);
        keepPrivate(file);
    }
    return store;
}

} // namespace

QSettings& SettingsManager::userSettings()
{
    static QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                           QStringLiteral("REDuvoro"));
    // This reference's initializer runs makePrivate once, on the first call, before any caller can
    // read or write. Later calls only return the store, and C++ initializes function statics once
    // even across threads.
    static QSettings& privateStore = makePrivate(store);
    return privateStore;
}

namespace {

template <typename Key, typename Initializer>
QString keyText(Key key)
{
    // readKey and writeKey take this text as the key in the store.
    return shared::StringEnum<Initializer>(key).getDescription();
}

QVariant readKey(const QString& key)
{
    // An absent key gives an invalid QVariant, which setDefaults and getBehaviorSettingOrBuiltIn
    // take as "not set".
    return SettingsManager::userSettings().value(key);
}

void writeKey(const QString& key, const QVariant& value)
{
    SettingsManager::userSettings().setValue(key, value);
}

} // namespace

QVariant SettingsManager::getApplicationSetting(ApplicationSettings key)
{
    const QString text = keyText<ApplicationSettings, ApplicationSettingsInitializer>(key);
    // Password and RunOnStartup are checked before the plain read, so neither is read from the
    // store by its key text.
    if (key == Password)
        return getEncryptedValue(text);
    if (key == RunOnStartup)
        return QVariant(RunOnStartupHandler::isAutostartEnabled());
    return readKey(text);
}

bool SettingsManager::setApplicationSetting(ApplicationSettings key, const QVariant& value)
{
    const QString text = keyText<ApplicationSettings, ApplicationSettingsInitializer>(key);
    if (key == Password)
        return setEncryptedValue(text, value);
    if (key == RunOnStartup) {
        // A failure is logged by the handler; the setting reads back the
        // entry as it really is.
        RunOnStartupHandler::startOnOsStartup(value.toBool());
        // Nothing is written to the store for this key, so true here does not mean the entry
        // changed.
        return true;
    }
    // QSettings writes the file later; a read right after this already sees the value.
    writeKey(text, value);
    return true;
}

QVariant SettingsManager::getBehaviorSetting(BehaviorSettings key)
{
    return readKey(keyText<BehaviorSettings, BehaviorSettingsInitializer>(key));
}

void SettingsManager::setBehaviorSetting(BehaviorSettings key, const QVariant& value)
{
    writeKey(keyText<BehaviorSettings, BehaviorSettingsInitializer>(key), value);
}

QVariant SettingsManager::getBehaviorSettingOrBuiltIn(BehaviorSettings key)
{
    const QVariant stored = getBehaviorSetting(key);
    // A stored value takes precedence, so an entry in the file replaces the built-in constant for
    // that key.
    if (stored.isValid())
        return stored;
    // The constants the service's handshake shares with every client.
    switch (key) {
    case HandshakeKey1: return QStringLiteral("5b3e91");
    case HandshakeKey2: return QStringLiteral("c07a4d");
    case HandshakeKey3: return QStringLiteral("9f2c6e18a4d07b35e1c89f406ab2d753");
    // Other keys without a stored value give an invalid QVariant, as getBehaviorSetting does.
    default: return QVariant();
    }
}

QVariant SettingsManager::getNotificationSettings(NotificationSettings key)
{
    return readKey(keyText<NotificationSettings, NotificationSettingsInitializer>(key));
}

void SettingsManager::setNotificationSetting(NotificationSettings key, const QVariant& value)
{
    writeKey(keyText<NotificationSettings, NotificationSettingsInitializer>(key), value);
}

QVariant SettingsManager::getVoiceSetting(VoiceSettings key)
{
    return readKey(keyText<VoiceSettings, VoiceSettingsInitializer>(key));
}

void SettingsManager::setVoiceSetting(VoiceSettings key, const QVariant& value)
{
    writeKey(keyText<VoiceSettings, VoiceSettingsInitializer>(key), value);
}

// ---- defaults -------------------------------------------------------------

namespace {

// One key with a default: how to read it, how to write it, and its value
// (computed when the defaults are written).
struct Default {
    // Reads the current value through the group's getter; an invalid result means the key is
    // absent.
    std::function<QVariant()> read;
    std::function<void(const QVariant&)> write;
    // Called only when the key is absent, so a costly default is worked out only when needed.
    std::function<QVariant()> value;
};

template <typename Key, typename Getter, typename Setter>
Default keyDefault(Key key, Getter get, Setter set, std::function<QVariant()> value)
{
    // The key and accessor pointers are copied into the closures, so each entry stays usable after
    // keyDefault returns.
    return Default{[key, get] { return get(key); }, [key, set](const QVariant& v) { set(key, v); },
                   std::move(value)};
}

std::function<QVariant()> fixed(const QVariant& value)
{
    // The closure holds its own copy of the value.
    return [value] { return value; };
}

} // namespace

void SettingsManager::setDefaults()
{
    // Each helper binds one group's getter and setter, so an entry in the list below needs only a
    // key and a value.
    auto application = [](ApplicationSettings key, const QVariant& value) {
        return keyDefault(key, &getApplicationSetting, &setApplicationSetting, fixed(value));
    };
    auto notification = [](NotificationSettings key, const QVariant& value) {
        return keyDefault(key, &getNotificationSettings, &setNotificationSetting, fixed(value));
    };
    // Takes a function rather than a value so that PathToReceivedFiles is computed from the
    // standard locations only when needed.
    auto behavior = [](BehaviorSettings key, std::function<QVariant()> value) {
        return keyDefault(key, &getBehaviorSetting, &setBehaviorSetting, std::move(value));
    };
    auto voice = [](VoiceSettings key, const QVariant& value) {
        return keyDefault(key, &getVoiceSetting, &setVoiceSetting, fixed(value));
    };
    const QString defaultDevice = QString::fromLatin1(defaultSoundDevice);

    // Only the keys listed here get defaults; others, such as WindowGeometry or the handshake
    // keys, stay absent until set. Username is written as an empty text, since a QVariant holding
    // a null QString is still valid.
    const std::vector<Default> defaults = {
        application(Language, 1033),
        application(RememberUsername, true),
        application(RememberPassword, false),
        application(Username, QString()),
        application(InitialAvailability, QStringLiteral("chat")),
        application(LoginOnStartup, false),
        application(GrowlInstallationWarning, true),
        application(VelmoraOutInformation, true),
        application(StartMinimized, false),
        application(SupressApplicationMoveWarning, false),

        notification(IncomingChatMessageSound, true),
        notification(IncomingMessageSound, false),
        notification(IncomingNudgeSound, false),

        behavior(AwayTimeout, fixed(5)),
        behavior(PathToReceivedFiles, [] { return QVariant(getReceivedFilesFolder()); }),
        behavior(ShowPhonebook, fixed(true)),
        behavior(ShowVisitedChatrooms, fixed(true)),
        behavior(ContactListOrdering, fixed(0)),
        behavior(HideOfflineContacts, fixed(false)),
        behavior(PlaySound, fixed(true)),
        behavior(ContactListViewMode, fixed(0)),
        behavior(ShowContactlistPopout, fixed(true)),
        behavior(UseVelmoraOut, fixed(true)),
        behavior(UseProxy, fixed(true)),
        behavior(AskCloseAllTabs, fixed(true)),

        voice(VoiceEnabled, true),
        voice(Ringtone, QStringLiteral("ring.wav")),
        voice(SpeakerVolume, -1),
        voice(MicVolume, -1),
        voice(NetworkType, 1),
        voice(SpeakerDevice, defaultDevice),
        voice(MicDevice, defaultDevice),
    };

    for (const Default& entry : defaults) {
        // Only absent keys are written: a stored false, 0 or empty text counts as set and is kept,
        // and value() is called only in that case. Example: a stored AwayTimeout of 10 stays 10,
        // while a missing one becomes 5.
        if (!entry.read().isValid())
            entry.write(entry.value());
    }
}

// ---- folders --------------------------------------------------------------

// A home of "/" gives the locations a doubled separator ("//Downloads").
QString SettingsManager::getVelmoraDirectory()
{
    // The fallback covers an empty result from the standard location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    // Example: with no data location and a home of "/", the text "//.local/share/velmora" is
    // cleaned to "/.local/share/velmora".
    return QDir::cleanPath(base + QStringLiteral("/velmora"));
}

QString SettingsManager::getTransfersDirectory()
{
    // The cleaned base never ends in '/', so a single separator joins the subfolder.
    return getVelmoraDirectory() + QStringLiteral("/transfers");
}

QString SettingsManager::getReceivedFilesFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
        // The check keeps a home of "/" from giving "//Downloads". With a home of "/home/u", the
        // result is "/home/u/Downloads".
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        folder += QStringLiteral("Downloads");
    }
    // On Linux toNativeSeparators leaves '/' as it is; cleanPath drops any trailing or doubled
    // separator.
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

} // namespace settings
