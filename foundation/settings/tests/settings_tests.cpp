// The settings store: key texts, the defaults written on a first start, and
// the folder paths.
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaType>
#include <QRect>

#include <algorithm>

using namespace settings;

namespace {

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsManager::userSettings().clear();
        SettingsManager::userSettings().sync();
    }
    void TearDown() override
    {
        SettingsManager::userSettings().clear();
        SettingsManager::userSettings().sync();
    }
    static QString storeFile() { return SettingsManager::userSettings().fileName(); }
};

struct DefaultCase {
    const char* name;
    QString key;
    int type;
    QVariant value;
};

void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.name;
}

QString receivedFiles()
{
    return settings_test::testHome() + QStringLiteral("/Downloads");
}

std::vector<DefaultCase> defaultCases()
{
    const int Bool = QMetaType::Bool;
    const int Int = QMetaType::Int;
    const int Text = QMetaType::QString;
    return {
        {"Language", "Application/Language", Int, 1033},
        {"RememberUsername", "Application/RememberUsername", Bool, true},
        {"RememberPassword", "Application/RememberPassword", Bool, false},
        {"Username", "Application/Username", Text, QString()},
        {"InitialAvailability", "Application/InitialAvailability", Text, QStringLiteral("chat")},
        {"LoginOnStartup", "Application/LoginOnStartup", Bool, false},
        {"GrowlInstallationWarning", "Application/GrowlInstallationWarning", Bool, true},
        {"VelmoraOutInformation", "Application/VelmoraOutInformation", Bool, true},
        {"StartMinimized", "Application/StartMinimized", Bool, false},
        {"SupressApplicationMoveWarning", "Application/SupressApplicationMoveWarning", Bool, false},
        {"IncomingChatMessageSound", "Notification/IncomingChatMessageSound", Bool, true},
        {"IncomingMessageSound", "Notification/IncomingMessageSound", Bool, false},
        {"IncomingNudgeSound", "Notification/IncomingNudgeSound", Bool, false},
        {"AwayTimeout", "Behavior/AwayTimeout", Int, 5},
        {"PathToReceivedFiles", "Behavior/PathToReceivedFiles", Text, receivedFiles()},
        {"ShowPhonebook", "Behavior/ShowPhonebook", Bool, true},
        {"ShowVisitedChatrooms", "Behavior/ShowVisitedChatrooms", Bool, true},
        {"ContactListOrdering", "Behavior/ContactListOrdering", Int, 0},
        {"HideOfflineContacts", "Behavior/HideOfflineContacts", Bool, false},
        {"PlaySound", "Behavior/PlaySound", Bool, true},
        {"ContactListViewMode", "Behavior/ContactListViewMode", Int, 0},
        {"ShowContactlistPopout", "Behavior/ShowContactlistPopout", Bool, true},
        {"UseVelmoraOut", "Behavior/UseVelmoraOut", Bool, true},
        {"UseProxy", "Behavior/UseProxy", Bool, true},
        {"AskCloseAllTabs", "Behavior/AskCloseAllTabs", Bool, true},
        {"VoiceEnabled", "Voice/VoiceEnabled", Bool, true},
        {"Ringtone", "Voice/Ringtone", Text, QStringLiteral("ring.wav")},
        {"SpeakerVolume", "Voice/SpeakerVolume", Int, -1},
        {"MicVolume", "Voice/MicVolume", Int, -1},
        {"NetworkType", "Voice/NetworkType", Int, 1},
        {"SpeakerDevice", "Voice/SpeakerDevice", Text, QStringLiteral("Default|-1")},
        {"MicDevice", "Voice/MicDevice", Text, QStringLiteral("Default|-1")},
    };
}

class FirstStartDefaults : public SettingsStore, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(FirstStartDefaults, WritesTheDefaultWithItsType)
{
    SettingsManager::setDefaults();
    const DefaultCase& c = GetParam();
    const QVariant stored = SettingsManager::userSettings().value(c.key);
    ASSERT_TRUE(stored.isValid()) << c.key.toStdString();
    EXPECT_EQ(stored.metaType().id(), c.type) << stored.typeName();
    EXPECT_EQ(stored, c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, FirstStartDefaults, ::testing::ValuesIn(defaultCases()),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStore, DefaultsWriteExactlyTheKeysThatHaveADefault)
{
    SettingsManager::setDefaults();
    QStringList expected;
    for (const DefaultCase& c : defaultCases())
        expected << c.key;
    QStringList written = SettingsManager::userSettings().allKeys();
    expected.sort();
    written.sort();
    EXPECT_EQ(written, expected);
}

TEST_F(SettingsStore, DefaultsReachTheStoreFileAsTheirTexts)
{
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    const QString text = QString::fromUtf8(test_support::readFile(storeFile()));
    for (const char* line : {"[Application]", "Language=1033", "RememberUsername=true", "Username=\n",
                             "[Voice]", "SpeakerDevice=Default|-1", "[Behavior]", "AwayTimeout=5",
                             "[Notification]", "IncomingNudgeSound=false"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\nPassword=")));
    EXPECT_FALSE(text.contains(QStringLiteral("RunOnStartup")));
}

TEST_F(SettingsStore, SecondRunLeavesTheStoreFileByteIdentical)
{
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    const QByteArray first = test_support::readFile(storeFile());
    ASSERT_FALSE(first.isEmpty());
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    EXPECT_EQ(test_support::readFile(storeFile()), first);
}

TEST_F(SettingsStore, KeyHoldingAnyValidValueIsLeftAlone)
{
    SettingsManager::setBehaviorSetting(AwayTimeout, QStringLiteral("ten"));
    SettingsManager::setApplicationSetting(Language, 1034);
    SettingsManager::setVoiceSetting(SpeakerDevice, QStringLiteral("Headset|2"));
    SettingsManager::setDefaults();
    EXPECT_EQ(SettingsManager::getBehaviorSetting(AwayTimeout), QVariant(QStringLiteral("ten")));
    EXPECT_EQ(SettingsManager::getApplicationSetting(Language), QVariant(1034));
    EXPECT_EQ(SettingsManager::getVoiceSetting(SpeakerDevice), QVariant(QStringLiteral("Headset|2")));
}

TEST_F(SettingsStore, MissingKeyReadsAsInvalid)
{
    EXPECT_FALSE(SettingsManager::getApplicationSetting(WindowGeometry).isValid());
    EXPECT_FALSE(SettingsManager::getBehaviorSetting(HideOfflineContacts).isValid());
    EXPECT_FALSE(SettingsManager::getNotificationSettings(IncomingMessageSound).isValid());
    EXPECT_FALSE(SettingsManager::getVoiceSetting(MicVolume).isValid());
}

TEST_F(SettingsStore, EachGroupWritesUnderItsOwnKeyText)
{
    SettingsManager::setApplicationSetting(WindowGeometry, QRect(10, 20, 300, 400));
    SettingsManager::setNotificationSetting(IncomingMessageSound, true);
    SettingsManager::setVoiceSetting(MicVolume, 42);
    SettingsManager::setBehaviorSetting(ContactListOrdering, 2);
    QSettings& store = SettingsManager::userSettings();
    EXPECT_EQ(store.value(QStringLiteral("Application/WindowGeometry")).toRect(), QRect(10, 20, 300, 400));
    EXPECT_EQ(store.value(QStringLiteral("Notification/IncomingMessageSound")), QVariant(true));
    EXPECT_EQ(store.value(QStringLiteral("Voice/MicVolume")), QVariant(42));
    EXPECT_EQ(store.value(QStringLiteral("Behavior/ContactListOrdering")), QVariant(2));
    EXPECT_EQ(SettingsManager::getApplicationSetting(WindowGeometry).toRect(), QRect(10, 20, 300, 400));
}

struct TransportKeyCase {
    const char* name;
    BehaviorSettings key;
    QString text;
    QVariant builtIn;  // invalid: none
};

void PrintTo(const TransportKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

const TransportKeyCase transportKeyCases[] = {
    {"TrustAnchors", TrustAnchors, QStringLiteral("Behavior/TrustAnchors"), QVariant()},
    {"BoshServer", BoshServer, QStringLiteral("Behavior/BoshServer"), QVariant()},
    {"HandshakeKey1", HandshakeKey1, QStringLiteral("Behavior/HandshakeKey1"), QStringLiteral("5b3e91")},
    {"HandshakeKey2", HandshakeKey2, QStringLiteral("Behavior/HandshakeKey2"), QStringLiteral("c07a4d")},
    {"HandshakeKey3", HandshakeKey3, QStringLiteral("Behavior/HandshakeKey3"),
     QStringLiteral("9f2c6e18a4d07b35e1c89f406ab2d753")},
};

class TransportKeys : public SettingsStore, public ::testing::WithParamInterface<TransportKeyCase>
{
};

TEST_P(TransportKeys, ReadTheirKeyTextOrTheBuiltInValueThatIsNeverWritten)
{
    const TransportKeyCase& c = GetParam();
    QSettings& store = SettingsManager::userSettings();
    EXPECT_FALSE(SettingsManager::getBehaviorSetting(c.key).isValid());
    EXPECT_EQ(SettingsManager::getBehaviorSettingOrBuiltIn(c.key), c.builtIn);

    // A first start writes neither a test override nor a secret.
    SettingsManager::setDefaults();
    store.sync();
    EXPECT_FALSE(store.contains(c.text));
    const QByteArray file = test_support::readFile(storeFile());
    EXPECT_FALSE(file.contains(c.text.mid(c.text.indexOf(QLatin1Char('/')) + 1).toUtf8())) << file.toStdString();
    if (c.builtIn.isValid()) {
        EXPECT_FALSE(file.contains(c.builtIn.toString().toUtf8()));
    }

    store.setValue(c.text, QStringLiteral("from the store"));
    EXPECT_EQ(SettingsManager::getBehaviorSetting(c.key), QVariant(QStringLiteral("from the store")));
    EXPECT_EQ(SettingsManager::getBehaviorSettingOrBuiltIn(c.key), QVariant(QStringLiteral("from the store")));
    SettingsManager::setBehaviorSetting(c.key, QStringLiteral("set"));
    EXPECT_EQ(store.value(c.text), QVariant(QStringLiteral("set")));
}

INSTANTIATE_TEST_SUITE_P(Keys, TransportKeys, ::testing::ValuesIn(transportKeyCases),
                         [](const ::testing::TestParamInfo<TransportKeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SettingsStore, NumberOutsideATableUsesTheKeyUnknown)
{
    SettingsManager::setBehaviorSetting(static_cast<BehaviorSettings>(99), 7);
    EXPECT_EQ(SettingsManager::userSettings().value(QStringLiteral("Unknown")), QVariant(7));
    EXPECT_EQ(SettingsManager::getVoiceSetting(static_cast<VoiceSettings>(-3)), QVariant(7));
}

TEST_F(SettingsStore, StartAtLoginIsNeverKeptInTheStore)
{
    ASSERT_TRUE(SettingsManager::setApplicationSetting(RunOnStartup, true));
    EXPECT_EQ(SettingsManager::getApplicationSetting(RunOnStartup), QVariant(true));
    SettingsManager::setApplicationSetting(RunOnStartup, false);
    EXPECT_EQ(SettingsManager::getApplicationSetting(RunOnStartup), QVariant(false));
    EXPECT_FALSE(SettingsManager::userSettings().contains(QStringLiteral("Application/RunOnStartup")));
}

TEST(SettingsFolders, ComeFromTheUserDataAndDownloadLocations)
{
    EXPECT_EQ(SettingsManager::getVelmoraDirectory(), settings_test::testDataHome() + QStringLiteral("/velmora"));
    EXPECT_EQ(SettingsManager::getTransfersDirectory(),
              settings_test::testDataHome() + QStringLiteral("/velmora/transfers"));
    EXPECT_EQ(SettingsManager::getReceivedFilesFolder(), settings_test::testHome() + QStringLiteral("/Downloads"));
}

TEST(SettingsFolders, FollowTheUsersChosenDownloadFolder)
{
    const QString dirsFile = settings_test::testConfigHome() + QStringLiteral("/user-dirs.dirs");
    QDir().mkpath(settings_test::testConfigHome());
    QFile file(dirsFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_DOWNLOAD_DIR=\"$HOME/Received\"\n");
    file.close();
    QDir().mkpath(settings_test::testHome() + QStringLiteral("/Received"));
    EXPECT_EQ(SettingsManager::getReceivedFilesFolder(), settings_test::testHome() + QStringLiteral("/Received"));
    QFile::remove(dirsFile);
    QDir(settings_test::testHome() + QStringLiteral("/Received")).removeRecursively();
}

TEST(SettingsFolders, AskingForThePathsCreatesNothing)
{
    SettingsManager::getVelmoraDirectory();
    SettingsManager::getTransfersDirectory();
    SettingsManager::getReceivedFilesFolder();
    EXPECT_FALSE(QFileInfo::exists(SettingsManager::getVelmoraDirectory()));
    EXPECT_FALSE(QFileInfo::exists(SettingsManager::getReceivedFilesFolder()));
}

} // namespace
