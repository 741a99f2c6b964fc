// The profile window: a small fixed-width dialog showing a contact (header
// and profile fields), a phone-book entry or a new phone contact. Written
// early for the contact-request dialog: the view with its form, and a
// desktop controller that shows who the profile is of; the header, body
// and phone-contact editor come with the profile windows.
#pragma once

#include <QDialog>
#include <QObject>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class Ui_ProfileMainWindowClass
{
public:
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* frmBody = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* wdgProfileView = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* headerWidget = nullptr;
    QWidget* bodyWidget = nullptr;
    QWidget* wdgPhoneEdit = nullptr;
    QFrame* frmButtons = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSave = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ProfileMainWindow : public QDialog, public Ui_ProfileMainWindowClass
{
    Q_OBJECT
public:
    explicit ProfileMainWindow(QWidget* parent);
    void setWindowSizeGripEnabled(const bool& enabled);

Q_SIGNALS:
    void notifyClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Shows whose profile the window holds; a requester outside the roster is
// named by the name of the request and the address.
class ProfileMainWindowController : public QObject
{
    Q_OBJECT
public:
    ProfileMainWindowController(ProfileMainWindow* window, std::shared_ptr<object_library::JabberId> jid,
                                const QString& name, bool roster);

    QString shownName() const;

private:
    ProfileMainWindow* m_window;
    std::shared_ptr<object_library::JabberId> m_jid;
    QLabel* m_name = nullptr;
    QLabel* m_address = nullptr;
    bool m_roster;
};

} // namespace desktop_ui
