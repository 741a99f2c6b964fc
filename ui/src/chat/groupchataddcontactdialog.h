// The two small dialogs of adding a room member to the contacts: the
// question ("Connect") that sends the contact request on Ok, and the notice
// ("Contact added") that follows it. The controller fills the dialog for
// its use and reports the user's answer by signals; the member list deletes
// the dialog when the answer arrives.
#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_groupChatAddContactDialogClass
{
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* groupChatDialogTopFrame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* groupChatDialogFrame4 = nullptr;
    QLabel* groupChatDialogTopLabel = nullptr;
    QFrame* groupChatDialogFrame5 = nullptr;
    QLabel* groupChatDialogBottomLabel = nullptr;
    QFrame* groupChatDialogFrame6 = nullptr;
    QFrame* groupChatDialogBottomFrame = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* groupChatDialogAddButton = nullptr;
    QFrame* groupChatDialogFrame1 = nullptr;
    QPushButton* groupChatDialogCancelButton = nullptr;
    QFrame* groupChatDialogFrame2 = nullptr;
    QPushButton* groupChatDialogOkButton = nullptr;
    QFrame* groupChatDialogFrame3 = nullptr;

    void setupUi(QDialog* dialog);
};

namespace Ui {
using groupChatAddContactDialogClass = Ui_groupChatAddContactDialogClass;
}

namespace desktop_ui {

class GroupChatAddContactDialog : public QDialog, public Ui::groupChatAddContactDialogClass
{
    Q_OBJECT
public:
    explicit GroupChatAddContactDialog(QWidget* parent = nullptr);
    ~GroupChatAddContactDialog() override;
};

class GroupChatAddContactDialogController : public QObject
{
    Q_OBJECT
public:
    enum Type { Confirmation = 0, NotifyRequestSent = 1 };

    GroupChatAddContactDialogController(GroupChatAddContactDialog* dialog, Type type, QString jabberId,
                                        QString nickName);
    ~GroupChatAddContactDialogController() override;

    GroupChatAddContactDialog* getWidget() const { return m_dialog; }
    Type type() const { return m_type; }

Q_SIGNALS:
    void memberAdditionConfirmed(QString jabberId, QString nickName);
    void memberAdditionCanceled(QString jabberId, QString nickName);
    void addMemberRequestSent(QString jabberId, QString nickName);

public Q_SLOTS:
    void addClicked();
    void cancelClicked();
    void okClicked();

private:
    void buildConfirmationDialog();
    void buildNotifyRequestSentDialog();

    Type m_type;
    GroupChatAddContactDialog* m_dialog;
    QString m_jabberId;
    QString m_nickName;
};

} // namespace desktop_ui
