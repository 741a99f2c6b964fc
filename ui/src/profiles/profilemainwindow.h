// The profile window: a small fixed-width dialog showing a contact (header
// and profile fields), a phone-book entry or a new phone contact. The view
// only; its controllers are in profilemainwindowcontrollerbase.h and
// linux/profilemainwindowcontroller.h (included here for the windows'
// makers).
#pragma once

#include <QDialog>
#include <QObject>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {

class EditPhoneContactWidget;
class ProfileBodyWidget;
class ProfileHeaderWidget;

class Ui_ProfileMainWindowClass
{
public:
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* frmBody = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* wdgProfileView = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    ProfileHeaderWidget* headerWidget = nullptr;
    ProfileBodyWidget* bodyWidget = nullptr;
    EditPhoneContactWidget* wdgPhoneEdit = nullptr;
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
    ~ProfileMainWindow() override;
    void setWindowSizeGripEnabled(const bool& enabled);

Q_SIGNALS:
    void notifyClose();
    // From the destructor, while the window is still whole: the registry
    // forgets it then.
    void notifyDestroying();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace desktop_ui
