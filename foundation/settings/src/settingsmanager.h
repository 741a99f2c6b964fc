// The one door to the application-wide settings.
//
// Every component reads and writes them through the static operations here,
// by an enumerator of one of the four key enumerations; nobody else opens the
// store. Two application keys never reach the store: the password lives in
// the system secret service and start at login is the user's XDG autostart
// entry. Per-account settings are not here: they live in the account's
// database.
#pragma once

#include "stringenum/stringenum.h"

#include <QMap>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>

namespace settings {

// The key enumerations hold int: a number outside a table is read and
// written under the key "Unknown", so every int must be a valid value.
enum ApplicationSettings : int {
    Language = 0,
    RememberUsername = 1,
    RememberPassword = 2,
    Username = 3,
    Password = 4,
    InitialAvailability = 5,
    LoginOnStartup = 6,
    RunOnStartup = 7,
    WindowGeometry = 8,
    ScreenNumber = 9,
    WindowState = 10,
    InvisibleModeWarning = 11,
    GrowlInstallationWarning = 12,
    VelmoraOutInformation = 13,
    StartMinimized = 14,
    SupressApplicationMoveWarning = 15,
};

enum VoiceSettings : int {
    VoiceEnabled = 0,
    Ringtone = 1,
    SpeakerVolume = 2,
    MicVolume = 3,
    NetworkType = 4,
    SpeakerDevice = 5,
    MicDevice = 6,
};

enum NotificationSettings : int {
    IncomingChatMessageSound = 0,
    IncomingMessageSound = 1,
    IncomingNudgeSound = 2,
};

enum BehaviorSettings : int {
    AwayTimeout = 0,
    PathToReceivedFiles = 1,
    ShowPhonebook = 2,
    ShowVisitedChatrooms = 3,
    ContactListOrdering = 4,
    HideOfflineContacts = 5,
    PlaySound = 6,
    ContactListViewMode = 7,
    ShowContactlistPopout = 8,
    UseVelmoraOut = 9,
    UseProxy = 10,
    AskCloseAllTabs = 11,
    // A PEM file of extra certificate authorities that the TLS, BOSH and
    // HTTPS connections trust besides the system's (a test CA, a
    // self-hosted server's CA). None while missing.
    TrustAnchors = 12,
    // host:port that replaces the BOSH endpoint formed from the domain.
    // None while missing.
    BoshServer = 13,
    // The service's shared handshake constants. They have built-in values
    // (see getBehaviorSettingOrBuiltIn) that are never written to the store,
    // and they are never logged.
    HandshakeKey1 = 14,
    HandshakeKey2 = 15,
    HandshakeKey3 = 16,
    // host:port that replaces the host of every web address formed as
    // "<label>.<domain>" (the certificate is still checked against that
    // name). None while missing; for tests.
    WebHostOverride = 17,
    // host:port of the STUN server that replaces "concheck." + domain on
    // port 30000. None while missing; for tests.
    StunServer = 18,
};

struct ApplicationSettingsInitializer {
    static void initDescriptions(QMap<ApplicationSettings, QString>& map);
    static const ApplicationSettings defaultValue;
    static const QString defaultDescription;
};

struct VoiceSettingsInitializer {
    static void initDescriptions(QMap<VoiceSettings, QString>& map);
    static const VoiceSettings defaultValue;
    static const QString defaultDescription;
};

struct NotificationSettingsInitializer {
    static void initDescriptions(QMap<NotificationSettings, QString>& map);
    static const NotificationSettings defaultValue;
    static const QString defaultDescription;
};

struct BehaviorSettingsInitializer {
    static void initDescriptions(QMap<BehaviorSettings, QString>& map);
    static const BehaviorSettings defaultValue;
    static const QString defaultDescription;
};

using ApplicationSettingsEnum = shared::StringEnum<ApplicationSettingsInitializer>;
using VoiceSettingsEnum = shared::StringEnum<VoiceSettingsInitializer>;
using NotificationSettingsEnum = shared::StringEnum<NotificationSettingsInitializer>;
using BehaviorSettingsEnum = shared::StringEnum<BehaviorSettingsInitializer>;

class SettingsManager
{
public:
    SettingsManager() = delete;

    // Getters give the stored value, or an invalid QVariant for a key the
    // store does not hold. Password and RunOnStartup are answered by the
    // secret service and the autostart entry.
    static QVariant getApplicationSetting(ApplicationSettings key);
    // False only when the password could not be stored or removed; every
    // other key is written to the store.
    static bool setApplicationSetting(ApplicationSettings key, const QVariant& value);

    static QVariant getBehaviorSetting(BehaviorSettings key);
    static void setBehaviorSetting(BehaviorSettings key, const QVariant& value);
    // The stored value or, while the store holds none, the key's built-in
    // value: only the handshake constants have one, and unlike a default it
    // is never written to the store. Invalid for a missing key without one.
    static QVariant getBehaviorSettingOrBuiltIn(BehaviorSettings key);

    static QVariant getNotificationSettings(NotificationSettings key);
    static void setNotificationSetting(NotificationSettings key, const QVariant& value);

    static QVariant getVoiceSetting(VoiceSettings key);
    static void setVoiceSetting(VoiceSettings key, const QVariant& value);

    // Writes the default of every key that has one and is missing from the
    // store; a key holding any valid value is left alone. Keys without a
    // default (TrustAnchors, BoshServer, WebHostOverride, StunServer) and the handshake constants, whose
    // built-in values are secrets, are never written here.
    static void setDefaults();

    // The data folder (under the user's data location), its "transfers"
    // folder and the default folder of received files (the download
    // location). Paths only: nothing is created or checked.
    static QString getVelmoraDirectory();
    static QString getTransfersDirectory();
    static QString getReceivedFilesFolder();

    // The stored password of an account name in the system secret service,
    // as UTF-8, service "Velmora". An invalid or empty value removes it.
    // Gives false (and logs an ERROR line) when the secret service could not
    // store or remove it; nothing is ever written anywhere else.
    static bool setEncryptedValue(QString account, const QVariant& value);
    // The stored password as text, or an invalid QVariant when there is none
    // or the secret service cannot be reached.
    static QVariant getEncryptedValue(QString account);
    // The same without waiting: answer gets the stored password (an invalid
    // QVariant when there is none or the secret service cannot be reached)
    // on the calling thread once the secret service has answered, or after
    // the time-out; never when context is gone by then.
    static void readEncryptedValue(QString account, QObject* context, std::function<void(QVariant)> answer);
    // readEncryptedValue for the application's stored password.
    static void readApplicationPassword(QObject* context, std::function<void(QVariant)> answer);

    // The remembered password of one account, named by its bare address
    // ("user@domain", lower case). Each account has an entry of its own in
    // the secret service ("Application/Password/" and the address), so that
    // signing in another account, with or without "Remember", leaves it
    // alone. An invalid or empty value removes it. False (with an ERROR
    // line) when the secret service could not store or remove it, or no
    // account is named.
    //
    // The single entry of earlier versions (the key Password, "Application/
    // Password") was the password of the account the settings remembered
    // when this version first started (passwordEntryOwner): it is still read
    // as that account's password while the account has no entry of its own,
    // and then moved into one; storing or removing that account's password
    // removes it.
    static bool setAccountPassword(const QString& account, const QVariant& value);
    static QVariant getAccountPassword(const QString& account);
    // The same without waiting, as readEncryptedValue answers.
    static void readAccountPassword(const QString& account, QObject* context, std::function<void(QVariant)> answer);
    // The secret service's key of an account's password.
    static QString accountPasswordKey(const QString& account);
    // The user name the entry of earlier versions belongs to (empty: none,
    // or it is gone); fixed from the remembered user name the first time it
    // is asked for (the program asks at every start, before anything can
    // change that name).
    static QString passwordEntryOwner();

    // How long a call to the secret service may take before it counts as
    // failed (30000 ms unless changed).
    static void setSecretServiceTimeout(int milliseconds);

    // The store: organisation "Velmora", application "REDuvoro", user scope,
    // native format. Built on first use, so that the settings location can be
    // chosen before it (tests point it at a temporary folder). Its folder
    // (0700) and file (0600) are the user's alone from then on.
    static QSettings& userSettings();

    // The sound device the settings name until the user picks one: the
    // default device's id "-1", "|", its name; the text form of call
    // management's default sound device. (An older store's "Default|-1"
    // reads as the same default device there.)
    static const char* const defaultSoundDevice;
    // The service name of the stored password.
    static const char* const secretServiceName;
};

} // namespace settings
