// The call window: one call's party, state, duration, volumes and buttons.
// The form is built in code with the widgets' object names; the controller
// fills and switches them.
#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace desktop_ui {

class AvatarWidget;

class Ui_SimpleCallDialogClass
{
public:
    QFrame* frmWindow = nullptr;
    QFrame* frame = nullptr;
    QFrame* frmVelmoraOut = nullptr;
    QHBoxLayout* hlayVelmoraOut = nullptr;
    QLabel* lblIconHeader = nullptr;
    QLabel* lblVelmoraOut = nullptr;
    QLabel* lblCallRate = nullptr;
    QPushButton* btnAudioSettings = nullptr;
    QLabel* lblCallFree = nullptr;
    QLabel* labelRecipientName = nullptr;
    QLabel* labelIcon = nullptr;
    QLabel* lblPhoneNumber = nullptr;
    AvatarWidget* avatarWidget = nullptr;
    QLabel* lblCallStatusLeft = nullptr;
    QLabel* lblCallStatus = nullptr;
    QLabel* lblCallStatusRight = nullptr;
    QLabel* lblCallTime = nullptr;
    QFrame* frmBuyCredit = nullptr;
    QVBoxLayout* hlayBuyCredit = nullptr;
    QLabel* lblErrorMessage = nullptr;
    QPushButton* btnDetails = nullptr;
    QPushButton* btnClose = nullptr;
    QStackedWidget* stkCallDirection = nullptr;
    QWidget* pagOutgoing = nullptr;
    QWidget* pagIncomming = nullptr;
    QPushButton* btnHang = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QFrame* frmVolumen = nullptr;
    QHBoxLayout* hlayVolumen = nullptr;
    QLabel* lblSpeakerLow = nullptr;
    QSlider* sliderSpeakerVol = nullptr;
    QLabel* lblSpeakerHigh = nullptr;
    QLabel* lblMicLow = nullptr;
    QSlider* sliderMicrophoneVol = nullptr;
    QLabel* lblMicHigh = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class SimpleCallDialog : public QDialog, public Ui_SimpleCallDialogClass
{
    Q_OBJECT
public:
    explicit SimpleCallDialog(QWidget* parent);
    ~SimpleCallDialog() override;

public Q_SLOTS:
    // Escape closes (and so deletes) the window instead of hiding it.
    void reject() override;

Q_SIGNALS:
    void notifyTryToClose();
    void notifyFocused();
    void notifyFocusedOut();

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The window becoming (or ceasing to be) the active one counts as
    // focusing it, also when the focus goes to one of its buttons.
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
