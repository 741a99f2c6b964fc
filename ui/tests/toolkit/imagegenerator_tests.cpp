// The image generator against the tests' own picture tree, where every
// picture has a colour of its own, so a result tells which file it came from.
#include "ui/toolkit/imagegenerator.h"

#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"

#include "testsupport.h"
#include "uitestsupport.h"

#include <QBuffer>
#include <QPixmapCache>

#include <gtest/gtest.h>

using desktop_ui::ImageGenerator;

namespace {

// All tests share the instance handed out by getInstance instead of building their own, so
// whatever it keeps between calls is seen by later tests too.
ImageGenerator* generator()
{
    return ImageGenerator::getInstance();
}

// Turns a UTF-8 literal into a QString; the same helper builds resource paths, gateway words and
// presence words for the generator.
QString path(const char* text)
{
    return QString::fromUtf8(text);
}

// ------------------------------------------------------------ window icons

struct WindowIconCase {
    const char* name;
    // Kept as a plain int and cast only at the call, so cases can pass values outside
    // WindowIconType, such as 5 or -1, and expect a null icon.
    int type;
    // The requested edge length; the cases show 24 resolving to the 16 picture and 0 (for Away)
    // also giving the 16 picture.
    int size;
    const char* picture;  // empty: a null icon
};

class WindowIconTest : public ::testing::TestWithParam<WindowIconCase>
{
};

TEST_P(WindowIconTest, LoadsTheIconOfTheTypeAndSize)
{
    const WindowIconCase& c = GetParam();
    const QIcon icon = generator()->GetWindowIcon(static_cast<ImageGenerator::WindowIconType>(c.type), c.size);
    // An empty picture path marks a case where the generator must give a null icon, so nothing
    // further is compared.
    if (!*c.picture) {
        EXPECT_TRUE(icon.isNull());
        return;
    }
    ASSERT_FALSE(icon.isNull());
    const QImage expected(path(c.picture));
    // The icon must hold exactly one size, the expected file's, so a request for 24 may not leave
    // both a 16 and a 32 entry in it.
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{expected.size()});
    // Each picture in the test tree has its own colour, so matching pixels shows which file the
    // icon was loaded from and not only that something loaded.
    EXPECT_TRUE(ui_test::samePicture(icon.pixmap(expected.size()), path(c.picture)));
}

// Type 0 is the online icon at 16 or 32; "Size24Gives16" shows an in-between size falling to the
// 16 file, and types 1, 5 and -1 give no icon.
INSTANTIATE_TEST_SUITE_P(
    Types, WindowIconTest,
    ::testing::Values(WindowIconCase{"Online16", 0, 16, ":/window-icons/online-window-icon-16.png"},
                      WindowIconCase{"Online32", 0, 32, ":/window-icons/online-window-icon-32.png"},
                      WindowIconCase{"Size24Gives16", 0, 24, ":/window-icons/online-window-icon-16.png"},
                      WindowIconCase{"Away", 2, 0, ":/window-icons/away-window-icon-16.png"},
                      WindowIconCase{"ActiveChat", 4, 32, ":/window-icons/active-chat-window-icon-32.png"},
                      WindowIconCase{"MissingPictureIsNull", 1, 16, ""},
                      WindowIconCase{"TypeFiveIsNull", 5, 16, ""},
                      WindowIconCase{"NegativeTypeIsNull", -1, 16, ""}),
    [](const ::testing::TestParamInfo<WindowIconCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- presence

struct PresenceCase {
    const char* name;
    const char* gateway;
    const char* presence;
    const char* picture;
};

class PresenceTest : public ::testing::TestWithParam<PresenceCase>
{
};

TEST_P(PresenceTest, LoadsTheGatewaysPresencePicture)
{
    const PresenceCase& c = GetParam();
    // For the cases without a picture the empty path is handed to samePicture, so the pixmap and
    // the icon are both checked in every case.
    EXPECT_TRUE(ui_test::samePicture(generator()->GetPresencePixmap(path(c.gateway), path(c.presence)), path(c.picture)));
    const QIcon icon = generator()->GetPresenceIcon(path(c.gateway), path(c.presence));
    // The icon is null exactly when the case has no picture, so the icon and pixmap calls must
    // agree.
    EXPECT_EQ(icon.isNull(), !*c.picture);
}

// "no gateway" and an empty gateway both load the own-network picture, "JABBER"/"AWAY" load
// jabberaway so these words ignore case, and a missing icq picture does not fall back to the own
// network.
INSTANTIATE_TEST_SUITE_P(
    Words, PresenceTest,
    ::testing::Values(PresenceCase{"NoGatewayIsOwnNetwork", "no gateway", "Away", ":/presence/velmoraaway.png"},
                      PresenceCase{"EmptyGatewayIsOwnNetwork", "", "away", ":/presence/velmoraaway.png"},
                      PresenceCase{"UpperCase", "JABBER", "AWAY", ":/presence/jabberaway.png"},
                      PresenceCase{"MissingPictureHasNoFallback", "icq", "away", ""},
                      PresenceCase{"EmptyPresence", "velmora", "", ""}),
    [](const ::testing::TestParamInfo<PresenceCase>& info) { return std::string(info.param.name); });

// A contact of an address, shown in a presence (none: no presence yet).
std::shared_ptr<shared::ContactBase> contactOf(const char* jid, const char* show)
{
    // The contact's bare address is the one given; its display name plays no part in any check
    // below.
    auto contact = std::make_shared<shared::ContactBase>(
        std::make_shared<object_library::JabberId>(QString::fromUtf8(jid)), QStringLiteral("Bob"));
    // An empty show leaves the contact with no presence at all, which the "WithoutPresenceOnline"
    // case uses.
    if (*show) {
        // The presence comes from a full address, the bare one plus "/desk", and is stored under
        // that resource.
        const auto resource = std::make_shared<object_library::JabberId>(QString::fromUtf8(jid) + QStringLiteral("/desk"));
        auto presence = std::make_shared<object_library::AvailabilityData>(QString::fromUtf8(show), QString(), 0, 0,
                                                                           QString());
        // The sender is set on the presence and the same resource is passed to updatePresence, so
        // both refer to the one resource.
        presence->setFromJid(resource);
        contact->updatePresence(resource, presence);
    }
    return contact;
}

struct ContactPresenceCase {
    const char* name;
    const char* jid;
    int gateway;  // what the address stands for
    const char* show;
    const char* picture;
};

class ContactPresenceTest : public ::testing::TestWithParam<ContactPresenceCase>
{
};

TEST_P(ContactPresenceTest, LoadsTheContactsNetworkAndShownPresence)
{
    const ContactPresenceCase& c = GetParam();
    const auto contact = contactOf(c.jid, c.show);
    // Checked first so that a wrong picture below cannot be blamed on the generator when the
    // address itself was classified differently.
    ASSERT_EQ(contact->getGateway().getValue(), c.gateway);
    EXPECT_TRUE(ui_test::samePicture(generator()->GetPresencePixmap(contact), path(c.picture)));
    const QIcon icon = generator()->GetPresenceIcon(contact);
    EXPECT_EQ(icon.isNull(), !*c.picture);
    if (*c.picture) {
        // Asked at 16 so the icon's pixmap is compared against the same 16-pixel presence file as
        // the pixmap call.
        EXPECT_TRUE(ui_test::samePicture(icon.pixmap(16), path(c.picture)));
    }
}

// An address of no known network still gets the own network's picture, a contact without presence
// shows "online", and the xmpp subdomain counts as a Jabber contact.
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactPresenceTest,
    ::testing::Values(
        ContactPresenceCase{"OwnNetworkAway", "bob@velmora.com", shared::VELMORA_GATEWAY, "away", ":/presence/velmoraaway.png"},
        ContactPresenceCase{"NoNetworkIsTheOwn", "bob@example.org", shared::NO_GATEWAY, "away", ":/presence/velmoraaway.png"},
        ContactPresenceCase{"WithoutPresenceOnline", "bob@velmora.com", shared::VELMORA_GATEWAY, "", ":/presence/velmoraonline.png"},
        ContactPresenceCase{"OutsideNetworkInItsCase", "bob@xmpp.velmora.com", shared::JABBER_GATEWAY, "away", ":/presence/jabberaway.png"},
        ContactPresenceCase{"MissingPictureHasNoFallback", "bob@icq.velmora.com", shared::ICQ_GATEWAY, "dnd", ""}),
    [](const ::testing::TestParamInfo<ContactPresenceCase>& info) { return std::string(info.param.name); });

TEST(ContactPresenceTest, NullContactGivesNullAndSaysSo)
{
    // Collects the log output written while it lives, so the message from the null contact can be
    // searched.
    ui_test::LogCapture log;
    EXPECT_TRUE(generator()->GetPresencePixmap(std::shared_ptr<shared::ContactBase>()).isNull());
    EXPECT_TRUE(generator()->GetPresenceIcon(std::shared_ptr<shared::ContactBase>()).isNull());
    // Only the GetPresencePixmap message is looked for, although both calls got a null contact.
    EXPECT_TRUE(log.text().contains(QStringLiteral("GetPresencePixmap: Contact is null"))) << log.text().toStdString();
}

struct CircleCase {
    const char* name;
    const char* presence;
    int size;
    // The expected resource path as a string, empty when the word has no circle.
    const char* path;
};

class CirclePathTest : public ::testing::TestWithParam<CircleCase>
{
};

TEST_P(CirclePathTest, NamesTheCircleOfTheWord)
{
    const CircleCase& c = GetParam();
    // Only the returned path string is compared; no picture is loaded here.
    EXPECT_EQ(generator()->GetPresenceCirclePixmapFilePath(path(c.presence), c.size), path(c.path));
}

// "XA" maps to away and "chat" to online, but "online" itself is not a known word; the size goes
// straight into the file name, as in "Invisible" at 10 giving presence-invisible-10.png.
INSTANTIATE_TEST_SUITE_P(
    Words, CirclePathTest,
    ::testing::Values(CircleCase{"ExtendedAwayInUpperCase", "XA", 16, ":/presence_colored_circles/presence-away-16.png"},
                      CircleCase{"ChatIsOnline", "chat", 16, ":/presence_colored_circles/presence-online-16.png"},
                      CircleCase{"OnlineIsNoWord", "online", 16, ""},
                      CircleCase{"Empty", "", 16, ""},
                      CircleCase{"Invisible", "Invisible", 10, ":/presence_colored_circles/presence-invisible-10.png"},
                      CircleCase{"Notifiable", "notifiable", 32, ":/presence_colored_circles/presence-notifiable-32.png"},
                      CircleCase{"Unknown", "unknown", 16, ":/presence_colored_circles/presence-unknown-16.png"},
                      CircleCase{"DoNotDisturb", "dnd", 16, ":/presence_colored_circles/presence-dnd-16.png"},
                      CircleCase{"Offline", "offline", 16, ":/presence_colored_circles/presence-offline-16.png"}),
    [](const ::testing::TestParamInfo<CircleCase>& info) { return std::string(info.param.name); });

// The image call takes no size and is compared with the 16 pictures; "invisible" gives a null
// image here even though the path call above names an invisible circle.
TEST(CircleImageTest, KnowsFourColours)
{
    const struct {
        const char* presence;
        const char* picture;
    } cases[] = {{"chat", ":/presence_colored_circles/presence-online-16.png"},
                 {"XA", ":/presence_colored_circles/presence-away-16.png"},
                 {"away", ":/presence_colored_circles/presence-away-16.png"},
                 {"dnd", ":/presence_colored_circles/presence-dnd-16.png"},
                 {"offline", ":/presence_colored_circles/presence-offline-16.png"},
                 {"invisible", ""},
                 {"online", ""}};
    for (const auto& c : cases) {
        const QImage image = generator()->GetPresenceCircleImage(path(c.presence));
        if (!*c.picture)
            EXPECT_TRUE(image.isNull()) << c.presence;
        else
            EXPECT_EQ(ui_test::pixels(image), ui_test::pixels(QImage(path(c.picture)))) << c.presence;
    }
}

TEST(CirclePixmapTest, IsKeptInThePixmapCache)
{
    // The resource path itself is the key looked up in QPixmapCache.
    const QString key = QStringLiteral(":/presence_colored_circles/presence-away-10.png");
    // Removed first so that finding the key afterwards proves this call stored it.
    QPixmapCache::remove(key);
    const QPixmap first = generator()->GetPresenceCirclePixmap(QStringLiteral("xa"), 10);
    EXPECT_TRUE(ui_test::samePicture(first, key));
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(key, &cached));
    // Equal cacheKey values mean the cache holds the very pixmap returned, not a second load of
    // the file.
    EXPECT_EQ(cached.cacheKey(), first.cacheKey());
    // "away" resolves to the same file as "xa" at size 10, so it comes back as the cached pixmap.
    EXPECT_EQ(generator()->GetPresenceCirclePixmap(QStringLiteral("away"), 10).cacheKey(), first.cacheKey());
    EXPECT_TRUE(generator()->GetPresenceCirclePixmap(QStringLiteral("online"), 10).isNull());
}

// ------------------------------------------------ gateways and providers

TEST(GatewayPictureTest, OwnNetworkStandsInForNoGatewayAndTheWordKeepsItsCase)
{
    const QString folder = QStringLiteral(":/chat/");
    // The folder is a prefix with its trailing slash; the cases show the file as the gateway word
    // plus "chat.png", with the own network used for an empty word and for "no gateway".
    EXPECT_TRUE(ui_test::samePicture(generator()->GetGatewayPixmap(QString(), folder), path(":/chat/velmorachat.png")));
    EXPECT_TRUE(ui_test::samePicture(generator()->GetGatewayPixmap(QStringLiteral("no gateway"), folder),
                                     path(":/chat/velmorachat.png")));
    EXPECT_TRUE(ui_test::samePicture(generator()->GetGatewayPixmap(QStringLiteral("icq"), folder),
                                     path(":/chat/icqchat.png")));
    // Unlike the presence words, the gateway word keeps its case here, so "ICQ" finds no file.
    EXPECT_TRUE(generator()->GetGatewayPixmap(QStringLiteral("ICQ"), folder).isNull());
}

TEST(ProviderLogoTest, FallsBackToTheGenericLogo)
{
    // An empty name and an unknown one both give the "other" logo, while "VoipLine" finds
    // voipline_logo_32, so the provider name is matched in lower case.
    EXPECT_TRUE(ui_test::samePicture(generator()->GetCallGatewayPixmap(QString()),
                                     path(":/sip_providers/other_logo_32.png")));
    EXPECT_TRUE(ui_test::samePicture(generator()->GetCallGatewayPixmap(QStringLiteral("VoipLine")),
                                     path(":/sip_providers/voipline_logo_32.png")));
    EXPECT_TRUE(ui_test::samePicture(generator()->GetCallGatewayPixmap(QStringLiteral("nobody")),
                                     path(":/sip_providers/other_logo_32.png")));
}

// -------------------------------------------------------------- file types

struct FileTypeCase {
    const char* name;
    const char* extension;
    // The size is passed as text and appears in the file name, as "128" in generic-128.png.
    const char* size;
    const char* picture;
};

class FileTypePictureTest : public ::testing::TestWithParam<FileTypeCase>
{
};

TEST_P(FileTypePictureTest, FallsBackFromIconToCategoryToGeneric)
{
    const FileTypeCase& c = GetParam();
    EXPECT_TRUE(ui_test::samePicture(generator()->GetFileTypePixmap(path(c.extension), path(c.size)), path(c.picture)));
}

// Fallback order: the type's own icon, then its category icon (mp3 to audio), then the generic
// one; path-like, eleven-character and non-ASCII extensions also end at generic.
INSTANTIATE_TEST_SUITE_P(
    Extensions, FileTypePictureTest,
    ::testing::Values(
        FileTypeCase{"UpperCaseJpgIsJpeg", "JPG", "32", ":/filetypes/image/jpeg-32.png"},
        FileTypeCase{"TiffIsTheImageIcon", "tiff", "32", ":/filetypes/image/image-32.png"},
        FileTypeCase{"MidIsMidi", "mid", "32", ":/filetypes/audio/midi-32.png"},
        FileTypeCase{"Mp3WithoutIconTakesTheCategory", "mp3", "32", ":/filetypes/audio/audio-32.png"},
        FileTypeCase{"VideoWithoutAnyIconIsGeneric", "mov", "32", ":/filetypes/other/generic-32.png"},
        FileTypeCase{"UnlistedIsGeneric", "docx", "32", ":/filetypes/other/generic-32.png"},
        FileTypeCase{"UnlistedAtOtherSize", "docx", "128", ":/filetypes/other/generic-128.png"},
        FileTypeCase{"EmptyIsGeneric", "", "32", ":/filetypes/other/generic-32.png"},
        FileTypeCase{"ParentFolderIsGeneric", "../x", "32", ":/filetypes/other/generic-32.png"},
        FileTypeCase{"WalkToAnotherPictureIsGeneric", "../../window-icons/online-window-icon", "32",
                     ":/filetypes/other/generic-32.png"},
        FileTypeCase{"ElevenCharactersAreGeneric", "abcdefghijk", "32", ":/filetypes/other/generic-32.png"},
        FileTypeCase{"NonAsciiLettersAreGeneric", "j\xc3\xa9g", "32", ":/filetypes/other/generic-32.png"}),
    [](const ::testing::TestParamInfo<FileTypeCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ call quality

TEST(CallQualityTest, FourPicturesAndNothingElse)
{
    const char* pictures[] = {":/call/callscreen-callquality-full-hd.png", ":/call/callscreen-callquality-full.png",
                              ":/call/callscreen-callquality-high.png", ":/call/callscreen-callquality-medium.png"};
    // Quality 0 to 3 index the pictures in the order listed, best first.
    for (int quality = 0; quality < 4; ++quality)
        EXPECT_TRUE(ui_test::samePicture(generator()->GetCallQualityPixmap(quality), path(pictures[quality]))) << quality;
    // Values just past either end give a null pixmap rather than the nearest picture.
    EXPECT_TRUE(generator()->GetCallQualityPixmap(4).isNull());
    EXPECT_TRUE(generator()->GetCallQualityPixmap(-1).isNull());
}

// ------------------------------------------------------ framed chat avatar

QByteArray pngOf(const QSize& size, QColor colour)
{
    // One solid colour in ARGB32, encoded as PNG in memory through a QBuffer, so the avatar's
    // bytes are a real picture of known pixels.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(AvatarFrameTest, BytesThatAreNoPictureComeBackUnchanged)
{
    ui_test::LogCapture log;
    // Plain text, no bytes at all, and a bare PNG signature with no image data after it each come
    // back byte for byte.
    for (const QByteArray& bytes : {QByteArray("not a picture"), QByteArray(), QByteArray("\x89PNG\r\n\x1a\n", 8)})
        EXPECT_EQ(generator()->AddFrameToAvatarData(bytes, 36, 32), bytes);
    EXPECT_TRUE(log.text().contains(QStringLiteral("AddFrameToAvatarData Cannot create avatar pixmap.")))
        << log.text().toStdString();
}

TEST(AvatarFrameTest, MissingFrameGivesTheInputBack)
{
    const QByteArray avatar = pngOf(QSize(32, 32), Qt::red);
    ui_test::LogCapture log;
    // There is a 36 frame but none for 40, so the avatar is returned as given and the log names
    // the missing "-40px" frame.
    EXPECT_EQ(generator()->AddFrameToAvatarData(avatar, 40, 36), avatar);
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("AddFrameToAvatarData Photo frame file: chatflowavatarphotoframe-40px does not exist.")))
        << log.text().toStdString();
}

TEST(AvatarFrameTest, SetsTheAvatarIntoTheFrameAtTwoTwo)
{
    // The frame's own pixels, used to check that everything outside the avatar is left as the
    // frame draws it.
    const QImage frame = ui_test::pixels(QImage(QStringLiteral(":/chat/chatflowavatarphotoframe-36px.png")));
    ASSERT_EQ(frame.size(), QSize(36, 36));
    // A square avatar and one that must be scaled to the square.
    for (const QSize& size : {QSize(32, 32), QSize(64, 48)}) {
        QImage framed;
        // Frame size 36 and avatar size 32, so the avatar should fill pixels 2 to 33 on both axes
        // (2 + 32 - 1 = 33).
        ASSERT_TRUE(framed.loadFromData(generator()->AddFrameToAvatarData(pngOf(size, Qt::red), 36, 32), "PNG"));
        framed = ui_test::pixels(framed);
        ASSERT_EQ(framed.size(), QSize(36, 36));
        // Two corners and a middle point of the 32-square must all be the avatar's red; for the
        // 64x48 input this shows it was scaled to fill the square.
        for (const QPoint& inside : {QPoint(2, 2), QPoint(33, 33), QPoint(17, 20)})
            EXPECT_EQ(framed.pixel(inside), QColor(Qt::red).rgba()) << inside.x() << "," << inside.y();
        // Just outside the avatar area and at the far corners the result must match the frame
        // pixel for pixel.
        for (const QPoint& outside : {QPoint(1, 1), QPoint(34, 34), QPoint(0, 35), QPoint(35, 0)})
            EXPECT_EQ(framed.pixel(outside), frame.pixel(outside)) << outside.x() << "," << outside.y();
    }
}

} // namespace
