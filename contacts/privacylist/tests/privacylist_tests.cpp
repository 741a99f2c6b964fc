// The privacy-list manager on the command bus with a stand-in connection:
// the two requests as the server sees them, the answers as a server gives
// them, and what the manager makes of each.
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_library/privacylistcommands.h"
#include "command_processor/commandprocessor.h"
#include "privacylist/privacylistmanager.h"
#include "privacylist/privacylisttranslators.h"
#include "testsupport.h"
#include "translator/translatormanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using command_processor::CommandProcessor;
using privacylist::PrivacyListManager;
using translator_testing::producesXml;

namespace {

// Each test signs in one account, registers the privacy-list translators and starts the processor
// on a new FakeChannel. TearDown undoes these steps in reverse order. The processor and manager
// are singletons, so anything that startup does not reset carries over from one test to the next.
class PrivacyLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator_testing::signIn(QStringLiteral("alice@velmora.test/desk"));
        translator::registerPrivacyListTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        // The tests here answer every request themselves; FailedActivations raises this to 50 so
        // that an unanswered activation can fail.
        manager()->setTransactionTimeout(0);
    }
    void TearDown() override
    {
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }
    static PrivacyListManager* manager() { return PrivacyListManager::getInstance(); }

    // last() is null when nothing has been sent, and lastId() is then empty. Replies take lastId()
    // so that they match the request the manager has just sent.
    std::shared_ptr<xmpp_connection::XMPPStanza> last() const { return channel->sent.isEmpty() ? nullptr : channel->sent.last(); }
    QString lastId() const { return last() ? last()->getStanzaId() : QString(); }

    // Starts the manager and answers its request with the query's content.
    void startWith(const QString& queryContent)
    {
        manager()->startup();
        // The reply takes the id of the list request that startup() sent, so the manager treats it
        // as that request's answer; queryContent goes inside the query unchanged.
        channel->deliver(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:privacy'>%2</query></iq>")
                             .arg(lastId(), queryContent));
    }
    // "error" answers the last request with an item-not-found error; any other value answers with
    // an empty result.
    void answerLast(const QString& type)
    {
        channel->deliver(type == QLatin1String("error")
                             ? QStringLiteral("<iq type='error' id='%1'><error type='cancel'><item-not-found "
                                              "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                   .arg(lastId())
                             : QStringLiteral("<iq type='result' id='%1'/>").arg(lastId()));
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// Startup announces success at once, without waiting for the server, and getEnabled() stays false
// until an answer arrives. The get carries no 'to', so it goes to the account's own server.
TEST_F(PrivacyLists, StartupAsksForTheListsAndSucceedsBeforeTheAnswer)
{
    QSignalSpy started(manager(), &PrivacyListManager::notifyStartupSuccess);
    manager()->startup();
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(manager()->getEnabled());
    EXPECT_TRUE(producesXml(last(), QStringLiteral("<iq type='get' from='alice@velmora.test/desk' id='%1'>"
                                                   "<query xmlns='jabber:iq:privacy'/></iq>")
                                        .arg(lastId())));
    EXPECT_FALSE(last()->getStanza()->documentElement().hasAttribute(QStringLiteral("to")));
}

// What an answer to the list request leaves in the manager.
struct ListAnswer {
    const char* name;
    QString reply;  // %1 is the request's id
    bool enabled;
    QList<QString> lists;
    QString defaultList;
};

class ListAnswers : public PrivacyLists, public ::testing::WithParamInterface<ListAnswer>
{
};

TEST_P(ListAnswers, LeaveTheNamesTheServerGave)
{
    // Startup sends the list request, and its id is put into the table's reply at %1.
    manager()->startup();
    channel->deliver(GetParam().reply.arg(lastId()));
    EXPECT_EQ(manager()->getEnabled(), GetParam().enabled);
    EXPECT_EQ(manager()->getPrivacyLists(), GetParam().lists);
    EXPECT_EQ(manager()->getDefaultListName(), GetParam().defaultList);
}

// The empty result counts as a success with no lists, and a nameless default leaves the default
// name empty. Only the error leaves the manager disabled.
INSTANTIATE_TEST_SUITE_P(
    Table, ListAnswers,
    ::testing::Values(
        ListAnswer{"TwoListsAndADefault",
                   "<iq type='result' id='%1'><query xmlns='jabber:iq:privacy'><active name='work'/>"
                   "<default name='work'/><list name='invisible'/><list name='work'/></query></iq>",
                   true, {"invisible", "work"}, "work"},
        ListAnswer{"DefaultWithoutName",
                   "<iq type='result' id='%1'><query xmlns='jabber:iq:privacy'><default/><list name='a'/></query></iq>",
                   true, {"a"}, ""},
        ListAnswer{"NoQueryIsAnEmptySuccess", "<iq type='result' id='%1'/>", true, {}, ""},
        ListAnswer{"ErrorLeavesThemUnknown",
                   "<iq type='error' id='%1'><error type='cancel'><service-unavailable "
                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
                   false, {}, ""}),
    [](const ::testing::TestParamInfo<ListAnswer>& info) { return info.param.name; });

// The activation each call sends once the lists are known.
struct Activation {
    const char* name;
    QString lists;  // the content of the answer's query
    bool invisible; // setInvisibleList() or setDefaultList()
    QString expected;  // the "query" sent, or empty when nothing goes out
};

class Activations : public PrivacyLists, public ::testing::WithParamInterface<Activation>
{
};

// An empty expected value means the call sends nothing and announces one failed activation;
// otherwise exactly one set goes out with the expected query content.
TEST_P(Activations, SendTheActiveElement)
{
    startWith(GetParam().lists);
    const int before = channel->sent.size();
    QSignalSpy failed(manager(), &PrivacyListManager::notifyActivationFailed);
    if (GetParam().invisible)
        manager()->setInvisibleList();
    else
        manager()->setDefaultList();
    if (GetParam().expected.isEmpty()) {
        EXPECT_EQ(channel->sent.size(), before);
        EXPECT_EQ(failed.count(), 1);
        return;
    }
    ASSERT_EQ(channel->sent.size(), before + 1);
    EXPECT_TRUE(producesXml(last(), QStringLiteral("<iq type='set' from='alice@velmora.test/desk' id='%1'>"
                                                   "<query xmlns='jabber:iq:privacy'>%2</query></iq>")
                                        .arg(lastId(), GetParam().expected)));
}

// Without a default, setDefaultList sends a bare <active/>, which declines every list. The
// invisible list is matched by exact name, so 'Invisible' does not count and the call fails.
INSTANTIATE_TEST_SUITE_P(
    Table, Activations,
    ::testing::Values(
        Activation{"Invisible", "<default name='work'/><list name='invisible'/><list name='work'/>", true,
                   "<active name='invisible'/>"},
        Activation{"Default", "<default name='work'/><list name='invisible'/><list name='work'/>", false,
                   "<active name='work'/>"},
        Activation{"NoDefaultDeclinesEveryList", "<list name='invisible'/>", false, "<active/>"},
        Activation{"NoInvisibleList", "<default name='work'/><list name='work'/>", true, ""},
        Activation{"LetterCaseCounts", "<list name='Invisible'/>", true, ""}),
    [](const ::testing::TestParamInfo<Activation>& info) { return info.param.name; });

// setInvisibleList before the lists are known sends nothing and only marks the request as pending.
// The answer then triggers the set, and the pending mark clears.
TEST_F(PrivacyLists, InvisibleAskedEarlyIsSentWhenTheListsArrive)
{
    manager()->startup();
    const QString requestId = lastId();
    manager()->setInvisibleList();
    EXPECT_TRUE(manager()->isInvisibleListPending());
    EXPECT_EQ(channel->sent.size(), 1);
    channel->deliver(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:privacy'>"
                                    "<list name='invisible'/></query></iq>")
                         .arg(requestId));
    ASSERT_EQ(channel->sent.size(), 2);
    EXPECT_TRUE(producesXml(last(), QStringLiteral("<iq type='set' from='alice@velmora.test/desk' id='%1'>"
                                                   "<query xmlns='jabber:iq:privacy'><active name='invisible'/>"
                                                   "</query></iq>")
                                        .arg(lastId())));
    EXPECT_FALSE(manager()->isInvisibleListPending());
}

// setDefaultList while the invisible list waits drops that wait. With no default known, the only
// stanza sent is the declining <active/>, and the later answer naming 'invisible' triggers
// nothing.
TEST_F(PrivacyLists, DefaultListCancelsTheWaitingInvisibleList)
{
    manager()->startup();
    const QString requestId = lastId();
    manager()->setInvisibleList();
    manager()->setDefaultList();
    channel->deliver(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:privacy'>"
                                    "<list name='invisible'/></query></iq>")
                         .arg(requestId));
    ASSERT_EQ(channel->sent.size(), 2);  // the request and the decline, nothing after
    EXPECT_TRUE(producesXml(channel->sent.at(1), QStringLiteral("<iq type='set' from='alice@velmora.test/desk' id='%1'>"
                                                                "<query xmlns='jabber:iq:privacy'><active/></query></iq>")
                                                     .arg(channel->sent.at(1)->getStanzaId())));
}

// When the list request fails, the waiting invisible activation is announced as failed under
// INVISIBLE_LIST_NAME, and no set is ever sent.
TEST_F(PrivacyLists, WaitingInvisibleListIsAnnouncedWhenTheListsFail)
{
    manager()->startup();
    manager()->setInvisibleList();
    QSignalSpy failed(manager(), &PrivacyListManager::notifyActivationFailed);
    answerLast(QStringLiteral("error"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), PrivacyListManager::INVISIBLE_LIST_NAME);
    EXPECT_EQ(channel->sent.size(), 1);
}

// A second startup() clears what the first answer left: it disables the manager and empties the
// lists and the default name.
TEST_F(PrivacyLists, StartupForgetsThePreviousSignIn)
{
    startWith(QStringLiteral("<default name='work'/><list name='invisible'/>"));
    ASSERT_TRUE(manager()->getEnabled());
    manager()->startup();
    EXPECT_FALSE(manager()->getEnabled());
    EXPECT_TRUE(manager()->getPrivacyLists().isEmpty());
    EXPECT_TRUE(manager()->getDefaultListName().isEmpty());
}

// A refused or unanswered activation is announced and changes nothing else.
class FailedActivations : public PrivacyLists, public ::testing::WithParamInterface<const char*>
{
};

// With "timeout" the set stays unanswered until the 50 ms transaction timeout ends it. With
// "error" the server refuses it. Either way the failure names the list, and the known lists and
// enabled state stay as they were.
TEST_P(FailedActivations, AreAnnounced)
{
    manager()->setTransactionTimeout(50);
    startWith(QStringLiteral("<default name='work'/><list name='invisible'/>"));
    QSignalSpy failed(manager(), &PrivacyListManager::notifyActivationFailed);
    manager()->setInvisibleList();
    if (QLatin1String(GetParam()) == QLatin1String("error"))
        answerLast(QStringLiteral("error"));
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 0; }, 5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("invisible"));
    EXPECT_TRUE(manager()->getEnabled());
    EXPECT_EQ(manager()->getPrivacyLists(), (QList<QString>{"invisible"}));
}

INSTANTIATE_TEST_SUITE_P(Table, FailedActivations, ::testing::Values("error", "timeout"));

// Called with no sender, both slots return without acting, so nothing is sent.
TEST_F(PrivacyLists, SlotCalledDirectlyChangesNothing)
{
    manager()->onRequestReady(command_library::Transaction::TRANSACTION_SUCCESS);
    manager()->onSetListRequestReady(command_library::Transaction::TRANSACTION_ERROR);
    EXPECT_TRUE(channel->sent.isEmpty());
}

} // namespace
