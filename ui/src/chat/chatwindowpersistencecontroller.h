// Remembers which one-to-one chats were open when a session ended (a
// sign-out, a quit, a lost connection, a stream error, the computer going to
// sleep) and reopens them where they were when the next session is established,
// one per timer tick. The saved states live in the account's database and
// are consumed when read.
#pragma once

#include <QList>
#include <QObject>

#include <memory>

namespace object_library {
class ChatWindowStateData;
}

namespace desktop_ui {

class ChatWindowPersistenceController : public QObject
{
    Q_OBJECT
public:
    enum EndReasons {
        PersistDone = 0,
        ShowDone = 1,
        NothingToShow = 2,
        AlreadyShowing = 3,
        ShowStopped = 4,
    };
    Q_ENUM(EndReasons)

    static ChatWindowPersistenceController* getInstance();

    void persistChatWindows();
    void showPersistedChatWindows(int windowsPerSecond);
    bool isShowing() const { return m_showTimer != -1; }
    int pendingCount() const { return int(m_pending.size()); }

Q_SIGNALS:
    void persistChatWindowsEnded(desktop_ui::ChatWindowPersistenceController::EndReasons reason);
    void showPersistedChatWindowsEnded(desktop_ui::ChatWindowPersistenceController::EndReasons reason);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    ChatWindowPersistenceController();
    void startShowTimer(int interval);
    void killShowTimer();
    void stopShowingChatWindows();

    int m_showTimer = -1;
    QList<std::shared_ptr<object_library::ChatWindowStateData>> m_pending;
};

} // namespace desktop_ui
