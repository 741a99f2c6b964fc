// Which "body" (and "subject") of an incoming message is its text: only one
// in the stanza's own namespace, whether an extension's element of the same
// name comes before or after it, in chat, group chat and normal messages.
#include "../../roster_presence/tests/stanzatesting.h"

#include "chat_translators/chatmessagetranslator.h"
#include "chat_translators/normalmessagetranslator.h"
#include "command_library/chatcommands.h"
#include "object_library/messagedata.h"

using namespace translator_testing;

namespace {

// One stanza to read. kind picks the translator and is passed to it, type fills the message's type
// attribute, inner becomes the message's children, and body is the text the record must carry.
struct BodyCase {
    const char* name;
    command_library::CommandType kind;
    const char* type;
    QString inner;
    QString body;  // empty: no command
};

// gtest calls this to print a parameter in failure output, so only the case's name is shown, not
// the struct's fields.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class MessageBodies : public SignedInTest, public ::testing::WithParamInterface<BodyCase>
{
};

// Kinds other than NORMAL_MESSAGE go to the chat translator. A command of another class, or none
// at all, leaves record null.
TEST_P(MessageBodies, AreReadOnlyInTheStanzasNamespace)
{
    const BodyCase& c = GetParam();
    const auto stanza = stanzaFrom(QStringLiteral("<message from='bob@velmora.test/home' to='alice@velmora.test/desk' "
                                                  "type='%1'>%2</message>")
                                       .arg(QString::fromUtf8(c.type), c.inner));
    std::shared_ptr<object_library::MessageData> record;
    if (c.kind == command_library::NORMAL_MESSAGE) {
        const auto command = std::dynamic_pointer_cast<command_library::NormalMessage>(
            translator::NormalMessageTranslator().translateXmppStanza(c.kind, stanza));
        if (command)
            record = command->getMessage();
    } else {
        const auto command = std::dynamic_pointer_cast<command_library::ChatMessage>(
            translator::ChatMessageTranslator().translateXmppStanza(c.kind, stanza));
        if (command)
            record = command->getMessage();
    }
    // Whether a record came out must match whether a text is expected, so an empty expected body
    // means the stanza was refused. ASSERT stops the test before a missing record is read.
    ASSERT_EQ(static_cast<bool>(record), !c.body.isEmpty());
    if (record)
        EXPECT_EQ(record->getBody(), c.body);
}

// FOREIGN is the extension's body, and OWN and CLIENT are the real text. OWN has no xmlns of its
// own, and CLIENT names jabber:client outright. Both must win over FOREIGN in either order.
const QString FOREIGN = QStringLiteral("<body xmlns='urn:example:other'>not the text</body>");
const QString OWN = QStringLiteral("<body>the text</body>");
const QString CLIENT = QStringLiteral("<body xmlns='jabber:client'>the text</body>");

// The generator names each instance after its case, so the names must stay unique and be made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageBodies,
    ::testing::Values(
        BodyCase{"ChatForeignFirst", command_library::CHAT_MESSAGE, "chat", FOREIGN + OWN, "the text"},
        BodyCase{"ChatForeignLast", command_library::CHAT_MESSAGE, "chat", OWN + FOREIGN, "the text"},
        BodyCase{"ChatClientNamespaceNamed", command_library::CHAT_MESSAGE, "chat", FOREIGN + CLIENT, "the text"},
        // A foreign body alone is no text: an active message without one
        // is no message.
        BodyCase{"ChatForeignOnly", command_library::CHAT_MESSAGE, "chat", FOREIGN, ""},
        BodyCase{"GroupChatForeignFirst", command_library::GROUPCHAT_MESSAGE, "groupchat", FOREIGN + OWN, "the text"},
        BodyCase{"GroupChatForeignLast", command_library::GROUPCHAT_MESSAGE, "groupchat", OWN + FOREIGN, "the text"},
        BodyCase{"NormalForeignFirst", command_library::NORMAL_MESSAGE, "normal", FOREIGN + OWN, "the text"},
        BodyCase{"NormalForeignLast", command_library::NORMAL_MESSAGE, "normal", OWN + FOREIGN, "the text"},
        BodyCase{"NormalForeignOnly", command_library::NORMAL_MESSAGE, "normal", FOREIGN, ""}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// Each stanza also holds a body, because a normal message without one is refused. Its subject must
// come from the element in the stanza's namespace, in both orders.
TEST_F(SignedInTest, SubjectIsReadOnlyInTheStanzasNamespace)
{
    for (const QString& inner :
         {QStringLiteral("<subject xmlns='urn:example:other'>no</subject><subject>Plans</subject><body>b</body>"),
          QStringLiteral("<subject>Plans</subject><subject xmlns='urn:example:other'>no</subject><body>b</body>")}) {
        const auto command = std::dynamic_pointer_cast<command_library::NormalMessage>(
            translator::NormalMessageTranslator().translateXmppStanza(
                command_library::NORMAL_MESSAGE,
                stanzaFrom(QStringLiteral("<message from='bob@velmora.test/home' to='alice@velmora.test/desk'>%1"
                                          "</message>")
                               .arg(inner))));
        // Streaming the stanza's children into the message shows which of the two orders failed.
        ASSERT_TRUE(command) << inner.toStdString();
        EXPECT_EQ(command->getMessage()->getSubject(), QStringLiteral("Plans")) << inner.toStdString();
    }
}

} // namespace
