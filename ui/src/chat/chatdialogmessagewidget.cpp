/*
 * Builds the chat dialog's panel in code. The transcript sits in a white frame on top. Below it is
 * an input row of fixed height: a label, a styled bubble holding the message editor and the
 * emoticon button, a second label, a column with an avatar widget, and a closing gap. The layouts
 * use zero spacing and zero margins almost everywhere, so the pixel sizes set here decide the look
 * together with the style sheets. ChatDialogMessageWidget runs this setup on itself, gives the
 * editor a right-to-left direction when the widget has one, and signals when it is being
 * destroyed.
 */
#include "ui/chat/chatdialogmessagewidget.h"

#include "ui/chat/sendmessagetextedit.h"
#include "ui/chat/transcriptview.h"
#include "ui/toolkit/avatarwidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

using desktop_ui::AvatarWidget;
using desktop_ui::SendMessageTextEdit;
using desktop_ui::TranscriptView;

void Ui_ChatDialogMessageWidgetClass::setupUi(QWidget* panel)
{
    // The default object name is set only when none is set yet, so a name the caller chose is
    // kept.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("ChatDialogMessageWidgetClass"));
    // 480 by 192 is both the starting size and the smallest the panel may be.
    panel->resize(480, 192);
    panel->setMinimumSize(480, 192);
    panel->setAcceptDrops(false);

    verticalLayout_2 = new QVBoxLayout(panel);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    frame = new QFrame(panel);
    frame->setObjectName(QStringLiteral("frame"));
    // Vertical stretch 7 here against 1 on the input row gives the transcript most of any extra
    // height, while the row itself is held at 58 pixels below.
    QSizePolicy framePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    framePolicy.setVerticalStretch(7);
    frame->setSizePolicy(framePolicy);
    frame->setAcceptDrops(false);
    // The rule selects the frame by its object name, so it colours only this frame and not its
    // children.
    frame->setStyleSheet(QStringLiteral("QFrame#frame{\n    background-color:white;\n}"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // The transcript widget comes from TranscriptView::create, with the frame as parent, and fills
    // the frame.
    webChatTranscript = TranscriptView::create(frame);
    webChatTranscript->setObjectName(QStringLiteral("webChatTranscript"));
    webChatTranscript->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout->addWidget(webChatTranscript);
    verticalLayout_2->addWidget(frame);

    inputMessageWidget = new QFrame(panel);
    inputMessageWidget->setObjectName(QStringLiteral("inputMessageWidget"));
    QSizePolicy inputPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    inputPolicy.setVerticalStretch(1);
    inputMessageWidget->setSizePolicy(inputPolicy);
    inputMessageWidget->setMinimumSize(0, 58);
    // 16777215 is Qt's largest widget size, so the width is unlimited; equal minimum and maximum
    // heights fix the row at 58 pixels.
    inputMessageWidget->setMaximumSize(16777215, 58);
    inputMessageWidget->setAcceptDrops(false);
    inputMessageWidget->setFrameShape(QFrame::NoFrame);
    horizontalLayout_2 = new QHBoxLayout(inputMessageWidget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    lblBubbleLeft = new QLabel(inputMessageWidget);
    lblBubbleLeft->setObjectName(QStringLiteral("lblBubbleLeft"));
    lblBubbleLeft->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lblBubbleLeft->setMinimumSize(16, 58);
    // The bubble and both labels start with Focused set to false; Qt style sheets can select
    // widgets on a dynamic property like this.
    lblBubbleLeft->setProperty("Focused", false);
    horizontalLayout_2->addWidget(lblBubbleLeft);

    speechbubblewidget = new QWidget(inputMessageWidget);
    speechbubblewidget->setObjectName(QStringLiteral("speechbubblewidget"));
    speechbubblewidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    speechbubblewidget->setAcceptDrops(false);
    speechbubblewidget->setProperty("Focused", false);
    // The bubble's pictures are drawn from the style sheet.
    speechbubblewidget->setAttribute(Qt::WA_StyledBackground, true);
    verticalLayout_4 = new QVBoxLayout(speechbubblewidget);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    const QMargins styled = horizontalLayout->contentsMargins();
    // Keeps the left, top and right margins the layout reports and zeroes only the bottom one.
    horizontalLayout->setContentsMargins(styled.left(), styled.top(), styled.right(), 0);

    txtSendMessage = new SendMessageTextEdit(speechbubblewidget);
    txtSendMessage->setObjectName(QStringLiteral("txtSendMessage"));
    txtSendMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fixed policy and a 40-pixel cap, with both scroll bars off, keep the editor inside the
    // 58-pixel row.
    txtSendMessage->setMaximumHeight(40);
    txtSendMessage->viewport()->setCursor(Qt::IBeamCursor);
    txtSendMessage->setFocusPolicy(Qt::WheelFocus);
    txtSendMessage->setContextMenuPolicy(Qt::DefaultContextMenu);
    txtSendMessage->setAcceptDrops(true);
    txtSendMessage->setStyleSheet(QStringLiteral("QWidget#txtSendMessage{\nbackground-color:transparent;\nborder:none;\n}"));
    txtSendMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSendMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drops are accepted, but the editor takes no rich text, so pasted or dropped content arrives
    // as plain text.
    txtSendMessage->setAcceptRichText(false);
    txtSendMessage->setTextInteractionFlags(Qt::TextEditorInteraction);
    horizontalLayout->addWidget(txtSendMessage);

    widget = new QWidget(speechbubblewidget);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout_3 = new QVBoxLayout(widget);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    // An 8-pixel fixed space above and an expanding one below keep the emoticon button near the
    // top of its column.
    verticalSpacer = new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_3->addItem(verticalSpacer);
    btnEmoticon = new QPushButton(widget);
    btnEmoticon->setObjectName(QStringLiteral("btnEmoticon"));
    btnEmoticon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    btnEmoticon->setFixedSize(32, 20);
    btnEmoticon->setCursor(Qt::PointingHandCursor);
    // While pressed, the button shows no border and no background.
    btnEmoticon->setStyleSheet(QStringLiteral("QPushButton::pressed{\nborder:none;\nbackground-color:none;\n}"));
    btnEmoticon->setIcon(QIcon(QStringLiteral(":/buttons/emoticon-popout-button.png")));
    btnEmoticon->setIconSize(QSize(24, 18));
    btnEmoticon->setFlat(true);
    // The "style" property is set to "imageButton", a value style sheets can select on.
    btnEmoticon->setProperty("style", QStringLiteral("imageButton"));
    verticalLayout_3->addWidget(btnEmoticon);
    verticalSpacer_2 = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer_2);
    horizontalLayout->addWidget(widget);
    verticalLayout_4->addLayout(horizontalLayout);
    horizontalLayout_2->addWidget(speechbubblewidget);

    lblBubbleRight = new QLabel(inputMessageWidget);
    lblBubbleRight->setObjectName(QStringLiteral("lblBubbleRight"));
    lblBubbleRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lblBubbleRight->setMinimumSize(26, 58);
    lblBubbleRight->setFrameShape(QFrame::NoFrame);
    lblBubbleRight->setProperty("Focused", false);
    horizontalLayout_2->addWidget(lblBubbleRight);

    widget_2 = new QWidget(inputMessageWidget);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    // A fixed 55 by 58 column that holds the 48 by 48 avatar.
    widget_2->setFixedSize(55, 58);
    gridLayout = new QGridLayout(widget_2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    avatarWidget = new AvatarWidget(widget_2, false);
    avatarWidget->setObjectName(QStringLiteral("avatarWidget"));
    avatarWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    avatarWidget->setFixedSize(48, 48);
    gridLayout->addWidget(avatarWidget, 0, 0);
    horizontalLayout_2->addWidget(widget_2);
    // A fixed 10-pixel gap ends the row on the right.
    horizontalSpacer = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    verticalLayout_2->addWidget(inputMessageWidget);
}

namespace desktop_ui {

ChatDialogMessageWidget::~ChatDialogMessageWidget()
{
    // Emitted at the start of destruction, while the children built by setupUi still exist;
    // QWidget deletes them only in its own destructor, which runs after this body.
    Q_EMIT notifyDestroying();
}

ChatDialogMessageWidget::ChatDialogMessageWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // The editor is given the right-to-left direction explicitly whenever the widget itself is
    // right-to-left.
    if (layoutDirection() == Qt::RightToLeft)
        txtSendMessage->setLayoutDirection(Qt::RightToLeft);
}

} // namespace desktop_ui
