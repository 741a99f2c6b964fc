/*
 * Starts a conference at construction by sending one ConferenceCall request from the current user
 * to every participant that has a JabberId. The call keeps DEFAULT_CONFERENCE_ID until setCallID
 * adopts the call-back's id, accepts it and reports the call as answered or released.
 * onResponseReady hangs up on an error answer, or on a time-out that comes before the call-back,
 * and then lets the request go.
 */
#include "calling/outgoingconferencecall.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "calling/fakecontact.h"
#include "command_library/conferencecall.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"

namespace calling {

OutgoingConferenceCall::OutgoingConferenceCall(const QList<std::shared_ptr<shared::ContactBase>>& participants,
                                               std::shared_ptr<CJingleP2PPhone> phone,
                                               std::weak_ptr<SoundController> soundController)
    : Call(std::move(phone), std::move(soundController), DEFAULT_CONFERENCE_ID, nullptr, false),
      m_participants(participants)
{
    setRosterCall(false);
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    const auto userJid = user ? user->getJabberId() : nullptr;
    // The contact shown is the user itself, labelled "Conference from " plus the user's name; with
    // no current user, both the JID and the name are empty.
    setContact(std::make_shared<FakeContact>(userJid, QStringLiteral("Conference from ") + (user ? user->getName() : QString()),
                                             false, false));
    m_request = std::make_shared<command_library::ConferenceCall>(userJid);
    // Participants that are null or lack a JabberId are skipped, so the request may carry fewer
    // destinations than the list holds.
    for (const auto& participant : m_participants)
        if (participant && participant->getJabberId())
            m_request->addDestination(participant->getJabberId());
    connect(m_request.get(), &command_library::Transaction::notifyResponseReady, this,
            &OutgoingConferenceCall::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(m_request);
}

OutgoingConferenceCall::~OutgoingConferenceCall() = default;

bool OutgoingConferenceCall::setCallID(int callId)
{
    QMutexLocker locker(&m_mutex);
    // Only the first call-back is taken; once an id is set, later calls return false and leave the
    // session as it is.
    if (m_callId != DEFAULT_CONFERENCE_ID)
        return false;
    m_callId = callId;
    // The call-back is accepted from the ringing state, as an incoming call
    // would be.
    changeState(Ringing, QStringLiteral("conference call-back"), EJingleReasonNoError);
    if (acceptCall() == EJingleReasonNoError) {
        Q_EMIT notifyCallAnswered();
        return true;
    }
    LOG_ENTRY(ERROR) << "setCallID" << " error acepting call";
    Q_EMIT notifyCallReleased(EJingleReasonGeneralError, QString());
    return false;
}

void OutgoingConferenceCall::onResponseReady(command_library::Transaction::TransactionResult result)
{
    using command_library::Transaction;
    if (result == Transaction::TRANSACTION_ERROR) {
        LOG_ENTRY(ERROR) << "An error response has been received for the RP request";
        if (!hangup())
            LOG_ENTRY(ERROR) << "onResponseReady" << ": could not hangup call";
    } else if (result == Transaction::TRANSACTION_TIMEOUT && m_callId == DEFAULT_CONFERENCE_ID) {
        LOG_ENTRY(ERROR) << "RP Request timeouted ";
        if (!hangup())
            LOG_ENTRY(ERROR) << "onResponseReady" << ": could not hangup call";
    }
    // The request is the sender of this very signal: let it go only once
    // the signal has returned.
    auto finished = std::move(m_request);
    // The lambda's copy keeps the request alive until the event loop runs it, which is after the
    // emitting request has returned; from here on, m_request is empty.
    QMetaObject::invokeMethod(this, [finished] {}, Qt::QueuedConnection);
}

} // namespace calling
