// The requests of the avatar, avatar-service, phone-book and version
// translators, compared with the stanza a server must get as parsed trees,
// outside text escaped on the way; and what each translator declines.
#include "../../roster_presence/tests/stanzatesting.h"

#include "command_library/avatarcommands.h"
#include "command_library/filestorecommands.h"
#include "command_library/phonebookcommands.h"
#include "command_library/rostercommands.h"
#include "media_translators/avatartranslators.h"
#include "ibb/ibbtranslator.h"
#include "ibb/transfermanager.h"
#include "media_translators/transfertranslators.h"
#include "translator/translatormanager.h"
#include "media_translators/checkversiontranslator.h"
#include "media_translators/phonebooktranslators.h"
#include "media_translators/velmoraavatartranslators.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"

#include <functional>

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::PhonebookEntry;
using object_library::PhonebookNumber;

namespace {

// The commands take addresses as shared JabberId objects.
std::shared_ptr<JabberId> requestJid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// Guid and luid are always set, even when empty. Each (type, text) pair becomes one number, added
// in the given order.
std::shared_ptr<PhonebookEntry> entry(const QString& first, const QString& last, const QString& guid,
                                      const QString& luid, const QList<QPair<unsigned long, QString>>& numbers = {})
{
    auto made = std::make_shared<PhonebookEntry>(first, last);
    made->setGuid(guid);
    made->setLuid(luid);
    for (const auto& number : numbers)
        made->addPhonebookNumber(std::make_shared<PhonebookNumber>(number.first, number.second));
    return made;
}

// The translator registered for a kind.
std::shared_ptr<translator::TranslatorBase> translatorFor(CommandType type)
{
    // Builds a new translator for each supported kind. Any other kind gives nullptr, which the
    // Requests test asserts against. Every kind listed for Declined has a case here.
    switch (type) {
    case GET_AVATAR:
        return std::make_shared<translator::GetAvatarTranslator>();
    case SET_AVATAR:
        return std::make_shared<translator::SetAvatarTranslator>();
    case GET_VELMORA_AVATAR:
        return std::make_shared<translator::GetVelmoraAvatarTranslator>();
    case REMOVE_VELMORA_AVATAR:
        return std::make_shared<translator::RemoveVelmoraAvatarTranslator>();
    case GET_AVATAR_UPLOAD_URL:
        return std::make_shared<translator::HttpAvatarUploadURLTranslator>();
    case CURRENTUSER_AVATAR_CHANGED:
        return std::make_shared<translator::CurrentUserAvatarChangedCommandTranslator>();
    case GET_PHONEBOOK:
        return std::make_shared<translator::GetPhonebookTranslator>();
    case SET_PHONEBOOK:
        return std::make_shared<translator::SetPhonebookTranslator>();
    case UPDATE_PHONE_ENTRY:
        return std::make_shared<translator::UpdatePhoneEntryTranslator>();
    case DELETE_PHONE_ENTRY:
        return std::make_shared<translator::DeletePhoneEntryTranslator>();
    case CHECK_PHONEBOOK_AVAILABILITY:
        return std::make_shared<translator::CheckPhonebookAvailabilityTranslator>();
    case CHECK_VERSION:
        return std::make_shared<translator::CheckVersionTranslator>();
    default:
        return nullptr;
    }
}

// One row: the name used for the test name, a factory for the command, and the expected stanza.
struct RequestsCase {
    const char* name;
    // Called inside the test, so each run builds its own transaction with its own id.
    std::function<std::shared_ptr<Transaction>()> make;
    QString expected;  // "{id}" stands for the transaction id
};

// Lets gtest print a row by its name.
void PrintTo(const RequestsCase& row, std::ostream* os)
{
    *os << row.name;
}

class Requests : public SignedInTest, public ::testing::WithParamInterface<RequestsCase>
{
};

// The translator is chosen by the request's own type, so each row only needs a factory and the
// expected stanza. Rows use both quote styles and different attribute orders, which can only match
// because the comparison is between parsed trees.
TEST_P(Requests, GoOnTheWireAsTheServiceExpects)
{
    const auto request = GetParam().make();
    const auto translator = translatorFor(request->getType());
    ASSERT_TRUE(translator);
    QString expected = GetParam().expected;
    // replace changes the local copy in place and replaces every "{id}" with this transaction's
    // id.
    EXPECT_TRUE(producesXml(translator->translateCommand(request),
                            expected.replace(QStringLiteral("{id}"), request->getTransactionId())));
}

// From the rows: the vCard query drops the resource; avatar-service queries send the bare sender;
// the phonebook store, merge and delete carry no from; the version check upper-cases the third
// argument; and "g%1" passes through without substitution.
INSTANTIATE_TEST_SUITE_P(
    MediaTranslators, Requests,
    ::testing::Values(
        RequestsCase{"VCardQueryAsksTheBareJid",
                    [] { return std::make_shared<GetAvatar>(requestJid("bob@velmora.test/phone"), false); },
                    "<iq xmlns='jabber:client' id='{id}' type='get' from='alice@velmora.test/desk' "
                    "to='bob@velmora.test'><vCard xmlns='vcard-temp'/></iq>"},
        RequestsCase{"VCardQueryEscapesTheAddress",
                    [] { return std::make_shared<GetAvatar>(requestJid("o'b&<c@velmora.test"), false); },
                    "<iq xmlns='jabber:client' id='{id}' type='get' from='alice@velmora.test/desk' "
                    "to=\"o'b&amp;&lt;c@velmora.test\"><vCard xmlns='vcard-temp'/></iq>"},
        RequestsCase{"VCardStoreHoldsOnlyThePhoto",
                    [] {
                        // No other vCard elements are set, so the vCard holds only the photo. The
                        // bytes 01 02 ff split into the 6-bit groups 000000 010000 001011 111111,
                        // which base64-encode to AQL/.
                        return std::make_shared<SetAvatar>(
                            std::make_shared<object_library::AvatarData>(QByteArray("\x01\x02\xff", 3), "image/png",
                                                                         128, 128, QString()),
                            requestJid("alice@velmora.test"));
                    },
                    "<iq from='alice@velmora.test/desk' type='set' id='{id}'><vCard xmlns='vcard-temp'><PHOTO>"
                    "<TYPE>image/png</TYPE><BINVAL>AQL/</BINVAL></PHOTO></vCard></iq>"},
        RequestsCase{"VCardStoreOfAnEmptyPhotoKeepsTheRestOfTheVCard",
                    [] {
                        // Empty data and an empty type are written as an empty TYPE and an empty
                        // BINVAL.
                        auto request = std::make_shared<SetAvatar>(
                            std::make_shared<object_library::AvatarData>(QByteArray(), QString(), 128, 128, QString()),
                            requestJid("alice@velmora.test"));
                        // The kept FN, N and NICKNAME are copied with their escaping intact. The
                        // old PHOTO is replaced by the new one, so its AQ== does not appear in the
                        // expected stanza.
                        request->setOtherVCardElements(
                            "<vCard xmlns='vcard-temp'><FN>Al &amp; Co</FN><N><GIVEN>Al</GIVEN></N>"
                            "<NICKNAME>Ally</NICKNAME><PHOTO><BINVAL>AQ==</BINVAL></PHOTO></vCard>");
                        return request;
                    },
                    "<iq from='alice@velmora.test/desk' type='set' id='{id}'><vCard xmlns='vcard-temp'>"
                    "<FN>Al &amp; Co</FN><N><GIVEN>Al</GIVEN></N><NICKNAME>Ally</NICKNAME>"
                    "<PHOTO><TYPE/><BINVAL/></PHOTO></vCard></iq>"},
        RequestsCase{"ServiceAvatarQueryNamesTheHeldMd5",
                    [] { return std::make_shared<GetVelmoraAvatar>(requestJid("bob@velmora.test/phone"), "0a1b"); },
                    "<iq type='get' from='alice@velmora.test' to='avatar.velmora.test' id='{id}'><avatar "
                    "xmlns='velmora:avatar' jid='bob@velmora.test' height='128' width='128' md5='0a1b'/></iq>"},
        RequestsCase{"ServiceAvatarQueryWithoutMd5",
                    [] { return std::make_shared<GetVelmoraAvatar>(requestJid("bob@velmora.test"), QString()); },
                    "<iq type='get' from='alice@velmora.test' to='avatar.velmora.test' id='{id}'><avatar "
                    "xmlns='velmora:avatar' jid='bob@velmora.test' height='128' width='128'/></iq>"},
        RequestsCase{"RemovalSendsNoAddress",
                    [] { return std::make_shared<RemoveVelmoraAvatar>(requestJid("bob@velmora.test")); },
                    "<iq type='set' from='alice@velmora.test' to='avatar.velmora.test' id='{id}'><avatar "
                    "xmlns='velmora:avatar'/></iq>"},
        RequestsCase{"UploadAddressQuery", [] { return std::make_shared<GetAvatarUploadURL>(GET_AVATAR_UPLOAD_URL); },
                    "<iq type='get' from='alice@velmora.test/desk' to='avatar.velmora.test' id='{id}'><uploadurl "
                    "xmlns='velmora:avatar'/></iq>"},
        RequestsCase{"PhonebookFetch", [] { return std::make_shared<GetPhonebook>(); },
                    "<iq xmlns='jabber:client' type='get' from='alice@velmora.test/desk' id='{id}' "
                    "to='phonebook.velmora.test'><phonebook xmlns='velmora:phonebook'/></iq>"},
        RequestsCase{"PhonebookStoreWritesEveryEntryInOrder",
                    [] {
                        // Three entries: one with a guid only, one with a luid only, and one with
                        // nothing at all, which becomes a bare <entry/>. An empty first or last
                        // name produces no element. Markup characters in text are escaped, while
                        // the quotes around "9" stay literal.
                        return std::make_shared<SetPhonebook>(PhonebookEntries{
                            entry("Ann", "Lee", "g1", QString(), {{24, "+49 1"}, {136, "555"}}),
                            entry(QString(), "O'Neil & <Co>", QString(), "7", {{516, "\"9\""}}),
                            entry(QString(), QString(), QString(), QString())});
                    },
                    "<iq type='set' id='{id}' to='phonebook.velmora.test'><phonebook xmlns='velmora:phonebook'>"
                    "<entry guid='g1'><firstname>Ann</firstname><lastname>Lee</lastname><number type='24'>+49 1"
                    "</number><number type='136'>555</number></entry><entry luid='7'><lastname>O'Neil &amp; "
                    "&lt;Co&gt;</lastname><number type='516'>\"9\"</number></entry><entry/></phonebook></iq>"},
        RequestsCase{"PhonebookStoreOfNothing", [] { return std::make_shared<SetPhonebook>(PhonebookEntries{}); },
                    "<iq type='set' id='{id}' to='phonebook.velmora.test'><phonebook xmlns='velmora:phonebook'/>"
                    "</iq>"},
        RequestsCase{"PhonebookMerge",
                    [] { return std::make_shared<UpdatePhoneEntry>(entry("Bo", QString(), "g%1", "3", {{16, "1"}})); },
                    "<iq type='set' id='{id}' to='phonebook.velmora.test'><phonebook "
                    "xmlns='velmora:phonebook#merge'><entry guid='g%1' luid='3'><firstname>Bo</firstname><number "
                    "type='16'>1</number></entry></phonebook></iq>"},
        RequestsCase{"PhonebookDeleteNamesOnlyTheGuid",
                    [] { return std::make_shared<DeletePhoneEntry>(entry("Bo", "X", "g1", "3", {{16, "1"}})); },
                    "<iq type='set' id='{id}' to='phonebook.velmora.test'><phonebook "
                    "xmlns='velmora:phonebook#merge'><entry guid='g1'/></phonebook></iq>"},
        RequestsCase{"PhonebookAvailability", [] { return std::make_shared<CheckPhonebookAvailability>(); },
                    "<iq type='get' from='alice@velmora.test/desk' to='phonebook.velmora.test' id='{id}'>"
                    "<phonebookcheck xmlns='velmora:phonebook'/></iq>"},
        RequestsCase{"VersionCheckUpperCasesTheBranch",
                    [] { return std::make_shared<CheckVersion>("M<1>", "Br'and", "mac&os"); },
                    "<iq id='{id}' type='get' to='update.velmora.test'><vm "
                    "xmlns='http://velmora.net/protocol/versionmanagement' type='short' lang='en' tested='true'>"
                    "<variant><branch>MAC&amp;OS</branch><brand>Br'and</brand><model>M&lt;1&gt;</model></variant>"
                    "</vm></iq>"}),
    [](const ::testing::TestParamInfo<RequestsCase>& info) { return std::string(info.param.name); });

class Declined : public SignedInTest, public ::testing::WithParamInterface<CommandType>
{
};

TEST_P(Declined, ACommandOfAnotherClassGivesNoStanza)
{
    const auto translator = translatorFor(GetParam());
    // Given a GetRoster command, which belongs to another class of command, every translator here
    // must give no stanza and must answer any result with TRANSACTION_ERROR.
    EXPECT_EQ(translator->translateCommand(std::make_shared<GetRoster>()), nullptr);
    EXPECT_EQ(translator->translateResult(std::make_shared<GetRoster>(),
                                          stanzaFrom("<iq type='result' id='x'/>")),
              Transaction::TRANSACTION_ERROR);
}

INSTANTIATE_TEST_SUITE_P(MediaTranslators, Declined,
                         ::testing::Values(GET_AVATAR, SET_AVATAR, GET_VELMORA_AVATAR, REMOVE_VELMORA_AVATAR,
                                           GET_AVATAR_UPLOAD_URL, GET_PHONEBOOK, SET_PHONEBOOK, UPDATE_PHONE_ENTRY,
                                           DELETE_PHONE_ENTRY, CHECK_PHONEBOOK_AVAILABILITY, CHECK_VERSION));

class EntryRequests : public SignedInTest
{
};

TEST_F(EntryRequests, AVCardStoreWhoseKeptElementsAreUnreadableSendsNothing)
{
    // Sent without them, the store would wipe the rest of the user's vCard.
    for (const QString& kept : {QStringLiteral("<vCard><FN>Al</vCard>"), QStringLiteral("<FN>Al</FN>")}) {
        // The first kept text has an unclosed FN, and the second is an FN with no vCard around it.
        // translateCommand gives nullptr for each.
        auto request = std::make_shared<SetAvatar>(
            std::make_shared<object_library::AvatarData>(QByteArray(), QString(), 128, 128, QString()),
            requestJid("alice@velmora.test"));
        request->setOtherVCardElements(kept);
        EXPECT_EQ(translatorFor(SET_AVATAR)->translateCommand(request), nullptr) << kept.toStdString();
    }
}

TEST_F(EntryRequests, WithoutAnEntryGiveNoStanza)
{
    // A null entry for merge or delete, or a null jid for the service avatar query, gives no
    // stanza.
    EXPECT_EQ(translatorFor(UPDATE_PHONE_ENTRY)->translateCommand(std::make_shared<UpdatePhoneEntry>(nullptr)),
              nullptr);
    EXPECT_EQ(translatorFor(DELETE_PHONE_ENTRY)->translateCommand(std::make_shared<DeletePhoneEntry>(nullptr)),
              nullptr);
    EXPECT_EQ(translatorFor(GET_VELMORA_AVATAR)->translateCommand(std::make_shared<GetVelmoraAvatar>(nullptr, "")),
              nullptr);
}

} // namespace

namespace {

TEST(TransferTranslatorGroups, EveryKindHasItsTranslator)
{
    // Both groups are registered with the manager singleton first, because getTranslator looks
    // kinds up among those registrations. This test uses no fixture, so nobody signs in.
    translator::registerTransferTranslators();
    ibb::TransferManager::registerTranslators();
    auto* manager = translator::TranslatorManager::getInstance();
    for (CommandType type : {IBB_COMMAND, GET_AVATAR, SET_AVATAR, GET_VELMORA_AVATAR, REMOVE_VELMORA_AVATAR,
                             GET_AVATAR_UPLOAD_URL, CURRENTUSER_AVATAR_CHANGED, GET_PHONEBOOK, SET_PHONEBOOK,
                             UPDATE_PHONE_ENTRY, DELETE_PHONE_ENTRY, CHECK_PHONEBOOK_AVAILABILITY, CHECK_VERSION})
        EXPECT_TRUE(manager->getTranslator(type)) << getCommandTypeName(type).toStdString();
    // A non-null cast proves the registered translator has the expected concrete class, not merely
    // that one exists.
    EXPECT_TRUE(std::dynamic_pointer_cast<translator::IBBTranslator>(manager->getTranslator(IBB_COMMAND)));
    EXPECT_TRUE(std::dynamic_pointer_cast<translator::CheckVersionTranslator>(manager->getTranslator(CHECK_VERSION)));
}

} // namespace
