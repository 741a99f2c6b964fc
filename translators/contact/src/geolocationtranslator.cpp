/*
 * Asks one address of a contact for its location with an iq get that carries an empty geoloc
 * element. The iq is sent from the signed-in user and tagged with the request's transaction id.
 * The answer is read back into the same request. An error answer attaches its description and
 * fails. Otherwise readCoordinate must find both a latitude and a longitude in range, and only
 * then are the two set together.
 */
#include "geolocationtranslator.h"

#include "command_library/contactcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

#include <cmath>

namespace translator {

using namespace command_library;

namespace {

const QString GEOLOC_NAMESPACE = QStringLiteral("http://jabber.org/protocol/geoloc");

// The first element of that name in the answer, read as a number within
// [-limit, limit]; false when it is missing, empty or no such number.
bool readCoordinate(const QDomDocument& document, const QString& name, double limit, double& value)
{
    // item(0) on an empty match list is a null node, and its firstChild is null as well, so a
    // missing element fails the isText check without a separate test.
    const QDomNode first = document.elementsByTagName(name).item(0);
    const QDomNode text = first.firstChild();
    // The element's first child must be text, so an empty element or one that starts with a child
    // element is refused.
    if (!text.isText())
        return false;
    bool number = false;
    const double read = text.nodeValue().trimmed().toDouble(&number);
    if (!number || !std::isfinite(read) || std::fabs(read) > limit)
        return false;
    value = read;
    return true;
}

} // namespace

TranslatorBase::StanzaPtr GetGeoLocationTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetGeoLocation>(command);
    if (!request) {
        logCastError();
        return nullptr;
    }
    const auto user = getCurrentUserJabberId();
    if (!user || !request->getJabberId()) {
        LOG_ENTRY(ERROR) << "GetGeoLocationTranslator::translateCommand: the user or the contact is missing";
        return nullptr;
    }
    const auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), QStringLiteral("get"));
    stanza::setAttribute(iq, QStringLiteral("from"), user->toString());
    stanza::setAttribute(iq, QStringLiteral("to"), request->getJabberId()->toString());
    // The transaction id lets the answer be matched to this request.
    stanza::setAttribute(iq, QStringLiteral("id"), request->getTransactionId());
    stanza::appendElement(iq, QStringLiteral("geoloc"), GEOLOC_NAMESPACE);
    return stanza::toStanza(document);
}

Transaction::TransactionResult GetGeoLocationTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetGeoLocation>(command);
    if (!request) {
        logCastError();
        return Transaction::TRANSACTION_ERROR;
    }
    // A null reply is not an error answer. It fails at the document check below instead.
    if (reply && reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    const auto document = reply ? reply->getStanza() : nullptr;
    if (!document)
        return Transaction::TRANSACTION_ERROR;
    // A position is both coordinates or none: a missing or unreadable one
    // would otherwise show a place at 0.0 that the contact never gave.
    double latitude = 0;
    double longitude = 0;
    if (!readCoordinate(*document, QStringLiteral("lat"), 90, latitude)
        || !readCoordinate(*document, QStringLiteral("lon"), 180, longitude)) {
        LOG_ENTRY(ERROR) << "GetGeoLocationTranslator::translateResult: the answer holds no readable position";
        return Transaction::TRANSACTION_ERROR;
    }
    request->setLatitude(latitude);
    request->setLongitude(longitude);
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
