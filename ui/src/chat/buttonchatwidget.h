// The chat toolbar: icon buttons, each with a small label under it, to call
// the partner, send files, messages or contacts, add a participant, reach
// the chat-history menu and, in group chats, show or hide the member list.
// The one view serves both kinds of chat window; the controllers decide
// what the buttons do and when they show.
#pragma once

#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace chatsessions {
class ChatRoomMember;
class SimpleChatSession;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class ContactActionMenu;
class ContactListActionMenu;
class SafeMenu;

class ButtonChatWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonChatWidget(QWidget* parent = nullptr);

    QHBoxLayout* horizontalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnShow = nullptr;
    QPushButton* btnCall = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnChatTools = nullptr;
    QLabel* lblShow = nullptr;
    QLabel* lblCall = nullptr;
    QLabel* lblSend = nullptr;
    QLabel* lblAdd = nullptr;
    QLabel* lblChatTools = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
};

// What both kinds of toolbar share: a click on a label acts as the button
// above it, the Add-participant menu, the wallpaper items and showing or
// hiding a button with its label.
class ButtonChatWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    // Capability bits that decide the buttons.
    static constexpr unsigned long GroupChatCapability = 0x4;
    static constexpr unsigned long VoiceCapability = 0x8;
    static constexpr unsigned long ConferenceCallCapability = 0x10;
    static constexpr unsigned long FileTransferCapability = 0x40;

    explicit ButtonChatWidgetControllerBase(ButtonChatWidget* view);
    ~ButtonChatWidgetControllerBase() override;

    ButtonChatWidget* view() const { return m_view; }
    SafeMenu* chatToolsMenu() const { return m_chatTools; }
    ContactListActionMenu* addParticipantMenu() const { return m_addMenu; }
    QAction* setWallpaperAction() const { return m_setWallpaper; }
    QAction* clearWallpaperAction() const { return m_clearWallpaper; }

    // Each flag means hidden: the button and its label together.
    void setButtonCallState(bool hidden);
    void setButtonSendState(bool hidden);
    void setButtonAddState(bool hidden);
    void setButtonHideState(bool hidden);
    void setButtonChatToolsState(bool hidden);

    // Regenerates the Add-participant menu and hides Add when it is empty.
    void refreshAddButton();

Q_SIGNALS:
    void notifyShow(bool flag);
    void notifySetWallpaper(const QPixmap& wallpaper);
    void notifyClearWallpaper();

public Q_SLOTS:
    void onAddParticipantContactSelected(QString jabberid);
    void onCallClicked();
    virtual void onSendClicked() = 0;
    void onAddClicked();
    void onShow(bool flag);
    void onRefresh(std::shared_ptr<roster::Contact> contact);
    void onSetWallpaperTriggered();
    void onClearWallpaperTriggered();
    void disableClearWallpaper();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void callParticipant() = 0;
    virtual void addContact(QString jid) = 0;
    virtual QList<QString> getParticipantListJid() = 0;
    virtual std::shared_ptr<roster::Contact> getContact() { return nullptr; }
    void addWallpaperMenuItems(SafeMenu* menu);
    void updateSize();
    // Runs a menu under a button, flush with its left edge, with the
    // button's "open" look while it runs.
    void runMenuUnder(QPushButton* button, SafeMenu* menu);

    ButtonChatWidget* m_view = nullptr;
    SafeMenu* m_chatTools = nullptr;

private:
    QRecursiveMutex m_addMutex;
    bool m_addMenuOpen = false;
    ContactListActionMenu* m_addMenu = nullptr;
    QAction* m_setWallpaper = nullptr;
    QAction* m_clearWallpaper = nullptr;
};

// The toolbar of a one-to-one chat: the chat-history menu, call, add, and
// the Send menu; the buttons follow the partner's capabilities.
class ButtonSimpleChatWidgetController : public ButtonChatWidgetControllerBase
{
    Q_OBJECT
public:
    ButtonSimpleChatWidgetController(ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatRoomMember> member,
                                     std::shared_ptr<chatsessions::SimpleChatSession> session);
    ~ButtonSimpleChatWidgetController() override;

    // Shows and hides the buttons from the partner's present capabilities.
    void updateData();
    // The Send menu for the partner (what the contact menu offers less
    // chat, call, participant, profile and message), parented to the view.
    ContactActionMenu* buildSendMenu();

    QAction* keepHistoryAction() const { return m_keepHistory; }
    QAction* deleteHistoryAction() const { return m_deleteHistory; }
    QAction* viewInBrowserAction() const { return m_viewInBrowser; }
    std::shared_ptr<roster::Contact> getContact() override;

Q_SIGNALS:
    void notifyOffTheRecordChanged(bool offTheRecord);

public Q_SLOTS:
    void onSendClicked() override;
    void onMemberUpdated(const chatsessions::ChatRoomMember& member);
    void onContactUpdate(std::shared_ptr<roster::Contact> contact);
    void onHistoryClicked() {}
    void onOffTheRecordTriggered(bool checked);
    void onViewInBrowserTriggered();
    void onDeleteHistoryTriggered();
    void onChatHistorySettingsTriggered();
    void prepareChatToolsMenu();

protected:
    void callParticipant() override;
    void addContact(QString jid) override;
    QList<QString> getParticipantListJid() override;

private:
    void buildChatToolsMenu();

    std::shared_ptr<chatsessions::ChatRoomMember> m_member;
    std::shared_ptr<chatsessions::SimpleChatSession> m_session;
    QAction* m_keepHistory = nullptr;
    QAction* m_deleteHistory = nullptr;
    QAction* m_viewInBrowser = nullptr;
};

} // namespace desktop_ui
