// Fetching a profile and storing the user's own.
#include "command_library/profilecommands.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"
#include "roster_presence/profiletranslators.h"
#include "stanzatesting.h"
#include "testsupport.h"

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;
using object_library::ProfileData;

namespace {

// The hidden form-type field that every submitted profile form starts with. The tests below also
// show it is never stored as a profile field when a form is read back.
const QString FORM_TYPE_FIELD = QStringLiteral(
    "<field var='FORM_TYPE' type='hidden'><value>http://jabber.org/protocol/profile</value></field>");

class Profiles : public SignedInTest
{
protected:
    translator::GetProfileTranslator get;
    translator::SetProfileTranslator set;

    // Builds the stanza a store is expected to produce. The request's transaction id becomes the
    // iq id, and the given field elements follow the form-type field inside the submit form, so an
    // empty string gives the form of an empty record.
    QString setStanza(const std::shared_ptr<SetProfile>& request, const QString& fields)
    {
        return "<iq type='set' from='alice@velmora.test/desk' to='uprofile.velmora.test' id='"
               + request->getTransactionId()
               + "'><profile xmlns='http://jabber.org/protocol/profile'><x xmlns='jabber:x:data' type='submit'>"
               + FORM_TYPE_FIELD + fields + "</x></profile></iq>";
    }
};

TEST_F(Profiles, GetGoesToTheOwnersBareAddress)
{
    const auto request = std::make_shared<GetProfile>(std::make_shared<JabberId>("bob@velmora.test/phone"));
    EXPECT_TRUE(producesXml(get.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' from='alice@velmora.test/desk' to='bob@velmora.test' "
                            "id='" + request->getTransactionId()
                                + "'><profile xmlns='http://jabber.org/protocol/profile'/></iq>"));
}

// With nobody signed in, a fetch is still built, but it carries from='' rather than leaving the
// attribute out. The store case further down gives no stanza at all instead.
TEST_F(Profiles, GetWithoutSignedInUserHasAnEmptyFrom)
{
    signIn(QString());
    const auto request = std::make_shared<GetProfile>(std::make_shared<JabberId>("bob@velmora.test"));
    EXPECT_TRUE(producesXml(get.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' from='' to='bob@velmora.test' id='"
                                + request->getTransactionId()
                                + "'><profile xmlns='http://jabber.org/protocol/profile'/></iq>"));
}

// The % sequences must reach the attribute verbatim. Each attribute is read back on its own, so
// text from one leaking into another would show.
TEST_F(Profiles, GetWithPlaceholdersInTheAddressKeepsEveryAttribute)
{
    const auto request = std::make_shared<GetProfile>(std::make_shared<JabberId>("x%1%2@12.gw.test"));
    const QDomElement iq = readBack(get.translateCommand(request)).documentElement();
    EXPECT_EQ(iq.attribute("to"), "x%1%2@12.gw.test");
    EXPECT_EQ(iq.attribute("id"), request->getTransactionId());
    EXPECT_EQ(iq.attribute("from"), "alice@velmora.test/desk");
}

// Each of these yields a null stanza: a fetch with no owner address, a command of the other
// translator's type, and a store while nobody is signed in.
TEST_F(Profiles, WithoutAddressOrUserOrWithAnotherCommandNothingIsSent)
{
    EXPECT_EQ(get.translateCommand(std::make_shared<GetProfile>(nullptr)), nullptr);
    EXPECT_EQ(get.translateCommand(std::make_shared<SetProfile>(std::make_shared<ProfileData>())), nullptr);
    EXPECT_EQ(set.translateCommand(std::make_shared<GetProfile>(std::make_shared<JabberId>("b@v.test"))), nullptr);
    signIn(QString());
    EXPECT_EQ(set.translateCommand(std::make_shared<SetProfile>(std::make_shared<ProfileData>())), nullptr);
}

// Each of the nine names gets its first three letters as its value, and then region is
// overwritten. The expected form lists fields in name order, not in the order they were set. It
// keeps the padding of ' padded ' and leaves out both the all-space value and the empty value.
TEST_F(Profiles, SetSendsNonBlankFieldsByName)
{
    auto profile = std::make_shared<ProfileData>();
    for (const char* name : {"status", "region", "nickname", "locality", "gender", "country", "birth_year",
                             "birth_month", "birth_dayofmonth"})
        profile->setField(name, QString(name).left(3));
    profile->setField("region", " padded ");
    profile->setField("blank", "   ");
    profile->setField("empty", "");
    const auto request = std::make_shared<SetProfile>(profile);
    EXPECT_TRUE(producesXml(
        set.translateCommand(request),
        setStanza(request, "<field var='birth_dayofmonth'><value>bir</value></field>"
                           "<field var='birth_month'><value>bir</value></field>"
                           "<field var='birth_year'><value>bir</value></field>"
                           "<field var='country'><value>cou</value></field>"
                           "<field var='gender'><value>gen</value></field>"
                           "<field var='locality'><value>loc</value></field>"
                           "<field var='nickname'><value>nic</value></field>"
                           "<field var='region'><value> padded </value></field>"
                           "<field var='status'><value>sta</value></field>")));
}

// An empty record is still sent, with the form-type field alone.
TEST_F(Profiles, SetOfAnEmptyRecordCarriesOnlyTheFormType)
{
    const auto request = std::make_shared<SetProfile>(std::make_shared<ProfileData>());
    EXPECT_TRUE(producesXml(set.translateCommand(request), setStanza(request, "")));
}

// The stored stanza must pass xmllint. Fed to the fetch translator as an answer, it must give back
// exactly the one field, with no form-type entry in the map.
TEST_F(Profiles, HostileNamesAndValuesReadBackUnchanged)
{
    auto profile = std::make_shared<ProfileData>();
    profile->setField(HOSTILE, HOSTILE);
    const auto request = std::make_shared<SetProfile>(profile);
    const auto stanza = set.translateCommand(request);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());

    const auto fetched = std::make_shared<GetProfile>(std::make_shared<JabberId>("alice@velmora.test"));
    ASSERT_EQ(get.translateResult(fetched, stanzaFrom(stanza->toString())), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(fetched->getProfileData()->getFieldsMap(), (QMap<QString, QString>{{HOSTILE, HOSTILE}}));
}

// The reader adds to the fields already held, so 'kept' stays. Traced: FORM_TYPE and the hidden
// region are skipped, and the second gender replaces the first. Country takes its first value, ES.
// A field without a value gives '', and a field without var is stored under the empty name.
TEST_F(Profiles, GetAnswerFieldsAreReadAsTheFormHoldsThem)
{
    const auto request = std::make_shared<GetProfile>(std::make_shared<JabberId>("bob@velmora.test"));
    request->getProfileData()->setField("kept", "yes");
    ASSERT_EQ(get.translateResult(
                  request,
                  stanzaFrom("<iq type='result'><profile xmlns='http://jabber.org/protocol/profile'>"
                             "<x xmlns='jabber:x:data' type='result'>" + FORM_TYPE_FIELD +
                             "<field var='gender'><value> female </value></field>"
                             "<field type='text-single' var='country'><value>ES</value><value>FR</value></field>"
                             "<field var='locality'/>"
                             "<field><value>nameless</value></field>"
                             "<field var='region' type='hidden'><value>x</value></field>"
                             "<field var='gender'><value>other</value></field>"
                             "</x></profile></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(request->getProfileData()->getFieldsMap(),
              (QMap<QString, QString>{{"kept", "yes"}, {"gender", "other"}, {"country", "ES"}, {"locality", ""},
                                      {"", "nameless"}}));
}

// An error reply gives an error result with the parsed condition and reads no fields, not even a
// field element inside it. A result without a profile element still succeeds, and a missing stanza
// fails. The store translator accepts any result content but refuses an error reply or a fetch
// command.
TEST_F(Profiles, RepliesOfTypeErrorKeepTheRecord)
{
    const auto request = std::make_shared<GetProfile>(std::make_shared<JabberId>("bob@velmora.test"));
    EXPECT_EQ(get.translateResult(request, stanzaFrom("<iq type='error'><error type='cancel'><item-not-found "
                                                      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
                                                      "<field var='a'><value>b</value></field></iq>")),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), ITEM_NOT_FOUND);
    EXPECT_TRUE(request->getProfileData()->getFieldsMap().isEmpty());
    EXPECT_EQ(get.translateResult(request, stanzaFrom("<iq type='result'/>")), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(get.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);

    const auto store = std::make_shared<SetProfile>(std::make_shared<ProfileData>());
    EXPECT_EQ(set.translateResult(store, stanzaFrom("<iq type='result'><odd/></iq>")), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(set.translateResult(store, stanzaFrom("<iq type='error'/>")), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(set.translateResult(request, stanzaFrom("<iq type='result'/>")), Transaction::TRANSACTION_ERROR);
}

} // namespace
