/*
 * Tests the services manager through the real command processor and session translators, with a
 * scripted channel standing in for the server. ItemServer records each request and answers it with
 * the items the test set, with an error, not at all, or on release. The fixture points the
 * processor at it, fixes the server domain to example.org and gives each test its own manager.
 * start() runs one startup and returns whether its single report was success. The cases cover
 * classification, duplicates, listed domains and their end at shutdown, gateway preference, empty
 * and refused lists, restarts, and answers to abandoned or earlier requests.
 */
#include "services_manager/servicesmanager.h"

#include "command_processor/commandprocessor.h"
#include "command_processor/stanzachannel.h"
#include "object_library/jabberid.h"
#include "session_translators/sessiontranslators.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport.h"

using services_manager::ServicesManager;

namespace {

// The server's side of the command processor: it answers the item request
// with the list the test sets, or with an error, or not at all, or keeps the
// answer until the test releases it.
class ItemServer : public QObject, public command_processor::StanzaChannel
{
    Q_OBJECT
public:
    // ITEMS and ERROR answer on a later event-loop turn, SILENCE never answers, and HELD keeps the
    // answer in held until release.
    enum Answer { ITEMS, ERROR, SILENCE, HELD };
    Answer answer = ITEMS;
    QString items;
    QStringList requests;
    // Kept answers in request order, so release(0) is the first startup's answer.
    QStringList held;

    // Delivers the kept answer to the request of the given number.
    void release(int request)
    {
        // Emitted at once, so the answer is handled while release runs.
        Q_EMIT incoming(std::make_shared<xmpp_connection::XMPPStanza>(held.at(request)));
    }

    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        requests << stanza->toString();
        // The reply carries the request's stanza id, which lets the processor pair it with its
        // transaction.
        const QString id = stanza->getStanzaId();
        QString reply;
        if (answer == ITEMS)
            reply = QStringLiteral("<iq type='result' id='%1' from='example.org'><query "
                                   "xmlns='http://jabber.org/protocol/disco#items'>%2</query></iq>").arg(id, items);
        else if (answer == ERROR)
            reply = QStringLiteral("<iq type='error' id='%1' from='example.org'><error type='cancel'><bad-request "
                                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>").arg(id);
        // A held answer is built from the items at send time, so two requests can hold different
        // lists.
        if (answer == HELD)
            held << QStringLiteral("<iq type='result' id='%1' from='example.org'><query "
                                   "xmlns='http://jabber.org/protocol/disco#items'>%2</query></iq>").arg(id, items);
        else if (!reply.isEmpty())
            QTimer::singleShot(0, this, [this, reply] {
                Q_EMIT incoming(std::make_shared<xmpp_connection::XMPPStanza>(reply));
            });
    }
    QMetaObject::Connection connectIncoming(command_processor::CommandProcessor* processor) override
    {
        return connect(this, &ItemServer::incoming, processor, &command_processor::CommandProcessor::onIncomingXMPP);
    }

Q_SIGNALS:
    void incoming(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);
};

QString item(const QString& jid, const QString& name = QString())
{
    // A name attribute is written only when a name is given, so the manager sees unnamed items
    // too.
    return name.isEmpty() ? QStringLiteral("<item jid='%1'/>").arg(jid)
                          : QStringLiteral("<item jid='%1' name='%2'/>").arg(jid, name);
}

// Signed in as at every real sign-in: the server domain is known, so a
// component counts only under it or when the server lists it.
class Services : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server domain is set first, so components under example.org are recognised before
        // anything is listed.
        shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("example.org"));
        translator::registerSessionTranslators();
        // The first provider gives the domain example.org, and the second is left empty.
        translator::SessionIdentity::setProviders([] { return QStringLiteral("example.org"); }, nullptr);
        server = std::make_shared<ItemServer>();
        command_processor::CommandProcessor::getInstance()->setChannel(server);
        command_processor::CommandProcessor::getInstance()->startup();
    }
    void TearDown() override
    {
        // The manager is shut down before the processor, then the channel, providers and domain
        // are cleared, so no test inherits discovered domains or a channel.
        manager.shutdown();
        command_processor::CommandProcessor::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        shared::ServiceEnums::getInstance()->setServerDomain(QString());
    }

    // Starts the manager and waits for its one report: true for success.
    bool start()
    {
        QSignalSpy success(&manager, &shared::Manager::notifyStartupSuccess);
        QSignalSpy failure(&manager, &shared::Manager::notifyStartupFailure);
        manager.startup();
        EXPECT_TRUE(test_support::waitUntil([&] { return success.count() + failure.count() > 0; }));
        // The extra 20 ms lets a second report arrive, so the count of one proves there was
        // exactly one.
        test_support::waitPeriod(20);
        EXPECT_EQ(success.count() + failure.count(), 1);
        if (failure.count() == 1)
            lastFailure = failure.at(0).at(0).value<error_codes::SignInError>();
        return success.count() == 1;
    }

    std::shared_ptr<ItemServer> server;
    // Each test's own manager with a fixed domain getter, apart from the process-wide one.
    ServicesManager manager{[] { return QStringLiteral("example.org"); }};
    int lastFailure = -1;
};

TEST_F(Services, ListsTheComponentsAndGatewaysOfTheServer)
{
    // nothing-known.example.org is neither a component nor a gateway, so it is dropped: two
    // services and one gateway remain.
    server->items = item(QStringLiteral("conference.example.org"), QStringLiteral("Rooms"))
                    + item(QStringLiteral("phonebook.example.org")) + item(QStringLiteral("icq.example.org"), QStringLiteral("ICQ"))
                    + item(QStringLiteral("nothing-known.example.org"));
    ASSERT_TRUE(start());
    ASSERT_EQ(server->requests.size(), 1);
    EXPECT_TRUE(server->requests.first().contains(QLatin1String("disco#items")));

    EXPECT_TRUE(manager.isServiceAvailable(shared::ServiceEnums::CONFERENCE_SERVICE));
    EXPECT_EQ(manager.getServiceJabberId(shared::ServiceEnums::CONFERENCE_SERVICE)->toString(),
              QStringLiteral("conference.example.org"));
    EXPECT_TRUE(manager.isServiceAvailable(shared::ServiceEnums::PHONEBOOK_SERVICE));
    EXPECT_FALSE(manager.isServiceAvailable(shared::ServiceEnums::SAF_SERVICE));
    EXPECT_FALSE(manager.getServiceJabberId(shared::ServiceEnums::SAF_SERVICE));
    EXPECT_TRUE(manager.isGatewayAvailable(shared::ICQ_GATEWAY));
    EXPECT_FALSE(manager.getGatewayJabberId(shared::MSN_GATEWAY));
    EXPECT_FALSE(manager.isGatewayAvailable(shared::MSN_GATEWAY));  // asking adds nothing

    const QList<ServicesManager::Entry> services = manager.getServices();
    ASSERT_EQ(services.size(), 2);
    EXPECT_EQ(services.at(0).first, QStringLiteral("Rooms"));  // kind 3 before kind 13
    EXPECT_EQ(manager.getGateways().size(), 1);
    EXPECT_EQ(manager.getGateways().at(0).first, QStringLiteral("ICQ"));

    manager.shutdown();
    // Shutdown empties both tables.
    EXPECT_TRUE(manager.getServices().isEmpty());
    EXPECT_FALSE(manager.isGatewayAvailable(shared::ICQ_GATEWAY));
}

TEST_F(Services, TheLastComponentOfAKindWins)
{
    // Both items are conference components, the second on a domain the server lists; the last
    // listed one replaces the first.
    server->items = item(QStringLiteral("conference.example.org"), QStringLiteral("first"))
                    + item(QStringLiteral("conference.other.example"), QStringLiteral("second"));
    ASSERT_TRUE(start());
    EXPECT_EQ(manager.getServices().size(), 1);
    EXPECT_EQ(manager.getServices().at(0).first, QStringLiteral("second"));
}

// What the server lists is its own, wherever it is hosted; what it does not
// list counts only under its domain, and the list ends with the session.
TEST_F(Services, ListedDomainsCountAsTheServersOwnUntilShutdown)
{
    const shared::ServiceEnums* domains = shared::ServiceEnums::getInstance();
    // Before the list arrives, an unlisted partner domain is no gateway.
    EXPECT_EQ(domains->getGatewayFromDomain(QStringLiteral("icq.partner.example")), shared::NO_GATEWAY);
    server->items = item(QStringLiteral("icq.partner.example"), QStringLiteral("ICQ"))
                    + item(QStringLiteral("search.partner.example"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(manager.getGatewayJabberId(shared::ICQ_GATEWAY));
    EXPECT_EQ(manager.getGatewayJabberId(shared::ICQ_GATEWAY)->toString(), QStringLiteral("icq.partner.example"));
    // The gateway type holds because addItem re-parses each address after the listed domains are
    // set.
    EXPECT_EQ(manager.getGatewayJabberId(shared::ICQ_GATEWAY)->getType(), object_library::JabberId::JID_GATEWAY);
    ASSERT_TRUE(manager.isServiceAvailable(shared::ServiceEnums::SEARCH_SERVICE));
    EXPECT_EQ(manager.getServiceJabberId(shared::ServiceEnums::SEARCH_SERVICE)->getType(),
              object_library::JabberId::JID_SERVICE_COMPONENT);

    EXPECT_EQ(domains->getGatewayFromDomain(QStringLiteral("icq.partner.example")), shared::ICQ_GATEWAY);
    EXPECT_EQ(domains->getServiceFromDomain(QStringLiteral("search.partner.example")),
              shared::ServiceEnums::SEARCH_SERVICE);
    // An address parsed later also counts as a gateway, since the listed domains are held
    // process-wide.
    EXPECT_EQ(object_library::JabberId(QStringLiteral("icq.partner.example")).getType(),
              object_library::JabberId::JID_GATEWAY);
    // Not listed: a first label alone earns no trust.
    EXPECT_EQ(domains->getGatewayFromDomain(QStringLiteral("icq.attacker.example")), shared::NO_GATEWAY);
    // A gateway under the server domain counts without being listed.
    EXPECT_EQ(domains->getGatewayFromDomain(QStringLiteral("icq.example.org")), shared::ICQ_GATEWAY);

    manager.shutdown();
    // Shutdown clears the listed domains, so the partner domains count for nothing again.
    EXPECT_EQ(domains->getGatewayFromDomain(QStringLiteral("icq.partner.example")), shared::NO_GATEWAY);
    EXPECT_EQ(domains->getServiceFromDomain(QStringLiteral("search.partner.example")), shared::ServiceEnums::NO_SERVICE);
}

TEST_F(Services, AGatewayOnTheUsersOwnDomainDisplacesOneElsewhere)
{
    // All four items are the same gateway kind; only the third is under example.org.
    server->items = item(QStringLiteral("live.first.example"), QStringLiteral("a"))
                    + item(QStringLiteral("live.second.example"), QStringLiteral("b"))
                    + item(QStringLiteral("live.example.org"), QStringLiteral("own"))
                    + item(QStringLiteral("live.third.example"), QStringLiteral("c"));
    ASSERT_TRUE(start());
    ASSERT_EQ(manager.getGateways().size(), 1);
    EXPECT_EQ(manager.getGatewayJabberId(shared::MSN_GATEWAY)->toString(), QStringLiteral("live.example.org"));
}

TEST_F(Services, AnEmptyListIsASuccessWithNothingFound)
{
    // With no items set the answer is an empty list, which is still a success.
    ASSERT_TRUE(start());
    EXPECT_TRUE(manager.getServices().isEmpty());
    EXPECT_TRUE(manager.getGateways().isEmpty());
}

TEST_F(Services, ARefusedListFailsTheStartWithBadRequest)
{
    server->answer = ItemServer::ERROR;
    EXPECT_FALSE(start());
    // A refused list is reported as a bad request.
    EXPECT_EQ(lastFailure, error_codes::BAD_REQUEST_ERROR);
    EXPECT_TRUE(manager.getServices().isEmpty());
}

TEST_F(Services, ASecondStartBeginsFromEmptyTables)
{
    server->items = item(QStringLiteral("conference.example.org"));
    ASSERT_TRUE(start());
    manager.shutdown();
    server->items.clear();
    // The second start sees an empty list, so an entry here would have come from the first start.
    ASSERT_TRUE(start());
    EXPECT_TRUE(manager.getServices().isEmpty());
}

TEST_F(Services, AnAnswerToAnAbandonedStartIsIgnored)
{
    // The request goes unanswered; shutdown detaches it and the processor's shutdown drops it, so
    // 50 ms pass without any report.
    server->answer = ItemServer::SILENCE;
    QSignalSpy success(&manager, &shared::Manager::notifyStartupSuccess);
    QSignalSpy failure(&manager, &shared::Manager::notifyStartupFailure);
    manager.startup();
    manager.shutdown();
    command_processor::CommandProcessor::getInstance()->shutdown();  // forgets the request
    test_support::waitPeriod(50);
    EXPECT_EQ(success.count() + failure.count(), 0);
}

// A start that is repeated before the server answered the first one: the
// late answer to the first request neither ends the start nor fills the
// tables; only the answer to the current request counts.
TEST_F(Services, TheAnswerToAnEarlierRequestIsIgnored)
{
    // Both requests are held: the first with the stale list, the second with the current one.
    server->answer = ItemServer::HELD;
    server->items = item(QStringLiteral("conference.example.org"), QStringLiteral("stale"));
    QSignalSpy success(&manager, &shared::Manager::notifyStartupSuccess);
    QSignalSpy failure(&manager, &shared::Manager::notifyStartupFailure);
    manager.startup();
    server->items = item(QStringLiteral("search.example.org"), QStringLiteral("current"));
    // The second startup replaces the current request and clears the tables before either answer
    // arrives.
    manager.startup();
    ASSERT_EQ(server->held.size(), 2);

    // The first request is no longer current, so its answer neither reports nor fills the tables.
    server->release(0);
    test_support::waitPeriod(20);
    EXPECT_EQ(success.count() + failure.count(), 0);
    EXPECT_TRUE(manager.getServices().isEmpty());

    server->release(1);
    ASSERT_TRUE(test_support::waitUntil([&] { return success.count() > 0; }));
    test_support::waitPeriod(20);
    EXPECT_EQ(success.count(), 1);
    EXPECT_EQ(failure.count(), 0);
    ASSERT_EQ(manager.getServices().size(), 1);
    EXPECT_EQ(manager.getServices().at(0).first, QStringLiteral("current"));
    // The conference component from the stale list never entered the tables.
    EXPECT_FALSE(manager.isServiceAvailable(shared::ServiceEnums::CONFERENCE_SERVICE));
}

} // namespace

#include "servicesmanagertest.moc"
