/*
 * Connects the socket manager's signals to a ConnectionXmlHandler and to this object's listeners.
 * Received bytes are parsed under the parser mutex. The handler calls back incomingStanza,
 * incomingStreamXml and streamFailed; stanzas and stream texts become pending items in one queue,
 * which outgoing sends share. A single posted event drains that queue on this object's thread,
 * where items of an older connection generation are dropped and outgoing ones are written only
 * while connected or encrypted. A parse failure is answered with a stream error and handled like a
 * socket error; a disconnection first delivers what was already queued, and two timers watch the
 * network.
 */
#include "xmpp_connection/xmppconnection.h"

#include "logging/logmanager.h"
#include "socket_manager/socketmanager.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QTimerEvent>

namespace xmpp_connection {

using socket_manager::SocketManager;

XMPPConnection* XMPPConnection::getInstance()
{
    // A function-local static, built on the first call; the language makes that first construction
    // happen once even with concurrent callers.
    static XMPPConnection instance;
    return &instance;
}

// The handler is given this object as its Receiver, so everything it parses comes back through the
// three callbacks further down.
XMPPConnection::XMPPConnection()
    : m_queueEventType(QEvent::registerEventType())
    , m_handler(*this)
{
    // These types travel through signals that may cross threads, and queued connections need them
    // registered.
    qRegisterMetaType<std::shared_ptr<XMPPStanza>>("shared_ptr<XMPPStanza>");
    qRegisterMetaType<XMPPConnectionState>("XMPPConnectionState");
    SocketManager* manager = SocketManager::getInstance();
    connect(manager, &SocketManager::connected, this, &XMPPConnection::socket_connected);
    connect(manager, &SocketManager::disconnected, this, &XMPPConnection::socket_disconnected);
    connect(manager, &SocketManager::readyRead, this, &XMPPConnection::socket_readyRead);
    connect(manager, &SocketManager::encrypted, this, &XMPPConnection::socket_encrypted);
    connect(manager, &SocketManager::error, this, &XMPPConnection::socket_error);
}

XMPPConnection::~XMPPConnection()
{
    // Removes every connection from the socket manager to this object, so none of its slots runs
    // during destruction.
    disconnect(SocketManager::getInstance(), nullptr, this, nullptr);
}

void XMPPConnection::setIntervals(int keepAliveMs, int networkPollMs)
{
    m_keepAliveMs = keepAliveMs;
    m_networkPollMs = networkPollMs;
}

void XMPPConnection::setReadSlice(qsizetype bytes)
{
    // A slice of zero or less becomes 1, which keeps m_readSlice - 1 in parseReceived at index 0
    // or above.
    m_readSlice = qMax<qsizetype>(bytes, 1);
}

QString XMPPConnection::capped(const QString& text)
{
    if (text.size() <= maxLoggedLength)
        return text;
    // Longer text keeps its first maxLoggedLength characters, followed by the full length, so a
    // huge stanza still shows its size in the log.
    return text.left(maxLoggedLength) + QStringLiteral("...[%1 characters]").arg(text.size());
}

void XMPPConnection::changeState(XMPPConnectionState state, QString description)
{
    XMPPConnectionState old;
    {
        QMutexLocker locker(&m_stateMutex);
        old = m_state;
        m_state = state;
    }
    // Emitted after the lock is released, so listeners run without m_stateMutex held and can call
    // sendXmpp or encryptConnection.
    Q_EMIT notifyStateChanged(old, state, description);
}

bool XMPPConnection::openConnection(QString host, QString domain)
{
    // Refuses unless fully disconnected; an empty host is refused too, although the log message
    // only mentions an earlier start.
    if (m_state != XMPP_DISCONNECTED || host.isEmpty()) {
        LOG_ENTRY(WARNING) << "XmppConnection: The method startup was called after the manager has already started";
        return false;
    }
    // A new generation makes handle drop items queued for the previous connection, and stops a
    // queued slice read of that connection from running.
    ++m_generation;
    {
        // Bytes of the connection before are never parsed into this one.
        QMutexLocker locker(&m_parserMutex);
        m_unparsed.clear();
    }
    // m_unparsed is already empty here, so this only resets the handler and clears the pending
    // reset flag.
    resetParser();
    changeState(XMPP_CONNECTING, QStringLiteral("Connecting to host"));
    LOG_ENTRY(DEBUG) << "XmppConnection: Opening Connection";
    SocketManager::getInstance()->openConnection(host, domain);
    return true;
}

void XMPPConnection::encryptConnection()
{
    QMutexLocker locker(&m_stateMutex);
    if (m_state == XMPP_CONNECTED) {
        LOG_ENTRY(DEBUG) << "XmppConnection: Encrypting connection";
        SocketManager::getInstance()->startEncryption();
    } else {
        LOG_ENTRY(WARNING) << "XmppConnection: The encryptConnection method was called in a wrong state";
    }
}

void XMPPConnection::closeConnection()
{
    if (m_state == XMPP_DISCONNECTED) {
        LOG_ENTRY(WARNING) << "Current state is already " << "\"Disconnected\"";
        return;
    }
    LOG_ENTRY(DEBUG) << "XmppConnection: Closing connection";
    // The state is not changed here; it becomes disconnected when socket_disconnected or
    // socket_error runs.
    SocketManager::getInstance()->closeConnection(false);
}

void XMPPConnection::sendXmpp(std::shared_ptr<XMPPStanza> stanza)
{
    QMutexLocker locker(&m_stateMutex);
    if (stanza && (m_state == XMPP_CONNECTED || m_state == XMPP_ENCRYPTED)) {
        if (logging::LogManager::getInstance()->isWritten(logging::XMPP))
            LOG_ENTRY(XMPP) << "sendXmpp" << capped(stanza->toLogString());
        // The stanza is serialized to UTF-8 now, on the caller's thread, and tagged with the
        // current generation and its own priority.
        Pending item{Pending::OUTGOING_STANZA, m_generation, nullptr, stanza->toString().toUtf8(), QString(),
                     stanza->getPriority()};
        enqueue(std::move(item));
    } else {
        LOG_ENTRY(WARNING) << "XmppConnection: Trying to send an stanza in the wrong state";
    }
}

void XMPPConnection::sendStreamXml(QString xml)
{
    QMutexLocker locker(&m_stateMutex);
    if (m_state == XMPP_CONNECTED || m_state == XMPP_ENCRYPTED) {
        LOG_ENTRY(XMPP) << "sendStreamXml" << capped(xml);
        enqueue(Pending{Pending::OUTGOING_STREAM_XML, m_generation, nullptr, QByteArray(), std::move(xml)});
    } else {
        LOG_ENTRY(WARNING) << "XmppConnection: Trying to send an stream xml in the wrong state";
    }
}

void XMPPConnection::emitNotifyIncomingXMPP(std::shared_ptr<XMPPStanza> stanza)
{
    // Runs inside m_handler.feed, so the item takes the generation of the connection whose bytes
    // are being parsed.
    enqueue(Pending{Pending::INCOMING_STANZA, m_generation, std::move(stanza)});
}

void XMPPConnection::emitNotifyIncomingStreamXml(QString xml)
{
    enqueue(Pending{Pending::INCOMING_STREAM_XML, m_generation, nullptr, QByteArray(), std::move(xml)});
}

void XMPPConnection::enqueue(Pending item)
{
    QMutexLocker locker(&m_queueMutex);
    m_queue.push_back(std::move(item));
    // Only one event is posted at a time; items added before it is handled are drained by that
    // same event.
    if (m_queuePosted)
        return;
    m_queuePosted = true;
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(m_queueEventType)));
}

void XMPPConnection::drainQueue()
{
    while (true) {
        Pending item;
        {
            QMutexLocker locker(&m_queueMutex);
            if (m_queue.empty()) {
                // An event posted from here on finds the queue as it is then.
                m_queuePosted = false;
                return;
            }
            // The lock is held only while one item is taken, so handle runs unlocked and whatever
            // listeners enqueue meanwhile is handled in this same loop.
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        handle(item);
    }
}

void XMPPConnection::handle(Pending& item)
{
    if (item.generation != m_generation)
        return;
    // Computed per item; while deliverReceived runs, every outgoing item is dropped even if the
    // state still says connected.
    const bool writable = (m_state == XMPP_CONNECTED || m_state == XMPP_ENCRYPTED) && !m_deliveringBeforeEnd;
    switch (item.kind) {
    case Pending::INCOMING_STANZA:
        if (logging::LogManager::getInstance()->isWritten(logging::XMPP))
            LOG_ENTRY(XMPP) << "event" << "Incoming XMPP:" << capped(item.stanza->toLogString());
        Q_EMIT notifyIncomingXMPP(item.stanza);
        break;
    case Pending::INCOMING_STREAM_XML:
        LOG_ENTRY(XMPP) << "event" << "Incoming Stream:" << capped(item.xml);
        Q_EMIT notifyIncomingStreamXml(item.xml);
        break;
    case Pending::OUTGOING_STANZA:
        if (writable)
            SocketManager::getInstance()->write(item.text, item.priority);
        break;
    case Pending::OUTGOING_STREAM_XML:
        if (writable) {
            // A new stream header restarts the stream: the server answers
            // with a new document, which a new parse must read.
            if (item.xml.trimmed().startsWith(QLatin1String("<stream:stream")))
                resetParser();
            SocketManager::getInstance()->write(item.xml);
        }
        break;
    }
}

bool XMPPConnection::event(QEvent* e)
{
    if (e->type() == m_queueEventType) {
        drainQueue();
        return true;
    }
    return QObject::event(e);
}

void XMPPConnection::socket_connected()
{
    changeState(XMPP_CONNECTED, QStringLiteral("Connected to host"));
    // A reconnection restarts keep-alive from now and stops the network poll started by an earlier
    // loss.
    if (m_keepAliveTimer)
        killTimer(m_keepAliveTimer);
    m_keepAliveTimer = startTimer(m_keepAliveMs);
    if (m_networkPollTimer) {
        killTimer(m_networkPollTimer);
        m_networkPollTimer = 0;
    }
}

void XMPPConnection::socket_encrypted()
{
    LOG_ENTRY(DEBUG) << "XmppConnection: Socket connection encrypted";
    if (m_state == XMPP_CONNECTED)
        changeState(XMPP_ENCRYPTED, QStringLiteral("Connection encrypted"));
    else
        LOG_ENTRY(WARNING) << "XmppConnection: The encrypted signal was received in a unexpected state";
}

void XMPPConnection::resetParser()
{
    QMutexLocker locker(&m_parserMutex);
    // Bytes received before the stream restarts belong to the stream before.
    if (!m_unparsed.isEmpty() && !m_handler.hasFailed())
        m_handler.feed(m_unparsed);
    m_unparsed.clear();
    m_handler.reset();
    m_resetFlag = false;
}

QString XMPPConnection::parseReceived(bool everything)
{
    QMutexLocker locker(&m_parserMutex);
    QByteArray chunk;
    // Bytes left over from the last slice come first, ahead of what the socket has received since.
    chunk.swap(m_unparsed);
    chunk += SocketManager::getInstance()->readAll();
    if (chunk.isEmpty())
        return QString();
    // Example: with a slice of 4096 and 10000 bytes, the last '>' found at or before index 4095
    // (say 4000) keeps bytes 0 to 4000 for now and holds the other 5999. A slice with no '>' is
    // fed whole.
    if (!everything && chunk.size() > m_readSlice) {
        // Cut after a '>', which is never inside a character of several
        // bytes; the parser reads the rest in a later turn, after the
        // stanzas of this slice were announced.
        const qsizetype cut = chunk.lastIndexOf('>', m_readSlice - 1);
        if (cut >= 0) {
            m_unparsed = chunk.mid(cut + 1);
            chunk.truncate(cut + 1);
            // m_readQueued keeps at most one follow-up read queued; the lambda skips reading if a
            // new connection began in between.
            if (!m_readQueued) {
                m_readQueued = true;
                const quint64 generation = m_generation;
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        m_readQueued = false;
                        if (generation == m_generation)
                            socket_readyRead();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // Read for every stanza: the entry's text is made only when written.
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        LOG_ENTRY(DEBUG) << "XmppConnection: Bytes readed from socket: " << chunk.size();
    // Set by socket_disconnected, so the first bytes after a disconnection start a new document.
    if (m_resetFlag) {
        LOG_ENTRY(DEBUG) << "XmppConnection: Reseting parser";
        m_handler.reset();
        m_resetFlag = false;
    }
    // The chunk has already been taken out of m_unparsed, so these bytes are dropped.
    if (m_handler.hasFailed())
        return QString();  // the stream is being closed; nothing more is read
    m_handler.feed(chunk);
    QString failure;
    // streamFailed fills m_streamFailure during feed; swapping it out reports each failure once
    // and returns empty on success.
    failure.swap(m_streamFailure);
    return failure;
}

void XMPPConnection::socket_readyRead()
{
    const QString failure = parseReceived();
    if (failure.isEmpty())
        return;
    // The stream is refused: tell the server why, then end the connection.
    if (m_state == XMPP_CONNECTED || m_state == XMPP_ENCRYPTED) {
        // The condition is the text before the first '|'; section from 1 onward gives the
        // description, even if it contains '|'.
        SocketManager::getInstance()->write(
            QStringLiteral("<stream:error><%1 xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"
                           "</stream:stream>")
                .arg(failure.section(QLatin1Char('|'), 0, 0)));
    }
    socket_error(QStringLiteral("The server sent an invalid stream: ") + failure.section(QLatin1Char('|'), 1));
}

void XMPPConnection::deliverReceived()
{
    // What the server sent before the end reaches the listeners before the
    // end does: a stream error read in the same pass as the close would
    // otherwise arrive after the disconnection and be taken for a lost
    // connection. Outgoing texts met on the way are dropped, as they would
    // be once the disconnection is announced.
    QScopedValueRollback<bool> rollback(m_deliveringBeforeEnd, true);
    // The rollback restores the previous value when this returns, so a nested call leaves the flag
    // set for the outer one.
    drainQueue();
}

void XMPPConnection::incomingStanza(std::shared_ptr<XMPPStanza> stanza)
{
    emitNotifyIncomingXMPP(std::move(stanza));
}

void XMPPConnection::incomingStreamXml(const QString& xml)
{
    emitNotifyIncomingStreamXml(xml);
}

void XMPPConnection::streamFailed(const QString& condition, const QString& description)
{
    // Only recorded here, inside feed under the parser mutex; parseReceived returns it and
    // socket_readyRead acts on it.
    m_streamFailure = condition + QLatin1Char('|') + description;
}

void XMPPConnection::socket_error(QString errorDescription)
{
    // socket_error itself does not count; only socket_disconnected does, so a change means a
    // listener's close was announced during delivery.
    const quint64 announced = m_disconnections;
    deliverReceived();
    // A listener of what was delivered may have closed the connection, and
    // its disconnection been announced already.
    if (m_disconnections == announced)
        SocketManager::getInstance()->closeConnection(true);
    LOG_ENTRY(ERROR) << "XmppConnection: The socket was disconnected after receiving an error: " << errorDescription;
    // State and signal follow even when the close was skipped above.
    changeState(XMPP_DISCONNECTED, errorDescription);
    Q_EMIT notifyNetworkDisconnected(errorDescription);
}

void XMPPConnection::socket_disconnected()
{
    // Bytes the transport still holds and stanzas not yet announced come
    // first. A fault in those last bytes changes nothing: the stream ends.
    const QString lastFailure = parseReceived(true);
    if (!lastFailure.isEmpty())
        LOG_ENTRY(WARNING) << "XmppConnection: The last bytes before the disconnection were refused: "
                           << lastFailure.section(QLatin1Char('|'), 1);
    const quint64 announced = m_disconnections;
    deliverReceived();
    if (m_disconnections != announced)
        return;  // a listener's close, reported inside its call, was announced already
    ++m_disconnections;
    const QString errorText = SocketManager::getInstance()->getError();
    LOG_ENTRY(INFO) << "XmppConnection: Socket disconnected. Error: " << errorText;
    const bool disconnecting = SocketManager::getInstance()->isDisconnecting();
    // No error text and no requested close means the connection was lost; the poll timer later
    // reports when the network is back.
    if (errorText.isEmpty() && !disconnecting) {
        LOG_ENTRY(WARNING) << "XMPPConnection::socket_disconnected() error = " << errorText
                           << " state = " << static_cast<int>(m_state);
        Q_EMIT notifyNetworkDisconnected();
        if (!m_networkPollTimer)
            m_networkPollTimer = startTimer(m_networkPollMs);
    } else {
        LOG_ENTRY(WARNING) << "XMPPConnection::socket_disconnected()  IS DISCONNECTING = " << (disconnecting ? 1 : 0)
                           << " error = " << errorText << " state = " << static_cast<int>(m_state);
        Q_EMIT notifyNetworkDisconnected(errorText);
    }
    if (m_keepAliveTimer) {
        killTimer(m_keepAliveTimer);
        m_keepAliveTimer = 0;
    }
    m_resetFlag = true;
    changeState(XMPP_DISCONNECTED, QStringLiteral("Disconnected from host ") + errorText);
    // Cleared last, after the state change and the signal have gone out.
    SocketManager::getInstance()->clearSocket();
}

void XMPPConnection::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_keepAliveTimer) {
        if (m_state != XMPP_CONNECTED && m_state != XMPP_ENCRYPTED)
            return;
        // A single space is whitespace between stanzas, which keeps the connection active without
        // being a stanza.
        SocketManager::getInstance()->write(QStringLiteral(" "));
        if (isNetworkUp() && isMyAddressUp())
            return;
        LOG_ENTRY(WARNING) << "XMPPConnection::timerEvent !NetworkUp || !isMyAddressUp ";
        Q_EMIT notifyNetworkDisconnected();
        if (!m_networkPollTimer)
            m_networkPollTimer = startTimer(m_networkPollMs);
        // Keep-alive stops after announcing the loss, so the loss is announced once until
        // socket_connected restarts it.
        killTimer(m_keepAliveTimer);
        m_keepAliveTimer = 0;
    } else if (e->timerId() == m_networkPollTimer) {
        if (isNetworkUp()) {
            killTimer(m_networkPollTimer);
            m_networkPollTimer = 0;
            // The poll stops once any usable interface is seen, so notifyNetworkConnected is
            // emitted once per loss.
            Q_EMIT notifyNetworkConnected();
        }
    } else {
        QObject::timerEvent(e);
    }
}

bool XMPPConnection::isNetworkUp()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Only a valid, up, running, non-loopback interface counts, and only if one of its
        // addresses has a non-null netmask.
        if (!interface.isValid() || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (!entry.netmask().isNull())
                return true;
        }
    }
    LOG_ENTRY(WARNING) << "XMPPConnection: isNetwork UP returned FALSE";
    return false;
}

bool XMPPConnection::isMyAddressUp()
{
    SocketManager* manager = SocketManager::getInstance();
    // With a proxy the local address check is skipped and the address counts as up.
    if (manager->isUsingProxy())
        return true;
    // The socket's local address must still be one of this host's addresses; after a network
    // change it may have disappeared.
    if (QNetworkInterface::allAddresses().contains(manager->getLocalAddress()))
        return true;
    LOG_ENTRY(WARNING) << "XmppConnection: isMyAddressUp returned FALSE ";
    return false;
}

} // namespace xmpp_connection
