// Stored-item, account, roster, room and search records: the values they
// compute and the defaults the storage and translators rely on.
#include "object_library/avatardata.h"
#include "object_library/callhistoryentrydata.h"
#include "object_library/chathistorydata.h"
#include "object_library/chatwindowstatedata.h"
#include "object_library/filestorefiledata.h"
#include "object_library/logindata.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/profiledata.h"
#include "object_library/roomparticipantdata.h"
#include "object_library/rosteritemdata.h"
#include "object_library/searchdata.h"
#include "object_library/sipserverlogindata.h"
#include "object_library/velmoralogindata.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>
#include "testsupport.h"

#include <functional>

using namespace object_library;

namespace {

// One byte sequence and the checksum AvatarData must compute for it.
struct ChecksumCase {
    const char* name;
    // Held as QByteArray so embedded zero bytes are kept; a plain char pointer would stop at the
    // first zero.
    QByteArray data;
    const char* checksum;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }

class AvatarChecksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(AvatarChecksum, IsLowerCaseHexMd5OfTheBytes)
{
    // Only the bytes matter for the checksum; MIME type, size and file name are filler.
    const AvatarData avatar(GetParam().data, "image/png", AvatarData::DEFAULT_HEIGHT, AvatarData::DEFAULT_WIDTH,
                            "a.png");
    EXPECT_EQ(avatar.getChecksum(), QByteArray(GetParam().checksum));
    // Every checksum is 32 characters long whatever the input length, including empty input.
    EXPECT_EQ(avatar.getChecksum().size(), 32);
}

// The binary case passes an explicit length of 6 so the leading zero byte is counted.
INSTANTIATE_TEST_SUITE_P(
    Images, AvatarChecksum,
    ::testing::Values(ChecksumCase{"Empty", QByteArray(), "d41d8cd98f00b204e9800998ecf8427e"},
                      ChecksumCase{"Text", QByteArray("abc"), "900150983cd24fb0d6963f7d28e17f72"},
                      ChecksumCase{"BinaryWithZeroByte", QByteArray("\x00\xff\x89PNG", 6),
                                   "f2eb86ffa0b0a0caf5d8f41a60e6c7df"}),
    [](const ::testing::TestParamInfo<ChecksumCase>& info) { return std::string(info.param.name); });

TEST(AvatarDataTest, BytesAndTypeChangeTogether)
{
    EXPECT_EQ(AvatarData::DEFAULT_WIDTH, 128);
    EXPECT_EQ(AvatarData::DEFAULT_HEIGHT, 128);
    // The constructor takes height before width: 96 is the height and 64 the width.
    AvatarData avatar(QByteArray("abc"), "image/png", 96, 64, "a.png");
    EXPECT_EQ(avatar.getHeight(), 96);
    EXPECT_EQ(avatar.getWidth(), 64);
    // setData replaces bytes and MIME type in one call and recomputes the checksum, which becomes
    // the empty-data value from the table above.
    avatar.setData(QByteArray(), "image/jpeg");
    EXPECT_EQ(avatar.getMime(), QString("image/jpeg"));
    EXPECT_EQ(avatar.getChecksum(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

// One direction and timestamp, and the storage key they must produce for a file named "a.jpg" of
// size 1200.
struct KeyCase {
    const char* name;
    bool received;
    QDateTime timestamp;
    const char* key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FilestoreKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FilestoreKey, DirectionNameStampAndSize)
{
    // Fixed name and size, so only direction and timestamp vary between cases.
    FilestoreFileData item("a.jpg", 1200);
    item.setReceived(GetParam().received);
    item.setTimestamp(GetParam().timestamp);
    EXPECT_EQ(item.getKey(), QString(GetParam().key));
}

// A received key is "R", the name, the stamp to the hour (yyyyMMddhh) and the size, e.g. 05:06:07
// gives "Ra.jpg20100304051200"; sent keys use "S" and keep minutes and seconds; a null stamp
// leaves out the time part.
INSTANTIATE_TEST_SUITE_P(
    Items, FilestoreKey,
    ::testing::Values(
        KeyCase{"ReceivedToTheHour", true, QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)), "Ra.jpg20100304051200"},
        KeyCase{"ReceivedOtherMinutesSameKey", true, QDateTime(QDate(2010, 3, 4), QTime(5, 59, 0)),
                "Ra.jpg20100304051200"},
        KeyCase{"ReceivedAfternoonHours", true, QDateTime(QDate(2010, 3, 4), QTime(17, 0, 0)),
                "Ra.jpg20100304171200"},
        KeyCase{"SentToTheSecond", false, QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)),
                "Sa.jpg201003040506071200"},
        KeyCase{"SentAfternoon", false, QDateTime(QDate(2010, 3, 4), QTime(23, 6, 7)),
                "Sa.jpg201003042306071200"},
        KeyCase{"NoTimestamp", true, QDateTime(), "Ra.jpg1200"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A new item has only a name and size; every other text is null and numbers are zero.
TEST(FilestoreFileDataTest, ConstructionDefaults)
{
    const FilestoreFileData item("a.jpg", 1200);
    EXPECT_EQ(item.getName(), QString("a.jpg"));
    EXPECT_EQ(item.getSize(), 1200);
    for (const QString& text : {item.getHash(), item.getSender(), item.getDescription(), item.getTags(),
                                item.getRecipient(), item.getPath(), item.getNotificationId()})
        EXPECT_TRUE(text.isNull());
    EXPECT_TRUE(item.getDate().isNull());
    EXPECT_TRUE(item.getTimestamp().isNull());
    EXPECT_EQ(item.getDuration(), 0);
    EXPECT_EQ(item.getId(), 0);
    // Items default to received, not sent, and to unread.
    EXPECT_TRUE(item.getReceived());
    EXPECT_FALSE(item.getRead());
    EXPECT_EQ(item.getNotificationType(), NOTIFICATION_TYPE_NONE);
}

// Equality and hashing look only at name and timestamp; size is ignored.
TEST(FilestoreFileDataTest, EqualityAndHashFollowNameAndTimestamp)
{
    const QDateTime stamp(QDate(2010, 3, 4), QTime(5, 6, 7), Qt::UTC);
    auto a = std::make_shared<FilestoreFileData>("a.jpg", 1200);
    // Same name as a but a different size, still equal once the stamps match.
    auto b = std::make_shared<FilestoreFileData>("a.jpg", 99);
    a->setTimestamp(stamp);
    b->setTimestamp(stamp);
    EXPECT_TRUE(*a == *b);
    // One second of difference in the stamp is enough to make them unequal.
    b->setTimestamp(stamp.addSecs(1));
    EXPECT_FALSE(*a == *b);
    b->setTimestamp(stamp);
    auto c = std::make_shared<FilestoreFileData>("b.jpg", 1200);
    c->setTimestamp(stamp);
    EXPECT_FALSE(*a == *c);

    // The hash is the timestamp in seconds since the epoch, so a and b, which share a stamp, share
    // a hash.
    EXPECT_EQ(qHash(a), static_cast<size_t>(stamp.toSecsSinceEpoch()));
    // A null pointer hashes to 0 rather than being dereferenced.
    EXPECT_EQ(qHash(std::shared_ptr<FilestoreFileData>()), 0u);
    // a, b and c are three distinct pointers, and the repeated a is dropped, giving 3.
    QSet<std::shared_ptr<FilestoreFileData>> set{a, b, c, a};
    EXPECT_EQ(set.size(), 3);
}

// One saved chat window position and whether it counts as valid.
struct WindowCase {
    const char* name;
    const char* contact;
    QByteArray geometry;
    // -1 marks a window that is not in any tab window.
    int tabWidgetId;
    int index;
    bool valid;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class ChatWindowState : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ChatWindowState, AloneOrInATabWindow)
{
    const WindowCase& c = GetParam();
    // Valid needs a contact, non-empty geometry, and tab window id and tab index either both -1 or
    // both set.
    EXPECT_EQ(ChatWindowStateData(c.contact, c.geometry, c.tabWidgetId, c.index).isValid(), c.valid);
}

// One of tab window id and index set without the other is invalid, and both null and empty
// geometry are rejected.
INSTANTIATE_TEST_SUITE_P(
    States, ChatWindowState,
    ::testing::Values(WindowCase{"Alone", "a@b", QByteArray("g"), -1, -1, true},
                      WindowCase{"InTabWindow", "a@b", QByteArray("g"), 2, 0, true},
                      WindowCase{"IndexWithoutTabWindow", "a@b", QByteArray("g"), -1, 0, false},
                      WindowCase{"TabWindowWithoutIndex", "a@b", QByteArray("g"), 2, -1, false},
                      WindowCase{"NoContact", "", QByteArray("g"), -1, -1, false},
                      WindowCase{"EmptyGeometry", "a@b", QByteArray(""), 2, 0, false},
                      WindowCase{"NullGeometry", "a@b", QByteArray(), -1, -1, false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST(StoredItems, HistoryCallAndCredentialDefaults)
{
    // These sentinel values are stored as plain numbers, so the test fixes them at -1.
    EXPECT_EQ(ChatHistoryData::INVALID_ID, -1);
    EXPECT_EQ(ChatWindowStateData::NoneTabWidgetId, -1);
    EXPECT_EQ(ChatWindowStateData::NoneIndexInTabWidget, -1);
    // Built with INVALID_ID, so the entry has no storage id yet.
    ChatHistoryData entry("a@b", "hello", QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)),
                          ChatHistoryData::CHAT_MESSAGE_ENTRY, true, ChatHistoryData::INVALID_ID, "n1",
                          NOTIFICATION_STATE_CONFIRMED_BY_SERVICE);
    EXPECT_EQ(entry.getId(), -1);
    // The entry type is compared as a number; CHAT_MESSAGE_ENTRY must stay 3.
    EXPECT_EQ(entry.getMessageType(), 3);
    EXPECT_EQ(entry.getNotificationState(), NOTIFICATION_STATE_CONFIRMED_BY_SERVICE);
    // The notification type is not a constructor argument; it starts as none and changes only
    // through its setter.
    EXPECT_EQ(entry.getNotificationType(), NOTIFICATION_TYPE_NONE);
    entry.setNotificationType(NOTIFICATION_TYPE_REQUEST);
    EXPECT_EQ(entry.getNotificationType(), NOTIFICATION_TYPE_REQUEST);

    const CallHistoryEntryData call(QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)), 65,
                                    CallHistoryEntryData::OUTGOING_CALL, CallHistoryEntryData::OTHER_CALL,
                                    "+4912345@sip.velmora.com", CallHistoryEntryData::CALL_TO_VOICEMAIL);
    // Direction, type and result are also checked as numbers, fixing the enumerator values.
    EXPECT_EQ(call.getDirection(), 1);
    EXPECT_EQ(call.getType(), 1);
    EXPECT_EQ(call.getResult(), 4);
    EXPECT_EQ(call.getDuration(), 65);

    // Default credential records hold null strings, not empty ones.
    const LoginData empty;
    EXPECT_TRUE(empty.getUsername().isNull());
    EXPECT_TRUE(empty.getPassword().isNull());
    const VelmoraLoginData account;
    EXPECT_TRUE(account.getEmail().isNull());
    EXPECT_TRUE(account.getFullName().isNull());
    // A non-ASCII password is kept exactly as given.
    const VelmoraLoginData filled("user", "pässwörd", "u@example.org", "User Name");
    EXPECT_EQ(filled.getPassword(), QString("pässwörd"));
    EXPECT_EQ(filled.getFullName(), QString("User Name"));
    const SipServerLoginData sip("sipuser", "secret");
    EXPECT_EQ(sip.getUsername(), QString("sipuser"));
    const PhoneNumberSettings phone("DE", "+4912345");
    EXPECT_EQ(phone.getCountry(), QString("DE"));
    EXPECT_EQ(phone.getPhoneNumber(), QString("+4912345"));
}

TEST(ProfileDataTest, ReadingAbsentFieldsAddsNothing)
{
    // Fields are stored by key; a later set for the same key overwrites the earlier one.
    ProfileData profile;
    profile.setField("nickname", "first");
    profile.setField("nickname", "second");
    // An empty value is still stored as a field.
    profile.setField("city", "");
    // Reading a missing field returns a null string without adding it to the map.
    EXPECT_TRUE(profile.getField("country").isNull());
    // Two keys remain: "nickname", written twice, and "city".
    EXPECT_EQ(profile.getFieldsMap().size(), 2);
    EXPECT_EQ(profile.getField("nickname"), QString("second"));
    EXPECT_TRUE(profile.getFieldsMap().contains("city"));
    // Keys come back in sorted order, so "city" comes before "nickname".
    EXPECT_EQ(profile.getFieldsMap().firstKey(), QString("city"));
}

TEST(RosterItemDataTest, OnlyGivenFieldsAreMarked)
{
    // A new item has only its contact address; none of the optional fields is marked as given.
    RosterItemData item(std::make_shared<JabberId>("a@b"));
    EXPECT_FALSE(item.isNicknameGiven() || item.isGroupsGiven() || item.isSubscriptionGiven() || item.isAskGiven());
    EXPECT_TRUE(item.getNickname().isNull());
    item.setNickname("Anna");
    EXPECT_TRUE(item.isNicknameGiven());
    EXPECT_FALSE(item.isGroupsGiven() || item.isSubscriptionGiven() || item.isAskGiven());
    // Setting an empty subscription still marks it as given.
    item.setSubscription("");
    EXPECT_TRUE(item.isSubscriptionGiven());
    item.setGroups({"Friends", "Work"});
    EXPECT_EQ(item.getGroups(), (QList<QString>{"Friends", "Work"}));
    // Replacing the contact address marks none of the optional fields.
    item.setContactJid(std::make_shared<JabberId>("c@d"));
    EXPECT_FALSE(item.isAskGiven());
    EXPECT_EQ(item.getContactJid()->getBareJabberId(), QString("c@d"));
}

// Role and affiliation texts, the values they parse to and the log line expected.
struct ParticipantCase {
    const char* name;
    const char* role;
    const char* affiliation;
    int roleValue;
    int affiliationValue;
    const char* log;
};

void PrintTo(const ParticipantCase& c, std::ostream* os) { *os << c.name; }

class RoomParticipant : public ::testing::TestWithParam<ParticipantCase> {};

TEST_P(RoomParticipant, FromPresenceTexts)
{
    const ParticipantCase& c = GetParam();
    // Both texts are parsed independently; an unknown text gives that field's none value.
    const RoomParticipantData participant{QString(c.role), QString(c.affiliation)};
    EXPECT_EQ(participant.getRole().getValue(), c.roleValue);
    EXPECT_EQ(participant.getAffiliation().getValue(), c.affiliationValue);
    EXPECT_EQ(participant.toString(), QString(c.log));
}

// Parsing is exact and case-sensitive: role texts map moderator 0, visitor 2 and none 3,
// affiliation texts owner 0, outcast 3 and none 4; swapped or differently cased texts give none
// for both.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoomParticipant,
    ::testing::Values(
        ParticipantCase{"ModeratorOwner", "moderator", "owner", 0, 0, "[role]: moderator - [affiliation]: owner\n"},
        ParticipantCase{"VisitorOutcast", "visitor", "outcast", 2, 3, "[role]: visitor - [affiliation]: outcast\n"},
        ParticipantCase{"SwappedTexts", "admin", "moderator", 3, 4, "[role]: none - [affiliation]: none\n"},
        ParticipantCase{"OtherCase", "Moderator", "OWNER", 3, 4, "[role]: none - [affiliation]: none\n"},
        ParticipantCase{"Empty", "", "", 3, 4, "[role]: none - [affiliation]: none\n"}),
    [](const ::testing::TestParamInfo<ParticipantCase>& info) { return std::string(info.param.name); });

TEST(RoomParticipantDataTest, RoleOutsideTheTableLogsAsUnknown)
{
    // Built from enum values directly, skipping the text parsing.
    RoomParticipantData participant{RoleEnum(ROLE_PARTICIPANT), AffiliationEnum(AFFILIATION_MEMBER)};
    EXPECT_EQ(participant.toString(), QString("[role]: participant - [affiliation]: member\n"));
    // 9 is outside the role values the log table knows, so the log prints "Unknown role" rather
    // than "none".
    participant.setRole(RoleEnum(static_cast<Role>(9)));
    EXPECT_EQ(participant.toString(), QString("[role]: Unknown role - [affiliation]: member\n"));
}

// A change to a fresh search request and whether paging must then be used.
struct PagingCase {
    const char* name;
    std::function<void(SearchRequestData&)> change;
    bool usesRsm;
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class SearchPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(SearchPaging, UsesResultSetManagement)
{
    SearchRequestData request;
    GetParam().change(request);
    // Paging is used when a page size above zero or a non-empty before or after item is set.
    EXPECT_EQ(request.usesRSM(), GetParam().usesRsm);
}

// An empty before item does not turn paging on, and setting max back to 0 turns it off again.
INSTANTIATE_TEST_SUITE_P(
    Requests, SearchPaging,
    ::testing::Values(PagingCase{"New", [](SearchRequestData&) {}, false},
                      PagingCase{"PageSize", [](SearchRequestData& r) { r.setMax(20); }, true},
                      PagingCase{"EmptyBefore", [](SearchRequestData& r) { r.setBefore(""); }, false},
                      PagingCase{"PreviousPage",
                                 [](SearchRequestData& r) {
                                     // Max 0 and empty after do not count, but the non-empty
                                     // before item does, so paging is on.
                                     r.setMax(0);
                                     r.setAfter("");
                                     r.setBefore("item-1");
                                 },
                                 true},
                      PagingCase{"NextPage", [](SearchRequestData& r) { r.setAfter("item-9"); }, true},
                      PagingCase{"PageSizeBackToZero",
                                 [](SearchRequestData& r) {
                                     r.setMax(20);
                                     r.setMax(0);
                                 },
                                 false}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

// A new request has no paging, no criteria and form type "submit"; new results are empty with
// count and index 0.
TEST(SearchRecords, Defaults)
{
    const SearchRequestData request;
    EXPECT_TRUE(request.getBefore().isNull());
    EXPECT_TRUE(request.getAfter().isNull());
    EXPECT_EQ(request.getMax(), 0);
    EXPECT_TRUE(request.getCriteria().isEmpty());
    EXPECT_EQ(request.getXtype(), QString("submit"));
    EXPECT_TRUE(request.getFormType().isNull());
    const SearchResultsData results;
    EXPECT_EQ(results.getCount(), 0);
    EXPECT_EQ(results.getIndex(), 0);
    EXPECT_TRUE(results.getResults().isEmpty());
    EXPECT_TRUE(results.getReportedFields().isEmpty());

    // Either travels through the one base pointer and narrows back.
    std::shared_ptr<ObjectData> carried = std::make_shared<SearchResultsData>();
    // Results and requests share the ObjectData base, and a dynamic cast recovers only the real
    // type.
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchResultsData>(carried));
    EXPECT_FALSE(std::dynamic_pointer_cast<SearchRequestData>(carried));
}

TEST(SearchRecords, HitFields)
{
    SearchResultData hit;
    // A second addField for the same key replaces the first value.
    hit.addField("nick", "first");
    hit.addField("nick", "second");
    EXPECT_EQ(hit.getField("nick"), QString("second"));
    // A missing field reads as an empty string.
    EXPECT_TRUE(hit.getField("email").isEmpty());
    EXPECT_EQ(hit.getFields().size(), 1);
    // removeField returns how many entries it removed: 0 for a missing key, 1 for a present one.
    EXPECT_EQ(hit.removeField("email"), 0);
    EXPECT_EQ(hit.removeField("nick"), 1);
    EXPECT_TRUE(hit.getFields().isEmpty());

    // Label, variable name, field type and value; lookups use the variable name "nick", not the
    // label.
    const SearchFilterData criterion("Nickname", "nick", "text-single", "anna");
    EXPECT_EQ(criterion.getVar(), QString("nick"));
    EXPECT_EQ(criterion.getValue(), QString("anna"));
    SearchRequestData request;
    // Criteria are held as shared pointers, so the filter is copied into one.
    request.setCriteria({std::make_shared<SearchFilterData>(criterion)});
    EXPECT_EQ(request.getCriteria().size(), 1);
}

} // namespace
