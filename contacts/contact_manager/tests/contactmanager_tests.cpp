// The contact manager on the command bus with a stand-in connection: the
// invitation answers in the orders and outcomes the scripted component
// cannot produce, and the list receiver over sign-ins.
#include "fakechannel.h"

#include "account_manager/accountmanager.h"
#include "command_processor/commandprocessor.h"
#include "contact_manager/contactmanager.h"
#include "contact_translators/contacttranslators.h"
#include "object_library/jabberid.h"
#include "service_domains/serviceenums.h"
#include "translator/sessionidentity.h"
#include "testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using contact_manager::ContactManager;

// SetUp hands this domain to both the session identity and the service enums.
const QString DOMAIN_NAME = QStringLiteral("velmora.test");

class ContactManagerOnTheBus : public ::testing::Test
{
protected:
    // The layers come up in dependency order, ending with the manager. sent is then cleared, so
    // the indexes lastQuery returns count only the test's own requests.
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([] { return DOMAIN_NAME; }, [user] { return user; });
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN_NAME);
        translator::registerContactTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        account_manager::AccountManager::getInstance()->startup();  // the current user
        manager()->startup();
        channel->sent.clear();
    }
    // The manager is a singleton shared by all tests, so its time-out goes back to 0 here.
    // Otherwise the 200 ms of the NoAnswer row would carry into later tests.
    void TearDown() override
    {
        manager()->shutdown();
        manager()->setTransactionTimeout(0);
        account_manager::AccountManager::getInstance()->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    static ContactManager* manager() { return ContactManager::getInstance(); }

    // The index of the last request sent whose query has this namespace ending.
    int lastQuery(const QString& suffix) const
    {
        // The scan starts from the newest request, so after two text requests it finds the second;
        // it returns -1 when none matches.
        for (int i = channel->sent.size() - 1; i >= 0; --i) {
            const QDomElement query = channel->sent.at(i)->getStanza()->documentElement().firstChildElement();
            if (query.attribute(QStringLiteral("xmlns")).endsWith(suffix))
                return i;
        }
        return -1;
    }
    // The reply carries the request's own stanza id. With error set, payload goes inside a cancel
    // error with the not-allowed condition, and an empty payload gives an error with no text.
    void answer(int index, const QString& payload, bool error = false)
    {
        // An ASSERT in a helper returns only from the helper; the calling test goes on.
        ASSERT_GE(index, 0);
        const auto request = channel->sent.at(index);
        const QString id = request->getStanzaId();
        channel->deliver(error ? QStringLiteral("<iq type='error' id='%1' from='invite.velmora.test'><error "
                                                "type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                "%2</error></iq>")
                                     .arg(id, payload)
                               : QStringLiteral("<iq type='result' id='%1' from='invite.velmora.test'>%2</iq>")
                                     .arg(id, payload));
    }
    // text("eng", "Join me") gives a message query whose template holds one language, code eng,
    // with body Join me.
    static QString text(const char* code, const char* body)
    {
        return QStringLiteral("<query xmlns='http://velmora.net/protocol/inviteafriend#message' type='email'><template>"
                              "<language iso_639_3_code='%1'><body>%2</body></language></template></query>")
            .arg(QString::fromLatin1(code), QString::fromUtf8(body));
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// This covers two orders of the same race: the newer request answered first, then the older one
// answered first. Both times only the held request's code and text come out, and the dropped
// answers raise no error.
TEST_F(ContactManagerOnTheBus, AReplacedTextRequestsAnswerIsDroppedAndTheNewerOneReported)
{
    QSignalSpy texts(manager(), &ContactManager::notifyInviteFriendMessage);
    QSignalSpy errors(manager(), &ContactManager::notifyErrorTransaction);
    manager()->getInviteFriendMessage(QStringLiteral("fin"));
    const int first = lastQuery(QStringLiteral("#message"));
    manager()->getInviteFriendMessage(QStringLiteral("eng"));
    const int second = lastQuery(QStringLiteral("#message"));
    // The second call must have sent its own stanza, or both answers would go to one request.
    ASSERT_NE(first, second);
    answer(second, text("eng", "Join me"));
    answer(first, text("fin", "Liity"));
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("eng"));
    EXPECT_EQ(texts.at(0).at(1).toString(), QStringLiteral("Join me"));

    // In the other order: the older answer first is dropped all the same.
    manager()->getInviteFriendMessage(QStringLiteral("fin"));
    const int third = lastQuery(QStringLiteral("#message"));
    manager()->getInviteFriendMessage(QStringLiteral("swe"));
    const int fourth = lastQuery(QStringLiteral("#message"));
    answer(third, text("fin", "Liity"));
    answer(fourth, text("swe", "Kom med"));
    ASSERT_EQ(texts.count(), 2);
    EXPECT_EQ(texts.at(1).at(0).toString(), QStringLiteral("swe"));
    EXPECT_EQ(texts.at(1).at(1).toString(), QStringLiteral("Kom med"));
    EXPECT_EQ(errors.count(), 0);
}

// There is one row per reportError branch, and name becomes the test name.
struct FailureRow {
    const char* name;
    const char* errorPayload;  // nullptr: no answer at all
    const char* reported;
};

class ContactManagerLanguageFailures : public ContactManagerOnTheBus, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(ContactManagerLanguageFailures, AreReportedAsErrorTexts)
{
    QSignalSpy errors(manager(), &ContactManager::notifyErrorTransaction);
    QSignalSpy languages(manager(), &ContactManager::notifyInviteFriendLanguage);
    // With no answer coming, a 200 ms time-out makes the request fail quickly.
    if (!GetParam().errorPayload)
        manager()->setTransactionTimeout(200);
    manager()->getInviteFriendLanguage();
    if (GetParam().errorPayload)
        answer(lastQuery(QStringLiteral("inviteafriend")), QString::fromUtf8(GetParam().errorPayload), true);
    // An error answer is delivered inside answer(), so the count is already 1. Only the time-out
    // row waits, for up to a scaled 3000 ms.
    ASSERT_TRUE(errors.count() == 1 || errors.wait(test_support::scaled(3000)));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromUtf8(GetParam().reported));
    EXPECT_EQ(languages.count(), 0);
}

// The rows expect the error's text, an empty string for an error without text, and "timeout".
INSTANTIATE_TEST_SUITE_P(
    Table, ContactManagerLanguageFailures,
    ::testing::Values(FailureRow{"ErrorWithText",
                                 "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>invitations are off</text>",
                                 "invitations are off"},
                      FailureRow{"ErrorWithoutText", "", ""}, FailureRow{"NoAnswer", nullptr, "timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactManagerOnTheBus, ARefusedInvitationIsFalseWithoutAnErrorText)
{
    QSignalSpy sent(manager(), &ContactManager::notifyInviteFriendSend);
    QSignalSpy errors(manager(), &ContactManager::notifyErrorTransaction);
    manager()->sendInviteFriend(QStringLiteral("friend@mail.example"), QStringLiteral("eng"));
    // An error with no text still makes the invitation slot report only false.
    answer(lastQuery(QStringLiteral("inviteafriend")), QString(), true);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_FALSE(sent.at(0).at(0).toBool());
    EXPECT_EQ(errors.count(), 0);
}

} // namespace
