/*
 * Tests the profile and avatar holders and the response listener against a fake channel.
 * HolderTest sets a session identity and registers a translator for GET_PROFILE and GET_AVATAR. It
 * points the command processor at the fake channel and replaces the holders' clock with the
 * fixture's clockMs counter. Tests send requests through refresh, inspect channel->sent, and reply
 * to the last sent stanza with answer(), so each reply matches the newest transaction. TearDown
 * undoes the setup in reverse order. The ResponseListener tests use ProbeListener, which records
 * which handler each answer reached.
 */
#include "fakechannel.h"

#include "command_library/avatarcommands.h"
#include "command_library/profilecommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/profilebase.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include "testsupport.h"

using namespace command_library;

namespace {

// Builds a JabberId from Latin-1 text; used both for the session's own identity and for the
// holders' owners.
std::shared_ptr<object_library::JabberId> jid(const char* text)
{
    return std::make_shared<object_library::JabberId>(QString::fromLatin1(text));
}

// Profile and avatar requests go to the server as bare iqs; a result writes
// a known field or picture into the request.
class HolderTranslator : public translator::TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override
    {
        // The request carries nothing but the escaped transaction id, which lastId() later reads
        // back so answer() can address the reply to this request.
        return std::make_shared<xmpp_connection::XMPPStanza>(
            QStringLiteral("<iq type='get' id='%1'/>").arg(escapeString(command->getTransactionId())));
    }
    Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override
    {
        // Any reply type other than "result" ends the transaction as an error before anything is
        // written, which is why the error tests still find the previous nickname or picture.
        if (reply->getType() != QLatin1String("result"))
            return Transaction::TRANSACTION_ERROR;
        // The same "value" text becomes the nickname for a profile request or the picture bytes
        // for an avatar request; the dynamic casts pick which applies, and a command of neither
        // kind still reports success.
        const QString value = getElement("value", reply->getStanza()->documentElement());
        if (const auto profile = std::dynamic_pointer_cast<GetProfile>(command))
            profile->getProfileData()->setField("nickname", value);
        if (const auto avatar = std::dynamic_pointer_cast<GetAvatar>(command))
            avatar->getAvatarData()->setData(value.toUtf8(), "image/jpeg");
        return Transaction::TRANSACTION_SUCCESS;
    }
};

class HolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [] { return jid("ana@velmora.test/desk"); });
        auto* manager = translator::TranslatorManager::getInstance();
        // Each command type gets its own translator instance.
        manager->subscribeTranslator(GET_PROFILE, std::make_shared<HolderTranslator>());
        manager->subscribeTranslator(GET_AVATAR, std::make_shared<HolderTranslator>());
        processor()->setChannel(channel);
        processor()->startup();
        // The clock lambda captures this; TearDown removes it first, so no holder reads clockMs
        // after the fixture is gone.
        shared::DataContainer::setClock([this] { return clockMs; });
    }
    void TearDown() override
    {
        shared::DataContainer::setClock(nullptr);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static command_processor::CommandProcessor* processor()
    {
        return command_processor::CommandProcessor::getInstance();
    }
    // Empty when nothing has been sent yet, so answer() then carries an empty id.
    QString lastId() const { return channel->sent.isEmpty() ? QString() : channel->sent.last()->getStanzaId(); }
    // Replies with the given iq type to the most recently sent stanza; value defaults to empty and
    // lands in the "value" element that translateResult reads.
    void answer(const QString& type, const QString& value = QString())
    {
        channel->deliver(QStringLiteral("<iq type='%1' id='%2'><value>%3</value></iq>").arg(type, lastId(), value));
    }

    // Milliseconds on the replaced clock; tests only ever add to it to simulate elapsed time.
    qint64 clockMs = 1000000;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// One throttle scenario: minimumSeconds goes to the holder constructor, laterMs is added to the
// clock between two refreshes, and sent says whether the second refresh must reach the channel.
struct ThrottleCase {
    const char* name;
    int minimumSeconds;
    qint64 laterMs;
    bool sent;
};

// Makes gtest print the case name, not the raw struct, in failure messages.
void PrintTo(const ThrottleCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefreshThrottle : public HolderTest, public ::testing::WithParamInterface<ThrottleCase>
{
};

// The table pins down the rule. With a 5-second minimum, gaps of 3000 and 5000 ms are held back
// and 6000 ms passes. With 0, a gap of 999 ms is held back and 1000 ms passes. So the elapsed
// whole seconds must be strictly greater than the minimum.
TEST_P(RefreshThrottle, CountsWholeSecondsOnTheMonotonicClock)
{
    const ThrottleCase& c = GetParam();
    shared::ProfileBase profile(jid("bob@velmora.test"), c.minimumSeconds);
    // A fresh holder's first refresh is never throttled.
    profile.refresh();
    ASSERT_EQ(channel->sent.size(), 1);
    clockMs += c.laterMs;
    profile.refresh();
    EXPECT_EQ(channel->sent.size(), c.sent ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RefreshThrottle,
                         ::testing::Values(ThrottleCase{"ThreeSecondsOfFive", 5, 3000, false},
                                           ThrottleCase{"ExactlyFive", 5, 5000, false},
                                           ThrottleCase{"SixSeconds", 5, 6000, true},
                                           ThrottleCase{"UnderASecondWithZero", 0, 999, false},
                                           ThrottleCase{"ASecondWithZero", 0, 1000, true}),
                         [](const ::testing::TestParamInfo<ThrottleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HolderTest, InitialStateLetsTheNextRefreshGoAtOnce)
{
    // A 60-second minimum, so only a state reset or refreshNow could send again within this test's
    // few seconds.
    shared::ProfileBase profile(jid("bob@velmora.test"), 60);
    QSignalSpy states(&profile, &shared::DataContainer::notifyStateChanged);
    profile.refresh();
    profile.changeState(shared::LOADED_STATE);
    profile.changeState(shared::LOADED_STATE);
    // Only one state signal is expected for the refresh and the two LOADED changes together, so
    // repeating the current state announces nothing.
    EXPECT_EQ(states.count(), 1);
    // Returning to INITIAL_STATE lets the next refresh go at once despite the 60-second minimum.
    profile.changeState(shared::INITIAL_STATE);
    profile.refresh();
    EXPECT_EQ(channel->sent.size(), 2);
    // refreshNow skips the 60-second minimum but not every limit: right after a send it still
    // sends nothing, and 6000 ms later it does.
    profile.refreshNow();
    EXPECT_EQ(channel->sent.size(), 2);
    clockMs += 6000;
    profile.refreshNow();
    EXPECT_EQ(channel->sent.size(), 3);
}

TEST_F(HolderTest, ProfileAnswersMoveStateAndKeepTheLastFields)
{
    // A minimum of 0, so any gap of a whole second allows the next refresh.
    shared::ProfileBase profile(jid("bob@velmora.test"), 0);
    EXPECT_TRUE(profile.getField("nickname").isEmpty());
    EXPECT_TRUE(profile.getAllFields().isEmpty());
    QSignalSpy changed(&profile, &shared::ProfileBase::notifyProfileChanged);
    QSignalSpy states(&profile, &shared::DataContainer::notifyStateChanged);
    profile.refresh();
    answer("result", "Bobby");
    EXPECT_EQ(profile.getField("nickname"), QStringLiteral("Bobby"));
    EXPECT_EQ(profile.getState(), shared::LOADED_STATE);
    EXPECT_EQ(changed.count(), 1);
    // The holder drops its transaction once the answer has been handled.
    EXPECT_FALSE(profile.getTransaction());

    // 2000 ms is more than the one whole second a zero minimum needs.
    clockMs += 2000;
    profile.refresh();
    answer("error");
    // A failed refresh moves the state to FAILED, keeps the last fields, and still counts as a
    // profile change.
    EXPECT_EQ(profile.getState(), shared::FAILED_STATE);
    EXPECT_EQ(profile.getField("nickname"), QStringLiteral("Bobby"));
    EXPECT_EQ(changed.count(), 2);

    QSignalSpy removed(&profile, &shared::ProfileBase::notifyProfileRemoved);
    QList<int> order;
    // Records the order of the state signal and the removal signal; remove() must emit the REMOVED
    // state first and notifyProfileRemoved second.
    QObject::connect(&profile, &shared::DataContainer::notifyStateChanged,
                     [&](shared::DataContainerStates, shared::DataContainerStates now) { order << now; });
    QObject::connect(&profile, &shared::ProfileBase::notifyProfileRemoved, [&] { order << -1; });
    profile.remove();
    EXPECT_EQ(order, QList<int>({shared::REMOVED_STATE, -1}));
    EXPECT_TRUE(profile.getAllFields().isEmpty());
    // After removal, getProfileData returns the same object on repeated calls rather than a new
    // one each time.
    const auto created = profile.getProfileData();
    EXPECT_EQ(profile.getProfileData(), created);
}

TEST_F(HolderTest, AvatarAnswerSignalsThePictureBeforeTheState)
{
    // Minimum 0, so the second refresh after 2000 ms is sent.
    shared::AvatarBase avatar(jid("bob@velmora.test"), 0);
    QStringList order;
    QObject::connect(&avatar, &shared::AvatarBase::notifyAvatarChanged,
                     [&](QByteArray data, QString mime) { order << QString::fromLatin1(data) + "/" + mime; });
    QObject::connect(&avatar, &shared::AvatarBase::notifyAvatarDataChanged, [&](QByteArray) { order << "data"; });
    QObject::connect(&avatar, &shared::DataContainer::notifyStateChanged,
                     [&](shared::DataContainerStates, shared::DataContainerStates now) { order << QString::number(now); });
    avatar.refresh();
    ASSERT_EQ(channel->sent.size(), 1);
    answer("result", "jpegbytes");
    // The picture signal carries the bytes and MIME type set by the translator; it comes before
    // the data-only signal, and both come before the state change.
    EXPECT_EQ(order, QStringList({"jpegbytes/image/jpeg", "data", "2"}));
    EXPECT_EQ(avatar.getData(), QByteArray("jpegbytes"));
    clockMs += 2000;
    avatar.refresh();
    answer("error");
    EXPECT_EQ(avatar.getState(), shared::FAILED_STATE);
    // A failed refresh keeps the last picture.
    EXPECT_EQ(avatar.getData(), QByteArray("jpegbytes"));
}

// Makes onResponseReady public for direct calls, records each handler by name, and runs onAnyCall
// inside the handler so a test can act in the middle of dispatch.
class ProbeListener : public shared::ResponseListener
{
public:
    using ResponseListener::onResponseReady;
    QStringList calls;
    std::function<void()> onAnyCall;

protected:
    void processSuccessfulResponse() override { record("success"); }
    void processErrorResponse() override { record("error"); }
    void processTimeoutResponse() override { record("timeout"); }

private:
    void record(const char* what)
    {
        calls << what;
        if (onAnyCall)
            onAnyCall();
    }
};

// One routing case: result is cast to TransactionResult, and handler is the expected comma-joined
// call list.
struct RouteCase {
    const char* name;
    int result;
    const char* handler;  // empty: none
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResponseRouting : public ::testing::TestWithParam<RouteCase>
{
};

// Whatever the result, the listener ends with no transaction, even for the unknown value, where no
// handler runs at all.
TEST_P(ResponseRouting, CallsOneHandlerAndGoesIdle)
{
    ProbeListener listener;
    auto transaction = std::make_shared<Transaction>(GET_ROSTER, 0, true);
    listener.assignTransaction(transaction);
    transaction->notifyResponse(static_cast<Transaction::TransactionResult>(GetParam().result));
    EXPECT_EQ(listener.calls.join(","), QString::fromLatin1(GetParam().handler));
    EXPECT_FALSE(listener.getTransaction());
}

INSTANTIATE_TEST_SUITE_P(Table, ResponseRouting,
                         ::testing::Values(RouteCase{"Success", 0, "success"}, RouteCase{"Error", 1, "error"},
                                           RouteCase{"Timeout", 2, "timeout"}, RouteCase{"Unknown", 7, ""}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// With no transaction assigned, even a success answer is routed to the error handler.
TEST(ResponseListener, IdleListenerTreatsAnAnswerAsAnError)
{
    ProbeListener listener;
    listener.assignTransaction(nullptr);
    EXPECT_FALSE(listener.getTransaction());
    listener.onResponseReady(Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(listener.calls, QStringList{"error"});
}

// Assigning a new transaction detaches the old one: its answer reaches no handler, and the current
// one stays assigned until it is answered itself.
TEST(ResponseListener, AReplacedTransactionsAnswerChangesNothing)
{
    ProbeListener listener;
    auto stale = std::make_shared<Transaction>(GET_ROSTER, 0, true);
    auto current = std::make_shared<Transaction>(GET_ROSTER, 0, true);
    listener.assignTransaction(stale);
    listener.assignTransaction(current);
    stale->notifyResponse(Transaction::TRANSACTION_SUCCESS);
    EXPECT_TRUE(listener.calls.isEmpty());
    EXPECT_EQ(listener.getTransaction(), current);
    current->notifyResponse(Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(listener.calls, QStringList{"error"});
}

// A transaction assigned from inside a handler survives the end of dispatch instead of being
// cleared with the answered one.
TEST(ResponseListener, AHandlerMayTakeTheNextTransaction)
{
    ProbeListener listener;
    auto first = std::make_shared<Transaction>(GET_ROSTER, 0, true);
    auto retry = std::make_shared<Transaction>(GET_ROSTER, 0, true);
    listener.onAnyCall = [&] { listener.assignTransaction(retry); };
    listener.assignTransaction(first);
    first->notifyResponse(Transaction::TRANSACTION_TIMEOUT);
    EXPECT_EQ(listener.getTransaction(), retry);
    // Cleared so the success handler does not reassign retry to itself.
    listener.onAnyCall = nullptr;
    retry->notifyResponse(Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(listener.calls, QStringList({"timeout", "success"}));
}

// The owner releases the listener and the transaction from inside the
// handler; AddressSanitizer proves nothing is touched afterwards.
TEST(ResponseListener, OwnerMayReleaseEverythingInsideTheHandler)
{
    // Both objects are held only by these local pointers, so resetting them inside the handler
    // destroys them while dispatch is still on the stack.
    auto listener = std::make_shared<ProbeListener>();
    auto transaction = std::make_shared<Transaction>(GET_ROSTER, 5, true);
    // The weak_ptr and QPointer observe destruction without keeping either object alive.
    std::weak_ptr<Transaction> watchTransaction = transaction;
    QPointer<QObject> watchListener(listener.get());
    // Last statement: releasing the listener also releases this handler.
    listener->onAnyCall = [&] {
        transaction.reset();
        listener.reset();
    };
    listener->assignTransaction(transaction);
    // No reply is ever delivered, so the handler can only be reached through the transaction's own
    // timing after it is marked sent.
    transaction->transactionSent();
    // Polls for up to 2000 ms until the listener QObject is destroyed.
    ASSERT_TRUE(test_support::waitUntil([&] { return !watchListener; }, 2000));
    EXPECT_TRUE(watchTransaction.expired());
}

} // namespace
