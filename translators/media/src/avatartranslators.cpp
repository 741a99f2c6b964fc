/*
 * Turns GetAvatar and SetAvatar commands into vcard-temp iq stanzas and reads the answers back
 * onto those commands. A fetch asks the contact's bare address for its vCard. It decodes the first
 * PHOTO's TYPE and Base64 BINVAL into the command's avatar data, and keeps the vCard without its
 * photos as text on the command. A store builds a vCard that holds only the new photo; when the
 * command carries kept text, those elements are inserted ahead of the photo, and unreadable kept
 * text stops the store. An error answer in either exchange becomes the transaction's error
 * description.
 */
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

// With no JID the result is empty, so the from attribute goes out as from=''.
QString fullJid(const std::shared_ptr<object_library::JabberId>& jid)
{
    return jid ? jid->toString() : QString();
}

// The error answer's description on the transaction; true for an error.
bool takeError(const std::shared_ptr<Transaction>& transaction, const TranslatorBase::StanzaPtr& reply)
{
    // Only the stanza type decides; any other type, result or not, is treated as an answer by the
    // callers.
    if (reply->getType() != QLatin1String("error"))
        return false;
    transaction->setError(TranslatorBase::createErrorDescription(reply));
    return true;
}

// QDom matches tag names case-sensitively, so only these exact spellings are found.
const QString VCARD = QStringLiteral("vCard");
const QString PHOTO = QStringLiteral("PHOTO");

// The answer's vCard without its photos, as XML text; empty when the
// answer holds no vCard.
QString otherElementsOf(const QDomDocument& answer)
{
    // Takes the first vCard at any depth; at() past the end gives a null node, so an answer
    // without a vCard ends at the null check.
    const QDomElement vcard = answer.elementsByTagName(VCARD).at(0).toElement();
    if (vcard.isNull())
        return QString();
    QDomDocument kept;
    // Deep copy into a fresh document, so removing the photos leaves the reply stanza untouched.
    QDomElement copy = kept.importNode(vcard, true).toElement();
    kept.appendChild(copy);
    // Re-reads the first PHOTO after each removal instead of stepping to the next sibling, because
    // a removed node no longer leads through the copy.
    for (QDomElement photo = copy.firstChildElement(PHOTO); !photo.isNull(); photo = copy.firstChildElement(PHOTO))
        copy.removeChild(photo);
    // Indent -1 adds no whitespace, so the whole vCard is written as a single line of text.
    return kept.toString(-1);
}

// Puts the kept elements of an earlier vCard in front of the new photo;
// false when the kept text is no vCard.
bool restoreOtherElements(QDomDocument& store, const QString& kept)
{
    QDomDocument earlier;
    // Namespace processing is off, so tagName is the raw name; a kept text whose root is anything
    // but vCard is refused.
    if (!earlier.setContent(kept, false) || earlier.documentElement().tagName() != VCARD)
        return false;
    // The store document's root is the iq, and its direct child is the vCard built by
    // translateCommand.
    QDomElement vcard = store.documentElement().firstChildElement(VCARD);
    // Each kept element goes in front of this photo, so FN and NICKNAME end up as FN, NICKNAME,
    // PHOTO; a null photo would append them at the end instead.
    const QDomElement photo = vcard.firstChildElement(PHOTO);
    for (QDomNode child = earlier.documentElement().firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Photos in the kept text are skipped even if it was never stripped, so only the new photo
        // remains.
        if (child.isElement() && child.toElement().tagName() == PHOTO)
            continue;
        // importNode deep-copies each node into the store document, text nodes included, because
        // nodes cannot be moved between documents.
        vcard.insertBefore(store.importNode(child, true), photo);
    }
    return true;
}

} // namespace

TranslatorBase::StanzaPtr GetAvatarTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<GetAvatar>(command);
    // A GetAvatar without a target JID is logged and refused in the same way as a wrong command
    // type.
    if (!request || !request->getJabberId()) {
        LOG_ENTRY(ERROR) << "translateCommand: command is not a GetAvatar";
        return nullptr;
    }
    // Built once; %1 to %3 take, in order, the transaction id, the user's full JID and the
    // contact's bare JID.
    static const QString GET_AVATAR_STANZA = QStringLiteral(
        "<iq xmlns='jabber:client' id='%1' type='get' from='%2' to='%3'><vCard xmlns='vcard-temp' /></iq>");
    return std::make_shared<xmpp_connection::XMPPStanza>(
        GET_AVATAR_STANZA.arg(escapeString(request->getTransactionId()), escapeString(fullJid(getCurrentUserJabberId())),
                              escapeString(request->getJabberId()->getBareJabberId())));
}

Transaction::TransactionResult GetAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<GetAvatar>(command);
    // A reply without a parsed document is refused before the error check, so even an error reply
    // needs a stanza here.
    if (!request || !reply || !reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult: command is not a GetAvatar";
        return Transaction::TRANSACTION_ERROR;
    }
    if (takeError(request, reply))
        return Transaction::TRANSACTION_ERROR;
    // Stored before the photo check, so a vCard without a photo still hands its other elements on
    // to a later SetAvatar.
    request->setOtherVCardElements(otherElementsOf(*reply->getStanza()));
    // PHOTO is searched anywhere in the reply, not only under the vCard.
    const QDomNodeList photos = reply->getStanza()->elementsByTagName(PHOTO);
    if (photos.isEmpty()) {
        LOG_ENTRY(DEBUG) << "translateResult: the vCard has no photo";
        // A missing photo still counts as success, and the avatar data is left as it was.
        return Transaction::TRANSACTION_SUCCESS;
    }
    if (photos.size() > 1)
        LOG_ENTRY(WARNING) << "translateResult: the vCard holds more than one photo; the first one is used";
    const QDomElement photo = photos.at(0).toElement();
    // Empty when TYPE or its text is missing, because null nodes give empty values.
    const QString mime = photo.firstChildElement(QStringLiteral("TYPE")).firstChild().nodeValue();
    // Characters outside the Base64 alphabet, line breaks among them, are
    // passed over.
    const QByteArray bytes = QByteArray::fromBase64(
        photo.firstChildElement(QStringLiteral("BINVAL")).firstChild().nodeValue().toLatin1());
    // Without avatar data on the command the decoded photo is dropped, yet the result stays
    // success.
    if (request->getAvatarData())
        request->getAvatarData()->setData(bytes, mime);
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SetAvatarTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SetAvatar>(command);
    // A SetAvatar without avatar data is refused like a wrong command.
    if (!request || !request->getAvatarData()) {
        LOG_ENTRY(ERROR) << "translateCommand: command is not a SetAvatar";
        return nullptr;
    }
    // %1 is the user's full JID, %2 the transaction id, %3 the MIME type and %4 the Base64 bytes.
    // Base64 is not escaped because its alphabet holds no XML special characters.
    static const QString SET_AVATAR_STANZA =
        QStringLiteral("<iq from='%1' type='set' id='%2'><vCard xmlns='vcard-temp'><PHOTO><TYPE>%3</TYPE>"
                       "<BINVAL>%4</BINVAL></PHOTO></vCard></iq>");
    const auto avatar = request->getAvatarData();
    auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(SET_AVATAR_STANZA.arg(
        escapeString(fullJid(getCurrentUserJabberId())), escapeString(request->getTransactionId()),
        escapeString(avatar->getMime()), QString::fromLatin1(avatar->getData().toBase64())));
    // A vCard store replaces the whole vCard: what the user's vCard held
    // beside its photo goes back with the new one.
    const QString kept = request->getOtherVCardElements();
    // When kept text exists, either a stanza that did not parse or a refusal from
    // restoreOtherElements ends the store. A vCard sent without the kept text would replace the
    // user's other elements.
    if (!kept.isEmpty() && !(stanza->getStanza() && restoreOtherElements(*stanza->getStanza(), kept))) {
        LOG_ENTRY(ERROR) << "translateCommand: the kept vCard elements are unreadable; not storing";
        return nullptr;
    }
    return stanza;
}

Transaction::TransactionResult SetAvatarTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<SetAvatar>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult: command is not a SetAvatar";
        return Transaction::TRANSACTION_ERROR;
    }
    // Only success or error matters here; the content of the answer is not read.
    return takeError(request, reply) ? Transaction::TRANSACTION_ERROR : Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
