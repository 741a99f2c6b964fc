// The toolbar of a group chat window: the member list's show/hide toggle
// ("btnShow" with its label "lblShow" under it) on the chat toolbar. A
// click on the label acts as the button. The one-to-one buttons (call,
// send, add, history) stay hidden in a room.
#pragma once

#include <QObject>

#include <memory>

class QLabel;
class QPushButton;

namespace chatsessions {
class ChatSessionBase;
}

namespace desktop_ui {

class ButtonChatWidget;

class ButtonGroupChatWidgetController : public QObject
{
    Q_OBJECT
public:
    ButtonGroupChatWidgetController(ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatSessionBase> session);
    ~ButtonGroupChatWidgetController() override;

    ButtonChatWidget* view() const { return m_view; }
    QPushButton* showButton() const { return m_btnShow; }
    QLabel* showLabel() const { return m_lblShow; }

Q_SIGNALS:
    // The toggle's new state: true hides the member list.
    void notifyShow(bool hide);

public Q_SLOTS:
    void onShow(bool hide);
    void onEndChatSession();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ButtonChatWidget* m_view;
    std::shared_ptr<chatsessions::ChatSessionBase> m_session;
    QPushButton* m_btnShow = nullptr;
    QLabel* m_lblShow = nullptr;
};

} // namespace desktop_ui
