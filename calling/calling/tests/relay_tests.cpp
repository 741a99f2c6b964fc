// The relay channel question on the wire and its answers read back.
#include "calling/relaychanneltranslator.h"
#include "command_library/jinglecommands.h"
#include "command_library/relaychannelrequest.h"
#include "object_library/jabberid.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

using command_library::RelayChannelRequest;
using command_library::Transaction;
using translator::RelayChannelRequestTranslator;

// Fixture that installs the two session-identity providers: one gives the server domain and one
// gives the user's full JID. The test below expects the iq's "from" attribute to be that full JID
// and its "to" attribute to be the domain with "relay." in front, so these providers decide both
// addresses.
class RelayTranslator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [user] { return user; });
    }
    // Setting both providers to nullptr resets this process-wide state, so later suites in the
    // binary do not inherit this user or domain.
    void TearDown() override { translator::SessionIdentity::setProviders(nullptr, nullptr); }
};

} // namespace

TEST_F(RelayTranslator, AsksTheRelayComponentWithTheTransactionsIdAndTheFullJid)
{
    auto request = std::make_shared<RelayChannelRequest>();
    // A fresh request carries a timeout of 5000. Checking it here pins the default that callers
    // get when they set nothing.
    EXPECT_EQ(request->getTimeout(), 5000);
    auto stanza = RelayChannelRequestTranslator().translateCommand(request);
    ASSERT_TRUE(stanza && stanza->getStanza());
    const QDomElement iq = stanza->getStanza()->documentElement();
    EXPECT_EQ(iq.tagName(), QStringLiteral("iq"));
    EXPECT_EQ(iq.attribute(QStringLiteral("type")), QStringLiteral("get"));
    EXPECT_EQ(iq.attribute(QStringLiteral("from")), QStringLiteral("alice@velmora.test/desk"));
    EXPECT_EQ(iq.attribute(QStringLiteral("to")), QStringLiteral("relay.velmora.test"));
    // The iq id is the request's own transaction id, which is what lets a reply be matched back to
    // this transaction.
    EXPECT_EQ(iq.attribute(QStringLiteral("id")), request->getTransactionId());
    const QDomElement channel = iq.firstChildElement();
    EXPECT_EQ(channel.tagName(), QStringLiteral("channel"));
    EXPECT_EQ(channel.attribute(QStringLiteral("xmlns")),
              QStringLiteral("http://jabber.org/protocol/jinglenodes#channel"));
    EXPECT_EQ(channel.attribute(QStringLiteral("protocol")), QStringLiteral("udp"));
    // The channel element holds only attributes, the namespace and protocol='udp', and has no
    // child nodes.
    EXPECT_FALSE(channel.hasChildNodes());
}

// Both paths must refuse a command of another class. translateCommand returns a null stanza, and
// translateResult reports TRANSACTION_ERROR even when the reply stanza is null.
TEST_F(RelayTranslator, ACommandOfAnotherClassGivesNoStanzaAndAnError)
{
    auto other = std::make_shared<command_library::JingleResult>(QStringLiteral("x"), QStringLiteral("bob@velmora.test"));
    EXPECT_FALSE(RelayChannelRequestTranslator().translateCommand(other));
    EXPECT_EQ(RelayChannelRequestTranslator().translateResult(other, nullptr), Transaction::TRANSACTION_ERROR);
}

// One row of the answer table: the raw reply XML, the expected transaction result, and the host
// and ports that must land in the request. The host and ports are only checked on rows that expect
// success.
struct AnswerCase {
    const char* name;
    const char* xml;
    Transaction::TransactionResult result;
    const char* host;
    int localPort;
    int remotePort;
};

// Lets gtest print a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class RelayAnswers : public RelayTranslator, public ::testing::WithParamInterface<AnswerCase>
{
};

// Each row's reply text is parsed into a stanza and handed to translateResult with a fresh
// request. On success, the request's host and port getters must return the channel's host,
// localport and remoteport.
TEST_P(RelayAnswers, AreReadIntoTheRequest)
{
    const AnswerCase& c = GetParam();
    auto request = std::make_shared<RelayChannelRequest>();
    auto reply = std::make_shared<xmpp_connection::XMPPStanza>(QString::fromLatin1(c.xml));
    EXPECT_EQ(RelayChannelRequestTranslator().translateResult(request, reply), c.result);
    if (c.result == Transaction::TRANSACTION_SUCCESS) {
        EXPECT_EQ(request->getHost(), QString::fromLatin1(c.host));
        EXPECT_EQ(request->getLocalPort(), c.localPort);
        EXPECT_EQ(request->getRemotePort(), c.remotePort);
    }
}

// The rows show the rules. A result with a channel child succeeds whatever its namespace, with or
// without a protocol attribute. A non-numeric localport ('x1') reads as 0 while remoteport 7 is
// still read. type='error' fails even with a channel. A result with no child fails, and text that
// does not parse fails. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, RelayAnswers,
    ::testing::Values(
        AnswerCase{"Result",
                   "<iq type='result' id='1'><channel xmlns='http://jabber.org/protocol/jinglenodes#channel' "
                   "host='127.0.0.1' localport='50000' remoteport='50002' protocol='udp'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, "127.0.0.1", 50000, 50002},
        AnswerCase{"OtherNamespaceNoProtocol",
                   "<iq type='result' id='1'><channel xmlns='urn:other' host='10.0.0.1' localport='1' "
                   "remoteport='2'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, "10.0.0.1", 1, 2},
        AnswerCase{"LocalPortNotANumber",
                   "<iq type='result' id='1'><channel host='10.0.0.1' localport='x1' remoteport='7'/></iq>",
                   Transaction::TRANSACTION_SUCCESS, "10.0.0.1", 0, 7},
        AnswerCase{"ErrorWithAChannel",
                   "<iq type='error' id='1'><channel host='10.0.0.1' localport='1' remoteport='2'/></iq>",
                   Transaction::TRANSACTION_ERROR, "", 0, 0},
        AnswerCase{"ResultWithoutChild", "<iq type='result' id='1'/>", Transaction::TRANSACTION_ERROR, "", 0, 0},
        AnswerCase{"NotXml", "<iq type='result'", Transaction::TRANSACTION_ERROR, "", 0, 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });
