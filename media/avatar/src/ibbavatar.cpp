/*
 * Fetches a contact's avatar over an in-band bytestream and caches it on disk. refresh sends a
 * GetVelmoraAvatar request carrying the cached MD5. processSuccessfulResponse either completes at
 * once when the answer has an empty MD5, or opens a receive stream for the answer's sid.
 * onSessionEnded then turns the finished transfer file into the cached picture. m_session links
 * these steps: it is replaced, never reused, and dropSession disconnects it before the reset so an
 * old stream's end no longer reaches this object. Big avatars skip the disk cache and read the
 * transfer file directly.
 */
#include "ibbavatar.h"

#include "command_library/avatarcommands.h"
#include "command_library/errordescription.h"
#include "ibb/transfermanager.h"
#include "ibb/transfersession.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "media_translators/avatarservice.h"

#include <QDir>
#include <QFile>

namespace avatar {

namespace {

QString ibbJidText(const std::shared_ptr<object_library::JabberId>& jid)
{
    return jid ? jid->toString() : QString();
}

} // namespace

IbbAvatar::IbbAvatar(std::shared_ptr<object_library::JabberId> jid, int minimumSeconds, bool big)
    : CachedAvatar(std::move(jid), minimumSeconds, big)
{
    LOG_ENTRY(MEMORY) << "IbbAvatar";
}

IbbAvatar::~IbbAvatar()
{
    LOG_ENTRY(MEMORY) << "~IbbAvatar";
    // The session is disconnected first so its end signal cannot call onSessionEnded on an object
    // being destroyed.
    if (m_session) {
        disconnect(m_session.get(), nullptr, this, nullptr);
        // A small avatar destroyed mid-download clears its stored MD5, so a later refresh sends an
        // empty MD5 instead of the cached picture's.
        if (!isBig() && m_session->inProgress() && m_session->getDirection() == ibb::TransferSession::READ &&
            md5FileExists())
            setServerMD5(QString());
    }
}

QString IbbAvatar::getAvatarServiceDomain()
{
    return translator::avatarServiceDomain();
}

QString IbbAvatar::transferFilePath() const
{
    // Without a session there is no transfer file, and callers get an empty path.
    if (!m_session)
        return QString();
    return QDir::toNativeSeparators(m_session->getFilePath() + QDir::separator() + m_session->getFileName());
}

void IbbAvatar::dropSession()
{
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
    m_session.reset();
}

void IbbAvatar::refresh()
{
    // The lock covers the cache read, the MD5 reset and the session swap below.
    QMutexLocker locker(&m_mutex);
    if (!getJabberId())
        return;
    const qint64 age = secondsSinceLastRefresh();
    // A negative age passes the gate. For example, with a minimum of 180, an age of 60 is
    // dismissed and an age of 181 goes on.
    if (age >= 0 && age <= getMinimumSeconds()) {
        LOG_ENTRY(DEBUG) << "refresh" << ": request dismissed; timeout not expired yet " << ibbJidText(getJabberId());
        return;
    }
    LOG_ENTRY(DEBUG) << "refresh" << ": Asking refresh of Avatar for JID " << ibbJidText(getJabberId());
    bool cached = false;
    // Only small avatars use the disk cache. A hit is reported as success only after the request
    // is sent, so the cached picture shows while the server is asked.
    if (!isBig() && readDataFromPersistence()) {
        LOG_ENTRY(DEBUG) << "refresh" << ": Avatar data read from persistence for JID " << ibbJidText(getJabberId());
        cached = true;
    }
    // Without a cached picture both MD5s are cleared, so the request carries an empty MD5.
    if (!cached) {
        m_receivedMd5 = QString();
        if (!isBig())
            setServerMD5(QString());
    }
    if (m_session) {
        // Returning here sends no request and reports no success, even when a cached picture was
        // just read.
        if (m_session->inProgress()) {
            LOG_ENTRY(WARNING) << "refresh" << ": session in progress; dismissed";
            return;
        }
        dropSession();
    }
    auto request = std::make_shared<command_library::GetVelmoraAvatar>(getJabberId(), getServerMD5(), isBig());
    // A held record with data gets requestTimeoutEmpty (5); otherwise requestTimeout (10).
    const bool hasRecord = heldRecord() && !heldRecord()->getData().isEmpty();
    refreshImplementation(request, hasRecord ? requestTimeoutEmpty : requestTimeout);
    if (cached)
        shared::DataContainer::processSuccessfulResponse();
}

void IbbAvatar::processSuccessfulResponse()
{
    QMutexLocker locker(&m_mutex);
    const auto request = std::dynamic_pointer_cast<command_library::GetVelmoraAvatar>(getTransaction());
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "processSuccessfulResponse" << ": transaction was not GetVelmoraAvatar";
        return;
    }
    // The MD5 is only held here. It reaches the MD5 file after the streamed picture has replaced
    // the cached one.
    m_receivedMd5 = request->getServerMD5();
    if (m_receivedMd5.isEmpty()) {
        LOG_ENTRY(DEBUG) << "processSuccessfulResponse" << "New avatar arrived for JID " << ibbJidText(getJabberId());
        shared::DataContainer::processSuccessfulResponse();
        return;
    }
    if (m_session) {
        if (m_session->inProgress())
            LOG_ENTRY(WARNING) << "processSuccessfulResponse"
                               << ": session is in progress, setting NULL the current session pointer";
        dropSession();
    }
    // If no stream can be started, the state stays as it was and only a log line records it.
    m_session = ibb::TransferManager::getInstance()->startReceiveStream(QString(), request->getSid(), QString());
    if (!m_session) {
        LOG_ENTRY(ERROR) << "processSuccessfulResponse" << ": could not start receive stream!";
        return;
    }
    connect(m_session.get(), &ibb::TransferSession::notifySessionEnded, this, &IbbAvatar::onSessionEnded);
}

void IbbAvatar::onSessionEnded(QString sid, bool ok)
{
    // With no current session, the session is looked up by sid. An unknown sid is dropped.
    if (!m_session) {
        m_session = ibb::TransferManager::getInstance()->getTransferSession(sid);
        if (!m_session) {
            LOG_ENTRY(WARNING) << "onSessionEnded" << ": session '" << sid
                               << "' not recognized by TransferManager; dismissing";
            return;
        }
    }
    // An end signal from a session other than the current one is stale and ignored.
    if (m_session->getSid() != sid) {
        LOG_ENTRY(WARNING) << "onSessionEnded" << ": session '" << sid << "' is not the current session, '"
                           << m_session->getSid() << "'; dismissing";
        return;
    }
    const bool outgoing = m_session->getDirection() == ibb::TransferSession::WRITE;
    const QString path = transferFilePath();
    // A big avatar reports success even when the transfer file could not be read.
    if (ok && isBig()) {
        LOG_ENTRY(DEBUG) << "onSessionEnded" << ": Is Big Avatar.";
        if (!readDataFromTransfer())
            LOG_ENTRY(DEBUG) << "onSessionEnded" << ": Unable to read avatar from transfer file.";
        shared::DataContainer::processSuccessfulResponse();
        return;
    }
    if (ok && outgoing) {
        Q_EMIT notifyAvatarSaved(true);
        return;
    }
    if (ok) {
        QMutexLocker locker(&m_mutex);
        // The new picture replaces the old one in one rename; until then the
        // old picture and its MD5 stay whole.
        const bool replaced = replaceFromFile(path);
        // The transfer file is deleted whether or not the replacement worked.
        QFile::remove(path);
        if (!replaced) {
            LOG_ENTRY(DEBUG) << "onSessionEnded" << ": Unable to move avatar from transfer folder to avatar cache";
            changeState(shared::FAILED_STATE);
            return;
        }
        // Writing the MD5 only after the picture file is in place keeps the MD5 matched to the
        // picture on disk.
        setServerMD5(m_receivedMd5);
        if (!readDataFromPersistence())
            LOG_ENTRY(WARNING) << "onSessionEnded" << " Unable to read avatar from file ";
        LOG_ENTRY(DEBUG) << "onSessionEnded" << ": New avatar arrived for JID " << ibbJidText(getJabberId());
        shared::DataContainer::processSuccessfulResponse();
        return;
    }
    if (outgoing) {
        Q_EMIT notifyAvatarSaved(false);
        return;
    }
    // A stream cut short says nothing about the picture: the cached one and
    // its MD5 stay, and the next refresh asks again.
    LOG_ENTRY(WARNING) << "onSessionEnded" << ": stream '" << sid << "' failed; keeping the cached avatar";
    // The partial transfer file is deleted. Failed big and small downloads both end here.
    QFile::remove(path);
    changeState(shared::FAILED_STATE);
}

bool IbbAvatar::readDataFromTransfer()
{
    if (!m_session)
        return false;
    const QString path = transferFilePath();
    QFile file(path);
    if (!file.exists()) {
        LOG_ENTRY(DEBUG) << "readDataFromTransfer" << ": no avatar transfer file found.";
        return false;
    }
    LOG_ENTRY(DEBUG) << "readDataFromTransfer" << ": reading avatar data from '" << path << "'";
    // A file of exactly MAX_AVATAR_BYTES_SIZE bytes is still accepted.
    if (file.size() <= MAX_AVATAR_BYTES_SIZE && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        installPicture(bytes);
    } else {
        LOG_ENTRY(WARNING) << "readDataFromTransfer" << ": transfer file unreadable or larger than "
                           << MAX_AVATAR_BYTES_SIZE << " bytes";
    }
    // The result is true whenever the file existed, even when it was too large or unreadable. The
    // file is deleted either way.
    file.remove();
    return true;
}

void IbbAvatar::processErrorResponse()
{
    const auto request = std::dynamic_pointer_cast<command_library::GetVelmoraAvatar>(getTransaction());
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "processErrorResponse" << ": transaction is null!";
        changeState(shared::FAILED_STATE);
        return;
    }
    LOG_ENTRY(WARNING) << "processErrorResponse" << ": transaction " << request->toString();
    const auto error = request->getError();
    // Only ITEM_NOT_FOUND changes anything: the cache is removed and the state set to NOT_FOUND,
    // overriding the state remove sets. Other errors leave the state unchanged.
    if (error && error->getCondition().getValue() == command_library::ITEM_NOT_FOUND) {
        remove();
        changeState(shared::NOT_FOUND_STATE);
    }
}

void IbbAvatar::processTimeoutResponse()
{
    if (!getTransaction()) {
        LOG_ENTRY(ERROR) << "processTimeoutResponse" << ": transaction is null!";
        return;
    }
    LOG_ENTRY(INFO) << "processTimeoutResponse" << ": transaction " << getTransaction()->toString();
    changeState(shared::FAILED_STATE);
}

void IbbAvatar::remove()
{
    LOG_ENTRY(DEBUG) << "remove";
    CachedAvatar::remove();
    // The removal is always announced as successful.
    Q_EMIT notifyAvatarRemoved(true);
}

void IbbAvatar::removeFromServer()
{
    LOG_ENTRY(DEBUG) << "removeFromServer";
    // Only the local copy is removed; no request goes to the server from here.
    remove();
}

} // namespace avatar
