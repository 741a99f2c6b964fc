// The chat panel's form: its size limits, the input row's fixed height, the
// input box that never grows and never shows scroll bars, plain text only,
// and the style sheet's bubble following the "Focused" property.
#include "transcripttesting.h"

#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/toolkit/avatarwidget.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using desktop_ui::ChatDialogMessageWidget;

namespace {

class PanelForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The starting size is the first size the layout test loops over, so that test's first
        // pass checks the panel as SetUp left it.
        panel.resize(480, 400);
        panel.show();
        // ASSERT in SetUp stops the test if the window is never exposed, so no test reads sizes or
        // grabs from a panel that has no layout yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    ChatDialogMessageWidget panel;
};

TEST_F(PanelForm, HasItsNamedChildren)
{
    EXPECT_EQ(panel.objectName(), QStringLiteral("ChatDialogMessageWidgetClass"));
    EXPECT_EQ(panel.webChatTranscript->objectName(), QStringLiteral("webChatTranscript"));
    EXPECT_EQ(panel.txtSendMessage->objectName(), QStringLiteral("txtSendMessage"));
    EXPECT_EQ(panel.btnEmoticon->objectName(), QStringLiteral("btnEmoticon"));
    EXPECT_EQ(panel.btnEmoticon->size(), QSize(32, 20));
    EXPECT_EQ(panel.btnEmoticon->text(), QString());
    EXPECT_FALSE(panel.btnEmoticon->icon().isNull());
    // The cast gives the initializer list a single element type, QWidget*. The two labels and
    // speechbubblewidget differ in static type, so the list could not deduce one type without it.
    for (QWidget* bubble : {static_cast<QWidget*>(panel.lblBubbleLeft), panel.speechbubblewidget,
                            static_cast<QWidget*>(panel.lblBubbleRight)})
        EXPECT_EQ(bubble->property("Focused"), QVariant(false)) << bubble->objectName().toStdString();
    EXPECT_EQ(panel.avatarWidget->size(), QSize(48, 48));
}

TEST_F(PanelForm, TheInputRowKeepsItsHeightAndTheTranscriptTakesTheRest)
{
    // The last size is below the 480 by 192 asserted further down, so that pass proves the panel
    // refuses to shrink past those minimums rather than taking the size it is given.
    for (const QSize size : {QSize(480, 400), QSize(700, 900), QSize(100, 50)}) {
        panel.resize(size);
        // Events must run so the layout applies the resize before any height is read.
        QApplication::processEvents();
        EXPECT_GE(panel.width(), 480);
        EXPECT_GE(panel.height(), 192);
        EXPECT_EQ(panel.inputMessageWidget->height(), 58);
        // For each size tried, the frame and the 58-pixel input row together fill the whole panel
        // height. The rows add up exactly, so extra height can only go to the frame.
        EXPECT_EQ(panel.frame->height() + 58, panel.height());
        EXPECT_LE(panel.txtSendMessage->height(), 40);
    }
}

TEST_F(PanelForm, TheInputBoxScrollsInsideWithoutBars)
{
    // Twenty newlines plus a last line make 21 lines, more than a box at most 40 pixels high can
    // show, so the text must scroll inside the box.
    panel.txtSendMessage->setPlainText(QString(20, QLatin1Char('\n')) + QStringLiteral("last"));
    QApplication::processEvents();
    EXPECT_LE(panel.txtSendMessage->height(), 40);
    EXPECT_FALSE(panel.txtSendMessage->verticalScrollBar()->isVisible());
    EXPECT_FALSE(panel.txtSendMessage->horizontalScrollBar()->isVisible());
    // A positive maximum proves the content really overflows, so the bars are hidden while
    // scrolling is needed, not because there is nothing to scroll.
    EXPECT_GT(panel.txtSendMessage->verticalScrollBar()->maximum(), 0);
}

TEST_F(PanelForm, PastedFormattedTextArrivesPlain)
{
    panel.txtSendMessage->setFocus();
    // QClipboard::setMimeData takes ownership of the object, so the test never deletes it.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b> <a href='http://x.example'>link</a>"));
    // Both an HTML form and a plain form are offered, so the box has to choose the plain one.
    data->setText(QStringLiteral("bold link"));
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(panel.txtSendMessage, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(panel.txtSendMessage->toPlainText(), QStringLiteral("bold link"));
    // The HTML is printed on failure so any leftover formatting can be seen.
    EXPECT_FALSE(panel.txtSendMessage->toHtml().contains(QLatin1String("font-weight:700"))) << panel.txtSendMessage->toHtml().toStdString();
    EXPECT_FALSE(panel.txtSendMessage->toHtml().contains(QLatin1String("href")));
}

// The shipped style sheet draws the bubble's focused pictures once the
// property is set and the style applied again.
TEST_F(PanelForm, TheBubbleFollowsItsFocusedProperty)
{
    // The ShippedLook object lives for the whole test body, so both grabs below are taken while it
    // is in place.
    ui_test::ShippedLook look;
    QApplication::processEvents();
    const QImage plain = panel.lblBubbleLeft->grab().toImage();
    panel.lblBubbleLeft->setProperty("Focused", true);
    // Setting the style again makes Qt re-polish the label, so the style sheet's property selector
    // is evaluated anew. A changed dynamic property alone does not restyle a widget.
    panel.lblBubbleLeft->setStyle(QApplication::style());
    QApplication::processEvents();
    const QImage focused = panel.lblBubbleLeft->grab().toImage();
    // Only a difference between the two images is checked, not what either one shows.
    EXPECT_NE(plain, focused);
}

} // namespace
