// The dial pad's number history from a real account database, and the order
// in which the entry picks its default country: the newest call, the user's
// own number, the profile's country, the system locale (this program runs
// with LANG=nl_NL.UTF-8).
#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/phonenumber.h"
#include "account_manager/writableprofile.h"
#include "object_library/callhistoryentrydata.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"
#include "persistence/callhistorycontainer.h"
#include "persistence/persistencemanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "ui/calls/phonenumberentrywidget.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using desktop_ui::PhoneNumberEntryWidget;
using object_library::CallHistoryEntryData;

namespace {

// A signed-in user for these tests whose save, avatar and alias overrides do nothing, so its
// number and profile can be set without writing anything. Its JID matches the account JID given to
// the persistence layer below.
class TestUser : public account_manager::CurrentUser
{
public:
    TestUser()
        : CurrentUser(std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test")),
                      QStringLiteral("Alice"))
    {
    }
    bool save() override { return true; }
    void saveOnlyAvatar() override {}
    bool isSavingAvatar() override { return false; }
    QByteArray getLastAvatarData() override { return {}; }
    void saveReceivedAlias() override {}
    void discardChanges() override {}
};

// Puts a signed-in user in place, or takes it away.
struct UserSetter : account_manager::AccountManager {
    // Writes the protected m_currentUser of the AccountManager singleton. The pointer to member is
    // named through this derived struct, which C++ allows, and is then applied to the base object.
    // Passing nullptr leaves no signed-in user.
    static void set(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager* manager = account_manager::AccountManager::getInstance();
        manager->*(&UserSetter::m_currentUser) = std::move(user);
    }
};

class History : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto* manager =
            static_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
        // Function-static, so the folder outlives SetUpTestSuite for the provider lambda and is
        // removed only at program exit.
        static QTemporaryDir folder;
        manager->setDataFolderProvider([] { return folder.path(); });
        manager->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        manager->startup();
    }

    void SetUp() override
    {
        // Empties the call history on the default connection so each test sees only the calls it
        // saves, and drops any user a previous test installed.
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM callhistory"));
        UserSetter::set(nullptr);
    }
    // Clears the user again so the singleton does not keep a TestUser after the last test.
    void TearDown() override { UserSetter::set(nullptr); }

    // Saves an established call, outgoing and SIP by default. ASSERT_TRUE in this void helper
    // returns only from the helper, not from the calling test.
    static void saveCall(const QDateTime& when, const QString& contact,
                         CallHistoryEntryData::CallType type = CallHistoryEntryData::SIP_CONTACT_CALL,
                         CallHistoryEntryData::CallDirection direction = CallHistoryEntryData::OUTGOING_CALL)
    {
        ASSERT_TRUE(persistence::PersistenceManager::getInstance()->getCallHistoryContainer()->saveCall(
            CallHistoryEntryData(when, 30, direction, type, contact, CallHistoryEntryData::CALL_ESTABLISHED)));
    }

    // Builds a parentless entry, switches history loading on and only then loads the history from
    // the database.
    static std::unique_ptr<PhoneNumberEntryWidget> dialPadEntry()
    {
        auto entry = std::make_unique<PhoneNumberEntryWidget>(nullptr);
        entry->setLoadCallHistory(true);
        entry->updateCallHistory();
        return entry;
    }
};

TEST_F(History, TenNumbersNewestFirstOncePerNumber)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Midnight plus one minute, so every call below falls on a predictable day and clock time.
    const QDateTime base = now.date().startOfDay().addSecs(60);  // today, early
    // Twelve outgoing SIP calls, the first and the last to one number.
    saveCall(base.addDays(-3), QStringLiteral("+442079460000"));
    for (int index = 1; index <= 10; ++index)
        saveCall(base.addDays(-3).addSecs(index * 60), QStringLiteral("+3120123456%1").arg(index % 10));
    saveCall(base.addSecs(7 * 3600), QStringLiteral("+442079460000"));
    // Neither incoming nor other calls are listed.
    saveCall(base.addSecs(8 * 3600), QStringLiteral("+4930111111"), CallHistoryEntryData::SIP_CONTACT_CALL,
             CallHistoryEntryData::INCOMING_CALL);
    // An OTHER_CALL to a JID, which must not be listed either.
    saveCall(base.addSecs(9 * 3600), QStringLiteral("bob@velmora.test"), CallHistoryEntryData::OTHER_CALL);

    const auto entry = dialPadEntry();
    QStandardItemModel* model = entry->historyModel();
    ASSERT_NE(model, nullptr);
    // Eleven distinct outgoing SIP numbers, yet ten rows: the repeated +44 counts once, and the
    // oldest distinct number (+31201234561 at 00:02) falls off the ten-row list.
    ASSERT_EQ(model->rowCount(), 10);
    EXPECT_EQ(model->item(0, 1)->text(), QStringLiteral("+442079460000"));
    // Today's call shows only its clock time, 7:01 for base plus seven hours.
    EXPECT_EQ(model->item(0, 2)->text(), QStringLiteral("7:01"));
    EXPECT_EQ(model->item(1, 1)->text(), QStringLiteral("+31201234560"));
    // A call from three days ago ends with its time, 0:11, and is longer than five characters, so
    // something such as a date comes before the time.
    EXPECT_TRUE(model->item(1, 2)->text().endsWith(QStringLiteral(" 0:11")));
    EXPECT_GT(model->item(1, 2)->text().size(), 5);
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->item(row, 1)->text();
    // removeDuplicates returns how many entries it removed, so 0 means each number appears once.
    EXPECT_EQ(numbers.removeDuplicates(), 0);
    // The newest call gives the country; the field holds its prefix.
    EXPECT_EQ(entry->getSelectedCountry().code, QStringLiteral("GB"));
    // Only the country's prefix is in the field, not the whole newest number.
    EXPECT_EQ(entry->getNumber(), QStringLiteral("+44"));

    // Picking a row puts its number in and shows its flag.
    entry->onCallHistoryIndexChanged(1);
    EXPECT_EQ(entry->getNumber(), QStringLiteral("+31201234560"));
    // The number combo's current index is -1 after the pick, while the field holds the number's
    // text.
    EXPECT_EQ(entry->cmbNumber->currentIndex(), -1);
    EXPECT_EQ(entry->getSelectedCountry().code, QStringLiteral("NL"));
}

TEST_F(History, ReplacedModelsDoNotPileUp)
{
    saveCall(QDateTime::currentDateTime().addSecs(-60), QStringLiteral("+442079460000"));
    const auto entry = dialPadEntry();
    for (int round = 0; round < 20; ++round)
        entry->updateCallHistory();
    EXPECT_EQ(entry->cmbNumber->findChildren<QStandardItemModel*>().size(), 1);
    EXPECT_EQ(entry->cmbNumber->findChildren<QTableView*>().size(), 1);
}

// One row of the default-country order: which sources are present and which country is expected to
// win.
struct DefaultCase {
    const char* call;      // newest outgoing SIP call, or ""
    const char* own;       // the user's own number, or ""
    const char* country;   // the profile's country, or ""
    // Whether a TestUser is installed at all. When false, own and country are not used.
    bool user;
    const char* expected;  // ISO code
};

class DefaultCountry : public History, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(DefaultCountry, FirstStepThatFindsOneWins)
{
    // An empty call string has length 0, so no call is saved.
    if (qstrlen(GetParam().call))
        saveCall(QDateTime::currentDateTime().addSecs(-60), QString::fromLatin1(GetParam().call));
    if (GetParam().user) {
        auto user = std::make_shared<TestUser>();
        user->getPhoneNumber()->setPhoneNumber(QString::fromLatin1(GetParam().own));
        // As the server confirmed it.
        user->getWritableProfile()->getProfileData()->setField(QStringLiteral("country"),
                                                               QString::fromLatin1(GetParam().country));
        UserSetter::set(user);
    }
    const auto entry = dialPadEntry();
    EXPECT_EQ(entry->getSelectedCountry().code, QString::fromLatin1(GetParam().expected));
    // However the country was chosen, the field holds a plus sign followed by that country's
    // prefix.
    EXPECT_EQ(entry->getNumber(), QLatin1Char('+') + entry->getSelectedCountry().prefix);
    EXPECT_TRUE(entry->cmbCountry->isEnabled());
}

// Each case removes the source that won in the previous one: the newest call (+44, GB), then the
// own number (+49, DE), then the profile's "france" (FR), then the nl_NL locale (NL), with and
// without a user.
INSTANTIATE_TEST_SUITE_P(Order, DefaultCountry,
                         ::testing::Values(DefaultCase{"+442079460000", "+4930123456", "france", true, "GB"},
                                           DefaultCase{"", "+4930123456", "france", true, "DE"},
                                           DefaultCase{"", "", "france", true, "FR"},
                                           DefaultCase{"", "", "", true, "NL"},
                                           DefaultCase{"", "", "", false, "NL"}));

} // namespace
