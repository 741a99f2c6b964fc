/*
 * Turns the avatar commands into iq stanzas for the avatar service domain, reads the service's
 * answers back into those commands, and builds a changed-own-picture command from the service's
 * incoming message. Every outgoing request is built by serviceRequest: it sets type, an optional
 * from, to and id, and appends one payload element in the avatar namespace, which the translator
 * then fills with attributes. The command's transaction id is written as the iq id. Each
 * translateResult checks the command's dynamic type and the reply first, stores an error
 * description when the iq has type error, and otherwise copies attributes or text from the answer
 * into the command.
 */
#include "velmoraavatartranslators.h"

#include "avatarservice.h"
#include "command_library/avatarcommands.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/sessionidentity.h"
#include "translator/translatorhelper.h"
#include "xmpp_connection/xmppstanza.h"

#include <QUrl>

namespace translator {

using namespace command_library;

// Namespace of every payload element built by serviceRequest, the upload-URL request's payload
// included.
const QString VelmoraAvatarTranslatorBase::NS_VELMORA_AVATAR = QStringLiteral("velmora:avatar");
const QString HttpAvatarUploadURLTranslator::NS_AVATAR_UPLOAD_URL = QStringLiteral("velmora:avatar");

namespace {

// An iq to the avatar service with one payload element.
QDomElement serviceRequest(const std::shared_ptr<QDomDocument>& document, const QString& type, const QString& from,
                           const QString& id, const QString& payload)
{
    // Works on the document's root, which every caller here first creates as an iq through
    // stanza::newDocument.
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("type"), type);
    // An empty from leaves the attribute out, so a request with no known sender carries no from at
    // all.
    if (!from.isEmpty())
        stanza::setAttribute(iq, QStringLiteral("from"), from);
    // Requests always go to avatarServiceDomain(), never to the contact whose picture is asked; a
    // contact is named only inside the payload.
    stanza::setAttribute(iq, QStringLiteral("to"), avatarServiceDomain());
    stanza::setAttribute(iq, QStringLiteral("id"), id);
    // Returns the new payload element so callers can add attributes to it; the remove and
    // upload-URL callers ignore it because their payload stays empty.
    return stanza::appendElement(iq, payload, VelmoraAvatarTranslatorBase::NS_VELMORA_AVATAR);
}

// Prefers the command's own from JID and falls back to the signed-in user's. It gives an empty
// string when neither exists, which serviceRequest turns into no from attribute. Only the bare JID
// is returned, so any resource is dropped.
QString senderBareJid(const std::shared_ptr<Command>& command, const TranslatorBase& translator)
{
    auto from = command->getFromJid();
    if (!from)
        from = translator.getCurrentUserJabberId();
    return from ? from->getBareJabberId() : QString();
}

} // namespace

// Builds a get for a contact's picture. The payload names the contact's bare JID, the wanted
// height and width, and the MD5 the client already holds when there is one.
TranslatorBase::StanzaPtr GetVelmoraAvatarTranslator::translateCommand(CommandPtr command)
{
    // A command of another type gives a null stanza, so nothing is sent for it.
    const auto request = std::dynamic_pointer_cast<GetVelmoraAvatar>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: Command is not GetVelmoraAvatar";
        return nullptr;
    }
    // The contact JID is the only thing that says whose picture is wanted, so a request without
    // one produces no stanza.
    if (!request->getJabberId()) {
        LOG_ENTRY(ERROR) << "translateCommand: no JID attribute for Avatar request";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    QDomElement avatar = serviceRequest(document, QStringLiteral("get"), senderBareJid(request, *this),
                                        request->getTransactionId(), QStringLiteral("avatar"));
    // Without avatar data the size falls back to AvatarData's default height and width, so both
    // size attributes are always present.
    const auto data = request->getAvatarData();
    const int height = data ? data->getHeight() : object_library::AvatarData::DEFAULT_HEIGHT;
    const int width = data ? data->getWidth() : object_library::AvatarData::DEFAULT_WIDTH;
    LOG_ENTRY(DEBUG) << "translateCommand: height " << height << ", width " << width;
    // The contact goes in as a bare JID, so a resource on the requested JID is not sent.
    stanza::setAttribute(avatar, QStringLiteral("jid"), request->getJabberId()->getBareJabberId());
    stanza::setAttribute(avatar, QStringLiteral("height"), QString::number(height));
    stanza::setAttribute(avatar, QStringLiteral("width"), QString::number(width));
    // md5 is sent only when non-empty; with no held hash the attribute is left out rather than
    // sent empty.
    if (!request->getServerMD5().isEmpty())
        stanza::setAttribute(avatar, QStringLiteral("md5"), request->getServerMD5());
    return stanza::toStanza(document);
}

// Copies md5 and sid from the answer's avatar element into the request. The answer tests show that
// an answer split over two avatar elements still fills both values, and that an error answer
// leaves the held MD5 untouched.
Transaction::TransactionResult GetVelmoraAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetVelmoraAvatar>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult: wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: could not get the stanza's QDomDocument";
        return Transaction::TRANSACTION_ERROR;
    }
    // Returning here, before the setters below, is what keeps the held MD5 when the service
    // answers with an error.
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    // The setters below run whether or not the lookups wrote anything, so an answer lacking an
    // attribute replaces the held value with what is left in these locals, which start empty.
    QString md5;
    QString sid;
    const auto* helper = TranslatorHelper::getInstance();
    helper->getNestedAttribute(*reply->getStanza(), QStringLiteral("iq/avatar"), QStringLiteral("md5"), md5);
    helper->getNestedAttribute(*reply->getStanza(), QStringLiteral("iq/avatar"), QStringLiteral("sid"), sid);
    request->setServerMD5(md5);
    request->setSid(sid);
    return Transaction::TRANSACTION_SUCCESS;
}

// Removal is a set with an empty avatar payload; only the sender and the transaction id vary.
TranslatorBase::StanzaPtr RemoveVelmoraAvatarTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<RemoveVelmoraAvatar>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: Command is not RemoveVelmoraAvatar";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("iq"));
    serviceRequest(document, QStringLiteral("set"), senderBareJid(request, *this), request->getTransactionId(),
                   QStringLiteral("avatar"));
    return stanza::toStanza(document);
}

// Any reply that does not have type error counts as success, and the payload is not read.
Transaction::TransactionResult RemoveVelmoraAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<RemoveVelmoraAvatar>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult: wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

// Asks for an upload address with an empty uploadurl payload. The sender comes from
// SessionIdentity::currentUser() rather than senderBareJid, so the command's own from JID is not
// consulted; when no user exists, the from attribute is left out.
TranslatorBase::StanzaPtr HttpAvatarUploadURLTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetAvatarUploadURL>(command);
    if (!request) {
        LOG_ENTRY(ERROR) << "translateCommand: command is not GetAvatarUploadURL";
        return nullptr;
    }
    const auto user = SessionIdentity::currentUser();
    auto document = stanza::newDocument(QStringLiteral("iq"));
    serviceRequest(document, QStringLiteral("get"), user ? user->toString() : QString(), request->getTransactionId(),
                   QStringLiteral("uploadurl"));
    return stanza::toStanza(document);
}

// Succeeds on the first uploadurl element whose text child can be read and stores that text as the
// request's URL.
Transaction::TransactionResult HttpAvatarUploadURLTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetAvatarUploadURL>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult: wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: could not get the stanza's QDomDocument";
        return Transaction::TRANSACTION_ERROR;
    }
    if (reply->getType() == QLatin1String("error")) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    const auto* helper = TranslatorHelper::getInstance();
    int code = 0;
    // An error child inside an iq that is not of type error also fails the request, even when an
    // uploadurl follows. The code is only logged, and no error description is stored on the
    // request.
    if (helper->getNestedAttribute(*reply->getStanza(), QStringLiteral("iq/error"), QStringLiteral("code"), code)) {
        LOG_ENTRY(DEBUG) << "translateResult: an error occurred, code = " << code;
        return Transaction::TRANSACTION_ERROR;
    }
    // The uploadurl elements are tried in order, and one without readable text is skipped. In the
    // UploadAddressTrimmed test an empty first element does not end the search, and the stored
    // address comes back without its surrounding spaces.
    const QDomNodeList addresses = helper->getNestedNodes(*reply->getStanza(), QStringLiteral("iq/uploadurl"));
    for (int i = 0; i < addresses.size(); ++i) {
        QString url;
        if (!helper->getNodeTextChild(addresses.at(i), url))
            continue;
        // The address the request receives is untouched, with user info and query included.
        request->setUrl(url);
        // The address may carry a ticket: it is logged without user or query.
        LOG_ENTRY(DEBUG) << "translateResult: success, url="
                         << QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
        return Transaction::TRANSACTION_SUCCESS;
    }
    // Reached when there is no uploadurl element or none with readable text; the request's URL is
    // left unset.
    LOG_ENTRY(ERROR) << "translateResult: no iq/uploadurl nested tag found";
    return Transaction::TRANSACTION_ERROR;
}

CurrentUserAvatarChangedCommandTranslator::CurrentUserAvatarChangedCommandTranslator() = default;

// Turns the service's notice that the user's own picture changed into a command that carries the
// new MD5 and the sender's JID.
TranslatorBase::CommandPtr CurrentUserAvatarChangedCommandTranslator::translateXmppStanza(CommandType type,
                                                                                          StanzaPtr stanza)
{
    if (type != CURRENTUSER_AVATAR_CHANGED) {
        LOG_ENTRY(DEBUG) << "translateXmppStanza: not a valid command type.";
        return nullptr;
    }
    // A null stanza, or one without a document, gives a null element whose empty tag name fails
    // the next check.
    const QDomElement message =
        stanza && stanza->getStanza() ? stanza->getStanza()->documentElement() : QDomElement();
    // from is required because the sender's domain is the only proof checked that the notice comes
    // from the service.
    if (message.tagName() != QLatin1String("message") || !message.hasAttribute(QStringLiteral("from"))) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: CurrentUserAvatarChangedCommand bad format.";
        return nullptr;
    }
    const auto sender = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("from")));
    // The comparison is on the domain only, so the service's JID with a resource is accepted,
    // while the bare server domain or any other domain is refused, as the Notice rows show.
    if (!stanza::sameDomain(sender->getDomain(), avatarServiceDomain())) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: CurrentUserAvatarChangedCommand not from valid service.";
        return nullptr;
    }
    // Addressed to the signed-in user's account (any of its resources).
    const auto user = SessionIdentity::currentUser();
    const auto recipient = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("to")));
    // When no user is signed in, the recipient check is skipped and any to attribute passes.
    if (user && !stanza::sameAccount(user, recipient)) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: CurrentUserAvatarChangedCommand invalid to attribute.";
        return nullptr;
    }
    // Only a direct child named avatar is found, so one nested deeper rejects the notice; the
    // element's namespace is not compared.
    const QDomElement avatar = message.firstChildElement(QStringLiteral("avatar"));
    // An empty md5 rejects the notice. Any other value is taken as it stands, surrounding spaces
    // included; the FromTheService row keeps a leading space.
    if (avatar.isNull() || avatar.attribute(QStringLiteral("md5")).isEmpty()) {
        LOG_ENTRY(ERROR) << "translateXmppStanza: CurrentUserAvatarChangedCommand missing attribute in avatar element.";
        return nullptr;
    }
    auto command = std::make_shared<CurrentUserAvatarChangedCommand>();
    command->setMd5(avatar.attribute(QStringLiteral("md5")));
    // The sender is the JID parsed from from, so the command's domain is the service's even when
    // from carried a resource.
    command->setFromJid(sender);
    return command;
}

} // namespace translator
