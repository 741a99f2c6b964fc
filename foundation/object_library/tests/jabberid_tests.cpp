#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"

#include <gtest/gtest.h>
#include "testsupport.h"

using object_library::JabberId;

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* node;
    const char* domain;
    const char* resource;
    int type;
    const char* bare;
    const char* full;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class JabberIdParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JabberIdParsing, SplitsClassifiesAndFormats)
{
    const ParseCase& c = GetParam();
    JabberId jid{QString::fromUtf8(c.text)};
    EXPECT_EQ(jid.getNode(), QString::fromUtf8(c.node));
    EXPECT_EQ(jid.getDomain(), QString::fromUtf8(c.domain));
    EXPECT_EQ(jid.getResource(), QString::fromUtf8(c.resource));
    EXPECT_EQ(jid.getType(), c.type);
    EXPECT_EQ(jid.getBareJabberId(), QString::fromUtf8(c.bare));
    EXPECT_EQ(jid.toString(), QString::fromUtf8(c.full));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, JabberIdParsing,
    ::testing::Values(
        ParseCase{"FullUser", "user@host/home", "user", "host", "home", 1, "user@host", "user@host/home"},
        ParseCase{"BareUser", "user@host", "user", "host", "", 7, "user@host", "user@host"},
        ParseCase{"Room", "room@conference", "room", "conference", "", 2, "room@conference", "room@conference"},
        ParseCase{"RoomParticipant", "room@conference/Nick", "room", "conference", "Nick", 3,
                  "room@conference", "room@conference/Nick"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

} // namespace
