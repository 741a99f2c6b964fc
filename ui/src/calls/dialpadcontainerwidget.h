// The main window's dial pad: the status line, the number entry, the rate
// line, the twelve keys, Save, Call and Clear, and the paid-call information
// panel. It holds no logic; its controller connects to its widgets by name
// and to the one signal that reports every key press.
#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace desktop_ui {

class PhoneNumberEntryWidget;

class Ui_DialPadContainerWidgetClass
{
public:
    QVBoxLayout* verticalLayoutDialPadContainer = nullptr;
    QFrame* frmWindow = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* lblCallStatus = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* vlayCenteredMain = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* vlayMainPad = nullptr;
    PhoneNumberEntryWidget* pewPhone = nullptr;
    QHBoxLayout* hlayCredit = nullptr;
    QLabel* lblCallRate = nullptr;
    QGridLayout* glayPadButtons = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QPushButton* btn3 = nullptr;
    QPushButton* btn4 = nullptr;
    QPushButton* btn5 = nullptr;
    QPushButton* btn6 = nullptr;
    QPushButton* btn7 = nullptr;
    QPushButton* btn8 = nullptr;
    QPushButton* btn9 = nullptr;
    QPushButton* btnStar = nullptr;
    QPushButton* btn0 = nullptr;
    QPushButton* btnNumberSign = nullptr;
    QGridLayout* glayPadActionButtons = nullptr;
    QPushButton* btnContactAdd = nullptr;
    QPushButton* btnCall = nullptr;
    QPushButton* btnClear = nullptr;
    QVBoxLayout* vlayBuyCredit = nullptr;
    QHBoxLayout* hlayInformation = nullptr;
    QFrame* frmInfo = nullptr;
    QGridLayout* gridLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblBuyCredit = nullptr;
    QHBoxLayout* hlayInfoButtons = nullptr;
    QPushButton* btnCredit = nullptr;
    QPushButton* btnRates = nullptr;

    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);
};

class DialPadContainerWidget : public QWidget, public Ui_DialPadContainerWidgetClass
{
    Q_OBJECT
public:
    explicit DialPadContainerWidget(QWidget* parent);
    ~DialPadContainerWidget() override;

Q_SIGNALS:
    void notifyKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace desktop_ui
