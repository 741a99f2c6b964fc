// The avatar cache of transcript pages: pictures stored framed under their
// keys, replaced by a newer one, and a WARNING for a key never stored.
#include "transcripttesting.h"

#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/avatarschemehandler.h"
#include "uitestsupport.h"

#include <QImage>
#include <QUrl>

using namespace transcript_test;
using desktop_ui::AvatarCacheNetworkAccessManager;
using desktop_ui::AvatarSchemeHandler;

namespace {

QImage decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

TEST(AvatarCache, StoresThePictureInTheChatFrame)
{
    AvatarCacheNetworkAccessManager cache(nullptr);
    cache.addAvatar(QStringLiteral("avatar_bob@velmora.test.png"), picture(Qt::red, 64));
    const QImage stored = decoded(cache.getAvatar(QStringLiteral("avatar_bob@velmora.test.png")));
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(36, 36));
    // The picture sits 2 pixels in from the top left corner, scaled to 32.
    EXPECT_EQ(QColor(stored.pixel(2 + 16, 2 + 16)), QColor(Qt::red));
}

TEST(AvatarCache, ASecondPictureReplacesTheFirst)
{
    AvatarCacheNetworkAccessManager cache(nullptr);
    const QString key = QStringLiteral("avatar_bob@velmora.test.png");
    cache.addAvatar(key, picture(Qt::red));
    const quint64 first = cache.storedAt(key);
    cache.addAvatar(key, picture(Qt::blue));
    EXPECT_GT(cache.storedAt(key), first);
    EXPECT_EQ(QColor(decoded(cache.getAvatar(key)).pixel(18, 18)), QColor(Qt::blue));
}

TEST(AvatarCache, BytesThatAreNoPictureAreStoredAsTheyAre)
{
    AvatarCacheNetworkAccessManager cache(nullptr);
    cache.addAvatar(QStringLiteral("k"), QByteArrayLiteral("not a picture"));
    EXPECT_EQ(cache.getAvatar(QStringLiteral("k")), QByteArrayLiteral("not a picture"));
}

TEST(AvatarCache, AKeyNeverStoredIsEmptyWithAWarning)
{
    ui_test::LogCapture log;
    AvatarCacheNetworkAccessManager cache(nullptr);
    EXPECT_TRUE(cache.getAvatar(QStringLiteral("avatar_nobody.png")).isEmpty());
    EXPECT_TRUE(log.text().contains(QLatin1String("The avatar requested was not found on the cache")));
    EXPECT_TRUE(log.text().contains(QLatin1String("WARNING")));
}

// The key is the address's path, decoded: marks in a JID survive the trip.
TEST(AvatarScheme, ReadsTheKeyFromTheDecodedPath)
{
    const QString key = ChatStylingHelper::avatarKey(QStringLiteral("room@conference.velmora.test/a#b?c%d:e f/g"));
    const QUrl address(ChatStylingHelper::avatarAddress(key) + QStringLiteral("?v=3"));
    EXPECT_EQ(address.scheme(), QStringLiteral("avatar"));
    EXPECT_EQ(AvatarSchemeHandler::keyOf(address), key);
}

} // namespace
