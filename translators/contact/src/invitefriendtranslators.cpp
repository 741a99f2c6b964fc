/*
 * Talks to the invite component at "invite." plus the server domain. Three translators share it:
 * one fetches the offered languages, one fetches the invitation text for a language code, and one
 * sends an invitation email. Each builds its iq through inviteQuery. That helper refuses when
 * there is no domain or sender, writes a query with type email in the given namespace, and adds
 * the caller's attributes. Answers of type error attach their description. The other answers are
 * read from the first language element under iq/query/template, which firstLanguage finds.
 */
#include "invitefriendtranslators.h"

#include "command_library/contactcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/sessionidentity.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QList>
#include <QPair>

namespace translator {

using namespace command_library;

namespace {

using Attributes = QList<QPair<QString, QString>>;

// With the server velmora.test, the component address becomes invite.velmora.test. CODE and
// LANGUAGE_NAME name the attributes used both in requests and in answers.
const QString INVITE_LABEL = QStringLiteral("invite.");
const QString CODE = QStringLiteral("iso_639_3_code");
const QString LANGUAGE_NAME = QStringLiteral("iso_639_3_name");

// The request to the invite component of the signed-in server. Without a
// server domain there is no component to ask: sending to "invite." alone
// would go to whatever host answers to that name, so the request is
// declined instead.
TranslatorBase::StanzaPtr inviteQuery(const QString& caller, const Transaction& request, const QString& iqType,
                                      const std::shared_ptr<object_library::JabberId>& from, const QString& ns,
                                      const Attributes& attributes)
{
    const QString domain = SessionIdentity::serverDomain();
    if (domain.isEmpty()) {
        LOG_ENTRY(ERROR) << caller << ": no server domain, so no invite component to ask";
        return nullptr;
    }
    if (!from) {
        LOG_ENTRY(ERROR) << caller << ": no user address to send the request from";
        return nullptr;
    }
    // The root is created in the jabber:client namespace.
    const auto document = stanza::newDocument(QStringLiteral("iq"), QStringLiteral("jabber:client"));
    QDomElement iq = stanza::root(document);
    stanza::setAttribute(iq, QStringLiteral("id"), request.getTransactionId());
    stanza::setAttribute(iq, QStringLiteral("type"), iqType);
    // The sender is written in its bare form, so a resource on the user's address is not sent.
    stanza::setAttribute(iq, QStringLiteral("from"), from->getBareJabberId());
    stanza::setAttribute(iq, QStringLiteral("to"), INVITE_LABEL + domain);
    QDomElement query = stanza::appendElement(iq, QStringLiteral("query"), ns);
    // Every query carries type email, and the caller's attributes follow in list order.
    stanza::setAttribute(query, QStringLiteral("type"), QStringLiteral("email"));
    for (const auto& attribute : attributes)
        stanza::setAttribute(query, attribute.first, attribute.second);
    // Logs the whole stanza with one-space indentation.
    LOG_ENTRY(INFO) << caller << ": create the following stanza \n" << QString::fromUtf8(document->toByteArray(1));
    return stanza::toStanza(document);
}

// The first "language" of the answer's template, or a null element when a
// level is missing.
QDomElement firstLanguage(const TranslatorBase::StanzaPtr& reply)
{
    // A null reply or document gives a null element. Each firstChildElement on a null element is
    // null again, so a missing level anywhere gives a null result.
    const auto document = reply ? reply->getStanza() : nullptr;
    if (!document)
        return QDomElement();
    return document->firstChildElement(QStringLiteral("iq"))
        .firstChildElement(QStringLiteral("query"))
        .firstChildElement(QStringLiteral("template"))
        .firstChildElement(QStringLiteral("language"));
}

// Only type error counts, and a null reply is not one.
bool isErrorAnswer(const TranslatorBase::StanzaPtr& reply)
{
    return reply && reply->getType() == QLatin1String("error");
}

} // namespace

// Both namespaces extend serviceNamespaceBase. The message query adds the #message fragment to the
// plain invite namespace.
QString inviteFriendNamespace()
{
    return serviceNamespaceBase() + QStringLiteral("/protocol/inviteafriend");
}

QString inviteFriendMessageNamespace()
{
    return serviceNamespaceBase() + QStringLiteral("/protocol/inviteafriend#message");
}

TranslatorBase::StanzaPtr InviteFriendLanguagesTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<InviteFriendLanguages>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "InviteFriendLanguagesTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::InviteFriendLanguages)";
        return nullptr;
    }
    return inviteQuery(QStringLiteral("InviteFriendLanguagesTranslator::translateCommand"), *request,
                       QStringLiteral("get"), request->getJabberId(), inviteFriendNamespace(), {});
}

Transaction::TransactionResult InviteFriendLanguagesTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<InviteFriendLanguages>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "InviteFriendLanguagesTranslator::TransactionResult: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::InviteFriendLanguages)";
        return Transaction::TRANSACTION_ERROR;
    }
    if (isErrorAnswer(reply)) {
        request->setError(createErrorDescription(reply));
        LOG_ENTRY(WARNING) << "InviteFriendLanguagesTranslator::translateResult Error stanza received";
        return Transaction::TRANSACTION_ERROR;
    }
    // Every element from the first "language" on counts when it names both
    // the code and the language; a code met twice keeps its last name.
    QMap<QString, QString> languages;
    for (QDomElement element = firstLanguage(reply); !element.isNull(); element = element.nextSiblingElement()) {
        if (element.hasAttribute(CODE) && element.hasAttribute(LANGUAGE_NAME))
            languages.insert(element.attribute(CODE), element.attribute(LANGUAGE_NAME));
    }
    // An answer with no usable language fails, rather than storing an empty list.
    if (languages.isEmpty()) {
        LOG_ENTRY(ERROR) << "InviteFriendLanguagesTranslator::TransactionResult: Error when tried to take form data";
        return Transaction::TRANSACTION_ERROR;
    }
    request->setLanguages(languages);
    LOG_ENTRY(INFO) << "InviteFriendLanguagesTranslator::TransactionResult ";
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr InviteFriendMessageTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<InviteFriendMessage>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "InviteFriendMessageTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::InviteFriendMessage)";
        return nullptr;
    }
    // Unlike the languages query, this query names the chosen language by its code attribute.
    return inviteQuery(QStringLiteral("translateCommand"), *request, QStringLiteral("get"), request->getJabberId(),
                       inviteFriendMessageNamespace(), {{CODE, request->getLanguageCode()}});
}

Transaction::TransactionResult InviteFriendMessageTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<InviteFriendMessage>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "InviteFriendMessageTranslator::translateResult: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::InviteFriendMessage)";
        return Transaction::TRANSACTION_ERROR;
    }
    if (isErrorAnswer(reply)) {
        request->setError(createErrorDescription(reply));
        LOG_ENTRY(WARNING) << "translateResult" << ": Error stanza received";
        return Transaction::TRANSACTION_ERROR;
    }
    // Only the body of the first language is read. An empty text is treated as a failure, so no
    // blank invitation is ever stored.
    const QString text = getElement(QStringLiteral("body"), firstLanguage(reply));
    if (text.isEmpty()) {
        LOG_ENTRY(ERROR) << "translateResult" << ": Error when tried to take form data";
        return Transaction::TRANSACTION_ERROR;
    }
    request->setMessage(text);
    LOG_ENTRY(INFO) << "translateResult";
    return Transaction::TRANSACTION_SUCCESS;
}

TranslatorBase::StanzaPtr SendInviteMessageTranslator::translateCommand(CommandPtr command)
{
    const auto request = std::dynamic_pointer_cast<SendInviteFriend>(command);
    if (!request) {
        logCastError();
        LOG_ENTRY(ERROR) << "SendInviteMessageTranslator::translateCommand: Error when converting command from "
                            "base(command_library::Command) to subtype(command_library::SendInviteFriend)";
        return nullptr;
    }
    // The request's user is the signed-in one: its address and display name
    // come from the session and the account manager's provider.
    return inviteQuery(QStringLiteral("translateCommand"), *request, QStringLiteral("set"),
                       SessionIdentity::currentUser(), inviteFriendNamespace(),
                       {{CODE, request->getLanguageCode()},
                        {QStringLiteral("emailAddress"), request->getEmail()},
                        {QStringLiteral("fromName"), SessionIdentity::displayName()}});
}

// No reply data is needed: any answer with a document that is not an error succeeds. A null
// command or reply, or a reply without a document, fails before the type is looked at.
Transaction::TransactionResult SendInviteMessageTranslator::translateResult(CommandPtr command, StanzaPtr reply)
{
    const auto request = std::dynamic_pointer_cast<SendInviteFriend>(command);
    if (!request || !reply) {
        LOG_ENTRY(ERROR) << "translateResult" << ": wrong command";
        return Transaction::TRANSACTION_ERROR;
    }
    if (!reply->getStanza()) {
        LOG_ENTRY(ERROR) << "translateResult" << ": could not get the stanza's QDomDocument";
        return Transaction::TRANSACTION_ERROR;
    }
    if (isErrorAnswer(reply)) {
        request->setError(createErrorDescription(reply));
        return Transaction::TRANSACTION_ERROR;
    }
    return Transaction::TRANSACTION_SUCCESS;
}

} // namespace translator
