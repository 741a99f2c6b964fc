/*
 * Builds the dial pad panel by hand: setupUi creates the widget tree and layouts, and
 * retranslateUi fills in the translated texts. The panel has a status label, a phone entry with a
 * call-rate label, a three-column key grid, a Save/Call/Clear row and an information block with
 * credit and rate buttons. setupUi ends by calling retranslateUi, and the widget's constructor
 * runs after it to override some of those texts and to mirror the keys for right-to-left layouts.
 * The widget forwards key presses as a signal and sends focus to the phone entry.
 */
#include "ui/calls/dialpadcontainerwidget.h"

#include "logging/logmanager.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/toolkit/hideablepopupcombobox.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Every pad button gets its object name, a pointing-hand cursor and the style property
// "dialpadbutton", which style sheets can select on.
QPushButton* dialPadButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("style", QStringLiteral("dialpadbutton"));
    return button;
}

// Looked up under the pad's own context, unlike the texts the constructor sets under
// "CallWindowClass".
QString dialPadText(const char* text)
{
    return QCoreApplication::translate("DialPadContainerWidgetClass", text);
}

} // namespace

void Ui_DialPadContainerWidgetClass::setupUi(QWidget* panel)
{
    // A name the caller set earlier is kept; only an unnamed panel gets the default.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("DialPadContainerWidgetClass"));
    panel->resize(282, 566);
    // The outer layout and the frame layout have no spacing or margins, so frmWindow fills the
    // panel edge to edge.
    verticalLayoutDialPadContainer = new QVBoxLayout(panel);
    verticalLayoutDialPadContainer->setObjectName(QStringLiteral("verticalLayoutDialPadContainer"));
    verticalLayoutDialPadContainer->setSpacing(0);
    verticalLayoutDialPadContainer->setContentsMargins(0, 0, 0, 0);
    frmWindow = new QFrame(panel);
    frmWindow->setObjectName(QStringLiteral("frmWindow"));
    verticalLayout_2 = new QVBoxLayout(frmWindow);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    lblCallStatus = new QLabel(frmWindow);
    lblCallStatus->setObjectName(QStringLiteral("lblCallStatus"));
    lblCallStatus->setAlignment(Qt::AlignCenter);
    lblCallStatus->setTextFormat(Qt::PlainText);
    verticalLayout_2->addWidget(lblCallStatus);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    // Expanding spacers on both sides of vlayCenteredMain keep the pad centred horizontally
    // however wide the panel is.
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlayCenteredMain = new QVBoxLayout();
    vlayCenteredMain->setObjectName(QStringLiteral("vlayCenteredMain"));
    vlayCenteredMain->setSpacing(0);

    frame = new QFrame(frmWindow);
    frame->setObjectName(QStringLiteral("frame"));
    vlayMainPad = new QVBoxLayout(frame);
    vlayMainPad->setObjectName(QStringLiteral("vlayMainPad"));
    vlayMainPad->setSpacing(0);
    vlayMainPad->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize holds the pad frame at its contents' size, which the fixed 230 by 30 phone
    // entry helps set.
    vlayMainPad->setSizeConstraint(QLayout::SetFixedSize);
    pewPhone = new PhoneNumberEntryWidget(frame);
    pewPhone->setObjectName(QStringLiteral("pewPhone"));
    pewPhone->setMinimumSize(230, 30);
    pewPhone->setMaximumSize(230, 30);
    vlayMainPad->addWidget(pewPhone);
    hlayCredit = new QHBoxLayout();
    hlayCredit->setObjectName(QStringLiteral("hlayCredit"));
    hlayCredit->setSpacing(6);
    lblCallRate = new QLabel(frame);
    lblCallRate->setObjectName(QStringLiteral("lblCallRate"));
    lblCallRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCallRate->setMargin(0);
    // The currency comes from the paid-call service.
    lblCallRate->setTextFormat(Qt::PlainText);
    hlayCredit->addWidget(lblCallRate);
    vlayMainPad->addLayout(hlayCredit);

    glayPadButtons = new QGridLayout();
    glayPadButtons->setObjectName(QStringLiteral("glayPadButtons"));
    glayPadButtons->setSpacing(0);
    btn1 = dialPadButton(frame, "btn1");
    btn2 = dialPadButton(frame, "btn2");
    btn3 = dialPadButton(frame, "btn3");
    btn4 = dialPadButton(frame, "btn4");
    btn5 = dialPadButton(frame, "btn5");
    btn6 = dialPadButton(frame, "btn6");
    btn7 = dialPadButton(frame, "btn7");
    btn8 = dialPadButton(frame, "btn8");
    btn9 = dialPadButton(frame, "btn9");
    btnStar = dialPadButton(frame, "btnStar");
    btn0 = dialPadButton(frame, "btn0");
    btnNumberSign = dialPadButton(frame, "btnNumberSign");
    const QList<QPushButton*> keys{btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btnStar, btn0, btnNumberSign};
    // Keys fill three columns row by row: index 9 (star) lands at row 3, column 0, index 10 (zero)
    // at row 3, column 1, and the number sign at row 3, column 2.
    for (int index = 0; index < keys.size(); ++index)
        glayPadButtons->addWidget(keys.at(index), index / 3, index % 3);
    // The digit keys other than 1 get the "leftToRight" property set to true; the constructor
    // turns it to false under a right-to-left layout.
    for (QPushButton* key : {btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btn0})
        key->setProperty("leftToRight", true);
    vlayMainPad->addLayout(glayPadButtons);

    glayPadActionButtons = new QGridLayout();
    glayPadActionButtons->setObjectName(QStringLiteral("glayPadActionButtons"));
    glayPadActionButtons->setSpacing(0);
    // The Save, Call and Clear buttons sit in one fixed-size row below the keys, in that order.
    glayPadActionButtons->setSizeConstraint(QLayout::SetFixedSize);
    btnContactAdd = dialPadButton(frame, "btnContactAdd");
    btnCall = dialPadButton(frame, "btnCall");
    btnClear = dialPadButton(frame, "btnClear");
    glayPadActionButtons->addWidget(btnContactAdd, 0, 0);
    glayPadActionButtons->addWidget(btnCall, 0, 1);
    glayPadActionButtons->addWidget(btnClear, 0, 2);
    vlayMainPad->addLayout(glayPadActionButtons);
    vlayCenteredMain->addWidget(frame);

    vlayBuyCredit = new QVBoxLayout();
    vlayBuyCredit->setObjectName(QStringLiteral("vlayBuyCredit"));
    vlayBuyCredit->setSpacing(0);
    hlayInformation = new QHBoxLayout();
    hlayInformation->setObjectName(QStringLiteral("hlayInformation"));
    hlayInformation->setSpacing(0);
    hlayInformation->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frmInfo = new QFrame(frmWindow);
    frmInfo->setObjectName(QStringLiteral("frmInfo"));
    gridLayout = new QGridLayout(frmInfo);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(4);
    gridLayout->setVerticalSpacing(0);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    btnClose = new QPushButton(frmInfo);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setMaximumSize(20, 20);
    verticalLayout->addWidget(btnClose);
    // The close button and the offer text share grid row 3; the buttons row sits in row 6 and
    // spans both columns, and the rows in between stay empty.
    gridLayout->addLayout(verticalLayout, 3, 0);
    lblBuyCredit = new QLabel(frmInfo);
    lblBuyCredit->setObjectName(QStringLiteral("lblBuyCredit"));
    lblBuyCredit->setWordWrap(true);
    gridLayout->addWidget(lblBuyCredit, 3, 1);
    hlayInfoButtons = new QHBoxLayout();
    hlayInfoButtons->setObjectName(QStringLiteral("hlayInfoButtons"));
    hlayInfoButtons->setSpacing(0);
    hlayInfoButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnCredit = new QPushButton(frmInfo);
    btnCredit->setObjectName(QStringLiteral("btnCredit"));
    hlayInfoButtons->addWidget(btnCredit);
    btnRates = new QPushButton(frmInfo);
    btnRates->setObjectName(QStringLiteral("btnRates"));
    hlayInfoButtons->addWidget(btnRates);
    hlayInfoButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(hlayInfoButtons, 6, 0, 1, 2);
    hlayInformation->addWidget(frmInfo);
    // Spacers on both sides of frmInfo centre the information block the same way as the pad.
    hlayInformation->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlayBuyCredit->addLayout(hlayInformation);
    vlayCenteredMain->addLayout(vlayBuyCredit);

    horizontalLayout->addLayout(vlayCenteredMain);
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(horizontalLayout);
    // The stretch takes the spare height, so the pad and the information block stay at the top.
    verticalLayout_2->addStretch(1);
    verticalLayoutDialPadContainer->addWidget(frmWindow);
    // Texts are set last, once every widget exists; the constructor then overrides the offer and
    // the Call label, so calling retranslateUi again would bring back the pad-context texts.
    retranslateUi(panel);
}

void Ui_DialPadContainerWidgetClass::retranslateUi(QWidget*)
{
    lblCallStatus->setText(dialPadText("Calling..."));
    // The digits array and the keys list must keep the same twelve entries in the same order,
    // since one index reads both.
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    const QList<QPushButton*> keys{btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btnStar, btn0, btnNumberSign};
    for (int index = 0; index < keys.size(); ++index)
        keys.at(index)->setText(dialPadText(digits[index]));
    btnContactAdd->setText(dialPadText("Save"));
    btnContactAdd->setToolTip(dialPadText("Save phone number to contact list"));
    btnCall->setText(dialPadText("Call"));
    btnClear->setText(dialPadText("Clear"));
    btnClear->setToolTip(dialPadText("Clear phone number"));
    btnCredit->setText(dialPadText("Buy Credit"));
    btnRates->setText(dialPadText("Check rates"));
    lblBuyCredit->setText(dialPadText("VelmoraOut: make low-cost VoIP calls from your PC to mobile phones and "
                                      "landlines anywhere in the world."));
}

DialPadContainerWidget::DialPadContainerWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "DialPadContainerWidget()";
    setupUi(this);
    // The property set in setupUi is turned to false for every key it marked when the layout runs
    // right to left.
    if (layoutDirection() == Qt::RightToLeft) {
        for (QPushButton* key : {btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btn0})
            key->setProperty("leftToRight", false);
    }
    // The offer speaks of the machine the user calls from: a computer here.
    lblBuyCredit->setText(QCoreApplication::translate(
        "CallWindowClass",
        "VelmoraOut: make low-cost VoIP calls from your computer to mobile phones and landlines anywhere in the world."));
    // The Call label keeps two leading spaces before the translated text.
    btnCall->setText(QStringLiteral("  ") + QCoreApplication::translate("CallWindowClass", "Call"));
    // Focus given to the panel passes to the number combo box inside the phone entry.
    setFocusProxy(pewPhone->cmbNumber);
}

DialPadContainerWidget::~DialPadContainerWidget()
{
    LOG_ENTRY(MEMORY) << "~DialPadContainerWidget()";
}

void DialPadContainerWidget::keyPressEvent(QKeyEvent* event)
{
    // The base handler is not called; what happens to each key press is left to the receivers of
    // the signal.
    Q_EMIT notifyKeyPress(event);
}

void DialPadContainerWidget::focusInEvent(QFocusEvent*)
{
    // Focus always moves on to the phone entry, whatever the reason given in the event.
    pewPhone->setFocus();
}

} // namespace desktop_ui
