// The styled entries of a conversation: which template a chat message
// takes, what each placeholder is filled with (the sender's name and "says"
// line, the avatar address, the delivery id, the time), normal messages,
// system and file lines, date separators; and the templates themselves.
#include "transcripttesting.h"

#include "internationalization/internationalization.h"

#include <QFile>

using namespace transcript_test;

namespace {

struct TemplateCase
{
    // Side, whether a new bubble starts, and the chat kind; templateName is the template these
    // three must select.
    bool incoming;
    bool newBubble;
    bool oneToOne;
    const char* templateName;
};

void PrintTo(const TemplateCase& c, std::ostream* os)
{
    *os << c.templateName;
}

class ChatMessageTemplate : public ::testing::TestWithParam<TemplateCase>
{
};

// Each of the eight combinations selects its own template. The outer class is "chatbubble" for a
// new bubble and "chatmessage" otherwise.
TEST_P(ChatMessageTemplate, IsChosenBySideBubbleAndChat)
{
    Controllers controllers;
    const TemplateCase& c = GetParam();
    const TranscriptEntry entry = styling()->getSytledChatMessage(
        QStringLiteral("hello"), QDateTime::currentDateTime(), controllers.partner, c.incoming, c.newBubble,
        c.oneToOne ? controllers.oneToOne : controllers.group, QStringLiteral("r1"));
    EXPECT_EQ(entry.kind(), TranscriptEntry::MESSAGE);
    EXPECT_EQ(entry.templateName(), QString::fromLatin1(c.templateName));
    EXPECT_EQ(entry.outerClass(), c.newBubble ? QStringLiteral("chatbubble") : QStringLiteral("chatmessage"));
}

// An outgoing group row that is not a new bubble takes "outgoingextragruopmessage", while a new
// incoming one-to-one bubble takes "incomingmessagemarkup".
INSTANTIATE_TEST_SUITE_P(Table, ChatMessageTemplate,
                         ::testing::Values(TemplateCase{false, false, false, "outgoingextragruopmessage"},
                                           TemplateCase{false, false, true, "outgoingextramessage"},
                                           TemplateCase{true, false, false, "incomingextragruopmessage"},
                                           TemplateCase{true, false, true, "incomingextramessage"},
                                           TemplateCase{false, true, false, "outgoinggruopmessagemarkup"},
                                           TemplateCase{false, true, true, "outgoingmessagemarkup"},
                                           TemplateCase{true, true, false, "incominggruopmessagemarkup"},
                                           TemplateCase{true, true, true, "incomingmessagemarkup"}),
                         [](const ::testing::TestParamInfo<TemplateCase>& info) {
                             return std::string(info.param.templateName);
                         });

TEST(StyledChatMessage, FillsTimeMessageAndDeliveryId)
{
    Controllers controllers;
    const QDateTime time(QDate(2024, 3, 5), QTime(21, 7));
    const TranscriptEntry entry = styling()->getSytledChatMessage(QStringLiteral("hi :)"), time, controllers.partner,
                                                                  false, true, controllers.oneToOne, QStringLiteral("r7"));
    // 21:07 is shown in 12-hour form with a leading zero, as "09:07 PM".
    EXPECT_EQ(entry.valueText(QStringLiteral("time")), QStringLiteral("09:07 PM"));
    // ":)" becomes a "Smile" emoticon part, and the space before it stays with the preceding text.
    EXPECT_EQ(entry.value(QStringLiteral("message")),
              (TranscriptParts{TranscriptPart::text(QStringLiteral("hi ")), TranscriptPart::emoticon(QStringLiteral("Smile"))}));
    EXPECT_EQ(entry.valueText(QStringLiteral("deliveryId")), QStringLiteral("r7"));
}

TEST(StyledChatMessage, InvalidTimeGivesEmptyTime)
{
    Controllers controllers;
    const TranscriptEntry entry = styling()->getSytledChatMessage(QStringLiteral("x"), QDateTime(), controllers.partner,
                                                                  true, true, controllers.oneToOne, QString());
    // An invalid time still sets the key, with an empty value.
    EXPECT_TRUE(entry.hasValue(QStringLiteral("time")));
    EXPECT_EQ(entry.valueText(QStringLiteral("time")), QString());
}

// An empty id leaves "{deliveryId}" standing where the template has it.
TEST(StyledChatMessage, EmptyDeliveryIdLeavesThePlaceholder)
{
    Controllers controllers;
    const TranscriptEntry entry = styling()->getSytledChatMessage(QStringLiteral("x"), QDateTime(), controllers.partner,
                                                                  false, true, controllers.oneToOne, QString());
    // hasValue is false here, so no value is set at all, not even an empty one.
    EXPECT_FALSE(entry.hasValue(QStringLiteral("deliveryId")));
}

TEST(StyledChatMessage, GroupBubbleSaysWhoWithTheMarkedUpName)
{
    Controllers controllers;
    // The name's markup stays literal text, while its ":)" still becomes an emoticon. "usersays"
    // is "user" followed by " says:".
    const auto sender = member(QStringLiteral("room@conference.velmora.test/eve"), QStringLiteral("<b>Eve</b> :)"));
    const TranscriptEntry entry = styling()->getSytledChatMessage(QStringLiteral("x"), QDateTime(), sender, true, true,
                                                                  controllers.group, QString());
    EXPECT_EQ(entry.value(QStringLiteral("usersays")),
              (TranscriptParts{TranscriptPart::text(QStringLiteral("<b>Eve</b> ")),
                               TranscriptPart::emoticon(QStringLiteral("Smile")), TranscriptPart::text(QStringLiteral(" says:"))}));
    EXPECT_EQ(entry.value(QStringLiteral("user")),
              (TranscriptParts{TranscriptPart::text(QStringLiteral("<b>Eve</b> ")),
                               TranscriptPart::emoticon(QStringLiteral("Smile"))}));
}

// A name that holds the "says" line's own marker is put in once.
TEST(StyledChatMessage, NameWithTheMarkerIsFilledOnce)
{
    Controllers controllers;
    // A name holding "%0 %1" comes out unchanged before " says:", so building the line does not
    // substitute into the name.
    const auto sender = member(QStringLiteral("room@conference.velmora.test/eve"), QStringLiteral("%0 %1"));
    const TranscriptEntry entry = styling()->getSytledChatMessage(QStringLiteral("x"), QDateTime(), sender, true, true,
                                                                  controllers.group, QString());
    EXPECT_EQ(entry.valueText(QStringLiteral("usersays")), QStringLiteral("%0 %1 says:"));
}

struct AvatarCase
{
    const char* name;
    const char* jid;
    bool oneToOne;
    const char* address;
};

void PrintTo(const AvatarCase& c, std::ostream* os)
{
    *os << c.name;
}

class AvatarAddress : public ::testing::TestWithParam<AvatarCase>
{
};

// One-to-one: the bare JID; in a room the member's own JID, since every
// occupant's bare JID is the room's. The key is percent-encoded.
TEST_P(AvatarAddress, IsTheEncodedKey)
{
    Controllers controllers;
    const AvatarCase& c = GetParam();
    const TranscriptEntry entry = styling()->getSytledChatMessage(
        QStringLiteral("x"), QDateTime(), member(QString::fromUtf8(c.jid), QStringLiteral("n")), true, true,
        c.oneToOne ? controllers.oneToOne : controllers.group, QString());
    // The avatar address is "avatar:avatar_" + the percent-encoded key + ".png".
    EXPECT_EQ(entry.valueText(QStringLiteral("avatar")), QString::fromUtf8(c.address));
}

// '@' becomes %40, '/' %2F, '#' %23, '?' %3F, '%' %25, ':' %3A and space %20. Only the room member
// keeps its resource in the key.
INSTANTIATE_TEST_SUITE_P(
    Table, AvatarAddress,
    ::testing::Values(
        AvatarCase{"OneToOneBare", "bob@velmora.test/desk", true, "avatar:avatar_bob%40velmora.test.png"},
        AvatarCase{"RoomMember", "room@conference.velmora.test/Eve", false,
                   "avatar:avatar_room%40conference.velmora.test%2FEve.png"},
        AvatarCase{"RoomMemberWithMarks", "room@conference.velmora.test/a#b?c%d:e f", false,
                   "avatar:avatar_room%40conference.velmora.test%2Fa%23b%3Fc%25d%3Ae%20f.png"}),
    [](const ::testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });

TEST(StyledNormalMessage, IsAlwaysAnIncomingOneToOneBubble)
{
    // Even for a room JID, a normal message uses the incoming one-to-one template. So its avatar
    // key is the bare room JID without the resource, and its vid-markup is empty.
    const TranscriptEntry entry = styling()->getStyledNormalMessage(
        QStringLiteral("news"), QDateTime(), member(QStringLiteral("room@conference.velmora.test/x"), QStringLiteral("X")));
    EXPECT_EQ(entry.templateName(), QStringLiteral("incomingmessagemarkup"));
    EXPECT_EQ(entry.valueText(QStringLiteral("avatar")), QStringLiteral("avatar:avatar_room%40conference.velmora.test.png"));
    EXPECT_TRUE(entry.value(QStringLiteral("vid-markup")).isEmpty());
}

TEST(StyledSystemMessage, IsMarkedUpAndTimed)
{
    // The markup in system text stays literal and ":)" becomes an emoticon. 09:05 shows as "09:05
    // AM". switchesBubbleClass follows the third argument.
    const TranscriptEntry entry = styling()->getStyledSystemMessage(QStringLiteral("a <b> :)"),
                                                                    QDateTime(QDate(2024, 1, 1), QTime(9, 5)), false);
    EXPECT_EQ(entry.templateName(), QStringLiteral("systemmessagemarkup"));
    EXPECT_EQ(entry.value(QStringLiteral("message")),
              (TranscriptParts{TranscriptPart::text(QStringLiteral("a <b> ")), TranscriptPart::emoticon(QStringLiteral("Smile"))}));
    EXPECT_EQ(entry.valueText(QStringLiteral("time")), QStringLiteral("09:05 AM"));
    EXPECT_FALSE(entry.switchesBubbleClass());
    EXPECT_TRUE(styling()->getStyledSystemMessage(QStringLiteral("a"), QDateTime(), true).switchesBubbleClass());
}

TEST(StyledFileMessage, TakesPartsAsTheyAre)
{
    // The parts are passed on unchanged. fileStoreLink percent-encodes the key into its
    // "filestore:" address.
    const TranscriptParts parts{TranscriptPart::text(QStringLiteral("You have sent the file ")),
                                TranscriptPart::fileStoreLink(QStringLiteral("k/1#?%"), QStringLiteral(":) <b>.txt"))};
    const TranscriptEntry entry = styling()->getStyledFileMessage(parts, QDateTime(), false, QStringLiteral("f1"));
    EXPECT_EQ(entry.kind(), TranscriptEntry::FILE_LINE);
    EXPECT_EQ(entry.fileId(), QStringLiteral("f1"));
    EXPECT_EQ(entry.value(QStringLiteral("message")), parts);
    EXPECT_EQ(parts.last().address(), QStringLiteral("filestore:k%2F1%23%3F%25"));
    // localFileLink builds a file URL that encodes the space but leaves the apostrophe as it is.
    EXPECT_EQ(TranscriptPart::localFileLink(QStringLiteral("/tmp/a b'c.txt"), QStringLiteral("a")).address(),
              QStringLiteral("file:///tmp/a%20b'c.txt"));
}

TEST(StyledDateSeparator, InvalidDateIsToday)
{
    // An invalid date gives today's long date, and a valid date is formatted as given.
    auto* international = internationalization::International::getInstance();
    EXPECT_EQ(styling()->getStyledDateSeparatorMessage(QDate(), false).valueText(QStringLiteral("message")),
              international->getStringDateLong(QDate::currentDate()));
    EXPECT_EQ(styling()->getStyledDateSeparatorMessage(QDate(2020, 2, 29), false).valueText(QStringLiteral("message")),
              international->getStringDateLong(QDate(2020, 2, 29)));
}

// The templates keep the classes and ids the page and its controller use.
TEST(TranscriptTemplates, HoldTheirClassesAndPlaceholders)
{
    const QVariantMap templates = styling()->getTemplates();
    // There are exactly ten templates, each with a {message} placeholder and none with onclick.
    EXPECT_EQ(templates.size(), 10);
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const QString text = it.value().toString();
        EXPECT_TRUE(text.contains(QLatin1String("{message}"))) << it.key().toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("onclick"))) << it.key().toStdString();
    }
    // Group bubbles carry the usersays class. Outgoing one-to-one entries carry the delivery ids
    // the page looks up. Outgoing group bubbles have no delivery markup. The style sheet and
    // scripts must also hold the named class and function.
    EXPECT_TRUE(styling()->getTemplate(QStringLiteral("incominggruopmessagemarkup")).contains(QLatin1String("class=\"usersays\"")));
    EXPECT_TRUE(styling()->getTemplate(QStringLiteral("outgoingmessagemarkup")).contains(QLatin1String("id=\"{deliveryId}div\"")));
    EXPECT_TRUE(styling()->getTemplate(QStringLiteral("outgoingextramessage")).contains(QLatin1String("href=\"history:{deliveryId}\"")));
    EXPECT_FALSE(styling()->getTemplate(QStringLiteral("outgoinggruopmessagemarkup")).contains(QLatin1String("delivery")));
    EXPECT_TRUE(styling()->getStyleSheet().contains(QLatin1String(".bubblei")));
    EXPECT_TRUE(styling()->getVideoScripts().contains(QLatin1String("function updateNotificationState")));
}

} // namespace
