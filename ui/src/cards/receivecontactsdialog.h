// The dialog for the contacts another user sent: each with a check box,
// who sent them, the message, and adding all, the checked ones or none.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace roster {
class Contact;
}

namespace desktop_ui {

class Ui_ReceiveContactsDialogClass
{
public:
    QGridLayout* gridLayout = nullptr;
    QFrame* lblGuide = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblGuideImage = nullptr;
    QLabel* lblGuideTxt = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* receivedLbl = nullptr;
    QListWidget* listWidget = nullptr;
    QLabel* messageTitleLbl = nullptr;
    QLabel* messageLbl = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* buttonAddAll = nullptr;
    QPushButton* buttonAddSelected = nullptr;
    QPushButton* buttonCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Draws a received contact's row as its name followed, a little apart, by
// its address in grey, so the two do not read as one line of text. The
// row's text stays the name, a blank and the address (what a copy or a
// screen reader takes); the name and the address come from their roles.
class ReceivedContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The roles holding a row's name and the address as it was received.
    static constexpr int NameRole = Qt::UserRole + 1;
    static constexpr int AddressRole = Qt::UserRole + 2;
    // The room between the name and the address.
    static constexpr int Gap = 12;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ReceiveContactsDialog : public QDialog, public Ui_ReceiveContactsDialogClass
{
    Q_OBJECT
public:
    explicit ReceiveContactsDialog(QWidget* parent);
    ~ReceiveContactsDialog() override;
};

class ReceiveContactsDialogController : public SessionManagerListener
{
    Q_OBJECT
public:
    ReceiveContactsDialogController(ReceiveContactsDialog* dialog, std::shared_ptr<roster::Contact> from,
                                    QMap<QString, QString> contacts, QString message);
    ~ReceiveContactsDialogController() override;

public Q_SLOTS:
    void onAddAll();
    void onAddSelected();
    void onCancel();
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

private:
    void initialize(std::shared_ptr<roster::Contact> from, QMap<QString, QString> contacts, QString message);
    void conectSignals();
    void addRows(bool checkedOnly);

    QPointer<ReceiveContactsDialog> receivedWindow;
};

} // namespace desktop_ui
