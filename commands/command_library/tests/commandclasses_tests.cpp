/*
 * Checks the command classes without a connection. A table of constructor rows compares each
 * class's kind number, transaction flag, time-out and stop flag. Further tables and single tests
 * cover registration change detection, big avatar sizes per domain, log texts, reply ids, and how
 * returned lists are copied. Each row builds its command inside a lambda, so every case gets a
 * fresh object. The one test that replaces the process-wide receipt id source puts the default
 * back before its checks.
 */
#include "command_library/accountcommandsfactory.h"
#include "command_library/chatsessioncommandfactory.h"
#include "command_library/contactcommands.h"
#include "command_library/filestorecommands.h"
#include "command_library/gatewaycommands.h"
#include "command_library/phonebookcommands.h"
#include "command_library/rostercommands.h"
#include "command_library/sessioncommands.h"
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "object_library/logindata.h"
#include "object_library/messagedata.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/profiledata.h"
#include "object_library/velmoralogindata.h"

#include <gtest/gtest.h>
#include "testsupport.h"

#include <functional>

using namespace command_library;

namespace {

// Every call makes a new JabberId, so two calls with the same text never give the same pointer.
std::shared_ptr<object_library::JabberId> jid(const char* text)
{
    return std::make_shared<object_library::JabberId>(QString::fromLatin1(text));
}

// One row per command class: what its constructor must give.
struct ConstructorCase {
    const char* name;
    std::function<std::shared_ptr<Command>()> build;
    int type;
    bool transaction;
    int timeout;  // -1 for a plain command
    // Compared only for transactions; plain-command rows give false.
    bool stopTimerFlag;
};

// Found by argument-dependent lookup, so gtest prints a failing row by its name instead of its raw
// bytes.
void PrintTo(const ConstructorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandConstructors : public ::testing::TestWithParam<ConstructorCase>
{
};

TEST_P(CommandConstructors, GiveKindTimeoutAndStopFlag)
{
    const ConstructorCase& c = GetParam();
    const auto command = c.build();
    ASSERT_TRUE(command);
    EXPECT_EQ(static_cast<int>(command->getType()), c.type);
    // Checked apart from the cast: the push answer, the client information answers and the IBB
    // reply are Transaction subclasses that still report false here.
    EXPECT_EQ(command->isATransaction(), c.transaction);
    // A null cast marks a plain command; rows with a negative time-out require exactly that, so a
    // plain command that became a Transaction fails here.
    const auto transaction = std::dynamic_pointer_cast<Transaction>(command);
    if (c.timeout < 0) {
        EXPECT_FALSE(transaction);
        return;
    }
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->getTimeout(), c.timeout);
    EXPECT_EQ(transaction->getStopTimerFlag(), c.stopTimerFlag);
    // A fresh transaction has not been sent, has no timer running and carries no error.
    EXPECT_EQ(transaction->getState(), Transaction::STATE_CREATED);
    EXPECT_FALSE(transaction->getError());
}

// The expression sits inside a lambda, so it runs when the test calls build, not when the table is
// built.
#define ROW(name, expr, type, transaction, timeout, flag) \
    ConstructorCase { name, []() -> std::shared_ptr<Command> { return expr; }, type, transaction, timeout, flag }

// Lambdas rather than shared objects, so each row gets its own JabberId, login data or settings.
const auto me = [] { return jid("me@velmora.com/home"); };
const auto login = [] { return std::make_shared<object_library::VelmoraLoginData>(); };
const auto settings = [] { return std::make_shared<object_library::PhoneNumberSettings>("es", "600"); };

// Type numbers are the integer values of CommandType and must follow any change to it. Time-outs
// are in milliseconds, such as 120000 for two minutes and 5000 for RosterHash. Among the
// transactions, only the four upload rows expect a false stop flag.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandConstructors,
    ::testing::Values(
        ROW("GetPhoneNumber", std::make_shared<GetPhoneNumber>(me()), 17, true, 120000, true),
        ROW("SetPhoneNumber", std::make_shared<SetPhoneNumber>(settings(), me()), 39, true, 120000, true),
        ROW("CorrectPhoneNumber", std::make_shared<CorrectPhoneNumber>(settings(), me()), 56, true, 120000, true),
        ROW("GetRegistrationSettings", std::make_shared<GetRegistrationSettings>(me()), 19, true, 120000, true),
        ROW("SetRegistrationSettings", std::make_shared<SetRegistrationSettings>(login(), me()), 41, true, 120000, true),
        ROW("GetSipServerSettings", std::make_shared<GetSipServerSettings>(nullptr), 21, true, 120000, true),
        ROW("SetSipServerSettings", std::make_shared<SetSipServerSettings>(nullptr), 43, true, 120000, true),
        ROW("GetAvatar", std::make_shared<GetAvatar>(me(), false), 13, true, 60000, true),
        ROW("SetAvatar", std::make_shared<SetAvatar>(nullptr, me()), 37, true, 360000, true),
        ROW("GetVelmoraAvatar", std::make_shared<GetVelmoraAvatar>(me(), "abc"), 63, true, 60000, true),
        ROW("RemoveVelmoraAvatar", std::make_shared<RemoveVelmoraAvatar>(me()), 65, true, 60000, true),
        ROW("GetAvatarUploadURL", std::make_shared<GetAvatarUploadURL>(GET_AVATAR_UPLOAD_URL), 68, true, 120000, true),
        ROW("CurrentUserAvatarChanged", std::make_shared<CurrentUserAvatarChangedCommand>(), 82, false, -1, false),
        ROW("ChatMessage", ChatSessionCommandFactory::getInstance()->createChatMessage(nullptr), 3, false, -1, false),
        ROW("GroupChatMessage", ChatSessionCommandFactory::getInstance()->createGroupChatMessage(nullptr), 24, false,
            -1, false),
        ROW("NormalMessage", std::make_shared<NormalMessage>(), 32, false, -1, false),
        ROW("ChatroomState", std::make_shared<ChatroomStateMessage>(nullptr, nullptr, 0), 4, false, -1, false),
        ROW("Invitation", std::make_shared<GroupChatInvitation>(nullptr, JabberIdList()), 23, false, -1, false),
        ROW("LeaveChatroom", std::make_shared<LeaveChatroom>(nullptr), 29, false, -1, false),
        ROW("RoomPresence", std::make_shared<MultiUserChatPresence>(nullptr, nullptr, ""), 31, false, -1, false),
        ROW("Participant", std::make_shared<ParticipantInformation>(nullptr, nullptr, nullptr, nullptr, -1), 33, false,
            -1, false),
        ROW("ConfigureChatroom", std::make_shared<ConfigureChatroomRequest>(nullptr), 6, true, 120000, true),
        ROW("SetChatroomConfiguration", std::make_shared<SetChatroomConfiguration>(nullptr, QList<FormField>()), 38,
            true, 120000, true),
        ROW("SendContacts", std::make_shared<SendContacts>(nullptr, nullptr, QMap<QString, QString>(), ""), 35, false,
            -1, false),
        ROW("InviteFriendLanguages", std::make_shared<InviteFriendLanguages>(me()), 59, true, 120000, true),
        ROW("InviteFriendMessage", std::make_shared<InviteFriendMessage>(me(), "spa"), 60, true, 120000, true),
        ROW("SendInviteFriend", std::make_shared<SendInviteFriend>(nullptr, "a@b.c", "spa"), 61, true, 120000, true),
        ROW("GetGeoLocation", std::make_shared<GetGeoLocation>(me()), 67, true, 15000, true),
        ROW("GatewayRegistration", std::make_shared<GatewayRegistration>(nullptr, me()), 10, true, 120000, true),
        ROW("GatewayUnregistration", std::make_shared<GatewayUnregistration>(me()), 11, true, 120000, true),
        ROW("GatewayUrlRequest", std::make_shared<GatewayUrlRequest>(me()), 79, true, 120000, true),
        ROW("GetGatewayUserSettings", std::make_shared<GetGatewayUserSettings>(me()), 75, true, 120000, true),
        ROW("SetGatewayUserSettings", std::make_shared<SetGatewayUserSettings>(me()), 76, true, 120000, true),
        ROW("GetProfile", std::make_shared<GetProfile>(me()), 18, true, 600000, true),
        ROW("SetProfile", std::make_shared<SetProfile>(nullptr), 40, true, 600000, true),
        ROW("GetRoster", std::make_shared<GetRoster>(), 20, true, 120000, true),
        ROW("ChangeRosterItem", std::make_shared<ChangeRosterItem>(nullptr, me(), ChangeRosterItem::ADD_CONTACT), 2,
            true, 120000, true),
        ROW("RosterPushAnswer", std::make_shared<ChangeRosterItem>("push1"), 2, false, 120000, true),
        ROW("Availability", std::make_shared<AvailabilityCommand>(nullptr), 0, false, -1, false),
        ROW("GetNotifiableRoster", std::make_shared<GetNotifiableRoster>(), 77, true, 120000, true),
        ROW("RosterHash", std::make_shared<RosterHash>(), 34, true, 5000, true),
        ROW("GetLastSeen", std::make_shared<GetLastSeen>(me()), 83, true, 120000, true),
        ROW("Search", std::make_shared<SearchRequest>(nullptr, nullptr, nullptr), 51, true, 120000, true),
        ROW("BindResource", std::make_shared<BindResource>(""), 1, true, 120000, true),
        ROW("SetSessionId", std::make_shared<SetSessionId>(), 42, true, 120000, true),
        ROW("ListServices", std::make_shared<ListServices>(), 30, true, 120000, true),
        ROW("ClientInfoAnswer", std::make_shared<GetClientInformation>(GET_CLIENT_INFO, me(), "q1"), 14, false, 120000,
            true),
        ROW("ClientVersionAnswer", std::make_shared<GetClientInformation>(GET_CLIENT_VERSION, me(), "q2"), 15, false,
            120000, true),
        ROW("IbbStep", std::make_shared<IBBCommand>(IBBCommand::OPEN_STREAM, nullptr, nullptr, me()), 62, true,
            120000, true),
        ROW("IbbReply", std::make_shared<IBBCommand>("r1"), 62, false, 120000, true),
        ROW("GetPhonebook", std::make_shared<GetPhonebook>(), 16, true, 120000, true),
        ROW("SetPhonebook", std::make_shared<SetPhonebook>(PhonebookEntries()), 71, true, 120000, true),
        ROW("UpdatePhoneEntry", std::make_shared<UpdatePhoneEntry>(nullptr), 72, true, 120000, true),
        ROW("DeletePhoneEntry", std::make_shared<DeletePhoneEntry>(nullptr), 73, true, 120000, true),
        ROW("CheckPhonebook", std::make_shared<CheckPhonebookAvailability>(), 74, true, 120000, true),
        ROW("FilestoreGet", std::make_shared<FilestoreGet>("f", "saf.velmora.com"), 46, true, 120000, true),
        ROW("FilestoreList", std::make_shared<FilestoreList>("saf.velmora.com"), 47, true, 120000, true),
        ROW("FilestoreForward", std::make_shared<FilestoreForward>("k", "f", JabberIdList(), "saf"), 49, true, 120000,
            true),
        ROW("FilestoreDelete", std::make_shared<FilestoreDelete>("k", "f", "saf"), 50, true, 120000, true),
        ROW("FileReceived", std::make_shared<FilestoreFileReceived>(nullptr, "saf"), 9, false, -1, false),
        ROW("StartUpload", std::make_shared<StartUploadSession>("f", 3, "", JabberIdList(), false, "s"), 52, true,
            120000, false),
        ROW("OpenUpload", std::make_shared<OpenUpload>("s"), 53, true, 120000, false),
        ROW("CloseUpload", std::make_shared<CloseUpload>("s"), 54, true, 120000, false),
        ROW("SendData", std::make_shared<SendData>("s", 1, "QQ=="), 55, true, 120000, false),
        ROW("CheckVersion", std::make_shared<CheckVersion>("m", "b", "r"), 66, true, 120000, true)),
    [](const ::testing::TestParamInfo<ConstructorCase>& info) { return std::string(info.param.name); });

// Products are checked by dynamic cast, so a factory returning another class fails. The factory's
// GetAvatar is expected at width 128, and its GetPhoneNumber with settings already present.
TEST(AccountCommands, FactoryBuildsTheNamedClasses)
{
    auto* factory = AccountCommandsFactory::getInstance();
    EXPECT_TRUE(std::dynamic_pointer_cast<GetPhoneNumber>(factory->createGetPhoneNumber(me())));
    EXPECT_TRUE(std::dynamic_pointer_cast<SetProfile>(factory->createSetProfile(nullptr)));
    const auto avatar = std::dynamic_pointer_cast<GetAvatar>(factory->createGetAvatar(me()));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->getAvatarData()->getWidth(), 128);
    const auto phone = std::dynamic_pointer_cast<GetPhoneNumber>(factory->createGetPhoneNumber(me()));
    EXPECT_TRUE(phone->getSettings());
}

// One row of registration data: previous selects the two-record constructor, the four texts form
// the new record, and the four flags are the expected change results.
struct ChangeCase {
    const char* name;
    bool previous;
    const char* user;
    const char* password;
    const char* email;
    const char* fullName;
    bool userChanged, passwordChanged, emailChanged, nameChanged;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegistrationChanges : public ::testing::TestWithParam<ChangeCase>
{
};

// The earlier record is fixed, and each row differs from it in some fields. For example,
// OnlyPassword changes just the password, so only hasPasswordChanged is true.
TEST_P(RegistrationChanges, CompareEachTextExactly)
{
    const ChangeCase& c = GetParam();
    auto before = std::make_shared<object_library::VelmoraLoginData>("ana", "secret", "ana@mail", "Ana");
    auto after = std::make_shared<object_library::VelmoraLoginData>(c.user, c.password, c.email, c.fullName);
    SetRegistrationSettings change = c.previous ? SetRegistrationSettings(before, after, me())
                                                : SetRegistrationSettings(after, me());
    EXPECT_EQ(change.hasUernameChanged(), c.userChanged);
    EXPECT_EQ(change.hasPasswordChanged(), c.passwordChanged);
    EXPECT_EQ(change.hasEmailChanged(), c.emailChanged);
    EXPECT_EQ(change.hasNameChanged(), c.nameChanged);
}

// LetterCaseCounts shows the comparison is case-sensitive: user and email differ from the earlier
// record only in letter case, and both count as changed. Without an earlier record no field counts
// as changed, whatever the texts.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationChanges,
    ::testing::Values(ChangeCase{"OnlyPassword", true, "ana", "other", "ana@mail", "Ana", false, true, false, false},
                      ChangeCase{"LetterCaseCounts", true, "Ana", "secret", "ANA@mail", "Ana", true, false, true, false},
                      ChangeCase{"Nothing", true, "ana", "secret", "ana@mail", "Ana", false, false, false, false},
                      ChangeCase{"WithoutPreviousNeverChanged", false, "x", "y", "z", "w", false, false, false, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// A contact address and the width and height its request is expected to get.
struct SizeCase {
    const char* name;
    const char* jid;
    int size;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BigAvatarSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(BigAvatarSizes, FollowTheContactsNetwork)
{
    const SizeCase& c = GetParam();
    // Fills the size table and records its length first, so the test can show that the request
    // adds no entries.
    const int entries = [] {
        AvatarRequest::fillAvatarSizes();
        return AvatarRequest::avatarSizes.size();
    }();
    // With true as the third argument the size follows the contact's domain; InitialFields shows
    // that the two-argument form gives 128.
    GetVelmoraAvatar request(jid(c.jid), "md5", true);
    EXPECT_EQ(request.getAvatarData()->getWidth(), c.size);
    EXPECT_EQ(request.getAvatarData()->getHeight(), c.size);
    // A network without an entry falls back without growing the table.
    EXPECT_EQ(AvatarRequest::avatarSizes.size(), entries);
    // Pins the table at 14 entries, so adding a network must update this number.
    EXPECT_EQ(entries, 14);
}

// The service's own domain expects 480. Domains without a table entry, including an unrelated
// domain and the xmpp and short-prefix subdomains, fall back to 128.
INSTANTIATE_TEST_SUITE_P(Table, BigAvatarSizes,
                         ::testing::Values(SizeCase{"ServiceItself", "ana@velmora.com", 480},
                                           SizeCase{"Facebook", "x@facebook.velmora.com", 72},
                                           SizeCase{"FacebookShortPrefix", "x@fb.velmora.com", 128},
                                           SizeCase{"Aim", "x@aim.velmora.com", 48},
                                           SizeCase{"Icq", "123@icq.velmora.com", 64},
                                           SizeCase{"JabberHasNoEntry", "x@xmpp.velmora.com", 128},
                                           SizeCase{"NoGateway", "bob@example.org", 128}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// Initial values: the given MD5 text, an empty sid, the given record, an empty upload URL, and a
// change notice with no sender until setFromJid.
TEST(AvatarCommands, InitialFields)
{
    GetVelmoraAvatar velmora(me(), "abc");
    EXPECT_EQ(velmora.getServerMD5(), QStringLiteral("abc"));
    EXPECT_TRUE(velmora.getSid().isEmpty());
    EXPECT_EQ(velmora.getAvatarData()->getWidth(), 128);
    auto record = std::make_shared<object_library::AvatarData>("png", "image/png", 10, 10, "");
    SetAvatar store(record, me());
    EXPECT_EQ(store.getAvatarData(), record);
    EXPECT_TRUE(GetAvatarUploadURL(GET_AVATAR_UPLOAD_URL).getUrl().isEmpty());
    CurrentUserAvatarChangedCommand notice;
    EXPECT_TRUE(notice.getMd5().isEmpty());
    EXPECT_FALSE(notice.getFromJid());
    notice.setFromJid(me());
    EXPECT_EQ(notice.getFromJid()->toString(), QStringLiteral("me@velmora.com/home"));
}

// The room presence log masks the password with *** and shows the sender without its resource,
// while getFromJid returns the room address rather than the sender.
TEST(ChatCommands, LogTextsShowTheRoomAndNeverThePassword)
{
    auto room = jid("room@conference.velmora.com/ana");
    MultiUserChatPresence enter(room, jid("ana@velmora.com/home"), "hunter2");
    EXPECT_FALSE(enter.toString().contains(QLatin1String("hunter2")));
    EXPECT_EQ(enter.toString(), QStringLiteral("[MultiUserChatPresence]\n\t[chatroomJabberId]: "
                                               "room@conference.velmora.com/ana\n\t[fromJabberId] "
                                               "ana@velmora.com\n\t[password] ***\n"));
    EXPECT_EQ(LeaveChatroom(room).toString(),
              QStringLiteral("[LeaveChatroom]\n\t[chatroomJabberId]: room@conference.velmora.com/ana\n"));
    // A participant status of -1 is printed at the end of the text, while 0 leaves the status out.
    EXPECT_TRUE(ParticipantInformation(room, nullptr, nullptr, nullptr, -1).toString().endsWith(
        QLatin1String("\t[status]: -1\n")));
    EXPECT_FALSE(ParticipantInformation(room, nullptr, nullptr, nullptr, 0).toString().contains(
        QLatin1String("[status]")));
    EXPECT_EQ(enter.getFromJid(), room);
}

TEST(ChatCommands, InvitationAndMessages)
{
    auto room = jid("room@conference.velmora.com");
    EXPECT_FALSE(GroupChatInvitation(room, JabberIdList()).getParticipantJid());
    auto first = jid("a@velmora.com");
    // The invitation reports the first invited address as its participant, or null for an empty
    // list.
    EXPECT_EQ(GroupChatInvitation(room, JabberIdList{first, jid("b@velmora.com")}).getParticipantJid(), first);
    auto message = std::make_shared<object_library::MessageData>(object_library::MESSAGE_CHAT);
    auto* factory = ChatSessionCommandFactory::getInstance();
    EXPECT_EQ(factory->createChatMessage(message)->getMessage(), message);
    EXPECT_EQ(factory->createGroupChatMessage(message)->getMessage(), message);
    // A message without a sender has none to report.
    EXPECT_FALSE(factory->createChatMessage(message)->getFromJid());
    NormalMessage normal;
    EXPECT_FALSE(normal.getFromJid());
    auto received = std::make_shared<object_library::NormalMessageData>();
    received->setFrom(first);
    normal.setMessage(received);
    // NormalMessage takes its sender from the attached message data and keeps the type given by
    // setType.
    normal.setType(HEADLINE_MESSAGE);
    EXPECT_EQ(normal.getFromJid(), first);
    EXPECT_EQ(normal.getType(), HEADLINE_MESSAGE);
    // The factory returns null for both of these requests.
    EXPECT_FALSE(factory->createVerifyChatroomExistence(room));
    EXPECT_FALSE(factory->createGetSubscribedChatrooms(room));
}

TEST(GatewayCommands, SettingsAndLoginData)
{
    GatewayRegistration empty(nullptr, me());
    EXPECT_TRUE(empty.getUsername().isEmpty());
    EXPECT_TRUE(empty.getPassword().isEmpty());
    SetGatewayUserSettings settings(me());
    // Settings are kept by key in sorted order, and a repeated key takes the last value: b is
    // added true then false, so the keys read a, b and b is false.
    settings.addSetting("b", true);
    settings.addSetting("a", false);
    settings.addSetting("b", false);
    EXPECT_EQ(settings.getUserSettings().keys(), QStringList({"a", "b"}));
    EXPECT_FALSE(settings.getUserSettings().value("b"));
    // Each GetProfile makes its own profile data object, so two requests never share it.
    EXPECT_NE(GetProfile(me()).getProfileData(), GetProfile(me()).getProfileData());
}

TEST(RosterAndSessionCommands, RepliesTakeTheRequestsId)
{
    GetRoster roster;
    roster.addRosterItemData(nullptr);
    EXPECT_TRUE(roster.getRosterItems().isEmpty());
    ChangeRosterItem edit(nullptr, me(), ChangeRosterItem::RENAME_CONTACT);
    const QString generated = edit.getTransactionId();
    edit.setTransactionId("");
    EXPECT_EQ(edit.getTransactionId(), generated);
    edit.setTransactionId("push7");
    EXPECT_EQ(edit.getTransactionId(), QStringLiteral("push7"));
    ChangeRosterItem answer("push7");
    EXPECT_FALSE(answer.getRosterItem());
    EXPECT_FALSE(answer.getContactJid());
    EXPECT_EQ(answer.getTransactionId(), QStringLiteral("push7"));
    // The IBB reply constructor takes the given id as is, even an empty one, unlike
    // setTransactionId.
    EXPECT_EQ(IBBCommand(QString()).getTransactionId(), QString());
    EXPECT_EQ(static_cast<int>(IBBCommand("r").getErrorType()), -1);
    EXPECT_FALSE(AvailabilityCommand(nullptr).getFromJid());
    EXPECT_TRUE(GetLastSeen(me()).getLastSeenDate().isNull());
    GetClientInformation information(GET_CLIENT_INFO, me(), "abc");
    // With no OS parts set, getOs gives two blanks; brand a, branch b and model c give "a b c".
    EXPECT_EQ(information.getOs(), QStringLiteral("  "));
    information.setOs("b", "a", "c");
    EXPECT_EQ(information.getOs(), QStringLiteral("a b c"));
}

TEST(FilestoreCommands, UploadsTakeConsecutiveReceiptIds)
{
    int next = 41;
    // The source pads a running number to 12 digits. Starting from 41, the first upload takes 42
    // and the second 43, one id per constructed upload.
    StartUploadSession::setReceiptIdSource([&] { return QStringLiteral("desktop-%1").arg(++next, 12, 10, QLatin1Char('0')); });
    StartUploadSession first("a", 1, "", JabberIdList(), false, "s1");
    StartUploadSession second("b", 1, "", JabberIdList(), true, "s2");
    // Put back right after the two constructions, so later tests get the default source.
    StartUploadSession::setReceiptIdSource(nullptr);
    EXPECT_EQ(first.getTransactionId(), QStringLiteral("desktop-000000000042"));
    EXPECT_EQ(second.getTransactionId(), QStringLiteral("desktop-000000000043"));
    // A new upload opens with a block size of 4096.
    EXPECT_EQ(OpenUpload("s").getBlockSize(), 4096);
    FilestoreList list("saf.velmora.com");
    // getStoredFiles returns a copy, so appending to it leaves the command's list empty.
    auto copy = list.getStoredFiles();
    copy.append(nullptr);
    EXPECT_TRUE(list.getStoredFiles().isEmpty());
}

TEST(PhonebookCommands, SetPhonebookSharesTheEntriesButNotTheList)
{
    auto entry = std::make_shared<object_library::PhonebookEntry>("Ana", "Ruiz");
    PhonebookEntries book{entry};
    SetPhonebook store(book);
    // The command copied the list, so appending to the caller's list leaves it with one entry, and
    // that entry is still the same shared object.
    book.append(std::make_shared<object_library::PhonebookEntry>("Ana", "Ruiz"));
    ASSERT_EQ(store.getPhonebook().size(), 1);
    EXPECT_EQ(store.getPhonebook().first(), entry);
    CheckPhonebookAvailability check;
    // A new availability check starts unavailable with a count of zero.
    EXPECT_FALSE(check.getAvailable());
    EXPECT_EQ(check.getCount(), 0);
}

} // namespace
