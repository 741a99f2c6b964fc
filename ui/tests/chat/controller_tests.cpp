// The chat panel's controller with a fake session, the transcript read back
// through the page's bridge: merge keys, date separators on an injected
// day, delivery marks of inserted ids only, off-the-record removal and
// clearing; the input's keys and chat states (with an injected no-typing
// interval), sending with the emoticon limit, the emoticon picker, dropped
// files and the focus highlight.
#include "hostiletable.h"
#include "paneltesting.h"
#include "transcripttesting.h"

#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/emoticonselector.h"
#include "internationalization/internationalization.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/toolkit/safemessagebox.h"
#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using desktop_ui::ChatDialogMessageWidget;
using desktop_ui::SendMessageTextEdit;
using namespace transcript_test;
using namespace panel_test;

namespace {

// ------------------------------------------------------------ merge keys

TEST_F(PanelController, TheSamePersonWritingKeepsOneBubble)
{
    controller->messageReceived(QStringLiteral("one"), at(9), bob);
    controller->messageReceived(QStringLiteral("two"), at(9), bob);
    EXPECT_EQ(controller->mergeKey(), QStringLiteral("Ibob@velmora.test"));
    // Carol's key differs from bob's, so "three" opens a second bubble even though the time is the
    // same.
    controller->messageReceived(QStringLiteral("three"), at(9), carol);
    // Own messages inserted directly under the same own JID merge with each other but not with the
    // received bubble before them.
    controller->insertChatMessageIntoDOM(QStringLiteral("me@velmora.test"), nullptr, QStringLiteral("mine"), at(9),
                                         false, QString());
    controller->insertChatMessageIntoDOM(QStringLiteral("me@velmora.test"), nullptr, QStringLiteral("mine too"),
                                         at(9), false, QString());
    // Bob writes again, but only the key of the entry just before counts, so "four" opens a fourth
    // bubble instead of rejoining the first.
    controller->messageReceived(QStringLiteral("four"), at(9), bob);
    // transcript() reads each bubble back as "chatbubble:" followed by its texts joined with "|",
    // so merged messages appear as one item.
    EXPECT_EQ(transcript(), (QStringList{QStringLiteral("chatbubble:one|two"),
                                         QStringLiteral("chatbubble:three"),
                                         QStringLiteral("chatbubble:mine|mine too"),
                                         QStringLiteral("chatbubble:four")}));
}

// A named action run between two of bob's messages; every case must leave the merge key at
// "::System::" so that the next message cannot join the bubble before it.
struct SplitCase
{
    const char* name;
    // Gets the controller and the same timestamp as the surrounding messages, so only the kind of
    // entry differs between cases, never the time or the day.
    std::function<void(ChatDialogMessageWidgetController&, QDateTime)> between;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes, which include a
// std::function.
void PrintTo(const SplitCase& split, std::ostream* os)
{
    *os << split.name;
}

// Combines PanelController's fake session and view with the SplitCase parameter, so each table row
// runs against a fresh panel.
class EntryBetween : public PanelController, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(EntryBetween, SplitsTheBubble)
{
    controller->messageReceived(QStringLiteral("before"), at(9), bob);
    // The key checked after the entry is the system key, which no sender's key equals, so "after"
    // has nothing to merge with.
    GetParam().between(*controller, at(9));
    EXPECT_EQ(controller->mergeKey(), QStringLiteral("::System::"));
    controller->messageReceived(QStringLiteral("after"), at(9), bob);
    const QStringList shown = transcript();
    // Three items: bob's first bubble, the inserted entry and bob's second bubble; only the ends
    // are compared because the middle entry's markup differs from case to case.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.first(), QStringLiteral("chatbubble:before"));
    EXPECT_EQ(shown.last(), QStringLiteral("chatbubble:after"));
}

// The name generator returns the case name, so a failure is reported as, for example,
// Table/EntryBetween.SplitsTheBubble/FileLine.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryBetween,
    ::testing::Values(
        SplitCase{"SystemLine",
                  [](ChatDialogMessageWidgetController& c, QDateTime t) {
                      c.insertSystemMessages(QStringLiteral("Bob is online again"), t, false);
                  }},
        SplitCase{"FileLine",
                  [](ChatDialogMessageWidgetController& c, QDateTime t) {
                      c.insertFileMessages({TranscriptPart::text(QStringLiteral("You have sent the file a.txt"))}, t,
                                           QStringLiteral("f1"));
                  }},
        SplitCase{"NormalMessage",
                  [](ChatDialogMessageWidgetController& c, QDateTime t) {
                      // Even an entry inserted for bob himself leaves the system key, so a later
                      // message from him still starts a new bubble.
                      c.insertMessagesChat(QStringLiteral("note"),
                                           member(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob")), t);
                  }}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// -------------------------------------------------------- date separators

TEST_F(PanelController, ALaterDayGetsASeparatorBeforeItsFirstEntry)
{
    // Two messages at hour 23 of the fixture's day share one bubble with no separator between
    // them.
    controller->messageReceived(QStringLiteral("first"), at(23), bob);
    controller->messageReceived(QStringLiteral("same day"), at(23), bob);
    // day is the fixture's injected date that at() builds times from; moving it forward makes
    // at(0) fall after midnight, so "next day" crosses a date boundary.
    day = day.addDays(1);
    controller->messageReceived(QStringLiteral("next day"), at(0), bob);
    controller->messageReceived(QStringLiteral("again"), at(1), bob);
    const QStringList shown = transcript();
    // Three items: the first bubble, the separator and a new bubble, so the date change both adds
    // a line and breaks the merge, although the sender is the same.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), QStringLiteral("chatbubble:first|same day"));
    // The expected text comes from the same getStringDateLong formatter, so the check holds
    // whatever the locale's date format.
    const QVariantMap separator = element(view(), QStringLiteral(".dateseparator"));
    EXPECT_EQ(textOf(separator),
              internationalization::International::getInstance()->getStringDateLong(QDate(2026, 3, 15)));
    EXPECT_EQ(shown.at(2), QStringLiteral("chatbubble:next day|again"));
}

// A first entry has no earlier date to differ from, so no separator appears, even for a system
// line.
TEST_F(PanelController, TheFirstEntryNeverGetsASeparator)
{
    controller->insertSystemMessages(QStringLiteral("hello"), at(9), false);
    EXPECT_TRUE(elements(view(), QStringLiteral(".dateseparator")).isEmpty());
}

// ------------------------------------------------------------- delivery

TEST_F(PanelController, DeliveryMovesOnlyMarksThisTranscriptInserted)
{
    // Sending through Return inserts this first message into the transcript; the checks below
    // address it as r1.
    box()->setPlainText(QStringLiteral("hello"));
    QTest::keyClick(box(), Qt::Key_Return);
    ASSERT_EQ(session->sent, 1);
    // Judging by the checks that follow, the second argument is the delivery state and the third
    // the kind of item; (2, 3) is the call whose result, the received mark, is asserted.
    controller->messageDelivery(QStringLiteral("r1"), 2, 3);
    // An id nobody inserted, a file kind for a message id, and a state out
    // of range change nothing.
    controller->messageDelivery(QStringLiteral("r2"), 3, 3);
    // Kind 4 on a message id is refused, so r1 keeps the received mark.
    controller->messageDelivery(QStringLiteral("r1"), 3, 4);
    controller->messageDelivery(QStringLiteral("r1'),alert(1),('"), 3, 3);
    // State 7 is outside the accepted range and is ignored.
    controller->messageDelivery(QStringLiteral("r1"), 7, 3);
    // settle waits for the page's pending script work, so the DOM read below reflects every
    // delivery call above.
    ASSERT_TRUE(settle(view()));
    // Element ids are the message id with "img" for the mark and "a" for the retry link appended.
    const QVariantMap mark = element(view(), QStringLiteral("[id='r1img']"));
    EXPECT_EQ(attributeOf(mark, QStringLiteral("src")), QStringLiteral("qrc:/mdn/message-received.png"));
    // While the message counts as received, the retry link stays hidden.
    EXPECT_EQ(element(view(), QStringLiteral("[id='r1a']")).value(QStringLiteral("display")).toString(),
              QStringLiteral("none"));
    // State 3 on r1 shows its retry link, the same call the retry test uses to make a message
    // count as failed.
    controller->messageDelivery(QStringLiteral("r1"), 3, 3);
    ASSERT_TRUE(settle(view()));
    EXPECT_EQ(element(view(), QStringLiteral("[id='r1a']")).value(QStringLiteral("display")).toString(),
              QStringLiteral("block"));
}

TEST_F(PanelController, OffTheRecordEntriesGoAndTheNextMessageOpensABubble)
{
    controller->messageReceived(QStringLiteral("kept"), at(9), bob);
    // From here on the fake session reports messages as off the record, so carol's "secret" is
    // marked for removal.
    session->offTheRecord = true;
    controller->messageReceived(QStringLiteral("secret"), at(9), carol);
    // Returns true because an entry was removed.
    EXPECT_TRUE(controller->removeOffTheRecordMessages());
    // The key is reset to empty; otherwise carol's "after" would try to join the bubble that was
    // just removed.
    EXPECT_EQ(controller->mergeKey(), QString());
    session->offTheRecord = false;
    controller->messageReceived(QStringLiteral("after"), at(9), carol);
    EXPECT_EQ(transcript(), (QStringList{QStringLiteral("chatbubble:kept"),
                                         QStringLiteral("chatbubble:after")}));
}

TEST_F(PanelController, ClearingEmptiesTheTranscriptAndTheMergeKey)
{
    controller->messageReceived(QStringLiteral("one"), at(9), bob);
    // Clearing also resets the key, so bob's "two" opens a fresh bubble instead of merging into
    // one that no longer exists.
    controller->clearChatFlow();
    EXPECT_EQ(controller->mergeKey(), QString());
    controller->messageReceived(QStringLiteral("two"), at(9), bob);
    EXPECT_EQ(transcript(), QStringList{QStringLiteral("chatbubble:two")});
}

// ---------------------------------------------------------- keys, states

TEST_F(PanelController, ABurstOfTypingSendsComposingOnceThenInactive)
{
    // Shortens the idle interval to 200 ms so the test can wait for the inactive state without a
    // long pause.
    controller->setNoTypingInterval(200);
    // Three keys inside the interval send composing only once.
    QTest::keyClicks(box(), QStringLiteral("abc"));
    EXPECT_EQ(session->events, QStringList{QStringLiteral("composing")});
    const QStringList composingThenInactive{QStringLiteral("composing"), QStringLiteral("inactive")};
    // waitUntil polls until the interval has passed with no typing and the inactive state has been
    // sent.
    test_support::waitUntil([&] { return session->events == composingThenInactive; });
    ASSERT_EQ(session->events, composingThenInactive);
    // Typing after inactive starts a new burst, so composing is sent again.
    QTest::keyClick(box(), Qt::Key_D);
    EXPECT_EQ(session->events.last(), QStringLiteral("composing"));
}

TEST_F(PanelController, ReturnSendsThenSaysInactive)
{
    QTest::keyClicks(box(), QStringLiteral("hi"));
    // Return sends the text, then inactive; the box is cleared and the no-typing timer stopped so
    // that no second inactive follows later.
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(session->events, (QStringList{QStringLiteral("composing"), QStringLiteral("message:hi"),
                                            QStringLiteral("inactive")}));
    EXPECT_EQ(box()->toPlainText(), QString());
    EXPECT_FALSE(controller->noTypingTimer()->isActive());
    EXPECT_EQ(transcript().size(), 1);
    // Return in an empty box sends nothing but still says inactive.
    QTest::keyClick(box(), Qt::Key_Enter);
    EXPECT_EQ(session->events.last(), QStringLiteral("inactive"));
    EXPECT_EQ(session->sent, 1);
}

TEST_F(PanelController, ControlReturnBreaksTheLineOnce)
{
    QTest::keyClicks(box(), QStringLiteral("a"));
    // Control+Return inserts exactly one line break and sends nothing, giving "a\nb".
    QTest::keyClick(box(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(box(), QStringLiteral("b"));
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(session->sent, 0);
}

TEST_F(PanelController, EscapeReturnAndEnterNeverSayComposing)
{
    // None of these keys counts as typing, even when the box is empty.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(box(), key);
    EXPECT_FALSE(session->events.contains(QStringLiteral("composing")));
}

TEST_F(PanelController, AltTabIsSwallowed)
{
    // The Alt+Tab press is accepted yet changes nothing: no timer, no chat state, no text, and the
    // focus stays in the box.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
    QCoreApplication::sendEvent(box(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_FALSE(controller->noTypingTimer()->isActive());
    EXPECT_TRUE(session->events.isEmpty());
    EXPECT_EQ(box()->toPlainText(), QString());
    EXPECT_TRUE(box()->hasFocus());
}

TEST_F(PanelController, SeventeenEmoticonsAreRefusedSixteenSent)
{
    QString shown;
    // Queued before the send call because the refusal is a modal box: the call returns only after
    // the queued check has read and dismissed it, and shown is compared just after.
    QTimer::singleShot(0, [&shown] {
        ASSERT_TRUE(test_support::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(message, nullptr);
        // Title and text are joined with "|" so that a single comparison checks both.
        shown = message->windowTitle() + QLatin1Char('|') + message->text();
        message->accept();
    });
    box()->setPlainText(QString(QStringLiteral(":) ")).repeated(17));
    controller->on_buttonSendMessage_clicked();
    EXPECT_EQ(shown, QStringLiteral("Velmora|There are 17 emoticons in this message, and to prevent spamming, we only "
                                    "allow 16. Please remove some."));
    EXPECT_EQ(session->sent, 0);
    // A refused message stays in the box so it can be edited, and nothing is sent.
    EXPECT_EQ(box()->toPlainText(), QString(QStringLiteral(":) ")).repeated(17));

    box()->setPlainText(QString(QStringLiteral(":) ")).repeated(16));
    controller->on_buttonSendMessage_clicked();
    EXPECT_EQ(session->sent, 1);
    // Sixteen is within the limit; each ":)" is shown as an image inside the message text.
    EXPECT_EQ(elements(view(), QStringLiteral(".text img")).size(), 16);
}

TEST_F(PanelController, WhiteSpaceIsNotSentAndTextGoesUnchanged)
{
    // A message of only spaces and line breaks is not sent.
    box()->setPlainText(QStringLiteral("  \n "));
    controller->on_buttonSendMessage_clicked();
    EXPECT_EQ(session->sent, 0);
    // Leading spaces, the trailing newline and markup-like characters all reach the session
    // unchanged.
    box()->setPlainText(QStringLiteral("  a <b> \n"));
    controller->on_buttonSendMessage_clicked();
    EXPECT_EQ(session->events.last(), QStringLiteral("message:  a <b> \n"));
}

TEST_F(PanelController, ThePickersFourthOfRowFourInsertsDontTell)
{
    // The cursor is set between "a" and "b" so the check can prove the emoticon goes in at the
    // cursor, not at the end.
    box()->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(1);
    box()->setTextCursor(cursor);
    ASSERT_EQ(controller->emoticonMenu()->objectName(), QStringLiteral("emoticonSelectionMenu"));
    controller->emoticonMenu()->popup(panel->btnEmoticon->mapToGlobal(QPoint(-88, panel->btnEmoticon->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->emoticonMenu()));
    auto* grid = controller->emoticonMenu()->findChild<desktop_ui::EmoticonSelectorWidget*>();
    ASSERT_NE(grid, nullptr);
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    // Grid positions count from zero, so (3, 3) is the fourth label of the fourth row; pressing it
    // inserts ":-#" at the cursor.
    auto* label = qobject_cast<desktop_ui::EmoticonSelectorLabel*>(layout->itemAtPosition(3, 3)->widget());
    ASSERT_NE(label, nullptr);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("a:-#b"));
    // After a pick, the focus goes back to the input.
    EXPECT_TRUE(box()->hasFocus());
}

// ------------------------------------------------------------------ drops

TEST_F(PanelController, OnlyOneExistingLocalFileIsSent)
{
    QTemporaryDir folder;
    // The space in the name checks that the signal carries the plain local path, not an encoded
    // URL.
    const QString spaced = folder.filePath(QStringLiteral("a b.txt"));
    QFile file(spaced);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QSignalSpy send(controller, &ChatDialogMessageWidgetController::notifySendFile);
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        controller->onDropFile(&data);
    };
    // One existing local file is the only drop that is sent.
    drop({QUrl::fromLocalFile(spaced)});
    // Two URLs, even for the same file, are refused.
    drop({QUrl::fromLocalFile(spaced), QUrl::fromLocalFile(spaced)});
    drop({QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.txt")))});
    drop({QUrl(QStringLiteral("https://example.com/a.txt"))});
    // A missing file, a web address and a folder are all refused, so the spy ends with exactly one
    // send.
    drop({QUrl::fromLocalFile(folder.path())});
    ASSERT_EQ(send.size(), 1);
    EXPECT_EQ(send.at(0).at(0).toString(), spaced);
}

TEST_F(PanelController, TheBubbleLightsUpWithTheFocus)
{
    // A second focusable widget takes the focus away from the input and gives it back.
    QLineEdit other(panel.get());
    other.show();
    other.setFocus();
    // The Focused property follows the input's focus, and the bubble and both of its edge labels
    // switch together.
    EXPECT_EQ(panel->speechbubblewidget->property("Focused"), QVariant(false));
    box()->setFocus();
    EXPECT_EQ(panel->speechbubblewidget->property("Focused"), QVariant(true));
    EXPECT_EQ(panel->lblBubbleLeft->property("Focused"), QVariant(true));
    EXPECT_EQ(panel->lblBubbleRight->property("Focused"), QVariant(true));
    other.setFocus();
    EXPECT_EQ(panel->lblBubbleRight->property("Focused"), QVariant(false));
}

// ------------------------------------------------------------------ links

struct LinkCase
{
    const char* name;
    const char* address;
    bool opens;
};

void PrintTo(const LinkCase& link, std::ostream* os)
{
    *os << link.name;
}

class TranscriptLink : public PanelController, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(TranscriptLink, OpensOnlyWhatItMay)
{
    // UrlSink records the addresses handed to QDesktopServices instead of opening them.
    UrlSink sink;
    // Schemes the table uses beyond the shared sink's, caught here as well.
    const QStringList extra{QStringLiteral("smb"), QStringLiteral("velmora-call"), QStringLiteral("about")};
    for (const QString& scheme : extra)
        QDesktopServices::setUrlHandler(scheme, &sink, "open");
    // The guard removes the extra handlers even when an assertion ends the test early, so no later
    // test reaches a sink that has been destroyed.
    const auto unset = qScopeGuard([&extra] {
        for (const QString& scheme : extra)
            QDesktopServices::unsetUrlHandler(scheme);
    });
    QSignalSpy more(controller, &ChatDialogMessageWidgetController::notifyMoreHistoryClicked);
    // The sent-file line makes "/tmp/sent file.txt" a link the transcript knows; it is the only
    // file that may open.
    controller->insertFileMessages({TranscriptPart::text(QStringLiteral("You have sent the file ")),
                                    TranscriptPart::localFileLink(QStringLiteral("/tmp/sent file.txt"),
                                                                  QStringLiteral("sent file.txt"))},
                                   at(9), QString());
    const QUrl address(QString::fromUtf8(GetParam().address));
    // Emitting linkClicked stands in for a click in the page.
    Q_EMIT view().linkClicked(address);
    if (GetParam().opens) {
        ASSERT_EQ(sink.opened.size(), 1);
        EXPECT_EQ(sink.opened.first(), address);
    } else {
        EXPECT_TRUE(sink.opened.isEmpty());
    }
    // No link in the table may ask for more history or reach the session.
    EXPECT_EQ(more.size(), 0);
    EXPECT_EQ(session->events, QStringList());
}

// Only http, https, mailto and the sent file open; the sent file's address matches only once its
// space is percent-encoded, and history:r9 names a message that never failed.
INSTANTIATE_TEST_SUITE_P(
    Table, TranscriptLink,
    ::testing::Values(LinkCase{"Http", "http://example.com/a", true}, LinkCase{"Https", "https://example.com/a?b=c", true},
                      LinkCase{"Mailto", "mailto:bob@velmora.test", true},
                      LinkCase{"TheSentFile", "file:///tmp/sent%20file.txt", true},
                      LinkCase{"AnotherFile", "file:///etc/passwd", false},
                      LinkCase{"Smb", "smb://server/share", false}, LinkCase{"Ftp", "ftp://files.example.com/a", false},
                      LinkCase{"Javascript", "javascript:alert(1)", false},
                      LinkCase{"Data", "data:text/html,<b>x</b>", false},
                      LinkCase{"OwnScheme", "velmora-call:bob", false}, LinkCase{"AboutBlank", "about:blank#", false},
                      LinkCase{"RetryOfNoFailedMessage", "history:r9", false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(PanelController, ShowMoreAsksForHistory)
{
    QSignalSpy more(controller, &ChatDialogMessageWidgetController::notifyMoreHistoryClicked);
    // history:more is the link that asks the panel for older history.
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:more")));
    EXPECT_EQ(more.size(), 1);
}

// The retry link of a message that failed here sends it again, once; any
// other id does nothing.
TEST_F(PanelController, TheRetryLinkResendsAFailedMessage)
{
    box()->setPlainText(QStringLiteral("hello"));
    controller->on_buttonSendMessage_clicked();
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:r1")));
    // r1 has not failed yet, so its retry link does nothing.
    EXPECT_FALSE(session->events.contains(QStringLiteral("resend:r1")));
    controller->messageDelivery(QStringLiteral("r1"), 3, 3);
    // r7 was never sent here, so marking it failed and clicking its link resends nothing.
    controller->messageDelivery(QStringLiteral("r7"), 3, 3);
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:r7")));
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:r1")));
    // The second click on r1 resends nothing, so a message is resent at most once.
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("history:r1")));
    EXPECT_EQ(session->events.filter(QStringLiteral("resend:")), QStringList{QStringLiteral("resend:r1")});
}

TEST_F(PanelController, AnUnknownFileStoreKeySaysTheFileIsGone)
{
    QString shown;
    QTimer::singleShot(0, [&shown] {
        ASSERT_TRUE(test_support::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(message, nullptr);
        shown = message->windowTitle() + QLatin1Char('|') + message->text();
        message->accept();
    });
    // A filestore key the panel does not know shows an information box instead of opening
    // anything.
    Q_EMIT view().linkClicked(QUrl(QStringLiteral("filestore:no%20such%20key")));
    EXPECT_EQ(shown, QStringLiteral("Information|The requested file is no longer available"));
}

// --------------------------------------------------- the transcript itself

TEST_F(PanelController, AKeyTypedInTheTranscriptLandsInTheInput)
{
    // The focus proxy is the widget inside the view that actually gets keys and drops.
    QWidget* proxy = view().focusProxy();
    ASSERT_NE(proxy, nullptr);
    box()->setPlainText(QStringLiteral("ab"));
    box()->moveCursor(QTextCursor::End);
    proxy->setFocus();
    // A printable key typed in the transcript is appended at the input's cursor, and the focus
    // moves to the input.
    QTest::keyClick(proxy, Qt::Key_C);
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("abc"));
    EXPECT_TRUE(box()->hasFocus());
    // The focus is moved back because the previous key handed it to the input.
    proxy->setFocus();
    // Control+A and Down are not forwarded as text, so the input stays "abc".
    QTest::keyClick(proxy, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(proxy, Qt::Key_Down);
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("abc"));
}

TEST_F(PanelController, TheTranscriptTakesOneFileDropAndNothingElse)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a b.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget* proxy = view().focusProxy();
    ASSERT_NE(proxy, nullptr);
    QSignalSpy send(controller, &ChatDialogMessageWidgetController::notifySendFile);
    const auto drop = [&](QMimeData& data) {
        const QPoint at = proxy->rect().center();
        // The enter event offers copy or move; whether it is accepted decides whether the drop
        // counts.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(proxy, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(proxy, &dropped);
        // Reports the action accepted on enter, or IgnoreAction when the drag was refused.
        return enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    };
    QMimeData text;
    text.setText(QStringLiteral("<canary>"));
    // Plain text is refused, even though it would otherwise reach the page.
    EXPECT_EQ(drop(text), Qt::IgnoreAction);
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/page"))});
    EXPECT_EQ(drop(web), Qt::IgnoreAction);
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(path)});
    // Text is set beside the file URL, and the drop is still taken as a file.
    local.setText(path);
    EXPECT_EQ(drop(local), Qt::CopyAction);
    ASSERT_EQ(send.size(), 1);
    EXPECT_EQ(send.at(0).at(0).toString(), path);
    // The page must still be at its shell address, so no drop has navigated it or loaded the
    // dropped text.
    const QVariantMap page = inspect(view(), QStringLiteral("canary"));
    EXPECT_EQ(page.value(QStringLiteral("url")).toUrl(), ChatBrowserWebView::shellAddress());
}

} // namespace
