// Texts, round trips and defaults of the record enumerations.
#include "object_library/availabilitydata.h"
#include "object_library/messagedata.h"
#include "object_library/roomparticipantdata.h"

#include <gtest/gtest.h>
#include "testsupport.h"

#include <functional>
#include <utility>
#include <vector>

using namespace object_library;

namespace {

// One enumeration under test with its table and expected fallbacks; the lambdas hide the
// StringEnum type, so one parameterized suite covers enumerations of different types.
struct EnumCase {
    const char* name;
    std::vector<std::pair<int, const char*>> rows;  // the whole table, ascending
    // The value that a default-constructed enum and any unknown text give; it may be a row of the
    // table (ChatState, Role, Affiliation) or lie outside it (PresenceStatus, MessageType).
    int defaultValue;
    const char* defaultValueText;  // what the default value (and any unknown text) reads as
    const char* outsideText;       // what a value outside the table reads as
    std::function<QString(int)> textOf;
    std::function<std::pair<int, QString>(const QString&)> fromText;
    std::function<std::pair<int, QString>()> defaultObject;
    std::function<QList<QString>()> textList;
};

// Makes gtest print a failing parameter by its case name.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.name; }

// Each lambda converts through the concrete Enum, so the tests compare only ints and texts.
template <typename Initializer>
EnumCase makeCase(const char* name, std::vector<std::pair<int, const char*>> rows, int defaultValue,
                  const char* defaultValueText, const char* outsideText)
{
    using Enum = shared::StringEnum<Initializer>;
    using E = typename Enum::Enum;
    return EnumCase{name,
                    std::move(rows),
                    defaultValue,
                    defaultValueText,
                    outsideText,
                    [](int value) { return Enum(static_cast<E>(value)).getDescription(); },
                    [](const QString& text) {
                        // Both value and text are returned, so a test sees whether the lookup fell
                        // back to the default.
                        const Enum e = Enum::GetEnumFromDescription(text);
                        return std::make_pair(static_cast<int>(e.getValue()), e.getDescription());
                    },
                    [] {
                        const Enum e;
                        return std::make_pair(static_cast<int>(e.getValue()), e.getDescription());
                    },
                    [] { return Enum::GetDescriptionList(); }};
}

class RecordEnumerations : public ::testing::TestWithParam<EnumCase> {};

// Each row must map its value to its text, and its text back to the same value and text.
TEST_P(RecordEnumerations, EveryRowRoundTrips)
{
    for (const auto& [value, text] : GetParam().rows) {
        EXPECT_EQ(GetParam().textOf(value), QString(text)) << value;
        const auto back = GetParam().fromText(QString(text));
        EXPECT_EQ(back.first, value) << text;
        EXPECT_EQ(back.second, QString(text)) << text;
    }
}

TEST_P(RecordEnumerations, UnknownTextsGiveTheDefault)
{
    const EnumCase& c = GetParam();
    // A null text, an empty one and one outside the table must all give the default pair.
    for (const QString& text : {QString(), QString(""), QString("unlisted")}) {
        EXPECT_EQ(c.fromText(text), std::make_pair(c.defaultValue, QString(c.defaultValueText))) << text.toStdString();
    }
    // Texts are matched exactly: no case folding, no trimming.
    const QString first(c.rows.front().second);
    // Needs at least one row; an upper-cased or padded copy of a real text must not match it.
    EXPECT_EQ(c.fromText(first.toUpper()).first, c.defaultValue);
    EXPECT_EQ(c.fromText(first + " ").first, c.defaultValue);
    EXPECT_EQ(c.defaultObject(), std::make_pair(c.defaultValue, QString(c.defaultValueText)));
    // 42 lies outside every table; for ChatState the out-of-table text differs from its default
    // text.
    EXPECT_EQ(c.textOf(42), QString(c.outsideText));
}

TEST_P(RecordEnumerations, TextListInValueOrder)
{
    // The expected list is taken from the rows, so it holds only if rows are given in ascending
    // value order.
    QList<QString> expected;
    for (const auto& row : GetParam().rows)
        expected.append(QString(row.second));
    EXPECT_EQ(GetParam().textList(), expected);
}

// PresenceStatus has no row 5, its default, so value 5 and value 42 both read as its default text;
// the ChatState default, 5, is its own "none" row.
INSTANTIATE_TEST_SUITE_P(
    Enumerations, RecordEnumerations,
    ::testing::Values(
        makeCase<PresenceStatusInitializer>(
            "PresenceStatus", {{0, "chat"}, {1, "away"}, {2, "xa"}, {3, "dnd"}, {4, "offline"}, {6, "notifiable"}},
            5, "Unknown Status", "Unknown Status"),
        makeCase<MessageTypeInitializer>(
            "MessageType", {{0, "chat"}, {1, "error"}, {2, "groupchat"}, {3, "headline"}, {4, "normal"}}, 5,
            "Unknown Message", "Unknown Message"),
        makeCase<ChatStateInitializer>(
            "ChatState",
            {{0, "active"}, {1, "composing"}, {2, "paused"}, {3, "inactive"}, {4, "gone"}, {5, "none"}}, 5, "none",
            "Unknown state"),
        makeCase<RoleInitializer>("Role", {{0, "moderator"}, {1, "participant"}, {2, "visitor"}, {3, "none"}}, 3,
                                  "none", "Unknown role"),
        makeCase<AffiliationInitializer>(
            "Affiliation", {{0, "owner"}, {1, "admin"}, {2, "member"}, {3, "outcast"}, {4, "none"}}, 4, "none",
            "Unknown affiliation")),
    [](const ::testing::TestParamInfo<EnumCase>& info) { return std::string(info.param.name); });

} // namespace
