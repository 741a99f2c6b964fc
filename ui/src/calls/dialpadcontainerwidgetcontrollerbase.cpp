/*
 * Drives the dial pad panel. The constructor parents the controller to the panel, and
 * connectSignals wires the buttons, keys, call status, number changes, paid-call mode and phone
 * book start to the slots below. Those slots edit the number entry, send DTMF events and update
 * the status line and the button states. Four Qt timers handle holding zero for "+", the delayed
 * rate lookup, the running call duration and hiding the status line; their ids live in fields and
 * their intervals come from a value shared across the file. A file-wide Outside value, where its
 * functions are set, replaces the main window, call, DTMF and phone book lookups.
 */
#include "ui/calls/dialpadcontainerwidgetcontrollerbase.h"

#include "calling/callmanager.h"
#include "logging/logmanager.h"
#include "phonebook/phonebookmanager.h"
#include "settings/settingsmanager.h"
#include "ui/calls/callmanagerinstance.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/hideablepopupcombobox.h"
#include "ui/toolkit/validator.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "velmora_out/velmoraoutmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalMapper>
#include <QStyle>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

// Shared by every controller in the process; setIntervals affects only timers started after it,
// since a running timer keeps its interval.
DialPadContainerWidgetControllerBase::Intervals g_dialPadIntervals;
// An empty function means the real singleton is used; each hook is checked on its own, so setting
// only some of them overrides only those calls.
DialPadContainerWidgetControllerBase::Outside g_dialPadOutside;

// Looks the text up in the CallWindowClass translation context, so these status strings share
// translations with the call window.
QString dialPadCallText(const char* text)
{
    return QCoreApplication::translate("CallWindowClass", text);
}

// Setting the application style again makes Qt re-evaluate style-sheet selectors on dynamic
// properties such as "style" and "Hover", which setProperty alone does not do.
void reapplyDialPadStyle(QWidget* widget)
{
    widget->setStyle(QApplication::style());
}

} // namespace

void DialPadContainerWidgetControllerBase::setIntervals(const Intervals& intervals)
{
    g_dialPadIntervals = intervals;
}

DialPadContainerWidgetControllerBase::Intervals DialPadContainerWidgetControllerBase::intervals()
{
    return g_dialPadIntervals;
}

void DialPadContainerWidgetControllerBase::setOutside(Outside outside)
{
    g_dialPadOutside = std::move(outside);
}

void DialPadContainerWidgetControllerBase::resetOutside()
{
    // Restores the default, where every hook is empty and the real singletons answer.
    g_dialPadOutside = Outside();
}

DialPadContainerWidgetControllerBase::DialPadContainerWidgetControllerBase(DialPadContainerWidget* panel)
{
    LOG_ENTRY(MEMORY) << "DialPadContainerWidgetControllerBase()";
    // With a null panel the controller has no parent and m_widget stays null, so most slots then
    // log and return.
    if (!panel) {
        LOG_ENTRY(ERROR) << "DialPadContainerWidgetControllerBase: cannot control null widget";
        return;
    }
    m_widget = panel;
    // Goes with the panel, which the main container owns.
    setParent(panel);
    m_widget->pewPhone->setLoadCallHistory(true);
    // Order matters: signals are connected first, then velmoraOutChanged sets the info panel and
    // runs numberChanged, and the last calls leave the pad idle with the entry enabled, Call and
    // Save disabled, and * and # disabled until a call is established.
    connectSignals();
    velmoraOutChanged();
    setInCall(false);
    enableOnlyDTMFButtons(false);
    hideCallStatus();
    disableButtons(true);
}

DialPadContainerWidgetControllerBase::~DialPadContainerWidgetControllerBase()
{
    LOG_ENTRY(MEMORY) << "~DialPadContainerWidgetControllerBase()";
    // The request is held through a shared pointer, so its connection to this controller is cut
    // before the pointer is released.
    if (m_rateRequest)
        disconnect(m_rateRequest.get(), nullptr, this, nullptr);
    m_rateRequest.reset();
}

void DialPadContainerWidgetControllerBase::connectSignals()
{
    // The mapper turns each digit button's click into numberPressed with its digit; buttons 1 to 9
    // map to index + 1, so btn5 at index 4 maps to 5.
    auto* mapper = new QSignalMapper(this);
    const QList<QPushButton*> digits{m_widget->btn1, m_widget->btn2, m_widget->btn3, m_widget->btn4, m_widget->btn5,
                                     m_widget->btn6, m_widget->btn7, m_widget->btn8, m_widget->btn9};
    for (int index = 0; index < digits.size(); ++index) {
        mapper->setMapping(digits.at(index), index + 1);
        connect(digits.at(index), &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    }
    mapper->setMapping(m_widget->btn0, 0);
    connect(mapper, &QSignalMapper::mappedInt, this, &DialPadContainerWidgetControllerBase::numberPressed);
    // Zero is handled by its press and release rather than by a click, so holding it can produce
    // "+".
    connect(m_widget->btn0, &QPushButton::pressed, this, &DialPadContainerWidgetControllerBase::onZeroPressed);
    connect(m_widget->btn0, &QPushButton::released, this, &DialPadContainerWidgetControllerBase::onZeroReleased);

    connect(m_widget->btnStar, &QPushButton::clicked, this, &DialPadContainerWidgetControllerBase::starPressed);
    connect(m_widget->btnNumberSign, &QPushButton::clicked, this,
            &DialPadContainerWidgetControllerBase::numberSignPressed);
    connect(m_widget->btnCall, &QPushButton::clicked, this, &DialPadContainerWidgetControllerBase::callPressed);
    connect(m_widget->btnContactAdd, &QPushButton::clicked, this, &DialPadContainerWidgetControllerBase::savePressed);
    connect(m_widget->btnClear, &QPushButton::clicked, this,
            qOverload<>(&DialPadContainerWidgetControllerBase::clearNumber));
    connect(m_widget->btnClose, &QPushButton::clicked, this, &DialPadContainerWidgetControllerBase::onInfoClose);

    // These three buttons get the Hover property from eventFilter on mouse enter and leave.
    for (QPushButton* button : {m_widget->btnClear, m_widget->btnCall, m_widget->btnContactAdd})
        button->installEventFilter(this);

    // Keys pressed on the panel arrive here; connectKeyPressSignals adds the keys pressed
    // elsewhere in the main window.
    connect(m_widget, &DialPadContainerWidget::notifyKeyPress, this,
            &DialPadContainerWidgetControllerBase::keyPressEvent);
    connect(CallWindowManager::getInstance(), &CallWindowManager::notifyCallStatusUpdated, this,
            &DialPadContainerWidgetControllerBase::onCallStatusUpdated);
    connect(m_widget->pewPhone, &PhoneNumberEntryWidget::numberChanged, this,
            &DialPadContainerWidgetControllerBase::numberChanged);
    connect(VelmoraOutHelper::getInstance(), &VelmoraOutHelper::velmoraOutChanged, this,
            &DialPadContainerWidgetControllerBase::velmoraOutChanged);
    connect(phonebook::PhonebookManager::getInstance(), &phonebook::PhonebookManager::notifyStartupSuccess, this,
            &DialPadContainerWidgetControllerBase::onPhonebookManagerStarted);
}

void DialPadContainerWidgetControllerBase::connectKeyPressSignals()
{
    auto* mainWindow = MainWindowController::getInstance();
    if (!mainWindow) {
        LOG_ENTRY(ERROR) << "connectKeyPressSignals: no main window";
        return;
    }
    // Qt::UniqueConnection lets this be called more than once without handling each key twice.
    connect(mainWindow, &MainWindowController::notifyKeyPressedOnMainWindow, this,
            &DialPadContainerWidgetControllerBase::keyPressEvent, Qt::UniqueConnection);
}

void DialPadContainerWidgetControllerBase::sendDtmf(int code)
{
    // The code is cast straight to the enum, so digit d goes out as DTMFEvent value d, and star
    // and pound pass enum values directly.
    const auto event = static_cast<calling::CallBase::DTMFEvent>(code);
    // A set hook replaces the call manager entirely; with neither a hook nor a manager, the event
    // is dropped.
    if (g_dialPadOutside.sendDtmf) {
        g_dialPadOutside.sendDtmf(event);
        return;
    }
    if (calling::CallManager* manager = CallManagerInstance::get())
        manager->SendDTMFEvent(event);
}

bool DialPadContainerWidgetControllerBase::phonebookAvailable() const
{
    if (g_dialPadOutside.phonebookAvailable)
        return g_dialPadOutside.phonebookAvailable();
    return phonebook::PhonebookManager::getInstance()->isStarted();
}

void DialPadContainerWidgetControllerBase::killTimerField(int& id)
{
    // Zero means no timer, matching QObject::startTimer, which returns 0 on failure; clearing the
    // field keeps timerEvent from matching an old id.
    if (id) {
        killTimer(id);
        id = 0;
    }
}

void DialPadContainerWidgetControllerBase::phoneNumberAdd(const QString& text)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "phoneNumberAdd: widget is null";
        return;
    }
    // Always appends at the end of the number, whatever the entry's cursor position, and refocuses
    // the entry so typing continues there.
    m_widget->pewPhone->setNumber(m_widget->pewPhone->getNumber() + text);
    m_widget->pewPhone->setFocus();
}

void DialPadContainerWidgetControllerBase::numberPressed(int digit)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "numberPressed: widget is null";
        return;
    }
    // Outside a call, digits extend the number; during a call, only the DTMF event goes out. Zero
    // is skipped here because onZeroPressed appends its own "0" after calling this.
    if (!m_inCall && digit != 0)
        phoneNumberAdd(QString::number(digit));
    if (digit >= 0 && digit <= 9)
        sendDtmf(digit);
}

void DialPadContainerWidgetControllerBase::onZeroPressed()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "onZeroPressed: widget is null";
        return;
    }
    // During a call zero is only a tone; holding for "+" applies only while dialing.
    if (m_inCall) {
        numberPressed(0);
        return;
    }
    // Restarting from scratch keeps at most one hold timer running.
    killTimerField(m_zeroKeyTimer);
    // Holding turns zero into "+" only with the cursor at the start and no "+" in the number;
    // otherwise zero is typed at once. Example: on an empty entry the timer starts, releasing
    // before zeroKey (1000 ms by default) types "0", and holding past it prepends "+".
    if (m_widget->pewPhone->getCursorPosition() == 0
        && !m_widget->pewPhone->getSelectedNumber().contains(QLatin1Char('+'))) {
        m_zeroKeyTimer = startTimer(g_dialPadIntervals.zeroKey);
        return;
    }
    numberPressed(0);
    phoneNumberAdd(QStringLiteral("0"));
}

void DialPadContainerWidgetControllerBase::onZeroReleased()
{
    // With no timer running, either the press already typed zero or the timer fired and inserted
    // "+", so the release adds nothing.
    if (!m_zeroKeyTimer)
        return;
    killTimerField(m_zeroKeyTimer);
    phoneNumberAdd(QStringLiteral("0"));
}

void DialPadContainerWidgetControllerBase::starPressed()
{
    // Star and pound send a tone in and out of a call but never edit the number.
    sendDtmf(calling::CallBase::DTMFStar);
    if (m_widget)
        m_widget->pewPhone->setFocus();
}

void DialPadContainerWidgetControllerBase::numberSignPressed()
{
    sendDtmf(calling::CallBase::DTMFPound);
    if (m_widget)
        m_widget->pewPhone->setFocus();
}

void DialPadContainerWidgetControllerBase::backPressed()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "backPressed: widget is null";
        return;
    }
    QString number = m_widget->pewPhone->getNumber();
    if (number.isEmpty())
        return;
    // Removes the last character, not the one before the cursor.
    number.chop(1);
    m_widget->pewPhone->setNumber(number);
}

void DialPadContainerWidgetControllerBase::clearNumber()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "clearNumber: widget is null";
        return;
    }
    // Passes whether the entry holds anything, so an empty entry is cleared with false.
    m_widget->pewPhone->clearNumber(!m_widget->pewPhone->isEmpty());
    m_widget->pewPhone->setFocus();
}

void DialPadContainerWidgetControllerBase::keyPressEvent(QKeyEvent* event)
{
    if (!event || !m_widget)
        return;
    // The view comes from the Outside hook when set, else from the main window, and is -1 when
    // neither exists, which the check below rejects.
    const int view = g_dialPadOutside.currentView
                         ? g_dialPadOutside.currentView()
                         : (MainWindowController::getInstance()
                                ? static_cast<int>(MainWindowController::getInstance()->getCurrentView())
                                : -1);
    // Keys count only in view 2, as the Outside comment states; in any other view the key is
    // ignored.
    if (view != 2)
        return;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Digits are accepted with no modifier or only the keypad flag, so Ctrl+1 is ignored. Unlike
    // the button, keyboard zero appends at once, with no hold for "+".
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)) {
        const int digit = key - Qt::Key_0;
        if (!m_inCall)
            phoneNumberAdd(QString::number(digit));
        sendDtmf(digit);
        return;
    }
    // During a call only digits matter, so plus, backspace and Enter cannot edit the number or
    // start another call.
    if (m_inCall)
        return;
    if (key == Qt::Key_Plus)
        phoneNumberAdd(QStringLiteral("+"));
    else if (key == Qt::Key_Backspace)
        backPressed();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        callPressed();
}

void DialPadContainerWidgetControllerBase::numberChanged()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "numberChanged: widget is null";
        return;
    }
    hideCallStatus();
    // Any edit hides the old status and recomputes Call, Clear and Save from whether the entry is
    // empty.
    disableButtons(m_widget->pewPhone->isEmpty());
    if (!VelmoraOutHelper::getInstance()->isVelmoraOut())
        return;
    const QString number = m_widget->pewPhone->getSelectedNumber();
    const Validator validator;
    // A valid paid-call number restarts the rateLookup timer (500 ms by default), so fast typing
    // makes one lookup after the pause. While a request is outstanding no timer starts;
    // onCallRateResponse calls this again if the number changed meanwhile.
    if (validator.validateVelmoraOutPhoneNumber(number) && !m_rateRequest) {
        killTimerField(m_rateTimer);
        m_rateTimer = startTimer(g_dialPadIntervals.rateLookup);
        return;
    }
    m_widget->lblCallRate->setText(QStringLiteral(" "));
    killTimerField(m_rateTimer);
    // An invalid partial number shows an error, but an empty one does not; a number that passes
    // this part check but fails the full check only blanks the rate.
    if (!validator.validatePhoneNumberPart(number) && !number.isEmpty())
        showStatusMessage(dialPadCallText("Invalid phone number"), true);
}

void DialPadContainerWidgetControllerBase::onCallRateResponse(velmora_out::VelmoraOutResponseCodes)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "onCallRateResponse: widget is null";
        return;
    }
    QString currency;
    double amount = 0;
    if (m_rateRequest) {
        currency = m_rateRequest->getCurrency();
        // The amount arrives in hundredths, so 250 shows as 2.50 after the currency; the response
        // code itself is not read.
        amount = m_rateRequest->getAmount() / 100.0;
    }
    // An empty currency, as when no request is held, blanks the rate line.
    if (!currency.isEmpty()) {
        m_widget->lblCallRate->setText(QCoreApplication::translate("CreditFormat", "Rate/minute %1 %2")
                                           .arg(currency, QString::number(amount, 'f', 2)));
    } else {
        m_widget->lblCallRate->setText(QStringLiteral(" "));
    }
    bool stale = false;
    // stale is true when the number changed while the lookup ran; the request is released before
    // numberChanged runs, because numberChanged refuses to start a lookup while m_rateRequest is
    // set.
    if (m_rateRequest) {
        stale = m_rateRequest->getNumber() != m_widget->pewPhone->getSelectedNumber();
        disconnect(m_rateRequest.get(), &velmora_out::VelmoraOutRequestBase::notifyResponseArrived, nullptr, nullptr);
        m_rateRequest.reset();
    }
    if (stale)
        numberChanged();
}

void DialPadContainerWidgetControllerBase::callPressed()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "callPressed: widget is null";
        return;
    }
    // Only the paid-call mode validates the number here; otherwise the selected number goes
    // straight to the call start.
    const QString number = m_widget->pewPhone->getSelectedNumber();
    if (VelmoraOutHelper::getInstance()->isVelmoraOut() && !Validator().validateVelmoraOutPhoneNumber(number)) {
        showStatusMessage(dialPadCallText("Invalid phone number"), true);
        return;
    }
    const bool started = g_dialPadOutside.startSipCall
                             ? g_dialPadOutside.startSipCall(number, QString())
                             : CallWindowManager::getInstance()->startSipCall(number, QString());
    // The entry is locked only when the start succeeded; later state changes arrive through
    // onCallStatusUpdated.
    if (started)
        setInCall(true);
}

void DialPadContainerWidgetControllerBase::savePressed()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "savePressed: widget is null";
        return;
    }
    OpenWindowsController::getInstance()->OpenAddPhonebookEntry(m_widget->pewPhone->getSelectedNumber());
}

void DialPadContainerWidgetControllerBase::onCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "onCallStatusUpdated: widget is null";
        return;
    }
    if (!call) {
        LOG_ENTRY(ERROR) << "call is null";
        return;
    }
    // The state, start time and direction are cached so that the elapsed timer can redraw the
    // status later without holding the call.
    m_callState = call->getCallState();
    m_initiated = call->getInitiatedDateTime();
    m_incoming = call->isIncomingCall();
    // Only reason 1 goes through updateCallStatus; any other reason shows "Call failed" for
    // statusHide milliseconds, after which timerEvent hides it and unlocks the entry.
    if (reason == 1) {
        updateCallStatus();
    } else {
        showStatusMessage(dialPadCallText("Call failed"), true);
        // The running duration would otherwise overwrite the failure at its
        // next tick and push the hiding back.
        killTimerField(m_elapsedTimer);
        killTimerField(m_statusHideTimer);
        m_statusHideTimer = startTimer(g_dialPadIntervals.statusHide);
        enableOnlyDTMFButtons(false);
    }
    // Refreshes the entry's call history after every update, failed or not.
    m_widget->pewPhone->updateCallHistory();
}

void DialPadContainerWidgetControllerBase::updateCallStatus()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "updateCallStatus: widget is null";
        return;
    }
    QString text = CallWindowManager::getStatusMessage(m_callState);
    switch (m_callState) {
    case calling::CallBase::OutgoingSetup:
        // Dialing cancels a pending hide left from an earlier call, so the new status stays on
        // screen.
        killTimerField(m_statusHideTimer);
        setInCall(true);
        break;
    // Voicemail shows the plain status text and leaves timers and buttons as they are.
    case calling::CallBase::OutgoingVoicemail:
        break;
    case calling::CallBase::Ringing:
        if (m_incoming)
            text = dialPadCallText("Incoming call");
        setInCall(true);
        break;
    case calling::CallBase::Established:
        // Each elapsed tick comes back through this case, restarting the timer and appending the
        // new duration in brackets to the status text.
        killTimerField(m_elapsedTimer);
        m_elapsedTimer = startTimer(g_dialPadIntervals.elapsedTime);
        text += QStringLiteral(" (") + CallWindowManager::toElapsedTimeString(m_initiated) + QLatin1Char(')');
        enableOnlyDTMFButtons(true);
        break;
    case calling::CallBase::Released:
        // The final duration stays on screen until statusHide fires, which hides the line and
        // calls setInCall(false).
        killTimerField(m_statusHideTimer);
        m_statusHideTimer = startTimer(g_dialPadIntervals.statusHide);
        killTimerField(m_elapsedTimer);
        text += QStringLiteral(" (") + CallWindowManager::toElapsedTimeString(m_initiated) + QLatin1Char(')');
        enableOnlyDTMFButtons(false);
        break;
    }
    showStatusMessage(text, false);
}

void DialPadContainerWidgetControllerBase::timerEvent(QTimerEvent* event)
{
    if (!event || !m_widget) {
        LOG_ENTRY(ERROR) << "timerEvent: event or widget is null";
        return;
    }
    // Each id field is compared in turn; startTimer repeats, so the one-shot timers are killed in
    // their own branch.
    const int id = event->timerId();
    if (id == m_zeroKeyTimer) {
        // Zero was held past zeroKey, so "+" goes in front of whatever the number holds.
        killTimerField(m_zeroKeyTimer);
        QString number = m_widget->pewPhone->getNumber();
        number.insert(0, QLatin1Char('+'));
        m_widget->pewPhone->setNumber(number);
    } else if (id == m_rateTimer) {
        killTimerField(m_rateTimer);
        const QString number = m_widget->pewPhone->getSelectedNumber();
        // The number is read again when the timer fires, so the lookup uses the text as it stands
        // after the pause; a null request leaves nothing to wait for.
        m_rateRequest = velmora_out::VelmoraOutManager::getInstance()->requestCallRate(number);
        if (m_rateRequest) {
            connect(m_rateRequest.get(), &velmora_out::VelmoraOutRequestBase::notifyResponseArrived, this,
                    &DialPadContainerWidgetControllerBase::onCallRateResponse);
        }
    } else if (id == m_elapsedTimer) {
        // This timer repeats, and updateCallStatus restarts it in the Established case.
        updateCallStatus();
    } else if (id == m_statusHideTimer) {
        killTimerField(m_statusHideTimer);
        hideCallStatus();
        setInCall(false);
    } else {
        // Ids not owned by this controller go to QObject.
        QObject::timerEvent(event);
    }
}

void DialPadContainerWidgetControllerBase::setInCall(bool inCall)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "setInCall: widget is null";
        return;
    }
    m_inCall = inCall;
    // In a call the buttons stay disabled even with a number; leaving a call enables them again
    // only if the entry holds one.
    disableButtons(inCall || m_widget->pewPhone->isEmpty());
    m_widget->pewPhone->setEnabled(!inCall);
}

void DialPadContainerWidgetControllerBase::disableButtons(bool disable)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "disableButtons: widget is null";
        return;
    }
    m_widget->btnCall->setEnabled(!disable);
    // Clear stays usable while a selected number is shown, even when the other buttons are
    // disabled, such as during a call.
    m_widget->btnClear->setEnabled(!disable || !m_widget->pewPhone->getSelectedNumber().isEmpty());
    // Save also needs the phone book, checked through the hook or PhonebookManager;
    // onPhonebookManagerStarted enables it once the manager starts.
    m_widget->btnContactAdd->setEnabled(!disable && phonebookAvailable());
}

void DialPadContainerWidgetControllerBase::onPhonebookManagerStarted()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "onPhonebookManagerStarted: widget is null";
        return;
    }
    m_widget->btnContactAdd->setEnabled(!m_widget->pewPhone->isEmpty());
}

void DialPadContainerWidgetControllerBase::enableOnlyDTMFButtons(bool enable)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "enableOnlyDTMFButtons: widget is null";
        return;
    }
    // Only * and # are toggled; the digit buttons stay enabled, since they both type and send
    // tones.
    m_widget->btnStar->setEnabled(enable);
    m_widget->btnNumberSign->setEnabled(enable);
}

void DialPadContainerWidgetControllerBase::showStatusMessage(const QString& text, bool error)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "showStatusMessage: widget is null";
        return;
    }
    // The "style" property selects a style-sheet rule, which takes effect only once the style is
    // reapplied below.
    m_widget->lblCallStatus->setProperty("style", error ? QStringLiteral("error") : QStringLiteral("message"));
    reapplyDialPadStyle(m_widget->lblCallStatus);
    m_widget->lblCallStatus->setText(text);
}

void DialPadContainerWidgetControllerBase::hideCallStatus()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "hideCallStatus: widget is null";
        return;
    }
    // The line is hidden through the "hided" style value rather than setVisible, so its text stays
    // until it is replaced.
    m_widget->lblCallStatus->setProperty("style", QStringLiteral("hided"));
    reapplyDialPadStyle(m_widget->lblCallStatus);
}

void DialPadContainerWidgetControllerBase::velmoraOutChanged()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "velmoraOutChanged: widget is null";
        return;
    }
    auto* helper = VelmoraOutHelper::getInstance();
    if (helper->isVelmoraOut()) {
        const QVariant show = settings::SettingsManager::getApplicationSetting(settings::VelmoraOutInformation);
        // An invalid setting leaves the panel as it was; a valid one shows it only to people who
        // are not already paid-call users.
        if (show.isValid())
            m_widget->frmInfo->setVisible(show.toBool() && !helper->isVelmoraOutUser());
    } else {
        m_widget->frmInfo->hide();
        m_widget->lblCallRate->setText(QStringLiteral(" "));
    }
    // Runs the validation and the rate lookup again for the current number under the new mode.
    numberChanged();
}

void DialPadContainerWidgetControllerBase::onInfoClose()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "onInfoClose: widget is null";
        return;
    }
    // Stored as false so the panel stays hidden through later mode changes as well.
    settings::SettingsManager::setApplicationSetting(settings::VelmoraOutInformation, QVariant(false));
    m_widget->frmInfo->hide();
}

bool DialPadContainerWidgetControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        auto* button = qobject_cast<QWidget*>(watched);
        // Disabled buttons are left alone, so a button disabled while hovered keeps its last Hover
        // value.
        if (button && button->isEnabled()) {
            button->setProperty("Hover", event->type() == QEvent::Enter);
            reapplyDialPadStyle(button);
        }
    }
    // Never consumes the event, so the buttons still get their normal enter and leave handling.
    return QObject::eventFilter(watched, event);
}

} // namespace desktop_ui
