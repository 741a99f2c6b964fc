/*
 * Tests StringEnum through three initializers. The first has two enumerators sharing one text and
 * a default with no entry of its own. The second lists its default with a text. The third has a
 * negative enumerator. A parameterized suite looks each text up in two enums at once. It shows
 * that an unknown text gives the default enumerator, and that the reported description comes from
 * that enumerator's table entry when one exists, otherwise from defaultDescription. Other tests
 * cover values outside the table, default construction, list order and ordering as a map key.
 */
#include "stringenum/stringenum.h"

#include <gtest/gtest.h>
#include "testsupport.h"

namespace {

enum Show { SHOW_CHAT = 0, SHOW_AWAY = 1, SHOW_UNKNOWN = 5, SHOW_SHARED_A = 8, SHOW_SHARED_B = 9 };

struct ShowInitializer {
    static void initDescriptions(QMap<Show, QString>& map)
    {
        map.insert(SHOW_CHAT, "chat");
        map.insert(SHOW_AWAY, "away");
        map.insert(SHOW_SHARED_A, "same");
        // Both map to "same"; init() walks keys in ascending order, so 9 overwrites 8 in the
        // text-to-enumerator table.
        map.insert(SHOW_SHARED_B, "same");
    }
    static const Show defaultValue;
    static const QString defaultDescription;
};
const Show ShowInitializer::defaultValue = SHOW_UNKNOWN;
const QString ShowInitializer::defaultDescription = "Unknown Status";

// The default value has a text of its own here.
enum State { STATE_ACTIVE = 0, STATE_NONE = 5 };
struct StateInitializer {
    static void initDescriptions(QMap<State, QString>& map)
    {
        map.insert(STATE_ACTIVE, "active");
        map.insert(STATE_NONE, "none");
    }
    static const State defaultValue;
    static const QString defaultDescription;
};
// STATE_NONE is listed as "none", so a default State reports "none" and never "Unknown state".
const State StateInitializer::defaultValue = STATE_NONE;
const QString StateInitializer::defaultDescription = "Unknown state";

// KIND_NONE is -1, so ordering by signed number puts it before 0, and the description list starts
// with its text.
enum Kind { KIND_NONE = -1, KIND_A = 0, KIND_B = 1 };
struct KindInitializer {
    static void initDescriptions(QMap<Kind, QString>& map)
    {
        map.insert(KIND_NONE, "no kind");
        map.insert(KIND_A, "a");
        map.insert(KIND_B, "b");
    }
    static const Kind defaultValue;
    static const QString defaultDescription;
};
const Kind KindInitializer::defaultValue = KIND_NONE;
const QString KindInitializer::defaultDescription = "Unknown kind";

using ShowEnum = shared::StringEnum<ShowInitializer>;
using StateEnum = shared::StringEnum<StateInitializer>;
using KindEnum = shared::StringEnum<KindInitializer>;

struct LookupCase {
    const char* text;
    int showValue;
    const char* showDescription;
    int stateValue;
    const char* stateDescription;
};

// Names each parameter by its text in test output instead of a dump of the struct's bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StringEnumLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StringEnumLookup, TextGivesEnumeratorAndItsOwnText)
{
    const LookupCase& c = GetParam();
    ShowEnum show = ShowEnum::GetEnumFromDescription(c.text);
    EXPECT_EQ(show.getValue(), c.showValue);
    EXPECT_EQ(show.getDescription(), QString(c.showDescription));
    StateEnum state = StateEnum::GetEnumFromDescription(c.text);
    EXPECT_EQ(state.getValue(), c.stateValue);
    EXPECT_EQ(state.getDescription(), QString(c.stateDescription));
}

INSTANTIATE_TEST_SUITE_P(Texts, StringEnumLookup,
    ::testing::Values(LookupCase{"chat", 0, "chat", 5, "none"},
                      LookupCase{"Chat", 5, "Unknown Status", 5, "none"},  // case-sensitive
                      LookupCase{"", 5, "Unknown Status", 5, "none"},
                      LookupCase{" away", 5, "Unknown Status", 5, "none"},  // no trimming
                      LookupCase{"active", 5, "Unknown Status", 0, "active"},
                      LookupCase{"same", 9, "same", 5, "none"}));  // the larger enumerator wins

TEST(StringEnum, ValueOutsideTableKeepsNumberWithDefaultText)
{
    // 7 is in no table, so the number is kept and the text falls back to defaultDescription; it
    // still differs from a default object, because comparison uses the number alone (7 against 5).
    ShowEnum odd(static_cast<Show>(7));
    EXPECT_EQ(odd.getValue(), 7);
    EXPECT_EQ(odd.getDescription(), "Unknown Status");
    EXPECT_NE(odd, ShowEnum());
}

TEST(StringEnum, DefaultConstructionEqualsDefaultValue)
{
    EXPECT_EQ(ShowEnum(), ShowEnum(SHOW_UNKNOWN));
    EXPECT_EQ(ShowEnum().getDescription(), "Unknown Status");
    EXPECT_EQ(StateEnum().getDescription(), "none");
}

TEST(StringEnum, DescriptionListInEnumeratorOrder)
{
    EXPECT_EQ(KindEnum::GetDescriptionList(), (QList<QString>{"no kind", "a", "b"}));
}

TEST(StringEnum, OrdersByNumberAsMapKey)
{
    QMap<KindEnum, int> map;
    map.insert(KindEnum(KIND_B), 2);
    map.insert(KindEnum(KIND_NONE), 0);
    map.insert(KindEnum(KIND_A), 1);
    EXPECT_EQ(map.firstKey().getValue(), KIND_NONE);
    EXPECT_TRUE(KindEnum(KIND_NONE) <= KindEnum(KIND_NONE));
    EXPECT_TRUE(KindEnum(KIND_NONE) < KindEnum(KIND_A));
}

TEST(StringEnum, CopiesCarryBothMembers)
{
    ShowEnum a(SHOW_AWAY);
    ShowEnum b;
    b = a;
    EXPECT_EQ(b.getValue(), SHOW_AWAY);
    EXPECT_EQ(b.getDescription(), "away");
}

} // namespace
