// Presence and message records: construction defaults and log texts.
#include "object_library/availabilitydata.h"
#include "object_library/messagedata.h"

#include <gtest/gtest.h>
#include "testsupport.h"

#include <functional>

using namespace object_library;

namespace {

// Wraps a literal address in a shared JabberId, because the message constructors and setters take
// addresses by shared pointer.
std::shared_ptr<JabberId> jid(const char* text) { return std::make_shared<JabberId>(QString(text)); }

// One constructor call with the show value and description it must produce; name doubles as the
// generated test name.
struct ShowCase {
    const char* name;
    // Held as a factory so each test builds its own fresh AvailabilityData rather than sharing one
    // across cases.
    std::function<AvailabilityData()> make;
    int show;
    const char* text;
};

// Lets gtest print a failing case by its name instead of dumping the raw struct bytes.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class PresenceShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(PresenceShow, ValueAndText)
{
    const AvailabilityData presence = GetParam().make();
    // The numeric show value and the description text are checked separately, since a wrong
    // mapping could keep one right and break the other.
    EXPECT_EQ(presence.getShow().getValue(), GetParam().show);
    EXPECT_EQ(presence.getShow().getDescription(), QString(GetParam().text));
}

// Text parsing is exact and case-sensitive: only "dnd" maps to 3, while "DND", "" and "online" all
// fall back to 5 with "Unknown Status", the same result as passing STATUS_UNKNOWN directly.
INSTANTIATE_TEST_SUITE_P(
    Constructors, PresenceShow,
    ::testing::Values(
        ShowCase{"TextDnd", [] { return AvailabilityData(QString("dnd"), "", 0, 0, ""); }, 3, "dnd"},
        ShowCase{"TextUpperCase", [] { return AvailabilityData(QString("DND"), "", 0, 0, ""); }, 5,
                 "Unknown Status"},
        ShowCase{"TextEmpty", [] { return AvailabilityData(QString(""), "", 0, 0, ""); }, 5, "Unknown Status"},
        ShowCase{"TextOnline", [] { return AvailabilityData(QString("online"), "", 0, 0, ""); }, 5,
                 "Unknown Status"},
        ShowCase{"EnumeratorNotifiable", [] { return AvailabilityData(STATUS_NOTIFIABLE, "", 0, 0, ""); }, 6,
                 "notifiable"},
        ShowCase{"EnumeratorUnknown", [] { return AvailabilityData(STATUS_UNKNOWN, "", 0, 0, ""); }, 5,
                 "Unknown Status"}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST(AvailabilityDataTest, ConstructionDefaults)
{
    // The creation time is not passed in, so the test brackets construction between two clock
    // reads and expects the stamp to fall inside that window.
    const QDateTime before = QDateTime::currentDateTime();
    const AvailabilityData presence(STATUS_AWAY, "at lunch", 0x3e1, 5, "unavailable");
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(presence.getPersonalMessage(), QString("at lunch"));
    EXPECT_TRUE(presence.getPersonalMessageSet());
    // The capability mask comes back exactly as given, with no bits added or dropped; the ul
    // suffix matches the unsigned long return type.
    EXPECT_EQ(presence.getCapabilities(), 0x3e1ul);
    EXPECT_EQ(presence.getPriority(), 5);
    EXPECT_EQ(presence.getType(), QString("unavailable"));
    // No sender or receiver address is set by this constructor; both pointers start empty.
    EXPECT_FALSE(presence.getFromJid());
    EXPECT_FALSE(presence.getToJid());
    EXPECT_EQ(presence.getDeviceType(), shared::UNKNOWN_DEVICE);
    // Alias and username start as null strings, not empty ones, so callers can tell "never set"
    // from "set to nothing".
    EXPECT_TRUE(presence.getAlias().isNull());
    EXPECT_TRUE(presence.getUsername().isNull());
    EXPECT_FALSE(presence.getIsGatewayReconnection());
    EXPECT_FALSE(presence.getIsGatewayDeprecated());
    EXPECT_GE(presence.getTimestamp(), before);
    EXPECT_LE(presence.getTimestamp(), after);
    // A presence built without an explicit priority is expected to use this value.
    EXPECT_EQ(AvailabilityData::defaultPriority, 0);
}

TEST(AvailabilityDataTest, PersonalMessageFlag)
{
    // An empty personal message in the constructor counts as not set, and so does a null one in
    // the next line.
    AvailabilityData empty(STATUS_CHAT, "", 0, 0, "");
    EXPECT_FALSE(empty.getPersonalMessageSet());
    EXPECT_FALSE(AvailabilityData(STATUS_CHAT, QString(), 0, 0, "").getPersonalMessageSet());
    // Setting the message marks it set, even to nothing: a cleared message
    // must still be sent.
    empty.setPersonalMessage("");
    EXPECT_TRUE(empty.getPersonalMessageSet());
    // The flag can be cleared by hand after a set, which stops an empty message from being sent.
    empty.setPersonalMessageSet(false);
    EXPECT_FALSE(empty.getPersonalMessageSet());
}

TEST(AvailabilityDataTest, CapabilityBits)
{
    // Starts with only bit 0x8 set.
    AvailabilityData presence(STATUS_CHAT, "", 0x8, 0, "");
    // hasCapability asks whether every bit of the mask is present, so the empty mask 0 is always
    // satisfied.
    EXPECT_TRUE(presence.hasCapability(0));
    EXPECT_TRUE(presence.hasCapability(0x8));
    // Fails because 0x20000 is not yet set, even though 0x8 is: all bits must be present, not just
    // one.
    EXPECT_FALSE(presence.hasCapability(0x8 | 0x20000));
    presence.addCapability(0x20000 | 0x4);
    EXPECT_TRUE(presence.hasCapability(0x8 | 0x20000));
    // Adding 0x20004 to 0x8 gives 0x8 | 0x4 | 0x20000 = 0x2000c.
    EXPECT_EQ(presence.getCapabilities(), 0x2000cul);
    presence.removeCapability(0x400);
    // Removing a bit that was never set leaves the mask unchanged.
    EXPECT_EQ(presence.getCapabilities(), 0x2000cul);
    presence.removeCapability(0x8 | 0x4);
    // Clearing 0x8 and 0x4 from 0x2000c leaves only 0x20000.
    EXPECT_EQ(presence.getCapabilities(), 0x20000ul);
}

TEST(AvailabilityDataTest, SettersReplaceOneField)
{
    // Built from text here, then each setter below is expected to change only its own field.
    AvailabilityData presence(QString("chat"), "", 0, 0, "");
    presence.setShow(PresenceStatusEnum(STATUS_XA));
    presence.setDeviceType(shared::MOBILE_DEVICE);
    presence.setFromJid(jid("a@b/c"));
    presence.setIsGatewayReconnection(true);
    const QDateTime stamp(QDate(2010, 3, 4), QTime(5, 6, 7));
    presence.setTimestamp(stamp);
    EXPECT_EQ(presence.getShow().getDescription(), QString("xa"));
    EXPECT_EQ(presence.getDeviceType(), shared::MOBILE_DEVICE);
    EXPECT_EQ(presence.getFromJid()->toString(), QString("a@b/c"));
    EXPECT_TRUE(presence.getIsGatewayReconnection());
    // Setting the reconnection flag must not touch the neighbouring deprecated flag.
    EXPECT_FALSE(presence.getIsGatewayDeprecated());
    EXPECT_EQ(presence.getTimestamp(), stamp);
}

TEST(ChatMessageDataTest, StateFromText)
{
    // The state text "composing" is parsed into the enum; this constructor gives an empty but
    // non-null body.
    const ChatMessageData composing(MESSAGE_CHAT, jid("a@b/r"), jid("c@d"), QString("composing"));
    EXPECT_EQ(composing.getState().getValue(), CHAT_STATE_COMPOSING);
    EXPECT_TRUE(composing.getBody().isEmpty());
    EXPECT_FALSE(composing.getBody().isNull());
    const ChatMessageData typing(MESSAGE_CHAT, jid("a@b/r"), jid("c@d"), QString("typing"));
    // Unrecognised state text such as "typing" falls back to CHAT_STATE_NONE, whose description is
    // "none".
    EXPECT_EQ(typing.getState().getValue(), CHAT_STATE_NONE);
    EXPECT_EQ(typing.getState().getDescription(), QString("none"));
}

TEST(ChatMessageDataTest, ConstructorDefaults)
{
    // A default message has unknown type, no state, a null body and no sender, yet already has a
    // valid timestamp.
    const ChatMessageData empty;
    EXPECT_EQ(empty.getType().getValue(), MESSAGE_UNKNOWN);
    EXPECT_EQ(empty.getType().getDescription(), QString("Unknown Message"));
    EXPECT_EQ(empty.getState().getValue(), CHAT_STATE_NONE);
    EXPECT_TRUE(empty.getBody().isNull());
    EXPECT_FALSE(empty.getFrom());
    EXPECT_TRUE(empty.getTimestamp().isValid());

    // The body-and-thread constructor sets the state to active, not none, and starts notifications
    // as type none and state waiting.
    const ChatMessageData withThread(MESSAGE_GROUPCHAT, QString("hi"), jid("a@b"), jid("c@d"), QString("t1"));
    EXPECT_EQ(withThread.getType().getDescription(), QString("groupchat"));
    EXPECT_EQ(withThread.getThreadId(), QString("t1"));
    EXPECT_EQ(withThread.getState().getValue(), CHAT_STATE_ACTIVE);
    EXPECT_TRUE(withThread.getNotificationId().isNull());
    EXPECT_EQ(withThread.getNotificationType(), NOTIFICATION_TYPE_NONE);
    EXPECT_EQ(withThread.getNotificationState(), NOTIFICATION_STATE_WAITING);

    // The enum-state constructor leaves the thread id null.
    const ChatMessageData gone(MESSAGE_CHAT, jid("a@b"), jid("c@d"), CHAT_STATE_GONE);
    EXPECT_EQ(gone.getState().getDescription(), QString("gone"));
    EXPECT_TRUE(gone.getThreadId().isNull());
}

// Every way of making a message stamps it with the local time of its
// making, whenever the stamp is first read; a stamp set later replaces it.
TEST(ChatMessageDataTest, StampedInLocalTimeAtItsMaking)
{
    const QDateTime before = QDateTime::currentDateTime();
    // Covers the default constructor and each addressed constructor, so none of them may skip the
    // stamp.
    const ChatMessageData made[] = {
        ChatMessageData(),
        ChatMessageData(MESSAGE_CHAT, QString("x"), jid("a@b/r"), jid("c@d")),
        ChatMessageData(MESSAGE_CHAT, jid("a@b/r"), jid("c@d"), CHAT_STATE_COMPOSING),
        ChatMessageData(MESSAGE_CHAT, QString("x"), jid("a@b/r"), jid("c@d"), QString("t")),
        ChatMessageData(MESSAGE_CHAT, jid("a@b/r"), jid("c@d"), QString("paused")),
    };
    const QDateTime after = QDateTime::currentDateTime();
    for (const ChatMessageData& message : made) {
        const QDateTime stamp = message.getTimestamp();
        // The stamp is in local time, not UTC; comparisons with the local before and after bounds
        // rely on this.
        EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        // A second read returns the same value, so the stamp does not move once read.
        EXPECT_EQ(message.getTimestamp(), stamp);
        // toString prints the stamp in Qt::TextDate form, the same layout stampLine uses below.
        EXPECT_TRUE(message.toString().contains(stamp.toString(Qt::TextDate)));
    }
    ChatMessageData replaced;
    const QDateTime earlier = before.addDays(-3);
    replaced.setTimestamp(earlier);
    EXPECT_EQ(replaced.getTimestamp(), earlier);
    // Reads the stamp before replacing it, to show an already-read stamp can still be overwritten.
    ChatMessageData readFirst;
    const QDateTime first = readFirst.getTimestamp();
    readFirst.setTimestamp(earlier);
    EXPECT_EQ(readFirst.getTimestamp(), earlier);
    EXPECT_NE(readFirst.getTimestamp(), first);
}

TEST(ChatMessageDataTest, SenderBareAddress)
{
    // The bare address drops the resource part, so "a@b/r" becomes "a@b".
    EXPECT_EQ(ChatMessageData(MESSAGE_CHAT, QString("x"), jid("a@b/r"), jid("c@d")).getFromBareJid(),
              QString("a@b"));
    // A message without a sender has no sender address, and no crash.
    EXPECT_EQ(ChatMessageData().getFromBareJid(), QString());
    // An explicit null sender gives a null string as well, like the default constructor above.
    EXPECT_EQ(ChatMessageData(MESSAGE_CHAT, QString("x"), nullptr, jid("c@d")).getFromBareJid(), QString());
}

TEST(NormalMessageDataTest, DirectionAndReadMark)
{
    // A new normal message starts as neither received nor read, with id 0, and its type is
    // "normal".
    NormalMessageData message;
    EXPECT_EQ(message.getType().getDescription(), QString("normal"));
    EXPECT_FALSE(message.isReceived());
    EXPECT_FALSE(message.isMarkedAsRead());
    EXPECT_EQ(message.getId(), 0);
    message.setReceived();
    // setSent after setReceived leaves the message not received, so the two setters share one
    // direction flag.
    message.setSent();
    EXPECT_FALSE(message.isReceived());
    message.markAsRead();
    EXPECT_TRUE(message.isMarkedAsRead());
    message.markAsUnread();
    EXPECT_FALSE(message.isMarkedAsRead());
    // setType can turn a normal message into another type, here headline.
    message.setType(MessageTypeEnum(MESSAGE_HEADLINE));
    EXPECT_EQ(message.getType().getDescription(), QString("headline"));
}

// Fixed local-time stamp so the expected log texts do not depend on when the test runs.
const QDateTime kStamp(QDate(2010, 3, 4), QTime(5, 6, 7));

// The stamp line each log text carries when its timestamp is valid.
QString stampLine() { return "[timeStamp]: " + kStamp.toString(Qt::TextDate) + "\n"; }

// Pairs a record's actual log text with the text it must equal; both are lazily built so each case
// starts fresh.
struct LogCase {
    const char* name;
    std::function<QString()> text;
    std::function<QString()> expected;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class MessageLogText : public ::testing::TestWithParam<LogCase> {};

TEST_P(MessageLogText, MatchesTheFixedLayout)
{
    EXPECT_EQ(GetParam().text(), GetParam().expected());
}

// Builds a chat message whose sender or receiver is left empty when given nullptr, stamped with
// kStamp so its log text is predictable.
std::shared_ptr<ChatMessageData> chat(const char* body, const char* from, const char* to)
{
    auto message = std::make_shared<ChatMessageData>(MESSAGE_CHAT, QString(body), from ? jid(from) : nullptr,
                                                     to ? jid(to) : nullptr);
    message->setTimestamp(kStamp);
    return message;
}

// Log layout: a type line, the stamp line if the stamp is valid, "[form]: " sender and "[to]: "
// receiver when present, "[body]" only for a non-empty body, then the type's own fields.
INSTANTIATE_TEST_SUITE_P(
    Records, MessageLogText,
    ::testing::Values(
        LogCase{"ChatBothAddressesNoBody", [] { return chat("", "a@b/r", "c@d")->toString(); },
                [] { return "Message type chat\n" + stampLine() + "[form]: a@b/r [to]: c@d\n[state]: \nactive\n"; }},
        LogCase{"ChatWithBodyAndThread",
                [] {
                    // Both a thread id and a non-default state are set, to show "[threadId]: t1 "
                    // sharing a line with the state label.
                    auto m = chat("hello", "a@b/r", "c@d/e");
                    m->setThreadId("t1");
                    m->setState(ChatStateEnum(CHAT_STATE_COMPOSING));
                    return m->toString();
                },
                [] {
                    return "Message type chat\n" + stampLine()
                        + "[form]: a@b/r [to]: c@d/e\n[body]: \nhello\n[threadId]: t1 [state]: \ncomposing\n";
                }},
        LogCase{"ChatWithoutSender", [] { return chat("", nullptr, "c@d")->toString(); },
                [] { return "Message type chat\n" + stampLine() + "[to]: c@d\n[state]: \nactive\n"; }},
        LogCase{"ChatWithoutAddresses", [] { return chat("", nullptr, nullptr)->toString(); },
                [] { return "Message type chat\n" + stampLine() + "[state]: \nactive\n"; }},
        LogCase{"ChatWithoutTimestamp",
                [] {
                    auto m = chat("", nullptr, nullptr);
                    // A null QDateTime replaces the stamp, so the stamp line disappears from the
                    // text.
                    m->setTimestamp(QDateTime());
                    return m->toString();
                },
                [] { return QString("Message type chat\n[state]: \nactive\n"); }},
        LogCase{"EmptyChatMessage",
                [] {
                    // A default message prints its type as "Unknown Message" and its state as
                    // "none".
                    ChatMessageData m;
                    m.setTimestamp(QDateTime());
                    return m.toString();
                },
                [] { return QString("Message type Unknown Message\n[state]: \nnone\n"); }},
        LogCase{"EmptyNormalMessage",
                [] {
                    // With no addresses or body, a normal message still prints its received, read
                    // and id fields as 0, 0 and 0.
                    NormalMessageData m;
                    m.setTimestamp(kStamp);
                    return m.toString();
                },
                [] { return "Message type normal\n" + stampLine() + "[Received]: 0\n[Read]: 0\n[Id]: 0\n"; }},
        LogCase{"NormalMessageWithSubject",
                [] {
                    // Subject "Hi" and body "text", both flags true and id 42, as the expected
                    // text below shows.
                    return NormalMessageData("Hi", "text", jid("a@b"), jid("c@d"), kStamp, true, true, 42)
                        .toString();
                },
                [] {
                    // The subject line comes after the body, and the two flags print as 1 rather
                    // than true.
                    return "Message type normal\n" + stampLine()
                        + "[form]: a@b [to]: c@d\n[body]: \ntext\n[subject]: Hi\n[Received]: 1\n[Read]: 1\n[Id]: 42\n";
                }},
        LogCase{"BaseMessage",
                [] {
                    // The base record prints only sender and body: with no receiver, "[form]: a@b
                    // " is followed directly by the body label on the same line.
                    return MessageData(MessageTypeEnum(MESSAGE_ERROR), "oops", jid("a@b"), nullptr, kStamp)
                        .toString();
                },
                [] { return "Message type error\n" + stampLine() + "[form]: a@b [body]: \noops\n"; }}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

} // namespace
