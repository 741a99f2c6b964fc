/*
 * Implements one peer-to-peer voice call on top of the Jingle phone, driven by the call manager's
 * phone events and by presence and media reports. Each event handler checks m_state, then acts on
 * the phone and moves the state through changeState, which also stops local tones and emits the
 * status signal. An outgoing call to a user that is not answered within VOICEMAIL_TIMEOUT is
 * released and placed again to voicemail under a new call id. saveCallLog runs before the final
 * change to Released, so the history row reflects the state the call ended in. m_mutex is
 * recursive because handlers call one another, for example timerEvent calling hangup.
 */
#include "calling/call.h"

#include "calling/soundcontroller.h"
#include "jingle/JingleP2PPhone.h"
#include "jingle/JingleSession.h"
#include "logging/logmanager.h"
#include "object_library/callhistoryentrydata.h"
#include "object_library/jabberid.h"
#include "persistence/callhistorycontainer.h"
#include "persistence/persistencemanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/contactbase.h"
#include "shared_holders/resource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimerEvent>

namespace calling {

const QString Call::INCOMING_RING = QStringLiteral("/incoming.wav");
const QString Call::DIALING_TONE = QStringLiteral("/dial.wav");
const QString Call::OUTGOING_RING = QStringLiteral("/ring.wav");
// These are non-const, so they can be changed at run time; the values are in milliseconds, giving
// 30 s here.
int Call::VOICEMAIL_TIMEOUT = 30000;
int Call::MEDIA_TIMEOUT = 25000;

namespace {

// A function-local static, so it exists on first use whatever the order of static initialisation.
Call::MediaClock& mediaClock()
{
    static Call::MediaClock clock;
    return clock;
}

// An installed clock, meaning a non-empty std::function, takes priority. Otherwise time is counted
// from the first call that reaches the fallback timer, which the lambda starts exactly once.
qint64 mediaNowMs()
{
    if (mediaClock())
        return mediaClock()();
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

// Passing an empty function brings back the elapsed-timer fallback in mediaNowMs.
void Call::setMediaClock(MediaClock clock)
{
    mediaClock() = std::move(clock);
}

Call::Call(std::shared_ptr<CJingleP2PPhone> phone, std::weak_ptr<SoundController> soundController, int callId,
           std::shared_ptr<shared::ContactBase> contact, bool incoming)
    : m_phone(std::move(phone)), m_soundController(std::move(soundController)), m_callId(callId),
      m_contact(std::move(contact)), m_incoming(incoming)
{
    // Starting from Released means the first changeState finds no earlier tone to stop. The tone
    // is started only after the state change, because changeState would otherwise stop it at once.
    m_state = Released;
    if (m_incoming) {
        changeState(Ringing, QStringLiteral("Incomming call"), EJingleReasonNoError);
        startRingtone(INCOMING_RING, true);
    } else {
        changeState(OutgoingSetup, QStringLiteral("new outgoing call"), EJingleReasonNoError);
        startRingtone(DIALING_TONE, false);
    }
    if (!m_contact)
        return;
    m_rosterCall = true;
    const auto jid = m_contact->getJabberId();
    if (m_contact->getIsSipContact()) {
        m_rosterCall = false;
    } else if (jid) {
        // A contact missing from the roster still counts as a roster call only when its node is
        // "helpbot" and its gateway equals shared::VELMORA_GATEWAY.
        if (!roster::RosterManager::getInstance()->getContactByJidString(jid->getBareJabberId()))
            m_rosterCall = jid->getNode() == QLatin1String("helpbot")
                           && m_contact->getGateway().getValue() == shared::VELMORA_GATEWAY;
    }
    // Only outgoing calls to a service domain or a bare user JID get the voicemail timer; SIP
    // calls and full JIDs never do.
    if (!m_incoming && jid
        && (jid->getType() == object_library::JabberId::JID_SERVICE_DOMAIN
            || jid->getType() == object_library::JabberId::JID_BARE_USER))
        m_voicemailTimer = startTimer(VOICEMAIL_TIMEOUT);
}

Call::~Call()
{
    // hangup returns false only when already Released, so this log fires only if hangup's own
    // state check fails.
    if (m_state != Released && !hangup())
        LOG_ENTRY(ERROR) << "Call::~Call: Could not hangup when deleting an established call!";
    stopRingtone();
    m_soundController.reset();
}

bool Call::isSipCall() const
{
    return m_contact && m_contact->getIsSipContact();
}

void Call::changeState(CallState state, const QString& description, int reason)
{
    LOG_ENTRY(DEBUG) << "Call: Changed state from: " << int(m_state) << " to: " << int(state)
                     << " reason: " << description;
    // The ring or dialing tone belongs to the setup states. It is kept when moving to
    // OutgoingVoicemail, which is itself still a setup state.
    if (state != OutgoingVoicemail
        && (m_state == OutgoingSetup || m_state == OutgoingVoicemail || m_state == Ringing))
        stopRingtone();
    m_state = state;
    Q_EMIT notifyCallStatusUpdated(state, reason);
}

bool Call::setCallID(int id)
{
    m_callId = id;
    return true;
}

void Call::remoteAlert()
{
    if (m_state != OutgoingSetup) {
        LOG_ENTRY(ERROR) << "Call::callAlerted but state is not ringing";
        return;
    }
    // Going from OutgoingSetup to Ringing stops the dialing tone inside changeState; the outgoing
    // ring then replaces it.
    changeState(Ringing, QStringLiteral("Remote alerted"), EJingleReasonNoError);
    startRingtone(OUTGOING_RING, true);
    Q_EMIT notifyCallAlerted();
}

void Call::remoteAnswer()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != OutgoingSetup && m_state != OutgoingVoicemail && m_state != Ringing) {
        LOG_ENTRY(ERROR) << "Call::callAnswered but state is not ringing state = " << int(m_state);
        return;
    }
    // A false result means no timer was running; for example, an incoming call never has one.
    if (!stopVoicemailTimer())
        LOG_ENTRY(WARNING) << "remoteAnswer" << ": timer was not stopped";
    m_startTime = QDateTime::currentDateTime();
    changeState(Established, QStringLiteral("Remote answered"), EJingleReasonNoError);
    Q_EMIT notifyCallAnswered();
}

int Call::acceptCall()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != Ringing) {
        LOG_ENTRY(ERROR) << "Call: Trying to accept a call that is not ringing ";
        return EJingleReasonNone;
    }
    if (m_callId < 0) {
        LOG_ENTRY(WARNING) << "Call: accepting call with invalid callid: " << m_callId;
        return EJingleReasonNone;
    }
    if (!stopVoicemailTimer())
        LOG_ENTRY(ERROR) << "acceptCall" << ": could not stop timer";
    LOG_ENTRY(INFO) << "Call: accepted callid = " << m_callId;
    const int result = m_phone->AcceptCall(m_callId, EJingleCallRawUdp);
    // A phone result of -5 maps to EJingleReasonStreamNotStarted and any other non-zero value to a
    // general error. In both cases the state stays Ringing.
    if (result != 0)
        return result == -5 ? EJingleReasonStreamNotStarted : EJingleReasonGeneralError;
    m_startTime = QDateTime::currentDateTime();
    changeState(Established, QStringLiteral("acceptcall"), EJingleReasonNoError);
    return EJingleReasonNoError;
}

bool Call::rejectCall()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != Ringing) {
        LOG_ENTRY(ERROR) << "Call::rejectCall bad state ";
        return false;
    }
    if (m_callId < 0) {
        LOG_ENTRY(WARNING) << "Call: rejecting call with invalid callid: " << m_callId;
        return false;
    }
    if (!stopVoicemailTimer())
        LOG_ENTRY(ERROR) << "rejectCall" << ": could not stop timer";
    LOG_ENTRY(INFO) << "Call: rejected callid = " << m_callId;
    const bool rejected = checkPhoneResult(m_phone->RejectCall(m_callId), "Call::rejectCall");
    // The row is written while the state is still Ringing, so it is recorded as ended while
    // ringing.
    saveCallLog();
    changeState(Released, QStringLiteral("rejectCall"), EJingleReasonNoError);
    Q_EMIT notifyCallReleased(EJingleReasonBusy, QString());
    return rejected;
}

bool Call::hangup()
{
    QMutexLocker locker(&m_mutex);
    if (m_state == Released) {
        LOG_ENTRY(ERROR) << "Call::hangup bad state ";
        return false;
    }
    // Once Established, the timer has already been stopped by remoteAnswer or acceptCall, so
    // trying again would only log a false error.
    if (m_state != Established && !stopVoicemailTimer())
        LOG_ENTRY(ERROR) << "hangup" << ": could not stop timer";
    LOG_ENTRY(INFO) << "Call: hangup callid = " << m_callId;
    if (m_callId >= 0 && m_phone && m_phone->ReleaseCall(m_callId, EJingleReasonNoError, false) != 0)
        LOG_ENTRY(ERROR) << "hangup" << ": could not release call";
    // saveCallLog must come before changeState so it sees the state the call ended in. Its
    // m_historyWritten flag keeps a second release from writing a second row.
    saveCallLog();
    changeState(Released, QStringLiteral("hangup"), EJingleReasonNoError);
    Q_EMIT notifyCallReleased(EJingleReasonNoError, QString());
    return true;
}

void Call::remoteRelease(int reason, const QString& description)
{
    QMutexLocker locker(&m_mutex);
    if (m_state == Released) {
        LOG_ENTRY(ERROR) << "Call::callReleased but state is not ringing nor established";
        return;
    }
    LOG_ENTRY(INFO) << "Call: call Released (remote) reason: " << description;
    if (!stopVoicemailTimer())
        LOG_ENTRY(WARNING) << "remoteRelease" << ": timer was not stopped";
    // A release while still setting up or ringing becomes a voicemail call and stays alive. If
    // callToVoicemail failed and fell back to hangup, the state is already Released and the row
    // and signal have already been produced.
    if (callToVoicemail() || m_state == Released)
        return;
    saveCallLog();
    changeState(Released, QStringLiteral("Remote release"), reason);
    Q_EMIT notifyCallReleased(reason, description);
}

void Call::timerEvent(QTimerEvent* event)
{
    // Other timers, started by the base class or Qt, are passed on untouched.
    if (event->timerId() != m_voicemailTimer) {
        CallBase::timerEvent(event);
        return;
    }
    QMutexLocker locker(&m_mutex);
    if (!stopVoicemailTimer())
        LOG_ENTRY(ERROR) << "timerEvent" << ": could not stop timer";
    if (callToVoicemail())
        return;
    LOG_ENTRY(ERROR) << "timerEvent" << ": could not call voicemail";
    // If the voicemail redirection is not possible, the unanswered call ends as a normal local
    // hang-up.
    hangup();
}

bool Call::stopVoicemailTimer()
{
    // 0 is the "no timer" value, since QObject timer ids are positive.
    if (m_voicemailTimer == 0)
        return false;
    killTimer(m_voicemailTimer);
    m_voicemailTimer = 0;
    return true;
}

bool Call::callToVoicemail()
{
    // Redirection applies only to outgoing calls whose contact, when it has a JID, belongs to the
    // VELMORA_GATEWAY domain.
    if (!m_contact || m_incoming || !m_phone)
        return false;
    const auto jid = m_contact->getJabberId();
    if (jid
        && shared::ServiceEnums::getInstance()->getGatewayFromDomain(jid->getDomain()) != shared::VELMORA_GATEWAY)
        return false;
    if (m_state != OutgoingSetup && m_state != Ringing)
        return false;
    // A call that already goes through the voicemail gateway is never redirected again, which
    // prevents a loop.
    if (m_callId >= 0 && m_phone->getGateway(m_callId) == EJingleGatewayVoicemail)
        return false;
    LOG_ENTRY(INFO) << "Call: Voicemail callid = " << m_callId;
    if (m_callId >= 0) {
        const int released = m_phone->ReleaseCall(m_callId, EJingleReasonTimeout, false);
        if (released != 0)
            LOG_ENTRY(ERROR) << "callToVoicemail" << ": error releasing the call - error: " << released;
    }
    int callId = -1;
    // The phone writes the new session's id into callId. Only on success does it replace m_callId,
    // so the ringtone and later release act on the voicemail session.
    const int result =
        m_phone->Call(jid ? jid->toString() : QString(), callId, EJingleGatewayVoicemail, EJingleCallRawUdp);
    if (result != 0) {
        LOG_ENTRY(ERROR) << "Call:: jingle library returned an error when trying to call to Voicemail - error: "
                         << result;
        // When placing the call fails, the call ends through hangup, which records the row and
        // emits the release.
        if (!hangup())
            LOG_ENTRY(ERROR) << "callToVoicemail" << ": could not hangup";
        return false;
    }
    m_callId = callId;
    changeState(OutgoingVoicemail, QStringLiteral("Calling to voicemail "), EJingleReasonNoError);
    return true;
}

void Call::saveCallLog()
{
    if (m_historyWritten)
        return;
    m_historyWritten = true;
    int duration = 0;
    // A call that voicemail never answered has no start time; it lasted no
    // time worth recording.
    if (m_state == Established && m_startTime.isValid())
        duration = int(m_startTime.secsTo(QDateTime::currentDateTime()));
    else
        m_startTime = QDateTime::currentDateTime();
    using Entry = object_library::CallHistoryEntryData;
    Entry::CallResult result = Entry::CALL_ENDED_OTHERWISE;
    if (m_state == Established)
        result = Entry::CALL_ESTABLISHED;
    else if (m_state == Ringing)
        result = Entry::CALL_ENDED_RINGING;
    else if (m_state == OutgoingVoicemail)
        result = Entry::CALL_TO_VOICEMAIL;
    const Entry::CallDirection direction = m_incoming ? Entry::INCOMING_CALL : Entry::OUTGOING_CALL;
    const Entry::CallType type = isSipCall() ? Entry::SIP_CONTACT_CALL : Entry::OTHER_CALL;
    const auto jid = m_contact ? m_contact->getJabberId() : nullptr;
    // A contact without a JID, or no contact at all, is saved with an empty address.
    const Entry entry(m_startTime, duration, direction, type, jid ? jid->toString() : QStringLiteral(""), result);
    auto* container = persistence::PersistenceManager::getInstance()->getCallHistoryContainer();
    if (!container || !container->saveCall(entry))
        LOG_ENTRY(ERROR) << "saveCallLog" << ": could not save the call to callhistory";
}

void Call::startRingtone(const QString& file, bool loop)
{
    // No session exists without a valid id, so nothing plays; m_ringtonePlaying stays false and
    // stopRingtone does nothing.
    if (m_callId < 0) {
        LOG_ENTRY(WARNING) << "Call: start ringtone with invalid callid: " << m_callId;
        return;
    }
    stopRingtone();
    // The file name starts with a slash, so the result is the application directory followed by,
    // for example, /incoming.wav.
    m_phone->SetOutgoingRingtone(QCoreApplication::applicationDirPath() + file);
    const int result = m_phone->StartOutgoingRingtone(m_callId, loop);
    if (result < 0)
        LOG_ENTRY(WARNING) << "startRingtone" << " - StartOutgoingRingtone error code: " << result;
    // The flag is set even when the start failed, so a later stopRingtone still asks the phone to
    // stop.
    m_ringtonePlaying = true;
}

void Call::stopRingtone()
{
    if (!m_ringtonePlaying)
        return;
    // With no phone, the stop counts as succeeded (0), and the flag is still cleared.
    const int result = m_phone ? m_phone->StopOutgoingRingtone(m_callId) : 0;
    if (result < 0)
        LOG_ENTRY(WARNING) << "stopRingtone" << " - StopOutgoingRingtone error code: " << result;
    m_ringtonePlaying = false;
}

bool Call::checkPhoneResult(int result, const char* operation) const
{
    // The phone reports success as 0; any other value is logged together with the operation name.
    if (result == 0)
        return true;
    LOG_ENTRY(ERROR) << operation << " error from jingle " << result;
    return false;
}

bool Call::muteMicrophone(bool mute)
{
    if (m_callId < 0) {
        LOG_ENTRY(WARNING) << "Call::muteMicrophone with invalid callid: " << m_callId;
        return false;
    }
    return checkPhoneResult(m_phone->MuteMicrophone(m_callId, mute), "Call::muteMicrophone");
}

bool Call::setOutputVolume(float scale)
{
    // Unlike muteMicrophone, there is no check for a negative id here; the id goes to the phone as
    // it is.
    return checkPhoneResult(m_phone->SetOutputVolumeScale(m_callId, scale), "Call::setOutputVolume");
}

void Call::SendDTMFEvent(calling::CallBase::DTMFEvent event)
{
    const int result = m_phone->SendDTMFTone(m_callId, int(event), false);
    if (result != 0)
        LOG_ENTRY(ERROR) << "SendDTMFEvent" << ": could not send dtmf tone - error: " << result;
}

int Call::MicrophoneVolume()
{
    // If the weak pointer has expired, this answers -1, and the setters answer false.
    const auto controller = m_soundController.lock();
    return controller ? controller->GetVolume(SoundController::MICROPHONE) : -1;
}

bool Call::SetMicrophoneVolume(int volume)
{
    const auto controller = m_soundController.lock();
    return controller && controller->SetVolume(SoundController::MICROPHONE, volume);
}

int Call::SpeakerVolume()
{
    const auto controller = m_soundController.lock();
    return controller ? controller->GetVolume(SoundController::SPEAKER) : -1;
}

bool Call::SetSpeakerVolume(int volume)
{
    const auto controller = m_soundController.lock();
    return controller && controller->SetVolume(SoundController::SPEAKER, volume);
}

void Call::emitCallQualityChanged(calling::CallBase::CallQuality quality)
{
    Q_EMIT notifyCallQualityChanged(quality);
}

void Call::emitPeerConnectionEstablished(QString candidateType, QString codec, int rtt)
{
    Q_EMIT notifyPeerConnectionEstablished(candidateType, codec, rtt);
}

QString Call::peerUser() const
{
    // No phone, a negative id, or a missing session all give an empty string.
    const CJingleSession* session = m_phone && m_callId >= 0 ? m_phone->SessionAt(m_callId) : nullptr;
    if (!session)
        return QString();
    const QString& peer = session->PeerJid();
    // A peer JID without a node part does not count as a user.
    return object_library::JabberId(peer).getNode().isEmpty() ? QString() : peer;
}

void Call::onPresenceUpdated(const shared::ContactBase& contact)
{
    QMutexLocker locker(&m_mutex);
    // A call on its way to voicemail has the voicemail component as its
    // other party now.
    if (m_state != OutgoingSetup && m_state != Ringing && m_state != Established)
        return;
    const QString peer = peerUser();
    const auto contactJid = contact.getJabberId();
    if (peer.isEmpty() || !contactJid)
        return;
    const object_library::JabberId peerJid(peer);
    // Bare JIDs are compared case-insensitively, so a presence of some other contact is ignored.
    if (peerJid.getBareJabberId().compare(contactJid->getBareJabberId(), Qt::CaseInsensitive) != 0)
        return;
    // Away or busy is still there; only the resource in the call going
    // offline (or, for a call to the account, every resource) ends it.
    const QString resource = peerJid.getResource();
    for (const auto& present : contact.getResources()) {
        // With an empty resource, any present resource keeps the call; otherwise only a resource
        // with the same name does.
        if (present && (resource.isEmpty() || present->getName() == resource))
            return;
    }
    LOG_ENTRY(DEBUG) << "A unavailable presence was received for the contact " << peer;
    endLostCall("the peer went offline");
}

void Call::onMediaReport(bool alive)
{
    QMutexLocker locker(&m_mutex);
    // Only a user's client is held to keep talking: a component of the
    // service (voicemail taking a message, say) may well be silent.
    if (m_state != Established || peerUser().isEmpty())
        return;
    const qint64 now = mediaNowMs();
    // An alive report, or the first report of the call, resets the reference time. Only silent
    // reports are measured against it.
    if (alive || m_mediaHeardMs < 0) {
        m_mediaHeardMs = now;
        return;
    }
    // With MEDIA_TIMEOUT 25000: alive at 1000 ms, then silent at 20000 gives 19000 and the call
    // continues, but silent at 26000 gives 25000, which is not below the limit, so the call ends.
    if (now - m_mediaHeardMs < MEDIA_TIMEOUT)
        return;
    endLostCall("nothing heard from the peer");
}

void Call::endLostCall(const char* why)
{
    LOG_ENTRY(WARNING) << "Call: the other party is gone (" << why << "), callid = " << m_callId;
    if (m_callId >= 0 && m_phone) {
        const int released = m_phone->ReleaseCall(m_callId, EJingleReasonTimeout, false);
        if (released != 0)
            LOG_ENTRY(ERROR) << "endLostCall" << ": could not release call - error: " << released;
    }
    // The session has gone with its id, which another session may take.
    m_callId = -1;
    // remoteRelease records the call and emits the release with reason time-out. In the states
    // that reach here (Ringing or Established), callToVoicemail does nothing, because for Ringing
    // the id is already -1 by this point.
    remoteRelease(EJingleReasonTimeout, QString());
}

} // namespace calling
