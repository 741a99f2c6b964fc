// What a stored file tells the interface about itself: its display name, its
// local path under the received-files folder, its sender and recipients,
// and whether a complete local copy lies at that path.
#include "filestore_manager/filestorefile.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "translator/sessionidentity.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using filestore_manager::FilestoreFile;
using object_library::FilestoreFileData;

namespace {

// Each test gets a session identity whose domain comes from the user's address, and a fresh
// temporary folder set as the received-files folder. TearDown clears the providers so that later
// tests do not see this identity.
class StoredFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([user] { return user->getDomain(); }, [user] { return user; });
        settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, folder.path());
    }
    void TearDown() override { translator::SessionIdentity::setProviders(nullptr, nullptr); }

    // A record with a name, a size (4 by default) and a received flag, stamped with the current
    // time.
    static std::shared_ptr<FilestoreFileData> record(const QString& name, bool received, int size = 4)
    {
        auto data = std::make_shared<FilestoreFileData>(name, size);
        data->setReceived(received);
        data->setTimestamp(QDateTime::currentDateTime());
        return data;
    }

    QTemporaryDir folder;
};

// One sender string, whether the record was received, and the address the file should report.
struct SenderCase {
    const char* name;
    const char* sender;
    bool received;
    const char* expected;  // null: no sender
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class Sender : public StoredFile, public ::testing::WithParamInterface<SenderCase>
{
};

// The cases show that a bare user name takes the session's domain, that a full address is kept as
// it is, that an empty sender on a received record gives none, and that on a sent record it gives
// the user's own address.
TEST_P(Sender, IsAnAddressOrNone)
{
    auto data = record(QStringLiteral("a"), GetParam().received);
    data->setSender(QString::fromUtf8(GetParam().sender));
    const auto sender = FilestoreFile(data, QString(), QString()).getSender();
    if (!GetParam().expected) {
        EXPECT_FALSE(sender);
        return;
    }
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->toString(), QString::fromUtf8(GetParam().expected));
}

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Senders, Sender,
    ::testing::Values(SenderCase{"BareUserName", "bob", true, "bob@velmora.test"},
                      SenderCase{"AddressOfTheDomain", "bob@velmora.test", true, "bob@velmora.test"},
                      SenderCase{"AddressOfAnotherDomain", "bob@b.org", true, "bob@b.org"},
                      SenderCase{"EmptyReceived", "", true, nullptr},
                      SenderCase{"EmptySentIsTheUser", "", false, "alice@velmora.test/desk"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ";;" in the recipient string yields only two recipients, so the empty entry is dropped. A
// sent record's name is the last component of its path, and its path is the record's name
// unchanged. A received record's recipient is the session user, and its path is the received-files
// folder plus the last component, with "sub/" not kept.
TEST_F(StoredFile, RecipientsAndNames)
{
    auto sent = record(QStringLiteral("/home/alice/docs/report.pdf"), false);
    sent->setRecipient(QStringLiteral("bob@velmora.test;;carol@velmora.test/x"));
    FilestoreFile sentFile(sent, QString(), QString());
    ASSERT_EQ(sentFile.getRecipients().size(), 2);
    EXPECT_EQ(sentFile.getRecipients().at(1)->toString(), QStringLiteral("carol@velmora.test/x"));
    EXPECT_EQ(sentFile.getName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(sentFile.getPath(), QStringLiteral("/home/alice/docs/report.pdf"));
    EXPECT_EQ(sentFile.getState(), filestore_manager::NOT_AVAILABLE);

    FilestoreFile receivedFile(record(QStringLiteral("sub/x.txt"), true), QString(), QString());
    ASSERT_EQ(receivedFile.getRecipients().size(), 1);
    EXPECT_EQ(receivedFile.getRecipients().first()->toString(), QStringLiteral("alice@velmora.test/desk"));
    EXPECT_EQ(receivedFile.getName(), QStringLiteral("sub/x.txt"));
    EXPECT_EQ(receivedFile.getPath(), folder.path() + QStringLiteral("/x.txt"));
}

// An empty folder setting must fall back to getReceivedFilesFolder(); otherwise the path would
// become "/x.txt" at the filesystem root.
TEST_F(StoredFile, EmptyFolderSettingMeansTheDownloadFolderNeverTheRoot)
{
    settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, QString());
    FilestoreFile file(record(QStringLiteral("x.txt"), true), QString(), QString());
    EXPECT_EQ(file.getPath(), settings::SettingsManager::getReceivedFilesFolder() + QStringLiteral("/x.txt"));
    EXPECT_NE(file.getPath(), QStringLiteral("/x.txt"));
}

// A local copy counts only at exactly the record's size: 3 of 4 bytes leaves the file
// NOT_DOWNLOADED, and appending the fourth byte makes it DOWNLOADED.
TEST_F(StoredFile, LocalCopyCountsOnlyAtTheRecordsSize)
{
    auto data = record(QStringLiteral("x.txt"), true, 4);
    {
        QFile out(folder.filePath(QStringLiteral("x.txt")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("abc");
    }
    FilestoreFile file(data, QString(), QString());
    EXPECT_EQ(file.getState(), filestore_manager::NOT_DOWNLOADED);
    EXPECT_FALSE(file.checkLocalCopy(false));
    {
        QFile out(folder.filePath(QStringLiteral("x.txt")));
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write("d");
    }
    EXPECT_TRUE(file.checkLocalCopy(true));
    EXPECT_EQ(file.getState(), filestore_manager::DOWNLOADED);
    // download() does nothing once a copy is there.
    file.download();
    EXPECT_EQ(file.getState(), filestore_manager::DOWNLOADED);
}

} // namespace
