// The single XML stream connection of the client. It sits between the
// socket manager, which owns the transport, and the two layers that speak
// XMPP: the stream negotiation and the command bus. Both directions pass
// a queue the connection works through in a later turn of the event loop,
// so listeners never run inside a parse, and callers never write to the
// socket inside their own call. The queue keeps both directions in the order
// they were queued; one posted event stands for all that wait in it, however
// many (a posted event costs a wake-up of the event loop). What was received before a disconnection is announced before it,
// also when the transport reports both in one pass. Every event carries the
// generation of the connection it belongs to: events of an earlier
// connection are dropped.
//
// The connection also writes a whitespace keep-alive and watches the network
// interfaces; it never reconnects by itself.
#pragma once

#include "xmpp_connection/connectionxmlhandler.h"
#include "xmpp_connection/xmppstanza.h"

#include <QEvent>
#include <QMetaType>
#include <deque>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

namespace xmpp_connection {

using std::shared_ptr;

enum XMPPConnectionState {
    XMPP_DISCONNECTED = 0,
    XMPP_CONNECTING = 1,
    XMPP_CONNECTED = 2,
    XMPP_ENCRYPTED = 3,
};

class XMPPConnection : public QObject, private ConnectionXmlHandler::Receiver
{
    Q_OBJECT
public:
    static XMPPConnection* getInstance();
    ~XMPPConnection() override;

    XMPPConnectionState getState() const { return m_state; }
    bool openConnection(QString host, QString domain);
    void encryptConnection();
    void closeConnection();
    void sendXmpp(std::shared_ptr<XMPPStanza> stanza);
    void sendStreamXml(QString xml);
    bool isNetworkUp();

    void emitNotifyIncomingXMPP(std::shared_ptr<XMPPStanza> stanza);
    void emitNotifyIncomingStreamXml(QString xml);

    // Intervals of the keep-alive and of the network poll; tests shorten them.
    void setIntervals(int keepAliveMs, int networkPollMs);
    // How many received bytes one turn of the event loop parses at most; the
    // rest waits as bytes until the stanzas parsed before were announced, so
    // a flood of stanzas never waits as documents all at once. Tests shorten it.
    void setReadSlice(qsizetype bytes);

    // Longest excerpt of received or sent text that reaches the log.
    static const int maxLoggedLength = 4000;

Q_SIGNALS:
    void notifyIncomingXMPP(shared_ptr<XMPPStanza> stanza);
    void notifyNetworkDisconnected(QString reason);
    void notifyNetworkConnected();
    void notifyNetworkDisconnected();
    void notifyIncomingStreamXml(QString xml);
    void notifyStateChanged(XMPPConnectionState from, XMPPConnectionState to, QString description);

private Q_SLOTS:
    void socket_connected();
    void socket_disconnected();
    void socket_readyRead();
    void socket_error(QString errorDescription);
    void socket_encrypted();
    bool isMyAddressUp();

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    XMPPConnection();
    void changeState(XMPPConnectionState state, QString description);
    void incomingStanza(std::shared_ptr<XMPPStanza> stanza) override;
    void incomingStreamXml(const QString& xml) override;
    void streamFailed(const QString& condition, const QString& description) override;
    void resetParser();
    // Reads and parses what the transport holds (one slice of it, unless
    // everything is asked for: the rest is parsed in a later turn); the
    // stream error found, if any, as "condition|description".
    QString parseReceived(bool everything = false);
    // Announces every received stanza and stream text still waiting.
    void deliverReceived();
    static QString capped(const QString& text);

    // One item of the queue: a received stanza or stream text to announce,
    // or a stanza or stream text to write. A sent stanza waits as its text,
    // made when it was sent: texts sent in bulk wait as a few hundred bytes
    // each, not as whole documents.
    struct Pending {
        enum Kind { INCOMING_STANZA, INCOMING_STREAM_XML, OUTGOING_STANZA, OUTGOING_STREAM_XML };
        Kind kind;
        quint64 generation;
        std::shared_ptr<XMPPStanza> stanza;
        QByteArray text;
        QString xml;
        shared::StanzaPriority priority = shared::STANZA_PRIORITY_LOW;
    };
    void enqueue(Pending item);
    // Works through the queue, oldest first, until it is empty; items queued
    // meanwhile are taken in their turn. Re-entered from a listener (a
    // disconnection announced inside a write), it goes on where it stands.
    void drainQueue();
    void handle(Pending& item);

    QRecursiveMutex m_stateMutex;
    QMutex m_parserMutex;
    bool m_resetFlag = false;
    int m_keepAliveTimer = 0;
    int m_networkPollTimer = 0;
    int m_queueEventType;
    QMutex m_queueMutex;
    std::deque<Pending> m_queue;
    // Whether an event is posted that will work through the queue.
    bool m_queuePosted = false;
    XMPPConnectionState m_state = XMPP_DISCONNECTED;
    ConnectionXmlHandler m_handler;
    // Raised at every opening: what was received before a disconnection is
    // still announced, but never after the next opening.
    quint64 m_generation = 0;
    // Set while received events are delivered ahead of a disconnection.
    bool m_deliveringBeforeEnd = false;
    // Counts the disconnections announced, so that one announced while
    // received events were delivered is not announced again.
    quint64 m_disconnections = 0;
    // A stream error found by the parser, handled after the parse returns.
    QString m_streamFailure;
    int m_keepAliveMs = 30000;
    int m_networkPollMs = 5000;
    // Received bytes not parsed yet, and whether a later turn will.
    QByteArray m_unparsed;
    bool m_readQueued = false;
    qsizetype m_readSlice = 256 * 1024;
};

} // namespace xmpp_connection

Q_DECLARE_METATYPE(xmpp_connection::XMPPConnectionState)
