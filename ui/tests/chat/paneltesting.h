// The chat panel's controller over a fake session, shown offscreen with its
// page ready: the fixture the panel's controller tests share.
#pragma once

#include "transcripttesting.h"

#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/sendmessagetextedit.h"

#include <QTest>

#include <memory>

namespace panel_test {

using namespace transcript_test;
using desktop_ui::ChatDialogMessageWidget;
using desktop_ui::SendMessageTextEdit;

// A session that records what the controller asks of it.
class FakeSession : public chatsessions::ChatSessionBase
{
public:
    // Hands OPEN_STATE to the base, so every test starts with an open session.
    FakeSession()
        : ChatSessionBase(OPEN_STATE)
    {
    }
    void addContact(std::shared_ptr<roster::Contact>) override {}
    // Each send is logged with its text and returns an id counted from one. The first send returns
    // "r1" and the second "r2".
    QString sendMessage(const QString& text) override
    {
        events << QStringLiteral("message:") + text;
        return QStringLiteral("r%1").arg(++sent);
    }
    QString getId() const override { return QStringLiteral("fake"); }
    void sendInactive() override { events << QStringLiteral("inactive"); }
    void sendComposing() override { events << QStringLiteral("composing"); }
    void receivedMessage(std::shared_ptr<object_library::ChatMessageData>) override {}
    QList<std::shared_ptr<chatsessions::ChatRoomMember>> getParticipants() override { return participants; }
    bool isSimpleChatsession() const override { return simple; }
    QList<QString> getParticipantListJid() override { return {}; }
    // Logs the requested id and returns `resent`, which stays null unless a test assigns it.
    std::shared_ptr<object_library::ChatMessageData> resendMessage(const QString& id) override
    {
        events << QStringLiteral("resend:") + id;
        return resent;
    }
    bool isOffTheRecord() override { return offTheRecord; }

    // The calls in the order they arrived, as "message:<text>", "inactive", "composing" or
    // "resend:<id>", for tests to compare against.
    QStringList events;
    int sent = 0;
    // Tests set these fields before acting to steer what the controller reads back: the
    // off-the-record flag, the simple-session answer and the participant list.
    bool offTheRecord = false;
    bool simple = true;
    QList<std::shared_ptr<chatsessions::ChatRoomMember>> participants;
    std::shared_ptr<object_library::ChatMessageData> resent;
};

// Each controller test gets a new FakeSession, a panel and a controller bound to both. The page is
// loaded and the input box focused before the test body runs.
class PanelController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = std::make_shared<FakeSession>();
        panel = std::make_unique<ChatDialogMessageWidget>();
        // The fixture keeps only a raw pointer to the controller and never deletes it. 2048 is
        // passed as the third argument.
        controller = new ChatDialogMessageWidgetController(panel.get(), session, 2048);
        // The lambda reads `day` on every call, so a test that changes `day` also changes the
        // controller's today.
        controller->setTodayProvider([this] { return day; });
        panel->resize(480, 500);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // Both the exposure wait and the page's readiness must pass before the window is activated
        // and focused. Otherwise key tests would run against a page that is still loading.
        ASSERT_TRUE(waitReady(view()));
        panel->activateWindow();
        panel->txtSendMessage->setFocus();
    }

    ChatBrowserWebView& view() { return transcript_test::webViewOf(*panel->webChatTranscript); }
    SendMessageTextEdit* box() { return panel->txtSendMessage; }

    // The top-level entries and, for bubbles, their rows' texts.
    QStringList transcript()
    {
        // Settling first makes pending inserts visible. If the page does not settle, the check
        // fails but the listing is still built.
        EXPECT_TRUE(settle(view()));
        QStringList shown;
        // Only direct children of body count as entries; rows nested inside them are read
        // separately below.
        const QVariantList entries = elements(view(), QStringLiteral("body > div"));
        for (int i = 0; i < entries.size(); ++i) {
            const QString cls = entries.at(i).toMap().value(QStringLiteral("class")).toString();
            QStringList rows;
            // nth-child counts from 1, hence i + 1. Each entry's `.text` descendants are its rows.
            for (const QVariant& row : elements(view(), QStringLiteral("body > div:nth-child(%1) .text").arg(i + 1)))
                rows << textOf(row);
            // Each line is "class:content". A chatbubble entry with rows "hi" and "yo" gives
            // "chatbubble:hi|yo". An entry without rows uses its whitespace-simplified text.
            shown << cls + QLatin1Char(':') + (rows.isEmpty() ? textOf(entries.at(i)).simplified() : rows.join(QLatin1Char('|')));
        }
        return shown;
    }

    // A time on the fixture's day at a whole hour; at(9) is 09:00 on `day`.
    QDateTime at(int hour) const { return QDateTime(day, QTime(hour, 0)); }

    std::shared_ptr<FakeSession> session;
    std::unique_ptr<ChatDialogMessageWidget> panel;
    ChatDialogMessageWidgetController* controller = nullptr;
    QDate day = QDate(2026, 3, 14);
    // Two ready-made members for tests, each with a resource after the slash in its JID.
    std::shared_ptr<chatsessions::ChatRoomMember> bob = member(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("Bob"));
    std::shared_ptr<chatsessions::ChatRoomMember> carol =
        member(QStringLiteral("carol@velmora.test/desk"), QStringLiteral("Carol"));
};

} // namespace panel_test
