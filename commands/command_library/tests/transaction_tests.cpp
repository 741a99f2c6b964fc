/*
 * Tests for command type names, transaction ids and log text, the transaction timer and answer
 * lifecycle, error description parsing and ErrorCommand log text. Two parameterised tables drive
 * getCommandTypeName with the QTextStream operator and ErrorDescription parsing, one row per case.
 * The transaction tests watch notifyResponseReady with a QSignalSpy and use
 * test_support::waitUntil to run events until a short timer fires. Transaction::setTimeoutObserver
 * sets state shared by every transaction, so the test that sets it clears it again before it ends.
 */
#include "command_library/commandtype.h"
#include "command_library/errorcommand.h"
#include "command_library/transaction.h"
#include "object_library/jabberid.h"

#include <QSignalSpy>
#include <QTextStream>

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace command_library;

namespace {

// One table row: a test name, a raw integer cast to CommandType, and the text expected for it.
struct NameCase {
    const char* name;
    int type;
    const char* logName;
};

// Lets gtest print a failing row by its name instead of as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandTypeNames : public ::testing::TestWithParam<NameCase>
{
};

// Both getCommandTypeName and the stream operator must give the same text; flush moves the
// buffered text into streamed before the comparison.
TEST_P(CommandTypeNames, GiveTheLogNameOrTheUnknownText)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(getCommandTypeName(static_cast<CommandType>(c.type)), QString::fromLatin1(c.logName));
    QString streamed;
    QTextStream stream(&streamed);
    stream << static_cast<CommandType>(c.type);
    stream.flush();
    EXPECT_EQ(streamed, QString::fromLatin1(c.logName));
}

// Rows cover -1 and 0, a named type, in-range values with no log name (15, 79, 85) and values
// outside the range (-2, 86); the lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandTypeNames,
    ::testing::Values(NameCase{"Any", -1, "ANY"}, NameCase{"First", 0, "AVAILABILITY"},
                      NameCase{"GetRoster", 20, "GET_ROSTER"}, NameCase{"VersionQueryHasNone", 15, "UNKNOWN TYPE FOR LOGGING"},
                      NameCase{"GatewayUrlHasNone", 79, "UNKNOWN TYPE FOR LOGGING"},
                      NameCase{"AvatarChanged", 82, "CURRENTUSER_AVATAR_CHANGED"},
                      NameCase{"AboveLast", 86, "UNKNOWN TYPE FOR LOGGING"},
                      NameCase{"BelowAny", -2, "UNKNOWN TYPE FOR LOGGING"},
                      NameCase{"LastHasNone", 85, "UNKNOWN TYPE FOR LOGGING"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Ids are the nine-character prefix plus a number from one counter for all transactions, so two
// transactions built in a row differ by one; other tests may already have moved the counter, hence
// only a lower bound on the first.
TEST(Transaction, IdsComeFromOneCounterWithThePrefix)
{
    Transaction first(GET_ROSTER, 0, true);
    Transaction second(GET_ROSTER, 0, true);
    ASSERT_TRUE(first.getTransactionId().startsWith(QLatin1String("reDuvoro-")));
    const int a = first.getTransactionId().mid(9).toInt();
    const int b = second.getTransactionId().mid(9).toInt();
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Command(AVAILABILITY).getTransactionId(), QString());
    EXPECT_FALSE(Command(AVAILABILITY).isATransaction());
    EXPECT_TRUE(first.isATransaction());
}

// A timeout of -1 leaves out the timeout part, while 0 is still printed; setError appends the
// error's text (the third argument), and the state is 0 before sending.
TEST(Transaction, LogTextShowsTimeoutUnlessMinusOneAndTheErrorText)
{
    Transaction none(GET_ROSTER, -1, true);
    EXPECT_EQ(none.toString(), QStringLiteral("Command type: GET_ROSTER [Transaction id]:%1 [state]: 0")
                                   .arg(none.getTransactionId()));
    Transaction zero(GET_ROSTER, 0, true);
    EXPECT_TRUE(zero.toString().endsWith(QLatin1String(" [state]: 0 [timeout]:0")));
    zero.setError(std::make_shared<ErrorDescription>("cancel", "item-not-found", "gone away", "404"));
    EXPECT_TRUE(zero.toString().endsWith(QLatin1String(" [timeout]:0 [error]: gone away")));
}

// A zero timeout starts no timer, yet the transaction still moves to STATE_SENT.
TEST(Transaction, WithoutTimeoutStartsNoTimerAndWaitsForTheAnswer)
{
    Transaction transaction(GET_ROSTER, 0, true);
    transaction.transactionSent();
    EXPECT_EQ(transaction.getState(), Transaction::STATE_SENT);
    EXPECT_FALSE(transaction.isTimerRunning());
}

// The second notifyResponse is ignored: one emission carrying the first result, and with the stop
// flag set the timer stops on the answer.
TEST(Transaction, IsAnsweredAtMostOnce)
{
    Transaction transaction(GET_ROSTER, 60000, true);
    QSignalSpy spy(&transaction, &Transaction::notifyResponseReady);
    transaction.transactionSent();
    EXPECT_TRUE(transaction.isTimerRunning());
    transaction.notifyResponse(Transaction::TRANSACTION_SUCCESS);
    transaction.notifyResponse(Transaction::TRANSACTION_ERROR);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(transaction.getState(), Transaction::STATE_ANSWERED);
    EXPECT_FALSE(transaction.isTimerRunning());
}

// A 5 ms timeout with waitUntil allowing up to 2000 ms; the observer gets the id exactly once, and
// clearing it at the end matters because its lambda holds a reference to the local list.
TEST(Transaction, TimeoutIsFinalAndTellsTheObserver)
{
    QStringList forgotten;
    Transaction::setTimeoutObserver([&](const QString& id) { forgotten << id; });
    Transaction transaction(GET_ROSTER, 5, true);
    QSignalSpy spy(&transaction, &Transaction::notifyResponseReady);
    transaction.transactionSent();
    ASSERT_TRUE(test_support::waitUntil([&] { return spy.count() == 1; }, 2000));
    EXPECT_EQ(spy.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_TIMEOUT);
    EXPECT_EQ(transaction.getState(), Transaction::STATE_TIMED_OUT);
    EXPECT_FALSE(transaction.isTimerRunning());
    EXPECT_EQ(forgotten, QStringList{transaction.getTransactionId()});
    // A reply that comes late does not reach the owner as if it were on time.
    transaction.notifyResponse(Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(spy.count(), 1);
    Transaction::setTimeoutObserver(nullptr);
}

// With the stop flag false the timer keeps running for 30 ms more after the timeout, but it emits
// no second result; only stopTimer ends it.
TEST(Transaction, WithoutStopFlagTheTimerRunsUntilTheOwnerStopsIt)
{
    Transaction transaction(SEND_DATA, 5, false);
    QSignalSpy spy(&transaction, &Transaction::notifyResponseReady);
    transaction.transactionSent();
    ASSERT_TRUE(test_support::waitUntil([&] { return spy.count() == 1; }, 2000));
    test_support::waitPeriod(30);
    EXPECT_TRUE(transaction.isTimerRunning());
    EXPECT_EQ(spy.count(), 1);
    transaction.stopTimer();
    EXPECT_FALSE(transaction.isTimerRunning());
}

// The owner drops its only reference from inside its own result handler;
// the transaction must outlive the emission (AddressSanitizer proves it).
TEST(Transaction, OwnerMayReleaseItInsideTheTimeoutHandler)
{
    // The lambda holds the shared pointer by reference, so reset drops the test's only owner;
    // calls lets waitUntil stop once the handler has run.
    auto transaction = std::make_shared<Transaction>(GET_ROSTER, 5, true);
    std::weak_ptr<Transaction> watch = transaction;
    int calls = 0;
    QObject::connect(transaction.get(), &Transaction::notifyResponseReady, [&](Transaction::TransactionResult) {
        ++calls;
        transaction.reset();
    });
    transaction->transactionSent();
    ASSERT_TRUE(test_support::waitUntil([&] { return calls == 1; }, 2000));
    EXPECT_TRUE(watch.expired());
}

TEST(Transaction, OwnerMayReleaseItInsideTheAnswerHandler)
{
    auto transaction = std::make_shared<Transaction>(GET_ROSTER, 60000, true);
    std::weak_ptr<Transaction> watch = transaction;
    // The raw pointer is kept because transaction is empty after the handler resets it; the answer
    // path emits at once, so watch has expired right after notifyResponse returns.
    Transaction* raw = transaction.get();
    QObject::connect(raw, &Transaction::notifyResponseReady, [&](Transaction::TransactionResult) { transaction.reset(); });
    raw->transactionSent();
    raw->notifyResponse(Transaction::TRANSACTION_SUCCESS);
    EXPECT_TRUE(watch.expired());
}

// One table row: the type and condition texts given in, then the expected type value, type
// description and condition value.
struct ErrorCase {
    const char* name;
    const char* type;
    const char* condition;
    int expectedType;
    const char* expectedTypeText;
    int expectedCondition;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorDescriptions : public ::testing::TestWithParam<ErrorCase>
{
};

// The code stays "404"; texts match exactly and by case, so "CANCEL" gives -1 and "Unknown Error
// Type", an unknown condition gives 20, and empty input gives -1 and 20.
TEST_P(ErrorDescriptions, ReadTypeAndConditionByExactText)
{
    const ErrorCase& c = GetParam();
    ErrorDescription error(c.type, c.condition, QString(), "404");
    EXPECT_EQ(static_cast<int>(error.getType().getValue()), c.expectedType);
    EXPECT_EQ(error.getType().getDescription(), QString::fromLatin1(c.expectedTypeText));
    EXPECT_EQ(static_cast<int>(error.getCondition().getValue()), c.expectedCondition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorDescriptions,
    ::testing::Values(ErrorCase{"Known", "cancel", "item-not-found", 0, "cancel", 6},
                      ErrorCase{"Wait", "wait", "unexpected-request", 4, "wait", 21},
                      ErrorCase{"TypeInCapitals", "CANCEL", "conflict", -1, "Unknown Error Type", 1},
                      ErrorCase{"UnknownCondition", "auth", "no-such-thing", 3, "auth", 20},
                      ErrorCase{"Empty", "", "", -1, "Unknown Error Type", 20}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The fields run together with no separators; "[Text]: " is added only when the text is not empty,
// and an empty code still prints "[code]: ".
TEST(ErrorDescription, LogTextAddsTheTextOnlyWhenThere)
{
    EXPECT_EQ(ErrorDescription("cancel", "item-not-found", "", "404").toString(),
              QStringLiteral("[error type]: cancel[condition]: item-not-found[code]: 404"));
    EXPECT_EQ(ErrorDescription("modify", "bad-request", "why", "").toString(),
              QStringLiteral("[error type]: modify[condition]: bad-request[code]: [Text]: why"));
}

// Without a sender the log text has no " [from]: " part; with one, the sender's id is appended at
// the end after the stanza type.
TEST(ErrorCommand, CarriesKindEightAndItsSender)
{
    auto error = std::make_shared<ErrorDescription>("cancel", "gone", "", "");
    ErrorCommand anonymous("presence", error);
    EXPECT_EQ(anonymous.getType(), ERROR_COMMAND);
    EXPECT_EQ(anonymous.getFromJid(), nullptr);
    EXPECT_FALSE(anonymous.toString().contains(QLatin1String(" [from]: ")));
    EXPECT_TRUE(anonymous.toString().startsWith(QLatin1String("Command type: ERROR_COMMAND [StanzaType]: presence")));
    ErrorCommand known("message", error, std::make_shared<object_library::JabberId>("room@conference.example.org/nick"));
    EXPECT_TRUE(known.toString().endsWith(QLatin1String(" [from]: room@conference.example.org/nick")));
}

} // namespace
