// The member list of a group chat window: one row per room member, keyed by
// the member's own address as the room session gives it (an occupant
// address in a room that hides real addresses). A roster contact gets a
// contact row (avatar, nickname, personal message, presence circle); anyone
// else a row with an "ADD TO CONTACTS" button, active only when the member's
// real address is known. The list follows the roster: a member who becomes
// (or stops being) a contact has the row rebuilt in the other kind. A press
// marks a row as the selected one; a double click on a contact's nickname
// opens the one-to-one chat; a right click opens the row's menu.
#pragma once

#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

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

class GroupChatContactWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GroupChatContactWidget(QWidget* parent = nullptr);
    ~GroupChatContactWidget() override;

    void setAvatarPixmap(const QPixmap& pixmap);
    void setStatusPixmap(const QPixmap& pixmap);
    void setNickname(const QString& nickname);
    void setPersonalMessage(const QString& message);
    QString nickname() const { return m_nickname; }
    QString personalMessage() const { return m_personalMessage; }

    QFrame* groupChatOutterFrame = nullptr;
    QFrame* groupChatAvatarFrame = nullptr;
    QLabel* groupChatAvatarWidget = nullptr;
    QFrame* groupChatMiddleFrame = nullptr;
    QFrame* groupChatNicknameFrame = nullptr;
    QLabel* groupChatNickname = nullptr;
    QFrame* groupChatPersonalMessageFrame = nullptr;
    QLabel* groupChatPersonalMessage = nullptr;
    QFrame* groupChatRightStatusFrame = nullptr;
    QLabel* groupChatStatusWidget = nullptr;

Q_SIGNALS:
    void emitDoubleClickedContact();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_nickname;
    QString m_personalMessage;
};

class GroupChatUnknownMemberWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GroupChatUnknownMemberWidget(QWidget* parent = nullptr);
    ~GroupChatUnknownMemberWidget() override;

    void setAvatarPixmap(const QPixmap& pixmap);
    void setNickname(const QString& nickname);
    void activateAddButton(bool active);
    QString nickname() const { return m_nickname; }

    QFrame* groupChatOutterFrame = nullptr;
    QFrame* groupChatAvatarFrame = nullptr;
    QLabel* groupChatAvatarWidget = nullptr;
    QFrame* groupChatCenterFrame = nullptr;
    QFrame* groupChatNicknameFrame = nullptr;
    QLabel* groupChatNickname = nullptr;
    QFrame* groupChatAddButtonFrame = nullptr;
    QPushButton* groupChatAddToRosterButton = nullptr;
    QFrame* groupChatRightFrame = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupAddButton();

    QString m_nickname;
};

class GroupChatItemController : public QObject
{
    Q_OBJECT
public:
    GroupChatItemController(std::shared_ptr<chatsessions::ChatRoomMember> member, QObject* parent);
    ~GroupChatItemController() override;

    virtual QWidget* getWidget() const = 0;
    virtual void setSelectedInactive(bool) {}
    virtual void setSelected(bool) {}
    QListWidgetItem* getWidgetItem() const { return m_item; }
    std::shared_ptr<chatsessions::ChatRoomMember> getMember() const { return m_member; }

protected:
    std::shared_ptr<chatsessions::ChatRoomMember> m_member;
    QListWidgetItem* m_item;
};

class GroupChatMemberItemController : public GroupChatItemController
{
    Q_OBJECT
public:
    GroupChatMemberItemController(std::shared_ptr<chatsessions::ChatRoomMember> member, QObject* parent);
    ~GroupChatMemberItemController() override;

    QWidget* getWidget() const override;
    GroupChatContactWidget* rowWidget() const { return m_widget; }
    void setSelectedInactive(bool value) override;
    void setSelected(bool value) override;

Q_SIGNALS:
    void notifyGroupMemberClicked(desktop_ui::GroupChatItemController* row);

public Q_SLOTS:
    void onAvatarChange();
    void onMemberUpdate();
    void onContextMenu(QPoint pos);
    void onDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAvatar();
    void setStatusIcon();
    void applySelectionStyles();

    GroupChatContactWidget* m_widget;
};

class GroupChatUnknownMemberController : public GroupChatItemController
{
    Q_OBJECT
public:
    GroupChatUnknownMemberController(std::shared_ptr<chatsessions::ChatRoomMember> member, QObject* parent,
                                     bool realJidKnown = true);
    ~GroupChatUnknownMemberController() override;

    QWidget* getWidget() const override;
    GroupChatUnknownMemberWidget* rowWidget() const { return m_widget; }
    void setSelectedInactive(bool value) override;
    void setSelected(bool value) override;
    bool canAddToRoster() const { return m_realJidKnown; }

Q_SIGNALS:
    void addUnknownMemberToRoster(QString jid, QString nickname);
    void notifyGroupMemberClicked(desktop_ui::GroupChatItemController* row);

public Q_SLOTS:
    void onAvatarChange();
    void onMemberUpdate();
    void onAddToRoster();
    void onContextMenu(QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAvatar();
    void applySelectionStyles();

    GroupChatUnknownMemberWidget* m_widget;
    bool m_realJidKnown;
};

class GroupChatMemberListController : public QObject
{
    Q_OBJECT
public:
    GroupChatMemberListController(QListWidget* list, QWidget* window);
    ~GroupChatMemberListController() override;

    // The room's bare address: a member whose bare address is the room's
    // is known by occupant address only and cannot be asked to connect.
    void setRoomJid(const QString& roomBareJid) { m_roomBareJid = roomBareJid.toLower(); }

    void addMember(std::shared_ptr<chatsessions::ChatRoomMember> member);
    bool removeMember(std::shared_ptr<chatsessions::ChatRoomMember> member);

    // The row of a member's key, the recorded selected row, the number of
    // rows (for the window and its tests).
    GroupChatItemController* row(const QString& key) const { return m_rows.value(key); }
    GroupChatItemController* selectedRow() const { return m_selected; }
    int rowCount() const { return int(m_rows.size()); }
    // The key a member's row is kept under.
    static QString memberKey(const std::shared_ptr<chatsessions::ChatRoomMember>& member);
    // The narrowest a member row may be, and the width the list needs to
    // hold such rows whole beside its vertical scroll bar.
    static constexpr int RowMinimumWidth = 167;
    static int listWidthFor(const QListWidget* list, int rowWidth);

public Q_SLOTS:
    void onContactAdded(std::shared_ptr<roster::Contact> contact);
    void onContactRemoved(std::shared_ptr<object_library::JabberId> jid);
    void onSubscriptionAccepted(std::shared_ptr<roster::Contact> contact);
    void onAddUnknownMemberToRoster(QString jid, QString nickname);
    void onMemberAdditionConfirmed(QString jid, QString nickname);
    void onMemberAdditionCancelled(QString jid, QString nickname);
    void onMemberAdditionRequested(QString jid, QString nickname);
    void onGroupMemberClicked(desktop_ui::GroupChatItemController* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addContactMemberItem(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void addUnknownMemberItem(std::shared_ptr<chatsessions::ChatRoomMember> member);
    void insertRow(GroupChatItemController* row, const QString& key);
    // The width of a row: the list's, never below a row's narrowest. The
    // rows follow the list's width as it changes.
    int rowWidth() const;
    void fitRowsToList();
    std::shared_ptr<chatsessions::ChatRoomMember> removeItem(const QString& key);
    void selectCurrentGroupChatMember(GroupChatItemController* row);
    void deselectGroupMember(GroupChatItemController* row);
    bool isRealJidKnown(const std::shared_ptr<chatsessions::ChatRoomMember>& member) const;
    // The rows whose member's bare address is this one.
    QStringList keysOfBareJid(const QString& bareJid) const;
    void deleteSenderDialog();

    QListWidget* m_list;
    QPointer<QWidget> m_viewport;
    QWidget* m_window;
    QMap<QString, GroupChatItemController*> m_rows;
    GroupChatItemController* m_selected = nullptr;
    QString m_roomBareJid;
};

} // namespace desktop_ui
