// The Chats page's options, stored per account through the chat-session
// manager, and the clearing of the whole chat history after a question.
#pragma once

#include <QObject>
#include <QPointer>

namespace desktop_ui {

class SettingChatHistoryWidget;

class SettingChatHistoryWidgetController : public QObject
{
    Q_OBJECT
public:
    SettingChatHistoryWidgetController(SettingChatHistoryWidget* view, bool applyAtOnce);
    ~SettingChatHistoryWidgetController() override;

    // Applies all three options whatever the apply-at-once flag.
    void saveChatHistoryPage();

public Q_SLOTS:
    void onOpenSeparatedChatChanged(int);
    void onMessagesCountChanged(int);
    void onSaveMessages(int);
    void onDeleteHistory();

private:
    void initializeChatHistoryPage();
    void connectSignals();

    QPointer<SettingChatHistoryWidget> m_view;
    bool m_applyAtOnce = false;
};

} // namespace desktop_ui
