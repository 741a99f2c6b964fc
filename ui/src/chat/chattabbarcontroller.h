// Puts one-to-one chats into tab windows and keeps those windows up to date:
// which tab window takes a chat, the tab's text, presence circle, tool tip
// and typing animation, the blinking tab and the attention request of a
// chat shown without activation, and the tab windows the user makes by
// dragging a tab out. The registry makes one per session. Tabs are keyed by
// the partner's bare address; the windows own none of their pages.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QSize>
#include <QString>

#include <memory>

namespace chatsessions {
class ChatRoomMember;
}
namespace object_library {
class JabberId;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class PrettyTabWidget;
class SimpleChatDialogController;

class ChatTabbarController : public QObject
{
    Q_OBJECT
public:
    static const QSize InitialTabWindowSize;

    explicit ChatTabbarController(QObject* parent);
    ~ChatTabbarController() override;

    void showSimpleChat(SimpleChatDialogController* controller, bool const& activate);
    void showPersistedSimpleChat(SimpleChatDialogController* controller, int tabWindowIndex, int indexInTabWindow);
    bool containsSimpleChatDialogController(SimpleChatDialogController* controller);
    void closeAllTabWindows();

    QString getSelectedTab();
    int getTabWindowIdxForSimpleChat(SimpleChatDialogController const* controller);
    int getSimpleChatIndexInTabWindow(int const& tabWindowIndex, SimpleChatDialogController const* controller);
    bool isValidToPersist(SimpleChatDialogController* controller);
    bool isActive(QString const& jid);
    bool isVisible(QString const& jid);

    QList<PrettyTabWidget*> tabWindows() const { return m_tabWindows; }
    PrettyTabWidget* currentTabWindow() const { return m_current; }
    // The first tab window holding the address, or none.
    PrettyTabWidget* tabWindowOf(const QString& jid) const;

Q_SIGNALS:
    void fileDropped(QString data, QString filename);

protected Q_SLOTS:
    void onPrettyTabWidgetClosed();
    void onNewTabWidget(desktop_ui::PrettyTabWidget* newPrettyTab);
    void onTabWidgetActivated();
    void onPresenceUpdated(std::shared_ptr<roster::Contact> contact);
    void onNameUpdated(std::shared_ptr<roster::Contact> contact);
    void onStartTyping();
    void onStopTyping();
    void onMessageReceived(QString message, QDateTime time, std::shared_ptr<chatsessions::ChatRoomMember> user);
    void onTabRemoved(QString data);
    void onContactRemoved(std::shared_ptr<object_library::JabberId> jid);

private:
    bool reopenSimpleChat(SimpleChatDialogController* controller, bool activate);
    void activateWindow(bool const& activate, QString const& jid);
    bool prepareSimpleChatController(SimpleChatDialogController* controller);
    bool setStatusToWidget(SimpleChatDialogController* controller, PrettyTabWidget* window);
    PrettyTabWidget* createPrettyTabWidget(QString const& title);
    void initPrettyTabWidget(PrettyTabWidget* window);

    QList<PrettyTabWidget*> m_tabWindows;
    PrettyTabWidget* m_current = nullptr;
    QRecursiveMutex m_lock;
};

} // namespace desktop_ui
