// The chat message translator both ways, as tables of canned stanzas: what
// each outgoing record becomes (compared as parsed trees, read back by
// xmllint too), and what each incoming stanza yields or why it yields
// nothing. Plus the receipt of a file notice as the file store sends it.
#include "../../roster_presence/tests/stanzatesting.h"

#include "chat_translators/chatmessagetranslator.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/commandtype.h"
#include "object_library/messagedata.h"
#include "translator/translatormanager.h"

#include <QTimeZone>

using namespace translator_testing;
using object_library::ChatMessageData;
using object_library::JabberId;

namespace {

// A full address with a resource; HEAD expects it as the sender of every outgoing case.
const QString ALICE = QStringLiteral("alice@velmora.test/desk");
// A bare address; HEAD expects it as the recipient.
const QString BOB = QStringLiteral("bob@velmora.test");

// Builds a receipt from ALICE with no body and no chat state. An empty "to" leaves the recipient
// null, so a caller can cover the missing-addressee case.
std::shared_ptr<command_library::ChatMessage> receipt(const QString& to, const QString& id)
{
    auto message = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, std::make_shared<JabberId>(ALICE),
                                                     to.isEmpty() ? nullptr : std::make_shared<JabberId>(to),
                                                     object_library::CHAT_STATE_NONE);
    // Makes the record a "received" confirmation, whose id is the one given.
    message->setNotificationType(object_library::NOTIFICATION_TYPE_RECEIVED);
    message->setNotificationId(id);
    return command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message);
}

// The confirmed id goes both on the message and on its "received" child, and the receipt gets no
// "type". The expected text shows HOSTILE's quotes, ampersand and angle brackets escaped, and its
// "%1" left as it is.
TEST_F(SignedInTest, ReceiptNamesTheConfirmedId)
{
    const auto stanza = translator::ChatMessageTranslator().translateCommand(receipt(BOB, HOSTILE));
    EXPECT_TRUE(producesXml(stanza, QStringLiteral("<message xmlns='jabber:client' to='bob@velmora.test' "
                                                   "from='alice@velmora.test/desk' id=\"a&apos;b&quot;c&amp;d&lt;e&gt;f%1g\">"
                                                   "<received xmlns='urn:xmpp:receipts' "
                                                   "id=\"a&apos;b&quot;c&amp;d&lt;e&gt;f%1g\"/></message>")));
}

// A missing addressee, or an addressee with an empty id, gives no stanza.
TEST_F(SignedInTest, NoReceiptWithoutAddresseeOrId)
{
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(receipt(QString(), QStringLiteral("n"))));
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(receipt(BOB, QString())));
}

// ---- outgoing ----

struct OutCase {
    // Becomes the suffix of the test name through the lambda that closes the instantiation.
    const char* name;
    QString body;
    QString thread;
    object_library::ChatState state;
    object_library::NotificationType notification;
    QString notificationId;
    // Chooses between the group-chat and the chat factory method below.
    object_library::MessageType kind;
    QString expected;  // empty: no stanza
};

class Outgoing : public SignedInTest, public ::testing::WithParamInterface<OutCase>
{
};

// Every field of the case goes onto one record from ALICE to BOB before translation.
TEST_P(Outgoing, WritesTheForm)
{
    const OutCase& c = GetParam();
    auto message = std::make_shared<ChatMessageData>(c.kind, c.body, std::make_shared<JabberId>(ALICE),
                                                     std::make_shared<JabberId>(BOB), c.thread);
    // State and notification are set after construction because the constructor used here takes
    // only kind, body, addresses and thread.
    message->setState(c.state);
    message->setNotificationType(c.notification);
    message->setNotificationId(c.notificationId);
    // Group-chat records use the factory's group-chat method; all others use its chat method.
    const auto command = c.kind == object_library::MESSAGE_GROUPCHAT
                             ? command_library::ChatSessionCommandFactory::getInstance()->createGroupChatMessage(message)
                             : command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message);
    const auto stanza = translator::ChatMessageTranslator().translateCommand(command);
    // An empty expectation means the translator must refuse and return null.
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(stanza);
        return;
    }
    EXPECT_TRUE(producesXml(stanza, c.expected));
}

// Leaves the tag open, so each case adds its own type, id and children.
#define HEAD "<message xmlns='jabber:client' from='alice@velmora.test/desk' to='bob@velmora.test'"
// The chat-state namespace, shared by the outgoing and the incoming cases.
#define STATES "xmlns='http://jabber.org/protocol/chatstates'"

// Children appear in the expectations in this order: thread, body, receipt request, chat state. A
// receipt request needs an id, which also lands on the message; without an id nothing is written.
// A state alone, or nothing at all, still gives a message. A "received" notification drops body,
// thread, state and type. A hostile body stays text: its closing tag and "<x/>" come out escaped,
// not as elements. A group-chat record gets the type "groupchat".
INSTANTIATE_TEST_SUITE_P(
    ChatMessageTranslator, Outgoing,
    ::testing::Values(
        OutCase{"TextWithThreadAndState", QStringLiteral("hi"), QStringLiteral("t-1"), object_library::CHAT_STATE_ACTIVE,
                object_library::NOTIFICATION_TYPE_NONE, QString(), object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " type='chat'><thread>t-1</thread><body>hi</body><active " STATES "/></message>")},
        OutCase{"ReceiptRequest", QStringLiteral("hi"), QStringLiteral("t"), object_library::CHAT_STATE_ACTIVE,
                object_library::NOTIFICATION_TYPE_REQUEST, QStringLiteral("desktop-000000000042"),
                object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " type='chat' id='desktop-000000000042'><thread>t</thread><body>hi</body>"
                                    "<request xmlns='urn:xmpp:receipts'/><active " STATES "/></message>")},
        OutCase{"RequestNeedsAnId", QStringLiteral("hi"), QString(), object_library::CHAT_STATE_ACTIVE,
                object_library::NOTIFICATION_TYPE_REQUEST, QString(), object_library::MESSAGE_CHAT, QString()},
        OutCase{"ComposingAlone", QString(), QString(), object_library::CHAT_STATE_COMPOSING,
                object_library::NOTIFICATION_TYPE_NONE, QString(), object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " type='chat'><composing " STATES "/></message>")},
        OutCase{"NothingAtAll", QString(), QString(), object_library::CHAT_STATE_NONE,
                object_library::NOTIFICATION_TYPE_NONE, QString(), object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " type='chat'/>")},
        OutCase{"ReceiptCarriesNothingElse", QStringLiteral("hidden"), QStringLiteral("t"),
                object_library::CHAT_STATE_ACTIVE, object_library::NOTIFICATION_TYPE_RECEIVED,
                QStringLiteral("r-1"), object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " id='r-1'><received xmlns='urn:xmpp:receipts' id='r-1'/></message>")},
        OutCase{"HostileBodyStaysText", HOSTILE + QStringLiteral("</body><x/>"), QString(),
                object_library::CHAT_STATE_NONE, object_library::NOTIFICATION_TYPE_NONE, QString(),
                object_library::MESSAGE_CHAT,
                QStringLiteral(HEAD " type='chat'><body>a'b\"c&amp;d&lt;e&gt;f%1g&lt;/body&gt;&lt;x/&gt;</body>"
                                    "</message>")},
        OutCase{"RoomMessage", QStringLiteral("all"), QString(), object_library::CHAT_STATE_NONE,
                object_library::NOTIFICATION_TYPE_NONE, QString(), object_library::MESSAGE_GROUPCHAT,
                QStringLiteral(HEAD " type='groupchat'><body>all</body></message>")}),
    [](const ::testing::TestParamInfo<OutCase>& info) { return std::string(info.param.name); });

// A ChatMessage whose record is a plain MessageData rather than a ChatMessageData is refused, and
// so is a null command.
TEST_F(SignedInTest, OutgoingRefusesOtherCommands)
{
    const auto normal = std::make_shared<command_library::ChatMessage>(
        command_library::CHAT_MESSAGE, std::make_shared<object_library::MessageData>(object_library::MESSAGE_CHAT));
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(normal));
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(nullptr));
}

// ---- incoming ----

struct InCase {
    const char* name;
    // The stanza text, parsed by stanzaFrom.
    QString xml;
    // When false, no command is expected and the remaining fields are ignored, which is why the
    // refusing cases leave them as {}.
    bool yields;
    object_library::MessageType kind;
    QString body;
    QString thread;
    object_library::ChatState state;
    object_library::NotificationType notification;
    QString notificationId;
    QDateTime stamp;  // invalid: the time of reading
};

class Incoming : public SignedInTest, public ::testing::WithParamInterface<InCase>
{
};

// A yielding case checks kind, body, thread, state, notification, sender and timestamp; a refusing
// case checks only that nothing came back.
TEST_P(Incoming, ReadsTheRecord)
{
    const InCase& c = GetParam();
    // A timestamp taken at reading time must be no earlier than this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto command =
        translator::ChatMessageTranslator().translateXmppStanza(command_library::CHAT_MESSAGE, stanzaFrom(c.xml));
    if (!c.yields) {
        EXPECT_FALSE(command);
        return;
    }
    // The command must be a ChatMessage of kind CHAT_MESSAGE.
    const auto chat = std::dynamic_pointer_cast<command_library::ChatMessage>(command);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->getType(), command_library::CHAT_MESSAGE);
    // The fields below are read from this record, so it must be a ChatMessageData.
    const auto data = std::dynamic_pointer_cast<ChatMessageData>(chat->getMessage());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getType().getValue(), c.kind);
    // Expected bodies and threads are the trimmed texts: TextIsActive sends "  hi  " and " t " and
    // expects "hi" and "t".
    EXPECT_EQ(data->getBody(), c.body);
    EXPECT_EQ(data->getThreadId(), c.thread);
    EXPECT_EQ(data->getState().getValue(), c.state);
    EXPECT_EQ(data->getNotificationType(), c.notification);
    EXPECT_EQ(data->getNotificationId(), c.notificationId);
    ASSERT_TRUE(data->getFrom());
    // FROM sends every yielding case from this address, so one check covers the sender for all of
    // them.
    EXPECT_EQ(data->getFrom()->toString(), QStringLiteral("bob@velmora.test/pc"));
    // Delay stamps are compared in UTC, so a stamp written with an offset still equals MARCH_5.
    if (c.stamp.isValid())
        EXPECT_EQ(data->getTimestamp().toUTC(), c.stamp);
    else
        EXPECT_GE(data->getTimestamp(), before);
}

// Every delay case encodes this instant: "20100305T23:30:00" in the legacy form,
// "2010-03-05T23:30:00Z", and "2010-03-06T01:30:00.250+02:00". The last is 23:30:00.250 UTC, and
// so MARCH_5 plus 250 ms.
const QDateTime MARCH_5 = QDateTime(QDate(2010, 3, 5), QTime(23, 30, 0), QTimeZone::utc());

// Leaves the tag open so each case adds its type, id and children. Only the no-sender case writes
// its own tag.
#define FROM "<message from='bob@velmora.test/pc' to='alice@velmora.test/desk'"
// The receipts namespace, used for "request", "received" and "on-sender-server".
#define RECEIPTS "xmlns='urn:xmpp:receipts'"

// A message without a state element reads as active. A chat with no body, no state and no
// notification is dropped, while a paused one is kept and an unknown state element reads as
// active. A receipt becomes a chat with no type or with type "normal", but a headline or an error
// never does. A request takes the message's own id, or none. Text without a type, or without a
// sender, gives nothing. "urn:xmpp:delay" wins even when the legacy element comes first, an
// unrelated "x" is skipped, an unreadable stamp falls back to reading time, and a receipt inside
// "forwarded" is ignored.
INSTANTIATE_TEST_SUITE_P(
    ChatMessageTranslator, Incoming,
    ::testing::Values(
        InCase{"TextIsActive", QStringLiteral(FROM " type='chat'><body>  hi  </body><thread> t </thread></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("hi"), QStringLiteral("t"),
               object_library::CHAT_STATE_ACTIVE, object_library::NOTIFICATION_TYPE_NONE, QString(), {}},
        InCase{"ComposingWithoutBody", QStringLiteral(FROM " type='chat'><composing " STATES "/></message>"), true,
               object_library::MESSAGE_CHAT, QString(), QString(), object_library::CHAT_STATE_COMPOSING,
               object_library::NOTIFICATION_TYPE_NONE, QString(), {}},
        InCase{"EmptyActiveIsDropped", QStringLiteral(FROM " type='chat'/>"), false, {}, {}, {}, {}, {}, {}, {}},
        InCase{"PausedIsKept", QStringLiteral(FROM " type='chat'><paused " STATES "/></message>"), true,
               object_library::MESSAGE_CHAT, QString(), QString(), object_library::CHAT_STATE_PAUSED,
               object_library::NOTIFICATION_TYPE_NONE, QString(), {}},
        InCase{"UnknownStateIsActive", QStringLiteral(FROM " type='chat'><body>x</body><sleepy " STATES "/></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), {}},
        InCase{"ReceiptWithoutType", QStringLiteral(FROM " id='m'><received " RECEIPTS " id='desktop-000000000007'/>"
                                                         "</message>"),
               true, object_library::MESSAGE_CHAT, QString(), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_RECEIVED, QStringLiteral("desktop-000000000007"), {}},
        InCase{"ReceiptOfNormalMessage", QStringLiteral(FROM " type='normal'><received " RECEIPTS " id='r'/></message>"),
               true, object_library::MESSAGE_CHAT, QString(), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_RECEIVED, QStringLiteral("r"), {}},
        InCase{"ReceiptNeverMakesAChatOfAHeadline",
               QStringLiteral(FROM " type='headline'><body>x</body><request " RECEIPTS "/></message>"), false, {}, {},
               {}, {}, {}, {}, {}},
        InCase{"BounceIsNoChat",
               QStringLiteral(FROM " type='error' id='desktop-000000000001'><body>x</body><request " RECEIPTS "/>"
                                   "<error type='cancel'/></message>"),
               false, {}, {}, {}, {}, {}, {}, {}},
        InCase{"RequestTakesTheMessageId",
               QStringLiteral(FROM " type='chat' id='b-9'><body>x</body><request " RECEIPTS "/></message>"), true,
               object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_REQUEST, QStringLiteral("b-9"), {}},
        InCase{"RequestWithoutId", QStringLiteral(FROM " type='chat'><body>x</body><request " RECEIPTS "/></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_REQUEST, QString(), {}},
        InCase{"ServerAckWithoutId", QStringLiteral(FROM " type='chat'><on-sender-server " RECEIPTS "/></message>"), true,
               object_library::MESSAGE_CHAT, QString(), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_ON_SENDER_SERVER, QString(), {}},
        InCase{"TextWithoutTypeIsNoChat", QStringLiteral(FROM "><body>x</body></message>"), false, {}, {}, {}, {}, {},
               {}, {}},
        InCase{"NoSenderIsNoChat", QStringLiteral("<message type='chat'><body>x</body></message>"), false, {}, {}, {},
               {}, {}, {}, {}},
        InCase{"LegacyDelay",
               QStringLiteral(FROM " type='chat'><body>x</body><x xmlns='jabber:x:delay' stamp='20100305T23:30:00'/>"
                                   "</message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), MARCH_5},
        InCase{"DelayFirst",
               QStringLiteral(FROM " type='chat'><body>x</body><x xmlns='jabber:x:delay' stamp='20000101T00:00:00'/>"
                                   "<delay xmlns='urn:xmpp:delay' from='velmora.test' stamp='2010-03-05T23:30:00Z'/>"
                                   "</message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), MARCH_5},
        InCase{"DelayWithOffsetAndFraction",
               QStringLiteral(FROM " type='chat'><body>x</body>"
                                   "<delay xmlns='urn:xmpp:delay' stamp='2010-03-06T01:30:00.250+02:00'/></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), MARCH_5.addMSecs(250)},
        InCase{"UnrelatedXBeforeTheDelay",
               QStringLiteral(FROM " type='chat'><body>x</body><x xmlns='jabber:x:oob'/>"
                                   "<x xmlns='jabber:x:delay' stamp='20100305T23:30:00'/></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), MARCH_5},
        InCase{"UnreadableStampIsNow",
               QStringLiteral(FROM " type='chat'><body>x</body><x xmlns='jabber:x:delay' stamp='yesterday'/></message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), {}},
        InCase{"NestedReceiptIsNotThisMessages",
               QStringLiteral(FROM " type='chat'><body>x</body><forwarded xmlns='urn:xmpp:forward:0'>"
                                   "<message><received " RECEIPTS " id='desktop-000000000001'/></message></forwarded>"
                                   "</message>"),
               true, object_library::MESSAGE_CHAT, QStringLiteral("x"), QString(), object_library::CHAT_STATE_ACTIVE,
               object_library::NOTIFICATION_TYPE_NONE, QString(), {}}),
    [](const ::testing::TestParamInfo<InCase>& info) { return std::string(info.param.name); });

// A room message keeps the GROUPCHAT_MESSAGE kind it was read as, rather than becoming
// CHAT_MESSAGE.
TEST_F(SignedInTest, IncomingRoomMessageKeepsItsKind)
{
    const auto command = translator::ChatMessageTranslator().translateXmppStanza(
        command_library::GROUPCHAT_MESSAGE,
        stanzaFrom(QStringLiteral("<message from='room@conference.velmora.test/bob' type='groupchat'>"
                                  "<body>all</body></message>")));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->getType(), command_library::GROUPCHAT_MESSAGE);
}

// A root other than "message" yields no command.
TEST_F(SignedInTest, IncomingNonMessageGivesNothing)
{
    EXPECT_FALSE(translator::ChatMessageTranslator().translateXmppStanza(command_library::CHAT_MESSAGE,
                                                                        stanzaFrom(QStringLiteral("<presence/>"))));
}

// QList equality is ordered, so the chat kind must come before the room kind, not only be present.
TEST(ChatMessageTranslatorKinds, SubscribesChatThenRoomMessages)
{
    EXPECT_EQ(translator::ChatMessageTranslator::getCommandTypesToSubscribe(),
              (QList<command_library::CommandType>{command_library::CHAT_MESSAGE, command_library::GROUPCHAT_MESSAGE}));
}

// A written message, read back by the translator of the other side, gives
// the same record.
TEST_F(SignedInTest, RoundTripKeepsTheRecord)
{
    // Body, thread, composing state and a receipt request with its id all go out and must come
    // back unchanged.
    auto message = std::make_shared<ChatMessageData>(object_library::MESSAGE_CHAT, HOSTILE,
                                                     std::make_shared<JabberId>(QStringLiteral("bob@velmora.test/pc")),
                                                     std::make_shared<JabberId>(ALICE), QStringLiteral("t-9"));
    message->setNotificationType(object_library::NOTIFICATION_TYPE_REQUEST);
    message->setNotificationId(QStringLiteral("desktop-000000000003"));
    message->setState(object_library::CHAT_STATE_COMPOSING);
    translator::ChatMessageTranslator translator;
    const auto stanza =
        translator.translateCommand(command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message));
    ASSERT_TRUE(stanza);
    // The stanza is serialised to text and parsed again, so the escaping of HOSTILE is exercised
    // both ways.
    const auto back = std::dynamic_pointer_cast<command_library::ChatMessage>(
        translator.translateXmppStanza(command_library::CHAT_MESSAGE, stanzaFrom(stanza->toString())));
    ASSERT_TRUE(back);
    const auto data = std::dynamic_pointer_cast<ChatMessageData>(back->getMessage());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getBody(), HOSTILE);
    EXPECT_EQ(data->getThreadId(), QStringLiteral("t-9"));
    EXPECT_EQ(data->getState().getValue(), object_library::CHAT_STATE_COMPOSING);
    EXPECT_EQ(data->getNotificationType(), object_library::NOTIFICATION_TYPE_REQUEST);
    EXPECT_EQ(data->getNotificationId(), QStringLiteral("desktop-000000000003"));
}

} // namespace
