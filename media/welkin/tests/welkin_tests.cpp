// The token queries on a fake channel: the query of each kind as a parsed
// tree (also for a resource holding "'" and "<"), and which answers give an
// address and which give the error signal.
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "object_library/jabberid.h"
#include "canonicalxml.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "version_manager/versionmanager.h"
#include "welkin/welkinmanager.h"

#include <QDomDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using command_library::Transaction;
using welkin::WelkinManager;

namespace {

using test_support::canonical;

class Welkin : public ::testing::Test
{
protected:
    void SetUp() override { signInAs(QStringLiteral("alice@velmora.test/desk")); }
    void TearDown() override
    {
        // The processor is shut down first, then the channel is detached and the identity
        // providers cleared, so nothing from this case stays on the shared processor.
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }

    void signInAs(const QString& jid)
    {
        // An empty jid signs nobody in: the user provider then returns null.
        user = jid.isEmpty() ? nullptr : std::make_shared<object_library::JabberId>(jid);
        // The lambda captures its own copy of the pointer, so the provider keeps answering with
        // this user until the next signInAs.
        auto current = user;
        // The domain provider fixes the server domain as velmora.test, giving the token address
        // token.velmora.test.
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [current] { return current; });
        WelkinManager::registerTranslators();
        // The channel is attached before startup, and startup runs on every call, so a case shuts
        // the processor down before signing in again.
        processor()->setChannel(channel);
        processor()->startup();
    }

    static command_processor::CommandProcessor* processor()
    {
        return command_processor::CommandProcessor::getInstance();
    }

    // Builds, as a canonical string, the query the translator should send; the id is passed in
    // from the sent stanza.
    QString expectedQuery(const QString& id, const QString& category) const
    {
        const auto version = version_manager::VersionManager::getInstance()->getCurrentVersion();
        QDomDocument document;
        QDomElement iq = document.createElement("iq");
        iq.setAttribute("from", user->toString());
        iq.setAttribute("to", "token.velmora.test");
        iq.setAttribute("type", "get");
        iq.setAttribute("id", id);
        document.appendChild(iq);
        QDomElement query = document.createElement("query");
        query.setAttribute("xmlns", "velmora:token");
        iq.appendChild(query);
        const auto add = [&document](QDomElement parent, const QString& name, const QString& text) {
            QDomElement element = document.createElement(name);
            // Empty text adds no text node, so the home page's category becomes an empty element.
            if (!text.isEmpty())
                element.appendChild(document.createTextNode(text));
            parent.appendChild(element);
            return element;
        };
        add(query, "type", "shop");
        add(query, "branch", version_manager::VersionManager::getInstance()->getBranch().toUpper());
        QDomElement versionElement = add(query, "version", QString());
        add(versionElement, "major", QString::number(version.getMajor()));
        add(versionElement, "minor", QString::number(version.getMinor()));
        add(query, "category", category);
        return canonical(document.documentElement());
    }

    // Shared with the processor, which puts each outgoing stanza in sent.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    std::shared_ptr<object_library::JabberId> user;
};

TEST_F(Welkin, QueriesOfBothKindsDifferOnlyInTheirCategory)
{
    // The second resource holds a quote, a tag and an ampersand; comparing parsed trees checks
    // that the from attribute carries them escaped and reads them back unchanged.
    for (const QString& resource : {QStringLiteral("desk"), QStringLiteral("it's <b>&7")}) {
        processor()->shutdown();
        signInAs(QStringLiteral("alice@velmora.test/") + resource);
        channel->sent.clear();
        WelkinManager::getInstance()->requestAvatarShopUrl();
        WelkinManager::getInstance()->requestWelkinHomeUrl();
        // Both stanzas are on the channel in call order as soon as the calls return, with no
        // waiting.
        ASSERT_EQ(channel->sent.size(), 2);
        EXPECT_EQ(canonical(channel->sent.at(0)->toString()),
                  expectedQuery(channel->sent.at(0)->getStanzaId(), QStringLiteral("avatar")));
        EXPECT_EQ(canonical(channel->sent.at(1)->toString()),
                  expectedQuery(channel->sent.at(1)->getStanzaId(), QString()));
    }
}

// With nobody signed in, the translator builds no stanza: nothing reaches the channel and the
// error signal carries "Unknown".
TEST_F(Welkin, NobodySignedInSendsNothingAndAnswersUnknown)
{
    processor()->shutdown();
    signInAs(QString());
    channel->sent.clear();
    QSignalSpy error(WelkinManager::getInstance(), &WelkinManager::notifyRequestWelkinHomeUrlError);
    WelkinManager::getInstance()->requestWelkinHomeUrl();
    ASSERT_TRUE(test_support::waitUntil([&] { return error.count() > 0; }, 1000));
    EXPECT_EQ(error.first().first().toString(), QStringLiteral("Unknown"));
    EXPECT_TRUE(channel->sent.isEmpty());
}

// An answer to feed back and the signal it should produce: ready with an address, or error with
// its text.
struct AnswerCase {
    const char* name;
    // %1 id, %2 user; the answer comes from the token component.
    const char* answer;
    bool ready;
    const char* text;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class WelkinAnswer : public Welkin, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(WelkinAnswer, GivesItsSignal)
{
    WelkinManager* manager = WelkinManager::getInstance();
    QSignalSpy ready(manager, &WelkinManager::notifyRequestAvatarShopUrlReady);
    QSignalSpy error(manager, &WelkinManager::notifyRequestAvatarShopUrlError);
    channel->sent.clear();
    manager->requestAvatarShopUrl();
    ASSERT_EQ(channel->sent.size(), 1);
    // %1 becomes the sent stanza's id and %2 the user's full address, so the answer matches unless
    // a case writes its own "to".
    channel->deliver(QString::fromUtf8(GetParam().answer).arg(channel->sent.first()->getStanzaId(), user->toString()));
    // Waits up to 1000 ms for either signal.
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() + error.count() > 0; }, 1000));
    if (GetParam().ready) {
        ASSERT_EQ(ready.count(), 1);
        // Every ready case here is expected as a success, not a time-out.
        EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
        EXPECT_EQ(ready.first().at(1).toString(), QString::fromUtf8(GetParam().text));
    } else {
        ASSERT_EQ(error.count(), 1);
        EXPECT_EQ(error.first().at(0).toString(), QString::fromUtf8(GetParam().text));
    }
}

// &amp; in Address is read back as &. EmptyQuery gives an empty address. NestedText joins the
// texts of the child elements. ErrorWithoutCode gives an empty error text. The last four cases are
// refused without a description and arrive as "Unknown".
const AnswerCase answerCases[] = {
    {"Address", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:token'>"
                "https://w.velmora.test/s?a=1&amp;b=2</query></iq>", true, "https://w.velmora.test/s?a=1&b=2"},
    {"EmptyQuery", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:token'/></iq>",
     true, ""},
    {"NestedText", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:token'>"
                   "<a>https://w.velmora.test/</a><b>x</b></query></iq>", true, "https://w.velmora.test/x"},
    {"Error404", "<iq type='error' from='token.velmora.test' to='%2' id='%1'><error code='404' type='cancel'/></iq>",
     false, "404"},
    {"ErrorWithoutCode", "<iq type='error' from='token.velmora.test' to='%2' id='%1'><error type='cancel'/></iq>",
     false, ""},
    {"ToTheBareAddress", "<iq type='result' from='token.velmora.test' to='alice@velmora.test' id='%1'><query "
                         "xmlns='velmora:token'>https://w.velmora.test/</query></iq>", false, "Unknown"},
    {"OtherNamespace", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:other'>"
                       "https://w.velmora.test/</query></iq>", false, "Unknown"},
    {"PlainHttp", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:token'>"
                  "http://w.velmora.test/</query></iq>", false, "Unknown"},
    {"ScriptAddress", "<iq type='result' from='token.velmora.test' to='%2' id='%1'><query xmlns='velmora:token'>"
                      "javascript:alert(1)</query></iq>", false, "Unknown"},
};

// The name generator makes each case's name the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Answers, WelkinAnswer, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
