// The answers of the avatar, avatar-service, phone-book and version
// components read into their transactions, error answers included; the
// avatar service's notice of a changed own picture; and the in-band
// transfer translator's replies and outgoing requests.
#include "../../roster_presence/tests/stanzatesting.h"

#include "command_library/avatarcommands.h"
#include "command_library/filestorecommands.h"
#include "command_library/phonebookcommands.h"
#include "command_library/sessioncommands.h"
#include "ibb/transfersession.h"
#include "media_translators/avatartranslators.h"
#include "media_translators/checkversiontranslator.h"
#include "ibb/ibbtranslator.h"
#include "ibb/transfermanager.h"
#include "media_translators/phonebooktranslators.h"
#include "media_translators/velmoraavatartranslators.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"

#include <QTemporaryDir>

#include <functional>

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::PhonebookEntry;
using object_library::PhonebookNumber;

namespace {

// Shorthand for a shared JabberId parsed from text.
std::shared_ptr<JabberId> jid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// First and last name are fixed to N and M, so in describe's text only guid and numbers show what
// an answer changed.
std::shared_ptr<PhonebookEntry> entry(const QString& guid, const QString& luid)
{
    auto made = std::make_shared<PhonebookEntry>("N", "M");
    made->setGuid(guid);
    made->setLuid(luid);
    return made;
}

// Flattens an entry to guid|first|last|numbers, each number written as type:number and joined by
// commas; the luid is left out. For example, guid g1 for Ann Lee with numbers 1 of type 24 and 2
// of type 0 gives g1|Ann|Lee|24:1,0:2.
QString describe(const std::shared_ptr<PhonebookEntry>& entry)
{
    QStringList numbers;
    for (const auto& number : entry->getPhonebookNumbers())
        numbers << QStringLiteral("%1:%2").arg(number->getPhoneType()).arg(number->getPhoneNumber());
    return QStringLiteral("%1|%2|%3|%4").arg(entry->getGuid(), entry->getFirstName(), entry->getLastName(),
                                              numbers.join(','));
}

// What an answer leaves in its transaction, as one text.
struct AnswerCase {
    // Row name, used by PrintTo and as the gtest parameter name, so it must be a valid test name.
    const char* name;
    // Builds a fresh request for each run, so every run has its own transaction id to put into the
    // answer.
    std::function<std::shared_ptr<Transaction>()> make;
    // One of the use<T> instances, giving a new translator of the row's type.
    std::shared_ptr<translator::TranslatorBase> (*translator)();
    QString answer;  // "{id}" stands for the transaction id
    // The result translateResult must return for this answer.
    Transaction::TransactionResult result;
    // Turns the request, as the translator left it, into the text that is compared with expected.
    std::function<QString(const std::shared_ptr<Transaction>&)> read;
    QString expected;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const AnswerCase& row, std::ostream* os)
{
    *os << row.name;
}

class Answers : public SignedInTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// Checks both the returned result and what the translator left on the request, since the result
// alone would not show a field that was written, skipped or kept.
TEST_P(Answers, FillTheTransaction)
{
    const AnswerCase& row = GetParam();
    const auto request = row.make();
    QString answer = row.answer;
    // replace works on the local copy, so the shared row text keeps its placeholder; the answer
    // then carries the id of this run's request.
    const auto reply = stanzaFrom(answer.replace(QStringLiteral("{id}"), request->getTransactionId()));
    EXPECT_EQ(row.translator()->translateResult(request, reply), row.result);
    EXPECT_EQ(row.read(request), row.expected);
}

// Gives one plain function per translator type, which fits the function-pointer field of
// AnswerCase.
template <typename T>
std::shared_ptr<translator::TranslatorBase> use()
{
    return std::make_shared<T>();
}

// Mime and picture data as hex, joined by |. For an answer without a photo the reader shows a lone
// |, and a photo without TYPE shows nothing before the bar.
QString photoOf(const std::shared_ptr<Transaction>& request)
{
    const auto avatar = std::dynamic_pointer_cast<AvatarRequest>(request)->getAvatarData();
    return avatar->getMime() + QLatin1Char('|') + QString::fromLatin1(avatar->getData().toHex());
}

// The vCard's elements other than the photos, as serialized XML; the VCardAbsentKeepsNothing row
// shows an empty string when the answer has no vCard.
QString otherVCardElementsOf(const std::shared_ptr<Transaction>& request)
{
    return std::dynamic_pointer_cast<AvatarRequest>(request)->getOtherVCardElements();
}

// none when no error was stored; otherwise the error condition's description and the code, joined
// by |, such as item-not-found|404 for ERROR_ANSWER.
QString errorOf(const std::shared_ptr<Transaction>& request)
{
    const auto error = request->getError();
    return error ? error->getCondition().getDescription() + QLatin1Char('|') + error->getCode() : QString("none");
}

// Server MD5 and sid joined by |, so an answer without sid reads as the MD5 followed by a bare
// bar.
QString serviceAnswerOf(const std::shared_ptr<Transaction>& request)
{
    const auto query = std::dynamic_pointer_cast<GetVelmoraAvatar>(request);
    return query->getServerMD5() + QLatin1Char('|') + query->getSid();
}

// The stored upload address, empty when no uploadurl was accepted.
QString urlOf(const std::shared_ptr<Transaction>& request)
{
    return std::dynamic_pointer_cast<GetAvatarUploadURL>(request)->getUrl();
}

// Every entry of the request's phone book, each as describe gives it, joined by semicolons in
// order.
QString entriesOf(const std::shared_ptr<Transaction>& request)
{
    QStringList entries;
    for (const auto& entry : std::dynamic_pointer_cast<PhonebookRequest>(request)->getPhonebook())
        entries << describe(entry);
    return entries.join(QLatin1Char(';'));
}

// The guid on the request's own entry after the answer. The rows show it taking the first answer
// entry's guid, and keeping its own when the answer names another luid.
QString mergedOf(const std::shared_ptr<Transaction>& request)
{
    return std::dynamic_pointer_cast<PhoneEntryRequest>(request)->getEntry()->getGuid();
}

// available as 1 or 0 and the count, joined by |; 0|0 means neither was read.
QString availabilityOf(const std::shared_ptr<Transaction>& request)
{
    const auto check = std::dynamic_pointer_cast<CheckPhonebookAvailability>(request);
    return QStringLiteral("%1|%2").arg(check->getAvailable()).arg(check->getCount());
}

// The stored version text; child elements are flattened into their text, and entities are decoded.
QString versionOf(const std::shared_ptr<Transaction>& request)
{
    return std::dynamic_pointer_cast<CheckVersion>(request)->getVersionXML();
}

std::shared_ptr<Transaction> getAvatar()
{
    // A vCard request for a contact's bare JID.
    return std::make_shared<GetAvatar>(jid("bob@velmora.test"), false);
}

std::shared_ptr<Transaction> serviceQuery()
{
    // Starts with held as the MD5 already known, so a row can show whether the answer replaced it.
    return std::make_shared<GetVelmoraAvatar>(jid("bob@velmora.test"), "held");
}

std::shared_ptr<Transaction> uploadQuery()
{
    // Built from the command type constant.
    return std::make_shared<GetAvatarUploadURL>(GET_AVATAR_UPLOAD_URL);
}

// Four entries: guid old with luid 1, guid kept with no luid, no guid with luid 2, and guid x that
// shares luid 1, so one answer entry can reach two stored ones.
std::shared_ptr<Transaction> store()
{
    return std::make_shared<SetPhonebook>(
        PhonebookEntries{entry("old", "1"), entry("kept", QString()), entry(QString(), "2"), entry("x", "1")});
}

// A type error answer with code 404 and the item-not-found condition, shared by every row that
// tests a refusal.
const QString ERROR_ANSWER = "<iq type='error' id='{id}'><error type='cancel' code='404'><item-not-found "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>";

// Rows pin down edge cases: a PHOTO outside the vCard is taken before the one inside it; the other
// vCard elements are kept, photos removed; number types that do not read as an in-range integer
// become 0; a merge reads only the first entry; two version elements store nothing. The name
// lambda at the end turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    MediaTranslators, Answers,
    ::testing::Values(
        AnswerCase{"VCardPhoto", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'><vCard xmlns='vcard-temp'><PHOTO><TYPE>image/png</TYPE>"
                   "<BINVAL>AQL/\n  AAA=</BINVAL></PHOTO></vCard></iq>",
                   Transaction::TRANSACTION_SUCCESS, photoOf, "image/png|0102ff0000"},
        AnswerCase{"VCardFirstOfTwoPhotosOutsideTheVCard", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'><PHOTO><TYPE>image/gif</TYPE><BINVAL>AA==</BINVAL></PHOTO>"
                   "<vCard xmlns='vcard-temp'><PHOTO><TYPE>image/png</TYPE><BINVAL>AQ==</BINVAL></PHOTO></vCard></iq>",
                   Transaction::TRANSACTION_SUCCESS, photoOf, "image/gif|00"},
        AnswerCase{"VCardWithoutPhoto", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'><vCard xmlns='vcard-temp'><FN>Bob</FN></vCard></iq>",
                   Transaction::TRANSACTION_SUCCESS, photoOf, "|"},
        AnswerCase{"VCardPhotoWithoutType", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'><vCard xmlns='vcard-temp'><PHOTO><BINVAL>AQ==</BINVAL></PHOTO>"
                   "</vCard></iq>",
                   Transaction::TRANSACTION_SUCCESS, photoOf, "|01"},
        AnswerCase{"VCardKeepsItsOtherElementsWithoutThePhotos", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'><vCard xmlns='vcard-temp'><FN>Bob &amp; Co</FN><PHOTO><TYPE>image/png"
                   "</TYPE><BINVAL>AQ==</BINVAL></PHOTO><NICKNAME>B</NICKNAME><PHOTO><BINVAL>AA==</BINVAL></PHOTO>"
                   "</vCard></iq>",
                   Transaction::TRANSACTION_SUCCESS, otherVCardElementsOf,
                   "<vCard xmlns=\"vcard-temp\"><FN>Bob &amp; Co</FN><NICKNAME>B</NICKNAME></vCard>"},
        AnswerCase{"VCardAbsentKeepsNothing", getAvatar, use<translator::GetAvatarTranslator>,
                   "<iq type='result' id='{id}'/>", Transaction::TRANSACTION_SUCCESS, otherVCardElementsOf, ""},
        AnswerCase{"VCardError", getAvatar, use<translator::GetAvatarTranslator>, ERROR_ANSWER,
                   Transaction::TRANSACTION_ERROR, errorOf, "item-not-found|404"},
        AnswerCase{"VCardStoreAccepted",
                   [] {
                       // A 1 by 1 image/png picture stored with a null second argument; only
                       // whether an error got stored is read.
                       return std::make_shared<SetAvatar>(
                           std::make_shared<object_library::AvatarData>("x", "image/png", 1, 1, QString()), nullptr);
                   },
                   use<translator::SetAvatarTranslator>, "<iq type='result' id='{id}'/>",
                   Transaction::TRANSACTION_SUCCESS, errorOf, "none"},
        AnswerCase{"VCardStoreRefused",
                   [] {
                       // The same request answered by ERROR_ANSWER, whose condition and code must
                       // end up on it.
                       return std::make_shared<SetAvatar>(
                           std::make_shared<object_library::AvatarData>("x", "image/png", 1, 1, QString()), nullptr);
                   },
                   use<translator::SetAvatarTranslator>, ERROR_ANSWER, Transaction::TRANSACTION_ERROR, errorOf,
                   "item-not-found|404"},
        AnswerCase{"ServiceAnswerWithMd5AndSid", serviceQuery, use<translator::GetVelmoraAvatarTranslator>,
                   "<iq type='result' id='{id}'><avatar xmlns='velmora:avatar' md5='m1' sid='s1'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, serviceAnswerOf, "m1|s1"},
        AnswerCase{"ServiceAnswerWithoutSid", serviceQuery, use<translator::GetVelmoraAvatarTranslator>,
                   "<iq type='result' id='{id}'><avatar xmlns='velmora:avatar' md5='m1'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, serviceAnswerOf, "m1|"},
        AnswerCase{"ServiceAnswerInTwoElements", serviceQuery, use<translator::GetVelmoraAvatarTranslator>,
                   "<iq type='result' id='{id}'><avatar xmlns='velmora:avatar' sid='s2'/><avatar "
                   "xmlns='velmora:avatar' md5='m2'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, serviceAnswerOf, "m2|s2"},
        AnswerCase{"ServiceErrorKeepsTheHeldMd5", serviceQuery, use<translator::GetVelmoraAvatarTranslator>,
                   ERROR_ANSWER, Transaction::TRANSACTION_ERROR, serviceAnswerOf, "held|"},
        AnswerCase{"UploadAddressTrimmed", uploadQuery, use<translator::HttpAvatarUploadURLTranslator>,
                   "<iq type='result' id='{id}'><uploadurl xmlns='velmora:avatar'/><uploadurl "
                   "xmlns='velmora:avatar'>  https://u:p@avatar.velmora.test/up?t=1  </uploadurl></iq>",
                   Transaction::TRANSACTION_SUCCESS, urlOf, "https://u:p@avatar.velmora.test/up?t=1"},
        AnswerCase{"UploadAddressWithAnErrorCode", uploadQuery, use<translator::HttpAvatarUploadURLTranslator>,
                   "<iq type='result' id='{id}'><error code='500'/><uploadurl>https://a/</uploadurl></iq>",
                   Transaction::TRANSACTION_ERROR, urlOf, ""},
        AnswerCase{"UploadAddressMissing", uploadQuery, use<translator::HttpAvatarUploadURLTranslator>,
                   "<iq type='result' id='{id}'/>", Transaction::TRANSACTION_ERROR, urlOf, ""},
        AnswerCase{"PhonebookFetched", [] { return std::make_shared<GetPhonebook>(); },
                   use<translator::GetPhonebookTranslator>,
                   "<iq type='result' id='{id}'><phonebook xmlns='velmora:phonebook'><entry guid='g1'><firstname>"
                   "Ann</firstname><lastname>Lee</lastname><number type='24'>1</number><number>2</number>"
                   "<number type='word'>3</number><number type='4294967296'>4</number><number type='136'>5"
                   "</number></entry><entry><lastname>Solo</lastname></entry></phonebook></iq>",
                   Transaction::TRANSACTION_SUCCESS, entriesOf, "g1|Ann|Lee|24:1,0:2,0:3,0:4,136:5;||Solo|"},
        AnswerCase{"PhonebookEmpty", [] { return std::make_shared<GetPhonebook>(); },
                   use<translator::GetPhonebookTranslator>,
                   "<iq type='result' id='{id}'><phonebook xmlns='velmora:phonebook'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, entriesOf, ""},
        AnswerCase{"PhonebookFetchRefused", [] { return std::make_shared<GetPhonebook>(); },
                   use<translator::GetPhonebookTranslator>, ERROR_ANSWER, Transaction::TRANSACTION_ERROR, entriesOf,
                   ""},
        // Guids pair by a non-empty luid only: an answer entry without one
        // changes nothing; one without guid empties the guid it names.
        AnswerCase{"PhonebookStorePairsByLuid", store, use<translator::SetPhonebookTranslator>,
                   "<iq type='result' id='{id}'><phonebook xmlns='velmora:phonebook'><entry guid='new' luid='1'/>"
                   "<entry guid='wrong'/><entry luid='2'/><entry guid='none' luid='9'/></phonebook></iq>",
                   Transaction::TRANSACTION_SUCCESS, entriesOf, "new|N|M|;kept|N|M|;|N|M|;new|N|M|"},
        AnswerCase{"PhonebookMergeReadsTheFirstEntry",
                   [] { return std::make_shared<UpdatePhoneEntry>(entry(QString(), "5")); },
                   use<translator::UpdatePhoneEntryTranslator>,
                   "<iq type='result' id='{id}'><phonebook xmlns='velmora:phonebook#merge'><entry guid='g5' "
                   "luid='5'/><entry guid='g6' luid='5'/></phonebook></iq>",
                   Transaction::TRANSACTION_SUCCESS, mergedOf, "g5"},
        AnswerCase{"PhonebookMergeOfAnotherLuid",
                   [] { return std::make_shared<UpdatePhoneEntry>(entry("kept", "5")); },
                   use<translator::UpdatePhoneEntryTranslator>,
                   "<iq type='result' id='{id}'><phonebook><entry guid='g6' luid='6'/></phonebook></iq>",
                   Transaction::TRANSACTION_SUCCESS, mergedOf, "kept"},
        AnswerCase{"PhonebookDelete", [] { return std::make_shared<DeletePhoneEntry>(entry("g", "")); },
                   use<translator::DeletePhoneEntryTranslator>, "<iq type='result' id='{id}'/>",
                   Transaction::TRANSACTION_SUCCESS, mergedOf, "g"},
        AnswerCase{"PhonebookAvailable", [] { return std::make_shared<CheckPhonebookAvailability>(); },
                   use<translator::CheckPhonebookAvailabilityTranslator>,
                   "<iq type='result' id='{id}'><phonebookcheck xmlns='velmora:phonebook'><available>true"
                   "</available><count>12</count></phonebookcheck></iq>",
                   Transaction::TRANSACTION_SUCCESS, availabilityOf, "1|12"},
        AnswerCase{"PhonebookAvailabilityIsExact", [] { return std::make_shared<CheckPhonebookAvailability>(); },
                   use<translator::CheckPhonebookAvailabilityTranslator>,
                   "<iq type='result' id='{id}'><available> true </available></iq>",
                   Transaction::TRANSACTION_SUCCESS, availabilityOf, "0|0"},
        AnswerCase{"VersionStored", [] { return std::make_shared<CheckVersion>("m", "b", "r"); },
                   use<translator::CheckVersionTranslator>,
                   "<iq type='result' id='{id}'><vm><version>1.8 <b>beta</b> &amp; more</version></vm></iq>",
                   Transaction::TRANSACTION_SUCCESS, versionOf, "1.8 beta & more"},
        AnswerCase{"TwoVersionsStoreNothing", [] { return std::make_shared<CheckVersion>("m", "b", "r"); },
                   use<translator::CheckVersionTranslator>,
                   "<iq type='result' id='{id}'><version>1</version><vm><version>2</version></vm></iq>",
                   Transaction::TRANSACTION_SUCCESS, versionOf, ""},
        AnswerCase{"VersionRefused", [] { return std::make_shared<CheckVersion>("m", "b", "r"); },
                   use<translator::CheckVersionTranslator>, ERROR_ANSWER, Transaction::TRANSACTION_ERROR, errorOf,
                   "item-not-found|404"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The avatar service's notice that the user's own picture changed.
struct NoticeCase {
    // Row name, reused as the gtest parameter name.
    const char* name;
    // The incoming message as XML text, parsed by stanzaFrom.
    QString message;
    QString md5;  // empty: no command
};

// Prints a failing row by name only.
void PrintTo(const NoticeCase& row, std::ostream* os)
{
    *os << row.name;
}

// Runs under SignedInTest. The rows that are refused for their recipient show that the signed-in
// account is the one the accepted rows address, with or without a resource.
class Notice : public SignedInTest, public ::testing::WithParamInterface<NoticeCase>
{
};

// Feeds each message through the notice translator. An empty md5 in the row expects no command;
// any other value expects exactly that MD5 and the service's domain as sender.
TEST_P(Notice, IsTakenOnlyFromTheServiceForTheUser)
{
    translator::CurrentUserAvatarChangedCommandTranslator translator;
    const auto command = std::dynamic_pointer_cast<CurrentUserAvatarChangedCommand>(
        translator.translateXmppStanza(CURRENTUSER_AVATAR_CHANGED, stanzaFrom(GetParam().message)));
    // An empty expected MD5 doubles as the no-command marker, so no row could expect a command
    // with an empty hash; the translator refuses one anyway.
    if (GetParam().md5.isEmpty()) {
        EXPECT_FALSE(command);
        return;
    }
    ASSERT_TRUE(command);
    EXPECT_EQ(command->getMd5(), GetParam().md5);
    // The sender's domain is checked rather than the full JID, since the ToTheBareAccount row
    // sends from the service with a resource.
    EXPECT_EQ(command->getFromJid()->getDomain(), "avatar.velmora.test");
}

// Each row changes one thing from an accepted notice: the sender's domain, the recipient's
// account, the md5 value, how deep the avatar element sits, or whether from is present at all.
INSTANTIATE_TEST_SUITE_P(
    MediaTranslators, Notice,
    ::testing::Values(
        NoticeCase{"FromTheService", "<message from='avatar.velmora.test' to='alice@velmora.test/desk'><avatar "
                                     "xmlns='velmora:avatar' md5=' m1'/></message>",
                   " m1"},
        NoticeCase{"ToTheBareAccount", "<message from='avatar.velmora.test/r' to='alice@velmora.test'><avatar "
                                       "xmlns='velmora:avatar' md5='m2'/></message>",
                   "m2"},
        NoticeCase{"FromTheServerDomain", "<message from='velmora.test' to='alice@velmora.test/desk'><avatar "
                                          "xmlns='velmora:avatar' md5='m3'/></message>",
                   ""},
        NoticeCase{"FromAnotherServicesDomain", "<message from='avatar.evil.test' to='alice@velmora.test/desk'>"
                                                "<avatar xmlns='velmora:avatar' md5='m3'/></message>",
                   ""},
        NoticeCase{"ToAnotherUser", "<message from='avatar.velmora.test' to='carol@velmora.test'><avatar "
                                    "xmlns='velmora:avatar' md5='m4'/></message>",
                   ""},
        NoticeCase{"EmptyMd5", "<message from='avatar.velmora.test' to='alice@velmora.test'><avatar "
                               "xmlns='velmora:avatar' md5=''/></message>",
                   ""},
        NoticeCase{"AvatarTooDeep", "<message from='avatar.velmora.test' to='alice@velmora.test'><x><avatar "
                                    "xmlns='velmora:avatar' md5='m5'/></x></message>",
                   ""},
        NoticeCase{"WithoutSender", "<message to='alice@velmora.test'><avatar xmlns='velmora:avatar' md5='m6'/>"
                                    "</message>",
                   ""}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// The in-band transfer translator's replies to a peer's requests.
struct ReplyCase {
    // Row name, reused as the gtest parameter name.
    const char* name;
    // The kind of request this reply answers; an accepted offer is the only success that carries
    // the stream-method form back.
    IBBCommand::SubCommands answered;
    // The error code put on the reply, 0 for a success reply; it is cast to
    // IBBCommand::ErrorCodes.
    int code;
    // Cast to ErrorType, -1 when not set; in the expected output, 0 comes out as cancel, 2 as
    // modify and 4 as wait.
    int type;
    // Cast to ErrorCondition, -1 when not set; the rows with -1 show what the code alone produces.
    int condition;
    // The whole stanza the reply must translate to.
    QString expected;
};

// Prints a failing row by name only.
void PrintTo(const ReplyCase& row, std::ostream* os)
{
    *os << row.name;
}

class IbbReply : public SignedInTest, public ::testing::WithParamInterface<ReplyCase>
{
};

// Builds a reply with id r1 addressed to the service domain, fills in the answered request kind
// and the error fields from the row, and compares the translated stanza with the expected XML.
TEST_P(IbbReply, NamesItsCondition)
{
    const ReplyCase& row = GetParam();
    // The string constructor makes a reply with the id r1 that REPLY_HEAD expects.
    auto reply = std::make_shared<IBBCommand>(QStringLiteral("r1"));
    reply->setToJid(jid("avatar.velmora.test"));
    reply->setAnsweredSubCommand(row.answered);
    reply->setErrorCode(static_cast<IBBCommand::ErrorCodes>(row.code));
    reply->setErrorType(static_cast<ErrorType>(row.type));
    reply->setErrorCondition(static_cast<ErrorCondition>(row.condition));
    translator::IBBTranslator translator;
    EXPECT_TRUE(producesXml(translator.translateCommand(reply), row.expected));
}

// Shared start of every expected reply: from the signed-in resource, to the service domain, with
// id r1; each row adds the type and the body.
const QString REPLY_HEAD = "<iq from='alice@velmora.test/desk' to='avatar.velmora.test' id='r1' ";

// LegacyCodeOnly shows a known code with no condition gaining the condition that matches its code,
// while UnknownCode gets an error element with no condition at all. A bad offer carries an extra
// condition in the stream-initiation namespace next to bad-request.
INSTANTIATE_TEST_SUITE_P(
    MediaTranslators, IbbReply,
    ::testing::Values(
        ReplyCase{"AcceptedOffer", IBBCommand::INITIATE_STREAM, 0, -1, -1,
                  REPLY_HEAD + "type='result'><si xmlns='http://jabber.org/protocol/si'><feature "
                               "xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
                               "type='submit'><field var='stream-method'><value>http://jabber.org/protocol/ibb"
                               "</value></field></x></feature></si></iq>"},
        ReplyCase{"AcceptedBlock", IBBCommand::DATA_STREAM, 0, -1, -1, REPLY_HEAD + "type='result'/>"},
        ReplyCase{"OfferWithoutTheMethod", IBBCommand::INITIATE_STREAM, 400, 0, 0,
                  REPLY_HEAD + "type='error'><error type='cancel' code='400'><bad-request "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><no-valid-streams "
                               "xmlns='http://jabber.org/protocol/si'/></error></iq>"},
        ReplyCase{"OfferOfAnUnreadableSize", IBBCommand::INITIATE_STREAM, 400, 2, 0,
                  REPLY_HEAD + "type='error'><error type='modify' code='400'><bad-request "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><bad-profile "
                               "xmlns='http://jabber.org/protocol/si'/></error></iq>"},
        ReplyCase{"UnsolicitedOffer", IBBCommand::INITIATE_STREAM, 403, 0, 3,
                  REPLY_HEAD + "type='error'><error type='cancel' code='403'><forbidden "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"},
        ReplyCase{"BlockOutOfSequence", IBBCommand::DATA_STREAM, 400, 4, 21,
                  REPLY_HEAD + "type='error'><error type='wait' code='400'><unexpected-request "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"},
        ReplyCase{"LegacyCodeOnly", IBBCommand::REPLY, 501, 0, -1,
                  REPLY_HEAD + "type='error'><error type='cancel' code='501'><feature-not-implemented "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"},
        ReplyCase{"UnknownCode", IBBCommand::REPLY, 418, 2, -1,
                  REPLY_HEAD + "type='error'><error type='modify' code='418'/></iq>"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Fixture that writes a file into a temporary folder and sends it through the in-band transfer
// translator, one sub-command at a time.
class IbbRequests : public SignedInTest
{
protected:
    // Writes size bytes of z to a file whose name has an ampersand, so the offer must escape it.
    // It then opens a WRITE session on that file with the given block size, mime type x/y, and a
    // sid that contains a quote, which the expected XML must quote with double quotes.
    std::shared_ptr<ibb::TransferSession> sending(int size, int blockSize)
    {
        EXPECT_TRUE(folder.isValid());
        QFile file(folder.filePath("a&b.bin"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'z'));
        file.close();
        auto session = std::make_shared<ibb::TransferSession>(QString(), ibb::TransferSession::WRITE, "sid'1",
                                                              folder.path(), blockSize, 0, "a&b.bin", "x/y");
        // The session's peer is the same JID every step addresses.
        session->setTo(jid("bob@velmora.test/phone"));
        return session;
    }
    // Wraps a sub-command for the session, addressed to the session's peer; the third argument is
    // left null.
    std::shared_ptr<IBBCommand> step(IBBCommand::SubCommands sub, const std::shared_ptr<ibb::TransferSession>& session)
    {
        return std::make_shared<IBBCommand>(sub, session, nullptr, jid("bob@velmora.test/phone"));
    }
    // The folder lives as long as the fixture, so the written file outlasts every session made in
    // a test.
    QTemporaryDir folder;
    translator::IBBTranslator translator;
};

// Walks a whole outgoing transfer: offer, open, three data blocks and close, each stanza sent from
// the signed-in resource to the peer.
TEST_F(IbbRequests, OfferOpenBlocksAndCloseOfTheClientsOwnStream)
{
    const auto session = sending(10000, 4096);
    auto offer = step(IBBCommand::INITIATE_STREAM, session);
    // %1 takes each step's own transaction id, because every step is a new command.
    const QString head = "<iq type='set' from='alice@velmora.test/desk' to='bob@velmora.test/phone' id='%1'>";
    EXPECT_TRUE(producesXml(
        translator.translateCommand(offer),
        head.arg(offer->getTransactionId())
            + "<si xmlns='http://jabber.org/protocol/si' profile='http://jabber.org/protocol/si/profile/"
              "file-transfer' mime-type='x/y' id=\"sid'1\"><file xmlns='http://jabber.org/protocol/si/profile/"
              "file-transfer' name='a&amp;b.bin' size='10000'/><feature xmlns='http://jabber.org/protocol/"
              "feature-neg'><x xmlns='jabber:x:data' type='form'><field var='stream-method'><option><value>"
              "http://jabber.org/protocol/ibb</value></option></field></x></feature></si></iq>"));
    auto open = step(IBBCommand::OPEN_STREAM, session);
    EXPECT_TRUE(producesXml(translator.translateCommand(open),
                            head.arg(open->getTransactionId())
                                + "<open xmlns='http://jabber.org/protocol/ibb' sid=\"sid'1\" block-size='4096'/></iq>"));
    QStringList blocks;
    // Each DATA_STREAM step takes the next chunk from the session: 10000 bytes in blocks of 4096
    // give 4096, 4096 and 10000 - 8192 = 1808, with seq counting up from 0.
    for (int i = 0; i < 3; ++i) {
        const QDomElement data = readBack(translator.translateCommand(step(IBBCommand::DATA_STREAM, session)))
                                     .documentElement()
                                     .firstChildElement("data");
        // Records seq and the decoded length rather than the text, since the content is only
        // repeated z bytes.
        blocks << data.attribute("seq") + ":" + QString::number(QByteArray::fromBase64(data.text().toLatin1()).size());
    }
    EXPECT_EQ(blocks, (QStringList{"0:4096", "1:4096", "2:1808"}));
    // After the third block the file is used up, so the session yields an empty chunk.
    EXPECT_TRUE(session->getNextChunk().isEmpty());
    auto close = step(IBBCommand::CLOSE_STREAM, session);
    EXPECT_TRUE(producesXml(translator.translateCommand(close),
                            head.arg(close->getTransactionId())
                                + "<close xmlns='http://jabber.org/protocol/ibb' sid=\"sid'1\"/></iq>"));
}

// A null recipient or a null session makes translateCommand return null instead of a stanza.
TEST_F(IbbRequests, WithoutRecipientOrSessionNothingIsSent)
{
    const auto session = sending(10, 4);
    EXPECT_EQ(translator.translateCommand(std::make_shared<IBBCommand>(IBBCommand::OPEN_STREAM, session, nullptr,
                                                                       nullptr)),
              nullptr);
    EXPECT_EQ(translator.translateCommand(step(IBBCommand::OPEN_STREAM, nullptr)), nullptr);
}

// An incoming open becomes a command only from an iq of type set; get, result and error all give
// null. The streamed type names a failing case.
TEST_F(IbbRequests, OnlySetsAreRequests)
{
    for (const char* type : {"get", "result", "error"})
        EXPECT_EQ(translator.translateXmppStanza(IBB_COMMAND,
                                                 stanzaFrom(QStringLiteral("<iq type='%1' id='x' from='a@b'><open "
                                                                           "xmlns='http://jabber.org/protocol/ibb' "
                                                                           "sid='s' block-size='4'/></iq>")
                                                                .arg(type))),
                  nullptr)
            << type;
}

// Results of the client's own open request: a result iq succeeds, an error iq stores its
// condition, and a null reply fails.
TEST_F(IbbRequests, AnswersToOwnRequests)
{
    const auto open = step(IBBCommand::OPEN_STREAM, sending(10, 4));
    EXPECT_EQ(translator.translateResult(open, stanzaFrom("<iq type='result' id='x'/>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(translator.translateResult(open, stanzaFrom(ERROR_ANSWER)), Transaction::TRANSACTION_ERROR);
    // ASSERT ends the test before a missing error would be dereferenced on the next line.
    ASSERT_TRUE(open->getError());
    EXPECT_EQ(open->getError()->getCondition().getDescription(), "item-not-found");
    EXPECT_EQ(translator.translateResult(open, nullptr), Transaction::TRANSACTION_ERROR);
}

} // namespace
