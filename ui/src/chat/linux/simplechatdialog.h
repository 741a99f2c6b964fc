// The one-to-one chat window: the partner's header with the chat toolbar in
// the tool bar, the strip of running file sends above the chat panel, and a
// status bar that tells when the partner is typing. Closing it only hides
// it; its controller deletes it at the end of the session.
#pragma once

#include <QMainWindow>

class QFrame;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace desktop_ui {
class ButtonChatWidget;
class ChatDialogMessageWidget;
class StaticOtherContactInformationWidget;
} // namespace desktop_ui

class Ui_SimpleChatDialog
{
public:
    QWidget* centralwidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* wdgSendFile = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    desktop_ui::ChatDialogMessageWidget* chatDialogMessageWidget = nullptr;
    QStatusBar* statusbar = nullptr;
    QToolBar* toolBar = nullptr;

    void setupUi(QMainWindow* window);
};

namespace desktop_ui {

class SimpleChatDialog : public QMainWindow, public Ui_SimpleChatDialog
{
    Q_OBJECT
public:
    explicit SimpleChatDialog(QWidget* parent = nullptr);
    ~SimpleChatDialog() override;

    StaticOtherContactInformationWidget* header() const { return m_header; }
    ButtonChatWidget* chatToolbar() const { return m_buttons; }
    QWidget* toolBarHolder() const { return m_holder; }

    QMenu* createPopupMenu() override { return nullptr; }

Q_SIGNALS:
    void notifyWindowClosing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    StaticOtherContactInformationWidget* m_header = nullptr;
    ButtonChatWidget* m_buttons = nullptr;
    QWidget* m_holder = nullptr;
};

} // namespace desktop_ui
