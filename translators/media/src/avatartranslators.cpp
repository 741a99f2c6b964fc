#include "avatartranslators.h"

#include "command_library/avatarcommands.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>

namespace translator {

using namespace command_library;

namespace {

QString fullJid(const std::shared_ptr<object_library::JabberId>& jid)
{
    return jid ? jid->toString() : QString();
}

// The error answer's description on the transaction; true for an error.
bool takeError(const std::shared_ptr<Transaction>& transaction, const TranslatorBase::StanzaPtr& reply)
{
    if (reply->getType() != QLatin1String("error"))
        return false;
    transaction->setError(TranslatorBase::createErrorDescription(reply));
    return true;
}

} // namespace

TranslatorBase::StanzaPtr GetAvatarTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetAvatar>(command);
    if (!request || !request->getJabberId()) {
        LOG_ENTRY(ERROR) << "translateCommand: command is not a GetAvatar";
        return nullptr;
    }
    static const QString GET_AVATAR_STANZA = QStringLiteral(
        "<iq xmlns='jabber:client' id='%1' type='get' from='%2' to='%3'><vCard xmlns='vcard-temp' /></iq>");
    return std::make_shared<xmpp_connection::XMPPStanza>(
        GET_AVATAR_STANZA.arg(escapeString(request->getTransactionId()), escapeString(fullJid(getCurrentUserJabberId())),
                              escapeString(request->getJabberId()->getBareJabberId())));
}

Transaction::TransactionResult GetAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetAvatar>(command);
    if (!request || !reply || !reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: command is not a GetAvatar";
        return Transaction::TRANSACTION_ERROR;
    }
    if (takeError(request, reply))
        return Transaction::TRANSACTION_ERROR;
    const QDomNodeList photos = reply->getStanza()->elementsByTagName(QStringLiteral("PHOTO"));
    if (photos.isEmpty()) {
        LOG_ENTRY(DEBUG) << "translateResult: the vCard has no photo";
        return Transaction::TRANSACTION_SUCCESS;
    }
    if (photos.size() > 1)
        LOG_ENTRY(WARNING) << "translateResult: the vCard holds more than one photo; the first one is used";
    const QDomElement photo = photos.at(0).toElement();
    const QString mime = photo.firstChildElement(QStringLiteral("TYPE")).firstChild().nodeValue();
    // Characters outside the Base64 alphabet, line breaks among them, are
    // passed over.
    const QByteArray bytes = QByteArray::fromBase64(
        photo.firstChildElement(QStringLiteral("BINVAL")).firstChild().nodeValue().toLatin1());
    if (request->getAvatarData())
        request->getAvatarData()->setData(bytes, mime);
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetAvatarTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SetAvatar>(command);
    if (!request || !request->getAvatarData()) {
        LOG_ENTRY(ERROR) << "translateCommand: command is not a SetAvatar";
        return nullptr;
    }
    static const QString SET_AVATAR_STANZA =
        QStringLiteral("<iq from='%1' type='set' id='%2'><vCard xmlns='vcard-temp'><PHOTO><TYPE>%3</TYPE>"
                       "<BINVAL>%4</BINVAL></PHOTO></vCard></iq>");
    const auto avatar = request->getAvatarData();
    return std::make_shared<xmpp_connection::XMPPStanza>(SET_AVATAR_STANZA.arg(
        escapeString(fullJid(getCurrentUserJabberId())), escapeString(request->getTransactionId()),
        escapeString(avatar->getMime()), QString::fromLatin1(avatar->getData().toBase64())));
}

Transaction::TransactionResult SetAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<SetAvatar>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult: command is not a SetAvatar";
        return Transaction::TRANSACTION_ERROR;
    }
    return takeError(request, reply) ? Transaction::TRANSACTION_ERROR : Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
