// The add-contact and invite window: adds a contact on the service or on a
// connected community, adds a service bot, or invites a friend by e-mail.
#pragma once

#include "gateway_manager/gateway.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

// Declares the add-contact window's widget form, the window itself, a delegate that enforces a
// minimum row height, and the controller that drives the window. The controller watches the window
// through a QPointer, so its pointer becomes null once the window is destroyed. It holds the list
// of communities shown in the gateway combo box, the invite page and the invite language. Its
// slots take combo-box and text changes, the cancel and add buttons, invite results and messages,
// gateway state updates, transaction errors and community-registration links. Message boxes go
// through showMessage, which reports whether the window still exists afterwards.
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

// Holds one raw pointer for each widget and layout of the form, with no ownership of its own.
class Ui_AddContactWindowClass
{
public:
    // Each pointer starts as nullptr, so none may be used before something assigns it.
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* lblNetwork = nullptr;
    QComboBox* cmbGateway = nullptr;
    QStackedWidget* stkAddWidget = nullptr;
    QWidget* pageAdd = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblUsername = nullptr;
    QLineEdit* txtContactJid = nullptr;
    QLabel* lblUsernameInfo = nullptr;
    QLabel* lblAddInfo = nullptr;
    QWidget* pageInvite = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblConnectCommunity = nullptr;
    QLabel* lblEmailInvite = nullptr;
    QLineEdit* txtEmailInvite = nullptr;
    QLabel* lblEmailInfo = nullptr;
    QLabel* lblInviteMessage = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    QLabel* lblSendInvite = nullptr;
    QProgressBar* prgSending = nullptr;
    QWidget* pageInviteProgress = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QLabel* lblInviteDownload = nullptr;
    QProgressBar* prgInviteDownload = nullptr;
    QWidget* pageInviteError = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* lblInviteError = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnAdd = nullptr;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

// Inherits the form as well as QWidget, so the form's widgets are members of the window itself.
class AddContactWindow : public QWidget, public Ui_AddContactWindowClass
{
    Q_OBJECT
public:
    explicit AddContactWindow(QWidget* parent);
    ~AddContactWindow() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The community list's rows at least as high as given.
class AdjustToMinHeightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The given height is stored in m_minimumHeight for sizeHint to use.
    AdjustToMinHeightDelegate(QObject* parent, int minimumHeight);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_minimumHeight;
};

// Also a SessionManagerListener, so it can react to session events besides the window's own
// signals.
class AddContactWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    explicit AddContactWindowController(AddContactWindow* window);
    ~AddContactWindowController() override;

    void flash();
    void close();
    // Converts the QPointer to a raw pointer, which is null once the window has been destroyed.
    AddContactWindow* window() const { return m_window; }
    // Returns a copy of the list; the gateways in it are shared with the controller, not
    // duplicated.
    QList<std::shared_ptr<gateway_manager::Gateway>> communities() const { return m_communities; }
    QWidget* invitePage() const { return m_invitePage; }
    QString inviteLanguage() const { return m_inviteLanguage; }

public Q_SLOTS:
    void onGatewayChange(int index);
    void onTextChanged(const QString& text);
    void onCancel();
    void onAdd();
    void onInviteFriendSend(bool success);
    // Receives the gateway's new and previous state together with a message.
    void onUpdateGW(std::shared_ptr<object_library::JabberId> jid, gateway_manager::GatewayState newState,
                    gateway_manager::GatewayState oldState, QString message);
    void onInviteFriendLanguage(QMap<QString, QString> languages);
    void onInviteFriendMessage(QString languageCode, QString message);
    void onTransactionError(QString message);
    void onRegisterCommunityClicked(QString link);

private:
    void conectSignals();
    void initializeAdd();
    void initializeInvite();
    QIcon getIcon(const std::shared_ptr<gateway_manager::Gateway>& gateway) const;
    std::shared_ptr<gateway_manager::Gateway> getGateway() const;
    void showAddContactPage(const std::shared_ptr<gateway_manager::Gateway>& gateway);
    void showInvitePage(const std::shared_ptr<gateway_manager::Gateway>& gateway);
    bool addContact();
    bool isBotNewContact();
    bool inviteFriend();
    // Runs the message box; false when the window went away meanwhile.
    bool showMessage(const QString& title, const QString& informativeText, QString text);
    bool buildAndShowMessage(const QString& name);

    QString m_connectCommunityText;
    // Guarded pointer, so checks against null stay valid after the window is deleted.
    QPointer<AddContactWindow> m_window;
    QList<std::shared_ptr<gateway_manager::Gateway>> m_communities;
    // Set while the list and the combo box are built or updated.
    bool m_updating = false;
    // Guarded like m_window, so a deleted invite page reads as null.
    QPointer<QWidget> m_invitePage;
    QString m_inviteLanguage;
    // Connection handles are kept so that these connections can later be dropped one by one with
    // QObject::disconnect.
    QList<QMetaObject::Connection> m_inviteConnections;
};

} // namespace desktop_ui
