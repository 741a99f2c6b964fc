#include "translator/errorcommandtranslator.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace command_library;
using translator::TranslatorLoader;
using translator::TranslatorManager;

namespace {

// Writes every command as a bare iq built with the lowest priority, so the
// manager's own priority is what the stanza ends with.
class IqTranslator : public translator::TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr) override
    {
        auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral("<iq type='get'/>"));
        stanza->setPriority(shared::STANZA_PRIORITY_TERMINATE);
        return stanza;
    }
};

// Overrides nothing, so it keeps TranslatorBase's declining defaults and returns null for every
// command.
class DecliningTranslator : public translator::TranslatorBase
{
};

// Empty translator types that differ only in N, so a dynamic cast reveals which registration the
// manager kept.
template <int N>
class Tagged : public translator::TranslatorBase
{
};

// type is a raw kind number and priority the expected enum value as an int, so the table can probe
// numbers with no named constant, such as -1 and 86.
struct PriorityCase {
    const char* name;
    int type;
    int priority;
};

void PrintTo(const PriorityCase& c, std::ostream* os)
{
    *os << c.name;
}

class StanzaPriorities : public ::testing::TestWithParam<PriorityCase>
{
};

TEST_P(StanzaPriorities, FollowTheKind)
{
    EXPECT_EQ(static_cast<int>(TranslatorManager::getInstance()->getStanzaPriority(
                  static_cast<CommandType>(GetParam().type))),
              GetParam().priority);
}

// The table sorts kinds into three priority values. Unserved kinds 4 and 21 get the same value as
// availability. -1 and 86 get the same value as the highest listed kinds, so an out-of-range kind
// gets a priority rather than a failure.
INSTANTIATE_TEST_SUITE_P(Table, StanzaPriorities,
                         ::testing::Values(PriorityCase{"Availability", 0, 2}, PriorityCase{"Unserved4", 4, 2},
                                           PriorityCase{"Unserved21", 21, 2}, PriorityCase{"Ibb", 62, 2},
                                           PriorityCase{"CheckVersion", 66, 2}, PriorityCase{"GeoLocation", 67, 2},
                                           PriorityCase{"Relay", 78, 2}, PriorityCase{"GetVelmoraAvatar", 63, 3},
                                           PriorityCase{"SetVelmoraAvatar", 64, 3},
                                           PriorityCase{"RemoveVelmoraAvatar", 65, 3},
                                           PriorityCase{"UploadUrl", 68, 4}, PriorityCase{"PaidCalls", 69, 4},
                                           PriorityCase{"Notifiable", 77, 4}, PriorityCase{"GatewayUrl", 79, 4},
                                           PriorityCase{"PrivacyList", 85, 4}, PriorityCase{"Any", -1, 4},
                                           PriorityCase{"AboveLast", 86, 4}),
                         [](const ::testing::TestParamInfo<PriorityCase>& info) {
                             return std::string(info.param.name);
                         });

// Both error kinds resolve to the same ErrorCommandTranslator object, compared by pointer.
TEST(TranslatorManager, ErrorKindsShareOneBuiltInTranslator)
{
    auto* manager = TranslatorManager::getInstance();
    const auto error = manager->getTranslator(ERROR_COMMAND);
    ASSERT_TRUE(std::dynamic_pointer_cast<translator::ErrorCommandTranslator>(error));
    EXPECT_EQ(manager->getTranslator(ERROR_MESSAGE), error);
}

// For a kind without a translator, translateCommand returns null and getTranslator is still null
// afterwards, so a failed lookup adds no entry. translateResult reports TRANSACTION_ERROR, and ANY
// is never served.
TEST(TranslatorManager, UnservedKindsDeclineWithoutGrowingTheRegistry)
{
    auto* manager = TranslatorManager::getInstance();
    EXPECT_FALSE(manager->translateCommand(std::make_shared<Command>(GET_SIP_SERVER_SETTINGS)));
    EXPECT_FALSE(manager->getTranslator(GET_SIP_SERVER_SETTINGS));
    EXPECT_EQ(manager->translateResult(std::make_shared<Transaction>(VELMORA_OUT_BALANCE, 0, true),
                                       std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral("<iq/>"))),
              Transaction::TRANSACTION_ERROR);
    EXPECT_FALSE(manager->translateXmppStanza(ANY, std::make_shared<xmpp_connection::XMPPStanza>(QStringLiteral("<message/>"))));
    EXPECT_FALSE(manager->getTranslator(ANY));
}

// Each kind gets its own IqTranslator, and each returned stanza carries its kind's priority in
// place of the terminate value the translator set. Subscribing again to BIND_RESOURCE replaces its
// translator, and with a declining one the manager returns null too.
TEST(TranslatorManager, StanzasTakeThePriorityOfTheirKind)
{
    auto* manager = TranslatorManager::getInstance();
    for (CommandType type : {GET_VELMORA_AVATAR, BIND_RESOURCE, VELMORA_OUT_REQUEST})
        manager->subscribeTranslator(type, std::make_shared<IqTranslator>());
    EXPECT_EQ(manager->translateCommand(std::make_shared<Command>(GET_VELMORA_AVATAR))->getPriority(),
              shared::STANZA_PRIORITY_MEDIUM);
    EXPECT_EQ(manager->translateCommand(std::make_shared<Command>(BIND_RESOURCE))->getPriority(),
              shared::STANZA_PRIORITY_HIGH);
    EXPECT_EQ(manager->translateCommand(std::make_shared<Command>(VELMORA_OUT_REQUEST))->getPriority(),
              shared::STANZA_PRIORITY_LOW);
    manager->subscribeTranslator(BIND_RESOURCE, std::make_shared<DecliningTranslator>());
    EXPECT_FALSE(manager->translateCommand(std::make_shared<Command>(BIND_RESOURCE)));
}

// Groups registered in any order serve their kinds as if they had run in
// the fixed order: the last group to register kind 19 in that order wins.
TEST(TranslatorManager, GroupsRunInTheirFixedOrder)
{
    auto* manager = TranslatorManager::getInstance();
    TranslatorLoader::registerGroup(TranslatorLoader::GATEWAY_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<Tagged<3>>(GET_REGISTRATION_SETTINGS);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::ACCOUNT_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<Tagged<1>>(GET_REGISTRATION_SETTINGS);
        // A list registration gives both kinds one shared instance, which the pointer equality
        // below checks.
        loader.subscribeTypedTranslator<Tagged<1>>(QList<CommandType>{SET_PHONE_NUMBER, GET_PHONE_NUMBER});
    });
    TranslatorLoader::registerGroup(TranslatorLoader::FILESTORE_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<Tagged<2>>(GET_REGISTRATION_SETTINGS);
    });
    EXPECT_TRUE(std::dynamic_pointer_cast<Tagged<3>>(manager->getTranslator(GET_REGISTRATION_SETTINGS)));
    EXPECT_EQ(manager->getTranslator(SET_PHONE_NUMBER), manager->getTranslator(GET_PHONE_NUMBER));
    EXPECT_TRUE(std::dynamic_pointer_cast<Tagged<1>>(manager->getTranslator(SET_PHONE_NUMBER)));
    // The error group is the command bus's own and cannot be replaced.
    TranslatorLoader::registerGroup(TranslatorLoader::ERROR_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<Tagged<4>>(ERROR_COMMAND);
    });
    EXPECT_TRUE(std::dynamic_pointer_cast<translator::ErrorCommandTranslator>(manager->getTranslator(ERROR_COMMAND)));
}

} // namespace
