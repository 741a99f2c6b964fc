// The panel every chat window shows: the transcript page above, the message
// input row below (the speech bubble with the input box and the emoticon
// button, then the user's own picture). The panel controller drives it; the
// panel itself has no logic.
#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace desktop_ui {
class AvatarWidget;
class TranscriptView;
class SendMessageTextEdit;
} // namespace desktop_ui

class Ui_ChatDialogMessageWidgetClass
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    desktop_ui::TranscriptView* webChatTranscript = nullptr;
    QFrame* inputMessageWidget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblBubbleLeft = nullptr;
    QWidget* speechbubblewidget = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    desktop_ui::SendMessageTextEdit* txtSendMessage = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QPushButton* btnEmoticon = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QLabel* lblBubbleRight = nullptr;
    QWidget* widget_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    desktop_ui::AvatarWidget* avatarWidget = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;

    void setupUi(QWidget* panel);
};

namespace Ui {
class ChatDialogMessageWidgetClass : public Ui_ChatDialogMessageWidgetClass
{
};
} // namespace Ui

namespace desktop_ui {

class ChatDialogMessageWidget : public QWidget, public Ui::ChatDialogMessageWidgetClass
{
    Q_OBJECT
public:
    explicit ChatDialogMessageWidget(QWidget* parent = nullptr);
    ~ChatDialogMessageWidget() override;

Q_SIGNALS:
    // Sent first thing in the destructor, while the children still exist:
    // whoever filters their events lets go of them.
    void notifyDestroying();
};

} // namespace desktop_ui
