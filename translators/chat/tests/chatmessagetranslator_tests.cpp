// The delivery receipt as the sender of a message or a file notice gets it:
// a chat message without body naming the confirmed id, and nothing for a
// receipt without an addressee or an id.
#include "../../roster_presence/tests/stanzatesting.h"

#include "chat_translators/chatmessagetranslator.h"
#include "command_library/chatsessioncommandfactory.h"
#include "object_library/messagedata.h"

using namespace translator_testing;
using object_library::ChatMessageData;
using object_library::JabberId;

namespace {

std::shared_ptr<command_library::ChatMessage> receipt(const QString& to, const QString& id)
{
    auto message = std::make_shared<ChatMessageData>(
        object_library::MESSAGE_CHAT, std::make_shared<JabberId>(QStringLiteral("alice@velmora.test/desk")),
        to.isEmpty() ? nullptr : std::make_shared<JabberId>(to), object_library::CHAT_STATE_NONE);
    message->setNotificationType(object_library::NOTIFICATION_TYPE_RECEIVED);
    message->setNotificationId(id);
    return command_library::ChatSessionCommandFactory::getInstance()->createChatMessage(message);
}

TEST_F(SignedInTest, ReceiptNamesTheConfirmedId)
{
    const auto stanza = translator::ChatMessageTranslator().translateCommand(receipt(QStringLiteral("bob@velmora.test"),
                                                                                     HOSTILE));
    ASSERT_TRUE(stanza);
    const QDomElement root = readBack(stanza).documentElement();
    const QString id = root.attribute(QStringLiteral("id"));
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(producesXml(stanza, QStringLiteral("<message xmlns='jabber:client' type='chat' to='bob@velmora.test' "
                                                   "from='alice@velmora.test/desk' id='@ID@'><received "
                                                   "xmlns='urn:xmpp:receipts' id=\"a&apos;b&quot;c&amp;d&lt;e&gt;f%1g\"/>"
                                                   "</message>")
                                        .replace(QLatin1String("@ID@"), id)));
}

TEST_F(SignedInTest, NoReceiptWithoutAddresseeOrId)
{
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(receipt(QString(), QStringLiteral("n"))));
    EXPECT_FALSE(translator::ChatMessageTranslator().translateCommand(receipt(QStringLiteral("bob@velmora.test"),
                                                                              QString())));
}

} // namespace
