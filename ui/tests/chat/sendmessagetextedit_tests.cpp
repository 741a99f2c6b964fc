// The message input box: the length limit under keys and pastes, what a
// drop of files or text does, the focus and drag signals, and the tab keys
// inside a tab window.
#include "testsupport.h"

#include "ui/chat/prettytabwidget.h"
#include "ui/chat/sendmessagetextedit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using desktop_ui::PrettyTabWidget;
using desktop_ui::SendMessageTextEdit;

namespace {

// A text of `length` characters whose characters tell their places apart.
QString textOf(int length)
{
    // Letters cycle a to z, so textOf(28) ends with "ab". A missing or shifted character therefore
    // shows up when texts are compared.
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

class InputBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.resize(300, 80);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        box.setFocus();
    }

    // The box full to its limit, the cursor at `cursor`.
    void fill(int length, int cursor = -1)
    {
        // A negative cursor means the end of the text. fill(2048, 1024) puts the cursor in the
        // middle.
        box.setPlainText(textOf(length));
        QTextCursor at = box.textCursor();
        at.setPosition(cursor < 0 ? length : cursor);
        box.setTextCursor(at);
    }

    SendMessageTextEdit box;
};

TEST_F(InputBox, StartsWithTheOneToOneLimitAndTakesDrops)
{
    // A new box starts with a limit of 2048 characters and already accepts drops.
    EXPECT_EQ(box.maximumTextLength(), 2048);
    EXPECT_TRUE(box.acceptDrops());
}

struct KeyCase
{
    // The case's name, used in the test's name and in failure output.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The text's length after the key, from 2048.
    int length;
};

// Gives googletest a readable case name instead of a dump of the struct's bytes.
void PrintTo(const KeyCase& keyCase, std::ostream* os)
{
    *os << keyCase.name;
}

class KeyAtTheLimit : public InputBox, public ::testing::WithParamInterface<KeyCase>
{
};

// Only keys that insert text are cut; no other key removes a character the
// box held, and Backspace removes exactly one.
TEST_P(KeyAtTheLimit, ChangesOnlyWhatTheKeyDoes)
{
    // Each key is tried twice, with the cursor at the end and in the middle, since a cut could
    // behave differently in each place.
    for (const int cursor : {2048, 1024}) {
        fill(2048, cursor);
        const QString before = box.toPlainText();
        QTest::keyClick(&box, GetParam().key, GetParam().modifiers);
        const QString after = box.toPlainText();
        EXPECT_EQ(after.size(), GetParam().length) << "cursor at " << cursor;
        // Every case except Backspace keeps the length, so the text must stay identical. Backspace
        // must remove only the character before the cursor: at 1024 the result is
        // before.left(1023) + before.mid(1024).
        if (GetParam().length == 2048)
            EXPECT_EQ(after, before) << "cursor at " << cursor;
        else
            EXPECT_EQ(after, before.left(cursor - 1) + before.mid(cursor)) << "cursor at " << cursor;
    }
}

// The last argument names each instantiation after its case, so the Backspace case runs as
// Table/KeyAtTheLimit.ChangesOnlyWhatTheKeyDoes/Backspace.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyAtTheLimit,
    ::testing::Values(KeyCase{"Letter", Qt::Key_X, Qt::NoModifier, 2048},
                      KeyCase{"CapitalLetter", Qt::Key_X, Qt::ShiftModifier, 2048},
                      KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 2048},
                      KeyCase{"Shift", Qt::Key_Shift, Qt::ShiftModifier, 2048},
                      KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, 2048},
                      KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, 2048},
                      KeyCase{"End", Qt::Key_End, Qt::NoModifier, 2048},
                      KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, 2048},
                      KeyCase{"Copy", Qt::Key_C, Qt::ControlModifier, 2048},
                      KeyCase{"SelectAll", Qt::Key_A, Qt::ControlModifier, 2048},
                      KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, 2047}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(InputBox, DeleteRemovesOneCharacterAndNoMore)
{
    // With the cursor at 100, Delete removes the character at index 100 and nothing else.
    fill(2048, 100);
    const QString before = box.toPlainText();
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.toPlainText(), before.left(100) + before.mid(101));
}

TEST_F(InputBox, BelowTheLimitALetterGoesIn)
{
    // At 2047 the first letter fits and fills the box to 2048. The second is refused, so the text
    // still ends with 'x'.
    fill(2047);
    QTest::keyClick(&box, Qt::Key_X);
    EXPECT_EQ(box.toPlainText(), textOf(2047) + QStringLiteral("x"));
    QTest::keyClick(&box, Qt::Key_Y);
    EXPECT_EQ(box.toPlainText().size(), 2048);
    EXPECT_TRUE(box.toPlainText().endsWith(QLatin1Char('x')));
}

// held is the text length before the paste, cursor is where the paste goes, and pasted is how many
// 'P's the clipboard holds.
struct PasteCase
{
    const char* name;
    int held;
    int cursor;
    int pasted;
};

void PrintTo(const PasteCase& pasteCase, std::ostream* os)
{
    *os << pasteCase.name;
}

class PasteAtTheLimit : public InputBox, public ::testing::WithParamInterface<PasteCase>
{
};

// A paste keeps its first characters up to the limit and never the box's
// own text beyond it.
TEST_P(PasteAtTheLimit, KeepsThePastedTextsStart)
{
    const PasteCase& paste = GetParam();
    fill(paste.held, paste.cursor);
    const QString before = box.toPlainText();
    const QString pasted = QString(paste.pasted, QLatin1Char('P'));
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    // kept = min(pasted, 2048 - held). With 2000 held and 100 pasted, 48 are kept. With a full box
    // of 2048, 0 are kept and the text stays the same.
    const int kept = qMin(paste.pasted, 2048 - paste.held);
    // The kept start of the paste lands at the cursor, and the box's own text on both sides stays
    // whole.
    EXPECT_EQ(box.toPlainText(), before.left(paste.cursor) + pasted.left(kept) + before.mid(paste.cursor));
}

INSTANTIATE_TEST_SUITE_P(Table, PasteAtTheLimit,
                         ::testing::Values(PasteCase{"HundredAtTwoThousandKeepsFortyEight", 2000, 2000, 100},
                                           PasteCase{"InTheMiddle", 2000, 10, 100},
                                           PasteCase{"ThatFits", 1900, 1900, 100},
                                           PasteCase{"IntoAFullBox", 2048, 5, 30}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(InputBox, ALowerLimitAppliesToTheNextInsertion)
{
    // The limit is lowered before filling, so the paste into 150 characters keeps only 50 of its
    // 100.
    box.setMaximumTextLength(200);
    fill(150);
    QApplication::clipboard()->setText(QString(100, QLatin1Char('P')));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), textOf(150) + QString(50, QLatin1Char('P')));
}

// ------------------------------------------------------------------ drops

std::unique_ptr<QMimeData> filesData(const QStringList& paths, bool withText)
{
    // Each path becomes a local-file URL. With withText, the paths are also given as
    // newline-joined plain text; without it, text/plain is removed so only the URLs remain.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    if (withText)
        data->setText(paths.join(QLatin1Char('\n')));
    else
        data->removeFormat(QStringLiteral("text/plain"));
    return data;
}

struct DropCase
{
    const char* name;
    // A factory rather than data, so each run builds its own QMimeData.
    std::function<std::unique_ptr<QMimeData>()> data;
    // Whether one notifyDropFile is expected; inserted is the box's expected text afterwards.
    bool handedOn;
    const char* inserted;
};

void PrintTo(const DropCase& dropCase, std::ostream* os)
{
    *os << dropCase.name;
}

class DropOnTheBox : public InputBox, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(DropOnTheBox, InsertsTextAndHandsFilesOn)
{
    QSignalSpy handed(&box, &SendMessageTextEdit::notifyDropFile);
    QSignalSpy started(&box, &SendMessageTextEdit::notifyDragStarted);
    QSignalSpy ended(&box, &SendMessageTextEdit::notifyDragEnded);
    const std::unique_ptr<QMimeData> data = GetParam().data();
    // Events go to the viewport, where a QAbstractScrollArea handles drag and drop.
    const QPoint at = box.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Both copy and move are offered, but the box must settle on copy.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(started.size(), 1);
    // While the drag is over the box, its cursor width is 0. After the drop it is back to 1.
    EXPECT_EQ(box.cursorWidth(), 0);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box.viewport(), &drop);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(box.cursorWidth(), 1);
    // Local files cause one notifyDropFile, even the two-file case, and insert nothing. Plain text
    // and a web address with a text form insert that text and emit nothing.
    EXPECT_EQ(handed.size(), GetParam().handedOn ? 1 : 0);
    EXPECT_EQ(box.toPlainText(), QString::fromUtf8(GetParam().inserted));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DropOnTheBox,
    ::testing::Values(
        DropCase{"OneFileWithItsTextForm", [] { return filesData({QStringLiteral("/tmp/a b.txt")}, true); }, true, ""},
        DropCase{"OneFileAlone", [] { return filesData({QStringLiteral("/tmp/a b.txt")}, false); }, true, ""},
        DropCase{"TwoFiles", [] { return filesData({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}, true); }, true, ""},
        DropCase{"Text",
                 [] {
                     auto data = std::make_unique<QMimeData>();
                     data->setText(QStringLiteral("hello <b>"));
                     return data;
                 },
                 false, "hello <b>"},
        DropCase{"WebAddressIsText",
                 [] {
                     auto data = std::make_unique<QMimeData>();
                     data->setUrls({QUrl(QStringLiteral("https://example.com/x"))});
                     data->setText(QStringLiteral("https://example.com/x"));
                     return data;
                 },
                 false, "https://example.com/x"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(InputBox, PastedFilesAreHandedOnNotInserted)
{
    QSignalSpy handed(&box, &SendMessageTextEdit::notifyDropFile);
    // release() hands the object to setMimeData, which takes ownership.
    auto* data = filesData({QStringLiteral("/tmp/x.txt")}, true).release();
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(box.toPlainText(), QString());
}

TEST_F(InputBox, TellsWhenItGainsAndLosesTheFocus)
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    QSignalSpy focused(&box, &SendMessageTextEdit::notifyFocused);
    QSignalSpy unfocused(&box, &SendMessageTextEdit::notifyUnfocused);
    // Clearing the focus emits one notifyUnfocused. Setting it again emits one notifyFocused.
    box.clearFocus();
    EXPECT_EQ(unfocused.size(), 1);
    box.setFocus();
    EXPECT_EQ(focused.size(), 1);
}

// ------------------------------------------------------------- tab window

class InputInTabWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The closing dialog is turned off so closing a tab does not stop to ask.
        window.setNeedToShowCloseDialog(false);
        // Three tabs, each a page holding one input box. The boxes are kept in tab order.
        for (const char* name : {"alice@velmora.test", "bob@velmora.test", "carol@velmora.test"}) {
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            auto* box = new SendMessageTextEdit(page);
            layout->addWidget(box);
            boxes << box;
            window.addTab(page, QString::fromLatin1(name), QString::fromLatin1(name));
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Starting on the middle tab lets the keys move both forward and back.
        window.activateTab(1);
    }

    PrettyTabWidget window;
    QList<SendMessageTextEdit*> boxes;
};

TEST_F(InputInTabWindow, ControlTabAndBacktabSwitchTabs)
{
    // Ctrl+Tab from tab 1 reaches tab 2, and Ctrl+Shift+Backtab from there returns to tab 1. The
    // box must not insert a tab character.
    QTest::keyClick(boxes.at(1), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window.getCurrentTabIndex(), 2);
    QTest::keyClick(boxes.at(2), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.getCurrentTabIndex(), 1);
    EXPECT_EQ(boxes.at(1)->toPlainText(), QString());
}

TEST_F(InputInTabWindow, ControlF4AndEscapeCloseTheCurrentTab)
{
    // Ctrl+F4 closes bob's tab. The wait's result is not checked, and the ASSERT right after it
    // decides the outcome.
    QTest::keyClick(boxes.at(1), Qt::Key_F4, Qt::ControlModifier);
    test_support::waitUntil([&] { return window.getTabCount() == 2; });
    ASSERT_EQ(window.getTabCount(), 2);
    EXPECT_FALSE(window.containsData(QStringLiteral("bob@velmora.test")));
    // After the close, the current page's own box is found and Escape is sent there, which must
    // close a second tab.
    SendMessageTextEdit* current = window.getCurrentPage()->findChild<SendMessageTextEdit*>();
    ASSERT_NE(current, nullptr);
    QTest::keyClick(current, Qt::Key_Escape);
    test_support::waitUntil([&] { return window.getTabCount() == 1; });
    ASSERT_EQ(window.getTabCount(), 1);
}

TEST(InputOutsideATabWindow, TabKeysAreTheBoxsOwn)
{
    SendMessageTextEdit box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // Without a tab window, Escape leaves the text unchanged and the box still takes the letter
    // that follows.
    QTest::keyClick(&box, Qt::Key_Escape);
    QTest::keyClick(&box, Qt::Key_A);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("a"));
}

} // namespace
