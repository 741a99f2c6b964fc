// Group chat through the command bus with the room's side played by canned
// stanzas as Prosody sends them: a new instant room configured and its
// members invited one by one, occupants told apart by their exact room
// address (an occupant "Bob" is not the invited bob), messages and
// departures, other rooms' traffic, room errors; the room manager creating a
// room by name; the configuration form merged and written back.
#include "chattesting.h"

#include "chat_translators/chatroomtranslators.h"
#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroomconfiguration.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatroommember.h"
#include "command_library/chatcommands.h"
#include "command_library/errordescription.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace chat_testing;
using chatsessions::Chatroom;
using chatsessions::ChatroomChatSession;
using chatsessions::ChatroomConfiguration;
using chatsessions::ChatroomManager;
using chatsessions::ChatRoomMember;
using chatsessions::ChatRoomMemberFactory;
using chatsessions::ChatSessionBase;
using object_library::JabberId;

namespace {

// The namespace is a macro rather than a QString so it can be joined to other string literals at
// compile time, as in roomX, the invitation messages and OWN_IN_LOBBY.
#define MUC_USER "http://jabber.org/protocol/muc#user"
// Occupant addresses are built from this bare room address by appending "/nickname"; the session,
// the errors and the room-address checks all compare against it.
const QString ROOM = QStringLiteral("team@conference.velmora.test");
// Only used to deliver presences for a room the session never joined, so a test can check that
// such traffic changes nothing in this session.
const QString OTHER_ROOM = QStringLiteral("other@conference.velmora.test");

// Each call allocates a new JabberId, so two calls with the same text give two distinct objects;
// the APIs under test take the shared pointer form.
std::shared_ptr<JabberId> jid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// The owner form Prosody 0.12 offers for a new room (a part of it).
const QString PROSODY_FORM = QStringLiteral(
    "<x xmlns='jabber:x:data' type='form'><title>Configuration for team</title>"
    "<instructions>Complete and submit this form</instructions>"
    "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
    "<field var='muc#roomconfig_roomname' type='text-single' label='Title'/>"
    "<field var='muc#roomconfig_persistentroom' type='boolean'><value>0</value></field>"
    "<field var='muc#roomconfig_publicroom' type='boolean'><value>true</value></field>"
    "<field var='muc#roomconfig_membersonly' type='boolean'><value>false</value></field>"
    "<field var='muc#roomconfig_maxusers' type='list-single'><value>50</value><option><value>50</value></option></field>"
    "<field var='muc#roomconfig_whois' type='list-single'><value>moderators</value></field>"
    "<field var='muc#roomconfig_passwordprotectedroom' type='boolean'><value>0</value></field>"
    "<field var='muc#roomconfig_roomsecret' type='text-private'><value/></field>"
    "<field var='muc#roomconfig_roomadmins' type='jid-multi'><value>a@velmora.test</value>"
    "<value>b@velmora.test</value></field>"
    "</x>");

// Adds the chat room translators and a started room manager to the bus fixture, plus builders for
// the stanzas a room sends. The members bob and carol and the element submit are filled by
// newRoomWithBobAndCarol and read by later steps such as acceptSubmit.
class GroupChat : public ChatOnTheBus
{
protected:
    // Order matters: the bus comes up first, then the "chatrooms" translators are registered on
    // it, and only then is the manager started so that it can send through them.
    void SetUp() override
    {
        ChatOnTheBus::SetUp();
        translator::addChatSessionTranslators(QStringLiteral("chatrooms"), &translator::subscribeChatroomTranslators);
        rooms()->startup();
    }
    // Reverse of SetUp: the manager singleton is stopped before the bus it sends through is torn
    // down.
    void TearDown() override
    {
        rooms()->shutdown();
        ChatOnTheBus::TearDown();
    }

    // Every test uses this one process-wide instance; SetUp and TearDown start and stop it around
    // each test.
    static ChatroomManager* rooms() { return ChatroomManager::getInstance(); }

    // The sent stanzas from index "from" on, as documents.
    QList<QDomElement> sentSince(int from) const
    {
        // Starting at the size recorded before an action yields exactly what that action sent; a
        // "from" at or past the end yields an empty list.
        QList<QDomElement> list;
        for (int i = from; i < channel->sent.size(); ++i)
            list.append(translator_testing::readBack(channel->sent.at(i)).documentElement());
        return list;
    }
    // Reads back the newest recorded stanza, so channel->sent must hold at least one stanza when
    // this is called.
    QDomElement lastSent() const { return translator_testing::readBack(channel->sent.last()).documentElement(); }

    // The presence always goes to ALICE; the type attribute is written only for a non-empty type,
    // so the default is an available presence and "unavailable" gives type='unavailable'.
    void presence(const QString& occupant, const QString& inner, const QString& type = QString())
    {
        deliver(QStringLiteral("<presence from='%1' to='%2'%3>%4</presence>")
                    .arg(occupant, ALICE, type.isEmpty() ? QString() : QStringLiteral(" type='%1'").arg(type), inner));
    }
    // The jid attribute appears only when a real address is given, so item("none", "none") models
    // an occupant whose real address the room does not reveal.
    static QString item(const QString& role, const QString& affiliation, const QString& real = QString())
    {
        return QStringLiteral("<item role='%1' affiliation='%2'%3/>")
            .arg(role, affiliation, real.isEmpty() ? QString() : QStringLiteral(" jid='%1'").arg(real));
    }
    // The avatar x is placed ahead of roomX in several presences, so the muc#user element is not
    // the first x child the code under test meets.
    static QString roomX(const QString& inner) { return QStringLiteral("<x xmlns='" MUC_USER "'>%1</x>").arg(inner); }
    static QString avatarX() { return QStringLiteral("<x xmlns='vcard-temp:x:update'><photo/></x>"); }

    // The body is inserted unescaped, so it must not contain XML markup; the message always goes
    // to ALICE.
    void groupMessage(const QString& occupant, const QString& body)
    {
        deliver(QStringLiteral("<message type='groupchat' from='%1' to='%2'><body>%3</body></message>")
                    .arg(occupant, ALICE, body));
    }

    // Each call creates a new participant object through the factory and marks it PENDING, the
    // state that must last until the room accepts its configuration and the invitations go out.
    std::shared_ptr<ChatRoomMember> pending(const QString& who)
    {
        auto member = ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(jid(who));
        member->setMemberStatus(ChatRoomMember::PENDING);
        return member;
    }

    // A new room created for alice: the session joins, the room answers
    // with 201, the form comes and the submit is accepted.
    std::shared_ptr<ChatroomChatSession> newRoomWithBobAndCarol()
    {
        // Kept on the fixture so tests can compare the members that signals carry against these
        // exact objects and read their status later.
        bob = pending(BOB);
        carol = pending(CAROL);
        // Creating the session for an instant room sends the join presence at once, with nickname
        // alice and an empty muc element, as the next check requires.
        auto session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(ROOM)), {bob, carol},
                                                            QString());
        EXPECT_TRUE(translator_testing::producesXml(
            channel->sent.last(), QStringLiteral("<presence xmlns='jabber:client' to='%1/alice'><x "
                                                 "xmlns='http://jabber.org/protocol/muc'/></presence>")
                                      .arg(ROOM)));
        // Own presence with status 110 (this is the user) and 201 (the room was just created);
        // that answer is what makes the room ask for the owner form, the get checked next.
        presence(ROOM + QStringLiteral("/alice"),
                 roomX(item("moderator", "owner", ALICE) + "<status code='110'/><status code='201'/>"));
        const QDomElement request = lastSent();
        EXPECT_EQ(request.tagName(), QStringLiteral("iq"));
        EXPECT_EQ(request.attribute("type"), QStringLiteral("get"));
        // The answer reuses the request's id so it is matched to the pending get, and carries the
        // sample form as the room's offer.
        deliver(QStringLiteral("<iq type='result' id='%1' from='%2' to='%3'><query "
                               "xmlns='http://jabber.org/protocol/muc#owner'>%4</query></iq>")
                    .arg(request.attribute("id"), ROOM, ALICE, PROSODY_FORM));
        // The submit is kept because acceptSubmit and the refusal cases must answer with its id.
        // It is still unanswered on return, so no invitation has been sent yet.
        submit = lastSent();
        EXPECT_EQ(submit.attribute("type"), QStringLiteral("set"));
        return session;
    }

    void acceptSubmit()
    {
        // Must follow newRoomWithBobAndCarol; before that submit is a null element and the answer
        // carries an empty id.
        deliver(QStringLiteral("<iq type='result' id='%1' from='%2' to='%3'/>").arg(submit.attribute("id"), ROOM, ALICE));
    }

    std::shared_ptr<ChatRoomMember> bob;
    std::shared_ptr<ChatRoomMember> carol;
    QDomElement submit;
};

TEST_F(GroupChat, NewRoomIsConfiguredThenEachMemberInvitedOnce)
{
    const auto session = newRoomWithBobAndCarol();
    // The submit returns the server's own values, flags as "1" and "0",
    // every value of a list, no title or instructions.
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.last(),
        QStringLiteral(
            "<iq xmlns='jabber:client' type='set' id='%1' from='%2' to='%3'><query "
            "xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
            "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
            "<field var='muc#roomconfig_roomname' type='text-single'/>"
            "<field var='muc#roomconfig_persistentroom' type='boolean'><value>0</value></field>"
            "<field var='muc#roomconfig_publicroom' type='boolean'><value>1</value></field>"
            "<field var='muc#roomconfig_membersonly' type='boolean'><value>0</value></field>"
            "<field var='muc#roomconfig_maxusers' type='list-single'><value>50</value></field>"
            "<field var='muc#roomconfig_whois' type='list-single'><value>moderators</value></field>"
            "<field var='muc#roomconfig_passwordprotectedroom' type='boolean'><value>0</value></field>"
            "<field var='muc#roomconfig_roomsecret' type='text-private'><value/></field>"
            "<field var='muc#roomconfig_roomadmins' type='jid-multi'><value>a@velmora.test</value>"
            "<value>b@velmora.test</value></field></x></query></iq>")
            .arg(submit.attribute("id"), ALICE, ROOM)));
    // Members stay pending while the submit is unanswered: invitations wait for the room to accept
    // the configuration.
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::PENDING);

    // Counting from here isolates what the accept triggers: exactly two stanzas, one invitation
    // per pending member.
    const int before = channel->sent.size();
    acceptSubmit();
    const auto invitations = sentSince(before);
    ASSERT_EQ(invitations.size(), 2);
    QStringList invitees;
    // Each invitation goes to the room's bare address and holds exactly one invite naming the
    // member, so a member is never invited twice within one message.
    for (const QDomElement& message : invitations) {
        EXPECT_EQ(message.attribute("to"), ROOM);
        const QDomElement x = message.firstChildElement("x");
        EXPECT_EQ(x.elementsByTagName("invite").size(), 1);
        invitees << x.firstChildElement("invite").attribute("to");
    }
    // The invitations follow the order of the member list given at creation, bob before carol.
    EXPECT_EQ(invitees, (QStringList{BOB, CAROL}));
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::INVITED);
    EXPECT_EQ(session->getChatroom()->getState(), Chatroom::READY);
}

TEST_F(GroupChat, OccupantsAreToldApartByTheirExactRoomAddress)
{
    const auto session = newRoomWithBobAndCarol();
    acceptSubmit();
    // The spies are attached after the room is ready, so only the occupant phase below is counted.
    QSignalSpy added(session.get(), &ChatSessionBase::notifyContactAdded);
    QSignalSpy left(session.get(), &ChatSessionBase::notifyContactLeave);
    QSignalSpy received(session.get(), &ChatSessionBase::notifyMessageReceived);

    // Somebody else picks the nickname "Bob" first.
    presence(ROOM + "/Bob", avatarX() + roomX(item("participant", "none", "mallory@velmora.test/x")));
    ASSERT_EQ(added.count(), 1);
    // The member in the signal's first argument is a new object: the nickname "Bob" carries
    // another real address, so the invited bob is not reused for it and stays INVITED.
    const auto mallory = added.at(0).at(0).value<std::shared_ptr<ChatRoomMember>>();
    EXPECT_NE(mallory, bob);
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::INVITED);

    // The invited bob arrives: a presence names his real address.
    presence(ROOM + "/bob", avatarX() + roomX(item("participant", "none", BOB + "/home")));
    ASSERT_EQ(added.count(), 2);
    // Matched by the real address bob carries, with resource /home, so the invited member object
    // itself is reused and becomes ACTIVE.
    EXPECT_EQ(added.at(1).at(0).value<std::shared_ptr<ChatRoomMember>>(), bob);
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::ACTIVE);
    EXPECT_EQ(session->getParticipants().size(), 2);

    // Senders are found by exact room address: "/BOB" differs only in case and matches no
    // occupant, and alice's own echo is not signalled, which leaves two notifications whose third
    // argument is the sender.
    groupMessage(ROOM + "/bob", "from bob");
    groupMessage(ROOM + "/Bob", "from mallory");
    groupMessage(ROOM + "/BOB", "from nobody");
    groupMessage(ROOM + "/alice", "own echo");
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(0).at(2).value<std::shared_ptr<ChatRoomMember>>(), bob);
    EXPECT_EQ(received.at(1).at(2).value<std::shared_ptr<ChatRoomMember>>(), mallory);
    // The history holds three messages, one more than the notifications, so one of the two
    // unsignalled messages is still stored.
    EXPECT_EQ(session->getMessages().size(), 3);

    // Another room's traffic leaves this session alone.
    presence(OTHER_ROOM + "/bob", roomX(item("participant", "none", BOB)), "unavailable");
    presence(OTHER_ROOM + "/dave", roomX(item("participant", "none", "dave@velmora.test")));
    EXPECT_EQ(left.count(), 0);
    EXPECT_EQ(added.count(), 2);

    // The departure names no real address, yet the exact room address alone selects the "Bob"
    // occupant; bob, who merely shares the nickname up to case, stays ACTIVE.
    presence(ROOM + "/Bob", roomX(item("none", "none")), "unavailable");
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left.at(0).at(0).value<std::shared_ptr<ChatRoomMember>>(), mallory);
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::ACTIVE);
}

TEST_F(GroupChat, OwnDepartureEndsTheSessionOthersDoNot)
{
    const auto session = newRoomWithBobAndCarol();
    acceptSubmit();
    QSignalSpy ended(session.get(), &ChatSessionBase::notifyEndChatSession);
    // An occupant whose nickname is alice's node but who is not alice.
    presence(ROOM + "/alice", roomX(item("none", "none")), "unavailable");
    // Without status 110 this departure is just another occupant's, so the session stays open and
    // the manager still holds it.
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(manager()->getChatroomChatSession(jid(ROOM)));

    // Leaving sends an unavailable presence to the user's own occupant address; the session ends
    // only when the room confirms it.
    session->sendGone();
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.last(),
        QStringLiteral("<presence xmlns='jabber:client' to='%1/alice' type='unavailable'/>").arg(ROOM)));
    // With status 110 the departure is the user's own: the session ends once and the manager no
    // longer holds it.
    presence(ROOM + "/alice", roomX(item("none", "owner") + "<status code='110'/>"), "unavailable");
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(manager()->getChatroomChatSession(jid(ROOM)));
}

TEST_F(GroupChat, RejoiningAnExistingRoomIsReadyWithoutInvitations)
{
    bob = pending(BOB);
    auto session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(ROOM)), {bob}, QString());
    QSignalSpy ready(session->getChatroom().get(), &Chatroom::notifyChatroomReady);
    QSignalSpy errors(session->getChatroom().get(), &Chatroom::notifyChatroomError);
    const int before = channel->sent.size();
    // No status 201, so the room already existed: no form is requested and nothing is sent, the
    // room is ready once, and members stay PENDING.
    presence(ROOM + "/alice", roomX(item("moderator", "owner", ALICE) + "<status code='100'/><status code='110'/>"
                                    "<status code='170'/>"));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(channel->sent.size(), before);
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::PENDING);
}

// One refusal scenario: name labels the test, condition is the stanza error element name, and code
// is the ChatRoomError value expected, compared as a plain int.
struct RoomErrorCase {
    const char* name;
    const char* condition;
    bool atSubmit;  // the submit is refused, else the join
    int code;
};

// Lets the test framework print a parameter by its name rather than as raw bytes.
void PrintTo(const RoomErrorCase& c, std::ostream* os) { *os << c.name; }

class RoomErrors : public GroupChat, public ::testing::WithParamInterface<RoomErrorCase>
{
};

// With atSubmit the full creation runs and the configuration submit is refused; otherwise the join
// presence itself is answered with an error before any self-presence arrives.
TEST_P(RoomErrors, ReachTheRoomAsItsError)
{
    const RoomErrorCase& c = GetParam();
    std::shared_ptr<ChatroomChatSession> session;
    if (c.atSubmit) {
        session = newRoomWithBobAndCarol();
    } else {
        session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(ROOM)), {}, QString());
    }
    // Attached after the creation steps, so only the refusal below is counted.
    QSignalSpy errors(session->getChatroom().get(), &Chatroom::notifyChatroomError);
    const QString error = QStringLiteral("<error type='cancel'><%1 xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>")
                              .arg(QString::fromUtf8(c.condition));
    if (c.atSubmit)
        deliver(QStringLiteral("<iq type='error' id='%1' from='%2' to='%3'>%4</iq>")
                    .arg(submit.attribute("id"), ROOM, ALICE, error));
    else
        deliver(QStringLiteral("<presence type='error' from='%1/alice' to='%2'><x "
                               "xmlns='http://jabber.org/protocol/muc'/>%3</presence>")
                    .arg(ROOM, ALICE, error));
    ASSERT_EQ(errors.count(), 1);
    // The first signal argument is the room's bare address as text, the second the error code.
    EXPECT_EQ(errors.at(0).at(0).toString(), ROOM);
    EXPECT_EQ(errors.at(0).at(1).value<error_codes::ChatRoomError>(), c.code);
    EXPECT_EQ(session->getChatroom()->getState(), Chatroom::FAILED);
    ASSERT_TRUE(session->getChatroom()->getLastError());
    // The stored last error keeps the condition's element name as its description, for example
    // "conflict".
    EXPECT_EQ(session->getChatroom()->getLastError()->getCondition().getDescription(), QString::fromUtf8(c.condition));
    if (c.atSubmit) {
        // A refused submit leaves bob PENDING: no invitation goes out for a room that failed.
        EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::PENDING);
    }
}

// The name generator turns each case's name into the test name, so names must stay unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomErrors,
    ::testing::Values(RoomErrorCase{"PasswordRequired", "not-authorized", false, 1},
                      RoomErrorCase{"Full", "service-unavailable", false, 0},
                      RoomErrorCase{"NicknameConflict", "conflict", false, 5},
                      RoomErrorCase{"SubmitRefused", "not-acceptable", true, 3},
                      RoomErrorCase{"SubmitForbidden", "forbidden", true, 5}),
    [](const ::testing::TestParamInfo<RoomErrorCase>& info) { return std::string(info.param.name); });

// A message the room refuses once alice is in (a visitor may not speak) is
// the session's error; the room stays open and the session goes on.
TEST_F(GroupChat, AMessageTheRoomRefusesLeavesTheRoomOpen)
{
    bob = pending(BOB);
    auto session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(ROOM)), {bob}, QString());
    // Status 110 without 201 makes the room ready without a form, even for a visitor.
    presence(ROOM + "/alice", roomX(item("visitor", "none", ALICE) + "<status code='110'/>"));
    ASSERT_EQ(session->getChatroom()->getState(), Chatroom::READY);
    QSignalSpy roomErrors(session->getChatroom().get(), &Chatroom::notifyChatroomError);
    QSignalSpy sessionErrors(session.get(), &ChatSessionBase::notifyAnErrorOccurs);
    QSignalSpy ended(session.get(), &ChatSessionBase::notifyEndChatSession);
    // An error message from the room's bare address, echoing the refused body, is raised as the
    // session's error with ROOM_UNIDENTIFIED_ERROR; the room signals nothing, stays READY, and the
    // session stays open.
    deliver(QStringLiteral("<message type='error' from='%1' to='%2'><body>hello</body><error type='auth'><forbidden "
                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
                .arg(ROOM, ALICE));
    EXPECT_EQ(roomErrors.count(), 0);
    ASSERT_EQ(sessionErrors.count(), 1);
    EXPECT_EQ(sessionErrors.at(0).at(0).value<error_codes::ChatRoomError>(), error_codes::ROOM_UNIDENTIFIED_ERROR);
    EXPECT_EQ(session->getChatroom()->getState(), Chatroom::READY);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(manager()->getChatroomChatSession(jid(ROOM)));
}

TEST_F(GroupChat, InvitationFromAStrangerIsNotJoined)
{
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewChatroomChatSession);
    const int before = channel->sent.size();
    // An invitation with a password from an occupant who is no contact: no session opens, nothing
    // is sent, and the manager holds no session for the room.
    deliver(QStringLiteral("<message from='%1' to='%2'><x xmlns='" MUC_USER "'><invite "
                           "from='mallory@velmora.test/x'/><password>pw</password></x></message>")
                .arg(ROOM, ALICE));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(channel->sent.size(), before);
    EXPECT_FALSE(manager()->getChatroomChatSession(jid(ROOM)));
}

// Some servers send the user's own presence without status 110: it is
// still the user's when it names the user's own real address, and only then.
TEST_F(GroupChat, OwnPresenceWithoutStatus110IsKnownByTheRealAddress)
{
    auto session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(ROOM)), {}, QString());
    QSignalSpy ready(session->getChatroom().get(), &Chatroom::notifyChatroomReady);
    QSignalSpy added(session.get(), &ChatSessionBase::notifyContactAdded);
    // Somebody else whose nickname only looks like alice's.
    presence(ROOM + "/Alice", roomX(item("participant", "none", "mallory@velmora.test/x")));
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(session->getChatroom()->getState(), Chatroom::NEW);

    // Exact nickname and the user's own real address, without 110: taken as the user's own
    // presence, so the room becomes ready, no contact is added, and the user's role becomes
    // moderator.
    presence(ROOM + "/alice", roomX(item("moderator", "owner", ALICE)));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(session->getOwnParticipant()->getRole()->getRole(), object_library::ROLE_MODERATOR);
}

TEST_F(GroupChat, RoomCreatedByNameKnowsItsOwnAnswerWithoutStatus110)
{
    // Creating by name joins the room on the user's own conference service, which is why its
    // answer below is recognised.
    ASSERT_TRUE(rooms()->createNewChatroom(QStringLiteral("lobby"), false, QString()));
    const int before = channel->sent.size();
    deliver(QStringLiteral("<presence from='lobby@conference.velmora.test/alice' to='%1'>%2</presence>")
                .arg(ALICE, roomX(item("moderator", "owner", ALICE) + "<status code='201'/>")));
    // The 201 answer without 110 still counts as the user's own, shown by exactly one new stanza,
    // the owner form request.
    ASSERT_EQ(channel->sent.size(), before + 1);
    EXPECT_EQ(lastSent().tagName(), QStringLiteral("iq"));
    EXPECT_EQ(lastSent().firstChildElement("query").attribute("xmlns"),
              QStringLiteral("http://jabber.org/protocol/muc#owner"));
}

// --- rooms of other servers' services ----------------------------------------

struct ServiceCase {
    // A room address and whether it should count as the user's own server's room service.
    const char* name;
    const char* room;
    bool own;
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class RoomServices : public GroupChat, public ::testing::WithParamInterface<ServiceCase>
{
protected:
    // Set after the base SetUp and cleared in TearDown, since the list lives in a singleton and
    // would otherwise leak into later tests.
    void SetUp() override
    {
        GroupChat::SetUp();
        // What the server listed in its service discovery at sign-in.
        shared::ServiceEnums::getInstance()->setDiscoveredDomains(
            {QStringLiteral("conference.partner.test"), QStringLiteral("avatar.velmora.test")});
    }
    void TearDown() override
    {
        shared::ServiceEnums::getInstance()->setDiscoveredDomains({});
        GroupChat::TearDown();
    }
};

TEST_P(RoomServices, AreTheServersOwnOnlyUnderItsDomainOrListed)
{
    // Per the cases: the conference domain under the user's server, with or without an occupant
    // resource, and a listed conference domain count; a deeper subdomain, a label merely ending in
    // "conference", an unlisted domain, a listed non-conference component, and a service address
    // without a room node do not.
    EXPECT_EQ(ChatroomManager::isOwnRoomService(jid(QString::fromUtf8(GetParam().room))), GetParam().own);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomServices,
    ::testing::Values(ServiceCase{"OwnConference", "team@conference.velmora.test", true},
                      ServiceCase{"OwnConferenceOccupant", "team@conference.velmora.test/bob", true},
                      ServiceCase{"ListedElsewhere", "team@conference.partner.test", true},
                      ServiceCase{"NotListed", "team@conference.elsewhere.test", false},
                      ServiceCase{"DeeperUnderOwn", "team@conference.rooms.velmora.test", false},
                      ServiceCase{"ConferenceInAnotherLabel", "team@myconference.velmora.test", false},
                      ServiceCase{"AnotherListedComponent", "team@avatar.velmora.test", false},
                      ServiceCase{"ServiceWithoutRoom", "conference.velmora.test", false}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// An invitation scenario: the room it names and the invite's "from" address.
struct OfferCase {
    const char* name;
    const char* room;
    const char* inviter;
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class OfferedInvitations : public GroupChat, public ::testing::WithParamInterface<OfferCase>
{
};

// An invitation that cannot be tied to a contact on the own server is not
// joined by itself, nor dropped: the user may accept it.
TEST_P(OfferedInvitations, AreJoinedOnlyWhenTheUserAccepts)
{
    const QString room = QString::fromUtf8(GetParam().room);
    // Both spies sit on the session manager: one for the offer, one for a session being opened.
    QSignalSpy offered(manager(), &chatsessions::ChatSessionManager::notifyChatroomInvitation);
    QSignalSpy opened(manager(), &chatsessions::ChatSessionManager::notifyNewChatroomChatSession);
    const int before = channel->sent.size();
    // The invite carries a reason and a password, plus a second invitation in the
    // jabber:x:conference namespace and a body; the password must reach the later join.
    deliver(QStringLiteral("<message from='%1' to='%2'><x xmlns='" MUC_USER "'><invite from='%3'><reason>come</reason>"
                           "</invite><password>pw-9</password></x><x xmlns='jabber:x:conference' jid='%1'/>"
                           "<body>%3 invited you</body></message>")
                .arg(room, ALICE, QString::fromUtf8(GetParam().inviter)));
    // The offer is signalled once with the room and the inviter, nothing is sent or joined, and
    // the room is listed among the offered invitations.
    ASSERT_EQ(offered.count(), 1);
    EXPECT_EQ(offered.at(0).at(0).value<std::shared_ptr<JabberId>>()->toString(), room);
    EXPECT_EQ(offered.at(0).at(1).value<std::shared_ptr<JabberId>>()->toString(), QString::fromUtf8(GetParam().inviter));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(channel->sent.size(), before);
    EXPECT_FALSE(manager()->getChatroomChatSession(jid(room)));
    EXPECT_EQ(manager()->getOfferedInvitations(), QList<QString>{room});

    // Accepting with the room address in upper case still finds the offer, and the session id
    // keeps the offer's original form.
    const auto session = manager()->acceptChatroomInvitation(room.toUpper());
    ASSERT_TRUE(session);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(session->getId(), room);
    EXPECT_TRUE(session->isJoinedOnRequest()) << "its window is to come forward";
    // The join sent on acceptance carries the password taken from the invitation.
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.last(), QStringLiteral("<presence xmlns='jabber:client' to='%1/alice'><x "
                                             "xmlns='http://jabber.org/protocol/muc'><password>pw-9</password></x>"
                                             "</presence>")
                                  .arg(room)));
    // Accepting consumes the offer: the list is empty, and a second accept returns no session.
    EXPECT_TRUE(manager()->getOfferedInvitations().isEmpty());
    EXPECT_FALSE(manager()->acceptChatroomInvitation(room));
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, OfferedInvitations,
    ::testing::Values(
        // Prosody's default room names the inviter by the inviter's room address.
        OfferCase{"SemiAnonymousRoom", "team@conference.velmora.test", "team@conference.velmora.test/bob"},
        OfferCase{"Stranger", "team@conference.velmora.test", "mallory@velmora.test/x"},
        OfferCase{"AnotherServersService", "team@conference.elsewhere.test", "bob@velmora.test/home"}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(GroupChat, DeclinedOrSignedOutInvitationsAreForgotten)
{
    deliver(QStringLiteral("<message from='team@conference.velmora.test' to='%1'><x xmlns='" MUC_USER "'><invite "
                           "from='mallory@velmora.test/x'/></x></message>")
                .arg(ALICE));
    deliver(QStringLiteral("<message from='other@conference.velmora.test' to='%1'><x xmlns='" MUC_USER "'><invite "
                           "from='mallory@velmora.test/x'/></x></message>")
                .arg(ALICE));
    // Two offers for two rooms are held side by side.
    EXPECT_EQ(manager()->getOfferedInvitations().size(), 2);
    // Declining forgets that offer: accepting it afterwards yields no session.
    manager()->declineChatroomInvitation(QStringLiteral("team@conference.velmora.test"));
    EXPECT_FALSE(manager()->acceptChatroomInvitation(QStringLiteral("team@conference.velmora.test")));
    // Restarting the session manager forgets the remaining offer too.
    manager()->shutdown();
    manager()->startup();
    EXPECT_TRUE(manager()->getOfferedInvitations().isEmpty());
}

// A room of another server's service may claim anybody's real address: its
// occupants are nicknames only, never the contact or member chosen before.
TEST_F(GroupChat, AnotherServersRoomLinksNobodyByTheAddressItClaims)
{
    const QString foreign = QStringLiteral("team@conference.elsewhere.test");
    bob = pending(BOB);
    // The room is on a service the user's server does not list, so its claimed real addresses are
    // not trusted.
    auto session = manager()->createChatroomChatSession(rooms()->createInstantChatroom(jid(foreign)), {bob},
                                                        QString());
    QSignalSpy ready(session->getChatroom().get(), &Chatroom::notifyChatroomReady);
    QSignalSpy added(session.get(), &ChatSessionBase::notifyContactAdded);
    QSignalSpy received(session.get(), &ChatSessionBase::notifyMessageReceived);

    // The room claims alice's address for somebody without status 110.
    presence(foreign + "/alice2", roomX(item("participant", "none", ALICE)));
    EXPECT_EQ(ready.count(), 0);
    presence(foreign + "/alice", roomX(item("participant", "none", ALICE) + "<status code='110'/>"));
    EXPECT_EQ(ready.count(), 1);

    // bob's real address is ignored: the occupant is a new member named by its room address and
    // nickname, bob stays PENDING, and his address is not in the participant list.
    presence(foreign + "/bob", roomX(item("participant", "none", BOB + "/home")));
    // Two contacts so far: the "alice2" occupant and this one.
    ASSERT_EQ(added.count(), 2);
    const auto occupant = added.at(1).at(0).value<std::shared_ptr<ChatRoomMember>>();
    EXPECT_NE(occupant, bob);
    EXPECT_EQ(bob->getMemberStatus(), ChatRoomMember::PENDING);
    EXPECT_EQ(occupant->getJabberId()->toString(), foreign + "/bob");
    EXPECT_EQ(occupant->getName(), QStringLiteral("bob"));
    EXPECT_FALSE(session->getParticipantListJid().contains(BOB));

    // The message is tied to the occupant object by its room address.
    groupMessage(foreign + "/bob", "hello");
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(2).value<std::shared_ptr<ChatRoomMember>>(), occupant);
}

// --- the room manager -------------------------------------------------------

TEST_F(GroupChat, InstantRoomNamesAreFreshAndUnguessable)
{
    // Each call yields a new name; the pattern requires the prefix, the user's node, sixteen
    // lowercase hex digits and a trailing underscore on the user's conference service.
    const QString first = rooms()->getChatroomName();
    const QString second = rooms()->getChatroomName();
    const QRegularExpression pattern(QStringLiteral("^_groupchat_alice_[0-9a-f]{16}_@conference\\.velmora\\.test$"));
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    // The argumentless form gives a chat-room type address even though isChatroom reports false.
    const auto room = rooms()->createInstantChatroom();
    EXPECT_FALSE(room->isChatroom());
    EXPECT_EQ(room->getJabberId()->getType(), JabberId::JID_CHAT_ROOM);
}

TEST_F(GroupChat, RoomCreatedByNameIsConfiguredPersistentAndLeft)
{
    QSignalSpy created(rooms(), &ChatroomManager::notifyChatroomCreated);
    // "Lobby" appears in lower case in the join address; the secret holds an ampersand so its XML
    // escaping can be checked.
    const auto room = rooms()->createNewChatroom(QStringLiteral("Lobby"), true, QStringLiteral("pw&1"));
    ASSERT_TRUE(room);
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.last(), QStringLiteral("<presence xmlns='jabber:client' to='lobby@conference.velmora.test/alice'>"
                                             "<x xmlns='http://jabber.org/protocol/muc'/></presence>")));
    deliver(QStringLiteral("<presence from='lobby@conference.velmora.test/alice' to='%1'>%2</presence>")
                .arg(ALICE, roomX(item("moderator", "owner", ALICE) + "<status code='201'/><status code='110'/>")));
    const QDomElement request = lastSent();
    ASSERT_EQ(request.attribute("type"), QStringLiteral("get"));
    deliver(QStringLiteral("<iq type='result' id='%1' from='lobby@conference.velmora.test' to='%2'><query "
                           "xmlns='http://jabber.org/protocol/muc#owner'>%3</query></iq>")
                .arg(request.attribute("id"), ALICE, PROSODY_FORM));
    // Collects the first value of each field by its var, so repeated or multi-valued fields show
    // only their first value.
    const QDomDocument submitted = translator_testing::readBack(channel->sent.last());
    QMap<QString, QString> values;
    const QDomNodeList fields = submitted.elementsByTagName("field");
    for (int i = 0; i < fields.size(); ++i)
        values.insert(fields.at(i).toElement().attribute("var"),
                      fields.at(i).toElement().firstChildElement("value").text());
    // Persistence and password come from the creation arguments; maxusers is 25 rather than the 50
    // offered, and the secret reads back unescaped.
    EXPECT_EQ(values.value("muc#roomconfig_persistentroom"), "1");
    EXPECT_EQ(values.value("muc#roomconfig_publicroom"), "1");
    EXPECT_EQ(values.value("muc#roomconfig_membersonly"), "0");
    EXPECT_EQ(values.value("muc#roomconfig_maxusers"), "25");
    EXPECT_EQ(values.value("muc#roomconfig_passwordprotectedroom"), "1");
    EXPECT_EQ(values.value("muc#roomconfig_roomsecret"), "pw&1");
    // The log text of the submit must not contain the secret in its escaped form.
    EXPECT_FALSE(channel->sent.last()->toLogString().contains("pw&amp;1"));

    // Accepting the configuration makes the user leave the room right away; creation is signalled
    // only once the room confirms that departure with 110.
    deliver(QStringLiteral("<iq type='result' id='%1' from='lobby@conference.velmora.test' to='%2'/>")
                .arg(submitted.documentElement().attribute("id"), ALICE));
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.last(), QStringLiteral("<presence xmlns='jabber:client' to='lobby@conference.velmora.test/alice' "
                                             "type='unavailable'/>")));
    EXPECT_EQ(created.count(), 0);
    deliver(QStringLiteral("<presence type='unavailable' from='lobby@conference.velmora.test/alice' to='%1'>%2</presence>")
                .arg(ALICE, roomX(item("none", "owner") + "<status code='110'/>")));
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.at(0).at(0).toString(), QStringLiteral("lobby@conference.velmora.test"));
    // Once confirmed, the room no longer waits among the new chat rooms.
    EXPECT_TRUE(rooms()->getNewChatrooms().isEmpty());
}

struct CreationCase {
    const char* name;
    // The room's answer to the join, a format with %1 standing for ALICE.
    const char* answer;  // the room's answer to the join
    int code;
};

void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }

class RoomCreation : public GroupChat, public ::testing::WithParamInterface<CreationCase>
{
};

TEST_P(RoomCreation, ReportsWhyItFailed)
{
    QSignalSpy failed(rooms(), &ChatroomManager::notifyChatroomUnsuccess);
    ASSERT_TRUE(rooms()->createNewChatroom(QStringLiteral("lobby"), false, QString()));
    // The answer ends creation with one failure signal carrying the case's code and leaves no
    // pending new room.
    deliver(QString::fromUtf8(GetParam().answer).arg(ALICE));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<error_codes::ChatRoomError>(), GetParam().code);
    EXPECT_TRUE(rooms()->getNewChatrooms().isEmpty());
}

// Opening of an own presence in the lobby room; each case adds its item and status and closes the
// x and presence elements itself.
#define OWN_IN_LOBBY "<presence from='lobby@conference.velmora.test/alice' to='%1'><x xmlns='" MUC_USER "'>"

INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomCreation,
    ::testing::Values(
        CreationCase{"AlreadyOwned", OWN_IN_LOBBY "<item role='moderator' affiliation='owner' "
                                                  "jid='alice@velmora.test/desk'/><status code='110'/></x></presence>",
                     4},
        CreationCase{"SomebodyElsesRoom", OWN_IN_LOBBY "<item role='participant' affiliation='none' "
                                                       "jid='alice@velmora.test/desk'/><status code='110'/></x></presence>",
                     3},
        CreationCase{"MemberThere", OWN_IN_LOBBY "<item role='participant' affiliation='member' "
                                                 "jid='alice@velmora.test/desk'/><status code='110'/></x></presence>",
                     5},
        CreationCase{"PasswordRequired",
                     "<presence type='error' from='lobby@conference.velmora.test/alice' to='%1'><x "
                     "xmlns='http://jabber.org/protocol/muc'/><error type='auth'><not-authorized "
                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>",
                     1}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return std::string(info.param.name); });

class RoomNames : public GroupChat, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(RoomNames, ThatAreNoRoomNameSendNothing)
{
    QSignalSpy failed(rooms(), &ChatroomManager::notifyChatroomUnsuccess);
    const int before = channel->sent.size();
    // Each of these strings is refused before anything is sent: the empty name, "@", "/", a space,
    // an apostrophe, "<" and a tab.
    EXPECT_FALSE(rooms()->createNewChatroom(QString::fromUtf8(GetParam()), true, QStringLiteral("pw")));
    EXPECT_EQ(channel->sent.size(), before);
    // The refusal is still signalled once, with ROOM_UNIDENTIFIED_ERROR.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<error_codes::ChatRoomError>(), error_codes::ROOM_UNIDENTIFIED_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RoomNames,
                         ::testing::Values("", "a@b", "lobby/alice", "two words", "x'y", "a<b", "tab\tname"));

// --- the configuration form -------------------------------------------------

QDomElement formOf(const QString& fields)
{
    // One static document is reused, and each call replaces its content, so an element from an
    // earlier call belongs to a document that has since changed.
    static QDomDocument holder;
    holder.setContent(QStringLiteral("<x xmlns='jabber:x:data' type='form'>%1</x>").arg(fields));
    return holder.documentElement();
}

QString valuesOf(const ChatroomConfiguration& configuration)
{
    // Flattens fields in form order as "var=v1,v2" joined by spaces; a field without values gives
    // "var=".
    QStringList texts;
    for (const auto& field : configuration.getFormFields())
        texts << field.var + QLatin1Char('=') + field.values.join(QLatin1Char(','));
    return texts.join(QLatin1Char(' '));
}

TEST(ChatroomConfigurationForm, KeepsWhatTheServerOfferedAndAddsNothing)
{
    ChatroomConfiguration configuration;
    // Values set before the form arrives are the user's wishes the form is merged with.
    configuration.setPersistentRoom(true);
    configuration.setMaxUsers(25);
    configuration.setPasswordProtectedRoom(true);
    configuration.setRoomSecret(QStringLiteral("a<b&c"));
    // The form has a title, the secret field twice, the second without a type, and a boolean
    // without a value.
    configuration.setConfiguration(formOf(QStringLiteral(
        "<title>T</title><field var='muc#roomconfig_publicroom' type='boolean'><value>true</value></field>"
        "<field var='muc#roomconfig_roomsecret' type='text-private'><value>old</value></field>"
        "<field var='muc#roomconfig_roomsecret'><value>again</value></field>"
        "<field var='muc#roomconfig_changesubject' type='boolean'/>"
        "<field var='muc#roomconfig_moderatedroom' type='boolean'><value>false</value></field>")));
    EXPECT_FALSE(configuration.isPublicRoom());  // a persistent room keeps its own
    // Merging writes the wishes into fields the form offered: both secret fields get the secret,
    // the valueless boolean becomes 0, and maxusers or persistence are not added since no such
    // field was offered.
    configuration.updateConfiguration();
    EXPECT_EQ(valuesOf(configuration),
              QStringLiteral("muc#roomconfig_publicroom=0 muc#roomconfig_roomsecret=a<b&c "
                             "muc#roomconfig_roomsecret=a<b&c muc#roomconfig_changesubject=0 "
                             "muc#roomconfig_moderatedroom=0"));
    // The form text escapes the secret, and the title stays at its start.
    EXPECT_TRUE(configuration.getFormText().contains(QStringLiteral("a&lt;b&amp;c")));
    EXPECT_TRUE(configuration.getFormText().trimmed().startsWith(QStringLiteral("<title>")));
}

TEST(ChatroomConfigurationForm, InstantRoomTakesTheServersValues)
{
    ChatroomConfiguration configuration;
    // Nothing was set before the form, so every value offered by the server is kept.
    configuration.setConfiguration(formOf(QStringLiteral(
        "<field var='muc#roomconfig_publicroom' type='boolean'><value>true</value></field>"
        "<field var='muc#roomconfig_maxusers'><value>0</value></field>"
        "<field var='muc#roomconfig_whois'><value>anyone</value></field>")));
    EXPECT_TRUE(configuration.isPublicRoom());
    EXPECT_EQ(configuration.getWhois(), QStringLiteral("anyone"));
    configuration.updateConfiguration();
    // "true" is written back as 1, while the maxusers 0 and whois "anyone" are kept as offered.
    EXPECT_EQ(valuesOf(configuration), QStringLiteral("muc#roomconfig_publicroom=1 muc#roomconfig_maxusers=0 "
                                                      "muc#roomconfig_whois=anyone"));
}

} // namespace
