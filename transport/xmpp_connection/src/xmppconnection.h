// The single XML stream connection of the client. It sits between the
// socket manager, which owns the transport, and the two layers that speak
// XMPP: the stream negotiation and the command bus. Both directions pass
// through events the connection posts to itself, so listeners never run
// inside a parse, and callers never write to the socket inside their own
// call. What was received before a disconnection is announced before it,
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

// An incoming stanza carries its document; an outgoing one only its text,
// made when it was sent: texts sent in bulk wait as a few hundred bytes
// each, not as whole documents.
class ProcessStanzaEvent : public QEvent
{
public:
    ProcessStanzaEvent(bool incoming, std::shared_ptr<XMPPStanza> stanza, int type, quint64 generation)
        : QEvent(static_cast<QEvent::Type>(type)), m_incoming(incoming), m_stanza(std::move(stanza)),
          m_generation(generation)
    {
    }
    ProcessStanzaEvent(QByteArray text, shared::StanzaPriority priority, int type, quint64 generation)
        : QEvent(static_cast<QEvent::Type>(type)), m_incoming(false), m_text(std::move(text)), m_priority(priority),
          m_generation(generation)
    {
    }
    bool getIncoming() const { return m_incoming; }
    std::shared_ptr<XMPPStanza> getStanza() const { return m_stanza; }
    const QByteArray& getText() const { return m_text; }
    shared::StanzaPriority getPriority() const { return m_priority; }
    quint64 getGeneration() const { return m_generation; }

private:
    bool m_incoming;
    std::shared_ptr<XMPPStanza> m_stanza;
    QByteArray m_text;
    shared::StanzaPriority m_priority = shared::STANZA_PRIORITY_LOW;
    quint64 m_generation;
};

class ProcessStreamXmlEvent : public QEvent
{
public:
    ProcessStreamXmlEvent(bool incoming, QString xml, int type, quint64 generation)
        : QEvent(static_cast<QEvent::Type>(type)), m_incoming(incoming), m_xml(std::move(xml)),
          m_generation(generation)
    {
    }
    bool getIncoming() const { return m_incoming; }
    QString getXml() const { return m_xml; }
    quint64 getGeneration() const { return m_generation; }

private:
    bool m_incoming;
    QString m_xml;
    quint64 m_generation;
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

    QRecursiveMutex m_stateMutex;
    QMutex m_parserMutex;
    bool m_resetFlag = false;
    int m_keepAliveTimer = 0;
    int m_networkPollTimer = 0;
    int m_stanzaEventType;
    int m_streamXmlEventType;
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
