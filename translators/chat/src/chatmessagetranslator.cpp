#include "chatmessagetranslator.h"

#include "command_library/chatcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "roster_presence/stanzabuilder.h"
#include "translator/translatormanager.h"

#include <QRandomGenerator>

namespace translator {

namespace {

const QString CLIENT_NAMESPACE = QStringLiteral("jabber:client");
const QString RECEIPTS_NAMESPACE = QStringLiteral("urn:xmpp:receipts");

QString newMessageId()
{
    return QStringLiteral("receipt-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

TranslatorBase::StanzaPtr ChatMessageTranslator::translateCommand(CommandPtr command)
{
    const auto chat = std::dynamic_pointer_cast<command_library::ChatMessage>(command);
    const auto message = chat ? std::dynamic_pointer_cast<object_library::ChatMessageData>(chat->getMessage())
                              : nullptr;
    if (!message) {
        logCastError();
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand wrong command";
        return nullptr;
    }
    if (message->getNotificationType() != object_library::NOTIFICATION_TYPE_RECEIVED) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand only receipts are written";
        return nullptr;
    }
    if (!message->getTo() || message->getTo()->getDomain().isEmpty() || message->getNotificationId().isEmpty()) {
        LOG_ENTRY(ERROR) << "ChatMessageTranslator::translateCommand a receipt needs an addressee and an id";
        return nullptr;
    }
    auto document = stanza::newDocument(QStringLiteral("message"), CLIENT_NAMESPACE);
    QDomElement root = stanza::root(document);
    stanza::setAttribute(root, QStringLiteral("type"), QStringLiteral("chat"));
    stanza::setAttribute(root, QStringLiteral("to"), message->getTo()->toString());
    if (message->getFrom())
        stanza::setAttribute(root, QStringLiteral("from"), message->getFrom()->toString());
    stanza::setAttribute(root, QStringLiteral("id"), newMessageId());
    QDomElement received = stanza::appendElement(root, QStringLiteral("received"), RECEIPTS_NAMESPACE);
    stanza::setAttribute(received, QStringLiteral("id"), message->getNotificationId());
    return stanza::toStanza(document);
}

void registerChatTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::CHAT_SESSION_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<ChatMessageTranslator>(command_library::CHAT_MESSAGE);
    });
}

} // namespace translator
