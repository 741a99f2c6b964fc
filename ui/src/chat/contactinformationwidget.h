// The header of a one-to-one chat window: the partner's picture, name and
// presence circle and, under the name, the partner's personal message with
// its links, or when the partner is offline when the partner was last seen.
// Its right end holds the chat toolbar. Everything the partner wrote shows
// as text.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace chatsessions {
class ChatRoomMember;
}
namespace object_library {
class JabberId;
}

namespace desktop_ui {

class AvatarWidget;
class ButtonChatWidget;

class StaticOtherContactInformationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StaticOtherContactInformationWidget(QWidget* parent = nullptr);

    QHBoxLayout* horizontalLayout_2 = nullptr;
    AvatarWidget* avatarWidget = nullptr;
    QLabel* labelDisplayName = nullptr;
    QLabel* lblPresenceIcon = nullptr;
    QLabel* labelPersonalMessage = nullptr;
    QWidget* widget = nullptr;
    ButtonChatWidget* buttonWidget = nullptr;
};

class ContactInformationWidgetController : public QObject
{
    Q_OBJECT
public:
    static constexpr int sizePresenceCircleName = 8;

    ContactInformationWidgetController(StaticOtherContactInformationWidget* view,
                                       std::shared_ptr<chatsessions::ChatRoomMember> member);
    ~ContactInformationWidgetController() override;

    void SetWidgetData(bool keepAvatar);
    void UpdatePresenceIcon();

    // The delay before an offline partner's last-seen time is asked for
    // (2000 ms).
    static void setLastSeenDelay(int ms);

public Q_SLOTS:
    void onMemberUpdated(const chatsessions::ChatRoomMember& member);
    void onMemberAvatarChanged(const QByteArray& bytes, const QString& text);
    void onAvatarClicked();
    void onContactRemoved(std::shared_ptr<object_library::JabberId> jid);
    void showLastSeen();
    // Opens http, https and mailto links of the personal message.
    void onLinkActivated(const QString& link);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLastSeenTimer();

    StaticOtherContactInformationWidget* m_view;
    int m_lastSeenTimer = -1;
    bool m_updating = false;
    std::shared_ptr<chatsessions::ChatRoomMember> m_member;
};

} // namespace desktop_ui
