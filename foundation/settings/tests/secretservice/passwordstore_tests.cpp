// The stored password against a real secret service: a keyring daemon on a
// private session bus, or no reachable bus at all. The script
// run-with-secret-service.sh prepares both; run directly, these tests skip
// rather than touch the user's own keyring.
#include "settings/settingsmanager.h"
#include "logging/logmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace settings;

namespace {

// Attribute values the stored password is filed under: server is the service name, and user is the
// key of the single application entry.
const QString service = QStringLiteral("Velmora");
const QString account = QStringLiteral("Application/Password");
// Latin-1 letters, a Euro sign, CJK and a character outside the BMP.
const QString password = QStringLiteral("pä$$wörd €ÆŒ 密码 \U0001D11E");

bool preparedFor(const char* mode)
{
    // The script sets this variable; "keyring" and "none" choose which fixture runs, and every
    // other value skips both.
    return qgetenv("VELMORA_SECRET_SERVICE") == mode;
}

// Every file under the folder whose bytes hold the text as UTF-8 or UTF-16.
QStringList filesHolding(const QString& folder, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // utf16() gives host-order code units, and size()*2 counts code units. The character outside
    // the BMP is a surrogate pair, so it takes four of these bytes.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = test_support::readFile(path);
        if (bytes.contains(utf8) || bytes.contains(utf16))
            found << path;
    }
    return found;
}

QStringList allFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted, so two snapshots of the same files compare equal whatever order the iterator walks
    // in.
    files.sort();
    return files;
}

// secret-tool's view of the items of an attribute set: their number and the
// secret of the first.
struct Items {
    int count = 0;
    QString secret;
};

// count is the number of "secret = " lines that search --all prints, one per item. secret is what
// lookup prints for a matching item. If secret-tool cannot start, the output is empty, so count is
// 0 and secret is empty.
Items itemsWith(const QStringList& attributes)
{
    Items items;
    QProcess search;
    search.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("search"), QStringLiteral("--all")} + attributes);
    search.waitForFinished(test_support::scaled(10000));
    const QString out = QString::fromUtf8(search.readAllStandardOutput() + search.readAllStandardError());
    items.count = out.count(QStringLiteral("secret = "));
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    lookup.waitForFinished(test_support::scaled(10000));
    items.secret = QString::fromUtf8(lookup.readAllStandardOutput());
    return items;
}

// The attributes under which setApplicationSetting(Password) stores.
// PasswordOutsideLatin1RoundTripsExactly finds the password here.
const QStringList ourAttributes = {QStringLiteral("server"), service, QStringLiteral("user"), account};

// Captures the log lines written while it lives.
class LogCapture
{
public:
    // The log goes to capture.log under VELMORA_TEST_LOG_DIR. The level is set to WARNING so both
    // WARNING and ERROR lines land there; the destructor detaches the file but leaves the level as
    // it is.
    LogCapture()
        : m_path(qEnvironmentVariable("VELMORA_TEST_LOG_DIR") + QStringLiteral("/capture.log"))
    {
        logging::LogManager::getInstance()->setCurrentLevel(logging::WARNING);
        logging::LogManager::getInstance()->addDestination(logging::FILE_DESTINATION, m_path);
    }
    ~LogCapture() { logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, m_path); }
    // Re-reads the whole file on every call, so it also holds lines written after the capture was
    // made.
    QString text() const { return QString::fromUtf8(test_support::readFile(m_path)); }

private:
    QString m_path;
};

class SecretService : public ::testing::Test
{
protected:
    // Runs only in keyring mode, with a 20000 ms time-out in place of the 30000 ms default. It
    // then clears the stored password so each test starts with none, failing at once if the
    // keyring cannot remove it.
    void SetUp() override
    {
        if (!preparedFor("keyring"))
            GTEST_SKIP() << "needs run-with-secret-service.sh --keyring";
        SettingsManager::setSecretServiceTimeout(20000);
        ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, QString()));
    }
};

// The password mixes Latin-1, a Euro sign, CJK and a surrogate pair. It must read back as a
// QString equal to the original, and secret-tool must see the same text, which shows the stored
// bytes are UTF-8.
TEST_F(SecretService, PasswordOutsideLatin1RoundTripsExactly)
{
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    const QVariant read = SettingsManager::getApplicationSetting(Password);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.metaType().id(), QMetaType::QString);
    EXPECT_EQ(read.toString(), password);
    // Stored as UTF-8, as another client of the service sees it.
    EXPECT_EQ(itemsWith(ourAttributes).secret, password);
}

TEST_F(SecretService, PasswordNeverReachesAFileOfTheSettingsOrDataFolders)
{
    // Defaults are written and synced first, so the settings file exists and is non-empty. Storing
    // the password afterwards must leave that file byte for byte unchanged.
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    const QByteArray settingsBefore = test_support::readFile(SettingsManager::userSettings().fileName());
    ASSERT_FALSE(settingsBefore.isEmpty());
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    SettingsManager::userSettings().sync();
    EXPECT_EQ(test_support::readFile(SettingsManager::userSettings().fileName()), settingsBefore);
    ASSERT_TRUE(SettingsManager::getApplicationSetting(Password).isValid());
    // The whole throw-away home: settings, data folder and the keyring's own files.
    EXPECT_EQ(filesHolding(QDir::homePath(), password), QStringList());
    // Checks both ways the store could hold it: under the key "Application/Password", and as a
    // Password= line in any group of the file.
    EXPECT_FALSE(SettingsManager::userSettings().contains(account));
    EXPECT_FALSE(test_support::readFile(SettingsManager::userSettings().fileName()).contains("\nPassword="));
}

TEST_F(SecretService, StoringTwiceLeavesOneItemWithTheSecondPassword)
{
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, QStringLiteral("first")));
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, QStringLiteral("second")));
    const Items items = itemsWith(ourAttributes);
    // Storing again replaces the item instead of adding a second one.
    EXPECT_EQ(items.count, 1);
    EXPECT_EQ(items.secret, QStringLiteral("second"));
    EXPECT_EQ(SettingsManager::getApplicationSetting(Password).toString(), QStringLiteral("second"));
}

TEST_F(SecretService, EmptyPasswordRemovesTheStoredOne)
{
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, QString()));
    EXPECT_FALSE(SettingsManager::getApplicationSetting(Password).isValid());
    // A count of 0 means the item is gone, not kept with an empty secret.
    EXPECT_EQ(itemsWith(ourAttributes).count, 0);
    // Removing what is not there is no failure.
    EXPECT_TRUE(SettingsManager::setApplicationSetting(Password, QVariant()));
}

TEST_F(SecretService, OtherItemsAreNeverTouched)
{
    const QStringList otherAccount = {QStringLiteral("server"), service, QStringLiteral("user"), QStringLiteral("Other")};
    const QStringList otherService = {QStringLiteral("server"), QStringLiteral("Elsewhere"), QStringLiteral("user"), account};
    // One item with another user, made through setEncryptedValue, and one with another server,
    // made through secret-tool store. That tool reads the secret from standard input, hence write
    // and closeWriteChannel. Storing and removing Password must leave both as they were.
    ASSERT_TRUE(SettingsManager::setEncryptedValue(QStringLiteral("Other"), QStringLiteral("kept one")));
    QProcess store;
    store.start(QStringLiteral("secret-tool"),
                QStringList{QStringLiteral("store"), QStringLiteral("--label=other")} + otherService);
    ASSERT_TRUE(store.waitForStarted(test_support::scaled(5000)));
    store.write("kept two");
    store.closeWriteChannel();
    ASSERT_TRUE(store.waitForFinished(test_support::scaled(10000)));

    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, QString()));

    EXPECT_EQ(SettingsManager::getEncryptedValue(QStringLiteral("Other")).toString(), QStringLiteral("kept one"));
    EXPECT_EQ(itemsWith(otherAccount).secret, QStringLiteral("kept one"));
    EXPECT_EQ(itemsWith(otherService).secret, QStringLiteral("kept two"));
    // Removes this test's own item; the result is not checked.
    SettingsManager::setEncryptedValue(QStringLiteral("Other"), QString());
}

TEST_F(SecretService, NoStoredPasswordReadsAsInvalidWithoutComplaint)
{
    // Having no stored password is a normal case: the read gives an invalid value and writes no
    // WARNING or ERROR line.
    LogCapture log;
    EXPECT_FALSE(SettingsManager::getApplicationSetting(Password).isValid());
    EXPECT_FALSE(log.text().contains(QStringLiteral("[WARNING]")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("[ERROR]")));
}

// --- each account's own password ------------------------------------------

const QString alice = QStringLiteral("alice@velmora.test");
const QString bob = QStringLiteral("bob@velmora.test");

// Per-account fixture: clears alice's and bob's own entries and makes "alice" the remembered user
// name. Removing Application/PasswordEntryOwner makes passwordEntryOwner fix its owner afresh, as
// at the first start of this version.
class SecretServiceAccounts : public SecretService
{
protected:
    void SetUp() override
    {
        SecretService::SetUp();
        // The base SetUp may have skipped or hit a fatal assert. Returning stops the later steps
        // from touching a keyring that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString& who : {alice, bob})
            ASSERT_TRUE(SettingsManager::setAccountPassword(who, QVariant()));
        SettingsManager::setApplicationSetting(Username, QStringLiteral("alice"));
        // Settings as an earlier version left them: nothing about the entry.
        SettingsManager::userSettings().remove(QStringLiteral("Application/PasswordEntryOwner"));
    }
    // The secret service's items of an account's entry.
    static Items itemsOf(const QString& who)
    {
        // An account's own item has user "Application/Password/" followed by its address.
        return itemsWith({QStringLiteral("server"), service, QStringLiteral("user"),
                          QStringLiteral("Application/Password/") + who});
    }
};

// What one account's sign-in does to its password (store it, or forget it
// without "Remember") never reaches another account's.
struct OtherAccountCase {
    const char* name;
    // An empty QString forgets bob's password, an invalid QVariant removes one that is not there,
    // and text stores it.
    QVariant bobsPassword;
};

void PrintTo(const OtherAccountCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecretServiceOtherAccounts : public SecretServiceAccounts, public ::testing::WithParamInterface<OtherAccountCase>
{
};

TEST_P(SecretServiceOtherAccounts, AreLeftAlone)
{
    // Alice is written first and bob second, so any of bob's three writes would have to pass
    // through alice's item to change it. Her item must still be a single one holding her password.
    // Bob reads back invalid for both empty cases and "bobs" otherwise.
    ASSERT_TRUE(SettingsManager::setAccountPassword(alice, password));
    ASSERT_TRUE(SettingsManager::setAccountPassword(bob, GetParam().bobsPassword));
    EXPECT_EQ(SettingsManager::getAccountPassword(alice).toString(), password);
    EXPECT_EQ(itemsOf(alice).secret, password);
    EXPECT_EQ(itemsOf(alice).count, 1);
    EXPECT_EQ(SettingsManager::getAccountPassword(bob), GetParam().bobsPassword.toString().isEmpty()
                                                            ? QVariant()
                                                            : GetParam().bobsPassword);
    // An address in capitals is the same account.
    EXPECT_EQ(SettingsManager::getAccountPassword(QStringLiteral("Alice@Velmora.TEST")).toString(), password);
}

INSTANTIATE_TEST_SUITE_P(SecretServiceTable, SecretServiceOtherAccounts,
                         ::testing::Values(OtherAccountCase{"OtherForgetsItsOwn", QVariant(QString())},
                                           OtherAccountCase{"OtherRemovesNothingThere", QVariant()},
                                           OtherAccountCase{"OtherStoresItsOwn", QVariant(QStringLiteral("bobs"))}),
                         [](const ::testing::TestParamInfo<OtherAccountCase>& info) {
                             return std::string(info.param.name);
                         });

// The one entry of earlier versions is the password of the user the
// settings remembered then: read as that account's (waiting or not), moved
// into its own entry, and never anyone else's.
struct EarlierEntryCase {
    const char* name;
    bool waiting;  // getAccountPassword, else readAccountPassword
};

void PrintTo(const EarlierEntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecretServiceEarlierEntry : public SecretServiceAccounts, public ::testing::WithParamInterface<EarlierEntryCase>
{
protected:
    QVariant read(const QString& who)
    {
        if (GetParam().waiting)
            return SettingsManager::getAccountPassword(who);
        // The context lives on the stack. If the 20000 ms wait runs out, it is destroyed on
        // return, so by the header's rule a late answer is never delivered to the captured answer
        // and answered once they are gone.
        QObject context;
        QVariant answer;
        bool answered = false;
        SettingsManager::readAccountPassword(who, &context, [&](const QVariant& value) {
            answer = value;
            answered = true;
        });
        EXPECT_TRUE(test_support::waitUntil([&] { return answered; }, 20000));
        return answer;
    }
};

TEST_P(SecretServiceEarlierEntry, IsTheRememberedUsersAndBecomesTheirOwn)
{
    // The earlier single entry is made through the Password key. Its owner is fixed as alice, the
    // remembered name, the first time anyone asks. So bob reads nothing, and removing bob's
    // password leaves the entry, as the later item check confirms.
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    // Another account signs in first: the entry is not its password.
    EXPECT_FALSE(read(bob).isValid());
    ASSERT_TRUE(SettingsManager::setAccountPassword(bob, QVariant()));
    // Changing the remembered user changes whose entry it was not.
    SettingsManager::setApplicationSetting(Username, QStringLiteral("bob"));
    EXPECT_FALSE(read(bob).isValid());
    EXPECT_EQ(itemsWith(ourAttributes).secret, password);

    // Alice's read returns the old entry. The move into her own item may finish after the answer,
    // so the test polls until the old item is gone, then finds it in her item and reads it again
    // from there.
    EXPECT_EQ(read(alice).toString(), password);
    EXPECT_TRUE(test_support::waitUntil([] { return itemsWith(ourAttributes).count == 0; }, 20000))
        << "the entry of the earlier form is still there";
    EXPECT_EQ(itemsOf(alice).secret, password);
    EXPECT_EQ(read(alice).toString(), password);
}

INSTANTIATE_TEST_SUITE_P(SecretServiceReads, SecretServiceEarlierEntry,
                         ::testing::Values(EarlierEntryCase{"Waiting", true}, EarlierEntryCase{"WithoutWaiting", false}),
                         [](const ::testing::TestParamInfo<EarlierEntryCase>& info) {
                             return std::string(info.param.name);
                         });

// Forgetting the remembered user's password (unticking "Remember") forgets
// it in the earlier form too.
TEST_F(SecretServiceAccounts, ForgettingTheRememberedUsersPasswordRemovesTheEarlierEntry)
{
    // Forgetting the owner's password removes the earlier entry as well, so nothing is left for
    // alice to read.
    ASSERT_TRUE(SettingsManager::setApplicationSetting(Password, password));
    ASSERT_TRUE(SettingsManager::setAccountPassword(alice, QString()));
    EXPECT_EQ(itemsWith(ourAttributes).count, 0);
    EXPECT_FALSE(SettingsManager::getAccountPassword(alice).isValid());
}

class NoSecretService : public ::testing::Test
{
protected:
    // Runs only when the script has left no reachable session bus. A 10000 ms time-out lets the
    // failing calls end sooner.
    void SetUp() override
    {
        if (!preparedFor("none"))
            GTEST_SKIP() << "needs run-with-secret-service.sh --no-service";
        SettingsManager::setSecretServiceTimeout(10000);
    }
};

TEST_F(NoSecretService, StoringReportsFailureAndWritesNothing)
{
    SettingsManager::setDefaults();
    SettingsManager::userSettings().sync();
    // Snapshots of the file list and of the settings bytes, taken before the failing store.
    // Afterwards, no new file anywhere under home and an unchanged settings file show the password
    // went nowhere else.
    const QStringList before = allFiles(QDir::homePath());
    const QByteArray settingsBefore = test_support::readFile(SettingsManager::userSettings().fileName());

    LogCapture log;
    EXPECT_FALSE(SettingsManager::setApplicationSetting(Password, password));
    SettingsManager::userSettings().sync();

    EXPECT_EQ(allFiles(QDir::homePath()), before);
    EXPECT_EQ(test_support::readFile(SettingsManager::userSettings().fileName()), settingsBefore);
    EXPECT_EQ(filesHolding(QDir::homePath(), password), QStringList());
    EXPECT_FALSE(SettingsManager::getApplicationSetting(Password).isValid());
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR]: SettingsManager::setEncryptedValue: could not store")))
        << log.text().toStdString();
    // The ERROR line names the failure but must never contain the password itself.
    EXPECT_FALSE(log.text().contains(password));
}

TEST_F(NoSecretService, RemovingReportsFailure)
{
    LogCapture log;
    // Without a service even removing fails and is logged. With a keyring, removing a password
    // that is not there counts as success.
    EXPECT_FALSE(SettingsManager::setApplicationSetting(Password, QString()));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR]: SettingsManager::setEncryptedValue: could not remove")))
        << log.text().toStdString();
}

} // namespace
