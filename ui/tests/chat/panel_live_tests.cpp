// The chat panel against the fixture's Prosody: alice is this client, signed
// in through the login sequence, typing into the panel of her chat with bob;
// bob is the slixmpp partner (chat-peer.py). What alice types reaches bob
// unchanged with its chat states; what bob sends, hostile rows included,
// shows as text; receipts naming ids alice never sent change nothing.
#include "chatpeer.h"
#include "hostiletable.h"
#include "transcripttesting.h"

#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/velmorasimplechatsession.h"
#include "liveclient.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using chat_live::ChatPeer;
using chatsessions::ChatSessionManager;
using chatsessions::VelmoraSimpleChatSession;
using namespace transcript_test;

namespace {

class PanelLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(peers::prepareClientForProsody());
        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        peers::useScratchStorage(folder.path(), QStringLiteral("alice"));
        account_manager::AccountManager::registerLoginSteps();
        account_manager::RequestTimeout::set(3000);
        ChatSessionManager::registerLoginStep();
        manager = session_manager::SessionManager::getInstance();

        ASSERT_TRUE(bob.start(QStringLiteral("bob"), QStringLiteral("pc"), {QStringLiteral("--no-auto-ack")}))
            << bob.output().toStdString();
        ASSERT_TRUE(peers::signInAndWait(manager, QStringLiteral("alice"), QStringLiteral("desk")));
        const auto partner = chatsessions::ChatRoomMemberFactory::getInstance()->createChatRoomParticipant(
            std::make_shared<object_library::JabberId>(jid("bob")));
        chat = std::dynamic_pointer_cast<VelmoraSimpleChatSession>(
            ChatSessionManager::getInstance()->startSimpleChatSession(partner));
        ASSERT_TRUE(chat);

        // What the one-to-one window wires between its session and its panel.
        panel = std::make_unique<desktop_ui::ChatDialogMessageWidget>();
        controller = new ChatDialogMessageWidgetController(panel.get(), chat, 2048);
        QObject::connect(chat.get(), &chatsessions::SimpleChatSession::notifyMessageReceived, controller,
                         [this](std::shared_ptr<object_library::ChatMessageData> message,
                                std::shared_ptr<chatsessions::ChatRoomMember> sender) {
                             controller->messageReceived(message->getBody(), message->getTimestamp(), sender);
                         });
        QObject::connect(chat.get(), &chatsessions::SimpleChatSession::notifyMessageDelivery, controller,
                         [this](std::shared_ptr<object_library::ChatMessageData> record) {
                             controller->messageDelivery(record->getNotificationId(), record->getNotificationState(),
                                                         3);
                         });
        // Bob is not on alice's contact list here, so nothing grants the
        // sending capability the input follows.
        controller->setSendEnable(true);
        panel->resize(520, 640);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(waitReady(view()));
        panel->activateWindow();
        panel->txtSendMessage->setFocus();
    }

    void TearDown() override
    {
        panel.reset();
        chat.reset();
        bob.stop();
        peers::signOutAndWait(manager);
        session_manager::LoginSequenceController::clearStepManagers();
        account_manager::RequestTimeout::set(0);
    }

    static QString jid(const char* user) { return peers::prosody().jid(QString::fromLatin1(user)); }
    ChatBrowserWebView& view() { return transcript_test::webViewOf(*panel->webChatTranscript); }

    // The texts of the transcript's message rows.
    QStringList rows()
    {
        EXPECT_TRUE(settle(view()));
        QStringList shown;
        for (const QVariant& row : elements(view(), QStringLiteral(".text")))
            shown << textOf(row);
        return shown;
    }

    QTemporaryDir folder;
    session_manager::SessionManager* manager = nullptr;
    ChatPeer bob;
    std::shared_ptr<VelmoraSimpleChatSession> chat;
    std::unique_ptr<desktop_ui::ChatDialogMessageWidget> panel;
    ChatDialogMessageWidgetController* controller = nullptr;
};

bool isState(const QJsonObject& message, const char* state)
{
    return message.value("state").toString() == QLatin1String(state) && message.value("body").toString().isEmpty();
}

TEST_F(PanelLive, AlicesTextReachesBobWithComposingThenInactive)
{
    const QString text = QStringLiteral("hello <bob> & co 'x' \"y\"");
    QTest::keyClicks(panel->txtSendMessage, text);
    ASSERT_EQ(panel->txtSendMessage->toPlainText(), text);
    ASSERT_FALSE(bob.waitFor([](const QJsonObject& m) { return isState(m, "composing"); }).isEmpty())
        << bob.output().toStdString();
    QTest::keyClick(panel->txtSendMessage, Qt::Key_Return);
    const QJsonObject got = bob.waitFor([](const QJsonObject& m) { return !m.value("body").toString().isEmpty(); });
    ASSERT_FALSE(got.isEmpty()) << bob.output().toStdString();
    EXPECT_EQ(got.value("body").toString(), text);
    ASSERT_FALSE(bob.waitFor([](const QJsonObject& m) { return isState(m, "inactive"); }).isEmpty())
        << bob.output().toStdString();

    // One composing for the burst, the text, then inactive, in that order.
    QStringList order;
    for (const QJsonObject& m : bob.messages())
        order << (m.value("body").toString().isEmpty() ? m.value("state").toString() : QStringLiteral("text"));
    order.removeAll(QString());
    EXPECT_EQ(order, (QStringList{QStringLiteral("composing"), QStringLiteral("text"), QStringLiteral("inactive")}));
    EXPECT_EQ(panel->txtSendMessage->toPlainText(), QString());
    EXPECT_EQ(rows(), QStringList{text});

    // A pause after typing says inactive by itself.
    controller->setNoTypingInterval(300);
    QTest::keyClicks(panel->txtSendMessage, QStringLiteral("more"));
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return bob.count([](const QJsonObject& m) { return isState(m, "inactive"); }) == 2; }, 10000))
        << bob.output().toStdString();
    EXPECT_EQ(bob.count([](const QJsonObject& m) { return isState(m, "composing"); }), 2);
}

// The rows of the hostile table as bob's messages: text on the page, no
// element, script, fetch or navigation. Characters XML cannot carry never
// reach alice, so the rows travel without them, and without white space at
// their end, which does not survive the trip.
TEST_F(PanelLive, BobsHostileRowsShowAsText)
{
    LoopbackStub stub;
    ASSERT_TRUE(stub.isListening());
    UrlSink sink;
    const auto wire = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0b\\x0c\\x0e-\\x1f]")));
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    QStringList expected;
    int n = 0;
    for (const HostileRow& row : hostileRows()) {
        bob.command(QStringLiteral("send %1 hostile-%2 %3").arg(jid("alice"), QString::number(++n),
                                                                 wire(row.text(stub.port()))));
        expected << wire(row.shown(stub.port()));
    }
    ASSERT_TRUE(test_support::waitUntil([&] { return rows().size() == expected.size(); }, 20000))
        << rows().size() << " of " << expected.size();
    EXPECT_EQ(rows(), expected);
    const QVariantMap page = inspect(view(), QStringLiteral("canary, script, svg, iframe, body img:not([src^='qrc:']):not([src^='avatar:'])"));
    EXPECT_TRUE(page.value(QStringLiteral("elements")).toList().isEmpty());
    EXPECT_EQ(page.value(QStringLiteral("url")).toUrl(), ChatBrowserWebView::shellAddress());
    EXPECT_NE(page.value(QStringLiteral("title")).toString(), QStringLiteral("owned"));
    EXPECT_EQ(view().pageErrorCount(), 0);
    EXPECT_EQ(stub.visits, 0);
    EXPECT_TRUE(sink.opened.isEmpty());
    // All from bob, in one bubble.
    EXPECT_EQ(view().topLevelClasses().size(), 1);
}

// Receipts naming hostile ids, ids alice never sent, and ids of bob's own
// messages move no mark; the receipt of alice's message does.
TEST_F(PanelLive, ReceiptsWithHostileOrUnknownIdsChangeNothing)
{
    panel->txtSendMessage->setPlainText(QStringLiteral("receipt please"));
    controller->on_buttonSendMessage_clicked();
    const QJsonObject sent = bob.waitFor([](const QJsonObject& m) { return !m.value("body").toString().isEmpty(); });
    ASSERT_FALSE(sent.isEmpty()) << bob.output().toStdString();
    const QString id = sent.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    const QString markSelector = QStringLiteral("[id='%1img']").arg(id);
    ASSERT_TRUE(settle(view()));
    const QString before = attributeOf(element(view(), markSelector), QStringLiteral("src"));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NE(before, QStringLiteral("qrc:/mdn/message-received.png"));

    const auto receipt = [&](const QString& receiptId) {
        QString escaped = receiptId.toHtmlEscaped();
        escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
        bob.command(QStringLiteral("raw <message to='%1/desk' type='chat' id='r-%2'><received xmlns='urn:xmpp:receipts' "
                                   "id='%3'/></message>")
                        .arg(jid("alice"), QString::number(qHash(receiptId)), escaped));
    };
    const QStringList hostile{id + QStringLiteral("'),updateNotificationState('") + id + QStringLiteral("',2),('"),
                              QStringLiteral("<canary>"), QStringLiteral("desktop-unknown-1"), QString(),
                              id + QStringLiteral(" "), QStringLiteral("hostile-1")};
    for (const QString& other : hostile)
        receipt(other);
    // Ordered after the hostile receipts: bob's own message says when they
    // have all been handled.
    bob.command(QStringLiteral("send %1 marker-1 after the receipts").arg(jid("alice")));
    ASSERT_TRUE(test_support::waitUntil([&] { return rows().size() == 2; }, 10000)) << bob.output().toStdString();
    EXPECT_EQ(attributeOf(element(view(), markSelector), QStringLiteral("src")), before);
    EXPECT_TRUE(elements(view(), QStringLiteral("canary")).isEmpty());
    EXPECT_EQ(view().pageErrorCount(), 0);

    receipt(id);
    const QString received = QStringLiteral("qrc:/mdn/message-received.png");
    test_support::waitUntil(
        [&] { return attributeOf(element(view(), markSelector), QStringLiteral("src")) == received; }, 10000);
    ASSERT_EQ(attributeOf(element(view(), markSelector), QStringLiteral("src")), received);
}

} // namespace
