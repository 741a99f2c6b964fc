// One gateway's registration state on the command bus with a stand-in
// connection: registering, the gateway's presence and error codes, its
// roster item, and an unregistration the gateway refuses.
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_library/errordescription.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/gateway.h"
#include "object_library/jabberid.h"
#include "roster_presence/translatorgroups.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using gateway_manager::GatewayImplementation;
using gateway_manager::GatewayState;

// Each test signs a user in, registers the roster and presence translators, and starts the shared
// command processor on a channel the test controls. TearDown undoes these steps in reverse, so the
// processor singleton starts each test fresh.
class GatewayOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator_testing::signIn(QStringLiteral("alice@velmora.test/desk"));
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
    }
    void TearDown() override
    {
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    // Replies to the last stanza sent with the same id and with from set to the request's to
    // attribute, so the processor can pair the reply with its pending request.
    void answerLast(bool error)
    {
        ASSERT_FALSE(channel->sent.isEmpty());
        const auto request = channel->sent.last();
        const QString from = request->getStanza()->documentElement().attribute(QStringLiteral("to"));
        channel->deliver(error ? QStringLiteral("<iq type='error' id='%1' from='%2'><error type='cancel'>"
                                                "<not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                     .arg(request->getStanzaId(), from)
                               : QStringLiteral("<iq type='result' id='%1' from='%2'/>").arg(request->getStanzaId(), from));
    }
    // The error type and condition are fixed; only the code and text vary per case.
    static std::shared_ptr<command_library::ErrorDescription> error(const QString& code, const QString& text = QString())
    {
        return std::make_shared<command_library::ErrorDescription>(QStringLiteral("cancel"),
                                                                   QStringLiteral("not-allowed"), text, code);
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    // Built directly rather than through the manager, and starts in GATEWAY_AVAILABLE, as the
    // AVAILABLE error rows assert without any setup.
    GatewayImplementation icq{QStringLiteral("ICQ"), std::make_shared<object_library::JabberId>(QStringLiteral("icq.velmora.test")),
                              shared::ICQ_GATEWAY};
};

// The successful answer alone only reaches DISCONNECTED. The gateway's available presence is what
// finishes at CONNECTED.
TEST_F(GatewayOnTheBus, RegisterThenConnectedByPresence)
{
    icq.registerGateway(QStringLiteral("12345"), QStringLiteral("secret"));
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_REGISTERING);
    answerLast(false);
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_DISCONNECTED);
    icq.presenceAvailableArrived();
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_CONNECTED);
    // The password must not appear in the gateway's text form.
    EXPECT_FALSE(icq.toString().contains(QStringLiteral("secret")));
}

// One error case: the code and text delivered, the states before and after, whether it counts as a
// login error, and the code and message emitted.
struct ErrorRow {
    const char* code;
    const char* text;
    GatewayState before;
    GatewayState after;
    bool loginError;
    int emittedCode;
    const char* message;
};

class GatewayErrors : public GatewayOnTheBus, public ::testing::WithParamInterface<ErrorRow>
{
};

TEST_P(GatewayErrors, CodesGiveStateFlagAndMessage)
{
    const ErrorRow& row = GetParam();
    // Reaches the start state: presence then roster item gives CONNECTED, a roster item alone
    // gives DISCONNECTED, and doing nothing leaves AVAILABLE.
    if (row.before == gateway_manager::GATEWAY_CONNECTED) {
        icq.presenceAvailableArrived();
        icq.rosterItemArrived();
    } else if (row.before == gateway_manager::GATEWAY_DISCONNECTED) {
        icq.rosterItemArrived();
    }
    ASSERT_EQ(icq.getState(), row.before);
    QSignalSpy errors(&icq, &gateway_manager::Gateway::notifyConnectionError);
    icq.presenceErrorArrived(error(QString::fromLatin1(row.code), QString::fromLatin1(row.text)));
    EXPECT_EQ(icq.getState(), row.after);
    EXPECT_EQ(icq.hasLoginError(), row.loginError);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromLatin1(row.message));
    EXPECT_EQ(errors.at(0).at(1).toInt(), row.emittedCode);
}

// Expected: only 401 marks a login error. 409, 503 and 402 end in DISCONNECTED and emit their own
// code, 402 with an empty message. A code that is not a number leaves the state unchanged and is
// emitted as 0 with a generic message.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayErrors,
    ::testing::Values(
        ErrorRow{"401", "", gateway_manager::GATEWAY_AVAILABLE, gateway_manager::GATEWAY_DISCONNECTED, true, 401,
                 "Wrong {userid} or password. Please try again."},
        ErrorRow{"409", "", gateway_manager::GATEWAY_DISCONNECTED, gateway_manager::GATEWAY_DISCONNECTED, false, 409,
                 "You have been disconnected, because you signed in at another location"},
        ErrorRow{"503", "", gateway_manager::GATEWAY_CONNECTED, gateway_manager::GATEWAY_DISCONNECTED, false, 503,
                 "We had to disconnect you from {community}. Please try again later."},
        ErrorRow{"402", "", gateway_manager::GATEWAY_CONNECTED, gateway_manager::GATEWAY_DISCONNECTED, false, 402, ""},
        ErrorRow{"x", "", gateway_manager::GATEWAY_AVAILABLE, gateway_manager::GATEWAY_AVAILABLE, false, 0,
                 "Unknown error."}));

// When presence comes before the roster item, it only reaches AVAILABLE; the roster item then
// completes CONNECTED.
TEST_F(GatewayOnTheBus, ItsRosterItemMovesAvailableToConnectedWhenItsPresenceCameFirst)
{
    icq.presenceAvailableArrived();
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_AVAILABLE);
    icq.rosterItemArrived();
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_CONNECTED);
}

// A refused unregistration returns to CONNECTED, keeps the user name and raises one connection
// error. A second, accepted one clears the user name and ends in AVAILABLE rather than
// DISCONNECTED.
TEST_F(GatewayOnTheBus, ARefusedUnregistrationKeepsStateAndLoginData)
{
    icq.registerGateway(QStringLiteral("12345"), QStringLiteral("secret"));
    // Presence arrives while registration is still pending, so the later success lands directly in
    // CONNECTED.
    icq.presenceAvailableArrived();
    answerLast(false);
    ASSERT_EQ(icq.getState(), gateway_manager::GATEWAY_CONNECTED);
    QSignalSpy errors(&icq, &gateway_manager::Gateway::notifyConnectionError);
    icq.unregisterGateway();
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_UNREGISTERING);
    answerLast(true);
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_CONNECTED);
    EXPECT_EQ(icq.getUsername(), QStringLiteral("12345"));
    EXPECT_EQ(errors.count(), 1);
    icq.unregisterGateway();
    answerLast(false);
    EXPECT_EQ(icq.getState(), gateway_manager::GATEWAY_AVAILABLE);
    EXPECT_EQ(icq.getUsername(), QString());
}

} // namespace
