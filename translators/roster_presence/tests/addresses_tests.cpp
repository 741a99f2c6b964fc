// Addresses come from outside too (the user's own as typed, contacts,
// gateways, services): whatever characters they hold, every request stays
// well-formed and carries them back unchanged.
#include "command_library/accountcommands.h"
#include "command_library/gatewaycommands.h"
#include "command_library/profilecommands.h"
#include "command_library/rostercommands.h"
#include "object_library/logindata.h"
#include "object_library/phonenumbersettings.h"
#include "object_library/profiledata.h"
#include "object_library/rosteritemdata.h"
#include "object_library/searchdata.h"
#include "roster_presence/accounttranslators.h"
#include "roster_presence/changerosteritemtranslator.h"
#include "roster_presence/gatewaytranslators.h"
#include "roster_presence/gatewayusersettingstranslators.h"
#include "roster_presence/getlastseentranslator.h"
#include "roster_presence/getnotifiablerostertranslator.h"
#include "roster_presence/getrostertranslator.h"
#include "roster_presence/profiletranslators.h"
#include "roster_presence/rosterhashtranslator.h"
#include "roster_presence/searchtranslator.h"
#include "stanzatesting.h"
#include "testsupport.h"

#include <functional>

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;

namespace {

// USER puts HOSTILE in both the local part and the resource, so the signed-in identity and every
// from attribute carry it. CONTACT holds it in the local part only, as a bare JID.
const QString USER = QStringLiteral("u") + HOSTILE + QStringLiteral("@velmora.test/r") + HOSTILE;
const QString CONTACT = QStringLiteral("c") + HOSTILE + QStringLiteral("@velmora.test");

// Builds a fresh JID on each call, so no two commands share one address object.
std::shared_ptr<JabberId> contact()
{
    return std::make_shared<JabberId>(CONTACT);
}

// translator and command are factories, so each test instance builds its own objects.
// QDomElement::attribute returns an empty string for a missing attribute, so an empty from or to
// matches both an absent attribute and an empty one.
struct AddressCase {
    const char* name;
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    std::function<std::shared_ptr<Command>()> command;
    QString from;  // empty: no "from" expected
    QString to;
};

// Makes gtest print the row's name when a case fails.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// Returns a factory that default-constructs T behind the base pointer, so one table can hold
// translators of different types.
template <typename T>
std::function<std::shared_ptr<translator::TranslatorBase>()> make()
{
    return [] { return std::make_shared<T>(); };
}

// The to column shows each target. Roster requests and roster sets have none. The notifiable
// roster goes to proxy.<domain>, the hash to the domain, the profile store to uprofile.<domain>,
// and the phone request to validate.<domain>, all derived from USER's domain. Gateway
// registration, the gateway URL request and the phone request carry no from.
const AddressCase addressCases[] = {
    {"RosterRequest", make<translator::GetRosterTranslator>(), [] { return std::make_shared<GetRoster>(); }, USER, ""},
    {"RosterSet", make<translator::ChangeRosterItemTranslator>(),
     [] {
         // The same contact is both the item's data and the command's target. The test checks the
         // item's jid attribute only for this row.
         return std::make_shared<ChangeRosterItem>(std::make_shared<object_library::RosterItemData>(contact()),
                                                   contact(), ChangeRosterItem::ADD_CONTACT);
     },
     USER, ""},
    {"NotifiableRoster", make<translator::GetNotifiableRosterTranslator>(),
     [] { return std::make_shared<GetNotifiableRoster>(); }, USER, "proxy.velmora.test"},
    {"RosterHash", make<translator::RosterHashTranslator>(), [] { return std::make_shared<RosterHash>(); }, USER,
     "velmora.test"},
    {"LastSeen", make<translator::GetLastSeenTranslator>(), [] { return std::make_shared<GetLastSeen>(contact()); },
     USER, CONTACT},
    {"Profile", make<translator::GetProfileTranslator>(), [] { return std::make_shared<GetProfile>(contact()); }, USER,
     CONTACT},
    {"ProfileStore", make<translator::SetProfileTranslator>(),
     [] { return std::make_shared<SetProfile>(std::make_shared<object_library::ProfileData>()); }, USER,
     "uprofile.velmora.test"},
    {"GatewaySettings", make<translator::GetGatewayUserSettingsTranslator>(),
     [] { return std::make_shared<GetGatewayUserSettings>(contact()); }, USER, CONTACT},
    {"GatewayRegistration", make<translator::GatewayRegistrationTranslator>(),
     [] { return std::make_shared<GatewayRegistration>(std::make_shared<object_library::LoginData>(), contact()); }, "",
     CONTACT},
    {"GatewayUrl", make<translator::GatewayUrlRequestTranslator>(),
     [] { return std::make_shared<GatewayUrlRequest>(contact()); }, "", CONTACT},
    {"Search", make<translator::SearchTranslator>(),
     [] {
         // The search is built with a null third argument.
         return std::make_shared<SearchRequest>(contact(), std::make_shared<object_library::SearchRequestData>(),
                                                nullptr);
     },
     USER, CONTACT},
    {"PhoneNumber", make<translator::GetPhoneNumberTranslator>(),
     [] { return std::make_shared<GetPhoneNumber>(std::make_shared<JabberId>(USER)); }, "", "validate.velmora.test"},
};

// SetUp signs in as USER, so translators that stamp from or derive service domains use that
// address. TearDown signs out with an empty string so later tests do not inherit the sign-in.
class HostileAddresses : public ::testing::TestWithParam<AddressCase>
{
protected:
    void SetUp() override { signIn(USER); }
    void TearDown() override { signIn(QString()); }
};

// Every row must yield a stanza that both the test's parser and xmllint accept. Its id must match
// the transaction id, and its from and to must compare exactly, so HOSTILE characters in addresses
// survive escaping and parsing.
TEST_P(HostileAddresses, TravelUnchanged)
{
    const AddressCase& c = GetParam();
    const auto command = c.command();
    const auto stanza = c.translator()->translateCommand(command);
    ASSERT_TRUE(stanza);
    const QString text = stanza->toString();
    EXPECT_TRUE(isWellFormed(text)) << text.toStdString();
    EXPECT_EQ(xmllintComplaint(text), QString());
    const QDomElement root = readBack(stanza).documentElement();
    EXPECT_EQ(root.attribute("id"), command->getTransactionId());
    EXPECT_EQ(root.attribute("from"), c.from);
    EXPECT_EQ(root.attribute("to"), c.to);
    // Only the roster set carries the contact inside its payload, so only that row checks the
    // item's jid.
    if (c.name == std::string("RosterSet"))
        EXPECT_EQ(root.elementsByTagName("item").at(0).toElement().attribute("jid"), CONTACT);
}

// Names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Table, HostileAddresses, ::testing::ValuesIn(addressCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
