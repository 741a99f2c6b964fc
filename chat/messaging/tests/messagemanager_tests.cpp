// The message manager on the command bus with a stand-in connection: which
// senders' normal messages reach which signal (announcements only from the
// signed-in server's announcement component), headlines from anyone, the
// gateways' connection errors, what sending writes and in which order, and
// that shutdown takes every receiver away.
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "gateway_manager/gatewaymanager.h"
#include "messaging/messagemanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using messaging::MessageManager;
using object_library::JabberId;
using object_library::NormalMessageData;

namespace {

// Fixture that runs the message manager against a fake channel on top of a signed-in base. Stanzas
// are fed in with deliver, and what the manager writes can be read back from the channel's sent
// list.
class MessagesOnTheBus : public translator_testing::SignedInTest
{
protected:
    // The base sets up first, then the login step is registered, then the channel is attached.
    // Only then do the processor and the manager start. TearDown undoes these steps in reverse.
    void SetUp() override
    {
        SignedInTest::SetUp();
        MessageManager::registerLoginStep();
        processor()->setChannel(channel);
        processor()->startup();
        manager()->startup();
    }
    void TearDown() override
    {
        manager()->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        SignedInTest::TearDown();
    }
    static command_processor::CommandProcessor* processor()
    {
        return command_processor::CommandProcessor::getInstance();
    }
    static MessageManager* manager() { return MessageManager::getInstance(); }
    // Builds a message to alice's desk resource. The type attribute is left out when the type is
    // empty. The body is a DOM text node, so markup in it is escaped when serialized. toString(-1)
    // writes the document without indentation.
    void deliver(const QString& from, const QString& type, const QString& body)
    {
        QDomDocument document;
        QDomElement message = document.createElement(QStringLiteral("message"));
        message.setAttribute(QStringLiteral("from"), from);
        message.setAttribute(QStringLiteral("to"), QStringLiteral("alice@velmora.test/desk"));
        if (!type.isEmpty())
            message.setAttribute(QStringLiteral("type"), type);
        QDomElement text = document.createElement(QStringLiteral("body"));
        text.appendChild(document.createTextNode(body));
        message.appendChild(text);
        document.appendChild(message);
        channel->deliver(document.toString(-1));
    }
    static std::shared_ptr<NormalMessageData> recordOf(const QList<QVariant>& signal)
    {
        return signal.at(0).value<std::shared_ptr<NormalMessageData>>();
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// One sender case: a name for the test, the sender address, and the expected number of ordinary
// and announcement signals.
struct SenderCase {
    const char* name;
    const char* from;
    int ordinary;
    int announcements;
};

// Lets googletest print a case by its name.
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class NormalMessageSenders : public MessagesOnTheBus, public ::testing::WithParamInterface<SenderCase>
{
};

TEST_P(NormalMessageSenders, ReachOneSignalOrNone)
{
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);
    QSignalSpy announcements(manager(), &MessageManager::notifyAnnouncementMessageReceived);
    deliver(QLatin1String(GetParam().from), QString(), QStringLiteral("hello"));
    EXPECT_EQ(ordinary.count(), GetParam().ordinary);
    EXPECT_EQ(announcements.count(), GetParam().announcements);
    // Every emitted record, from either signal, must carry the body and the sender address exactly
    // as delivered, resource included.
    for (const auto& signal : QList<QList<QVariant>>(ordinary) + QList<QList<QVariant>>(announcements)) {
        const auto record = recordOf(signal);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getBody(), QStringLiteral("hello"));
        EXPECT_EQ(record->getFrom()->toString(), QLatin1String(GetParam().from));
    }
}

// Only the exact announcements domain of alice's server goes to the announcement signal. A longer
// domain that merely starts with it, and another server's announcements, count as ordinary
// messages. The component, the gateway and the room occupant reach neither signal.
const SenderCase senderCases[] = {
    {"ContactWithResource", "bob@velmora.test/home", 1, 0},
    {"BareContact", "bob@velmora.test", 1, 0},
    {"Widget", "clock@widget.velmora.test", 1, 0},
    {"TheServersAnnouncements", "news@announcements.velmora.test", 0, 1},
    {"ALookAlikeAnnouncementDomain", "news@announcements.velmora.test.evil.example", 1, 0},
    {"AnotherServersAnnouncements", "news@announcements.other.example", 1, 0},
    {"AComponent", "voutservice.velmora.test", 0, 0},
    {"AGateway", "icq.velmora.test", 0, 0},
    {"ARoomOccupant", "room@conference.velmora.test/bob", 0, 0},
};

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(MessageManager, NormalMessageSenders, ::testing::ValuesIn(senderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessagesOnTheBus, HeadlinesFromAnySenderReachTheirSignal)
{
    QSignalSpy headlines(manager(), &MessageManager::notifyHeadlineReceived);
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);
    QSignalSpy announcements(manager(), &MessageManager::notifyAnnouncementMessageReceived);
    // The expected body drops the "=X=" part, leaving two spaces, and keeps the escaped "<A>" as
    // plain text.
    deliver(QStringLiteral("bob@velmora.test/home"), QStringLiteral("headline"), QStringLiteral("N =X= <A>T"));
    deliver(QStringLiteral("news@announcements.velmora.test"), QStringLiteral("headline"), QStringLiteral("two"));
    deliver(QStringLiteral("voutservice.velmora.test"), QStringLiteral("headline"), QStringLiteral("three"));
    // Headlines count no matter who sends them, including the announcements domain and a
    // component. None of them also reaches the other two signals.
    ASSERT_EQ(headlines.count(), 3);
    EXPECT_EQ(recordOf(headlines.at(0))->getBody(), QStringLiteral("N  <A>T"));
    EXPECT_EQ(recordOf(headlines.at(2))->getFrom()->toString(), QStringLiteral("voutservice.velmora.test"));
    EXPECT_EQ(ordinary.count() + announcements.count(), 0);
}

TEST_F(MessagesOnTheBus, SendingSignalsFirstThenWritesTheMessage)
{
    QList<int> sentWhenSignalled;
    std::shared_ptr<NormalMessageData> signalled;
    // During the emit, the handler records how many stanzas the channel has written so far, along
    // with the record that was sent.
    const auto connection = QObject::connect(manager(), &MessageManager::notifyMessageSent, manager(),
                                             [&](std::shared_ptr<NormalMessageData> record) {
                                                 sentWhenSignalled.append(channel->sent.size());
                                                 signalled = record;
                                             });
    manager()->sendMessage(std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")), QStringLiteral("S & s"),
                           QStringLiteral("<b>"));
    QObject::disconnect(connection);
    // One emission, made while nothing had been written yet, so the signal comes before the write.
    EXPECT_EQ(sentWhenSignalled, QList<int>{0});
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(signalled->isMarkedAsRead());
    EXPECT_FALSE(signalled->isReceived());
    // A sent record is expected to be marked read and not received, with id -1 and the normal
    // type.
    EXPECT_EQ(signalled->getId(), -1);
    EXPECT_EQ(signalled->getType(), object_library::MessageTypeEnum(object_library::MESSAGE_NORMAL));
    ASSERT_EQ(channel->sent.size(), 1);
    // The expected stanza comes from alice's full address, has type normal, and carries the
    // subject and body with their markup escaped.
    EXPECT_TRUE(translator_testing::producesXml(
        channel->sent.first(), QStringLiteral("<message from='alice@velmora.test/desk' to='bob@velmora.test' "
                                              "type='normal'><body>&lt;b&gt;</body><subject>S &amp; s</subject>"
                                              "</message>")));
}

TEST_F(MessagesOnTheBus, SendingToSeveralPassesOverMissingContactsAndAddresses)
{
    auto contact = [](const QString& jid) {
        return std::make_shared<shared::ContactBase>(std::make_shared<JabberId>(jid), QString());
    };
    // An empty contact list writes nothing.
    manager()->sendMultiMessage({}, QStringLiteral("s"), QStringLiteral("b"));
    EXPECT_TRUE(channel->sent.isEmpty());
    // The null contact and the contact with an empty address are passed over. The two real
    // contacts are written in list order.
    manager()->sendMultiMessage({contact(QStringLiteral("bob@velmora.test")), nullptr, contact(QString()),
                                 contact(QStringLiteral("carol@velmora.test"))},
                                QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_EQ(channel->sent.size(), 2);
    EXPECT_EQ(channel->sent.at(0)->getStanza()->documentElement().attribute(QStringLiteral("to")),
              QStringLiteral("bob@velmora.test"));
    EXPECT_EQ(channel->sent.at(1)->getStanza()->documentElement().attribute(QStringLiteral("to")),
              QStringLiteral("carol@velmora.test"));
}

TEST_F(MessagesOnTheBus, GatewayConnectionErrorsArePassedOnOnlyWithAnAddress)
{
    QSignalSpy errors(manager(), &MessageManager::notifyErrorReceived);
    auto* gateways = gateway_manager::GatewayManager::getInstance();
    // An error that has an address is passed on even when its text is empty and its code is 0.
    Q_EMIT gateways->notifyGatewayConnectionError(std::make_shared<JabberId>(QStringLiteral("icq.velmora.test")),
                                                  QString(), 0);
    // Without an address, the error is dropped even though it has text and a code.
    Q_EMIT gateways->notifyGatewayConnectionError(nullptr, QStringLiteral("lost"), 503);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().at(0).value<std::shared_ptr<JabberId>>()->toString(), QStringLiteral("icq.velmora.test"));
    EXPECT_EQ(errors.first().at(1).toString(), QString());
    EXPECT_EQ(errors.first().at(2).toInt(), 0);
}

TEST_F(MessagesOnTheBus, AfterShutdownNothingArrivesAndASecondShutdownIsHarmless)
{
    // The shutdown here and the later one both come before the final startup. TearDown then shuts
    // the manager down once more.
    manager()->shutdown();
    QSignalSpy ordinary(manager(), &MessageManager::notifyMessageReceived);
    QSignalSpy headlines(manager(), &MessageManager::notifyHeadlineReceived);
    QSignalSpy errors(manager(), &MessageManager::notifyErrorReceived);
    deliver(QStringLiteral("bob@velmora.test/home"), QString(), QStringLiteral("hi"));
    deliver(QStringLiteral("bob@velmora.test/home"), QStringLiteral("headline"), QStringLiteral("hi"));
    Q_EMIT gateway_manager::GatewayManager::getInstance()->notifyGatewayConnectionError(
        std::make_shared<JabberId>(QStringLiteral("icq.velmora.test")), QStringLiteral("x"), 1);
    // After shutdown, neither messages, headlines nor gateway errors reach any signal.
    EXPECT_EQ(ordinary.count() + headlines.count() + errors.count(), 0);
    manager()->shutdown();
    manager()->startup();
    deliver(QStringLiteral("bob@velmora.test/home"), QString(), QStringLiteral("hi"));
    // Exactly one emission, so the restart added a single receiver and the earlier registrations
    // did not come back twice.
    EXPECT_EQ(ordinary.count(), 1) << "one receiver again after a new start";
}

TEST_F(MessagesOnTheBus, TheStoreOperationsAnswerNothing)
{
    // The store operations are expected to find nothing: no message for an id, empty lists for ids
    // and time ranges, and -1 from messageReceived for a null record.
    EXPECT_FALSE(manager()->getMessage(7));
    EXPECT_TRUE(manager()->getMessages(QList<int>{1, 2}).isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(manager()->getMessages(now.addDays(-1), now).isEmpty());
    EXPECT_TRUE(manager()->getReceivedMessages(now.addDays(-1), now).isEmpty());
    EXPECT_TRUE(manager()->getSentMessages(now.addDays(-1), now).isEmpty());
    EXPECT_EQ(manager()->messageReceived(nullptr), -1);
}

} // namespace
