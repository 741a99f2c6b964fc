/*
 * Turns Jingle requests into XMPP set IQs and back, and turns the peer's answer to an outgoing
 * request into a transaction result. translateCommand builds an iq with a jingle child through the
 * append writers, which go from the session down to contents, codecs and candidates.
 * translateXmppStanza reads the root attributes, creates a JingleRequest and then fills its
 * CJingleStanza through the readers in a fixed order: reason, session info, contents. The writers
 * and readers are static and keep no state; only reportCallServer and the result path use the
 * translator's base-class lookups.
 */
#include "calling/jinglerequesttranslator.h"

#include "calling/callserverhook.h"
#include "calling/jingleanswertranslators.h"
#include "calling/jinglenamespaces.h"
#include "calling/jinglewiretexts.h"
#include "command_library/jinglecommands.h"
#include "jingle/JingleTransportCandidateIceUdp.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

namespace {

// Every log line from this file goes to the logger named after this source path, at the given
// level and line.
logging::LoggerBase& translatorLog(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/jinglerequesttranslator"));
}

// Namespace constants are plain ASCII, so a Latin-1 conversion keeps them exact.
QString ns(const char* text)
{
    return QString::fromLatin1(text);
}

QDomElement append(QDomElement parent, const QString& name, const QString& xmlns = QString())
{
    return stanza::appendElement(parent, name, xmlns);
}

void set(QDomElement element, const char* name, const QString& value)
{
    stanza::setAttribute(element, QString::fromLatin1(name), value);
}

void set(QDomElement element, const char* name, qint64 value)
{
    stanza::setAttribute(element, QString::fromLatin1(name), QString::number(value));
}

// A field the library has not set comes back as null and is written as an empty attribute instead.
QString textOf(const QString* text)
{
    return text ? *text : QString();
}

// Every element of that name below the element, in document order.
QList<QDomElement> elementsBelow(const QDomElement& element, const QString& name)
{
    QList<QDomElement> found;
    const QDomNodeList nodes = element.elementsByTagName(name);
    for (int i = 0; i < nodes.count(); ++i)
        found.append(nodes.at(i).toElement());
    return found;
}

// Zero and anything above 65535 are rejected; a text that is not a number parses as 0 and so fails
// here too.
bool isPort(quint64 port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

// Writes the attributes first and then the children in the order session info, reason, contents;
// the responder attribute appears only when the stanza has one.
void JingleRequestTranslator::appendJingleElement(QDomElement parent, const CJingleStanza& request)
{
    QDomElement jingle = append(parent, QStringLiteral("jingle"), ns(jingle_ns::JINGLE));
    set(jingle, "action", JingleActionEnum::GetDescriptionFromEnum(request.Action()));
    set(jingle, "initiator", request.Initiator());
    if (request.Responder())
        set(jingle, "responder", *request.Responder());
    set(jingle, "sid", request.SessionId());
    appendSessionInfoElement(jingle, request);
    appendReasonElement(jingle, request);
    const CNcPointerArray<CJingleContent>& contents = request.Contents();
    for (int i = 0; i < contents.Count(); ++i) {
        // Null slots in the contents array are skipped and leave no element behind.
        if (contents[i])
            appendContentElement(jingle, contents[i]);
    }
}

void JingleRequestTranslator::appendSessionInfoElement(QDomElement jingle, const CJingleStanza& request)
{
    // Only a session-info whose info type is ringing gets a child element; other session-info
    // types produce a jingle element with no child for it.
    if (request.Action() == EJingleSessionInfo && request.SessionInfoType() == EJingleSessionInfoRinging)
        append(jingle, QStringLiteral("ringing"), ns(jingle_ns::RINGING));
}

void JingleRequestTranslator::appendReasonElement(QDomElement jingle, const CJingleStanza& request)
{
    if (request.Action() != EJingleSessionTerminate)
        return;
    // Produces reason, then condition, then an empty element named by the reason text, for example
    // a busy reason as an empty busy element inside condition.
    QDomElement condition = append(append(jingle, QStringLiteral("reason")), QStringLiteral("condition"));
    append(condition, JingleTerminationReasonEnum::GetDescriptionFromEnum(request.TerminationReason()));
}

void JingleRequestTranslator::appendContentElement(QDomElement jingle, CJingleContent* content)
{
    // Creator and senders are fixed values, and a content without a name is sent as "audio".
    QDomElement element = append(jingle, QStringLiteral("content"));
    set(element, "creator", QStringLiteral("initiator"));
    set(element, "name", content->Name() ? *content->Name() : QStringLiteral("audio"));
    set(element, "senders", QStringLiteral("both"));
    // A content carrying remote candidates gets no description, only its transport.
    if (content->GetTransportType() != EJingleTransportRemoteCandidate) {
        QDomElement description = append(element, QStringLiteral("description"), ns(jingle_ns::RTP));
        set(description, "media", QStringLiteral("audio"));
        const CNcPointerArray<CCodec>& codecs = content->Codecs();
        for (int i = 0; i < codecs.Count(); ++i) {
            QDomElement payload = append(description, QStringLiteral("payload-type"));
            set(payload, "id", codecs[i]->PayloadType());
            if (codecs[i]->Name())
                set(payload, "name", *codecs[i]->Name());
            // A clock rate of zero or less is left out; the reader then sees a missing attribute
            // and parses it as 0.
            if (codecs[i]->ClockRate() > 0)
                set(payload, "clockrate", codecs[i]->ClockRate());
        }
    }
    appendTransportElement(element, content->Transport());
}

void JingleRequestTranslator::appendTransportElement(QDomElement content, CJingleTransport* transport)
{
    // A content without a transport gets no transport element.
    if (!transport)
        return;
    const CNcPointerArray<CJingleTransportCandidate>& candidates = transport->TransportCandidates();
    switch (transport->Type()) {
    case EJingleTransportRawUdp: {
        QDomElement element = append(content, QStringLiteral("transport"), ns(jingle_ns::RAW_UDP));
        for (int i = 0; i < candidates.Count(); ++i) {
            // Candidates of another class in a raw-UDP transport are skipped silently.
            auto* raw = dynamic_cast<CJingleTransportCandidateRawUdp*>(candidates[i]);
            if (!raw)
                continue;
            QDomElement candidate = append(element, QStringLiteral("candidate"));
            set(candidate, "id", textOf(raw->Id()));
            set(candidate, "generation", QStringLiteral("0"));
            set(candidate, "ip", textOf(raw->IpAddress()));
            set(candidate, "port", raw->Port());
            // The type attribute is written only for a peer-reflexive port; without it the reader
            // treats the candidate as not peer-reflexive.
            if (raw->IsPeerReflexivePort())
                set(candidate, "type", QStringLiteral("prflx"));
        }
        break;
    }
    case EJingleTransportIceUdp:
    case EJingleTransportRemoteCandidate: {
        QDomElement element = append(content, QStringLiteral("transport"), ns(jingle_ns::ICE_UDP));
        set(element, "pwd", *transport->Pwd());
        set(element, "ufrag", *transport->Ufrag());
        for (int i = 0; i < candidates.Count(); ++i) {
            // The transport type chooses the candidate class: ICE-UDP writes full candidate
            // elements, and the remote-candidate type writes remote-candidate elements with only
            // component, ip and port.
            if (transport->Type() == EJingleTransportIceUdp) {
                auto* ice = dynamic_cast<CJingleTransportCandidateIceUdp*>(candidates[i]);
                if (!ice)
                    continue;
                QDomElement candidate = append(element, QStringLiteral("candidate"));
                set(candidate, "component", ice->iComponent);
                set(candidate, "foundation", ice->iFoundation);
                set(candidate, "generation", ice->iGeneration);
                set(candidate, "id", ice->iId);
                set(candidate, "ip", ice->iIpAddress);
                set(candidate, "network", ice->iNetwork);
                set(candidate, "port", ice->iPort);
                set(candidate, "priority", ice->iPriority);
                set(candidate, "protocol", JingleSocketTypeEnum::GetDescriptionFromEnum(ice->iProtocol));
                // Related address and port are written for every type except host; the reader
                // keeps them only for srflx.
                if (ice->iType != EJingleIceHost) {
                    set(candidate, "rel-addr", ice->iRelatedAddress);
                    set(candidate, "rel-port", ice->iRelatedPort);
                }
                set(candidate, "type", JingleICECandidateTypeEnum::GetDescriptionFromEnum(ice->iType));
            } else {
                auto* remote = dynamic_cast<CJingleTransportCandidateRemote*>(candidates[i]);
                if (!remote)
                    continue;
                QDomElement candidate = append(element, QStringLiteral("remote-candidate"));
                set(candidate, "component", remote->Component());
                set(candidate, "ip", textOf(remote->IpAddress()));
                set(candidate, "port", remote->Port());
            }
        }
        break;
    }
    default:
        // A dial-in transport has no wire form here.
        break;
    }
}

TranslatorBase::StanzaPtr JingleRequestTranslator::translateCommand(CommandPtr command)
{
    // A command of another class is logged and produces no stanza.
    const auto request = std::dynamic_pointer_cast<command_library::JingleRequest>(command);
    if (!request) {
        logCastError();
        return nullptr;
    }
    const CJingleStanza* jingleStanza = request->getJingleStanza();
    if (!jingleStanza)
        return nullptr;
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    // The from attribute is set only when the current user's Jabber ID is known; the id comes from
    // the transaction, so the reply can be matched to it.
    if (const auto user = getCurrentUserJabberId())
        set(iq, "from", user->toString());
    set(iq, "id", request->getTransactionId());
    set(iq, "to", jingleStanza->To());
    set(iq, "type", QStringLiteral("set"));
    appendJingleElement(iq, *jingleStanza);
    return stanza::toStanza(document);
}

void JingleRequestTranslator::reportCallServer(const QString& from) const
{
    const object_library::JabberId sender(from);
    const QString domain = getServerDomain();
    if (sender.getNode().isEmpty() && !domain.isEmpty()
        && sender.getDomain().compare(QStringLiteral("sip.") + domain, Qt::CaseInsensitive) == 0)
        calling::CallServerHook::setSipServer();
    else
        calling::CallServerHook::setJingleServer();
}

TranslatorBase::CommandPtr JingleRequestTranslator::translateXmppStanza(command_library::CommandType,
                                                                        StanzaPtr xmppStanza)
{
    // A missing stanza or document gives no command.
    if (!xmppStanza || !xmppStanza->getStanza())
        return nullptr;
    const QDomElement root = xmppStanza->getStanza()->documentElement();
    const QString id = root.attribute(QStringLiteral("id"));
    QString from = root.attribute(QStringLiteral("from"));
    const QString to = root.attribute(QStringLiteral("to"));
    const QDomElement jingle = root.firstChildElement(QStringLiteral("jingle"));
    const QString sid = jingle.attribute(QStringLiteral("sid"));
    const QString initiator = jingle.attribute(QStringLiteral("initiator"));
    // An action text not in the table reads as EJingleActionUnknown.
    const TJingleAction action =
        JingleActionEnum::GetEnumFromDescription(jingle.attribute(QStringLiteral("action"))).getValue();
    // A stanza without sid or initiator is dropped before the call server is reported, so an
    // invalid initiate changes nothing.
    if (sid.isEmpty() || initiator.isEmpty())
        return nullptr;
    if (action == EJingleSessionInitiate)
        reportCallServer(from);

    // The request is built from the root and jingle attributes first; the readers below then fill
    // its stanza in place.
    auto request = std::make_shared<command_library::JingleRequest>(action, id, from, to, sid, initiator);
    CJingleStanza* jingleStanza = request->getJingleStanza();
    if (!jingleStanza)
        return nullptr;
    const QString responder = jingle.attribute(QStringLiteral("responder"));
    if (!responder.isEmpty())
        jingleStanza->SetResponder(responder);
    translateReason(*jingleStanza, jingle);
    translateSessionInfo(*jingleStanza, jingle);
    translateContents(*jingleStanza, jingle);
    return request;
}

// Only session-terminate reads a reason. Both forms are accepted: the reason name wrapped in a
// condition element, or directly as the first child of reason.
void JingleRequestTranslator::translateReason(CJingleStanza& request, const QDomElement& jingle)
{
    if (request.Action() != EJingleSessionTerminate)
        return;
    const QDomElement reason = jingle.firstChildElement(QStringLiteral("reason"));
    if (reason.isNull())
        return;
    const QDomElement condition = reason.firstChildElement(QStringLiteral("condition"));
    const QDomElement named = (condition.isNull() ? reason : condition).firstChildElement();
    if (!named.isNull()) {
        const TJingleTerminationReason value =
            JingleTerminationReasonEnum::GetEnumFromDescription(named.tagName()).getValue();
        translatorLog(logging::DEBUG, __LINE__) << "JingleRequestTranslator::translateReason: " << static_cast<int>(value);
        request.SetTerminationReason(value);
    }
    // The free text is the first child of the text element, and it is taken only when that child
    // is a text node.
    const QDomNode text = reason.firstChildElement(QStringLiteral("text")).firstChild();
    if (text.isText())
        request.SetTerminationReasonText(text.toText().data());
}

void JingleRequestTranslator::translateSessionInfo(CJingleStanza& request, const QDomElement& jingle)
{
    if (request.Action() != EJingleSessionInfo)
        return;
    // A ringing child anywhere among the jingle element's direct children gives the ringing type;
    // otherwise the type is none.
    request.SetSessionInfoType(jingle.firstChildElement(QStringLiteral("ringing")).isNull() ? EJingleSessionInfoNone
                                                                                            : EJingleSessionInfoRinging);
}

void JingleRequestTranslator::translateContents(CJingleStanza& request, const QDomElement& jingle)
{
    // Content elements are collected at any depth below jingle, not only as direct children.
    for (const QDomElement& element : elementsBelow(jingle, QStringLiteral("content"))) {
        CJingleContent* content = request.AddContent();
        // If the stanza cannot add another content, the remaining content elements are not read.
        if (!content)
            return;
        const QString name = element.attribute(QStringLiteral("name"));
        if (!name.isEmpty())
            content->SetName(name);
        translateContentDescription(content, element);
        translateContentTransport(content, element);
    }
}

void JingleRequestTranslator::translateContentDescription(CJingleContent* content, const QDomElement& element)
{
    const QDomElement description = element.firstChildElement(QStringLiteral("description"));
    if (description.isNull())
        return;
    // Each payload-type is checked on its own; a bad one is logged and skipped, and the rest are
    // still read.
    for (const QDomElement& payload : elementsBelow(description, QStringLiteral("payload-type"))) {
        const QString id = payload.attribute(QStringLiteral("id"));
        if (id.isEmpty()) {
            translatorLog(logging::ERROR, __LINE__) << "Payload type without id!";
            continue;
        }
        // A non-numeric id parses as 0 and is accepted as payload type 0. The 0 to 127 range
        // matches the 7-bit RTP payload type field.
        const int payloadType = id.toInt();
        if (payloadType < 0 || payloadType > 127) {
            translatorLog(logging::ERROR, __LINE__) << "Payload type out of range: " << payloadType;
            continue;
        }
        const QString name = payload.attribute(QStringLiteral("name"));
        const int clockRate = payload.attribute(QStringLiteral("clockrate")).toInt();
        // A missing name picks the constructor without a name; a missing clock rate parses as 0.
        CCodec* codec = name.isEmpty() ? CCodec::New(payloadType, clockRate) : CCodec::New(payloadType, name, clockRate);
        if (!codec) {
            translatorLog(logging::ERROR, __LINE__) << "codec is null!";
            continue;
        }
        // The content takes the codec only when AddCodec succeeds; otherwise it is freed here, so
        // it is never leaked or owned twice.
        if (content->AddCodec(codec) != KNcErrNone)
            delete codec;
    }
}

void JingleRequestTranslator::translateContentTransport(CJingleContent* content, const QDomElement& element)
{
    const QDomElement transport = element.firstChildElement(QStringLiteral("transport"));
    if (transport.isNull())
        return;
    // Only the ICE-UDP namespace goes to the ICE reader; any other namespace, or none, is read as
    // raw UDP.
    if (transport.attribute(QStringLiteral("xmlns")) == ns(jingle_ns::ICE_UDP)) {
        translateICETransport(content, transport);
        return;
    }
    CJingleTransport* raw = content->SetTransport(EJingleTransportRawUdp);
    if (!raw)
        return;
    for (const QDomElement& candidate : elementsBelow(transport, QStringLiteral("candidate"))) {
        const QString ip = candidate.attribute(QStringLiteral("ip")).trimmed();
        const QString port = candidate.attribute(QStringLiteral("port")).trimmed();
        const QString type = candidate.attribute(QStringLiteral("type")).trimmed();
        // Each candidate needs an ip and a port from 1 to 65535; "70000" or "abc" is skipped, and
        // blanks around the values are trimmed first.
        if (ip.isEmpty() || port.isEmpty() || !isPort(port.toUInt()))
            continue;
        // Only the exact text "prflx" marks the port as peer-reflexive.
        raw->AddTransportCandidate(ip, port.toInt(), type == QLatin1String("prflx"));
    }
}

void JingleRequestTranslator::translateICETransport(CJingleContent* content, const QDomElement& transport)
{
    const QList<QDomElement> candidates = elementsBelow(transport, QStringLiteral("candidate"));
    const QList<QDomElement> remotes = elementsBelow(transport, QStringLiteral("remote-candidate"));
    CJingleTransport* ice =
        content->SetTransport(remotes.isEmpty() ? EJingleTransportIceUdp : EJingleTransportRemoteCandidate);
    if (!ice)
        return;
    ice->SetUFragPwd(transport.attribute(QStringLiteral("ufrag")).trimmed(),
                     transport.attribute(QStringLiteral("pwd")).trimmed());
    const auto read = [](const QDomElement& element, const char* name) {
        return element.attribute(QString::fromLatin1(name)).trimmed();
    };
    for (const QDomElement& candidate : candidates) {
        const quint64 port = read(candidate, "port").toUInt();
        if (!isPort(port))
            continue;
        const TJingleICECandidateType type =
            JingleICECandidateTypeEnum::GetEnumFromDescription(read(candidate, "type").toLower()).getValue();
        QString relatedAddress;
        unsigned int relatedPort = 0;
        // Related address and port are kept only for srflx; for relay and prflx they stay empty
        // and 0.
        if (type == EJingleIceSrflx) {
            relatedAddress = candidate.attribute(QStringLiteral("rel-addr"));
            relatedPort = candidate.attribute(QStringLiteral("rel-port")).toUInt();
        }
        // Component and network keep only the low byte: "257" becomes 1, and a value above 65535
        // fails toUShort and becomes 0. Numeric fields that fail to parse become 0.
        const CJingleTransportCandidateIceUdp parsed(
            type, static_cast<unsigned char>(read(candidate, "component").toUShort() & 0xFF),
            read(candidate, "foundation").toUInt(), read(candidate, "generation").toUInt(), read(candidate, "id"),
            read(candidate, "ip"), static_cast<unsigned char>(read(candidate, "network").toUShort() & 0xFF),
            static_cast<unsigned int>(port), read(candidate, "priority").toUInt(),
            JingleSocketTypeEnum::GetEnumFromDescription(read(candidate, "protocol")).getValue(), relatedAddress,
            relatedPort);
        ice->AddIceUdpTransportCandidate(parsed);
    }
    for (const QDomElement& remote : remotes) {
        // Remote candidates pass the same port check as ordinary ones, so port 0 or a missing port
        // drops the element.
        const quint64 port = remote.attribute(QStringLiteral("port")).toUInt();
        if (!isPort(port))
            continue;
        ice->AddRemoteTransportCandidate(static_cast<unsigned char>(remote.attribute(QStringLiteral("component")).toUShort() & 0xFF),
                                         remote.attribute(QStringLiteral("ip")).trimmed(),
                                         static_cast<unsigned int>(port));
    }
}

command_library::Transaction::TransactionResult JingleRequestTranslator::translateResult(CommandPtr command,
                                                                                         StanzaPtr reply)
{
    // A missing reply, or any reply type other than error, counts as success.
    if (!reply || reply->getType() != QLatin1String("error"))
        return command_library::Transaction::TRANSACTION_SUCCESS;
    // The error code is taken from the tag of the element in the stanza-error namespace.
    const TJingleXmppErrorCode code = JingleErrorTranslator::getJingleErrorCode(
        reply->getTagNameContainingNamespace(ns(jingle_ns::STANZA_ERRORS)));
    const auto request = std::dynamic_pointer_cast<command_library::JingleRequest>(command);
    if (!request) {
        logCastError();
        // On a failed cast the result is still an error, but no code or sender is recorded on the
        // command.
        translatorLog(logging::FATAL, __LINE__)
            << "JingleRequestTranslator::translateResult can not convert command to jinglerequest";
        return command_library::Transaction::TRANSACTION_ERROR;
    }
    // The code and the replying address are stored on the request so its owner can see why it
    // failed.
    request->setErrorCode(code);
    request->setFrom(getFrom(reply));
    return command_library::Transaction::TRANSACTION_ERROR;
}

} // namespace translator
