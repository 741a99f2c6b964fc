// The translators registered through their group hooks and driven by the
// command processor: the roster loaded for a user who typed capitals, a
// roster push taken and acknowledged, a forged push ignored, and a second
// client's presence read with its capability bits. The server's side is
// written as a server of this service sends it.
#include "fakechannel.h"

#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster_presence/availabilitytranslator.h"
#include "roster_presence/changerosteritemtranslator.h"
#include "roster_presence/getrostertranslator.h"
#include "roster_presence/searchtranslator.h"
#include "roster_presence/translatorgroups.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace command_library;
using command_processor::CommandProcessor;

namespace {

// Appends every command the processor dispatches to it, in arrival order, so a test can inspect
// them afterwards.
class Recorder : public command_processor::ProcessCommandFunctor
{
public:
    void operator()(std::shared_ptr<Command> command) override { received.append(command); }
    QList<std::shared_ptr<Command>> received;
};

// The same value is passed when registering and when unregistering, so each unregister call
// matches its registration.
const auto ANY_JID = static_cast<object_library::JabberId::JidType>(-1);

class OnTheBus : public ::testing::Test
{
protected:
    // The providers are installed before the translators are registered and the processor starts,
    // so anything that reads the session identity during start-up already sees the user.
    void SetUp() override
    {
        // The user typed capitals; the server stamps its own letter case.
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("Alice@Velmora.Test/desk"));
        // The domain provider returns the domain as typed, "Velmora.Test". Both lambdas capture
        // the shared pointer, which keeps the JabberId alive for as long as the providers are
        // installed.
        translator::SessionIdentity::setProviders([user] { return user->getDomain(); }, [user] { return user; });
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
    }
    // Undoes SetUp: it unregisters the recorders, shuts down, detaches the channel and clears the
    // providers. The processor is a singleton, so anything left behind would carry into the next
    // test.
    void TearDown() override
    {
        for (const auto& registration : registrations)
            processor()->unregisterFunctor(registration.second, registration.first, ANY_JID);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static CommandProcessor* processor() { return CommandProcessor::getInstance(); }

    // Remembers the type and recorder pair so TearDown can unregister it.
    std::shared_ptr<Recorder> listen(CommandType type)
    {
        auto recorder = std::make_shared<Recorder>();
        processor()->registerFunctor(recorder, type, ANY_JID);
        registrations.append({type, recorder});
        return recorder;
    }

    QList<QPair<CommandType, std::shared_ptr<Recorder>>> registrations;
    // Outgoing stanzas collect in channel->sent, and deliver() feeds incoming text to the
    // processor.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// Every listed type must have a translator after registerRosterPresenceTranslators(). For
// AVAILABILITY and SEARCH the concrete class is checked as well.
TEST_F(OnTheBus, EveryKindHasItsTranslator)
{
    auto* manager = translator::TranslatorManager::getInstance();
    for (CommandType type : {AVAILABILITY, CHANGE_ROSTER_ITEM, GET_ROSTER, GET_NOTIFIABLE_ROSTER, ROSTER_HASH,
                             GET_LAST_SEEN, GET_REGISTRATION_SETTINGS, SET_REGISTRATION_SETTINGS, GET_PHONE_NUMBER,
                             SET_PHONE_NUMBER, CORRECT_PHONE_NUMBER, GATEWAY_REGISTRATION, GATEWAY_UNREGISTRATION,
                             GET_GATEWAY_USER_SETTINGS, SET_GATEWAY_USER_SETTINGS, GATEWAY_URL_REQUEST, GET_PROFILE,
                             SET_PROFILE, SEARCH})
        EXPECT_TRUE(manager->getTranslator(type)) << getCommandTypeName(type).toStdString();
    EXPECT_TRUE(std::dynamic_pointer_cast<translator::AvailabilityTranslator>(manager->getTranslator(AVAILABILITY)));
    EXPECT_TRUE(std::dynamic_pointer_cast<translator::SearchTranslator>(manager->getTranslator(SEARCH)));
}

TEST_F(OnTheBus, MixedCaseSignInLoadsTheRoster)
{
    const auto request = std::make_shared<GetRoster>();
    QSignalSpy spy(request.get(), &Transaction::notifyResponseReady);
    processor()->addCommand(request);
    ASSERT_EQ(channel->sent.size(), 1);
    EXPECT_EQ(channel->sent.first()->getPriority(), shared::STANZA_PRIORITY_HIGH);
    channel->deliver(QStringLiteral(
        "<iq type='result' to='alice@velmora.test/desk' id='%1'><query xmlns='jabber:iq:roster' ver='3'>"
        "<item subscription='both' jid='bob@velmora.test' name='Bob'><group>Friends</group></item>"
        "<item subscription='to' jid='carol@velmora.test'/>"
        "<item subscription='none' ask='subscribe' jid='dave@velmora.test' name='Dave'/></query></iq>")
                         .arg(request->getTransactionId()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
    QStringList contacts;
    for (const auto& item : request->getRosterItems())
        contacts.append(item->getContactJid()->toString());
    EXPECT_EQ(contacts, (QStringList{"bob@velmora.test", "carol@velmora.test", "dave@velmora.test"}));
}

TEST_F(OnTheBus, PushIsTakenAndAcknowledged)
{
    const auto pushes = listen(CHANGE_ROSTER_ITEM);
    channel->deliver(QStringLiteral("<iq type='set' id='push1' to='alice@velmora.test/desk'>"
                                    "<query xmlns='jabber:iq:roster' ver='4'><item jid='erin@velmora.test' "
                                    "subscription='none' name='Erin'/></query></iq>"));
    ASSERT_EQ(pushes->received.size(), 1);
    const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(pushes->received.first());
    ASSERT_TRUE(push);
    EXPECT_EQ(push->getContactJid()->toString(), "erin@velmora.test");
    ASSERT_TRUE(push->getFromJid());
    EXPECT_EQ(push->getFromJid()->getBareJabberId(), "Alice@Velmora.Test");

    // Clears the sent list so only the acknowledgement is counted.
    channel->sent.clear();
    processor()->addCommand(std::make_shared<ChangeRosterItem>(push->getTransactionId()));
    ASSERT_EQ(channel->sent.size(), 1);
    const QDomElement acknowledgement = channel->sent.first()->getStanza()->documentElement();
    EXPECT_EQ(acknowledgement.attribute("type"), "result");
    EXPECT_EQ(acknowledgement.attribute("id"), "push1");
    EXPECT_EQ(acknowledgement.attribute("to"), "Velmora.Test");
    EXPECT_TRUE(acknowledgement.firstChildElement().isNull());
}

// The push comes from another account, so no command may be dispatched and no result sent. The 50
// ms wait gives any queued dispatch time to run, since the test cannot wait for something that
// should never happen.
TEST_F(OnTheBus, ForgedPushIsIgnored)
{
    const auto pushes = listen(CHANGE_ROSTER_ITEM);
    channel->deliver(QStringLiteral("<iq type='set' id='evil' from='mallory@velmora.test/x' "
                                    "to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'>"
                                    "<item jid='mallory@velmora.test' subscription='both'/></query></iq>"));
    test_support::waitPeriod(50);
    EXPECT_TRUE(pushes->received.isEmpty());
    for (const auto& sent : channel->sent)
        EXPECT_NE(sent->getType(), "result") << sent->toString().toStdString();
}

// <show>away</show> becomes STATUS_AWAY, <status> becomes the personal message and <priority>
// becomes 3. The device type must come out as PC_DEVICE, and the from JID keeps its resource.
TEST_F(OnTheBus, PeerPresenceArrivesWithItsCapabilityBits)
{
    const auto presences = listen(AVAILABILITY);
    channel->deliver(QStringLiteral(
        "<presence from='bob@velmora.test/laptop' to='alice@velmora.test/desk'><show>away</show>"
        "<status>Lunch</status><priority>3</priority>"
        "<c xmlns='http://jabber.org/protocol/caps' node='velmora:caps' ver='0.1' "
        "ext='velmora-pc jingle-v1 voice-v1 groupchat-v1 velmora-ack'/></presence>"));
    ASSERT_EQ(presences->received.size(), 1);
    const auto command = std::dynamic_pointer_cast<AvailabilityCommand>(presences->received.first());
    ASSERT_TRUE(command);
    const auto data = command->getAvailabilityData();
    EXPECT_EQ(data->getShow().getValue(), object_library::STATUS_AWAY);
    EXPECT_EQ(data->getPersonalMessage(), "Lunch");
    EXPECT_EQ(data->getPriority(), 3);
    // The capability mask is compared as a whole, so one missing or extra bit fails the test.
    EXPECT_EQ(data->getCapabilities(), 0x3E1ul | 0x18 | 0x4 | 0x100000);
    EXPECT_EQ(data->getDeviceType(), shared::PC_DEVICE);
    EXPECT_EQ(command->getFromJid()->toString(), "bob@velmora.test/laptop");
}

} // namespace

