// The notifiable contacts, the roster hash and a contact's last activity.
#include "command_library/rostercommands.h"
#include "roster_presence/getlastseentranslator.h"
#include "roster_presence/getnotifiablerostertranslator.h"
#include "roster_presence/rosterhashtranslator.h"
#include "stanzatesting.h"
#include "testsupport.h"
#include "translator/vocabulary.h"

#include <QDateTime>

using namespace translator_testing;
using command_library::GetLastSeen;
using command_library::GetNotifiableRoster;
using command_library::RosterHash;
using command_library::Transaction;
using object_library::JabberId;

namespace {

// Tests three roster translators: the notifiable-contacts request, the roster hash request and a
// contact's last activity. Each fixture signs alice in through SignedInTest, holds one translator
// and one command, and checks two things: the stanza that translateCommand builds, and what
// translateResult stores on the command from a reply. The answer tests for the hash and for last
// activity are table-driven, with one fresh request and translator per row, so one row cannot see
// another's state. Expected stanzas embed the request's own transaction id, because the translator
// copies it into the iq id.
class NotifiableRoster : public SignedInTest
{
protected:
    // Only the stanza and the command's stored values are checked, so one translator instance
    // serves each test.
    translator::GetNotifiableRosterTranslator translator;
    // Its transaction id is read back into the expected XML, so the id must stay fixed once the
    // command exists.
    std::shared_ptr<GetNotifiableRoster> request = std::make_shared<GetNotifiableRoster>();
};

// The from address is the one SetUp signed in; the target is the proxy host under the signed-in
// server domain, velmora.test, not the user's own address.
TEST_F(NotifiableRoster, AsksTheProxyComponent)
{
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq id='" + request->getTransactionId()
                                + "' from='alice@velmora.test/desk' to='proxy.velmora.test' type='get'>"
                                  "<roster xmlns='velmora:notifications'/></iq>"));
}

// The user part and the resource contain quotes, an ampersand, angle brackets and %1/%2
// placeholders, so both building by text substitution and unescaped output would show up here. The
// address is compared after parsing, not as text.
TEST_F(NotifiableRoster, HostileAddressReadsBackUnchanged)
{
    signIn("a'b\"c&d<e>f%1g@velmora.test/r%2'");
    const auto stanza = translator.translateCommand(request);
    ASSERT_TRUE(stanza);
    // An empty string means xmllint accepted the text.
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    EXPECT_EQ(readBack(stanza).documentElement().attribute("from"), "a'b\"c&d<e>f%1g@velmora.test/r%2'");
    EXPECT_EQ(readBack(stanza).documentElement().attribute("to"), "proxy.velmora.test");
}

// A RosterHash command is the wrong type for this translator, so it gives nullptr; signing in with
// an empty user clears the identity, and then no stanza can carry a from address.
TEST_F(NotifiableRoster, NobodySignedInOrAnotherCommandSendsNothing)
{
    EXPECT_EQ(translator.translateCommand(std::make_shared<RosterHash>()), nullptr);
    signIn(QString());
    EXPECT_EQ(translator.translateCommand(request), nullptr);
}

// Items are gathered from anywhere under roster, including inside group, in document order and
// with duplicates kept. The item without jid and the item outside roster add nothing.
TEST_F(NotifiableRoster, AnswerAddsEveryJidInOrder)
{
    EXPECT_EQ(translator.translateResult(
                  request, stanzaFrom("<iq type='result'><roster xmlns='velmora:notifications'><item jid='a@v.test'/>"
                                      "<item/><group><item jid='c@v.test'/></group><item jid='a@v.test'/></roster>"
                                      "<item jid='outside@v.test'/></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(request->getNotifiableJIDs(), (QList<QString>{"a@v.test", "c@v.test", "a@v.test"}));
}

// The type 'Error' in mixed case must still count as an error, and the roster it carries must be
// ignored. The FORBIDDEN condition is read from the stanza-errors child.
TEST_F(NotifiableRoster, ErrorInAnyCaseAndMissingRosterFail)
{
    EXPECT_EQ(translator.translateResult(request, stanzaFrom("<iq type='Error'><error type='cancel'>"
                                                             "<forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                             "</error><roster><item jid='a@v.test'/></roster></iq>")),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), command_library::FORBIDDEN);
    // A result reply with no roster element fails rather than giving an empty list.
    EXPECT_EQ(translator.translateResult(request, stanzaFrom("<iq type='result'/>")), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(translator.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);
    // None of the three failing replies may leave JIDs behind.
    EXPECT_TRUE(request->getNotifiableJIDs().isEmpty());
}

// Fixture for the roster hash query sent to the signed-in user's server.
class RosterHashTest : public SignedInTest
{
protected:
    translator::RosterHashTranslator translator;
    std::shared_ptr<RosterHash> request = std::make_shared<RosterHash>();
};

// The query goes to the bare server domain, and its namespace is built from serviceNamespaceBase()
// plus the protocol path.
TEST_F(RosterHashTest, AsksTheServer)
{
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq type='get' id='" + request->getTransactionId()
                                + "' from='alice@velmora.test/desk' to='velmora.test'><query xmlns='"
                                + translator::serviceNamespaceBase() + "/protocols/rosterhash'/></iq>"));
    // After translation the request's timeout reads 5000.
    EXPECT_EQ(request->getTimeout(), 5000);
}

// One reply text, the result translateResult must return and the hash that must be stored
// afterwards; name becomes the test's name.
struct HashCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    QString hash;
};

// googletest prints a failing parameter with this overload, so failure output shows the case name
// instead of raw bytes.
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

// Covered cases: surrounding whitespace and a newline are trimmed, a hash nested below query is
// still found, an empty or missing hash fails, an error child with a code fails even under type
// result, and type error fails. Every failing row expects the hash to stay empty.
const HashCase hashCases[] = {
    {"TrimmedHashIsStored", "<iq type='result'><query><hash>  abc \n</hash></query></iq>",
     Transaction::TRANSACTION_SUCCESS, "abc"},
    {"DeeperHashIsFound", "<iq type='result'><query><x><hash>d1</hash></x></query></iq>",
     Transaction::TRANSACTION_SUCCESS, "d1"},
    {"EmptyHashFails", "<iq type='result'><query><hash/></query></iq>", Transaction::TRANSACTION_ERROR, ""},
    {"NoHashFails", "<iq type='result'><query/></iq>", Transaction::TRANSACTION_ERROR, ""},
    {"ErrorCodeFailsEvenWithAHash", "<iq type='result'><error code='404'/><query><hash>abc</hash></query></iq>",
     Transaction::TRANSACTION_ERROR, ""},
    {"ErrorTypeFails", "<iq type='error'><query><hash>abc</hash></query></iq>", Transaction::TRANSACTION_ERROR, ""},
};

class RosterHashAnswer : public ::testing::TestWithParam<HashCase>
{
};

// A new request per row, so a hash stored by an earlier row cannot satisfy a later one.
TEST_P(RosterHashAnswer, IsRead)
{
    const auto request = std::make_shared<RosterHash>();
    translator::RosterHashTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(GetParam().xml)), GetParam().result);
    EXPECT_EQ(request->getRosterHash(), GetParam().hash);
}

// Test names come from the case names, e.g. Table/RosterHashAnswer.IsRead/TrimmedHashIsStored.
INSTANTIATE_TEST_SUITE_P(Table, RosterHashAnswer, ::testing::ValuesIn(hashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The contact address carries the resource "phone", so the tests can show that the query drops it.
class LastSeen : public SignedInTest
{
protected:
    translator::GetLastSeenTranslator translator;
    std::shared_ptr<GetLastSeen> request =
        std::make_shared<GetLastSeen>(std::make_shared<JabberId>("bob@velmora.test/phone"));
};

TEST_F(LastSeen, AsksTheBareAddress)
{
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq type='get' from='alice@velmora.test/desk' to='bob@velmora.test' id='"
                                + request->getTransactionId() + "'><query xmlns='jabber:iq:last'/></iq>"));
}

// A null contact gives nothing, and so does a signed-out session with a valid contact.
TEST_F(LastSeen, WithoutEitherAddressNothingIsSent)
{
    EXPECT_EQ(translator.translateCommand(std::make_shared<GetLastSeen>(nullptr)), nullptr);
    signIn(QString());
    EXPECT_EQ(translator.translateCommand(request), nullptr);
}

// One reply and the expected result; secondsAgo is how far before now the stored date must lie.
struct LastSeenCase {
    const char* name;
    QString xml;
    Transaction::TransactionResult result;
    qint64 secondsAgo;  // -1: the date stays unknown
};

void PrintTo(const LastSeenCase& c, std::ostream* os) { *os << c.name; }

// Any value that is not a number, is negative, is too large, or is missing (attribute or whole
// query) leaves the date unknown yet still succeeds; only a type error reply fails. Zero means the
// date is now.
const LastSeenCase lastSeenCases[] = {
    {"SecondsAgo", "<iq type='result'><query xmlns='jabber:iq:last' seconds='903'/></iq>",
     Transaction::TRANSACTION_SUCCESS, 903},
    {"ZeroIsNow", "<iq type='result'><query seconds='0'/></iq>", Transaction::TRANSACTION_SUCCESS, 0},
    {"NotANumberIsUnknown", "<iq type='result'><query seconds='soon'/></iq>", Transaction::TRANSACTION_SUCCESS, -1},
    {"NegativeIsUnknown", "<iq type='result'><query seconds='-60'/></iq>", Transaction::TRANSACTION_SUCCESS, -1},
    {"TooLargeIsUnknown", "<iq type='result'><query seconds='99999999999'/></iq>", Transaction::TRANSACTION_SUCCESS,
     -1},
    {"WithoutSecondsIsUnknown", "<iq type='result'><query/></iq>", Transaction::TRANSACTION_SUCCESS, -1},
    {"WithoutQueryIsUnknown", "<iq type='result'/>", Transaction::TRANSACTION_SUCCESS, -1},
    {"ErrorFails", "<iq type='error'><query seconds='5'/></iq>", Transaction::TRANSACTION_ERROR, -1},
};

class LastSeenAnswer : public ::testing::TestWithParam<LastSeenCase>
{
};

TEST_P(LastSeenAnswer, GivesTheDate)
{
    // A reference to the current row, so the row's fields are read directly rather than through
    // repeated GetParam() calls.
    const LastSeenCase& c = GetParam();
    const auto request = std::make_shared<GetLastSeen>(std::make_shared<JabberId>("bob@velmora.test"));
    translator::GetLastSeenTranslator translator;
    // Reading the clock before and after translateResult brackets whatever time the translator
    // itself reads, however long the call takes.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(c.xml)), c.result);
    const QDateTime after = QDateTime::currentDateTime();
    // Unknown is checked as a null date, which is stricter than merely invalid.
    if (c.secondsAgo < 0) {
        EXPECT_TRUE(request->getLastSeenDate().isNull());
        return;
    }
    ASSERT_TRUE(request->getLastSeenDate().isValid());
    // Worked bounds for 903: the date must lie between before minus 904 s and after minus 903 s.
    // The extra second below gives one second of slack.
    EXPECT_GE(request->getLastSeenDate(), before.addSecs(-c.secondsAgo - 1));
    EXPECT_LE(request->getLastSeenDate(), after.addSecs(-c.secondsAgo));
}

// Names each instance after its row, as in the hash table above.
INSTANTIATE_TEST_SUITE_P(Table, LastSeenAnswer, ::testing::ValuesIn(lastSeenCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
