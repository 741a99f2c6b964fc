/*
 * Google Test checks of CachedAvatar's file layout and cache files. The file stem is URL-safe
 * Base64 of the UTF-8 bare address. The folder is named after the signed-in bare address under the
 * avatars directory. The MD5 and picture files are checked as they are written, read, replaced and
 * removed. signInAs swaps the static SessionIdentity providers, so every fixture that signs in
 * resets to nobody in TearDown to keep later tests unaffected.
 */
#include "avatar/cachedavatar.h"

#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testsupport.h"

namespace {

using avatar::CachedAvatar;

std::shared_ptr<object_library::JabberId> jid(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

void signInAs(const QString& user)
{
    if (user.isEmpty()) {
        // Nobody signed in means an empty domain and a null own address.
        translator::SessionIdentity::setProviders([] { return QString(); }, [] { return nullptr; });
        return;
    }
    const auto self = jid(user);
    translator::SessionIdentity::setProviders([self] { return self->getDomain(); }, [self] { return self; });
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created, since the account folder is removed before each cache test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// ---- the file stem ------------------------------------------------------------

struct StemCase {
    const char* name;
    const char* text;
    const char* stem;
};
// Tests are named by their case name, not by the raw parameter bytes.
void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class FileStem : public ::testing::TestWithParam<StemCase>
{
};

TEST_P(FileStem, IsUrlSafeBase64OfTheUtf8BareAddress)
{
    const QString stem = CachedAvatar::stemFor(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(stem, QString::fromLatin1(GetParam().stem));
    // A '/' in the stem would split the file name into folders.
    EXPECT_FALSE(stem.contains(QLatin1Char('/')));
}

// The six short inputs of one to six bytes give two '=', one '=' and no padding in turn, covering
// every padding length.
const StemCase stemCases[] = {
    {"Empty", "", ""},
    {"F", "f", "Zg=="},
    {"Fo", "fo", "Zm8="},
    {"Foo", "foo", "Zm9v"},
    {"Foob", "foob", "Zm9vYg=="},
    {"Fooba", "fooba", "Zm9vYmE="},
    {"Foobar", "foobar", "Zm9vYmFy"},
    // Standard Base64 of these holds "/" and "+".
    {"SlashInStandardAlphabet", "ab?@velmora.test", "YWI_QHZlbG1vcmEudGVzdA=="},
    {"PlusInStandardAlphabet", "m~~@velmora.test", "bX5-QHZlbG1vcmEudGVzdA=="},
    {"NonAsciiIsUtf8", "zo\xc3\xab@velmora.test", "em_Dq0B2ZWxtb3JhLnRlc3Q="},
};
// The case name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Avatar, FileStem, ::testing::ValuesIn(stemCases),
                         [](const ::testing::TestParamInfo<StemCase>& info) { return info.param.name; });

TEST(AvatarStem, TheSameAddressKeepsItsStemWhateverTheResource)
{
    // Only the bare address counts: the resources desk and phone give one stem, equal to stemFor
    // of the bare address.
    CachedAvatar a(jid(QStringLiteral("bob@velmora.test/desk")), 180, false);
    CachedAvatar b(jid(QStringLiteral("bob@velmora.test/phone")), 180, false);
    EXPECT_EQ(a.getFileStem(), b.getFileStem());
    EXPECT_EQ(a.getFileStem(), CachedAvatar::stemFor(QStringLiteral("bob@velmora.test")));
}

// ---- the account folder ----------------------------------------------------------

struct FolderCase {
    const char* name;
    const char* user;
    const char* lastComponent;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class AccountFolder : public ::testing::TestWithParam<FolderCase>
{
protected:
    void TearDown() override { signInAs(QString()); }
};

TEST_P(AccountFolder, IsNamedAfterTheSignedInBareAddress)
{
    signInAs(QString::fromUtf8(GetParam().user));
    CachedAvatar avatar(jid(QStringLiteral("bob@velmora.test")), 180, false);
    // With nobody signed in, the expected folder is the avatars folder itself, ending in a
    // separator.
    const QString expected = QDir::toNativeSeparators(settings::SettingsManager::getVelmoraDirectory() +
                                                      QStringLiteral("/avatars/") +
                                                      QString::fromUtf8(GetParam().lastComponent));
    EXPECT_EQ(avatar.getFileDir(), expected);
    EXPECT_EQ(avatar.getFilePath(), expected + QStringLiteral("/") + avatar.getFileStem() + QStringLiteral(".png"));
    EXPECT_EQ(avatar.getHashFilePath(), expected + QStringLiteral("/") + avatar.getFileStem() + QStringLiteral(".md5"));
}

// The resource is dropped and each '*' becomes '%'.
const FolderCase folderCases[] = {
    {"PlainAddress", "alice@velmora.test/desk", "alice@velmora.test"},
    {"StarsBecomePercent", "a*l*ice@velmora.test", "a%l%ice@velmora.test"},
    {"NobodySignedIn", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Avatar, AccountFolder, ::testing::ValuesIn(folderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// ---- the cache files ---------------------------------------------------------------

class AvatarCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        signInAs(QStringLiteral("alice@velmora.test"));
        avatar = std::make_unique<CachedAvatar>(jid(QStringLiteral("bob@velmora.test")), 180, false);
        // Removing the account folder first means each test starts with no picture or MD5 file for
        // bob.
        QDir(avatar->getFileDir()).removeRecursively();
    }
    void TearDown() override
    {
        QDir(avatar->getFileDir()).removeRecursively();
        signInAs(QString());
    }
    std::unique_ptr<CachedAvatar> avatar;
};

TEST_F(AvatarCache, BothMd5FormsReadAlike)
{
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // setServerMD5 writes the MD5 followed by a newline.
    avatar->setServerMD5(md5);
    EXPECT_EQ(test_support::readFile(avatar->getHashFilePath()), md5.toLatin1() + "\n");
    EXPECT_EQ(avatar->getServerMD5(), md5);

    // The checksum form, written beside the picture, has no line end.
    writeFile(avatar->getFilePath(), QByteArray("picture"));
    ASSERT_TRUE(avatar->readDataFromPersistence());
    ASSERT_TRUE(avatar->saveDataToPersistence());
    // The expected checksum comes from AvatarData for the same bytes, so the test does not depend
    // on how it is computed.
    const QByteArray checksum = object_library::AvatarData(QByteArray("picture"), QString(), 128, 128, QString())
                                    .getChecksum();
    EXPECT_EQ(test_support::readFile(avatar->getHashFilePath()), checksum);
    // getServerMD5 reads both forms to the same text, so reading must drop a trailing newline.
    EXPECT_EQ(avatar->getServerMD5(), QString::fromLatin1(checksum));
}

TEST_F(AvatarCache, AnEmptyMd5DeletesTheFileAndAMissingOneReadsEmpty)
{
    avatar->setServerMD5(QStringLiteral("abc"));
    ASSERT_TRUE(avatar->md5FileExists());
    // An empty MD5 deletes the file rather than writing an empty one, and a missing file then
    // reads as empty.
    avatar->setServerMD5(QString());
    EXPECT_FALSE(avatar->md5FileExists());
    EXPECT_EQ(avatar->getServerMD5(), QString());
}

TEST_F(AvatarCache, ReadingTheSameBytesAgainAnnouncesNothing)
{
    writeFile(avatar->getFilePath(), QByteArray("picture"));
    QSignalSpy changed(avatar.get(), &shared::AvatarBase::notifyAvatarChanged);
    QSignalSpy data(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged);
    ASSERT_TRUE(avatar->readDataFromPersistence());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(avatar->getData(), QByteArray("picture"));
    EXPECT_EQ(avatar->getMime(), QStringLiteral("image/*"));
    // A second read of identical bytes must not emit either signal again.
    ASSERT_TRUE(avatar->readDataFromPersistence());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(data.count(), 1);
}

TEST_F(AvatarCache, NoPictureFileReadsNothing)
{
    EXPECT_FALSE(avatar->readDataFromPersistence());
}

TEST_F(AvatarCache, AMoveOntoAnExistingPictureFailsAndLeavesBoth)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    QTemporaryDir transfers;
    const QString incoming = transfers.filePath(QStringLiteral("incoming"));
    writeFile(incoming, QByteArray("new"));
    // moveToPersistence never overwrites: it fails and leaves both the old picture and the
    // incoming file in place.
    EXPECT_FALSE(avatar->moveToPersistence(incoming));
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(incoming));
}

TEST_F(AvatarCache, AReplacementTakesThePlaceOfTheOldPictureInOneStep)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    QTemporaryDir transfers;
    const QString incoming = transfers.filePath(QStringLiteral("incoming"));
    writeFile(incoming, QByteArray("new"));
    ASSERT_TRUE(avatar->replaceFromFile(incoming));
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), QByteArray("new"));
    // The test also checks that no file with the .new suffix is left beside the picture.
    EXPECT_FALSE(QFile::exists(avatar->getFilePath() + QStringLiteral(".new")));
}

TEST_F(AvatarCache, AnOversizedTransferFileIsRefusedAndTheOldPictureStays)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    QTemporaryDir transfers;
    const QString incoming = transfers.filePath(QStringLiteral("incoming"));
    // One byte over the limit is enough for the replacement to be refused.
    writeFile(incoming, QByteArray(shared::AvatarBase::MAX_AVATAR_BYTES_SIZE + 1, 'x'));
    EXPECT_FALSE(avatar->replaceFromFile(incoming));
    EXPECT_EQ(test_support::readFile(avatar->getFilePath()), QByteArray("old"));
}

TEST_F(AvatarCache, SavingAnEmptyRecordDeletesBothFiles)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    avatar->setServerMD5(QStringLiteral("abc"));
    // A second object for the same address shares its file paths. Saving its empty record returns
    // false and deletes the other object's picture and MD5 files.
    CachedAvatar empty(jid(QStringLiteral("bob@velmora.test")), 180, false);
    EXPECT_FALSE(empty.saveDataToPersistence());
    EXPECT_FALSE(QFile::exists(avatar->getFilePath()));
    EXPECT_FALSE(avatar->md5FileExists());
}

TEST_F(AvatarCache, RemoveDeletesTheFilesAndShowsTheDefault)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    avatar->setServerMD5(QStringLiteral("abc"));
    ASSERT_TRUE(avatar->readDataFromPersistence());
    avatar->remove();
    EXPECT_FALSE(QFile::exists(avatar->getFilePath()));
    EXPECT_FALSE(avatar->md5FileExists());
    EXPECT_EQ(avatar->getState(), shared::REMOVED_STATE);
    // After removal the default avatar is shown and the state is REMOVED.
    EXPECT_TRUE(avatar->isDefaultAvatar());
}

TEST_F(AvatarCache, ABigAvatarTouchesNoFile)
{
    writeFile(avatar->getFilePath(), QByteArray("old"));
    avatar->setServerMD5(QStringLiteral("abc"));
    CachedAvatar big(jid(QStringLiteral("bob@velmora.test")), 180, true);
    // The big object reads nothing and an empty MD5 even though the small avatar's files exist.
    // Its save, MD5 clear and remove leave those files untouched.
    EXPECT_FALSE(big.readDataFromPersistence());
    EXPECT_EQ(big.getServerMD5(), QString());
    EXPECT_TRUE(big.saveDataToPersistence());
    big.setServerMD5(QString());
    big.remove();
    EXPECT_TRUE(QFile::exists(avatar->getFilePath()));
    EXPECT_TRUE(avatar->md5FileExists());
    EXPECT_EQ(big.getState(), shared::REMOVED_STATE);
}

} // namespace
