/*
 * Builds the fixed-size call window in code and turns its window events into signals for a
 * controller. setupUi stacks the rows in one column inside frmWindow: the paid-call header, the
 * party's name, number and avatar, a status row, a message frame, a two-page button stack and the
 * two volume sliders. It ends by calling retranslateUi for the translatable texts. The dialog
 * deletes itself when closed, accepts every close after emitting notifyTryToClose, and reports
 * focus and activation changes as notifyFocused and notifyFocusedOut, leaving the controller to
 * decide what closing and focusing mean for the call.
 */
#include "ui/calls/simplecalldialog.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/avatarwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Creates a label owned by parent and gives it an object name; the text defaults to empty, so
// labels that hold only a pixmap, or get their text later from the controller, need no third
// argument.
QLabel* callFormLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Creates a push button owned by parent; with callButton true it also gets the dynamic property
// style set to callWinButtons, which a style sheet can match with a property selector to draw the
// call buttons differently from Details and Close.
QPushButton* callFormButton(QWidget* parent, const char* name, bool callButton)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (callButton)
        button->setProperty("style", QStringLiteral("callWinButtons"));
    return button;
}

// Creates a horizontal slider from 0 to 255, the same range the controller's volume handlers
// accept and write to the devices; arrow keys move it by 15 and page keys by 25, so crossing the
// full range takes 17 single steps.
QSlider* callFormSlider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 255);
    slider->setSingleStep(15);
    slider->setPageStep(25);
    return slider;
}

} // namespace

// Builds the form from top to bottom, every widget ending up inside frmWindow, so Qt deletes them
// all with the dialog; retranslateUi runs last because it writes to labels and buttons created
// here.
void Ui_SimpleCallDialogClass::setupUi(QDialog* dialog)
{
    // Keeps a name the caller set before setupUi; only an unnamed dialog gets the form's name.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SimpleCallDialogClass"));
    // Equal minimum and maximum sizes fix the window at 285 by 255 pixels, so the user cannot
    // resize it and all rows must fit inside that space.
    dialog->resize(285, 255);
    dialog->setMinimumSize(285, 255);
    dialog->setMaximumSize(285, 255);

    // The outer layout has no margins, so frmWindow fills the whole dialog; the inner column keeps
    // 4 pixels at the bottom and 2 between rows.
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    frmWindow = new QFrame(dialog);
    frmWindow->setObjectName(QStringLiteral("frmWindow"));
    outer->addWidget(frmWindow);
    auto* column = new QVBoxLayout(frmWindow);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);

    // Paid-call header.
    frame = new QFrame(frmWindow);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(26);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 4, 0);
    // The paid-call part of the header lives in a frame of its own so the controller can hide the
    // icon, service name and rate together for free calls.
    frmVelmoraOut = new QFrame(frame);
    frmVelmoraOut->setObjectName(QStringLiteral("frmVelmoraOut"));
    hlayVelmoraOut = new QHBoxLayout(frmVelmoraOut);
    hlayVelmoraOut->setObjectName(QStringLiteral("hlayVelmoraOut"));
    hlayVelmoraOut->setSpacing(2);
    hlayVelmoraOut->setContentsMargins(6, 0, 6, 0);
    // The icon is scaled into a fixed 16 by 16 box, the same size the controller scales gateway
    // logos to before putting them here.
    lblIconHeader = callFormLabel(frmVelmoraOut, "lblIconHeader");
    lblIconHeader->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-16.png")));
    lblIconHeader->setScaledContents(true);
    lblIconHeader->setFixedSize(16, 16);
    lblVelmoraOut = callFormLabel(frmVelmoraOut, "lblVelmoraOut", QStringLiteral("VelmoraOut"));
    lblCallRate = callFormLabel(frmVelmoraOut, "lblCallRate");
    hlayVelmoraOut->addWidget(lblIconHeader);
    hlayVelmoraOut->addWidget(lblVelmoraOut);
    hlayVelmoraOut->addWidget(lblCallRate);
    frameLayout->addWidget(frmVelmoraOut);
    // The stretch pushes the settings button and the free-call text to the right edge of the
    // header.
    frameLayout->addStretch(1);
    btnAudioSettings = callFormButton(frame, "btnAudioSettings", false);
    btnAudioSettings->setFlat(true);
    btnAudioSettings->setFixedSize(14, 14);
    frameLayout->addWidget(btnAudioSettings);
    lblCallFree = callFormLabel(frame, "lblCallFree");
    lblCallFree->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    frameLayout->addWidget(lblCallFree);
    column->addWidget(frame);

    // The party.
    auto* nameRow = new QHBoxLayout;
    // Stretches on both sides keep the presence icon and the name centred as a pair.
    nameRow->addStretch(1);
    labelIcon = callFormLabel(frmWindow, "labelIcon");
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-16.png")));
    nameRow->addWidget(labelIcon);
    labelRecipientName = callFormLabel(frmWindow, "labelRecipientName", QStringLiteral("Someone"));
    labelRecipientName->setAlignment(Qt::AlignCenter);
    nameRow->addWidget(labelRecipientName);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // Starts empty; the controller shows it only for numbered calls whose number differs from the
    // displayed name.
    lblPhoneNumber = callFormLabel(frmWindow, "lblPhoneNumber");
    lblPhoneNumber->setAlignment(Qt::AlignCenter);
    column->addWidget(lblPhoneNumber);
    auto* avatarRow = new QHBoxLayout;
    // Expanding spacers on both sides centre the 105 pixel avatar square.
    avatarRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    avatarWidget = new AvatarWidget(frmWindow, false);
    avatarWidget->setObjectName(QStringLiteral("avatarWidget"));
    avatarWidget->setFixedSize(105, 105);
    avatarWidget->setCursor(Qt::ArrowCursor);
    avatarRow->addWidget(avatarWidget);
    avatarRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(avatarRow);

    // Status row.
    auto* statusRow = new QHBoxLayout;
    statusRow->addStretch(1);
    // The status text comes before the time, between two outer labels, and the stretches keep all
    // four centred.
    lblCallStatusLeft = callFormLabel(frmWindow, "lblCallStatusLeft");
    lblCallStatus = callFormLabel(frmWindow, "lblCallStatus", QStringLiteral("Calling"));
    lblCallStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCallStatusRight = callFormLabel(frmWindow, "lblCallStatusRight");
    // Starts at 00:00; the controller hides the time until the call is established.
    lblCallTime = callFormLabel(frmWindow, "lblCallTime", QStringLiteral("00:00"));
    lblCallTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusRow->addWidget(lblCallStatusLeft);
    statusRow->addWidget(lblCallStatus);
    statusRow->addWidget(lblCallTime);
    statusRow->addWidget(lblCallStatusRight);
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    // Message frame.
    frmBuyCredit = new QFrame(frmWindow);
    frmBuyCredit->setObjectName(QStringLiteral("frmBuyCredit"));
    hlayBuyCredit = new QVBoxLayout(frmBuyCredit);
    hlayBuyCredit->setObjectName(QStringLiteral("hlayBuyCredit"));
    hlayBuyCredit->setSpacing(0);
    hlayBuyCredit->setContentsMargins(0, 0, 0, 0);
    // Rich text lets the message carry a link; the controller opens audio settings for the
    // #audiosettings link and the purchase flow for any other link.
    lblErrorMessage = callFormLabel(frmBuyCredit, "lblErrorMessage");
    // The width stays just under the dialog's 285 pixels, so a long message wraps instead of
    // widening the fixed window.
    lblErrorMessage->setMaximumWidth(280);
    lblErrorMessage->setAlignment(Qt::AlignCenter);
    lblErrorMessage->setWordWrap(true);
    lblErrorMessage->setTextFormat(Qt::RichText);
    // Across the frame's width (the text centred in it), so that the layout
    // gives a wrapped message the height of all its lines.
    hlayBuyCredit->addWidget(lblErrorMessage);
    // Details and Close sit centred under the message; the controller shows this frame only in
    // end-call mode, in place of the buttons and volumes.
    auto* messageButtons = new QHBoxLayout;
    messageButtons->addStretch(1);
    btnDetails = callFormButton(frmBuyCredit, "btnDetails", false);
    btnClose = callFormButton(frmBuyCredit, "btnClose", false);
    messageButtons->addWidget(btnDetails);
    messageButtons->addWidget(btnClose);
    messageButtons->addStretch(1);
    hlayBuyCredit->addLayout(messageButtons);
    column->addWidget(frmBuyCredit);

    // Call buttons.
    stkCallDirection = new QStackedWidget(frmWindow);
    stkCallDirection->setObjectName(QStringLiteral("stkCallDirection"));
    stkCallDirection->setMinimumHeight(30);
    // The pages are created without a parent, and addWidget on the stack reparents them, so the
    // stack owns and deletes them; page 0 holds hang-up, page 1 the accept and decline pair, and
    // the controller picks a page by widget, not by index.
    pagOutgoing = new QWidget;
    pagOutgoing->setObjectName(QStringLiteral("pagOutgoing"));
    auto* outgoingRow = new QHBoxLayout(pagOutgoing);
    outgoingRow->setContentsMargins(0, 0, 0, 0);
    btnHang = callFormButton(pagOutgoing, "btnHang", true);
    outgoingRow->addStretch(1);
    outgoingRow->addWidget(btnHang);
    outgoingRow->addStretch(1);
    pagIncomming = new QWidget;
    pagIncomming->setObjectName(QStringLiteral("pagIncomming"));
    auto* incomingRow = new QHBoxLayout(pagIncomming);
    incomingRow->setContentsMargins(0, 0, 0, 0);
    btnYes = callFormButton(pagIncomming, "btnYes", true);
    btnNo = callFormButton(pagIncomming, "btnNo", true);
    incomingRow->addStretch(1);
    incomingRow->addWidget(btnYes);
    incomingRow->addWidget(btnNo);
    incomingRow->addStretch(1);
    stkCallDirection->addWidget(pagOutgoing);
    stkCallDirection->addWidget(pagIncomming);
    stkCallDirection->setCurrentIndex(0);
    column->addWidget(stkCallDirection);

    // Volumes.
    frmVolumen = new QFrame(frmWindow);
    frmVolumen->setObjectName(QStringLiteral("frmVolumen"));
    hlayVolumen = new QHBoxLayout(frmVolumen);
    hlayVolumen->setObjectName(QStringLiteral("hlayVolumen"));
    hlayVolumen->setContentsMargins(6, 0, 6, 0);
    lblSpeakerLow = callFormLabel(frmVolumen, "lblSpeakerLow", QStringLiteral("SL"));
    sliderSpeakerVol = callFormSlider(frmVolumen, "sliderSpeakerVol");
    lblSpeakerHigh = callFormLabel(frmVolumen, "lblSpeakerHigh", QStringLiteral("SH"));
    lblMicLow = callFormLabel(frmVolumen, "lblMicLow", QStringLiteral("ML"));
    sliderMicrophoneVol = callFormSlider(frmVolumen, "sliderMicrophoneVol");
    lblMicHigh = callFormLabel(frmVolumen, "lblMicHigh", QStringLiteral("MH"));
    hlayVolumen->addWidget(lblSpeakerLow);
    hlayVolumen->addWidget(sliderSpeakerVol);
    hlayVolumen->addWidget(lblSpeakerHigh);
    // The stretch keeps the speaker group at the left edge and the microphone group at the right
    // edge.
    hlayVolumen->addStretch(1);
    hlayVolumen->addWidget(lblMicLow);
    hlayVolumen->addWidget(sliderMicrophoneVol);
    hlayVolumen->addWidget(lblMicHigh);
    column->addWidget(frmVolumen);

    retranslateUi(dialog);
}

// Sets the translatable texts under the SimpleCallDialogClass context, which keeps them apart from
// the controller's own context; the rate and free-call labels are emptied here and get their text
// from the controller.
void Ui_SimpleCallDialogClass::retranslateUi(QDialog* dialog)
{
    const char* const context = "SimpleCallDialogClass";
    dialog->setWindowTitle(QCoreApplication::translate(context, "Calling"));
    lblIconHeader->setText(QString());
    lblCallRate->setText(QString());
    lblCallFree->setText(QString());
    labelIcon->setText(QString());
    lblErrorMessage->setText(
        QCoreApplication::translate(context, "You have no VelmoraOut credit. <a href=\"#buy\">Buy credit</a>"));
    btnDetails->setText(QCoreApplication::translate(context, "Details"));
    btnClose->setText(QCoreApplication::translate(context, "Close"));
    btnHang->setText(QCoreApplication::translate(context, "End call"));
    btnYes->setText(QCoreApplication::translate(context, "Accept"));
    btnNo->setText(QCoreApplication::translate(context, "Decline"));
}

// Qt::Window makes the dialog a top-level window of its own even with a parent, and
// WA_DeleteOnClose means every close destroys the dialog together with its QObject children, the
// controller among them.
SimpleCallDialog::SimpleCallDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Window);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    // Text from outside the program never meets rich text here.
    labelRecipientName->setTextFormat(Qt::PlainText);
    lblPhoneNumber->setTextFormat(Qt::PlainText);
    lblVelmoraOut->setTextFormat(Qt::PlainText);
    lblCallRate->setTextFormat(Qt::PlainText);
    // The platform hooks run after setupUi, once the form's widgets exist.
    Platform::getInstance()->setWindowShortcuts(this);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    avatarWidget->setCursor(Qt::ArrowCursor);
    LOG_ENTRY(MEMORY) << "SimpleCallDialog()";
}

SimpleCallDialog::~SimpleCallDialog()
{
    LOG_ENTRY(MEMORY) << "~SimpleCallDialog()";
}

// Going through close sends notifyTryToClose first, so the controller ends the call before the
// window is deleted.
void SimpleCallDialog::reject()
{
    close();
}

// With the default connection in the same thread the signal is handled at once, so the controller
// has already rejected or hung up the call when the close is accepted.
void SimpleCallDialog::closeEvent(QCloseEvent* event)
{
    Q_EMIT notifyTryToClose();
    // Not the dialog's own handling: it would reject, and rejecting closes.
    event->accept();
}

// The signal goes out first; QDialog's handler still runs afterwards, so normal focus handling is
// kept.
void SimpleCallDialog::focusInEvent(QFocusEvent* event)
{
    Q_EMIT notifyFocused();
    QDialog::focusInEvent(event);
}

void SimpleCallDialog::focusOutEvent(QFocusEvent* event)
{
    Q_EMIT notifyFocusedOut();
    QDialog::focusOutEvent(event);
}

// An activation and a focus-in can arrive for the same user action, so receivers may get
// notifyFocused twice in a row.
void SimpleCallDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Q_EMIT notifyFocused();
        else
            Q_EMIT notifyFocusedOut();
    }
    QDialog::changeEvent(event);
}

} // namespace desktop_ui
