// The session manager and one-to-one sessions through the command bus: which
// incoming messages open a session, routing by bare address whatever the
// letter case, texts shown whatever chat state they carry, the thread rule,
// stanza errors, sign-out; and the participants the factory makes.
#include "chattesting.h"

#include "chatsessions/chatroommember.h"
#include "chatsessions/simplechatsession.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "command_library/chatcommands.h"
#include "object_library/roomparticipantdata.h"

#include <QSignalSpy>

using namespace chat_testing;
using chatsessions::ChatRoomMember;
using chatsessions::ChatRoomMemberFactory;
using chatsessions::ChatSessionBase;
using chatsessions::SimpleChatSession;
using object_library::JabberId;

namespace {

class Sessions : public ChatOnTheBus
{
protected:
    void TearDown() override
    {
        // Clears the clock before the base teardown, so the fake clock that one test installs is
        // not still set when later tests run; fakeClock reads a global that those tests never set.
        ChatSessionBase::setClock(nullptr);
        ChatOnTheBus::TearDown();
    }
};

// One incoming stanza, split into the sender address, the attribute text of the message element
// and its inner XML, with whether it should open a session.
struct OpenCase {
    const char* name;
    QString from;
    QString attributes;
    QString inner;
    bool opens;
};

// Lets gtest name a failing case by its label instead of printing the QString members.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class Opening : public Sessions, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(Opening, OnlyATextOpensASession)
{
    // Each case sends a single stanza to a fresh fixture, so this count can only be 0 or 1.
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewSimpleChatSession);
    fromPeer(GetParam().from, GetParam().attributes, GetParam().inner);
    EXPECT_EQ(opened.count(), GetParam().opens ? 1 : 0);
    EXPECT_EQ(manager()->getSessions().size(), GetParam().opens ? 1 : 0);
    // A stanza that opens nothing must also draw no reply, for example no receipt for a stray
    // receipt or for a bounce; a stanza that opens a session may be answered.
    EXPECT_TRUE(sentMessages().isEmpty() || GetParam().opens);
}

// Adjacent string literals are joined before QStringLiteral sees them, so each case below still
// passes one literal.
#define STATES "xmlns='http://jabber.org/protocol/chatstates'"

// Only a plain text from a user of the velmora.test server opens a session. A chat state alone, a
// receipt or ack with no session, an error bounce (even with a body), a groupchat text and a user
// of another server all leave the manager empty.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Opening,
    ::testing::Values(
        OpenCase{"Text", QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"),
                 QStringLiteral("<body>hi</body>"), true},
        OpenCase{"Composing", QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"),
                 QStringLiteral("<composing " STATES "/>"), false},
        OpenCase{"StrayReceipt", QStringLiteral("carol@velmora.test/pc"), QString(),
                 QStringLiteral("<received xmlns='urn:xmpp:receipts' id='desktop-000000000001'/>"), false},
        OpenCase{"StrayAck", QStringLiteral("carol@velmora.test"), QStringLiteral("type='chat'"),
                 QStringLiteral("<on-sender-server xmlns='urn:xmpp:receipts' id='desktop-000000000001'/>"), false},
        OpenCase{"BounceOfAMissingAccount", QStringLiteral("nobody@velmora.test"),
                 QStringLiteral("type='error' id='desktop-000000000001'"),
                 QStringLiteral("<body>lost</body><request xmlns='urn:xmpp:receipts'/><error type='cancel'>"
                                "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
                 false},
        OpenCase{"RoomWithoutSession", QStringLiteral("room@conference.velmora.test/bob"),
                 QStringLiteral("type='groupchat'"), QStringLiteral("<body>all</body>"), false},
        OpenCase{"ForeignServerUser", QStringLiteral("dave@elsewhere.example/pc"), QStringLiteral("type='chat'"),
                 QStringLiteral("<body>hi</body>"), false}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(Sessions, OneSessionPerBareAddressWhateverResourceOrCase)
{
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewSimpleChatSession);
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"), QStringLiteral("<body>1</body>"));
    ASSERT_EQ(opened.count(), 1);
    // The signal's first argument carries the new session as a shared_ptr<SimpleChatSession>
    // inside a QVariant.
    const auto session = opened.first().first().value<std::shared_ptr<SimpleChatSession>>();
    // A velmora.test peer gets the Velmora subclass of the one-to-one session.
    ASSERT_TRUE(std::dynamic_pointer_cast<chatsessions::VelmoraSimpleChatSession>(session));
    QSignalSpy received(session.get(), &SimpleChatSession::notifyMessageReceived);
    // The same bare address in other letter case and from another resource: it is routed to the
    // existing session, with no second signal.
    fromPeer(QStringLiteral("Bob@Velmora.test/phone"), QStringLiteral("type='chat'"), QStringLiteral("<body>2</body>"));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(received.count(), 1);
    // The destination follows the resource of the latest stanza, here "phone".
    EXPECT_EQ(session->getDestinationJabberId()->getResource(), QStringLiteral("phone"));
    session->sendComposing();
    ASSERT_FALSE(sentMessages().isEmpty());
    // The reply goes to the lowercase bare address as first seen, joined with the newest resource.
    EXPECT_EQ(sentMessages().last().attribute(QStringLiteral("to")), QStringLiteral("bob@velmora.test/phone"));
    // Both texts, from either resource, are held by the one session.
    EXPECT_EQ(session->getMessages().size(), 2);
}

TEST_F(Sessions, TextIsShownWhateverItsStateAndTheStateFollows)
{
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"), QStringLiteral("<body>first</body>"));
    // getSession looks up by the bare address; the cast confirms a one-to-one session was opened.
    const auto session = std::dynamic_pointer_cast<SimpleChatSession>(manager()->getSession(BOB));
    ASSERT_TRUE(session);
    QSignalSpy received(session.get(), &SimpleChatSession::notifyMessageReceived);
    QSignalSpy composing(session.get(), &ChatSessionBase::notifyMessageComposing);
    QSignalSpy gone(session.get(), &ChatSessionBase::notifyMessageGone);
    // A body that also carries composing both adds the text and raises the composing signal, so
    // the state does not hide the text.
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"),
             QStringLiteral("<body>typing on</body><composing " STATES "/>"));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(composing.count(), 1);
    // A bodiless gone adds no text and moves the session to GONE_STATE.
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"), QStringLiteral("<gone " STATES "/>"));
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(session->getState(), ChatSessionBase::GONE_STATE);
    // An "active" without body arrives only with a receipt request.
    channel->sent.clear();
    // A bodiless active with a receipt request changes the state back and adds no text. The sent
    // list was cleared just before, so its single entry must be the receipt echoing id 'b-2'.
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat' id='b-2'"),
             QStringLiteral("<active " STATES "/><request xmlns='urn:xmpp:receipts'/>"));
    EXPECT_EQ(session->getState(), ChatSessionBase::PARTNER_ACTIVE_STATE);
    EXPECT_EQ(received.count(), 1);
    ASSERT_EQ(sentMessages().size(), 1);
    EXPECT_EQ(sentMessages().first().firstChildElement(QStringLiteral("received")).attribute(QStringLiteral("id")),
              QStringLiteral("b-2"));
}

// setClock is given a function address rather than a capturing lambda, so the fake time lives in
// this global.
QDateTime fakeNow;
QDateTime fakeClock()
{
    return fakeNow;
}

TEST_F(Sessions, ThreadHoldsWithinTheHourAndAfterGoneStartsAnew)
{
    // The fake time starts at the real present and is only moved forward by the test.
    fakeNow = QDateTime::currentDateTime();
    ChatSessionBase::setClock(&fakeClock);
    const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
        std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")));
    const auto session = manager()->startSimpleChatSession(member);
    ASSERT_TRUE(session);
    // Starting again for the same member returns the same session object, not a second one.
    EXPECT_EQ(manager()->startSimpleChatSession(member), session);
    // Reads the thread element text of the last stanza sent.
    auto threadOfLast = [this] {
        return sentMessages().last().firstChildElement(QStringLiteral("thread")).text();
    };
    session->sendMessage(QStringLiteral("one"));
    const QString first = threadOfLast();
    // The thread id is checked only for its surrounding braces.
    EXPECT_TRUE(first.startsWith(QLatin1Char('{')) && first.endsWith(QLatin1Char('}')));
    // 600 s later is within the hour, so the thread stays the same.
    fakeNow = fakeNow.addSecs(600);
    session->sendMessage(QStringLiteral("ten minutes later"));
    EXPECT_EQ(threadOfLast(), first);
    // A further 10800 s since the last text is past the hour, so a new thread begins.
    fakeNow = fakeNow.addSecs(3 * 3600);
    session->sendMessage(QStringLiteral("hours later"));
    const QString second = threadOfLast();
    EXPECT_NE(second, first);
    // Sending gone ends the thread: the next text gets a new one even though no time has passed.
    session->sendGone();
    session->sendMessage(QStringLiteral("after gone"));
    EXPECT_NE(threadOfLast(), second);
}

// A long conversation: the session keeps its newest texts only, while the
// history keeps every one and the session follows only its own texts that
// still wait for the peer's receipt.
enum Traffic { RECEIVED, SENT_CONFIRMED, SENT_UNCONFIRMED };

struct LongCase {
    const char* name;
    Traffic traffic;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongConversation : public Sessions, public ::testing::WithParamInterface<LongCase>
{
};

TEST_P(LongConversation, KeepsTheNewestTextsAndTheHistoryKeepsAll)
{
    // Thirty texts beyond the session's limit, so exactly the 30 oldest must drop out of the
    // session. With a limit N, count is N+30.
    const int count = ChatSessionBase::RECENT_MESSAGES + 30;
    const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(std::make_shared<JabberId>(BOB));
    const auto session = std::dynamic_pointer_cast<chatsessions::VelmoraSimpleChatSession>(
        manager()->startSimpleChatSession(member));
    ASSERT_TRUE(session);
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("text %1").arg(i);
        if (GetParam().traffic == RECEIVED) {
            fromPeer(BOB + QStringLiteral("/pc"), QStringLiteral("type='chat'"),
                     QStringLiteral("<body>%1</body>").arg(text));
            continue;
        }
        // The returned id is the one the peer must echo in its receipt.
        const QString id = session->sendMessage(text);
        ASSERT_FALSE(id.isEmpty());
        // The receipt comes with no type attribute and ends the session's wait on that id.
        if (GetParam().traffic == SENT_CONFIRMED)
            fromPeer(BOB + QStringLiteral("/pc"), QString(),
                     QStringLiteral("<received xmlns='urn:xmpp:receipts' id='%1'/>").arg(id));
    }
    const auto kept = session->getMessages();
    // The kept list runs newest first. With count N+30 it runs from "text N+29" down to "text 30",
    // the N newest.
    ASSERT_EQ(kept.size(), ChatSessionBase::RECENT_MESSAGES);
    EXPECT_EQ(kept.first()->getBody(), QStringLiteral("text %1").arg(count - 1));
    EXPECT_EQ(kept.last()->getBody(), QStringLiteral("text %1").arg(count - ChatSessionBase::RECENT_MESSAGES));
    // getFisrtSessionMessage returns the same object as the front of the kept list, the newest
    // text.
    EXPECT_EQ(session->getFisrtSessionMessage(), kept.first());
    // Unconfirmed sent texts all stay followed, count of them, even the 30 dropped from the list.
    // Received texts and confirmed sent texts leave nothing followed.
    EXPECT_EQ(session->followedCount(), GetParam().traffic == SENT_UNCONFIRMED ? count : 0);
    // The history writes its queued texts first, so the count below sees them.
    ASSERT_TRUE(history()->insertQueuedMessages());
    // INVALID_ID as the start and a bound one minute ahead take in every text of the loop. The
    // history holds all count texts, not only the kept ones.
    EXPECT_EQ(chatsessions::ChatHistoryManager::getInstance()->getMessagesCount(
                  BOB, object_library::ChatHistoryData::INVALID_ID, QDateTime::currentDateTime().addSecs(60)),
              count);
}

INSTANTIATE_TEST_SUITE_P(Sessions, LongConversation,
                         ::testing::Values(LongCase{"ReceivedTexts", RECEIVED},
                                           LongCase{"SentTextsThePeerConfirmed", SENT_CONFIRMED},
                                           LongCase{"SentTextsWaitingForTheirReceipt", SENT_UNCONFIRMED}),
                         [](const ::testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

TEST_F(Sessions, StanzaErrorOfAConversationIsUnidentified)
{
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"), QStringLiteral("<body>hi</body>"));
    const auto session = manager()->getSession(BOB);
    ASSERT_TRUE(session);
    QSignalSpy errors(session.get(), &ChatSessionBase::notifyAnErrorOccurs);
    // An error stanza from the peer of an open conversation raises one error signal carrying the
    // unidentified code, even for item-not-found.
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='error'"),
             QStringLiteral("<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().value<error_codes::ChatRoomError>(), error_codes::ROOM_UNIDENTIFIED_ERROR);
    // The static mapping alone does turn item-not-found into ROOM_NOT_FOUND_ERROR. It maps other
    // conditions, such as conflict, to unidentified.
    EXPECT_EQ(ChatSessionBase::chatRoomErrorOf(command_library::ITEM_NOT_FOUND), error_codes::ROOM_NOT_FOUND_ERROR);
    EXPECT_EQ(ChatSessionBase::chatRoomErrorOf(command_library::CONFLICT), error_codes::ROOM_UNIDENTIFIED_ERROR);
}

TEST_F(Sessions, SignOutEndsEverySessionAndSignInRegistersOnce)
{
    // Two peers, two sessions.
    for (const char* who : {"bob", "carol"})
        fromPeer(QStringLiteral("%1@velmora.test/pc").arg(QLatin1String(who)), QStringLiteral("type='chat'"),
                 QStringLiteral("<body>hi</body>"));
    const auto sessions = manager()->getSessions();
    ASSERT_EQ(sessions.size(), 2);
    // Only the first session is spied on for the end signal; the last is checked by its state.
    QSignalSpy ended(sessions.first().get(), &ChatSessionBase::notifyEndChatSession);
    // Set to true before shutdown; it reads false after startup, so a sign-out and sign-in cycle
    // resets it.
    manager()->setOpenChatInTabbedWindow(true);
    // Shutdown ends each session and leaves the manager with none.
    manager()->shutdown();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(sessions.last()->getState(), ChatSessionBase::ENDED_STATE);
    EXPECT_TRUE(manager()->getSessions().isEmpty());
    manager()->startup();
    manager()->startup();  // a second start without a stop registers nothing twice
    EXPECT_FALSE(manager()->isOpenChatInTabbedWindow());
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewSimpleChatSession);
    fromPeer(QStringLiteral("bob@velmora.test/pc"), QStringLiteral("type='chat'"), QStringLiteral("<body>back</body>"));
    // Exactly one signal after the double startup shows the incoming handler was registered once.
    // The new session holds only the new text, nothing from before sign-out.
    ASSERT_EQ(opened.count(), 1);
    const auto session = opened.first().first().value<std::shared_ptr<SimpleChatSession>>();
    EXPECT_EQ(session->getMessages().size(), 1);
}

// ---- participants ----

TEST(ChatRoomMemberFactoryTable, RolesGrantTheirBits)
{
    auto* factory = ChatRoomMemberFactory::getInstance();
    // Moderator, participant, visitor and none give 0x3003, 0x3, 0x3 and 0. Every affiliation
    // gives 0, so these tables give an occupant bits only through its role.
    EXPECT_EQ(factory->getCapabilitiesFromRole(object_library::ROLE_MODERATOR), 0x3003u);
    EXPECT_EQ(factory->getCapabilitiesFromRole(object_library::ROLE_PARTICIPANT), 0x3u);
    EXPECT_EQ(factory->getCapabilitiesFromRole(object_library::ROLE_VISITOR), 0x3u);
    EXPECT_EQ(factory->getCapabilitiesFromRole(object_library::ROLE_NONE), 0u);
    for (auto affiliation : {object_library::AFFILIATION_OWNER, object_library::AFFILIATION_ADMIN,
                             object_library::AFFILIATION_MEMBER, object_library::AFFILIATION_OUTCAST,
                             object_library::AFFILIATION_NONE})
        EXPECT_EQ(factory->getCapabilitiesFromAffiliation(affiliation), 0u);
}

struct MemberCase {
    const char* name;
    QString jid;
    bool made;
    QString nickName;
    bool canSend;  // hasCapability(0x1)
    bool canNothing;  // hasCapability(0)
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class MemberFromAddress : public Sessions, public ::testing::WithParamInterface<MemberCase>
{
};

TEST_P(MemberFromAddress, MadeOnlyForKnownKinds)
{
    const MemberCase& c = GetParam();
    const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(std::make_shared<JabberId>(c.jid));
    // A user of another server yields a null member, which ends the case after this check.
    ASSERT_EQ(bool(member), c.made);
    if (!member)
        return;
    // The nick is the address node for an own-network user and the resource for a room occupant.
    EXPECT_EQ(member->getNickName(), c.nickName);
    EXPECT_EQ(member->hasCapability(0x1), c.canSend);
    // Every member made here answers true for capability 0; only a member marked LEFT is seen
    // answering false.
    EXPECT_EQ(member->hasCapability(0), c.canNothing);
    // A freshly made member reports offline for getStatus(true) and chat for getStatus(false).
    EXPECT_EQ(member->getStatus(true).getValue(), object_library::STATUS_OFFLINE);
    EXPECT_EQ(member->getStatus(false).getValue(), object_library::STATUS_CHAT);
}

INSTANTIATE_TEST_SUITE_P(
    Members, MemberFromAddress,
    ::testing::Values(MemberCase{"OwnNetwork", QStringLiteral("bob@velmora.test/pc"), true, QStringLiteral("bob"), false, true},
                      MemberCase{"RoomOccupant", QStringLiteral("room@conference.velmora.test/Bobby"), true,
                                 QStringLiteral("Bobby"), false, true},
                      MemberCase{"ForeignUser", QStringLiteral("dave@elsewhere.example"), false, {}, false, false}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

TEST_F(Sessions, OccupantPresenceSetsAndUpdatesTheRoleBits)
{
    const auto room = std::make_shared<JabberId>(QStringLiteral("room@conference.velmora.test/Bobby"));
    // Built from the occupant address, the occupant's real address on another server, moderator
    // role with owner affiliation, and ALICE. The member is still made, because its address is the
    // room occupant's.
    auto information = std::make_shared<command_library::ParticipantInformation>(
        room, std::make_shared<JabberId>(QStringLiteral("dave@elsewhere.example/pc")),
        std::make_shared<object_library::RoomParticipantData>(QStringLiteral("moderator"), QStringLiteral("owner")),
        std::make_shared<JabberId>(ALICE), -1);
    const auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(information);
    ASSERT_TRUE(member);
    // The name comes from the resource of the occupant address.
    EXPECT_EQ(member->getName(), QStringLiteral("Bobby"));
    EXPECT_EQ(member->getRole()->getCapabilities(), 0x3003u);
    // The owner affiliation adds no bits, as the table test above shows.
    EXPECT_EQ(member->getAffiliation()->getCapabilities(), 0u);
    QSignalSpy updated(member.get(), &ChatRoomMember::notifyMemberUpdated);
    // Same room and real address; only the role drops to visitor.
    information = std::make_shared<command_library::ParticipantInformation>(
        room, information->getParticipantJid(),
        std::make_shared<object_library::RoomParticipantData>(QStringLiteral("visitor"), QStringLiteral("owner")),
        std::make_shared<JabberId>(ALICE), -1);
    // The update succeeds in place: the role bits fall to 0x3 and the member emits one update
    // signal.
    EXPECT_TRUE(ChatRoomMemberFactory::getInstance()->updateChatRoomParticipant(member, information));
    EXPECT_EQ(member->getRole()->getCapabilities(), 0x3u);
    EXPECT_EQ(updated.count(), 1);
    // Once marked LEFT, the member no longer has even capability 0.
    member->setMemberStatus(ChatRoomMember::LEFT);
    EXPECT_FALSE(member->hasCapability(0));
}

} // namespace
