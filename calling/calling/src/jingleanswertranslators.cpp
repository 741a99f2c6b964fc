/*
 * Builds the client's answers to Jingle requests and parses received Jingle errors. Both outgoing
 * answers start from answerIq, which echoes the request's iq id back to the peer. The error path
 * also translates between the Jingle library's numeric codes and stanza condition names. It does
 * so through a static pair table that fills itself on first use from either direction. A received
 * error becomes a JingleError command carrying the code and any Jingle-specific condition found in
 * the stanza.
 */
#include "calling/jingleanswertranslators.h"

#include "calling/jinglenamespaces.h"
#include "command_library/jinglecommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using command_library::ErrorConditionEnum;

namespace {

// An iq from the signed-in user (when known) to the peer, with the id of
// the request it answers.
std::shared_ptr<QDomDocument> answerIq(const std::shared_ptr<object_library::JabberId>& user, const QString& id,
                                       const std::shared_ptr<object_library::JabberId>& to, const QString& type)
{
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    // The from attribute is left out when no user is signed in, and the to attribute when the peer
    // is unknown.
    if (user)
        stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    if (to)
        stanza::setAttribute(iq, QStringLiteral("to"), to->toString());
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    return document;
}

} // namespace

TranslatorBase::StanzaPtr JingleResultTranslator::translateCommand(CommandPtr command)
{
    const auto result = std::dynamic_pointer_cast<command_library::JingleResult>(command);
    if (!result) {
        logCastError();
        return nullptr;
    }
    // The request's iq id is reused so the peer can match this acknowledgement to what it sent.
    return stanza::toStanza(answerIq(getCurrentUserJabberId(), result->iqId, result->jid, QStringLiteral("result")));
}

// Shared by all look-ups; each look-up checks isEmpty and fills the table on first use.
JingleConditionMap& JingleErrorTranslator::conditionMap()
{
    static JingleConditionMap map;
    return map;
}

// Each of the ten codes and conditions appears once, so both look-up directions agree on these
// pairs. Anything else maps to EJingleXmppErrorNone or UNDEFINED_CONDITION. A second call would
// append duplicates, which the earliest-pair rule leaves without effect.
void JingleErrorTranslator::initConditionMap()
{
    using namespace command_library;
    JingleConditionMap& map = conditionMap();
    map.insertValues(EJingleXmppBadRequest, BAD_REQUEST);
    map.insertValues(EJingleXmppNotAuthorized, NOT_AUTHORIZED);
    map.insertValues(EJingleXmppForbidden, FORBIDDEN);
    map.insertValues(EJingleXmppItemNotFound, ITEM_NOT_FOUND);
    map.insertValues(EJingleXmppNotAllowed, NOT_ALLOWED);
    map.insertValues(EJingleXmppRegistrationRequired, REGISTRATION_REQUIRED);
    map.insertValues(EJingleXmppConflict, CONFLICT);
    map.insertValues(EJingleXmppInternalServerError, INTERNAL_SERVER_ERROR);
    map.insertValues(EJingleXmppFeatureNotImplemented, FEATURE_NOT_IMPLEMENTED);
    map.insertValues(EJingleXmppServiceUnavailable, SERVICE_UNAVAILABLE);
}

QString JingleErrorTranslator::getErrorCondition(TJingleXmppErrorCode code)
{
    if (conditionMap().isEmpty())
        initConditionMap();
    // A code outside the table gives UNDEFINED_CONDITION, whose description becomes the element
    // name.
    return ErrorConditionEnum::GetDescriptionFromEnum(conditionMap().getSecond(code));
}

TJingleXmppErrorCode JingleErrorTranslator::getJingleErrorCode(const QString& name)
{
    // A component the server cannot reach (a service that is not running:
    // the server answers for it with remote-server-timeout) is a service
    // that is not available.
    if (name == QLatin1String("remote-server-timeout") || name == QLatin1String("remote-server-not-found"))
        return EJingleXmppServiceUnavailable;
    if (conditionMap().isEmpty())
        initConditionMap();
    // A condition with no pair in the table yields EJingleXmppErrorNone.
    return conditionMap().getFirst(ErrorConditionEnum::GetEnumFromDescription(name).getValue());
}

QString JingleErrorTranslator::getExtraCondition(TJingleErrorCondition condition)
{
    switch (condition) {
    case EJingleConditionOutOfOrder:
        return QStringLiteral("out-of-order");
    case EJingleConditionUnknownSession:
        return QStringLiteral("unknown-session");
    case EJingleConditionUnsupportedInfo:
        return QStringLiteral("unsupported-info");
    default:
        return QString();
    }
}

TJingleErrorCondition JingleErrorTranslator::getExtraCondition(const QString& name)
{
    // Reverses the forward function by trying the three known conditions, so the names cannot
    // drift apart; any other name, empty included, gives EJingleConditionNone.
    for (TJingleErrorCondition condition :
         {EJingleConditionOutOfOrder, EJingleConditionUnknownSession, EJingleConditionUnsupportedInfo}) {
        if (name == getExtraCondition(condition))
            return condition;
    }
    return EJingleConditionNone;
}

TranslatorBase::StanzaPtr JingleErrorTranslator::translateCommand(CommandPtr command)
{
    const auto error = std::dynamic_pointer_cast<command_library::JingleError>(command);
    if (!error) {
        logCastError();
        return nullptr;
    }
    auto document = answerIq(getCurrentUserJabberId(), error->iqId, error->jid, QStringLiteral("error"));
    QDomElement errorElement = stanza::appendElement(stanza::root(document), QStringLiteral("error"));
    // Every outgoing error is of type cancel, whatever the code.
    stanza::setAttribute(errorElement, QStringLiteral("type"), QStringLiteral("cancel"));
    // The defined condition lives in the stanza-errors namespace; the Jingle condition, if any, is
    // nested inside it rather than beside it.
    QDomElement defined = stanza::appendElement(errorElement, getErrorCondition(error->errorCode),
                                                QString::fromLatin1(jingle_ns::STANZA_ERRORS));
    const QString extra = getExtraCondition(error->condition);
    if (!extra.isEmpty())
        stanza::appendElement(defined, extra, QString::fromLatin1(jingle_ns::ERRORS));
    return stanza::toStanza(document);
}

TranslatorBase::CommandPtr JingleErrorTranslator::translateXmppStanza(command_library::CommandType,
                                                                      StanzaPtr stanza)
{
    if (!stanza)
        return nullptr;
    // Each look-up takes the tag name found in its namespace; a name with no match gives that
    // look-up's no-match default.
    const TJingleXmppErrorCode code =
        getJingleErrorCode(stanza->getTagNameContainingNamespace(QString::fromLatin1(jingle_ns::STANZA_ERRORS)));
    const TJingleErrorCondition condition =
        getExtraCondition(stanza->getTagNameContainingNamespace(QString::fromLatin1(jingle_ns::ERRORS)));
    // The stanza id lets the error be matched to the request it answers, and the sender becomes
    // the command's peer.
    return std::make_shared<command_library::JingleError>(stanza->getStanzaId(), true, getFrom(stanza), code,
                                                          condition);
}

} // namespace translator
