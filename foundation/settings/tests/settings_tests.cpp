// The settings store: key texts, the defaults written on a first start, and
// the folder paths.
#include "settings/privatefiles.h"
#include "settings/settingsmanager.h"
#include "testhome.h"

#include "logging/logmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaType>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <type_traits>

using namespace settings;

namespace {

// Fixture for tests on the shared user store: userSettings() returns the same store in every test,
// so it is emptied both before and after each test. Without this, keys from one test would leak
// into the next test and into the reader processes started below.
class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing without syncing would leave the old file on disk; the sync makes the file empty
        // too, so tests that read the file or start a fresh reader see only what they wrote
        // themselves.
        SettingsManager::userSettings().clear();
        SettingsManager::userSettings().sync();
    }
    void TearDown() override
    {
        // Emptied again on the way out, so no later test, including the plain TEST cases that skip
        // this fixture, finds keys left behind.
        SettingsManager::userSettings().clear();
        SettingsManager::userSettings().sync();
    }
    // Path of the file behind the store; tests read it only after sync(), because before that the
    // text may not have reached the disk.
    static QString storeFile() { return SettingsManager::userSettings().fileName(); }
};

// One expected first-start default: the gtest case name, the key text "Group/Key", the QMetaType
// id the value must carry in memory, and the value itself.
struct DefaultCase {
    const char* name;
    QString key;
    int type;
    QVariant value;
};

// Lets gtest show a failing case by its name instead of a dump of the struct's bytes.
void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Expected default for PathToReceivedFiles, the Downloads folder under the throw-away home;
// SettingsFolders checks that getReceivedFilesFolder gives the same path.
QString receivedFiles()
{
    return settings_test::testHome() + QStringLiteral("/Downloads");
}

// The full table of keys that setDefaults must write. DefaultsWriteExactlyTheKeysThatHaveADefault
// compares the store's keys against this list, so a default the store gains or loses without a
// matching row here fails that test.
std::vector<DefaultCase> defaultCases()
{
    // Kept as plain ints so they compare directly with QVariant::metaType().id() in the test
    // below.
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
        {"SpeakerDevice", "Voice/SpeakerDevice", Text, QStringLiteral("-1|Default")},
        {"MicDevice", "Voice/MicDevice", Text, QStringLiteral("-1|Default")},
    };
}

// Runs one case per row of defaultCases, each on the empty store that SettingsStore::SetUp leaves.
class FirstStartDefaults : public SettingsStore, public ::testing::WithParamInterface<DefaultCase>
{
};

// Checks the value in memory, before any round trip through the file;
// ALaterStartReadsTextsAndConvertsThemToTheDefaults covers what comes back after a reload.
TEST_P(FirstStartDefaults, WritesTheDefaultWithItsType)
{
    // The store is empty here, so every key is missing and should receive its default.
    SettingsManager::setDefaults();
    const DefaultCase& c = GetParam();
    const QVariant stored = SettingsManager::userSettings().value(c.key);
    // Stops the case when the key is absent, so the type and value checks never report on an
    // invalid QVariant.
    ASSERT_TRUE(stored.isValid()) << c.key.toStdString();
    // The type is checked on its own, so a Bool default stored as an Int, or the reverse, fails
    // here even when the value check alone might pass.
    EXPECT_EQ(stored.metaType().id(), c.type) << stored.typeName();
    EXPECT_EQ(stored, c.value);
}

// Names each case by its name field, so a failure reads, for example,
// Keys/FirstStartDefaults.WritesTheDefaultWithItsType/Language.
INSTANTIATE_TEST_SUITE_P(Keys, FirstStartDefaults, ::testing::ValuesIn(defaultCases()),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// Requires set equality: no default may be missing and no extra key may be written. Sorting both
// lists makes the result independent of the table order and of the order allKeys returns.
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

// Checks the text form on disk: section headers and key=value lines as written by the store.
TEST_F(SettingsStore, DefaultsReachTheStoreFileAsTheirTexts)
{
    SettingsManager::setDefaults();
    // Without the sync the file could still lack the values written just before.
    SettingsManager::userSettings().sync();
    const QString text = QString::fromUtf8(test_support::readFile(storeFile()));
    // "Username=\n" pins an empty QString as a key with nothing after '=' and the line ending
    // right there; every group named in defaultCases must appear as its own [Group] header.
    for (const char* line : {"[Application]", "Language=1033", "RememberUsername=true", "Username=\n",
                             "[Voice]", "SpeakerDevice=-1|Default", "[Behavior]", "AwayTimeout=5",
                             "[Notification]", "IncomingNudgeSound=false"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // The leading newline makes this match only a key named exactly Password at the start of a
    // line, not RememberPassword=false.
    EXPECT_FALSE(text.contains(QStringLiteral("\nPassword=")));
    // RunOnStartup must not appear anywhere in the file, not even as part of a longer text;
    // StartAtLoginIsNeverKeptInTheStore checks the same through the store.
    EXPECT_FALSE(text.contains(QStringLiteral("RunOnStartup")));
}

// Running setDefaults on a store it already filled must change nothing, down to the bytes of the
// file.
TEST_F(SettingsStore, SecondRunLeavesTheStoreFileByteIdentical)
{
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    const QByteArray first = test_support::readFile(storeFile());
    // Guards against two empty files comparing equal, which would pass without testing anything.
    ASSERT_FALSE(first.isEmpty());
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    EXPECT_EQ(test_support::readFile(storeFile()), first);
}

// setDefaults fills only keys that are missing. It keeps a value of the wrong kind ("ten" for an
// int key), a non-default number (1034 instead of 1033) and a changed text.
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

// With setDefaults not run, each getter returns an invalid QVariant for an absent key and
// substitutes nothing. This holds even for HideOfflineContacts and the other keys that do have a
// default.
TEST_F(SettingsStore, MissingKeyReadsAsInvalid)
{
    EXPECT_FALSE(SettingsManager::getApplicationSetting(WindowGeometry).isValid());
    EXPECT_FALSE(SettingsManager::getBehaviorSetting(HideOfflineContacts).isValid());
    EXPECT_FALSE(SettingsManager::getNotificationSettings(IncomingMessageSound).isValid());
    EXPECT_FALSE(SettingsManager::getVoiceSetting(MicVolume).isValid());
}

// Reads back through the raw QSettings to pin the exact "Group/Name" text each group setter writes
// under.
TEST_F(SettingsStore, EachGroupWritesUnderItsOwnKeyText)
{
    SettingsManager::setApplicationSetting(WindowGeometry, QRect(10, 20, 300, 400));
    SettingsManager::setNotificationSetting(IncomingMessageSound, true);
    SettingsManager::setVoiceSetting(MicVolume, 42);
    SettingsManager::setBehaviorSetting(ContactListOrdering, 2);
    QSettings& store = SettingsManager::userSettings();
    // A QRect survives the in-memory store as a rect; ALaterStartConvertsTheKeysWithoutADefault
    // checks its text form after a reload.
    EXPECT_EQ(store.value(QStringLiteral("Application/WindowGeometry")).toRect(), QRect(10, 20, 300, 400));
    EXPECT_EQ(store.value(QStringLiteral("Notification/IncomingMessageSound")), QVariant(true));
    EXPECT_EQ(store.value(QStringLiteral("Voice/MicVolume")), QVariant(42));
    EXPECT_EQ(store.value(QStringLiteral("Behavior/ContactListOrdering")), QVariant(2));
    // The getter reads from the same key text the setter wrote.
    EXPECT_EQ(SettingsManager::getApplicationSetting(WindowGeometry).toRect(), QRect(10, 20, 300, 400));
}

// One behaviour key read by transport code: its enumerator, its key text, and the value
// getBehaviorSettingOrBuiltIn returns when the store holds nothing.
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

// The first four keys have no built-in value; the last three carry built-in texts that must never
// be written to the file.
const TransportKeyCase transportKeyCases[] = {
    {"TrustAnchors", TrustAnchors, QStringLiteral("Behavior/TrustAnchors"), QVariant()},
    {"BoshServer", BoshServer, QStringLiteral("Behavior/BoshServer"), QVariant()},
    {"WebHostOverride", WebHostOverride, QStringLiteral("Behavior/WebHostOverride"), QVariant()},
    {"StunServer", StunServer, QStringLiteral("Behavior/StunServer"), QVariant()},
    {"HandshakeKey1", HandshakeKey1, QStringLiteral("Behavior/HandshakeKey1"), QStringLiteral("5b3e91")},
    {"HandshakeKey2", HandshakeKey2, QStringLiteral("Behavior/HandshakeKey2"), QStringLiteral("c07a4d")},
    {"HandshakeKey3", HandshakeKey3, QStringLiteral("Behavior/HandshakeKey3"),
     QStringLiteral("9f2c6e18a4d07b35e1c89f406ab2d753")},
};

// Runs one case per row of transportKeyCases, each on an empty store.
class TransportKeys : public SettingsStore, public ::testing::WithParamInterface<TransportKeyCase>
{
};

// Checks that an empty store gives the built-in value or none, that a stored value wins over the
// built-in, and that the setter writes under the given key text.
TEST_P(TransportKeys, ReadTheirKeyTextOrTheBuiltInValueThatIsNeverWritten)
{
    const TransportKeyCase& c = GetParam();
    QSettings& store = SettingsManager::userSettings();
    // On the empty store the plain getter gives nothing, while the OrBuiltIn getter gives the
    // built-in value, or an invalid QVariant where there is none.
    EXPECT_FALSE(SettingsManager::getBehaviorSetting(c.key).isValid());
    EXPECT_EQ(SettingsManager::getBehaviorSettingOrBuiltIn(c.key), c.builtIn);

    // A first start writes neither a test override nor a secret.
    SettingsManager::setDefaults();
    // The sync makes the file reflect setDefaults before it is searched.
    store.sync();
    EXPECT_FALSE(store.contains(c.text));
    const QByteArray file = test_support::readFile(storeFile());
    // Searches the whole file for the bare key name after the '/', for example "BoshServer" from
    // "Behavior/BoshServer", so the key is absent under any group, not only under Behavior.
    EXPECT_FALSE(file.contains(c.text.mid(c.text.indexOf(QLatin1Char('/')) + 1).toUtf8())) << file.toStdString();
    // Only cases with a built-in value check that this value appears nowhere in the file.
    if (c.builtIn.isValid()) {
        EXPECT_FALSE(file.contains(c.builtIn.toString().toUtf8()));
    }

    // A value in the store takes precedence: both getters return it instead of the built-in.
    store.setValue(c.text, QStringLiteral("from the store"));
    EXPECT_EQ(SettingsManager::getBehaviorSetting(c.key), QVariant(QStringLiteral("from the store")));
    EXPECT_EQ(SettingsManager::getBehaviorSettingOrBuiltIn(c.key), QVariant(QStringLiteral("from the store")));
    // The setter writes under the same key text the getters read.
    SettingsManager::setBehaviorSetting(c.key, QStringLiteral("set"));
    EXPECT_EQ(store.value(c.text), QVariant(QStringLiteral("set")));
}

// Names each case by its name field, as the defaults suite does.
INSTANTIATE_TEST_SUITE_P(Keys, TransportKeys, ::testing::ValuesIn(transportKeyCases),
                         [](const ::testing::TestParamInfo<TransportKeyCase>& info) {
                             return std::string(info.param.name);
                         });

// A number outside a group's table maps to the top-level key "Unknown", whatever the group.
// Behaviour 99 and voice -3 therefore read and write the same key, so the 7 written through one
// comes back through the other.
TEST_F(SettingsStore, NumberOutsideATableUsesTheKeyUnknown)
{
    SettingsManager::setBehaviorSetting(static_cast<BehaviorSettings>(99), 7);
    EXPECT_EQ(SettingsManager::userSettings().value(QStringLiteral("Unknown")), QVariant(7));
    EXPECT_EQ(SettingsManager::getVoiceSetting(static_cast<VoiceSettings>(-3)), QVariant(7));
}

// The setter reports success and the getter returns the value just set, yet the store never holds
// Application/RunOnStartup, so this value is kept outside the store.
TEST_F(SettingsStore, StartAtLoginIsNeverKeptInTheStore)
{
    ASSERT_TRUE(SettingsManager::setApplicationSetting(RunOnStartup, true));
    EXPECT_EQ(SettingsManager::getApplicationSetting(RunOnStartup), QVariant(true));
    SettingsManager::setApplicationSetting(RunOnStartup, false);
    EXPECT_EQ(SettingsManager::getApplicationSetting(RunOnStartup), QVariant(false));
    EXPECT_FALSE(SettingsManager::userSettings().contains(QStringLiteral("Application/RunOnStartup")));
}

// The folder paths come from the test home's data and home locations, not from any key in the
// store.
TEST(SettingsFolders, ComeFromTheUserDataAndDownloadLocations)
{
    EXPECT_EQ(SettingsManager::getVelmoraDirectory(), settings_test::testDataHome() + QStringLiteral("/velmora"));
    EXPECT_EQ(SettingsManager::getTransfersDirectory(),
              settings_test::testDataHome() + QStringLiteral("/velmora/transfers"));
    EXPECT_EQ(SettingsManager::getReceivedFilesFolder(), settings_test::testHome() + QStringLiteral("/Downloads"));
}

// A user-dirs.dirs file in the config home that names $HOME/Received changes the received-files
// folder to that folder. The folder is created first; this test does not cover a chosen folder
// that does not exist.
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
    // Removed again so later tests see the default Downloads folder.
    QFile::remove(dirsFile);
    QDir(settings_test::testHome() + QStringLiteral("/Received")).removeRecursively();
}

// Run in a separate process so HOME can be changed to "/" there without affecting this process.
// The expected paths start with a single '/' rather than "//".
TEST(SettingsFolders, AHomeOfRootGivesNoDoubledSeparator)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/"));
    // Without these overrides, the data, config and cache locations fall back to paths under HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    QProcess reader;
    reader.setProcessEnvironment(environment);
    // SETTINGS_READER names the reader program; with "folders" it prints the three paths one per
    // line, in the order the expected list shows.
    reader.start(test_support::buildPath(QStringLiteral(SETTINGS_READER)), {QStringLiteral("folders")});
    // The timeout is passed through test_support::scaled so slow test machines get more time.
    ASSERT_TRUE(reader.waitForFinished(test_support::scaled(10000)));
    ASSERT_EQ(reader.exitCode(), 0);
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList folders = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(folders, (QStringList{"/.local/share/velmora", "/.local/share/velmora/transfers", "/Downloads"}));
}

// The three getters are pure queries: afterwards neither the data folder nor the received-files
// folder exists, so creating them is left to callers.
TEST(SettingsFolders, AskingForThePathsCreatesNothing)
{
    SettingsManager::getVelmoraDirectory();
    SettingsManager::getTransfersDirectory();
    SettingsManager::getReceivedFilesFolder();
    EXPECT_FALSE(QFileInfo::exists(SettingsManager::getVelmoraDirectory()));
    EXPECT_FALSE(QFileInfo::exists(SettingsManager::getReceivedFilesFolder()));
}

// --- the key enumerations ---

template <typename Key>
class KeyEnumeration : public ::testing::Test
{
};

using KeyEnumerations = ::testing::Types<ApplicationSettings, VoiceSettings, NotificationSettings, BehaviorSettings>;
TYPED_TEST_SUITE(KeyEnumeration, KeyEnumerations);

// Runs once for each of the four key enumerations.
TYPED_TEST(KeyEnumeration, HoldsEveryInt)
{
    // A number outside the table is read and written under "Unknown", so it
    // must be a value of the enumeration: only a fixed int type makes it one.
    EXPECT_TRUE((std::is_same_v<std::underlying_type_t<TypeParam>, int>));
    // Values outside the listed enumerators, whether negative or large, survive the cast to the
    // enumeration and back unchanged.
    EXPECT_EQ(static_cast<int>(static_cast<TypeParam>(-3)), -3);
    EXPECT_EQ(static_cast<int>(static_cast<TypeParam>(1 << 20)), 1 << 20);
}

// --- the store as a later start reads it ---

// What a process of its own read for one key (see settings_reader).
struct Reading {
    // type is the stored QVariant's type name, or "invalid" for an absent key; the four as-fields
    // are the value converted to bool, int, text and rect, each as text, with "-" for a failed int
    // conversion, as the tests below expect.
    QString type;
    QString asBool;
    QString asInt;
    QString asText;
    QString asRect;
};

// finished is true only when the reader exited within the timeout with code 0; output keeps
// everything it printed for failure messages; keys maps each key text to its reading.
struct ReaderRun {
    bool finished = false;
    QByteArray output;
    QMap<QString, Reading> keys;
};

// Starts the reader with "keys", so a separate process opens the store file as a later start
// would. It sees only what was synced to disk, without any types held in this process's memory.
ReaderRun readInAFreshProcess(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(test_support::buildPath(QStringLiteral(SETTINGS_READER)), {QStringLiteral("keys")});
    ReaderRun run;
    // The exit code is only consulted when the process finished in time.
    run.finished = reader.waitForFinished(test_support::scaled(10000)) && reader.exitCode() == 0;
    run.output = reader.readAllStandardOutput();
    for (const QString& line : QString::fromUtf8(run.output).split('\n')) {
        // A key line holds "key", the key text and five readings, separated by tabs.
        const QStringList fields = line.split('\t');
        // Lines of any other shape, such as the log lines checked in
        // IsTheUsersAloneWhateverTheUmask, are skipped.
        if (fields.size() == 7 && fields.at(0) == QLatin1String("key"))
            run.keys.insert(fields.at(1), Reading{fields.at(2), fields.at(3), fields.at(4), fields.at(5), fields.at(6)});
    }
    return run;
}

// After a reload from the file every default comes back as text, and converting it to the
// default's type gives the default again.
TEST_F(SettingsStore, ALaterStartReadsTextsAndConvertsThemToTheDefaults)
{
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    // Called after the sync, so the reader finds every default on disk.
    const ReaderRun run = readInAFreshProcess();
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    for (const DefaultCase& c : defaultCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.keys.contains(c.key));
        const Reading& reading = run.keys.value(c.key);
        // The file keeps no type: every value comes back as text...
        EXPECT_EQ(reading.type, "QString");
        // ...and the conversion a caller makes gives the default again.
        if (c.type == QMetaType::Bool) {
            EXPECT_EQ(reading.asBool, c.value.toBool() ? "true" : "false");
        } else if (c.type == QMetaType::Int) {
            EXPECT_EQ(reading.asInt, QString::number(c.value.toInt()));
        } else {
            EXPECT_EQ(reading.asText, c.value.toString());
        }
    }
}

// Keys without a default also convert back after a reload. Keys never written read as invalid.
TEST_F(SettingsStore, ALaterStartConvertsTheKeysWithoutADefault)
{
    SettingsManager::setApplicationSetting(WindowGeometry, QRect(10, 20, 300, 400));
    SettingsManager::setApplicationSetting(ScreenNumber, -1);
    SettingsManager::setApplicationSetting(InvisibleModeWarning, false);
    SettingsManager::setBehaviorSetting(AwayTimeout, QStringLiteral("ten"));
    SettingsManager::userSettings().sync();
    const ReaderRun run = readInAFreshProcess();
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    // The rect's text form is x,y,width,height.
    EXPECT_EQ(run.keys.value("Application/WindowGeometry").asRect, "10,20,300,400");
    EXPECT_EQ(run.keys.value("Application/ScreenNumber").type, "QString");
    EXPECT_EQ(run.keys.value("Application/ScreenNumber").asInt, "-1");
    EXPECT_EQ(run.keys.value("Application/InvisibleModeWarning").asBool, "false");
    // A value that is no number reads as none, as the callers check.
    EXPECT_EQ(run.keys.value("Behavior/AwayTimeout").asInt, "-");
    // Neither key was written in this test, so a later start finds nothing under them.
    EXPECT_EQ(run.keys.value("Application/WindowState").type, "invalid");
    EXPECT_EQ(run.keys.value("Application/Password").type, "invalid");
}

// --- folders and files only the user may read ---

int modeOf(const QString& path)
{
    // Returns the permission bits, including the setuid, setgid and sticky bits, or 0 when stat
    // fails, so a missing path reads as mode 0.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : 0;
}

bool setMode(const QString& path, int mode)
{
    // chmod sets the mode exactly, without the umask applied.
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// The usual umask, which lets everyone read new files.
class UsualUmask
{
public:
    // Sets umask 022 and saves the old mask, which the destructor restores. Under 022 new files
    // come out 0644 and folders 0755 unless the code sets their modes itself.
    UsualUmask() : m_saved(::umask(022)) {}
    ~UsualUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// Fixture with a temporary folder and a log file inside it at INFO level, so warning lines can be
// read back. m_umask is declared before m_folder, so it is in place before the folder is created
// and is restored only after the folder is gone.
class PrivateFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_log = m_folder.filePath(QStringLiteral("test.log"));
        auto* manager = logging::LogManager::getInstance();
        // Saved so TearDown can put back the level other tests expect.
        m_threshold = manager->getCurrentLevel();
        manager->setCurrentLevel(logging::INFO);
        // The file destination collects the log lines that log() reads back.
        manager->addDestination(logging::FILE_DESTINATION, m_log);
    }
    void TearDown() override
    {
        auto* manager = logging::LogManager::getInstance();
        // The destination is removed here, before QTemporaryDir deletes the folder that holds the
        // log file.
        manager->removeDestination(logging::FILE_DESTINATION, m_log);
        manager->setCurrentLevel(m_threshold);
    }
    // path joins a name onto the temporary folder.
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QByteArray log() const { return test_support::readFile(m_log); }

    // m_umask applies 022 for each test in this fixture.
    UsualUmask m_umask;
    QTemporaryDir m_folder;
    QString m_log;
    // m_threshold holds the log level to restore in TearDown.
    logging::LogLevelEnum m_threshold;
};

TEST_F(PrivateFiles, NewFoldersAndEveryMissingOneAboveAreTheOwnersAlone)
{
    // Every missing folder along the path, not only the last one, comes out 0700 despite the umask
    // of 022.
    ASSERT_TRUE(createPrivateFolder(path("data/velmora/transfers")));
    EXPECT_EQ(modeOf(path("data")), 0700);
    EXPECT_EQ(modeOf(path("data/velmora")), 0700);
    EXPECT_EQ(modeOf(path("data/velmora/transfers")), 0700);
    // An existing folder is left to keepPrivate.
    ASSERT_TRUE(QDir().mkdir(path("open")));
    // A folder that already exists is left at 0755, and the call still returns true.
    ASSERT_TRUE(setMode(path("open"), 0755));
    EXPECT_TRUE(createPrivateFolder(path("open")));
    EXPECT_EQ(modeOf(path("open")), 0755);
    // A file in the way is no folder.
    ASSERT_TRUE(createPrivateFile(path("plain")));
    // A file at the path, or in place of a parent folder, makes createPrivateFolder fail.
    EXPECT_FALSE(createPrivateFolder(path("plain")));
    EXPECT_FALSE(createPrivateFolder(path("plain/below")));
}

TEST_F(PrivateFiles, NewFilesAreTheOwnersAloneAndExistingOnesKeepTheirContent)
{
    // A new file comes out 0600 despite the umask of 022.
    ASSERT_TRUE(createPrivateFile(path("new")));
    EXPECT_EQ(modeOf(path("new")), 0600);
    QFile existing(path("existing"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    ASSERT_TRUE(setMode(path("existing"), 0644));
    // An existing file keeps its content and is not truncated.
    EXPECT_TRUE(createPrivateFile(path("existing")));
    EXPECT_EQ(test_support::readFile(path("existing")), "kept");
    // createPrivateFile does not create a missing parent folder; it fails instead.
    EXPECT_FALSE(createPrivateFile(path("missing/file")));
}

// One keepPrivate case: whether the target is a folder, the mode set before the call, and the mode
// expected after it.
struct NarrowCase {
    const char* name;
    bool folder;
    int before;
    int after;
};

void PrintTo(const NarrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NarrowedPath : public PrivateFiles, public ::testing::WithParamInterface<NarrowCase>
{
};

// keepPrivate clears the group and other bits and keeps the owner's bits: 0755 becomes 0700 and
// 0444 becomes 0400. It logs one warning only when the mode actually changed.
TEST_P(NarrowedPath, LosesTheRightsOfOthersWithALogLine)
{
    const NarrowCase& c = GetParam();
    const QString target = path(QStringLiteral("target"));
    ASSERT_TRUE(c.folder ? QDir().mkdir(target) : createPrivateFile(target));
    ASSERT_TRUE(setMode(target, c.before));
    EXPECT_TRUE(keepPrivate(target));
    EXPECT_EQ(modeOf(target), c.after);
    const bool narrowed = c.before != c.after;
    // The modes are printed in octal with a leading 0, for example "(mode 0644); narrowed to
    // 0600".
    const QByteArray line = "[WARNING]: Private data: " + target.toUtf8() + " was open to other users (mode 0"
                            + QByteArray::number(c.before, 8) + "); narrowed to 0" + QByteArray::number(c.after, 8);
    EXPECT_EQ(log().contains(line), narrowed) << log().toStdString();
    // When nothing changed, no line mentioning Private data is logged at all.
    EXPECT_EQ(log().contains("Private data"), narrowed) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, NarrowedPath,
                         ::testing::Values(NarrowCase{"OpenFolder", true, 0755, 0700},
                                           NarrowCase{"GroupFolder", true, 0770, 0700},
                                           NarrowCase{"PrivateFolder", true, 0700, 0700},
                                           NarrowCase{"ReadableFile", false, 0644, 0600},
                                           NarrowCase{"WritableByAllFile", false, 0666, 0600},
                                           NarrowCase{"ExecutableFile", false, 0755, 0700},
                                           NarrowCase{"ReadOnlyFile", false, 0444, 0400},
                                           NarrowCase{"PrivateFile", false, 0600, 0600}),
                         [](const ::testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

// keepTreePrivate narrows the folder and everything below it and returns how many entries it
// changed.
TEST_F(PrivateFiles, AWholeTreeIsNarrowedButNoLinkLeadsOutOfIt)
{
    ASSERT_TRUE(QDir().mkpath(path("data/transfers/inner")));
    ASSERT_TRUE(createPrivateFile(path("data/account.db")));
    ASSERT_TRUE(createPrivateFile(path("data/transfers/inner/picture.png")));
    ASSERT_TRUE(createPrivateFile(path("outside")));
    // QFile::link makes a symbolic link, here to a file outside the tree.
    ASSERT_TRUE(QFile::link(path("outside"), path("data/transfers/link")));
    for (const char* name : {"data", "data/transfers", "data/transfers/inner"})
        ASSERT_TRUE(setMode(path(name), 0755));
    for (const char* name : {"data/account.db", "data/transfers/inner/picture.png", "outside"})
        ASSERT_TRUE(setMode(path(name), 0644));

    // Five entries change: three folders and two files. The link is not followed, so the file
    // outside keeps 0644. A second run finds nothing left to change and returns 0.
    EXPECT_EQ(keepTreePrivate(path("data")), 5);
    for (const char* name : {"data", "data/transfers", "data/transfers/inner"})
        EXPECT_EQ(modeOf(path(name)), 0700) << name;
    for (const char* name : {"data/account.db", "data/transfers/inner/picture.png"})
        EXPECT_EQ(modeOf(path(name)), 0600) << name;
    EXPECT_EQ(modeOf(path("outside")), 0644);
    EXPECT_EQ(keepTreePrivate(path("data")), 0);
}

// Runs the reader with a fresh XDG_CONFIG_HOME under umask 022. The config folder, the store's
// folder and the store file must come out private anyway.
TEST(SettingsStoreFile, IsTheUsersAloneWhateverTheUmask)
{
    UsualUmask umask;
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const QString folder = config + QStringLiteral("/Velmora");
    const QString file = folder + QStringLiteral("/REDuvoro.conf");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);

    // The first run creates the folders and the file.
    ASSERT_TRUE(readInAFreshProcess(environment).finished);
    EXPECT_EQ(modeOf(config), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(file), 0600);

    // What an older version left open is narrowed at the next start, with a
    // log line each.
    ASSERT_TRUE(setMode(folder, 0755));
    ASSERT_TRUE(setMode(file, 0644));
    const ReaderRun run = readInAFreshProcess(environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_TRUE(run.output.contains(folder.toUtf8() + " was open to other users (mode 0755); narrowed to 0700"))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(file.toUtf8() + " was open to other users (mode 0644); narrowed to 0600"))
        << run.output.toStdString();
}

} // namespace
