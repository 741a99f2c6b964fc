// The built-in resource trees as their users see them: every folder and every
// name that code composes opens from the right tree and decodes at the size
// its name says; the style sheet applies cleanly and its property rules follow
// a re-polish; the translations load through the language keeper; the country
// list is well formed; and a contact sheet of every picture is kept for a
// person to look at.
#include "internationalization/internationalization.h"
#include "resource_trees/resourcetrees.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTranslator>

#include <functional>
#include <string>
#include <vector>

// Registration functions of the two trees, as rcc names them.
int qInitResources_shared();
// Each cleanup function unregisters its tree and each init function registers it again; the tests
// call the pairs directly to take one tree away and bring it back, and the first test checks that
// every call answers 1.
int qCleanupResources_shared();
int qInitResources_linux();
int qCleanupResources_linux();

namespace desktop_ui {
// Stand-in for the main container: the style sheet selects its bottom-bar
// buttons under the class name "desktop_ui--MainContainer".
class MainContainer : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
} // namespace desktop_ui

namespace {

// The tree a path is expected to come from. The tests prove it by unregistering either the other
// tree or this one and checking whether the path still exists.
enum class Tree { Shared, Linux };

const char* treeName(Tree t)
{
    // Used only to name the expected tree in failure messages.
    return t == Tree::Shared ? "shared" : "linux";
}

// ---------------------------------------------------------------------------
// The table of paths: every naming rule expanded over its values, the files
// the shell and the contact list name, one representative of every folder.

struct PathCase {
    // A ":/" path exactly as the application's code composes it.
    QString path;
    // Which tree must hold the path. The other tree must not hold it, so the path is not found in
    // both.
    Tree tree;
    // A default QSize is invalid, so expectOpensFromItsTree skips its size check for these cases.
    QSize size; // empty: any size
};

// The 18 network words shared by the CommunityIcons and PresencePerNetwork rules. The
// function-local static is built on the first call, and a reference to it is returned.
const QStringList& gatewayWords()
{
    static const QStringList words = {
        QStringLiteral("icq"),     QStringLiteral("msn"),      QStringLiteral("gtalk"),      QStringLiteral("aim"),
        QStringLiteral("hyves"),   QStringLiteral("jabber"),   QStringLiteral("skype"),      QStringLiteral("yahoo"),
        QStringLiteral("gadugadu"), QStringLiteral("facebook"), QStringLiteral("myspace"),    QStringLiteral("studivz"),
        QStringLiteral("schuelervz"), QStringLiteral("velmora"), QStringLiteral("twitter"),  QStringLiteral("gayet"),
        QStringLiteral("azbuz"),   QStringLiteral("ovi")};
    return words;
}

QSize square(int side)
{
    // Most rules name square pictures, so the expected size comes from one side. For example,
    // square(12) is 12x12.
    return QSize(side, side);
}

// A naming rule expanded over its values, or a list of files.
struct PathGroup {
    // Becomes the suffix of the generated test name, so it must be unique among the groups of one
    // instantiation and use only letters, digits or underscores.
    std::string name;
    // Every path the rule expands to. The parameterized test checks them one after another within
    // a single test.
    std::vector<PathCase> cases;
};

// gtest finds this overload through argument lookup and prints a group by name and size, for
// example "Emoticons (25 paths)", instead of dumping its bytes.
void PrintTo(const PathGroup& g, std::ostream* os)
{
    *os << g.name << " (" << g.cases.size() << " paths)";
}

// Builds one group per naming rule. Order matters: add appends to the last group, so a rule call
// must come before its first add. Calling add before any rule would reach back() of an empty
// vector.
std::vector<PathGroup> namingRuleGroups()
{
    std::vector<PathGroup> groups;
    // Opens a new, empty group. Every add that follows goes into it until the next rule.
    auto rule = [&groups](const char* name) { groups.push_back({name, {}}); };
    // The default size is invalid, which means the size is not checked.
    auto add = [&groups](const QString& path, Tree tree, QSize size = QSize()) {
        groups.back().cases.push_back({path, tree, size});
    };

    // Gateway badges: the 12-pixel badge of every network that shows one,
    // the 32-pixel icon every community icon falls back to, the 16-pixel
    // icons of the menus, and the service's own icon at every size.
    rule("GatewayBadges");
    // These 11 words each give two badges, 22 paths in all, for example
    // ":/communities/icq-community-12.png" and "...-10.png".
    for (const char* w : {"icq", "msn", "yahoo", "gtalk", "skype", "velmora", "myspace", "hyves", "aim", "facebook",
                          "gadugadu"}) {
        add(QStringLiteral(":/communities/%1-community-12.png").arg(QLatin1String(w)), Tree::Shared, square(12));
        add(QStringLiteral(":/communities/%1-community-10.png").arg(QLatin1String(w)), Tree::Shared, square(10));
    }
    rule("CommunityIcons");
    // All 18 words at 16 and 32 pixels. The chained arg calls fill %1 first and then %2, so "icq"
    // with 16 gives ":/communities/icq-community-16.png". Together with the three 64-pixel icons
    // below, the group has 39 paths.
    for (const QString& w : gatewayWords()) {
        for (int size : {16, 32})
            add(QStringLiteral(":/communities/%1-community-%2.png").arg(w).arg(size), Tree::Shared, square(size));
    }
    // Only these three words also have a 64-pixel icon.
    for (const char* w : {"velmora", "facebook", "twitter"})
        add(QStringLiteral(":/communities/%1-community-64.png").arg(QLatin1String(w)), Tree::Shared, square(64));

    // Presence icon per network and presence, and the service's own extra.
    rule("PresencePerNetwork");
    for (const QString& w : gatewayWords()) {
        // The two-string arg fills %1 and %2 at once, so "icq" with "away" gives
        // ":/presence/icqaway.png". That is 18 words times 6 presences, plus the extra file below:
        // 109 paths, none of them size-checked.
        for (const char* presence : {"chat", "away", "xa", "dnd", "offline", "unknown"})
            add(QStringLiteral(":/presence/%1%2.png").arg(w, QLatin1String(presence)), Tree::Shared);
    }
    add(QStringLiteral(":/presence/velmoranotifiable.png"), Tree::Shared);

    rule("PresenceCircles");
    // 7 presences at 3 sizes make 21 paths, for example
    // ":/presence_colored_circles/presence-dnd-10.png" at 10x10.
    for (const char* presence : {"online", "away", "dnd", "invisible", "notifiable", "offline", "unknown"}) {
        for (int size : {8, 10, 16})
            add(QStringLiteral(":/presence_colored_circles/presence-%1-%2.png").arg(QLatin1String(presence)).arg(size),
                Tree::Shared, square(size));
    }

    rule("WindowIcons");
    // Listed as explicit pairs because only "online" and "active-chat" come at both 16 and 32
    // pixels. The other words come at 16 only.
    for (const auto& [word, size] : std::vector<std::pair<const char*, int>>{
             {"online", 16}, {"online", 32}, {"away", 16}, {"dnd", 16}, {"offline", 16}, {"active-chat", 16},
             {"active-chat", 32}})
        add(QStringLiteral(":/window-icons/%1-window-icon-%2.png").arg(QLatin1String(word)).arg(size), Tree::Shared,
            square(size));

    rule("CountPills");
    // Three files, pill-1.png to pill-3.png, from the linux tree at any size.
    for (int digits : {1, 2, 3})
        add(QStringLiteral(":/messages/pill-%1.png").arg(digits), Tree::Linux);

    rule("DockIcons");
    // Four dock icons, one per presence, from the linux tree at any size.
    for (const char* presence : {"online", "away", "dnd", "offline"})
        add(QStringLiteral(":/dockicons/%1.png").arg(QLatin1String(presence)), Tree::Linux);

    rule("AvatarsAndFrames");
    // Both default avatars at these 8 sizes give 16 paths. With the framed, photoframe and
    // chat-frame files below, the group holds 23.
    for (int size : {16, 24, 32, 44, 48, 64, 96, 128}) {
        add(QStringLiteral(":/avatars/default-avatar-%1.png").arg(size), Tree::Shared, square(size));
        add(QStringLiteral(":/avatars/default-avatar-phone-%1.png").arg(size), Tree::Shared, square(size));
    }
    for (int size : {48, 64})
        add(QStringLiteral(":/avatars/default-avatar-phone-framed-%1.png").arg(size), Tree::Shared, square(size));
    // Unlike the other avatar names, the size here carries a "px" suffix, for example
    // ":/avatars/photoframe-92px.png" at 92x92.
    for (int size : {32, 48, 64, 92})
        add(QStringLiteral(":/avatars/photoframe-%1px.png").arg(size), Tree::Shared, square(size));
    add(QStringLiteral(":/chat/chatflowavatarphotoframe-36px.png"), Tree::Shared, square(36));

    // File types: each kind folder at both sizes, and the fallback.
    rule("FileTypes");
    // Each pair is a folder and a type. arg(folder, type) fills %1 and %2, and the trailing
    // arg(size) fills %3, so {"audio", "mp3"} at 128 gives ":/filetypes/audio/mp3-128.png". 6
    // pairs at 2 sizes make 12 paths.
    for (const auto& [folder, type] : std::vector<std::pair<const char*, const char*>>{
             {"audio", "audio"}, {"audio", "mp3"}, {"image", "jpeg"}, {"video", "avi"}, {"other", "generic"},
             {"other", "zip"}}) {
        for (int size : {32, 128})
            add(QStringLiteral(":/filetypes/%1/%2-%3.png").arg(QLatin1String(folder), QLatin1String(type)).arg(size),
                Tree::Linux, square(size));
    }

    rule("SipProviderLogos");
    // 13 provider logos, each checked at 32x32.
    for (const char* id : {"other", "velmora", "fastvoip", "nymgo", "voxmobile", "badartel", "gulfsip", "voipax", "ips",
                           "skytel", "xeloq", "tpad", "vyke"})
        add(QStringLiteral(":/sip_providers/%1_logo_32.png").arg(QLatin1String(id)), Tree::Shared, square(32));

    rule("Emoticons");
    // 25 emoticon names are used as they stand, capitalised. Their sizes are not checked.
    for (const char* name : {"Smile", "Laugh", "Tongue", "Wink", "Speechless", "Surprised", "Confused", "Angry", "Evil",
                             "Sad", "Crying", "Kiss", "Devil", "Angel", "Tired", "Sick", "Love", "Heartbroken",
                             "DontTell", "Sweat", "Blushing", "Flower", "Sleeping", "Afraid", "Jawdropper"})
        add(QStringLiteral(":/chat/emoticons/%1.png").arg(QLatin1String(name)), Tree::Shared);

    rule("WelkinAndBottomBarButtons");
    // The only rule whose expected size is not square: every state picture must decode at 87x33.
    for (const char* state : {"up", "up-down", "active", "active-down"})
        add(QStringLiteral(":/buttons/welkin-%1.png").arg(QLatin1String(state)), Tree::Linux, QSize(87, 33));
    // Each page has a plain and an "-active" picture. The style sheet switches between them by
    // property, as BottomBarFollowsItsPropertiesOnlyAfterARepolish shows.
    for (const char* page : {"contactlist", "dialpad", "messages"}) {
        add(QStringLiteral(":/buttons/bottombar-%1.png").arg(QLatin1String(page)), Tree::Linux);
        add(QStringLiteral(":/buttons/bottombar-%1-active.png").arg(QLatin1String(page)), Tree::Linux);
    }
    return groups;
}

// The files that the shell's and the contact list's code names directly.
std::vector<PathCase> namedFileCases()
{
    // Some named files carry a size in their name and are checked at it. The rest open at any
    // size.
    return {
        {QStringLiteral(":/avatars/default-avatar.png"), Tree::Shared, QSize()},
        {QStringLiteral(":/avatars/announcement-48.png"), Tree::Shared, square(48)},
        {QStringLiteral(":/backgrounds/signin-header-logo.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/buttons/bottombar-messages.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/buttons/bottombar-messages-active.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/avatars/default-avatar-phone-16.png"), Tree::Shared, square(16)},
        {QStringLiteral(":/avatars/default-avatar-phone-32.png"), Tree::Shared, square(32)},
        {QStringLiteral(":/communities/bot-icon-10.png"), Tree::Shared, square(10)},
        {QStringLiteral(":/controls/dropdown-arrow-left.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/controls/dropdown-arrow-up.png"), Tree::Linux, QSize()},
        // Named by other windows' code.
        {QStringLiteral(":/call/countryflags/undefined.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/call/countryflags/undefined-black.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/presence/away-presence.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/presence/dnd-presence.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/first_run/success-13.png"), Tree::Shared, square(13)},
        {QStringLiteral(":/first_run/warning-13.png"), Tree::Shared, square(13)},
        {QStringLiteral(":/settings/application-32.png"), Tree::Shared, square(32)},
        {QStringLiteral(":/settings/setting-16.png"), Tree::Shared, square(16)},
        {QStringLiteral(":/textured_buttons/textured_button_normal.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/window-header-icons/velmora-cutout.png"), Tree::Linux, QSize()},
        {QStringLiteral(":/messages/inbox-icon.png"), Tree::Shared, QSize()},
        {QStringLiteral(":/controls/empty-cursor.png"), Tree::Shared, QSize()},
    };
}

// One file of every folder of the two trees, in the tree that holds it.
std::vector<PathCase> folderCases()
{
    // The files are given as plain strings with their trees. The loop below turns each into a case
    // with no size check. The .qss, .xml and .html entries are only opened and placed in their
    // tree, because isPicture rejects them.
    const std::vector<std::pair<const char*, Tree>> files = {
        {":/styles/velmora.qss", Tree::Linux},
        {":/chat/myspeechbubble-left.png", Tree::Linux},
        {":/chat/chatflow/bubbleleft.png", Tree::Linux},
        {":/chat/tool-call.png", Tree::Shared},
        {":/chat/emoticons/Smile.png", Tree::Shared},
        {":/avatars/default-avatar-48.png", Tree::Shared},
        {":/backgrounds/bottombar.png", Tree::Linux},
        {":/backgrounds/bottombar-inactive.png", Tree::Linux},
        {":/backgrounds/signin-header-background.png", Tree::Linux},
        {":/buttons/bottombar-active-background.png", Tree::Linux},
        {":/textured_buttons/textured_button_pressed.png", Tree::Linux},
        {":/segmented_button_icons/segment-contacts.png", Tree::Linux},
        {":/segmented_button_roundedtextured/segment-left-normal.png", Tree::Linux},
        {":/controls/progress-indicator.mng", Tree::Linux},
        {":/controls/progress-indicator-16.mng", Tree::Linux},
        {":/controls/progress-indicator.gif", Tree::Linux},
        {":/controls/typing-indicator.mng", Tree::Shared},
        {":/controls/arrows.png", Tree::Linux},
        {":/call/avatar.png", Tree::Linux},
        {":/call/keypad/key-5-up.png", Tree::Linux},
        {":/call/information/info-rate.png", Tree::Linux},
        {":/call/countryflags/ca.png", Tree::Shared},
        {":/call/countrycodes/countrylist.xml", Tree::Shared},
        {":/communities/loading_facebook_connect.mng", Tree::Shared},
        {":/presence/velmorachat.png", Tree::Shared},
        {":/dockicons/dock-badge-512.png", Tree::Linux},
        {":/messages/messages-delete.png", Tree::Shared},
        {":/messages/filetypes/attachment-voice.png", Tree::Shared},
        {":/messages/unread-message.png", Tree::Linux},
        {":/messages/toolbar/reply.png", Tree::Linux},
        {":/contactlist/away-normal.png", Tree::Shared},
        {":/contactlist-orange-background/top.png", Tree::Linux},
        {":/contacts/contact-add.png", Tree::Shared},
        {":/groups/group-add.png", Tree::Shared},
        {":/chatrooms/chatroom-join.png", Tree::Shared},
        {":/files/file-send.png", Tree::Shared},
        {":/first_run/wizard_background.png", Tree::Shared},
        {":/settings/preferences_general.png", Tree::Linux},
        {":/settings/AlertCautionIcon.png", Tree::Shared},
        {":/mdn/message-sent.png", Tree::Shared},
        {":/mdn/message-activity.gif", Tree::Shared},
        {":/devices/mobile.png", Tree::Linux},
        {":/advertisements/advertisement.html", Tree::Shared},
    };
    std::vector<PathCase> cases;
    for (const auto& [path, tree] : files)
        cases.push_back({QString::fromLatin1(path), tree, QSize()});
    return cases;
}

bool isPicture(const QString& path)
{
    // Matching is by suffix and is case-sensitive. Any other extension, such as ".jpg", is not
    // treated as a picture, so it is neither decoded nor counted.
    return path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".mng"))
        || path.endsWith(QLatin1String(".gif"));
}

// Only passes if both trees were registered before main. The cleanup would answer differently
// otherwise, and the path would not exist before it.
TEST(ResourceTrees, RegistrationFunctionsAnswerOne)
{
    // Registered before main: a cleanup removes the tree, an init brings it back.
    EXPECT_EQ(qCleanupResources_shared(), 1);
    // Once the shared tree is removed, its path is gone, so QFile::exists sees no other copy.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/avatars/default-avatar.png")));
    // EXPECT does not stop the test, so the init still runs after a failed check, and later tests
    // find the tree in place.
    EXPECT_EQ(qInitResources_shared(), 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/avatars/default-avatar.png")));
    // The same cycle for the linux tree, checked with the style sheet that only it holds.
    EXPECT_EQ(qCleanupResources_linux(), 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/styles/velmora.qss")));
    EXPECT_EQ(qInitResources_linux(), 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/styles/velmora.qss")));
}

// Unregisters one tree while it lives.
class TreeAway
{
public:
    // Unregisters the given tree on construction and registers it again on destruction. It
    // restores the tree even when an ASSERT leaves the enclosing scope early.
    explicit TreeAway(Tree tree)
        : m_tree(tree)
    {
        // The registration answer is dropped here. RegistrationFunctionsAnswerOne checks it.
        m_tree == Tree::Shared ? qCleanupResources_shared() : qCleanupResources_linux();
    }
    ~TreeAway() { m_tree == Tree::Shared ? qInitResources_shared() : qInitResources_linux(); }

private:
    // Remembers which tree to register again on destruction.
    Tree m_tree;
};

// ---------------------------------------------------------------------------

void expectOpensFromItsTree(const PathCase& c)
{
    // Attaches the path to every failure reported below, including those in the TreeAway scopes.
    SCOPED_TRACE(c.path.toStdString());
    QFile file(c.path);
    // An ASSERT in this void helper only returns from the helper. The caller's loop goes on with
    // the next case.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_GT(file.size(), 0);
    // Closed before QImageReader opens the same path on its own.
    file.close();
    if (isPicture(c.path)) {
        // The reader is kept so that its errorString can explain a null image.
        QImageReader reader(c.path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Only cases with a valid expected size are compared. Default QSize() cases skip this.
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
        // The empty cursor is the one file exempt from the drawn check.
        if (!c.path.endsWith(QLatin1String("empty-cursor.png"))) {
            // Something is drawn: not every pixel is transparent.
            bool drawn = false;
            // Converting to ARGB32 lets qAlpha read a real alpha value from any source format. A
            // format without alpha converts to fully opaque pixels, so it counts as drawn.
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            // Both loops stop at the first pixel with non-zero alpha, so a drawn picture is seldom
            // scanned in full.
            for (int y = 0; y < argb.height() && !drawn; ++y) {
                for (int x = 0; x < argb.width() && !drawn; ++x)
                    drawn = qAlpha(argb.pixel(x, y)) > 0;
            }
            EXPECT_TRUE(drawn) << "nothing drawn";
        }
    }
    // The path belongs to its own tree: without the other tree it still
    // opens, without its own it does not.
    {
        // With only the other tree away, the path must still exist. Otherwise it is missing from
        // its own tree.
        TreeAway other(c.tree == Tree::Shared ? Tree::Linux : Tree::Shared);
        EXPECT_TRUE(QFile::exists(c.path)) << "not in the " << treeName(c.tree) << " tree";
    }
    {
        // With its own tree away, the path must be gone. If it still exists, the other tree holds
        // a copy too.
        TreeAway own(c.tree);
        EXPECT_FALSE(QFile::exists(c.path)) << "also in the other tree";
    }
    // Both TreeAway objects are destroyed by now. This check proves that their destructors
    // registered the trees again.
    EXPECT_TRUE(QFile::exists(c.path));
}

// The parameter is a whole group, so a rule runs as one test whose failures name each path through
// SCOPED_TRACE.
class ResourcePaths : public ::testing::TestWithParam<PathGroup>
{
};

TEST_P(ResourcePaths, OpenFromTheirTreeAndDecodeAtTheirSize)
{
    // Catches a rule that was opened but never given a path.
    ASSERT_FALSE(GetParam().cases.empty());
    for (const PathCase& c : GetParam().cases)
        expectOpensFromItsTree(c);
}

std::vector<PathGroup> fileGroups()
{
    // Names the hand-written lists so that they run beside the naming rules.
    return {{"NamedFiles", namedFileCases()}, {"OneFileOfEveryFolder", folderCases()}};
}

// The name generator turns each group's name into its test name, for example
// NamingRules/ResourcePaths.OpenFromTheirTreeAndDecodeAtTheirSize/Emoticons.
INSTANTIATE_TEST_SUITE_P(NamingRules, ResourcePaths, ::testing::ValuesIn(namingRuleGroups()),
                         [](const auto& info) { return info.param.name; });
// The same test run over the two hand-written lists.
INSTANTIATE_TEST_SUITE_P(Files, ResourcePaths, ::testing::ValuesIn(fileGroups()),
                         [](const auto& info) { return info.param.name; });

// Paths that code names but no tree holds: their users carry on without.
TEST(ResourceTrees, PathsNamedWithoutAFileStayWithoutOne)
{
    // None of these paths may exist in either tree. Their checks fail if a tree ever gains one of
    // them.
    for (const char* path :
         {":/chat/chatstyles/videomarkup.html", ":/window-header-icons/addcontact-64.png",
          ":/window-header-icons/groupcall-64.png", ":/presence-16/resources/presence-16/velmorachat.png",
          ":/call/callscreen-callquality-full-hd.png", ":/call/callscreen-callquality-full.png",
          ":/call/callscreen-callquality-high.png", ":/call/callscreen-callquality-medium.png",
          ":/controls/clear_text_icon.png"}) {
        EXPECT_FALSE(QFile::exists(QString::fromLatin1(path))) << path;
        // QImage built from a missing path is null. That null image is what these paths' users
        // get.
        EXPECT_TRUE(QImage(QString::fromLatin1(path)).isNull()) << path;
    }
}

// Every picture of both trees decodes; animations have several frames.
TEST(ResourceTrees, EveryPictureDecodesAndAnimationsMove)
{
    int pictures = 0;
    // Walks every registered resource recursively, so it covers both trees together, plus anything
    // else registered under ":/".
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Skips non-pictures and the resources Qt registers itself under ":/qt-project.org", so
        // only the two trees are counted.
        if (!isPicture(path) || path.startsWith(QLatin1String(":/qt-project.org")))
            continue;
        ++pictures;
        QImageReader reader(path);
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
        // Anything not .png, such as .mng or .gif, is taken to be an animation.
        if (!path.endsWith(QLatin1String(".png"))) {
            // A second reader, because the first one has already consumed the first frame.
            QImageReader frames(path);
            int count = 0;
            // Reads frames until the reader returns a null image. count ends as the number of
            // frames decoded.
            while (!frames.read().isNull())
                ++count;
            // An animation needs at least three frames to pass.
            EXPECT_GT(count, 2) << path.toStdString();
        }
    }
    // Both trees together hold some nine hundred pictures.
    EXPECT_GT(pictures, 800);
}

TEST(ResourceTrees, FlagForEveryCountryOfTheList)
{
    QFile file(QStringLiteral(":/call/countrycodes/countrylist.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&file));
    const QDomNodeList countries = doc.documentElement().elementsByTagName(QStringLiteral("Country"));
    ASSERT_GT(countries.size(), 0);
    for (int i = 0; i < countries.size(); ++i) {
        // The code is lower-cased before it is put into the flag path. For example, "CA" looks up
        // ":/call/countryflags/ca.png", the flag file that folderCases places in the shared tree.
        const QString code = countries.at(i).toElement().attribute(QStringLiteral("code")).toLower();
        const QImage flag(QStringLiteral(":/call/countryflags/%1.png").arg(code));
        // A null image means no flag file exists for that country, or it did not decode.
        EXPECT_FALSE(flag.isNull()) << code.toStdString();
    }
}

// ---------------------------------------------------------------------------
// The country list

class CountryList : public ::testing::Test
{
protected:
    // Runs before every CountryList test. A failed ASSERT here skips the test body.
    void SetUp() override
    {
        QFile file(QStringLiteral(":/call/countrycodes/countrylist.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw bytes are kept so that PassesXmllint can check exactly what the tree holds, not
        // a re-serialised document.
        m_bytes = file.readAll();
        QString error;
        // The parser's message names the fault when the list is not well formed.
        ASSERT_TRUE(m_doc.setContent(m_bytes, &error)) << error.toStdString();
    }

    // A linear search over every Country element at any depth, because elementsByTagName searches
    // recursively. The match on the code is exact and case-sensitive. When no country matches, it
    // returns a null element, and that element's attribute() gives an empty string.
    QDomElement country(const QString& code) const
    {
        const QDomNodeList list = m_doc.documentElement().elementsByTagName(QStringLiteral("Country"));
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).toElement().attribute(QStringLiteral("code")) == code)
                return list.at(i).toElement();
        }
        return QDomElement();
    }

    // Only direct children with the given tag, in document order, unlike the recursive search in
    // country().
    static QList<QDomElement> children(const QDomElement& parent, const QString& tag)
    {
        QList<QDomElement> out;
        for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
            out << e;
        return out;
    }

    // Filled once per test in SetUp.
    QByteArray m_bytes;
    QDomDocument m_doc;
};

TEST_F(CountryList, PassesXmllint)
{
    // The directory and the copy inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("countrylist.xml"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(m_bytes);
    out.close();
    QProcess xmllint;
    // --noout makes xmllint print only problems, so a clean run has exit code 0 and empty stderr.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(xmllint.waitForStarted()) << "xmllint is missing (Debian package libxml2-utils)";
    // Waits at most test_support::scaled(30000) milliseconds before the test fails.
    ASSERT_TRUE(xmllint.waitForFinished(test_support::scaled(30000)));
    EXPECT_EQ(xmllint.exitStatus(), QProcess::NormalExit);
    // On failure, xmllint's own report is printed.
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST_F(CountryList, HoldsTwoHundredThirtyNineUniqueCountries)
{
    const QDomElement root = m_doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("ROOT"));
    const QList<QDomElement> countries = children(root, QStringLiteral("Country"));
    EXPECT_EQ(countries.size(), 239);
    // childNodes counts every kind of node, so equality means that the root holds nothing but
    // Country elements, such as no comments and no other tags.
    EXPECT_EQ(root.childNodes().size(), countries.size());
    QSet<QString> codes;
    // Exactly two capital letters. "ca" or "CAN" fail.
    static const QRegularExpression code(QStringLiteral("^[A-Z]{2}$"));
    // One to four digits. "1268" passes and "12680" fails.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    for (const QDomElement& c : countries) {
        const QString value = c.attribute(QStringLiteral("code"));
        EXPECT_TRUE(code.match(value).hasMatch()) << value.toStdString();
        EXPECT_FALSE(c.attribute(QStringLiteral("name")).isEmpty()) << value.toStdString();
        EXPECT_TRUE(digits.match(c.attribute(QStringLiteral("prefix"))).hasMatch()) << value.toStdString();
        codes.insert(value);
    }
    // A set of 239 from 239 elements means that no code repeats.
    EXPECT_EQ(codes.size(), 239);
}

TEST_F(CountryList, NamesAreTheEnglishNamesOfTheStandard)
{
    QFile iso(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly)) << "iso-codes is missing";
    // Each two-letter code maps to both its formal name and its common name. The country's name
    // must equal one of them.
    QHash<QString, QStringList> names;
    for (const QJsonValue& v : QJsonDocument::fromJson(iso.readAll()).object().value(QStringLiteral("3166-1")).toArray()) {
        const QJsonObject o = v.toObject();
        // An entry without a common name adds an empty string as its second name.
        names[o.value(QStringLiteral("alpha_2")).toString()] << o.value(QStringLiteral("name")).toString()
                                                              << o.value(QStringLiteral("common_name")).toString();
    }
    for (const QDomElement& c : children(m_doc.documentElement(), QStringLiteral("Country"))) {
        const QString code = c.attribute(QStringLiteral("code"));
        // A code unknown to the standard stops the test at once.
        ASSERT_TRUE(names.contains(code)) << code.toStdString();
        EXPECT_TRUE(names.value(code).contains(c.attribute(QStringLiteral("name")))) << code.toStdString();
    }
    // Spot checks: the names and dialling prefixes of a few well-known countries.
    EXPECT_EQ(country(QStringLiteral("DE")).attribute(QStringLiteral("name")), QStringLiteral("Germany"));
    EXPECT_EQ(country(QStringLiteral("DE")).attribute(QStringLiteral("prefix")), QStringLiteral("49"));
    EXPECT_EQ(country(QStringLiteral("GB")).attribute(QStringLiteral("prefix")), QStringLiteral("44"));
    EXPECT_EQ(country(QStringLiteral("US")).attribute(QStringLiteral("prefix")), QStringLiteral("1"));
    EXPECT_EQ(country(QStringLiteral("AG")).attribute(QStringLiteral("prefix")), QStringLiteral("1268"));
}

TEST_F(CountryList, ElevenCountriesListAreas)
{
    int withAreas = 0;
    for (const QDomElement& c : children(m_doc.documentElement(), QStringLiteral("Country"))) {
        // Only direct Area children count. Most countries have none and are skipped.
        const QList<QDomElement> areas = children(c, QStringLiteral("Area"));
        if (areas.isEmpty())
            continue;
        ++withAreas;
        for (const QDomElement& a : areas) {
            EXPECT_TRUE(a.hasAttribute(QStringLiteral("name")));
            // A prefixes value is one or more digit runs separated by commas, for example
            // "809,829,849". A trailing comma or a space fails it.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+(,[0-9]+)*$"))
                            .match(a.attribute(QStringLiteral("prefixes")))
                            .hasMatch())
                << c.attribute(QStringLiteral("code")).toStdString();
        }
    }
    // Exactly 11 countries hold at least one Area.
    EXPECT_EQ(withAreas, 11);
}

TEST_F(CountryList, CanadaListsItsProvincesWithTheirAreaCodes)
{
    const QDomElement canada = country(QStringLiteral("CA"));
    ASSERT_FALSE(canada.isNull());
    EXPECT_EQ(canada.attribute(QStringLiteral("name")), QStringLiteral("Canada"));
    EXPECT_EQ(canada.attribute(QStringLiteral("prefix")), QStringLiteral("1"));
    QMap<QString, QStringList> areas;
    for (const QDomElement& a : children(canada, QStringLiteral("Area")))
        areas.insert(a.attribute(QStringLiteral("name")), a.attribute(QStringLiteral("prefixes")).split(QLatin1Char(',')));
    for (const char* province : {"Alberta", "British Columbia", "Manitoba", "New Brunswick", "Newfoundland and Labrador",
                                 "Nova Scotia", "Ontario", "Prince Edward Island", "Quebec", "Saskatchewan"})
        EXPECT_TRUE(areas.contains(QLatin1String(province))) << province;
    EXPECT_TRUE(areas.value(QStringLiteral("Ontario")).contains(QStringLiteral("416")));
    EXPECT_TRUE(areas.value(QStringLiteral("Quebec")).contains(QStringLiteral("514")));
    EXPECT_TRUE(areas.value(QStringLiteral("British Columbia")).contains(QStringLiteral("604")));
}

TEST_F(CountryList, DominicanRepublicHasOneUnnamedAreaWithThreePrefixes)
{
    const QDomElement dr = country(QStringLiteral("DO"));
    ASSERT_FALSE(dr.isNull());
    EXPECT_EQ(dr.attribute(QStringLiteral("prefix")), QStringLiteral("1"));
    const QList<QDomElement> areas = children(dr, QStringLiteral("Area"));
    ASSERT_EQ(areas.size(), 1);
    // hasAttribute separates an empty name from a missing one, because attribute() returns an
    // empty string for both.
    EXPECT_TRUE(areas.first().hasAttribute(QStringLiteral("name")));
    EXPECT_EQ(areas.first().attribute(QStringLiteral("name")), QString());
    // The three prefixes share one Area, as a single comma list.
    EXPECT_EQ(areas.first().attribute(QStringLiteral("prefixes")), QStringLiteral("809,829,849"));
}

// ---------------------------------------------------------------------------
// The style sheet

QString styleSheetText()
{
    QFile file(QStringLiteral(":/styles/velmora.qss"));
    // The empty string stands for an unreadable sheet. Callers check isEmpty, and applying it
    // clears the application's style sheet.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Latin-1 decoding is enough, because IsPlainAsciiWithTheSectionsInOrder holds the sheet to
    // ASCII.
    return QString::fromLatin1(file.readAll());
}

// Collects the warnings Qt writes while it lives.
class WarningCatcher
{
public:
    // Clears the shared list first, so it holds only messages from this catcher's lifetime, then
    // installs the handler and keeps the previous one.
    WarningCatcher() { s_messages.clear(), m_previous = qInstallMessageHandler(&WarningCatcher::handler); }
    // Restores the handler that was in place, so messages outside the catcher's lifetime go where
    // they did before.
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Keeps warnings, critical and fatal messages, and drops debug and info output.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages << message;
    }
    // Static, because Qt's message handler is a plain function pointer and cannot reach a catcher
    // object. All catchers share this one list.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// The bottom bar of the main container with its three page buttons.
struct BottomBar {
    // Owns all the widgets below through parenting, so they are deleted with the BottomBar.
    desktop_ui::MainContainer container;
    QFrame* bar = nullptr;
    QPushButton* contacts = nullptr;
    QPushButton* dialpad = nullptr;
    QPushButton* messages = nullptr;

    BottomBar()
    {
        bar = new QFrame(&container);
        bar->setObjectName(QStringLiteral("frameBottomBar"));
        auto* layout = new QHBoxLayout(bar);
        // Goes through pointers to the three members so that one loop creates and lays out the
        // three buttons.
        for (QPushButton** b : {&contacts, &dialpad, &messages}) {
            *b = new QPushButton(QStringLiteral("x"), bar);
            layout->addWidget(*b);
        }
        // The object names are what the sheet's selectors match on.
        contacts->setObjectName(QStringLiteral("btnContacts"));
        dialpad->setObjectName(QStringLiteral("btnDialpad"));
        messages->setObjectName(QStringLiteral("btnMessages"));
        auto* outer = new QHBoxLayout(&container);
        outer->addWidget(bar);
        container.resize(240, 41);
        // Polishing applies the current application style sheet now. Without it, the sheet would
        // only apply when the widgets were shown, and the icons and grabs read below would come
        // from an unstyled button.
        container.ensurePolished();
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->ensurePolished();
    }
};

class StyleSheet : public ::testing::Test
{
protected:
    // Runs once for the suite, and for PropertyRule, which inherits it. Every test then sees the
    // sheet applied to the whole application.
    static void SetUpTestSuite()
    {
        WarningCatcher catcher;
        qApp->setStyleSheet(styleSheetText());
        // Setting the sheet alone does not parse it. The probe's polish does, so the parse
        // warnings land in the catcher.
        BottomBar probe; // polishing parses the sheet
        s_applyWarnings = catcher.messages();
    }
    // Clears the application sheet so that later suites draw unstyled.
    static void TearDownTestSuite() { qApp->setStyleSheet(QString()); }

    static inline QStringList s_applyWarnings;
};

TEST_F(StyleSheet, IsPlainAsciiWithTheSectionsInOrder)
{
    QFile file(QStringLiteral(":/styles/velmora.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Any byte of 128 or above stops the test at the first one found.
    for (const char c : bytes)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 128) << "not ASCII";
    // Every section opens with a comment banner, in this order.
    const QString text = QString::fromLatin1(bytes);
    // The position after the last banner found. Each search starts there, so the banners must
    // appear in the listed order.
    int at = 0;
    for (const char* section :
         {"base styles", "property based", "First Run wizard", "VIEW PROFILE WINDOW", "INVITE WINDOW", "CHAT WINDOWS",
          "SETTING WINDOWS", "message boxes", "CHAT DIALOG WIDGET", "GROUPCHAT WINDOWS", "GROUPCHAT CONTACT WIDGET",
          "GROUPCHAT UNKNOWN CONTACT WIDGET", "Dialogs", "DYNAMIC CURRENT CONTACT INFORMATION WIDGET", "MAIN CONTAINER",
          "SEND MESSAGES AND FILES", "CONTACT LIST CONTAINER", "MESSAGES AND FILES", "MESSAGES PREVIEW WIDGET",
          "CONTACT STATUS INFORMATION WIDGET", "CONTACTLIST POPOUT", "DIALPAD", "CALL DIALOG WIDGET",
          "PHONE CONTACT WINDOW", "PHONE NUMBER DETAIL WIDGET", "INVALID PHONE NUMBER WIDGET",
          "SEND FILE PROGRESS CHAT WINDOW", "COMMUNITIES ACCOUNTS", "Web Widget", "CONFIRM FRIEND WINDOW"}) {
        // Looks for " * " plus the name plus a newline, so the banner line must end right after
        // the name. "CHAT WINDOWS" does not match inside a longer title, and a carriage return
        // before the newline would break the match.
        const int found = text.indexOf(QStringLiteral(" * %1\n").arg(QLatin1String(section)), at);
        ASSERT_GE(found, 0) << "section missing or out of order: " << section;
        // Moving one past the match lets the next banner be searched from just after it.
        at = found + 1;
    }
}

TEST_F(StyleSheet, AppliesToTheApplicationWithoutAWarning)
{
    ASSERT_FALSE(styleSheetText().isEmpty());
    // The warnings were caught once, when the suite applied the sheet.
    EXPECT_TRUE(s_applyWarnings.isEmpty()) << s_applyWarnings.join(QLatin1Char('\n')).toStdString();
    // A sheet with a fault does warn, so the catcher sees parse errors.
    WarningCatcher catcher;
    QWidget broken;
    // An unclosed brace. This control check shows that the catcher really receives style sheet
    // parse warnings, so an empty list above carries meaning.
    broken.setStyleSheet(QStringLiteral("QLabel { color: red;"));
    broken.ensurePolished();
    EXPECT_FALSE(catcher.messages().isEmpty());
}

TEST_F(StyleSheet, EveryPictureItNamesExists)
{
    // Captures a ":/" path inside url(...), with or without double quotes. For example,
    // url(":/buttons/x.png") captures ":/buttons/x.png". Only ":/" paths are matched.
    static const QRegularExpression url(QStringLiteral("url\\(\"?(:/[^\")]+)\"?\\)"));
    int pictures = 0;
    for (auto it = url.globalMatch(styleSheetText()); it.hasNext();) {
        const QString path = it.next().captured(1);
        // A null image means the path is missing or does not decode as a picture.
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        ++pictures;
    }
    // Guards against the pattern silently matching nothing.
    EXPECT_GT(pictures, 60);
}

// The generic property rules, as a widget carrying the property sees them
// once it is polished.
struct PropertyLook {
    // The test name suffix.
    const char* name;
    // The dynamic property set on the label. Its value comes from the next field.
    const char* property;
    QVariant value;
    // Compared with the palette's WindowText role, which the sheet's color sets.
    QColor text;      // invalid: not checked
    int pixelSize;    // 0: not checked
    // Unlike text and pixelSize, bold and underline are checked in every case.
    bool bold;
    bool underline;
};

// Prints only the case name in gtest output, because QVariant and QColor have no printer.
void PrintTo(const PropertyLook& c, std::ostream* os)
{
    *os << c.name;
}

// Inherits StyleSheet's suite setup, so every property case runs with the application sheet
// applied.
class PropertyRule : public StyleSheet, public ::testing::WithParamInterface<PropertyLook>
{
};

TEST_P(PropertyRule, GivesItsLook)
{
    const PropertyLook& c = GetParam();
    QWidget window;
    // The label has a parent window, as in the application, but is never shown.
    auto* label = new QLabel(QStringLiteral("Text"), &window);
    // The property is set before the first polish, so the sheet's property selector sees it at
    // once without a re-polish. In the Plain case, an invalid QVariant leaves the label without
    // the property, so the base rule applies.
    label->setProperty(c.property, c.value);
    label->ensurePolished();
    if (c.text.isValid()) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.text);
    }
    if (c.pixelSize) {
        EXPECT_EQ(label->font().pixelSize(), c.pixelSize);
    }
    EXPECT_EQ(label->font().bold(), c.bold);
    EXPECT_EQ(label->font().underline(), c.underline);
    // QFontInfo resolves the family actually used, after the font substitution, so a family the
    // sheet names must come out as DejaVu Sans.
    EXPECT_EQ(QFontInfo(label->font()).family(), resource_trees::fontFamily());
}

// Each case names the property, its value and the expected look. For example, style=errorMessage
// must draw red text at 11 pixels.
INSTANTIATE_TEST_SUITE_P(
    Properties, PropertyRule,
    ::testing::Values(
        PropertyLook{"Plain", "none", QVariant(), QColor(Qt::black), 13, false, false},
        PropertyLook{"ErrorMessage", "style", QStringLiteral("errorMessage"), QColor(Qt::red), 11, false, false},
        PropertyLook{"Hyperlink", "style", QStringLiteral("hyperlink"), QColor(0, 100, 255), 0, false, true},
        PropertyLook{"SmallFont", "style", QStringLiteral("smallFont"), QColor(), 11, false, false},
        PropertyLook{"BigFont", "style", QStringLiteral("bigFont"), QColor(), 15, false, false},
        PropertyLook{"VelmoraText", "style", QStringLiteral("velmoraText"), QColor(Qt::black), 0, false, false},
        PropertyLook{"Bold", "bold", QStringLiteral("true"), QColor(), 0, true, false},
        PropertyLook{"Connected", "connected", true, QColor(0, 102, 51), 0, false, false},
        PropertyLook{"NumberLabel", "numberLabel", true, QColor(0, 102, 204), 13, false, false},
        PropertyLook{"TypeLabel", "typeLabel", true, QColor(137, 137, 137), 11, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StyleSheet, TheFamiliesItNamesDrawWithDejaVuSans)
{
    // Without the font installed, the family checks would resolve to some other family.
    ASSERT_TRUE(QFontDatabase::families().contains(resource_trees::fontFamily()))
        << "DejaVu Sans is missing (Debian package fonts-dejavu-core)";
    // Resolution goes through the substitution from resource_trees::substituteFonts, which runs
    // before main.
    for (const char* family : {"Lucida Grande", "Helvetica"})
        EXPECT_EQ(QFontInfo(QFont(QLatin1String(family))).family(), resource_trees::fontFamily()) << family;
}

TEST_F(StyleSheet, BottomBarFollowsItsPropertiesOnlyAfterARepolish)
{
    BottomBar bottom;
    // The icon comes from the sheet, not from code, so a null image means the sheet did not reach
    // the button.
    const QImage plain = bottom.contacts->icon().pixmap(24, 24).toImage();
    const QImage expectedPlain(QStringLiteral(":/buttons/bottombar-contactlist.png"));
    const QImage expectedActive(QStringLiteral(":/buttons/bottombar-contactlist-active.png"));
    ASSERT_FALSE(plain.isNull()) << "the style sheet gives the button its icon";
    EXPECT_EQ(plain.convertToFormat(QImage::Format_ARGB32), expectedPlain.convertToFormat(QImage::Format_ARGB32));
    // Precondition: if the plain and active pictures were equal, the checks below could not tell
    // the two states apart.
    ASSERT_NE(expectedPlain.convertToFormat(QImage::Format_ARGB32), expectedActive.convertToFormat(QImage::Format_ARGB32));

    const QImage before = bottom.contacts->grab().toImage();
    // Changing a dynamic property does not restyle the widget by itself.
    bottom.contacts->setProperty("Active", true);
    const QImage unchanged = bottom.contacts->grab().toImage();
    // Shows that without a re-polish, the change has no effect on the drawn button.
    EXPECT_EQ(unchanged, before) << "the rule took effect without a re-polish";

    // What the code does after changing the property: apply the style again.
    bottom.contacts->style()->unpolish(bottom.contacts);
    bottom.contacts->style()->polish(bottom.contacts);
    const QImage after = bottom.contacts->grab().toImage();
    EXPECT_NE(after, before);
    EXPECT_EQ(bottom.contacts->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
              expectedActive.convertToFormat(QImage::Format_ARGB32));

    // The same as a button that was active from the start.
    BottomBar fresh;
    fresh.contacts->setProperty("Active", true);
    fresh.contacts->style()->unpolish(fresh.contacts);
    fresh.contacts->style()->polish(fresh.contacts);
    EXPECT_EQ(fresh.contacts->grab().toImage(), after);

    // The other buttons did not change.
    EXPECT_EQ(bottom.messages->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/buttons/bottombar-messages.png")).convertToFormat(QImage::Format_ARGB32));
    // A side-by-side image kept for a person to look at, not compared by the test.
    const QString dir = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    // Twice the button's height: "before" is drawn on top and "after" below it.
    QImage shot(before.width(), before.height() * 2, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawImage(0, 0, before);
    p.drawImage(0, before.height(), after);
    p.end();
    shot.save(dir + QStringLiteral("/resources-bottombar-active.png"));
}

// ---------------------------------------------------------------------------
// Translations through the language keeper

using internationalization::International;

TEST(Translations, SpanishLoadsFromItsResource)
{
    QTranslator translator;
    // The Spanish translation loads and holds messages.
    EXPECT_TRUE(translator.load(International::translationResource(QStringLiteral("es"))));
    EXPECT_FALSE(translator.isEmpty());
    QTranslator french;
    // No French translation exists, so loading it fails.
    EXPECT_FALSE(french.load(International::translationResource(QStringLiteral("fr"))));
}

struct LanguageCase {
    const char* name;
    // The numeric language setting written before startup.
    int lcid;
    // What the source text "Spanish" must translate to, as UTF-8.
    const char* expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstalledLanguage : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // Clears the stored settings and starts the language keeper again, so the next case begins
    // from the default language.
    void TearDown() override
    {
        settings::SettingsManager::userSettings().clear();
        International::getInstance()->startup();
    }
};

TEST_P(InstalledLanguage, TranslatesOrFallsBackToEnglish)
{
    // The settings are written under the test's own home directory, so it must be set.
    ASSERT_FALSE(settings_test::testHome().isEmpty());
    // startup reads this setting on the next line, and installTranslator is then called with an
    // empty string.
    settings::SettingsManager::setApplicationSetting(settings::Language, GetParam().lcid);
    International::getInstance()->startup();
    International::getInstance()->installTranslator(QString());
    // Only the Spanish case translates. French, having no translation, and English both leave the
    // source text "Spanish" as it is.
    EXPECT_EQ(QCoreApplication::translate("Language", "Spanish"), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Languages, InstalledLanguage,
                         ::testing::Values(LanguageCase{"Spanish", 1034, "Español"},
                                           LanguageCase{"FrenchFallsBackToEnglish", 1036, "Spanish"},
                                           LanguageCase{"English", 1033, "Spanish"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The contact sheet: every picture of both trees on one page, with its path.

TEST(ContactSheet, ShowsEveryPicture)
{
    QStringList paths;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The same filter as in EveryPictureDecodesAndAnimationsMove: pictures of the two trees
        // only.
        if (isPicture(path) && !path.startsWith(QLatin1String(":/qt-project.org")))
            paths << path;
    }
    // Sorted, so pictures from one folder sit together on the sheet.
    paths.sort();
    ASSERT_FALSE(paths.isEmpty());
    const int cell = 72;
    const int labelHeight = 18;
    const int columns = 24;
    // Rounds up, so a part-filled last row still gets space. For example, 900 pictures give (900 +
    // 23) / 24 = 38 rows, making the sheet 1728 by 38 * 90 = 3420 pixels.
    const int rows = (int(paths.size()) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * (cell + labelHeight), QImage::Format_ARGB32);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    QFont font(resource_trees::fontFamily());
    font.setPixelSize(7);
    p.setFont(font);
    int drawn = 0;
    for (int i = 0; i < paths.size(); ++i) {
        // Each cell is 72 pixels square plus an 18-pixel label strip. For example, i = 25 sits in
        // column 1, row 1, at x = 72, y = 90.
        const QRect box((i % columns) * cell, (i / columns) * (cell + labelHeight), cell, cell + labelHeight);
        // Alternates grey and white by row plus column, giving a checkerboard inset by one pixel.
        p.fillRect(box.adjusted(1, 1, -1, -1), (i / columns + i % columns) % 2 ? QColor(236, 236, 236) : Qt::white);
        QImage image = QImageReader(paths.at(i)).read();
        // An undecodable picture leaves its cell blank and is not counted, so the check on drawn
        // below fails.
        if (image.isNull())
            continue;
        ++drawn;
        // Only pictures larger than 64 pixels on a side shrink, keeping their aspect ratio.
        // Smaller ones keep their own size.
        if (image.width() > cell - 8 || image.height() > cell - 8)
            image = image.scaled(cell - 8, cell - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centred in the square part of the cell, above the label strip.
        p.drawImage(box.left() + (cell - image.width()) / 2, box.top() + (cell - image.height()) / 2, image);
        p.setPen(QColor(60, 60, 60));
        // Only the file name, taken from the last path segment, is printed below each picture.
        const QString name = paths.at(i).section(QLatin1Char('/'), -1);
        p.drawText(QRect(box.left() + 1, box.top() + cell, cell - 2, labelHeight), Qt::AlignCenter | Qt::TextWrapAnywhere,
                   name);
    }
    p.end();
    // Every collected path must have decoded and been drawn.
    EXPECT_EQ(drawn, paths.size());
    const QString dir = test_support::binaryDir() + QStringLiteral("/artifacts");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/resources-contact-sheet.png");
    ASSERT_TRUE(sheet.save(file));
    // Reads the saved file back to confirm the write produced a readable picture.
    EXPECT_FALSE(QImage(file).isNull());
}

} // namespace

#include "resource_trees_tests.moc"
