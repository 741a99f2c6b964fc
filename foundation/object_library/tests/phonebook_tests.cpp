// Phone-book entries and numbers: choosing the number to dial, and asking
// the paid-call service for a call rate through its registered hook.
#include "object_library/metatypes.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"

#include "logging/logmanager.h"

#include <QMetaType>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testsupport.h"

#include <vector>

using object_library::CallRateRequester;
using object_library::CallRateResponseCode;
using object_library::PendingCallRate;
using object_library::PhonebookEntry;
using object_library::PhonebookNumber;

namespace {

// The kinds of an entry's numbers in order, and which of them getPreferedPhoneNumber must pick.
struct PreferredCase {
    const char* name;
    std::vector<unsigned long> types;
    int preferred;  // index into types, -1 for none
};

void PrintTo(const PreferredCase& c, std::ostream* os) { *os << c.name; }

class PreferredNumber : public ::testing::TestWithParam<PreferredCase> {};

TEST_P(PreferredNumber, ChosenByKind)
{
    PhonebookEntry entry("Anna", "Berg");
    std::vector<std::shared_ptr<PhonebookNumber>> numbers;
    for (unsigned long type : GetParam().types) {
        // Each number's text is its index in types, and the choice is checked by pointer, so
        // numbers of one kind stay apart.
        numbers.push_back(std::make_shared<PhonebookNumber>(type, QString::number(numbers.size())));
        entry.addPhonebookNumber(numbers.back());
    }
    // Null when the entry has no numbers.
    const std::shared_ptr<PhonebookNumber> chosen = entry.getPreferedPhoneNumber();
    if (GetParam().preferred < 0)
        EXPECT_FALSE(chosen);
    else
        EXPECT_EQ(chosen, numbers.at(GetParam().preferred));
}

// Among numbers of equal kind the earliest wins (FirstOfTwoHomes, FirstOfTwoMarked); when no kind
// ranks higher, the first number is taken (FirstWhenNoPlainKind).
INSTANTIATE_TEST_SUITE_P(
    Entries, PreferredNumber,
    ::testing::Values(PreferredCase{"NoNumbers", {}, -1},
                      PreferredCase{"HomeOverWorkAndCombined", {512, 24, 8}, 2},
                      PreferredCase{"WorkOverCombined", {24, 512}, 1},
                      PreferredCase{"FirstWhenNoPlainKind", {24, 4}, 0},
                      PreferredCase{"MobileOverWork", {512, 16}, 1},
                      PreferredCase{"FirstOfTwoHomes", {8, 8}, 0},
                      PreferredCase{"MarkedMobileOverEarlierHome", {8, 144}, 1},
                      PreferredCase{"FirstOfTwoMarked", {132, 136}, 0}),
    [](const ::testing::TestParamInfo<PreferredCase>& info) { return std::string(info.param.name); });

TEST(PhonebookEntryTest, ChoiceIsKeptUntilUpdated)
{
    PhonebookEntry entry("Anna", "Berg");
    auto work = std::make_shared<PhonebookNumber>(PhonebookNumber::WORK, "1");
    entry.addPhonebookNumber(work);
    EXPECT_EQ(entry.getPreferedPhoneNumber(), work);

    auto marked = std::make_shared<PhonebookNumber>(PhonebookNumber::MOBILE | PhonebookNumber::PREFERRED, "2");
    entry.addPhonebookNumber(marked);
    // The choice is kept: a later MOBILE|PREFERRED number does not replace the work number yet.
    EXPECT_EQ(entry.getPreferedPhoneNumber(), work);

    QSignalSpy updated(&entry, &PhonebookEntry::notifyPhonebookEntryUpdated);
    // emitUpdated emits notifyPhonebookEntryUpdated once and picks the number again, now the
    // marked one.
    entry.emitUpdated();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(entry.getPreferedPhoneNumber(), marked);
}

TEST(PhonebookEntryTest, NumbersAreKeptOnce)
{
    PhonebookEntry entry("Anna", "Berg");
    auto number = std::make_shared<PhonebookNumber>(PhonebookNumber::HOME, "1");
    entry.addPhonebookNumber(number);
    // Adding the same pointer twice keeps one entry.
    entry.addPhonebookNumber(number);
    EXPECT_EQ(entry.getPhonebookNumbers().size(), 1);
    // Removal matches by pointer, so a new number with equal kind and text is not found and false
    // is returned.
    EXPECT_FALSE(entry.removePhonebookNumber(std::make_shared<PhonebookNumber>(PhonebookNumber::HOME, "1")));
    EXPECT_TRUE(entry.removePhonebookNumber(number));
    EXPECT_TRUE(entry.getPhonebookNumbers().isEmpty());
}

TEST(PhonebookEntryTest, NameAndIdentifiers)
{
    // getName joins first and last name with a space: no leading space when the first name is
    // empty, but a trailing one when the last name is empty.
    EXPECT_EQ(PhonebookEntry("Anna", "Berg").getName(), QString("Anna Berg"));
    EXPECT_EQ(PhonebookEntry("", "Berg").getName(), QString("Berg"));
    EXPECT_EQ(PhonebookEntry("Anna", "").getName(), QString("Anna "));
    PhonebookEntry entry("Anna", "Berg");
    // Both identifiers stay null until set.
    EXPECT_TRUE(entry.getLuid().isNull());
    EXPECT_TRUE(entry.getGuid().isNull());
}

// hasType is true only when the number has every bit of the asked kind: 152 holds both bits of 24,
// while 16 holds only one of them.
TEST(PhonebookNumberTest, HasEveryBitOfTheKind)
{
    EXPECT_TRUE(PhonebookNumber(24, "1").hasType(PhonebookNumber::MOBILE | PhonebookNumber::HOME));
    EXPECT_TRUE(PhonebookNumber(152, "1").hasType(24));
    EXPECT_FALSE(PhonebookNumber(16, "1").hasType(24));
    EXPECT_TRUE(PhonebookNumber(16, "1").hasType(PhonebookNumber::MOBILE));
}

// Plays the paid-call service's side of the hook.
class FakeRate : public PendingCallRate
{
public:
    QString getCurrency() const override { return currency; }
    int getAmount() const override { return amount; }
    // Set by answer just before the callback runs, as the service would set them.
    QString currency;
    int amount = 0;
};

class CallRate : public ::testing::Test
{
protected:
    struct Sent {
        QString number;
        std::weak_ptr<FakeRate> request;
        std::function<void(CallRateResponseCode)> answer;
    };

    void SetUp() override
    {
        // Installs the hook for every PhonebookNumber; the static hook is shared process-wide, so
        // TearDown must remove it.
        PhonebookNumber::setCallRateRequester(
            [this](const QString& number, std::function<void(CallRateResponseCode)> answer) {
                // A null request plays a service that has not started; the number then sends
                // nothing.
                if (!started)
                    return std::shared_ptr<PendingCallRate>();
                auto request = std::make_shared<FakeRate>();
                // The test keeps only a weak pointer, so it can see when the number drops its
                // request.
                sent.push_back(Sent{number, request, std::move(answer)});
                return std::shared_ptr<PendingCallRate>(request);
            });
    }
    // An empty requester leaves later tests without a hook.
    void TearDown() override { PhonebookNumber::setCallRateRequester(CallRateRequester()); }

    // Answers the request the way the service would, if it is still held.
    void answer(size_t which, CallRateResponseCode code, const char* currency = "EUR", int amount = 0)
    {
        // Fills in the rate only while the number still holds the request, but runs the callback
        // anyway, so late answers are tested too.
        if (auto request = sent.at(which).request.lock()) {
            request->currency = currency;
            request->amount = amount;
        }
        sent.at(which).answer(code);
    }

    // Whether the hook acts as a started service; tests flip it.
    bool started = true;
    std::vector<Sent> sent;
};

TEST_F(CallRate, ArrivesOnceAndIsNotAskedAgain)
{
    PhonebookNumber number(PhonebookNumber::MOBILE, "+4912345");
    QSignalSpy updated(&number, &PhonebookNumber::notifyRateUpdated);
    number.retrieveRate();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, QString("+4912345"));
    EXPECT_FALSE(number.getRateRetrieved());
    EXPECT_TRUE(number.getCurrency().isNull());

    // Code 0 is success: rate and currency are set, notifyRateUpdated fires once and the number
    // drops its request.
    answer(0, 0, "EUR", 9);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_TRUE(number.getRateRetrieved());
    EXPECT_EQ(number.getCallRate(), 9);
    EXPECT_EQ(number.getCurrency(), QString("EUR"));
    EXPECT_TRUE(sent[0].request.expired());  // released once answered

    // Once a rate has been retrieved, asking again sends nothing.
    number.retrieveRate();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CallRate, FailedAnswerChangesNothingAndAskingAgainSendsANewRequest)
{
    PhonebookNumber number(PhonebookNumber::MOBILE, "+4912345");
    QSignalSpy updated(&number, &PhonebookNumber::notifyRateUpdated);
    number.retrieveRate();
    // Code -1 is a failure: nothing changes and no signal is emitted.
    answer(0, -1);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_FALSE(number.getRateRetrieved());
    EXPECT_EQ(number.getCallRate(), 0);
    EXPECT_FALSE(sent[0].request.expired());  // held until replaced

    // Asking again sends a new request and drops the old one.
    number.retrieveRate();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].request.expired());
    // A late answer from the replaced request is ignored.
    sent[0].answer(0);
    EXPECT_EQ(updated.count(), 0);
    answer(1, 0, "USD", 12);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(number.getCurrency(), QString("USD"));
}

TEST_F(CallRate, ServiceNotStartedSendsNothing)
{
    PhonebookNumber number(PhonebookNumber::HOME, "+4912345");
    // The hook returns null, so nothing is recorded; a later ask with the service started still
    // sends.
    started = false;
    number.retrieveRate();
    EXPECT_TRUE(sent.empty());
    started = true;
    number.retrieveRate();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CallRate, WithoutAHookItWarnsThatTheServiceIsNotStarted)
{
    // Removes the hook the fixture installed.
    PhonebookNumber::setCallRateRequester(CallRateRequester());
    PhonebookNumber number(PhonebookNumber::HOME, "+4912345");
    QSignalSpy updated(&number, &PhonebookNumber::notifyRateUpdated);

    QTemporaryDir folder;
    const QString logFile = folder.filePath("test.log");
    logging::LogManager* log = logging::LogManager::getInstance();
    const logging::LogLevelEnum threshold = log->getCurrentLevel();
    // Lowers the threshold to WARNING and logs to a temporary file for this one call, then
    // restores both so other tests keep their logging.
    log->setCurrentLevel(logging::LogLevelEnum(logging::WARNING));
    log->addDestination(logging::FILE_DESTINATION, logFile);
    number.retrieveRate();
    log->removeDestination(logging::FILE_DESTINATION, logFile);
    log->setCurrentLevel(threshold);

    const QByteArray written = test_support::readFile(logFile);
    EXPECT_TRUE(written.contains("[WARNING]: requestCallRate: service not started yet")) << written.toStdString();
    // An answer with no request pending neither emits nor marks the rate retrieved.
    number.onRateRetrieved(0);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_FALSE(number.getRateRetrieved());
}

TEST_F(CallRate, AnswerAfterTheNumberIsGoneIsIgnored)
{
    auto number = std::make_unique<PhonebookNumber>(PhonebookNumber::HOME, "+4912345");
    number->retrieveRate();
    number.reset();
    sent.at(0).answer(0);  // must not touch the destroyed number
    SUCCEED();
}

TEST(RecordMetaTypes, RegisteredUnderTheirSignalNames)
{
    // A second registration is tolerated; afterwards each type must be found under the name that
    // signals use.
    object_library::registerMetaTypes();
    object_library::registerMetaTypes();
    for (const char* name : {"shared_ptr<JabberId>", "shared_ptr<AvailabilityData>", "shared_ptr<ChatMessageData>",
                             "shared_ptr<MessageData>", "shared_ptr<AvatarData>", "shared_ptr<ProfileData>",
                             "shared_ptr<RosterItemData>"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
}

} // namespace
