/*
 * Runs the XMPP stream negotiation as a numbered step machine held in m_step, driven by three
 * notifications from the shared channel: state changes, stream-level text and stanzas. startStream
 * resets the per-attempt state and opens the connection at step 1. The header exchange moves
 * through steps 2 and 3, STARTTLS through 4 to 7, SASL at 8, and the restart after authentication
 * through 9 and 10, reaching 11 when ready. Failures record their cause with setError before
 * endStream closes the stream, so the step-0 disconnect reports that cause. m_digest exists only
 * while a DIGEST-MD5 exchange runs and is dropped at every end and on success.
 */
#include "streammanager.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"

#include <QDomDocument>
#include <QDomElement>

namespace stream_manager {

namespace {

// Built once as a QString so that every auth, response and abort element carries the same
// namespace through arg().
const QString saslNamespace = QString::fromLatin1(xmpp_connection::XMPPStanza::saslNamespace);

// The stanza's full text, or an empty string for a null stanza; error ends use it as their
// description.
QString stanzaText(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    return stanza ? stanza->toString() : QString();
}

// The stanza's log form for the log lines, or an empty string for a null stanza.
QString stanzaLogText(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    return stanza ? stanza->toLogString() : QString();
}

// A null QDomElement when the stanza or its document is missing, so callers can chain
// firstChildElement() or text() and get null or empty results.
QDomElement rootOf(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    if (!stanza || !stanza->getStanza())
        return QDomElement();
    return stanza->getStanza()->documentElement();
}

// The element's text as base64-decoded bytes; "=" alone is an empty payload.
QByteArray saslPayload(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    // Surrounding whitespace is trimmed before the check; an element with no text decodes to empty
    // bytes as well.
    const QString text = rootOf(stanza).text().trimmed();
    if (text == QLatin1String("="))
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}

QString escapedAttribute(const QString& value)
{
    // toHtmlEscaped() does not touch the single quote, but the stream header quotes its attributes
    // with single quotes, so a domain "a'b" becomes "a&apos;b".
    QString escaped = value.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return escaped;
}

} // namespace

// ---- StreamManager ---------------------------------------------------------------

StreamManager::StreamManager()
{
    // Registered so notifyStreamEnded can carry StreamErrors across queued connections.
    qRegisterMetaType<stream_manager::StreamErrors>();
}

StreamManager::~StreamManager() = default;

// ---- XmppStreamManager -----------------------------------------------------------

const char* const XmppStreamManager::tlsNamespace = "urn:ietf:params:xml:ns:xmpp-tls";

// Every connection is direct, so the handlers run inside the channel's emit on its thread, and
// their calls back into the channel (sendStreamXml, closeConnection) happen while that emit is
// still under way. The slow and BOSH notifications are forwarded unchanged as this object's
// signals.
XmppStreamManager::XmppStreamManager(std::shared_ptr<StreamChannel> channel)
    : m_channel(std::move(channel))
{
    StreamChannel* source = m_channel.get();
    connect(source, &StreamChannel::notifyIncomingStreamXml, this, &XmppStreamManager::connection_IncomingStreamXml,
            Qt::DirectConnection);
    connect(source, &StreamChannel::notifyStateChanged, this, &XmppStreamManager::connection_stateChanged,
            Qt::DirectConnection);
    connect(source, &StreamChannel::notifyIncomingXMPP, this, &XmppStreamManager::connection_IncomingXMPP,
            Qt::DirectConnection);
    connect(source, &StreamChannel::notifySlowConnection, this, &StreamManager::notifyConnectionSlow,
            Qt::DirectConnection);
    connect(source, &StreamChannel::notifyBoshConnection, this, &StreamManager::notifyBoshConnection,
            Qt::DirectConnection);
}

XmppStreamManager::~XmppStreamManager()
{
    // The channel is shared and may outlive this object; every connection from it to this object
    // is removed here.
    if (m_channel)
        m_channel->disconnect(this);
}

bool XmppStreamManager::startStream(std::shared_ptr<object_library::JabberId> jid, const QString& password)
{
    LOG_ENTRY(DEBUG) << "StreamManager: Starting stream...";
    // Resets everything one attempt depends on. The result is always true; failures arrive later
    // through notifyStreamEnded, and with no JID and no custom server that signal is emitted
    // before this call returns.
    m_step = 0;
    m_jid = std::move(jid);
    m_password = password;
    m_endStored = false;
    m_tlsUp = false;
    m_useDigest = false;
    m_digest.reset();
    if (getCustomServer().isEmpty()) {
        connectDefaultServer();
    } else {
        LOG_ENTRY(INFO) << "StreamManager: Connecting to: " << getCustomServer();
        openConnection(getCustomServer());
    }
    return true;
}

void XmppStreamManager::connectDefaultServer()
{
    if (!m_jid) {
        Q_EMIT notifyStreamEnded(DEFAULT_SERVER_UNREACHABLE, QStringLiteral("Unable to connect default dns service"));
        return;
    }
    // For a JID domain "example.org" the host is "o.example.org".
    const QString host = QStringLiteral("o.") + m_jid->getDomain();
    LOG_ENTRY(DEBUG) << "StreamManager: Connecting to: " << host;
    openConnection(host);
}

void XmppStreamManager::openConnection(const QString& host)
{
    // Step 1 is set before the channel call, so a CHANNEL_CONNECTED reported from inside
    // openConnection already finds step 1 and gets the stream header. With no JID the domain
    // passed is empty.
    m_step = 1;
    m_channel->openConnection(host, m_jid ? m_jid->getDomain() : QString());
}

bool XmppStreamManager::isOpened()
{
    // Step 11 is reached only from the final features at step 10, or from the features after TLS
    // at step 7 for account creation.
    return m_step == 11;
}

void XmppStreamManager::setError(StreamErrors cause, const QString& description)
{
    // Only records the cause; reportEnd prefers it over its own arguments until the next
    // startStream clears m_endStored. A disconnect at step above 0 does not use it.
    m_storedCause = cause;
    m_storedDescription = description;
    m_endStored = true;
}

void XmppStreamManager::endStream(StreamErrors cause, const QString& description)
{
    setError(cause, description);
    endStream();
}

void XmppStreamManager::endStream()
{
    // Step 0 is set before closeConnection, so the DISCONNECTED this causes takes the step-0
    // branch and reports the stored cause (or STREAM_ENDED) instead of CONNECTION_LOST.
    LOG_ENTRY(INFO) << "StreamManager: Ending stream...";
    LOG_ENTRY(INFO) << "Connection Status: " << (m_channel->isNetworkUp() ? 1 : 0);
    m_channel->sendStreamXml(QStringLiteral("</stream:stream>"));
    m_step = 0;
    m_digest.reset();
    m_channel->closeConnection();
}

void XmppStreamManager::reportEnd(StreamErrors cause, const QString& description)
{
    if (m_endStored)
        Q_EMIT notifyStreamEnded(m_storedCause, m_storedDescription);
    else
        Q_EMIT notifyStreamEnded(cause, description);
}

QString XmppStreamManager::getStartStreamXml() const
{
    // Sent three times per attempt: on connect (step 2), after TLS (step 6) and after
    // authentication (step 9). The language is fixed to "en".
    return QStringLiteral("<stream:stream to='%1' xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' version='1.0' xml:lang='%2'>")
        .arg(escapedAttribute(m_jid ? m_jid->getDomain() : QString()), QStringLiteral("en"));
}

bool XmppStreamManager::isTLSAvailable(const std::shared_ptr<xmpp_connection::XMPPStanza>& features) const
{
    // Needs TLS enabled and a starttls child in the features; the child's namespace is not
    // checked.
    return getTlsEnabled() && !rootOf(features).firstChildElement(QStringLiteral("starttls")).isNull();
}

std::shared_ptr<xmpp_connection::XMPPStanza> XmppStreamManager::getStartTLSStanza() const
{
    return std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<starttls xmlns=\"%1\" />").arg(QLatin1String(tlsNamespace)));
}

std::shared_ptr<xmpp_connection::XMPPStanza>
XmppStreamManager::getAuthStanza(const std::shared_ptr<xmpp_connection::XMPPStanza>& features)
{
    // Any DIGEST-MD5 entry wins whatever its position in the list; otherwise PLAIN is used even
    // when the server did not list it. m_jid must be non-null here, which the callers ensure
    // through isAccountCreation().
    m_useDigest = false;
    const QDomElement mechanisms = rootOf(features).firstChildElement(QStringLiteral("mechanisms"));
    for (QDomElement mechanism = mechanisms.firstChildElement(); !mechanism.isNull();
         mechanism = mechanism.nextSiblingElement()) {
        if (mechanism.text().trimmed() == QLatin1String("DIGEST-MD5")) {
            m_useDigest = true;
            break;
        }
    }
    if (m_useDigest) {
        m_digest = std::make_unique<DigestAuthenticationHelper>(m_jid->getNode(), m_password, m_jid->getDomain());
        return std::make_shared<xmpp_connection::XMPPStanza>(
            QStringLiteral("<auth xmlns=\"%1\" mechanism=\"DIGEST-MD5\"/>").arg(saslNamespace));
    }
    // PLAIN carries its message at once (RFC 6120 initial response): servers
    // answer an empty PLAIN request with a failure rather than a challenge.
    auto stanza = saslStanza(QStringLiteral("auth"), getPlainMessage());
    // saslStanza builds the element without a mechanism, so the attribute is set on the root
    // afterwards.
    stanza->getStanza()->documentElement().setAttribute(QStringLiteral("mechanism"), QStringLiteral("PLAIN"));
    return stanza;
}

QByteArray XmppStreamManager::getPlainMessage() const
{
    if (!m_jid)
        return {};
    QByteArray message = m_jid->getNode().toUtf8();
    message += '@';
    message += m_jid->getDomain().toUtf8();
    message += '\0';
    message += m_jid->getNode().toUtf8();
    message += '\0';
    message += m_password.toUtf8();
    return message;
}

std::shared_ptr<xmpp_connection::XMPPStanza> XmppStreamManager::saslStanza(const QString& element,
                                                                          const QByteArray& payload)
{
    // The payload travels base64-encoded as the element text; an empty payload gives an empty
    // element. Every such stanza is marked secret.
    auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<%1 xmlns=\"%2\">%3</%1>")
            .arg(element, saslNamespace, QString::fromLatin1(payload.toBase64())));
    stanza->setSecret(true);
    return stanza;
}

bool XmppStreamManager::isAccountCreation() const
{
    // No JID, an empty node or an empty password all mean a stream opened for account creation,
    // which is never authenticated.
    return !m_jid || m_jid->getNode().isEmpty() || m_password.isEmpty();
}

bool XmppStreamManager::isEncrypted() const
{
    // Either STARTTLS completed in this attempt or the channel's transport is encrypted on its
    // own.
    return m_tlsUp || m_channel->isTransportEncrypted();
}

void XmppStreamManager::startAuthentication(const std::shared_ptr<xmpp_connection::XMPPStanza>& features)
{
    if (!isEncrypted()) {
        // Credentials never cross an unencrypted stream.
        LOG_ENTRY(ERROR) << "StreamManager: The stream is not encrypted. Credentials are not sent";
        endStream(TLS_ERROR, QStringLiteral("The server offers no encryption; the credentials were not sent"));
        return;
    }
    // Step 8 is set before sending, so the server's reply is handled by the step-8 case.
    m_step = 8;
    m_channel->sendXmpp(getAuthStanza(features));
}

std::shared_ptr<xmpp_connection::XMPPStanza>
XmppStreamManager::getAuthResponseStanza(const std::shared_ptr<xmpp_connection::XMPPStanza>& challenge)
{
    if (!m_useDigest) {
        // PLAIN needs no challenge; a server that sends one gets the same message again.
        return saslStanza(QStringLiteral("response"), getPlainMessage());
    }
    QByteArray response;
    // Null when there is no helper or the helper gives anything but ANSWER; answerChallenge then
    // aborts the exchange.
    if (!m_digest || m_digest->answerChallenge(saslPayload(challenge), response) != DigestAuthenticationHelper::ANSWER)
        return nullptr;
    return saslStanza(QStringLiteral("response"), response);
}

void XmppStreamManager::answerChallenge(const std::shared_ptr<xmpp_connection::XMPPStanza>& challenge)
{
    auto response = getAuthResponseStanza(challenge);
    if (!response) {
        abortAuthentication(m_digest ? m_digest->failureReason() : QStringLiteral("No exchange under way"));
        return;
    }
    m_channel->sendXmpp(response);
}

void XmppStreamManager::abortAuthentication(const QString& reason)
{
    LOG_ENTRY(ERROR) << "StreamManager: Authentication aborted: " << reason;
    // The abort element goes out before endStream sends the stream end and closes the channel; the
    // disconnect then reports AUTHENTICATION_ERROR.
    m_channel->sendXmpp(std::make_shared<xmpp_connection::XMPPStanza>(
        QStringLiteral("<abort xmlns=\"%1\"/>").arg(saslNamespace)));
    endStream(AUTHENTICATION_ERROR, reason);
}

void XmppStreamManager::authenticated(const std::shared_ptr<xmpp_connection::XMPPStanza>& success)
{
    // For DIGEST-MD5 the success payload is handed to the helper, which must accept the server's
    // proof; PLAIN success is taken as it is.
    if (m_useDigest && (!m_digest || !m_digest->acceptSuccess(saslPayload(success)))) {
        LOG_ENTRY(ERROR) << "StreamManager: The server did not prove that it knows the password";
        endStream(AUTHENTICATION_ERROR,
                  m_digest ? m_digest->failureReason() : QStringLiteral("No exchange under way"));
        return;
    }
    LOG_ENTRY(DEBUG) << "StreamManager: Authentication completed. Renegotiating stream";
    // The stream restarts over the same connection; m_tlsUp keeps its value.
    m_step = 9;
    m_digest.reset();
    m_channel->sendStreamXml(getStartStreamXml());
}

void XmppStreamManager::connection_stateChanged(int from, int to, QString description)
{
    LOG_ENTRY(DEBUG) << "StreamManager: XMPPConnectionState changed: " << from << " -> " << to
                     << " - Reason: " << description << " Current Step: " << m_step;
    if (to == CHANNEL_DISCONNECTED) {
        if (m_step == 0) {
            // Step 0 means the stream was ended on purpose, so the stored cause or STREAM_ENDED is
            // reported.
            reportEnd(STREAM_ENDED, QString());
        } else if (m_step > 0) {
            // A refused certificate is no lost connection: trying again
            // meets the same certificate.
            Q_EMIT notifyStreamEnded(m_channel->certificateRefused() ? CERTIFICATE_REFUSED : CONNECTION_LOST,
                                     description);
            m_step = 0;
            m_digest.reset();
        } else {
            LOG_ENTRY(WARNING) << "StreamManager: I'm confused!!! connection_stateChanged from:" << from
                               << " - To:" << to << " -Step" << m_step;
        }
        return;
    }
    // The first header goes out only when the connection comes up during step 1.
    if (to == CHANNEL_CONNECTED && m_step == 1) {
        LOG_ENTRY(DEBUG) << "StreamManager: Sending initial stream:stream";
        m_step = 2;
        m_channel->sendStreamXml(getStartStreamXml());
        return;
    }
    // Encryption finishing at step 5 marks TLS as up, which isEncrypted relies on before
    // credentials are sent.
    if (to == CHANNEL_ENCRYPTED && m_step == 5) {
        LOG_ENTRY(DEBUG) << "StreamManager: Connection encrypted - renegotiating stream";
        m_step = 6;
        m_tlsUp = true;
        m_channel->sendStreamXml(getStartStreamXml());
        return;
    }
    // Intermediate states the channel reports on the way are tolerated at steps 1 and 5; anything
    // else only logs and leaves the step as it is.
    if ((m_step == 1 && (to == CHANNEL_CONNECTING || to == CHANNEL_ENCRYPTED))
        || (m_step == 5 && (to == CHANNEL_CONNECTING || to == CHANNEL_CONNECTED)))
        return;
    LOG_ENTRY(WARNING) << "StreamManager: I'm confused!!! connection_stateChanged from:" << from << " - To:" << to
                       << " -Step" << m_step;
}

void XmppStreamManager::connection_IncomingStreamXml(QString xml)
{
    LOG_ENTRY(DEBUG) << "StreamManager: connection_IncomingStreamXml. xml:" << xml;
    // The server's stream end is reported through reportEnd, so a stream error received earlier is
    // what gets reported.
    if (xml.startsWith(QLatin1String("</stream:stream>"))) {
        LOG_ENTRY(DEBUG) << "StreamManager: Stream end received from server";
        m_step = 0;
        m_digest.reset();
        reportEnd(STREAM_ENDED, QString());
        m_channel->closeConnection();
        return;
    }
    if (xml.startsWith(QLatin1String("<stream:stream"))) {
        // Each server header moves one waiting step forward: 2 to 3, 6 to 7, 9 to 10. A header at
        // any other step falls through to the warning.
        switch (m_step) {
        case 2:
            LOG_ENTRY(DEBUG) << "StreamManager: Received initial stream from server. Awaiting features";
            m_step = 3;
            return;
        case 6:
            LOG_ENTRY(DEBUG) << "StreamManager: Received tls stream from server. Awaiting features";
            m_step = 7;
            return;
        case 9:
            LOG_ENTRY(DEBUG) << "StreamManager: Received tls authenticated stream from server. Awaiting features";
            m_step = 10;
            return;
        default:
            break;
        }
    } else if (m_step == 2 || m_step == 6 || m_step == 9) {
        return;
    }
    LOG_ENTRY(WARNING) << "StreamManager: I'm confused!!! connection_IncomingStreamXml xml:" << xml << " -Step"
                       << m_step;
}

void XmppStreamManager::connection_IncomingXMPP(std::shared_ptr<xmpp_connection::XMPPStanza> xmppStanza)
{
    if (!xmppStanza)
        return;
    const QString tag = xmppStanza->getStanzaType();
    // A stream error is only recorded here; handling goes on into the step switch, and the
    // recorded cause is reported when the stream ends.
    if (tag == QLatin1String("stream:error")) {
        LOG_ENTRY(ERROR) << "StreamManager: Received stream error from the server:" << stanzaLogText(xmppStanza);
        setError(STREAM_ERROR, stanzaText(xmppStanza));
    }
    LOG_ENTRY(DEBUG) << "StreamManager: connection_IncomingXMPP. Stanza:" << tag;

    // Each listed step reacts only to its expected tags and returns silently for others; steps
    // with no case of their own, such as 0, 1, 2, 5, 6 and 9, log a warning.
    switch (m_step) {
    case 3:
        if (tag == QLatin1String("stream:features")) {
            LOG_ENTRY(DEBUG) << "StreamManager: Received initial stream features from server. "
                                "Initializing TLS if available";
            if (isTLSAvailable(xmppStanza)) {
                m_step = 4;
                m_channel->sendXmpp(getStartTLSStanza());
            } else if (getTlsEnabled() && !m_channel->isTransportEncrypted()) {
                LOG_ENTRY(ERROR) << "StreamManager: TLS is required but the server does not offer it";
                endStream(TLS_ERROR, QStringLiteral("TLS not available"));
            } else if (!isAccountCreation()) {
                LOG_ENTRY(DEBUG) << "StreamManager: TLS Not available. Starting authentication";
                startAuthentication(xmppStanza);
            } else {
                LOG_ENTRY(WARNING) << "StreamManager: TLS not available. Not suitable to create a new account";
                endStream(TLS_ERROR, QStringLiteral("TLS not available. Not suitable to create a new account"));
            }
        }
        return;
    case 4:
        if (tag == QLatin1String("proceed")) {
            LOG_ENTRY(DEBUG) << "StreamManager: TLS Accepted, encrypting connection";
            m_step = 5;
            // Step 5 is set first, so CHANNEL_ENCRYPTED reported from inside encryptConnection
            // already meets step 5.
            m_channel->encryptConnection();
        } else if (tag == QLatin1String("failure")) {
            LOG_ENTRY(ERROR) << "StreamManager: TLS Rejected, connection encryption failed: "
                             << stanzaLogText(xmppStanza);
            endStream(TLS_ERROR, stanzaText(xmppStanza));
        }
        return;
    case 7:
        if (tag == QLatin1String("stream:features")) {
            // After TLS, an account-creation stream is ready without any authentication.
            if (!isAccountCreation()) {
                LOG_ENTRY(DEBUG) << "StreamManager: Received tls stream features from server. Starting authentication";
                startAuthentication(xmppStanza);
            } else {
                LOG_ENTRY(DEBUG) << "StreamManager: Received tls stream features from server. Account creationg "
                                    "stream. Handshake Complete";
                m_step = 11;
                Q_EMIT notifyStreamReady();
            }
        }
        return;
    case 8:
        if (tag == QLatin1String("challenge")) {
            LOG_ENTRY(DEBUG) << "StreamManager: Received authentication challenge. Generating Response";
            answerChallenge(xmppStanza);
        } else if (tag == QLatin1String("success")) {
            authenticated(xmppStanza);
        } else if (tag == QLatin1String("failure")) {
            LOG_ENTRY(ERROR) << "StreamManager: Authentication Failed: " << stanzaLogText(xmppStanza);
            endStream(AUTHENTICATION_ERROR, stanzaText(xmppStanza));
        }
        return;
    case 10:
        if (tag == QLatin1String("stream:features")) {
            LOG_ENTRY(DEBUG) << "StreamManager: Received tls auth stream features from server. Handshake Complete";
            m_step = 11;
            Q_EMIT notifyStreamReady();
        }
        return;
    // Once open, stanzas are no longer this object's business and are ignored.
    case 11:
        return;
    default:
        LOG_ENTRY(WARNING) << "StreamManager: I'm confused!!! Connection_IncomingXMPP stanza:"
                           << stanzaLogText(xmppStanza) << " -Step" << m_step;
        return;
    }
}

} // namespace stream_manager
