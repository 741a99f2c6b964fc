// The pictures beside the bubbles of a chat window's transcript, for users
// without a picture of their own: alice signed in, bob as her partner or a
// room's occupants, nobody with an avatar. Every bubble shows a picture or
// none, never a broken one.
#include "paneltesting.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

using namespace panel_test;

// The account manager keeps its user for its subclasses only.
struct SignedInUser : account_manager::AccountManager {
    static void set(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager::getInstance()->*(&SignedInUser::m_currentUser) = std::move(user);
    }
};

struct AvatarCase {
    const char* name;
    bool oneToOne;
    // The address alice writes from in this chat.
    const char* ownSender;
    // The partner or occupant whose message comes in.
    const char* otherSender;
    // The incoming bubble's picture: shown (the default one) or kept out of
    // sight (nobody stored one for the occupant).
    bool otherShown;
};

void PrintTo(const AvatarCase& c, std::ostream* os)
{
    *os << c.name;
}

class BubblePictures : public ::testing::TestWithParam<AvatarCase>
{
protected:
    void SetUp() override
    {
        SignedInUser::set(std::make_shared<account_manager::CurrentUserImplementation>(
            std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk")), QStringLiteral("Alice")));
        session = std::make_shared<FakeSession>();
        session->simple = GetParam().oneToOne;
        other = member(QString::fromLatin1(GetParam().otherSender), QStringLiteral("Bob"));
        session->participants = {other};
        panel = std::make_unique<ChatDialogMessageWidget>();
        controller = new ChatDialogMessageWidgetController(panel.get(), session, 2048);
        panel->resize(480, 400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(waitReady(view()));
    }
    void TearDown() override
    {
        panel.reset();
        SignedInUser::set(nullptr);
    }

    ChatBrowserWebView& view() { return transcript_test::webViewOf(*panel->webChatTranscript); }
    QVariantMap picture(const QString& side) { return element(view(), QStringLiteral(".avatar%1 img").arg(side)); }
    bool loaded(const QString& side) { return picture(side).value(QStringLiteral("complete")).toBool(); }
    int width(const QString& side) { return picture(side).value(QStringLiteral("naturalWidth")).toInt(); }
    bool hidden(const QString& side)
    {
        return picture(side).value(QStringLiteral("attributes")).toMap().contains(QStringLiteral("missing"));
    }

    std::shared_ptr<FakeSession> session;
    std::shared_ptr<chatsessions::ChatRoomMember> other;
    std::unique_ptr<ChatDialogMessageWidget> panel;
    ChatDialogMessageWidgetController* controller = nullptr;
};

} // namespace

TEST_P(BubblePictures, OwnBubblesShowAlicesPictureAndNoneShowsABrokenOne)
{
    const AvatarCase& c = GetParam();
    const auto own = member(QString::fromLatin1(c.ownSender), QStringLiteral("Alice"));
    const QDateTime now = QDateTime::currentDateTime();
    controller->insertChatMessageIntoDOM(QStringLiteral("alice@velmora.test"), own, QStringLiteral("hi bob"), now, false,
                                         QStringLiteral("r1"));
    controller->insertChatMessageIntoDOM(other->getJabberId()->getBareJabberId(), other, QStringLiteral("hello alice"),
                                         now, true, QString());
    ASSERT_TRUE(settle(view()));
    ASSERT_TRUE(test_support::waitUntil([&] { return loaded(QStringLiteral("r")) && loaded(QStringLiteral("l")); }, 20000));

    EXPECT_TRUE(test_support::waitUntil([&] { return width(QStringLiteral("r")) == 36; }, 10000))
        << "alice's bubble asks for " << attributeOf(picture(QStringLiteral("r")), QStringLiteral("src")).toStdString();
    EXPECT_FALSE(hidden(QStringLiteral("r")));
    if (c.otherShown) {
        EXPECT_TRUE(test_support::waitUntil([&] { return width(QStringLiteral("l")) == 36; }, 10000));
        EXPECT_FALSE(hidden(QStringLiteral("l")));
    } else {
        EXPECT_EQ(width(QStringLiteral("l")), 0);
        EXPECT_TRUE(test_support::waitUntil([&] { return hidden(QStringLiteral("l")); }, 10000))
            << "an empty answer shows as a broken picture";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chats, BubblePictures,
    ::testing::Values(AvatarCase{"OneToOne", true, "alice@velmora.test/desk", "bob@velmora.test/desk", true},
                      // In a room alice writes as her occupant; the occupant
                      // has no picture the window stored.
                      AvatarCase{"Room", false, "room@conference.velmora.test/alice",
                                 "room@conference.velmora.test/bob", false}),
    [](const ::testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });
