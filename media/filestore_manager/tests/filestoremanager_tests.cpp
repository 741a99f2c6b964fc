// The file-store manager against a real account database (SQLite in a
// throw-away folder) and the command processor on a fake channel: how the
// store's list is reconciled with the cache (read marks kept, vanished files
// removed, sent files kept, everything read on first use), a file first known
// by a notice keeping its read mark, the unread count, and the suffix table.
#include "chat_translators/chatmessagetranslator.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "filestore_manager/upload.h"
#include "filestore_manager/uploadfile.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "persistence/filescontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using command_processor::CommandProcessor;
using filestore_manager::FilestoreManager;
using object_library::FilestoreFileData;

namespace {

const QString DATE = QStringLiteral("2026-12-01T10:15:00.000Z");

QString fileXml(const QString& name, int size, const QString& date = DATE)
{
    return QStringLiteral("<file name='%1' size='%2' date='%3'><sender>bob@velmora.test</sender></file>")
        .arg(name)
        .arg(size)
        .arg(date);
}

class ManagerOnRealCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([user] { return user->getDomain(); }, [user] { return user; });
        translator::registerFilestoreTranslators();
        translator::registerChatTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        openCache();
        manager()->setFilesContainerProvider([this] { return database->getFilesContainer(); });
        manager()->setServiceAvailableCheck([] { return true; });
    }
    void TearDown() override
    {
        manager()->shutdown();
        manager()->setFilesContainerProvider(nullptr);
        manager()->setServiceAvailableCheck(nullptr);
        database->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }

    void openCache()
    {
        if (database)
            database->shutdown();
        database = std::make_unique<persistence::PersistenceManagerImplementation>();
        database->setDataFolderProvider([this] { return folder.path(); });
        database->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        database->startup();
    }

    persistence::FilesContainer* cache() { return database->getFilesContainer(); }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }
    static FilestoreManager* manager() { return FilestoreManager::getInstance(); }

    // Starts the manager and answers its list with these file elements.
    void startWithList(const QString& files)
    {
        channel->sent.clear();
        QSignalSpy changed(manager(), &FilestoreManager::notifyListChanged);
        manager()->startup();
        ASSERT_EQ(channel->sent.size(), 1);
        const QString id = channel->sent.first()->getStanzaId();
        channel->deliver(QStringLiteral("<iq type='result' id='%1' from='saf.velmora.test' to='alice@velmora.test/desk'>"
                                       "<list xmlns='velmora:filestore'>%2</list></iq>")
                            .arg(id, files));
        ASSERT_TRUE(test_support::waitUntil([&] { return changed.count() > 0; }, 2000));
    }

    std::shared_ptr<FilestoreFileData> cachedReceived(const QString& name, bool read)
    {
        auto record = std::make_shared<FilestoreFileData>(name, 10);
        record->setSender(QStringLiteral("bob@velmora.test"));
        record->setTags(QStringLiteral("other"));
        record->setTimestamp(QDateTime::fromString(DATE.chopped(5), Qt::ISODate).toLocalTime());
        record->setRead(read);
        EXPECT_TRUE(cache()->insertFile(record));
        return record;
    }

    std::shared_ptr<FilestoreFileData> record(const QString& name)
    {
        for (const QString& key : manager()->list())
            if (const auto file = manager()->getFile(key); file->getFileData()->getName() == name)
                return file->getFileData();
        return nullptr;
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    std::unique_ptr<persistence::PersistenceManagerImplementation> database;
};

TEST_F(ManagerOnRealCache, FirstUseStoresTheListRead)
{
    QSignalSpy count(manager(), &FilestoreManager::notifyUnreadCountChanged);
    startWithList(fileXml(QStringLiteral("a.txt"), 10) + fileXml(QStringLiteral("b.txt"), 20));
    EXPECT_EQ(manager()->list().size(), 2);
    ASSERT_EQ(count.count(), 1);
    EXPECT_EQ(count.first().at(0).toInt(), 0);
    EXPECT_TRUE(manager()->getUnreadFiles().isEmpty());
    EXPECT_EQ(cache()->getReceivedFiles().size(), 2);
}

TEST_F(ManagerOnRealCache, ReconciliationKeepsReadMarksAndSentFilesAndDropsVanishedFiles)
{
    cachedReceived(QStringLiteral("kept.txt"), true);
    cachedReceived(QStringLiteral("vanished.txt"), false);
    auto sent = std::make_shared<FilestoreFileData>(QStringLiteral("/home/alice/sent.txt"), 5);
    sent->setSender(QStringLiteral("alice@velmora.test/desk"));
    sent->setTags(QStringLiteral("other"));
    sent->setReceived(false);
    sent->setRead(true);
    sent->setTimestamp(QDateTime::currentDateTime());
    ASSERT_TRUE(cache()->insertFile(sent));

    QSignalSpy count(manager(), &FilestoreManager::notifyUnreadCountChanged);
    // The store's copy of kept.txt differs in minutes only: the same file.
    startWithList(fileXml(QStringLiteral("kept.txt"), 10, QStringLiteral("2026-12-01T10:59:59.000Z"))
                  + fileXml(QStringLiteral("new.txt"), 30));
    ASSERT_TRUE(record(QStringLiteral("kept.txt")));
    EXPECT_TRUE(record(QStringLiteral("kept.txt"))->getRead());
    EXPECT_FALSE(record(QStringLiteral("vanished.txt")));
    ASSERT_TRUE(record(QStringLiteral("/home/alice/sent.txt")));
    ASSERT_TRUE(record(QStringLiteral("new.txt")));
    EXPECT_FALSE(record(QStringLiteral("new.txt"))->getRead());
    EXPECT_EQ(manager()->list().size(), 3);
    ASSERT_EQ(count.count(), 1);
    EXPECT_EQ(count.first().at(0).toInt(), 1);
    EXPECT_EQ(cache()->getReceivedFiles().size(), 2);
    EXPECT_EQ(cache()->getSentFiles().size(), 1);
}

TEST_F(ManagerOnRealCache, FileFirstKnownByNoticeKeepsItsReadMark)
{
    cachedReceived(QStringLiteral("seed.txt"), true);  // no longer first use
    startWithList(fileXml(QStringLiteral("seed.txt"), 10));
    channel->sent.clear();
    QSignalSpy arrived(manager(), &FilestoreManager::notifyNewFilesArrived);
    channel->deliver(QStringLiteral("<message from='saf.velmora.test' to='alice@velmora.test/desk' id='n-7'>")
                    + fileXml(QStringLiteral("notice.txt"), 40).replace(
                          QLatin1String("<file "),
                          QLatin1String("<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' "))
                    + QStringLiteral("<request xmlns='urn:xmpp:receipts'/></message>"));
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }, 2000));
    // One receipt to the sender, naming the notice.
    ASSERT_EQ(channel->sent.size(), 1);
    const QString receipt = channel->sent.first()->toString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("to=\"bob@velmora.test\""))) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("id=\"n-7\""))) << receipt.toStdString();
    EXPECT_EQ(manager()->getUnreadCount(), 1);

    const auto key = arrived.first().at(0).value<QList<QString>>().first();
    EXPECT_TRUE(manager()->markAsRead(manager()->getFile(key)));
    EXPECT_EQ(manager()->getUnreadCount(), 0);

    // Next sign-in: the store lists it; the read mark stays.
    manager()->shutdown();
    startWithList(fileXml(QStringLiteral("seed.txt"), 10) + fileXml(QStringLiteral("notice.txt"), 40));
    ASSERT_TRUE(record(QStringLiteral("notice.txt")));
    EXPECT_TRUE(record(QStringLiteral("notice.txt"))->getRead());
    EXPECT_EQ(manager()->getUnreadCount(), 0);
    EXPECT_EQ(manager()->list().size(), 2);
}

TEST_F(ManagerOnRealCache, FailedListStillReceivesNewFiles)
{
    channel->sent.clear();
    QSignalSpy failed(manager(), &FilestoreManager::notifyStartupFailure);
    manager()->startup();
    ASSERT_EQ(channel->sent.size(), 1);
    channel->deliver(QStringLiteral("<iq type='error' id='%1' from='saf.velmora.test'><error type='cancel'>"
                                   "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                        .arg(channel->sent.first()->getStanzaId()));
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 0; }, 2000));
    QSignalSpy arrived(manager(), &FilestoreManager::notifyNewFilesArrived);
    channel->deliver(QStringLiteral("<message from='saf.velmora.test' id='n-8'><file "
                                   "xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='x' size='1'>"
                                   "<sender>bob@velmora.test</sender></file></message>"));
    EXPECT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }, 2000));
}

struct TypeCase {
    const char* suffix;
    const char* type;
};

class FileType : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(FileType, BySuffixInAnyCase)
{
    EXPECT_EQ(FilestoreManager::getFileType(QString::fromLatin1(GetParam().suffix)),
              QString::fromLatin1(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(Suffixes, FileType,
                         ::testing::Values(TypeCase{"mp3", "audio"}, TypeCase{"MP3", "audio"}, TypeCase{"Mp3", "audio"},
                                           TypeCase{"pdf", "image"}, TypeCase{"PSD", "image"},
                                           TypeCase{"mpeg4", "video"}, TypeCase{"txt", "other"},
                                           TypeCase{"", "other"}));

struct NameCase {
    const char* stored;
    const char* safe;
};

class SafeName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(SafeName, LastComponentWithoutControls)
{
    EXPECT_EQ(filestore_manager::FilestoreFile::safeFileName(QString::fromUtf8(GetParam().stored)),
              QString::fromUtf8(GetParam().safe));
}

INSTANTIATE_TEST_SUITE_P(Names, SafeName,
                         ::testing::Values(NameCase{"../../evil", "evil"}, NameCase{"/abs/x", "x"},
                                           NameCase{"a/b", "b"}, NameCase{"..", ""}, NameCase{".", ""},
                                           NameCase{"", ""}, NameCase{"a\\b", "b"}, NameCase{"c\x01" "d\n" "e", "cde"},
                                           NameCase{"a/..", ""}, NameCase{"x/", ""}, NameCase{"ok.txt", "ok.txt"}));

TEST(LoggableUrl, LosesUserInfoAndQuery)
{
    EXPECT_EQ(filestore_manager::FilestoreFile::loggableUrl(
                  QStringLiteral("https://u:secret@h.test:8443/f/a.bin?token=t0k#frag")),
              QStringLiteral("https://h.test:8443/f/a.bin"));
}

// Where the text of a message sent as a file is written while it goes out:
// the temporary folder TMPDIR names, /tmp without it, and the user's cache
// folder when TMPDIR names something that is no folder (Qt's temporary path
// is then empty, and the file once went into the root folder).
enum class TempSetting { Unset, Empty, ExistingFolder, MissingFolder, RegularFile };

struct TempCase {
    const char* name;
    TempSetting setting;
};

class MessageTextFile : public ::testing::TestWithParam<TempCase>
{
protected:
    void SetUp() override
    {
        hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        savedTmpdir = qgetenv("TMPDIR");
        ASSERT_TRUE(scratch.isValid());
        QFile plain(scratch.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        switch (GetParam().setting) {
        case TempSetting::Unset:
            qunsetenv("TMPDIR");
            break;
        case TempSetting::Empty:
            qputenv("TMPDIR", QByteArray());
            break;
        case TempSetting::ExistingFolder:
            qputenv("TMPDIR", QFile::encodeName(scratch.path()));
            break;
        case TempSetting::MissingFolder:
            qputenv("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("gone/away"))));
            break;
        case TempSetting::RegularFile:
            qputenv("TMPDIR", QFile::encodeName(plain.fileName()));
            break;
        }
    }
    void TearDown() override
    {
        if (hadTmpdir)
            qputenv("TMPDIR", savedTmpdir);
        else
            qunsetenv("TMPDIR");
    }

    static QStringList inRoot()
    {
        return QDir(QStringLiteral("/")).entryList({QStringLiteral("velmora-message-*")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    }

    bool hadTmpdir = false;
    QByteArray savedTmpdir;
    QTemporaryDir scratch;
};

TEST_P(MessageTextFile, IsWrittenInAFolderOfItsOwnAndGoesWithTheUpload)
{
    const QStringList before = inRoot();
    const auto bob = std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test"));
    auto upload = FilestoreManager::getInstance()->uploadFileTo(QString(), FilestoreManager::JabberIdList{bob},
                                                                QString(), QStringLiteral("hello, bob"));
    ASSERT_TRUE(upload);
    const QString written = upload->getUploadFile()->getFileName();
    const QFileInfo info(written);
    EXPECT_TRUE(info.isAbsolute()) << written.toStdString();
    EXPECT_NE(info.absolutePath(), QStringLiteral("/")) << written.toStdString();
    EXPECT_EQ(inRoot(), before);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
    EXPECT_EQ(file.readAll(), QByteArray("hello, bob"));
    file.close();
    EXPECT_EQ(upload->getFileName(), QStringLiteral("message.txt"));
    switch (GetParam().setting) {
    case TempSetting::ExistingFolder:
        EXPECT_EQ(QFileInfo(info.absolutePath()).canonicalFilePath(), QFileInfo(scratch.path()).canonicalFilePath());
        break;
    case TempSetting::Unset:
    case TempSetting::Empty:
        EXPECT_EQ(info.absolutePath(), QDir::tempPath());
        break;
    case TempSetting::MissingFolder:
    case TempSetting::RegularFile:
        EXPECT_FALSE(info.absolutePath().startsWith(scratch.path())) << written.toStdString();
        break;
    }
    upload.reset();
    EXPECT_FALSE(QFileInfo::exists(written));
}

INSTANTIATE_TEST_SUITE_P(Tmpdir, MessageTextFile,
                         ::testing::Values(TempCase{"Unset", TempSetting::Unset}, TempCase{"Empty", TempSetting::Empty},
                                           TempCase{"ExistingFolder", TempSetting::ExistingFolder},
                                           TempCase{"MissingFolder", TempSetting::MissingFolder},
                                           TempCase{"RegularFile", TempSetting::RegularFile}),
                         [](const ::testing::TestParamInfo<TempCase>& info) { return std::string(info.param.name); });

} // namespace
