// A contact's position: the dialog that asks the contact's client where it
// is and hands a map address for the answer to the desktop's browser, and
// the registry that keeps one such dialog per contact.
#pragma once

#include "command_library/transaction.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QDialog>
#include <QMap>
#include <QMovie>
#include <QPointer>
#include <QUrl>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace object_library {
class JabberId;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class Ui_GetLocationDialogClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmHeader = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageRetrieving = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* lblRetrieving = nullptr;
    QLabel* lblMovie = nullptr;
    QWidget* pageError = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* lblError = nullptr;
    QLabel* lblErrorDescription = nullptr;
    QFrame* frmButtons = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnClose = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class GetLocationDialog : public QDialog, public Ui_GetLocationDialogClass
{
    Q_OBJECT
public:
    GetLocationDialog();
    ~GetLocationDialog() override;

    // Escape closes the dialog (and so goes through closeEvent).
    void reject() override;

Q_SIGNALS:
    void notifyClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

class GetLocationDialogControllerBase : public QObject
{
    Q_OBJECT
public:
    GetLocationDialogControllerBase(GetLocationDialog* dialog, std::shared_ptr<shared::ContactBase> contact);
    ~GetLocationDialogControllerBase() override;

    void showDialog();
    void closeDialog();
    QString getContactJid() const;
    GetLocationDialog* dialog() const { return m_dialog; }

    // The map page for a position: https on the map host (the setting
    // "Behavior/MapHost", a public map service while it is missing), the
    // position in daddr and sll as printf's %g writes it. An empty address
    // for coordinates that are not finite or out of range.
    static QUrl mapAddress(double latitude, double longitude);
    static QString mapHost();

Q_SIGNALS:
    void closeController(desktop_ui::GetLocationDialogControllerBase* controller);

public Q_SLOTS:
    void onLocationError(QString code, std::shared_ptr<object_library::JabberId> jid);
    void onLocationResultReady(command_library::Transaction::TransactionResult result,
                               std::shared_ptr<object_library::JabberId> jid, double latitude, double longitude);
    void onCloseClicked();
    void onDialogClose();

private:
    void connectSignals();
    void initDialog();
    void requestLocation();
    void showRetrievingPage();
    void showErrorPage(const QString& text);
    void startMovie();
    void stopMovie();
    void showLocationInMap(const QUrl& address);
    bool isForThisContact(const std::shared_ptr<object_library::JabberId>& jid) const;
    QString contactName() const;

    QPointer<GetLocationDialog> m_dialog;
    std::shared_ptr<shared::ContactBase> m_contact;
    QMovie m_movie;
    bool m_closed = false;
};

class GetLocationDialogController;

class GetLocationWindowsController : public SessionManagerListener
{
    Q_OBJECT
public:
    static GetLocationWindowsController* getInstance();

    void ShowLocationWindow(std::shared_ptr<shared::ContactBase> contact);
    // The open dialog's controller for a bare address, or none.
    GetLocationDialogControllerBase* controller(const QString& bareJid) const;
    int count() const;

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onCloseController(desktop_ui::GetLocationDialogControllerBase* controller);

private:
    GetLocationWindowsController();
    ~GetLocationWindowsController() override;
    void forget(QObject* controller);

    // Held as plain objects: an entry is compared while its controller is
    // being destroyed.
    QMap<QString, QPointer<QObject>> m_controllers;
};

} // namespace desktop_ui
