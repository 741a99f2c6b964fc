/*
 * Drives a SimpleCallDialog for one call at a time. setCall binds the call, hooks its signals (and
 * for roster calls those of the contact and avatar) and fills the window; from then on the call's
 * signals redraw it through updateCallInterface and onCallReleased. initialize sets up the volume
 * sliders, the button connections and the gateway watch; without it the buttons do nothing. Two
 * timers run through timerEvent: m_callTimer refreshes the elapsed time while the call is
 * established, and m_closeTimer closes the window after a release. The flags m_userActed,
 * m_userHungUp, m_sawVoicemail and m_wasEstablished record what happened, so the release handler
 * can pick its message.
 */
#include "ui/calls/simplecalldialogcontrollerbase.h"

#include "calling/callmanager.h"
#include "gateway_manager/sipgateway.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/calls/callmanagerinstance.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/simplecalldialog.h"
#include "ui/linux/platform.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/velmoraouthelper.h"
#include "velmora_out/velmoraoutmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

// The controller's texts are translated under this context, apart from the form's own
// SimpleCallDialogClass context.
const char* const kCallDialogContext = "CallWindowClass";

QString dialogText(const char* text)
{
    return QCoreApplication::translate(kCallDialogContext, text);
}

// One release message: the status title, the body text for the message frame, and whether the
// Details button may show, which also needs a non-empty description.
struct CallReleaseRow {
    QString title;
    QString text;
    bool details;
};

// Replaces the plain row for a reason when the release description contains the code text.
struct CallSpecialReleaseRow {
    int reason;
    QString code;
    CallReleaseRow row;
};

// Wraps a sentence and a #buy link in rich text; style becomes the CSS rule for the link, and
// clicking the #buy anchor reaches onMessageLinkActivated, which opens the purchase flow.
QString callCreditMessage(const QString& style, const QString& sentence, const QString& link)
{
    return QStringLiteral("<html><style>a { ") + style + QStringLiteral(" }</style>") + sentence +
           QStringLiteral(" <a href=\"#buy\">") + link + QStringLiteral("</a></html>");
}

// A description from the other side, fit for one log line.
QString loggableReleaseDescription(const QString& description)
{
    // Control characters become escapes, so a description of A, newline, B logs as A\x0aB; a
    // 350-character description logs its first 300 characters followed by "...".
    QString text;
    for (const QChar c : description.left(300)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    if (description.size() > 300)
        text += QStringLiteral("...");
    return text;
}

// Returns the data for the SIP gateway's current type, or null when the helper has no gateway or
// the gateway is not a SipGateway.
std::shared_ptr<gateway_manager::SipGateway::SipGatewayData> currentCallSipProvider()
{
    auto sip = std::dynamic_pointer_cast<gateway_manager::SipGateway>(VelmoraOutHelper::getInstance()->getSipGateway());
    if (!sip)
        return nullptr;
    return sip->getGatewayData(sip->getCurrentType());
}

} // namespace

// The view becomes the QObject parent, so deleting the window, which happens on every close, also
// deletes the controller.
SimpleCallDialogControllerBase::SimpleCallDialogControllerBase(SimpleCallDialog* view)
    : QObject(view)
    , m_view(view)
{
    LOG_ENTRY(MEMORY) << "SimpleCallDialogControllerBase";
}

SimpleCallDialogControllerBase::~SimpleCallDialogControllerBase()
{
    LOG_ENTRY(MEMORY) << "~SimpleCallDialogControllerBase";
    Q_EMIT notifyControllerDestroyed();
}

// The sliders get their values before their connections can fire; the gateway connection is made
// only when a gateway exists, so a session without one never redraws on gateway changes.
void SimpleCallDialogControllerBase::initialize()
{
    setupSoundSliders();
    connectUiSignals();
    if (auto gateway = VelmoraOutHelper::getInstance()->getSipGateway())
        connect(gateway.get(), &gateway_manager::Gateway::notifyUpdateState, this,
                &SimpleCallDialogControllerBase::onSIPGatewayChange);
}

void SimpleCallDialogControllerBase::setupSoundSliders()
{
    if (!m_view)
        return;
    // With tracking off, valueChanged fires when the user releases the slider, or when a key moves
    // it, so the device volume is written once per drag rather than at every pixel.
    m_view->sliderSpeakerVol->setTracking(false);
    m_view->sliderMicrophoneVol->setTracking(false);
    connect(m_view->sliderSpeakerVol, &QSlider::valueChanged, this,
            &SimpleCallDialogControllerBase::onSliderSpeakerVolChanged);
    connect(m_view->sliderMicrophoneVol, &QSlider::valueChanged, this,
            &SimpleCallDialogControllerBase::onSliderMicrophoneVolChanged);
    // With no sound devices, both sliders stay disabled at their default value.
    const CallWindowManager::SoundDevices devices = CallWindowManager::soundDevices();
    if (!devices.exists()) {
        m_view->sliderSpeakerVol->setEnabled(false);
        m_view->sliderMicrophoneVol->setEnabled(false);
        return;
    }
    // The blockers keep the setValue calls below from reaching the handlers, which would write the
    // same volumes back to the devices; they release when the function returns.
    const QSignalBlocker speakerBlock(m_view->sliderSpeakerVol);
    const QSignalBlocker microphoneBlock(m_view->sliderMicrophoneVol);
    // Index 1 fills the speaker slider and index 0 the microphone slider, the same indices the
    // handlers write with.
    const int speaker = devices.volume(1);
    const int microphone = devices.volume(0);
    m_view->sliderSpeakerVol->setValue(speaker);
    m_view->sliderMicrophoneVol->setValue(microphone);
    LOG_ENTRY(DEBUG) << "SimpleCallDialogControllerBase:: Speaker Volume: " << speaker;
    LOG_ENTRY(DEBUG) << "SimpleCallDialogControllerBase:: Mic Volume: " << microphone;
}

void SimpleCallDialogControllerBase::connectUiSignals()
{
    if (!m_view)
        return;
    // Decline goes to onCallHanged, which rejects the call, while End call goes to onHang, which
    // hangs it up.
    connect(m_view, &SimpleCallDialog::notifyTryToClose, this, &SimpleCallDialogControllerBase::onTryToClose);
    connect(m_view->btnYes, &QPushButton::clicked, this, &SimpleCallDialogControllerBase::onCallAccepted);
    connect(m_view->btnNo, &QPushButton::clicked, this, &SimpleCallDialogControllerBase::onCallHanged);
    connect(m_view->btnHang, &QPushButton::clicked, this, &SimpleCallDialogControllerBase::onHang);
    connect(m_view->lblErrorMessage, &QLabel::linkActivated, this,
            &SimpleCallDialogControllerBase::onMessageLinkActivated);
    connect(m_view->btnClose, &QPushButton::clicked, this, &SimpleCallDialogControllerBase::closeThisWindow);
    connect(m_view->btnDetails, &QPushButton::clicked, this, &SimpleCallDialogControllerBase::errorDetails);
}

// Runs only after m_call has been replaced. Answered and alerted simply redraw the window; a
// release goes to the release handler.
void SimpleCallDialogControllerBase::connectCallSignals()
{
    if (!m_call)
        return;
    connect(m_call.get(), &calling::CallBase::notifyCallAnswered, this,
            &SimpleCallDialogControllerBase::updateCallInterface);
    connect(m_call.get(), &calling::CallBase::notifyCallAlerted, this,
            &SimpleCallDialogControllerBase::updateCallInterface);
    connect(m_call.get(), &calling::CallBase::notifyCallReleased, this,
            &SimpleCallDialogControllerBase::onCallReleased);
    connect(m_call.get(), &calling::CallBase::notifyCallQualityChanged, this,
            &SimpleCallDialogControllerBase::onCallQualityChanged);
    // An unanswered call sent on to voicemail has no signal of its own: its
    // state change says it.
    connect(m_call.get(), &calling::CallBase::notifyCallStatusUpdated, this,
            [this](calling::CallBase::CallState state, int) {
                if (state == calling::CallBase::OutgoingVoicemail)
                    updateCallInterface();
            });
    // Only roster calls follow their contact: name and presence changes redraw the header, and the
    // avatar is remembered so disconnectCallSignals can detach from it later.
    if (!m_call->isRosterCall())
        return;
    m_connectedContact = m_call->getContact();
    if (!m_connectedContact)
        return;
    connect(m_connectedContact.get(), &shared::ContactBase::notifyNameUpdated, this,
            &SimpleCallDialogControllerBase::onContactUpdated);
    connect(m_connectedContact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
            &SimpleCallDialogControllerBase::onContactUpdated);
    if (auto avatar = m_connectedContact->getAvatar()) {
        m_connectedAvatar = avatar.get();
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &SimpleCallDialogControllerBase::onAvatarChanged);
    }
}

// Removes every connection from the old call, contact and avatar to this controller, the voicemail
// lambda included, so a replaced call can no longer drive the window.
void SimpleCallDialogControllerBase::disconnectCallSignals()
{
    if (m_call)
        disconnect(m_call.get(), nullptr, this, nullptr);
    if (m_connectedContact)
        disconnect(m_connectedContact.get(), nullptr, this, nullptr);
    if (m_connectedAvatar)
        disconnect(m_connectedAvatar.data(), nullptr, this, nullptr);
    m_connectedContact.reset();
    m_connectedAvatar.clear();
}

// Refuses a null call, a call without a contact or a contact without an avatar, returning false
// and leaving the current call bound. On success it kills a pending close timer and clears the
// per-call flags before redrawing, so a timer left from the previous call cannot close the window
// on this one.
bool SimpleCallDialogControllerBase::setCall(std::shared_ptr<calling::CallBase> call)
{
    if (!call || !call->getContact() || !call->getContact()->getAvatar() || !m_view)
        return false;
    disconnectCallSignals();
    m_call = call;
    connectCallSignals();
    if (m_closeTimer) {
        killTimer(m_closeTimer);
        m_closeTimer = 0;
    }
    m_userHungUp = false;
    m_sawVoicemail = false;
    updateCallInterface();
    updateContactInterface();
    // Leaving end-call mode brings back the buttons and volumes and also shows the time, which the
    // last lines hide again unless the call is already established.
    setEndCallMode(false);
    // A call bound while already established keeps its running duration.
    const bool established = m_call->getCallState() == calling::CallBase::Established;
    m_wasEstablished = established;

    // A call off the roster names its carrier in the header. A paid-service contact asks for its
    // rate, detaching any earlier request first so only the latest answer lands; otherwise the
    // current SIP provider's name is shown, with Other shown as SIP.
    if (!m_call->isRosterCall()) {
        std::shared_ptr<shared::ContactBase> contact = m_call->getContact();
        if (contact->getIsVelmoraOutContact()) {
            m_view->lblVelmoraOut->setText(dialogText("VelmoraOut"));
            // The number is the domain part of the contact's id; a contact without an id asks for
            // the rate with an empty number.
            const QString number = contact->getJabberId() ? contact->getJabberId()->getDomain() : QString();
            if (m_rateRequest)
                disconnect(m_rateRequest.get(), nullptr, this, nullptr);
            m_rateRequest = velmora_out::VelmoraOutManager::getInstance()->requestCallRate(number);
            if (m_rateRequest)
                connect(m_rateRequest.get(), &velmora_out::VelmoraOutRequestBase::notifyResponseArrived, this,
                        &SimpleCallDialogControllerBase::onCallRateResponse);
        } else if (auto provider = currentCallSipProvider()) {
            m_view->lblVelmoraOut->setText(provider->name == QLatin1String("Other") ? QStringLiteral("SIP")
                                                                                     : provider->name);
        }
    }
    m_view->lblCallTime->setText(established ? CallWindowManager::toElapsedTimeString(m_call->getInitiatedDateTime())
                                             : QStringLiteral("00:00"));
    m_view->lblCallTime->setVisible(established);
    return true;
}

// A null call is not free. Example: a roster call is free even over SIP, while a SIP call to a
// number off the roster is paid.
bool SimpleCallDialogControllerBase::isFreeCall() const
{
    return m_call && (m_call->isRosterCall() || !m_call->isSipCall());
}

void SimpleCallDialogControllerBase::updateCallInterface()
{
    if (!m_call || !m_view) {
        LOG_ENTRY(ERROR) << "updateCallInterface" << ": Call does not exist!! Cannot continue.";
        return;
    }
    // A free call hides the paid-call frame and shows the free label and the presence icon; a paid
    // call does the reverse.
    if (isFreeCall()) {
        m_view->frmVelmoraOut->hide();
        setFreeCall(true);
        m_view->labelIcon->show();
    } else {
        m_view->frmVelmoraOut->show();
        setFreeCall(false);
        m_view->lblCallFree->hide();
        m_view->labelIcon->hide();
    }
    const calling::CallBase::CallState state = m_call->getCallState();
    // Accept and decline show only while an incoming call rings; every other state, including an
    // incoming call once it is answered, shows hang-up.
    const bool ringingIncoming = m_call->isIncomingCall() && state == calling::CallBase::Ringing;
    m_view->stkCallDirection->setCurrentWidget(ringingIncoming ? m_view->pagIncomming : m_view->pagOutgoing);
    m_view->btnHang->setEnabled(state != calling::CallBase::Released);
    m_view->lblCallStatus->setText(CallWindowManager::getStatusMessage(state));
    showlblStatus(state == calling::CallBase::Established);
    // Each redraw returns the status label to the message style and refreshes the title.
    setErrorStatus(false);
    setTitle();

    switch (state) {
    case calling::CallBase::OutgoingVoicemail:
        // Remembered so that a later release with 503 reads as voicemail being unavailable.
        m_sawVoicemail = true;
        m_view->lblCallTime->hide();
        break;
    case calling::CallBase::OutgoingSetup:
    case calling::CallBase::Ringing: m_view->lblCallTime->hide(); break;
    case calling::CallBase::Established:
        // The timer starts only once; later redraws in Established keep the same timer.
        if (!m_callTimer)
            m_callTimer = startTimer(CallWindowManager::callTimerInterval());
        m_view->lblCallTime->show();
        m_wasEstablished = true;
        break;
    case calling::CallBase::Released:
        // After a release, an outgoing call closes itself after a delay, and an incoming one only
        // if the user accepted or declined it; a missed incoming call stays open. The close timer
        // also starts only once.
        if ((!m_call->isIncomingCall() || m_userActed) && !m_closeTimer)
            m_closeTimer = startTimer(CallWindowManager::closeTimerInterval());
        if (m_callTimer) {
            killTimer(m_callTimer);
            m_callTimer = 0;
        }
        // The final time goes in brackets; a call that was never established shows (00:00).
        m_view->lblCallTime->setText(
            QStringLiteral("(") +
            (m_wasEstablished ? CallWindowManager::toElapsedTimeString(m_call->getInitiatedDateTime())
                              : QStringLiteral("00:00")) +
            QStringLiteral(")"));
        m_view->lblCallTime->show();
        m_view->btnDetails->hide();
        break;
    }
    // Listeners get reason 1 from every redraw; onCallReleased sends its own reason afterwards.
    Q_EMIT notifyCallStatusUpdated(m_call, 1);
}

void SimpleCallDialogControllerBase::updateCallTime()
{
    if (!m_call || !m_view) {
        LOG_ENTRY(ERROR) << "updateCallTime" << " -> call cannot be null!!";
        return;
    }
    const calling::CallBase::CallState state = m_call->getCallState();
    // Ringing and released calls keep the time already shown, so a late tick cannot overwrite the
    // bracketed final time.
    if (state == calling::CallBase::Released || state == calling::CallBase::Ringing)
        return;
    m_view->lblCallTime->setText(CallWindowManager::toElapsedTimeString(m_call->getInitiatedDateTime()));
}

void SimpleCallDialogControllerBase::timerEvent(QTimerEvent* event)
{
    // Ids are compared only while they are non-zero, so a cleared timer never matches; other
    // timers go to QObject.
    if (event->timerId() == m_callTimer && m_callTimer) {
        updateCallTime();
    } else if (event->timerId() == m_closeTimer && m_closeTimer) {
        // Killed before closing, so the close happens only once.
        killTimer(m_closeTimer);
        m_closeTimer = 0;
        closeCallWindow();
    } else {
        QObject::timerEvent(event);
    }
}

void SimpleCallDialogControllerBase::updateContactInterface()
{
    std::shared_ptr<shared::ContactBase> contact = m_call ? m_call->getContact() : nullptr;
    if (!contact || !m_view) {
        LOG_ENTRY(ERROR) << "updateContactInterface" << " -> Contact does not exist!! Cannot continue.";
        return;
    }
    QString name;
    QString network;
    // A conference shows a fixed name and the group icon. For other calls, network chooses the
    // logo or presence icon below: the gateway description in lower case for roster calls, the
    // paid service or SIP provider name for SIP calls, and a fixed network name otherwise.
    if (m_call->isConferenceCall()) {
        name = dialogText("Conference Call");
        network = QStringLiteral("velmora");
    } else {
        name = contact->getName();
        if (m_call->isRosterCall()) {
            network = contact->getGateway().getDescription().toLower();
        } else if (m_call->isSipCall()) {
            if (VelmoraOutHelper::getInstance()->isVelmoraOut())
                network = QStringLiteral("VelmoraOut");
            else if (auto provider = currentCallSipProvider())
                network = provider->name;
        } else {
            network = QStringLiteral("Velmora");
        }
        // Hidden first, then shown only for a call off the roster whose id domain differs from the
        // name and whose id type is 0, so a number equal to the name is not repeated.
        m_view->lblPhoneNumber->hide();
        if (!m_call->isRosterCall() && contact->getJabberId()) {
            const QString number = contact->getJabberId()->getDomain();
            if (number != name && int(contact->getJabberId()->getType()) == 0) {
                m_view->lblPhoneNumber->setText(number);
                m_view->lblPhoneNumber->show();
            }
        }
    }
    setTitle();
    // The name is elided to 200 pixels in the label's own font.
    m_view->labelRecipientName->setText(
        DisplayToolKit::getInstance()->elidedText(name, 200, m_view->labelRecipientName->font()));
    // A SIP call off the roster puts the gateway logo, scaled to 16 by 16 keeping its aspect, in
    // the header; a missing logo leaves the previous icon. Other calls get the network's presence
    // icon beside the name.
    if (!m_call->isRosterCall() && m_call->isSipCall()) {
        const QPixmap logo = ImageGenerator::getInstance()->GetCallGatewayPixmap(network);
        if (!logo.isNull())
            m_view->lblIconHeader->setPixmap(logo.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        m_view->labelIcon->setPixmap(ImageGenerator::getInstance()->GetPresencePixmap(network, QStringLiteral("chat")));
    }
    if (auto avatar = contact->getAvatar()) {
        // A roster avatar is asked to refresh, while the current data is drawn at once; a newer
        // picture arrives later through notifyAvatarDataChanged.
        if (m_call->isRosterCall())
            avatar->refresh();
        onAvatarChanged(avatar->getData());
    }
}

// The header is rebuilt from the call's own contact, not from the one passed in.
void SimpleCallDialogControllerBase::onContactUpdated(const shared::ContactBase& contact)
{
    if (contact.getShowValue() != 4)
        updateContactInterface();
}

// The byte array is ignored; the picture is read again from the call's contact, so the same slot
// serves the avatar signal and the direct call from updateContactInterface.
void SimpleCallDialogControllerBase::onAvatarChanged(QByteArray)
{
    if (!m_call || !m_view) {
        LOG_ENTRY(ERROR) << "CallingHeaderWidgetController::onAvatarChanged() -> call cannot be null!!";
        return;
    }
    if (m_call->isConferenceCall()) {
        m_view->avatarWidget->setPixmap(QPixmap(QStringLiteral(":/window-header-icons/groupcall-64.png")), QString());
    } else if (auto contact = m_call->getContact()) {
        if (auto avatar = contact->getAvatar()) {
            QPixmap picture;
            picture.loadFromData(avatar->getData());
            // A party without a picture of its own (or with one that does not
            // load) shows the default one rather than an empty frame.
            if (picture.isNull())
                picture = QPixmap(!m_call->isRosterCall() && m_call->isSipCall()
                                      ? QStringLiteral(":/avatars/default-avatar-phone-96.png")
                                      : QStringLiteral(":/avatars/default-avatar-96.png"));
            m_view->avatarWidget->setPixmap(picture, contact->getShowDescription());
        }
    }
    // repaint draws at once rather than waiting for the next event loop pass.
    m_view->avatarWidget->repaint();
}

// m_userActed is set before the null check, so a release after even a failed accept starts the
// close timer. A result of 1 redraws; any other value is passed on as the release reason, and
// values outside 0 to 9 become row 0.
void SimpleCallDialogControllerBase::onCallAccepted()
{
    m_userActed = true;
    if (!m_call) {
        LOG_ENTRY(ERROR) << "onCallAccepted" << " --> call is empty! this is wrong!";
        return;
    }
    const int result = m_call->acceptCall();
    if (result == 1)
        updateCallInterface();
    else
        onCallReleased(result, QString());
}

// Declining counts as the user acting, so the released incoming call then closes itself through
// the close timer.
void SimpleCallDialogControllerBase::onCallHanged()
{
    if (m_call)
        m_call->rejectCall();
    else
        LOG_ENTRY(ERROR) << "onCallHanged" << " --> call is null!!";
    m_userActed = true;
    updateCallInterface();
}

// The flag is set before hanging up, so a release signal raised during hangup already sees it and
// does not report no answer.
void SimpleCallDialogControllerBase::hangup()
{
    m_userHungUp = true;
    if (m_call)
        m_call->hangup();
    else
        LOG_ENTRY(ERROR) << "hangup" << " Cannot end call if its empty!";
}

void SimpleCallDialogControllerBase::onHang()
{
    if (!m_call || !m_view) {
        LOG_ENTRY(ERROR) << "CallingBottomWidgetController::onButtonHangupClicked() --> call cannot be null!!";
        return;
    }
    hangup();
    updateCallInterface();
}

void SimpleCallDialogControllerBase::onCallReleased(int reason, const QString& description)
{
    // While the helper reports the paid service, every release refreshes the cached account
    // balance.
    if (VelmoraOutHelper::getInstance()->isVelmoraOut())
        velmora_out::VelmoraOutManager::getInstance()->updateAccountBalanceCache(5, 5);

    // Indexed by reason 0 to 9; row 1 is empty, so a normal end shows no title or text. Both
    // tables are built once per process, at the first release, with the translations and the
    // m_linkStyle current at that moment.
    static const QList<CallReleaseRow> releaseRows = {
        {dialogText("Call failed"), dialogText("An unexpected error occurred"), true},
        {QString(), QString(), false},
        {dialogText("Call declined"), dialogText("The operator declined the call"), true},
        {dialogText("Busy"), dialogText("The number you dialed is busy"), false},
        {dialogText("Call failed"), dialogText("A connectivity error occurred"), true},
        {dialogText("Call failed"), dialogText("An unexpected error occurred"), true},
        {dialogText("Call failed"),
         dialogText("The operator does not support audio codecs that are compatible with Velmora"), true},
        {dialogText("Call failed"),
         dialogText("Please check if your microphone and speakers are working properly and try again"), false},
        {dialogText("Call failed"), dialogText("An authorization error occurred"), true},
        {dialogText("Call ended"), dialogText("The call timed out"), true},
    };
    static const QList<CallSpecialReleaseRow> specialRows = {
        {5, QStringLiteral("402"),
         {dialogText("No VelmoraOut Credits"),
          callCreditMessage(m_linkStyle, dialogText("You have no credit to make a phone call."),
                        dialogText("Click here to buy credit.")),
          false}},
        {7, QStringLiteral("404"),
         {dialogText("Invalid phone number"), dialogText("The number you dialed does not exist"), false}},
    };

    LOG_ENTRY(INFO) << "onCallReleased" << "call released, reason: " << reason
                    << " description: " << loggableReleaseDescription(description);
    // Example: reason 12 falls back to row 0 and shows Call failed with An unexpected error
    // occurred, and Details may show.
    if (reason < 0 || reason > 9)
        reason = 0;
    CallReleaseRow row = releaseRows.at(reason);
    // Reason 5 with a description containing 402 gets the no-credit message with a buy link;
    // reason 7 with 404 gets the invalid-number text. If several rows match, the last one wins.
    for (const CallSpecialReleaseRow& special : specialRows) {
        if (special.reason == reason && description.contains(special.code))
            row = special.row;
    }
    // An outgoing call that never got an answer says why in its own words:
    // nobody answered (the phone gave up ringing), the service that carries
    // it is missing or silent (the offer was answered with 503, or not at
    // all), or the service refused the number.
    bool noAnswer = false;
    // Only outgoing calls that never reached Established are reworded here.
    if (m_call && !m_call->isIncomingCall() && !m_wasEstablished) {
        const auto contact = m_call->getContact();
        const bool numberCall = contact && (contact->getIsVelmoraOutContact() || contact->getIsSipContact());
        static const QStringList refusedNumberCodes{QStringLiteral("400"), QStringLiteral("403"),
                                                    QStringLiteral("404"), QStringLiteral("406")};
        // Reason 1 without the user's own hang-up means the far side ended the call unanswered;
        // noAnswer keeps the redraw below from replacing this text.
        if (reason == 1 && !m_userHungUp) {
            row = {dialogText("No answer"), dialogText("The call was not answered."), false};
            noAnswer = true;
        } else if (reason == 0 && description == QLatin1String("503")) {
            if (m_sawVoicemail) {
                row = {dialogText("No answer"),
                       dialogText("The call was not answered, and voicemail is not available now."), false};
            } else if (numberCall) {
                row = {dialogText("Call failed"),
                       dialogText("The calling service is not available now. Please try again later."), false};
            } else {
                // The name is escaped because the message text can carry markup, as the credit
                // rows do.
                const QString name = contact ? contact->getName().toHtmlEscaped() : QString();
                row = {dialogText("Call failed"), dialogText("%1 could not be reached.").arg(name), false};
            }
        } else if (reason == 0 && numberCall && refusedNumberCodes.contains(description)) {
            row = {dialogText("Invalid phone number"), dialogText("The number you dialed does not exist"), false};
        }
    }
    // Credit running out mid-call uses the plain message style, a buy link and a visible final
    // time; before the call connects, the same code only stops the ringtone here.
    const bool creditCode = reason == 5 && description.contains(QStringLiteral("402"));
    bool outOfCredit = false;
    if (m_wasEstablished && creditCode) {
        row.title = dialogText("Call ended");
        row.text = callCreditMessage(m_linkStyle, dialogText("You ran out of VelmoraOut credit."),
                                 dialogText("Click here to buy credit"));
        outOfCredit = true;
    }
    if (!m_wasEstablished && creditCode && m_call) {
        LOG_ENTRY(INFO) << "onCallReleased" << " ringtone calling stop for buy credit error";
        CallWindowManager::getInstance()->stopRingtone();
    }
    // A ringing incoming call released with reason 3 shows no message and is then handled as
    // reason 1.
    if (m_view && m_view->stkCallDirection->currentWidget() == m_view->pagIncomming && reason == 3) {
        row.title.clear();
        row.text.clear();
        reason = 1;
    }
    if (!m_view)
        return;
    m_view->lblCallStatus->show();
    m_view->lblCallStatus->setText(row.title);
    setErrorStatus(!outOfCredit);
    showAudioLink(row.text);
    // End-call mode hides the buttons, volumes and time; running out of credit brings the time
    // back on the next line.
    setEndCallMode(true);
    if (outOfCredit)
        m_view->lblCallTime->show();
    // Details shows only for rows that allow it and only when the other side gave a description,
    // which errorDetails then displays.
    m_view->btnDetails->setVisible(row.details && !description.isEmpty());
    // A plain end that was not reworded as no answer redraws the whole window, which sets the
    // status to the released state's message.
    if (reason == 1 && !noAnswer)
        updateCallInterface();
    // The redraw emits a signal whose receivers may close the window, so the view is checked
    // again.
    if (!m_view)
        return;
    setTitle();
    m_errorDetails = description;
    Q_EMIT notifyCallStatusUpdated(m_call, reason);
}

// Turning it on swaps the button stack and the volumes for the message frame and hides the time;
// turning it off reverses all four.
void SimpleCallDialogControllerBase::setEndCallMode(bool on)
{
    if (!m_view)
        return;
    m_view->frmBuyCredit->setVisible(on);
    m_view->stkCallDirection->setVisible(!on);
    m_view->frmVolumen->setVisible(!on);
    m_view->lblCallTime->setVisible(!on);
}

// Ends each live state in the way that fits it: a ringing incoming call is rejected, and a ringing
// outgoing call or any other live call is hung up, while a released one is left alone. Without a
// bound call it returns before stopping the ringtone.
void SimpleCallDialogControllerBase::onTryToClose()
{
    if (!m_call)
        return;
    // Closing the window ends the call as the user's own hang-up.
    m_userHungUp = true;
    switch (m_call->getCallState()) {
    case calling::CallBase::Ringing:
        if (m_call->isIncomingCall()) {
            if (!m_call->rejectCall())
                LOG_ENTRY(ERROR) << "onTryToClose" << " --> cannot reject call!";
        } else if (!m_call->hangup()) {
            LOG_ENTRY(ERROR) << "onTryToClose" << " --> cannot hangup call!";
        }
        break;
    case calling::CallBase::OutgoingSetup:
    case calling::CallBase::OutgoingVoicemail:
    case calling::CallBase::Established:
        if (!m_call->hangup())
            LOG_ENTRY(ERROR) << "onTryToClose" << " --> cannot hangup call!";
        break;
    case calling::CallBase::Released: break;
    }
    LOG_ENTRY(INFO) << "onTryToClose" << " ringtone calling stop from close window";
    CallWindowManager::getInstance()->stopRingtone();
}

// Reached from the close timer and from the Close button.
void SimpleCallDialogControllerBase::closeCallWindow()
{
    if (!m_view)
        return;
    onTryToClose();
    // The close event asks again; the call is released by now.
    if (m_view)
        m_view->close();
}

void SimpleCallDialogControllerBase::closeThisWindow()
{
    closeCallWindow();
}

// false does not hide the window; it hands over to showIncomingEvent. true shows the window,
// focuses it through the platform, then activates and raises it, in that order.
void SimpleCallDialogControllerBase::activateCallWindow(bool activate)
{
    if (!m_view)
        return;
    if (!activate) {
        showIncomingEvent();
        return;
    }
    m_view->show();
    Platform::getInstance()->Focus(m_view);
    m_view->activateWindow();
    m_view->raise();
}

// Values from 0 to 255 go to device index 1, the index that also fills the speaker slider;
// out-of-range values and missing devices are logged and nothing is written.
void SimpleCallDialogControllerBase::onSliderSpeakerVolChanged(int value)
{
    const CallWindowManager::SoundDevices devices = CallWindowManager::soundDevices();
    if (!devices.exists()) {
        LOG_ENTRY(ERROR) << "SimpleCallDialogControllerBase::onSliderSpeakerVolChanged soundcontroller is null";
        return;
    }
    if (value < 0 || value > 255) {
        LOG_ENTRY(ERROR) << "CallingBottomWidgetController::on_sliderSpeakerVolChanged --> Volume value invalid!";
        return;
    }
    devices.setVolume(1, value);
}

void SimpleCallDialogControllerBase::onSliderMicrophoneVolChanged(int value)
{
    const CallWindowManager::SoundDevices devices = CallWindowManager::soundDevices();
    if (!devices.exists()) {
        LOG_ENTRY(ERROR) << "SimpleCallDialogControllerBase::onSliderMicrophoneVolChanged soundcontroller is null";
        return;
    }
    if (value < 0 || value > 255) {
        LOG_ENTRY(ERROR) << "CallingBottomWidgetController::on_sliderMicrophoneVolChanged --> Volume value invalid!";
        return;
    }
    devices.setVolume(0, value);
}

// Redraws only while a call is bound, the current call server starts with sip and the new state is
// not 2.
void SimpleCallDialogControllerBase::onSIPGatewayChange(gateway_manager::GatewayState, gateway_manager::GatewayState newState,
                                                        QString)
{
    calling::CallManager* manager = CallManagerInstance::get();
    if (m_call && manager && manager->getCurrentCallServer().startsWith(QLatin1String("sip")) && int(newState) != 2)
        updateCallInterface();
}

// Example: an amount of 1234 becomes 12.34 and fills getCallRateText with the currency and the
// amount. The request is dropped after its first success; a failed response leaves it connected.
void SimpleCallDialogControllerBase::onCallRateResponse(velmora_out::VelmoraOutResponseCodes response)
{
    if (response != velmora_out::RESPONSE_SUCCESS || !m_rateRequest)
        return;
    const QString amount = QString::number(m_rateRequest->getAmount() / 100.0, 'f', 2);
    if (m_view) {
        m_view->lblCallRate->setText(getCallRateText().arg(m_rateRequest->getCurrency(), amount));
        m_view->lblCallRate->show();
    }
    disconnect(m_rateRequest.get(), nullptr, this, nullptr);
    m_rateRequest.reset();
}

// The #audiosettings link opens the audio settings; any other link, #buy included, opens the
// purchase flow.
void SimpleCallDialogControllerBase::onMessageLinkActivated(const QString& link)
{
    if (link == QLatin1String("#audiosettings"))
        OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_AUDIO);
    else
        VelmoraOutHelper::getInstance()->openBuyCredit();
}

void SimpleCallDialogControllerBase::onAudioSettingsButton()
{
    OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_AUDIO);
}

// The quality icon changes only for free calls.
void SimpleCallDialogControllerBase::onCallQualityChanged(calling::CallBase::CallQuality quality)
{
    if (isFreeCall())
        setCallQualityPixmap(quality);
}

// The description comes from the other side: shown as it stands, as plain
// text; only the title is ours.
void SimpleCallDialogControllerBase::errorDetails()
{
    CallWindowManager::Box box;
    box.icon = QMessageBox::Information;
    box.title = dialogText("Error details");
    box.text = m_errorDetails;
    box.format = Qt::PlainText;
    box.buttons = {QCoreApplication::translate("DialogButtonMessage", "Close")};
    box.defaultButton = 0;
    box.parent = m_view.data();
    QPointer<SimpleCallDialogControllerBase> self(this);
    // The single Close button has the accept role; the answer is not used.
    CallWindowManager::ask(box, {QMessageBox::AcceptRole});
    if (!self)
        return; // the window went while the box was open
}

// The text is set on every call and only its visibility follows free.
void SimpleCallDialogControllerBase::setFreeCall(bool free)
{
    if (!m_view)
        return;
    m_view->lblCallFree->setText(dialogText("Free call"));
    m_view->lblCallFree->setVisible(free);
}

// Changing a dynamic property does not restyle a widget by itself; unpolish followed by polish
// makes the style sheet's rule for the new style value apply at once.
void SimpleCallDialogControllerBase::setErrorStatus(bool error)
{
    if (!m_view)
        return;
    m_view->lblCallStatus->setProperty("style", error ? QStringLiteral("error") : QStringLiteral("message"));
    QApplication::style()->unpolish(m_view->lblCallStatus);
    QApplication::style()->polish(m_view->lblCallStatus);
}

} // namespace desktop_ui
