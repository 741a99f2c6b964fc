// The client's one XML stream: opened, secured with STARTTLS, authenticated
// with SASL (DIGEST-MD5 when offered, else PLAIN), restarted after TLS and
// after authentication, then reported ready. Every end of the stream is
// reported once per cause. Binding and session belong to the authenticator.
//
// Credentials travel only over an encrypted stream: with TLS enabled a
// server that offers no STARTTLS is left with a TLS error, and an
// unencrypted stream never authenticates (BOSH over HTTPS counts as
// encrypted). A DIGEST-MD5 server must prove it knows the password.
#pragma once

#include "stream_manager/digestauthenticationhelper.h"
#include "stream_manager/streamchannel.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace object_library {
class JabberId;
}

namespace stream_manager {

enum StreamErrors {
    STREAM_ENDED = 0,                // ended normally
    STREAM_ERROR = 1,                // the server sent a stream error
    TLS_ERROR = 2,                   // TLS refused or not available
    AUTHENTICATION_ERROR = 3,        // SASL failed
    CONNECTION_LOST = 4,
    DEFAULT_SERVER_UNREACHABLE = 5,  // no JID to derive the host from
    CERTIFICATE_REFUSED = 6,         // the server's certificate failed the check
};

class StreamManager : public QObject
{
    Q_OBJECT
public:
    StreamManager();
    ~StreamManager() override;

    // The process-wide stream over the process-wide XMPP connection.
    static StreamManager* getInstance();

    void setTlsEnabled(const bool& enabled) { m_tlsEnabled = enabled; }
    bool getTlsEnabled() const { return m_tlsEnabled; }
    // "host" or "host:port"; empty selects "o." and the JID's domain.
    void setCustomServer(const QString& server) { m_customServer = server; }
    QString getCustomServer() const { return m_customServer; }

public Q_SLOTS:
    virtual void endStream() = 0;
    virtual bool startStream(std::shared_ptr<object_library::JabberId> jid, const QString& password) = 0;
    virtual bool isOpened() = 0;

Q_SIGNALS:
    void notifyStreamReady();
    void notifyStreamEnded(stream_manager::StreamErrors cause, QString description);
    void notifyConnectionSlow();
    void notifyBoshConnection();

private:
    bool m_tlsEnabled = true;
    QString m_customServer;
};

class XmppStreamManager : public StreamManager
{
    Q_OBJECT
public:
    explicit XmppStreamManager(std::shared_ptr<StreamChannel> channel);
    ~XmppStreamManager() override;

    void endStream() override;
    bool startStream(std::shared_ptr<object_library::JabberId> jid, const QString& password) override;
    bool isOpened() override;

    void endStream(StreamErrors cause, const QString& description);
    void setError(StreamErrors cause, const QString& description);

    QString getStartStreamXml() const;
    bool isTLSAvailable(const std::shared_ptr<xmpp_connection::XMPPStanza>& features) const;
    std::shared_ptr<xmpp_connection::XMPPStanza> getStartTLSStanza() const;
    std::shared_ptr<xmpp_connection::XMPPStanza> getAuthStanza(const std::shared_ptr<xmpp_connection::XMPPStanza>& features);
    // The answer to a challenge; null when the exchange must be aborted
    // (a DIGEST-MD5 challenge that cannot be answered or a server proof
    // that does not match).
    std::shared_ptr<xmpp_connection::XMPPStanza>
    getAuthResponseStanza(const std::shared_ptr<xmpp_connection::XMPPStanza>& challenge);
    // The PLAIN message (RFC 4616) as UTF-8: bare JID, NUL, node, NUL, password.
    QByteArray getPlainMessage() const;

    int getStep() const { return m_step; }

    static const char* const tlsNamespace;

private Q_SLOTS:
    void connection_IncomingXMPP(std::shared_ptr<xmpp_connection::XMPPStanza> xmppStanza);
    void connection_IncomingStreamXml(QString xml);
    void connection_stateChanged(int from, int to, QString description);

private:
    void connectDefaultServer();
    void openConnection(const QString& host);
    void reportEnd(StreamErrors cause, const QString& description);
    bool isAccountCreation() const;
    bool isEncrypted() const;
    void startAuthentication(const std::shared_ptr<xmpp_connection::XMPPStanza>& features);
    void answerChallenge(const std::shared_ptr<xmpp_connection::XMPPStanza>& challenge);
    void authenticated(const std::shared_ptr<xmpp_connection::XMPPStanza>& success);
    void abortAuthentication(const QString& reason);
    static std::shared_ptr<xmpp_connection::XMPPStanza> saslStanza(const QString& element,
                                                                   const QByteArray& payload);

    std::shared_ptr<StreamChannel> m_channel;
    int m_step = -1;
    std::shared_ptr<object_library::JabberId> m_jid;
    QString m_password;
    StreamErrors m_storedCause = STREAM_ENDED;
    QString m_storedDescription;
    bool m_endStored = false;
    bool m_useDigest = false;
    bool m_tlsUp = false;
    std::unique_ptr<DigestAuthenticationHelper> m_digest;
};

} // namespace stream_manager

Q_DECLARE_METATYPE(stream_manager::StreamErrors)
