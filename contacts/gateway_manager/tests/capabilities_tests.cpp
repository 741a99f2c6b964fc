// The table of what each bridged network supports.
#include "gateway_manager/gatewaycapabilitiesmap.h"

#include <gtest/gtest.h>

namespace {

using gateway_manager::GatewayCapabilitiesMap;

// One expected table row: a gateway kind and its whole capability mask.
struct Row {
    shared::VelmoraGateways kind;
    unsigned int bits;
};

class Capabilities : public ::testing::TestWithParam<Row>
{
};

TEST_P(Capabilities, EachKindHasItsBits)
{
    const Row row = GetParam();
    auto* map = GatewayCapabilitiesMap::getInstance();
    EXPECT_EQ(map->getCapabilities(row.kind), row.bits);
    // Tests each single bit 0x01 through 0x10 against the mask. For example, MSN's 23 is 0x17, so
    // 0x01, 0x02, 0x04 and 0x10 answer true and 0x08 answers false.
    for (unsigned int bit = 1; bit <= 0x10; bit <<= 1)
        EXPECT_EQ(map->hasCapability(row.kind, static_cast<GatewayCapabilitiesMap::GatewayCapabilities>(bit)),
                  (row.bits & bit) != 0)
            << bit;
}

// The last row casts the raw value 21 to a kind and expects an empty mask.
INSTANTIATE_TEST_SUITE_P(
    Table, Capabilities,
    ::testing::Values(Row{shared::NO_GATEWAY, 11}, Row{shared::ICQ_GATEWAY, 11}, Row{shared::MSN_GATEWAY, 23},
                      Row{shared::AIM_GATEWAY, 31}, Row{shared::JABBER_GATEWAY, 0}, Row{shared::SKYPE_GATEWAY, 0},
                      Row{shared::GADUGADU_GATEWAY, 9}, Row{shared::FACEBOOK_GATEWAY, 5},
                      Row{shared::MYSPACE_GATEWAY, 21}, Row{shared::VELMORA_GATEWAY, 27},
                      Row{shared::TWITTER_GATEWAY, 13}, Row{shared::OVI_GATEWAY, 0}, Row{shared::BOT_GATEWAY, 25},
                      Row{static_cast<shared::VelmoraGateways>(21), 0}));

// 0x06 asks about two bits at once. Facebook's 5 (0x05) shares only 0x04 with it, and that single
// shared bit is enough for true.
TEST(Capabilities, AnySharedBitAnswersTrue)
{
    EXPECT_TRUE(GatewayCapabilitiesMap::getInstance()->hasCapability(
        shared::FACEBOOK_GATEWAY, static_cast<GatewayCapabilitiesMap::GatewayCapabilities>(0x06)));
}

} // namespace
