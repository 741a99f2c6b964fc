// The contact-request dialog: the requester's picture and name above the
// question whether to accept, with View Profile, No and Yes. Requests that
// arrive while one is shown wait in the dialog and follow one another; the
// dialog closes itself when none is left.
#pragma once

#include "ui/profiles/profilemainwindow.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QMovie;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace calling {
class FakeContact;
}
namespace object_library {
class JabberId;
}
namespace shared {
class AvatarBase;
}

namespace desktop_ui {

class AvatarWidget;

class Ui_ConfirmFriendDialogClass
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QFrame* frameMainAvatar = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frameAvatar = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    AvatarWidget* wdgAvatar = nullptr;
    QLabel* lblMovie = nullptr;
    QFrame* frameMain = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblJabber = nullptr;
    QLabel* lblRequest = nullptr;
    QFrame* frameButtons = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnProfile = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnYes = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ConfirmFriendDialog : public QDialog, public Ui_ConfirmFriendDialogClass
{
    Q_OBJECT
public:
    ConfirmFriendDialog(std::shared_ptr<object_library::JabberId> jid, const QString& name, QWidget* parent);
    ~ConfirmFriendDialog() override;

    void addFriend(std::shared_ptr<object_library::JabberId> jid, const QString& name);
    void showConfirmationList();
    void checkMoreFriends();
    void closeProfileWindow();
    void loadAvatar();
    void setAvatarVisibility(const QByteArray& data, bool loading);
    void showLoadingMovie(bool show);

    // The end of the session: the waiting requests are dropped unanswered
    // and the dialog really closes.
    void endSession();

    // The request on screen and the number waiting.
    std::shared_ptr<object_library::JabberId> currentJid() const { return m_jid; }
    int waiting() const { return m_queue.size(); }
    ProfileMainWindow* profileWindow() const { return m_profileWindow; }
    // How long a picture still loading is waited for before it is asked
    // again.
    static void setAvatarRetryInterval(int ms);

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void onAccepted();
    void onRejected();
    void onProfileClicked();
    void onProfileDestroyed();
    void onContactAvatarChanged(QByteArray avatardata, QString text);
    void onAvatarClicked();

    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stopRetryTimer();
    void followAvatar(const std::shared_ptr<shared::AvatarBase>& avatar);

    int m_timerId = 0;
    std::shared_ptr<calling::FakeContact> m_contact;
    QPointer<ProfileMainWindow> m_profileWindow;
    QList<QPair<std::shared_ptr<object_library::JabberId>, QString>> m_queue;
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_name;
    QMovie* m_movie = nullptr;
    // The avatar holder whose late picture is awaited: only the request on
    // screen's.
    std::shared_ptr<shared::AvatarBase> m_followedAvatar;
    bool m_closedSent = false;
};

} // namespace desktop_ui
