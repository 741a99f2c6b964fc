// The profile body: the rows of a contact by its network (the node of the
// service's and ICQ contacts, the friendly address of a gateway's, no user
// name on Facebook) and its profile fields (gender codes, the birthday in
// the short date format, other people's values shown as they are), and the
// rows of a phone-book entry (the preferred number first and starred, an
// empty stretched row for an odd count, the scroll bar past ten rows).
#include "profilesonthebus.h"

#include "internationalization/internationalization.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "shared_holders/profilebase.h"
#include "ui/profiles/linux/profilebodywidgetcontroller.h"
#include "ui/profiles/profilebodywidget.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

namespace {

using namespace profile_testing;
using desktop_ui::ProfileBodyWidget;
using desktop_ui::ProfileBodyWidgetController;

// A profile whose fields are fixed when it is built; refreshNow does nothing, so the view always
// sees the same values.
class FixedProfile : public shared::ProfileBase
{
public:
    FixedProfile(std::shared_ptr<object_library::JabberId> jid, QMap<QString, QString> fields)
        : shared::ProfileBase(std::move(jid), 0)
        , m_fields(std::move(fields))
    {
    }
    QMap<QString, QString> getAllFields() const override { return m_fields; }
    // QMap::value returns an empty QString for a field the case does not give, which is how the
    // missing parts of a birthday or address are produced.
    QString getField(const QString& name) const override { return m_fields.value(name); }
    void refreshNow() override {}

private:
    QMap<QString, QString> m_fields;
};

// Each expected row is written as its label, '|', then its value, the form compared with rowsOf; a
// row with nothing on either side is just "|".
struct ContactCase {
    const char* name;
    const char* jid;
    QMap<QString, QString> fields;
    QStringList rows;
};

// Makes gtest print only the case name for a parameter.
void PrintTo(const ContactCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContactRows : public ProfilesOnTheBus, public ::testing::WithParamInterface<ContactCase>
{
};

// Formats with the application's own short date format, so the expected birthday follows the same
// setting as the view; an invalid date gives an empty string.
QString shortDate(int year, int month, int day)
{
    return QDate(year, month, day).toString(internationalization::International::getInstance()->getDateFormat());
}

TEST_P(ContactRows, RowsFollowTheNetworkAndTheFields)
{
    // The JID text picks the network: a plain service address, an ICQ or Facebook node, or a
    // gateway node whose '%' the view shows as '@'.
    const auto address = jid(QString::fromUtf8(GetParam().jid));
    auto profile = std::make_shared<FixedProfile>(address, GetParam().fields);
    auto contact = std::make_shared<shared::ContactBase>(address, QStringLiteral("Name"), profile, nullptr);
    ProfileBodyWidget view;
    // The controller is created with new and not kept; the case reads only what it wrote into the
    // view.
    new ProfileBodyWidgetController(&view, contact, QStringLiteral("Name"));
    EXPECT_EQ(rowsOf(&view), GetParam().rows);
    // Every value label must be plain text, so a field holding markup such as "<b>x</b>" appears
    // literally, as the FemaleLeapDayLiteralValues case expects.
    for (QLabel* label : view.findChildren<QLabel*>(QStringLiteral("lblValue")))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// 29 February 2000 is a valid date because 2000 is divisible by 400, so the birthday row must show
// it; the locality holds markup on purpose.
const QMap<QString, QString> kFemale{{"gender", "1"},          {"birth_dayofmonth", "29"}, {"birth_month", "2"},
                                     {"birth_year", "2000"},   {"locality", "<b>x</b>"},   {"region", "Bavaria"},
                                     {"country", "Germany"}};

// Gender "0" gives Male, "1" Female, and any other text such as "x" or no field gives Unspecified;
// a month of 13, or a missing day and a missing year, each leave the birthday empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactRows,
    ::testing::Values(
        ContactCase{"ServiceNodeNoFields", "bob@velmora.test", {},
                    {"Username:|bob", "Display name:|Name", "|", "|", "|", "|", "|"}},
        ContactCase{"IcqNode", "123456@icq.velmora.test", {},
                    {"Username:|123456", "Display name:|Name", "|", "|", "|", "|", "|"}},
        ContactCase{"GatewayFriendlyAddress", "john%hotmail.com@msn.velmora.test", {},
                    {"Username:|john@hotmail.com", "Display name:|Name", "|", "|", "|", "|", "|"}},
        ContactCase{"FacebookHasNoUserName", "12345@facebook.velmora.test", {{"gender", "0"}},
                    {"Display name:|Name", "Gender:|Male", "Birthday:|", "City:|", "State:|", "Country:|", "|"}},
        ContactCase{"FemaleLeapDayLiteralValues", "bob@velmora.test", kFemale,
                    {"Username:|bob", "Display name:|Name", "Gender:|Female",
                     "Birthday:|" + shortDate(2000, 2, 29), "City:|<b>x</b>", "State:|Bavaria", "Country:|Germany"}},
        ContactCase{"MonthThirteenIsEmpty", "bob@velmora.test",
                    {{"gender", "x"}, {"birth_dayofmonth", "1"}, {"birth_month", "13"}, {"birth_year", "2000"}},
                    {"Username:|bob", "Display name:|Name", "Gender:|Unspecified", "Birthday:|", "City:|", "State:|",
                     "Country:|"}},
        ContactCase{"TwoPartsOfTheBirthdayAreEmpty", "bob@velmora.test",
                    {{"birth_month", "3"}, {"birth_year", "2000"}},
                    {"Username:|bob", "Display name:|Name", "Gender:|Unspecified", "Birthday:|", "City:|", "State:|",
                     "Country:|"}}),
    [](const ::testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

// Each pair is the number's type flags, then the number text; numbers are added in the order
// given.
std::shared_ptr<object_library::PhonebookEntry> makeEntry(const QString& first, const QString& last,
                                                          const QList<QPair<unsigned long, QString>>& numbers)
{
    auto entry = std::make_shared<object_library::PhonebookEntry>(first, last);
    for (const auto& number : numbers)
        entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(number.first, number.second));
    return entry;
}

// Two name rows and one number make three rows, so an empty fourth row is added and the last
// section is stretched to fill the table.
TEST(EntryRows, ThreeRowsGetAStretchedEmptyFourth)
{
    ProfileBodyWidget view;
    auto* body = new ProfileBodyWidgetController(&view, makeEntry("Erin", "Stone", {{8, "+4930111111"}}));
    body->loadPhoneData();
    EXPECT_EQ(rowsOf(&view), (QStringList{"First name:|Erin", "Last name:|Stone", "Home: |+4930111111", "|"}));
    EXPECT_TRUE(view.tableWidget->verticalHeader()->stretchLastSection());
    EXPECT_EQ(view.minimumHeight(), 166);
}

TEST(EntryRows, ThePreferredNumberComesFirstStarredAndTheTableFollowsTheEntry)
{
    ProfileBodyWidget view;
    // The last name is empty, so no "Last name:" row is expected, and the second number (flags
    // 16|128) is expected first with a trailing '*'.
    const auto entry = makeEntry("Erin", QString(), {{512, "+4930222222"}, {16 | 128, "+4917333333"}});
    auto* body = new ProfileBodyWidgetController(&view, entry);
    body->loadPhoneData();
    EXPECT_EQ(rowsOf(&view), (QStringList{"First name:|Erin", "Mobile: |+4917333333*", "Work: |+4930222222", "|"}));
    entry->setFirstName(QStringLiteral("<i>Erin</i>"));
    // While the phone data is loaded, the table is expected to follow the entry and show the new
    // first name literally.
    entry->emitUpdated();
    EXPECT_EQ(rowsOf(&view).first(), QStringLiteral("First name:|<i>Erin</i>"));
    // After unloadPhoneData the view no longer follows the entry, so the next change leaves the
    // old first row in place.
    body->unloadPhoneData();
    entry->setFirstName(QStringLiteral("Other"));
    entry->emitUpdated();
    EXPECT_EQ(rowsOf(&view).first(), QStringLiteral("First name:|<i>Erin</i>"));
}

TEST(EntryRows, ElevenRowsScrollAndOnlyTenCountTowardsTheHeight)
{
    QList<QPair<unsigned long, QString>> numbers;
    // Nine numbers, zero-padded to two digits (+4930111100 to +4930111108), plus the two name rows
    // give eleven rows.
    for (int i = 0; i < 9; ++i)
        numbers.append({8, QStringLiteral("+49301111%1").arg(i, 2, 10, QLatin1Char('0'))});
    ProfileBodyWidget view;
    auto* body = new ProfileBodyWidgetController(&view, makeEntry("Erin", "Stone", numbers));
    body->loadPhoneData();
    EXPECT_EQ(view.tableWidget->rowCount(), 11);
    EXPECT_EQ(view.tableWidget->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The minimum height counts only ten rows, 8 + 10 × 22 = 228, and the eleventh row is reached
    // with the scroll bar.
    EXPECT_EQ(view.minimumHeight(), 8 + 10 * 22);
}

} // namespace
