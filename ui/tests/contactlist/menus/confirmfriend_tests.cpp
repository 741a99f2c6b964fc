// The contact-request dialog on alice's command bus: requests queue in one
// dialog and follow one another, Yes and No send their presences, a close
// drops the request on screen unanswered, and the end of the session drops
// them all.
#include "menusonthebus.h"

#include "session_manager/sessionmanager.h"
#include "ui/cards/confirmfrienddialog.h"
#include "ui/profiles/profilemainwindow.h"
#include "ui/shell/openwindowscontroller.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

using desktop_ui::ConfirmFriendDialog;

// Polls for up to 5000 ms and returns true once the object is destroyed. An object released with
// deleteLater dies only when its DeferredDelete event is handled, so each poll flushes those
// events first. The QPointer turns null on destruction and never dangles.
template <typename T>
bool gone(const QPointer<T>& object)
{
    return test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return object.isNull();
        },
        5000);
}

std::shared_ptr<object_library::JabberId> jidOf(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

class ContactRequests : public menu_testing::MenusOnTheBus
{
protected:
    // Loads an empty roster and then clears the sent stanzas, so presencesSent() sees only what
    // the test itself triggers.
    void SetUp() override
    {
        MenusOnTheBus::SetUp();
        loadRoster(QString());
        channel->sent.clear();
    }
    // The subscription presences alice sent, as "type to", in order.
    QStringList presencesSent() const
    {
        QStringList sent;
        for (const auto& stanza : channel->sent) {
            const QDomElement root = roster_testing::rootOf(stanza);
            if (root.tagName() == QLatin1String("presence") && root.hasAttribute(QStringLiteral("type")))
                sent << root.attribute(QStringLiteral("type")) + QLatin1Char(' ') + root.attribute(QStringLiteral("to"));
        }
        return sent;
    }
    // Each request goes through the controller singleton, and a short event pass lets it be
    // handled. The function returns whatever dialog the controller holds afterwards, and the tests
    // assert that this is not null.
    ConfirmFriendDialog* open(const QString& jid, const QString& name)
    {
        desktop_ui::OpenWindowsController::getInstance()->OpenConfirmFriendWindow(jidOf(jid), name, nullptr);
        test_support::processEventsFor(5);
        return desktop_ui::OpenWindowsController::getInstance()->confirmFriendDialog();
    }
};

// Eve is on screen and Bob waits. Yes sends subscribed and then subscribe to eve and moves on to
// Bob without closing. No sends only unsubscribed to bob and ends the queue, so closed fires once
// and the dialog is deleted.
TEST_F(ContactRequests, AnswersFollowOneAnotherAndTheLastClosesTheDialogOnce)
{
    ConfirmFriendDialog* dialog = open(QStringLiteral("eve@velmora.test"), QStringLiteral("Eve"));
    ASSERT_TRUE(dialog);
    QSignalSpy closed(dialog, &ConfirmFriendDialog::closed);
    // The guard lets gone() detect the deletion without touching a freed pointer.
    QPointer<ConfirmFriendDialog> guard(dialog);
    // A second request waits: the one on screen stays.
    open(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"));
    EXPECT_EQ(dialog->lblJabber->text(), QStringLiteral("Eve"));
    EXPECT_EQ(dialog->waiting(), 1);

    dialog->btnYes->click();
    EXPECT_EQ(presencesSent(), (QStringList{"subscribed eve@velmora.test", "subscribe eve@velmora.test"}));
    EXPECT_EQ(dialog->lblJabber->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(closed.count(), 0);

    // The sent stanzas are cleared so the next check sees only the answer to Bob.
    channel->sent.clear();
    dialog->btnNo->click();
    EXPECT_EQ(presencesSent(), QStringList{"unsubscribed bob@velmora.test"});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(gone(guard));
}

// A close answers nothing. With Bob waiting, the first close keeps the dialog up and shows Bob,
// and only the second close emits closed. No presence is sent at any point.
TEST_F(ContactRequests, ClosingDropsTheRequestOnScreenUnansweredAndShowsTheNext)
{
    ConfirmFriendDialog* dialog = open(QStringLiteral("eve@velmora.test"), QString());
    open(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"));
    QSignalSpy closed(dialog, &ConfirmFriendDialog::closed);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->lblJabber->text(), QStringLiteral("Bob"));
    EXPECT_EQ(closed.count(), 0);
    dialog->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(presencesSent().isEmpty());
}

// Three requests are queued when the session ends. The dialog closes once, is deleted and is
// released by the controller, and none of the requests is answered.
TEST_F(ContactRequests, TheEndOfTheSessionDropsEveryRequestAndClosesOnce)
{
    ConfirmFriendDialog* dialog = open(QStringLiteral("eve@velmora.test"), QStringLiteral("Eve"));
    open(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"));
    open(QStringLiteral("carol@velmora.test"), QStringLiteral("Carol"));
    QSignalSpy closed(dialog, &ConfirmFriendDialog::closed);
    QPointer<ConfirmFriendDialog> guard(dialog);
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    // Lets any queued reaction to the signal run before the checks.
    test_support::processEventsFor(20);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(gone(guard));
    EXPECT_FALSE(desktop_ui::OpenWindowsController::getInstance()->confirmFriendDialog());
    EXPECT_TRUE(presencesSent().isEmpty());
}

// One row gives the requester's JID, the name that comes with the request, and the text the label
// must show.
struct ShownCase {
    const char* jid;
    const char* name;
    const char* shown;
};

class RequesterShown : public ContactRequests, public ::testing::WithParamInterface<ShownCase>
{
};

TEST_P(RequesterShown, ByNameElseNodeOnTheServiceElseTheForeignAddress)
{
    ConfirmFriendDialog* dialog = open(QString::fromUtf8(GetParam().jid), QString::fromUtf8(GetParam().name));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->lblJabber->text(), QString::fromUtf8(GetParam().shown));
    // Plain text, so a name like "<b>Eve</b>" is shown literally instead of as bold markup.
    EXPECT_EQ(dialog->lblJabber->textFormat(), Qt::PlainText);
    dialog->close();
}

INSTANTIATE_TEST_SUITE_P(
    Requesters, RequesterShown,
    ::testing::Values(ShownCase{"eve@velmora.test", "", "eve"},
                      ShownCase{"zed%example.net@icq.velmora.test", "", "zed@example.net"},
                      ShownCase{"zed%example.net@icq.velmora.test", "Zed", "Zed"},
                      ShownCase{"eve@velmora.test", "<b>Eve</b>", "<b>Eve</b>"}));

// Three hundred 'W' characters are elided, so the label is shorter than 300 and ends with U+2026.
TEST_F(ContactRequests, ALongNameEndsWithAnEllipsis)
{
    ConfirmFriendDialog* dialog = open(QStringLiteral("eve@velmora.test"), QString(300, QLatin1Char('W')));
    EXPECT_TRUE(dialog->lblJabber->text().endsWith(QChar(0x2026)));
    EXPECT_LT(dialog->lblJabber->text().size(), 300);
    dialog->close();
}

// Bob is queued so that answering Eve leaves the dialog open. Two clicks must give the same single
// profile window as a child of the dialog, and the answer must close that window and clear the
// dialog's reference.
TEST_F(ContactRequests, ViewProfileOpensOneWindowWhichTheAnswerCloses)
{
    ConfirmFriendDialog* dialog = open(QStringLiteral("eve@velmora.test"), QStringLiteral("Eve"));
    open(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"));
    dialog->btnProfile->click();
    QPointer<desktop_ui::ProfileMainWindow> profile = dialog->profileWindow();
    ASSERT_TRUE(profile);
    dialog->btnProfile->click();
    EXPECT_EQ(dialog->profileWindow(), profile.data());
    // Counting children confirms that the window belongs to the dialog and that the second click
    // made no duplicate.
    EXPECT_EQ(dialog->findChildren<desktop_ui::ProfileMainWindow*>().size(), 1);
    dialog->btnYes->click();
    EXPECT_TRUE(gone(profile));
    EXPECT_FALSE(dialog->profileWindow());
    dialog->close();
}

} // namespace
