// Stanzas as a Prosody server and a slixmpp peer really send them, recorded
// with recorded/record-traffic.py: the roster answer, the roster pushes
// (which carry neither "from" nor "to"), a push another user tried to slip
// in, and the peer's presence with the service's capability tokens. The
// user signs in with capitals, as users type their addresses.
#include "command_library/rostercommands.h"
#include "object_library/availabilitydata.h"
#include "object_library/rosteritemdata.h"
#include "roster_presence/availabilitytranslator.h"
#include "roster_presence/changerosteritemtranslator.h"
#include "roster_presence/getrostertranslator.h"
#include "stanzatesting.h"
#include "testsupport.h"

using namespace translator_testing;
using namespace command_library;

namespace {

// Reads a recorded file from the source tree and splits it at newlines, dropping empty lines. Each
// non-empty line must therefore hold one whole stanza.
QStringList recorded(const QString& name)
{
    const QString text = QString::fromUtf8(test_support::readFile(
        test_support::sourceDir() + QStringLiteral("/translators/roster_presence/tests/recorded/") + name));
    QStringList stanzas = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return stanzas;
}

// Signs in with the capitalised address before each test and signs out afterwards, so the shared
// sign-in does not reach later tests.
class RecordedTraffic : public ::testing::Test
{
protected:
    void SetUp() override { signIn(QStringLiteral("Alice@Velmora.Test/desk2")); }
    void TearDown() override { signIn(QString()); }
};

// Items come out in the order of the recorded answer. The first is expected to have no nickname
// given; the second carries the name Dave and the group Work.
TEST_F(RecordedTraffic, RosterAnswerGivesTheThreeContacts)
{
    const QStringList answer = recorded("roster-result.xml");
    ASSERT_EQ(answer.size(), 1);
    const auto request = std::make_shared<GetRoster>();
    translator::GetRosterTranslator translator;
    ASSERT_EQ(translator.translateResult(request, stanzaFrom(answer.first())), Transaction::TRANSACTION_SUCCESS);
    const auto items = request->getRosterItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->getContactJid()->toString(), "carol@velmora.test");
    EXPECT_FALSE(items.at(0)->isNicknameGiven());
    EXPECT_EQ(items.at(1)->getNickname(), "Dave");
    EXPECT_EQ(items.at(1)->getGroups(), QList<QString>{"Work"});
    EXPECT_EQ(items.at(2)->getContactJid()->toString(), "bob@velmora.test");
    EXPECT_EQ(items.at(2)->getSubscription(), "both");
    EXPECT_EQ(items.at(2)->getGroups(), QList<QString>{"Friends"});
}

// Each recorded push must be taken and keep its stanza id as its transaction id. Because the
// pushes carry no from, the sender is the signed-in bare address, kept in the capitals it was
// typed with.
TEST_F(RecordedTraffic, EveryServerPushIsTaken)
{
    const QStringList pushes = recorded("roster-pushes.xml");
    ASSERT_GE(pushes.size(), 3);
    translator::ChangeRosterItemTranslator translator;
    for (const QString& xml : pushes) {
        const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(
            translator.translateXmppStanza(CHANGE_ROSTER_ITEM, stanzaFrom(xml)));
        ASSERT_TRUE(push) << xml.toStdString();
        EXPECT_EQ(push->getTransactionId(), stanzaFrom(xml)->getStanzaId());
        ASSERT_TRUE(push->getFromJid());
        EXPECT_EQ(push->getFromJid()->toString(), "Alice@Velmora.Test");
    }
}

// The push that another user sent yields no command at all.
TEST_F(RecordedTraffic, PushFromAnotherUserIsIgnored)
{
    const QStringList forged = recorded("forged-push.xml");
    ASSERT_EQ(forged.size(), 1);
    translator::ChangeRosterItemTranslator translator;
    EXPECT_EQ(translator.translateXmppStanza(CHANGE_ROSTER_ITEM, stanzaFrom(forged.first())), nullptr);
}

// The sender keeps its resource, while the addressee is read back as the bare lower-case address.
// The expected capability value is the four given masks combined.
TEST_F(RecordedTraffic, PeerPresenceHasItsCapabilityBitsAndDevice)
{
    const QStringList presence = recorded("peer-presence.xml");
    ASSERT_EQ(presence.size(), 1);
    translator::AvailabilityTranslator translator;
    const auto command = std::dynamic_pointer_cast<AvailabilityCommand>(
        translator.translateXmppStanza(AVAILABILITY, stanzaFrom(presence.first())));
    ASSERT_TRUE(command);
    const auto data = command->getAvailabilityData();
    EXPECT_EQ(data->getCapabilities(), 0x3E1ul | 0x18 | 0x4 | 0x100000);
    EXPECT_EQ(data->getDeviceType(), shared::PC_DEVICE);
    EXPECT_EQ(data->getShow().getValue(), object_library::STATUS_AWAY);
    EXPECT_EQ(data->getPersonalMessage(), "Lunch");
    EXPECT_EQ(data->getPriority(), 3);
    EXPECT_EQ(command->getFromJid()->toString(), "bob@velmora.test/laptop");
    EXPECT_EQ(data->getToJid()->toString(), "alice@velmora.test");
}

} // namespace
