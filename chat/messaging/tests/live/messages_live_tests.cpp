// Normal messages, announcements and headlines against the fixture's
// Prosody: bob's message and headline, the scripted announcement
// component's announcement, a message sent to several contacts, the
// paid-call component's balance push (and the same push from bob), and a
// gateway's connection error reaching the message manager.
#include "messaginglive.h"

#include "command_library/velmoraoutcommands.h"
#include "gateway_manager/gatewaymanager.h"
#include "object_library/messagedata.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"

using namespace messaging_live;
using messaging::MessageManager;
using object_library::NormalMessageData;

namespace {

// Fixture for the live message stories, adding shorthands for the message manager, alice's full
// address and a signal's message record.
class MessagesLive : public MessagingLive
{
protected:
    static MessageManager* manager() { return MessageManager::getInstance(); }
    // Alice's full address with the "desk" resource, the same resource that signIn uses by
    // default, so stanzas addressed here reach the signed-in session.
    static QString alice() { return jid(QStringLiteral("alice")) + QStringLiteral("/desk"); }
    // Unpacks the first argument of a spied signal. QVariant::value gives an empty pointer when
    // the argument holds another type, so callers assert on or dereference what this returns.
    static std::shared_ptr<NormalMessageData> recordOf(const QList<QVariant>& signal)
    {
        return signal.at(0).value<std::shared_ptr<NormalMessageData>>();
    }
};

TEST_F(MessagesLive, BobsMessageAndHeadlineReachTheirSignalsOnce)
{
    // Bob's client is started before alice signs in. On failure, its collected output is printed
    // to show why the script did not report ready.
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    // The spies are made after sign-in, so only stanzas that arrive after that point are counted.
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);
    QSignalSpy announcements(manager(), &MessageManager::notifyAnnouncementMessageReceived);
    QSignalSpy headlines(manager(), &MessageManager::notifyHeadlineReceived);

    // The subject and body carry XML entities. The expectations below check that the manager hands
    // on the decoded text: "&amp;" becomes "&", and "&lt;"/"&gt;" become angle brackets.
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1'><subject>Lunch &amp; more</subject>"
                                           "<body>At &lt;noon&gt; 'sharp'</body></message>")
                                .arg(alice())));
    // The ordinary message is awaited before the headline is sent, so each arrival is observed on
    // its own.
    ASSERT_TRUE(test_support::waitUntil([&] { return ordinary.count() > 0; }, 10000));
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1' type='headline'><body>News =ticker= "
                                           "&lt;news@velmora.test&gt; and more</body></message>")
                                .arg(alice())));
    ASSERT_TRUE(test_support::waitUntil([&] { return headlines.count() > 0; }, 10000));
    // The short pause leaves room for a duplicate emission to show up, so the exact-count checks
    // below can fail on one.
    test_support::waitPeriod(200);

    ASSERT_EQ(ordinary.count(), 1);
    // A user's normal message must not also be taken as an announcement.
    EXPECT_EQ(announcements.count(), 0);
    const auto message = recordOf(ordinary.first());
    EXPECT_EQ(message->getSubject(), QStringLiteral("Lunch & more"));
    EXPECT_EQ(message->getBody(), QStringLiteral("At <noon> 'sharp'"));
    EXPECT_EQ(message->getFrom()->getBareJabberId(), jid(QStringLiteral("bob")));
    EXPECT_TRUE(message->isReceived());
    ASSERT_EQ(headlines.count(), 1);
    // The expected headline body keeps the decoded address, but the "=ticker=" part is gone,
    // leaving two spaces between "News" and the address.
    EXPECT_EQ(recordOf(headlines.first())->getBody(), QStringLiteral("News  <news@velmora.test> and more"));
}

TEST_F(MessagesLive, TheAnnouncementComponentReachesOnlyTheAnnouncementSignal)
{
    // A scripted component named "announcements". Its domain comes from componentDomain, and the
    // assertions below use that domain as the sender.
    peers::Component announcer;
    ASSERT_TRUE(announcer.start(QStringLiteral("announcements_service.py"), QStringLiteral("announcements")));
    ASSERT_TRUE(signIn());
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);
    QSignalSpy announcements(manager(), &MessageManager::notifyAnnouncementMessageReceived);
    QSignalSpy headlines(manager(), &MessageManager::notifyHeadlineReceived);
    // The script's "announce" line names the recipient and then "subject|body". The checks below
    // expect the text before the pipe as the subject and the rest, with its literal "&", as the
    // body.
    announcer.peer().process().write(QStringLiteral("announce %1 Maintenance|Down at 2 & back at 3\n")
                                         .arg(alice())
                                         .toUtf8());
    ASSERT_TRUE(test_support::waitUntil([&] { return announcements.count() > 0; }, 10000));
    // The headline text carries markup, which is expected back verbatim in the body, tags
    // included.
    announcer.peer().process().write(QStringLiteral("headline %1 Tonight: <b>music</b>\n").arg(alice()).toUtf8());
    ASSERT_TRUE(test_support::waitUntil([&] { return headlines.count() > 0; }, 10000));
    test_support::waitPeriod(200);

    ASSERT_EQ(announcements.count(), 1);
    EXPECT_EQ(ordinary.count(), 0);
    const auto announcement = recordOf(announcements.first());
    EXPECT_EQ(announcement->getSubject(), QStringLiteral("Maintenance"));
    EXPECT_EQ(announcement->getBody(), QStringLiteral("Down at 2 & back at 3"));
    // The announcement is expected from the "news" user at the component's domain, compared as a
    // full string.
    EXPECT_EQ(announcement->getFrom()->toString(),
              QStringLiteral("news@") + peers::prosody().componentDomain(QStringLiteral("announcements")));
    ASSERT_EQ(headlines.count(), 1);
    EXPECT_EQ(recordOf(headlines.first())->getBody(), QStringLiteral("Tonight: <b>music</b>"));
}

TEST_F(MessagesLive, AMessageToThreeContactsOneMissingGoesToTwo)
{
    UserPeer bob;
    UserPeer carol;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(carol.start(QStringLiteral("carol"))) << carol.output().toStdString();
    ASSERT_TRUE(signIn());
    QSignalSpy sent(manager(), &MessageManager::notifyMessageSent);
    // Builds a contact whose address is the user's bare address on the fixture's server, and whose
    // second constructor argument is the user name.
    auto contact = [](const QString& user) {
        return std::make_shared<shared::ContactBase>(std::make_shared<object_library::JabberId>(jid(user)), user);
    };
    // The null entry sits between two real contacts. Only bob and carol are expected to get a
    // message.
    manager()->sendMultiMessage({contact(QStringLiteral("bob")), nullptr, contact(QStringLiteral("carol"))},
                                QStringLiteral("Party & <games>"), QStringLiteral("Friday 'at 8'"));
    // Counted right after the call returns, with no wait, so the sent signal is expected to fire
    // during sendMultiMessage, once per delivered contact.
    EXPECT_EQ(sent.count(), 2);
    for (UserPeer* peer : {&bob, &carol}) {
        // Matching on the subject passes over any other message the peer may have logged.
        const QJsonObject message = peer->waitForEvent(QStringLiteral("message"), [](const QJsonObject& event) {
            return event.value("subject").toString() == QLatin1String("Party & <games>");
        });
        // An empty object means the wait timed out. The peer's output is printed to help diagnose
        // it.
        ASSERT_FALSE(message.isEmpty()) << peer->output().toStdString();
        EXPECT_EQ(message.value("body").toString(), QStringLiteral("Friday 'at 8'"));
        EXPECT_EQ(message.value("type").toString(), QStringLiteral("normal"));
        // Only the bare part of the sender is compared, so the resource alice signed in on does
        // not matter.
        EXPECT_EQ(object_library::JabberId(message.value("from").toString()).getBareJabberId(),
                  jid(QStringLiteral("alice")));
    }
    // After a pause, each peer must hold exactly one message event, so neither contact got the
    // message twice.
    test_support::waitPeriod(300);
    EXPECT_EQ(bob.events(QStringLiteral("message")).size(), 1);
    EXPECT_EQ(carol.events(QStringLiteral("message")).size(), 1);
}

TEST_F(MessagesLive, TheComponentsBalancePushIsTakenAndBobsIsNot)
{
    // The paid-call component, started under the name "voutservice".
    peers::Component vout;
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice")));
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    // After sign-in, the services manager must know the paid-call service's address. Otherwise the
    // push below would have no known sender to be checked against.
    ASSERT_TRUE(services_manager::ServicesManager::getInstance()->getServiceJabberId(
        shared::ServiceEnums::VOUTSERVICE_SERVICE));
    // The catcher is registered before the push is written, so the dispatched balance command
    // cannot be missed. It stays registered until TearDown.
    const auto balances = catchKind(command_library::VELMORA_OUT_BALANCE);
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);

    // The script's "push" line gives the recipient, the currency and the amount, which are
    // expected back as "EUR" and 1250.
    vout.peer().process().write(QStringLiteral("push %1 EUR 1250\n").arg(alice()).toUtf8());
    ASSERT_TRUE(test_support::waitUntil([&] { return !balances->commands.isEmpty(); }, 10000));
    // The cast yields null if the caught command is of another class, and the assert below checks
    // for that.
    const auto push = std::dynamic_pointer_cast<command_library::VelmoraOutPushBalanceCommand>(
        balances->commands.first());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->getCurrency(), QStringLiteral("EUR"));
    EXPECT_EQ(push->getAmount(), 1250);

    // The same push from bob: no balance, and without body no message.
    ASSERT_TRUE(bob.command(
        QStringLiteral("send <message to='%1'><voutbalance cur='EUR' bal='999999'/></message>").arg(alice())));
    // The marker comes from the same client after bob's balance stanza. Once it has arrived and
    // the pause has passed, bob's push has had its chance to produce a command.
    ASSERT_TRUE(bob.command(QStringLiteral("send <message to='%1'><body>marker</body></message>").arg(alice())));
    ASSERT_TRUE(test_support::waitUntil([&] { return ordinary.count() > 0; }, 10000));
    test_support::waitPeriod(200);
    // Still exactly the component's one push, so bob's balance element was not taken.
    EXPECT_EQ(balances->commands.size(), 1);
    // Bob's body-less balance stanza adds no message, so the marker is the only one.
    ASSERT_EQ(ordinary.count(), 1);
    EXPECT_EQ(recordOf(ordinary.first())->getBody(), QStringLiteral("marker"));
}

TEST_F(MessagesLive, AGatewaysConnectionErrorReachesTheMessageManager)
{
    // A scripted component at "icq.<domain>" that sends what it is told.
    peers::Component icq;
    ASSERT_TRUE(icq.start(QStringLiteral("announcements_service.py"), QStringLiteral("icq")));
    ASSERT_TRUE(signIn());
    // The gateway list comes from the server after sign-in, and the case needs an icq gateway in
    // it.
    const auto gateway = gateway_manager::GatewayManager::getInstance()->getGatewayByType(shared::ICQ_GATEWAY);
    ASSERT_TRUE(gateway) << "the server's list holds no icq gateway";
    QSignalSpy errors(manager(), &MessageManager::notifyErrorReceived);
    // A raw error presence in the component namespace, sent from the component's own domain to
    // alice, with code 503 and a service-unavailable condition.
    icq.peer().process().write(
        QStringLiteral("raw <presence xmlns='jabber:component:accept' from='%1' to='%2' type='error'>"
                       "<error type='cancel' code='503'><service-unavailable "
                       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>\n")
            .arg(peers::prosody().componentDomain(QStringLiteral("icq")), alice())
            .toUtf8());
    ASSERT_TRUE(test_support::waitUntil([&] { return errors.count() > 0; }, 10000));
    // The error signal's arguments are checked in order: the sender's address equals the component
    // domain, the text at index 1 is not empty, and the code at index 2 is 503.
    EXPECT_EQ(errors.first().at(0).value<std::shared_ptr<object_library::JabberId>>()->toString(),
              peers::prosody().componentDomain(QStringLiteral("icq")));
    EXPECT_EQ(errors.first().at(2).toInt(), 503);
    EXPECT_FALSE(errors.first().at(1).toString().isEmpty());
}

} // namespace
