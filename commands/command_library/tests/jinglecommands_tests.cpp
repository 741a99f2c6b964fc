// The Jingle commands: a request takes the Jingle library's IQ id as its
// transaction id and its initiator as its sender; the result and the error
// carry their peer; who owns the carried stanza.
#include "command_library/jinglecommands.h"
#include "object_library/jabberid.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace command_library;

namespace {

TEST(JingleRequest, OutgoingTakesTheStanzasIqIdAndInitiator)
{
    CJingleStanza stanza(EJingleSessionInitiate, QStringLiteral("42"), QStringLiteral("alice@velmora.test/desk"),
                         QStringLiteral("bob@velmora.test/phone"), QStringLiteral("s1"),
                         QStringLiteral("alice@velmora.test/desk"));
    JingleRequest request(stanza);
    EXPECT_EQ(request.getType(), JINGLE_REQUEST);
    EXPECT_TRUE(request.isATransaction());
    EXPECT_EQ(request.getTransactionId(), QStringLiteral("42"));
    EXPECT_EQ(request.getTimeout(), 120000);
    EXPECT_TRUE(request.getStopTimerFlag());
    EXPECT_EQ(request.errorCode, -1);
    ASSERT_TRUE(request.getFromJid());
    EXPECT_EQ(request.getFromJid()->toString(), QStringLiteral("alice@velmora.test/desk"));
    EXPECT_EQ(request.getJingleStanza(), &stanza);
    EXPECT_EQ(request.getJingleAction(), EJingleSessionInitiate);
    EXPECT_EQ(request.getToUser(), QStringLiteral("bob@velmora.test/phone"));
    stanza.SetResponder(QStringLiteral("bob@velmora.test"));
    EXPECT_EQ(request.getToUser(), QStringLiteral("bob@velmora.test"));
    EXPECT_EQ(request.getFromUser(), QStringLiteral("alice@velmora.test/desk"));
}

TEST(JingleRequest, WithoutInitiatorHasNoSenderUntilSet)
{
    CJingleStanza stanza(EJingleSessionInfo, QStringLiteral("7"), QString(), QString(), QStringLiteral("s1"),
                         QString());
    JingleRequest request(stanza);
    EXPECT_FALSE(request.getFromJid());
    auto sender = std::make_shared<object_library::JabberId>(QStringLiteral("bob@velmora.test/phone"));
    request.setFrom(sender);
    EXPECT_EQ(request.getFromJid(), sender);
    request.setErrorCode(EJingleXmppItemNotFound);
    EXPECT_EQ(request.errorCode, 404);
}

TEST(JingleRequest, IncomingOwnsItsStanza)
{
    QString from = QStringLiteral("bob@velmora.test/phone");
    auto* request = new JingleRequest(EJingleSessionTerminate, QStringLiteral("abc"), from,
                                      QStringLiteral("alice@velmora.test/desk"), QStringLiteral("s9"),
                                      QStringLiteral("bob@velmora.test/phone"));
    ASSERT_NE(request->getJingleStanza(), nullptr);
    EXPECT_EQ(request->getTransactionId(), QStringLiteral("abc"));
    EXPECT_EQ(request->getJingleStanza()->From(), from);
    EXPECT_EQ(request->getJingleStanza()->SessionId(), QStringLiteral("s9"));
    EXPECT_EQ(request->getFromJid()->toString(), from);
    delete request;  // the stanza goes with it (checked by the sanitized build)
}

TEST(JingleResultAndError, CarryTheirPeer)
{
    JingleResult result(QStringLiteral("abc"), QStringLiteral("bob@velmora.test/phone"));
    EXPECT_EQ(result.getType(), JINGLE_RESULT);
    EXPECT_FALSE(result.isATransaction());
    EXPECT_FALSE(result.getFromJid());
    EXPECT_EQ(result.jid->toString(), QStringLiteral("bob@velmora.test/phone"));
    EXPECT_EQ(result.iqId, QStringLiteral("abc"));

    JingleError sent(QStringLiteral("abc"), false, QStringLiteral("bob@velmora.test/phone"), EJingleXmppBadRequest,
                     EJingleConditionUnknownSession);
    EXPECT_EQ(sent.getType(), JINGLE_ERROR);
    EXPECT_FALSE(sent.getFromJid());
    EXPECT_EQ(sent.jid->toString(), QStringLiteral("bob@velmora.test/phone"));
    JingleError received(QStringLiteral("abc"), true, sent.jid, EJingleXmppBadRequest, EJingleConditionUnknownSession);
    EXPECT_EQ(received.getFromJid(), sent.jid);
    EXPECT_EQ(received.errorCode, 400);
    EXPECT_EQ(received.condition, EJingleConditionUnknownSession);
}

} // namespace
